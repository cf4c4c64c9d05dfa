// A scratch folder on disk for the field reader's target, and a Session over a
// folder in memory for the batch targets, emptied before every input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_session.h"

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
struct FuzzSession : testing::TestSession {
  /// A clean folder, screen and random source for the next input.
  Session& fresh() {
    for (const auto& entry : scratch.files()) scratch.remove(entry.first);
    screen = Screen();
    random = MersenneRandomSource();
    session.workFile = WorkFile(scratch);
    return session;
  }
};

}  // namespace sudoku::fuzz
