// Finding the puzzles of a file of any usual layout, in bounded memory.
//
// Published collections come as dotted one-liners, CSV files with a solution
// column, grids of nine rows with frames and titles, in UTF-8 with a
// byte-order mark or in UTF-16. The file is read twice, in pieces: the first
// reading tries every layout and keeps the one that finds the most puzzles,
// the second takes the puzzles of that layout, one at a time, in the file's
// order. Only a piece of the file and the state of the line being read are
// held, whatever the size of the file or of its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku {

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
  /// For a CSV file: the column taken, from 1, and what separates the
  /// columns: ',', ';' or a tab.
  int csvColumn = 0;
  char csvSeparator = ',';
  /// Text encoding and line ends as found, for example "UTF-8 with a byte-order mark, CR LF".
  std::string encoding;
  uint64_t lines = 0;
  /// Puzzles of the file, repeats included.
  uint64_t found = 0;
  /// Puzzles that occur again later in the file (the batch solves each once).
  uint64_t repeated = 0;
  std::vector<SkippedLines> skipped;
  /// For a compressed file: the command that unpacks it ("zcat", ...); no
  /// puzzle is read from it.
  std::string unpacker;
};

/// The bytes of a file, read from its start in pieces.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  /// Reads up to `size` bytes into `data`; 0 only at the end. Throws
  /// FileError when the file cannot be read.
  virtual size_t read(char* data, size_t size) = 0;
};

/// Bytes held in memory.
class BytesInMemory : public ByteStream {
 public:
  explicit BytesInMemory(std::string_view bytes) : bytes_(bytes) {}
  size_t read(char* data, size_t size) override;

 private:
  std::string_view bytes_;
};

/// Receives each puzzle as 81 characters "0".."9" with the line of the file
/// where it starts, from 1.
using PuzzleSink = std::function<void(std::string_view digits, uint64_t line)>;

/// As PuzzleSink, with the field of the puzzle's line in the column that a
/// CSV header names "id" ("" when there is none), cut at 64 bytes.
using PuzzleIdSink =
    std::function<void(std::string_view digits, uint64_t line, std::string_view id)>;

/// The first reading: encoding, line ends, lines, the layout and the number
/// of puzzles it finds, and for a file without puzzles the lines skipped.
/// A compressed file is only named (unpacker) and read no further.
ImportedPuzzles surveyPuzzles(ByteStream& bytes);

/// The second reading, of the same bytes from their start: gives every puzzle
/// of the layout `imported` names to `sink` and counts the puzzles and the
/// lines skipped, in `imported`.
void takePuzzles(ByteStream& bytes, ImportedPuzzles& imported, const PuzzleSink& sink);
void takePuzzles(ByteStream& bytes, ImportedPuzzles& imported, const PuzzleIdSink& sink);

/// Both readings of `bytes`; each puzzle is added to `puzzles` when given.
/// Never fails: a file without puzzles gives none, with every line accounted
/// for in skipped. (repeated is left to the collection's writer.)
ImportedPuzzles importPuzzles(std::string_view bytes, std::vector<std::string>* puzzles = nullptr);

/// A short name of the layout, for example "one puzzle per line".
std::string layoutName(const ImportedPuzzles& imported);

}  // namespace sudoku
