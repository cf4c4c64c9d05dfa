#include "text/number_text.h"

#include <cmath>
#include <cstdio>

#include "text/text_buffer.h"

namespace sudoku {

namespace {

// Digits of a non-negative value rounded to significantDigits, without
// exponent, without trailing zeros and without a 0 before the point.
std::string magnitudeDigits(double magnitude, int significantDigits) {
  if (magnitude == 0) return "0";
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  int decimals = significantDigits - 1 - exponent;
  if (decimals < 0) decimals = 0;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  if (text.empty()) text.push_back('0');
  return text;
}

}  // namespace

std::string numberText(double value, int significantDigits) {
  // Whole numbers within the significant digits, the usual case, need no
  // rounding.
  double magnitude = std::fabs(value);
  if (magnitude < 1e6 && magnitude == std::floor(magnitude)) {
    char room[TextBuffer::kNumberRoom];
    TextBuffer text(room, sizeof room);
    // -0 keeps its blank, as 0 does.
    text.numberText(static_cast<int64_t>(value));
    return std::string(text.view());
  }
  std::string digits = magnitudeDigits(magnitude, significantDigits);
  bool negative = value < 0 && digits != "0";
  digits.insert(digits.begin(), negative ? '-' : ' ');
  return digits;
}

std::string numberFormat(double value, int significantDigits) {
  return numberText(value, significantDigits) + " ";
}

std::string centisecondsFormat(int64_t centiseconds) {
  char room[TextBuffer::kNumberRoom];
  TextBuffer text(room, sizeof room);
  text.centiseconds(centiseconds);
  return std::string(text.view());
}

double numberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return negative ? -value : value;
}

void addOne(std::string& text) {
  // Digits without a leading zero, below a million once moved on: the digits
  // of the next number with numberText's leading blank.
  const size_t size = text.size();
  bool plain = size >= 1 && size <= 6 && (text[0] != '0' || size == 1);
  for (size_t k = 0; plain && k < size; ++k) plain = text[k] >= '0' && text[k] <= '9';
  size_t nines = 0;
  while (nines < size && text[size - 1 - nines] == '9') ++nines;
  if (!plain || nines == 6) {
    text = numberText(numberValue(text) + 1);
    return;
  }
  for (size_t k = size - nines; k < size; ++k) text[k] = '0';
  if (nines == size) {
    text.insert(text.begin(), '1');
  } else {
    ++text[size - nines - 1];
  }
  text.insert(text.begin(), ' ');
}

}  // namespace sudoku
