// The names of the reports, both ways: a puzzle's report is named
// "<prefix><output><report number>.txt", where the prefix tells what became
// of the puzzle: "n" not solved, "k" solved with the crusher's outer cell,
// "s" a built-in puzzle, "sk" both of the last two, none for the rest. The
// batch builds these names here and every check of a file name against them
// parses them here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sudoku {

/// What a report's name tells of its puzzle.
struct ReportMark {
  bool notSolved = false;  ///< not solved (the other two are then not shown)
  bool crusher = false;    ///< solved with an outer cell of the crusher
  bool known = false;      ///< a built-in puzzle
};

/// Every mark a report's name can carry, one for each prefix, the unmarked first.
inline constexpr std::array<ReportMark, 5> kReportMarks = {
    ReportMark{}, ReportMark{.notSolved = true}, ReportMark{.crusher = true},
    ReportMark{.known = true}, ReportMark{.crusher = true, .known = true}};

/// The prefixes as the account explains them to the user.
inline constexpr const char* kReportPrefixLegend =
    "with n in front when not solved, k when the crusher needed an outer cell, s for a built-in "
    "puzzle";

/// "<output><report number>.txt", a puzzle's report name before its prefix.
inline std::string reportFileName(std::string_view output, std::string_view reportNumber) {
  return std::string(output) + std::string(reportNumber) + ".txt";
}

/// `baseName` (a reportFileName) with the prefix of `mark`.
std::string markedReportName(std::string_view baseName, ReportMark mark);

/// A report's name taken apart.
struct ReportName {
  ReportMark mark;
  std::string number;  ///< the report number's digits, as the name spells them
};

/// `name` taken apart when it is the name of a report of `output` with any
/// prefix (then at least one digit, nothing but digits, ".txt"); nothing
/// otherwise. With `foldCase` the names are compared as a file system that
/// ignores case compares them.
std::optional<ReportName> parseReportName(std::string_view name, std::string_view output,
                                          bool foldCase = false);

}  // namespace sudoku
