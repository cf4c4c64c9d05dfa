#include "collection/import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "collection/last_copies.h"
#include "collection/scratch_file.h"
#include "control/control_copy.h"
#include "control/control_file.h"
#include "control/reserved_names.h"
#include "files/disk_folder.h"
#include "files/file_error.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "platform/stop_signals.h"
#include "platform/system_call.h"
#include "platform/worker_thread.h"
#include "text/escape.h"

namespace sudoku {

namespace {

// Files the batch writes or deletes under fixed names.
const char* const kProgramFileNames[] = {kControlFileName, kControlCopyFileName, kWorkFileName,
                                         kBufferFileName, kNoPrintFileName};

bool validName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         std::none_of(
             name.begin(), name.end(),
             [](char c) { return c == '/' || c == ',' || static_cast<unsigned char>(c) < 0x20; }) &&
         name.front() != ' ' && name.front() != '"' && name.back() != ' ';
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string plural(uint64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string lineList(const SkippedLines& skipped) {
  std::string text = skipped.count == 1 ? "line " : "lines ";
  for (size_t k = 0; k < skipped.firstLines.size(); ++k) {
    text += (k > 0 ? ", " : "") + std::to_string(skipped.firstLines[k]);
  }
  if (skipped.count > skipped.firstLines.size()) text += ", ...";
  return text;
}

// What a batch of output `outputName` does to the file `fileName` (in lower
// case) of its folder.
enum class Role { None, OwnFile, ResultFile, Report };

Role roleOf(const std::string& fileName, const std::string& outputName) {
  for (const char* fixed : kProgramFileNames) {
    if (fileName == fixed) return Role::OwnFile;
  }
  if (fileName == lowerCase(resultFileName(outputName))) return Role::ResultFile;
  if (parseReportName(fileName, outputName, true)) return Role::Report;
  return Role::None;
}

// The batch adds ".txt" to the names it is given; a user who names the file
// means the name before it.
std::string withoutTxt(const std::string& name) {
  return name.size() > 4 && name.ends_with(".txt") ? name.substr(0, name.size() - 4) : name;
}

std::string collectionNameOf(const std::string& given) { return withoutTxt(given); }

bool readsStandardInput(const NewBatchRequest& request) {
  return request.source == "-" || request.source == "/dev/stdin";
}

std::string shownSource(const std::string& source) {
  return source == "-" || source == "/dev/stdin" ? "standard input" : escapedText(source);
}

// The bytes of an open file of a folder, from its start.
class FileBytes : public SourceStream {
 public:
  explicit FileBytes(std::unique_ptr<File> file) : file_(std::move(file)) {}
  size_t read(char* data, size_t size) override {
    const size_t got = file_->readSomeAt(offset_, data, size);
    offset_ += got;
    return got;
  }
  void rewind() override { offset_ = 0; }

 private:
  std::unique_ptr<File> file_;
  uint64_t offset_ = 0;
};

// Standard input, a pipe or a file: a file is read again from where the
// program found it, a pipe only once.
class StandardInput : public SourceStream {
 public:
  StandardInput() : start_(regularFileOffset(STDIN_FILENO)), offset_(start_) {}
  bool rereadable() const override { return start_.has_value(); }
  size_t read(char* data, size_t size) override {
    const long got = readSome(STDIN_FILENO, data, size, offset_);
    if (got < 0) throw FileError::cannotRead("standard input", errno);
    if (offset_) *offset_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
  void rewind() override { offset_ = start_; }

 private:
  std::optional<uint64_t> start_, offset_;
};

class TextBytes : public SourceStream {
 public:
  TextBytes(std::string bytes, bool rereadable)
      : bytes_(std::move(bytes)), rereadable_(rereadable), rest_(bytes_) {}
  bool rereadable() const override { return rereadable_; }
  size_t read(char* data, size_t size) override { return rest_.read(data, size); }
  void rewind() override { rest_ = BytesInMemory(bytes_); }

 private:
  std::string bytes_;
  bool rereadable_;
  BytesInMemory rest_;
};

std::string megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; }

// Bytes as they are read, copied into a file of `folder` as well. A pipe
// without end (yes 0 | ...) would fill the file system: the copy stops once
// it could leave less than a tenth of the file system free, or 1 GB.
class CopiedBytes : public ByteStream {
 public:
  static constexpr uint64_t kLookEvery = 8 << 20;
  static constexpr uint64_t kMostMargin = uint64_t{1} << 30;

  CopiedBytes(ByteStream& bytes, File& copy, Folder& folder)
      : bytes_(bytes), copy_(copy), folder_(folder) {}
  size_t read(char* data, size_t size) override {
    const size_t got = bytes_.read(data, size);
    if (copied_ + got >= nextLook_) {
      nextLook_ = copied_ + got + kLookEvery;
      if (const std::optional<Folder::Space> space = folder_.space()) {
        const uint64_t margin = std::min(kMostMargin, space->size / 10);
        // Room for the margin after what is copied until the next look.
        if (space->free < margin + kLookEvery + got) {
          throw FileError("standard input is too large to copy into this folder: after " +
                          megabytes(copied_) + " its copy would leave less than " +
                          megabytes(margin) +
                          " free; save it as a file and run sudoku-batch --new on that "
                          "file, which is read where it is");
        }
      }
    }
    copy_.append(std::string_view(data, got));
    copied_ += got;
    return got;
  }

 private:
  ByteStream& bytes_;
  File& copy_;
  Folder& folder_;
  uint64_t copied_ = 0;
  uint64_t nextLook_ = 0;
};

// The bytes of a file read by a handle kept open, from its start.
class HeldFileBytes : public ByteStream {
 public:
  explicit HeldFileBytes(File& file) : file_(file) {}
  size_t read(char* data, size_t size) override {
    const size_t got = file_.readSomeAt(offset_, data, size);
    offset_ += got;
    return got;
  }

 private:
  File& file_;
  uint64_t offset_ = 0;
};

// An output given as a file name names the result file "sol<output>.txt".
std::string outputNameOf(const std::string& given) {
  const std::string output = outputOfResultFile(given);
  return output.empty() ? withoutTxt(given) : output;
}

}  // namespace

std::string refusedBatchNames(const std::string& collectionName, const std::string& outputName) {
  for (const std::string* name : {&collectionName, &outputName}) {
    if (!validName(*name)) {
      return "'" + escapedText(*name) +
             "' cannot name a batch: it must be a plain file name without '/', ',' or control "
             "characters, not beginning with a blank or '\"' and not ending with a blank";
    }
  }
  // The file systems of some users ignore case, so names are compared without it.
  std::string collection = lowerCase(collectionFileName(collectionName));
  switch (roleOf(collection, outputName)) {
    case Role::None:
      break;
    case Role::OwnFile:
      return "the collection cannot be named '" + escapedText(collectionName) +
             "': " + escapedText(collection) + " is a file of the batch itself";
    case Role::ResultFile:
      return "the collection '" + escapedText(collectionName) +
             ".txt' would be the result file of output '" + escapedText(outputName) + "'";
    case Role::Report:
      return "the collection '" + escapedText(collectionName) +
             ".txt' would be overwritten by a report of output '" + escapedText(outputName) + "'";
  }
  return "";
}

bool isSourcesFile(Folder& folder, const std::string& name) {
  if (!folder.isRegularFile(name)) return false;
  std::unique_ptr<File> file = folder.open(name, OpenMode::Read);
  std::string start(kSourcesMark.size(), '\0');
  start.resize(file->readAt(0, start.data(), start.size()));
  file->close();
  return start == kSourcesMark;
}

std::unique_ptr<SourceStream> bytesSource(std::string bytes, bool rereadable) {
  return std::make_unique<TextBytes>(std::move(bytes), rereadable);
}

NewBatchSource diskSource(const DiskFolder& folder, const NewBatchRequest& request) {
  NewBatchSource source;
  // The user's file, named as the user gave it (a missing file or a folder
  // is the fault to report, not the name that would be made of it), or
  // standard input.
  source.open = [request]() -> std::unique_ptr<SourceStream> {
    if (readsStandardInput(request)) return std::make_unique<StandardInput>();
    // Named by the user: read whoever owns it.
    DiskFolder sourceFolder(".", false);
    return std::make_unique<FileBytes>(
        sourceFolder.open(request.source, OpenMode::Read, request.source));
  };
  source.isInFolder = [&folder, request](const std::string& name) {
    return folder.holds(name, request.source);
  };
  return source;
}

NewBatch createNewBatch(Folder& folder, StopCleanup& stops, const NewBatchRequest& request,
                        const NewBatchSource& given) {
  namespace fs = std::filesystem;
  fs::path source(request.source);
  NewBatch batch;
  // The files of a batch that runs in this folder are not replaced under it,
  // not even with --force. The lock ends with this call, before --run takes
  // its own.
  FolderLock lock = folder.lock();
  // The source first: a missing file or a folder is the fault to report, not
  // the name that would be made of it.
  const bool standardInput = readsStandardInput(request);
  if (standardInput && request.name.empty()) {
    throw Refusal("--new " + escapedText(request.source) +
                  " reads the puzzles from standard input: name the collection "
                  "with --name NAME");
  }
  batch.collectionName =
      request.name.empty() ? source.stem().string() : collectionNameOf(request.name);
  batch.outputName =
      request.outputName.empty() ? batch.collectionName : outputNameOf(request.outputName);
  const std::string refusal = refusedBatchNames(batch.collectionName, batch.outputName);
  auto refuseNames = [&] {
    if (refusal.empty()) return;
    throw Refusal(refusal + (request.name.empty() ? "; choose one with --name" : ""));
  };
  std::unique_ptr<SourceStream> bytes = given.open();
  // A pipe is copied as it is read the first time, for the second reading;
  // the copy needs a sound name in the folder first.
  std::optional<ScratchFile> copy;
  if (bytes->rereadable()) {
    batch.imported = surveyPuzzles(*bytes);
  } else {
    refuseNames();
    const std::string copyName = newBatchScratchFileName(batch.collectionName, "input");
    checkScratchName(folder, copyName);
    copy.emplace(folder, stops, copyName);
    CopiedBytes copied(*bytes, *copy->writer, folder);
    batch.imported = surveyPuzzles(copied);
    copy->writer->close();
  }
  refuseNames();
  if (!batch.imported.unpacker.empty()) {
    const std::string name =
        request.name.empty() ? collectionNameOf(source.stem().string()) : batch.collectionName;
    // Standard input is unpacked on its way in (unzip needs a file: funzip
    // takes the first member of a stream).
    const std::string& unpacker = batch.imported.unpacker;
    const std::string unpack =
        standardInput ? "... | " + (unpacker == "unzip -p" ? std::string("funzip") : unpacker)
                      : unpacker + " " + shownSource(request.source);
    throw Refusal("no puzzle found in " + shownSource(request.source) +
                  ": it is a compressed file; to read it: " + unpack + " | " + request.program +
                  " --new - --name " + escapedText(name));
  }
  if (batch.imported.found == 0) {
    std::string account;
    for (const SkippedLines& skipped : batch.imported.skipped) {
      account += (account.empty() ? "" : ", ") + plural(skipped.count, "line", "lines") + " (" +
                 skipped.reason + ")";
    }
    throw Refusal("no puzzle found in " + shownSource(request.source) + ": " +
                  (account.empty() ? "the file is empty" : account));
  }

  std::string collectionFile = collectionFileName(batch.collectionName);
  // Standard input is read by now, or copied: writing over its file loses nothing.
  if (!standardInput && given.isInFolder(collectionFile)) {
    throw Refusal(escapedText(request.source) + " is the collection it would write; choose " +
                  "another name with --name");
  }
  // A source in this folder under a name the batch writes or deletes would be
  // lost at the batch's first start, or at once when it is the control file.
  const std::string sourceName = source.filename().string();
  const Role role = roleOf(lowerCase(sourceName), batch.outputName);
  if (!standardInput && role != Role::None && given.isInFolder(sourceName)) {
    const char* what = role == Role::OwnFile      ? "one of its own files"
                       : role == Role::ResultFile ? "its result file"
                                                  : "the name of one of its reports";
    throw Refusal(escapedText(request.source) +
                  " would be lost: the batch writes over or deletes " + escapedText(sourceName) +
                  " (" + what + "); move or rename it first");
  }
  // Nor under a temporary of the new batch: the import's own and those a
  // start writes over and removes.
  if (!standardInput && given.isInFolder(sourceName)) {
    std::vector<std::string> temporaries =
        batchTemporaryFiles(newBatchControlLines(batch.collectionName, batch.outputName));
    temporaries.push_back(temporaryFileName(collectionFile));
    for (const std::string& temporary : temporaries) {
      if (lowerCase(temporary) != lowerCase(sourceName)) continue;
      throw Refusal(escapedText(request.source) +
                    " would be lost: the batch writes over or deletes " + escapedText(sourceName) +
                    " (one of its temporaries); move or rename it first");
    }
  }
  // The sources file beside the collection is the program's own: the user's
  // file is not written over, nor a file of that name that it did not write.
  const std::string sourcesFile = sourcesFileName(batch.collectionName);
  if (!standardInput && given.isInFolder(sourcesFile)) {
    throw Refusal(escapedText(request.source) +
                  " is the sources file of the collection it would write; choose "
                  "another name with --name");
  }
  if (!request.force) {
    // Most often a --new --run given again after a stop: the batch is there.
    const bool batchHere = folder.exists(kControlFileName);
    for (const std::string& name : {collectionFile, std::string(kControlFileName), sourcesFile}) {
      if (folder.exists(name)) {
        throw Refusal(escapedText(name) + " exists already; --force replaces it" +
                      (batchHere ? " and starts the batch over; a plain " + request.program +
                                       " resumes the batch of this folder"
                                 : std::string()));
      }
    }
  } else {
    // --force replaces files, and a link by a file of its own; a directory,
    // FIFO or device there would fail only after the control file was
    // replaced, leaving neither batch.
    for (const std::string& name : {collectionFile, std::string(kControlFileName), sourcesFile}) {
      const std::optional<FileIdentity> what = folder.identity(name);
      if (what && !S_ISREG(what->mode) && !S_ISLNK(what->mode)) {
        throw FileError::notRegular(name, what->mode);
      }
    }
  }
  if (request.force && folder.exists(sourcesFile) && !isSourcesFile(folder, sourcesFile)) {
    throw Refusal(escapedText(sourcesFile) +
                  " is not a sources file of sudoku-batch, which --new writes "
                  "there; move or rename it first");
  }

  // The batch's own check as a second guard: it also refuses a link or a
  // special file in place of a file the batch would write.
  const ControlLines control = newBatchControlLines(batch.collectionName, batch.outputName);
  ReservedNames().checkAtStartUp(folder, control);

  checkScratchName(folder, newBatchScratchFileName(batch.collectionName, "sort"));
  checkScratchName(folder, newBatchScratchFileName(batch.collectionName, "sources"));
  checkScratchName(folder, temporaryFileName(sourcesFile));

  // The second reading takes the puzzles of the layout found, to the
  // collection and to the exact solver.
  std::unique_ptr<ByteStream> again;
  if (copy) {
    again = std::make_unique<HeldFileBytes>(*copy->reader);
  } else {
    bytes->rewind();
  }
  ByteStream& second = copy ? *again : *bytes;
  const uint64_t surveyed = batch.imported.found;
  PuzzleJudge judge(request.threads > 0 ? request.threads : hardwareThreads());
  writeNewBatch(folder, stops, batch, [&](const PuzzleIdSink& sink) {
    takePuzzles(second, batch.imported,
                [&](std::string_view digits, uint64_t line, std::string_view id) {
                  judge.add(digits, line);
                  sink(digits, line, id);
                });
    if (batch.imported.found != surveyed) {
      throw FileError::changedWhileRead(standardInput ? "standard input" : request.source);
    }
    batch.verdicts = judge.finish();
  });
  return batch;
}

namespace {

// A CSV field as RFC 4180 wants it, with invisible bytes escaped.
std::string csvField(std::string_view text) {
  std::string shown = escapedText(text);
  if (shown.find_first_of(",\"") == std::string::npos) return shown;
  std::string quoted = "\"";
  for (char ch : shown) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

// The sources of the puzzles as they come, in a scratch file, and then of
// the puzzles the collection keeps, in the order of its lines.
class SourcesWriter {
 public:
  SourcesWriter(Folder& folder, StopCleanup& stops, const std::string& scratchName)
      : scratch_(folder, stops, scratchName) {}

  void add(std::string_view digits, uint64_t line, std::string_view id) {
    block_.append(digits);
    block_ += ',';
    block_ += std::to_string(line);
    block_ += ',';
    block_ += std::to_string(++puzzles_);
    block_ += ',';
    block_ += csvField(id);
    block_ += '\n';
    if (block_.size() >= kBlock) flush();
  }
  void flush() {
    scratch_.writer->append(block_);
    block_.clear();
  }
  uint64_t puzzles() const { return puzzles_; }

  // The scratch file's next line, of the next puzzle added; the first call
  // writes what is still held, once the collection is written.
  std::string_view nextLine() {
    if (!block_.empty()) flush();
    for (;;) {
      const size_t end = held_.find('\n', at_);
      if (end != std::string::npos) {
        const std::string_view line = std::string_view(held_).substr(at_, end + 1 - at_);
        at_ = end + 1;
        return line;
      }
      held_.erase(0, at_);
      at_ = 0;
      const size_t start = held_.size();
      held_.resize(start + kBlock);
      const size_t got = scratch_.reader->readAt(read_, held_.data() + start, kBlock);
      held_.resize(start + got);
      read_ += got;
      if (got == 0) throw FileError::cannotRead(scratch_.reader->name(), EIO);
    }
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  ScratchFile scratch_;
  std::string block_;
  uint64_t puzzles_ = 0;
  std::string held_;
  size_t at_ = 0;
  uint64_t read_ = 0;
};

}  // namespace

void writeNewBatch(Folder& folder, StopCleanup& stopCleanup, NewBatch& batch,
                   const PuzzleProducer& puzzles) {
  const std::string collectionFile = collectionFileName(batch.collectionName);
  const std::string temporary = temporaryFileName(collectionFile);
  const std::string sourcesFile = sourcesFileName(batch.collectionName);
  const std::string sourcesTemporary = temporaryFileName(sourcesFile);
  const std::string controlTemporary = temporaryFileName(kControlFileName);
  // As large as the collection: a stop while it is written removes it, and
  // the control file's temporary written before it, and its sources.
  stopCleanup.removeOnStop(controlTemporary);
  stopCleanup.removeOnStop(temporary);
  stopCleanup.removeOnStop(sourcesTemporary);
  // Once the new control file is in place, the new collection beside it
  // belongs to the batch: no failure may remove it.
  bool controlInPlace = false;
  try {
    // The new control file is written beside the old one, with its
    // permissions, and first: while the collection's temporary bears the mark
    // below, the control file's temporary is there too, which tells a start
    // that the old batch still holds the folder. Both new files are on the
    // disk before the first rename.
    const std::string control =
        controlFileText(newBatchControlLines(batch.collectionName, batch.outputName));
    std::unique_ptr<File> next = folder.open(controlTemporary, OpenMode::Create, kControlFileName);
    if (std::optional<unsigned> keptControl = folder.permissions(kControlFileName))
      next->setPermissions(*keptControl & 0777);
    next->append(control);
    next->sync();
    next->close();
    std::unique_ptr<File> file = folder.open(temporary, OpenMode::Create, collectionFile);
    // The new collection keeps the permissions of the one it replaces. Until
    // it is in place it bears the temporary's mark as well, by which a start
    // knows it as the collection of a new batch that a kill cut short.
    std::optional<unsigned> permissions = folder.permissions(collectionFile);
    if (!permissions) permissions = folder.permissions(temporary);
    if (permissions) file->setPermissions((*permissions & 0777) | kTemporaryMark);
    // As the batch's preparation leaves it, so that the first start keeps it
    // as it is and makes no backup: each puzzle once, then the last one again
    // as the end marker.
    LastCopiesWriter collection(folder, stopCleanup, std::move(file), temporary,
                                newBatchScratchFileName(batch.collectionName, "sort"));
    SourcesWriter sources(folder, stopCleanup,
                          newBatchScratchFileName(batch.collectionName, "sources"));
    puzzles([&](std::string_view digits, uint64_t line, std::string_view id) {
      collection.add(digits);
      sources.add(digits, line, id);
    });
    // The sources of the lines the collection keeps, the end marker's last,
    // written as a temporary of the program's own until it takes its place.
    std::unique_ptr<File> keptFile =
        folder.open(sourcesTemporary, OpenMode::CreateTemporary, sourcesFile);
    std::string kept = std::string(kSourcesMark) + std::to_string(sources.puzzles()) + "\n" +
                       std::string(kSourcesHeader) + "\n";
    std::string last;
    collection.onEachPuzzle([&](bool stays) {
      const std::string_view line = sources.nextLine();
      if (!stays) return;
      kept += line;
      last = line;
      if (kept.size() >= (1 << 20)) {
        keptFile->append(kept);
        kept.clear();
      }
    });
    batch.imported.repeated = collection.finish();
    kept += last;
    keptFile->append(kept);
    // Readable as the collection is; marked as a temporary until it is in
    // place, so that a start after a kill knows it as the new batch's.
    const unsigned sourcesPermissions = permissions.value_or(0644) & 0777;
    keptFile->setPermissions(sourcesPermissions | kTemporaryMark);
    keptFile->sync();
    keptFile->close();
    std::unique_ptr<File> marked = folder.open(temporary, OpenMode::ReadOwn, collectionFile);
    std::unique_ptr<File> markedSources =
        folder.open(sourcesTemporary, OpenMode::ReadOwn, sourcesFile);
    stop_signals::StopsDeferred stops;
    // The control file first: up to its rename the folder holds the old
    // batch, from it on the new one, whose collection a start puts in place
    // (finishStoppedNewBatch) when a kill comes before the second rename.
    folder.rename(controlTemporary, kControlFileName);
    stopCleanup.keepOnStop(controlTemporary);
    controlInPlace = true;
    folder.rename(temporary, collectionFile);
    stopCleanup.keepOnStop(temporary);
    if (permissions) marked->setPermissions(*permissions & 0777);
    // The sources last: the batch runs without them, and --csv joins its
    // rows to what they say only where they match the collection.
    folder.rename(sourcesTemporary, sourcesFile);
    stopCleanup.keepOnStop(sourcesTemporary);
    markedSources->setPermissions(sourcesPermissions);
    // The old batch's copy of its control lines speaks of a batch that is
    // gone: a later start must never restore its place over the new one.
    removeControlCopy(folder);
  } catch (...) {
    try {
      folder.remove(sourcesTemporary);
      if (!controlInPlace) {
        folder.remove(temporary);
        folder.remove(controlTemporary);
      }
    } catch (const FileError&) {
      // The first failure is the one to report.
    }
    stopCleanup.keepOnStop(controlTemporary);
    stopCleanup.keepOnStop(temporary);
    stopCleanup.keepOnStop(sourcesTemporary);
    throw;
  }
}

bool finishStoppedNewBatch(Folder& folder, const ControlLines& control) {
  const std::string collectionFile = control.collectionFileName();
  const std::string temporary = temporaryFileName(collectionFile);
  auto markOf = [&folder](const std::string& name) -> std::optional<unsigned> {
    const std::optional<FileIdentity> there = folder.identity(name);
    if (!there || !folder.isRegularFile(name) || (there->mode & kTemporaryMark) == 0)
      return std::nullopt;
    return there->mode & 0777;
  };
  // The control file of the new batch is in place when it has the numbers
  // of a new batch and its temporary is gone; otherwise the kill came before
  // its rename, and the folder still holds the old batch.
  const ControlLines fresh = newBatchControlLines(control.collectionName(), control.outputName());
  const bool newInPlace =
      control.line == fresh.line && !folder.exists(temporaryFileName(kControlFileName));
  bool finished = false;
  if (markOf(temporary)) {
    if (newInPlace) {
      folder.rename(temporary, collectionFile);
      finished = true;
    } else {
      folder.remove(temporary);
    }
  }
  // The mark goes once the collection is in place (a kill may fall between).
  if (const std::optional<unsigned> permissions = markOf(collectionFile))
    folder.open(collectionFile, OpenMode::ReadOwn)->setPermissions(*permissions);
  // The sources go last: with the new batch in place, a kill before their
  // rename leaves them whole beside it; before that, they belong to no batch.
  const std::string sourcesFile = sourcesFileName(control.collectionName());
  const std::string sourcesTemporary = temporaryFileName(sourcesFile);
  if (markOf(sourcesTemporary)) {
    if (newInPlace) {
      folder.rename(sourcesTemporary, sourcesFile);
    } else {
      folder.remove(sourcesTemporary);
    }
  }
  if (const std::optional<unsigned> permissions = markOf(sourcesFile))
    folder.open(sourcesFile, OpenMode::ReadOwn)->setPermissions(*permissions);
  return finished;
}

std::string describeNewBatch(const NewBatch& batch, const std::string& source,
                             const std::string& program) {
  const ImportedPuzzles& imported = batch.imported;
  std::string text = "found " + plural(imported.found, "puzzle", "puzzles") + " in " +
                     shownSource(source) + " (" + layoutName(imported) +
                     (imported.encoding.empty() ? "" : "; " + imported.encoding) + ")\n";
  if (imported.repeated > 0) {
    text += "  " + plural(imported.repeated, "of them repeats", "of them repeat") +
            " an earlier one; the batch solves each puzzle once\n";
  }
  for (const SkippedLines& skipped : imported.skipped) {
    text += "  skipped " + plural(skipped.count, "line", "lines") + " (" + skipped.reason +
            "): " + lineList(skipped) + "\n";
  }
  text += describeVerdicts(batch.verdicts);
  text += "wrote " + escapedText(collectionFileName(batch.collectionName)) +
          " (one 81-digit line per puzzle, the last one repeated as the end marker), " +
          escapedText(sourcesFileName(batch.collectionName)) +
          " (the line of each in the file, for " + program + " --csv) and " + kControlFileName +
          " (a new batch; results in " + escapedText(resultFileName(batch.outputName)) + ")\n";
  text += "next: " + program + "\n";
  return text;
}

}  // namespace sudoku
