#include "deduce/naked_pairs.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sudoku {

namespace {

/// A text of exactly two digits (the pair test's length 2).
inline bool isPairText(unsigned text) {
  const unsigned rest = text & (text - 1);
  return rest != 0 && (rest & (rest - 1)) == 0;
}

/// Gives both digits of `pair` as marks to every cell of the unit whose text
/// differs from it; the pair cells, and any further cell with the same text,
/// get none. Returns the marks that were new.
inline unsigned markUnit(Cell* const* cells, const CellText* texts, int size, CellText pair) {
  unsigned added = 0;
  for (int k = 0; k < size; ++k) {
    if (texts[k] != pair) {
      added |= pair & ~cells[k]->pairMarks;
      cells[k]->pairMarks |= pair;
    }
  }
  return added;
}

/// The box search on gathered cells: only the pair found last counts, the one
/// whose earlier cell comes last in reading order.
unsigned pairsInBox(Cell* const* cells, const CellText* texts, int size) {
  for (int i = size - 2; i >= 0; --i) {
    if (!isPairText(texts[i])) continue;
    for (int j = i + 1; j < size; ++j) {
      if (texts[j] == texts[i]) return markUnit(cells, texts, size, texts[i]);
    }
  }
  return 0;
}

unsigned pairsInBoxOf(Puzzle& puzzle, int top, int bottom, int left, int right) {
  // A box of any bounds lies within the grid.
  Cell* cells[kCellCount];
  CellText texts[kCellCount];
  int size = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cells[size] = &puzzle.cells[r][c];
      texts[size++] = puzzle.cellText[r][c];
    }
  }
  return pairsInBox(cells, texts, size);
}

}  // namespace

void nakedPairsInBox(Puzzle& puzzle, int top, int bottom, int left, int right) {
  pairsInBoxOf(puzzle, top, bottom, left, right);
}

#if defined(__SSE2__)
namespace {

/// The texts of a line in lanes: cells 1..8 in `lo`, cell 9 in lane 0 of `hi`.
struct Line {
  __m128i lo, hi;
};

/// All ones in the lanes holding a two-digit text.
inline __m128i pairLanes(__m128i x) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  const __m128i rest = _mm_and_si128(x, _mm_sub_epi16(x, one));
  return _mm_andnot_si128(_mm_cmpeq_epi16(rest, zero),
                          _mm_cmpeq_epi16(_mm_and_si128(rest, _mm_sub_epi16(rest, one)), zero));
}

/// Bit k for cell k + 1 of a line whose lane masks are `lo`, `hi`.
inline unsigned laneBits(__m128i lo, __m128i hi) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))) & 0x1FFu;
}

/// The marks of every naked pair of a line: each cell whose text differs
/// from a pair's gets the pair's digits. `pairs` are the cells with
/// two-digit texts, `texts` the line's nine texts.
inline Line lineMarks(const Line& line, unsigned pairs, const CellText* texts) {
  const __m128i word0 = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);
  Line marks{_mm_setzero_si128(), _mm_setzero_si128()};
  // A text left alone among the two-digit texts has no partner.
  while ((pairs & (pairs - 1)) != 0) {
    const __m128i x = _mm_set1_epi16(static_cast<short>(texts[std::countr_zero(pairs)]));
    const __m128i sameLo = _mm_cmpeq_epi16(line.lo, x), sameHi = _mm_cmpeq_epi16(line.hi, x);
    const unsigned same = laneBits(sameLo, sameHi);
    pairs &= ~same;
    if ((same & (same - 1)) == 0) continue;
    marks.lo = _mm_or_si128(marks.lo, _mm_andnot_si128(sameLo, x));
    marks.hi = _mm_or_si128(marks.hi, _mm_and_si128(_mm_andnot_si128(sameHi, x), word0));
  }
  return marks;
}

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

/// Adds `marks` (lane k for the k-th cell of the line) to the cells; returns
/// the marks that were new.
template <typename CellAt>
inline unsigned addMarks(const Line& marks, CellAt cellAt) {
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(marks.lo, marks.hi), _mm_setzero_si128())) ==
      0xFFFF) {
    return 0;
  }
  alignas(16) CellText lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), marks.lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), marks.hi);
  unsigned added = 0;
  for (int k = 0; k < 9; ++k) {
    Cell& cell = cellAt(k);
    added |= lanes[k] & ~cell.pairMarks;
    cell.pairMarks = static_cast<DigitSet>(cell.pairMarks | lanes[k]);
  }
  return added;
}

}  // namespace

bool findNakedPairs(Puzzle& puzzle) {
  unsigned added = 0;
  Line rows[9];
  unsigned rowPairs[9];
  for (int r = 0; r < 9; ++r) {
    const CellText* texts = &puzzle.cellText[r + 1][1];
    rows[r] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(texts)),
               _mm_cvtsi32_si128(texts[8])};
    rowPairs[r] = laneBits(pairLanes(rows[r].lo), pairLanes(rows[r].hi));
    const Line marks = lineMarks(rows[r], rowPairs[r], texts);
    added |= addMarks(marks, [&](int k) -> Cell& { return puzzle.cells[r + 1][k + 1]; });
  }

  // Columns as lines: the texts turned over.
  __m128i lo[8], columns[8];
  for (int r = 0; r < 8; ++r) lo[r] = rows[r].lo;
  transpose8(lo, columns);
  unsigned columnPairs[9] = {};
  for (int r = 0; r < 9; ++r) {
    for (unsigned bits = rowPairs[r]; bits != 0; bits &= bits - 1) {
      columnPairs[std::countr_zero(bits)] |= 1u << r;
    }
  }
  for (int c = 0; c < 9; ++c) {
    if ((columnPairs[c] & (columnPairs[c] - 1)) == 0) continue;
    CellText texts[9];
    for (int r = 0; r < 9; ++r) texts[r] = puzzle.cellText[r + 1][c + 1];
    const Line column = {
        c < 8 ? columns[c]
              : _mm_set_epi16(static_cast<short>(texts[7]), static_cast<short>(texts[6]),
                              static_cast<short>(texts[5]), static_cast<short>(texts[4]),
                              static_cast<short>(texts[3]), static_cast<short>(texts[2]),
                              static_cast<short>(texts[1]), static_cast<short>(texts[0])),
        _mm_cvtsi32_si128(texts[8])};
    const Line marks = lineMarks(column, columnPairs[c], texts);
    added |= addMarks(marks, [&](int k) -> Cell& { return puzzle.cells[k + 1][c + 1]; });
  }

  // Boxes: only the pair whose earlier cell comes last in reading order.
  const __m128i word0 = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);
  for (int box = 0; box < 9; ++box) {
    const int top = box / 3 * 3, left = box % 3 * 3;
    unsigned pairs = 0;
    for (int k = 0; k < 3; ++k) pairs |= (rowPairs[top + k] >> left & 7u) << (3 * k);
    if ((pairs & (pairs - 1)) == 0) continue;
    CellText texts[9];
    for (int k = 0; k < 9; ++k) texts[k] = puzzle.cellText[top + k / 3 + 1][left + k % 3 + 1];
    const Line line = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(texts)),
                       _mm_cvtsi32_si128(texts[8])};
    for (unsigned rest = pairs; rest != 0;) {
      const int i = std::bit_width(rest) - 1;
      rest &= ~(1u << i);
      const __m128i x = _mm_set1_epi16(static_cast<short>(texts[i]));
      const __m128i sameLo = _mm_cmpeq_epi16(line.lo, x), sameHi = _mm_cmpeq_epi16(line.hi, x);
      if ((laneBits(sameLo, sameHi) >> i) <= 1) continue;  // no later cell with the text
      const Line marks = {_mm_andnot_si128(sameLo, x),
                          _mm_and_si128(_mm_andnot_si128(sameHi, x), word0)};
      added |= addMarks(
          marks, [&](int k) -> Cell& { return puzzle.cells[top + k / 3 + 1][left + k % 3 + 1]; });
      break;
    }
  }
  return added != 0;
}
#else
namespace {

/// A row or a column: every pair it holds is marked. Each distinct two-digit
/// text that occurs twice becomes the current pair at its first cell, and the
/// marks only add up, so marking once per distinct pair gives the same marks.
unsigned pairsInLine(Cell* const* cells, const CellText* texts) {
  unsigned added = 0;
  CellText marked[4];
  int markedCount = 0;
  for (int i = 0; i < 8; ++i) {
    const CellText text = texts[i];
    if (!isPairText(text)) continue;
    bool repeated = false;
    for (int j = i + 1; j < 9 && !repeated; ++j) repeated = texts[j] == text;
    if (!repeated) continue;
    bool seen = false;
    for (int m = 0; m < markedCount && !seen; ++m) seen = marked[m] == text;
    if (seen) continue;
    marked[markedCount++] = text;
    added |= markUnit(cells, texts, 9, text);
  }
  return added;
}

/// Which units hold at least two two-digit texts, as bit sets over rows,
/// columns and boxes (bit k for unit k, 1..9); a unit with fewer holds no pair.
struct BusyUnits {
  unsigned rows = 0, columns = 0, boxes = 0;
};

BusyUnits busyUnits(const Puzzle& puzzle) {
  int rowPairs[10] = {}, columnPairs[10] = {}, boxPairs[10] = {};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      const int two = isPairText(puzzle.cellText[r][c]);
      rowPairs[r] += two;
      columnPairs[c] += two;
      boxPairs[(r - 1) / 3 * 3 + (c - 1) / 3 + 1] += two;
    }
  }
  BusyUnits busy;
  for (int k = 1; k <= 9; ++k) {
    busy.rows |= (rowPairs[k] >= 2) << k;
    busy.columns |= (columnPairs[k] >= 2) << k;
    busy.boxes |= (boxPairs[k] >= 2) << k;
  }
  return busy;
}

}  // namespace

bool findNakedPairs(Puzzle& puzzle) {
  unsigned added = 0;
  // A unit with fewer than two two-digit texts holds no pair: most are skipped.
  const BusyUnits busy = busyUnits(puzzle);
  Cell* cells[9];
  CellText texts[9];
  for (int r = 1; r <= 9; ++r) {
    if ((busy.rows >> r & 1) == 0) continue;
    for (int c = 1; c <= 9; ++c) {
      cells[c - 1] = &puzzle.cells[r][c];
      texts[c - 1] = puzzle.cellText[r][c];
    }
    added |= pairsInLine(cells, texts);
  }
  for (int c = 1; c <= 9; ++c) {
    if ((busy.columns >> c & 1) == 0) continue;
    for (int r = 1; r <= 9; ++r) {
      cells[r - 1] = &puzzle.cells[r][c];
      texts[r - 1] = puzzle.cellText[r][c];
    }
    added |= pairsInLine(cells, texts);
  }
  for (int box = 1; box <= 9; ++box) {
    if ((busy.boxes >> box & 1) == 0) continue;
    const int top = (box - 1) / 3 * 3 + 1, left = (box - 1) % 3 * 3 + 1;
    added |= pairsInBoxOf(puzzle, top, top + 2, left, left + 2);
  }
  return added != 0;
}
#endif

void applyPairMarks(Puzzle& puzzle) {
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      Cell& cell = puzzle.cells[r][c];
      cell.candidates = static_cast<DigitSet>(cell.candidates & ~(cell.pairMarks & kAllDigits));
    }
  }
}

}  // namespace sudoku
