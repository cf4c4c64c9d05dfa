// Naked pairs on vectors: the marks that the pairs of the rows, the columns
// and the boxes give, from the cell texts, as lanes of the rows. The rows
// are scanned at the loop's width (lane_steps.h); the columns and boxes,
// which only some passes reach, are taken from the row lines by SSE2 shifts
// at every width. Shared by findNakedPairs and the vector pass loop, which
// keeps its marks in lanes.
#pragma once

#include "deduce/lane_steps.h"

#if defined(SUDOKU_SSE2_LANES)
#include <emmintrin.h>

#include <bit>

#include "board/cell_table.h"

namespace sudoku::lanes {

namespace pairs {

/// Lanes 0..7 of the eight vectors turned into eight vectors of one lane each.
inline void transpose8(const __m128i (&a)[8], __m128i (&out)[8]) {
  __m128i t[8], u[8];
  for (int k = 0; k < 4; ++k) {
    t[2 * k] = _mm_unpacklo_epi16(a[2 * k], a[2 * k + 1]);
    t[2 * k + 1] = _mm_unpackhi_epi16(a[2 * k], a[2 * k + 1]);
  }
  for (int h = 0; h < 2; ++h) {
    const int o = 4 * h;
    u[o] = _mm_unpacklo_epi32(t[o], t[o + 2]);
    u[o + 1] = _mm_unpackhi_epi32(t[o], t[o + 2]);
    u[o + 2] = _mm_unpacklo_epi32(t[o + 1], t[o + 3]);
    u[o + 3] = _mm_unpackhi_epi32(t[o + 1], t[o + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    out[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
    out[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
  }
}

inline bool isZero(const Line& line) { return !Sse2::anyLane(line); }

/// Lanes a..b (of 0..7) all ones.
inline __m128i lanesOf(int a, int b) {
  const auto in = [a, b](int k) -> short { return a <= k && k <= b ? -1 : 0; };
  return _mm_set_epi16(in(7), in(6), in(5), in(4), in(3), in(2), in(1), in(0));
}

/// The box at columns left + 1..left + 3 of the three lines `rows`, in
/// reading order as a line.
template <int left>
inline Line boxLineOf(const Line* rows) {
  __m128i a, b, c, hi;  // the box's first, second and third row in place
  if constexpr (left == 0) {
    a = rows[0].lo;
    b = _mm_slli_si128(rows[1].lo, 6);
    c = _mm_slli_si128(rows[2].lo, 12);
    hi = _mm_srli_si128(rows[2].lo, 4);
  } else if constexpr (left == 3) {
    a = _mm_srli_si128(rows[0].lo, 6);
    b = rows[1].lo;
    c = _mm_slli_si128(rows[2].lo, 6);
    hi = _mm_srli_si128(rows[2].lo, 10);
  } else {
    a = _mm_or_si128(_mm_srli_si128(rows[0].lo, 12), _mm_slli_si128(rows[0].hi, 4));
    b = _mm_or_si128(_mm_srli_si128(rows[1].lo, 6), _mm_slli_si128(rows[1].hi, 10));
    c = rows[2].lo;
    hi = rows[2].hi;
  }
  const __m128i lo =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(a, lanesOf(0, 2)), _mm_and_si128(b, lanesOf(3, 5))),
                   _mm_and_si128(c, lanesOf(6, 7)));
  return {lo, _mm_and_si128(hi, lanesOf(0, 0))};
}

/// The marks of a box line (as boxLineOf) added to the marks of its three rows.
template <int left>
inline void addBoxMarks(Line* marks, const Line& box) {
  __m128i lo[3], hi[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  if constexpr (left == 0) {
    lo[0] = _mm_and_si128(box.lo, lanesOf(0, 2));
    lo[1] = _mm_and_si128(_mm_srli_si128(box.lo, 6), lanesOf(0, 2));
    lo[2] = _mm_or_si128(_mm_srli_si128(box.lo, 12), _mm_slli_si128(box.hi, 4));
  } else if constexpr (left == 3) {
    lo[0] = _mm_and_si128(_mm_slli_si128(box.lo, 6), lanesOf(3, 5));
    lo[1] = _mm_and_si128(box.lo, lanesOf(3, 5));
    lo[2] = _mm_and_si128(_mm_or_si128(_mm_srli_si128(box.lo, 6), _mm_slli_si128(box.hi, 10)),
                          lanesOf(3, 5));
  } else {
    lo[0] = _mm_slli_si128(box.lo, 12);
    hi[0] = _mm_and_si128(_mm_srli_si128(box.lo, 4), lanesOf(0, 0));
    lo[1] = _mm_and_si128(_mm_slli_si128(box.lo, 6), lanesOf(6, 7));
    hi[1] = _mm_and_si128(_mm_srli_si128(box.lo, 10), lanesOf(0, 0));
    lo[2] = _mm_and_si128(box.lo, lanesOf(6, 7));
    hi[2] = box.hi;
  }
  for (int k = 0; k < 3; ++k) {
    marks[k].lo = _mm_or_si128(marks[k].lo, lo[k]);
    marks[k].hi = _mm_or_si128(marks[k].hi, hi[k]);
  }
}

/// The box search of the box at `top`, `left + 1..left + 3`: only the pair
/// whose earlier cell comes last in reading order is marked. `boxPairs`: the
/// cells with two-digit texts, bit k for cell k in reading order. Returns
/// whether it marked.
template <int left>
inline bool markBox(const Line* rows, Line* marks, unsigned boxPairs) {
  const __m128i word0 = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);
  const Line box = boxLineOf<left>(rows);
  alignas(16) CellText line[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(line), box.lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(line + 8), box.hi);
  for (unsigned rest = boxPairs; rest != 0;) {
    const int i = std::bit_width(rest) - 1;
    rest &= ~(1u << i);
    const __m128i x = _mm_set1_epi16(static_cast<short>(line[i]));
    const __m128i sameLo = _mm_cmpeq_epi16(box.lo, x);
    const __m128i sameHi = _mm_cmpeq_epi16(box.hi, x);
    if ((Sse2::laneBits({sameLo, sameHi}) >> i) <= 1) continue;  // no later cell with the text
    addBoxMarks<left>(
        marks, {_mm_andnot_si128(sameLo, x), _mm_and_si128(_mm_andnot_si128(sameHi, x), word0)});
    return true;
  }
  return false;
}

}  // namespace pairs

/// The columns and boxes of the naked pair search after scanRows: their
/// marks added to `marks`. Returns whether there is any mark, the rows' included.
[[gnu::always_inline]] inline bool marksOfColumnsAndBoxes(const Grid<CellText>& texts,
                                                          Line (&marks)[9], const RowScan& scan) {
  using namespace pairs;
  const Line* rows = scan.rows;
  const unsigned* rowPairs = scan.rowPairs;
  const unsigned* differ = scan.differ;
  bool any = scan.any;
  // Columns and boxes leave their marks here, cell by cell.
  alignas(16) CellText more[9][16];
  bool anyMore = false;
  const auto clearMore = [&] {
    if (!anyMore) {
      for (auto& row : more) {
        _mm_store_si128(reinterpret_cast<__m128i*>(row), _mm_setzero_si128());
        _mm_store_si128(reinterpret_cast<__m128i*>(row + 8), _mm_setzero_si128());
      }
    }
    anyMore = true;
  };
  const auto keep = [](const Line& line, CellText(&lanes)[16]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), line.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 8), line.hi);
  };

  // Columns as lines: the texts turned over, once a column asks for it.
  unsigned busyColumns = scan.busyColumns;
  __m128i columns[8];
  bool turned = false;
  for (; busyColumns != 0; busyColumns &= busyColumns - 1) {
    const int c = std::countr_zero(busyColumns);
    alignas(16) CellText line[16];
    Line column;
    if (c < 8) {
      if (!turned) {
        __m128i lo[8];
        for (int r = 0; r < 8; ++r) lo[r] = rows[r].lo;
        transpose8(lo, columns);
        turned = true;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(line), columns[c]);
      line[8] = texts[9][c + 1];
      column = {columns[c], _mm_cvtsi32_si128(line[8])};
    } else {
      for (int r = 0; r < 9; ++r) line[r] = texts[r + 1][9];
      column = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)),
                _mm_cvtsi32_si128(line[8])};
    }
    const unsigned columnPairs = Sse2::laneBits(pairLanes<Sse2>(column));
    const Line found = lineMarks<Sse2>(column, columnPairs, line);
    if (isZero(found)) continue;
    clearMore();
    CellText lanes[16];
    keep(found, lanes);
    for (int r = 0; r < 9; ++r) more[r][c] = static_cast<CellText>(more[r][c] | lanes[r]);
  }

  // Boxes, band by band, where a text changed and two texts have two digits.
  const auto boxPairsOf = [&](int top, int left) {
    return (rowPairs[top] >> left & 7u) | (rowPairs[top + 1] >> left & 7u) << 3 |
           (rowPairs[top + 2] >> left & 7u) << 6;
  };
  const auto busy = [](unsigned cells) { return (cells & (cells - 1)) != 0; };
  for (int top = 0; top < 9; top += 3) {
    const unsigned changed = differ[top] | differ[top + 1] | differ[top + 2];
    if ((changed & 7u) != 0) {
      const unsigned cells = boxPairsOf(top, 0);
      if (busy(cells)) any = markBox<0>(rows + top, marks + top, cells) || any;
    }
    if ((changed & 070u) != 0) {
      const unsigned cells = boxPairsOf(top, 3);
      if (busy(cells)) any = markBox<3>(rows + top, marks + top, cells) || any;
    }
    if ((changed & 0700u) != 0) {
      const unsigned cells = boxPairsOf(top, 6);
      if (busy(cells)) any = markBox<6>(rows + top, marks + top, cells) || any;
    }
  }

  if (anyMore) {
    for (int r = 0; r < 9; ++r) {
      marks[r].lo =
          _mm_or_si128(marks[r].lo, _mm_load_si128(reinterpret_cast<const __m128i*>(more[r])));
      marks[r].hi = _mm_or_si128(marks[r].hi, _mm_cvtsi32_si128(more[r][8]));
    }
  }
  return any || anyMore;
}

/// The marks of the naked pairs of `texts` (rows 1..9, columns 1..9), row r
/// in marks[r - 1]: every pair of a row or a column, and the pair of each
/// box whose earlier cell comes last in reading order. Returns whether there
/// is any mark.
[[gnu::always_inline]] inline bool pairMarksOf(const Grid<CellText>& texts, Line (&marks)[9]) {
  Sse2::Row lines[9];
  for (int r = 0; r < 9; ++r) lines[r] = Sse2::loadTexts(&texts[r + 1][1]);
  RowScan scan;
  scanRows<Sse2>(texts, lines, marks, nullptr, scan);
  return marksOfColumnsAndBoxes(texts, marks, scan);
}

}  // namespace sudoku::lanes

#endif
