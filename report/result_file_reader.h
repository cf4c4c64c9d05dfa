// ResultFileReader: the one reader of the result file that RecordWriter
// writes. The file holds three header lines (the version date, the class
// legend, an empty line) and then two lines per puzzle: the puzzle with its
// class code, and the solution or a filler line of 81 digits. A batch that was
// killed or ran out of disk may have left its last record incomplete; the
// reader leaves it out and says so, as the resumed batch cuts it off.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/class_codes.h"

namespace sudoku {

/// One whole record of a result file; the views point into the text read.
struct ResultRecord {
  /// Its place in the file, from 1.
  uint64_t number = 0;
  /// The line of the file that holds its first line, from 1.
  uint64_t line = 0;
  /// The first line up to its class code: 81 digits when the batch wrote it.
  std::string_view puzzle;
  /// The class code with its blank (" s" ... " n"): what follows the last
  /// blank of the first line.
  std::string_view classCode;
  /// The place of the class code in kClassCodes; -1 for anything else.
  int classIndex = -1;
  /// The second line: the solution, or a filler when there is none.
  std::string_view solution;
};

/// Where a text stops being a result file, for a message such as
/// "'solrun.txt' line 7: <reason>".
struct ResultFileProblem {
  uint64_t line = 0;
  std::string reason;
};

/// How a reader takes lines that the writer would not have written.
enum class ResultFileCheck {
  /// Each is a problem that ends the records: the header must be the
  /// writer's, the class code one of kClassCodes, the second line 81 digits.
  Strict,
  /// Three lines are taken as the header and every two lines after them as a
  /// record, whatever they hold.
  Lenient,
};

class ResultFileReader {
 public:
  /// Reads the whole `text` of a result file, which must outlive the reader.
  explicit ResultFileReader(std::string_view text, ResultFileCheck check = ResultFileCheck::Strict);
  /// Reads the records of `records`, a piece of a result file's text that
  /// follows its first `linesBefore` lines, which hold the header and
  /// `recordsBefore` records: lines and records are numbered as in the
  /// whole file. The piece must outlive the reader.
  ResultFileReader(std::string_view records, ResultFileCheck check, uint64_t linesBefore,
                   uint64_t recordsBefore)
      : text_(records), check_(check), lineNumber_(linesBefore), records_(recordsBefore) {}

  /// The next whole record. False at the end of the records: at the end of
  /// the text, at an incomplete last record, or at a problem.
  bool next(ResultRecord& record);

  /// Once next() returned false: what is wrong with the text, if anything.
  const std::optional<ResultFileProblem>& problem() const { return problem_; }
  /// Once next() returned false: the text ended in an incomplete record
  /// (the line of its start in `incompleteLine`), which was left out.
  bool incompleteTail() const { return incompleteLine_ != 0; }
  uint64_t incompleteLine() const { return incompleteLine_; }

 private:
  /// The next line without its line end; false at the end of the text, and
  /// `complete` false for a last line that has no line end.
  bool nextLine(std::string_view& line, bool& complete);

  std::string_view text_;
  ResultFileCheck check_;
  size_t at_ = 0;
  uint64_t lineNumber_ = 0;
  uint64_t records_ = 0;
  std::optional<ResultFileProblem> problem_;
  uint64_t incompleteLine_ = 0;
};

/// The whole records of a result file's text per class, read leniently: in the
/// order of kClassCodes, then those with any other code.
ClassCounts recordsPerClass(std::string_view text);

/// The size of the header of a result file.
uint64_t resultHeaderSize();

/// Where the whole records of a result file of `size` bytes end, from its
/// last bytes `tail` (all of it, or enough to hold the last record and a
/// line more): at the end of the last line that ends a record, cutting off
/// an incomplete record after it. Below resultHeaderSize() when the file
/// does not hold its whole header.
uint64_t endOfWholeRecords(std::string_view tail, uint64_t size);

}  // namespace sudoku
