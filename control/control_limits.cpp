#include "control/control_limits.h"

#include <algorithm>

#include "files/file_error.h"
#include "names/report_names.h"
#include "platform/refusal.h"
#include "text/escape.h"

namespace sudoku {

namespace {

// The largest number of nine digits: every cycle adds one to lines 5 and 7.
constexpr const char* kLargestNumber = "999999999";

[[noreturn]] void refuse(const std::string& reason) { throw Refusal::of(kControlFileName, reason); }

// A number of the control file without the leading zeros a user may type.
std::string plainNumber(const std::string& text) {
  size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

}  // namespace

void checkControlLimits(const ControlLines& control, bool asSaved) {
  if (plainNumber(control.puzzlePosition()) == "0") {
    refuse("line 7 (" + control.puzzlePosition() +
           ") must be the position of a puzzle in the collection, from 1");
  }
  for (int line : {5, 7}) {
    if (plainNumber(control.line[line]) == kLargestNumber) {
      refuse("line " + std::to_string(line) + " (" + control.line[line] +
             ") leaves no room: the next cycle would write a number of ten digits; set it "
             "lower, such as 1");
    }
  }
  if (asSaved) return;
  if (control.outputName().empty()) {
    refuse("line 3 is empty; it names the result file and the reports, such as run1");
  }
  if (collectionVersionFileName(control.collectionName(), 1).size() > kLongestFileName) {
    refuse("line 1 (\"" + escapedText(control.collectionName(), 40) +
           "\") is too long: the collection's temporary " +
           collectionVersionFileName("<line 1>", 1) + " would pass the longest file name (" +
           std::to_string(kLongestFileName) + " bytes)");
  }
  // The longest report name the batch can reach: the longest prefix and a
  // report number of nine digits.
  size_t longest = 0;
  for (const ReportMark& mark : kReportMarks) {
    longest = std::max(
        longest,
        markedReportName(reportFileName(control.outputName(), kLargestNumber), mark).size());
  }
  if (longest > kLongestFileName) {
    refuse("lines 3 and 5: with line 3 (\"" + escapedText(control.outputName(), 40) +
           "\") the names of the reports (<prefix><line 3><line 5>.txt) would pass the longest "
           "file name (" +
           std::to_string(kLongestFileName) + " bytes); shorten line 3");
  }
}

}  // namespace sudoku
