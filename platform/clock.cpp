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
  // A puzzle reads the clock several times a second; the local time of a
  // second is worked out once (per thread: workers read the clock too).
  thread_local time_t cachedSeconds = -1;
  thread_local std::tm cachedParts{};
  const time_t seconds = tv.tv_sec;
  if (seconds != cachedSeconds) {
    localtime_r(&seconds, &cachedParts);
    cachedSeconds = seconds;
  }
  LocalTime local;
  local.parts = cachedParts;
  local.microseconds = tv.tv_usec;
  return local;
}
}  // namespace

std::string dateTextOf(const std::tm& local) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string timeTextOf(const std::tm& local) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

int64_t centisecondsOf(const std::tm& local, long microseconds) {
  int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * 100 + microseconds / 10000;
}

int64_t SystemClock::centisecondsSinceMidnight() {
  LocalTime t = now();
  return centisecondsOf(t.parts, t.microseconds);
}

std::string SystemClock::dateText() { return dateTextOf(now().parts); }

std::string SystemClock::timeText() { return timeTextOf(now().parts); }

}  // namespace sudoku
