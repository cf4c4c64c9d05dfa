#include "shard/shards.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "collection/collection_files.h"
#include "collection/last_copies.h"
#include "collection/preprocess.h"
#include "control/control_file.h"
#include "files/directories.h"
#include "files/disk_folder.h"
#include "files/file_error.h"
#include "files/folder_lock.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "platform/stop_signals.h"
#include "text/escape.h"

namespace sudoku {

namespace {

constexpr size_t kCells = 81;
// Inside DIR while --shards works: the preparation of a collection that is
// not yet 81-digit lines, on a copy of it.
constexpr const char* kPreparationFolder = "preparation.tmp";

// Control lines 5, 7 and 9 hold at most nine digits, checked when read.
uint64_t number(const std::string& text) {
  // Stays 0 when the text does not begin with a digit, as from_chars then writes nothing.
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool isPuzzleLine(std::string_view line) {
  return line.size() == kCells && line.find_first_not_of("0123456789") == std::string_view::npos;
}

// The collection's 81-digit lines with the duplicate check's result, each
// puzzle once at its last copy and then the end marker, written into `into`
// as `name`; returns the lines written, or nothing when a field of `lines`
// is not an 81-digit line.
std::optional<uint64_t> lastCopies(FieldReader lines, Folder& into, StopCleanup& stops,
                                   const std::string& name, const std::string& scratchName) {
  std::unique_ptr<File> file = into.open(name, OpenMode::CreateTemporary, name);
  LastCopiesWriter copies(into, stops, std::move(file), name, scratchName);
  uint64_t added = 0;
  std::string line;
  while (!lines.atEnd()) {
    if (!lines.readField(line, kCells + 1) || !isPuzzleLine(line)) return std::nullopt;
    copies.add(line);
    ++added;
  }
  const uint64_t dropped = copies.finish();
  return added == 0 ? 0 : added - dropped + 1;
}

// Copies the file `name` of `from` into `to`, piece by piece.
void copyFile(Folder& from, const std::string& name, Folder& to, const std::string& as) {
  std::unique_ptr<File> in = from.open(name, OpenMode::Read);
  std::unique_ptr<File> out = to.open(as, OpenMode::Create);
  std::string buffer(size_t{1} << 16, '\0');
  for (uint64_t offset = 0;;) {
    const size_t got = in->readSomeAt(offset, buffer.data(), buffer.size());
    if (got == 0) break;
    out->append(std::string_view(buffer.data(), got));
    offset += got;
  }
  out->close();
}

// The prepared collection, written into `into` as `name`: what a start's
// preparation makes of the source's collection; returns its lines. A
// collection of 81-digit lines (what --new writes, and what every start
// leaves) needs only the duplicate check. Any other goes through the
// preparation's own rounds, on a copy in the folder `scratchDirectory`
// (removed afterwards): they read and write files, so that the memory stays
// bounded either way.
uint64_t prepareCollection(Folder& source, const std::string& collectionFile, Folder& into,
                           StopCleanup& stops, const std::string& name,
                           const std::string& scratchName,
                           const std::filesystem::path& scratchDirectory) {
  if (std::optional<uint64_t> lines =
          lastCopies(source.openForReading(collectionFile), into, stops, name, scratchName)) {
    return *lines;
  }
  makeEmptyDirectory(scratchDirectory);
  DiskFolder scratch(scratchDirectory);
  copyFile(source, kControlFileName, scratch, kControlFileName);
  copyFile(source, collectionFile, scratch, collectionFile);
  // What the rounds show goes to a screen nobody sees; a stop takes their
  // files away with the preparation folder, so they need no clean-up of their own.
  Screen unseen;
  const PreparationPlace preparer(scratch, unseen, noStopCleanup());
  PreprocessState state;
  extractionRound(preparer, state, 1);
  extractionRound(preparer, state, 2);
  std::optional<uint64_t> lines =
      lastCopies(scratch.openOwnForReading(state.versionFile), into, stops, name, scratchName);
  if (!lines) {
    // What the rounds keep is 81-digit lines, unless they kept none: then
    // the last field stands alone, and the duplicate check has one line.
    removeDuplicates(preparer, state);
    copyFile(scratch, state.versionFile, into, name);
    lines = 0;
    for (FieldReader prepared = into.openOwnForReading(name); !prepared.atEnd(); ++*lines) {
      prepared.skipField();
    }
  }
  std::filesystem::remove_all(scratchDirectory);
  return *lines;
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
  std::optional<stop_signals::StopsDeferred> deferred;
  deferred.emplace();
  const bool made = makeEmptyDirectory(directory);
  removals.add(top.path(prepared));
  removals.add(top.path(scratch));
  // The preparation's own files, when it needs a copy of the collection.
  const std::filesystem::path preparation = directory / kPreparationFolder;
  for (const std::string& name : {std::string(kControlFileName), collectionFile,
                                  collectionVersionFileName(control.collectionName(), 1),
                                  collectionVersionFileName(control.collectionName(), 2),
                                  std::string(kBufferFileName), std::string(kWorkFileName)}) {
    removals.add((preparation / name).string());
  }
  removals.add(preparation.string(), true);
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
  removals.add(top.path(kShardListFileName));
  if (made) removals.add(directory.string(), true);
  removals.arm();
  deferred.reset();

  ShardsMade result{collectionFile, control.outputName(), {}};
  try {
    stops.removeOnStop(prepared);
    const uint64_t lines = prepareCollection(source, collectionFile, top, stops, prepared, scratch,
                                             directory / kPreparationFolder);
    // The prepared collection ends with a repeat of its last puzzle, which a
    // whole batch counts but does not solve.
    const uint64_t first = std::max<uint64_t>(number(control.puzzlePosition()), 1);
    const uint64_t countLine = number(control.puzzleCount());
    const uint64_t end = countLine == 0 ? lines : std::min(countLine, lines);
    result.runs = planShards(first, end, number(control.reportNumber()), count);
    if (result.runs.empty()) {
      throw Refusal::of(kControlFileName,
                        "line 7 (" + control.puzzlePosition() +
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

std::string shardRecipes(const std::string& directory, const ShardsMade& made,
                         const std::string& program, const std::string& here) {
  const std::string n = std::to_string(made.runs.size());
  return "GNU parallel, retrying a shard that a stop or a failure ended:\n"
         "  parallel --retries 3 " +
         shellWord("cd {} && " + program + " </dev/null") + " ::: " + directory + "/shard-*\n" +
         "a Slurm array job (sbatch FILE), one task per shard, requeued when preempted:\n"
         "  #!/bin/sh\n"
         "  #SBATCH --array=1-" +
         n +
         "\n"
         "  #SBATCH --requeue\n"
         "  cd " +
         directory + "/shard-$SLURM_ARRAY_TASK_ID && " + program + " </dev/null\n" +
         "then: " + here + " --merge " + directory + "\n";
}

ShardMark shardOf(Folder& folder) {
  if (!folder.exists(kShardMarkFileName)) return {};
  ShardMark mark = parseShardMark(folder.readAll(kShardMarkFileName));
  if (mark.run.folder.empty()) {
    throw Refusal::of(kShardMarkFileName,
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
