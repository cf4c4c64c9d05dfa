#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>

namespace sudoku {
namespace {

std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Month before day, fields padded with zeros; a day above 12 shows a swap.
TEST(Clock, DateIsMonthDayYearAndTimeIsHoursMinutesSeconds) {
  struct Case {
    std::tm local;
    long microseconds;
    const char *date, *time;
    int64_t centiseconds;
  } cases[] = {
      {localTime(2008, 1, 7, 9, 5, 3), 0, "01-07-2008", "09:05:03", 3'270'300},
      {localTime(1999, 3, 13, 0, 0, 0), 9'999, "03-13-1999", "00:00:00", 0},
      {localTime(2026, 12, 31, 23, 59, 59), 999'999, "12-31-2026", "23:59:59", 8'639'999},
      {localTime(2024, 2, 29, 12, 30, 0), 10'000, "02-29-2024", "12:30:00", 4'500'001},
      {localTime(987, 10, 20, 10, 10, 60), 0, "10-20-0987", "10:10:60", 3'666'000},
      // Beyond four digits of year and two of hour: as wide as the number.
      {localTime(12345, 11, 30, 100, 0, 0), 0, "11-30-12345", "100:00:00", 36'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(dateTextOf(c.local), c.date);
    EXPECT_EQ(timeTextOf(c.local), c.time);
    EXPECT_EQ(centisecondsOf(c.local, c.microseconds), c.centiseconds);
  }
}

// The system clock reads the local time: its reading lies between two taken
// around it (a second may pass in between). Those two are read as precisely as
// the clock reads: time() may lag a few milliseconds behind.
TEST(Clock, SystemClockReadsTheLocalTime) {
  SystemClock clock;
  const auto reading = [](std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return local;
  };
  const auto secondsNow = [] {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<std::time_t>(tv.tv_sec);
  };
  const std::tm before = reading(secondsNow());
  const std::string date = clock.dateText();
  const std::string time = clock.timeText();
  const std::tm after = reading(secondsNow());

  EXPECT_TRUE(date == dateTextOf(before) || date == dateTextOf(after)) << date;
  ASSERT_EQ(time.size(), 8u) << time;
  const auto secondsOf = [](const std::string& text) {
    return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
           std::stoi(text.substr(6, 2));
  };
  const int first = secondsOf(timeTextOf(before)), last = secondsOf(timeTextOf(after));
  const int read = secondsOf(time);
  if (first <= last) {
    EXPECT_TRUE(first <= read && read <= last) << time;
  } else {  // midnight came in between
    EXPECT_TRUE(read >= first || read <= last) << time;
  }
}

}  // namespace
}  // namespace sudoku
