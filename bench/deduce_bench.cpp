// Deduction speed: one pass on a grid in the middle of its solve, and whole
// pass loops over an easy collection (no files, no screen).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "deduce/pass_loop.h"
#include "tests/test_grid.h"

namespace sudoku {
namespace {

/// Restores the table and the counters a pass reads, leaving the rest alone.
void restore(Puzzle& puzzle, const Puzzle& from) {
  puzzle.cells = from.cells;
  puzzle.cellText = from.cellText;
  puzzle.passes.hiddenSingleTurn = from.passes.hiddenSingleTurn;
  puzzle.passes.count = from.passes.count;
  puzzle.passes.limit = from.passes.limit;
  puzzle.passes.actualCells = from.passes.actualCells;
}

/// The first easy puzzle after `counted` counted passes.
Puzzle midSolve(const std::string& line, int counted) {
  Puzzle puzzle = testing::puzzleFromLine(line);
  while (puzzle.passes.count < counted) runPass(puzzle, nullptr);
  return puzzle;
}

void runPassBench(benchmark::State& state, const Puzzle& start) {
  Puzzle puzzle = start;
  for (auto _ : state) {
    restore(puzzle, start);
    benchmark::DoNotOptimize(runPass(puzzle, nullptr));
    benchmark::ClobberMemory();
  }
}

void BM_PassMidSolveEasy(benchmark::State& state) {
  const Puzzle start = midSolve(testing::readCollection("easy50_oneline.txt").at(0), 1);
  runPassBench(state, start);
}
BENCHMARK(BM_PassMidSolveEasy);

// A hard grid where the loop stalled: many candidates and pairs to search.
void BM_PassStalledHard(benchmark::State& state) {
  Puzzle start = testing::puzzleFromLine(testing::readCollection("top95.txt").at(0));
  runPassLoop(start, nullptr);
  runPassBench(state, start);
}
BENCHMARK(BM_PassStalledHard);

void BM_PassLoopEasy50(benchmark::State& state) {
  std::vector<Puzzle> loaded;
  for (const std::string& line : testing::readCollection("easy50_oneline.txt")) {
    loaded.push_back(testing::puzzleFromLine(line));
  }
  Puzzle puzzle{};
  int solved = 0;
  for (auto _ : state) {
    for (const Puzzle& start : loaded) {
      restore(puzzle, start);
      solved += runPassLoop(puzzle, nullptr) == PassOutcome::Solved;
    }
    benchmark::DoNotOptimize(solved);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(loaded.size()));
  state.counters["solved"] = static_cast<double>(solved) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PassLoopEasy50);

// The first pass of each easy puzzle: varied grids, so no branch is learnt.
void BM_FirstPassEasy50(benchmark::State& state) {
  std::vector<Puzzle> loaded;
  for (const std::string& line : testing::readCollection("easy50_oneline.txt")) {
    loaded.push_back(testing::puzzleFromLine(line));
  }
  Puzzle puzzle{};
  for (auto _ : state) {
    for (const Puzzle& start : loaded) {
      restore(puzzle, start);
      benchmark::DoNotOptimize(runPass(puzzle, nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(loaded.size()));
}
BENCHMARK(BM_FirstPassEasy50);

}  // namespace
}  // namespace sudoku
