// Bringing a puzzle file of any usual layout into a new batch (`--new`).
//
// The batch itself keeps only 81-digit lines; published collections come as
// dotted one-liners, CSV files with a solution column, grids of nine rows with
// frames and titles, in UTF-8 with a byte-order mark or in UTF-16. This reads
// such a file as it is, finds its layout, and writes a collection the batch
// takes unchanged (one 81-digit line per puzzle, "0" for an empty cell, in
// the file's order, each puzzle once and the last repeated as the end marker,
// as the batch's preparation leaves it) with a control file for a new batch.
// The user's file is only read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/puzzle_verdicts.h"

namespace sudoku {

class DiskFolder;
class Folder;

enum class PuzzleLayout { OnePerLine, Csv, Grids };

/// Lines of one kind that were not taken, with the first few line numbers.
struct SkippedLines {
  std::string reason;  ///< for example "lines without a puzzle"
  uint64_t count = 0;
  std::vector<uint64_t> firstLines;  ///< up to kShownLines line numbers, from 1
  static constexpr size_t kShownLines = 5;
};

struct ImportedPuzzles {
  PuzzleLayout layout = PuzzleLayout::OnePerLine;
  /// For a CSV file: the column taken, from 1.
  int csvColumn = 0;
  /// Text encoding and line ends as found, for example "UTF-8 with a byte-order mark, CR LF".
  std::string encoding;
  uint64_t lines = 0;
  /// Every puzzle as 81 characters "0".."9", in the order of the file.
  std::vector<std::string> puzzles;
  /// The line of the file where each puzzle starts, from 1.
  std::vector<uint64_t> puzzleLines;
  /// Puzzles that occur again later in the file (the batch solves each once).
  uint64_t repeated = 0;
  std::vector<SkippedLines> skipped;
  /// For a compressed file: the command that unpacks it ("zcat", ...); no
  /// puzzle is read from it.
  std::string unpacker;
};

/// Finds the layout of `bytes` and takes every puzzle of it. Never fails: a
/// file without puzzles gives none, with every line accounted for in skipped.
ImportedPuzzles importPuzzles(std::string_view bytes);

/// A short name of the layout, for example "one puzzle per line".
std::string layoutName(const ImportedPuzzles& imported);

struct NewBatchRequest {
  std::string source;  ///< the user's file, as given
  std::string name;    ///< collection name ("mine.txt" names "mine"); "" for the source's base name
  std::string
      outputName;  ///< output name ("x.txt" names "x", "solx.txt" too); "" for the collection name
  bool force = false;  ///< replace an existing collection or control file
  int threads = 0;     ///< threads that judge the puzzles; 0: one per processor thread
};

/// Why a collection or output name cannot make a batch, or "" when it can.
/// The batch would refuse it, or its files would land on each other.
std::string refusedBatchNames(const std::string& collectionName, const std::string& outputName);

struct NewBatch {
  std::string collectionName;
  std::string outputName;
  ImportedPuzzles imported;
  /// Which puzzles break the rules, have no solution or several.
  PuzzleVerdicts verdicts;
};

/// The user's file of a new batch, as createNewBatch meets it: its bytes,
/// read when they are needed, and whether a file of the batch folder is that
/// file (which --new must not write over or leave to be deleted).
struct NewBatchSource {
  std::function<std::string()> read;
  std::function<bool(const std::string& name)> isInFolder;
};

/// request.source on disk, or standard input for "-" and "/dev/stdin",
/// compared with the files of `folder`.
NewBatchSource diskSource(const DiskFolder& folder, const NewBatchRequest& request);

/// Reads `source` and writes `<name>.txt` and the control file into
/// `folder`. Throws FileError when the source cannot be read, and
/// std::invalid_argument (with a message for the user) when it holds no
/// puzzle, a name is refused, or a file would be replaced without `force`,
/// and FileError when another batch holds the folder's lock (see FolderLock);
/// in those cases nothing is written.
NewBatch createNewBatch(Folder& folder, const NewBatchRequest& request,
                        const NewBatchSource& source);

/// Puts the collection and the control file of `batch` into `folder`. The
/// pair changes as one step for any later start: the collection is written
/// beside its place first, then the old control file goes, the collection
/// takes its place and the new control file comes last. Whatever interrupts
/// it leaves the old pair, or no control file, or the new pair.
void writeNewBatch(Folder& folder, const NewBatch& batch);

/// What createNewBatch did, for the user: puzzles found, lines skipped and why,
/// the files written and the command to run next.
std::string describeNewBatch(const NewBatch& batch, const std::string& source);

}  // namespace sudoku
