// The cell table: the working state of the puzzle being solved.
//
// Rows and columns run 1..9 from the top left; row 0 and column 0 exist and
// are never used by the logic (a stray write there changes nothing that is
// read). Each cell packs the 15 layers of a (row, column, layer, digit) table
// into compact fields:
//   layer 0        value, 0 for an empty cell
//   layers 1..9    candidate flags: bit d of `candidates` set while d is possible
//   layers 10..13  box bounds, set by every load (`boxBoundsSet`)
//   layer 14       pair marks: bit d of `pairMarks` set once a naked pair excluded d
// layerValue() reads any element (row, column, layer, digit) as the full
// layered table would hold it, with the digit itself standing for a set flag
// or mark.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace sudoku {

/// Digits as bits: bit d stands for digit d (1..9).
using DigitSet = uint16_t;
constexpr DigitSet kAllDigits = 0x3FE;

/// Cells of the grid.
constexpr int kCellCount = 81;

template <typename T>
using Grid = std::array<std::array<T, 10>, 10>;

struct Cell {
  uint8_t value = 0;          ///< 0 for an empty cell, else the digit
  DigitSet candidates = 0;    ///< candidate flags
  DigitSet pairMarks = 0;     ///< digits excluded by naked pairs
  bool boxBoundsSet = false;  ///< box bounds layers hold the cell's box (after a load)
};

using CellTable = Grid<Cell>;

/// Cell index 9 * (row - 1) + column, 1..81.
inline int cellIndex(int row, int column) { return 9 * (row - 1) + column; }
inline int rowOfIndex(int index) { return (index - 1) / 9 + 1; }
inline int columnOfIndex(int index) { return index - 9 * (rowOfIndex(index) - 1); }

/// First row (or column) of the box that holds row (or column) `line`.
inline int boxStart(int line) { return 3 * ((line - 1) / 3) + 1; }

/// Element (row, column, layer, digit) of the layered table: the value, the
/// digit of a set flag or mark, a box bound, or 0.
int layerValue(const CellTable& cells, int row, int column, int layer, int digit);

/// A cell text: the value's digit for a filled cell, else its candidate digits
/// in increasing order. It is fully given by the set of its digits (a filled
/// cell with value v holds just v), which is how it is stored.
using CellText = DigitSet;

inline CellText textOfCell(const Cell& cell) {
  return cell.value != 0 ? static_cast<CellText>(1u << cell.value) : cell.candidates;
}
/// Number of characters of the text.
inline int textLength(CellText text) {
  // Counted by halves: the baseline x86-64 target has no bit-count instruction,
  // and std::popcount becomes a library call there.
  unsigned x = text;
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}
/// Digit of character `position` (from 1) of the text; 0 beyond its end.
int textDigit(CellText text, int position);
/// The text as characters, for example "259".
std::string textString(CellText text);

}  // namespace sudoku
