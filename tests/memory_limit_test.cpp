// The commands besides the batch and --new, run with too little memory for
// their files: each says "out of memory" and ends with status 3, as the
// batch does, writes no file of its own, and never aborts with a thread of
// the exact solver left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/program_run.h"
#include "tests/sanitizers.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "07-01-2008\r\ns=simple (newspaper level); g=guessing required; d=more difficult; "
    "k=needs crusher; n=not solved\r\n\r\n";
const std::string kNines(81, '9');

// A distinct 81-digit puzzle line for each k (the digits of k, zeros before).
std::string puzzleLine(long k) {
  char line[96];
  std::snprintf(line, sizeof line, "%081ld", k);
  return line;
}

// Every name of the folder and its subfolders, with the size of each file.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string() +
                    (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

ProgramEnd runLimited(const ScratchFolder& folder, std::vector<std::string> arguments) {
  ProgramStart start;
  start.arguments = std::move(arguments);
  start.memoryLimit = rlim_t{12} << 20;
  return ProgramRun(folder.path(), start).finish();
}

TEST(OutOfMemory, CsvShardsAndMergeEndWithStatusThreeAndWriteNothing) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // --csv: a first line of 7 MB, held whole until its line end.
  {
    ScratchFolder folder;
    folder.write("solrun.txt", kHeader + std::string(7 << 20, '1') + " n\r\n" + kNines + "\r\n");
    const auto before = tree(folder.path());
    const ProgramEnd ended = runLimited(folder, {"--csv", "solrun.txt"});
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    EXPECT_EQ(tree(folder.path()), before);
  }
  // --shards of a collection of 12 MB, and --merge of two shards that hold
  // 80,000 records (13 MB) each.
  {
    ScratchFolder folder;
    {
      std::ofstream out(folder.path() / "big.txt", std::ios::binary);
      for (long k = 1; k <= 160000; ++k) out << puzzleLine(k) << "\r\n";
    }
    folder.write("contsusc.txt", controlFile("big", "run"));
    auto before = tree(folder.path());
    ProgramEnd ended = runLimited(folder, {"--shards", "2", "parts"});
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    EXPECT_EQ(tree(folder.path()), before);

    // The same shards made with memory enough, then given the files of a
    // batch that ended, as if each had run.
    const RunResult made = runBatch(folder.path(), "--shards 2 parts");
    ASSERT_EQ(made.status, 0) << made.errors;
    std::ifstream list(folder.path() / "parts" / "shards.txt");
    for (std::string entry; std::getline(list, entry);) {
      std::istringstream fields(entry);
      std::string shard;
      long first = 0, end = 0;
      ASSERT_TRUE(fields >> shard >> first >> end) << entry;
      std::ofstream results(folder.path() / "parts" / shard / "solrun.txt", std::ios::binary);
      results << kHeader;
      for (long k = first; k < end; ++k) results << puzzleLine(k) << " n\r\n" << kNines << "\r\n";
      std::ofstream(folder.path() / "parts" / shard / "contsusc.txt", std::ios::binary)
          << controlFile("big", "run");
    }
    before = tree(folder.path());
    ended = runLimited(folder, {"--merge", "parts"});
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    EXPECT_EQ(tree(folder.path()), before);
    // With memory enough the same merge goes through: the limit was the fault.
    const RunResult merged = runBatch(folder.path(), "--merge parts");
    EXPECT_EQ(merged.status, 0) << merged.errors;
  }
}

}  // namespace
}  // namespace sudoku::testing
