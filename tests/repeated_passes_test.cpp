// Pass loops that count their repeated passes without running them, against
// loops that run every pass: whole solves of hard public puzzles, guesses and
// crusher trials included, must agree on every pass drawn, every counter and
// every file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

/// Folds what the screen of every pass would show, and the counters the
/// screen leaves out, into one digest.
class PassWatch : public PassDisplay {
 public:
  void drawPass(Puzzle& puzzle) override {
    applyPassHighlights(puzzle);
    const PassView view = passViewOf(puzzle);
    for (const auto& row : view.cellText) {
      for (CellText text : row) fold(text);
    }
    for (const auto& row : view.cellColour) {
      for (uint8_t colour : row) fold(colour);
    }
    for (int64_t n :
         {int64_t{view.knownCells}, int64_t{view.actualCells}, int64_t{view.passCount},
          int64_t{view.powerTrials}, int64_t{view.guessCount}, int64_t{view.outerDigitPos},
          view.startTime, int64_t{puzzle.passes.hiddenSingleTurn}, int64_t{puzzle.passes.limit}}) {
      fold(static_cast<uint64_t>(n));
    }
    ++passes;
  }
  uint64_t digest = 14695981039346656037u;
  int64_t passes = 0;

 private:
  void fold(uint64_t n) { digest = (digest ^ n) * 1099511628211u; }
};

/// What a whole solve leaves, with the passes drawn.
struct Solve {
  uint64_t digest = 0;
  int64_t passes = 0;
  SolveTrace trace;
};

Solve solve(const std::string& line, bool skipping) {
  setUnchangedPassSkip(skipping);
  WholeSolve whole;
  PassWatch watch;
  whole.run(line, watch);
  setUnchangedPassSkip(true);
  return {watch.digest, watch.passes, whole.trace()};
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Solve every = solve(line, false);
    const Solve skipping = solve(line, true);
    EXPECT_EQ(skipping.passes, every.passes);
    EXPECT_EQ(skipping.digest, every.digest);
    expectSameTrace(skipping.trace, every.trace);
  }
}

TEST(RepeatedPasses, Top95SolvesAlikeBothWays) { expectSameBothWays(readCollection("top95.txt")); }

TEST(RepeatedPasses, HardestPuzzlesSolveAlikeBothWays) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST(RepeatedPasses, SampleOfTop1465SolvesAlikeBothWays) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("top1465.txt", 300, seed));
}

}  // namespace
}  // namespace sudoku::testing
