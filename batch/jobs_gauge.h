// When solving ahead pays. The batch thread makes every file call of a cycle
// either way, so workers save it the solving only, and cost it the handing
// over of each puzzle; which is the larger depends on the puzzles, the folder
// and the load of the machine, so the gauge does not guess: it times the
// cycles both ways and keeps the faster.
//
// It starts with one job. Over windows of puzzles it takes the mean cycle of
// the batch thread; then it tries the other way for a window and keeps the
// workers only when their mean cycle is shorter by a clear margin, so that
// noise keeps one job, and one job whenever it is as fast. Each try comes
// four times as many windows after the last, up to a bound, so that the way
// kept does not switch back and forth and a collection whose puzzles change
// is still followed. A way that cannot win is not tried: the workers save at
// most the solving, and one job saves at most the handing over, which is
// less than what the batch thread spends a puzzle with the workers. A puzzle
// that is long to solve starts the workers while it is being solved, so that
// the puzzles after it are solved beside it, and counts as a try of the
// workers. With the workers, the gauge also says how many of them to let
// solve: enough to keep ahead of the batch thread with room to spare, since
// more only cost it wake-ups. The times choose only the speed: every file is
// the same either way.
#pragma once

#include <chrono>
#include <cstdint>

namespace sudoku {

class JobsGauge {
 public:
  using Duration = std::chrono::steady_clock::duration;
  enum class Advice { Keep, StartWorkers, StopWorkers };

  virtual ~JobsGauge() = default;
  /// A puzzle solved on the batch thread: `solving`, its solving and files,
  /// and `cycle`, its whole cycle.
  virtual Advice solvedHere(Duration solving, Duration cycle);
  /// A puzzle taken from the workers: `solving`, its worker's solving;
  /// `cycle`, the batch thread's whole cycle, `waited` of it spent waiting for
  /// the worker.
  virtual Advice solvedAhead(Duration solving, Duration waited, Duration cycle);
  /// While a puzzle is being solved on the batch thread: `solving` so far and
  /// the `passes` drawn. A puzzle that has run kSlowInHand and as many passes
  /// as kSlowInHandPasses (so that a moment of load alone does not count)
  /// starts the workers.
  virtual Advice solvingHere(Duration solving, int64_t passes);
  /// How many of `threads` workers to let solve while they run; the count
  /// measured is kept within the threads last told.
  virtual int workers(int threads);

  /// Puzzles and time that a window takes at least, so that a moment of load
  /// decides nothing alone; the first is shorter, since every puzzle solved
  /// there with one job where the workers pay is time lost.
  static constexpr int kWindowPuzzles = 16;
  static constexpr Duration kWindowTime = std::chrono::milliseconds(5);
  static constexpr Duration kFirstWindowTime = std::chrono::milliseconds(2);
  /// Puzzles taken from the workers that are not timed once they start (the
  /// first ones wait for the workers to get going), and at the start of the
  /// batch (its first files and memory).
  static constexpr int kWarmPuzzles = 16;
  /// A try of the workers wins when their mean cycle is this much shorter.
  static constexpr double kMargin = 0.05;
  /// Windows between tries: each interval this many times the last, up to
  /// the longest.
  static constexpr int kIntervalGrowth = 4;
  static constexpr int kLongestInterval = 64;
  /// Workers solve this many times what the batch thread takes a puzzle.
  static constexpr double kSpare = 2;
  static constexpr Duration kSlowInHand = std::chrono::milliseconds(2);
  static constexpr int64_t kSlowInHandPasses = 2048;

 private:
  enum class Way { None, Here, Ahead };
  /// Adds a puzzle to the window of `way` (a window of the other way is
  /// dropped); true when it is full.
  bool add(Way way, Duration solving, Duration waited, Duration cycle);
  /// Ends a try or counts down to the next; the advice to follow.
  Advice decide(Way way);
  void clear();
  void countWorkers();
  /// Workers enough for puzzles that take `load` times as long to solve as
  /// the batch thread spends on each besides.
  int wantedWorkers(double load) const;
  static constexpr int kManyWorkers = 1 << 16;

  Way ran_ = Way::None;   // the way of the window being filled
  Way kept_ = Way::Here;  // the way kept; the other is being tried when trying_
  bool trying_ = false;
  bool first_ = true;
  int warm_ = 0;
  int windowsLeft_ = 1;  // windows of the way kept before the next try
  int interval_ = 1;
  int workers_ = 0;  // 0: all of them
  int threads_ = kManyWorkers;

  int puzzles_ = 0;
  Duration solving_{};
  Duration waited_{};
  Duration cycle_{};
  // The mean cycle of the last window each way (zero: none yet), and the
  // share of the solving in it.
  Duration here_{};
  Duration ahead_{};
  double hereSolving_ = 0;
  double aheadSolving_ = 0;
  Duration aheadOwn_{};
  double load_ = 0;  // see countWorkers
};

}  // namespace sudoku
