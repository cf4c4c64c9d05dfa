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

namespace {
// The two digits of 0 to 99 at `at`; false (and nothing written) otherwise.
bool putTwoDigits(char* at, int value) {
  if (value < 0 || value > 99) return false;
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
  return true;
}
}  // namespace

// Written digit by digit: a report reads the clock's texts at every puzzle.
// A field out of its usual range (never from the system's local time) takes
// the general formatting, which gives the same text.
std::string dateTextOf(const std::tm& local) {
  std::string text = "MM-DD-YYYY";
  const int year = local.tm_year + 1900;
  if (putTwoDigits(&text[0], local.tm_mon + 1) && putTwoDigits(&text[3], local.tm_mday) &&
      year >= 0 && year <= 9999 && putTwoDigits(&text[6], year / 100) &&
      putTwoDigits(&text[8], year % 100)) {
    return text;
  }
  char general[40];
  std::snprintf(general, sizeof general, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, year);
  return general;
}

std::string timeTextOf(const std::tm& local) {
  std::string text = "HH:MM:SS";
  if (putTwoDigits(&text[0], local.tm_hour) && putTwoDigits(&text[3], local.tm_min) &&
      putTwoDigits(&text[6], local.tm_sec)) {
    return text;
  }
  char general[40];
  std::snprintf(general, sizeof general, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                local.tm_sec);
  return general;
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
