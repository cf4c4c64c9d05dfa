/*
 * Keeps a text screen in memory as a ring of rows, with a zero-based cursor behind the one-based
 * moveTo(). Cursor moves and writes call settle() first, so that a deferred picture is painted
 * beneath them, while clear() drops it.
 */
#include "platform/screen.h"

#include <cstring>

namespace sudoku {

Screen::Screen() { clear(); }

void Screen::clear() {
  if (deferred_ != nullptr) {
    // The picture would be wiped at once; only the colour it leaves matters.
    deferred_ = nullptr;
    colour_ = kPlainColour;
  }
  for (auto& row : characters_) row.fill(' ');
  for (auto& row : colours_) row.fill(colour_);
  top_ = 0;
  row_ = 0;
  column_ = 0;
}

void Screen::moveTo(int row, int column) {
  settle();
  // Positions outside the screen are clamped: row 0 gives the first row, kRows + 5 the last.
  row_ = row < 1 ? 0 : (row > kRows ? kRows - 1 : row - 1);
  column_ = column < 1 ? 0 : (column > kColumns ? kColumns - 1 : column - 1);
}

void Screen::scrollUp() {
  // The old top row becomes the new, blank bottom row.
  characters_[top_].fill(' ');
  colours_[top_].fill(colour_);
  // Only the start of the ring moves; no other row is copied.
  top_ = (top_ + 1) % kRows;
}

void Screen::endLine() {
  settle();
  column_ = 0;
  if (row_ == kRows - 1) {
    scrollUp();
  } else {
    ++row_;
  }
}

void Screen::write(std::string_view text) {
  settle();
  while (!text.empty()) {
    // Wrapping waits for more text, so a row filled exactly followed by endLine() advances one
    // row, not two.
    if (column_ == kColumns) endLine();
    size_t room = static_cast<size_t>(kColumns - column_);
    size_t count = text.size() < room ? text.size() : room;
    int row = physical(row_);
    std::memcpy(characters_[row].data() + column_, text.data(), count);
    std::memset(colours_[row].data() + column_, colour_, count);
    column_ += static_cast<int>(count);
    text.remove_prefix(count);
  }
}

std::string Screen::trimmedRow(int row) const {
  std::string_view text = rowText(row);
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace sudoku
