#include "platform/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace sudoku {

namespace {
struct LocalTime {
  std::tm parts{};
  long microseconds = 0;
};

LocalTime now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  LocalTime local;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local.parts);
  local.microseconds = tv.tv_usec;
  return local;
}
}  // namespace

int64_t SystemClock::centisecondsSinceMidnight() {
  LocalTime t = now();
  int64_t seconds = t.parts.tm_hour * 3600 + t.parts.tm_min * 60 + t.parts.tm_sec;
  return seconds * 100 + t.microseconds / 10000;
}

std::string SystemClock::dateText() {
  LocalTime t = now();
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.parts.tm_mon + 1, t.parts.tm_mday,
                t.parts.tm_year + 1900);
  return text;
}

std::string SystemClock::timeText() {
  LocalTime t = now();
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.parts.tm_hour, t.parts.tm_min,
                t.parts.tm_sec);
  return text;
}

}  // namespace sudoku
