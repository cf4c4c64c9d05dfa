// Internal kernels shared by the deduction techniques: candidate marking and the
// hidden single search on flat 81-cell arrays, with every accumulator in a
// register (read-modify-write chains through memory were the main cost).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "board/cell_table.h"

namespace sudoku::kernels {

/// The turn of the hidden singles after `turn`: 1 rows, 2 columns, 3 boxes,
/// then rows again (a puzzle starts from 0, so its first pass takes rows).
[[gnu::always_inline]] inline int nextTurn(int turn) {
  turn += 1;
  return turn == 4 ? 1 : turn;
}

/// The bit of each value; none for 0 or anything that is not a digit.
inline constexpr auto kValueBit = [] {
  std::array<uint16_t, 256> bit{};
  for (int v = 1; v <= 9; ++v) bit[v] = static_cast<uint16_t>(1u << v);
  return bit;
}();

/// Flat working copy of the cells a pass touches, index 9 * (row - 1) + column - 1.
struct Flat {
  alignas(64) uint16_t cand[81];
  alignas(64) uint8_t value[81];
};

/// Candidate marking into `flat`: values copied, candidates marked from the values.
/// A cell whose box bounds were never stored has bounds 0: its box scan then
/// reads only the unused cell (0, 0).
[[gnu::always_inline]] inline void markInto(const CellTable& cells, Flat& flat) {
  unsigned rowHeld[9], columnHeld[9] = {}, boxHeld[9];
#pragma GCC unroll 3
  for (int band = 0; band < 3; ++band) {
    unsigned columnBand[9] = {};
#pragma GCC unroll 3
    for (int rr = 0; rr < 3; ++rr) {
      const int r = 3 * band + rr;
      unsigned row = 0;
#pragma GCC unroll 9
      for (int c = 0; c < 9; ++c) {
        const uint8_t v = cells[r + 1][c + 1].value;
        flat.value[9 * r + c] = v;
        const unsigned bit = kValueBit[v];
        row |= bit;
        columnBand[c] |= bit;
      }
      rowHeld[r] = row;
    }
#pragma GCC unroll 9
    for (int c = 0; c < 9; ++c) columnHeld[c] |= columnBand[c];
#pragma GCC unroll 3
    for (int b = 0; b < 3; ++b)
      boxHeld[3 * band + b] = columnBand[3 * b] | columnBand[3 * b + 1] | columnBand[3 * b + 2];
  }
  const unsigned noBox = kValueBit[cells[0][0].value];
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) {
#pragma GCC unroll 9
    for (int c = 0; c < 9; ++c) {
      const unsigned box = cells[r + 1][c + 1].boxBoundsSet ? boxHeld[r / 3 * 3 + c / 3] : noBox;
      const unsigned open = kAllDigits & ~(rowHeld[r] | columnHeld[c] | box);
      flat.cand[9 * r + c] = static_cast<uint16_t>(flat.value[9 * r + c] == 0 ? open : 0u);
    }
  }
}

/// One unit given by its nine flat indices: the highest digit that exactly
/// one cell allows is placed there and that cell's flags cleared.
[[gnu::always_inline]] inline void searchUnit(Flat& flat, const int (&at)[9]) {
  unsigned once = 0, twice = 0;
#pragma GCC unroll 9
  for (int k = 0; k < 9; ++k) {
    const unsigned flags = flat.cand[at[k]];
    twice |= once & flags;
    once |= flags;
  }
  const unsigned single = once & ~twice;
  if (single == 0) return;
  const unsigned chosenBit = std::bit_floor(single);
  const auto chosen = static_cast<uint8_t>(std::countr_zero(chosenBit));
#pragma GCC unroll 9
  for (int k = 0; k < 9; ++k) {
    const bool here = (flat.cand[at[k]] & chosenBit) != 0;
    flat.value[at[k]] = here ? chosen : flat.value[at[k]];
    flat.cand[at[k]] = here ? uint16_t{0} : flat.cand[at[k]];
  }
}

/// Hidden singles on `flat` for the given turn (1 rows, 2 columns, 3 boxes, else none).
/// Units of one kind are disjoint, so their order does not matter.
[[gnu::always_inline]] inline void hiddenSinglesOn(Flat& flat, int turn) {
  switch (turn) {
    case 1:
#pragma GCC unroll 9
      for (int r = 0; r < 9; ++r) {
        const int at[9] = {9 * r,     9 * r + 1, 9 * r + 2, 9 * r + 3, 9 * r + 4,
                           9 * r + 5, 9 * r + 6, 9 * r + 7, 9 * r + 8};
        searchUnit(flat, at);
      }
      break;
    case 2:
#pragma GCC unroll 9
      for (int c = 0; c < 9; ++c) {
        const int at[9] = {c, 9 + c, 18 + c, 27 + c, 36 + c, 45 + c, 54 + c, 63 + c, 72 + c};
        searchUnit(flat, at);
      }
      break;
    case 3:
#pragma GCC unroll 9
      for (int b = 0; b < 9; ++b) {
        const int o = 27 * (b / 3) + 3 * (b % 3);
        const int at[9] = {o, o + 1, o + 2, o + 9, o + 10, o + 11, o + 18, o + 19, o + 20};
        searchUnit(flat, at);
      }
      break;
    default:
      break;
  }
}

/// The naked single rule: a cell left with exactly one flag takes its digit;
/// any other cell keeps `value`. Each cell reads only its own flags.
[[gnu::always_inline]] inline bool hasOneFlag(unsigned flags) {
  return flags != 0 && (flags & (flags - 1)) == 0;
}
[[gnu::always_inline]] inline uint8_t nakedSingleValue(unsigned flags, uint8_t value) {
  return hasOneFlag(flags) ? static_cast<uint8_t>(std::countr_zero(flags | 1u << 15)) : value;
}

}  // namespace sudoku::kernels
