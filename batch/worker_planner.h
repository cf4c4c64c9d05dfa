// The worker planner: whether the puzzles ahead of the batch thread are
// solved by worker threads, and the driving of those workers.
//
// It owns the workers (a SolveAhead, started at most once per run, when a
// cycle first wants them), the gauge's advice (when there is a gauge: the
// batch then starts with one job) and the queue of the cycles ahead, read
// from the collection in order on an index of its own. The batch thread
// calls it, and only it: each cycle, once its position is saved, asks
// solvesAhead(); when yes, it hands the cycle to commit(), which takes the
// puzzle's files from the workers; when no, it solves the puzzle itself,
// drawing on the display that solvingHere() gives (through which a slow
// puzzle may start the workers), and then calls solvedHere().
//
// Whatever it decides, every file is what one job writes: a puzzle's files
// depend on its line and control lines alone, and a puzzle solved ahead is
// taken only for a cycle whose key is the one it was solved for. The times it
// measures choose only the speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "batch/ahead_key.h"
#include "batch/batch_observer.h"
#include "batch/collection_index.h"
#include "batch/jobs_gauge.h"
#include "control/control_file.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "session/session.h"

namespace sudoku {

class SolveAhead;

class WorkerPlanner {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  /// With `jobs` above 1, up to that many workers; with a `gauge` too, they
  /// start only when it advises. `control` holds the lines of the cycle under
  /// way as the batch thread saved them; `skipped` tells the positions whose
  /// cycle skips its puzzle, which are never queued. Both outlive the planner.
  WorkerPlanner(Session& session, int jobs, JobsGauge* gauge, const ControlLines& control,
                std::function<bool(uint64_t)> skipped);
  ~WorkerPlanner();
  WorkerPlanner(const WorkerPlanner&) = delete;
  WorkerPlanner& operator=(const WorkerPlanner&) = delete;

  /// Whether the cycle under way takes its puzzle from the workers; starts
  /// them when it is the first to want them (no more than puzzles are left,
  /// so that a short batch starts none; none when no thread is to be had).
  bool solvesAhead();

  /// What the batch thread does for a puzzle committed, or solved here.
  struct Hooks {
    /// The puzzle's record is written (stops are deferred meanwhile).
    std::function<void(const FinishedPuzzle&)> recorded;
    /// The cycle's end, once the puzzle's files are written.
    std::function<void()> cycleDone;
  };
  /// After solvesAhead(): writes the files of the puzzle solved ahead for
  /// `key` into the session's folder (dropping what was solved ahead when it
  /// is not the front, and queueing on), ends the cycle begun at
  /// `cycleStart`, and follows the gauge.
  void commit(AheadKey key, TimePoint cycleStart, RecordWriter& records, const Hooks& hooks);

  /// Before the batch thread solves the puzzle at `position` itself, begun
  /// at `start`: the display to draw its passes on, `display` (the same every
  /// time) or a watch over it that may start the workers while the puzzle
  /// takes long.
  PassDisplay& solvingHere(uint64_t position, TimePoint start, PassDisplay& display);
  /// After that puzzle's cycle is done: it was solved from `start` to
  /// `solved` in the cycle begun at `cycleStart`.
  void solvedHere(TimePoint start, TimePoint solved, TimePoint cycleStart);

  /// Stops the workers (at the end of the run; the destructor does as well).
  void stop();

 private:
  class PassWatch;
  void startWorkers();
  /// Turns the workers on or off as the gauge advises.
  void follow(JobsGauge::Advice advice);
  /// Lets as many workers solve as the gauge advises.
  void letWorkers();
  /// Called now and then while the batch thread solves a puzzle: when the
  /// gauge finds it slow, the workers start on the puzzles after it.
  void watchPuzzleInHand(int64_t passes);
  /// Queues the cycles after the last one queued while there is room.
  void queueAhead();

  Session& session_;
  const ControlLines& control_;
  std::function<bool(uint64_t)> skipped_;
  int jobs_;
  JobsGauge* gauge_;
  bool workersOn_;                    // puzzles are queued for the workers
  bool workersLeft_;                  // workers may be turned on (none failed to start)
  std::unique_ptr<PassWatch> watch_;  // over the display, while a gauge may start workers
  // The puzzle solved on this thread: its position, when its solving began,
  // and whether the gauge started the workers during it.
  uint64_t inHand_ = 0;
  TimePoint inHandStart_;
  bool startedInHand_ = false;
  CollectionIndex aheadIndex_;  // reads ahead, so that it and the cycle read on in order
  std::unique_ptr<SolveAhead> ahead_;
  AheadKey lastQueued_;
};

}  // namespace sudoku
