// Numbers as the batch writes them into texts, onto the screen and into files.
//
// The number text of a number is its sign position (a blank, or "-") followed by
// its digits: " 12", "-3". The number format is the same with one blank after it
// (" 12 "), with no 0 before the point of a value below 1 (" .57 ") and no
// trailing zeros after it (" 12.5 ").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sudoku {

/// Sign position and digits, nothing after them: " 12", "-3", " .5".
std::string numberText(double value, int significantDigits = 7);

/// numberText followed by one blank: " 12 ".
std::string numberFormat(double value, int significantDigits = 7);

/// A time held in whole hundredths of a second, in number format: 57 gives
/// " .57 ", 1250 gives " 12.5 ", 0 gives " 0 ". Exact, with no rounding.
std::string centisecondsFormat(int64_t centiseconds);

/// Text-to-number conversion: leading blanks skipped, an optional sign,
/// digits, an optional fraction; it stops at the first other character. A
/// text that does not start with a number gives 0.
double numberValue(std::string_view text);

/// `text` = numberText(numberValue(text) + 1): a counter moved on in place
/// where it is a whole number's plain digits, as a control line reads back.
void addOne(std::string& text);

}  // namespace sudoku
