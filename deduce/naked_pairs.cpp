#include "deduce/naked_pairs.h"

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

namespace {

/// Which units hold at least two two-digit texts, as bit sets over rows,
/// columns and boxes (bit k for unit k, 1..9); a unit with fewer holds no pair.
struct BusyUnits {
  unsigned rows = 0, columns = 0, boxes = 0;
};

#if defined(__SSE2__)
BusyUnits busyUnits(const Puzzle& puzzle) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  BusyUnits busy;
  // Lane-wise once/twice sets: columns over all rows, box columns per band.
  __m128i onceLo = zero, twiceLo = zero, onceHi = zero, twiceHi = zero;
  for (int band = 0; band < 3; ++band) {
    __m128i bandOnceLo = zero, bandTwiceLo = zero, bandOnceHi = zero, bandTwiceHi = zero;
    for (int r = 3 * band + 1; r <= 3 * band + 3; ++r) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&puzzle.cellText[r][1]));
      const __m128i hi = _mm_cvtsi32_si128(puzzle.cellText[r][9]);
      const auto pairLanes = [&](__m128i x) {
        const __m128i rest = _mm_and_si128(x, _mm_sub_epi16(x, one));
        return _mm_andnot_si128(
            _mm_cmpeq_epi16(rest, zero),
            _mm_cmpeq_epi16(_mm_and_si128(rest, _mm_sub_epi16(rest, one)), zero));
      };
      const __m128i pairLo = pairLanes(lo);
      __m128i pairHi = pairLanes(hi);
      pairHi = _mm_and_si128(pairHi, _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1));
      const unsigned lanes =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(pairLo, pairHi)));
      busy.rows |= ((lanes & (lanes - 1)) != 0) << r;
      twiceLo = _mm_or_si128(twiceLo, _mm_and_si128(onceLo, pairLo));
      onceLo = _mm_or_si128(onceLo, pairLo);
      twiceHi = _mm_or_si128(twiceHi, _mm_and_si128(onceHi, pairHi));
      onceHi = _mm_or_si128(onceHi, pairHi);
      bandTwiceLo = _mm_or_si128(bandTwiceLo, _mm_and_si128(bandOnceLo, pairLo));
      bandOnceLo = _mm_or_si128(bandOnceLo, pairLo);
      bandTwiceHi = _mm_or_si128(bandTwiceHi, _mm_and_si128(bandOnceHi, pairHi));
      bandOnceHi = _mm_or_si128(bandOnceHi, pairHi);
    }
    // Lane k of the band sets, folded with lanes k + 1 and k + 2.
    __m128i o = bandOnceLo, t = bandTwiceLo;
    for (int k = 1; k <= 2; ++k) {
      const __m128i o2 =
          k == 1 ? _mm_or_si128(_mm_srli_si128(bandOnceLo, 2), _mm_slli_si128(bandOnceHi, 14))
                 : _mm_or_si128(_mm_srli_si128(bandOnceLo, 4), _mm_slli_si128(bandOnceHi, 12));
      const __m128i t2 =
          k == 1 ? _mm_or_si128(_mm_srli_si128(bandTwiceLo, 2), _mm_slli_si128(bandTwiceHi, 14))
                 : _mm_or_si128(_mm_srli_si128(bandTwiceLo, 4), _mm_slli_si128(bandTwiceHi, 12));
      t = _mm_or_si128(_mm_or_si128(t, t2), _mm_and_si128(o, o2));
      o = _mm_or_si128(o, o2);
    }
    const unsigned boxLanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(t, zero)));
    for (int b = 0; b < 3; ++b) busy.boxes |= ((boxLanes >> (3 * b)) & 1u) << (3 * band + b + 1);
  }
  const unsigned columnLanes =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(twiceLo, twiceHi))) & 0x1FFu;
  busy.columns = columnLanes << 1;
  return busy;
}
#else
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
#endif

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

void applyPairMarks(Puzzle& puzzle) {
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      Cell& cell = puzzle.cells[r][c];
      cell.candidates = static_cast<DigitSet>(cell.candidates & ~(cell.pairMarks & kAllDigits));
    }
  }
}

}  // namespace sudoku
