/*
 * Checks which trial grids the crusher stage writes, in which order, and how it gives up. Several
 * tests build a stalled puzzle with stageFixture, run it through runStage, which repeats the step
 * until it gives up, and compare the Trial values that readTrial recovers from the work file.
 * Expected trial counts follow S + L * (S - L), where S is the number of candidates in the tried
 * cells and L that of the outer cell. The last test goes through loading, passes and guessing as
 * well, so there the crusher is reached from a real stall.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "board/known_puzzles.h"
#include "board/loader.h"
#include "deduce/pass_loop.h"
#include "search/crusher.h"
#include "search/guessing.h"
#include "tests/search_fixture.h"

namespace sudoku {
namespace {

using testing::SearchSession;
using testing::textOf;

// Cell index i is character i - 1, so cell 61 (row 7, column 7) is the 5 at offset 60.
const std::string kGivens =
    "003080000700200000060009010000000003000005960090000054010004500800030000002700000";
const std::string kNines(81, '9');

/// A first stall as the stage finds it: the givens of kGivens, every cell
/// filled at the stall except the listed ones (by cell index), which are empty
/// in the givens and hold the listed candidates.
Puzzle stageFixture(const std::map<int, std::string>& open) {
  Puzzle puzzle{};
  for (int index = 1; index <= 81; ++index) {
    const int r = rowOfIndex(index), c = columnOfIndex(index);
    // An open cell counts as empty even where kGivens has a digit: cell 61 holds a 5 there but
    // gets 0 when it is listed.
    const int given = open.count(index) ? 0 : kGivens[static_cast<size_t>(index - 1)] - '0';
    puzzle.load.givenValues[r][c] = static_cast<uint8_t>(given);
    puzzle.cells[r][c].value = 9;  // a guess or a deduction of the last run
    // Either way the text has one digit, which the crusher skips, so only the listed cells can
    // yield trials.
    puzzle.guess.firstStallText[index] =
        given ? textOf(std::string(1, char('0' + given))) : textOf("5");
  }
  for (const auto& [index, digits] : open) puzzle.guess.firstStallText[index] = textOf(digits);
  puzzle.load.puzzleLine = kGivens;
  puzzle.reportName = "run7.txt";
  // These differ from the crusher's 15 and 8, so a test can see that a trial replaced them.
  puzzle.guess.limit = 50;
  puzzle.passes.limit = 15;
  puzzle.guessOutcome.entered = true;
  return puzzle;
}

// outerDigit is 0 while no outer cell is fixed, that is, during the first sweep.
struct Trial {
  int cell, digit, outerDigit;
  bool operator==(const Trial&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Trial& t) {
  return out << "{" << t.cell << ", " << t.digit << ", " << t.outerDigit << "}";
}

/// Reads the trial grid back: nine rows of nine digits, each ended by CR LF,
/// equal to the givens except in the trial cell and the outer cell.
Trial readTrial(const Puzzle& puzzle, SearchSession& s) {
  FieldReader reader = s.session.workFile.open();
  std::string grid;
  for (int r = 1; r <= 9; ++r) {
    std::string row = reader.readField();
    EXPECT_EQ(row.size(), 9u) << row;
    EXPECT_EQ(reader.lastEnd(), FieldReader::FieldEnd::LineEnd);
    grid += row;
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.offset(), 99u);
  // The trial cell comes from the outcome and its digit from the file, so a mismatch between the
  // two shows up as an unexpected digit or a failed comparison with the givens.
  const CellPlace set = puzzle.crusherOutcome.setCell.value_or(CellPlace{});
  const int trialCell = cellIndex(set.row, set.column);
  const auto outer = puzzle.crusherOutcome.outerCell;
  const int outerCell = outer ? cellIndex(outer->row, outer->column) : 0;
  for (int index = 1; index <= 81; ++index) {
    const char want =
        static_cast<char>('0' + puzzle.load.givenValues[rowOfIndex(index)][columnOfIndex(index)]);
    if (index != trialCell && index != outerCell) {
      EXPECT_EQ(grid[static_cast<size_t>(index - 1)], want) << "cell " << index;
    }
  }
  return {trialCell, grid[static_cast<size_t>(trialCell - 1)] - '0',
          outerCell ? grid[static_cast<size_t>(outerCell - 1)] - '0' : 0};
}

/// Every trial until the stage gives up.
std::vector<Trial> runStage(Puzzle& puzzle, SearchSession& s) {
  std::vector<Trial> trials;
  while (s.crush(puzzle) == CrusherVerdict::TrialWritten) {
    trials.push_back(readTrial(puzzle, s));
    EXPECT_EQ(puzzle.crusherOutcome.powerTrials, static_cast<int>(trials.size()));
    // The longest run expected here has 39 trials, so passing 1000 means the sweeps do not end.
    if (trials.size() > 1000) {
      ADD_FAILURE() << "the stage does not end";
      break;
    }
  }
  return trials;
}

std::vector<int> trialCells(const std::vector<Trial>& trials) {
  std::vector<int> cells;
  for (const Trial& t : trials) cells.push_back(t.cell);
  return cells;
}

const char* const kBanner[] = {
    "",
    "",
    "THE PROGRAM HAS DETECTED A VERRY DIFFICULT SUDOKU.",
    "",
    "THE PROGRAM WILL SWITCH TO THE MOST POWERFUL SOLVING TECHNIQUE.",
    "",
    "IT CAN TAKE SEVERAL MINUTES (UP TO 30 IN EXTREME CASES) TO FIND THE SOLUTION.",
    "",
    "Hit a key if you want to continue or press s key for stop.",
};

const char* const kGiveUpScreen[] = {
    "",
    "This program cannot solve this sudoku. Probably not a valid puzzle.",
    "",
    "Hit key to stop",
};

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string expectedReport(const std::string& line) {
  std::vector<std::string> lines = {
      "This sudoku cannot be solved automatically; do the following steps to solve",
      "Feed the sudoku to the program (tallwick-v11) which solves one sudoku at a time",
      "Type n if program ask if you want to guess",
      "A file is generated containing the partly solved sudoku, including the possibilities per "
      "cell",
      "Generate a number of sudokus (oneliners) where the possibilities of a cell are given one by "
      "one",
      "Feed the sudokus to the batch solver and take your time.",
      line,
      ""};
  for (int r = 0; r < 9; ++r) lines.push_back(line.substr(static_cast<size_t>(9 * r), 9));
  lines.push_back("");
  lines.push_back("");
  return crlfLines(lines);
}

/// Keeps the first rows of every picture the screen is given.
class FrameRecorder : public FrameSink {
 public:
  // Accepts every picture, so one that is soon overwritten, like the banner before a give-up, is
  // still recorded.
  bool wantsFrame(bool) override { return true; }
  void frame(const Screen& screen, bool) override {
    std::vector<std::string> rows;
    for (int r = 1; r <= 9; ++r) rows.push_back(screen.trimmedRow(r));
    frames.push_back(rows);
  }
  std::vector<std::vector<std::string>> frames;
};

TEST(VisitOrder, RewindReadsTheFirstEntryAndNextReadsOnePerCall) {
  Puzzle puzzle{};
  rewindVisitOrder(puzzle);
  std::vector<int> read = {puzzle.crusher.trialCellIndex};
  // The rewind has already read the first entry, so 81 further calls bring the total to 82
  // entries.
  for (int n = 1; n < 82; ++n) {
    nextVisitCell(puzzle);
    read.push_back(puzzle.crusher.trialCellIndex);
  }
  const std::vector<int> head = {1,  22, 57, 29, 61, 41, 9,  73, 25, 80, 47, 5,  54, 3,  66,
                                 58, 40, 4,  11, 33, 44, 60, 64, 15, 19, 26, 45, 49, 50, 52,
                                 68, 74, 13, 14, 17, 23, 35, 42, 48, 51, 55, 69, 71};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), read.begin()));
  EXPECT_TRUE(std::is_sorted(read.begin() + 43, read.end()));
  EXPECT_EQ(read.back(), 82);
  EXPECT_EQ(read[80], 81);
  std::vector<int> sorted = read;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, the reads must be exactly 1 to 82, so no cell is missed or visited twice.
  std::vector<int> all(82);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(sorted, all);

  rewindVisitOrder(puzzle);
  EXPECT_EQ(puzzle.crusher.trialCellIndex, 1);
  nextVisitCell(puzzle);
  EXPECT_EQ(puzzle.crusher.trialCellIndex, 22);
}

TEST(CrusherStep, FirstEntryShowsTheBannerOnceAndWritesTheTrialGrid) {
  SearchSession s;
  // Cells 1 and 57 hold two candidates and are passed over, so although 1 comes first in the visit
  // order, the first trial falls on 22.
  Puzzle puzzle = stageFixture({{22, "1368"}, {61, "2459"}, {57, "12"}, {1, "37"}});
  puzzle.startTime = 500;
  ASSERT_EQ(s.crush(puzzle), CrusherVerdict::TrialWritten);

  for (int r = 1; r <= 9; ++r) EXPECT_EQ(s.screen.trimmedRow(r), kBanner[r - 1]) << r;
  EXPECT_EQ(s.screen.cursorRow(), 10);
  EXPECT_EQ(puzzle.startTime, 500 + s.clock.step);
  EXPECT_EQ(readTrial(puzzle, s), (Trial{22, 1, 0}));
  EXPECT_EQ(puzzle.cells[3][4].value, 1);
  EXPECT_EQ(puzzle.cells[1][1].value, 0);  // back to the givens
  EXPECT_EQ(puzzle.guess.limit, 15);
  EXPECT_EQ(puzzle.passes.limit, 8);
  EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 1);
  EXPECT_EQ(puzzle.crusherOutcome.setCell, (CellPlace{3, 4}));
  EXPECT_EQ(puzzle.crusherOutcome.outerCell, std::nullopt);
  EXPECT_TRUE(puzzle.crusher.entered);

  // The next step, after the reload: no banner, no time taken off.
  s.screen.clear();
  // Spoils the values again, as a solving run would, to show that this step too starts from the
  // givens.
  for (auto& row : puzzle.cells) {
    for (Cell& cell : row) cell.value = 9;
  }
  ASSERT_EQ(s.crush(puzzle), CrusherVerdict::TrialWritten);
  EXPECT_EQ(s.rowsHolding("VERRY"), 0);
  EXPECT_EQ(s.rowsHolding("Hit"), 0);
  EXPECT_EQ(puzzle.startTime, 500 + s.clock.step);
  EXPECT_EQ(readTrial(puzzle, s), (Trial{22, 3, 0}));
  EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 2);
}

TEST(CrusherStep, SweepsTryEveryCandidateThenPairThemWithTheOuterCell) {
  SearchSession s;
  Puzzle puzzle = stageFixture({{22, "1368"}, {61, "2459"}, {57, "12"}, {1, "37"}});
  const std::vector<Trial> trials = runStage(puzzle, s);

  // The first sweep tries 4 + 4 candidates alone. Both cells have four, and 61 is visited after
  // 22, so 61 becomes the outer cell. Each of its digits is then paired with the four of 22, which
  // adds 4 * 4.
  std::vector<Trial> expected = {{22, 1, 0}, {22, 3, 0}, {22, 6, 0}, {22, 8, 0},
                                 {61, 2, 0}, {61, 4, 0}, {61, 5, 0}, {61, 9, 0}};
  for (int outer : {2, 4, 5, 9}) {
    for (int digit : {1, 3, 6, 8}) expected.push_back({22, digit, outer});
  }
  EXPECT_EQ(trials, expected);
  EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 24);  // S + L * (S - L) with S = 8, L = 4
  EXPECT_EQ(puzzle.crusher.outerCellIndex, 61);
  EXPECT_EQ(puzzle.crusherOutcome.outerCell, (CellPlace{7, 7}));
  EXPECT_EQ(puzzle.crusher.outerDigitPos, 4);
  EXPECT_EQ(puzzle.crusherOutcome.setCell, (CellPlace{3, 4}));
  EXPECT_EQ(s.scratch.read("solrun.txt"), crlfLines({kGivens + " n", kNines}));
}

struct OuterCase {
  std::map<int, std::string> open;
  int outerCell;
  int trials;
};

// GoogleTest calls this to print the parameter, so a failure names the case instead of dumping its
// contents.
void PrintTo(const OuterCase& c, std::ostream* out) { *out << "outer cell " << c.outerCell; }

class OuterCell : public ::testing::TestWithParam<OuterCase> {};

TEST_P(OuterCell, IsTheLastVisitedCellWithTheMostCandidates) {
  const OuterCase& test = GetParam();
  SearchSession s;
  Puzzle puzzle = stageFixture(test.open);
  const std::vector<Trial> trials = runStage(puzzle, s);
  EXPECT_EQ(puzzle.crusher.outerCellIndex, test.outerCell);
  EXPECT_EQ(puzzle.crusherOutcome.outerCell,
            (CellPlace{rowOfIndex(test.outerCell), columnOfIndex(test.outerCell)}));
  // In the third case 22 has three candidates while 61 and 9 have four each. Cell 9 is visited
  // last and wins, so the trials are 11 + 4 * 7 = 39.
  EXPECT_EQ(static_cast<int>(trials.size()), test.trials);

  // Sweep k puts the k-th candidate into the outer cell, never a trial digit.
  const CellText outerText = puzzle.guess.firstStallText[test.outerCell];
  // The candidates of a cell differ, so a change of outer digit marks a new sweep. Digit 0 belongs
  // to the first sweep and is not counted.
  int sweep = 0, last = 0;
  for (const Trial& t : trials) {
    if (t.outerDigit == 0) continue;
    EXPECT_NE(t.cell, test.outerCell);
    if (t.outerDigit != last) {
      ++sweep;
      last = t.outerDigit;
    }
    EXPECT_EQ(t.outerDigit, textDigit(outerText, sweep));
  }
  EXPECT_EQ(sweep, textLength(outerText));
}

// Visit order starts 1, 22, 57, 29, 61, 41, 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, OuterCell,
    ::testing::Values(OuterCase{{{22, "1234"}, {61, "5678"}}, 61, 8 + 4 * 4},
                      OuterCase{{{22, "12345"}, {61, "5678"}}, 22, 9 + 5 * 4},
                      OuterCase{{{22, "123"}, {61, "5678"}, {9, "2345"}}, 9, 11 + 4 * 7},
                      OuterCase{{{22, "1234"}, {61, "123"}, {57, "89"}}, 22, 7 + 4 * 3}));

struct EndCase {
  const char *cell79, *cell81;
  bool tried81;
  int trials;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << "cell 79 " << c.cell79 << ", cell 81 " << c.cell81;
}

class SweepEnd : public ::testing::TestWithParam<EndCase> {};

// The visit order ends with 79, 81, 82. When 79 is skipped, the skip lands on 81 and the sweep
// ends there. When 79 is tried to its last candidate, the ordinary advance lands on 81, which is
// then judged by its length like other cells.
TEST_P(SweepEnd, CellEightyOneIsTriedOnlyAfterCellSeventyNine) {
  const EndCase& test = GetParam();
  SearchSession s;
  Puzzle puzzle = stageFixture({{1, "456"}, {79, test.cell79}, {81, test.cell81}});
  const std::vector<int> cells = trialCells(runStage(puzzle, s));
  EXPECT_EQ(std::count(cells.begin(), cells.end(), 81) > 0, test.tried81);
  EXPECT_EQ(static_cast<int>(cells.size()), test.trials);
}

// In the first two cases only cell 1 is tried, and as it is also the outer cell, later sweeps add
// nothing to its 3 trials. In the third, 81 ties with 1 and 79 and, visited last, becomes the
// outer cell: 9 trials, then three sweeps of 6. In the fourth, 79 is the outer cell, and 81 with
// two candidates gets no trial.
INSTANTIATE_TEST_SUITE_P(Cases, SweepEnd,
                         ::testing::Values(EndCase{"4", "123", false, 3},
                                           EndCase{"48", "123", false, 3},
                                           EndCase{"489", "123", true, 9 + 3 * 6},
                                           EndCase{"489", "12", false, 6 + 3 * 3}));

TEST(CrusherStep, EightyOneIsTriedToItsLastCandidateInTheFirstSweep) {
  SearchSession s;
  Puzzle puzzle = stageFixture({{1, "456"}, {79, "489"}, {81, "123"}});
  const std::vector<Trial> trials = runStage(puzzle, s);
  // The iterator arithmetic below needs ten elements, so a shorter run must stop the test here.
  ASSERT_GE(trials.size(), 10u);
  // Nine trials make up the first sweep. The tenth opens the second, with cell 81 now fixed to its
  // first candidate, 1.
  const std::vector<Trial> firstSweep(trials.begin(), trials.begin() + 10);
  EXPECT_EQ(firstSweep, (std::vector<Trial>{{1, 4, 0},
                                            {1, 5, 0},
                                            {1, 6, 0},
                                            {79, 4, 0},
                                            {79, 8, 0},
                                            {79, 9, 0},
                                            {81, 1, 0},
                                            {81, 2, 0},
                                            {81, 3, 0},
                                            {1, 4, 1}}));
}

class NoTrialCell : public ::testing::TestWithParam<std::map<int, std::string>> {};

// No cell is ever tried, so outerCellLength stays 0 and equals outerDigitPos at the first sweep
// end, which is the condition for giving up.
TEST_P(NoTrialCell, GivesUpAtTheFirstStepWithItsRecordAndReport) {
  SearchSession s;
  Puzzle puzzle = stageFixture(GetParam());
  EXPECT_EQ(s.crush(puzzle), CrusherVerdict::GaveUp);
  EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 0);
  EXPECT_EQ(puzzle.crusherOutcome.setCell, std::nullopt);
  EXPECT_EQ(puzzle.crusher.outerCellLength, 0);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(s.screen.trimmedRow(r), kGiveUpScreen[r - 1]) << r;
  EXPECT_EQ(s.screen.cursorRow(), 5);
  EXPECT_EQ(s.scratch.read("solrun.txt"), crlfLines({kGivens + " n", kNines}));
  EXPECT_EQ(s.scratch.read("nrun7.txt"), expectedReport(kGivens));
  EXPECT_EQ(s.keyboard.keysRead, 0);
}

// Every cell filled (a full grid that broke a rule), or every empty cell with two.
INSTANTIATE_TEST_SUITE_P(Cases, NoTrialCell,
                         ::testing::Values(std::map<int, std::string>{},
                                           std::map<int, std::string>{
                                               {1, "12"}, {22, "34"}, {81, "56"}}));

TEST(ReportUnsolvable, ABuiltInPuzzleGetsItsClassAndKnownSolution) {
  SearchSession s;
  Puzzle puzzle = stageFixture({{2, "147"}, {40, "68"}});
  fillKnownPuzzles(puzzle);
  const std::string line(puzzle.load.knownPuzzles[4][0]);
  lookUpKnownPuzzle(puzzle, line);
  ASSERT_EQ(puzzle.load.knownSolution, puzzle.load.knownPuzzles[4][1]);
  puzzle.load.puzzleLine = line;
  // A line already in the file shows that the record is appended and does not replace it.
  s.scratch.write("solrun.txt", "header\r\n");

  // Cell 2 is tried three times, then it is the outer cell and nothing is left.
  EXPECT_EQ(runStage(puzzle, s).size(), 3u);
  EXPECT_EQ(s.scratch.read("solrun.txt"),
            crlfLines({"header", line + " k+", std::string(puzzle.load.knownPuzzles[4][1])}));
  EXPECT_EQ(s.scratch.read("nrun7.txt"), expectedReport(line));
}

TEST(CrusherStep, AnEmptyCellWithoutCandidatesGivesUpAfterTheBanner) {
  // The second round leaves out the dead cell, to show that the banner and the time correction
  // stay the same and that the give-up comes from cell 40 alone.
  for (bool deadCell : {true, false}) {
    SCOPED_TRACE(deadCell);
    SearchSession s;
    FrameRecorder recorder;
    s.screen.setSink(&recorder);
    std::map<int, std::string> open = {{22, "123"}, {61, "4567"}};
    if (deadCell) open[40] = "";
    Puzzle puzzle = stageFixture(open);
    puzzle.startTime = 300;
    const CrusherVerdict outcome = s.crush(puzzle);
    ASSERT_FALSE(recorder.frames.empty());
    // The give-up screen clears the banner, so the test looks for it in the first recorded
    // picture.
    EXPECT_EQ(recorder.frames.front()[2], kBanner[2]);
    EXPECT_EQ(puzzle.startTime, 300 + s.clock.step);
    if (!deadCell) {
      EXPECT_EQ(outcome, CrusherVerdict::TrialWritten);
      EXPECT_FALSE(s.scratch.has("nrun7.txt"));
      continue;
    }
    EXPECT_EQ(outcome, CrusherVerdict::GaveUp);
    EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 0);
    EXPECT_EQ(recorder.frames.back()[1], kGiveUpScreen[1]);
    EXPECT_EQ(s.scratch.read("solrun.txt"), crlfLines({kGivens + " n", kNines}));
    EXPECT_EQ(s.scratch.read("nrun7.txt"), expectedReport(kGivens));
  }
}

/// The steps the batch takes on one puzzle, from its first load to its end.
enum class End { Solved, GaveUp, Rejected, Runaway };

// Each outer round loads the work file, which at first holds the puzzle and later the crusher's
// latest trial. The inner loop alternates deduction passes with the stalled path until the puzzle
// is solved or the path hands over to the crusher. The sweep position in puzzle.crusher has to
// outlast clearTables, or each round would begin again with the first trial.
End solveLikeTheBatch(Puzzle& puzzle, SearchSession& s, const std::string& line) {
  std::string rows;
  for (int r = 0; r < 9; ++r) rows += line.substr(static_cast<size_t>(9 * r), 9) + "\r\n";
  s.session.workFile.writeTransient(rows);
  puzzle.guess.limit = 50;
  puzzle.passes.limit = 15;
  puzzle.reportName = "run7.txt";
  for (int load = 0; load < 2000; ++load) {
    clearTables(puzzle, s.session);
    // The last argument is true only until guessOutcome.entered is set, so the reloads for trials
    // pass false.
    if (loadPuzzle(puzzle, s.session, !puzzle.guessOutcome.entered) == LoadOutcome::Rejected) {
      s.records.writeRejected(puzzle);
      return End::Rejected;
    }
    while (true) {
      if (runPassLoop(puzzle, nullptr) == PassOutcome::Solved) return End::Solved;
      if (enterStalledPath(puzzle, s.session) == StallOutcome::ToCrusher) break;
    }
    if (s.crush(puzzle) == CrusherVerdict::GaveUp) return End::GaveUp;
  }
  return End::Runaway;
}

TEST(CrusherStep, AContradictoryPuzzleEndsWithItsReportAndNoTrial) {
  // Cell (1, 9) can hold nothing: its row has 1..8 and its column a 9.
  const std::string line =
      "123456780"
      "000000009"
      "000000000"
      "000000000"
      "900000000"
      "000000000"
      "000000000"
      "000000000"
      "456789123";
  SearchSession s({0.37f, 0.81f, 0.12f, 0.64f, 0.55f}, true);
  Puzzle puzzle{};
  EXPECT_EQ(solveLikeTheBatch(puzzle, s, line), End::GaveUp);
  // The empty text is stored as 0. hasDeadCell finds it at cell 9, and the stage stops before any
  // trial.
  EXPECT_EQ(puzzle.guess.firstStallText[9], 0);
  // The puzzle got through the loader and stalled first, so the give-up comes from the crusher and
  // not from a rejection.
  EXPECT_TRUE(puzzle.guessOutcome.entered);
  EXPECT_EQ(puzzle.crusherOutcome.powerTrials, 0);
  EXPECT_EQ(s.scratch.read("solrun.txt"), crlfLines({line + " n", kNines}));
  EXPECT_EQ(s.scratch.read("nrun7.txt"), expectedReport(line));
}

}  // namespace
}  // namespace sudoku
