// Exact solver speed on the public collections: solutions counted to two,
// one core, every puzzle of the collection in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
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

/// The grids under one shape-keeping change each, drawn from a fixed seed: the
/// digits relabelled, the bands, the rows in each band, the stacks and the
/// columns in each stack permuted, and the grid turned over half the time.
/// The same puzzles, as a solver meets them in another order of digits and cells.
std::vector<ExactGrid> relabelled(const std::vector<ExactGrid>& grids) {
  std::mt19937 random(20260103);
  std::vector<ExactGrid> changed;
  changed.reserve(grids.size());
  const auto lines = [&random] {
    std::array<int, 3> outer{0, 1, 2};
    std::shuffle(outer.begin(), outer.end(), random);
    std::array<int, 9> order{};
    for (int k = 0; k < 3; ++k) {
      std::array<int, 3> inner{0, 1, 2};
      std::shuffle(inner.begin(), inner.end(), random);
      for (int j = 0; j < 3; ++j) order[static_cast<size_t>(3 * k + j)] = 3 * outer[k] + inner[j];
    }
    return order;
  };
  for (const ExactGrid& grid : grids) {
    std::array<std::uint8_t, 10> digit{};
    std::iota(digit.begin(), digit.end(), std::uint8_t{0});
    std::shuffle(digit.begin() + 1, digit.end(), random);
    const std::array<int, 9> rows = lines(), columns = lines();
    const bool turned = (random() & 1) != 0;
    ExactGrid out{};
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 9; ++c) {
        const int from = 9 * rows[r] + columns[c];
        const int to = turned ? 9 * c + r : 9 * r + c;
        out[static_cast<size_t>(to)] = digit[grid[static_cast<size_t>(from)]];
      }
    }
    changed.push_back(out);
  }
  return changed;
}

void countSolutionsOf(benchmark::State& state, const std::vector<ExactGrid>& grids) {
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

void countSolutions(benchmark::State& state, const std::string& name) {
  countSolutionsOf(state, collection(name));
}

/// The same, on the collection's relabelled and permuted copy.
void countSolutionsRelabelled(benchmark::State& state, const std::string& name) {
  countSolutionsOf(state, relabelled(collection(name)));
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

void BM_Exact17CluesRelabelled(benchmark::State& state) {
  countSolutionsRelabelled(state, "17puz49158.txt");
}
BENCHMARK(BM_Exact17CluesRelabelled);
void BM_ExactHardestRelabelled(benchmark::State& state) {
  countSolutionsRelabelled(state, "HardestDatabase110626.txt");
}
BENCHMARK(BM_ExactHardestRelabelled);
void BM_ExactTop1465Relabelled(benchmark::State& state) {
  countSolutionsRelabelled(state, "top1465.txt");
}
BENCHMARK(BM_ExactTop1465Relabelled);
void BM_ExactEasyRelabelled(benchmark::State& state) {
  countSolutionsRelabelled(state, "puzzles_5000.csv");
}
BENCHMARK(BM_ExactEasyRelabelled);

}  // namespace
}  // namespace sudoku
