// A whole solve of one collection line as the batch runs it (pass loops,
// guesses, crusher trials), on a session in memory, and what it leaves: the
// counters, the cell table, the screen and every file. Tests that run a solve
// two ways compare the traces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/puzzle_solve.h"
#include "report/pass_screen.h"
#include "tests/test_grid.h"
#include "tests/test_session.h"

namespace sudoku::testing {

struct SolveTrace {
  std::vector<int> counters;
  std::vector<int> layers;  ///< every layer of the cell table, the texts and the saved texts
  std::vector<std::string> screen;  ///< rows, then each row's colours
  std::map<std::string, std::string> files;
};

struct WholeSolve {
  TestSession t;
  std::unique_ptr<Puzzle> puzzle = std::make_unique<Puzzle>();

  void run(const std::string& line, PassDisplay& display) {
    RecordWriter records(t.session.folder);
    records.setOutputName("run");
    records.startResultFile(t.session.folder);
    startPuzzle(*puzzle, t.clock);
    puzzle->collectionLine = line;
    puzzle->reportName = "run1.txt";
    solveCollectionLine(*puzzle, t.session, records, display);
  }

  SolveTrace trace() const {
    const Puzzle& p = *puzzle;
    SolveTrace result;
    result.counters = {p.passes.count,
                       p.passes.limit,
                       p.passes.actualCells,
                       p.passes.hiddenSingleTurn,
                       p.passes.nakedSinglesFound,
                       p.guessOutcome.count,
                       p.guess.limit,
                       p.guess.comboStep,
                       p.guess.pickFirst,
                       p.guess.pickSecond,
                       p.guess.pairCellCount,
                       p.crusherOutcome.powerTrials,
                       p.crusher.outerDigitPos,
                       p.crusher.trialCellIndex,
                       p.crusher.trialDigitPos,
                       p.crusher.outerCellIndex,
                       p.crusherOutcome.setCell.value_or(CellPlace{}).row,
                       p.crusherOutcome.setCell.value_or(CellPlace{}).column,
                       p.guess.savedActualCells};
    for (int r = 0; r <= 9; ++r) {
      for (int c = 0; c <= 9; ++c) {
        for (int layer = 0; layer <= 14; ++layer) {
          for (int d = 0; d <= 9; ++d) result.layers.push_back(layerValue(p.cells, r, c, layer, d));
        }
        result.layers.push_back(p.cellText[r][c]);
        result.layers.push_back(p.guess.savedCellText[r][c]);
      }
    }
    for (int r = 1; r <= Screen::kRows; ++r) result.screen.push_back(t.screen.trimmedRow(r));
    for (int r = 1; r <= Screen::kRows; ++r) {
      std::string colours;
      for (int c = 1; c <= Screen::kColumns; ++c)
        colours += static_cast<char>('A' + t.screen.colourAt(r, c));
      result.screen.push_back(colours);
    }
    result.files = t.scratch.files();
    return result;
  }
};

/// Counts the drawings that reach the screen's display, and folds the
/// picture that stands at the end of every loop into a digest (the counters
/// of a loop's last pass are written over once the puzzle is done).
class ScreenWatch : public ScreenPassDisplay {
 public:
  ScreenWatch(PuzzleSession& session, std::string progress)
      : ScreenPassDisplay(session, std::move(progress)), screen_(session.screen) {}
  void endPasses(const Puzzle& puzzle) override {
    ScreenPassDisplay::endPasses(puzzle);
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (char ch : screen_.rowText(r)) fold(static_cast<unsigned char>(ch));
      for (int c = 1; c <= Screen::kColumns; ++c)
        fold(static_cast<uint64_t>(screen_.colourAt(r, c)));
    }
  }
  void drawPass(Puzzle& puzzle) override {
    ++drawings;
    ScreenPassDisplay::drawPass(puzzle);
  }
  void drawRepeatedPass(Puzzle& puzzle) override {
    ++drawings;
    ScreenPassDisplay::drawRepeatedPass(puzzle);
  }
  void drawLastPass(Puzzle& puzzle, int passCount, int actualCells) override {
    ++drawings;
    ScreenPassDisplay::drawLastPass(puzzle, passCount, actualCells);
  }
  int64_t drawings = 0;
  uint64_t pictures = 14695981039346656037u;

 private:
  void fold(uint64_t n) { pictures = (pictures ^ n) * 1099511628211u; }
  Screen& screen_;
};

/// Expects two traces of the same line to agree, naming what differs.
inline void expectSameTrace(const SolveTrace& got, const SolveTrace& want) {
  EXPECT_EQ(got.counters, want.counters);
  EXPECT_EQ(got.layers, want.layers);
  EXPECT_EQ(got.screen, want.screen);
  EXPECT_EQ(got.files, want.files);
}

/// The first `count` lines of a public collection.
inline std::vector<std::string> headOf(const std::string& name, size_t count) {
  std::vector<std::string> lines = readCollection(name);
  lines.resize(std::min(count, lines.size()));
  return lines;
}

/// `count` lines of a public collection, drawn with `seed`.
inline std::vector<std::string> sampleOf(const std::string& name, size_t count, unsigned seed) {
  std::vector<std::string> lines = readCollection(name);
  std::shuffle(lines.begin(), lines.end(), std::mt19937(seed));
  lines.resize(std::min(count, lines.size()));
  return lines;
}

}  // namespace sudoku::testing
