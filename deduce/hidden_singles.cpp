#include "deduce/hidden_singles.h"

#include "deduce/pass_kernels.h"

namespace sudoku {

void findHiddenSingles(Puzzle& puzzle) {
  puzzle.passes.hiddenSingleTurn = kernels::nextTurn(puzzle.passes.hiddenSingleTurn);

  // The pass's own kernel, on the cells' current flags.
  kernels::Flat flat;
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const Cell& cell = puzzle.cells[r + 1][c + 1];
      flat.value[9 * r + c] = cell.value;
      flat.cand[9 * r + c] = static_cast<uint16_t>(cell.candidates & kAllDigits);
    }
  }
  kernels::hiddenSinglesOn(flat, puzzle.passes.hiddenSingleTurn);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      Cell& cell = puzzle.cells[r + 1][c + 1];
      // A placed cell is the only kind whose flags the search clears.
      if (flat.cand[9 * r + c] == 0 && (cell.candidates & kAllDigits) != 0) {
        cell.value = flat.value[9 * r + c];
        cell.candidates = 0;
      }
    }
  }
}

}  // namespace sudoku
