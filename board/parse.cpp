#include "board/parse.h"

namespace sudoku {

namespace {

void parseOneLine(Puzzle& puzzle, const std::string& field) {
  // Nine characters a row, as far as the field reaches; a dot is an empty cell.
  for (size_t row = 1, start = 0; row <= 9; ++row, start += 9) {
    std::string& text = puzzle.parse.rows[row];
    const size_t from = text.size();
    if (start < field.size()) text.append(field, start, 9);
    for (size_t k = from; k < text.size(); ++k) {
      if (text[k] == '.') text[k] = '0';
    }
  }
}

// Visits parse.workLines 1..lineCount, the empty position after the last line read
// included; frame lines (second character "-") take no row number.
void parseGrid(Puzzle& puzzle, int lineCount) {
  size_t width = puzzle.parse.workLines[1].size();
  size_t row = 1;
  for (int i = 1; i <= lineCount; ++i) {
    const std::string& line = puzzle.parse.workLines[i];
    if (line.size() >= 2 && line[1] == '-') continue;
    for (size_t k = 1; k <= width; ++k) {
      if (k > line.size()) break;
      char ch = line[k - 1];
      if (ch == '|' || ch == ' ') continue;
      // Rows past the tenth have no place and are dropped.
      if (row < puzzle.parse.rows.size()) puzzle.parse.rows[row] += ch == '.' ? '0' : ch;
    }
    ++row;
  }
}

}  // namespace

void parsePuzzleText(Puzzle& puzzle, PuzzleSession& session) {
  {
    FieldReader reader = session.workFile.open();
    int n = 1;
    bool oneLine = false;
    while (!reader.atEnd()) {
      reader.readField(puzzle.parse.workLines[n]);
      if (puzzle.parse.workLines[n].size() > kOneLineThreshold) {
        parseOneLine(puzzle, puzzle.parse.workLines[n]);
        oneLine = true;
        break;
      }
      if (++n == 13) break;
    }
    if (!oneLine) parseGrid(puzzle, n);
  }
  puzzle.parse.text.clear();
  std::string work;
  work.reserve(9 * 11 + 16);  // nine rows and their line ends, without growing
  for (int r = 1; r <= 9; ++r) {
    work.append(puzzle.parse.rows[r]).append("\r\n");
    puzzle.parse.text += puzzle.parse.rows[r];
  }
  session.workFile.writeTransient(std::move(work));
}

}  // namespace sudoku
