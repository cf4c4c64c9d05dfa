#include "batch/jobs_gauge.h"

#include <gtest/gtest.h>

#include <vector>

namespace sudoku {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Advice = JobsGauge::Advice;
using Duration = JobsGauge::Duration;

// What a puzzle costs the batch thread each way: with one job its solving
// (files included) and whole cycle; with the workers the worker's solving,
// the batch thread's wait for it and its whole cycle.
struct Costs {
  Duration hereSolving, hereCycle;
  Duration aheadSolving, aheadWaited, aheadCycle;
};

// Feeds puzzles to a gauge as the batch does, following its advice, and
// notes the puzzles (counted from 1) after which the way changed.
struct Batch {
  JobsGauge gauge;
  bool ahead = false;
  int puzzles = 0;
  std::vector<int> switches;

  void follow(Advice advice) {
    if (advice == Advice::Keep) return;
    const bool on = advice == Advice::StartWorkers;
    ASSERT_NE(on, ahead) << "advised the way already taken, after puzzle " << puzzles;
    ahead = on;
    switches.push_back(puzzles);
  }
  void run(int count, const Costs& costs) {
    for (int k = 0; k < count; ++k) {
      ++puzzles;
      follow(ahead ? gauge.solvedAhead(costs.aheadSolving, costs.aheadWaited, costs.aheadCycle)
                   : gauge.solvedHere(costs.hereSolving, costs.hereCycle));
    }
  }
};

// Easy puzzles on a fast folder: 30 us a cycle with one job, of which 5 us
// solving; the handing over makes it 33 us with the workers.
const Costs kEasy{microseconds(5), microseconds(30), microseconds(3), microseconds(1),
                  microseconds(33)};
// Harder ones: 50 us with one job, 30 us with the workers, who solve in 35.
const Costs kHarder{microseconds(35), microseconds(50), microseconds(35), microseconds(2),
                    microseconds(30)};

TEST(JobsGauge, TriesTheWorkersAfterTheFirstWindowAndKeepsTheFasterWay) {
  {
    // The first window (16 warming up, then 2 ms: 67 of 30 us) ends in a try;
    // its window (16 warming up, then 5 ms: 152 of 33 us) loses.
    Batch batch;
    batch.run(83 + 16 + 152, kEasy);
    EXPECT_EQ(batch.switches, (std::vector<int>{83, 83 + 16 + 152}));
    EXPECT_FALSE(batch.ahead);
  }
  {
    // 16 + 40 puzzles of 50 us, then 16 + 167 of 30 us: kept.
    Batch batch;
    batch.run(56, kHarder);
    ASSERT_TRUE(batch.ahead);
    // As many as twice the solving over the rest of the cycle (35 and 15 us).
    EXPECT_EQ(batch.gauge.workers(15), 5);
    batch.run(16 + 167 + 100000, kHarder);
    ASSERT_FALSE(batch.switches.empty());
    EXPECT_EQ(batch.switches.front(), 56);
    // One job cannot win where the workers solve longer than the batch
    // thread spends besides waiting (35 against 28 us): it is never tried.
    EXPECT_EQ(batch.switches.size(), 1u);
    EXPECT_TRUE(batch.ahead);
  }
}

TEST(JobsGauge, TriesComeEverFewerWindowsApartUpToABoundAndNeverWithinTheMargin) {
  // The workers 4 % faster: within the margin, so never kept. Each try is
  // two switches; the windows of one job between them (167 puzzles of 30 us)
  // grow four times from 1 to 64.
  const Costs nearlyEqual{microseconds(10), microseconds(30), microseconds(5), microseconds(1),
                          std::chrono::nanoseconds(28800)};
  Batch batch;
  batch.run(400000, nearlyEqual);
  EXPECT_FALSE(batch.ahead);
  ASSERT_GE(batch.switches.size(), 20u);
  std::vector<int> gaps;  // puzzles with one job before each try, after the first
  for (size_t k = 2; k + 1 < batch.switches.size(); k += 2) {
    gaps.push_back(batch.switches[k] - batch.switches[k - 1]);
  }
  const std::vector<int> growing{167, 4 * 167, 16 * 167, 64 * 167};
  ASSERT_GE(gaps.size(), growing.size() + 2);
  for (size_t k = 0; k < gaps.size(); ++k) {
    EXPECT_EQ(gaps[k], k < growing.size() ? growing[k] : 64 * 167) << "try " << k + 1;
  }
}

TEST(JobsGauge, AWayThatCannotWinIsNotTried) {
  // Easy puzzles where each cycle waits for a disk: 2 us of solving in a
  // cycle of 200 us cannot give the workers 5 %.
  Batch batch;
  batch.run(100000, {microseconds(2), microseconds(200), microseconds(2), microseconds(1),
                     microseconds(205)});
  EXPECT_TRUE(batch.switches.empty());
}

TEST(JobsGauge, FollowsACollectionWhosePuzzlesChange) {
  Batch batch;
  batch.run(20000, kEasy);
  // Between tries.
  for (int k = 0; k < 1000 && batch.ahead; ++k) batch.run(1, kEasy);
  ASSERT_FALSE(batch.ahead);
  // Harder puzzles: the next try of the workers keeps them, within the
  // longest interval (64 windows of 100 puzzles) and a try.
  for (int k = 0; k < 64 * 100 + 200 && !batch.ahead; ++k) batch.run(1, kHarder);
  EXPECT_TRUE(batch.ahead);
  batch.run(200, kHarder);
  ASSERT_TRUE(batch.ahead);
  // Easy again, and solved as quickly with one job as the batch thread
  // spends a puzzle besides waiting: one job is tried and kept.
  const size_t before = batch.switches.size();
  for (int k = 0; k < 64 * 152 + 200 && batch.ahead; ++k) batch.run(1, kEasy);
  EXPECT_FALSE(batch.ahead);
  EXPECT_EQ(batch.switches.size(), before + 1);
}

TEST(JobsGauge, APuzzleLongInHandStartsTheWorkersAsATryOfTheirs) {
  {
    JobsGauge gauge;
    // Not long enough, or too few passes for its time (a moment of load).
    EXPECT_EQ(gauge.solvingHere(microseconds(1999), 100000), Advice::Keep);
    EXPECT_EQ(gauge.solvingHere(milliseconds(50), 2047), Advice::Keep);
    // The first puzzle: with no window of one job to compare, the workers'
    // first window keeps them, whatever it measures.
    Batch batch;
    batch.follow(batch.gauge.solvingHere(milliseconds(2), 2048));
    ASSERT_TRUE(batch.ahead);
    // One job is tried a window after that, and wins as soon as it is as
    // fast: 30 us against 31 (the batch's first window is short: 2 ms).
    batch.run(10000, {microseconds(5), microseconds(30), microseconds(3), microseconds(1),
                      microseconds(31)});
    ASSERT_GE(batch.switches.size(), 2u);
    EXPECT_EQ(batch.switches[1], 16 + 65 + 162);
  }
  {
    // Easy puzzles before it: the workers' window after it is compared with
    // theirs, and loses.
    Batch batch;
    batch.run(83 + 16 + 152 + 50, kEasy);
    ASSERT_EQ(batch.switches.size(), 2u);
    batch.follow(batch.gauge.solvingHere(milliseconds(3), 5000));
    batch.run(16 + 152, kEasy);
    EXPECT_EQ(batch.switches, (std::vector<int>{83, 251, 301, 301 + 16 + 152}));
  }
}

TEST(JobsGauge, LetsAsManyWorkersSolveAsKeepAheadOfTheBatchThread) {
  struct Case {
    const char* what;
    Duration solving, waited, cycle;
    int threads, workers;
  };
  const Case cases[] = {
      // Twice the solving over the batch thread's own 40 us, up to the threads.
      {"a tenth of a millisecond", microseconds(100), microseconds(0), microseconds(40), 15, 5},
      {"long puzzles", microseconds(5000), microseconds(300), microseconds(340), 15, 15},
      {"fewer threads", microseconds(5000), microseconds(300), microseconds(340), 4, 4},
      {"at least two", microseconds(5), microseconds(0), microseconds(30), 15, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobsGauge gauge;
    EXPECT_EQ(gauge.workers(c.threads), c.threads);  // before any measure: all
    ASSERT_EQ(gauge.solvingHere(milliseconds(5), 10000), Advice::StartWorkers);
    for (int k = 0; k < 5000; ++k) gauge.solvedAhead(c.solving, c.waited, c.cycle);
    EXPECT_EQ(gauge.workers(c.threads), c.workers);
  }
  // The count follows the solving over the batch thread's own 40 us, half of
  // it from the windows before, and changes only when it is off by half.
  JobsGauge gauge;
  ASSERT_EQ(gauge.solvingHere(milliseconds(5), 10000), Advice::StartWorkers);
  // A window is 125 puzzles of 40 us; the first call warms up (16), fills the
  // batch's first window (2 ms) and a whole one.
  int puzzles = 16 + 50 + 125;
  const auto window = [&](int solvingUs) {
    for (; puzzles > 0; --puzzles) gauge.solvedAhead(microseconds(solvingUs), {}, microseconds(40));
    puzzles = 125;
    return gauge.workers(15);
  };
  std::vector<int> counts;
  for (int solvingUs : {120, 140, 100, 200, 200, 40, 40}) counts.push_back(window(solvingUs));
  EXPECT_EQ(counts, (std::vector<int>{6, 6, 6, 6, 9, 9, 4}));
}

}  // namespace
}  // namespace sudoku
