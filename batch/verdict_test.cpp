#include "batch/verdict.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "batch/driver.h"
#include "exact/exact_solver.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_grid.h"
#include "tests/test_session.h"
#include "tests/verdict_puzzles.h"

namespace sudoku {
namespace {

using testing::verdictPuzzles;

TEST(RecordVerdict, CountsTheSolutionsOfTheRecordsPuzzle) {
  for (const testing::VerdictPuzzle& p : verdictPuzzles()) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(recordVerdict(p.puzzle + " " + p.classCode), p.verdict);
  }
  // The easy puzzle's record as it would read had it needed guessing: the
  // search finds the one solution too.
  EXPECT_EQ(recordVerdict(testing::kEasyPuzzles[0] + " g"), Verdict::One);
}

TEST(RecordVerdict, IsUnknownForARecordWithoutAPuzzleOf81Digits) {
  const std::string easy = testing::kEasyPuzzles[0];
  std::string dotted = easy;
  for (char& c : dotted) c = c == '0' ? '.' : c;
  const std::string lines[] = {
      dotted + " n",                // dots for empty cells
      dotted + " s",                // also for the class that needs no search
      "x" + easy.substr(1) + " n",  // a letter
      easy.substr(0, 80) + "x s",   // the last one of a class-s record
      easy.substr(1) + " n",        // 80 characters
      easy,                         // no class code
      easy + " x",                  // not a class code
      easy + " n ",                 // a class code and more
      "",
  };
  for (const std::string& line : lines) EXPECT_EQ(recordVerdict(line), Verdict::Unknown) << line;
}

// Collects what the batch tells of every finished puzzle.
class FinishedPuzzles : public BatchObserver {
 public:
  void puzzleFinished(const FinishedPuzzle& puzzle) override { all.push_back(puzzle); }
  std::vector<FinishedPuzzle> all;
};

// Runs a batch of `puzzles` in memory; returns the finished puzzles and
// fills `records` with the result file's lines.
std::vector<FinishedPuzzle> runBatch(const std::vector<std::string>& puzzles, int jobs,
                                     std::vector<std::string>* records = nullptr) {
  testing::TestSession t;
  std::string collection;
  for (const std::string& puzzle : puzzles) collection += puzzle + "\r\n";
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  t.scratch.write("coll.txt", collection);
  FinishedPuzzles finished;
  BatchDriver driver(t.session, jobs);
  driver.setObserver(&finished);
  driver.run();
  if (records != nullptr) *records = testing::splitLines(t.scratch.read("solrun.txt"));
  return finished.all;
}

TEST(BatchVerdicts, EveryPuzzleOfTheBatchGetsItsVerdictWhateverTheJobs) {
  std::vector<testing::VerdictPuzzle> cases = verdictPuzzles();
  std::vector<std::string> puzzles;
  for (const testing::VerdictPuzzle& p : cases) puzzles.push_back(p.puzzle);
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    std::vector<FinishedPuzzle> finished = runBatch(puzzles, jobs);
    ASSERT_EQ(finished.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE(cases[k].what);
      EXPECT_EQ(finished[k].classCode, std::string(" ") + cases[k].classCode);
      EXPECT_EQ(finished[k].verdict, cases[k].verdict);
    }
  }
}

// A puzzle that the method fills by its deductions alone gets its verdict
// without a search: that holds only when the deductions leave no second
// solution, which the exact solver checks here on public collections.
TEST(BatchVerdicts, APuzzleFilledByDeductionsAloneHasOneSolutionTheMethods) {
  std::vector<std::string> puzzles;
  std::vector<std::string> easy = testing::dataFileLines("data/puzzles_5000.csv", 800);
  for (const std::string& line : easy) puzzles.push_back(line.substr(0, 81));
  std::vector<std::string> clues17 = testing::readCollection("17puz49158.txt");
  clues17.resize(400);
  for (std::string& line : clues17) {
    for (char& c : line) c = c == '.' ? '0' : c;
    puzzles.push_back(line);
  }
  std::vector<std::string> records;
  std::vector<FinishedPuzzle> finished = runBatch(puzzles, 4, &records);
  ASSERT_EQ(records.size(), 3 + 2 * finished.size());
  int simple = 0;
  for (size_t k = 0; k < finished.size(); ++k) {
    const std::string& first = records[3 + 2 * k];
    const std::string& second = records[4 + 2 * k];
    std::optional<ExactGrid> grid = gridFromText(first.substr(0, 81));
    ASSERT_TRUE(grid) << first;
    const ExactAnswer exact = solveExactly(*grid);
    if (finished[k].classCode == " s") {
      ++simple;
      ASSERT_EQ(exact.solutions, 1) << first;
      EXPECT_EQ(std::string(textOfGrid(exact.solution).data(), 81), second) << first;
    }
    EXPECT_EQ(finished[k].verdict, exact.solutions == 0   ? Verdict::NoSolution
                                   : exact.solutions == 1 ? Verdict::One
                                                          : Verdict::Several)
        << first;
  }
  // Most of them, so that the check means something.
  EXPECT_GT(simple, 900);
}

}  // namespace
}  // namespace sudoku
