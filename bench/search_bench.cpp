// Search speed: crusher trials per second. Each trial is what the batch does
// for it: the trial grid written to the work file, the puzzle reloaded from
// it, the pass loop, the stalled path and the next crusher step. The puzzles
// are those of the hardest public collection that reach the crusher; files
// are in memory and there is no screen, so only the search is measured.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/puzzle_solve.h"
#include "board/loader.h"
#include "board/parse.h"
#include "deduce/pass_loop.h"
#include "files/memory_folder.h"
#include "search/crusher.h"
#include "search/guessing.h"
#include "tests/test_data.h"

namespace sudoku {
namespace {

struct SearchRun {
  MemoryFolder folder;
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session{folder, screen, clock, random, keyboard, noStopCleanup()};
};

/// Solves `line` through the search as the batch does, without a screen;
/// returns the crusher trials it took.
int solveCountingTrials(SearchRun& run, const std::string& line) {
  Puzzle puzzle;
  startPuzzle(puzzle, run.clock);
  puzzle.collectionLine = line;
  puzzle.reportName = "run1.txt";
  run.session.random.restart(puzzleSeed(line));
  run.session.workFile.writeTransient(line + "\r\n");
  int trials = 0;
  while (true) {
    clearTables(puzzle, run.session);
    const bool firstLoad = !puzzle.guessOutcome.entered;
    if (firstLoad) parsePuzzleText(puzzle, run.session);
    if (loadPuzzle(puzzle, run.session, firstLoad) == LoadOutcome::Rejected) return trials;
    while (true) {
      if (runPassLoop(puzzle, nullptr) == PassOutcome::Solved) return trials;
      if (enterStalledPath(puzzle, run.session) == StallOutcome::ToCrusher) break;
    }
    if (crusherStep(puzzle, run.session) == CrusherVerdict::GaveUp) return trials;
    ++trials;
  }
}

/// The first puzzles of the hardest collection that reach the crusher.
std::vector<std::string> crusherPuzzles(size_t wanted) {
  std::vector<std::string> found;
  SearchRun run;
  for (std::string line : testing::dataFileLines("data/HardestDatabase110626.txt")) {
    if (line.size() < 81) continue;
    line = line.substr(0, 81);
    for (char& ch : line) ch = ch == '.' ? '0' : ch;
    if (solveCountingTrials(run, line) > 0) found.push_back(line);
    if (found.size() == wanted) break;
  }
  return found;
}

void BM_CrusherTrials(benchmark::State& state) {
  static const std::vector<std::string> puzzles = crusherPuzzles(8);
  if (puzzles.empty()) {
    state.SkipWithError("no puzzle of the collection reaches the crusher");
    return;
  }
  SearchRun run;
  int64_t trials = 0;
  for (auto _ : state) {
    for (const std::string& line : puzzles) trials += solveCountingTrials(run, line);
  }
  state.counters["trials"] =
      benchmark::Counter(static_cast<double>(trials), benchmark::Counter::kIsRate);
  state.counters["puzzles"] = static_cast<double>(puzzles.size());
}
BENCHMARK(BM_CrusherTrials)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sudoku
