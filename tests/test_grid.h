// Small fixtures for the deduction tests: puzzles loaded from collection
// lines, texts from digit strings and collections read from the data folder.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/loader.h"
#include "board/parse.h"
#include "board/puzzle.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku::testing {

/// A puzzle as the first load of `line` leaves it, read by the batch's own
/// parse and load (so "" is an empty grid), with the pass limit of a fresh
/// cycle.
inline Puzzle puzzleFromLine(std::string_view line) {
  TestSession t;
  Puzzle puzzle{};
  puzzle.passes.limit = kPassLimit;
  t.session.workFile.writeTransient(std::string(line) + "\r\n");
  parsePuzzleText(puzzle, t.session);
  loadPuzzle(puzzle, t.session, true);
  return puzzle;
}

/// The digit set written as its digits, "258"; "" or "." for none.
inline DigitSet digitsOf(std::string_view digits) {
  DigitSet set = 0;
  for (char ch : digits) {
    if (ch >= '1' && ch <= '9') set = static_cast<DigitSet>(set | 1u << (ch - '0'));
  }
  return set;
}

/// The grid's values as an 81-character line, '0' for an empty cell.
inline std::string valuesLine(const Puzzle& puzzle) {
  std::string line;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) line += static_cast<char>('0' + puzzle.cells[r][c].value);
  }
  return line;
}

/// The first 81 characters of every line of at least 81 of a collection in the
/// data folder; throws DataMissing when there is none.
inline std::vector<std::string> readCollection(const std::string& name) {
  std::vector<std::string> lines;
  for (const std::string& line : dataFileLines("data/" + name)) {
    if (line.size() >= 81) lines.push_back(line.substr(0, 81));
  }
  if (lines.empty())
    throw DataMissing("no puzzle line in '" + dataPath("data/" + name).string() + "'");
  return lines;
}

}  // namespace sudoku::testing
