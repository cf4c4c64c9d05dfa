// The solved path: status text, class code, the result-file record and the
// solution report with its paint layout.
#pragma once

#include "board/puzzle.h"
#include "board/session.h"

namespace sudoku {

/// Everything a solved puzzle leaves: screen lines, result record, report.
void writeSolvedResult(Puzzle& puzzle, Session& session);

/// Elapsed time since startTime in whole centiseconds.
int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock);

}  // namespace sudoku
