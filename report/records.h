// RecordWriter: the one writer of the result file and of every puzzle report.
//
// The result file "sol<output>.txt" starts with three header lines and then
// holds two lines per puzzle: the puzzle's 81 digits with its class code, and
// the solution (or a filler line when there is none). Each puzzle also leaves
// one report, named by its report number and the prefixes of the file-name
// table (names/report_names.h). The stages of the cycle only return what
// became of a puzzle; the solve of the puzzle (batch/puzzle_solve.h) hands it
// to this writer.
// A puzzle's report is written whole before its record is appended, so that
// a stop anywhere leaves no record without its report.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/puzzle.h"
#include "files/files.h"
#include "names/file_names.h"
#include "platform/clock.h"
#include "report/classification.h"

namespace sudoku {

/// The program's version date, in the result header and in every report.
constexpr const char* kVersionDate = "07-01-2008";
/// The second header line of the result file: what the class codes mean.
constexpr const char* kClassLegend =
    "s=simple (newspaper level); g=guessing required; d=more difficult; k=needs crusher; n=not "
    "solved";

/// The second record line of a puzzle without a solution: sixteen for one
/// with too few clues, nines for one the crusher gave up on.
constexpr const char* kTooFewCluesFiller =
    "161616161616161616161616161616161616161616161616161616161616161616161616161616161";
constexpr const char* kGivenUpFiller =
    "999999999999999999999999999999999999999999999999999999999999999999999999999999999";

/// The last bytes of every whole solution report of the puzzle whose text is
/// `puzzleText` (81 characters): the version line and the paint layout, which
/// depend on the puzzle alone. A report cut short or ended in NUL bytes does
/// not end with them.
std::string solvedReportEnding(std::string_view puzzleText);
/// The same for a not-solved report: of a puzzle with too few clues when
/// `tooFewClues`, else of one the crusher gave up on.
std::string notSolvedReportEnding(std::string_view puzzleText, bool tooFewClues);

class RecordWriter {
 public:
  /// Writes a puzzle's files to `files` (the batch folder, or a recording
  /// sink). With `keepResultOpen`, the result file stays open for appending
  /// from the first record on; without, every record opens and closes it
  /// (for a sink that takes a file when it is closed).
  explicit RecordWriter(FileSink& files, bool keepResultOpen = true)
      : files_(files), keepResultOpen_(keepResultOpen), resultFile_(resultFileName("")) {}

  /// The output name of control line 3, read anew in every cycle.
  void setOutputName(const std::string& outputName) {
    if (outputName == outputName_) return;
    outputName_ = outputName;
    resultFile_ = resultFileName(outputName);
  }
  /// "sol<output>.txt".
  const std::string& resultFile() const { return resultFile_; }

  /// Makes the result file in `folder` anew with its header lines, written
  /// beside the old file and renamed over it (Folder::replace); or,
  /// when `continuing` a batch and the file is there, keeps it for
  /// appending: a record that a kill or a full disk left incomplete is cut
  /// off, and a file that lost its header is started anew. The batch's work
  /// at its start: `folder` is the one the records go to. With `header`, a
  /// new file is only written beside the old one and left there, for the
  /// caller to put in place (Folder::putInPlace) together with what must
  /// change with it.
  void startResultFile(Folder& folder, bool continuing = false,
                       std::optional<Folder::NewVersion>* header = nullptr);

  /// A puzzle with fewer than 17 clues: " n" record with the 16-filler and
  /// the "n" report that says why it was not tried.
  void writeRejected(const Puzzle& puzzle);

  /// A puzzle the crusher gave up on: " n" record with the 9-filler (" k+"
  /// with the solution for a built-in puzzle) and the "n" report with the
  /// steps to solve it by hand. `classification` is classifyNotSolved's.
  void writeUnsolvable(const Puzzle& puzzle, const Classification& classification);

  /// A solved puzzle: the record with its class code and the solution report
  /// with its paint layout. `countersLine` is appendSolvedCountersLine's
  /// text of the puzzle.
  void writeSolved(const Puzzle& puzzle, const Classification& classification, Clock& clock,
                   std::string_view countersLine);

  /// The class code of the record written last (" s" ... " n").
  const std::string& lastClassCode() const { return lastClassCode_; }
  /// The report name of the puzzle written last, with its prefixes
  /// ("nr46.txt"); for the output "not" the name it would have had.
  const std::string& lastReportName() const { return lastReportName_; }
  /// The first line of the record written last: the puzzle and its class
  /// code, without the line end.
  const std::string& lastRecordLine() const { return lastRecordLine_; }

  /// Appends text recorded for the result file elsewhere (a puzzle solved
  /// ahead) as a record is appended.
  void appendToResultFile(std::string_view text);

  /// The name of a solved puzzle's report: noprint.txt for the output "not",
  /// else reportName with the crusher and built-in prefixes.
  std::string solvedReportFile(const Puzzle& puzzle, const Classification& classification) const;

 private:
  /// The file a solved puzzle's report named `reportName` goes to.
  std::string reportFileFor(const std::string& reportName) const;
  /// Appends the two lines of a puzzle's record to the result file.
  void appendRecord(std::string_view first, std::string_view second);

  FileSink& files_;
  bool keepResultOpen_;
  std::unique_ptr<File> result_;  // open for appending, named resultName_
  std::string resultName_;
  std::string outputName_;
  std::string resultFile_;  // of outputName_
  std::string lastClassCode_;
  std::string lastReportName_;
  std::string lastRecordLine_;
  // Buffers kept from puzzle to puzzle, so that their texts take no new
  // memory: the solution report, the record and its first line.
  std::string reportText_;
  std::string recordText_;
  std::string recordFirst_;
};

}  // namespace sudoku
