/*
 * Checks that control lines survive saving and reading, and that two shortcuts agree with the long
 * way round. One shortcut works out in memory what a read of the saved file would give; the other
 * patches a kept text instead of building it anew. Both are compared with the full write and read
 * or the full text, so a change to the field reader or the layout that misses a shortcut shows up
 * here. Files live in a MemoryFolder.
 */
#include "control/control_file.h"

#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/memory_folder.h"
#include "platform/refusal.h"
#include "tests/control_files.h"

namespace sudoku {
namespace {

TEST(ControlFile, ANewBatchIsWrittenAndReadBackLineForLine) {
  const ControlLines control = newBatchControlLines("mine", "run1");
  EXPECT_EQ(controlFileText(control), testing::controlFile("mine", "run1"));

  // The same lines go through a real save and read, and then through the in-memory path, which
  // must leave them unchanged.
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

// A short file's refusal is held end to end, with the folder left as it was,
// by the refused starts of tests/safety_test.cpp.
TEST(ControlFile, ReadsPastAByteOrderMark) {
  MemoryFolder folder;
  folder.write(kControlFileName, "\xEF\xBB\xBF" + testing::controlFile("mine", "run1", "3", "4"));
  ControlLines read;
  readControlFile(folder, read);
  EXPECT_EQ(read.collectionName(), "mine");
  EXPECT_EQ(read.reportNumber(), "3");
  EXPECT_EQ(read.puzzlePosition(), "4");
}

// What the next read of the file gives, or the error it reports.
std::string readBack(const ControlLines& control, bool fromFile) {
  // A refusal becomes part of the result, so the two ways must agree on the message as well as on
  // the lines.
  try {
    ControlLines read;
    if (fromFile) {
      MemoryFolder folder;
      writeControlFile(folder, control);
      readControlFile(folder, read);
    } else {
      read = controlLinesAsSaved(control);
    }
    std::string lines;
    for (int i = 1; i <= ControlLines::kCount; ++i) lines += "[" + read.line[i] + "]";
    return lines;
  } catch (const Refusal& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(ControlFile, TheLinesAsSavedAreWhatTheNextReadOfTheFileGives) {
  // The cases cover both paths of readBackAsSaved: " 12" is only stripped of its blank, while
  // "a\tb" or "two,fields" sends the whole text through the reader. The 70000 characters exceed
  // the longest line of 65536, and the NUL case gives its length because a plain literal would end
  // at the NUL.
  struct Case {
    int line;
    std::string text;
  } cases[] = {
      {5, " 12"},
      {7, "   7"},
      {9, " 5001"},
      {9, " 1234567890"},
      {7, ""},
      {5, "  "},
      {7, "12 "},
      {7, " 1.5"},
      {2, "  free text "},
      {4, "a\tb"},
      {6, "two,fields"},
      {8, "  \"quoted\""},
      {10, "say \"hi\""},
      {1, "  spaced"},
      {1, "sub/dir"},
      {3, ".."},
      {2, "cr\rlf"},
      {2, "lf\nline"},
      {2, std::string(70000, 'x')},
      {1, std::string("nul\0name", 8)},
  };
  for (const Case& c : cases) {
    ControlLines control = newBatchControlLines("mine", "run1");
    control.line[c.line] = c.text;
    EXPECT_EQ(readBack(control, false), readBack(control, true))
        << "line " << c.line << " \"" << c.text.substr(0, 20) << '"';
  }
}

TEST(ControlFile, TheKeptTextFollowsEveryChangeOfTheLines) {
  ControlLines control = newBatchControlLines("mine", "run1");
  ControlText kept;
  EXPECT_EQ(kept.of(control), controlFileText(control));
  const struct {
    int line;
    const char* text;
  } steps[] = {
      {5, " 2"},   {7, " 2"},  {9, " 5001"}, {5, " 10"},        {7, "3"},    {9, ""},
      {3, "run2"}, {5, " 11"}, {1, "other"}, {7, " 123456789"}, {10, "end"}, {5, "1"},
  };
  for (const auto& step : steps) {
    control.line[step.line] = step.text;
    EXPECT_EQ(kept.of(control), controlFileText(control)) << step.line << " " << step.text;
  }
  MemoryFolder folder;
  writeControlFile(folder, control, kept);
  EXPECT_EQ(folder.read(kControlFileName), controlFileText(control));
}

}  // namespace
}  // namespace sudoku
