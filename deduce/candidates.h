// Candidate marking and naked singles.
#pragma once

#include "board/puzzle.h"

namespace sudoku {

/// Clears every candidate flag, then flags in each empty cell the digits its
/// row, column and box do not hold. Pair marks are not consulted.
void markCandidates(Puzzle& puzzle);

/// Fills every cell that has exactly one flag with that digit (flags and text
/// left as they are). Returns and stores passes.nakedSinglesFound.
int findNakedSingles(Puzzle& puzzle);

}  // namespace sudoku
