// Hard collections through the whole program: every record is a sound
// solution or a class n record, and a batch gives the same results each run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/result_records.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

// The solution must have 81 digits from 1 to 9 and keep each given of the puzzle, where '0' marks
// an empty cell. The puzzle itself must hold at least 81 characters, since only the solution's
// length is checked here.
bool isSolutionOf(const std::string& solution, const std::string& puzzle) {
  if (solution.size() != 81) return false;
  for (int i = 0; i < 81; ++i) {
    if (solution[i] < '1' || solution[i] > '9') return false;
    if (puzzle[i] != '0' && puzzle[i] != solution[i]) return false;
  }
  for (int unit = 0; unit < 27; ++unit) {
    unsigned seen = 0;
    for (int k = 0; k < 9; ++k) {
      // Units 0 to 8 are rows, 9 to 17 columns and 18 to 26 boxes. Unit 22 with k = 5 lies in the
      // middle box: r = 4 / 3 * 3 + 5 / 3 = 4 and c = 4 % 3 * 3 + 5 % 3 = 5.
      int r = unit < 9 ? unit : unit < 18 ? k : (unit - 18) / 3 * 3 + k / 3;
      int c = unit < 9 ? k : unit < 18 ? unit - 9 : (unit - 18) % 3 * 3 + k % 3;
      seen |= 1u << (solution[9 * r + c] - '0');
    }
    // 0x3FE has bits 1 to 9 set, and nine cells can fill all nine bits only when no digit repeats.
    if (seen != 0x3FE) return false;
  }
  return true;
}

std::string runHardBatch(const std::string& collection) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("hard", "run"));
  folder.write("hard.txt", collection);
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  return folder.read("solrun.txt");
}

TEST(HardBatch, EveryRecordIsASoundSolutionOrNotSolvedAndRunsRepeat) {
  std::string collection = collectionText(dataPuzzles("HardestDatabase110626.txt", 24)) +
                           collectionText(dataPuzzles("top95.txt", 12));
  std::string first = runHardBatch(collection);
  bool incomplete = false;
  const std::vector<RecordText> result = readRecords(first, &incomplete);
  ASSERT_EQ(result.size(), 36u);
  EXPECT_FALSE(incomplete);
  int unsolved = 0;
  for (const RecordText& record : result) {
    const std::string& puzzle = record.puzzle;
    const std::string& code = record.code;
    // An unsolved record carries 81 nines in place of a grid, so it is counted rather than checked
    // against the puzzle.
    if (code == " n") {
      EXPECT_EQ(record.solution, std::string(81, '9'));
      ++unsolved;
    } else {
      EXPECT_TRUE(code == " g" || code == " d" || code == " k" || code == " s") << puzzle << code;
      EXPECT_TRUE(isSolutionOf(record.solution, puzzle)) << puzzle << code << "\n"
                                                         << record.solution;
    }
  }
  EXPECT_LT(unsolved, 36);
  // The second run starts in a new scratch folder, so nothing of the first can carry over.
  EXPECT_EQ(runHardBatch(collection), first);
}

}  // namespace
}  // namespace sudoku::testing
