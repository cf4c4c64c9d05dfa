// Text built in a caller's fixed buffer: strings and whole numbers appended,
// what does not fit cut off. It never allocates, takes no lock and reads no
// locale, so a signal handler may use it as freely as the per-puzzle reports.
//
// The forms of a whole number: plain digits ("12", "-3"); the number text,
// whose sign position is a blank or "-" (" 12", "-3"); and hundredths of a
// second in number format (" .57 ", " 12.5 ", " 0 ").
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace sudoku {

/// Appends to `capacity` bytes at `out`; the text is never terminated.
class TextBuffer {
 public:
  /// Room for any whole number of 64 bits in any of the forms, with its sign.
  static constexpr size_t kNumberRoom = 24;

  TextBuffer(char* out, size_t capacity) : out_(out), capacity_(capacity) {}

  /// Appends as much of `text` as fits.
  TextBuffer& operator<<(std::string_view text) {
    size_t n = text.size() < capacity_ - length_ ? text.size() : capacity_ - length_;
    if (n < text.size()) cut_ = true;
    if (n > 0) std::memcpy(out_ + length_, text.data(), n);
    length_ += n;
    return *this;
  }
  TextBuffer& operator<<(const char* text) { return *this << std::string_view(text); }
  TextBuffer& operator<<(char c) { return *this << std::string_view(&c, 1); }

  /// Plain digits, a "-" before a negative number.
  template <std::integral Number>
  requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) TextBuffer& operator<<(
      Number number) {
    char digits[kNumberRoom];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return *this << std::string_view(digits, static_cast<size_t>(result.ptr - digits));
  }

  /// The number text: a blank in the sign position of a number not below 0.
  TextBuffer& numberText(int64_t number) {
    if (number >= 0) *this << ' ';
    return *this << number;
  }

  /// Hundredths of a second in number format: exact, no 0 before the point,
  /// no trailing zeros after it, one blank after the number.
  TextBuffer& centiseconds(int64_t centiseconds) {
    const bool negative = centiseconds < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(centiseconds) : static_cast<uint64_t>(centiseconds);
    const uint64_t whole = magnitude / 100;
    const uint64_t hundredths = magnitude % 100;
    *this << (negative ? '-' : ' ');
    if (whole != 0 || hundredths == 0) *this << whole;
    if (hundredths != 0) {
      *this << '.' << static_cast<char>('0' + hundredths / 10);
      if (hundredths % 10 != 0) *this << static_cast<char>('0' + hundredths % 10);
    }
    return *this << ' ';
  }

  /// The text so far.
  std::string_view view() const { return {out_, length_}; }
  size_t length() const { return length_; }
  /// Whether something appended did not fit.
  bool cut() const { return cut_; }

 private:
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
  bool cut_ = false;
};

}  // namespace sudoku
