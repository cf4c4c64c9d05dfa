// When solving ahead pays: the batch thread always makes every file call of
// a cycle, so workers save only the solving. Easy puzzles are bound by the
// file calls, and handing them across threads costs more than solving them;
// so the default starts with one job, measures how long the solving takes
// against the rest of the cycle, tries the workers once the solving is the
// larger part by far or long in itself, and goes back to one job when the
// puzzles come no faster with them; now and then one job is measured again.
// The times only choose the speed: every file is the same either way.
#pragma once

#include <chrono>
#include <cstdint>

namespace sudoku {

class JobsGauge {
 public:
  using Duration = std::chrono::steady_clock::duration;
  enum class Advice { Keep, StartWorkers, StopWorkers };

  virtual ~JobsGauge() = default;
  /// A puzzle solved on the batch thread: `solving` of a cycle of `cycle`.
  virtual Advice solvedHere(Duration solving, Duration cycle);
  /// A puzzle taken from the workers in a cycle of `cycle`.
  virtual Advice solvedAhead(Duration cycle);

  /// Puzzles and time that a measurement takes at least, so that one slow
  /// puzzle or a moment of load decides nothing alone.
  static constexpr int kWindowPuzzles = 16;
  static constexpr Duration kWindowTime = std::chrono::milliseconds(20);
  /// Workers are tried once the solving is this many times the rest of the
  /// cycle, or takes this long a puzzle: where the file calls wait for a disk,
  /// a long solving is worth moving off the batch thread all the same.
  static constexpr int kSolvingOverFiles = 2;
  static constexpr Duration kLongSolving = std::chrono::microseconds(200);
  /// The workers stay when a puzzle comes in at most this part of the time it
  /// took with one job, and one job is measured again after this many windows
  /// with them, since the puzzles may change.
  static constexpr double kFaster = 0.9;
  static constexpr int kRecheckWindows = 32;

 private:
  bool windowFull() const { return puzzles_ >= kWindowPuzzles && cycles_ >= kWindowTime; }

  int puzzles_ = 0;
  Duration solving_{};
  Duration cycles_{};
  double hereEach_ = 0;  // time a puzzle with one job, in the last window before the workers
  int wait_ = 0;         // windows to let pass before the workers are tried again
  int nextWait_ = 1;
  int keptWindows_ = 0;  // windows the workers have paid for since they came
};

}  // namespace sudoku
