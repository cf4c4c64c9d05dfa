#include "control/control_file.h"

#include <gtest/gtest.h>

#include "platform/file_error.h"
#include "platform/memory_folder.h"
#include "tests/control_files.h"

namespace sudoku {
namespace {

TEST(ControlFile, ANewBatchIsWrittenAndReadBackLineForLine) {
  const ControlLines control = newBatchControlLines("mine", "run1");
  EXPECT_EQ(controlFileText(control), testing::controlFile("mine", "run1"));

  MemoryFolder folder;
  writeControlFile(folder, control);
  EXPECT_EQ(folder.read(kControlFileName), testing::controlFile("mine", "run1"));
  ControlLines read;
  readControlFile(folder, read);
  EXPECT_EQ(read.line, control.line);
  EXPECT_EQ(read.collectionFileName(), "mine.txt");
  EXPECT_EQ(read.resultFileName(), "solrun1.txt");
  EXPECT_EQ(controlLinesAsSaved(control).line, control.line);
}

TEST(ControlFile, ReadsPastAByteOrderMarkAndRefusesAShortFile) {
  MemoryFolder folder;
  folder.write(kControlFileName, "\xEF\xBB\xBF" + testing::controlFile("mine", "run1", "3", "4"));
  ControlLines read;
  readControlFile(folder, read);
  EXPECT_EQ(read.collectionName(), "mine");
  EXPECT_EQ(read.reportNumber(), "3");
  EXPECT_EQ(read.puzzlePosition(), "4");

  folder.write(kControlFileName, testing::controlFileHead(testing::controlFile("mine", "run1"), 9));
  try {
    readControlFile(folder, read);
    FAIL() << "a file of nine lines was read";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "contsusc.txt has 9 lines; it needs 10");
  }
}

}  // namespace
}  // namespace sudoku
