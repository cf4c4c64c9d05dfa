// Hidden singles: one kind of unit per pass, in the rotation rows, columns,
// boxes; in each unit the highest digit that only one cell allows is placed.
// The pass runs the same search inside its fused sweep; this entry point
// applies it alone, to the cells' current flags.
#pragma once

#include "board/puzzle.h"

namespace sudoku {

/// Advances passes.hiddenSingleTurn and searches the units of that kind.
void findHiddenSingles(Puzzle& puzzle);

}  // namespace sudoku
