// A guess's pass loop that stalled from the same start as one before on the
// same snapshot is told again instead of run: whole solves of public
// puzzles, guesses and crusher trials included, must leave the same picture
// at the end of every loop, the same drawings, counters, cells, screen and
// files as when every loop runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deduce/pass_loop.h"
#include "search/guessing.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

struct Told {
  SolveTrace trace;
  int64_t drawings = 0;
  uint64_t pictures = 0;
  size_t loopsKept = 0;
};

Told solve(const std::string& line, bool retold) {
  setStalledLoopsRetold(retold);
  WholeSolve whole;
  Told told;
  {
    ScreenWatch display(whole.t.session, "9 of  95");
    whole.run(line, display);
    told.drawings = display.drawings;
    told.pictures = display.pictures;
  }
  setStalledLoopsRetold(true);
  told.trace = whole.trace();
  told.loopsKept = whole.puzzle->guess.stalledLoops.size();
  return told;
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  size_t kept = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Told run = solve(line, false);
    const Told retold = solve(line, true);
    expectSameTrace(retold.trace, run.trace);
    EXPECT_EQ(retold.drawings, run.drawings);
    EXPECT_EQ(retold.pictures, run.pictures);
    EXPECT_EQ(run.loopsKept, 0u);
    kept += retold.loopsKept;
  }
  EXPECT_GT(kept, 0u);
}

TEST(StalledLoops, Top95SolvesAlikeWithRepeatedGuessesToldAgainOrRun) {
  expectSameBothWays(readCollection("top95.txt"));
}

TEST(StalledLoops, HardestPuzzlesSolveAlikeWithRepeatedGuessesToldAgainOrRun) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST(StalledLoops, SampleOfTop1465SolvesAlikeWithRepeatedGuessesToldAgainOrRun) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("top1465.txt", 200, seed));
}

// The start names the cells a guess set and their values in either order,
// and every counter the loop starts from.
TEST(StalledLoops, TheStartOfAGuessLoopNamesItsCellsAndCounters) {
  Puzzle puzzle;
  puzzle.guess.first = {2, 3, 7};
  puzzle.guess.second = {9, 9, 1};
  puzzle.passes = {0, 15, 40, 2, 0};
  const uint64_t start = guessLoopStart(puzzle);
  Puzzle swapped = puzzle;
  std::swap(swapped.guess.first, swapped.guess.second);
  EXPECT_EQ(guessLoopStart(swapped), start);

  std::vector<Puzzle> others(7, puzzle);
  others[0].guess.first.value = 8;
  others[1].guess.second.column = 8;
  others[2].guess.first.row = 3;
  others[3].passes.actualCells = 41;
  others[4].passes.limit = 8;
  others[5].passes.hiddenSingleTurn = 3;
  others[6].passes.count = 1;
  for (size_t k = 0; k < others.size(); ++k) EXPECT_NE(guessLoopStart(others[k]), start) << k;
}

}  // namespace
}  // namespace sudoku::testing
