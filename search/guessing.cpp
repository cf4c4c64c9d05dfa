#include "search/guessing.h"

#include <algorithm>

namespace sudoku {

namespace {

// One row of the two-candidate list, drawn uniformly: the whole part of
// u * count in single precision, 0 standing for the last row.
int drawPick(RandomSource& random, int count) {
  float u = random.nextUniform();
  int pick = static_cast<int>(u * static_cast<float>(count));
  return pick == 0 ? count : pick;
}

// Cells 1..9 of each row as one block: row 0 and column 0 are never copied.
template <typename T>
void copyGrid(Grid<T>& to, const Grid<T>& from) {
  for (int r = 1; r <= 9; ++r) std::copy_n(&from[r][1], 9, &to[r][1]);
}

}  // namespace

void takeSnapshot(Puzzle& puzzle) {
  if (puzzle.snapshotTaken == 0) {
    puzzle.pairCellCount = 0;
    copyGrid(puzzle.savedCells, puzzle.cells);
    copyGrid(puzzle.savedCellText, puzzle.cellText);
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        const CellText text = puzzle.cellText[r][c];
        if (textLength(text) == 2) {
          auto& row = puzzle.pairCells[++puzzle.pairCellCount];
          row[1] = textDigit(text, 1);
          row[2] = textDigit(text, 2);
          row[3] = r;
          row[4] = c;
        }
      }
    }
  }
  puzzle.snapshotTaken = 1;
  puzzle.savedActualCells = puzzle.actualCells;
  puzzle.passCount = 0;
}

void restoreSnapshot(Puzzle& puzzle) {
  copyGrid(puzzle.cells, puzzle.savedCells);
  copyGrid(puzzle.cellText, puzzle.savedCellText);
  puzzle.actualCells = puzzle.savedActualCells;
  puzzle.passCount = 0;
}

void makeGuess(Puzzle& puzzle, RandomSource& random) {
  while (true) {
    if (puzzle.comboStep == 0) {
      int count = puzzle.pairCellCount;
      puzzle.pickFirst = drawPick(random, count);
      puzzle.pickSecond = drawPick(random, count);
      while (puzzle.pickFirst == puzzle.pickSecond) {
        puzzle.pickFirst = drawPick(random, count);
        puzzle.pickSecond = drawPick(random, count);
      }
      if (count == 2) {
        puzzle.pickFirst = 1;
        puzzle.pickSecond = 2;
      }
    }
    if (++puzzle.comboStep < 5) break;
    puzzle.comboStep = 0;
  }
  restoreSnapshot(puzzle);

  // Combinations 1..4: smaller/smaller, smaller/larger, larger/smaller, larger/larger.
  const auto& first = puzzle.pairCells[puzzle.pickFirst];
  const auto& second = puzzle.pairCells[puzzle.pickSecond];
  int firstValue = puzzle.comboStep <= 2 ? first[1] : first[2];
  int secondValue = puzzle.comboStep % 2 == 1 ? second[1] : second[2];
  puzzle.cells[first[3]][first[4]].value = static_cast<uint8_t>(firstValue);
  puzzle.cells[second[3]][second[4]].value = static_cast<uint8_t>(secondValue);
  puzzle.guessRow1 = first[3];
  puzzle.guessCol1 = first[4];
  puzzle.guessValue1 = firstValue;
  puzzle.guessRow2 = second[3];
  puzzle.guessCol2 = second[4];
  puzzle.guessValue2 = secondValue;
}

StallOutcome enterStalledPath(Puzzle& puzzle, PuzzleSession& session) {
  takeSnapshot(puzzle);
  if (!puzzle.guessingEntered) {
    int64_t before = session.clock.centisecondsSinceMidnight();
    Screen& screen = session.screen;
    screen.endLine();
    screen.write("CANNOT BE SOLVED WITH BASIC TECHNIQUES; do you want to guess y/n");
    screen.endLine();
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) puzzle.firstStallText[cellIndex(r, c)] = puzzle.cellText[r][c];
    }
    // The answer is always yes; the time the prompt stands does not count.
    screen.present();
    puzzle.startTime += session.clock.centisecondsSinceMidnight() - before;
    puzzle.guessingEntered = true;
  }
  if (puzzle.pairCellCount < 2) return StallOutcome::ToCrusher;
  makeGuess(puzzle, session.random);
  ++puzzle.guessCount;
  if (puzzle.guessCount >= puzzle.guessLimit) return StallOutcome::ToCrusher;
  return StallOutcome::GuessSetUp;
}

}  // namespace sudoku
