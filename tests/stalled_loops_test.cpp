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
// and every counter the loop starts from.
TEST(StalledLoops, TheStartOfAGuessLoopNamesItsCellsAndCounters) {
  Puzzle puzzle;
  puzzle.guessOutcome.first = {2, 3, 7};
  puzzle.guessOutcome.second = {9, 9, 1};
  puzzle.passes = {0, 15, 40, 2, 0};
  const uint64_t start = guessLoopStart(puzzle);
  Puzzle swapped = puzzle;
  std::swap(swapped.guessOutcome.first, swapped.guessOutcome.second);
  EXPECT_EQ(guessLoopStart(swapped), start);

  std::vector<Puzzle> others(7, puzzle);
  others[0].guessOutcome.first.value = 8;
  others[1].guessOutcome.second.column = 8;
  others[2].guessOutcome.first.row = 3;
  others[3].passes.actualCells = 41;
  others[4].passes.limit = 8;
  others[5].passes.hiddenSingleTurn = 3;
  others[6].passes.count = 1;
  for (size_t k = 0; k < others.size(); ++k) EXPECT_NE(guessLoopStart(others[k]), start) << k;
}

}  // namespace
}  // namespace sudoku::testing
