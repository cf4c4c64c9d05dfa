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
                return gauge.solvedHere(microseconds(30), microseconds(20));
              }).empty());
  EXPECT_TRUE(advisedAt(10000, [&] {
                return gauge.solvedHere(microseconds(190), microseconds(1710));
              }).empty());
}

TEST(JobsGauge, SlowPuzzlesStartTheWorkersOnceAWindowIsMeasuredAndEasyOnesStopThem) {
  JobsGauge gauge;
  // 1 ms a puzzle: the window is full at 20 puzzles, 20 ms.
  EXPECT_EQ(advisedAt(20, [&] { return gauge.solvedHere(microseconds(900), microseconds(100)); }),
            std::vector<int>{20});
  // The workers' solving against the batch thread's cycle without its waits
  // (200 windows of 22 puzzles, 20.9 ms).
  EXPECT_TRUE(advisedAt(4400, [&] {
                return gauge.solvedAhead(microseconds(900), microseconds(50));
              }).empty());
  // Easy puzzles again (solving as long as the rest): stopped at the end of
  // a window of 167 puzzles, 20 ms.
  EXPECT_EQ(advisedAt(200, [&] { return gauge.solvedAhead(microseconds(60), microseconds(60)); }),
            std::vector<int>{167});
}

TEST(JobsGauge, ACollectionNearTheLineNeitherStartsNorStopsTheWorkers) {
  JobsGauge gauge;
  // Solving 1.8 times the rest of the cycle.
  EXPECT_TRUE(advisedAt(10000, [&] {
                return gauge.solvedHere(microseconds(180), microseconds(100));
              }).empty());
  EXPECT_TRUE(advisedAt(10000, [&] {
                return gauge.solvedAhead(microseconds(180), microseconds(100));
              }).empty());
}

TEST(JobsGauge, ALongSolvingRunsTheWorkersWhileTheCyclesWaitForTheDisk) {
  JobsGauge gauge;
  // A third of a cycle of 3 ms: the window is full at 16 puzzles.
  EXPECT_EQ(advisedAt(16, [&] { return gauge.solvedHere(microseconds(1000), microseconds(2000)); }),
            std::vector<int>{16});
  EXPECT_TRUE(advisedAt(1000, [&] {
                return gauge.solvedAhead(microseconds(1000), microseconds(3000));
              }).empty());
}

TEST(JobsGauge, APuzzleLongInHandStartsTheWorkersAndTheirWindowAnew) {
  using std::chrono::milliseconds;
  JobsGauge gauge;
  EXPECT_TRUE(advisedAt(10, [&] {
                return gauge.solvedHere(microseconds(900), microseconds(100));
              }).empty());
  // Not long enough, or too few passes for its time (a moment of load).
  EXPECT_EQ(gauge.solvingHere(microseconds(1999), 100000), Advice::Keep);
  EXPECT_EQ(gauge.solvingHere(milliseconds(50), 2047), Advice::Keep);
  EXPECT_EQ(gauge.solvingHere(milliseconds(2), 2048), Advice::StartWorkers);
  // The ten slow puzzles before are not in the workers' window: easy puzzles
  // stop them at the end of a window of their own.
  EXPECT_EQ(advisedAt(200, [&] { return gauge.solvedAhead(microseconds(60), microseconds(60)); }),
            std::vector<int>{167});
}

}  // namespace
}  // namespace sudoku
