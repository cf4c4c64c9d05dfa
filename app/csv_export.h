// The result file as CSV (RFC 4180, LF line ends, a header row), one row per
// whole record in the file's order, with what the exact solver knows of each
// puzzle:
//
//   record,puzzle,class,solutions,solution,position,source_line,source_id
//
// record: its number in the file, from 1; puzzle: its 81 digits; class: the
// class code as the record has it (s, g, d, k, k+, n); solutions: 0, 1 or 2
// (two or more); solution: the method's solution when the class is a solved
// one and it is a whole grid that keeps the puzzle's digits, else the only
// solution when there is one, else empty. A record whose puzzle is not 81
// digits gets empty solutions and solution columns. position: the line of the
// batch's collection that holds the puzzle, found by reading the collection
// along with the records (they come in its order; a record out of that
// order costs a reading of the whole collection, and after a few of those
// the rest is left without); source_line and source_id: where that line came
// from in the file that --new read, from the sources file it left beside the
// collection. Each is empty where it is not known.
//
// With the counters: clues,passes,guesses,crusher_trials,seconds after those,
// read from the puzzle's solution report where it is there and holds the
// record's puzzle and solution (its report number is found from the
// record's: the same, or a few more after stops that skipped puzzles);
// empty for a record without one (class n, reports to noprint.txt).
//
// Only the solutions: one line per puzzle of the user's file (the file --new
// read, else the collection, else the records), its solution column, or an
// empty line for a puzzle without a record.
//
// The file is read in pieces, twice (first checked whole, so that a file that
// is not a result file is refused before any row), and its pieces are solved
// on many threads, so memory stays bounded whatever its size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sudoku {

/// What an export met besides its rows.
struct CsvExport {
  uint64_t rows = 0;
  /// Records whose puzzle is not 81 digits, and the line of the first.
  uint64_t badPuzzles = 0;
  uint64_t firstBadPuzzleLine = 0;
  /// Records of a solved class whose solution is not a whole grid that keeps
  /// the puzzle's digits (an edited record), and the line of the first.
  uint64_t badSolutions = 0;
  uint64_t firstBadSolutionLine = 0;
  /// The line where an incomplete last record starts (left out), else 0.
  uint64_t incompleteLine = 0;
  /// Records whose puzzle the collection does not hold; the line of the
  /// first; whether the search was given up for the rest.
  uint64_t unplaced = 0;
  uint64_t firstUnplacedLine = 0;
  bool placesGivenUp = false;
  /// The collection's line where the sources file stops matching it (then
  /// the source columns are empty from there on), else 0.
  uint64_t sourcesDifferAt = 0;
};

/// Reads up to `size` bytes at `offset` into `data`; fewer only at the end.
using ReadAt = std::function<size_t(uint64_t offset, char* data, size_t size)>;

/// A file read in pieces: its first `size` bytes, shown as `shownName`;
/// none without `read`.
struct CsvFile {
  uint64_t size = 0;
  ReadAt read;
  std::string shownName;
  explicit operator bool() const { return static_cast<bool>(read); }
};

/// A file held in memory as a CsvFile; `text` must outlive it.
CsvFile csvFileOf(std::string_view text, const std::string& shownName);

struct CsvRequest {
  CsvFile results;
  /// The batch's collection and the sources file --new wrote beside it,
  /// where they are there.
  CsvFile collection;
  CsvFile sources;
  int threads = 1;
  /// Only the solutions, in the order of the user's file, without a header.
  bool solutionsOnly = false;
  /// With the counters of the reports: the output name of the result file,
  /// and what reads a report of its folder (at most its first 8 KB; "" when
  /// there is none), called from many threads at once.
  bool counters = false;
  std::string outputName;
  std::function<std::string(const std::string& name)> readReport;
};

/// Writes what `request` asks for through `write` in pieces, in order.
/// Throws FileError naming the result file and the line, before writing
/// anything, when it is not a result file.
CsvExport exportResultCsv(const CsvRequest& request,
                          const std::function<void(std::string_view)>& write);

/// Writes the CSV of the first `size` bytes that `read` gives, a result file
/// shown as `shownName`, through `write` in pieces, in order, solving the
/// puzzles on up to `threads` threads. Throws FileError naming the file and
/// the line, before writing anything, when they are not a result file.
CsvExport exportResultCsv(uint64_t size, const ReadAt& read, const std::string& shownName,
                          int threads, const std::function<void(std::string_view)>& write);

/// The same for a result file's whole text held in memory.
CsvExport exportResultCsv(std::string_view text, const std::string& shownName, int threads,
                          const std::function<void(std::string_view)>& write);

/// The lines for standard error about `done`: the incomplete record left
/// out, the puzzles that are not 81 digits, the solutions left out and the
/// records not found in the collection ("" when there is none of them).
std::string describeCsvExport(const CsvExport& done, const std::string& shownName,
                              const std::string& collectionName = "",
                              const std::string& sourcesName = "");

}  // namespace sudoku
