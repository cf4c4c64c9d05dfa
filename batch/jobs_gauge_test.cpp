#include "batch/jobs_gauge.h"

#include <gtest/gtest.h>

#include <vector>

namespace sudoku {
namespace {

using std::chrono::microseconds;
using Advice = JobsGauge::Advice;

// The puzzles (counted from 1) after which `feed` gave advice other than Keep.
template <typename Feed>
std::vector<int> advisedAt(int puzzles, Feed feed) {
  std::vector<int> at;
  for (int k = 1; k <= puzzles; ++k) {
    if (feed() != Advice::Keep) at.push_back(k);
  }
  return at;
}

TEST(JobsGauge, PuzzlesBoundByTheirFileCallsKeepOneJob) {
  JobsGauge gauge;
  // Solving 60 % of the cycle: the workers could not save what the hand-over
  // costs; nor a tenth of a cycle that waits for the disk.
  EXPECT_TRUE(advisedAt(100000, [&] {
                return gauge.solvedHere(microseconds(30), microseconds(50));
              }).empty());
  EXPECT_TRUE(advisedAt(10000, [&] {
                return gauge.solvedHere(microseconds(190), microseconds(1900));
              }).empty());
}

TEST(JobsGauge, ALongSolvingTriesTheWorkersWhileTheCyclesWaitForTheDisk) {
  JobsGauge gauge;
  // A third of a cycle of 3 ms: the window is full at 16 puzzles.
  EXPECT_EQ(advisedAt(16, [&] { return gauge.solvedHere(microseconds(1000), microseconds(3000)); }),
            std::vector<int>{16});
}

TEST(JobsGauge, SlowPuzzlesStartTheWorkersOnceAWindowIsMeasured) {
  JobsGauge gauge;
  // 1 ms a puzzle: the window is full at 20 puzzles, 20 ms.
  EXPECT_EQ(advisedAt(20, [&] { return gauge.solvedHere(microseconds(900), microseconds(1000)); }),
            std::vector<int>{20});
  // Faster with them (windows of 50 puzzles): they stay for 32 windows, then
  // one job is measured again for a window, and they come back at once.
  EXPECT_EQ(advisedAt(2000, [&] { return gauge.solvedAhead(microseconds(400)); }),
            std::vector<int>{1600});
  EXPECT_EQ(advisedAt(20, [&] { return gauge.solvedHere(microseconds(900), microseconds(1000)); }),
            std::vector<int>{20});
  // Only 5 % faster is not enough.
  EXPECT_EQ(advisedAt(40, [&] { return gauge.solvedAhead(microseconds(950)); }),
            std::vector<int>{22});
}

TEST(JobsGauge, WorkersThatDoNotPayStopAndAreTriedAgainEverLessOften) {
  JobsGauge gauge;
  std::vector<int> starts, stops;
  int puzzle = 0;
  bool workers = false;
  while (puzzle < 20 * 40) {
    ++puzzle;
    // Solving is most of a cycle of 1 ms alone, yet the cycles take longer with the workers.
    Advice advice = workers ? gauge.solvedAhead(microseconds(1100))
                            : gauge.solvedHere(microseconds(800), microseconds(1000));
    if (advice == Advice::StartWorkers) starts.push_back(puzzle), workers = true;
    if (advice == Advice::StopWorkers) stops.push_back(puzzle), workers = false;
  }
  // Windows of 20 puzzles (19 with the workers, at 1.1 ms): tried after the
  // first window, then each time after 1, 2, 4 and 8 windows with one job
  // are let pass and one more is measured.
  EXPECT_EQ(starts, (std::vector<int>{20, 79, 158, 277, 476}));
  EXPECT_EQ(stops, (std::vector<int>{39, 98, 177, 296, 495}));
}

}  // namespace
}  // namespace sudoku
