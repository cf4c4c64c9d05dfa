#include "app/csv_export.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exact/exact_solver.h"
#include "files/file_error.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "platform/thread_fan_out.h"
#include "report/class_codes.h"
#include "report/result_file_reader.h"
#include "text/byte_scan.h"
#include "text/escape.h"
#include "text/text_buffer.h"

namespace sudoku {

namespace {

// The bytes of a piece: some 1,500 records, enough that handing a piece over
// costs nothing beside solving it, few enough that the pieces in flight for
// every thread stay within a few tens of MB.
constexpr size_t kPieceBytes = 256 * 1024;
// A line longer than this is no line of a result file; it is refused rather
// than held whole.
constexpr size_t kLongestPiece = 8 * 1024 * 1024;
// Pieces in flight per thread, and at most: enough to keep every thread busy
// while the rows of the oldest go out.
constexpr size_t kPiecesPerThread = 3;
constexpr size_t kMostPieces = 48;
constexpr size_t kHeaderLines = 3;

constexpr std::string_view kHeaderRow =
    "record,puzzle,class,solutions,solution,position,source_line,source_id\n";
constexpr std::string_view kCountersHeader = ",clues,passes,guesses,crusher_trials,seconds";
constexpr std::string_view kNoCounters = ",,,,,";
// Report numbers tried above a record's (and the one found last), for the
// puzzles that stops skipped before it.
constexpr uint64_t kReportNumbersTried = 64;
// The columns that join a row back to the user's file, when none is known.
constexpr std::string_view kNoPlace = ",,,";
// Searches of the whole collection for a record out of its order, after
// which the rest is left without places: a collection that no longer holds
// the records' puzzles would otherwise be read once for every record.
constexpr int kMostWholeSearches = 8;

size_t countLineEnds(const char* data, size_t size) {
  size_t count = 0;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  for (; k + 16 <= size; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    count += static_cast<size_t>(
        std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)))));
  }
#endif
  for (; k < size; ++k) count += data[k] == '\n';
  return count;
}

/// A piece of the file that ends where a record ends (or at the end of the
/// file), with the lines before it.
struct Piece {
  std::string text;
  uint64_t linesBefore = 0;
};

/// Cuts the file into pieces of whole records, read one after another.
class PieceCutter {
 public:
  PieceCutter(uint64_t size, const ReadAt& read, const std::string& shownName)
      : size_(size), read_(read), shownName_(shownName) {}

  /// The next piece into `piece`; false after the last. The first is given
  /// even for an empty file, so that its header is found missing.
  bool next(Piece& piece) {
    std::string& text = piece.text;
    text.assign(carry_);
    carry_.clear();
    size_t counted = 0, lineEnds = 0;  // line ends among the first `counted` bytes
    for (;;) {
      const size_t start = text.size();
      // A piece grows by as much again when no record ends in it.
      const size_t want = start < kPieceBytes ? kPieceBytes - start : kPieceBytes;
      const size_t room = static_cast<size_t>(std::min<uint64_t>(want, size_ - offset_));
      text.resize(start + room);
      const size_t got = room == 0 ? 0 : read_(offset_, text.data() + start, room);
      text.resize(start + got);
      offset_ += got;
      if (got < room) size_ = offset_;  // the file got shorter: what there is
      if (offset_ == size_) {
        if (text.empty() && given_) return false;
        given_ = true;
        piece.linesBefore = lines_;
        lines_ += countLineEnds(text.data(), text.size());
        return true;
      }
      lineEnds += countLineEnds(text.data() + counted, text.size() - counted);
      counted = text.size();
      // The header's three lines, then two a record: a piece ends after an
      // odd number of lines of the file.
      size_t take = lineEnds;
      if (take > 0 && (lines_ + take) % 2 == 0) --take;
      if (take > 0 && lines_ + take >= kHeaderLines) {
        size_t cut = text.rfind('\n');
        if (take < lineEnds) cut = text.rfind('\n', cut - 1);
        carry_.assign(text, cut + 1);
        text.resize(cut + 1);
        piece.linesBefore = lines_;
        lines_ += take;
        given_ = true;
        return true;
      }
      if (text.size() >= kLongestPiece) {
        throw Refusal::of(shownName_, "line " + std::to_string(lines_ + lineEnds + 1) +
                                          ": a line of more than " +
                                          std::to_string(kLongestPiece >> 20) +
                                          " MB, which no result file holds");
      }
    }
  }

 private:
  uint64_t size_;
  const ReadAt& read_;
  const std::string& shownName_;
  uint64_t offset_ = 0;
  uint64_t lines_ = 0;
  bool given_ = false;
  std::string carry_;  // the start of the next piece, read with this one
};

ResultFileReader readerOf(const Piece& piece) {
  if (piece.linesBefore == 0) return ResultFileReader(piece.text);
  return ResultFileReader(piece.text, ResultFileCheck::Strict, piece.linesBefore,
                          (piece.linesBefore - kHeaderLines) / 2);
}

bool isPuzzle(std::string_view text) { return text.size() == 81 && allDigits(text); }

bool solvedClass(int classIndex) { return classIndex >= 0 && classIndex != kNotSolvedIndex; }

/// Whether `solution` is a whole grid, each digit once in every row, column
/// and box, that keeps the digits of `puzzle` (81 digits).
bool solves(std::string_view solution, std::string_view puzzle) {
  if (solution.size() != 81) return false;
  std::array<uint16_t, 9> rows{}, columns{}, boxes{};
  for (int cell = 0; cell < 81; ++cell) {
    const char digit = solution[cell];
    if (digit < '1' || digit > '9') return false;
    if (puzzle[cell] != '0' && puzzle[cell] != digit) return false;
    const uint16_t bit = static_cast<uint16_t>(1u << (digit - '1'));
    const int row = cell / 9, column = cell % 9, box = row / 3 * 3 + column / 3;
    if (((rows[row] | columns[column] | boxes[box]) & bit) != 0) return false;
    rows[row] |= bit;
    columns[column] |= bit;
    boxes[box] |= bit;
  }
  return true;
}

/// A field as RFC 4180 wants it: quoted when it holds a comma, a quote or a
/// line end, its quotes doubled.
void appendField(std::string& out, std::string_view field) {
  // A field without these characters is copied as it is; 12,"3 becomes "12,""3".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void appendNumber(std::string& out, uint64_t number) {
  char room[TextBuffer::kNumberRoom];
  TextBuffer digits(room, sizeof room);
  digits << number;
  out += digits.view();
}

/// The counters of a solution report, as its text has them.
struct ReportCounters {
  std::string_view clues, passes, guesses, crusherTrials, seconds;
};

std::string_view lineAfter(std::string_view text, size_t& at) {
  const size_t end = text.find('\n', at);
  std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The number that follows `label` in `line`, blanks around it skipped.
std::string_view numberAfter(std::string_view line, std::string_view label) {
  const size_t found = line.find(label);
  if (found == std::string_view::npos) return {};
  size_t at = found + label.size();
  while (at < line.size() && line[at] == ' ') ++at;
  size_t end = at;
  while (end < line.size() &&
         (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '.' ||
          line[end] == '-' || line[end] == 'E' || line[end] == '+')) {
    ++end;
  }
  return line.substr(at, end - at);
}

/// The counters of `report` when it is the solution report of `puzzle`
/// solved as `solution`.
std::optional<ReportCounters> countersOf(std::string_view report, std::string_view puzzle,
                                         std::string_view solution) {
  size_t at = 0;
  if (lineAfter(report, at) != "HELLO" || lineAfter(report, at) != puzzle ||
      lineAfter(report, at) != solution) {
    return std::nullopt;
  }
  ReportCounters counters;
  while (at < report.size()) {
    const std::string_view line = lineAfter(report, at);
    if (line.starts_with("SOLVED by")) {
      counters.seconds = numberAfter(line, " in ");
    } else if (line.starts_with("known cells")) {
      counters.clues = numberAfter(line, "known cells");
      counters.passes = numberAfter(line, "trials:");
      counters.crusherTrials = numberAfter(line, "power trials");
      counters.guesses = numberAfter(line, "guess");
      return counters;
    }
  }
  return std::nullopt;
}

/// What the rows of one piece met.
struct PieceCounts {
  uint64_t badSolutions = 0;
  uint64_t firstBadSolutionLine = 0;
};

/// Finds the solution reports of records and appends their counters.
class CounterColumns {
 public:
  explicit CounterColumns(const CsvRequest& request) : request_(request) {}

  void append(std::string& out, const ResultRecord& record) {
    const std::string_view solution = record.solution;
    const std::optional<std::string> report =
        isPuzzle(record.puzzle) && solves(solution, record.puzzle) ? reportOf(record, solution)
                                                                   : std::nullopt;
    if (!report) {
      out += kNoCounters;
      return;
    }
    // Found again: the text read last.
    const std::optional<ReportCounters> counters = countersOf(*report, record.puzzle, solution);
    for (std::string_view field : {counters->clues, counters->passes, counters->guesses,
                                   counters->crusherTrials, counters->seconds}) {
      out += ',';
      out += field;
    }
  }

 private:
  std::optional<std::string> reportOf(const ResultRecord& record, std::string_view solution) {
    if (!request_.readReport || !solvedClass(record.classIndex) ||
        request_.outputName == kNoPrintOutput) {
      return std::nullopt;
    }
    // The prefixes the class can have: k for k, s or sk for k+, none else.
    static constexpr std::array<ReportMark, 2> kNone = {ReportMark{}, ReportMark{}};
    static constexpr std::array<ReportMark, 2> kCrusher = {ReportMark{.crusher = true},
                                                           ReportMark{.crusher = true}};
    static constexpr std::array<ReportMark, 2> kKnown = {
        ReportMark{.known = true}, ReportMark{.crusher = true, .known = true}};
    const std::string_view code = record.classCode;
    const auto& marks = code == " k" ? kCrusher : code == " k+" ? kKnown : kNone;
    const uint64_t hint = delta_.load(std::memory_order_relaxed);
    for (uint64_t k = 0; k <= kReportNumbersTried + 1; ++k) {
      // The distance found last first, then from the record's number up.
      const uint64_t delta = k == 0 ? hint : k - 1;
      if (k > 0 && delta == hint) continue;
      const std::string base =
          reportFileName(request_.outputName, std::to_string(record.number + delta));
      for (size_t m = 0; m < (marks[0].known ? 2u : 1u); ++m) {
        std::string text = request_.readReport(markedReportName(base, marks[m]));
        if (!text.empty() && countersOf(text, record.puzzle, solution)) {
          delta_.store(delta, std::memory_order_relaxed);
          return text;
        }
      }
    }
    return std::nullopt;
  }

  const CsvRequest& request_;
  // Report number less record number, where the last report was found.
  std::atomic<uint64_t> delta_{0};
};

void appendRow(std::string& out, const ResultRecord& record, PieceCounts& counts) {
  appendNumber(out, record.number);
  out += ',';
  const bool puzzle = isPuzzle(record.puzzle);
  if (puzzle) {
    out += record.puzzle;
  } else {
    // Shown with its invisible bytes escaped, so the CSV stays UTF-8 text.
    appendField(out, escapedText(record.puzzle, 1024));
  }
  out += ',';
  // A checked record's class code is one of the codes, which need no quotes.
  out += record.classCode.substr(record.classCode.empty() ? 0 : 1);
  out += ',';
  if (puzzle) {
    const ExactAnswer answer = solveExactly(*gridFromText(record.puzzle));
    out += static_cast<char>('0' + answer.solutions);
    out += ',';
    const bool solved = solvedClass(record.classIndex);
    if (solved && solves(record.solution, record.puzzle)) {
      out += record.solution;
    } else {
      if (solved && counts.badSolutions++ == 0) counts.firstBadSolutionLine = record.line + 1;
      if (answer.solutions == 1) {
        const std::array<char, 81> text = textOfGrid(answer.solution);
        out.append(text.data(), text.size());
      }
    }
  } else {
    out += ',';
  }
}

/// The lines of a file read one after another in pieces, with marks to come
/// back to. A line longer than a piece is cut to it.
class LineCursor {
 public:
  static constexpr size_t kPiece = 1 << 20;
  struct Mark {
    uint64_t offset = 0;  // of the next line
    uint64_t line = 0;    // lines before it
  };

  explicit LineCursor(const CsvFile& file) : file_(file) {}

  /// The next line without its line end; false at the end.
  bool next(std::string_view& line) {
    for (;;) {
      const char* start = held_.data() + at_;
      const size_t left = held_.size() - at_;
      if (const void* end = std::memchr(start, '\n', left)) {
        size_t length = static_cast<size_t>(static_cast<const char*>(end) - start);
        at_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        ++line_;
        return true;
      }
      const uint64_t readTo = heldAt_ + held_.size();
      if (readTo >= file_.size || (left >= kPiece)) {
        if (left == 0) return false;
        // The last line without a line end, or one too long: taken as it is.
        line = std::string_view(start, left);
        at_ += left;
        ++line_;
        if (readTo < file_.size) skipRestOfLine();
        return true;
      }
      heldAt_ += at_;
      held_.erase(0, at_);
      at_ = 0;
      const size_t room = static_cast<size_t>(std::min<uint64_t>(kPiece, file_.size - readTo));
      const size_t old = held_.size();
      held_.resize(old + room);
      const size_t got = file_.read(readTo, held_.data() + old, room);
      held_.resize(old + got);
      if (got == 0) file_.size = readTo;  // shorter than it was
    }
  }
  Mark mark() const { return {heldAt_ + at_, line_}; }
  void seek(Mark mark) {
    if (mark.offset >= heldAt_ && mark.offset <= heldAt_ + held_.size()) {
      at_ = static_cast<size_t>(mark.offset - heldAt_);
    } else {
      held_.clear();
      heldAt_ = mark.offset;
      at_ = 0;
    }
    line_ = mark.line;
  }
  /// The number of the line next() gave last, from 1.
  uint64_t line() const { return line_; }

 private:
  // Past the line end of a line that next() gave cut, or to the end.
  void skipRestOfLine() {
    for (;;) {
      const char* start = held_.data() + at_;
      if (const void* end = std::memchr(start, '\n', held_.size() - at_)) {
        at_ += static_cast<size_t>(static_cast<const char*>(end) - start) + 1;
        return;
      }
      heldAt_ += held_.size();
      held_.clear();
      at_ = 0;
      if (heldAt_ >= file_.size) return;
      const size_t room = static_cast<size_t>(std::min<uint64_t>(kPiece, file_.size - heldAt_));
      held_.resize(room);
      held_.resize(file_.read(heldAt_, held_.data(), room));
      if (held_.empty()) {
        file_.size = heldAt_;
        return;
      }
    }
  }

  CsvFile file_;
  std::string held_;
  uint64_t heldAt_ = 0;  // the file's offset of held_[0]
  size_t at_ = 0;
  uint64_t line_ = 0;
};

/// The columns that join each row back to the user's file, found in the
/// main thread as the rows go out, in their order.
class Joiner {
 public:
  Joiner(const CsvRequest& request, CsvExport& done) : done_(done), sources_(request.sources) {
    if (request.collection) collection_.emplace(request.collection);
    if (request.collection && request.sources) readSourcesHead();
    hadSources_ = sourcesOk_;
  }

  bool placing() const { return static_cast<bool>(collection_); }

  /// Appends ",position,source_line,source_id" for the record of `puzzle`
  /// (81 digits, or "" for a record without a puzzle) on line `line` of the
  /// result file; `number` receives the puzzle's number in the user's file
  /// (0 when unknown).
  void append(std::string_view puzzle, uint64_t line, std::string& out, uint64_t& number) {
    number = 0;
    if (!collection_ || puzzle.empty() || done_.placesGivenUp || !find(puzzle)) {
      if (!puzzle.empty() && collection_ && done_.unplaced++ == 0) done_.firstUnplacedLine = line;
      out += kNoPlace;
      return;
    }
    out += ',';
    appendNumber(out, collection_->line());
    // Without a sources file the collection is the user's file.
    number = hadSources_ ? 0 : collection_->line();
    if (!sourcesOk_) {
      out += ",,";
      return;
    }
    // puzzle,source_line,source_puzzle,source_id
    const std::string_view fields = sourceLine_.substr(std::min<size_t>(82, sourceLine_.size()));
    const size_t lineEnd = fields.find(',');
    const size_t numberEnd =
        lineEnd == std::string_view::npos ? lineEnd : fields.find(',', lineEnd + 1);
    if (numberEnd == std::string_view::npos) {
      out += ",,";
      return;
    }
    out += ',';
    out += fields.substr(0, lineEnd);
    out += ',';
    out += fields.substr(numberEnd + 1);
    number = std::strtoull(std::string(fields.substr(lineEnd + 1, numberEnd - lineEnd - 1)).c_str(),
                           nullptr, 10);
  }

  /// The puzzles of the user's file: the number the sources file gives, else
  /// the collection's lines but the end marker; 0 when unknown.
  uint64_t puzzlesOfTheFile() {
    if (sourcesOk_ && sourcePuzzles_ > 0) return sourcePuzzles_;
    if (!collection_) return 0;
    std::string_view line;
    while (collection_->next(line)) {
    }
    return collection_->line() > 0 ? collection_->line() - 1 : 0;
  }

 private:
  void readSourcesHead() {
    sourceCursor_.emplace(sources_);
    std::string_view mark, header;
    if (!sourceCursor_->next(mark) || !mark.starts_with(kSourcesMark) ||
        !sourceCursor_->next(header) || header != kSourcesHeader) {
      sourceCursor_.reset();
      return;
    }
    sourcePuzzles_ =
        std::strtoull(std::string(mark.substr(kSourcesMark.size())).c_str(), nullptr, 10);
    sourcesStart_ = sourceCursor_->mark();
    sourcesOk_ = true;
  }

  // The collection's next line, with its sources line in step.
  bool nextLine(std::string_view& line) {
    if (!collection_->next(line)) return false;
    if (sourcesOk_) {
      if (!sourceCursor_->next(sourceLine_) || !sourceLine_.starts_with(line) ||
          sourceLine_.size() <= line.size() || sourceLine_[line.size()] != ',') {
        sourcesOk_ = false;
        done_.sourcesDifferAt = collection_->line();
      }
    }
    return true;
  }

  bool find(std::string_view puzzle) {
    const LineCursor::Mark start = collection_->mark();
    const LineCursor::Mark sourcesAt = sourcesOk_ ? sourceCursor_->mark() : LineCursor::Mark{};
    std::string_view line;
    while (nextLine(line)) {
      if (line == puzzle) return true;
    }
    // Not after the last one found: from the start up to there, which reads
    // the whole collection.
    if (++wholeSearches_ > kMostWholeSearches) done_.placesGivenUp = true;
    collection_->seek({});
    if (sourcesOk_) sourceCursor_->seek(sourcesStart_);
    while (collection_->mark().line < start.line && nextLine(line)) {
      if (line == puzzle) return true;
    }
    collection_->seek(start);
    if (sourcesOk_) sourceCursor_->seek(sourcesAt);
    return false;
  }

  CsvExport& done_;
  std::optional<LineCursor> collection_;
  CsvFile sources_;
  std::optional<LineCursor> sourceCursor_;
  LineCursor::Mark sourcesStart_;
  bool sourcesOk_ = false, hadSources_ = false;
  uint64_t sourcePuzzles_ = 0;
  std::string_view sourceLine_;
  int wholeSearches_ = 0;
};

/// A pass over the file: pieces read here in order, their records checked
/// (the first pass, before any row goes out) or their rows made (the second)
/// on the threads, and taken here in order.
class RowMaker {
 public:
  RowMaker(uint64_t size, const ReadAt& read, const std::string& shownName, size_t threads,
           const std::function<void(std::string_view)>* write, Joiner* joiner = nullptr,
           bool solutionsOnly = false, CounterColumns* counters = nullptr)
      : cutter_(size, read, shownName),
        shownName_(shownName),
        write_(write),
        counters_(counters),
        joiner_(joiner),
        solutionsOnly_(solutionsOnly),
        slots_(std::clamp<size_t>(threads * kPiecesPerThread, 2, kMostPieces)),
        threads_(threads) {}

  /// The first pass: throws FileError at the first problem of the file.
  CsvExport check() {
    pass();
    return checked_;
  }
  /// The second pass.
  PieceCounts rows() {
    pass();
    if (solutionsOnly_ && joiner_ != nullptr) {
      // The puzzles of the file after the last one with a record.
      std::string out;
      for (const uint64_t total = joiner_->puzzlesOfTheFile(); nextNumber_ <= total;
           ++nextNumber_) {
        out += '\n';
        if (out.size() >= kPieceBytes) {
          (*write_)(out);
          out.clear();
        }
      }
      (*write_)(out);
    }
    return counts_;
  }

 private:
  struct Slot {
    Piece piece;
    std::string rows;
    std::vector<uint32_t> rowEnds;  // with the columns joined here: where each row ends
    std::string counters;           // and the counters of each, which go after them
    std::vector<uint32_t> counterEnds;
    PieceCounts counts;
    CsvExport checked;
    std::optional<ResultFileProblem> problem;
    bool done = false;
    std::exception_ptr failure;
  };

  void pass() {
    ThreadGroup group;
    const size_t started = threads_ > 0 ? group.start(0, threads_, [this](size_t) { work(); }) : 0;
    try {
      produce(started > 0);
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      workReady_.notify_all();
      try {
        group.join();
      } catch (...) {
      }
      throw;
    }
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    group.join();
  }

  void checkRecords(Slot& slot) {
    CsvExport& done = slot.checked;
    done = {};
    ResultFileReader reader = readerOf(slot.piece);
    for (ResultRecord record; reader.next(record);) {
      ++done.rows;
      if (!isPuzzle(record.puzzle) && done.badPuzzles++ == 0) done.firstBadPuzzleLine = record.line;
    }
    slot.problem = reader.problem();
    done.incompleteLine = reader.incompleteLine();
  }

  void makeRows(Slot& slot) {
    if (write_ == nullptr) return checkRecords(slot);
    slot.rows.clear();
    slot.rows.reserve(slot.piece.text.size() + slot.piece.text.size() / 8 + 64);
    slot.counts = {};
    slot.rowEnds.clear();
    slot.counters.clear();
    slot.counterEnds.clear();
    ResultFileReader reader = readerOf(slot.piece);
    for (ResultRecord record; reader.next(record);) {
      appendRow(slot.rows, record, slot.counts);
      if (joiner_ != nullptr) {
        slot.rowEnds.push_back(static_cast<uint32_t>(slot.rows.size()));
        if (counters_ != nullptr) {
          counters_->append(slot.counters, record);
          slot.counterEnds.push_back(static_cast<uint32_t>(slot.counters.size()));
        }
      } else {
        slot.rows += kNoPlace;
        if (counters_ != nullptr) counters_->append(slot.rows, record);
        slot.rows += '\n';
      }
    }
    if (reader.problem()) {
      throw Refusal::of(shownName_, "line " + std::to_string(reader.problem()->line) + ": " +
                                        reader.problem()->reason +
                                        " (the file changed while it was read)");
    }
  }

  void work() {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        slot = queue_.front();
        queue_.pop_front();
      }
      std::exception_ptr failure;
      try {
        makeRows(*slot);
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        slot->failure = failure;
        slot->done = true;
      }
      rowsReady_.notify_one();
    }
  }

  // Reads pieces as slots are free and writes the rows of the oldest as they
  // are done; with no thread of its own to hand them to, makes them here.
  void produce(bool handOver) {
    size_t read = 0, written = 0;
    bool more = true;
    for (;;) {
      while (more && read - written < slots_.size()) {
        Slot& slot = slots_[read % slots_.size()];
        if (!cutter_.next(slot.piece)) {
          more = false;
          break;
        }
        ++read;
        if (!handOver) {
          makeRows(slot);
          slot.done = true;
          break;
        }
        {
          std::lock_guard lock(mutex_);
          slot.done = false;
          queue_.push_back(&slot);
        }
        workReady_.notify_one();
      }
      if (written == read) return;
      Slot& oldest = slots_[written % slots_.size()];
      {
        std::unique_lock lock(mutex_);
        rowsReady_.wait(lock, [&] { return oldest.done; });
        if (oldest.failure) std::rethrow_exception(oldest.failure);
      }
      if (write_ == nullptr) {
        take(oldest);
      } else if (joiner_ != nullptr) {
        (*write_)(joined(oldest));
      } else {
        (*write_)(oldest.rows);
      }
      if (oldest.counts.badSolutions != 0 && counts_.badSolutions == 0) {
        counts_.firstBadSolutionLine = oldest.counts.firstBadSolutionLine;
      }
      counts_.badSolutions += oldest.counts.badSolutions;
      ++written;
    }
  }

  // The rows of `slot` with the columns that join them back to the user's
  // file, or only their solutions in the order of that file.
  const std::string& joined(const Slot& slot) {
    out_.clear();
    size_t start = 0, countersStart = 0;
    for (size_t k = 0; k < slot.rowEnds.size(); ++k) {
      const uint32_t end = slot.rowEnds[k];
      const std::string_view row = std::string_view(slot.rows).substr(start, end - start);
      start = end;
      std::string_view counters;
      if (k < slot.counterEnds.size()) {
        counters = std::string_view(slot.counters)
                       .substr(countersStart, slot.counterEnds[k] - countersStart);
        countersStart = slot.counterEnds[k];
      }
      const size_t comma = row.find(',');
      const uint64_t record = std::strtoull(row.data(), nullptr, 10);
      std::string_view puzzle = row.substr(comma + 1, 81);
      if (row.size() <= comma + 82 || row[comma + 82] != ',' || !allDigits(puzzle)) puzzle = {};
      uint64_t number = 0;
      if (!solutionsOnly_) {
        out_ += row;
        joiner_->append(puzzle, 2 * record + 2, out_, number);
        out_ += counters;
        out_ += '\n';
        continue;
      }
      if (joiner_->placing()) {
        unused_.clear();
        joiner_->append(puzzle, 2 * record + 2, unused_, number);
      } else {
        number = record;
      }
      // A record out of the file's order (its puzzle solved again) or not
      // found in it has no line of its own.
      if (number < nextNumber_) continue;
      for (; nextNumber_ < number; ++nextNumber_) out_ += '\n';
      out_ += row.substr(row.rfind(',') + 1);
      out_ += '\n';
      ++nextNumber_;
    }
    return out_;
  }

  // What the first pass learnt of a piece, taken in the file's order.
  void take(const Slot& slot) {
    if (slot.problem) {
      throw Refusal::of(shownName_,
                        "line " + std::to_string(slot.problem->line) + ": " + slot.problem->reason);
    }
    const CsvExport& part = slot.checked;
    if (part.badPuzzles != 0 && checked_.badPuzzles == 0) {
      checked_.firstBadPuzzleLine = part.firstBadPuzzleLine;
    }
    checked_.badPuzzles += part.badPuzzles;
    checked_.rows += part.rows;
    if (part.incompleteLine != 0) checked_.incompleteLine = part.incompleteLine;
  }

  PieceCutter cutter_;
  const std::string& shownName_;
  const std::function<void(std::string_view)>* write_;
  CounterColumns* counters_;
  Joiner* joiner_;
  bool solutionsOnly_;
  std::string out_, unused_;
  uint64_t nextNumber_ = 1;  // the next puzzle of the user's file to give a line
  std::vector<Slot> slots_;
  size_t threads_;
  std::mutex mutex_;
  std::condition_variable workReady_, rowsReady_;
  std::deque<Slot*> queue_;
  bool stopping_ = false;
  PieceCounts counts_;
  CsvExport checked_;
};

}  // namespace

CsvExport exportResultCsv(const CsvRequest& request,
                          const std::function<void(std::string_view)>& write) {
  const CsvFile& results = request.results;
  const size_t workers = static_cast<size_t>(std::max(request.threads, 1));
  CsvExport done =
      RowMaker(results.size, results.read, results.shownName, workers, nullptr).check();
  std::optional<Joiner> joiner;
  if (request.collection || request.solutionsOnly) joiner.emplace(request, done);
  std::optional<CounterColumns> counters;
  if (request.counters && !request.solutionsOnly) counters.emplace(request);
  if (!request.solutionsOnly) {
    if (request.counters) {
      write(std::string(kHeaderRow.substr(0, kHeaderRow.size() - 1)) +
            std::string(kCountersHeader) + "\n");
    } else {
      write(kHeaderRow);
    }
  }
  const PieceCounts counts =
      RowMaker(results.size, results.read, results.shownName, workers, &write,
               joiner ? &*joiner : nullptr, request.solutionsOnly, counters ? &*counters : nullptr)
          .rows();
  done.badSolutions = counts.badSolutions;
  done.firstBadSolutionLine = counts.firstBadSolutionLine;
  return done;
}

CsvFile csvFileOf(std::string_view text, const std::string& shownName) {
  CsvFile file;
  file.size = text.size();
  file.shownName = shownName;
  file.read = [text](uint64_t offset, char* data, size_t size) {
    if (offset >= text.size()) return size_t{0};
    const size_t count = std::min<size_t>(size, text.size() - offset);
    std::memcpy(data, text.data() + offset, count);
    return count;
  };
  return file;
}

CsvExport exportResultCsv(uint64_t size, const ReadAt& read, const std::string& shownName,
                          int threads, const std::function<void(std::string_view)>& write) {
  CsvRequest request;
  request.results = {size, read, shownName};
  request.threads = threads;
  return exportResultCsv(request, write);
}

CsvExport exportResultCsv(std::string_view text, const std::string& shownName, int threads,
                          const std::function<void(std::string_view)>& write) {
  CsvRequest request;
  request.results = csvFileOf(text, shownName);
  request.threads = threads;
  return exportResultCsv(request, write);
}

namespace {

/// "sudoku-batch: N records of 'name' (the first on line L) ": the start of a
/// note on records that --csv could not take whole.
std::string recordsNoted(uint64_t count, const std::string& shownName, uint64_t firstLine) {
  return "sudoku-batch: " + std::to_string(count) + (count == 1 ? " record" : " records") +
         " of '" + escapedText(shownName) + "' (the first on line " + std::to_string(firstLine) +
         ") ";
}

}  // namespace

std::string describeCsvExport(const CsvExport& done, const std::string& shownName,
                              const std::string& collectionName, const std::string& sourcesName) {
  std::string text;
  if (done.incompleteLine != 0) {
    text += "sudoku-batch: the last record of '" + escapedText(shownName) + "' (line " +
            std::to_string(done.incompleteLine) +
            ") is incomplete and left out: the batch is still writing it, or was stopped "
            "while it did\n";
  }
  if (done.badPuzzles != 0) {
    text += recordsNoted(done.badPuzzles, shownName, done.firstBadPuzzleLine) +
            "hold a puzzle that is not 81 digits; their solutions and solution columns are "
            "empty\n";
  }
  if (done.badSolutions != 0) {
    text += recordsNoted(done.badSolutions, shownName, done.firstBadSolutionLine) +
            "hold a solution that is not a whole grid keeping the puzzle's digits; it is left "
            "out of the solution column, which holds the only solution when there is one\n";
  }
  if (done.unplaced != 0) {
    text += recordsNoted(done.unplaced, shownName, done.firstUnplacedLine) + "hold a puzzle " +
            (done.placesGivenUp ? "that '" + escapedText(collectionName) +
                                      "' does not hold in their order, and the records after "
                                      "them too many to search it for"
                                : "that '" + escapedText(collectionName) + "' does not hold") +
            "; their position and source columns are empty\n";
  }
  if (done.sourcesDifferAt != 0) {
    text += "sudoku-batch: '" + escapedText(sourcesName) + "' no longer matches '" +
            escapedText(collectionName) + "' from its line " +
            std::to_string(done.sourcesDifferAt) +
            " on (the collection was changed after --new wrote it); the source columns are "
            "empty from there\n";
  }
  return text;
}

}  // namespace sudoku
