// A collection split by --shards and put together by --merge: the merged
// result file and the shards' reports are those of a single batch, whatever
// runs the shards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/result_records.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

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

// Duplicates and a puzzle with too few clues, so that preparation and every
// kind of record take part.
std::string mixedCollection() {
  return collectionText(dataPuzzles("easy50_oneline.txt", 20)) +
         collectionText(dataPuzzles("top95.txt", 10)) +
         collectionText(dataPuzzles("easy50_oneline.txt", 3)) + std::string(81, '0') + "\r\n";
}

class Shards : public ::testing::Test {
 protected:
  void SetUp() override {
    single.write("contsusc.txt", controlFile("mixed", "run"));
    single.write("mixed.txt", mixedCollection());
    work.write("contsusc.txt", controlFile("mixed", "run"));
    work.write("mixed.txt", mixedCollection());
  }

  // The merged folder (every shard's reports and the merged result file)
  // against the single batch's outputs.
  void expectOneBatch() {
    ASSERT_EQ(runBatch(single.path(), "--jobs 1").status, 0);
    ScratchFolder merged, expected;
    for (const auto& entry : fs::directory_iterator(shards())) {
      if (entry.is_directory()) copyOutputs(entry.path(), merged.path());
    }
    fs::copy_file(shards() / "solrun.txt", merged.path() / "solrun.txt",
                  fs::copy_options::overwrite_existing);
    copyOutputs(single.path(), expected.path());
    int status = 0;
    std::string differences = compareFolders(merged.path(), expected.path(), &status);
    EXPECT_EQ(status, 0) << differences;
    EXPECT_EQ(work.read("shards/solrun.txt"), single.read("solrun.txt"));
  }

  fs::path shards() const { return work.path() / "shards"; }

  ScratchFolder single, work;
};

TEST_F(Shards, MergedRecordsAndReportsEqualThoseOfOneBatch) {
  RunResult made = runBatch(work.path(), "--shards 4 shards");
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_NE(made.output.find("--merge shards"), std::string::npos) << made.output;
  // The batch folder is only read: no backup, the collection as it was.
  EXPECT_EQ(work.read("mixed.txt"), mixedCollection());
  EXPECT_FALSE(work.has("mixed.bak"));

  // Every shard not yet ended: the merge names the first one and writes nothing.
  RunResult early = runBatch(work.path(), "--merge shards");
  EXPECT_EQ(early.status, 2);
  EXPECT_NE(early.errors.find("shard-1': has not ended"), std::string::npos) << early.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));

  for (int k = 1; k <= 4; ++k) {
    ASSERT_EQ(runBatch(shards() / ("shard-" + std::to_string(k)), "--jobs 2").status, 0);
  }
  // A shard's result file that lost the end of its last record is named.
  const std::string whole = work.read("shards/shard-2/solrun.txt");
  work.write("shards/shard-2/solrun.txt", whole.substr(0, whole.size() - 30));
  RunResult cut = runBatch(work.path(), "--merge shards");
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.errors.find("shard-2/solrun.txt': holds 7 whole records; its shard has 8"),
            std::string::npos)
      << cut.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  work.write("shards/shard-2/solrun.txt", whole);
  // Nor is one read through a link in its place.
  ScratchFolder elsewhere;
  elsewhere.write("solrun.txt", whole);
  fs::remove(shards() / "shard-2" / "solrun.txt");
  fs::create_symlink(elsewhere.path() / "solrun.txt", shards() / "shard-2" / "solrun.txt");
  RunResult linked = runBatch(work.path(), "--merge shards");
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.errors.find("shard-2/solrun.txt': it is a symbolic link"), std::string::npos)
      << linked.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  fs::remove(shards() / "shard-2" / "solrun.txt");
  work.write("shards/shard-2/solrun.txt", whole);

  RunResult merged = runBatch(work.path(), "--merge shards");
  ASSERT_EQ(merged.status, 0) << merged.errors;
  EXPECT_NE(merged.output.find("shards/shard-1 to shards/shard-4"), std::string::npos)
      << merged.output;
  expectOneBatch();

  // A merge never writes over a result file unless asked to.
  RunResult again = runBatch(work.path(), "--merge shards");
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.errors.find("--merge --force"), std::string::npos) << again.errors;
  EXPECT_EQ(runBatch(work.path(), "--merge shards --force").status, 0);
  EXPECT_EQ(work.read("shards/solrun.txt"), single.read("solrun.txt"));
}

// A shard's end counts its own puzzles, one more for the line it ends at, as
// a batch's counts its puzzles and its end marker: not the position it ends at.
TEST_F(Shards, EachShardsEndCountsItsOwnPuzzles) {
  ASSERT_EQ(runBatch(work.path(), "--shards 3 shards").status, 0);
  for (int k = 1; k <= 3; ++k) {
    const fs::path shard = shards() / ("shard-" + std::to_string(k));
    RunResult run = runBatch(shard);
    ASSERT_EQ(run.status, 0) << run.errors;
    const size_t records =
        readRecords(work.read("shards/shard-" + std::to_string(k) + "/solrun.txt")).size();
    EXPECT_NE(run.output.find("\n" + std::to_string(records + 1) + " sudokus have been elaborated"),
              std::string::npos)
        << "shard " << k << ": " << records << " records\n"
        << run.output;
  }
}

TEST_F(Shards, RunByGnuParallel) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  }
  ASSERT_EQ(runBatch(work.path(), "--shards 3 shards").status, 0);
  const std::string script = "cd '" + shards().string() + "' && parallel --will-cite 'cd {} && " +
                             std::string(SUDOKU_BINARY) + " </dev/null >/dev/null' ::: shard-*";
  ASSERT_EQ(std::system(script.c_str()), 0) << script;
  ASSERT_EQ(runBatch(work.path(), "--merge shards").status, 0);
  expectOneBatch();
}

TEST_F(Shards, RefusesAFolderThatHoldsFiles) {
  fs::create_directory(work.path() / "busy");
  work.write("busy/keep.txt", "mine");
  RunResult refused = runBatch(work.path(), "--shards 2 busy");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("'busy': exists and is not empty"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(work.read("busy/keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(work.path() / "busy" / "shard-1"));
}

}  // namespace
}  // namespace sudoku::testing
