#include "shard/shard_records.h"

#include <array>
#include <memory>

#include "batch/puzzle_solve.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "files/file_error.h"
#include "files/recording_sink.h"
#include "names/file_names.h"
#include "names/report_names.h"
#include "platform/random_source.h"
#include "platform/refusal.h"
#include "report/class_codes.h"
#include "report/pass_screen.h"
#include "report/records.h"

namespace sudoku {

namespace {

constexpr size_t kCells = 81;

// The second lines of a record without a solution, as the batch writes them.
constexpr std::string_view kSixteenFiller =
    "161616161616161616161616161616161616161616161616161616161616161616161616161616161";
constexpr std::string_view kNines =
    "999999999999999999999999999999999999999999999999999999999999999999999999999999999";

bool isPuzzleLine(std::string_view line) {
  return line.size() == kCells && line.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole grid: every row, column and box holds each digit 1 to 9 once.
bool wholeGrid(std::string_view grid) {
  if (grid.size() != kCells || grid.find_first_not_of("123456789") != std::string_view::npos) {
    return false;
  }
  for (int unit = 0; unit < 9; ++unit) {
    std::array<bool, 10> row{}, column{}, box{};
    for (int k = 0; k < 9; ++k) {
      const int boxCell = (unit / 3 * 3 + k / 3) * 9 + unit % 3 * 3 + k % 3;
      for (auto [seen, cell] : {std::pair{&row, unit * 9 + k}, std::pair{&column, k * 9 + unit},
                                std::pair{&box, boxCell}}) {
        const int digit = grid[static_cast<size_t>(cell)] - '0';
        if ((*seen)[static_cast<size_t>(digit)]) return false;
        (*seen)[static_cast<size_t>(digit)] = true;
      }
    }
  }
  return true;
}

// The puzzle's text as far as a message needs it.
std::string shortPuzzle(std::string_view text) {
  return "'" + std::string(text.substr(0, 20)) + (text.size() > 20 ? "...'" : "'");
}

// Where the record that ends with `record.solution` ends in `text`, its line
// end included.
size_t recordEnd(std::string_view text, const ResultRecord& record) {
  size_t end = static_cast<size_t>(record.solution.data() - text.data()) + record.solution.size();
  if (end < text.size() && text[end] == '\r') ++end;
  return end < text.size() ? end + 1 : end;
}

// A keyboard that is never pressed: a puzzle solved alone waits for nothing.
class NoKeys : public Keyboard {
 public:
  void waitForKey() override {}
  bool waits() const override { return false; }
};

// Solves one puzzle as the batch solves it; its report and record in `log`.
void solveAlone(const std::string& line, const std::string& reportName, const ControlLines& control,
                Clock& clock, FileLog& log) {
  RecordingSink sink(log);
  Screen screen;
  NoKeys keyboard;
  MersenneRandomSource random;
  PuzzleSession session(screen, clock, random, keyboard, WorkFile());
  RecordWriter records(sink, false);
  records.setOutputName(control.outputName());
  auto puzzle = std::make_unique<Puzzle>();
  startPuzzle(*puzzle, clock);
  puzzle->collectionLine = line;
  puzzle->reportName = reportName;
  ScreenPassDisplay display(session, std::string());
  solveCollectionLine(*puzzle, session, records, display);
}

// The mark of a shard whose result file is `results` and final.
void markEnded(Folder& folder, StopCleanup& stops, const ShardRun& run, std::string_view results) {
  ShardMark mark{run, true, 0};
  Fingerprint print;
  print.add(results);
  mark.results = print.value();
  const std::string text = mark.text();
  if (folder.readAll(kShardMarkFileName) == text) return;
  const std::string temporary = Folder::temporaryName(kShardMarkFileName);
  stops.removeOnStop(temporary);
  try {
    folder.replace(kShardMarkFileName, text);
  } catch (...) {
    stops.keepOnStop(temporary);
    throw;
  }
  stops.keepOnStop(temporary);
}

}  // namespace

std::string recordProblem(std::string_view puzzle, const ResultRecord& record) {
  // A line that is not 81 digits is one the batch reads as it can; only the
  // puzzle of a plain line is known for certain.
  if (isPuzzleLine(puzzle) && record.puzzle != puzzle) {
    return "holds the puzzle " + shortPuzzle(record.puzzle) + " where the shard has " +
           shortPuzzle(puzzle);
  }
  if (record.classIndex < 0) {
    return "has the class code '" + std::string(record.classCode) +
           "', not one of s, g, d, k, k+ and n";
  }
  if (record.classIndex == kNotSolvedIndex) {
    if (record.solution != kSixteenFiller && record.solution != kNines) {
      return "is of class n but its second line is not a filler of the batch";
    }
    return "";
  }
  if (!wholeGrid(record.solution)) return "has a solution that is not a whole grid";
  if (isPuzzleLine(record.puzzle)) {
    for (size_t k = 0; k < kCells; ++k) {
      if (record.puzzle[k] != '0' && record.puzzle[k] != record.solution[k]) {
        return "has a solution that does not keep the clue of cell " + std::to_string(k + 1);
      }
    }
  }
  return "";
}

ShardRecords readShardRecords(Folder& folder, const std::string& shown, const ShardRun& run,
                              const ControlLines& control) {
  ShardRecords out;
  const std::string resultFile = resultFileName(control.outputName());
  const std::string shownResults = shown + "/" + resultFile;
  const std::string collection = control.collectionFileName();
  out.text = folder.readAll(resultFile, shownResults, OpenMode::ReadOwn);
  FieldReader puzzles = folder.openForReading(collection);
  ResultFileReader reader(out.text);
  ResultRecord record;
  bool pending = reader.next(record);
  std::string line;
  for (uint64_t place = 1; place <= run.puzzles(); ++place) {
    if (puzzles.atEnd()) {
      throw Refusal::of(shown + "/" + collection, "holds " + std::to_string(place - 1) +
                                                      " puzzles; its shard has " +
                                                      std::to_string(run.puzzles()));
    }
    puzzles.readField(line);
    // A record of a later puzzle: this one has none.
    const bool itsOwn = pending && (!isPuzzleLine(line) || record.puzzle == std::string_view(line));
    if (!itsOwn) {
      out.missing.push_back(place);
      out.missingLines.push_back(line);
      continue;
    }
    if (std::string problem = recordProblem(line, record); !problem.empty()) {
      throw Refusal::of(shownResults, "record " + std::to_string(record.number) + " (line " +
                                          std::to_string(record.line) + ") " + problem);
    }
    const size_t start = static_cast<size_t>(record.puzzle.data() - out.text.data());
    out.spans.emplace_back(start, recordEnd(out.text, record));
    ++out.whole;
    pending = reader.next(record);
  }
  if (pending) {
    // A record that follows none of the puzzles it should: the first place
    // without a record says where it went wrong.
    const uint64_t place = out.missing.empty() ? run.puzzles() + 1 : out.missing.front();
    throw Refusal::of(
        shownResults,
        "record " + std::to_string(record.number) + " (line " + std::to_string(record.line) +
            ") holds the puzzle " + shortPuzzle(record.puzzle) +
            (place > run.puzzles() ? ", after the shard's last puzzle"
                                   : ", which is not the shard's puzzle " + std::to_string(place) +
                                         " nor one after it"));
  }
  if (const auto& problem = reader.problem()) {
    throw Refusal::of(shownResults,
                      "line " + std::to_string(problem->line) + ": " + problem->reason);
  }
  out.cutTail = reader.incompleteTail();
  return out;
}

ShardCompletion completeShard(Folder& folder, StopCleanup& stops, Clock& clock,
                              const std::string& shown, const ShardRun& run,
                              const ControlLines& control) {
  ShardRecords records = readShardRecords(folder, shown, run, control);
  ShardCompletion done;
  if (records.missing.empty() && !records.cutTail) {
    done.records = records.whole;
    markEnded(folder, stops, run, records.text);
    return done;
  }
  // Each puzzle solved alone gives the report and the record that the batch
  // would have written in its place.
  std::vector<std::string> solvedRecords;
  const std::string resultFile = resultFileName(control.outputName());
  for (size_t k = 0; k < records.missing.size(); ++k) {
    const uint64_t place = records.missing[k];
    const std::string reportName =
        reportFileName(control.outputName(), std::to_string(run.firstReport + place - 1));
    FileLog log;
    solveAlone(records.missingLines[k], reportName, control, clock, log);
    std::string record;
    std::string report;
    for (const FileLog::Entry& entry : log.entries) {
      if (entry.name == resultFile) {
        record += entry.content;
      } else if (entry.name != kNoPrintFileName) {
        // The end of the batch removes noprint.txt: only the other reports stay.
        FileLog::replay(entry, folder);
        report = entry.name;
      }
    }
    solvedRecords.push_back(std::move(record));
    done.solved.push_back("puzzle " + std::to_string(place) +
                          (report.empty() ? "" : " (" + report + ")"));
  }
  // The header as the batch wrote it, which the reader has checked.
  std::string text = records.text.substr(
      0, records.spans.empty() ? resultHeaderSize() : records.spans.front().first);
  size_t kept = 0, solved = 0;
  for (uint64_t place = 1; place <= run.puzzles(); ++place) {
    if (solved < records.missing.size() && records.missing[solved] == place) {
      text += solvedRecords[solved++];
    } else {
      const auto [start, end] = records.spans[kept++];
      text.append(records.text, start, end - start);
    }
  }
  records.text.clear();
  const std::string temporary = Folder::temporaryName(resultFile);
  stops.removeOnStop(temporary);
  try {
    folder.replace(resultFile, text);
  } catch (...) {
    stops.keepOnStop(temporary);
    throw;
  }
  stops.keepOnStop(temporary);
  done.records = run.puzzles();
  markEnded(folder, stops, run, text);
  return done;
}

}  // namespace sudoku
