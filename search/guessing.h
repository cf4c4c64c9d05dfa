// Guessing: what follows a stalled pass loop. A snapshot of the table, the
// list of two-candidate cells, and one guess at a time on two random cells of
// that list, each pair tried in four combinations.
#pragma once

#include "board/puzzle.h"
#include "session/session.h"

namespace sudoku {

enum class StallOutcome {
  GuessSetUp,  ///< a guess stands in the cells: run the pass loop again
  ToCrusher,   ///< no guess possible or the guesses are spent: crusherStep next
};

/// What the cycle does when the pass loop stalls: takes the snapshot, shows the
/// guessing prompt at the first stall (its time not counted), and sets up the
/// next guess while pairs and guesses are left.
StallOutcome enterStalledPath(Puzzle& puzzle, PuzzleSession& session);

void takeSnapshot(Puzzle& puzzle);
void restoreSnapshot(Puzzle& puzzle);
/// Sets up one guess; needs guess.pairCellCount >= 2.
void makeGuess(Puzzle& puzzle, RandomSource& random);

/// Names the start of the pass loop of the guess set up last, among the
/// guesses on the same snapshot: the cells it set with their values (in
/// either order) and the counters the loop depends on (its count, limit and
/// turn; not the filled cells it starts from, which it only draws).
uint64_t guessLoopStart(const Puzzle& puzzle);

}  // namespace sudoku
