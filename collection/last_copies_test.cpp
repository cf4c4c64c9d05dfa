#include "collection/last_copies.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "files/memory_folder.h"
#include "tests/test_seed.h"

namespace sudoku {
namespace {

// Random puzzles with many repeats, through runs of every size from two
// entries (a merge of thousands of runs) to one run in memory: the file
// holds the last copy of each at its place and the last one again, and the
// scratch file of the runs leaves nothing.
TEST(LastCopies, EachPuzzleOnceAtItsLastPlaceWhateverTheRuns) {
  const unsigned seed = testing::testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (size_t runEntries : {size_t{2}, size_t{3}, size_t{64}, LastCopiesWriter::kRunEntries}) {
    for (size_t count : {size_t{1}, size_t{5}, size_t{3000}}) {
      SCOPED_TRACE(std::to_string(runEntries) + " entries per run, " + std::to_string(count) +
                   " puzzles");
      std::vector<std::string> puzzles;
      for (size_t k = 0; k < count; ++k) {
        std::string puzzle(81, '0');
        puzzle[random() % 81] = static_cast<char>('1' + random() % 9);
        puzzle[random() % 81] = static_cast<char>('1' + random() % 9);
        puzzles.push_back(puzzle);
      }
      std::unordered_map<std::string, size_t> last;
      for (size_t k = 0; k < count; ++k) last[puzzles[k]] = k;
      std::string expected;
      for (size_t k = 0; k < count; ++k) {
        if (last[puzzles[k]] == k) expected += puzzles[k] + "\r\n";
      }
      expected += puzzles.back() + "\r\n";

      MemoryFolder folder;
      LastCopiesWriter writer(folder, noStopCleanup(), folder.open("c.txt.tmp", OpenMode::Create),
                              "c.txt.tmp", "c.txt.sort.tmp", runEntries);
      for (const std::string& puzzle : puzzles) writer.add(puzzle);
      EXPECT_EQ(writer.finish(), count - last.size());
      EXPECT_EQ(folder.files(), (std::map<std::string, std::string>{{"c.txt.tmp", expected}}));
    }
  }
}

}  // namespace
}  // namespace sudoku
