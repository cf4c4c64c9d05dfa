/*
 * Gives a test a throwaway folder, starts the built program in it through the shell, and hands
 * back its exit status and both output streams as strings. The two ways of running it differ in
 * how they feed standard input; both end in runCommand, which captures the streams in files inside
 * the folder. Files are read and written in binary mode, so CR LF line ends reach the comparisons
 * intact.
 */
#include "tests/batch_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/test_data.h"

namespace sudoku::testing {

namespace {
// A file that cannot be opened gives an empty string, not an error; has() tells a missing file
// from an empty one.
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
  std::error_code ignored;
  // Deleting entries needs write permission on the folder, so the owner's rights come back first.
  // The error codes keep a failure from throwing out of the destructor.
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
    if (entry.is_regular_file()) all[entry.path().filename().string()] = slurp(entry.path());
  }
  return all;
}

namespace {

RunResult runCommand(const std::filesystem::path& folder, const std::string& before,
                     const std::string& arguments, const std::string& input) {
  std::filesystem::path out = folder / ".stdout";
  std::filesystem::path err = folder / ".stderr";
  // The cd comes first, so `input` is looked up in the folder, while the capture paths must be
  // absolute to hold after it. With a pipe in `before`, the redirections and the exit status are
  // those of the program, the last command of the pipeline.
  std::string command = "cd '" + folder.string() + "' && " + before + "'" + SUDOKU_BINARY + "' " +
                        arguments + " " + input + " >'" + out.string() + "' 2>'" + err.string() +
                        "'";
  int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.output = slurp(out);
  result.errors = slurp(err);
  // Left in place, these two would turn up in files() and upset tests that compare the folder
  // before and after a run.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace

RunResult runBatch(const std::filesystem::path& folder, const std::string& arguments) {
  return runCommand(folder, "", arguments, "</dev/null");
}

RunResult runBatchFed(const std::filesystem::path& folder, const std::string& arguments,
                      const std::string& input, bool throughPipe) {
  return throughPipe ? runCommand(folder, "cat '" + input + "' | ", arguments, "")
                     : runCommand(folder, "", arguments, "<'" + input + "'");
}

std::string compareFolders(const std::filesystem::path& actual,
                           const std::filesystem::path& expected, int* status) {
  const std::filesystem::path comparer = dataPath("golden/compare.py");
  std::string command = "python3 '" + comparer.string() + "' '" + actual.string() + "' '" +
                        expected.string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return "cannot run " + comparer.string();
  }
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// "a\r\nb" and "a\r\nb\r\n" both give a and b; an empty text gives no line, and a lone LF does not
// split.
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
