// When solving ahead pays: the batch thread always makes every file call of
// a cycle, so workers save it only the solving. Easy puzzles are bound by the
// file calls, and handing them across threads costs more than solving them;
// so the default starts with one job and measures, over windows of puzzles,
// how long the solving takes against the rest of the cycle: the workers run
// while the solving is the larger part by far or long in itself. A puzzle
// that is long to solve starts them while it is being solved, so that the
// puzzles after it are solved beside it; the window that follows, measured
// with the workers, decides whether they stay. With the
// workers the solving is what they measured and the writing of its files, and
// the rest what the batch thread spends besides without waiting for them. The
// times only choose the speed: every file is the same either way.
#pragma once

#include <chrono>
#include <cstdint>

namespace sudoku {

class JobsGauge {
 public:
  using Duration = std::chrono::steady_clock::duration;
  enum class Advice { Keep, StartWorkers, StopWorkers };

  virtual ~JobsGauge() = default;
  /// A puzzle solved on the batch thread: `solving` (its files written
  /// included) and `rest`, the rest of its cycle.
  virtual Advice solvedHere(Duration solving, Duration rest);
  /// A puzzle taken from the workers: `solving`, its worker's solving and the
  /// batch thread's writing of its files, and `rest`, what the batch thread
  /// spent on the rest of its cycle without waiting for the worker.
  virtual Advice solvedAhead(Duration solving, Duration rest);
  /// While a puzzle is being solved on the batch thread: `solving` so far and
  /// the `passes` drawn. A puzzle that has run kSlowInHand and as many passes
  /// as kSlowInHandPasses (so that a moment of load alone does not count)
  /// starts the workers, and the window starts anew for them.
  virtual Advice solvingHere(Duration solving, int64_t passes);

  /// Puzzles and time that a measurement takes at least, so that one slow
  /// puzzle or a moment of load decides nothing alone.
  static constexpr int kWindowPuzzles = 16;
  static constexpr Duration kWindowTime = std::chrono::milliseconds(20);
  /// The workers start once the solving is this many times the rest of the
  /// cycle, or takes this long a puzzle (where the file calls wait for a disk,
  /// a long solving is worth moving off the batch thread all the same); they
  /// stop when it falls below the smaller share, so that a collection near
  /// the line does not switch at every window.
  static constexpr double kStartShare = 2;
  static constexpr double kStopShare = 1.5;
  static constexpr Duration kLongSolving = std::chrono::microseconds(200);
  /// Starting the workers costs about a millisecond once; a puzzle ten times
  /// the longest solving of a window that keeps one job pays for it.
  static constexpr Duration kSlowInHand = std::chrono::milliseconds(2);
  static constexpr int64_t kSlowInHandPasses = 2048;

 private:
  /// Adds a puzzle to the window; true when the window is full.
  bool add(Duration solving, Duration rest);
  /// Whether the window's solving reaches `share` times the rest; clears it.
  bool solvingReaches(double share);
  void clear();

  int puzzles_ = 0;
  Duration solving_{};
  Duration rest_{};
};

}  // namespace sudoku
