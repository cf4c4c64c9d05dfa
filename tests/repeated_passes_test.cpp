// Pass loops that count their repeated passes without running them, against
// loops that run every pass: whole solves of hard public puzzles, guesses and
// crusher trials included, must agree on every pass drawn, every counter and
// every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "batch/puzzle_solve.h"
#include "deduce/test_grid.h"
#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/test_session.h"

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

/// What a whole solve leaves: the passes drawn, the counters, the cell table,
/// the screen and every file.
struct Solve {
  uint64_t digest = 0;
  int64_t passes = 0;
  std::vector<int> counters;
  std::vector<int> layers;
  std::vector<std::string> screen;
  std::map<std::string, std::string> files;
};

Solve solve(const std::string& line, bool skipping) {
  setUnchangedPassSkip(skipping);
  TestSession t;
  RecordWriter records(t.session.folder);
  records.setOutputName("run");
  records.startResultFile(t.session.folder);
  auto puzzle = std::make_unique<Puzzle>();
  startPuzzle(*puzzle, t.clock);
  puzzle->collectionLine = line;
  puzzle->reportName = "run1.txt";
  PassWatch watch;
  solveCollectionLine(*puzzle, t.session, records, watch);
  setUnchangedPassSkip(true);

  const Puzzle& p = *puzzle;
  Solve result;
  result.digest = watch.digest;
  result.passes = watch.passes;
  result.counters = {p.passes.count,
                     p.passes.limit,
                     p.passes.actualCells,
                     p.passes.hiddenSingleTurn,
                     p.passes.nakedSinglesFound,
                     p.guess.count,
                     p.guess.limit,
                     p.guess.comboStep,
                     p.guess.pickFirst,
                     p.guess.pickSecond,
                     p.guess.pairCellCount,
                     p.crusher.powerTrials,
                     p.crusher.outerDigitPos,
                     p.crusher.trialCellIndex,
                     p.crusher.trialDigitPos,
                     p.crusher.outerCellIndex,
                     p.crusher.extraCellRow,
                     p.crusher.extraCellCol,
                     p.guess.savedActualCells};
  for (int r = 0; r <= 9; ++r) {
    for (int c = 0; c <= 9; ++c) {
      for (int layer = 0; layer <= 14; ++layer) {
        for (int d = 0; d <= 9; ++d) result.layers.push_back(layerValue(p.cells, r, c, layer, d));
      }
      result.layers.push_back(p.cellText[r][c]);
      result.layers.push_back(p.guess.savedCellText[r][c]);
    }
  }
  for (int r = 1; r <= Screen::kRows; ++r) result.screen.push_back(t.screen.trimmedRow(r));
  result.files = t.scratch.files();
  return result;
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Solve every = solve(line, false);
    const Solve skipping = solve(line, true);
    EXPECT_EQ(skipping.passes, every.passes);
    EXPECT_EQ(skipping.digest, every.digest);
    EXPECT_EQ(skipping.counters, every.counters);
    EXPECT_EQ(skipping.layers, every.layers);
    EXPECT_EQ(skipping.screen, every.screen);
    EXPECT_EQ(skipping.files, every.files);
  }
}

std::vector<std::string> head(const std::string& name, size_t count) {
  std::vector<std::string> lines = readCollection(name);
  lines.resize(std::min(count, lines.size()));
  return lines;
}

TEST(RepeatedPasses, Top95SolvesAlikeBothWays) { expectSameBothWays(readCollection("top95.txt")); }

TEST(RepeatedPasses, HardestPuzzlesSolveAlikeBothWays) {
  expectSameBothWays(head("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST(RepeatedPasses, SampleOfTop1465SolvesAlikeBothWays) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::vector<std::string> lines = readCollection("top1465.txt");
  std::shuffle(lines.begin(), lines.end(), std::mt19937(seed));
  lines.resize(300);
  expectSameBothWays(lines);
}

}  // namespace
}  // namespace sudoku::testing
