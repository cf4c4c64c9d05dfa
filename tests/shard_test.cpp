// A collection split into shards by bench/shard.sh: the merged result file
// and the shards' reports are those of a single batch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/batch_runner.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// The first `count` lines of a public collection, dots turned into zeros.
std::string dataLines(const std::string& file, size_t count) {
  std::string text;
  for (std::string line : dataFileLines("data/" + file, count)) {
    for (char& ch : line) ch = ch == '.' ? '0' : ch;
    text += line + "\r\n";
  }
  return text;
}

// Copies the reports (and the result file) of `from` into `into`.
void copyOutputs(const fs::path& from, const fs::path& into) {
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    const bool output = name.rfind("run", 0) == 0 || name.rfind("nrun", 0) == 0 ||
                        name.rfind("krun", 0) == 0 || name.rfind("srun", 0) == 0 ||
                        name == "solrun.txt";
    if (output) fs::copy_file(entry.path(), into / name, fs::copy_options::overwrite_existing);
  }
}

TEST(Shards, MergedRecordsAndReportsEqualThoseOfOneBatch) {
  // Duplicates and a puzzle with too few clues, so that preparation and
  // every kind of record take part.
  const std::string collection = dataLines("easy50_oneline.txt", 20) + dataLines("top95.txt", 10) +
                                 dataLines("easy50_oneline.txt", 3) + std::string(81, '0') + "\r\n";
  ScratchFolder single;
  single.write("contsusc.txt", controlFile("mixed", "run"));
  single.write("mixed.txt", collection);
  ASSERT_EQ(runBatch(single.path(), "--jobs 1").status, 0);

  ScratchFolder work;
  work.write("mixed.txt", collection);
  const fs::path shards = work.path() / "shards";
  const std::string command = "SUDOKU_BATCH='" + std::string(SUDOKU_BINARY) + "' OUTPUT=run '" +
                              std::string(SUDOKU_SOURCE_DIR) + "/bench/shard.sh' '" +
                              (work.path() / "mixed.txt").string() + "' 4 '" + shards.string() +
                              "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(work.read("shards/solrun.txt"), single.read("solrun.txt"));

  ScratchFolder merged, expected;
  for (int k = 1; k <= 4; ++k) copyOutputs(shards / ("shard-" + std::to_string(k)), merged.path());
  fs::copy_file(shards / "solrun.txt", merged.path() / "solrun.txt",
                fs::copy_options::overwrite_existing);
  copyOutputs(single.path(), expected.path());
  int status = 0;
  std::string differences = compareFolders(merged.path(), expected.path(), &status);
  EXPECT_EQ(status, 0) << differences;
}

}  // namespace
}  // namespace sudoku::testing
