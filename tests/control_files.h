// Control files as the tests write them and check what the batch left: the
// ten CR LF lines, spelled out here and nowhere else in the tests, so that a
// change of the layout is one change to them. The program's own builder is
// not used, so that a test of what it writes compares against an independent
// text.
#pragma once

#include <string>
#include <vector>

namespace sudoku::testing {

/// The number of lines of a control file.
inline constexpr int kControlLineCount = 10;

/// A batch of `collection` into the output `output` at report number
/// `report`, collection position `position` of `count` puzzles (0: not yet
/// counted), with "-" on the free lines 2, 4, 6, 8 and 10.
inline std::string controlFile(const std::string& collection, const std::string& output,
                               const std::string& report = "1", const std::string& position = "1",
                               const std::string& count = "0") {
  return collection + "\r\n-\r\n" + output + "\r\n-\r\n" + report + "\r\n-\r\n" + position +
         "\r\n-\r\n" + count + "\r\n-\r\n";
}

/// `control` with its line `line` (from 1) replaced by `text`.
inline std::string controlFileWith(const std::string& control, int line, const std::string& text) {
  std::string result;
  size_t start = 0;
  for (int k = 1; k <= kControlLineCount && start < control.size(); ++k) {
    size_t end = control.find("\r\n", start);
    if (end == std::string::npos) end = control.size();
    result += (k == line ? text : control.substr(start, end - start)) + "\r\n";
    start = end + 2;
  }
  return result;
}

/// The first `count` lines of `control`, each with its line end.
inline std::string controlFileHead(const std::string& control, int count) {
  size_t end = 0;
  for (int k = 0; k < count; ++k) end = control.find("\r\n", end) + 2;
  return control.substr(0, end);
}

/// The numbers of lines 5, 7 and 9 of a whole control file.
struct ControlNumbers {
  long reportNumber = 0;
  long position = 0;
  long count = 0;
};

/// Why `text` is not the control file of the batch of `collection` into
/// `output` as the batch must always leave it (ten CR LF lines, the names and
/// the free lines as written, a whole number in lines 5, 7 and 9, with the
/// blank in front that the program writes), or "" when it is; then `numbers`,
/// when given, receives lines 5, 7 and 9.
inline std::string controlFileFault(const std::string& text, const std::string& collection,
                                    const std::string& output, ControlNumbers* numbers = nullptr) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return "a line without CR LF in '" + text + "'";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != kControlLineCount) return "not ten CR LF lines: '" + text + "'";
  if (lines[0] != collection || lines[2] != output) return "names changed: '" + text + "'";
  for (int i : {1, 3, 5, 7, 9}) {
    if (lines[i] != "-") return "free line " + std::to_string(i + 1) + " changed: '" + text + "'";
  }
  ControlNumbers read;
  long* fields[3] = {&read.reportNumber, &read.position, &read.count};
  for (int k = 0; k < 3; ++k) {
    const std::string& line = lines[4 + 2 * k];
    const size_t first = !line.empty() && line[0] == ' ' ? 1 : 0;
    if (line.size() <= first || line.size() - first > 9 ||
        line.find_first_not_of("0123456789", first) != std::string::npos) {
      return "line " + std::to_string(5 + 2 * k) + " is '" + line + "'";
    }
    *fields[k] = std::stol(line.substr(first));
  }
  if (numbers) *numbers = read;
  return "";
}

/// Lines 5, 7 and 9 of `text` when controlFileFault finds it whole; all 0 otherwise.
inline ControlNumbers savedControlNumbers(const std::string& text, const std::string& collection,
                                          const std::string& output) {
  ControlNumbers numbers;
  controlFileFault(text, collection, output, &numbers);
  return numbers;
}

}  // namespace sudoku::testing
