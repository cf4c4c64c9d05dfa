/*
 * Exercises a Folder on a real scratch directory through four cases: line endings and appending,
 * replacing, failure messages and a full device. Each test makes its own ScratchFolder and points
 * a Folder at its path, so no test sees files left by another. Results are read back through the
 * scratch folder rather than the Folder under test, so one mistake cannot hide in both directions.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_error.h"
#include "tests/batch_runner.h"

namespace sudoku {
namespace {

TEST(Folder, WritesLinesWithCrLfAndAppends) {
  testing::ScratchFolder scratch;
  Folder folder(scratch.path());
  TextWriter out = folder.create("a.txt");
  out.writeLine("one").write("tw").writeLine("o");
  out.close();
  TextWriter more = folder.append("a.txt");
  more.writeLine();
  more.close();
  EXPECT_EQ(scratch.read("a.txt"), "one\r\ntwo\r\n\r\n");
  TextWriter again = folder.create("a.txt");
  again.close();
  EXPECT_EQ(scratch.read("a.txt"), "");
}

TEST(Folder, ReplaceLeavesNoTemporaryFile) {
  testing::ScratchFolder scratch;
  Folder folder(scratch.path());
  scratch.write("c.txt", "old");
  folder.replace("c.txt", "new\r\n");
  EXPECT_EQ(scratch.read("c.txt"), "new\r\n");
  EXPECT_EQ(scratch.files().size(), 1u);
}

TEST(Folder, FailuresNameTheFile) {
  testing::ScratchFolder scratch;
  Folder folder(scratch.path());
  EXPECT_THROW(
      {
        try {
          folder.openForReading("missing.txt");
        } catch (const FileError& error) {
          EXPECT_STREQ(error.what(), "cannot open 'missing.txt': No such file or directory");
          // Rethrown so that EXPECT_THROW still sees the FileError; swallowing it here would count
          // as nothing thrown.
          throw;
        }
      },
      FileError);
  std::filesystem::create_directory(scratch.path() / "dir.txt");
  EXPECT_THROW(folder.openForReading("dir.txt"), FileError);
  folder.remove("missing.txt");  // already missing is fine
}

TEST(Folder, WritingToAFullDeviceThroughALinkFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing::ScratchFolder scratch;
  Folder folder(scratch.path());
  std::filesystem::create_symlink("/dev/full", scratch.path() / "sol.txt");
  // Opening and writing stand outside the try, so an error from either would escape the test: the
  // failure has to surface at close().
  TextWriter out = folder.create("sol.txt");
  out.writeLine("x");
  try {
    out.close();
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("'sol.txt'"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace sudoku
