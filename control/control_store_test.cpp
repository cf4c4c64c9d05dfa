#include "control/control_store.h"

#include <gtest/gtest.h>

#include "platform/memory_folder.h"
#include "tests/control_files.h"

namespace sudoku {
namespace {

// What the store says of the file after each kind of change: its own saves
// are taken as they stand, anyone else's version is read again.
TEST(ControlStore, TakesItsOwnSaveAsItStandsAndSeesAnyOtherVersion) {
  MemoryFolder folder;
  ControlStore store(folder);
  ControlLines control = newBatchControlLines("mine", "run1");
  EXPECT_FALSE(store.saved());
  EXPECT_FALSE(store.asSaved());  // nothing saved yet: read the file

  store.save(control);
  EXPECT_TRUE(store.asSaved());
  EXPECT_EQ(folder.read(kControlFileName), testing::controlFile("mine", "run1"));
  control.puzzlePosition() = " 2";
  store.save(control);
  EXPECT_TRUE(store.asSaved());
  EXPECT_EQ(folder.read(kControlFileName), controlFileText(control));

  // An edit of the same size, and one that puts the text saved back.
  const std::string saved = folder.read(kControlFileName);
  std::string edited = saved;
  edited[edited.find("\r\n-\r\n") + 2] = 'x';
  folder.write(kControlFileName, edited);
  EXPECT_FALSE(store.asSaved());
  folder.write(kControlFileName, saved);
  EXPECT_FALSE(store.asSaved()) << "a version written by someone else";

  store.forget();
  EXPECT_FALSE(store.saved());
  store.save(control);
  EXPECT_TRUE(store.asSaved());
  folder.remove(kControlFileName);
  EXPECT_FALSE(store.asSaved());
}

}  // namespace
}  // namespace sudoku
