/*
 * Gives the tests a temporary folder and ways to start a program in it and collect how it ended.
 * The functions that start a program fill a ProgramStart, run it through ProgramRun until it ends
 * with no time bound, and hand back its status and kept text. A typical test writes its input
 * files through ScratchFolder, runs the batch on path(), then reads the folder again to see what
 * was left. The remaining helpers cut text into words or CR LF lines.
 */
#include "tests/batch_runner.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/program_run.h"
#include "tests/test_data.h"

namespace sudoku::testing {

namespace {
// A file that cannot be opened gives "", the same as an empty one; ask has() where the difference
// matters.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() /
          ("sudoku-batch-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // A destructor must not throw, so both calls report into `ignored`. The owner's permissions come
  // back first, because a folder that a test made read-only could not be emptied.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& content) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << content;
}

std::string ScratchFolder::read(const std::string& name) const { return slurp(path_ / name); }

bool ScratchFolder::has(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::map<std::string, std::string> ScratchFolder::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    // Subfolders are skipped. The map orders by name, so two snapshots compare equal whatever
    // order the directory is walked in.
    if (entry.is_regular_file()) all[entry.path().filename().string()] = slurp(entry.path());
  }
  return all;
}

namespace {

RunResult resultOf(const ProgramEnd& end) {
  RunResult result;
  result.status = end.status;
  result.output = end.output;
  result.errors = end.errors;
  return result;
}

}  // namespace

RunResult runBatch(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  ProgramStart start;
  start.arguments = arguments;
  start.keepOutput = true;
  return resultOf(ProgramRun(folder, start).finishUnbounded());
}

RunResult runBatchFed(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const std::string& input,
                      bool throughPipe) {
  ProgramStart start;
  start.arguments = arguments;
  start.inputFile = input;
  start.inputThroughPipe = throughPipe;
  start.keepOutput = true;
  return resultOf(ProgramRun(folder, start).finishUnbounded());
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> split;
  std::istringstream in(text);
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}

std::string compareFolders(const std::filesystem::path& actual,
                           const std::filesystem::path& expected, int* status) {
  ProgramStart start;
  start.executable = "python3";
  start.arguments = {dataPath("golden/compare.py").string(), actual.string(), expected.string()};
  start.keepOutput = true;
  const ProgramEnd end = ProgramRun(actual, start).finishUnbounded();
  *status = end.status;
  return end.output + end.errors;
}

// "a\r\nb" gives "a" and "b", "a\r\n" gives only "a", and "" gives no lines. A lone LF does not
// split and stays inside its line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace sudoku::testing
