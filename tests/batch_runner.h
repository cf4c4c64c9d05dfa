// Runs the built sudoku-batch program in a scratch folder, the way a user runs
// it, through the launcher of tests/program_run.h: arguments as words (no
// shell between), standard input from /dev/null or a file, and both output
// streams kept.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sudoku::testing {

struct RunResult {
  int status = -1;     ///< exit status, or 128 + signal
  std::string output;  ///< standard output
  std::string errors;  ///< standard error
};

/// A fresh empty folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool has(const std::string& name) const;
  /// Every regular file in the folder, by name.
  std::map<std::string, std::string> files() const;

 private:
  std::filesystem::path path_;
};

/// Runs the built sudoku-batch in `folder` with `arguments` and standard
/// input from /dev/null, and waits for its end however long the batch takes.
RunResult runBatch(const std::filesystem::path& folder,
                   const std::vector<std::string>& arguments = {});

/// Runs the built sudoku-batch in `folder` with standard input read from the
/// file `input` (relative to the folder), through a pipe (`cat input |
/// sudoku-batch`) or as the file itself (`sudoku-batch < input`).
RunResult runBatchFed(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const std::string& input,
                      bool throughPipe);

/// The words of `text` split at blanks, for tables of plain arguments (no
/// quoting: a word that holds a blank is written as a word of its own).
std::vector<std::string> words(const std::string& text);

/// Compares two folders with the comparer of the golden batches (which masks
/// the times and dates of the reports); returns its account of the
/// differences and sets `status` to 0 when they match.
std::string compareFolders(const std::filesystem::path& actual,
                           const std::filesystem::path& expected, int* status);

/// The CR LF lines of `text`; a last line without a line end counts too.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace sudoku::testing
