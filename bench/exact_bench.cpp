// Exact solver speed on the public collections: solutions counted to two,
// one core, every puzzle of the collection in turn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "exact/exact_solver.h"
#include "tests/test_data.h"

namespace sudoku {
namespace {

/// The grids of a collection: the first 81 characters of each line long enough.
std::vector<ExactGrid> collection(const std::string& name) {
  std::vector<ExactGrid> grids;
  for (const std::string& line : testing::dataFileLines("data/" + name)) {
    if (line.size() < 81) continue;
    if (const auto grid = gridFromText(line.substr(0, 81))) grids.push_back(*grid);
  }
  return grids;
}

void countSolutions(benchmark::State& state, const std::string& name) {
  const std::vector<ExactGrid> grids = collection(name);
  if (grids.empty()) {
    state.SkipWithError("no puzzle in the collection");
    return;
  }
  size_t next = 0;
  int64_t unique = 0;
  for (auto _ : state) {
    const ExactAnswer answer = solveExactly(grids[next]);
    unique += answer.solutions == 1;
    benchmark::DoNotOptimize(answer);
    if (++next == grids.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["unique%"] =
      100.0 * static_cast<double>(unique) / static_cast<double>(state.iterations());
}

void BM_Exact17Clues(benchmark::State& state) { countSolutions(state, "17puz49158.txt"); }
BENCHMARK(BM_Exact17Clues);

void BM_ExactHardest(benchmark::State& state) {
  countSolutions(state, "HardestDatabase110626.txt");
}
BENCHMARK(BM_ExactHardest);
// Each of the 375 hardest puzzles once, for counting instructions a puzzle
// under callgrind (`--toggle-collect='sudoku::solveExactly*'`, the total
// divided by 375): a figure that load does not change.
BENCHMARK(BM_ExactHardest)->Name("BM_ExactOnePass")->Iterations(375);

void BM_ExactTop1465(benchmark::State& state) { countSolutions(state, "top1465.txt"); }
BENCHMARK(BM_ExactTop1465);

void BM_ExactEasy(benchmark::State& state) { countSolutions(state, "puzzles_5000.csv"); }
BENCHMARK(BM_ExactEasy);

}  // namespace
}  // namespace sudoku
