#include "session/work_file.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_error.h"
#include "files/memory_folder.h"

namespace sudoku {
namespace {

// The loads of one puzzle replace the version that stays many times: only a
// flush writes it, in place, a shorter version cutting the file.
TEST(WorkFile, TheVersionThatStaysReachesTheFileOnlyWhenFlushed) {
  MemoryFolder folder;
  WorkFile work(folder);
  work.replaceFinal() = "a long first version\r\n";
  work.replaceFinal() = "second\r\n";
  EXPECT_FALSE(folder.has("test.txt"));
  EXPECT_EQ(work.open().readField(), "second");  // read back from memory meanwhile
  const int writes = folder.writeCalls();
  work.flush();
  EXPECT_EQ(folder.read("test.txt"), "second\r\n");
  work.flush();  // nothing waiting: no write
  EXPECT_EQ(folder.writeCalls(), writes + 1);

  work.writeFinal("a much longer third version\r\n");  // at once
  EXPECT_EQ(folder.read("test.txt"), "a much longer third version\r\n");
  work.replaceFinal() = "4\r\n";
  work.close();  // writes what waits
  EXPECT_EQ(folder.read("test.txt"), "4\r\n");
}

// A trial grid's rows read back through the field reader as the text of nine
// lines of nine digits; the next version written drops them.
TEST(WorkFile, TransientRowsReadBackAsTheirText) {
  MemoryFolder folder;
  WorkFile work(folder);
  std::array<char, 81> digits;
  for (size_t k = 0; k < 81; ++k) digits[k] = static_cast<char>('0' + k % 10);
  work.writeTransientRows(digits);
  ASSERT_NE(work.transientRows(), nullptr);
  EXPECT_EQ(std::string(work.transientRows(), 81), std::string(digits.data(), 81));
  FieldReader reader = work.open();
  for (size_t r = 0; r < 9; ++r) EXPECT_EQ(reader.readField(), std::string(&digits[9 * r], 9)) << r;
  EXPECT_THROW(reader.readField(), FileError);  // nothing after the nine lines

  work.writeTransient("text\r\n");
  EXPECT_EQ(work.transientRows(), nullptr);
  work.writeTransientRows(digits);
  work.replaceFinal() = "stays\r\n";
  EXPECT_EQ(work.transientRows(), nullptr);
  EXPECT_EQ(work.open().readField(), "stays");
}

}  // namespace
}  // namespace sudoku
