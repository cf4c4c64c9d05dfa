// Stopwatch: monotonic time for the account and the progress of a run, apart
// from the time of day the files carry. Reading it is safe in a signal
// handler, so a stopped run can still say how long it ran.
//
// The time a run stood stopped (Ctrl+Z until it was continued) is not time
// spent solving: RunningStopwatch and RunningClock leave it out, so that the
// rate, the time left and the slowest puzzle are those of the work itself.
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sudoku {

class Stopwatch {
 public:
  virtual ~Stopwatch() = default;
  /// Milliseconds since some fixed moment; never goes back.
  virtual int64_t milliseconds() = 0;
};

class SteadyStopwatch : public Stopwatch {
 public:
  int64_t milliseconds() override {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
};

/// For tests: reads what the test sets.
class FakeStopwatch : public Stopwatch {
 public:
  int64_t milliseconds() override { return now; }
  int64_t now = 0;
};

/// The time a program stood stopped, in nanoseconds of a monotonic clock,
/// told when each stop begins and when it ends. Lock-free only, so that the
/// handler of the stop can keep it.
class StoppedTime {
 public:
  void stopping(int64_t nowNs) { since_.store(nowNs); }
  /// A continue with no stop told before it (a stop no handler saw) adds
  /// nothing.
  void continuing(int64_t nowNs) {
    const int64_t since = since_.exchange(-1);
    if (since >= 0 && nowNs > since) total_.fetch_add(nowNs - since);
  }
  int64_t totalNs() const { return total_.load(); }

 private:
  std::atomic<int64_t> since_{-1};
  std::atomic<int64_t> total_{0};
  static_assert(std::atomic<int64_t>::is_always_lock_free);
};

/// The program's own, kept by the handler of Ctrl+Z (console/terminal.h).
StoppedTime& programStoppedTime();

/// `wall` less the time `stopped` tells, never going back (a reading taken
/// as a stop ends may see the stop's time before or after it is told).
class RunningStopwatch : public Stopwatch {
 public:
  RunningStopwatch(Stopwatch& wall, const StoppedTime& stopped) : wall_(wall), stopped_(stopped) {}
  int64_t milliseconds() override {
    const int64_t now = wall_.milliseconds() - stopped_.totalNs() / 1'000'000;
    int64_t last = last_.load();
    while (now > last && !last_.compare_exchange_weak(last, now)) {
    }
    return now > last ? now : last;
  }

 private:
  Stopwatch& wall_;
  const StoppedTime& stopped_;
  std::atomic<int64_t> last_{INT64_MIN};
};

/// steady_clock less the time the program stood stopped, for the time a
/// puzzle took. A difference taken across the end of a stop may come out
/// below zero: callers count it as zero.
struct RunningClock {
  using duration = std::chrono::steady_clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::steady_clock::time_point;
  static constexpr bool is_steady = false;
  static time_point now() {
    return std::chrono::steady_clock::now() -
           std::chrono::nanoseconds(programStoppedTime().totalNs());
  }
};

}  // namespace sudoku
