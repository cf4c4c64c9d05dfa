/*
 * Checks the index against a plain read from the start, over an in-memory folder. One index serves
 * several reads, so stale state would show as a wrong field.
 */
#include "batch/collection_index.h"

#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/memory_folder.h"

namespace sudoku {
namespace {

// The field at `position` as reading from the start gives it.
std::string literalField(Folder& folder, const std::string& name, uint64_t position) {
  FieldReader reader = folder.openForReading(name);
  std::string field;
  for (uint64_t i = 0; i < position; ++i) field = reader.readField();
  return field;
}

TEST(CollectionIndex, GivesTheFieldsOfReadingFromTheStartInAnyOrder) {
  MemoryFolder folder;
  std::string text;
  for (int i = 1; i <= 3000; ++i) {
    text += "line" + std::to_string(i);
    // Every seventh line splits at its comma into two fields, giving 3000 + 428 = 3428 puzzles.
    text += i % 7 == 0 ? ",extra\r\n" : (i % 11 == 0 ? "\n\r\n" : "\r\n");
  }
  folder.write("c.txt", text);
  CollectionIndex index;
  EXPECT_EQ(index.countPuzzles(folder, "c.txt"), 3000u + 3000 / 7);
  // Fields 1025 and 2049 start a stride; 1501 follows its predecessor, and 1024 goes back from
  // 3100.
  for (uint64_t position : {1, 2, 3, 1500, 1501, 3100, 1024, 1025, 2049, 7, 8, 3428, 1}) {
    EXPECT_EQ(index.fieldAt(folder, "c.txt", position), literalField(folder, "c.txt", position))
        << position;
  }
  EXPECT_THROW(index.fieldAt(folder, "c.txt", 5000), FileError);
}

TEST(CollectionIndex, NoticesAChangedFile) {
  MemoryFolder folder;
  folder.write("c.txt", "a\r\nb\r\nc\r\n");
  CollectionIndex index;
  EXPECT_EQ(index.fieldAt(folder, "c.txt", 2), "b");
  // The text grows from 9 to 27 bytes, so the size alone reveals the change.
  folder.write("c.txt", "longer first line\r\nsecond\r\n");
  EXPECT_EQ(index.fieldAt(folder, "c.txt", 2), "second");
  EXPECT_THROW(index.fieldAt(folder, "c.txt", 3), FileError);
}

}  // namespace
}  // namespace sudoku
