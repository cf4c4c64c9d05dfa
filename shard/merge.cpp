// --merge: the shards of DIR checked and their records written as one batch's
// result file.
#include <optional>

#include "control/control_file.h"
#include "files/directories.h"
#include "files/disk_folder.h"
#include "files/file_error.h"
#include "files/folder_lock.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "shard/shards.h"
#include "text/escape.h"

namespace sudoku {

namespace {

std::string shown(const std::filesystem::path& directory, const std::string& name) {
  return (directory / name).string();
}

// Reads the leading digits and stops at the first other character, so "12 x" gives 12 while an
// empty text gives 0, which placeOf takes as not started.
uint64_t number(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The mark of a shard folder, its errors naming the folder.
ShardMark markOf(Folder& shard, const std::string& name) {
  // Each type is caught and thrown again as itself, so that a caller still tells a file error from
  // a refusal.
  try {
    return shardOf(shard);
  } catch (const FileError& error) {
    throw FileError(escapedText(name) + ": " + error.what());
  } catch (const Refusal& error) {
    throw Refusal(escapedText(name) + ": " + error.what());
  }
}

// The shard folder of `run`, refused unless it is a folder of its own in DIR.
void checkFolder(const std::filesystem::path& directory, const ShardRun& run) {
  const std::filesystem::path path = directory / run.folder;
  // This check has to come before placeOf, which reports any failure to lock the folder as a
  // running shard, a missing folder included. The link test below just picks the wording.
  if (!isRealDirectory(path)) {
    throw Refusal::of(path.string(), std::filesystem::is_symlink(path)
                                         ? "is a link; a shard must be a folder of its own in " +
                                               escapedText(directory.string())
                                         : "is missing or not a folder");
  }
}

// Where a shard that has not ended stands, or "" when it has ended.
std::string placeOf(const std::filesystem::path& directory, const ShardRun& run) {
  const std::string name = shown(directory, run.folder);
  try {
    // Taking the lock is the test for a running batch. It is held until this function returns, so
    // the control file is read while no other holder has the folder; shardRecords takes it anew
    // later.
    FolderLock lock(name);
  } catch (const Refusal&) {
    return run.folder + ": running";
  } catch (const FileError&) {
    return run.folder + ": running";
  }
  DiskFolder shard(directory / run.folder);
  ControlLines control;
  try {
    readControlFile(shard, control);
  } catch (const FileError& error) {
    throw FileError(escapedText(name) + ": " + error.what());
  } catch (const Refusal& error) {
    throw Refusal(escapedText(name) + ": " + error.what());
  }
  // The control file can say the batch ended while the mark still lacks its "ended" line, which is
  // written after the missing records are filled in. A mark that can't be parsed has no folder
  // name and passes here; shardRecords refuses it with a message of its own.
  if (batchEnded(control)) {
    const ShardMark mark = markOf(shard, name);
    return !mark.run.folder.empty() && !mark.ended
               ? run.folder + ": ended, but not its last step (start it again)"
               : "";
  }
  // The position is that of the next puzzle, counted from 1 within the shard, so 41 in a shard of
  // 100 shows as "40 of 100 puzzles". The minimum keeps a position past the end from showing more
  // puzzles than the run has.
  const uint64_t position = number(control.puzzlePosition());
  if (position <= 1) return run.folder + ": not started";
  return run.folder + ": " + std::to_string(std::min(position - 1, run.puzzles())) + " of " +
         std::to_string(run.puzzles()) + " puzzles";
}

// Checks the ended shard of `run` and returns its result file, with in
// `start` where its records begin.
std::string shardRecords(const std::filesystem::path& directory, const ShardRun& run,
                         ControlLines& control, std::string& header, ClassCounts& classes,
                         size_t& start, const std::function<void(std::string_view)>& eachShard,
                         const std::string& program) {
  const std::string name = shown(directory, run.folder);
  // No batch may start in it while it is read.
  FolderLock lock(name);
  DiskFolder shard(directory / run.folder);
  readControlFile(shard, control);
  const ShardMark marked = markOf(shard, name);
  const ShardRun& mark = marked.run;
  if (mark.folder.empty()) {
    throw Refusal::of(name, std::string("holds no ") + kShardMarkFileName + " with its line of " +
                                kShardListFileName + "; it is not a shard that --shards made");
  }
  // Comparing the written lines covers folder name, positions, report number and fingerprint at
  // once, so a copy of another shard put under this name is refused.
  if (mark.line() != run.line()) {
    throw Refusal::of(name, std::string("is not the shard that ") + kShardListFileName +
                                " lists (its " + kShardMarkFileName + " is of " + mark.folder +
                                ", puzzles " + std::to_string(mark.firstPosition) + " to " +
                                std::to_string(mark.endPosition - 1) + ")");
  }
  const std::string collection = control.collectionFileName();
  if (fingerprintOf(shard, collection, name + "/" + collection) != run.fingerprint) {
    throw Refusal::of(name + "/" + collection,
                      "is not the collection --shards gave this shard (its fingerprint "
                      "differs from the one " +
                          std::string(kShardListFileName) + " lists)");
  }
  ShardRecords records = readShardRecords(shard, name, run, control);
  const std::string resultFile = name + "/" + resultFileName(control.outputName());
  // readShardRecords throws for a wrong record but merely reports missing ones and a cut tail.
  // Both are refused here, so past this point there is one record for each puzzle of the run.
  if (records.cutTail || !records.missing.empty()) {
    std::string text = "holds " + std::to_string(records.whole) + " whole records; its shard has " +
                       std::to_string(run.puzzles()) + " puzzles";
    if (!records.missing.empty()) {
      text +=
          " (the first without a record: puzzle " + std::to_string(records.missing.front()) + ")";
    }
    throw Refusal::of(resultFile,
                      text + "; " + program + " run in " + name + " solves what is missing");
  }
  // Taken over the whole text, header included, just as the mark's value was when the shard ended;
  // hashing the records alone would not match.
  Fingerprint results;
  results.add(records.text);
  if (results.value() != marked.results) {
    throw Refusal::of(resultFile, "has changed since " + run.folder +
                                      " ended (its fingerprint is not the one in " +
                                      kShardMarkFileName + ")");
  }
  // The spans are in puzzle order, so the first one starts where the header ends. The header is
  // kept from the first shard that gets here, and later shards leave it as it is.
  start = records.spans.empty() ? records.text.size() : records.spans.front().first;
  if (header.empty()) header = records.text.substr(0, start);
  const ClassCounts counts = recordsPerClass(records.text);
  for (size_t k = 0; k < counts.size(); ++k) classes[k] += counts[k];
  // The callback is optional and gets the shard's full text, header included, after the checks
  // above have passed.
  if (eachShard) eachShard(records.text);
  // A member is not moved out by a plain return, so the move saves copying the text; start is an
  // offset and stays valid.
  return std::move(records.text);
}

}  // namespace

// Works in stages: lock DIR, read the list, make sure every shard has ended, then check and append
// the shards one at a time to a temporary file that takes the result's name at the end. A refusal
// at any stage leaves an existing result file as it was.
ShardsMerged mergeShards(const std::filesystem::path& directory, bool force,
                         const std::function<void(std::string_view)>& eachShard,
                         const std::string& program) {
  // Optional so that the lock can be made inside the try block, for its errors to name the folder,
  // and still be held until the merge returns.
  std::optional<FolderLock> lock;
  try {
    lock.emplace(directory.string());
  } catch (const FileError& error) {
    throw FileError(escapedText(directory.string()) + ": " + error.what() + " (a merge of it)");
  } catch (const Refusal& error) {
    throw Refusal(escapedText(directory.string()) + ": " + error.what() + " (a merge of it)");
  }
  ShardsMerged merged;
  DiskFolder top(directory);
  const std::string listFile = shown(directory, kShardListFileName);
  if (!top.isRegularFile(kShardListFileName)) {
    throw Refusal::of(listFile, "is missing: " + escapedText(directory.string()) +
                                    " is not a folder that --shards made, or --shards "
                                    "did not finish");
  }
  merged.runs =
      parseShardList(top.readAll(kShardListFileName, listFile, OpenMode::ReadOwn), listFile);

  // Every shard that has not ended is named, before anything is written.
  std::string unfinished;
  // A missing folder or link throws at once, while unfinished shards are gathered, so that one
  // message names them all.
  for (const ShardRun& run : merged.runs) {
    checkFolder(directory, run);
    const std::string place = placeOf(directory, run);
    if (!place.empty()) unfinished += (unfinished.empty() ? "" : "; ") + place;
  }
  if (!unfinished.empty()) {
    throw Refusal::of(directory.string(), "not every shard has ended: " + unfinished + "; run " +
                                              program + " in each, then --merge again");
  }

  // The first shard's output name decides the name of the merged file; the other shards are
  // compared with it in the loop below.
  ControlLines first;
  {
    DiskFolder shard(directory / merged.runs.front().folder);
    readControlFile(shard, first);
  }
  const std::string resultFile = resultFileName(first.outputName());
  merged.resultFile = shown(directory, resultFile);
  top.checkPlainOrMissing(resultFile, merged.resultFile);
  if (top.exists(resultFile) && !force) {
    throw Refusal::of(merged.resultFile, "exists; --merge --force replaces it");
  }
  SignalStopCleanup stops(top);
  const std::string temporary = Folder::temporaryName(resultFile);
  // Registered before the file is created, so there is no moment at which a stop would leave it
  // behind.
  stops.removeOnStop(temporary);
  try {
    TextWriter into = top.create(temporary);
    std::string header;
    for (const ShardRun& run : merged.runs) {
      ControlLines control;
      size_t start = 0;
      const std::string text =
          shardRecords(directory, run, control, header, merged.classes, start, eachShard, program);
      // This can't be tested earlier, since shardRecords is what fills control.
      if (control.outputName() != first.outputName()) {
        throw Refusal::of(shown(directory, run.folder),
                          "has the output name '" + control.outputName() + "', not '" +
                              first.outputName() + "' as the first shard");
      }
      // The header goes in once, ahead of the first shard's records; the other texts are written
      // from start on, which skips theirs.
      if (run.folder == merged.runs.front().folder) into.write(header);
      into.write(std::string_view(text).substr(start));
      // The run's length equals the records just written, because shardRecords refuses a shard
      // with one missing.
      merged.records += run.puzzles();
    }
    // Closed before the rename, so that the result's name goes to a finished file.
    into.close();
    top.rename(temporary, resultFile);
  } catch (...) {
    // The writer belongs to the try block and is already destroyed here. The file is removed
    // before its name is taken off the stop list, so a stop in between still clears it.
    top.remove(temporary);
    stops.keepOnStop(temporary);
    throw;
  }
  stops.keepOnStop(temporary);
  return merged;
}

}  // namespace sudoku
