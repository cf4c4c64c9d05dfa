#include "deduce/pass_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_grid.h"
#include "tests/test_seed.h"

namespace sudoku {
namespace {

using testing::puzzleFromLine;
using testing::readCollection;
using testing::valuesLine;

const std::string kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";
// Solved by the loop in 13 counted passes.
const std::string kSlowPuzzle =
    ".1.5..2..9....1.....2..8.3.5...3...7..8...5..6...8...4.4.1..7.....7....6..3..4.5.";
// Every row and column a permutation (a cyclic Latin square), every box broken.
const std::string kBoxesBroken =
    "123456789234567891345678912456789123567891234678912345789123456891234567912345678";

/// What the screen is given at each pass.
struct PassView {
  int turn, passCount, actualCells;
  bool operator==(const PassView&) const = default;
};

class Recorder : public PassDisplay {
 public:
  std::vector<PassView> passes;
  void drawPass(Puzzle& puzzle) override {
    passes.push_back(
        {puzzle.passes.hiddenSingleTurn, puzzle.passes.count, puzzle.passes.actualCells});
  }
};

std::string withBlanks(std::string line, std::initializer_list<int> indexes) {
  for (int index : indexes) line[static_cast<size_t>(index - 1)] = '0';
  return line;
}

struct LoopCase {
  const char* name;
  std::string line;
  int passLimit, turnBefore;
  PassOutcome outcome;
  int passCount, actualCells;
  std::vector<PassView> passes;
};

class PassLoopCase : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PassLoopCase, CountsPassesAndDecides) {
  const LoopCase& test = GetParam();
  Puzzle puzzle = puzzleFromLine(test.line);
  puzzle.passes.limit = test.passLimit;
  puzzle.passes.hiddenSingleTurn = test.turnBefore;
  Recorder recorder;
  EXPECT_EQ(runPassLoop(puzzle, &recorder), test.outcome);
  EXPECT_EQ(puzzle.passes.count, test.passCount);
  EXPECT_EQ(puzzle.passes.actualCells, test.actualCells);
  EXPECT_EQ(recorder.passes, test.passes);
}

std::vector<PassView> countedPasses(int count) {
  std::vector<PassView> passes;
  for (int k = 0; k < count; ++k) passes.push_back({k % 3 + 1, k, 0});
  return passes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassLoopCase,
    ::testing::Values(
        LoopCase{"FullValidGrid", kSolved, 15, 0, PassOutcome::Solved, 1, 81, {{1, 0, 0}}},
        LoopCase{"DigitTwiceInABox", kBoxesBroken, 15, 0, PassOutcome::Stalled, 1, 81, {{1, 0, 0}}},
        // The last empty cell is a hidden single of its row: nothing is left for
        // the naked singles, the pass is counted and the check runs in it.
        LoopCase{"HiddenSingleFillsTheLastCell",
                 withBlanks(kSolved, {41}),
                 15,
                 0,
                 PassOutcome::Solved,
                 1,
                 81,
                 {{1, 0, 0}}},
        // (1,1) allows only 5 and (1,2) only 3: the row places 5, the naked
        // singles 3, and that pass restarts uncounted but still turns.
        LoopCase{"RestartedPassTurnsUncounted",
                 withBlanks(kSolved, {1, 2}),
                 15,
                 0,
                 PassOutcome::Solved,
                 1,
                 81,
                 {{1, 0, 0}, {2, 0, 0}}},
        LoopCase{"RotationGoesOnFromTheTurn",
                 withBlanks(kSolved, {1, 2}),
                 15,
                 2,
                 PassOutcome::Solved,
                 1,
                 81,
                 {{3, 0, 0}, {1, 0, 0}}},
        LoopCase{"EmptyGridStopsAtFifteen", "", 15, 0, PassOutcome::Stalled, 15, 0,
                 countedPasses(15)},
        LoopCase{"EmptyGridStopsAtEight", "", 8, 0, PassOutcome::Stalled, 8, 0, countedPasses(8)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassLoop, LimitStopsAPuzzleThatWouldGoOn) {
  // Needs more than eight counted passes of singles and pairs, fewer than 15.
  const std::string& line = kSlowPuzzle;
  Puzzle fifteen = puzzleFromLine(line);
  EXPECT_EQ(runPassLoop(fifteen, nullptr), PassOutcome::Solved);
  EXPECT_GT(fifteen.passes.count, 8);

  Puzzle eight = puzzleFromLine(line);
  eight.passes.limit = 8;
  EXPECT_EQ(runPassLoop(eight, nullptr), PassOutcome::Stalled);
  EXPECT_EQ(eight.passes.count, 8);
  EXPECT_LT(eight.passes.actualCells, 81);
}

TEST(PassLoop, RotationRunsThroughRestartedPasses) {
  Puzzle puzzle = puzzleFromLine(readCollection("easy50_oneline.txt").at(0));
  Recorder recorder;
  ASSERT_EQ(runPassLoop(puzzle, &recorder), PassOutcome::Solved);
  int restarts = 0;
  for (size_t k = 0; k < recorder.passes.size(); ++k) {
    EXPECT_EQ(recorder.passes[k].turn, static_cast<int>(k % 3) + 1) << k;
    if (k > 0) restarts += recorder.passes[k].passCount == recorder.passes[k - 1].passCount;
  }
  EXPECT_GT(restarts, 0);
  EXPECT_EQ(static_cast<int>(recorder.passes.size()) - restarts, puzzle.passes.count);
}

struct CheckCase {
  const char* name;
  std::string line;
  int row, column;  ///< a cell whose text is then replaced, 0 for none
  const char* text;
  bool consistent;
};

class ConsistencyCase : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ConsistencyCase, AcceptsEachDigitOncePerUnit) {
  const CheckCase& test = GetParam();
  Puzzle puzzle = puzzleFromLine(test.line);
  refreshCellTexts(puzzle);
  if (test.row != 0) puzzle.cellText[test.row][test.column] = testing::digitsOf(test.text);
  EXPECT_EQ(isConsistent(puzzle), test.consistent);
}

std::string swapped(std::string line, int a, int b) {
  std::swap(line[static_cast<size_t>(a - 1)], line[static_cast<size_t>(b - 1)]);
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsistencyCase,
    ::testing::Values(CheckCase{"Valid", kSolved, 0, 0, "", true},
                      CheckCase{"BoxesBroken", kBoxesBroken, 0, 0, "", false},
                      // Rows stay clean, two columns break.
                      CheckCase{"SwapInARow", swapped(kSolved, 1, 2), 0, 0, "", false},
                      // Two rows of one band exchanged: still a solution.
                      CheckCase{"RowsOfABandSwapped",
                                kSolved.substr(9, 9) + kSolved.substr(0, 9) + kSolved.substr(18), 0,
                                0, "", true},
                      CheckCase{"TwoDigitText", kSolved, 5, 5, "59", false},
                      CheckCase{"EmptyText", kSolved, 9, 9, "", false},
                      CheckCase{"TextIsWhatCounts", kSolved, 1, 1, "6", false}),
    [](const auto& info) { return std::string(info.param.name); });

/// Row and column (from 0) of cell `k` of unit `unit`: rows 0..8, columns
/// 9..17, boxes 18..26.
std::pair<int, int> cellOfUnit(int unit, int k) {
  if (unit < 9) return {unit, k};
  if (unit < 18) return {k, unit - 9};
  return {(unit - 18) / 3 * 3 + k / 3, (unit - 18) % 3 * 3 + k % 3};
}

/// Unit by unit on the texts: each of a unit's nine texts one digit, all
/// nine together.
bool eachUnitHoldsEachDigitOnce(const Puzzle& puzzle) {
  for (int unit = 0; unit < 27; ++unit) {
    unsigned seen = 0;
    for (int k = 0; k < 9; ++k) {
      const auto [r, c] = cellOfUnit(unit, k);
      const unsigned text = puzzle.cellText[r + 1][c + 1] & kAllDigits;
      if (text == 0 || (text & (text - 1)) != 0 || (seen & text) != 0) return false;
      seen |= text;
    }
  }
  return true;
}

// Solved grids with a few texts changed at random, to any bits at all: the
// check agrees with the units taken one by one.
TEST(PassLoop, ConsistencyAgreesWithEachUnitOnChangedGrids) {
  const unsigned seed = testing::testSeed();
  SCOPED_TRACE(testing::seedTrace(seed));
  std::mt19937 random(seed);
  Puzzle solved = puzzleFromLine(kSolved);
  refreshCellTexts(solved);
  int consistent = 0;
  for (int round = 0; round < 20000; ++round) {
    Puzzle puzzle = solved;
    const int changes = static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) {
      const int r = static_cast<int>(random() % 9) + 1, c = static_cast<int>(random() % 9) + 1;
      const unsigned kind = random() % 4;
      // Another digit, the digit of another cell of its row, any bits.
      puzzle.cellText[r][c] =
          static_cast<CellText>(kind == 0   ? 1u << (random() % 9 + 1)
                                : kind == 1 ? puzzle.cellText[r][static_cast<int>(random() % 9) + 1]
                                : kind == 2 ? puzzle.cellText[r][c] | (1u << (random() % 16))
                                            : random() & 0xFFFFu);
    }
    const unsigned swap = random() % 4;
    const int top = static_cast<int>(random() % 3) * 3 + 1;
    // Two rows of a band exchanged: still a solution; rows of two bands:
    // the rows and columns stay whole, boxes break.
    if (swap == 0) std::swap(puzzle.cellText[top], puzzle.cellText[top + 1]);
    if (swap == 1) std::swap(puzzle.cellText[top], puzzle.cellText[(top + 2) % 9 + 1]);
    const bool expected = eachUnitHoldsEachDigitOnce(puzzle);
    consistent += expected;
    ASSERT_EQ(isConsistent(puzzle), expected) << round;
  }
  EXPECT_GT(consistent, 1000);
  EXPECT_LT(consistent, 19000);
}

/// Brute force on the values alone: full, every unit a permutation, the clues kept.
bool isSolutionOf(const Puzzle& puzzle, const std::string& clues) {
  const std::string values = valuesLine(puzzle);
  for (size_t k = 0; k < 81; ++k) {
    if (values[k] < '1' || values[k] > '9') return false;
    if (clues[k] >= '1' && clues[k] <= '9' && clues[k] != values[k]) return false;
  }
  for (int unit = 0; unit < 27; ++unit) {
    std::string digits;
    for (int k = 0; k < 9; ++k) {
      const auto [r, c] = cellOfUnit(unit, k);
      digits += values[static_cast<size_t>(9 * r + c)];
    }
    std::sort(digits.begin(), digits.end());
    if (digits != "123456789") return false;
  }
  return true;
}

/// Everything a run of the loop leaves and shows: each drawing's counters
/// and texts, the end, the counters and the cells.
struct LoopTrace : PassDisplay {
  std::vector<std::string> drawings;
  void drawPass(Puzzle& puzzle) override {
    std::string drawing = std::to_string(puzzle.passes.hiddenSingleTurn) + " " +
                          std::to_string(puzzle.passes.count) + " " +
                          std::to_string(puzzle.passes.actualCells) + ":";
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) drawing += " " + std::to_string(puzzle.cellText[r][c]);
    }
    drawings.push_back(std::move(drawing));
  }
  std::string end(PassOutcome outcome, const Puzzle& puzzle) {
    std::string text = (outcome == PassOutcome::Solved ? "solved " : "stalled ") +
                       std::to_string(puzzle.passes.count) + " " +
                       std::to_string(puzzle.passes.actualCells) + " " +
                       std::to_string(puzzle.passes.hiddenSingleTurn) + " " +
                       std::to_string(puzzle.passes.nakedSinglesFound) + ":";
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        const Cell& cell = puzzle.cells[r][c];
        text += " " + std::to_string(cell.value) + "/" + std::to_string(cell.candidates) + "/" +
                std::to_string(cell.pairMarks);
      }
    }
    return text;
  }
};

// The vector steps and the steps on the cells, which a build without SSE2 and
// the grids the vectors leave alone run, from the same grids: the same
// drawings and the same end, with repeated passes skipped and run.
TEST(PassLoop, BothPathsAgreeOnEveryPuzzleOfTheCollections) {
  int compared = 0;
  for (bool skipping : {true, false}) {
    PassOptions options;
    options.skipRepeatedPasses = skipping;
    for (const char* name : {"top95.txt", "puzzles_5000.csv"}) {
      for (const std::string& line : readCollection(name)) {
        Puzzle vector = puzzleFromLine(line);
        Puzzle cells = vector;
        LoopTrace vectorTrace, cellsTrace;
        const std::string vectorEnd =
            vectorTrace.end(runPassLoop(vector, &vectorTrace, StalledCells::Read, options), vector);
        const std::string cellsEnd =
            cellsTrace.end(runPassLoopOnCells(cells, &cellsTrace, options), cells);
        ASSERT_EQ(vectorEnd, cellsEnd) << name << " " << line << " skipping " << skipping;
        ASSERT_EQ(vectorTrace.drawings, cellsTrace.drawings) << name << " " << line;
        ASSERT_EQ(vector.cellText, cells.cellText) << name << " " << line;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// The AVX2 lanes and the SSE2 lanes from the same grids, the hardest ones
// included: the same drawings and the same end, with repeated passes skipped
// and run. Where the processor has no AVX2 there is nothing to compare.
TEST(PassLoop, WideAndNarrowLanesAgreeOnEveryPuzzleOfTheCollections) {
  if (!wideLanesAvailable()) GTEST_SKIP() << "no AVX2 lanes on this processor or build";
  int compared = 0;
  for (bool skipping : {true, false}) {
    PassOptions wideOptions, narrowOptions;
    wideOptions.skipRepeatedPasses = narrowOptions.skipRepeatedPasses = skipping;
    narrowOptions.wideLanes = false;
    for (const char* name : {"top95.txt", "HardestDatabase110626.txt", "puzzles_5000.csv"}) {
      for (const std::string& line : readCollection(name)) {
        Puzzle wide = puzzleFromLine(line);
        Puzzle narrow = wide;
        LoopTrace wideTrace, narrowTrace;
        const std::string wideEnd =
            wideTrace.end(runPassLoop(wide, &wideTrace, StalledCells::Read, wideOptions), wide);
        const std::string narrowEnd = narrowTrace.end(
            runPassLoop(narrow, &narrowTrace, StalledCells::Read, narrowOptions), narrow);
        ASSERT_EQ(wideEnd, narrowEnd) << name << " " << line << " skipping " << skipping;
        ASSERT_EQ(wideTrace.drawings, narrowTrace.drawings) << name << " " << line;
        ASSERT_EQ(wide.cellText, narrow.cellText) << name << " " << line;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

class SolvedCollection : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(SolvedCollection, EverySolvedGridIsASolution) {
  const auto [name, minimumSolved] = GetParam();
  const std::vector<std::string> lines = readCollection(name);
  ASSERT_FALSE(lines.empty()) << name;
  int solved = 0;
  for (const std::string& line : lines) {
    Puzzle puzzle = puzzleFromLine(line);
    if (runPassLoop(puzzle, nullptr) != PassOutcome::Solved) continue;
    ++solved;
    EXPECT_EQ(puzzle.passes.actualCells, 81);
    EXPECT_TRUE(isSolutionOf(puzzle, line)) << line;
  }
  EXPECT_GE(solved, minimumSolved) << name;
}

INSTANTIATE_TEST_SUITE_P(Collections, SolvedCollection,
                         ::testing::Values(std::pair{"easy50_oneline.txt", 40},
                                           std::pair{"puzzles_5000.csv", 4500},
                                           std::pair{"top95.txt", 0}),
                         [](const auto& info) {
                           std::string name = info.param.first;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace sudoku
