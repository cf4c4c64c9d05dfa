#include "batch/jobs_gauge.h"

namespace sudoku {

namespace {
constexpr int kLongestWait = 64;
}  // namespace

JobsGauge::Advice JobsGauge::solvedHere(Duration solving, Duration cycle) {
  ++puzzles_;
  solving_ += solving;
  cycles_ += cycle;
  if (!windowFull()) return Advice::Keep;
  const Duration files = cycles_ - solving_;
  const bool worth = solving_ >= kSolvingOverFiles * files || solving_ >= puzzles_ * kLongSolving;
  hereEach_ = static_cast<double>(cycles_.count()) / puzzles_;
  puzzles_ = 0;
  solving_ = cycles_ = Duration{};
  if (wait_ > 0) {
    --wait_;
    return Advice::Keep;
  }
  return worth ? Advice::StartWorkers : Advice::Keep;
}

JobsGauge::Advice JobsGauge::solvedAhead(Duration cycle) {
  ++puzzles_;
  cycles_ += cycle;
  if (!windowFull()) return Advice::Keep;
  const double aheadEach = static_cast<double>(cycles_.count()) / puzzles_;
  puzzles_ = 0;
  solving_ = cycles_ = Duration{};
  if (aheadEach <= kFaster * hereEach_) {
    if (++keptWindows_ < kRecheckWindows) return Advice::Keep;
    // One job is measured again; the workers come back at once if they still pay.
    keptWindows_ = 0;
    nextWait_ = 1;
    return Advice::StopWorkers;
  }
  // Tried again later, each time after twice as many windows.
  keptWindows_ = 0;
  wait_ = nextWait_;
  if (nextWait_ < kLongestWait) nextWait_ *= 2;
  return Advice::StopWorkers;
}

}  // namespace sudoku
