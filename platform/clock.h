// Clock: the time of day as the batch reads it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace sudoku {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since local midnight in whole hundredths, so that differences
  /// pick up no rounding errors.
  virtual int64_t centisecondsSinceMidnight() = 0;
  /// Local date as "MM-DD-YYYY".
  virtual std::string dateText() = 0;
  /// Local time of day as "HH:MM:SS".
  virtual std::string timeText() = 0;
};

/// The clock's readings of a local time (`microseconds` within its second):
/// the date as "MM-DD-YYYY", the time of day as "HH:MM:SS", and the
/// hundredths of a second since midnight.
std::string dateTextOf(const std::tm& local);
std::string timeTextOf(const std::tm& local);
int64_t centisecondsOf(const std::tm& local, long microseconds);

class SystemClock : public Clock {
 public:
  int64_t centisecondsSinceMidnight() override;
  std::string dateText() override;
  std::string timeText() override;
};

/// A clock that reads what the test sets.
class FixedClock : public Clock {
 public:
  int64_t centisecondsSinceMidnight() override { return centiseconds; }
  std::string dateText() override { return date; }
  std::string timeText() override { return time; }

  int64_t centiseconds = 0;
  std::string date = "01-01-2000";
  std::string time = "00:00:00";
};

}  // namespace sudoku
