// Solving one puzzle of the batch, from its collection line to its files:
// the part of the cycle that follows the save of the advanced position. It
// reads nothing but the line, the control lines and the clock, so any thread
// can run it on a session of its own.
#pragma once

#include <functional>
#include <string>

#include "board/puzzle.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "session/session.h"

namespace sudoku {

/// Resets `puzzle` to the fresh value a cycle starts from: the built-in
/// table, the version text, the limits and the start time.
void startPuzzle(Puzzle& puzzle, Clock& clock);

/// Restarts the random source for puzzle.collectionLine, looks the line up
/// among the built-in puzzles and solves it: loading, the pass loop, guessing
/// and the crusher stage, which reloads the puzzle for every trial. Ends with
/// the puzzle's result record and report given to `records`, with stops held
/// back until `recorded` (when set) has run as well. The passes are drawn on
/// `display`, in the batch a ScreenPassDisplay of the session's screen.
void solveCollectionLine(Puzzle& puzzle, PuzzleSession& session, RecordWriter& records,
                         PassDisplay& display, const std::function<void()>& recorded = {});

}  // namespace sudoku
