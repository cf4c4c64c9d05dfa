#include "report/framed_grid.h"

#include <string_view>

namespace sudoku {

namespace {

// Rows 1..9 of a grid of values as the 13 framed lines.
template <typename ValueOf>
void printFramed(TextWriter& out, ValueOf valueOf) {
  // "|", then per box three " d" and " |": 25 characters, built in place.
  char line[25];
  out.writeLine(kGridFrameLine);
  for (int r = 1; r <= 9; ++r) {
    size_t length = 0;
    line[length++] = '|';
    for (int c = 1; c <= 9; ++c) {
      int value = valueOf(r, c);
      line[length++] = ' ';
      line[length++] = value == 0 ? '.' : static_cast<char>('0' + value);
      if (c % 3 == 0) {
        line[length++] = ' ';
        line[length++] = '|';
      }
    }
    out.writeLine(std::string_view(line, length));
    if (r % 3 == 0) out.writeLine(kGridFrameLine);
  }
}

}  // namespace

void printGivenGrid(Puzzle& puzzle, TextWriter& out) {
  const std::string& line = puzzle.load.puzzleLine;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      size_t at = static_cast<size_t>(9 * (r - 1) + c - 1);
      char ch = at < line.size() ? line[at] : '0';
      puzzle.load.givenValues[r][c] = ch >= '0' && ch <= '9' ? static_cast<uint8_t>(ch - '0') : 0;
    }
  }
  printFramed(out, [&](int r, int c) { return puzzle.load.givenValues[r][c]; });
}

void printCellGrid(const Puzzle& puzzle, TextWriter& out) {
  printFramed(out, [&](int r, int c) { return puzzle.cells[r][c].value; });
}

}  // namespace sudoku
