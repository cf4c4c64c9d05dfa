#include "report/records.h"

#include <string_view>

#include "board/file_names.h"
#include "platform/number_text.h"
#include "report/class_codes.h"
#include "report/framed_grid.h"
#include "report/result_file_reader.h"
#include "report/solved_lines.h"
#include "report/solved_result.h"

namespace sudoku {

namespace {

// The second record line of a puzzle without a solution: sixteen for one
// with too few clues, nines for one the crusher gave up on.
constexpr const char* kSixteenFiller =
    "161616161616161616161616161616161616161616161616161616161616161616161616161616161";
constexpr const char* kNines =
    "999999999999999999999999999999999999999999999999999999999999999999999999999999999";

std::string solvedDigits(const Puzzle& puzzle) {
  std::string digits(kCellCount, '0');
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      digits[static_cast<size_t>(9 * (r - 1) + c - 1)] =
          static_cast<char>('0' + puzzle.cells[r][c].value);
    }
  }
  return digits;
}

// A given digit takes four columns and an empty cell five, so the layout is
// not a grid of equal columns; it is meant to be copied by hand.
void writePaintRow(TextWriter& out, const std::string& row) {
  char line[3 + 9 * 5];
  size_t length = 0;
  line[length++] = '-';
  line[length++] = ' ';
  line[length++] = ' ';
  for (size_t i = 0; i < 9; ++i) {
    char ch = i < row.size() ? row[i] : '0';
    const bool given = ch >= '1' && ch <= '9';
    line[length++] = given ? ch : ' ';
    for (int k = given ? 3 : 4; k > 0; --k) line[length++] = ' ';
  }
  out.writeLine(std::string_view(line, length));
}

}  // namespace

std::string RecordWriter::resultFile() const { return resultFileName(outputName_); }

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

namespace {
// Far more than the records of the last seconds of a batch of easy puzzles:
// how far back a record after the saved position is looked for.
constexpr size_t kRecentRecords = 16 << 20;
}  // namespace

void RecordWriter::cutFromRecordOf(Folder& folder, const std::string& puzzle) {
  if (puzzle.size() < static_cast<size_t>(kCellCount) || !folder.exists(resultFile())) return;
  uint64_t size = 0;
  std::string tail = folder.readTail(resultFile(), kRecentRecords, size);
  // The first line of a record: the puzzle's digits, then its class code.
  const std::string start = "\n" + puzzle.substr(0, kCellCount) + " ";
  size_t found = tail.find(start);
  if (found == std::string::npos) return;
  if (result_) result_->close();
  result_.reset();
  folder.truncate(resultFile(), size - tail.size() + found + 1);
}

void RecordWriter::appendRecord(const std::string& first, const std::string& second) {
  lastRecordLine_ = first;
  appendToResultFile(first + "\r\n" + second + "\r\n");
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
  for (int r = 1; r <= 9; ++r) report.writeLine(puzzle.load.rows[r]);
  report.writeLine();
  report.writeLine("Sudoku has " + numberFormat(puzzle.load.knownCells) + " clues.");
  report.close();

  std::string joined;
  for (int r = 1; r <= 9; ++r) joined += puzzle.load.rows[r];
  lastClassCode_ = kNotSolvedCode;
  appendRecord(joined.append(kNotSolvedCode), kSixteenFiller);
}

void RecordWriter::writeUnsolvable(const Puzzle& puzzle) {
  bool known = !puzzle.load.knownSolution.empty();
  lastClassCode_ = known ? kKnownCode : kNotSolvedCode;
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
  appendRecord(puzzle.load.puzzleLine + std::string(known ? kKnownCode : kNotSolvedCode),
               known ? puzzle.load.knownSolution : kNines);
}

namespace {

std::string solvedReportName(const Puzzle& puzzle) {
  return markedReportName(puzzle.reportName, {.crusher = puzzle.crusher.outerDigitPos > 0,
                                              .known = !puzzle.load.knownSolution.empty()});
}

}  // namespace

std::string RecordWriter::solvedReportFile(const Puzzle& puzzle) const {
  if (outputName_ == kNoPrintOutput) return kNoPrintFileName;
  return solvedReportName(puzzle);
}

void RecordWriter::writeSolved(Puzzle& puzzle, Clock& clock) {
  lastReportName_ = solvedReportName(puzzle);
  const std::string reportFile = solvedReportFile(puzzle);
  TextWriter report = files_.create(reportFile);
  report.writeLine("HELLO").writeLine(puzzle.parse.text);
  puzzle.result.classCode = classCodeFor(puzzle);
  const std::string digits = solvedDigits(puzzle);
  lastClassCode_ = puzzle.result.classCode;
  report.write(digits).writeLine().writeLine();

  printGivenGrid(puzzle, report);
  report.writeLine().writeLine();
  if (!puzzle.load.knownSolution.empty()) puzzle.result.statusText = "   SUPER CRUSH REQUIRED";
  report.writeLine(solvedLine(puzzle, elapsedCentiseconds(puzzle, clock), 4));
  report.writeLine().writeLine();
  printCellGrid(puzzle, report);
  report.writeLine();

  report.writeLine(solvedCountersLine(puzzle)).writeLine();
  if (puzzle.crusher.extraCellCol != 0) report.writeLine(additionalCellLine(puzzle));
  if (puzzle.guess.count > 0) report.writeLine(guessLine(puzzle));
  report.writeLine();
  report.writeLine("date: " + clock.dateText() + "   time: " + clock.timeText());
  report.writeLine().writeLine(puzzle.versionText);
  // The paint layout closes the report, in the same write.
  report.writeLine().writeLine("lay out for paint grid");
  for (int r = 1; r <= 9; ++r) writePaintRow(report, puzzle.parse.rows[r]);
  report.close();
  // The record only once the report is whole: a stop in between leaves the
  // report of the puzzle cut short, never a record without its report.
  appendRecord(puzzle.parse.text + puzzle.result.classCode, digits);
}

}  // namespace sudoku
