#include "collection/import.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "board/file_names.h"
#include "control/control_file.h"
#include "control/reserved_names.h"
#include "platform/disk_folder.h"
#include "platform/escape.h"
#include "platform/file_error.h"
#include "platform/system_call.h"
#include "platform/terminal.h"
#include "platform/worker_thread.h"

namespace sudoku {

namespace {

constexpr size_t kCells = 81;
constexpr size_t kGridSize = 9;
// A run of cell characters at least this long that is not 81 is taken for a
// puzzle written wrong (a cell missing or one too many), not for a remark.
constexpr size_t kNearPuzzle = 60;
// The new collection is written in blocks of about this size.
constexpr size_t kWriteBlock = 1 << 16;

bool isCell(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '*'; }
char cellDigit(char c) { return c >= '0' && c <= '9' ? c : '0'; }

std::string toDigits(std::string_view cells) {
  std::string digits(cells);
  for (char& c : digits) c = cellDigit(c);
  return digits;
}

bool allCells(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isCell);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool blankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), isBlank); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// --- decoding --------------------------------------------------------------

struct Decoded {
  std::string text;
  std::string encoding;
};

// UTF-16 to bytes: ASCII stays, every other code unit becomes one byte above
// 127, which no layout takes for a cell.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::string text;
  text.reserve(bytes.size() / 2);
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    unsigned first = static_cast<unsigned char>(bytes[k]);
    unsigned second = static_cast<unsigned char>(bytes[k + 1]);
    unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    text += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  return text;
}

// UTF-16 without a byte-order mark: text of digits, dots and line ends has a
// zero byte in every other place, the first (big-endian) or the second.
// Returns 1 for little-endian, 2 for big-endian, 0 for neither.
int unmarkedUtf16(std::string_view bytes) {
  const size_t pairs = std::min<size_t>(bytes.size() / 2, 4096);
  if (pairs < 8) return 0;
  size_t zeroFirst = 0, zeroSecond = 0;
  for (size_t k = 0; k < pairs; ++k) {
    zeroFirst += bytes[2 * k] == '\0' && bytes[2 * k + 1] != '\0';
    zeroSecond += bytes[2 * k] != '\0' && bytes[2 * k + 1] == '\0';
  }
  if (zeroSecond * 10 >= pairs * 9) return 1;
  if (zeroFirst * 10 >= pairs * 9) return 2;
  return 0;
}

Decoded decode(std::string_view bytes) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith("\xFF\xFE")) return {fromUtf16(bytes.substr(2), false), "UTF-16 (little-endian)"};
  if (startsWith("\xFE\xFF")) return {fromUtf16(bytes.substr(2), true), "UTF-16 (big-endian)"};
  if (startsWith("\xEF\xBB\xBF")) {
    return {std::string(bytes.substr(3)), "UTF-8 with a byte-order mark"};
  }
  switch (unmarkedUtf16(bytes)) {
    case 1:
      return {fromUtf16(bytes, false), "UTF-16 (little-endian, without a byte-order mark)"};
    case 2:
      return {fromUtf16(bytes, true), "UTF-16 (big-endian, without a byte-order mark)"};
    default:
      return {std::string(bytes), ""};
  }
}

// The program that unpacks a compressed file, by the file's first bytes; ""
// for a file that is not compressed.
std::string unpackerOf(std::string_view bytes) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith("\x1F\x8B")) return "zcat";
  if (startsWith("BZh")) return "bzcat";
  if (startsWith(std::string_view("\xFD"
                                  "7zXZ\0",
                                  6)))
    return "xzcat";
  if (startsWith("\x28\xB5\x2F\xFD")) return "zstdcat";
  if (startsWith("PK\x03\x04")) return "unzip -p";
  return "";
}

// Lines end at CR LF, LF or a lone CR; a last line without a line end counts.
std::vector<std::string_view> splitLines(std::string_view text, std::string& lineEnds) {
  std::vector<std::string_view> lines;
  bool crlf = false, lf = false, cr = false;
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n') {
      lf = true;
      lines.push_back(text.substr(start, k - start));
      start = k + 1;
    } else if (text[k] == '\r') {
      lines.push_back(text.substr(start, k - start));
      if (k + 1 < text.size() && text[k + 1] == '\n') {
        crlf = true;
        ++k;
      } else {
        cr = true;
      }
      start = k + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  std::vector<std::string> kinds;
  if (crlf) kinds.push_back("CR LF");
  if (lf) kinds.push_back("LF");
  if (cr) kinds.push_back("CR");
  for (size_t k = 0; k < kinds.size(); ++k) lineEnds += (k > 0 ? " and " : "") + kinds[k];
  return lines;
}

// --- the three layouts -----------------------------------------------------

// Puzzles and skipped lines of one reading of the file.
class Reading {
 public:
  void take(std::string_view cells, uint64_t line) {
    puzzles.push_back(toDigits(cells));
    puzzleLines.push_back(line);
  }
  void skip(const std::string& reason, uint64_t line) {
    auto found = std::find_if(skipped.begin(), skipped.end(),
                              [&](const SkippedLines& s) { return s.reason == reason; });
    if (found == skipped.end()) {
      skipped.push_back(SkippedLines{reason, 0, {}});
      found = skipped.end() - 1;
    }
    ++found->count;
    if (found->firstLines.size() < SkippedLines::kShownLines) found->firstLines.push_back(line);
  }

  std::vector<std::string> puzzles;
  std::vector<uint64_t> puzzleLines;
  std::vector<SkippedLines> skipped;
};

const char* const kEmpty = "empty lines";
const char* const kNoPuzzle = "lines without a puzzle";
const char* const kWrongLength = "lines whose puzzle has not 81 cells";

// The longest run of cell characters in `text`.
size_t longestCellRun(std::string_view text) {
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = isCell(c) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

std::vector<std::string_view> splitAt(std::string_view line, bool (*separator)(char)) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t k = 0; k <= line.size(); ++k) {
    if (k == line.size() || separator(line[k])) {
      if (k > start) parts.push_back(line.substr(start, k - start));
      start = k + 1;
    }
  }
  return parts;
}

// One puzzle per line: the first blank-separated word of 81 cells; what
// follows it (a rating, a name) and a word before it (a hash) are remarks.
Reading readOnePerLine(const std::vector<std::string_view>& lines) {
  Reading reading;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    bool taken = false;
    const std::vector<std::string_view> words = splitAt(line, isBlank);
    for (std::string_view word : words) {
      if (word.size() == kCells && allCells(word)) {
        reading.take(word, k + 1);
        taken = true;
        break;
      }
    }
    if (taken) continue;
    // 81 cells with a blank between each two.
    if (words.size() == kCells && std::all_of(words.begin(), words.end(), [](std::string_view w) {
          return w.size() == 1 && isCell(w[0]);
        })) {
      std::string cells;
      for (std::string_view word : words) cells += word;
      reading.take(cells, k + 1);
      continue;
    }
    if (blankLine(line)) {
      reading.skip(kEmpty, k + 1);
    } else if (longestCellRun(line) >= kNearPuzzle) {
      reading.skip(kWrongLength, k + 1);
    } else {
      reading.skip(kNoPuzzle, k + 1);
    }
  }
  return reading;
}

std::string_view csvField(std::string_view field) {
  field = trim(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return trim(field);
}

std::vector<std::string_view> csvFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t k = 0; k <= line.size(); ++k) {
    if (k == line.size() || line[k] == ',') {
      fields.push_back(csvField(line.substr(start, k - start)));
      start = k + 1;
    }
  }
  return fields;
}

bool isPuzzle(std::string_view field) { return field.size() == kCells && allCells(field); }

bool hasEmptyCell(std::string_view field) {
  return std::any_of(field.begin(), field.end(), [](char c) { return cellDigit(c) == '0'; });
}

// CSV: the column of puzzles is the one whose grids have empty cells (a
// solution column has none); among equals the first.
Reading readCsv(const std::vector<std::string_view>& lines, int& column) {
  std::map<size_t, uint64_t> withEmpty, complete;
  for (std::string_view line : lines) {
    if (line.find(',') == std::string_view::npos) continue;
    std::vector<std::string_view> fields = csvFields(line);
    for (size_t c = 0; c < fields.size(); ++c) {
      if (!isPuzzle(fields[c])) continue;
      ++(hasEmptyCell(fields[c]) ? withEmpty : complete)[c];
    }
  }
  size_t chosen = 0;
  uint64_t best = 0;
  for (auto* counts : {&withEmpty, &complete}) {
    for (auto [c, count] : *counts) {
      if (count > best) best = count, chosen = c;
    }
    if (best > 0) break;
  }
  column = static_cast<int>(chosen) + 1;

  Reading reading;
  if (best == 0) return reading;  // not a CSV file of puzzles
  for (size_t k = 0; k < lines.size(); ++k) {
    std::vector<std::string_view> fields = csvFields(lines[k]);
    std::string_view field = chosen < fields.size() ? fields[chosen] : std::string_view();
    if (isPuzzle(field)) {
      reading.take(field, k + 1);
    } else if (blankLine(lines[k])) {
      reading.skip(kEmpty, k + 1);
    } else if (longestCellRun(field) >= kNearPuzzle) {
      reading.skip(kWrongLength, k + 1);
    } else {
      reading.skip(reading.puzzles.empty() ? "header lines" : kNoPuzzle, k + 1);
    }
  }
  return reading;
}

// Grids: nine rows of nine cells, with blanks and frame characters anywhere
// and frame or empty lines between the rows; titles and other text between
// the grids.
Reading readGrids(const std::vector<std::string_view>& lines) {
  enum class Kind { Row, Frame, Text };
  auto kindOf = [](std::string_view line, std::string& cells) {
    cells.clear();
    for (char c : line) {
      unsigned char u = static_cast<unsigned char>(c);
      if (isCell(c)) {
        cells += c;
      } else if (std::isalpha(u) || (u < 0x80 && std::string_view("|+-=!:#/\\ \t\v\f").find(c) ==
                                                     std::string_view::npos)) {
        return Kind::Text;
      }
    }
    if (cells.empty()) return Kind::Frame;
    return cells.size() == kGridSize ? Kind::Row : Kind::Text;
  };

  Reading reading;
  std::string grid, cells;
  std::vector<uint64_t> gridLines;
  auto dropPartialGrid = [&] {
    for (uint64_t line : gridLines) reading.skip("rows of an incomplete grid", line);
    grid.clear();
    gridLines.clear();
  };
  for (size_t k = 0; k < lines.size(); ++k) {
    switch (kindOf(lines[k], cells)) {
      case Kind::Row:
        grid += cells;
        gridLines.push_back(k + 1);
        if (gridLines.size() == kGridSize) {
          reading.take(grid, gridLines.front());
          grid.clear();
          gridLines.clear();
        }
        break;
      case Kind::Frame:
        // Frames and empty lines may stand between the rows of a grid.
        if (gridLines.empty()) {
          reading.skip(blankLine(lines[k]) ? kEmpty : "frame lines between grids", k + 1);
        }
        break;
      case Kind::Text:
        dropPartialGrid();
        reading.skip("titles and other text lines", k + 1);
        break;
    }
  }
  dropPartialGrid();
  return reading;
}

// Files the batch writes or deletes under fixed names.
const char* const kProgramFileNames[] = {kControlFileName, kWorkFileName, kBufferFileName,
                                         kNoPrintFileName};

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

}  // namespace

ImportedPuzzles importPuzzles(std::string_view bytes) {
  ImportedPuzzles imported;
  imported.unpacker = unpackerOf(bytes);
  if (!imported.unpacker.empty()) return imported;  // its bytes hold no line of text
  Decoded decoded = decode(bytes);
  std::string lineEnds;
  std::vector<std::string_view> lines = splitLines(decoded.text, lineEnds);
  imported.encoding = decoded.encoding;
  if (!lineEnds.empty()) {
    imported.encoding += (imported.encoding.empty() ? "" : ", ") + lineEnds + " line ends";
  }
  imported.lines = lines.size();

  // Each reading of the file; the one that finds the most puzzles is its
  // layout (one per line first among equals, then CSV).
  Reading best = readOnePerLine(lines);
  int column = 0;
  Reading csv = readCsv(lines, column);
  if (csv.puzzles.size() > best.puzzles.size()) {
    best = std::move(csv);
    imported.layout = PuzzleLayout::Csv;
    imported.csvColumn = column;
  }
  Reading grids = readGrids(lines);
  if (grids.puzzles.size() > best.puzzles.size()) {
    best = std::move(grids);
    imported.layout = PuzzleLayout::Grids;
    imported.csvColumn = 0;
  }
  imported.puzzles = std::move(best.puzzles);
  imported.puzzleLines = std::move(best.puzzleLines);
  imported.skipped = std::move(best.skipped);
  std::unordered_set<std::string_view> distinct(imported.puzzles.begin(), imported.puzzles.end());
  imported.repeated = imported.puzzles.size() - distinct.size();
  return imported;
}

std::string layoutName(const ImportedPuzzles& imported) {
  switch (imported.layout) {
    case PuzzleLayout::OnePerLine:
      return "one puzzle per line";
    case PuzzleLayout::Csv:
      return "CSV, puzzles in column " + std::to_string(imported.csvColumn);
    case PuzzleLayout::Grids:
      return "grids of nine rows";
  }
  return "";
}

namespace {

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

// The user's file, named as the user gave it (a missing file or a folder is
// the fault to report, not the name that would be made of it), or standard
// input, a pipe or a file, read to its end.
std::string readSource(const NewBatchRequest& request) {
  if (readsStandardInput(request)) {
    std::string bytes;
    if (!readToEnd(STDIN_FILENO, bytes)) throw FileError::cannotRead("standard input", errno);
    return bytes;
  }
  DiskFolder sourceFolder(".");
  return sourceFolder.readAll(request.source, request.source);
}

// An output given as a file name names the result file "sol<output>.txt".
std::string outputNameOf(const std::string& given) {
  const std::string output = outputOfResultFile(given);
  return output.empty() ? withoutTxt(given) : output;
}

// Which puzzles the batch's preparation keeps: the last copy of each, at its
// place.
std::vector<bool> lastCopies(const std::vector<std::string>& puzzles) {
  std::unordered_set<std::string_view> later;
  std::vector<bool> kept(puzzles.size());
  for (size_t k = puzzles.size(); k-- > 0;) kept[k] = later.insert(puzzles[k]).second;
  return kept;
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

NewBatchSource diskSource(const DiskFolder& folder, const NewBatchRequest& request) {
  NewBatchSource source;
  source.read = [request] { return readSource(request); };
  source.isInFolder = [&folder, request](const std::string& name) {
    return folder.holds(name, request.source);
  };
  return source;
}

NewBatch createNewBatch(Folder& folder, const NewBatchRequest& request,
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
    throw std::invalid_argument("--new " + escapedText(request.source) +
                                " reads the puzzles from standard input: name the collection "
                                "with --name NAME");
  }
  batch.imported = importPuzzles(given.read());
  batch.collectionName =
      request.name.empty() ? source.stem().string() : collectionNameOf(request.name);
  batch.outputName =
      request.outputName.empty() ? batch.collectionName : outputNameOf(request.outputName);
  std::string refusal = refusedBatchNames(batch.collectionName, batch.outputName);
  if (!refusal.empty()) {
    throw std::invalid_argument(refusal + (request.name.empty() ? "; choose one with --name" : ""));
  }
  if (!batch.imported.unpacker.empty()) {
    const std::string name =
        request.name.empty() ? collectionNameOf(source.stem().string()) : batch.collectionName;
    throw std::invalid_argument(
        "no puzzle found in " + shownSource(request.source) +
        ": it is a compressed file; to read it: " + batch.imported.unpacker + " " +
        shownSource(request.source) + " | sudoku-batch --new - --name " + escapedText(name));
  }
  if (batch.imported.puzzles.empty()) {
    std::string account;
    for (const SkippedLines& skipped : batch.imported.skipped) {
      account += (account.empty() ? "" : ", ") + plural(skipped.count, "line", "lines") + " (" +
                 skipped.reason + ")";
    }
    throw std::invalid_argument("no puzzle found in " + shownSource(request.source) + ": " +
                                (account.empty() ? "the file is empty" : account));
  }

  std::string collectionFile = collectionFileName(batch.collectionName);
  // Standard input is read whole by now: writing over its file loses nothing.
  if (!standardInput && given.isInFolder(collectionFile)) {
    throw std::invalid_argument(escapedText(request.source) +
                                " is the collection it would write; choose " +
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
    throw std::invalid_argument(
        escapedText(request.source) + " would be lost: the batch writes over or deletes " +
        escapedText(sourceName) + " (" + what + "); move or rename it first");
  }
  if (!request.force) {
    for (const std::string& name : {collectionFile, std::string(kControlFileName)}) {
      if (folder.exists(name)) {
        throw std::invalid_argument(escapedText(name) + " exists already; --force replaces it");
      }
    }
  }

  // The batch's own check as a second guard: it also refuses a link or a
  // special file in place of a file the batch would write.
  const ControlLines control = newBatchControlLines(batch.collectionName, batch.outputName);
  ReservedNames().checkAtStartUp(folder, control);

  batch.verdicts = judgePuzzles(batch.imported.puzzles, batch.imported.puzzleLines,
                                request.threads > 0 ? request.threads : hardwareThreads());
  writeNewBatch(folder, batch);
  return batch;
}

void writeNewBatch(Folder& folder, const NewBatch& batch) {
  const std::string collectionFile = collectionFileName(batch.collectionName);
  const std::string temporary = temporaryFileName(collectionFile);
  const std::string controlTemporary = temporaryFileName(kControlFileName);
  // As large as the collection: a stop while it is written removes it.
  folder.removeOnStop(temporary);
  try {
    std::unique_ptr<File> file = folder.open(temporary, OpenMode::Create, collectionFile);
    // The new collection keeps the permissions of the one it replaces.
    if (std::optional<unsigned> kept = folder.permissions(collectionFile))
      file->setPermissions(*kept & 0777);
    // As the batch's preparation leaves it, so that the first start keeps it
    // as it is and makes no backup: each puzzle once, then the last one again
    // as the end marker.
    const std::vector<std::string>& puzzles = batch.imported.puzzles;
    const std::vector<bool> kept = lastCopies(puzzles);
    std::string block;
    const std::string* last = nullptr;
    for (size_t k = 0; k < puzzles.size(); ++k) {
      if (!kept[k]) continue;
      last = &puzzles[k];
      block += puzzles[k];
      block += "\r\n";
      if (block.size() >= kWriteBlock) {
        file->append(block);
        block.clear();
      }
    }
    if (last != nullptr) block += *last + "\r\n";
    file->append(block);
    file->sync();
    file->close();
    const std::string control =
        controlFileText(newBatchControlLines(batch.collectionName, batch.outputName));
    // The new control file is written beside the old one, with its
    // permissions. The old one goes first and the new one comes last, so
    // that no start finds the new collection with the old batch's position:
    // a stop in between leaves no control file at all, and --new is simply
    // run again.
    std::unique_ptr<File> next = folder.open(controlTemporary, OpenMode::Create, kControlFileName);
    if (std::optional<unsigned> keptControl = folder.permissions(kControlFileName))
      next->setPermissions(*keptControl & 0777);
    next->append(control);
    next->sync();
    next->close();
    terminal::StopsDeferred stops;
    folder.remove(kControlFileName);
    folder.rename(temporary, collectionFile);
    folder.keepOnStop(temporary);
    folder.rename(controlTemporary, kControlFileName);
  } catch (...) {
    try {
      folder.remove(temporary);
      folder.remove(controlTemporary);
    } catch (const FileError&) {
      // The first failure is the one to report.
    }
    folder.keepOnStop(temporary);
    throw;
  }
}

std::string describeNewBatch(const NewBatch& batch, const std::string& source) {
  const ImportedPuzzles& imported = batch.imported;
  std::string text = "found " + plural(imported.puzzles.size(), "puzzle", "puzzles") + " in " +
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
          " (one 81-digit line per puzzle, the last one repeated as the end marker) and " +
          kControlFileName + " (a new batch; results in " +
          escapedText(resultFileName(batch.outputName)) + ")\n";
  text += "next: sudoku-batch\n";
  return text;
}

}  // namespace sudoku
