#include "search/guessing.h"

#include <bit>
#include <cstring>
#include <utility>

namespace sudoku {

namespace {

// One place in the two-candidate list, drawn uniformly: the whole part of
// u * count in single precision, less one, 0 standing for the last place.
int drawPick(RandomSource& random, int count) {
  float u = random.nextUniform();
  int pick = static_cast<int>(u * static_cast<float>(count));
  return (pick == 0 ? count : pick) - 1;
}

// Cells 1..9 of each row as one block: row 0 and column 0 are never copied.
// A block of fixed size is copied inline, without a library call.
template <typename T>
void copyGrid(Grid<T>& to, const Grid<T>& from) {
  for (int r = 1; r <= 9; ++r) std::memcpy(&to[r][1], &from[r][1], 9 * sizeof(T));
}

/// textDigit(text, 1): the lowest of the digits 1..9 the text holds, 0 for none.
int firstDigit(unsigned text) {
  const unsigned digits = text & kAllDigits;
  return digits == 0 ? 0 : std::countr_zero(digits);
}

}  // namespace

void takeSnapshot(Puzzle& puzzle) {
  if (!puzzle.guess.snapshotTaken) {
    puzzle.guess.pairCellCount = 0;
    puzzle.guess.stalledLoops.clear();
    copyGrid(puzzle.guess.savedCells, puzzle.cells);
    copyGrid(puzzle.guess.savedCellText, puzzle.cellText);
    int count = 0;
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        // Two characters: with its lowest bit taken away, one bit is left.
        const unsigned text = puzzle.cellText[r][c];
        const unsigned rest = text & (text - 1);
        if (rest == 0 || (rest & (rest - 1)) != 0) continue;
        const unsigned digits = text & kAllDigits;
        puzzle.guess.pairCells[static_cast<size_t>(count++)] = {
            firstDigit(digits), firstDigit(digits & (digits - 1)), r, c};
      }
    }
    puzzle.guess.pairCellCount = count;
  }
  puzzle.guess.snapshotTaken = true;
  puzzle.guess.savedActualCells = puzzle.passes.actualCells;
  puzzle.passes.count = 0;
}

void restoreSnapshot(Puzzle& puzzle) {
  copyGrid(puzzle.cells, puzzle.guess.savedCells);
  copyGrid(puzzle.cellText, puzzle.guess.savedCellText);
  puzzle.passes.actualCells = puzzle.guess.savedActualCells;
  puzzle.passes.count = 0;
}

void makeGuess(Puzzle& puzzle, RandomSource& random) {
  GuessState& guess = puzzle.guess;
  while (true) {
    if (guess.comboStep == 0) {
      int count = guess.pairCellCount;
      guess.pickFirst = drawPick(random, count);
      guess.pickSecond = drawPick(random, count);
      while (guess.pickFirst == guess.pickSecond) {
        guess.pickFirst = drawPick(random, count);
        guess.pickSecond = drawPick(random, count);
      }
      if (count == 2) {
        guess.pickFirst = 0;
        guess.pickSecond = 1;
      }
    }
    if (++guess.comboStep < 5) break;
    guess.comboStep = 0;
  }
  restoreSnapshot(puzzle);

  // Combinations 1..4: smaller/smaller, smaller/larger, larger/smaller, larger/larger.
  const PairCell& first = guess.pairCells[static_cast<size_t>(guess.pickFirst)];
  const PairCell& second = guess.pairCells[static_cast<size_t>(guess.pickSecond)];
  int firstValue = guess.comboStep <= 2 ? first.smaller : first.larger;
  int secondValue = guess.comboStep % 2 == 1 ? second.smaller : second.larger;
  puzzle.cells[first.row][first.column].value = static_cast<uint8_t>(firstValue);
  puzzle.cells[second.row][second.column].value = static_cast<uint8_t>(secondValue);
  puzzle.guessOutcome.first = {first.row, first.column, firstValue};
  puzzle.guessOutcome.second = {second.row, second.column, secondValue};
}

uint64_t guessLoopStart(const Puzzle& puzzle) {
  // 11 bits a guessed cell: its index and value.
  auto guess = [](const CellGuess& g) {
    return static_cast<uint64_t>(16 * cellIndex(g.row, g.column) + g.value) & 0x7FF;
  };
  // Picks kept from an earlier snapshot may name one cell twice: then the
  // second value stands, and the order counts.
  const CellGuess& first = puzzle.guessOutcome.first;
  const CellGuess& second = puzzle.guessOutcome.second;
  const bool oneCell = first.row == second.row && first.column == second.column;
  uint64_t a = guess(oneCell ? second : first), b = guess(second);
  if (a > b) std::swap(a, b);
  // The filled cells a loop starts from only show in the drawings of its
  // passes before its first counted one, which the told loop takes from the
  // puzzle; the loop itself never reads them.
  const PassState& passes = puzzle.passes;
  return a | b << 11 | static_cast<uint64_t>(passes.count & 0xFF) << 22 |
         static_cast<uint64_t>(passes.limit & 0xFF) << 30 |
         static_cast<uint64_t>(passes.hiddenSingleTurn & 0x3) << 38;
}

StallOutcome enterStalledPath(Puzzle& puzzle, PuzzleSession& session) {
  takeSnapshot(puzzle);
  GuessOutcome& outcome = puzzle.guessOutcome;
  if (!outcome.entered) {
    int64_t before = session.clock.centisecondsSinceMidnight();
    Screen& screen = session.screen;
    screen.endLine();
    screen.write("CANNOT BE SOLVED WITH BASIC TECHNIQUES; do you want to guess y/n");
    screen.endLine();
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c)
        puzzle.guess.firstStallText[cellIndex(r, c)] = puzzle.cellText[r][c];
    }
    // The answer is always yes; the time the prompt stands does not count.
    screen.present();
    puzzle.startTime += session.clock.centisecondsSinceMidnight() - before;
    outcome.entered = true;
  }
  if (puzzle.guess.pairCellCount < 2) return StallOutcome::ToCrusher;
  makeGuess(puzzle, session.random);
  ++outcome.count;
  if (outcome.count >= puzzle.guess.limit) return StallOutcome::ToCrusher;
  return StallOutcome::GuessSetUp;
}

}  // namespace sudoku
