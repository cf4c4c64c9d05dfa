/*
 * Drives the guessing stage with hand-made grids and scripted random numbers, and checks which
 * cells are picked, which values are tried and what is left in the puzzle. The cases start from
 * stalledGrid, a full solution with a few cells reopened. takeSnapshot has to run before
 * makeGuess, since the pair list and the saved grid come from it; enterStalledPath calls both in
 * that order. The step and the two picks stay in the puzzle from call to call, so several cases
 * repeat a call and follow the sequence, with the number of draws used showing whether a pair was
 * kept or drawn anew.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "search/guessing.h"
#include "tests/search_fixture.h"

namespace sudoku {
namespace {

using testing::SearchSession;
using testing::setCell;
using testing::textOf;

const std::string kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

// A cell to reopen, with the digits of its text. Two digits put it on the pair list; none, one, or
// three and more keep it off.
struct OpenCell {
  int row, column;
  const char* digits;
};

/// A stalled grid: the solved grid's values except in the listed cells.
Puzzle stalledGrid(const std::vector<OpenCell>& open) {
  Puzzle puzzle{};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      setCell(puzzle, r, c, std::string(1, kSolved[static_cast<size_t>(cellIndex(r, c) - 1)]));
    }
  }
  // Comes after the full grid is laid down, so a listed cell replaces its solved digit; an empty
  // list leaves the grid full.
  for (const OpenCell& cell : open) setCell(puzzle, cell.row, cell.column, cell.digits);
  // enterStalledPath stops guessing once the guess count reaches this limit, so with 1 even the
  // first guess would go to the crusher.
  puzzle.guess.limit = 50;
  puzzle.passes.limit = 15;
  return puzzle;
}

// The list follows the scan of the grid, not the order of the arguments: (1, 7) comes first
// although it is given second. (4, 4) is left out because two bits remain in its text after the
// lowest is removed.
TEST(TakeSnapshot, ListsTheTwoCandidateCellsRowByRowAndCopiesTheTable) {
  Puzzle puzzle = stalledGrid({{2, 5, "38"}, {1, 7, "19"}, {4, 4, "257"}, {9, 9, "46"}});
  puzzle.cells[2][5].pairMarks = textOf("7");
  puzzle.passes.actualCells = 77;
  puzzle.passes.count = 15;
  takeSnapshot(puzzle);

  ASSERT_EQ(puzzle.guess.pairCellCount, 3);
  EXPECT_EQ(puzzle.guess.pairCells[0], (PairCell{1, 9, 1, 7}));
  EXPECT_EQ(puzzle.guess.pairCells[1], (PairCell{3, 8, 2, 5}));
  EXPECT_EQ(puzzle.guess.pairCells[2], (PairCell{4, 6, 9, 9}));
  EXPECT_EQ(puzzle.guess.pairCells[3], (PairCell{}));
  EXPECT_EQ(puzzle.guess.savedCells[2][5].pairMarks, textOf("7"));
  EXPECT_EQ(puzzle.guess.savedCells[4][4].candidates, textOf("257"));
  EXPECT_EQ(puzzle.guess.savedCells[1][1].value, 5);
  EXPECT_EQ(puzzle.guess.savedCellText, puzzle.cellText);
  EXPECT_TRUE(puzzle.guess.snapshotTaken);
  EXPECT_EQ(puzzle.guess.savedActualCells, 77);
  EXPECT_EQ(puzzle.passes.count, 0);

  // A later stall of the same load keeps the snapshot and the list.
  setCell(puzzle, 9, 9, "4");
  // The filled count is saved on every call, also when the snapshot is kept, so 78 replaces 77
  // while the saved text of (9, 9) is still 46.
  puzzle.passes.actualCells = 78;
  puzzle.passes.count = 15;
  takeSnapshot(puzzle);
  EXPECT_EQ(puzzle.guess.pairCellCount, 3);
  EXPECT_EQ(puzzle.guess.savedCellText[9][9], textOf("46"));
  EXPECT_EQ(puzzle.guess.savedCells[9][9].value, 0);
  EXPECT_EQ(puzzle.guess.savedActualCells, 78);
  EXPECT_EQ(puzzle.passes.count, 0);

  // The first stall of the next load builds a new list over the old rows.
  setCell(puzzle, 1, 7, "1");
  puzzle.guess.snapshotTaken = false;
  takeSnapshot(puzzle);
  ASSERT_EQ(puzzle.guess.pairCellCount, 1);
  EXPECT_EQ(puzzle.guess.pairCells[0], (PairCell{3, 8, 2, 5}));
  // Only the count starts again from 0, so the entries past the new end keep the earlier list: (2,
  // 5) was at place 1 and now stands at place 0 as well.
  EXPECT_EQ(puzzle.guess.pairCells[1], (PairCell{3, 8, 2, 5}));
  EXPECT_EQ(puzzle.guess.pairCells[2], (PairCell{4, 6, 9, 9}));
  EXPECT_EQ(puzzle.guess.savedCells[9][9].value, 4);
}

TEST(RestoreSnapshot, PutsBackEveryLayerTheTextsAndTheFilledCount) {
  Puzzle puzzle = stalledGrid({{3, 3, "27"}, {6, 1, "149"}});
  puzzle.cells[6][1].pairMarks = textOf("3");
  puzzle.passes.actualCells = 79;
  takeSnapshot(puzzle);
  const Puzzle expected = puzzle;

  // The changes reach a value, candidates, pair marks and a text, and also the solved cell (8, 8),
  // because the restore has to cover the whole grid and not just the pair cells.
  puzzle.cells[3][3] = Cell{2, 0, textOf("7"), true};
  puzzle.cells[6][1].candidates = textOf("9");
  puzzle.cells[6][1].pairMarks = textOf("14");
  puzzle.cells[8][8].value = 0;
  puzzle.cellText[3][3] = textOf("2");
  puzzle.passes.actualCells = 80;
  puzzle.passes.count = 9;
  restoreSnapshot(puzzle);

  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      const Cell& cell = puzzle.cells[r][c];
      const Cell& want = expected.cells[r][c];
      EXPECT_EQ(cell.value, want.value) << r << c;
      EXPECT_EQ(cell.candidates, want.candidates) << r << c;
      EXPECT_EQ(cell.pairMarks, want.pairMarks) << r << c;
    }
  }
  EXPECT_EQ(puzzle.cellText, expected.cellText);
  EXPECT_EQ(puzzle.passes.actualCells, 79);
  EXPECT_EQ(puzzle.passes.count, 0);
}

// With exactly two cells the picks are set to 0 and 1 whatever was drawn, yet the draws are still
// used up. 0.2 times 2 has the whole part 0, which stands for the last place, and 0.9 gives the
// first, so the drawn order 1, 0 is overruled.
TEST(MakeGuess, TwoPairCellsUseTheFirstTwoPlacesInCombinationOrder) {
  // Draws 1, 1 are equal and drawn again as 2, 1; the next pair draws 2, 1.
  SearchSession s({0.6f, 0.7f, 0.2f, 0.9f, 0.3f, 0.8f});
  Puzzle puzzle = stalledGrid({{6, 8, "19"}, {2, 3, "47"}});
  takeSnapshot(puzzle);
  ASSERT_EQ(puzzle.guess.pairCellCount, 2);

  struct Expected {
    int comboStep, first, second, drawsSoFar;
  };
  // Four steps share one draw, so the count stays at 4; the fifth call takes the step to 5, which
  // sets it back to 0 and draws two more. (2, 3) holds 4 and 7 and (6, 8) holds 1 and 9, so step
  // 3, larger with smaller, gives 7 and 1.
  const Expected guesses[] = {{1, 4, 1, 4}, {2, 4, 9, 4}, {3, 7, 1, 4}, {4, 7, 9, 4},
                              {1, 4, 1, 6}, {2, 4, 9, 6}, {3, 7, 1, 6}, {4, 7, 9, 6}};
  for (const Expected& want : guesses) {
    puzzle.cells[5][5].value = 0;  // what the run of the last guess did is undone
    makeGuess(puzzle, s.random);
    EXPECT_EQ(puzzle.guess.comboStep, want.comboStep);
    EXPECT_EQ(puzzle.guess.pickFirst, 0);
    EXPECT_EQ(puzzle.guess.pickSecond, 1);
    EXPECT_EQ(s.random.used, want.drawsSoFar);
    EXPECT_EQ(puzzle.cells[2][3].value, want.first);
    EXPECT_EQ(puzzle.cells[6][8].value, want.second);
    EXPECT_EQ(puzzle.cells[2][3].candidates, textOf("47"));
    EXPECT_EQ(puzzle.cells[5][5].value, 5);
    EXPECT_EQ((std::array{puzzle.guessOutcome.first.row, puzzle.guessOutcome.first.column,
                          puzzle.guessOutcome.first.value}),
              (std::array{2, 3, want.first}));
    EXPECT_EQ((std::array{puzzle.guessOutcome.second.row, puzzle.guessOutcome.second.column,
                          puzzle.guessOutcome.second.value}),
              (std::array{6, 8, want.second}));
  }
}

// Two draws for a list of count cells and the places they must give, counted from 1, so one more
// than pickFirst and pickSecond.
struct PickCase {
  int count;
  float u, v;
  int first, second;
};

// GoogleTest finds this overload through the type's namespace and prints a parameter with it
// instead of its raw bytes.
void PrintTo(const PickCase& c, std::ostream* out) {
  *out << c.count << " rows, draws " << c.u << " " << c.v;
}

class PickDraw : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickDraw, IsTheWholePartOfTheSinglePrecisionProductWithZeroAsTheLastRow) {
  const PickCase& test = GetParam();
  SearchSession s({test.u, test.v});
  Puzzle puzzle = stalledGrid({});
  // Pair cells on the diagonal put list place n - 1 in row n, so the row of a guess tells its
  // place.
  for (int n = 1; n <= test.count; ++n) setCell(puzzle, n, n, "12");
  takeSnapshot(puzzle);
  ASSERT_EQ(puzzle.guess.pairCellCount, test.count);
  makeGuess(puzzle, s.random);
  EXPECT_EQ(puzzle.guess.pickFirst, test.first - 1);
  EXPECT_EQ(puzzle.guess.pickSecond, test.second - 1);
  EXPECT_EQ(puzzle.guessOutcome.first.row, test.first);
  EXPECT_EQ(puzzle.guessOutcome.second.row, test.second);
  EXPECT_EQ(s.random.used, 2);
}

// With 9 cells 0.7 gives 6.3, so place 6, and 0.05 gives 0.45, whose whole part 0 means the last
// place 9. 0.833333313 times 6 lies just below 5 but rounds to 5 in single precision; a double
// product would give 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickDraw,
    ::testing::Values(PickCase{9, 0.7f, 0.05f, 6, 9}, PickCase{5, 0.0f, 0.99f, 5, 4},
                      PickCase{5, 0.19f, 0.2f, 5, 1}, PickCase{6, 0.833333313f, 0.5f, 5, 3},
                      PickCase{3, 0.34f, 0.67f, 1, 2}, PickCase{3, 0.999999f, 0.0f, 2, 3}));

// 0.7f * 10 is 6.99999988 exactly but 7 in single precision; 0.9f * 10 gives 9.
TEST(PickDraw, SinglePrecisionDecidesAtTheRowBoundary) {
  SearchSession s({0.7f, 0.9f, 0.05f, 0.1f});
  Puzzle puzzle = stalledGrid({});
  for (int n = 1; n <= 9; ++n) setCell(puzzle, n, n, "12");
  // The scan meets (9, 1) before (9, 9), so they take places 8 and 9 of the ten.
  setCell(puzzle, 9, 1, "34");
  takeSnapshot(puzzle);
  ASSERT_EQ(puzzle.guess.pairCellCount, 10);
  makeGuess(puzzle, s.random);
  EXPECT_EQ(puzzle.guess.pickFirst, 6);
  EXPECT_EQ(puzzle.guess.pickSecond, 8);
  // Step 0 forces a new draw; otherwise the second call would try combination 2 on the same picks.
  // 0.05 times 10 has the whole part 0, hence the last place 9, and 0.1 gives 1, hence place 0.
  puzzle.guess.comboStep = 0;
  makeGuess(puzzle, s.random);
  EXPECT_EQ(puzzle.guess.pickFirst, 9);
  EXPECT_EQ(puzzle.guess.pickSecond, 0);
}

TEST(MakeGuess, EqualPicksDrawBothAgainFirstThenSecond) {
  // 2, 2 and then 3, 3 are drawn again; 4, 1 stands.
  SearchSession s({0.5f, 0.6f, 0.8f, 0.85f, 0.0f, 0.3f});
  Puzzle puzzle = stalledGrid({{1, 1, "12"}, {2, 2, "12"}, {3, 3, "12"}, {4, 4, "12"}});
  takeSnapshot(puzzle);
  makeGuess(puzzle, s.random);
  EXPECT_EQ(s.random.used, 6);
  EXPECT_EQ(puzzle.guess.pickFirst, 3);
  EXPECT_EQ(puzzle.guess.pickSecond, 0);
  EXPECT_EQ(puzzle.guess.comboStep, 1);
}

// Picks are drawn only at step 0. Starting at step 1, the call takes the carried places as they
// stand, even place 2, which lies past the two cells of the new list.
TEST(MakeGuess, CarriedPicksReadTheRebuiltListAsItStands) {
  SearchSession s;  // no draw may be made
  Puzzle puzzle = stalledGrid({{1, 2, "36"}, {8, 8, "15"}});
  puzzle.guess.pairCells[2] = {4, 9, 7, 7};  // left from the list of an earlier load
  takeSnapshot(puzzle);
  ASSERT_EQ(puzzle.guess.pairCellCount, 2);
  puzzle.guess.comboStep = 1;
  puzzle.guess.pickFirst = 2;
  puzzle.guess.pickSecond = 0;
  makeGuess(puzzle, s.random);
  // Step 2 takes the smaller value of the first pick, 4 out of 4 and 9, and the larger of the
  // second, 6 out of 3 and 6.
  EXPECT_EQ(puzzle.guess.comboStep, 2);
  EXPECT_EQ(puzzle.cells[7][7].value, 4);
  EXPECT_EQ(puzzle.cells[1][2].value, 6);
  EXPECT_EQ((std::array{puzzle.guessOutcome.first.row, puzzle.guessOutcome.first.column,
                        puzzle.guessOutcome.first.value}),
            (std::array{7, 7, 4}));

  // A place never filled names element (0, 0) with the value 0.
  puzzle.guess.pickFirst = 4;
  puzzle.guess.pickSecond = 1;
  // Step 3 takes the larger value of an untouched entry, 0 at (0, 0), which is outside the rows
  // and columns 1 to 9, and the smaller of 1 and 5. The restore inside the call first removes the
  // 4 and 6 of the guess before.
  makeGuess(puzzle, s.random);
  EXPECT_EQ(puzzle.guess.comboStep, 3);
  EXPECT_EQ((std::array{puzzle.guessOutcome.first.row, puzzle.guessOutcome.first.column,
                        puzzle.guessOutcome.first.value}),
            (std::array{0, 0, 0}));
  EXPECT_EQ(puzzle.cells[0][0].value, 0);
  EXPECT_EQ(puzzle.cells[8][8].value, 1);
  EXPECT_EQ(puzzle.cells[7][7].value, 2);  // the snapshot's values again
  EXPECT_EQ(puzzle.cells[1][2].value, 0);
  EXPECT_EQ(s.random.used, 0);
}

const char* const kPrompt = "CANNOT BE SOLVED WITH BASIC TECHNIQUES; do you want to guess y/n";

TEST(EnterStalledPath, FirstStallShowsThePromptAndSwitchesGuessingOn) {
  SearchSession s({0.3f, 0.8f}, true);
  // (5, 7) with three digits and (9, 4) with none stay off the list, which leaves just the two
  // pairs a guess needs.
  Puzzle puzzle = stalledGrid({{2, 2, "16"}, {5, 7, "348"}, {8, 1, "29"}, {9, 4, ""}});
  puzzle.startTime = 1000;
  const Grid<CellText> stallTexts = puzzle.cellText;
  s.screen.write("pass line");
  EXPECT_EQ(enterStalledPath(puzzle, s.session), StallOutcome::GuessSetUp);

  EXPECT_EQ(s.screen.trimmedRow(1), "pass line");
  EXPECT_EQ(s.screen.trimmedRow(2), kPrompt);
  EXPECT_EQ(s.screen.cursorRow(), 3);
  EXPECT_EQ(s.screen.cursorColumn(), 1);
  // The clock is read before and after the prompt, and the difference is added to startTime, so
  // the expected shift is one step of the test clock.
  EXPECT_EQ(puzzle.startTime, 1000 + s.clock.step);
  EXPECT_TRUE(puzzle.guessOutcome.entered);
  EXPECT_EQ(puzzle.guessOutcome.count, 1);
  EXPECT_EQ(puzzle.guess.firstStallText[cellIndex(5, 7)], textOf("348"));
  EXPECT_EQ(puzzle.guess.firstStallText[cellIndex(9, 4)], 0);
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      EXPECT_EQ(puzzle.guess.firstStallText[cellIndex(r, c)], stallTexts[r][c]) << r << c;
    }
  }
  // Cell indices run from 1 to 81, so the elements on either side must stay untouched.
  EXPECT_EQ(puzzle.guess.firstStallText[0], 0);
  EXPECT_EQ(puzzle.guess.firstStallText[82], 0);
}

TEST(EnterStalledPath, ThePromptIsShownOncePerCycle) {
  SearchSession s({0.3f, 0.8f}, true);
  Puzzle puzzle = stalledGrid({{2, 2, "16"}, {5, 7, "34"}, {8, 1, "29"}});
  const CellText stallText = textOf("34");
  enterStalledPath(puzzle, s.session);
  ASSERT_EQ(s.rowsHolding(kPrompt), 1);
  const int64_t startTime = puzzle.startTime;

  // Later stalls of the same load and of a load made by the crusher stage.
  for (bool reload : {false, true, false}) {
    s.screen.clear();
    if (reload) {
      // Stands for a new load: the list is rebuilt with two pairs while the picks 2 and 1 carry
      // on. Place 2 still holds (8, 1) from the old list and place 1 now holds it too, so both
      // halves of the guess name one cell, and the result is still GuessSetUp.
      puzzle.guess.snapshotTaken = false;
      puzzle.guessOutcome.count = 0;
    }
    // Changes the live text before each stall, so copying it into firstStallText a second time
    // would show as 3 instead of 34.
    setCell(puzzle, 5, 7, "3");
    EXPECT_EQ(enterStalledPath(puzzle, s.session), StallOutcome::GuessSetUp);
    EXPECT_EQ(s.rowsHolding(kPrompt), 0);
    EXPECT_EQ(puzzle.startTime, startTime);
    EXPECT_EQ(puzzle.guess.firstStallText[cellIndex(5, 7)], stallText);
  }
}

struct SkipCase {
  bool guessingBefore;
  int prompts;
};

class PromptCondition : public ::testing::TestWithParam<SkipCase> {};

// The prompt and the copy of the first stall's texts share one branch, so setting the flag
// beforehand skips both and the copied text stays 0.
TEST_P(PromptCondition, AnEarlierStallSkipsThePrompt) {
  const SkipCase& test = GetParam();
  SearchSession s({0.3f, 0.8f}, true);
  Puzzle puzzle = stalledGrid({{2, 2, "16"}, {8, 1, "29"}});
  puzzle.guessOutcome.entered = test.guessingBefore;
  enterStalledPath(puzzle, s.session);
  EXPECT_EQ(s.rowsHolding(kPrompt), test.prompts);
  EXPECT_EQ(puzzle.guess.firstStallText[cellIndex(2, 2)], test.prompts ? textOf("16") : 0);
  EXPECT_TRUE(puzzle.guessOutcome.entered);
}

INSTANTIATE_TEST_SUITE_P(Cases, PromptCondition,
                         ::testing::Values(SkipCase{false, 1}, SkipCase{true, 0}),
                         [](const auto& info) {
                           return std::string(info.param.guessingBefore ? "StalledBefore"
                                                                        : "FirstStall");
                         });

class FewPairCells : public ::testing::TestWithParam<std::vector<OpenCell>> {};

// The pair count is tested after the snapshot and the prompt, so both still happen. It has to be
// tested before makeGuess, whose redraw loop would not end with fewer than two cells, because both
// picks would come out equal each time.
TEST_P(FewPairCells, GoStraightToTheCrusherWithoutAGuess) {
  SearchSession s;  // no draw may be made
  Puzzle puzzle = stalledGrid(GetParam());
  const Puzzle before = puzzle;
  EXPECT_EQ(enterStalledPath(puzzle, s.session), StallOutcome::ToCrusher);
  EXPECT_EQ(puzzle.guessOutcome.count, 0);
  EXPECT_EQ(puzzle.guess.comboStep, 0);
  EXPECT_EQ(s.random.used, 0);
  EXPECT_EQ(s.rowsHolding(kPrompt), 1);
  EXPECT_TRUE(puzzle.guessOutcome.entered);
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(puzzle.cells[r][c].value, before.cells[r][c].value);
  }
}

// None, one, and a full grid that broke a rule (every text one digit).
INSTANTIATE_TEST_SUITE_P(Cases, FewPairCells,
                         ::testing::Values(std::vector<OpenCell>{{4, 4, "123"}, {6, 6, "4567"}},
                                           std::vector<OpenCell>{{4, 4, "129"}, {6, 6, "45"}},
                                           std::vector<OpenCell>{{1, 1, "3"}}));

class GuessLimit : public ::testing::TestWithParam<int> {};

// The guess is set up and counted before the limit is compared: with 50, the loop runs 49 guesses
// and the fiftieth call returns ToCrusher with its values already in the cells.
TEST_P(GuessLimit, TheGuessThatReachesTheLimitIsSetUpButNeverRun) {
  const int limit = GetParam();
  // Times 3 these give places 2, 0 and 1, so two different numbers of the three never clash and no
  // pair is drawn twice.
  SearchSession s({0.1f, 0.5f, 0.9f}, true);
  Puzzle puzzle = stalledGrid({{1, 4, "26"}, {3, 9, "17"}, {7, 2, "38"}});
  puzzle.guess.limit = limit;
  int run = 0;
  while (enterStalledPath(puzzle, s.session) == StallOutcome::GuessSetUp) {
    ++run;
    ASSERT_EQ(puzzle.guessOutcome.count, run);
    ASSERT_LT(run, 100);
    puzzle.passes.count = 8;  // the pass loop ran the guess and stalled again
  }
  EXPECT_EQ(run, limit - 1);
  EXPECT_EQ(puzzle.guessOutcome.count, limit);
  // The last guess stands in the cells, as set up.
  EXPECT_NE(puzzle.guessOutcome.first.value, 0);
  EXPECT_EQ(puzzle.cells[puzzle.guessOutcome.first.row][puzzle.guessOutcome.first.column].value,
            puzzle.guessOutcome.first.value);
  EXPECT_EQ(puzzle.cells[puzzle.guessOutcome.second.row][puzzle.guessOutcome.second.column].value,
            puzzle.guessOutcome.second.value);
  EXPECT_EQ(puzzle.passes.count, 0);
  // One pair of draws serves four guesses, rounded up: 50 guesses take 13 pairs, so 26 draws, and
  // 15 take 4 pairs, so 8.
  EXPECT_EQ(s.random.used, 2 * ((limit + 3) / 4));
}

INSTANTIATE_TEST_SUITE_P(Limits, GuessLimit, ::testing::Values(50, 15),
                         [](const auto& info) { return "Limit" + std::to_string(info.param); });

}  // namespace
}  // namespace sudoku
