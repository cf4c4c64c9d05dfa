// Each fast way of solving against its plain way (session/solve_options.h):
// whole solves of public puzzles, guesses and crusher trials included, must
// leave the same counters, cells, screen and files, the same drawings and
// the same picture at the end of every loop, with the plain way as with the
// defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deduce/pass_loop.h"
#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

/// Folds what the screen of every pass would show, and the counters the
/// screen leaves out, into one digest: a display that shows every pass.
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
          int64_t{view.powerTrials}, int64_t{view.guessCount}, int64_t{view.outerCellInUse},
          int64_t{puzzle.crusher.outerDigitPos}, view.startTime,
          int64_t{puzzle.passes.hiddenSingleTurn}, int64_t{puzzle.passes.limit}}) {
      fold(static_cast<uint64_t>(n));
    }
    ++passes;
  }
  uint64_t digest = 14695981039346656037u;
  int64_t passes = 0;

 private:
  void fold(uint64_t n) { digest = (digest ^ n) * 1099511628211u; }
};

/// Which display the solves draw on: one that shows every pass, or the
/// batch's screen, which leaves out the passes between a loop's first and last.
enum class Shown { EveryPass, Screen };

/// What a whole solve leaves, with what its display saw.
struct Solve {
  SolveTrace trace;
  int64_t drawings = 0;
  uint64_t pictures = 0;
  size_t loopsKept = 0;  ///< stalled loops kept to be told again
};

Solve solve(const std::string& line, const SolveOptions& options, Shown shown) {
  WholeSolve whole;
  whole.t.session.options = options;
  Solve solve;
  if (shown == Shown::EveryPass) {
    PassWatch watch;
    whole.run(line, watch);
    solve.drawings = watch.passes;
    solve.pictures = watch.digest;
  } else {
    ScreenWatch watch(whole.t.session, "7 of  95");
    whole.run(line, watch);
    solve.drawings = watch.drawings;
    solve.pictures = watch.pictures;
  }
  solve.trace = whole.trace();
  solve.loopsKept = whole.puzzle->guess.stalledLoops.size();
  return solve;
}

/// A plain way: the options that take it, the display it is watched on, and
/// what the fast way had to do on a line for the comparison to mean
/// something (the lines together must give more than 0; none when null).
struct PlainWay {
  const char* name;
  void (*take)(SolveOptions&);
  Shown shown;
  int (*work)(const Solve& fast, const Solve& plain);
  bool wideLanesOnly = false;  ///< nothing to compare without the AVX2 lanes
};

const PlainWay kPlainWays[] = {
    {"RepeatedPassesRun", [](SolveOptions& o) { o.passes.skipRepeatedPasses = false; },
     Shown::EveryPass, nullptr},
    {"RepeatedPassesRunOnTheScreen", [](SolveOptions& o) { o.passes.skipRepeatedPasses = false; },
     Shown::Screen, nullptr},
    {"ReplacedCellsStored", [](SolveOptions& o) { o.passes.leaveReplacedCells = false; },
     Shown::Screen,
     [](const Solve& fast, const Solve&) { return int{fast.trace.counters[5] > 1}; }},  // guesses
    {"StalledLoopsRun", [](SolveOptions& o) { o.passes.retellStalledLoops = false; }, Shown::Screen,
     [](const Solve& fast, const Solve& plain) {
       EXPECT_EQ(plain.loopsKept, 0u);
       return static_cast<int>(fast.loopsKept);
     }},
    {"TrialRowsRead", [](SolveOptions& o) { o.takeTrialRowsDirectly = false; }, Shown::Screen,
     [](const Solve& fast, const Solve&) {
       return int{fast.trace.counters[11] > 0};  // crusher trials
     }},
    {"NarrowLanes", [](SolveOptions& o) { o.passes.wideLanes = false; }, Shown::Screen, nullptr,
     true},
};

class PlainWays : public ::testing::TestWithParam<PlainWay> {
 protected:
  void expectSameBothWays(const std::vector<std::string>& lines) {
    const PlainWay& way = GetParam();
    if (way.wideLanesOnly && !wideLanesAvailable()) {
      GTEST_SKIP() << "no AVX2 lanes on this processor or build: both ways are the SSE2 lanes";
    }
    SolveOptions plainOptions;
    way.take(plainOptions);
    int work = 0;
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      const Solve plain = solve(line, plainOptions, way.shown);
      const Solve fast = solve(line, SolveOptions{}, way.shown);
      expectSameTrace(fast.trace, plain.trace);
      EXPECT_EQ(fast.drawings, plain.drawings);
      EXPECT_EQ(fast.pictures, plain.pictures);
      if (way.work != nullptr) work += way.work(fast, plain);
    }
    if (way.work != nullptr) {
      EXPECT_GT(work, 0) << "the fast way had nothing to do";
    }
  }
};

TEST_P(PlainWays, Top95SolvesAlikeBothWays) { expectSameBothWays(readCollection("top95.txt")); }

TEST_P(PlainWays, HardestPuzzlesSolveAlikeBothWays) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST_P(PlainWays, SampleOfTop1465SolvesAlikeBothWays) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("top1465.txt", 300, seed));
}

INSTANTIATE_TEST_SUITE_P(SolveOptions, PlainWays, ::testing::ValuesIn(kPlainWays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sudoku::testing
