#include "deduce/naked_pairs.h"

namespace sudoku {

namespace {

/// A text of exactly two digits (the pair test's length 2).
inline bool isPairText(unsigned text) {
  const unsigned rest = text & (text - 1);
  return rest != 0 && (rest & (rest - 1)) == 0;
}

/// Gives both digits of `pair` as marks to every cell of the unit whose text
/// differs from it; the pair cells, and any further cell with the same text,
/// get none.
inline void markUnit(Cell* const* cells, const CellText* texts, int size, CellText pair) {
  for (int k = 0; k < size; ++k) {
    if (texts[k] != pair) cells[k]->pairMarks |= pair;
  }
}

/// A row or a column: every pair it holds is marked. Each distinct two-digit
/// text that occurs twice becomes the current pair at its first cell, and the
/// marks only add up, so marking once per distinct pair gives the same marks.
void pairsInLine(Cell* const* cells, const CellText* texts) {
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
    markUnit(cells, texts, 9, text);
  }
}

/// The box search on gathered cells: only the pair found last counts, the one
/// whose earlier cell comes last in reading order.
void pairsInBox(Cell* const* cells, const CellText* texts, int size) {
  for (int i = size - 2; i >= 0; --i) {
    if (!isPairText(texts[i])) continue;
    for (int j = i + 1; j < size; ++j) {
      if (texts[j] == texts[i]) {
        markUnit(cells, texts, size, texts[i]);
        return;
      }
    }
  }
}

}  // namespace

void nakedPairsInBox(Puzzle& puzzle, int top, int bottom, int left, int right) {
  Cell* cells[100];
  CellText texts[100];
  int size = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cells[size] = &puzzle.cells[r][c];
      texts[size++] = puzzle.cellText[r][c];
    }
  }
  pairsInBox(cells, texts, size);
}

void findNakedPairs(Puzzle& puzzle) {
  // A unit with fewer than two two-digit texts holds no pair: count them first
  // so that most units are skipped.
  int rowPairs[10] = {}, columnPairs[10] = {}, boxPairs[10] = {};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      const int two = isPairText(puzzle.cellText[r][c]);
      rowPairs[r] += two;
      columnPairs[c] += two;
      boxPairs[(r - 1) / 3 * 3 + (c - 1) / 3 + 1] += two;
    }
  }
  Cell* cells[9];
  CellText texts[9];
  for (int r = 1; r <= 9; ++r) {
    if (rowPairs[r] < 2) continue;
    for (int c = 1; c <= 9; ++c) {
      cells[c - 1] = &puzzle.cells[r][c];
      texts[c - 1] = puzzle.cellText[r][c];
    }
    pairsInLine(cells, texts);
  }
  for (int c = 1; c <= 9; ++c) {
    if (columnPairs[c] < 2) continue;
    for (int r = 1; r <= 9; ++r) {
      cells[r - 1] = &puzzle.cells[r][c];
      texts[r - 1] = puzzle.cellText[r][c];
    }
    pairsInLine(cells, texts);
  }
  for (int box = 1; box <= 9; ++box) {
    if (boxPairs[box] < 2) continue;
    const int top = (box - 1) / 3 * 3 + 1, left = (box - 1) % 3 * 3 + 1;
    int k = 0;
    for (int r = top; r < top + 3; ++r) {
      for (int c = left; c < left + 3; ++c, ++k) {
        cells[k] = &puzzle.cells[r][c];
        texts[k] = puzzle.cellText[r][c];
      }
    }
    pairsInBox(cells, texts, 9);
  }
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
