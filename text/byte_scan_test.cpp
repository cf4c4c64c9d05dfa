/*
 * Puts one foreign byte at each position in turn of a string of sevens and checks what the three
 * scans make of it. Lengths up to 50 give none to three sixteen-byte steps with a tail after them,
 * so where SSE2 is there both the wide loops and the byte loops have to find it.
 */
#include "text/byte_scan.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

// Each scan finds what it looks for at every position of texts of every
// length around the sixteen-byte steps, and nothing where there is nothing.
TEST(ByteScan, EveryPositionOfEveryLength) {
  for (size_t length = 0; length <= 50; ++length) {
    const std::string digits(length, '7');
    EXPECT_TRUE(allDigits(digits)) << length;
    EXPECT_EQ(findAnyOf(digits.data(), 0, length, ',', '\r', '\n', '\t'), length);
    for (size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(testing::Message() << length << " " << at);
      // '/' and ':' are the neighbours of '0' and '9', and '\xB7' is '7' with its top bit set.
      for (char odd : {'/', ':', '.', ' ', '\0', '\xB7', '\x80'}) {
        std::string text = digits;
        text[at] = odd;
        EXPECT_FALSE(allDigits(text)) << static_cast<int>(odd);
      }
      for (char end : {',', '\r', '\n', '\t'}) {
        std::string text = digits;
        text[at] = end;
        EXPECT_EQ(findAnyOf(text.data(), 0, length, ',', '\r', '\n', '\t'), at);
        // At the last position this search starts at `length` itself and must return it.
        EXPECT_EQ(findAnyOf(text.data(), at + 1, length, ',', '\r', '\n', '\t'), length);
        if (at > 0) {
          text[at - 1] = end;
          EXPECT_EQ(findAnyOf(text.data(), 0, length, ',', '\r', '\n', '\t'), at - 1);
        }
      }
      std::string dotted = digits;
      dotted[at] = '.';
      // The second dot may share a sixteen-byte step with the first or fall in the next, as 14 and
      // 17 do.
      if (at + 3 < length) dotted[at + 3] = '.';
      replaceBytes(dotted, '.', '0');
      std::string expected = digits;
      expected[at] = '0';
      if (at + 3 < length) expected[at + 3] = '0';
      EXPECT_EQ(dotted, expected);
    }
  }
  EXPECT_TRUE(allDigits("0123456789"));
}

}  // namespace
}  // namespace sudoku
