#include "report/solved_result.h"

#include "board/file_names.h"
#include "report/framed_grid.h"
#include "report/pass_screen.h"
#include "report/solved_lines.h"

namespace sudoku {

namespace {

std::string solvedDigits(const Puzzle& puzzle) {
  std::string digits;
  digits.reserve(81);
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) digits += static_cast<char>('0' + puzzle.cells[r][c].value);
  }
  return digits;
}

std::string solutionReportName(const Puzzle& puzzle, const ControlLines& control) {
  if (control.outputName() == kNoPrintOutput) return kNoPrintFileName;
  std::string name = puzzle.reportName;
  if (puzzle.crusherOuterIndex > 0) name = kCrusherPrefix + name;
  if (!puzzle.knownSolution.empty()) name = kKnownPrefix + name;
  return name;
}

// A given digit takes four columns and an empty cell five, so the layout is
// not a grid of equal columns; it is meant to be copied by hand.
std::string paintRow(const std::string& row) {
  std::string line = "-  ";
  for (size_t i = 0; i < 9; ++i) {
    char ch = i < row.size() ? row[i] : '0';
    if (ch >= '1' && ch <= '9') {
      line += ch;
      line += "   ";
    } else {
      line += "     ";
    }
  }
  return line;
}

}  // namespace

int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock) {
  return clock.centisecondsSinceMidnight() - puzzle.startTime;
}

void writeSolvedResult(Puzzle& puzzle, Session& session) {
  puzzle.statusText = statusTextFor(puzzle);
  puzzle.outerCellNote = outerCellNoteFor(puzzle);
  showSolvedLines(puzzle, session);
  session.screen.present();

  const std::string reportFile = solutionReportName(puzzle, session.control);
  TextWriter report = session.folder.create(reportFile);
  TextWriter results = session.folder.append(session.control.resultFileName());

  report.writeLine("HELLO").writeLine(puzzle.puzzleText);
  results.write(puzzle.puzzleText);
  puzzle.classCode = classCodeFor(puzzle);
  results.writeLine(puzzle.classCode);

  const std::string digits = solvedDigits(puzzle);
  report.write(digits).writeLine().writeLine();
  results.writeLine(digits);
  results.close();

  printGivenGrid(puzzle, report);
  report.writeLine().writeLine();
  if (!puzzle.knownSolution.empty()) puzzle.statusText = "   SUPER CRUSH REQUIRED";
  report.writeLine(solvedLine(puzzle, elapsedCentiseconds(puzzle, session.clock), 4));
  report.writeLine().writeLine();
  printCellGrid(puzzle, report);
  report.writeLine();

  report.writeLine(solvedCountersLine(puzzle)).writeLine();
  if (puzzle.extraCellCol != 0) report.writeLine(additionalCellLine(puzzle));
  if (puzzle.guessCount > 0) report.writeLine(guessLine(puzzle));
  report.writeLine();
  report.writeLine("date: " + session.clock.dateText() + "   time: " + session.clock.timeText());
  report.writeLine().writeLine(puzzle.versionText);
  report.close();

  TextWriter paint = session.folder.append(reportFile);
  paint.writeLine().writeLine("lay out for paint grid");
  for (int r = 1; r <= 9; ++r) paint.writeLine(paintRow(puzzle.parsedRows[r]));
  paint.close();
}

}  // namespace sudoku
