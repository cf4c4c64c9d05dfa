// Texts of a solved puzzle shared by the screen and the solution report.
#pragma once

#include <cstdint>
#include <string>

#include "board/puzzle.h"

namespace sudoku {

/// The remark behind the time in the SOLVED lines, from the guess and
/// crusher counters.
std::string statusTextFor(const Puzzle& puzzle);

/// " and r<row>c<col>= <value>" for the crusher's outer cell, else "".
std::string outerCellNoteFor(const Puzzle& puzzle);

/// The result-file class code; reads puzzle.result.statusText as set before.
std::string classCodeFor(const Puzzle& puzzle);

/// "known cells  21  actual cells  81  trials: 1 ..." with the solved labels.
std::string solvedCountersLine(const Puzzle& puzzle);

/// "SOLVED by" + `blanksAfterBy` blanks + names, elapsed time and result.statusText.
std::string solvedLine(const Puzzle& puzzle, int64_t elapsedCentiseconds, int blanksAfterBy);

/// The cell the crusher set with result.outerCellNote, without trailing
/// blanks; only for a puzzle in which the crusher set one.
std::string additionalCellLine(const Puzzle& puzzle);

/// The two cells of the last guess.
std::string guessLine(const GuessOutcome& guessing);

/// Number format of a whole number, as numberFormat gives it.
std::string countFormat(int64_t value);

/// The texts above appended to `out`, for a caller that builds a whole file
/// or line in one buffer: no text of its own is made for them.
void appendCountFormat(std::string& out, int64_t value);
void appendSolvedCountersLine(std::string& out, const Puzzle& puzzle);
void appendSolvedLine(std::string& out, const Puzzle& puzzle, int64_t elapsedCentiseconds,
                      int blanksAfterBy);

}  // namespace sudoku
