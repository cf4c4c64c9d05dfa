#include "deduce/hidden_singles.h"

#include <bit>

namespace sudoku {

namespace {

/// Places the highest digit that exactly one of the unit's cells allows.
/// `unit` lists the cells in the unit's scanning order.
void searchUnit(Cell* const* unit, int size) {
  unsigned once = 0, twice = 0;
  for (int k = 0; k < size; ++k) {
    const unsigned flags = unit[k]->candidates & kAllDigits;
    twice |= once & flags;
    once |= flags;
  }
  const unsigned single = once & ~twice;
  if (single == 0) return;
  // The last digit with a count of one wins: the highest.
  const unsigned chosen = 31u - static_cast<unsigned>(std::countl_zero(single));
  for (int k = 0; k < size; ++k) {
    if (unit[k]->candidates >> chosen & 1) {
      unit[k]->value = static_cast<uint8_t>(chosen);
      unit[k]->candidates = 0;
    }
  }
}

}  // namespace

void hiddenSinglesInBox(Puzzle& puzzle, int top, int bottom, int left, int right) {
  Cell* unit[100];
  int size = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) unit[size++] = &puzzle.cells[r][c];
  }
  searchUnit(unit, size);
}

void findHiddenSingles(Puzzle& puzzle) {
  puzzle.hiddenSingleTurn += 1;
  if (puzzle.hiddenSingleTurn == 4) puzzle.hiddenSingleTurn = 1;

  Cell* unit[9];
  switch (puzzle.hiddenSingleTurn) {
    case 1:
      for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) unit[c - 1] = &puzzle.cells[r][c];
        searchUnit(unit, 9);
      }
      break;
    case 2:
      for (int c = 1; c <= 9; ++c) {
        for (int r = 1; r <= 9; ++r) unit[r - 1] = &puzzle.cells[r][c];
        searchUnit(unit, 9);
      }
      break;
    case 3:
      for (int top = 1; top <= 7; top += 3) {
        for (int left = 1; left <= 7; left += 3) {
          hiddenSinglesInBox(puzzle, top, top + 2, left, left + 2);
        }
      }
      break;
    default:  // a turn outside 1..3 examines nothing
      break;
  }
}

}  // namespace sudoku
