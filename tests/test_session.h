// A Session on a folder in memory with a fixed clock and no terminal, for
// tests that drive the batch's steps directly. `scratch` holds the files: the
// test puts them there and reads them back. A folder kind that is also a
// StopCleanup watches what a stop would do; any other has none.
#pragma once

#include <type_traits>
#include <utility>

#include "files/memory_folder.h"
#include "session/session.h"

namespace sudoku::testing {

template <typename FolderKind>
StopCleanup& stopCleanupOf(FolderKind& folder) {
  if constexpr (std::is_base_of_v<StopCleanup, FolderKind>) {
    return folder;
  } else {
    return noStopCleanup();
  }
}

/// The session on a folder, clock and random source of the test's kinds;
/// the arguments go to the random source.
template <typename FolderKind = MemoryFolder, typename ClockKind = FixedClock,
          typename RandomKind = MersenneRandomSource>
struct TestSessionOf {
  template <typename... RandomArguments>
  explicit TestSessionOf(RandomArguments&&... arguments)
      : random(std::forward<RandomArguments>(arguments)...) {}

  FolderKind scratch;
  Screen screen;
  ClockKind clock;
  RandomKind random;
  FakeKeyboard keyboard;
  Session session{scratch, screen, clock, random, keyboard, stopCleanupOf(scratch)};
};

using TestSession = TestSessionOf<>;

}  // namespace sudoku::testing
