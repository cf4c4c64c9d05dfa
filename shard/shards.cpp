#include "shard/shards.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "board/file_names.h"
#include "board/session.h"
#include "collection/last_copies.h"
#include "collection/preprocess.h"
#include "control/control_file.h"
#include "platform/directories.h"
#include "platform/disk_folder.h"
#include "platform/file_error.h"
#include "platform/folder_lock.h"
#include "platform/memory_folder.h"
#include "platform/terminal.h"

namespace sudoku {

namespace {

constexpr size_t kCells = 81;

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

bool isPuzzleLine(std::string_view line) {
  return line.size() == kCells && line.find_first_not_of("0123456789") == std::string_view::npos;
}

// The prepared collection, written into `into` as `name`: what a start's
// preparation makes of the source's collection. A collection of 81-digit
// lines (what --new writes, and what every start leaves) needs only the
// duplicate check, done in bounded memory; any other goes through the
// preparation itself, in memory. Returns the lines written.
uint64_t prepareCollection(Folder& source, const std::string& collectionFile, Folder& into,
                           StopCleanup& stops, const std::string& name,
                           const std::string& scratchName) {
  {
    FieldReader lines = source.openForReading(collectionFile);
    std::unique_ptr<File> file = into.open(name, OpenMode::CreateTemporary, name);
    LastCopiesWriter copies(into, stops, std::move(file), name, scratchName);
    uint64_t added = 0;
    std::string line;
    bool plain = true;
    while (plain && !lines.atEnd()) {
      plain = lines.readField(line, kCells + 1) && isPuzzleLine(line);
      if (plain) {
        copies.add(line);
        ++added;
      }
    }
    if (plain) {
      const uint64_t dropped = copies.finish();
      return added == 0 ? 0 : added - dropped + 1;
    }
  }
  MemoryFolder memory;
  memory.write(kControlFileName, source.readAll(kControlFileName));
  memory.write(collectionFile, source.readAll(collectionFile));
  QuietSession preparer(memory);
  preprocessCollection(preparer.session);
  const std::string prepared = memory.read(collectionFile);
  TextWriter out(into.open(name, OpenMode::CreateTemporary, name));
  out.write(prepared);
  out.close();
  // Lines as the batch counts them: a last line without a line end counts too.
  uint64_t count = static_cast<uint64_t>(std::count(prepared.begin(), prepared.end(), '\n'));
  return !prepared.empty() && prepared.back() != '\n' ? count + 1 : count;
}

// Writes shard `run`'s own puzzles, the next of `prepared`, then the last of
// them again as the end marker; returns the fingerprint of the file.
uint64_t writeShardCollection(FieldReader& prepared, Folder& shard, const std::string& name,
                              const ShardRun& run) {
  TextWriter out(shard.open(name, OpenMode::Create, name));
  Fingerprint print;
  std::string line;
  for (uint64_t k = 0; k < run.puzzles(); ++k) {
    prepared.readField(line);
    line += "\r\n";
    out.write(line);
    print.add(line);
  }
  out.write(line);
  print.add(line);
  out.close();
  return print.value();
}

}  // namespace

ShardsMade makeShards(Folder& source, const std::filesystem::path& directory, int count) {
  // The shards take the batch as it stands: not while a batch moves it on.
  FolderLock lock = source.lock();
  ControlLines control;
  readControlFile(source, control);
  const std::string collectionFile = control.collectionFileName();
  source.openForReading(collectionFile);  // refuses a missing collection before DIR is made

  DiskFolder top(directory);
  SignalStopCleanup stops(top);
  const std::string prepared = Folder::temporaryName(collectionFile);
  const std::string scratch = newBatchScratchFileName(control.collectionName(), "sort");
  // Everything this makes in DIR, for a stop or a failure to take away again;
  // DIR itself when it is new, so that no stop falls between its making and
  // the list that removes it.
  StopRemovalList removals;
  std::optional<terminal::StopsDeferred> deferred;
  deferred.emplace();
  const bool made = makeEmptyDirectory(directory);
  removals.add(top.path(prepared));
  removals.add(top.path(scratch));
  for (int k = 1; k <= count; ++k) {
    const std::filesystem::path folder = directory / ("shard-" + std::to_string(k));
    for (const std::string& name :
         {collectionFile, std::string(kControlFileName), std::string(kShardMarkFileName)}) {
      removals.add((folder / name).string());
      removals.add((folder / Folder::temporaryName(name)).string());
    }
    removals.add(folder.string(), true);
  }
  removals.add(top.path(Folder::temporaryName(kShardListFileName)));
  if (made) removals.add(directory.string(), true);
  removals.arm();
  deferred.reset();

  ShardsMade result{collectionFile, control.outputName(), {}};
  try {
    stops.removeOnStop(prepared);
    const uint64_t lines = prepareCollection(source, collectionFile, top, stops, prepared, scratch);
    // The prepared collection ends with a repeat of its last puzzle, which a
    // whole batch counts but does not solve.
    const uint64_t first = std::max<uint64_t>(number(control.puzzlePosition()), 1);
    const uint64_t countLine = number(control.puzzleCount());
    const uint64_t end = countLine == 0 ? lines : std::min(countLine, lines);
    result.runs = planShards(first, end, number(control.reportNumber()), count);
    if (result.runs.empty()) {
      throw FileError::invalid(
          kControlFileName, "line 7 (" + control.puzzlePosition() +
                                ") leaves no puzzle to share out: " + collectionFile + " holds " +
                                std::to_string(lines == 0 ? 0 : lines - 1) + " puzzles");
    }
    FieldReader puzzles = top.openOwnForReading(prepared);
    for (uint64_t k = 1; k < first; ++k) puzzles.skipField();
    for (ShardRun& run : result.runs) {
      makeEmptyDirectory(directory / run.folder);
      DiskFolder shard(directory / run.folder);
      run.fingerprint = writeShardCollection(puzzles, shard, collectionFile, run);
      ControlLines lines = control;
      lines.reportNumber() = std::to_string(run.firstReport);
      lines.puzzlePosition() = "1";
      lines.puzzleCount() = std::to_string(run.puzzles() + 1);
      writeControlFile(shard, lines);
      shard.replace(kShardMarkFileName, run.line());
    }
    top.remove(prepared);
    stops.keepOnStop(prepared);
    // Last, so that a list means every shard it names is complete.
    top.replace(kShardListFileName, shardListText(result.runs));
  } catch (...) {
    removals.removeNow();
    throw;
  }
  removals.disarm();
  return result;
}

std::string shardRecipes(const std::string& directory, const ShardsMade& made) {
  const std::string n = std::to_string(made.runs.size());
  return "GNU parallel, retrying a shard that a stop or a failure ended:\n"
         "  parallel --retries 3 'cd {} && sudoku-batch </dev/null' ::: " +
         directory + "/shard-*\n" +
         "a Slurm array job (sbatch FILE), one task per shard, requeued when preempted:\n"
         "  #!/bin/sh\n"
         "  #SBATCH --array=1-" +
         n +
         "\n"
         "  #SBATCH --requeue\n"
         "  cd " +
         directory + "/shard-$SLURM_ARRAY_TASK_ID && sudoku-batch </dev/null\n" +
         "then: sudoku-batch --merge " + directory + "\n";
}

ShardMark shardOf(Folder& folder) {
  if (!folder.exists(kShardMarkFileName)) return {};
  ShardMark mark = parseShardMark(folder.readAll(kShardMarkFileName));
  if (mark.run.folder.empty()) {
    throw FileError::invalid(kShardMarkFileName,
                             "is not the mark --shards wrote for a shard; a shard's results are "
                             "kept, never begun anew (remove the file to run an ordinary batch)");
  }
  return mark;
}

bool batchEnded(const ControlLines& control) {
  return control.reportNumber() == "1" && control.puzzlePosition() == "1" &&
         control.puzzleCount() == "0";
}

}  // namespace sudoku
