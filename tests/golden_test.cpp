// Whole batches against the files a correct run leaves (the golden folders
// beside the project), compared by the comparer that ships with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/batch_runner.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(SUDOKU_SHARED_DIR) / "golden";

std::string compareFolders(const fs::path& actual, const fs::path& expected, int* status) {
  std::string command = "python3 '" + (kGolden / "compare.py").string() + "' '" + actual.string() +
                        "' '" + expected.string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

class GoldenBatch : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenBatch, LeavesExactlyTheExpectedFiles) {
  fs::path batch = kGolden / GetParam();
  ScratchFolder scratch;
  for (const auto& entry : fs::directory_iterator(batch / "input")) {
    fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
    fs::permissions(scratch.path() / entry.path().filename(),
                    fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  }
  RunResult run = runBatch(scratch.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("sudokus have been elaborated, hit any key to stop the program"),
            std::string::npos)
      << run.output;
  int status = 0;
  std::string differences = compareFolders(scratch.path(), batch / "expected", &status);
  EXPECT_EQ(status, 0) << differences;
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenBatch,
                         ::testing::Values("builtins", "kyubyong_test", "plb_sudoku",
                                           "top95_zeros"));

}  // namespace
}  // namespace sudoku::testing
