/*
 * Drives TextBuffer through small write functions held in tables, each given a new buffer over a
 * local array. The tests first write every form with room to spare, then in exactly kNumberRoom
 * bytes, then in too few. Both the text and the cut flag are checked, as a cut text alone does not
 * show that something is lacking.
 */
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace sudoku {
namespace {

constexpr uint64_t kMaxWhole = std::numeric_limits<uint64_t>::max();
// This value has no positive counterpart in int64_t, so it shows whether the magnitude is taken
// unsigned: 9223372036854775808 hundredths must end in ".08", one more than the ".07" of
// kMaxSigned.
constexpr int64_t kMinSigned = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxSigned = std::numeric_limits<int64_t>::max();

// Every form at the ends of its range, in a buffer with room to spare.
TEST(TextBuffer, WritesEachFormOfAWholeNumber) {
  struct Case {
    const char* name;
    // Each row brings its own calls, so one row can chain strings, signed and unsigned numbers and
    // a char, which pick different overloads of <<.
    std::function<void(TextBuffer&)> write;
    const char* text;
  } cases[] = {
      {"zero", [](TextBuffer& b) { b << 0; }, "0"},
      {"max uint64", [](TextBuffer& b) { b << kMaxWhole; }, "18446744073709551615"},
      {"min int64", [](TextBuffer& b) { b << kMinSigned; }, "-9223372036854775808"},
      {"text and numbers", [](TextBuffer& b) { b << "puzzle " << 12u << " of " << -3 << '.'; },
       "puzzle 12 of -3."},
      {"number text of 0", [](TextBuffer& b) { b.numberText(0); }, " 0"},
      {"number text of -3", [](TextBuffer& b) { b.numberText(-3); }, "-3"},
      {"number text of max", [](TextBuffer& b) { b.numberText(kMaxSigned); },
       " 9223372036854775807"},
      {"number text of min", [](TextBuffer& b) { b.numberText(kMinSigned); },
       "-9223372036854775808"},
      {"centiseconds 0", [](TextBuffer& b) { b.centiseconds(0); }, " 0 "},
      {"centiseconds below a second", [](TextBuffer& b) { b.centiseconds(57); }, " .57 "},
      {"centiseconds one digit", [](TextBuffer& b) { b.centiseconds(5); }, " .05 "},
      {"centiseconds trailing zero", [](TextBuffer& b) { b.centiseconds(1250); }, " 12.5 "},
      {"centiseconds whole", [](TextBuffer& b) { b.centiseconds(100); }, " 1 "},
      {"centiseconds negative", [](TextBuffer& b) { b.centiseconds(-150); }, "-1.5 "},
      {"centiseconds max", [](TextBuffer& b) { b.centiseconds(kMaxSigned); },
       " 92233720368547758.07 "},
      {"centiseconds min", [](TextBuffer& b) { b.centiseconds(kMinSigned); },
       "-92233720368547758.08 "},
  };
  for (const Case& c : cases) {
    // Well above the longest text of the table, the 22 bytes of the largest hundredths, so no row
    // may set the cut flag.
    char room[64];
    TextBuffer buffer(room, sizeof room);
    c.write(buffer);
    EXPECT_EQ(buffer.view(), c.text) << c.name;
    EXPECT_EQ(buffer.length(), std::string(c.text).size()) << c.name;
    EXPECT_FALSE(buffer.cut()) << c.name;
  }
}

// The room kept for a number holds the longest of every form.
TEST(TextBuffer, NumberRoomHoldsTheLongestNumber) {
  char room[TextBuffer::kNumberRoom];
  // The unary + turns each lambda into a plain function pointer. Without it the three would have
  // different types and the list could not be deduced.
  for (auto write :
       {+[](TextBuffer& b) { b << kMaxWhole; }, +[](TextBuffer& b) { b.numberText(kMinSigned); },
        +[](TextBuffer& b) { b.centiseconds(kMinSigned); }}) {
    // A new buffer starts at length 0 again, so each number overwrites the one before in `room`.
    TextBuffer buffer(room, sizeof room);
    write(buffer);
    EXPECT_FALSE(buffer.cut()) << buffer.view();
  }
}

// What does not fit is cut, a number too, and nothing is written past the
// end: the bytes after the capacity keep their guard.
TEST(TextBuffer, CutsWhatDoesNotFitAndWritesNothingPastTheEnd) {
  // A number is formatted apart and then appended like any text, so it loses its last digits:
  // after "of " three of six bytes are left and 123456 becomes "123". Likewise 1250 hundredths in
  // four bytes stop at " 12.", before the 5.
  struct Case {
    size_t capacity;
    std::function<void(TextBuffer&)> write;
    const char* text;
  } cases[] = {
      {0, [](TextBuffer& b) { b << "abc"; }, ""},
      {0, [](TextBuffer& b) { b << 7; }, ""},
      {5, [](TextBuffer& b) { b << "stopped"; }, "stopp"},
      {6, [](TextBuffer& b) { b << "of " << 123456; }, "of 123"},
      {4,
       [](TextBuffer& b) {
         // "ab" and "cd" fill the four bytes; the later appends add nothing and leave the length
         // at 4.
         b << "ab"
           << "cd"
           << "ef" << 1;
       },
       "abcd"},
      {3, [](TextBuffer& b) { b.numberText(-4567); }, "-45"},
      {4, [](TextBuffer& b) { b.centiseconds(1250); }, " 12."},
  };
  for (const Case& c : cases) {
    char room[16];
    std::fill(std::begin(room), std::end(room), '#');
    // The buffer is told of `capacity` bytes only, though `room` has 16, so a write past the end
    // would land on a '#' and be seen below. With capacity 0 all sixteen are guards.
    TextBuffer buffer(room, c.capacity);
    c.write(buffer);
    EXPECT_EQ(buffer.view(), c.text) << c.capacity;
    EXPECT_TRUE(buffer.cut()) << c.text;
    for (size_t k = c.capacity; k < sizeof room; ++k) EXPECT_EQ(room[k], '#') << c.text << k;
  }
}

// Exactly full is not cut: the last byte is usable.
TEST(TextBuffer, FillsItsLastByte) {
  char room[3];
  TextBuffer buffer(room, sizeof room);
  buffer << "ab" << 7;
  EXPECT_EQ(buffer.view(), "ab7");
  EXPECT_FALSE(buffer.cut());
  // An empty text fits even in a full buffer, because the flag is set only when fewer bytes are
  // copied than were given.
  buffer << "";
  EXPECT_FALSE(buffer.cut());
  // One byte more finds no room: the flag is set and the text stays as it was.
  buffer << 'x';
  EXPECT_TRUE(buffer.cut());
  EXPECT_EQ(buffer.view(), "ab7");
}

}  // namespace
}  // namespace sudoku
