/*
 * Reads a result file back as records and finds where its whole records end. The constructor
 * consumes the three header lines, then each next() takes two lines through nextLine, which moves
 * the shared position and line count. A problem or an incomplete record is remembered and ends the
 * reading for good. endOfWholeRecords works without a reader, from the last bytes of a file alone.
 */
#include "report/result_file_reader.h"

#include "report/records.h"
#include "text/byte_scan.h"

namespace sudoku {

namespace {

constexpr size_t kPuzzleDigits = 81;

// Every record ends with a line of 81 digits: the solution or a filler.
bool endsRecord(std::string_view line) {
  // The line is cut at its line feed, so the carriage return is still on it and would make 82
  // characters.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.size() == kPuzzleDigits && allDigits(line);
}

// Short and printable: the start of a line for a message.
std::string quoted(std::string_view line) {
  std::string shown;
  for (char ch : line.substr(0, 40)) {
    shown += ch >= ' ' && ch <= '~' ? ch : '?';
  }
  return "\"" + shown + (line.size() > 40 ? "...\"" : "\"");
}

}  // namespace

uint64_t resultHeaderSize() {
  // The two texts plus a carriage return and line feed for each of the three lines, the third
  // being empty.
  return std::string_view(kVersionDate).size() + std::string_view(kClassLegend).size() + 3 * 2;
}

uint64_t endOfWholeRecords(std::string_view tail, uint64_t size) {
  const uint64_t tailStart = size - tail.size();
  const size_t lineEnd = tail.rfind('\n');
  // Without a line end in the tail, a file seen whole has nothing to keep; of a longer file too
  // little is seen to judge, so its size is returned unchanged.
  if (lineEnd == std::string_view::npos) return tailStart == 0 ? 0 : size;
  uint64_t keep = tailStart + lineEnd + 1;
  // The last whole line: when it does not end a record, a record is cut short.
  size_t lineStart = lineEnd == 0 ? std::string_view::npos : tail.rfind('\n', lineEnd - 1);
  // With a line feed at position 0 there is no earlier one to look for, and lineEnd - 1 would wrap
  // round. Without an earlier line feed the line starts where the tail does.
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  // Header lines do not end a record, so the test applies only beyond them. Example: after the
  // header comes one whole first line, 81 digits, " s" and the line end, 85 bytes. It is not 81
  // digits long, so keep goes back by 85 to the end of the header.
  if (keep > resultHeaderSize() && !endsRecord(tail.substr(lineStart, lineEnd - lineStart))) {
    keep = tailStart + lineStart;
  }
  return keep;
}

ResultFileReader::ResultFileReader(std::string_view text, ResultFileCheck check)
    : text_(text), check_(check) {
  const std::string_view header[3] = {kVersionDate, kClassLegend, ""};
  for (const std::string_view expected : header) {
    std::string_view line;
    bool complete = false;
    const bool got = nextLine(line, complete);
    if (got && complete && (line == expected || check == ResultFileCheck::Lenient)) continue;
    problem_ = ResultFileProblem{
        got ? lineNumber_ : lineNumber_ + 1,
        !got ? "the file ends before its three header lines; a result file of sudoku-batch "
               "starts with \"" +
                   std::string(kVersionDate) + "\", the class legend and an empty line"
             : "not the header of a result file of sudoku-batch (" + quoted(line) +
                   "); its three header lines are \"" + std::string(kVersionDate) +
                   "\", the class legend and an empty line"};
    return;
  }
}

bool ResultFileReader::nextLine(std::string_view& line, bool& complete) {
  if (at_ >= text_.size()) return false;
  size_t end = text_.find('\n', at_);
  complete = end != std::string_view::npos;
  if (!complete) end = text_.size();
  line = text_.substr(at_, end - at_);
  // Only a whole line loses its carriage return; a last line cut before its line feed keeps it.
  if (complete && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  at_ = complete ? end + 1 : end;
  ++lineNumber_;
  return true;
}

bool ResultFileReader::next(ResultRecord& record) {
  // Both states are final, so calling again after the end does not resume in the middle of a
  // record.
  if (problem_ || incompleteLine_ != 0) return false;
  std::string_view first;
  bool complete = false;
  if (!nextLine(first, complete)) return false;
  const uint64_t firstLine = lineNumber_;
  std::string_view second;
  bool secondComplete = false;
  const bool hasSecond = complete && nextLine(second, secondComplete);
  // What a kill leaves of the record being appended: the start of its first
  // line, its first line alone, or its second line without a line end.
  if (!complete || !hasSecond || !secondComplete) {
    // A record never starts with an empty line, so a lone one at the end is no remainder of a
    // record that was being appended.
    if (complete && first.empty() && !hasSecond && check_ == ResultFileCheck::Strict) {
      problem_ = ResultFileProblem{firstLine, "an empty line where a record should start"};
      return false;
    }
    incompleteLine_ = firstLine;
    return false;
  }
  // The last blank counts, because the rows of a rejected puzzle are recorded as read and may hold
  // blanks themselves.
  const size_t blank = first.rfind(' ');
  const int code = blank == std::string_view::npos ? -1 : classCodeIndex(first.substr(blank));
  const bool strict = check_ == ResultFileCheck::Strict;
  if (code < 0 && strict) {
    problem_ = ResultFileProblem{
        firstLine,
        "not the first line of a record (a puzzle, a blank and a class code s, g, d, "
        "k, k+ or n): " +
            quoted(first)};
    return false;
  }
  if (strict && (second.size() != kPuzzleDigits || !allDigits(second))) {
    problem_ = ResultFileProblem{
        lineNumber_,
        "not the second line of a record (81 digits: a solution or a filler): " + quoted(second)};
    return false;
  }
  record.number = ++records_;
  record.line = firstLine;
  record.puzzle = blank == std::string_view::npos ? first : first.substr(0, blank);
  record.classCode = blank == std::string_view::npos ? std::string_view() : first.substr(blank);
  record.classIndex = code;
  record.solution = second;
  return true;
}

ClassCounts recordsPerClass(std::string_view text) {
  ClassCounts counts{};
  ResultFileReader reader(text, ResultFileCheck::Lenient);
  for (ResultRecord record; reader.next(record);) {
    // An unknown code has index -1 and is counted in the extra place after the last class code.
    ++counts[record.classIndex < 0 ? kClassCodes.size() : static_cast<size_t>(record.classIndex)];
  }
  return counts;
}

}  // namespace sudoku
