// Solving ahead: worker threads solve the puzzles that follow the one being
// committed, each on a session of its own whose folder only records, and the
// batch thread commits them strictly in collection order.
//
// A puzzle's files depend on its collection line and the control lines
// alone, so a puzzle solved ahead is taken only when the cycle that commits
// it reads exactly the line and control lines it was solved for; otherwise
// every piece of work ahead is dropped and the batch follows the files. Only
// the batch thread touches the folder: it writes the puzzle's work file,
// result record and report as the single-threaded cycle would have, right
// after that cycle's save of the position. At most `window` puzzles are
// queued, being solved or finished and waiting, except while the batch thread
// has waited for the first in line longer than `patience`, or solves a slow
// puzzle of its own: then the workers are kept busy with up to `reach` puzzles, so that one slow
// puzzle does not leave every other worker idle. None is queued while the puzzles held hold `bytes`
// or more. Every member but the constructor is called on the batch thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/ahead_key.h"
#include "batch/batch_observer.h"
#include "control/control_file.h"
#include "report/records.h"
#include "session/session.h"

namespace sudoku {

/// Milliseconds from `start` (a RunningClock reading) to now, for the time a
/// puzzle took to solve: a stop by Ctrl+Z meanwhile is not counted.
int64_t millisecondsSince(std::chrono::steady_clock::time_point start);

class SolveAhead {
 public:
  /// How far ahead puzzles are solved (see above).
  struct Bounds {
    size_t window = 0;
    size_t reach = 0;
    size_t bytes = 0;
    std::chrono::microseconds patience{};
  };
  /// Starts `workers` threads (fewer when the system gives no more; throws
  /// std::system_error when it gives none); `clock` must be safe to read
  /// from all of them.
  SolveAhead(int workers, Bounds bounds, Clock& clock);
  ~SolveAhead();
  SolveAhead(const SolveAhead&) = delete;
  SolveAhead& operator=(const SolveAhead&) = delete;

  /// Whether the first puzzle in line was queued for `key`.
  bool frontIs(const AheadKey& key);
  /// Drops every queued and finished puzzle (those being solved are dropped
  /// when they finish).
  void dropAll();
  /// Queues the puzzles for `keys` after the ones in line.
  void queue(std::vector<AheadKey> keys);
  /// How many more puzzles may be queued.
  size_t room();
  /// Lets only the first `workers` threads (at least one) take puzzles; the
  /// others wait until they are let in again. Where the batch thread is the
  /// bound, more threads than it can keep busy only cost it in wake-ups and
  /// in the lock they share.
  void setWorkers(size_t workers);
  size_t threads() const { return threads_.size(); }
  /// While `on`, the batch thread is busy with a slow puzzle of its own: the
  /// workers may go as far ahead as while it waits for one of theirs.
  void reachFurther(bool on) { reaching_ = on; }
  /// What a finished puzzle holds until it is committed, about: a queued
  /// one counts for as much until it finishes.
  static constexpr size_t kPuzzleBytes = 8 << 10;
  /// About how many bytes the puzzles queued and not committed hold.
  size_t heldBytes() const {
    return static_cast<size_t>(std::max<int64_t>(0, held_.load(std::memory_order_relaxed)));
  }
  /// Waits for the first puzzle in line and puts its files into
  /// session.folder and its last picture on session.screen; rethrows what
  /// its solving threw. Stops are held back until `recorded` has run too; it
  /// is told what became of the puzzle. While it waits, `refill` is called
  /// whenever the workers are about to run out of puzzles, to queue more.
  /// Returns how long its worker took to solve it, and how long this call
  /// waited for it and then wrote its files.
  struct Committed {
    std::chrono::steady_clock::duration solving{};
    std::chrono::steady_clock::duration waited{};
    std::chrono::steady_clock::duration writing{};
  };
  Committed commitFront(Session& session, RecordWriter& records,
                        const std::function<void(const FinishedPuzzle&)>& recorded,
                        const std::function<void()>& refill = {});

 private:
  struct Job;
  void work(size_t index);

  Clock& clock_;
  Bounds bounds_;
  size_t workers_;  // let in (setWorkers); the low-water mark of jobs waiting
  size_t let_ = 0;  // workers_ as the batch thread set it last
  std::mutex mutex_;
  std::condition_variable wake_;    // for workers: a job was queued, or stop
  std::condition_variable parked_;  // for the threads not let in
  // For the batch thread: the first job finished, or the workers run short.
  std::condition_variable done_;
  std::deque<std::shared_ptr<Job>> line_;
  std::vector<std::shared_ptr<Job>> toFree_;  // spent_, for a worker to free
  // The jobs not started yet: always the last ones of line_.
  size_t unstarted_ = 0;
  bool waiting_ = false;   // the batch thread waits for the first job
  bool reaching_ = false;  // only the batch thread's (see reachFurther)
  bool hungry_ = false;    // ... and the workers are running out of jobs
  // Bytes of the jobs queued and not committed: a guess until each finishes.
  std::atomic<int64_t> held_ = 0;
  // Only the batch thread's: finished puzzles taken from the front of line_,
  // and the puzzles queued and not yet committed or dropped.
  std::deque<std::shared_ptr<Job>> ready_;
  // Committed jobs: handed to the workers whenever this thread takes the lock,
  // so that it does not spend its time freeing what they allocated.
  std::vector<std::shared_ptr<Job>> spent_;
  size_t outstanding_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sudoku
