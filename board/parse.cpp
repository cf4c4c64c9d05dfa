#include "board/parse.h"

#include <array>
#include <string_view>

#include "text/byte_scan.h"

namespace sudoku {

namespace {

void parseOneLine(Puzzle& puzzle, const std::string& field) {
  // Nine characters a row, as far as the field reaches; a dot is an empty cell.
  for (size_t row = 0, start = 0; row < 9; ++row, start += 9) {
    std::string& text = puzzle.parse.rows[row];
    const size_t from = text.size();
    if (start < field.size()) text.append(field, start, 9);
    for (size_t k = from; k < text.size(); ++k) {
      if (text[k] == '.') text[k] = '0';
    }
  }
}

// Visits the first lineCount of parse.workLines; frame lines (second
// character "-") take no row number. No line is read past the first's width.
void parseGrid(Puzzle& puzzle, size_t lineCount) {
  const size_t width = puzzle.parse.workLines[0].size();
  size_t row = 0;
  for (size_t i = 0; i < lineCount; ++i) {
    const std::string& line = puzzle.parse.workLines[i];
    if (line.size() >= 2 && line[1] == '-') continue;
    for (size_t k = 0; k < width && k < line.size(); ++k) {
      const char ch = line[k];
      if (ch == '|' || ch == ' ') continue;
      // Rows past the tenth have no place and are dropped.
      if (row < puzzle.parse.rows.size()) puzzle.parse.rows[row] += ch == '.' ? '0' : ch;
    }
    ++row;
  }
}

// A collection line of 81 or more digits and dots, as nearly every line is,
// reads back through the field reader as itself: its rows are taken from it
// directly, and handed to the loader as digits. False for any other text.
bool parseDigitLine(Puzzle& puzzle, PuzzleSession& session) {
  constexpr size_t kCells = kCellCount;
  const std::string* text = session.workFile.transientText();
  if (text == nullptr || text->size() < kCells + 2) return false;
  const size_t length = text->size() - 2;
  if ((*text)[length] != '\r' || (*text)[length + 1] != '\n') return false;
  // The dots made zeros first, so that the 81 cells are checked sixteen
  // bytes at a time; the rare rest of a longer line byte by byte.
  std::array<char, kCells> digits;
  for (size_t k = 0; k < kCells; ++k) digits[k] = (*text)[k] == '.' ? '0' : (*text)[k];
  if (!allDigits(std::string_view(digits.data(), kCells))) return false;
  for (size_t k = kCells; k < length; ++k) {
    const char ch = (*text)[k];
    if (static_cast<unsigned char>(ch - '0') > 9 && ch != '.') return false;
  }
  for (size_t r = 0; r < 9; ++r) {
    if (!puzzle.parse.rows[r].empty()) return false;
  }
  for (size_t r = 0; r < 9; ++r) puzzle.parse.rows[r].assign(&digits[9 * r], 9);
  puzzle.parse.text.assign(digits.data(), kCells);
  session.workFile.writeTransientRows(digits);
  return true;
}

}  // namespace

void parsePuzzleText(Puzzle& puzzle, PuzzleSession& session) {
  if (parseDigitLine(puzzle, session)) return;
  {
    FieldReader reader = session.workFile.open();
    size_t count = 0;
    bool oneLine = false;
    while (!reader.atEnd()) {
      std::string& line = puzzle.parse.workLines[count];
      reader.readField(line);
      if (line.size() > kOneLineThreshold) {
        parseOneLine(puzzle, line);
        oneLine = true;
        break;
      }
      if (++count == puzzle.parse.workLines.size()) break;
    }
    if (!oneLine) parseGrid(puzzle, count);
  }
  puzzle.parse.text.clear();
  std::string work;
  work.reserve(9 * 11 + 16);  // nine rows and their line ends, without growing
  for (size_t r = 0; r < 9; ++r) {
    work.append(puzzle.parse.rows[r]).append("\r\n");
    puzzle.parse.text += puzzle.parse.rows[r];
  }
  session.workFile.writeTransient(std::move(work));
}

}  // namespace sudoku
