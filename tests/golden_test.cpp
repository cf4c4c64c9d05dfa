// Whole batches against the files a correct run leaves (the golden folders
// beside the project), compared by the comparer that ships with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "tests/batch_runner.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// Each folder below this one is a batch: `input` holds the files the run starts from, `expected`
// the files it must leave.
const fs::path kGolden = dataPath("golden");

// Every job count leaves the same files.
class GoldenBatch : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(GoldenBatch, LeavesExactlyTheExpectedFiles) {
  const auto& [name, jobs] = GetParam();
  fs::path batch = kGolden / name;
  ScratchFolder scratch;
  // The batch runs on copies, so the golden input stays as it is for the other job counts. `input`
  // must be flat: copy_file throws on a subdirectory.
  for (const auto& entry : fs::directory_iterator(batch / "input")) {
    fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
    // copy_file carries the mode over, so a read-only golden file would give a copy the batch
    // cannot rewrite; `add` keeps the other bits.
    fs::permissions(scratch.path() / entry.path().filename(),
                    fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  }
  RunResult run = runBatch(scratch.path(), {"--jobs", std::to_string(jobs)});
  // A failed run ends the test here, before its half-done folder is compared.
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("sudokus have been elaborated, hit any key to stop the program"),
            std::string::npos)
      << run.output;
  int status = 0;
  std::string differences = compareFolders(scratch.path(), batch / "expected", &status);
  EXPECT_EQ(status, 0) << differences;
}

// Four batches by three job counts give 12 tests, and the three counts of a batch share one
// `expected` folder.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenBatch,
                         ::testing::Combine(::testing::Values("builtins", "kyubyong_test",
                                                              "plb_sudoku", "top95_zeros"),
                                            ::testing::Values(1, 2, 16)),
                         [](const ::testing::TestParamInfo<GoldenBatch::ParamType>& info) {
                           // Gives names such as top95_zerosJobs16; GoogleTest needs them unique
                           // and made of letters, digits and underscores.
                           return std::get<0>(info.param) + "Jobs" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace sudoku::testing
