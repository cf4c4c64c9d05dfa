// The pass loops of guesses, whose cells the next guess puts the snapshot
// over when they stall, leave those cells unstored: whole solves of public
// puzzles, guesses and crusher trials included, must leave the same
// counters, cells, screen and files as when every loop stores its cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

SolveTrace solve(const std::string& line, bool leaveCells) {
  setReplacedCellsLeft(leaveCells);
  WholeSolve whole;
  ScreenPassDisplay display(whole.t.session, "5 of  95");
  whole.run(line, display);
  setReplacedCellsLeft(true);
  return whole.trace();
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  int guessed = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const SolveTrace stored = solve(line, false);
    const SolveTrace left = solve(line, true);
    expectSameTrace(left, stored);
    guessed += left.counters[5] > 1;  // guesses
  }
  EXPECT_GT(guessed, 0);
}

TEST(GuessLoops, Top95SolvesAlikeWithTheReplacedCellsLeftOrStored) {
  expectSameBothWays(readCollection("top95.txt"));
}

TEST(GuessLoops, HardestPuzzlesSolveAlikeWithTheReplacedCellsLeftOrStored) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST(GuessLoops, SampleOfTop1465SolvesAlikeWithTheReplacedCellsLeftOrStored) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("top1465.txt", 200, seed));
}

}  // namespace
}  // namespace sudoku::testing
