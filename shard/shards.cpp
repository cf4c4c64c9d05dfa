#include "shard/shards.h"

#include <algorithm>
#include <charconv>

#include "board/file_names.h"
#include "board/session.h"
#include "collection/preprocess.h"
#include "control/control_file.h"
#include "platform/directories.h"
#include "platform/disk_folder.h"
#include "platform/escape.h"
#include "platform/file_error.h"
#include "platform/memory_folder.h"
#include "platform/stop_cleanup.h"
#include "report/result_file_reader.h"

namespace sudoku {

namespace {

// A Session for file work only: what the steps it drives show goes to a
// screen nobody sees.
struct QuietSession {
  explicit QuietSession(Folder& folder)
      : session(folder, screen, clock, random, keyboard, noStopCleanup()) {}
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session;
};

// Control lines 5, 7 and 9 hold at most nine digits, checked when read.
uint64_t number(const std::string& text) {
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Lines as the batch counts them: a last line without a line end counts too.
uint64_t countLines(std::string_view text) {
  uint64_t lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return !text.empty() && text.back() != '\n' ? lines + 1 : lines;
}

std::string shownPath(const std::filesystem::path& directory, const std::string& name) {
  return (directory / name).string();
}

std::vector<ShardRun> readShardList(const std::filesystem::path& directory) {
  DiskFolder top(directory);
  const std::string listFile = shownPath(directory, kShardListFileName);
  const std::string text = top.readAll(kShardListFileName, listFile);
  std::vector<ShardRun> runs;
  size_t at = 0;
  for (int line = 1; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(at, end - at);
    at = end + 1;
    ShardRun run;
    char folder[64] = {};
    unsigned long long first = 0, past = 0, report = 0;
    if (std::sscanf(entry.c_str(), "%63s %llu %llu %llu", folder, &first, &past, &report) != 4 ||
        std::string_view(folder).find('/') != std::string_view::npos || past <= first) {
      throw FileError::invalid(
          listFile, "line " + std::to_string(line) + " is not 'shard-K FIRST END REPORT'");
    }
    runs.push_back({folder, first, past, report});
  }
  if (runs.empty()) throw FileError::invalid(listFile, "lists no shard");
  return runs;
}

// Appends the result file of one shard to `into`, its header only for the
// first shard, after checking that it holds every record of the shard's run
// and no half record.
void copyRecords(Folder& shard, const std::string& resultFile, const std::string& shownName,
                 const ShardRun& run, bool withHeader, TextWriter& into) {
  // The shard's own file: never read through a link.
  const std::string text = shard.readAll(resultFile, shownName, OpenMode::ReadOwn);
  ResultFileReader reader(text);
  ResultRecord record;
  uint64_t records = 0;
  size_t firstRecord = text.size();
  while (reader.next(record)) {
    if (records++ == 0) firstRecord = static_cast<size_t>(record.puzzle.data() - text.data());
  }
  if (const auto& problem = reader.problem()) {
    throw FileError::invalid(shownName,
                             "line " + std::to_string(problem->line) + ": " + problem->reason);
  }
  if (reader.incompleteTail() || records != run.puzzles()) {
    throw FileError::invalid(shownName, "holds " + std::to_string(records) +
                                            " whole records; its shard has " +
                                            std::to_string(run.puzzles()) + " puzzles");
  }
  into.write(withHeader ? std::string_view(text) : std::string_view(text).substr(firstRecord));
}

}  // namespace

std::vector<ShardRun> planShards(uint64_t firstPosition, uint64_t endPosition, uint64_t firstReport,
                                 int count) {
  std::vector<ShardRun> runs;
  if (endPosition <= firstPosition || count < 1) return runs;
  const uint64_t puzzles = endPosition - firstPosition;
  const uint64_t shards = std::min<uint64_t>(static_cast<uint64_t>(count), puzzles);
  // The first `puzzles % shards` runs take one puzzle more than the others.
  uint64_t position = firstPosition;
  for (uint64_t k = 0; k < shards; ++k) {
    const uint64_t length = puzzles / shards + (k < puzzles % shards ? 1 : 0);
    runs.push_back({"shard-" + std::to_string(k + 1), position, position + length,
                    firstReport + (position - firstPosition)});
    position += length;
  }
  return runs;
}

ShardsMade makeShards(Folder& source, const std::filesystem::path& directory, int count) {
  ControlLines control;
  readControlFile(source, control);
  const std::string collectionFile = control.collectionFileName();

  // Prepared once, in memory: the batch folder itself is only read.
  MemoryFolder memory;
  memory.write(kControlFileName, source.readAll(kControlFileName));
  memory.write(collectionFile, source.readAll(collectionFile));
  QuietSession preparer(memory);
  preprocessCollection(preparer.session);
  const std::string prepared = memory.read(collectionFile);

  // The prepared collection ends with a repeat of its last puzzle, which a
  // whole batch counts but does not solve.
  const uint64_t lines = countLines(prepared);
  const uint64_t first = std::max<uint64_t>(number(control.puzzlePosition()), 1);
  const uint64_t countLine = number(control.puzzleCount());
  const uint64_t end = countLine == 0 ? lines : std::min(countLine, lines);
  ShardsMade made{collectionFile, control.outputName(),
                  planShards(first, end, number(control.reportNumber()), count)};
  if (made.runs.empty()) {
    throw FileError::invalid(
        kControlFileName, "line 7 (" + control.puzzlePosition() +
                              ") leaves no puzzle to share out: " + escapedText(collectionFile) +
                              " holds " + std::to_string(lines == 0 ? 0 : lines - 1) + " puzzles");
  }

  makeEmptyDirectory(directory);
  std::string list;
  for (const ShardRun& run : made.runs) {
    makeEmptyDirectory(directory / run.folder);
    DiskFolder shard(directory / run.folder);
    shard.replace(collectionFile, prepared);
    ControlLines lines = control;
    lines.reportNumber() = std::to_string(run.firstReport);
    lines.puzzlePosition() = std::to_string(run.firstPosition);
    lines.puzzleCount() = std::to_string(run.endPosition);
    writeControlFile(shard, lines);
    list += run.folder + " " + std::to_string(run.firstPosition) + " " +
            std::to_string(run.endPosition) + " " + std::to_string(run.firstReport) + "\n";
  }
  // Last, so that a list means every shard it names is complete.
  DiskFolder(directory).replace(kShardListFileName, list);
  return made;
}

ShardsMerged mergeShards(const std::filesystem::path& directory, bool force) {
  ShardsMerged merged;
  merged.runs = readShardList(directory);
  std::string output;
  for (const ShardRun& run : merged.runs) {
    DiskFolder shard(directory / run.folder);
    ControlLines control;
    try {
      readControlFile(shard, control);
    } catch (const FileError& error) {
      throw FileError(escapedText(shownPath(directory, run.folder)) + ": " + error.what());
    }
    // The end of a batch sets lines 5, 7 and 9 back to 1, 1 and 0; a shard's
    // own lines never read so before it has run.
    if (control.reportNumber() != "1" || control.puzzlePosition() != "1" ||
        control.puzzleCount() != "0") {
      throw FileError::invalid(shownPath(directory, run.folder),
                               "has not ended (its " + std::string(kControlFileName) +
                                   " holds position " + escapedText(control.puzzlePosition()) +
                                   " and count " + escapedText(control.puzzleCount()) +
                                   "): run sudoku-batch in it first");
    }
    if (!output.empty() && control.outputName() != output) {
      throw FileError::invalid(shownPath(directory, run.folder),
                               "has the output name '" + escapedText(control.outputName()) +
                                   "', not '" + escapedText(output) + "' as the first shard");
    }
    output = control.outputName();
  }

  DiskFolder top(directory);
  SignalStopCleanup stops(top);
  const std::string resultFile = resultFileName(output);
  merged.resultFile = shownPath(directory, resultFile);
  top.checkPlainOrMissing(resultFile);
  if (top.exists(resultFile) && !force) {
    throw FileError::invalid(merged.resultFile, "exists; --merge --force replaces it");
  }
  const std::string temporary = Folder::temporaryName(resultFile);
  stops.removeOnStop(temporary);
  try {
    TextWriter into = top.create(temporary);
    bool first = true;
    for (const ShardRun& run : merged.runs) {
      DiskFolder shard(directory / run.folder);
      copyRecords(shard, resultFile, shownPath(directory, run.folder + "/" + resultFile), run,
                  first, into);
      first = false;
      merged.records += run.puzzles();
    }
    into.close();
    top.rename(temporary, resultFile);
  } catch (...) {
    top.remove(temporary);
    throw;
  }
  return merged;
}

}  // namespace sudoku
