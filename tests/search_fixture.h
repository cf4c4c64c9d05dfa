// Small fixtures for the search tests: scripted random draws, a clock that
// moves on at every reading, a crusher step that records a give-up as the
// driver does, and cell texts written as digit strings.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "board/puzzle.h"
#include "report/records.h"
#include "search/crusher.h"
#include "session/session.h"
#include "tests/test_session.h"

namespace sudoku::testing {

/// Hands out the scripted draws in order; with `cycle` it starts over at the
/// end, otherwise a draw past the script fails the test.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> draws = {}, bool cycle = false)
      : draws_(std::move(draws)), cycle_(cycle) {}

  float nextUniform() override {
    ++used;
    if (draws_.empty() || (!cycle_ && next_ >= draws_.size())) {
      ADD_FAILURE() << "draw " << used << " was not scripted";
      return 0.5f;
    }
    if (next_ >= draws_.size()) next_ = 0;
    return draws_[next_++];
  }
  void restart(uint32_t) override {}

  int used = 0;

 private:
  std::vector<float> draws_;
  bool cycle_;
  size_t next_ = 0;
};

/// Every reading is `step` centiseconds after the one before.
class SteppingClock : public FixedClock {
 public:
  int64_t centisecondsSinceMidnight() override {
    centiseconds += step;
    ++readings;
    return centiseconds;
  }
  int64_t step = 25;
  int readings = 0;
};

/// A session on a folder in memory with the scripted random source and the
/// stepping clock.
struct SearchSession : testing::TestSessionOf<MemoryFolder, SteppingClock, ScriptedRandom> {
  explicit SearchSession(std::vector<float> draws = {}, bool cycle = false)
      : TestSessionOf(std::move(draws), cycle) {
    records.setOutputName("run");
  }
  RecordWriter records{session.folder};

  /// crusherStep as the solve of a puzzle takes it: a give-up leaves its record
  /// and report in the result file "solrun.txt" and "n" + reportName.
  CrusherVerdict crush(Puzzle& puzzle) {
    CrusherVerdict verdict = crusherStep(puzzle, session);
    if (verdict == CrusherVerdict::GaveUp) {
      records.writeUnsolvable(puzzle, classifyNotSolved(!puzzle.load.knownSolution.empty()));
    }
    return verdict;
  }

  /// Rows 1..25 of the screen, trailing blanks cut, one string per row.
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int r = 1; r <= Screen::kRows; ++r) all.push_back(screen.trimmedRow(r));
    return all;
  }
  /// How many screen rows hold `text`.
  int rowsHolding(std::string_view text) const {
    int count = 0;
    for (const std::string& row : rows()) count += row.find(text) != std::string::npos;
    return count;
  }
};

/// The text of the digits, "258"; "" for none.
inline CellText textOf(std::string_view digits) {
  CellText text = 0;
  for (char ch : digits) text = static_cast<CellText>(text | 1u << (ch - '0'));
  return text;
}

/// Sets the cell as a pass leaves it: one digit is a value, more are candidates.
inline void setCell(Puzzle& puzzle, int row, int column, std::string_view digits) {
  Cell& cell = puzzle.cells[row][column];
  CellText text = textOf(digits);
  if (digits.size() == 1) {
    cell.value = static_cast<uint8_t>(digits[0] - '0');
    cell.candidates = 0;
  } else {
    cell.value = 0;
    cell.candidates = text;
  }
  puzzle.cellText[row][column] = text;
}

}  // namespace sudoku::testing
