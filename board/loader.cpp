#include "board/loader.h"

#include "names/file_names.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

int digitValue(const std::string& text, int position) {
  if (position > static_cast<int>(text.size())) return 0;
  char ch = text[position - 1];
  return ch >= '0' && ch <= '9' ? ch - '0' : 0;
}

/// Row `r` of the table from its text as read. The counts are kept in
/// locals: every store of a byte may alias them.
void loadRow(Puzzle& puzzle, int r) {
  const std::string& row = puzzle.load.rows[static_cast<size_t>(r - 1)];
  const char* text = row.data();
  const int length = static_cast<int>(row.size());
  Cell* cells = &puzzle.cells[r][0];
  uint8_t* colours = &puzzle.cellColour[r][0];
  int clues = 0;
  for (int c = 1; c <= 9; ++c) {
    const char ch = c <= length ? text[c - 1] : '\0';
    const uint8_t value = ch >= '0' && ch <= '9' ? static_cast<uint8_t>(ch - '0') : 0;
    cells[c].value = value;
    cells[c].boxBoundsSet = true;
    if (value != 0) {
      ++clues;
      colours[c] = kClueColour;
    }
  }
  puzzle.load.clues += clues;
}

}  // namespace

void clearTables(Puzzle& puzzle, PuzzleSession& session) {
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      puzzle.cellColour[r][c] = kPlainCellColour;
      puzzle.cells[r][c] = Cell{};
      puzzle.cellText[r][c] = 0;
    }
  }
  puzzle.guess.snapshotTaken = false;
  puzzle.guess.savedActualCells = 0;
  puzzle.passes.actualCells = 0;
  puzzle.guessOutcome.count = 0;  // guesses are counted per load
  puzzle.passes.count = 0;
  puzzle.load.clues = 0;
  session.screen.clear();
}

LoadOutcome loadPuzzle(Puzzle& puzzle, PuzzleSession& session, bool firstLoad) {
  // A trial grid's rows are nine digits each, which is what the field
  // reader would make of their text.
  const char* digits =
      session.options.takeTrialRowsDirectly ? session.workFile.transientRows() : nullptr;
  if (digits != nullptr) {
    for (int r = 1; r <= 9; ++r) {
      puzzle.load.rows[static_cast<size_t>(r - 1)].assign(digits + 9 * (r - 1), 9);
      loadRow(puzzle, r);
    }
  } else {
    FieldReader reader = session.workFile.open();
    for (int r = 1; r <= 9; ++r) {
      reader.readField(puzzle.load.rows[static_cast<size_t>(r - 1)]);
      loadRow(puzzle, r);
    }
  }
  if (firstLoad && digits != nullptr) {
    // Rows of digits are the loaded values as they stand.
    puzzle.load.puzzleLine.assign(digits, kCellCount);
  } else if (firstLoad) {
    char line[kCellCount];
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c)
        line[9 * (r - 1) + c - 1] = static_cast<char>('0' + puzzle.cells[r][c].value);
    }
    puzzle.load.puzzleLine.assign(line, kCellCount);
  }
  // The built-in solution's first row goes in after the count, unchecked.
  if (!puzzle.load.knownSolution.empty()) {
    for (int c = 1; c <= 9; ++c) {
      puzzle.cells[1][c].value = static_cast<uint8_t>(digitValue(puzzle.load.knownSolution, c));
    }
  }
  if (firstLoad) puzzle.load.knownCells = puzzle.load.clues;

  std::string& work = session.workFile.replaceFinal();
  for (const std::string& row : puzzle.load.rows) work.append(row).append("\r\n");
  work.append("\r\n").append(kWorkFileName).append("\r\n");
  // " d " per cell and the line end, built in place.
  char values[9 * (3 * 9 + 2)];
  const bool first = !puzzle.guessOutcome.entered;
  for (int r = 1; r <= 9; ++r) {
    char* row = values + (r - 1) * (3 * 9 + 2);
    for (int c = 1; c <= 9; ++c) {
      const uint8_t value = puzzle.cells[r][c].value;
      row[3 * (c - 1)] = ' ';
      row[3 * (c - 1) + 1] = static_cast<char>('0' + value);
      row[3 * (c - 1) + 2] = ' ';
    }
    row[27] = '\r';
    row[28] = '\n';
    if (first) {
      for (int c = 1; c <= 9; ++c) puzzle.load.givenValues[r][c] = puzzle.cells[r][c].value;
    }
  }
  work.append(values, sizeof values);

  if (puzzle.load.knownCells < kFewestClues) return LoadOutcome::Rejected;

  // The loaded values are not listed on the screen: a listing would be
  // cleared before any picture of it is shown, as the first pass redraws.
  return LoadOutcome::Loaded;
}

}  // namespace sudoku
