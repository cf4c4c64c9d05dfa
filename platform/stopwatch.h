// Stopwatch: monotonic time for the account and the progress of a run, apart
// from the time of day the files carry. Reading it is safe in a signal
// handler, so a stopped run can still say how long it ran.
#pragma once

#include <time.h>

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

}  // namespace sudoku
