// Naked pairs: found on the cell texts, recorded as pair marks, applied to the
// candidate flags from the next pass on.
#pragma once

#include "board/puzzle.h"

namespace sudoku {

/// Sets pair marks for the pairs of the rows, the columns and the boxes.
/// Returns whether a mark was set that was not there before.
bool findNakedPairs(Puzzle& puzzle);

/// findNakedPairs unit by unit on the cells, without vectors: the same marks
/// and result. The path of a build without SSE2, and the plain form of the
/// rule that a test holds the vector path to.
bool findNakedPairsByUnits(Puzzle& puzzle);

/// The box part of findNakedPairs: only the pair found last is marked.
void nakedPairsInBox(Puzzle& puzzle, int top, int bottom, int left, int right);

/// Clears every candidate flag whose pair mark is set.
void applyPairMarks(Puzzle& puzzle);

}  // namespace sudoku
