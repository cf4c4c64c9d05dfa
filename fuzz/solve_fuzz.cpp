// The whole solve of an arbitrary grid: a one-puzzle batch (control file and
// collection in a folder in memory) run by the batch driver, so deduction,
// guessing and the crusher stage run as they do for a user, their trial grids
// handed over in memory. The first 81 bytes are the grid: "1".."9" stay, every
// other byte is an empty cell.
//
// Whatever the grid, the batch ends normally with one record, and a record
// that claims a solution holds a valid grid that keeps every clue.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/driver.h"
#include "control/control_file.h"
#include "fuzz/fuzz_folder.h"

namespace {
const std::string kNewBatchControl =
    sudoku::controlFileText(sudoku::newBatchControlLines("fuzz", "out"));
}  // namespace

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) std::abort();  // every line ends in CR LF
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool isValidSolution(const std::string& grid, const std::string& givens) {
  if (grid.size() != 81) return false;
  for (int k = 0; k < 81; ++k) {
    if (grid[k] < '1' || grid[k] > '9') return false;
    if (givens[k] != '0' && givens[k] != grid[k]) return false;
  }
  for (int unit = 0; unit < 9; ++unit) {
    std::array<int, 3> seen{};  // bit sets of digits in row, column, box
    for (int k = 0; k < 9; ++k) {
      int row = unit * 9 + k;
      int column = k * 9 + unit;
      int box = (unit / 3 * 3 + k / 3) * 9 + unit % 3 * 3 + k % 3;
      int cells[3] = {row, column, box};
      for (int u = 0; u < 3; ++u) {
        int bit = 1 << (grid[cells[u]] - '0');
        if (seen[u] & bit) return false;
        seen[u] |= bit;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sudoku::fuzz::FuzzSession fuzz;
  sudoku::Session& session = fuzz.fresh();

  std::string grid(81, '0');
  int clues = 0;
  for (size_t k = 0; k < 81 && k < size; ++k) {
    if (data[k] >= '1' && data[k] <= '9') {
      grid[k] = static_cast<char>(data[k]);
      ++clues;
    }
  }
  fuzz.scratch.write("contsusc.txt", kNewBatchControl);
  fuzz.scratch.write("fuzz.txt", grid + "\r\n");

  sudoku::BatchDriver(session).run();

  std::vector<std::string> result = linesOf(session.folder.readAll("solout.txt"));
  if (result.size() != 5) std::abort();  // three header lines and one record
  const std::string& record = result[3];
  const std::string& solution = result[4];
  if (record.substr(0, 81) != grid) std::abort();
  std::string code = record.substr(81);
  if (clues < 17) {
    // Turned away by the 17-clue rule, with the 1616... filler.
    if (code != " n" || solution.size() != 81 ||
        solution.find_first_not_of("16") != std::string::npos)
      std::abort();
  } else if (code == " n") {
    if (solution != std::string(81, '9')) std::abort();
  } else if (code == " s" || code == " g" || code == " d" || code == " k") {
    if (!isValidSolution(solution, grid)) std::abort();
  } else if (code != " k+") {
    std::abort();
  }
  // The batch ended: the control file is ready for a new batch.
  if (session.folder.readAll("contsusc.txt") != kNewBatchControl) std::abort();
  return 0;
}
