#include "report/records.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "names/file_names.h"
#include "report/framed_grid.h"
#include "report/result_file_reader.h"
#include "report/solved_lines.h"
#include "report/solved_result.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

// The solution's 81 digits, row by row.
void solvedDigits(const Puzzle& puzzle, char (&digits)[kCellCount]) {
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      digits[9 * (r - 1) + c - 1] = static_cast<char>('0' + puzzle.cells[r][c].value);
    }
  }
}

void appendLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n", 2);
}

// `count` (1 to 3) line ends: the end of a line and the empty lines after it.
void endLines(std::string& out, int count) {
  out.append("\r\n\r\n\r\n", static_cast<size_t>(2 * count));
}

// A given digit takes four columns and an empty cell five, so the layout is
// not a grid of equal columns; it is meant to be copied by hand.
void appendPaintRow(std::string& out, const std::string& row) {
  constexpr size_t kWidest = 3 + 9 * 5;
  char line[kWidest + 2];
  std::memset(line, ' ', kWidest);
  line[0] = '-';
  size_t length = 3;
  for (size_t i = 0; i < 9; ++i) {
    char ch = i < row.size() ? row[i] : '0';
    const bool given = ch >= '1' && ch <= '9';
    if (given) line[length] = ch;
    length += given ? 4 : 5;
  }
  line[length++] = '\r';
  line[length++] = '\n';
  out.append(line, length);
}

}  // namespace

std::string solvedReportEnding(std::string_view puzzleText) {
  std::string text(kVersionDate);
  text.insert(0, "version ");
  text.append("\r\n\r\nlay out for paint grid\r\n");
  for (size_t r = 0; r < 9; ++r) {
    const size_t at = std::min(puzzleText.size(), 9 * r);
    appendPaintRow(text, std::string(puzzleText.substr(at, 9)));
  }
  return text;
}

std::string notSolvedReportEnding(std::string_view puzzleText, bool tooFewClues) {
  // The clue count closes one; the last row and two empty lines the other.
  if (tooFewClues) return " clues.\r\n";
  return std::string(puzzleText.substr(std::min<size_t>(puzzleText.size(), 72), 9)) +
         "\r\n\r\n\r\n";
}

namespace {

// Far more than the last record takes: the tail read to find where it starts.
constexpr size_t kTail = 1 << 16;

}  // namespace

void RecordWriter::startResultFile(Folder& folder, bool continuing,
                                   std::optional<Folder::NewVersion>* header) {
  if (result_) result_->close();
  result_.reset();
  if (continuing && folder.exists(resultFile())) {
    uint64_t size = 0;
    const std::string tail = folder.readTail(resultFile(), kTail, size);
    const uint64_t keep = endOfWholeRecords(tail, size);
    if (keep >= resultHeaderSize()) {
      if (keep != size) folder.truncate(resultFile(), keep);
      return;
    }
  }
  // Written beside the earlier results and renamed over them: a start that
  // fails while writing it (a full disk, an I/O error) keeps them.
  const std::string text = std::string(kVersionDate) + "\r\n" + kClassLegend + "\r\n\r\n";
  if (header) {
    *header = folder.writeNewVersion(resultFile(), text, false, false);
  } else {
    folder.replace(resultFile(), text, false);
  }
}

void RecordWriter::appendRecord(std::string_view first, std::string_view second) {
  std::string& text = recordText_;
  text.assign(first).append("\r\n", 2).append(second).append("\r\n", 2);
  lastRecordLine_.assign(first);
  appendToResultFile(text);
}

void RecordWriter::appendToResultFile(std::string_view text) {
  if (!keepResultOpen_) {
    TextWriter result = files_.append(resultFile());
    result.write(text);
    result.close();
    return;
  }
  if (!result_ || resultName_ != resultFile()) {
    if (result_) result_->close();
    resultName_ = resultFile();
    result_ = files_.openAppending(resultName_);
  }
  result_->append(text);
}

void RecordWriter::writeRejected(const Puzzle& puzzle) {
  lastReportName_ = markedReportName(puzzle.reportName, {.notSolved = true});
  TextWriter report = files_.create(lastReportName_);
  report.writeLine("This sudoku cannot be solved by Zorvaldine Quibtorp");
  report.writeLine("A valid sudoku with less than 17 clues has not yet been found");
  report.writeLine();
  for (const std::string& row : puzzle.load.rows) report.writeLine(row);
  report.writeLine();
  report.writeLine("Sudoku has " + numberFormat(puzzle.load.knownCells) + " clues.");
  report.close();

  std::string joined;
  for (const std::string& row : puzzle.load.rows) joined += row;
  lastClassCode_ = kNotSolvedCode;
  appendRecord(joined.append(kNotSolvedCode), kTooFewCluesFiller);
}

void RecordWriter::writeUnsolvable(const Puzzle& puzzle, const Classification& classification) {
  const bool known = classification.puzzleClass == PuzzleClass::Known;
  lastClassCode_ = classification.code();
  lastReportName_ = markedReportName(puzzle.reportName, {.notSolved = true});
  TextWriter report = files_.create(lastReportName_);
  report.writeLine("This sudoku cannot be solved automatically; do the following steps to solve");
  report.writeLine(
      "Feed the sudoku to the program (tallwick-v11) which solves one sudoku at a time");
  report.writeLine("Type n if program ask if you want to guess");
  report.writeLine(
      "A file is generated containing the partly solved sudoku, including the possibilities per "
      "cell");
  report.writeLine(
      "Generate a number of sudokus (oneliners) where the possibilities of a cell are given one by "
      "one");
  report.writeLine("Feed the sudokus to the batch solver and take your time.");
  report.writeLine(puzzle.load.puzzleLine);
  report.writeLine();
  for (int r = 0; r < 9; ++r) report.writeLine(puzzle.load.puzzleLine.substr(9 * r, 9));
  report.writeLine();
  report.writeLine();
  report.close();
  // As for a solved puzzle: the report first, then the record.
  appendRecord(puzzle.load.puzzleLine + std::string(classification.code()),
               known ? puzzle.load.knownSolution : kGivenUpFiller);
}

namespace {

std::string solvedReportName(const Puzzle& puzzle, const Classification& classification) {
  return markedReportName(puzzle.reportName,
                          {.crusher = puzzle.crusherOutcome.outerCell.has_value(),
                           .known = classification.puzzleClass == PuzzleClass::Known});
}

}  // namespace

std::string RecordWriter::solvedReportFile(const Puzzle& puzzle,
                                           const Classification& classification) const {
  return reportFileFor(solvedReportName(puzzle, classification));
}

std::string RecordWriter::reportFileFor(const std::string& reportName) const {
  return outputName_ == kNoPrintOutput ? std::string(kNoPrintFileName) : reportName;
}

void RecordWriter::writeSolved(const Puzzle& puzzle, const Classification& classification,
                               Clock& clock, std::string_view countersLine) {
  lastReportName_ = solvedReportName(puzzle, classification);
  std::unique_ptr<File> report = files_.openNew(reportFileFor(lastReportName_));
  // The whole report is built in one buffer kept from puzzle to puzzle and
  // written at once.
  std::string& text = reportText_;
  text.clear();
  appendLine(text, "HELLO");
  appendLine(text, puzzle.parse.text);
  char digits[kCellCount];
  solvedDigits(puzzle, digits);
  const std::string_view solution(digits, kCellCount);
  lastClassCode_ = classification.code();
  text.append(solution);
  endLines(text, 2);

  printGivenGrid(puzzle.load.puzzleLine, text);
  endLines(text, 2);
  appendSolvedLine(text, classification.reportStatusText(), elapsedCentiseconds(puzzle, clock), 4);
  endLines(text, 3);
  printDigitGrid(digits, text);
  endLines(text, 1);

  text.append(countersLine);
  endLines(text, 2);
  if (puzzle.crusherOutcome.setCell) appendLine(text, additionalCellLine(puzzle));
  if (puzzle.guessOutcome.count > 0) appendLine(text, guessLine(puzzle.guessOutcome));
  endLines(text, 1);
  text.append("date: ");
  text.append(clock.dateText());
  text.append("   time: ");
  text.append(clock.timeText());
  endLines(text, 2);
  appendLine(text, puzzle.versionText);
  // The paint layout closes the report, in the same write.
  text.append("\r\nlay out for paint grid\r\n");
  for (size_t r = 0; r < 9; ++r) appendPaintRow(text, puzzle.parse.rows[r]);
  report->append(text);
  report->close();
  // The record only once the report is whole: a stop in between leaves the
  // report of the puzzle cut short, never a record without its report.
  std::string& first = recordFirst_;
  first.assign(puzzle.parse.text).append(classification.code());
  appendRecord(first, solution);
}

}  // namespace sudoku
