#include "report/framed_grid.h"

#include <cstring>

namespace sudoku {

namespace {

constexpr size_t kLineSize = 25 + 2;  // with its CR LF
constexpr size_t kGridSize = 13 * kLineSize;

// Rows 1..9 of a grid of values as the 13 framed lines, built in place and
// appended at once.
template <typename ValueOf>
void printFramed(std::string& out, ValueOf valueOf) {
  char grid[kGridSize];
  char* at = grid;
  auto frame = [&] {
    std::memcpy(at, kGridFrameLine, 25);
    at[25] = '\r';
    at[26] = '\n';
    at += kLineSize;
  };
  frame();
  for (int r = 1; r <= 9; ++r) {
    // "|", then per box three " d" and " |".
    *at++ = '|';
    for (int c = 1; c <= 9; ++c) {
      int value = valueOf(r, c);
      *at++ = ' ';
      *at++ = value == 0 ? '.' : static_cast<char>('0' + value);
      if (c % 3 == 0) {
        *at++ = ' ';
        *at++ = '|';
      }
    }
    *at++ = '\r';
    *at++ = '\n';
    if (r % 3 == 0) frame();
  }
  out.append(grid, kGridSize);
}

}  // namespace

void printGivenGrid(Puzzle& puzzle, std::string& out) {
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

void printCellGrid(const Puzzle& puzzle, std::string& out) {
  printFramed(out, [&](int r, int c) { return puzzle.cells[r][c].value; });
}

}  // namespace sudoku
