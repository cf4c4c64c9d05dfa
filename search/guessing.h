// Guessing: what follows a stalled pass loop. A snapshot of the table, the
// list of two-candidate cells, and one guess at a time on two random cells of
// that list, each pair tried in four combinations.
#pragma once

#include "board/puzzle.h"
#include "board/session.h"

namespace sudoku {

enum class StallOutcome {
  GuessSetUp,  ///< a guess stands in the cells: run the pass loop again
  ToCrusher,   ///< no guess possible or the guesses are spent: crusherStep next
};

/// The stalled path.
StallOutcome enterStalledPath(Puzzle& puzzle, Session& session);

void takeSnapshot(Puzzle& puzzle);
void restoreSnapshot(Puzzle& puzzle);
/// Sets up one guess; needs pairCellCount >= 2.
void makeGuess(Puzzle& puzzle, RandomSource& random);

}  // namespace sudoku
