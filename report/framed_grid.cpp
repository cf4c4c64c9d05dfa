#include "report/framed_grid.h"

#include <cstring>

namespace sudoku {

namespace {

constexpr size_t kLineSize = 25 + 2;  // with its CR LF
constexpr size_t kGridSize = 13 * kLineSize;

// A row of the grid with its line end: "|", then per box three " d" and
// " |". The digits go in at kDigitAt.
constexpr char kRowTemplate[kLineSize + 1] = "| . . . | . . . | . . . |\r\n";
constexpr int kDigitAt[9] = {2, 4, 6, 10, 12, 14, 18, 20, 22};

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
    std::memcpy(at, kRowTemplate, kLineSize);
    for (int c = 1; c <= 9; ++c) {
      int value = valueOf(r, c);
      if (value != 0) at[kDigitAt[c - 1]] = static_cast<char>('0' + value);
    }
    at += kLineSize;
    if (r % 3 == 0) frame();
  }
  out.append(grid, kGridSize);
}

}  // namespace

void printGivenGrid(Puzzle& puzzle, std::string& out) {
  // Past the end of a short line every cell is empty.
  char line[81];
  const std::string& given = puzzle.load.puzzleLine;
  const size_t known = given.size() < 81 ? given.size() : 81;
  std::memcpy(line, given.data(), known);
  std::memset(line + known, '0', 81 - known);
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      const unsigned digit = static_cast<unsigned char>(line[9 * (r - 1) + c - 1]) - '0';
      puzzle.load.givenValues[r][c] = digit <= 9 ? static_cast<uint8_t>(digit) : 0;
    }
  }
  printFramed(out, [&](int r, int c) { return puzzle.load.givenValues[r][c]; });
}

void printCellGrid(const Puzzle& puzzle, std::string& out) {
  printFramed(out, [&](int r, int c) { return puzzle.cells[r][c].value; });
}

}  // namespace sudoku
