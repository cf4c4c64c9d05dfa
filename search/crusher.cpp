/*
 * Turns a puzzle that has stalled into a series of trial grids, one per call of crusherStep, with
 * the place reached kept in puzzle.crusher between calls. The first sweep puts single candidates,
 * taken from cells that hold three or more, into the givens and picks the longest of these cells
 * as the outer cell. Later sweeps do the same with one candidate of the outer cell added, until
 * those run out. The caller reloads and solves each grid before it asks for the next.
 */
#include "search/crusher.h"

#include <array>

namespace sudoku {

namespace {

// The order in which sweeps visit the cells; 81 and 82 end a sweep, 83 is
// never reached.
constexpr std::array<int, 83> kCellVisitOrder = {
    1,  22, 57, 29, 61, 41, 9,  73, 25, 80, 47, 5,  54, 3,  66, 58, 40, 4,  11, 33, 44,
    60, 64, 15, 19, 26, 45, 49, 50, 52, 68, 74, 13, 14, 17, 23, 35, 42, 48, 51, 55, 69,
    71, 2,  6,  7,  8,  10, 12, 16, 18, 20, 21, 24, 27, 28, 30, 31, 32, 34, 36, 37, 38,
    39, 43, 46, 53, 56, 59, 62, 63, 65, 67, 70, 72, 75, 76, 77, 78, 79, 81, 82, 83};

void showBanner(Screen& screen) {
  screen.clear();
  screen.endLine();
  screen.endLine();
  screen.write("THE PROGRAM HAS DETECTED A VERRY DIFFICULT SUDOKU.");
  screen.endLine();
  screen.endLine();
  screen.write("THE PROGRAM WILL SWITCH TO THE MOST POWERFUL SOLVING TECHNIQUE.");
  screen.endLine();
  screen.endLine();
  screen.write("IT CAN TAKE SEVERAL MINUTES (UP TO 30 IN EXTREME CASES) TO FIND THE SOLUTION.");
  screen.endLine();
  screen.endLine();
  screen.write("Hit a key if you want to continue or press s key for stop.");
  screen.endLine();
  screen.present();
}

// An empty cell without any candidate at the first stall: the puzzle
// contradicts itself and no trial can solve it.
bool hasDeadCell(const Puzzle& puzzle) {
  for (int index = 1; index <= 81; ++index) {
    if (textLength(puzzle.guess.firstStallText[index]) == 0) return true;
  }
  return false;
}

}  // namespace

void rewindVisitOrder(Puzzle& puzzle) {
  puzzle.crusher.visitPosition = 0;
  nextVisitCell(puzzle);
}

void nextVisitCell(Puzzle& puzzle) {
  // A sweep ends at 81 or 82, so 83 is never reached; the bound only keeps
  // a read inside the table.
  int position = puzzle.crusher.visitPosition < 82 ? puzzle.crusher.visitPosition : 82;
  puzzle.crusher.trialCellIndex = kCellVisitOrder[position];
  puzzle.crusher.visitPosition = position + 1;
}

CrusherVerdict crusherStep(Puzzle& puzzle, PuzzleSession& session) {
  CrusherState& crusher = puzzle.crusher;
  CrusherOutcome& outcome = puzzle.crusherOutcome;
  // Back to the givens; a skipped cell starts the step again, but only the
  // step's end sets any value.
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) puzzle.cells[r][c].value = puzzle.load.givenValues[r][c];
  }
  bool firstEntry = true;
  while (true) {
    if (!crusher.entered && firstEntry) {
      int64_t before = session.clock.centisecondsSinceMidnight();
      showBanner(session.screen);
      // Time spent on the banner is added to the start, so it does not count as solving time.
      puzzle.startTime += session.clock.centisecondsSinceMidnight() - before;
      if (hasDeadCell(puzzle)) {
        showUnsolvable(session);
        return CrusherVerdict::GaveUp;
      }
      rewindVisitOrder(puzzle);
      crusher.entered = true;
      crusher.trialDigitPos = 0;
      // With trialDigitPos at 0, a length of 1 keeps the two unequal, so the test for a used-up
      // cell below does not step past the first visit entry.
      crusher.trialCellLength = 1;
    }
    firstEntry = false;

    // A skip ran onto 81 or 82. Making the position equal to the length lets the next test see a
    // finished sweep, so a cell 81 reached by a skip is not tried.
    if (crusher.sweepEndPending) {
      crusher.trialDigitPos = crusher.trialCellLength;
      crusher.sweepEndPending = false;
    }
    if (crusher.trialCellIndex > 80 && crusher.trialDigitPos == crusher.trialCellLength) {
      rewindVisitOrder(puzzle);
      crusher.trialDigitPos = 0;
      crusher.outerCellFixed = true;
      // Equal values mean that the outer cell has used its last candidate. Both are 0 when no cell
      // was ever tried, so such a puzzle gives up without a trial.
      if (crusher.outerCellLength == crusher.outerDigitPos) {
        showUnsolvable(session);
        return CrusherVerdict::GaveUp;
      }
      ++crusher.outerDigitPos;
      outcome.outerCell =
          CellPlace{rowOfIndex(crusher.outerCellIndex), columnOfIndex(crusher.outerCellIndex)};
    }
    // A rewind leaves the position at 0, so the first cell of a new sweep is not stepped over
    // here.
    if (crusher.trialDigitPos == crusher.trialCellLength) {
      crusher.trialDigitPos = 0;
      nextVisitCell(puzzle);
    }

    CellText text = puzzle.guess.firstStallText[crusher.trialCellIndex];
    int length = textLength(text);
    // After the first sweep the outer cell is skipped too, since it already holds its own digit in
    // the grid.
    bool skip = length == 1 || length == 2 ||
                (crusher.outerDigitPos > 0 && crusher.trialCellIndex == crusher.outerCellIndex);
    if (skip) {
      nextVisitCell(puzzle);
      if (crusher.trialCellIndex > 80) crusher.sweepEndPending = true;
      continue;
    }

    crusher.trialCellLength = length;
    // With >= a tie goes to the cell visited later: 22 with 1368 and then 61 with 2459 leaves 61.
    // Later sweeps keep the choice.
    if (!crusher.outerCellFixed && crusher.trialCellLength >= crusher.outerCellLength) {
      crusher.outerCellIndex = crusher.trialCellIndex;
      crusher.outerCellLength = crusher.trialCellLength;
    }
    ++crusher.trialDigitPos;
    const CellPlace trial{rowOfIndex(crusher.trialCellIndex),
                          columnOfIndex(crusher.trialCellIndex)};
    puzzle.cells[trial.row][trial.column].value =
        static_cast<uint8_t>(textDigit(text, crusher.trialDigitPos));
    if (outcome.outerCell) {
      puzzle.cells[outcome.outerCell->row][outcome.outerCell->column].value = static_cast<uint8_t>(
          textDigit(puzzle.guess.firstStallText[crusher.outerCellIndex], crusher.outerDigitPos));
    }
    outcome.setCell = trial;

    std::array<char, 81> grid;
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        // Row 3, column 4 lands at offset 21, one below its cell index 22.
        grid[static_cast<size_t>(9 * (r - 1) + c - 1)] =
            static_cast<char>('0' + puzzle.cells[r][c].value);
      }
    }
    session.workFile.writeTransientRows(grid);
    puzzle.guess.limit = kCrusherGuessLimit;
    puzzle.passes.limit = kCrusherPassLimit;
    ++outcome.powerTrials;
    return CrusherVerdict::TrialWritten;
  }
}

void showUnsolvable(PuzzleSession& session) {
  Screen& screen = session.screen;
  screen.clear();
  screen.endLine();
  screen.write("This program cannot solve this sudoku. Probably not a valid puzzle.");
  screen.endLine();
  screen.endLine();

  screen.write("Hit key to stop");
  screen.endLine();
  screen.present();
}

}  // namespace sudoku
