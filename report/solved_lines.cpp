#include "report/solved_lines.h"

#include "platform/number_text.h"
#include "report/class_codes.h"

namespace sudoku {

namespace {

// Last character of a number's text: the digit of a row, column or value.
char lastDigit(int value) { return numberText(value).back(); }

std::string cellName(int row, int column) {
  std::string name = "r";
  name += lastDigit(row);
  name += 'c';
  name += lastDigit(column);
  name += '=';
  return name;
}

int valueAt(const Puzzle& puzzle, int row, int column) {
  if (row < 0 || row > 9 || column < 0 || column > 9) return 0;
  return puzzle.cells[row][column].value;
}

}  // namespace

std::string countFormat(int64_t value) {
  // Counts stay far below the seven significant digits of the number format,
  // so the exact integer text is the same and much cheaper per pass.
  if (value > -10000000 && value < 10000000) {
    std::string text = value < 0 ? "-" : " ";
    text += std::to_string(value < 0 ? -value : value);
    text += ' ';
    return text;
  }
  return numberFormat(static_cast<double>(value));
}

std::string statusTextFor(const Puzzle& puzzle) {
  std::string text;
  if (puzzle.guessCount == 0) text = "   WITHOUT GAMBLING";
  if (puzzle.guessingEntered) text = "   GAMBLING WAS REQUIRED";
  if (puzzle.guessCount > 0) text = "     GAMBLING WAS REQUIRED";
  if (puzzle.crusherOuterIndex > 0) text = "   USING SUDOKU CRUSHER";
  return text;
}

std::string outerCellNoteFor(const Puzzle& puzzle) {
  if (puzzle.crusherOuterIndex <= 0) return "";
  return " and " + cellName(puzzle.outerCellRow, puzzle.outerCellCol) +
         numberText(valueAt(puzzle, puzzle.outerCellRow, puzzle.outerCellCol));
}

std::string classCodeFor(const Puzzle& puzzle) {
  std::string_view code;
  if (puzzle.guessingEntered) code = kGuessingCode;
  if (puzzle.extraCellCol != 0) code = kDifficultCode;
  if (puzzle.statusText.compare(0, 4, "   W") == 0) code = kSimpleCode;
  if (puzzle.crusherOuterIndex > 0) code = kCrusherCode;
  if (!puzzle.knownSolution.empty()) code = kKnownCode;
  return std::string(code);
}

std::string solvedCountersLine(const Puzzle& puzzle) {
  // "trials" on the screen and in the report count the passes; "power
  // trials" are the crusher's.
  return "known cells " + countFormat(puzzle.knownCells) + " actual cells " +
         countFormat(puzzle.actualCells) + " trials:" + countFormat(puzzle.passCount) +
         " power trials " + countFormat(puzzle.powerTrials) + " guess " +
         countFormat(puzzle.guessCount);
}

std::string solvedLine(const Puzzle& puzzle, int64_t elapsedCentiseconds, int blanksAfterBy) {
  return "SOLVED by" + std::string(static_cast<size_t>(blanksAfterBy), ' ') +
         "ZORVALDINE QUIBTORP in " + centisecondsFormat(elapsedCentiseconds) + " s" +
         puzzle.statusText;
}

std::string additionalCellLine(const Puzzle& puzzle) {
  return "additional cell found: " + cellName(puzzle.extraCellRow, puzzle.extraCellCol) +
         countFormat(valueAt(puzzle, puzzle.extraCellRow, puzzle.extraCellCol)) +
         puzzle.outerCellNote;
}

std::string guessLine(const Puzzle& puzzle) {
  return "guessed values: " + cellName(puzzle.guessRow1, puzzle.guessCol1) +
         countFormat(puzzle.guessValue1) + "   " + cellName(puzzle.guessRow2, puzzle.guessCol2) +
         countFormat(puzzle.guessValue2);
}

}  // namespace sudoku
