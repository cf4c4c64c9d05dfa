#include "batch/jobs_gauge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sudoku {

namespace {

double ticks(JobsGauge::Duration duration) { return static_cast<double>(duration.count()); }

}  // namespace

void JobsGauge::clear() {
  puzzles_ = 0;
  solving_ = waited_ = cycle_ = Duration{};
}

bool JobsGauge::add(Way way, Duration solving, Duration waited, Duration cycle) {
  if (way != ran_) {
    clear();
    ran_ = way;
    warm_ = way == Way::Ahead || first_ ? kWarmPuzzles : 0;
  }
  if (warm_ > 0) {
    --warm_;
    return false;
  }
  ++puzzles_;
  solving_ += solving;
  waited_ += waited;
  cycle_ += cycle;
  return puzzles_ >= kWindowPuzzles && cycle_ >= (first_ ? kFirstWindowTime : kWindowTime);
}

JobsGauge::Advice JobsGauge::solvedHere(Duration solving, Duration cycle) {
  if (!add(Way::Here, solving, Duration{}, cycle)) return Advice::Keep;
  here_ = cycle_ / puzzles_;
  hereSolving_ = ticks(solving_) / std::max(1.0, ticks(cycle_));
  first_ = false;
  clear();
  return decide(Way::Here);
}

JobsGauge::Advice JobsGauge::solvedAhead(Duration solving, Duration waited, Duration cycle) {
  if (!add(Way::Ahead, solving, waited, cycle)) return Advice::Keep;
  ahead_ = cycle_ / puzzles_;
  aheadOwn_ = (cycle_ - waited_) / puzzles_;
  aheadSolving_ = ticks(solving_) / puzzles_;
  countWorkers();
  first_ = false;
  clear();
  return decide(Way::Ahead);
}

int JobsGauge::wantedWorkers(double load) const {
  const double wanted = std::ceil(kSpare * load);
  return wanted >= threads_ ? threads_ : std::max(2, static_cast<int>(wanted));
}

void JobsGauge::countWorkers() {
  // The solving over the batch thread's own time a puzzle, half of it from
  // the windows before, so that one window of slow puzzles moves it by half;
  // and the count changes only when it is off by half, so that it does not
  // wander with the noise.
  const double load = aheadSolving_ / std::max(1.0, ticks(aheadOwn_));
  load_ = load_ == 0 ? load : (load_ + load) / 2;
  const int wanted = wantedWorkers(load_);
  if (workers_ == 0 || std::abs(wanted - workers_) >= std::max(2, workers_ / 2)) {
    workers_ = wanted;
  }
}

int JobsGauge::workers(int threads) {
  threads_ = std::max(1, threads);
  workers_ = std::min(workers_, threads_);
  return workers_ == 0 ? threads : workers_;
}

JobsGauge::Advice JobsGauge::decide(Way way) {
  const Advice toKept = kept_ == Way::Here ? Advice::StopWorkers : Advice::StartWorkers;
  const auto later = [&] {
    windowsLeft_ = interval_;
    interval_ = std::min(kIntervalGrowth * interval_, kLongestInterval);
  };
  if (trying_ && way != kept_) {
    // The try's window is measured: it wins by the margin or not at all.
    trying_ = false;
    const Duration kept = kept_ == Way::Here ? here_ : ahead_;
    const Duration tried = way == Way::Here ? here_ : ahead_;
    later();
    // The workers must win by the margin, one job only as fast: where the two
    // are that close, one job is the way that costs the machine least.
    const double margin = way == Way::Ahead ? 1 + kMargin : 1;
    if (kept != Duration{} && ticks(tried) * margin > ticks(kept)) return toKept;
    kept_ = way;
    return Advice::Keep;
  }
  trying_ = false;
  if (way != kept_) return toKept;
  if (--windowsLeft_ > 0) return Advice::Keep;
  // The workers could save no more than the solving, and one job no more
  // than the handing over, a part of what the batch thread spends besides
  // waiting: a try that cannot win is not made.
  const bool mayWin = way == Way::Here ? hereSolving_ >= kMargin : aheadSolving_ < ticks(aheadOwn_);
  if (!mayWin) {
    later();
    return Advice::Keep;
  }
  trying_ = true;
  if (way == Way::Here && workers_ == 0) {
    // Never measured with the workers: as many as the solving and the rest of
    // the cycle with one job call for.
    workers_ = wantedWorkers(hereSolving_ / std::max(1e-9, 1 - hereSolving_));
  }
  return way == Way::Here ? Advice::StartWorkers : Advice::StopWorkers;
}

JobsGauge::Advice JobsGauge::solvingHere(Duration solving, int64_t passes) {
  if (solving < kSlowInHand || passes < kSlowInHandPasses) return Advice::Keep;
  // This puzzle counts for no window; the workers' window that follows
  // decides as a try of theirs would.
  clear();
  ran_ = Way::None;
  if (kept_ == Way::Here) {
    trying_ = true;
  } else if (trying_) {
    // One job was being tried: it lost.
    trying_ = false;
    windowsLeft_ = interval_;
    interval_ = std::min(kIntervalGrowth * interval_, kLongestInterval);
  }
  return Advice::StartWorkers;
}

}  // namespace sudoku
