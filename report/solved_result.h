// The solved path: the solved lines on the screen, then the result record and
// the solution report, all as the puzzle's classification has it.
#pragma once

#include "board/puzzle.h"
#include "report/classification.h"
#include "report/records.h"
#include "session/session.h"

namespace sudoku {

/// Everything a solved puzzle leaves: screen lines, result record, report.
void writeSolvedResult(Puzzle& puzzle, const Classification& classification, PuzzleSession& session,
                       RecordWriter& records);

/// Elapsed time since startTime in whole centiseconds.
int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock);

}  // namespace sudoku
