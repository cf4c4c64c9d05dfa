// The rules every Folder keeps, checked on both implementations, and the
// fault injection of the folder in memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "files/disk_folder.h"
#include "files/file_error.h"
#include "files/memory_folder.h"
#include "files/recording_sink.h"
#include "tests/batch_runner.h"

namespace sudoku {
namespace {

// A folder of each kind, and a way to put a file in place behind its back.
struct FolderKind {
  virtual ~FolderKind() = default;
  virtual Folder& folder() = 0;
  virtual void put(const std::string& name, const std::string& content) = 0;
  virtual size_t fileCount() const = 0;
};

struct OnDisk : FolderKind {
  testing::ScratchFolder scratch;
  DiskFolder disk{scratch.path()};
  Folder& folder() override { return disk; }
  void put(const std::string& name, const std::string& content) override {
    scratch.write(name, content);
  }
  size_t fileCount() const override { return scratch.files().size(); }
};

struct InMemory : FolderKind {
  MemoryFolder memory;
  Folder& folder() override { return memory; }
  void put(const std::string& name, const std::string& content) override {
    memory.write(name, content);
  }
  size_t fileCount() const override { return memory.files().size(); }
};

// Value-parameterised rather than typed, so that the test names stay plain.
class EveryFolder : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<FolderKind> made_ = GetParam() == "Disk"
                                          ? std::unique_ptr<FolderKind>(new OnDisk)
                                          : std::unique_ptr<FolderKind>(new InMemory);
  FolderKind& kind = *made_;
  Folder& folder = kind.folder();
};

INSTANTIATE_TEST_SUITE_P(Kinds, EveryFolder, ::testing::Values("Disk", "Memory"),
                         [](const auto& info) { return info.param; });

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

TEST_P(EveryFolder, WritesAppendsAndReadsBack) {
  TextWriter out = folder.create("a.txt");
  out.writeLine("one").write("tw").writeLine("o");
  out.close();
  TextWriter more = folder.append("a.txt");
  more.writeLine();
  more.close();
  EXPECT_EQ(folder.readAll("a.txt"), "one\r\ntwo\r\n\r\n");
  folder.create("a.txt").close();
  EXPECT_EQ(folder.readAll("a.txt"), "");
  EXPECT_TRUE(folder.exists("a.txt"));
  EXPECT_TRUE(folder.isRegularFile("a.txt"));
  folder.remove("a.txt");
  folder.remove("a.txt");  // already missing is fine
  EXPECT_FALSE(folder.exists("a.txt"));
  EXPECT_EQ(messageOf([&] { folder.openForReading("a.txt"); }),
            "cannot open 'a.txt': No such file or directory");
  EXPECT_EQ(messageOf([&] { folder.stamp("a.txt"); }),
            "cannot open 'a.txt': No such file or directory");
}

// The files a sink writes anew (the reports) are not remembered, so a batch
// of millions keeps a bounded record; the program's own files that it opens
// again still are, and a report written over one of them is forgotten with it.
TEST_P(EveryFolder, WhatTheSinkWritesAnewIsNotRemembered) {
  folder.open("test.txt", OpenMode::Create)->close();
  const size_t own = folder.filesRemembered();
  EXPECT_GE(own, 1u);
  for (int n = 1; n <= 200; ++n) folder.create("r" + std::to_string(n) + ".txt").close();
  EXPECT_EQ(folder.filesRemembered(), own);
  folder.create("test.txt").close();
  EXPECT_EQ(folder.filesRemembered(), own - 1);
  EXPECT_EQ(folder.readAll("r200.txt"), "");
}

TEST_P(EveryFolder, ReplaceLeavesOneWholeVersionAndOpenFilesKeepTheirs) {
  kind.put("c.txt", "old");
  std::unique_ptr<File> before = folder.open("c.txt", OpenMode::Read);
  folder.replace("c.txt", "new\r\n");
  EXPECT_EQ(folder.readAll("c.txt"), "new\r\n");
  EXPECT_EQ(kind.fileCount(), 1u) << "no temporary left";
  char held[8] = {};
  EXPECT_EQ(before->readAt(0, held, sizeof held), 3u);
  EXPECT_EQ(std::string(held, 3), "old");
  // A replace that cannot rename names the replaced file and leaves no temporary.
  EXPECT_EQ(messageOf([&] { folder.replace("missing/c.txt", "x"); }).substr(0, 29),
            "cannot open 'missing/c.txt': ");
}

TEST_P(EveryFolder, ALinkKeepsTheVersionWhenTheNameIsReplaced) {
  kind.put("coll.txt", "user's bytes");
  ASSERT_TRUE(folder.link("coll.txt", "coll.bak"));
  EXPECT_FALSE(folder.link("coll.txt", "coll.bak")) << "the second name exists";
  EXPECT_FALSE(folder.link("absent.txt", "x.bak"));
  folder.replace("coll.txt", "prepared");
  EXPECT_EQ(folder.readAll("coll.bak"), "user's bytes");
  folder.rename("coll.bak", "coll.old");
  EXPECT_FALSE(folder.exists("coll.bak"));
  EXPECT_EQ(folder.readAll("coll.old"), "user's bytes");
  EXPECT_EQ(messageOf([&] { folder.rename("absent.txt", "b.txt"); }),
            "cannot write 'b.txt': No such file or directory");
}

TEST_P(EveryFolder, UpdateInPlaceAndStamps) {
  EXPECT_EQ(messageOf([&] { folder.open("test.txt", OpenMode::Update); }),
            "cannot open 'test.txt': No such file or directory");
  // Kept open and rewritten in place, as a work file can be.
  std::unique_ptr<File> work = folder.open("test.txt", OpenMode::Create);
  work->writeAt(0, "first version, long\r\n");
  FileStamp first = folder.stamp("test.txt");
  EXPECT_EQ(first.size, 21u);
  work->writeAt(0, "second\r\n");
  work->truncate(8);
  work->close();
  EXPECT_EQ(folder.readAll("test.txt"), "second\r\n");
  EXPECT_FALSE(folder.stamp("test.txt") == first);
  // Reading by offset, and a reader that asks for more than is left.
  std::unique_ptr<File> reader = folder.open("test.txt", OpenMode::Read);
  char part[16];
  EXPECT_EQ(reader->readAt(3, part, sizeof part), 5u);
  EXPECT_EQ(std::string(part, 5), "ond\r\n");
  EXPECT_EQ(reader->readAt(100, part, sizeof part), 0u);
  EXPECT_EQ(reader->size(), 8u);
  folder.truncate("test.txt", 3);
  uint64_t size = 0;
  EXPECT_EQ(folder.readTail("test.txt", 2, size), "ec");
  EXPECT_EQ(size, 3u);
}

// A file with a second name is never appended to or cut in place, which
// would change it under the other name too; made anew, it loses the link.
TEST_P(EveryFolder, AFileWithASecondNameIsNotChangedInPlace) {
  kind.put("res.txt", "records\r\n");
  ASSERT_TRUE(folder.link("res.txt", "snapshot.txt"));
  const std::string refused =
      "cannot write 'res.txt': it has 2 names (hard links), and a change would reach the file "
      "under every name";
  EXPECT_EQ(messageOf([&] { folder.open("res.txt", OpenMode::Append); }).substr(0, refused.size()),
            refused);
  EXPECT_EQ(messageOf([&] { folder.truncate("res.txt", 2); }).substr(0, refused.size()), refused);
  folder.create("res.txt").writeLine("anew").close();
  EXPECT_EQ(folder.readAll("snapshot.txt"), "records\r\n");
  folder.append("res.txt").writeLine("more").close();
  EXPECT_EQ(folder.readAll("res.txt"), "anew\r\nmore\r\n");
}

// A file the folder wrote and opens again as its own must still be that
// file, even when another took its name and got its inode number.
TEST(DiskFolder, AnOwnFileReplacedMeanwhileIsRefused) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  TextWriter(folder.open("buffer.txt", OpenMode::Create)).writeLine("ours").close();
  std::string field;
  folder.openOwnForReading("buffer.txt").readField(field);
  EXPECT_EQ(field, "ours");
  folder.remove("buffer.txt");
  scratch.write("buffer.txt", "");
  EXPECT_EQ(messageOf([&] { folder.openOwnForReading("buffer.txt"); }),
            "cannot read 'buffer.txt': it is no longer the file the batch wrote there (another "
            "file has taken its name)");
}

TEST(MemoryFolder, AFailedWriteNamesTheFileAndTheReason) {
  MemoryFolder folder;
  folder.failWrite(2, ENOSPC);
  folder.create("a.txt").writeLine("fits").close();  // write 1
  TextWriter out = folder.create("b.txt");
  out.writeLine("does not");
  EXPECT_EQ(messageOf([&] { out.close(); }), "cannot write 'b.txt': No space left on device");
  folder.create("c.txt").writeLine("later writes go through").close();
  EXPECT_EQ(folder.read("a.txt"), "fits\r\n");
  EXPECT_EQ(folder.read("b.txt"), "");
  EXPECT_EQ(folder.read("c.txt"), "later writes go through\r\n");
  EXPECT_EQ(folder.writeCalls(), 3);
}

TEST(MemoryFolder, AShortOrInterruptedWriteIsCarriedOnToTheEnd) {
  MemoryFolder folder;
  folder.shortWrite(1, 3);
  TextWriter out = folder.create("a.txt");
  out.write("0123456789");
  out.close();
  EXPECT_EQ(folder.read("a.txt"), "0123456789");
  EXPECT_EQ(folder.writeCalls(), 2);
  folder.failWrite(1, EINTR);
  folder.replace("c.txt", "whole");
  EXPECT_EQ(folder.read("c.txt"), "whole");
}

TEST(MemoryFolder, AFullFolderTakesWhatFitsThenRefuses) {
  MemoryFolder folder;
  folder.write("old.txt", "12345");
  folder.setCapacity(8);
  TextWriter out = folder.create("a.txt");
  out.write("abcdef");
  EXPECT_EQ(messageOf([&] { out.close(); }), "cannot write 'a.txt': No space left on device");
  EXPECT_EQ(folder.read("a.txt"), "abc");
  // A replace that does not fit keeps the old version.
  EXPECT_EQ(messageOf([&] { folder.replace("old.txt", "a longer text"); }),
            "cannot write 'old.txt': No space left on device");
  EXPECT_EQ(folder.read("old.txt"), "12345");
  EXPECT_FALSE(folder.has("old.txt.tmp"));
}

TEST(MemoryFolder, AFailedOpenOrADeathStopsAtTheExactCall) {
  MemoryFolder folder;
  folder.failOpen(2, EACCES);
  folder.create("a.txt").writeLine("one").close();  // open 1, write 1
  EXPECT_EQ(messageOf([&] { folder.create("b.txt"); }), "cannot open 'b.txt': Permission denied");
  EXPECT_FALSE(folder.has("b.txt"));
  EXPECT_EQ(folder.calls(), 3);

  // Dead from the second call on: nothing changes any more, whatever the call.
  folder.dieAt(2);
  TextWriter out = folder.create("c.txt");  // call 4 goes through
  out.writeLine("lost");
  EXPECT_EQ(messageOf([&] { out.close(); }), "cannot write 'c.txt': Input/output error");
  EXPECT_EQ(messageOf([&] { folder.remove("a.txt"); }), "cannot write 'a.txt': Input/output error");
  EXPECT_EQ(messageOf([&] { folder.rename("a.txt", "d.txt"); }),
            "cannot write 'd.txt': Input/output error");
  EXPECT_EQ(folder.read("a.txt"), "one\r\n");
  EXPECT_EQ(folder.read("c.txt"), "");
  folder.revive();
  folder.replace("c.txt", "again");
  EXPECT_EQ(folder.read("c.txt"), "again");
}

TEST(MemoryFolder, WithoutHardLinksLinkSaysNo) {
  MemoryFolder folder;
  folder.write("a.txt", "x");
  folder.setHardLinks(false);
  EXPECT_FALSE(folder.link("a.txt", "b.txt"));
  EXPECT_FALSE(folder.has("b.txt"));
}

TEST(RecordingSink, KeepsFilesInTheOrderTheyCloseAndReplaysThem) {
  FileLog log;
  RecordingSink recording(log);
  TextWriter report = recording.create("run1.txt");
  report.writeLine("HELLO");
  TextWriter record = recording.append("solrun.txt");
  record.writeLine("a record");
  record.close();
  report.writeLine("the rest");
  report.close();
  {
    // What it records is not there to read back, nor to change in place.
    std::unique_ptr<File> kept = recording.openNew("run2.txt");
    char byte = 0;
    EXPECT_THROW(kept->readAt(0, &byte, 1), FileError);
    EXPECT_THROW(kept->writeAt(0, "x"), FileError);
    EXPECT_THROW(kept->truncate(0), FileError);
  }
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[0].name, "solrun.txt");

  MemoryFolder folder;
  folder.write("solrun.txt", "header\r\n");
  folder.write("run1.txt", "an old report");
  log.replayInto(folder);
  EXPECT_EQ(folder.read("solrun.txt"), "header\r\na record\r\n");
  EXPECT_EQ(folder.read("run1.txt"), "HELLO\r\nthe rest\r\n");
  EXPECT_TRUE(folder.has("run2.txt"));
}

}  // namespace
}  // namespace sudoku
