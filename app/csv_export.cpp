/*
 * Turns the text of a result file into CSV rows, solving the well-formed puzzles on worker
 * threads. All records are read and checked first, so a malformed file throws before anything is
 * written. Workers then take pieces of kChunk records from a shared counter and store the finished
 * text, while the calling thread alone writes the pieces in file order. One mutex guards the
 * counter, the stored pieces and their ready flags.
 */
#include "app/csv_export.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "exact/exact_solver.h"
#include "platform/escape.h"
#include "platform/file_error.h"
#include "platform/worker_thread.h"
#include "report/class_codes.h"
#include "report/result_file_reader.h"

namespace sudoku {

namespace {

// Records per piece of work: big enough that handing pieces over costs
// nothing beside the solving, small enough that every core gets some.
constexpr size_t kChunk = 2048;

constexpr std::string_view kHeaderRow = "record,puzzle,class,solutions,solution\n";

// An empty cell must be '0'; a '.' fails. appendRow relies on this test before it dereferences
// what gridFromText returns.
bool isPuzzle(std::string_view text) {
  return text.size() == 81 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool solvedClass(int classIndex) { return classIndex >= 0 && classIndex != kNotSolvedIndex; }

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

void appendRow(std::string& out, const ResultRecord& record) {
  out += std::to_string(record.number);
  out += ',';
  const bool puzzle = isPuzzle(record.puzzle);
  // Anything else is shown with its invisible bytes escaped, so the CSV
  // stays UTF-8 text.
  appendField(out, puzzle ? std::string(record.puzzle) : escapedText(record.puzzle, 1024));
  out += ',';
  // Drops the code's first character. The test for empty is needed because substr(1) on an empty
  // text throws std::out_of_range.
  appendField(out, record.classCode.substr(record.classCode.empty() ? 0 : 1));
  out += ',';
  if (puzzle) {
    const ExactAnswer answer = solveExactly(*gridFromText(record.puzzle));
    out += static_cast<char>('0' + answer.solutions);
    out += ',';
    // For a solved class the record's own solution is shown, even when the count is 2. Otherwise
    // one is shown only if it is the sole solution; with 0 or 2 the field stays empty.
    if (solvedClass(record.classIndex)) {
      out += record.solution;
    } else if (answer.solutions == 1) {
      const std::array<char, 81> text = textOfGrid(answer.solution);
      out.append(text.data(), text.size());
    }
  } else {
    // The comma after the class is already out; this one parts two empty fields, so the row keeps
    // its five columns.
    out += ',';
  }
  out += '\n';
}

}  // namespace

CsvExport exportResultCsv(std::string_view text, const std::string& shownName, int threads,
                          const std::function<void(std::string_view)>& write) {
  CsvExport done;
  std::vector<ResultRecord> records;
  ResultFileReader reader(text);
  for (ResultRecord record; reader.next(record);) {
    if (!isPuzzle(record.puzzle) && done.badPuzzles++ == 0) done.firstBadPuzzleLine = record.line;
    records.push_back(record);
  }
  if (reader.problem()) {
    throw FileError::invalid(shownName, "line " + std::to_string(reader.problem()->line) + ": " +
                                            reader.problem()->reason);
  }
  done.incompleteLine = reader.incompleteLine();
  done.rows = records.size();

  write(kHeaderRow);
  // Rounds up: 5000 records make 3 pieces, the last with 904. No records make none, so no worker
  // starts and only the header row is written.
  const size_t chunks = (records.size() + kChunk - 1) / kChunk;
  std::vector<std::string> rows(chunks);
  std::vector<char> ready(chunks, 0);
  std::mutex mutex;
  std::condition_variable chunkReady;
  size_t nextChunk = 0;
  auto work = [&] {
    for (;;) {
      size_t chunk = 0;
      {
        std::lock_guard lock(mutex);
        if (nextChunk == chunks) return;
        chunk = nextChunk++;
      }
      std::string out;
      out.reserve(kChunk * 180);
      const size_t end = std::min(records.size(), (chunk + 1) * kChunk);
      for (size_t k = chunk * kChunk; k < end; ++k) appendRow(out, records[k]);
      {
        // The solving above runs without the lock. The flag is set under it, so the waiting writer
        // cannot miss the change between its test and its sleep.
        std::lock_guard lock(mutex);
        rows[chunk] = std::move(out);
        ready[chunk] = 1;
      }
      chunkReady.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // A count of 0 or less becomes 1, and there are no more workers than pieces: 7 threads for 3
  // pieces start 3.
  const size_t wanted = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), chunks);
  try {
    for (size_t k = 0; k < wanted; ++k) workers.push_back(startWorkerThread(work));
  } catch (const std::system_error&) {
    // If some workers did start, they share out all the pieces. With none, this thread must fill
    // rows itself, or the loop below would wait forever.
    if (workers.empty()) work();  // no thread to be had: this one does it all
  }
  // Rows go out in the file's order as their pieces are done.
  try {
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
      std::string piece;
      {
        std::unique_lock lock(mutex);
        chunkReady.wait(lock, [&] { return ready[chunk] != 0; });
        piece = std::move(rows[chunk]);
      }
      write(piece);
    }
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      nextChunk = chunks;  // the workers stop after the piece in hand
    }
    // Joined before the rethrow: destroying a joinable std::thread ends the program, and the
    // workers still use this function's locals.
    for (std::thread& worker : workers) worker.join();
    throw;
  }
  for (std::thread& worker : workers) worker.join();
  return done;
}

std::string describeCsvExport(const CsvExport& done, const std::string& shownName) {
  std::string text;
  // Line numbers count from 1, so 0 can stand for no incomplete record. Both messages may appear,
  // each ending its own line.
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
  return text;
}

}  // namespace sudoku
