// The planner's own decisions, without a batch around it: when the workers
// start, and that a gauge keeps one job until it advises otherwise.
#include "batch/worker_planner.h"

#include <gtest/gtest.h>

#include <string>

#include "board/puzzle.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

ControlLines linesAt(const std::string& position, const std::string& count) {
  ControlLines control;
  control.line[1] = "coll";
  control.line[3] = "run";
  control.reportNumber() = "1";
  control.puzzlePosition() = position;
  control.puzzleCount() = count;
  return control;
}

struct CountingDisplay : PassDisplay {
  void drawPass(Puzzle&) override { ++passes; }
  int passes = 0;
};

// Advises the workers at the end of a puzzle solved here, or while one is
// solved, as set.
struct AdvisingGauge : JobsGauge {
  Advice solvedHere(Duration, Duration) override { return afterPuzzle; }
  Advice solvingHere(Duration, int64_t) override { return whileSolving; }
  Advice afterPuzzle = Advice::Keep;
  Advice whileSolving = Advice::Keep;
};

TEST(WorkerPlanner, StartsWorkersOnlyForTwoPuzzlesLeftAndOnlyOnceARun) {
  struct Case {
    int jobs;
    const char* position;  // the cycle's, as saved after its advance
    bool ahead;
  };
  // Line 9 counts 9 puzzles and the end marker: the cycle that saves 9 solves
  // the last two, the one that saves 10 the last alone.
  for (const Case& c :
       {Case{1, "2", false}, Case{4, "2", true}, Case{4, "9", true}, Case{4, "10", false}}) {
    SCOPED_TRACE(std::to_string(c.jobs) + " jobs at " + c.position);
    testing::TestSession t;
    ControlLines control = linesAt(c.position, "10");
    WorkerPlanner planner(t.session, c.jobs, nullptr, control, [](uint64_t) { return false; });
    EXPECT_EQ(planner.solvesAhead(), c.ahead);
    // Whatever comes later, a run that did not start them goes on with one job.
    control = linesAt("2", "1000");
    EXPECT_EQ(planner.solvesAhead(), c.ahead);
    planner.stop();
  }
}

TEST(WorkerPlanner, WithAGaugeStartsWithOneJobUntilItAdvisesTheWorkers) {
  testing::TestSession t;
  const ControlLines control = linesAt("2", "100");
  Puzzle puzzle;
  CountingDisplay display;
  const auto now = std::chrono::steady_clock::now();

  // At the end of a puzzle solved here.
  AdvisingGauge gauge;
  WorkerPlanner planner(t.session, 3, &gauge, control, [](uint64_t) { return false; });
  EXPECT_FALSE(planner.solvesAhead());
  PassDisplay& watched = planner.solvingHere(1, now, display);
  EXPECT_NE(&watched, &display);
  watched.drawPass(puzzle);
  EXPECT_EQ(display.passes, 1);
  planner.solvedHere(now, now, now);
  EXPECT_FALSE(planner.solvesAhead());
  gauge.afterPuzzle = JobsGauge::Advice::StartWorkers;
  planner.solvingHere(2, now, display);
  planner.solvedHere(now, now, now);
  EXPECT_TRUE(planner.solvesAhead());

  // While a slow puzzle is solved here: the look comes every few hundred
  // passes, and the passes are all drawn.
  AdvisingGauge slow;
  slow.whileSolving = JobsGauge::Advice::StartWorkers;
  WorkerPlanner inHand(t.session, 3, &slow, control, [](uint64_t) { return false; });
  PassDisplay& watching = inHand.solvingHere(1, now, display);
  display.passes = 0;
  for (int pass = 0; pass < 255; ++pass) watching.drawPass(puzzle);
  EXPECT_FALSE(inHand.solvesAhead());
  watching.drawPass(puzzle);
  EXPECT_TRUE(inHand.solvesAhead());
  EXPECT_EQ(display.passes, 256);
  inHand.solvedHere(now, now, now);
  EXPECT_TRUE(inHand.solvesAhead());

  // Without a gauge the display is drawn on as it stands.
  WorkerPlanner ungauged(t.session, 1, nullptr, control, [](uint64_t) { return false; });
  EXPECT_EQ(&ungauged.solvingHere(1, now, display), &display);
}

}  // namespace
}  // namespace sudoku
