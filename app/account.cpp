#include "app/account.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "board/report_names.h"
#include "platform/file_error.h"
#include "platform/system_call.h"
#include "platform/terminal.h"
#include "report/class_codes.h"

namespace sudoku {

namespace {

constexpr size_t kPuzzleLength = 81;

int classIndex(std::string_view code) {
  int index = classCodeIndex(code);
  return index < 0 ? kClassCount : index;
}

// Text built in a fixed buffer: no allocation, so a signal handler may use it.
class Appender {
 public:
  Appender(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  Appender& operator<<(std::string_view text) {
    size_t n = std::min(text.size(), capacity_ - length_);
    std::memcpy(out_ + length_, text.data(), n);
    length_ += n;
    return *this;
  }
  Appender& operator<<(uint64_t number) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (n > 0) *this << std::string_view(&digits[--n], 1);
    return *this;
  }
  // Milliseconds as seconds: two decimals, three below a second, so that a
  // short run does not read "0.00 s" beside a rate of hundreds a second.
  Appender& seconds(int64_t milliseconds) {
    uint64_t ms = static_cast<uint64_t>(std::max<int64_t>(milliseconds, 0));
    if (ms < 1000) {
      *this << "0.";
      if (ms < 100) *this << "0";
      if (ms < 10) *this << "0";
      return *this << ms;
    }
    uint64_t centiseconds = ms / 10;
    *this << centiseconds / 100 << ".";
    if (centiseconds % 100 < 10) *this << "0";
    return *this << centiseconds % 100;
  }
  size_t length() const { return length_; }

 private:
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
};

std::string plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

RunAccount* gStopAccount = nullptr;

void writeStopAccount() {
  if (gStopAccount != nullptr) gStopAccount->writeTo(STDERR_FILENO);
}

// The command that brings the user's version back in as a new batch of the
// same names, the control file's output name included.
std::string newBatchCommand(const std::string& source, const std::string& name,
                            const std::string& outputName) {
  return "sudoku-batch --new " + source + " --name " + name +
         (outputName.empty() || outputName == name ? "" : " --output " + outputName) + " --force";
}

}  // namespace

std::string preparationAccount(const PreparationFigures& f, const std::string& outputName) {
  std::string source = f.backup.empty() ? f.collectionFile : f.backup;
  std::string name = f.collectionFile.substr(0, f.collectionFile.size() - 4);
  std::string lines =
      f.linesRead == 1 ? "1 line read" : std::to_string(f.linesRead) + " lines read";
  if (f.fieldsRead != f.linesRead) {
    lines += " (" + std::to_string(f.fieldsRead) + " fields: a comma splits a line)";
  }
  std::string dropped;
  auto add = [&](uint64_t count, const std::string& what) {
    if (count > 0) dropped += "\n  dropped: " + std::to_string(count) + " " + what;
  };
  add(f.shorter, "shorter than 81 characters (titles, grid rows, short lines)");
  if (f.notDigits > 0) {
    std::string what = "of 81 characters holding a character other than a digit";
    if (f.dotted > 0) {
      what += "; " + plural(f.dotted, "of them is a puzzle", "of them are puzzles") +
              " with '.' for empty cells; to solve them too: tr . 0 < " + source + " > " +
              f.collectionFile + ", or " + newBatchCommand(source, name, outputName);
    }
    add(f.notDigits, what);
  }
  add(f.noRun, "longer than 81 characters without 81 characters free of blanks");
  if (f.byteOrderMark) {
    dropped +=
        "\n  the collection starts with a UTF-8 byte-order mark, which spoils its first "
        "line; " +
        newBatchCommand(source, name, outputName) + " reads it as it is meant";
  }

  if (f.kept == 0) {
    return "no puzzle found in " + f.collectionFile + ": " +
           (f.fieldsRead == 0 ? std::string("the file is empty") : lines) + dropped;
  }
  if (!f.changed) {
    return "collection " + f.collectionFile + ": " + plural(f.distinct, "puzzle", "puzzles") +
           ", already prepared (unchanged)";
  }
  std::string text = "collection " + f.collectionFile + ": " + lines + ", " +
                     plural(f.kept, "puzzle", "puzzles") + " kept" + dropped;
  if (f.secondDropped > 0) {
    text += "\n  dropped: " + plural(f.secondDropped, "kept line", "kept lines") +
            " that the second round turned away (characters other than digits)";
  }
  uint64_t left = f.kept - std::min(f.kept, f.secondDropped);
  uint64_t duplicates = left > f.distinct ? left - f.distinct : 0;
  text += "\n  " + plural(duplicates, "duplicate", "duplicates") + " removed, " +
          plural(f.distinct, "puzzle", "puzzles") + " to solve";
  if (!f.backup.empty()) text += "; your version of the collection is kept in " + f.backup;
  if (!f.setAside.empty()) {
    text += "\n  the " + f.backup + " that was there is kept as " + f.setAside;
  }
  return text;
}

ClassCounts countRecords(std::string_view text) {
  ClassCounts counts{};
  size_t start = 0;
  uint64_t line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    ++line;
    // Three header lines, then two lines per record: the first carries the class.
    if (line > 3 && (line - 4) % 2 == 0 && content.size() > kPuzzleLength) {
      ++counts[classIndex(content.substr(kPuzzleLength))];
    }
    start = end + 1;
  }
  return counts;
}

RunAccount::RunAccount(Folder& folder, Stopwatch& stopwatch)
    : folder_(folder), stopwatch_(stopwatch), startMs_(stopwatch.milliseconds()) {}

void RunAccount::setName(Name& name, std::atomic<uint32_t>& length, std::string_view text) {
  size_t n = std::min(text.size(), kNameSize);
  length.store(0);
  std::memcpy(name.data(), text.data(), n);
  length.store(static_cast<uint32_t>(n));
}

void RunAccount::prepared(const PreparationFigures& figures, const ControlLines& control) {
  preparation_ = preparationAccount(figures, control.outputName());
  resultFile_ = control.resultFileName();
  noPrint_ = control.outputName() == kNoPrintOutput;
  try {
    earlier_ = countRecords(folder_.readAll(resultFile_));
  } catch (const FileError&) {
    earlier_ = {};  // the account must not stop the batch
  }
  ready_.store(true);
}

void RunAccount::puzzleStarted(uint64_t, uint64_t, const std::string& reportName) {
  setName(current_, currentLength_, reportName);
}

void RunAccount::puzzleFinished(const FinishedPuzzle& puzzle) {
  int index = classIndex(puzzle.classCode);
  ++thisRun_[index];
  if (finished_.load() == 0) setName(firstReport_, firstReportLength_, puzzle.reportName);
  setName(lastReport_, lastReportLength_, puzzle.reportName);
  if (puzzle.solveMilliseconds > slowestMs_.load()) {
    setName(slowest_, slowestLength_, puzzle.reportFile);
    slowestMs_.store(puzzle.solveMilliseconds);
  }
  if (index == kNotSolvedIndex) {
    uint64_t k = unsolvedCount_.load();
    if (k < kShownUnsolved) {
      setName(unsolved_[k], unsolvedLength_[k], puzzle.reportFile);
    }
    unsolvedCount_.store(k + 1);
  }
  lastFinishedMs_.store(stopwatch_.milliseconds());
  finished_.store(finished_.load() + 1);
}

size_t RunAccount::compose(char* out, size_t capacity) {
  Appender text(out, capacity);
  if (!ready_.load()) return 0;
  auto name = [](const Name& n, const std::atomic<uint32_t>& length) {
    return std::string_view(n.data(), length.load());
  };
  // Every line of the account starts with the program's name or is indented.
  text << "sudoku-batch: " << std::string_view(preparation_) << "\n";
  uint64_t total = 0;
  ClassCounts records{};
  for (size_t k = 0; k < records.size(); ++k) {
    records[k] = earlier_[k] + thisRun_[k].load();
    total += records[k];
  }
  text << "sudoku-batch: results in " << std::string_view(resultFile_) << ": " << total
       << (total == 1 ? " record:" : " records:");
  for (int k = 0; k < kClassCount; ++k)
    text << (k > 0 ? ", " : " ") << className(k) << " " << records[k];
  if (records[kClassCount] > 0) text << ", other " << records[kClassCount];
  text << "\n";
  uint64_t unsolved = unsolvedCount_.load();
  if (unsolved > 0) {
    text << "  not solved in this run:";
    for (uint64_t k = 0; k < unsolved && k < kShownUnsolved; ++k) {
      text << (k > 0 ? ", " : " ") << name(unsolved_[k], unsolvedLength_[k]);
    }
    if (unsolved > kShownUnsolved) text << ", ...";
    text << " (the records ending in ' n')\n";
  }
  uint64_t finished = finished_.load();
  int64_t elapsed = stopwatch_.milliseconds() - startMs_;
  text << "  this run: " << finished << (finished == 1 ? " puzzle in " : " puzzles in ");
  text.seconds(elapsed) << " s";
  if (finished > 0 && elapsed > 0) {
    // Tenths below ten a second, so that a hard batch does not read "0 per second".
    uint64_t tenths = finished * 10000 / static_cast<uint64_t>(elapsed);
    text << " (";
    if (tenths < 100) {
      text << tenths / 10 << "." << tenths % 10;
    } else {
      text << tenths / 10;
    }
    text << " per second)";
  }
  if (slowestMs_.load() >= 0) {
    text << "; slowest " << name(slowest_, slowestLength_) << " ";
    text.seconds(slowestMs_.load()) << " s";
  }
  text << "\n";
  if (finished > 0 && noPrint_) {
    text << "  reports: every solution report went to " << kNoPrintFileName
         << ", which the end of the batch deletes\n";
  } else if (finished > 0) {
    text << "  reports: " << name(firstReport_, firstReportLength_);
    if (finished > 1) text << " to " << name(lastReport_, lastReportLength_);
    text << " (" << kReportPrefixLegend << ")\n";
  }
  return text.length();
}

std::string RunAccount::text() {
  std::string out(64 * 1024, '\0');
  out.resize(compose(out.data(), out.size()));
  return out;
}

void RunAccount::writeTo(int fd) {
  static char buffer[64 * 1024];
  size_t length = compose(buffer, sizeof buffer);
  writeToDescriptor(fd, buffer, length);
}

void RunAccount::reportOnStop() {
  gStopAccount = this;
  terminal::setStopReport(writeStopAccount);
}

}  // namespace sudoku
