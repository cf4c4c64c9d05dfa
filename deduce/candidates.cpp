#include "deduce/candidates.h"

#include <array>
#include <bit>

#include "deduce/pass_kernels.h"

namespace sudoku {

void markCandidates(Puzzle& puzzle) {
  kernels::Flat flat;
  kernels::markInto(puzzle.cells, flat);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) puzzle.cells[r + 1][c + 1].candidates = flat.cand[9 * r + c];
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
      found += kernels::hasOneFlag(flags);
      cell.value = kernels::nakedSingleValue(flags, cell.value);
    }
  }
  puzzle.passes.nakedSinglesFound = found;
  return found;
}

}  // namespace sudoku
