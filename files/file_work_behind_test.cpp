#include "files/file_work_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "files/file_error.h"
#include "files/memory_folder.h"

namespace sudoku {
namespace {

// A file that only counts its close, from whichever thread makes it.
class CountedFile : public File {
 public:
  explicit CountedFile(std::atomic<int>& closes) : File("f"), closes_(closes) {}
  void truncate(uint64_t) override {}
  void sync() override {}
  uint64_t size() override { return 0; }
  void close() override {
    if (!closed_) ++closes_;
    closed_ = true;
    throw FileError::cannotWrite(name(), EIO);  // never reported for a replaced version
  }

 protected:
  IoResult readSome(uint64_t, char*, size_t) override { return {}; }
  IoResult writeSome(const char*, size_t size) override { return {size, 0}; }
  IoResult writeSomeAt(uint64_t, const char*, size_t size) override { return {size, 0}; }

 private:
  std::atomic<int>& closes_;
  bool closed_ = false;
};

// A file that counts the files open with it, until its close.
class OpenFile : public File {
 public:
  explicit OpenFile(std::atomic<int>& open) : File("f"), open_(open) { ++open_; }
  void truncate(uint64_t) override {}
  void sync() override {}
  uint64_t size() override { return 0; }
  void close() override {
    if (!closed_) --open_;
    closed_ = true;
  }

 protected:
  IoResult readSome(uint64_t, char*, size_t) override { return {}; }
  IoResult writeSome(const char*, size_t size) override { return {size, 0}; }
  IoResult writeSomeAt(uint64_t, const char*, size_t size) override { return {size, 0}; }

 private:
  std::atomic<int>& open_;
  bool closed_ = false;
};

// A folder whose syncs are counted and fail once asked to.
class SyncedFolder : public MemoryFolder {
 public:
  void syncAll() override {
    ++syncs;
    if (failing) throw FileError::cannotWrite(".", EIO);
  }
  std::atomic<int> syncs{0};
  std::atomic<bool> failing{false};
};

const auto kNever = std::chrono::hours(1000);

TEST(FileWorkBehind, FinishClosesEveryFileHandedOverAndSyncs) {
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "on a helper thread" : "on the caller's thread");
    SyncedFolder folder;
    std::atomic<int> closes{0};
    FileWorkBehind behind(folder, helper, kNever);
    EXPECT_EQ(behind.hasHelper(), helper);
    // More than the most that may wait, so that the caller is held back too.
    const int files = static_cast<int>(FileWorkBehind::kMostPending) * 3 + 5;
    for (int k = 0; k < files; ++k) {
      behind.closeLater(std::make_unique<CountedFile>(closes));
      behind.cycleDone();
    }
    EXPECT_EQ(folder.syncs, 0) << "synced before the interval passed";
    behind.finish();
    EXPECT_EQ(closes, files);
    EXPECT_EQ(folder.syncs, 1);
  }
}

// The versions waiting to be closed never pass the room the limit of open
// files leaves (ulimit -n); without room for two they are closed at once.
TEST(FileWorkBehind, TheFilesWaitingNeverPassTheRoomLeft) {
  for (size_t room : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{40}, size_t{2000}}) {
    SCOPED_TRACE("room for " + std::to_string(room));
    SyncedFolder folder;
    std::atomic<int> open{0};
    FileWorkBehind behind(folder, true, kNever, room);
    EXPECT_EQ(behind.hasHelper(), room >= 2);
    const size_t bound =
        std::min(std::max<size_t>(room, 1), FileWorkBehind::kMostPending + FileWorkBehind::kGroup);
    int most = 0;
    for (int k = 0; k < 3000; ++k) {
      behind.closeLater(std::make_unique<OpenFile>(open));
      most = std::max(most, open.load());
    }
    behind.finish();
    EXPECT_LE(static_cast<size_t>(most), bound);
    EXPECT_EQ(open.load(), 0);
  }
}

TEST(FileWorkBehind, AFailedSyncIsReportedToTheCaller) {
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "on a helper thread" : "on the caller's thread");
    SyncedFolder folder;
    folder.failing = true;
    FileWorkBehind behind(folder, helper, std::chrono::milliseconds(0));
    EXPECT_THROW(
        {
          // With a helper the failure shows at the latest at finish().
          behind.cycleDone();
          behind.finish();
        },
        FileError);
  }
}

TEST(FileWorkBehind, TheEndOfAStoppedBatchStillSyncs) {
  for (bool helper : {false, true}) {
    SyncedFolder folder;
    std::atomic<int> closes{0};
    {
      FileWorkBehind behind(folder, helper, kNever);
      behind.closeLater(std::make_unique<CountedFile>(closes));
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(folder.syncs, 1);
  }
}

}  // namespace
}  // namespace sudoku
