/*
 * Pins down the exact text of numbers, blanks included, and the way back from text to number. The
 * last test ties both directions together: addOne must agree with reading a number, adding 1 and
 * writing it anew.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

TEST(NumberText, FormatsLikeTheConsole) {
  // Whole numbers below a million take numberText's short way; 1000000, 0.57 and 12.5 go through
  // rounding. There 0.57 is printed as "0.5700000", then loses its trailing zeros and the 0 before
  // the point.
  struct Case {
    double value;
    const char* text;
    const char* format;
  } cases[] = {
      {12, " 12", " 12 "},
      {0, " 0", " 0 "},
      {-3, "-3", "-3 "},
      {0.57, " .57", " .57 "},
      {12.5, " 12.5", " 12.5 "},
      {1000000, " 1000000", " 1000000 "},
      {999999, " 999999", " 999999 "},
      {-450100, "-450100", "-450100 "},
      {-0.0, " 0", " 0 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
    EXPECT_EQ(numberFormat(c.value), c.format) << c.value;
  }
}

TEST(NumberText, CentisecondsAreExact) {
  EXPECT_EQ(centisecondsFormat(57), " .57 ");
  EXPECT_EQ(centisecondsFormat(1250), " 12.5 ");
  EXPECT_EQ(centisecondsFormat(0), " 0 ");
  // The tens digit of the hundredths is written even when it is 0, else 5 would read as half a
  // second.
  EXPECT_EQ(centisecondsFormat(5), " .05 ");
  EXPECT_EQ(centisecondsFormat(100), " 1 ");
  EXPECT_EQ(centisecondsFormat(-150), "-1.5 ");
  EXPECT_EQ(centisecondsFormat(8639999), " 86399.99 ");
}

TEST(NumberText, ValueReadsTheLeadingNumber) {
  EXPECT_EQ(numberValue(" 12"), 12);
  EXPECT_EQ(numberValue("  -4x"), -4);
  EXPECT_EQ(numberValue("3.5 apples"), 3.5);
  EXPECT_EQ(numberValue("abc"), 0);
  EXPECT_EQ(numberValue(""), 0);
  EXPECT_EQ(numberValue("+7"), 7);
}

// A counter moved on in place reads as the next number written anew, carries,
// leading zeros, blanks, fractions and the million included.
TEST(NumberText, AddOneIsTheNextNumberWrittenAnew) {
  // Only plain digits are moved on in place; "007", "", " 5", "12a", "1.5", "-3", "999999" and
  // "1000000" are written anew by numberText.
  for (const char* text : {"0", "1", "9", "123", "199", "4999", "99999", "100000", "999998",
                           "999999", "1000000", "007", "0", "", " 5", "12a", "1.5", "-3"}) {
    std::string counter = text;
    addOne(counter);
    EXPECT_EQ(counter, numberText(numberValue(text) + 1)) << '"' << text << '"';
  }
  // The three nines become 0 and the 1 before them 2, then the leading blank is put in front.
  std::string carried = "1999";
  addOne(carried);
  EXPECT_EQ(carried, " 2000");
}

}  // namespace
}  // namespace sudoku
