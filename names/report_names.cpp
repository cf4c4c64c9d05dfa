/*
 * Builds a report's name from its mark, and takes a name apart by trying the prefix of each mark
 * in kReportMarks. Both ways get the prefix from markedReportName, so they cannot disagree on its
 * spelling.
 */
#include "names/report_names.h"

namespace sudoku {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWith(std::string_view text, std::string_view head, bool foldCase) {
  if (text.size() < head.size()) return false;
  for (size_t k = 0; k < head.size(); ++k) {
    if (foldCase ? lower(text[k]) != lower(head[k]) : text[k] != head[k]) return false;
  }
  return true;
}

}  // namespace

std::string markedReportName(std::string_view baseName, ReportMark mark) {
  std::string prefix;
  if (mark.notSolved) {
    prefix = "n";
  } else {
    // The order matters: both flags together give "sk", so parsing knows no prefix "ks".
    if (mark.known) prefix += "s";
    if (mark.crusher) prefix += "k";
  }
  return prefix + std::string(baseName);
}

std::optional<ReportName> parseReportName(std::string_view name, std::string_view output,
                                          bool foldCase) {
  constexpr std::string_view kSuffix = ".txt";
  // The length test comes first because the subtraction would wrap around for a name shorter than
  // the suffix.
  if (name.size() <= kSuffix.size() ||
      !startsWith(name.substr(name.size() - kSuffix.size()), kSuffix, foldCase)) {
    return std::nullopt;
  }
  name.remove_suffix(kSuffix.size());
  // No name matches two prefixes: the output would have to begin with the
  // letters of the longer one, and a letter would then stand among the digits.
  for (const ReportMark& mark : kReportMarks) {
    const std::string prefix = markedReportName("", mark);
    if (!startsWith(name, prefix, foldCase) ||
        !startsWith(name.substr(prefix.size()), output, foldCase)) {
      continue;
    }
    // With output "run", "skrun12" fails at prefix "s", since "krun12" does not begin with "run";
    // prefix "sk" then leaves "12".
    std::string_view digits = name.substr(prefix.size() + output.size());
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
      return ReportName{mark, std::string(digits)};
    }
  }
  return std::nullopt;
}

}  // namespace sudoku
