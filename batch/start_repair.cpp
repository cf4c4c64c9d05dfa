#include "batch/start_repair.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "control/control_copy.h"
#include "files/file_error.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "report/class_codes.h"
#include "report/records.h"
#include "report/result_file_reader.h"
#include "text/escape.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

// A record's first line starts with the puzzle's 81 characters.
constexpr size_t kPuzzleLength = 81;

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// How a control file that a power cut damaged looks; "" for one that does
// not look so (a user's file with a mistake, refused as it stands).
std::string damage(const std::string& text) {
  if (text.empty()) return "empty";
  if (hasNul(text)) return "filled with NUL bytes";
  if (std::count(text.begin(), text.end(), '\n') < ControlLines::kCount) return "cut short";
  return "";
}

// The control file's whole text, when it is no larger than ten lines of the
// program's can be; nothing otherwise (a user's file, taken as it reads).
constexpr uint64_t kLargestControlText = 1 << 20;

std::optional<std::string> controlText(Folder& folder) {
  if (folder.stamp(kControlFileName).size > kLargestControlText) return std::nullopt;
  return folder.readAll(kControlFileName);
}

}  // namespace

void readControlOrCopy(Folder& folder, ControlLines& control, StartRepair& repair) {
  std::string broken;
  std::optional<ControlCopy> copy;
  // A control file that cannot be read, or whose lines are refused, may be
  // one that a power cut left damaged: the copy then stands in for it. Called
  // while the failure is handled, which it throws again otherwise.
  auto fromCopy = [&] {
    if (!folder.exists(kControlFileName)) throw;
    copy = readControlCopy(folder);
    if (!copy) throw;
    const std::optional<std::string> text = controlText(folder);
    if (text) broken = damage(*text);
    if (broken.empty()) throw;
  };
  try {
    readControlFile(folder, control);
    // Ten lines that read well may still hold NUL bytes where the data of
    // the last one did not reach the disk, or end inside the last line.
    const std::optional<std::string> read = controlText(folder);
    if (!read || (read->ends_with("\n") && !hasNul(*read))) return;
    const std::string& text = *read;
    copy = readControlCopy(folder);
    if (!copy) return;
    const std::string& last = control.line[ControlLines::kCount];
    const std::string& saved = copy->lines.line[ControlLines::kCount];
    if (hasNul(text)) {
      broken = "filled with NUL bytes";
    } else if (saved.size() > last.size() && saved.starts_with(last)) {
      broken = "cut short";
    } else {
      return;
    }
  } catch (const FileError&) {
    fromCopy();
  } catch (const Refusal&) {
    fromCopy();
  }
  control = copy->lines;
  repair.restored = true;
  repair.broken = broken;
}

namespace {

uint64_t whole(const std::string& number) {
  const double value = numberValue(number);
  return value < 1 ? 0 : static_cast<uint64_t>(value);
}

std::string reportOf(const ControlLines& control, uint64_t number) {
  return reportFileName(control.outputName(), std::to_string(number));
}

// Whether `name` holds a whole report that ends with `ending`.
bool wholeReport(Folder& folder, const std::string& name, const std::string& ending) {
  if (!folder.isRegularFile(name)) return false;
  try {
    const std::string text = folder.readAll(name);
    return text.size() > ending.size() && text.ends_with(ending) && !hasNul(text);
  } catch (const FileError&) {
    return false;
  }
}

// Whether the report of a record (its puzzle, class code and second line,
// report number `number`) is there whole. The name and the last bytes follow
// from the record: a not-solved puzzle's report ends in its last row or its
// clue count, a solution report in the paint layout of the puzzle.
bool recordHasItsReport(Folder& folder, const ControlLines& control, uint64_t number,
                        std::string_view puzzle, std::string_view code, std::string_view second) {
  const std::string base = reportOf(control, number);
  const bool noPrint = control.outputName() == kNoPrintOutput;
  const std::string notSolved = markedReportName(base, {.notSolved = true});
  if (second == kTooFewCluesFiller)
    return wholeReport(folder, notSolved, notSolvedReportEnding(puzzle, true));
  if (second == kGivenUpFiller)
    return wholeReport(folder, notSolved, notSolvedReportEnding(puzzle, false));
  // Solution reports of the output "not" all go to one file, rewritten by
  // every puzzle: there is nothing of theirs to repair.
  if (noPrint && code != kKnownCode) return true;
  const std::string solved = solvedReportEnding(puzzle);
  if (code == kKnownCode) {
    // A built-in puzzle: solved (with or without the crusher's outer cell),
    // or given up on with its stored solution.
    if (noPrint) return true;
    return wholeReport(folder, markedReportName(base, {.known = true}), solved) ||
           wholeReport(folder, markedReportName(base, {.crusher = true, .known = true}), solved) ||
           wholeReport(folder, notSolved, notSolvedReportEnding(puzzle, false));
  }
  return wholeReport(folder, markedReportName(base, {.crusher = code == kCrusherCode}), solved);
}

// The record that starts at `at` of `text`, when it is whole and of
// `puzzle`: its size; 0 otherwise.
size_t wholeRecordAt(std::string_view text, size_t at, std::string_view puzzle,
                     std::string_view& code, std::string_view& second) {
  const size_t firstEnd = text.find("\r\n", at);
  if (firstEnd == std::string_view::npos) return 0;
  const std::string_view first = text.substr(at, firstEnd - at);
  if (puzzle.size() < kPuzzleLength || !first.starts_with(puzzle.substr(0, kPuzzleLength)))
    return 0;
  code = first.substr(kPuzzleLength);
  if (classCodeIndex(code) < 0) return 0;
  const size_t secondAt = firstEnd + 2;
  if (text.size() < secondAt + kPuzzleLength + 2) return 0;
  second = text.substr(secondAt, kPuzzleLength);
  if (text.substr(secondAt + kPuzzleLength, 2) != "\r\n") return 0;
  for (char c : second) {
    if (c < '0' || c > '9') return 0;
  }
  return secondAt + kPuzzleLength + 2 - at;
}

// Far more than the records of the last seconds of a batch of easy puzzles:
// how far back a record after the saved position is looked for.
constexpr size_t kRecentRecords = 16 << 20;
// More than one record takes, with its line ends.
constexpr size_t kRecordBytes = 256;

// Cuts the result file just before the record of `puzzle`, when one of the
// last records is of it.
void cutFromRecordOf(Folder& folder, const std::string& result, const std::string& puzzle) {
  if (puzzle.size() < kPuzzleLength) return;
  uint64_t size = 0;
  const std::string tail = folder.readTail(result, kRecentRecords, size);
  const size_t found = tail.find("\n" + puzzle.substr(0, kPuzzleLength) + " ");
  if (found != std::string::npos) folder.truncate(result, size - tail.size() + found + 1);
}

// The puzzle of the last whole record of `result`, "" when there is none.
std::string lastRecordedPuzzle(Folder& folder, const std::string& result) {
  uint64_t size = 0;
  const std::string tail = folder.readTail(result, 1 << 16, size);
  const uint64_t end = endOfWholeRecords(tail, size);
  if (end <= resultHeaderSize()) return "";
  std::string_view records(tail.data(), static_cast<size_t>(end - (size - tail.size())));
  records.remove_suffix(2);  // the line end of the second line
  const size_t second = records.rfind('\n');
  if (second == std::string_view::npos || second < 2) return "";
  const size_t first = records.rfind('\n', second - 2);
  const size_t start = first == std::string_view::npos ? 0 : first + 1;
  return std::string(records.substr(start, std::min<size_t>(kPuzzleLength, second - start)));
}

// Whether a report of number `number` is there and is that of `puzzle`.
bool reportHolds(Folder& folder, const ControlLines& control, uint64_t number,
                 const std::string& puzzle) {
  if (control.outputName() == kNoPrintOutput) return false;  // no report of its own
  const std::string base = reportOf(control, number);
  // A report holds the puzzle's 81 characters, or (too few clues) its rows.
  const std::string rows = puzzle.substr(0, 9) + "\r\n" + puzzle.substr(9, 9) + "\r\n";
  for (const ReportMark& mark : kReportMarks) {
    const std::string name = markedReportName(base, mark);
    if (!folder.isRegularFile(name)) continue;
    try {
      const std::string text = folder.readAll(name);
      if (text.find(puzzle) != std::string::npos || text.find(rows) != std::string::npos)
        return true;
    } catch (const FileError&) {
      // Not readable: not known to be that puzzle's.
    }
  }
  return false;
}

// A position the program did not save: the records from it on are the
// batch's, and going on from it would cut them. Refused, saying how to go on
// and how to solve those puzzles again elsewhere.
void refuseWhenRecordsFollow(Folder& folder, CollectionIndex& index, const ControlLines& control,
                             uint64_t position, uint64_t count, const std::string& program) {
  const std::string puzzle = lastRecordedPuzzle(folder, control.resultFileName());
  if (puzzle.size() < kPuzzleLength) return;
  // Looked for through the whole collection: a count set by hand may be
  // short of it. The end marker repeats the last puzzle, found first.
  constexpr size_t kChunk = 4096;
  uint64_t found = 0;
  for (uint64_t at = position; found == 0; at += kChunk) {
    const std::vector<std::string> lines =
        index.fieldsFrom(folder, control.collectionFileName(), at, kChunk);
    for (size_t k = 0; k < lines.size(); ++k) {
      if (std::string_view(lines[k]).substr(0, kPuzzleLength) == puzzle) {
        found = at + k;
        break;
      }
    }
    if (lines.size() < kChunk) break;
  }
  if (found == 0) return;
  // Lines 5 and 7 moved together, and the batch reaches those records again:
  // solved again from line 7, they come out as they are, nothing lost (what
  // a stop of a batch that kept no copy leaves).
  const uint64_t lastSolved = count > 1 ? count - 1 : UINT64_MAX;
  const uint64_t reportOfFound = whole(control.reportNumber()) + (found - position);
  if (found <= lastSolved && reportHolds(folder, control, reportOfFound, puzzle)) return;
  const std::string from = std::to_string(position);
  const std::string upTo = std::to_string(count > 1 ? std::min(found, count - 1) : found);
  const uint64_t report = whole(control.reportNumber()) + (found + 1 - position);
  throw Refusal::of(
      kControlFileName,
      "line 7 (" + from + ") is not where this batch stopped: " + control.resultFileName() +
          " already holds the records up to puzzle " + std::to_string(found) +
          ", which going on from line 7 would cut; to go on after them, set line 7 to " +
          std::to_string(found + 1) + " and line 5 to " + std::to_string(report) +
          "; to solve puzzles " + from + " to " + upTo +
          " again, in a folder of their own: mkdir redo" + from + " && sed -n " + from + "," +
          upTo + "p " + shellWord(control.collectionFileName()) + " | (cd redo" + from + " && " +
          program + " --new - --name redo --run)");
}

}  // namespace

namespace {

// What the start finds of the batch: its numbers, and the copy when the
// position is one the program saved.
struct Found {
  uint64_t position = 0;
  uint64_t count = 0;
  uint64_t report = 0;
  bool ended = false;  // the last cycle read the end marker
  std::optional<ControlCopy> copy;
};

Found find(Folder& folder, const ControlLines& control) {
  Found found;
  found.position = whole(control.puzzlePosition());
  found.count = whole(control.puzzleCount());
  found.report = whole(control.reportNumber());
  // The last cycle of a batch reads the end marker (the last counted line)
  // and saves the position after it: then no puzzle was in progress, and
  // the last puzzle is the one before the marker.
  found.ended = found.count != 0 && found.position > found.count;
  // The copy tells a position the program saved from one set by hand: the
  // program only moves the position and the report number on together,
  // from the copy's on, and never past the end marker.
  std::optional<ControlCopy> copy = readControlCopy(folder);
  const uint64_t from = copy ? whole(copy->lines.puzzlePosition()) : 0;
  const uint64_t position = found.position;
  const bool own = copy && from >= 1 && from <= position && position <= found.count + 1 &&
                   copy->trusted >= 1 && copy->trusted <= position &&
                   copy->lines.collectionName() == control.collectionName() &&
                   copy->lines.outputName() == control.outputName() &&
                   whole(copy->lines.reportNumber()) + (position - from) == found.report;
  if (own) found.copy = std::move(copy);
  return found;
}

}  // namespace

void refuseHandEditedPosition(Folder& folder, CollectionIndex& index, const ControlLines& control,
                              const std::string& program) {
  if (whole(control.puzzlePosition()) < 2 || !folder.exists(control.resultFileName())) return;
  const Found found = find(folder, control);
  // A position past the last puzzle ends the batch at once: nothing is cut.
  if (!found.copy && !found.ended)
    refuseWhenRecordsFollow(folder, index, control, found.position, found.count, program);
}

void repairAtStart(Folder& folder, CollectionIndex& index, ControlLines& control,
                   StartRepair& repair) {
  if (whole(control.puzzlePosition()) < 2) return;
  const std::string result = control.resultFileName();
  if (!folder.exists(result)) return;
  const Found state = find(folder, control);
  if (!state.copy) {
    // A position set by hand, or saved by a batch that kept no copy: taken
    // as it stands, the records from it on (which the check at the start let
    // through only when they come again as they are) cut.
    const uint64_t position = state.position;
    if (state.ended || (state.count != 0 && position >= state.count)) return;
    const std::vector<std::string> lines =
        index.fieldsFrom(folder, control.collectionFileName(), position - 1, 2);
    if (lines.size() == 2 && lines[1] != lines[0]) cutFromRecordOf(folder, result, lines[1]);
    // With no copy, the last record tells whether the puzzle before the
    // position was done or cut short by the stop.
    if (!lines.empty() && lines[0].size() >= kPuzzleLength &&
        lastRecordedPuzzle(folder, result) != lines[0].substr(0, kPuzzleLength)) {
      repair.cutShort = position - 1;
      if (state.report >= 2) repair.cutShortReport = reportOf(control, state.report - 1);
    }
    return;
  }
  const uint64_t position = state.position;
  const uint64_t count = state.count;
  const uint64_t report = state.report;
  const bool ended = state.ended;
  const std::optional<ControlCopy>& copy = state.copy;
  const uint64_t last = ended ? count - 1 : position - 1;  // the last that may have a record
  auto skipped = [&](uint64_t at) {
    return std::find(copy->skipped.begin(), copy->skipped.end(), at) != copy->skipped.end();
  };

  // The positions from the copy's trusted one to the saved one.
  const uint64_t first = std::min(copy->trusted, position - 1);
  const std::vector<std::string> lines =
      index.fieldsFrom(folder, control.collectionFileName(), first, position - first + 1);
  auto lineAt = [&](uint64_t at) -> const std::string& {
    static const std::string none;
    return at >= first && at - first < lines.size() ? lines[at - first] : none;
  };
  // Records of the saved position on reached the disk before the control
  // file that points past them; solved again. The last counted line repeats
  // the one before it and has no record.
  if (!ended && (count == 0 || position < count) && lineAt(position) != lineAt(position - 1))
    cutFromRecordOf(folder, result, lineAt(position));

  // The records from the trusted position on, each with its report, up to
  // the first that is not whole: from there on the puzzles are solved again.
  uint64_t size = 0;
  const std::string tail =
      folder.readTail(result, (position - first + 2) * kRecordBytes + (1 << 16), size);
  const uint64_t tailStart = size - tail.size();
  uint64_t keep = endOfWholeRecords(tail, size);
  uint64_t next = copy->trusted;
  while (next <= last && skipped(next)) ++next;
  const std::string& start = lineAt(next);
  const size_t found = start.size() < kPuzzleLength
                           ? std::string::npos
                           : tail.rfind("\n" + start.substr(0, kPuzzleLength) + " ");
  if (next <= last && found != std::string::npos) {
    size_t at = found + 1;
    keep = tailStart + at;
    for (; next <= last; ++next) {
      if (skipped(next)) continue;  // cut short by an earlier stop: no record
      std::string_view code;
      std::string_view second;
      const size_t length = wholeRecordAt(tail, at, lineAt(next), code, second);
      if (length == 0) break;
      if (!recordHasItsReport(folder, control, report - (position - next), lineAt(next), code,
                              second)) {
        break;
      }
      at += length;
      keep = tailStart + at;
    }
  }
  if (keep >= resultHeaderSize() && keep < size) folder.truncate(result, keep);

  if (next > last) return;  // every puzzle before the position is done
  if (!ended) {
    repair.cutShort = position - 1;
    repair.cutShortReport = reportOf(control, report - 1);
  }
  const uint64_t to = ended ? last : position - 2;
  if (next > to) {
    if (!ended) repair.skipped.push_back(position - 1);
    return;
  }
  // Solved again from `next` on, but for the puzzles skipped before and the
  // one cut short now.
  for (uint64_t at : copy->skipped) {
    if (at >= next && at <= to) repair.skipped.push_back(at);
  }
  if (!ended) repair.skipped.push_back(position - 1);
  repair.from = next;
  repair.to = to;
  repair.firstReport = reportOf(control, report - (position - next));
  repair.lastReport = reportOf(control, report - (position - to));
  control.puzzlePosition() = numberText(static_cast<double>(next));
  control.reportNumber() = numberText(static_cast<double>(report - (position - next)));
  folder.replace(kControlFileName, controlFileText(control), false);
}

}  // namespace sudoku
