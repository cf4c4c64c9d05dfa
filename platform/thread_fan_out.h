// Work shared out over threads by the exact solver's users (the verdicts of
// --new, of earlier records, the rows of --csv): every thread started is
// joined, whatever fails, and a share whose thread cannot be had (no thread
// from the system, no memory for one) is done by the caller instead, so
// running short of threads or memory slows the work or ends it with an
// exception, never with a thread dropped unjoined.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sudoku {

/// Threads started by one owner, all joined by join() or at the latest by the
/// destructor. A body that throws ends its thread; the first such exception
/// is kept for join() to rethrow.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  /// Starts `body(k)` for k = first .. first + count - 1, each on a thread of
  /// its own (with every signal blocked), as far as threads can be had.
  /// Returns how many started, from `first` on in order; never throws.
  size_t start(size_t first, size_t count, const std::function<void(size_t)>& body);
  /// Waits for every thread started; rethrows the first exception a body
  /// ended with.
  void join();

 private:
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;
};

/// Runs `body(k)` for every k below `count`: k = 0 on the calling thread,
/// the others each on a thread of its own or, where none can be had, on the
/// calling thread after its own share. Returns once all are done; rethrows
/// the first exception of any of them.
void runOnThreads(size_t count, const std::function<void(size_t)>& body);

}  // namespace sudoku
