// A guess's pass loop that stalled from the same start as one before on the
// same snapshot is told again instead of run: the start names all a loop
// depends on. (Loops told again or run are held to each other in
// solve_options_test.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "board/puzzle.h"
#include "search/guessing.h"

namespace sudoku::testing {
namespace {

// The start names the cells a guess set and their values in either order,
// and every counter the loop depends on; the filled cells it starts from
// only show in its drawings, which a told loop takes from the puzzle.
TEST(StalledLoops, TheStartOfAGuessLoopNamesItsCellsAndCounters) {
  Puzzle puzzle;
  puzzle.guessOutcome.first = {2, 3, 7};
  puzzle.guessOutcome.second = {9, 9, 1};
  puzzle.passes = {0, 15, 40, 2, 0};
  const uint64_t start = guessLoopStart(puzzle);
  Puzzle swapped = puzzle;
  std::swap(swapped.guessOutcome.first, swapped.guessOutcome.second);
  EXPECT_EQ(guessLoopStart(swapped), start);
  Puzzle otherFilled = puzzle;
  otherFilled.passes.actualCells = 41;
  EXPECT_EQ(guessLoopStart(otherFilled), start);

  std::vector<Puzzle> others(6, puzzle);
  others[0].guessOutcome.first.value = 8;
  others[1].guessOutcome.second.column = 8;
  others[2].guessOutcome.first.row = 3;
  others[3].passes.limit = 8;
  others[4].passes.hiddenSingleTurn = 3;
  others[5].passes.count = 1;
  for (size_t k = 0; k < others.size(); ++k) EXPECT_NE(guessLoopStart(others[k]), start) << k;
}

// Picks kept from an earlier snapshot can set one cell twice: the second
// value stands, so the order names different loops and the first value none.
TEST(StalledLoops, TwoGuessesOnOneCellNameTheValueThatStands) {
  Puzzle puzzle;
  puzzle.guessOutcome.first = {9, 7, 6};
  puzzle.guessOutcome.second = {9, 7, 3};
  const uint64_t start = guessLoopStart(puzzle);
  Puzzle swapped = puzzle;
  std::swap(swapped.guessOutcome.first, swapped.guessOutcome.second);
  EXPECT_NE(guessLoopStart(swapped), start);
  Puzzle otherFirst = puzzle;
  otherFirst.guessOutcome.first.value = 3;
  EXPECT_EQ(guessLoopStart(otherFirst), start);
}

}  // namespace
}  // namespace sudoku::testing
