// Parsing and loading of an arbitrary work file text: the collection line
// handed over in memory, parsePuzzleText, then loadPuzzle on a scratch folder.
// Whatever the text, the table holds only digits, the clue count matches it,
// and a puzzle with fewer than 17 clues is turned away and its report and
// result lines can be written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/loader.h"
#include "board/parse.h"
#include "files/file_error.h"
#include "fuzz/fuzz_folder.h"
#include "names/file_names.h"
#include "report/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sudoku::fuzz::FuzzSession fuzz;
  sudoku::Session& session = fuzz.fresh();
  sudoku::RecordWriter records(session.folder);
  records.setOutputName("out");

  sudoku::Puzzle puzzle;
  puzzle.reportName = "out1.txt";
  session.workFile.writeTransient(std::string(reinterpret_cast<const char*>(data), size));
  sudoku::clearTables(puzzle, session);
  try {
    sudoku::parsePuzzleText(puzzle, session);
  } catch (const sudoku::FileError&) {
    return 0;  // an empty text reads past its end: the batch stops with a message
  }
  if (puzzle.parse.text.size() > 9 * 81) std::abort();

  sudoku::LoadOutcome outcome;
  try {
    outcome = sudoku::loadPuzzle(puzzle, session, true);
  } catch (const sudoku::FileError&) {
    return 0;  // fewer than nine rows parsed: reading past the end, as above
  }

  int clues = 0;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      int value = puzzle.cells[r][c].value;
      if (value > 9) std::abort();
      if (value != 0) ++clues;
    }
  }
  if (clues != puzzle.load.clues || puzzle.load.knownCells != puzzle.load.clues) std::abort();
  if (puzzle.load.puzzleLine.size() != 81) std::abort();
  bool rejected = outcome == sudoku::LoadOutcome::Rejected;
  if (rejected) records.writeRejected(puzzle);
  if (rejected != (clues < 17)) std::abort();
  // The load's version stays in memory until the puzzle's files are written.
  session.workFile.flush();
  if (!session.folder.exists(sudoku::kWorkFileName)) std::abort();
  if (rejected && (!session.folder.exists("nout1.txt") || !session.folder.exists("solout.txt")))
    std::abort();
  return 0;
}
