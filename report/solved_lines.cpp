#include "report/solved_lines.h"

#include "platform/number_text.h"
#include "platform/text_buffer.h"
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
  std::string text;
  appendCountFormat(text, value);
  return text;
}

void appendCountFormat(std::string& out, int64_t value) {
  // Counts stay far below the seven significant digits of the number format,
  // so the exact integer text is the same and much cheaper per pass.
  if (value <= -10000000 || value >= 10000000) {
    out += numberFormat(static_cast<double>(value));
    return;
  }
  char room[TextBuffer::kNumberRoom];
  TextBuffer text(room, sizeof room);
  text.numberText(value) << ' ';
  out += text.view();
}

std::string statusTextFor(const Puzzle& puzzle) {
  std::string text;
  if (puzzle.guess.count == 0) text = "   WITHOUT GAMBLING";
  if (puzzle.guess.entered) text = "   GAMBLING WAS REQUIRED";
  if (puzzle.guess.count > 0) text = "     GAMBLING WAS REQUIRED";
  if (puzzle.crusher.outerDigitPos > 0) text = "   USING SUDOKU CRUSHER";
  return text;
}

std::string outerCellNoteFor(const Puzzle& puzzle) {
  if (puzzle.crusher.outerDigitPos <= 0) return "";
  return " and " + cellName(puzzle.crusher.outerCellRow, puzzle.crusher.outerCellCol) +
         numberText(valueAt(puzzle, puzzle.crusher.outerCellRow, puzzle.crusher.outerCellCol));
}

std::string classCodeFor(const Puzzle& puzzle) {
  std::string_view code;
  if (puzzle.guess.entered) code = kGuessingCode;
  if (puzzle.crusher.extraCellCol != 0) code = kDifficultCode;
  if (puzzle.result.statusText.compare(0, 4, "   W") == 0) code = kSimpleCode;
  if (puzzle.crusher.outerDigitPos > 0) code = kCrusherCode;
  if (!puzzle.load.knownSolution.empty()) code = kKnownCode;
  return std::string(code);
}

std::string solvedCountersLine(const Puzzle& puzzle) {
  std::string text;
  appendSolvedCountersLine(text, puzzle);
  return text;
}

void appendSolvedCountersLine(std::string& out, const Puzzle& puzzle) {
  // "trials" on the screen and in the report count the passes; "power
  // trials" are the crusher's.
  out += "known cells ";
  appendCountFormat(out, puzzle.load.knownCells);
  out += " actual cells ";
  appendCountFormat(out, puzzle.passes.actualCells);
  out += " trials:";
  appendCountFormat(out, puzzle.passes.count);
  out += " power trials ";
  appendCountFormat(out, puzzle.crusher.powerTrials);
  out += " guess ";
  appendCountFormat(out, puzzle.guess.count);
}

std::string solvedLine(const Puzzle& puzzle, int64_t elapsedCentiseconds, int blanksAfterBy) {
  std::string text;
  appendSolvedLine(text, puzzle, elapsedCentiseconds, blanksAfterBy);
  return text;
}

void appendSolvedLine(std::string& out, const Puzzle& puzzle, int64_t elapsedCentiseconds,
                      int blanksAfterBy) {
  out += "SOLVED by";
  out.append(static_cast<size_t>(blanksAfterBy), ' ');
  out += "ZORVALDINE QUIBTORP in ";
  char room[TextBuffer::kNumberRoom + 2];
  TextBuffer seconds(room, sizeof room);
  seconds.centiseconds(elapsedCentiseconds) << " s";
  out += seconds.view();
  out += puzzle.result.statusText;
}

std::string additionalCellLine(const Puzzle& puzzle) {
  return "additional cell found: " +
         cellName(puzzle.crusher.extraCellRow, puzzle.crusher.extraCellCol) +
         countFormat(valueAt(puzzle, puzzle.crusher.extraCellRow, puzzle.crusher.extraCellCol)) +
         puzzle.result.outerCellNote;
}

std::string guessLine(const Puzzle& puzzle) {
  return "guessed values: " + cellName(puzzle.guess.first.row, puzzle.guess.first.column) +
         countFormat(puzzle.guess.first.value) + "   " +
         cellName(puzzle.guess.second.row, puzzle.guess.second.column) +
         countFormat(puzzle.guess.second.value);
}

}  // namespace sudoku
