#include "app/csv_export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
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
#include "platform/byte_scan.h"
#include "platform/escape.h"
#include "platform/file_error.h"
#include "platform/thread_fan_out.h"
#include "report/class_codes.h"
#include "report/result_file_reader.h"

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

constexpr std::string_view kHeaderRow = "record,puzzle,class,solutions,solution\n";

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
      if ((lines_ + take) % 2 == 0) --take;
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
        throw FileError::invalid(shownName_, "line " + std::to_string(lines_ + lineEnds + 1) +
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
  char digits[20];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  out.append(at, static_cast<size_t>(end - at));
}

/// What the rows of one piece met.
struct PieceCounts {
  uint64_t badSolutions = 0;
  uint64_t firstBadSolutionLine = 0;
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
  out += '\n';
}

/// A pass over the file: pieces read here in order, their records checked
/// (the first pass, before any row goes out) or their rows made (the second)
/// on the threads, and taken here in order.
class RowMaker {
 public:
  RowMaker(uint64_t size, const ReadAt& read, const std::string& shownName, size_t threads,
           const std::function<void(std::string_view)>* write)
      : cutter_(size, read, shownName),
        shownName_(shownName),
        write_(write),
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
    return counts_;
  }

 private:
  struct Slot {
    Piece piece;
    std::string rows;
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
    ResultFileReader reader = readerOf(slot.piece);
    for (ResultRecord record; reader.next(record);) appendRow(slot.rows, record, slot.counts);
    if (reader.problem()) {
      throw FileError::invalid(shownName_, "line " + std::to_string(reader.problem()->line) + ": " +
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

  // What the first pass learnt of a piece, taken in the file's order.
  void take(const Slot& slot) {
    if (slot.problem) {
      throw FileError::invalid(
          shownName_, "line " + std::to_string(slot.problem->line) + ": " + slot.problem->reason);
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

CsvExport exportResultCsv(uint64_t size, const ReadAt& read, const std::string& shownName,
                          int threads, const std::function<void(std::string_view)>& write) {
  const size_t workers = static_cast<size_t>(std::max(threads, 1));
  CsvExport done = RowMaker(size, read, shownName, workers, nullptr).check();
  write(kHeaderRow);
  const PieceCounts counts = RowMaker(size, read, shownName, workers, &write).rows();
  done.badSolutions = counts.badSolutions;
  done.firstBadSolutionLine = counts.firstBadSolutionLine;
  return done;
}

CsvExport exportResultCsv(std::string_view text, const std::string& shownName, int threads,
                          const std::function<void(std::string_view)>& write) {
  const ReadAt read = [text](uint64_t offset, char* data, size_t size) {
    if (offset >= text.size()) return size_t{0};
    const size_t count = std::min<size_t>(size, text.size() - offset);
    std::memcpy(data, text.data() + offset, count);
    return count;
  };
  return exportResultCsv(text.size(), read, shownName, threads, write);
}

std::string describeCsvExport(const CsvExport& done, const std::string& shownName) {
  std::string text;
  if (done.incompleteLine != 0) {
    text += "sudoku-batch: the last record of '" + escapedText(shownName) + "' (line " +
            std::to_string(done.incompleteLine) +
            ") is incomplete and left out: the batch is still writing it, or was stopped "
            "while it did\n";
  }
  if (done.badPuzzles != 0) {
    text += "sudoku-batch: " + std::to_string(done.badPuzzles) +
            (done.badPuzzles == 1 ? " record" : " records") + " of '" + escapedText(shownName) +
            "' (the first on line " + std::to_string(done.firstBadPuzzleLine) +
            ") hold a puzzle that is not 81 digits; their solutions and solution columns are "
            "empty\n";
  }
  if (done.badSolutions != 0) {
    text += "sudoku-batch: " + std::to_string(done.badSolutions) +
            (done.badSolutions == 1 ? " record" : " records") + " of '" + escapedText(shownName) +
            "' (the first on line " + std::to_string(done.firstBadSolutionLine) +
            ") hold a solution that is not a whole grid keeping the puzzle's digits; it is left "
            "out of the solution column, which holds the only solution when there is one\n";
  }
  return text;
}

}  // namespace sudoku
