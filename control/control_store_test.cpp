#include "control/control_store.h"

#include <gtest/gtest.h>

#include "files/memory_folder.h"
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

// A cycle's advance is written into the version saved last: the file keeps
// its identity and reads the new lines, and a change of length replaces it.
// Once digits went in place the file's times no longer tell, so an edit of
// the same size written in place must still be seen by its bytes.
TEST(ControlStore, WritesAnAdvanceInPlaceAndStillSeesAnEditInPlace) {
  MemoryFolder folder;
  ControlStore store(folder);
  ControlLines control = newBatchControlLines("mine", "run1");
  control.reportNumber() = " 2";
  control.puzzlePosition() = " 2";
  store.save(control);
  const FileStamp first = folder.stamp(kControlFileName);

  control.reportNumber() = " 3";
  control.puzzlePosition() = " 3";
  ASSERT_TRUE(store.asSaved());
  store.advance(control);
  EXPECT_EQ(folder.read(kControlFileName), controlFileText(control));
  EXPECT_EQ(folder.stamp(kControlFileName).identity, first.identity)
      << "replaced, not written in place";
  EXPECT_TRUE(store.asSaved());

  // Same size: line 2 "-" becomes "x" in place.
  const std::string text = folder.read(kControlFileName);
  folder.open(kControlFileName, OpenMode::Update)->writeAt(text.find("\r\n-\r\n") + 2, "x");
  EXPECT_FALSE(store.asSaved());

  store.forget();
  control.line[2] = "x";
  store.save(control);
  control.puzzlePosition() = " 10";  // one digit more
  ASSERT_TRUE(store.asSaved());
  store.advance(control);
  EXPECT_EQ(folder.read(kControlFileName), controlFileText(control));
  EXPECT_TRUE(store.asSaved());
}

}  // namespace
}  // namespace sudoku
