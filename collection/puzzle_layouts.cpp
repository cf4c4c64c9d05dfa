#include "collection/puzzle_layouts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>

namespace sudoku {

namespace {

constexpr size_t kCells = 81;
constexpr size_t kGridSize = 9;
// A run of cell characters at least this long that is not 81 is taken for a
// puzzle written wrong (a cell missing or one too many), not for a remark.
constexpr size_t kNearPuzzle = 60;
// The file is read in pieces of this size.
constexpr size_t kPiece = 1 << 20;
// The first bytes tell the encoding: the marks, and UTF-16 without a mark by
// its zero bytes in the first 4096 pairs.
constexpr size_t kPrefix = 8192;

bool isCell(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '*'; }
char cellDigit(char c) { return c >= '0' && c <= '9' ? c : '0'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool startsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// --- decoding --------------------------------------------------------------

// The program that unpacks a compressed file, by the file's first bytes; ""
// for a file that is not compressed.
std::string unpackerOf(std::string_view bytes) {
  if (startsWith(bytes, "\x1F\x8B")) return "zcat";
  if (startsWith(bytes, "BZh")) return "bzcat";
  if (startsWith(bytes, std::string_view("\xFD"
                                         "7zXZ\0",
                                         6)))
    return "xzcat";
  if (startsWith(bytes, "\x28\xB5\x2F\xFD")) return "zstdcat";
  if (startsWith(bytes, "PK\x03\x04")) return "unzip -p";
  return "";
}

// UTF-16 without a byte-order mark: text of digits, dots and line ends has a
// zero byte in every other place, the first (big-endian) or the second.
// Returns 1 for little-endian, 2 for big-endian, 0 for neither.
int unmarkedUtf16(std::string_view bytes) {
  const size_t pairs = std::min<size_t>(bytes.size() / 2, kPrefix / 2);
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

// The text of a file, piece by piece. UTF-16 becomes bytes: ASCII stays,
// every other code unit becomes one byte above 127, which no layout takes for
// a cell.
class Decoder {
 public:
  explicit Decoder(ByteStream& bytes) : bytes_(bytes), raw_(kPiece, '\0') {
    while (have_ < kPrefix) {
      const size_t got = bytes_.read(raw_.data() + have_, kPrefix - have_);
      if (got == 0) {
        ended_ = true;
        break;
      }
      have_ += got;
    }
    const std::string_view prefix(raw_.data(), have_);
    unpacker = unpackerOf(prefix);
    if (startsWith(prefix, "\xFF\xFE")) {
      start(Kind::Little, 2, "UTF-16 (little-endian)");
    } else if (startsWith(prefix, "\xFE\xFF")) {
      start(Kind::Big, 2, "UTF-16 (big-endian)");
    } else if (startsWith(prefix, "\xEF\xBB\xBF")) {
      start(Kind::Bytes, 3, "UTF-8 with a byte-order mark");
    } else if (int unmarked = unmarkedUtf16(prefix); unmarked == 1) {
      start(Kind::Little, 0, "UTF-16 (little-endian, without a byte-order mark)");
    } else if (unmarked == 2) {
      start(Kind::Big, 0, "UTF-16 (big-endian, without a byte-order mark)");
    }
  }

  // The next piece of text; empty at the end.
  std::string_view next() {
    while (true) {
      if (position_ < have_) {
        const std::string_view raw(raw_.data() + position_, have_ - position_);
        position_ = have_;
        const std::string_view text = decoded(raw);
        if (!text.empty()) return text;
      }
      if (ended_) return {};
      have_ = bytes_.read(raw_.data(), raw_.size());
      position_ = 0;
      ended_ = have_ == 0;
    }
  }

  std::string encoding;
  std::string unpacker;

 private:
  enum class Kind { Bytes, Little, Big };

  void start(Kind kind, size_t mark, const char* name) {
    kind_ = kind;
    position_ = mark;
    encoding = name;
  }

  void addUnit(unsigned char first, unsigned char second) {
    const unsigned unit = kind_ == Kind::Big ? (first << 8 | second) : (second << 8 | first);
    text_ += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }

  std::string_view decoded(std::string_view raw) {
    if (kind_ == Kind::Bytes) return raw;
    text_.clear();
    size_t k = 0;
    if (carry_ >= 0) {
      addUnit(static_cast<unsigned char>(carry_), static_cast<unsigned char>(raw[0]));
      carry_ = -1;
      k = 1;
    }
    for (; k + 1 < raw.size(); k += 2) {
      addUnit(static_cast<unsigned char>(raw[k]), static_cast<unsigned char>(raw[k + 1]));
    }
    // An odd byte waits for its pair; at the end of the file it is dropped.
    if (k < raw.size()) carry_ = static_cast<unsigned char>(raw[k]);
    return text_;
  }

  ByteStream& bytes_;
  std::string raw_;
  size_t have_ = 0, position_ = 0;
  bool ended_ = false;
  Kind kind_ = Kind::Bytes;
  int carry_ = -1;
  std::string text_;
};

// --- lines -------------------------------------------------------------------

// What a layout makes of the lines of a file, given in pieces: a line may
// come in several pieces, then its end.
class LineReader {
 public:
  virtual ~LineReader() = default;
  virtual void piece(std::string_view text) = 0;
  virtual void end(uint64_t line) = 0;
  virtual void finish() {}
};

struct LineEnds {
  bool crlf = false, lf = false, cr = false;
  std::string text() const {
    std::vector<const char*> kinds;
    if (crlf) kinds.push_back("CR LF");
    if (lf) kinds.push_back("LF");
    if (cr) kinds.push_back("CR");
    std::string joined;
    for (size_t k = 0; k < kinds.size(); ++k)
      joined += std::string(k > 0 ? " and " : "") + kinds[k];
    return joined;
  }
};

// Lines end at CR LF, LF or a lone CR; a last line without a line end
// counts. Returns the number of lines.
uint64_t readLines(Decoder& text, LineReader& reader, LineEnds& ends) {
  uint64_t lines = 0;
  bool open = false;       // part of a line was given
  bool pendingCr = false;  // a piece ended with CR: the next may start with its LF
  for (std::string_view piece = text.next(); !piece.empty(); piece = text.next()) {
    size_t k = 0;
    if (pendingCr) {
      pendingCr = false;
      if (piece[0] == '\n') {
        ends.crlf = true;
        k = 1;
      } else {
        ends.cr = true;
      }
    }
    size_t start = k;
    for (; k < piece.size(); ++k) {
      const char c = piece[k];
      if (c != '\n' && c != '\r') continue;
      reader.piece(piece.substr(start, k - start));
      reader.end(++lines);
      open = false;
      if (c == '\n') {
        ends.lf = true;
      } else if (k + 1 == piece.size()) {
        pendingCr = true;
      } else if (piece[k + 1] == '\n') {
        ends.crlf = true;
        ++k;
      } else {
        ends.cr = true;
      }
      start = k + 1;
    }
    if (start < piece.size()) {
      reader.piece(piece.substr(start));
      open = true;
    }
  }
  if (pendingCr) ends.cr = true;
  if (open) reader.end(++lines);
  reader.finish();
  return lines;
}

// --- the three layouts -----------------------------------------------------

const char* const kEmpty = "empty lines";
const char* const kNoPuzzle = "lines without a puzzle";
const char* const kWrongLength = "lines whose puzzle has not 81 cells";
const char* const kHeader = "header lines";
const char* const kFrames = "frame lines between grids";
const char* const kTitles = "titles and other text lines";
const char* const kPartialGrid = "rows of an incomplete grid";

// The puzzles and skipped lines of one reading of the file.
class Reading {
 public:
  explicit Reading(const PuzzleIdSink* sink = nullptr) : sink_(sink) {}

  void take(const char* cells, uint64_t line, std::string_view id = {}) {
    ++found;
    if (sink_ == nullptr) return;
    for (size_t k = 0; k < kCells; ++k) digits_[k] = cellDigit(cells[k]);
    (*sink_)(std::string_view(digits_, kCells), line, id);
  }
  void skip(const char* reason, uint64_t line) {
    size_t kind = std::find(reasons_.begin(), reasons_.end(), reason) - reasons_.begin();
    if (kind == reasons_.size()) {
      reasons_.push_back(reason);
      skipped.push_back(SkippedLines{reason, 0, {}});
    }
    SkippedLines& lines = skipped[kind];
    ++lines.count;
    if (lines.firstLines.size() < SkippedLines::kShownLines) lines.firstLines.push_back(line);
  }

  uint64_t found = 0;
  std::vector<SkippedLines> skipped;

 private:
  const PuzzleIdSink* sink_;
  std::vector<const char*> reasons_;
  char digits_[kCells];
};

// One puzzle per line: the first blank-separated word of 81 cells; what
// follows it (a rating, a name) and a word before it (a hash) are remarks.
// Else 81 cells with a blank between each two.
class OnePerLine : public LineReader {
 public:
  explicit OnePerLine(Reading& reading) : reading_(reading) {}

  void piece(std::string_view text) override {
    for (char c : text) {
      if (isBlank(c)) {
        endWord();
        run_ = 0;
        continue;
      }
      blank_ = false;
      const bool cell = isCell(c);
      if (wordLength_ <= kCells) word_[wordLength_] = c;
      ++wordLength_;
      wordCells_ = wordCells_ && cell;
      run_ = cell ? run_ + 1 : 0;
      longestRun_ = std::max(longestRun_, run_);
    }
  }

  void end(uint64_t line) override {
    endWord();
    if (taken_) {
      reading_.take(puzzle_, line);
    } else if (words_ == kCells && singleCells_) {
      reading_.take(spaced_, line);
    } else if (blank_) {
      reading_.skip(kEmpty, line);
    } else if (longestRun_ >= kNearPuzzle) {
      reading_.skip(kWrongLength, line);
    } else {
      reading_.skip(kNoPuzzle, line);
    }
    taken_ = false;
    blank_ = singleCells_ = true;
    words_ = run_ = longestRun_ = 0;
  }

 private:
  void endWord() {
    if (wordLength_ == 0) return;
    if (!taken_ && wordLength_ == kCells && wordCells_) {
      std::memcpy(puzzle_, word_, kCells);
      taken_ = true;
    }
    if (wordLength_ == 1 && wordCells_) {
      if (words_ < kCells) spaced_[words_] = word_[0];
    } else {
      singleCells_ = false;
    }
    ++words_;
    wordLength_ = 0;
    wordCells_ = true;
  }

  Reading& reading_;
  char word_[kCells + 1];  // the first characters of the word being read
  uint64_t wordLength_ = 0;
  bool wordCells_ = true;
  char puzzle_[kCells];
  bool taken_ = false;
  char spaced_[kCells];  // the words of one cell each
  uint64_t words_ = 0;
  bool singleCells_ = true;
  bool blank_ = true;
  uint64_t run_ = 0, longestRun_ = 0;
};

// One field of a CSV line as far as it matters: whether it is a puzzle once
// blanks around it and quotes around those are taken away, and its longest
// run of cells. Runs of blanks are kept as one, which changes neither.
class CsvField {
 public:
  void add(char c) {
    const bool cell = isCell(c);
    run_ = cell ? run_ + 1 : 0;
    longestRun_ = std::max(longestRun_, run_);
    if (tooLong_) return;
    if (isBlank(c)) {
      if (length_ == 0 || text_[length_ - 1] == ' ') return;
      c = ' ';
    }
    if (length_ == sizeof text_) {
      tooLong_ = true;
      return;
    }
    text_[length_++] = c;
  }
  // The puzzle of the field, or an empty view.
  std::string_view puzzle() const {
    if (tooLong_) return {};
    std::string_view field(text_, length_);
    if (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
      if (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      if (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    }
    if (field.size() != kCells || !std::all_of(field.begin(), field.end(), isCell)) return {};
    return field;
  }
  uint64_t longestRun() const { return longestRun_; }
  void clear() { *this = CsvField(); }

 private:
  // A puzzle field is at most 81 cells, two quotes and three blanks.
  char text_[kCells + 8];
  size_t length_ = 0;
  bool tooLong_ = false;
  uint64_t run_ = 0, longestRun_ = 0;
};

// The text of a short field without the blanks and quotes around it, such as
// a column's name or a puzzle's id; longer ones are cut.
class ShortField {
 public:
  static constexpr size_t kLongest = 64;
  void add(char c) {
    if (length_ < kLongest) text_[length_++] = c;
  }
  std::string_view text() const {
    std::string_view field(text_, length_);
    auto trim = [&field] {
      while (!field.empty() && isBlank(field.front())) field.remove_prefix(1);
      while (!field.empty() && (isBlank(field.back()) || field.back() == '\r'))
        field.remove_suffix(1);
    };
    trim();
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
      trim();
    }
    return field;
  }
  void clear() { length_ = 0; }

 private:
  char text_[kLongest];
  size_t length_ = 0;
};

bool namesId(std::string_view name) {
  return name.size() == 2 && (name[0] == 'i' || name[0] == 'I') &&
         (name[1] == 'd' || name[1] == 'D');
}

bool hasEmptyCell(std::string_view field) {
  return std::any_of(field.begin(), field.end(), [](char c) { return cellDigit(c) == '0'; });
}

// CSV, first reading: the column of puzzles is the one whose grids have
// empty cells (a solution column has none); among equals the first. Only
// lines with a comma count for the choice.
class CsvColumns : public LineReader {
 public:
  explicit CsvColumns(char separator) : separator_(separator) {}
  void piece(std::string_view text) override {
    for (char c : text) {
      if (c == separator_) {
        endField();
      } else {
        field_.add(c);
        if (!puzzleSeen_) name_.add(c);
      }
    }
  }
  void end(uint64_t) override {
    const bool commas = column_ > 0;
    if (commas) {
      endField();
    } else if (!field_.puzzle().empty()) {
      ++withoutComma_;
      puzzleSeen_ = true;
    }
    field_.clear();
    name_.clear();
    column_ = 0;
  }
  /// Whether a line before the first puzzle names a column "id".
  bool namesIds() const { return namesIds_; }

  // The column chosen, from 0, and how many puzzles reading it takes; none
  // when no line with a comma holds a puzzle.
  uint64_t choose(size_t& column) const {
    size_t chosen = 0;
    uint64_t best = 0;
    for (auto* counts : {&withEmpty_, &complete_}) {
      for (auto [c, count] : *counts) {
        if (count > best) best = count, chosen = c;
      }
      if (best > 0) break;
    }
    column = chosen;
    if (best == 0) return 0;
    auto countIn = [chosen](const std::map<size_t, uint64_t>& counts) {
      auto found = counts.find(chosen);
      return found == counts.end() ? 0 : found->second;
    };
    return countIn(withEmpty_) + countIn(complete_) + (chosen == 0 ? withoutComma_ : 0);
  }

 private:
  void endField() {
    const std::string_view puzzle = field_.puzzle();
    if (!puzzle.empty()) {
      ++(hasEmptyCell(puzzle) ? withEmpty_ : complete_)[column_];
      puzzleSeen_ = true;
    }
    if (!puzzleSeen_ && namesId(name_.text())) namesIds_ = true;
    field_.clear();
    name_.clear();
    ++column_;
  }

  char separator_;
  ShortField name_;
  bool puzzleSeen_ = false, namesIds_ = false;
  CsvField field_;
  size_t column_ = 0;
  std::map<size_t, uint64_t> withEmpty_, complete_;
  uint64_t withoutComma_ = 0;  // lines without a comma whose only field is a puzzle
};

// CSV, second reading: the puzzle of the chosen column of every line, with
// the field of a column named "id" in a header line before the puzzles.
class CsvColumn : public LineReader {
 public:
  CsvColumn(Reading& reading, size_t column, char separator)
      : reading_(reading), chosen_(column), separator_(separator) {}
  void piece(std::string_view text) override {
    for (char c : text) {
      if (!isBlank(c)) blank_ = false;
      if (c == separator_) {
        endField();
        ++column_;
      } else if (column_ == chosen_) {
        field_.add(c);
      } else if (lookingForId() || column_ == idColumn_) {
        other_.add(c);
      }
    }
  }
  void end(uint64_t line) override {
    endField();
    const std::string_view puzzle = field_.puzzle();
    if (!puzzle.empty()) {
      reading_.take(puzzle.data(), line, id_.text());
    } else if (blank_) {
      reading_.skip(kEmpty, line);
    } else if (field_.longestRun() >= kNearPuzzle) {
      reading_.skip(kWrongLength, line);
    } else {
      reading_.skip(reading_.found == 0 ? kHeader : kNoPuzzle, line);
      if (reading_.found == 0 && namedId_ != kNone) idColumn_ = namedId_;
    }
    field_.clear();
    id_.clear();
    column_ = 0;
    namedId_ = kNone;
    blank_ = true;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  bool lookingForId() const { return reading_.found == 0 && idColumn_ == kNone; }
  void endField() {
    if (column_ == chosen_) return;
    if (lookingForId() && namedId_ == kNone && namesId(other_.text())) namedId_ = column_;
    if (column_ == idColumn_) id_ = other_;
    other_.clear();
  }

  Reading& reading_;
  size_t chosen_;
  char separator_;
  size_t column_ = 0;
  CsvField field_;
  ShortField other_, id_;
  size_t idColumn_ = kNone, namedId_ = kNone;
  bool blank_ = true;
};

// Grids: nine rows of nine cells, with blanks and frame characters anywhere
// and frame or empty lines between the rows; titles and other text between
// the grids.
class Grids : public LineReader {
 public:
  explicit Grids(Reading& reading) : reading_(reading) {}

  void piece(std::string_view text) override {
    for (char c : text) {
      if (text_) return;
      const unsigned char u = static_cast<unsigned char>(c);
      if (!isBlank(c)) blank_ = false;
      if (isCell(c)) {
        if (cells_ < kGridSize) row_[cells_] = c;
        ++cells_;
      } else if (std::isalpha(u) || (u < 0x80 && std::string_view("|+-=!:#/\\ \t\v\f").find(c) ==
                                                     std::string_view::npos)) {
        text_ = true;
      }
    }
  }

  void end(uint64_t line) override {
    if (text_ || (cells_ != 0 && cells_ != kGridSize)) {
      dropPartialGrid();
      reading_.skip(kTitles, line);
    } else if (cells_ == kGridSize) {
      std::memcpy(grid_ + kGridSize * rows_, row_, kGridSize);
      gridLines_[rows_++] = line;
      if (rows_ == kGridSize) {
        reading_.take(grid_, gridLines_[0]);
        rows_ = 0;
      }
    } else if (rows_ == 0) {
      // Frames and empty lines may stand between the rows of a grid.
      reading_.skip(blank_ ? kEmpty : kFrames, line);
    }
    text_ = false;
    blank_ = true;
    cells_ = 0;
  }

  void finish() override { dropPartialGrid(); }

 private:
  void dropPartialGrid() {
    for (size_t k = 0; k < rows_; ++k) reading_.skip(kPartialGrid, gridLines_[k]);
    rows_ = 0;
  }

  Reading& reading_;
  bool text_ = false, blank_ = true;
  uint64_t cells_ = 0;
  char row_[kGridSize];
  char grid_[kCells];
  uint64_t gridLines_[kGridSize];
  size_t rows_ = 0;
};

// Every layout at once, for the first reading.
class AllLayouts : public LineReader {
 public:
  AllLayouts() : onePerLine_(onePerLineReading), grids_(gridsReading) {}
  void piece(std::string_view text) override {
    onePerLine_.piece(text);
    for (CsvColumns& each : csv) each.piece(text);
    grids_.piece(text);
  }
  void end(uint64_t line) override {
    onePerLine_.end(line);
    for (CsvColumns& each : csv) each.end(line);
    grids_.end(line);
  }
  void finish() override { grids_.finish(); }

  Reading onePerLineReading, gridsReading;
  // A comma, or what spreadsheets set to write with a comma as the decimal
  // mark, or a tab, in this order among equals.
  static constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
  std::array<CsvColumns, 3> csv = {CsvColumns(','), CsvColumns(';'), CsvColumns('\t')};

 private:
  OnePerLine onePerLine_;
  Grids grids_;
};

void noteEncoding(ImportedPuzzles& imported, const Decoder& decoder, const LineEnds& ends) {
  imported.encoding = decoder.encoding;
  const std::string lineEnds = ends.text();
  if (!lineEnds.empty()) {
    imported.encoding += (imported.encoding.empty() ? "" : ", ") + lineEnds + " line ends";
  }
}

}  // namespace

size_t BytesInMemory::read(char* data, size_t size) {
  const size_t taken = std::min(size, bytes_.size());
  std::memcpy(data, bytes_.data(), taken);
  bytes_.remove_prefix(taken);
  return taken;
}

ImportedPuzzles surveyPuzzles(ByteStream& bytes) {
  ImportedPuzzles imported;
  Decoder decoder(bytes);
  imported.unpacker = decoder.unpacker;
  if (!imported.unpacker.empty()) return imported;  // its bytes hold no line of text
  AllLayouts layouts;
  LineEnds ends;
  imported.lines = readLines(decoder, layouts, ends);
  noteEncoding(imported, decoder, ends);

  // The layout that finds the most puzzles is the file's (one per line first
  // among equals, then CSV).
  imported.found = layouts.onePerLineReading.found;
  imported.skipped = std::move(layouts.onePerLineReading.skipped);
  for (size_t k = 0; k < layouts.csv.size(); ++k) {
    size_t column = 0;
    // Among equals the CSV reading wins where reading one puzzle per line
    // takes another column (the first) or leaves out the ids.
    const uint64_t csv = layouts.csv[k].choose(column);
    const bool onePerLine = imported.layout == PuzzleLayout::OnePerLine;
    if (csv > imported.found || (csv == imported.found && csv > 0 && onePerLine &&
                                 (column != 0 || layouts.csv[k].namesIds()))) {
      imported.layout = PuzzleLayout::Csv;
      imported.csvColumn = static_cast<int>(column) + 1;
      imported.csvSeparator = AllLayouts::kSeparators[k];
      imported.found = csv;
      imported.skipped.clear();
    }
  }
  if (layouts.gridsReading.found > imported.found) {
    imported.layout = PuzzleLayout::Grids;
    imported.csvColumn = 0;
    imported.found = layouts.gridsReading.found;
    imported.skipped = std::move(layouts.gridsReading.skipped);
  }
  return imported;
}

void takePuzzles(ByteStream& bytes, ImportedPuzzles& imported, const PuzzleSink& sink) {
  takePuzzles(bytes, imported, [&sink](std::string_view digits, uint64_t line, std::string_view) {
    sink(digits, line);
  });
}

void takePuzzles(ByteStream& bytes, ImportedPuzzles& imported, const PuzzleIdSink& sink) {
  Decoder decoder(bytes);
  Reading reading(&sink);
  OnePerLine onePerLine(reading);
  CsvColumn csv(reading, static_cast<size_t>(std::max(imported.csvColumn, 1) - 1),
                imported.csvSeparator);
  Grids grids(reading);
  LineReader* reader = &onePerLine;
  if (imported.layout == PuzzleLayout::Csv) reader = &csv;
  if (imported.layout == PuzzleLayout::Grids) reader = &grids;
  LineEnds ends;
  imported.lines = readLines(decoder, *reader, ends);
  noteEncoding(imported, decoder, ends);
  imported.found = reading.found;
  imported.skipped = std::move(reading.skipped);
}

ImportedPuzzles importPuzzles(std::string_view bytes, std::vector<std::string>* puzzles) {
  BytesInMemory first(bytes);
  ImportedPuzzles imported = surveyPuzzles(first);
  if (!imported.unpacker.empty()) return imported;
  BytesInMemory second(bytes);
  takePuzzles(second, imported, [puzzles](std::string_view digits, uint64_t) {
    if (puzzles != nullptr) puzzles->emplace_back(digits);
  });
  return imported;
}

std::string layoutName(const ImportedPuzzles& imported) {
  switch (imported.layout) {
    case PuzzleLayout::OnePerLine:
      return "one puzzle per line";
    case PuzzleLayout::Csv:
      return std::string(imported.csvSeparator == ';'    ? "CSV separated by ';'"
                         : imported.csvSeparator == '\t' ? "CSV separated by tabs"
                                                         : "CSV") +
             ", puzzles in column " + std::to_string(imported.csvColumn);
    case PuzzleLayout::Grids:
      return "grids of nine rows";
  }
  return "";
}

}  // namespace sudoku
