#include "collection/preprocess.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "collection/collection_files.h"
#include "control/control_file.h"
#include "files/file_error.h"
#include "names/file_names.h"
#include "text/byte_scan.h"
#include "text/escape.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

constexpr size_t kPuzzleLength = 81;
// The progress lines are rewritten every this many fields and after the last;
// counts only grow, so the last picture is the one of showing every field.
constexpr uint64_t kProgressEvery = 1024;
// Screen rows of the kept count (extraction rounds), the duplicate check's
// progress and the note on the user's version.
constexpr int kKeptCountRow = 3;
constexpr int kCheckedRow = 6;
constexpr int kBackupNoteRow = 8;

// The file a step reads: this start's newest version of the collection.
std::string currentVersion(const PreprocessState& state) {
  return state.versionFile.empty() ? collectionFileName(state.collectionName) : state.versionFile;
}

// Two temporary names beside the collection, used in turn by the steps.
std::string nextVersion(const PreprocessState& state) {
  std::string first = collectionVersionFileName(state.collectionName, 1);
  return state.versionFile == first ? collectionVersionFileName(state.collectionName, 2) : first;
}

// A temporary version, as large as the collection: a stop by signal removes
// it from its creation on (see TemporaryVersions for the end). It is named for
// the stop before it is created, so that no stop falls between the two; what
// stands under its name is this program's own (start-up refuses anything else).
TextWriter createVersion(Folder& folder, StopCleanup& stops, const std::string& name) {
  stops.removeOnStop(name);
  try {
    return TextWriter(folder.open(name, OpenMode::CreateTemporary));
  } catch (const FileError&) {
    stops.keepOnStop(name);
    throw;
  }
}

// The source of a step: the user's collection, read as the user made it (it
// may be a link to a file elsewhere), or a version this start wrote, which
// must still be that file.
FieldReader openSource(Folder& folder, const PreprocessState& state, const std::string& source) {
  return source == state.versionFile ? folder.openOwnForReading(source)
                                     : folder.openForReading(source);
}

std::string readCollectionName(Folder& folder) {
  FieldReader control = openControlFile(folder);
  std::string name;
  control.readField(name, 1 << 16);
  return name;
}

void showKeptCount(Screen& screen, int keptCount) {
  screen.moveTo(kKeptCountRow, 1);
  screen.write(numberFormat(keptCount));
  screen.endLine();
}

void showChecked(Screen& screen, uint64_t line, int duplicateCount) {
  screen.moveTo(kCheckedRow, 1);
  screen.write("nr " + numberFormat(static_cast<double>(line)) +
               " is checked; amount of duplications: " + numberFormat(duplicateCount));
  screen.endLine();
}

// What a round keeps of one field: "" when it is dropped.
std::string_view keptPart(const std::string& field) {
  if (field.size() < kPuzzleLength) return {};
  if (field.size() == kPuzzleLength) return allDigits(field) ? std::string_view(field) : "";
  // The first run of 81 characters without a blank.
  size_t runStart = 0;
  for (size_t k = 0; k < field.size(); ++k) {
    if (field[k] == ' ') {
      runStart = k + 1;
    } else if (k + 1 - runStart == kPuzzleLength) {
      return std::string_view(field).substr(runStart, kPuzzleLength);
    }
  }
  return {};
}

// No puzzle needs more of a field than this: its first bytes are kept as they
// are, and a longer field is only scanned on for its first 81-character run,
// so that memory stays bounded whatever the length of a line.
constexpr size_t kFieldHead = 1 << 16;

// One field of the collection as a round sees it, read piece by piece.
class FieldScan : public FieldReader::Pieces {
 public:
  void reset() {
    head_.clear();
    run_.clear();
    long_ = false;
    found_ = false;
  }
  void take(std::string_view piece) override {
    if (!long_) {
      size_t room = kFieldHead - head_.size();
      if (piece.size() <= room) {
        head_.append(piece);
        return;
      }
      head_.append(piece.substr(0, room));
      piece.remove_prefix(room);
      long_ = true;
      scanRun(head_);
    }
    if (!found_) scanRun(piece);
  }
  /// The field, or its first kFieldHead bytes when it is longer.
  std::string& head() { return head_; }
  /// What the round keeps of the field: "" when it is dropped.
  std::string_view kept() const {
    if (!long_) return keptPart(head_);
    return found_ ? std::string_view(run_) : std::string_view();
  }

 private:
  // Goes on with the first run of 81 characters without a blank.
  void scanRun(std::string_view bytes) {
    for (char c : bytes) {
      if (c == ' ') {
        run_.clear();
      } else {
        run_.push_back(c);
        if (run_.size() == kPuzzleLength) {
          found_ = true;
          return;
        }
      }
    }
  }

  std::string head_;
  std::string run_;
  bool long_ = false;
  bool found_ = false;
};

// True when `line`, written with a line end and read back as fields, gives
// exactly one field equal to it.
bool readsBackUnchanged(std::string_view line) {
  if (!line.empty() && (line.front() == ' ' || line.front() == '"')) return false;
  return findAnyOf(line.data(), 0, line.size(), ',', '\r', '\n', '\t') == line.size();
}

// True when `field` starts with a UTF-8 byte-order mark and is a puzzle lost
// to it: without the mark the rounds would keep it, with it they do not (a
// marked CSV header loses nothing).
bool markSpoilsPuzzle(const std::string& field, std::string_view kept) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (!field.starts_with(kMark)) return false;
  const std::string bare = field.substr(kMark.size());
  std::string_view keptBare = keptPart(bare);
  return !keptBare.empty() && allDigits(keptBare) && (kept.empty() || !allDigits(kept));
}

// Counts one field of a round for the account of the run.
void tally(PreparationFigures& figures, const std::string& field, std::string_view kept,
           FieldReader::FieldEnd end) {
  if (++figures.fieldsRead == 1) figures.byteOrderMark = markSpoilsPuzzle(field, kept);
  if (end != FieldReader::FieldEnd::Comma) ++figures.linesRead;
  if (!kept.empty()) {
    ++figures.kept;
  } else if (field.size() < kPuzzleLength) {
    ++figures.shorter;
  } else if (field.size() == kPuzzleLength) {
    ++figures.notDigits;
    bool dotted = field.find('.') != std::string::npos &&
                  field.find_first_not_of("0123456789.") == std::string::npos;
    if (dotted) ++figures.dotted;
  } else {
    ++figures.noRun;
  }
}

void showRoundHeading(Screen& screen, int round) {
  screen.clear();
  screen.moveTo(1, 1);
  screen.write(round == 1 ? "extracting significant information; first roud"
                          : "extracting significant information; second roud");
  screen.endLine();
  screen.present();
}

void turnDotsIntoZeros(std::string& line) { replaceBytes(line, '.', '0'); }

// `field` with every byte that would not read back as the same one field
// (control bytes, DEL, commas, a double quote at its start) as \xHH; the
// result reads back unchanged, so a second pass leaves it as it is.
std::string readableField(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string readable;
  readable.reserve(field.size());
  for (size_t k = 0; k < field.size(); ++k) {
    const auto byte = static_cast<unsigned char>(field[k]);
    const bool unreadable = byte < 0x20 || byte == 0x7F || byte == ',' || (k == 0 && byte == '"');
    if (!unreadable) {
      readable += field[k];
      continue;
    }
    readable += "\\x";
    readable += kHex[byte >> 4];
    readable += kHex[byte & 0xF];
  }
  return readable;
}

// Reads the round's source and writes what looks like a puzzle to `out`.
// With `direct`, `out` is the new version and gets the kept lines as the
// copy-back would read them from the buffer file, dots turned into zeros, and
// the closing repeat; that holds while every kept line reads back unchanged,
// so it gives up (false, state untouched but keptCount) at the first one that
// does not.
bool keepLines(const PreparationPlace& place, PreprocessState& state, const std::string& source,
               TextWriter& out, bool direct) {
  Screen& screen = place.screen;
  state.keptCount = 0;
  FieldReader collection = openSource(place.folder, state, source);
  FieldScan field;
  std::string written, writtenBefore;
  uint64_t fields = 0;
  PreparationFigures& figures = state.roundFigures;
  figures = PreparationFigures{};
  while (!collection.atEnd()) {
    field.reset();
    collection.scanField(field);
    ++fields;
    std::string_view kept = field.kept();
    tally(figures, field.head(), kept, collection.lastEnd());
    if (!kept.empty()) {
      if (direct) {
        if (!readsBackUnchanged(kept)) return false;
        std::swap(writtenBefore, written);
        written.assign(kept);
        turnDotsIntoZeros(written);
        out.writeLine(written);
      } else {
        out.writeLine(kept);
      }
      ++state.keptCount;
    }
    if (fields % kProgressEvery == 0) {
      showKeptCount(screen, state.keptCount);
      screen.present();
    }
  }
  if (fields > 0) {
    state.lastText = std::move(field.head());
    // With no line kept, the last field is written back as it was read, and
    // the batch runs it: its control bytes (a NUL, an escape, the line ends
    // of a quoted field) and commas are written as \xHH, so that the result
    // file and the collection read back as they were written.
    if (state.keptCount == 0) state.lastText = readableField(state.lastText);
    showKeptCount(screen, state.keptCount);
    screen.present();
  }
  if (direct) {
    // The texts the copy-back leaves: the last two lines it writes, the first
    // of them being the last field read when it writes only one.
    if (state.keptCount > 0) {
      state.previousText = state.keptCount == 1 ? std::move(state.lastText) : writtenBefore;
      state.lastText = written;
    }
    if (state.previousText != state.lastText) out.writeLine(state.lastText);
  }
  return true;
}

// The fields of the buffer file by a 64-bit hash each, with their offsets, so
// that a line can be looked up among the later ones without rereading the
// file; equality is confirmed against the file on a hash match.
class LaterLineIndex {
 public:
  explicit LaterLineIndex(size_t expected) {
    hashes_.reserve(expected);
    offsets_.reserve(expected + 1);
    previousSame_.reserve(expected);
  }

  // Adds field number size() + 1, which starts at `offset`.
  void add(std::string_view field, uint64_t offset) {
    hashes_.push_back(hashOf(field));
    offsets_.push_back(offset);
    previousSame_.push_back(0);
  }
  // Offset just past the last field; lets a field's length be derived when
  // every field was written with a line end and reads back unchanged.
  void finish(uint64_t endOffset, bool plainLines) {
    offsets_.push_back(endOffset);
    plainLines_ = plainLines;
    size_t slots = 16;
    while (slots < hashes_.size() * 2) slots *= 2;
    table_.assign(slots, 0);
    for (uint32_t number = 1; number <= hashes_.size(); ++number) {
      uint32_t& head = slotFor(hashes_[number - 1]);
      previousSame_[number - 1] = head;
      head = number;
    }
  }

  uint64_t size() const { return hashes_.size(); }
  bool plainLines() const { return plainLines_; }

  // True when a field after number `line` equals `field`.
  bool occursAfter(uint64_t line, const std::string& field, FieldReader& buffer, File& bufferFile) {
    uint64_t hash = hashOf(field);
    for (uint32_t number = slotFor(hash); number > line; number = previousSame_[number - 1]) {
      if (equalsField(number, field, buffer, bufferFile)) return true;
    }
    return false;
  }

 private:
  static uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

  uint32_t& slotFor(uint64_t hash) {
    size_t mask = table_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      uint32_t number = table_[slot];
      if (number == 0 || hashes_[number - 1] == hash) return table_[slot];
    }
  }

  bool equalsField(uint32_t number, const std::string& field, FieldReader& buffer,
                   File& bufferFile) {
    uint64_t start = offsets_[number - 1];
    if (plainLines_) {
      uint64_t length = offsets_[number] - start - 2;
      if (length != field.size()) return false;
      scratch_.resize(length);
      if (bufferFile.readAt(start, scratch_.data(), length) != length)
        throw FileError::cannotRead(kBufferFileName, EIO);
      return scratch_ == field;
    }
    buffer.seek(start);
    buffer.readField(scratch_);
    return scratch_ == field;
  }

  std::vector<uint64_t> hashes_;
  std::vector<uint64_t> offsets_;
  std::vector<uint32_t> previousSame_;  // the field before with the same hash, 0 for none
  std::vector<uint32_t> table_;         // hash slot -> the last field with that hash
  bool plainLines_ = false;
  std::string scratch_;
};

// Removes the temporary versions unless the collection took them over.
class TemporaryVersions {
 public:
  TemporaryVersions(Folder& folder, StopCleanup& stops, PreprocessState& state)
      : folder_(folder), stops_(stops), state_(state) {}
  ~TemporaryVersions() {
    try {
      for (const std::string& name : names()) folder_.remove(name);
    } catch (const FileError&) {
      // Left behind only when the folder refuses; the next start overwrites them.
    }
    // Once removed (or renamed to the collection) the names are no longer this
    // run's: a stop must not remove what may come under them.
    for (const std::string& name : names()) stops_.keepOnStop(name);
  }
  std::vector<std::string> names() const {
    return {collectionVersionFileName(state_.collectionName, 1),
            collectionVersionFileName(state_.collectionName, 2)};
  }

 private:
  Folder& folder_;
  StopCleanup& stops_;
  PreprocessState& state_;
};

// Empties the scratch files that a failed preparation wrote into.
class ScratchFiles {
 public:
  ScratchFiles(Folder& folder, const PreprocessState& state) : folder_(folder), state_(state) {}
  ~ScratchFiles() {
    if (std::uncaught_exceptions() == unwinding_) return;
    try {
      if (state_.bufferWritten) folder_.open(kBufferFileName, OpenMode::Create)->close();
      if (state_.workWritten) folder_.open(kWorkFileName, OpenMode::Create)->close();
    } catch (...) {
      // The failure that unwinds is the one to report.
    }
  }

 private:
  Folder& folder_;
  const PreprocessState& state_;
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace

void extractionRound(const PreparationPlace& place, PreprocessState& state, int round) {
  Folder& folder = place.folder;
  showRoundHeading(place.screen, round);
  state.collectionName = readCollectionName(place.folder);
  std::string source = currentVersion(state);
  std::string target = nextVersion(state);
  bool done;
  {
    TextWriter version = createVersion(folder, place.stops, target);
    done = keepLines(place, state, source, version, true);
    version.close();
  }
  if (!done) {
    showRoundHeading(place.screen, round);
    {
      state.bufferWritten = true;
      TextWriter buffer =
          createLike(folder, kBufferFileName, collectionFileName(state.collectionName));
      keepLines(place, state, source, buffer, false);
      buffer.close();
    }
    // The copy-back: the kept lines, dots turned into zeros, then the closing repeat.
    TextWriter collection = createVersion(folder, place.stops, target);
    FieldReader buffer = folder.openOwnForReading(kBufferFileName);
    std::string line;
    while (!buffer.atEnd()) {
      buffer.readField(line);
      std::swap(state.previousText, state.lastText);
      state.lastText.assign(line, 0, kPuzzleLength);
      turnDotsIntoZeros(state.lastText);
      collection.writeLine(state.lastText);
    }
    if (state.previousText != state.lastText) collection.writeLine(state.lastText);
    collection.close();
  }
  state.versionFile = target;
  const PreparationFigures& read = state.roundFigures;
  if (round == 1) state.figures = read;
  if (round == 2) state.figures.secondDropped = read.shorter + read.notDigits + read.noRun;
}

void removeDuplicates(const PreparationPlace& place, PreprocessState& state) {
  Screen& screen = place.screen;
  Folder& folder = place.folder;
  screen.clear();
  screen.moveTo(1, 1);
  screen.write("check on duplications");
  screen.endLine();
  screen.write("there are:  " + numberFormat(state.keptCount) + "  sudokus");
  screen.endLine();
  screen.write("a large amout will take some time");
  screen.endLine();
  screen.present();

  std::string source = currentVersion(state);

  // The copy into the buffer file; while every line reads back unchanged, the
  // copy's fields are indexed as they are written.
  uint64_t lineCount = 0;
  std::optional<LaterLineIndex> index;
  {
    FieldReader collection = openSource(folder, state, source);
    state.bufferWritten = true;
    TextWriter buffer =
        createLike(folder, kBufferFileName, collectionFileName(state.collectionName));
    LaterLineIndex written(folder.stamp(source).size / (kPuzzleLength + 2) + 1);
    bool plainLines = true;
    uint64_t offset = 0;
    while (!collection.atEnd()) {
      collection.readField(state.lastText);
      buffer.writeLine(state.lastText);
      ++lineCount;
      if (plainLines) {
        plainLines = readsBackUnchanged(state.lastText);
        written.add(state.lastText, offset);
        offset += state.lastText.size() + 2;
      }
    }
    buffer.close();
    if (plainLines) {
      written.finish(offset, true);
      index.emplace(std::move(written));
    }
  }
  if (!index) {
    // Some line splits or merges when read back: index the buffer as it reads.
    index.emplace(lineCount);
    FieldReader buffer = folder.openOwnForReading(kBufferFileName);
    std::string field;
    while (!buffer.atEnd()) {
      uint64_t start = buffer.offset();
      buffer.readField(field);
      index->add(field, start);
    }
    index->finish(buffer.offset(), false);
  }

  // While every line reads back unchanged, the work file would give back the
  // surviving lines as written, so they go straight into the new version.
  const bool plainLines = index->plainLines();
  std::string target = nextVersion(state);
  {
    FieldReader collection = openSource(folder, state, source);
    state.workWritten = !plainLines;
    TextWriter survivors =
        plainLines ? createVersion(folder, place.stops, target)
                   : createLike(folder, kWorkFileName, collectionFileName(state.collectionName));
    FieldReader bufferReader = folder.openOwnForReading(kBufferFileName);
    std::unique_ptr<File> bufferFile = folder.open(kBufferFileName, OpenMode::ReadOwn);
    for (uint64_t line = 1; line <= lineCount; ++line) {
      if ((line - 1) % kProgressEvery == 0 || line == lineCount) {
        showChecked(screen, line, state.duplicateCount);
        screen.present();
      }
      collection.readField(state.lastText);
      // Reading past the first `line` lines of the buffer needs that many.
      if (line > index->size()) throw FileError::pastEnd(kBufferFileName);
      if (index->occursAfter(line, state.lastText, bufferReader, *bufferFile)) {
        ++state.duplicateCount;
      } else {
        survivors.writeLine(state.lastText);
      }
    }
    // The last line is never a duplicate here, so lastText is what copying the
    // work file would leave.
    if (plainLines) survivors.writeLine(state.lastText);
    survivors.close();
  }
  state.figures.distinct = lineCount - static_cast<uint64_t>(state.duplicateCount);
  index.reset();

  if (!plainLines) {
    TextWriter collection = createVersion(folder, place.stops, target);
    FieldReader work = folder.openOwnForReading(kWorkFileName);
    while (!work.atEnd()) {
      work.readField(state.lastText);
      collection.writeLine(state.lastText);
    }
    collection.writeLine(state.lastText);
    collection.close();
  }
  state.versionFile = target;

  folder.open(kBufferFileName, OpenMode::Create)->close();
  folder.open(kWorkFileName, OpenMode::Create)->close();
}

void preprocessCollection(const PreparationPlace& place, PreparationFigures* figures) {
  PreprocessState state;
  TemporaryVersions temporaries(place.folder, place.stops, state);
  ScratchFiles scratch(place.folder, state);
  extractionRound(place, state, 1);
  extractionRound(place, state, 2);
  removeDuplicates(place, state);

  Folder& folder = place.folder;
  std::string collectionFile = collectionFileName(state.collectionName);
  state.figures.collectionFile = collectionFile;
  bool unchanged = sameFileContent(folder, state.versionFile, collectionFile, OpenMode::ReadOwn);
  if (!unchanged) state.figures.backup = backupFileName(state.collectionName);
  state.figures.changed = !unchanged;
  if (figures != nullptr) *figures = state.figures;
  if (unchanged) return;
  // The user's version first, so that one of the two files always holds it.
  std::string backup = backupFileName(state.collectionName);
  // A backup already there may be the user's own file or the version of an
  // earlier start: it is kept under a free name, never written over. (A start
  // killed while it put the collection in place leaves a backup that holds the
  // collection as it is now; that one is simply made again.)
  std::string earlier;
  if (!folder.sameFile(backup, collectionFile)) {
    bool sameContent = false;
    try {
      sameContent = folder.exists(backup) && sameFileContent(folder, backup, collectionFile);
    } catch (const FileError&) {
      // Not a file that can be read: set aside like any other.
    }
    if (!sameContent) earlier = setAside(folder, backup);
  }
  if (figures != nullptr) figures->setAside = earlier;
  keepEarlierVersion(folder, place.stops, collectionFile, backup);
  commitTemporary(folder, state.versionFile, collectionFile);
  Screen& screen = place.screen;
  screen.moveTo(kBackupNoteRow, 1);
  screen.write("your own version of the collection is kept in " + escapedText(backup));
  screen.endLine();
  if (!earlier.empty()) {
    screen.moveTo(Screen::kRows, 1);
    screen.write("the earlier " + escapedText(backup) + " is kept as " + escapedText(earlier));
  }
  screen.present();
}

}  // namespace sudoku
