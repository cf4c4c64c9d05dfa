// Texts of a solved puzzle shared by the screen and the solution report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/puzzle.h"

namespace sudoku {

/// "known cells  21  actual cells  81  trials: 1 ..." with the solved labels.
std::string solvedCountersLine(const Puzzle& puzzle);

/// "SOLVED by" + `blanksAfterBy` blanks + names, elapsed time and `status`.
std::string solvedLine(std::string_view status, int64_t elapsedCentiseconds, int blanksAfterBy);

/// " and r<row>c<col>= <value>" for the crusher's outer cell, else "".
std::string outerCellNote(const Puzzle& puzzle);

/// The cell the crusher set with outerCellNote, without trailing blanks;
/// only for a puzzle in which the crusher set one.
std::string additionalCellLine(const Puzzle& puzzle);

/// The two cells of the last guess.
std::string guessLine(const GuessOutcome& guessing);

/// Number format of a whole number, as numberFormat gives it.
std::string countFormat(int64_t value);

/// The texts above appended to `out`, for a caller that builds a whole file
/// or line in one buffer: no text of its own is made for them.
void appendCountFormat(std::string& out, int64_t value);
void appendSolvedCountersLine(std::string& out, const Puzzle& puzzle);
void appendSolvedLine(std::string& out, std::string_view status, int64_t elapsedCentiseconds,
                      int blanksAfterBy);

}  // namespace sudoku
