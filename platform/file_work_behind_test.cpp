#include "platform/file_work_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "platform/file_error.h"
#include "platform/memory_folder.h"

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
