// A Session on a folder in memory with a fixed clock and no terminal, for
// tests that drive the batch's steps directly. `scratch` holds the files: the
// test puts them there and reads them back.
#pragma once

#include <utility>

#include "board/session.h"
#include "platform/memory_folder.h"

namespace sudoku::testing {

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
  Session session{scratch, screen, clock, random, keyboard};
};

using TestSession = TestSessionOf<>;

}  // namespace sudoku::testing
