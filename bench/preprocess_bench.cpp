// Preparing a collection of a million puzzle lines: both rounds, the duplicate
// check, the backup and the replacement of the collection, with a sink that
// takes every picture the preparation presents.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "collection/preprocess.h"
#include "console/keyboard.h"
#include "control/control_file.h"
#include "files/disk_folder.h"
#include "platform/clock.h"
#include "platform/random_source.h"

namespace sudoku {
namespace {

namespace fs = std::filesystem;

constexpr int kDistinct = 1000000;

class CountingSink : public FrameSink {
 public:
  bool wantsFrame(bool) override { return true; }
  void frame(const Screen& screen, bool) override {
    ++frames;
    for (int row = 1; row <= Screen::kRows; ++row) copy[row - 1] = screen.rowText(row);
  }
  int64_t frames = 0;
  std::string_view copy[Screen::kRows];
};

// A distinct 81-digit line for each k.
std::string line(uint64_t k) {
  std::string text(81, '0');
  uint64_t mixed = k * 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 81; i += 2) {
    text[i] = static_cast<char>('0' + (mixed >> (i % 60)) % 10);
  }
  std::string digits = std::to_string(k);
  text.replace(81 - digits.size(), digits.size(), digits);
  return text;
}

// The distinct lines, every 100th followed by a remark, every 50th repeated
// further down, a title line now and then.
void writeCollection(Folder& folder, const std::string& name) {
  TextWriter out = folder.create(name);
  for (uint64_t k = 1; k <= kDistinct; ++k) {
    if (k % 10000 == 1) out.writeLine("collection part " + std::to_string(k / 10000));
    out.write(line(k));
    if (k % 100 == 0) out.write(" rating 3.4");
    out.writeLine();
    if (k % 50 == 0 && k > 500) out.writeLine(line(k - 500));
  }
  out.close();
}

// A fresh folder with the generated collection and a control file naming it.
fs::path makeBenchFolder() {
  fs::path path = fs::temp_directory_path() / "sudoku_preprocess_bench";
  fs::remove_all(path);
  fs::create_directories(path);
  DiskFolder files(path);
  writeCollection(files, "million.source");
  files.replace(kControlFileName, controlFileText(newBatchControlLines("million", "run")));
  return path;
}

void BM_PreprocessMillionLines(benchmark::State& state) {
  const fs::path folder = makeBenchFolder();
  Screen screen;
  CountingSink sink;
  screen.setSink(&sink);
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  DiskFolder disk(folder);
  SignalStopCleanup stops(disk);
  Session session(disk, screen, clock, random, keyboard, stops);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(folder / "million.source", folder / "million.txt",
                  fs::copy_options::overwrite_existing);
    fs::remove(folder / "million.bak");
    state.ResumeTiming();
    preprocessCollection(session);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "million.source"));
  state.counters["frames"] = static_cast<double>(sink.frames) / state.iterations();
  state.SetLabel(std::string(screen.trimmedRow(6)));
  fs::remove_all(folder);
}
BENCHMARK(BM_PreprocessMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sudoku
