/*
 * Turns the packed cell fields and digit sets back into plain values: one element of the layered
 * table, or a text's digits by position or as characters. Digits run upwards from 1.
 */
#include "board/cell_table.h"

namespace sudoku {

int layerValue(const CellTable& cells, int row, int column, int layer, int digit) {
  const Cell& cell = cells[row][column];
  if (layer == 0) return digit == 0 ? cell.value : 0;
  if (layer >= 1 && layer <= 9) return digit == 0 && (cell.candidates >> layer & 1) ? layer : 0;
  if (layer >= 10 && layer <= 13) {
    if (digit != 0 || !cell.boxBoundsSet) return 0;
    int top = boxStart(row), left = boxStart(column);
    switch (layer) {
      case 10:
        return top;
      case 11:
        return top + 2;
      case 12:
        return left;
      default:
        return left + 2;
    }
  }
  if (layer == 14 && digit >= 1 && digit <= 9) return (cell.pairMarks >> digit & 1) ? digit : 0;
  return 0;
}

int textDigit(CellText text, int position) {
  for (int d = 1; d <= 9; ++d) {
    if (text >> d & 1) {
      // `position` counts down over the set digits: for "259", position 2 passes 2 and returns 5.
      // A position of 0 or less never hits zero, so it gives 0.
      if (--position == 0) return d;
    }
  }
  return 0;
}

std::string textString(CellText text) {
  std::string out;
  for (int d = 1; d <= 9; ++d) {
    if (text >> d & 1) out += static_cast<char>('0' + d);
  }
  return out;
}

}  // namespace sudoku
