// --csv on a result file of a million records of 17-clue puzzles (the public
// collection over and over, as an unsolved batch would have recorded them),
// on every processor thread and on one; the rows are counted, not written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/csv_export.h"
#include "platform/worker_thread.h"
#include "report/records.h"
#include "tests/test_data.h"

namespace sudoku {
namespace {

const std::string& millionRecords() {
  static const std::string text = [] {
    std::vector<std::string> puzzles;
    for (std::string line : testing::dataFileLines("data/17puz49158.txt")) {
      if (line.size() < 81) continue;
      line.resize(81);
      for (char& ch : line) ch = ch == '.' ? '0' : ch;
      puzzles.push_back(line);
    }
    std::string file = std::string(kVersionDate) + "\r\n" + kClassLegend + "\r\n\r\n";
    const std::string nines(81, '9');
    for (size_t k = 0; k < 1'000'000; ++k) {
      file += puzzles[k % puzzles.size()] + " n\r\n" + nines + "\r\n";
    }
    return file;
  }();
  return text;
}

void exportMillion(benchmark::State& state, int threads) {
  const std::string& text = millionRecords();
  size_t bytes = 0;
  for (auto _ : state) {
    const CsvExport done = exportResultCsv(text, "solbench.txt", threads,
                                           [&](std::string_view piece) { bytes += piece.size(); });
    benchmark::DoNotOptimize(done);
  }
  state.counters["records/s"] = benchmark::Counter(1e6 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations());
}

void BM_CsvMillion17CluesAllThreads(benchmark::State& state) {
  exportMillion(state, hardwareThreads());
}
BENCHMARK(BM_CsvMillion17CluesAllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvMillion17CluesOneThread(benchmark::State& state) { exportMillion(state, 1); }
BENCHMARK(BM_CsvMillion17CluesOneThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace sudoku
