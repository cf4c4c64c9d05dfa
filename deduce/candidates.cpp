#include "deduce/candidates.h"

#include <array>
#include <bit>

namespace sudoku {

namespace {

/// The bit of each value; none for 0 or anything that is not a digit.
constexpr auto kValueBit = [] {
  std::array<DigitSet, 256> bit{};
  for (int v = 1; v <= 9; ++v) bit[v] = static_cast<DigitSet>(1u << v);
  return bit;
}();
inline unsigned valueBit(uint8_t value) { return kValueBit[value]; }

/// Box number 1..9 of each cell, in reading order.
constexpr auto kBoxOf = [] {
  std::array<std::array<uint8_t, 10>, 10> box{};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c)
      box[r][c] = static_cast<uint8_t>(3 * ((r - 1) / 3) + (c - 1) / 3 + 1);
  }
  return box;
}();

}  // namespace

void markCandidates(Puzzle& puzzle) {
  CellTable& cells = puzzle.cells;
  unsigned rowHeld[10] = {}, columnHeld[10] = {}, boxHeld[10] = {};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      const unsigned bit = valueBit(cells[r][c].value);
      rowHeld[r] |= bit;
      columnHeld[c] |= bit;
      boxHeld[kBoxOf[r][c]] |= bit;
    }
  }
  // A cell whose box bounds were never stored has bounds 0: its box scan then
  // reads only the unused cell (0, 0).
  const unsigned noBox = valueBit(cells[0][0].value);
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      Cell& cell = cells[r][c];
      const unsigned box = cell.boxBoundsSet ? boxHeld[kBoxOf[r][c]] : noBox;
      const unsigned open = kAllDigits & ~(rowHeld[r] | columnHeld[c] | box);
      cell.candidates = static_cast<DigitSet>(cell.value == 0 ? open : 0u);
    }
  }
}

int findNakedSingles(Puzzle& puzzle) {
  int found = 0;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      Cell& cell = puzzle.cells[r][c];
      const unsigned flags = cell.candidates & kAllDigits;
      // Exactly one flag: the cell takes its digit; the flag itself stays
      // until the next marking.
      const bool single = flags != 0 && (flags & (flags - 1)) == 0;
      cell.value = single ? static_cast<uint8_t>(std::countr_zero(flags | 1u << 15)) : cell.value;
      found += single;
    }
  }
  puzzle.nakedSinglesFound = found;
  return found;
}

}  // namespace sudoku
