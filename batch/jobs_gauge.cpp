/*
 * Sums the times of finished puzzles in one window that solvedHere and solvedAhead share, judges
 * it by its totals once full, then empties it.
 */
#include "batch/jobs_gauge.h"

namespace sudoku {

bool JobsGauge::add(Duration solving, Duration rest) {
  ++puzzles_;
  solving_ += solving;
  rest_ += rest;
  return puzzles_ >= kWindowPuzzles && solving_ + rest_ >= kWindowTime;
}

bool JobsGauge::solvingReaches(double share) {
  // The second test is on the mean: 16 puzzles of 1 ms make 16 ms against 3.2 ms, enough even with
  // a rest of 32 ms.
  const bool reaches =
      static_cast<double>(solving_.count()) >= share * static_cast<double>(rest_.count()) ||
      solving_ >= puzzles_ * kLongSolving;
  clear();
  return reaches;
}

void JobsGauge::clear() {
  puzzles_ = 0;
  solving_ = rest_ = Duration{};
}

JobsGauge::Advice JobsGauge::solvedHere(Duration solving, Duration rest) {
  if (!add(solving, rest)) return Advice::Keep;
  return solvingReaches(kStartShare) ? Advice::StartWorkers : Advice::Keep;
}

JobsGauge::Advice JobsGauge::solvedAhead(Duration solving, Duration rest) {
  if (!add(solving, rest)) return Advice::Keep;
  return solvingReaches(kStopShare) ? Advice::Keep : Advice::StopWorkers;
}

JobsGauge::Advice JobsGauge::solvingHere(Duration solving, int64_t passes) {
  if (solving < kSlowInHand || passes < kSlowInHandPasses) return Advice::Keep;
  // Without this, times of puzzles solved here would count in the first solvedAhead window.
  clear();
  return Advice::StartWorkers;
}

}  // namespace sudoku
