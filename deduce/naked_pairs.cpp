#include "deduce/naked_pairs.h"

#include <bit>

#include "deduce/pair_lanes.h"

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

bool findNakedPairsByUnits(Puzzle& puzzle) {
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

#if defined(__SSE2__)
bool findNakedPairs(Puzzle& puzzle) {
  lanes::Line marks[9];
  if (!lanes::pairMarksOf(puzzle.cellText, marks)) return false;
  unsigned added = 0;
  for (int r = 0; r < 9; ++r) {
    if (lanes::pairs::isZero(marks[r])) continue;
    alignas(16) CellText lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), marks[r].lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), marks[r].hi);
    for (int c = 0; c < 9; ++c) {
      Cell& cell = puzzle.cells[r + 1][c + 1];
      added |= lanes[c] & ~cell.pairMarks;
      cell.pairMarks = static_cast<DigitSet>(cell.pairMarks | lanes[c]);
    }
  }
  return added != 0;
}
#else
bool findNakedPairs(Puzzle& puzzle) { return findNakedPairsByUnits(puzzle); }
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
