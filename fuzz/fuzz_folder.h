// A scratch batch folder and a Session over it, shared by the fuzz targets.
// The folder lives on /dev/shm when it exists, so the many small files of a
// run cost no disk work; it is emptied before every input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/session.h"

namespace sudoku::fuzz {

class FuzzFolder {
 public:
  FuzzFolder() {
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "sudoku-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  /// Removes every file left by the previous input.
  void empty() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
  }

 private:
  std::filesystem::path path_;
};

/// Everything a batch step needs, with a fixed clock and a fresh random source
/// per input, so that a crashing input replays the same way.
struct FuzzSession {
  FuzzFolder folder;
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session{Folder(folder.path()), screen, clock, random, keyboard};

  /// A clean folder, screen and random source for the next input.
  Session& fresh() {
    folder.empty();
    screen = Screen();
    random = MersenneRandomSource();
    session.workFile = WorkFile(Folder(folder.path()));
    return session;
  }
};

}  // namespace sudoku::fuzz
