#include "report/framed_grid.h"

#include <algorithm>
#include <cstring>

namespace sudoku {

namespace {

constexpr size_t kLineSize = 25 + 2;  // with its CR LF
constexpr size_t kGridSize = 13 * kLineSize;

// A row of the grid with its line end: "|", then per box three " d" and
// " |". The digits go in at kDigitAt.
constexpr char kRowTemplate[kLineSize + 1] = "| . . . | . . . | . . . |\r\n";
constexpr int kDigitAt[9] = {2, 4, 6, 10, 12, 14, 18, 20, 22};

// Rows 1..9 of a grid as the 13 framed lines, built in place and appended at
// once; `shown` holds the 81 characters of the cells, row by row ('.' empty).
void printFramed(std::string& out, const char* shown) {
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
    std::memcpy(at, kRowTemplate, kLineSize);
    for (int c = 0; c < 9; ++c) at[kDigitAt[c]] = shown[9 * (r - 1) + c];
    at += kLineSize;
    if (r % 3 == 0) frame();
  }
  out.append(grid, kGridSize);
}

// Room for the 81 cells rounded up to whole blocks of sixteen, so that the
// loops over them are taken sixteen bytes at a time.
constexpr size_t kPadded = 96;

}  // namespace

void printGivenGrid(std::string_view puzzleLine, std::string& out) {
  // Past the end of a short line every cell is empty.
  unsigned char line[kPadded];
  const size_t known = std::min(puzzleLine.size(), static_cast<size_t>(kCellCount));
  std::memcpy(line, puzzleLine.data(), known);
  std::memset(line + known, '0', kPadded - known);
  char shown[kPadded];
  for (size_t k = 0; k < kPadded; ++k) {
    const unsigned char digit = static_cast<unsigned char>(line[k] - '0');
    shown[k] = digit >= 1 && digit <= 9 ? static_cast<char>(line[k]) : '.';
  }
  printFramed(out, shown);
}

void printCellGrid(const Puzzle& puzzle, std::string& out) {
  char digits[kCellCount];
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      digits[9 * (r - 1) + c - 1] = static_cast<char>('0' + puzzle.cells[r][c].value);
    }
  }
  printDigitGrid(digits, out);
}

void printDigitGrid(const char (&digits)[kCellCount], std::string& out) {
  char shown[kPadded];
  std::memcpy(shown, digits, kCellCount);
  std::memset(shown + kCellCount, '.', kPadded - kCellCount);  // never shown
  for (char& ch : shown) ch = ch == '0' ? '.' : ch;
  printFramed(out, shown);
}

}  // namespace sudoku
