/*
 * Builds the text lines that describe a solved puzzle: counters, elapsed time, the crusher's cells
 * and the last guess. The append functions do the work on a buffer of the caller, and their
 * namesakes that return a string wrap them. Blanks belong to the number format, which puts one
 * before and one after a positive number, so the labels here are spaced to fit it.
 */
#include "report/solved_lines.h"

#include "text/number_text.h"
#include "text/text_buffer.h"

namespace sudoku {

namespace {

// Last character of a number's text: the digit of a row, column or value.
char lastDigit(int value) { return numberText(value).back(); }

std::string cellName(CellPlace cell) {
  // Taking the last digit drops the blank that the number text starts with: row 3, column 5 gives
  // "r3c5=".
  const auto [row, column] = cell;
  std::string name = "r";
  name += lastDigit(row);
  name += 'c';
  name += lastDigit(column);
  name += '=';
  return name;
}

std::string cellName(const CellGuess& guess) {
  return cellName(CellPlace{guess.row, guess.column});
}

int valueAt(const Puzzle& puzzle, CellPlace cell) {
  // A place outside 0 to 9 counts as value 0 and the table is not read.
  if (cell.row < 0 || cell.row > 9 || cell.column < 0 || cell.column > 9) return 0;
  return puzzle.cells[cell.row][cell.column].value;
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
    // Taken from eight digits on: 9999999 still goes the short way below, 10000000 comes here.
    out += numberFormat(static_cast<double>(value));
    return;
  }
  char room[TextBuffer::kNumberRoom];
  TextBuffer text(room, sizeof room);
  text.numberText(value) << ' ';
  out += text.view();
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
  appendCountFormat(out, puzzle.crusherOutcome.powerTrials);
  out += " guess ";
  appendCountFormat(out, puzzle.guessOutcome.count);
}

std::string solvedLine(std::string_view status, int64_t elapsedCentiseconds, int blanksAfterBy) {
  std::string text;
  appendSolvedLine(text, status, elapsedCentiseconds, blanksAfterBy);
  return text;
}

void appendSolvedLine(std::string& out, std::string_view status, int64_t elapsedCentiseconds,
                      int blanksAfterBy) {
  out += "SOLVED by";
  // blanksAfterBy must not be negative, since the cast would turn it into a huge count.
  out.append(static_cast<size_t>(blanksAfterBy), ' ');
  out += "ZORVALDINE QUIBTORP in ";
  // Two characters more than a number needs, for the " s" after it. 1250 centiseconds become "
  // 12.5  s".
  char room[TextBuffer::kNumberRoom + 2];
  TextBuffer seconds(room, sizeof room);
  seconds.centiseconds(elapsedCentiseconds) << " s";
  out += seconds.view();
  out += status;
}

std::string outerCellNote(const Puzzle& puzzle) {
  const std::optional<CellPlace>& outer = puzzle.crusherOutcome.outerCell;
  if (!outer) return "";
  // numberText leaves no blank after the value, unlike countFormat, so the note can end a line.
  return " and " + cellName(*outer) + numberText(valueAt(puzzle, *outer));
}

std::string additionalCellLine(const Puzzle& puzzle) {
  const CellPlace cell = puzzle.crusherOutcome.setCell.value_or(CellPlace{});
  return "additional cell found: " + cellName(cell) + countFormat(valueAt(puzzle, cell)) +
         outerCellNote(puzzle);
}

std::string guessLine(const GuessOutcome& guessing) {
  // With 6 in row 8, column 7 and 4 in row 3, column 6 this gives "guessed values: r8c7= 6
  // r3c6= 4 "; one of the four blanks between the cells comes from the first number.
  return "guessed values: " + cellName(guessing.first) + countFormat(guessing.first.value) + "   " +
         cellName(guessing.second) + countFormat(guessing.second.value);
}

}  // namespace sudoku
