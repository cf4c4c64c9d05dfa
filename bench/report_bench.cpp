// What drawing one pass costs on the virtual screen, without a terminal.
#include <benchmark/benchmark.h>

#include "files/memory_folder.h"
#include "report/pass_screen.h"

namespace sudoku {
namespace {

// A grid in mid-solve: a third of the cells filled, the rest with two to nine
// candidates, so that fields are both padded and cut.
Puzzle midSolvePuzzle(bool crusherActive) {
  Puzzle puzzle;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      int index = cellIndex(r, c);
      if (index % 3 == 0) {
        puzzle.cellText[r][c] = static_cast<CellText>(1u << (index % 9 + 1));
        puzzle.cellColour[r][c] = 10;
      } else {
        puzzle.cellText[r][c] = static_cast<CellText>(kAllDigits >> (index % 8));
        puzzle.cellColour[r][c] = 7;
      }
    }
  }
  puzzle.load.knownCells = 27;
  puzzle.passes.actualCells = 40;
  puzzle.passes.count = 5;
  if (crusherActive) {
    puzzle.crusher.outerDigitPos = 14;
    puzzle.crusherOutcome.outerCell = CellPlace{2, 5};
    puzzle.crusherOutcome.setCell = CellPlace{7, 3};
    puzzle.crusherOutcome.powerTrials = 1474;
    puzzle.guessOutcome.count = 49;
  }
  return puzzle;
}

void drawPass(benchmark::State& state) {
  Screen screen;
  FixedClock clock;
  clock.centiseconds = 123456;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  MemoryFolder folder;
  Session session(folder, screen, clock, random, keyboard, noStopCleanup());
  const std::string progress = progressText("42", "95");
  Puzzle puzzle = midSolvePuzzle(state.range(0) != 0);
  for (auto _ : state) {
    drawPassScreen(puzzle, progress, session);
    benchmark::DoNotOptimize(screen.rowText(4).data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(drawPass)->Arg(0)->Arg(1)->ArgName("crusher");

}  // namespace
}  // namespace sudoku
