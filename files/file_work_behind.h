// File work behind the cycle: the closes of replaced file versions and the
// syncs of the folder, kept off the path of the cycle.
//
// On a disk that discards freed blocks at once, the last close of a file that
// lost its name waits for the device. The cycle therefore keeps each version
// of a file it replaces open until the next version is in place, and hands
// the old descriptor here: a helper thread closes such descriptors in groups.
// The same thread puts the folder on stable storage in groups, at most about
// once a `syncInterval`: so a power cut loses only the last interval's work,
// and the folder on the disk always holds a state the batch passed through
// (every earlier record and report whole). finish() syncs once more and waits
// for all of it; the end of the batch and every stop call it.
//
// Where closes are quick (a folder in memory, tmpfs) there is no thread: the
// closes are done at once and the syncs on the caller's thread, which keeps
// tests free of timing. At most kMostPending descriptors wait to be closed,
// and never more than the process may open beside the kLeastDescriptors the
// batch needs for its own files (ulimit -n); beyond that the caller waits
// for the helper, and with no room at all the closes are done at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files/files.h"

namespace sudoku {

class FileWorkBehind {
 public:
  /// Descriptors handed to the helper at once, and the most that wait.
  static constexpr size_t kGroup = 32;
  static constexpr size_t kMostPending = 512;
  /// The descriptors the batch needs open at once besides those waiting here.
  static constexpr size_t kLeastDescriptors = 16;

  /// The descriptors that may wait here: what the process may open
  /// (RLIMIT_NOFILE) beyond kLeastDescriptors.
  static size_t descriptorRoom();

  /// Works for `folder`, on a helper thread when `helper` is set (and the
  /// system gives one; else on the caller's thread). An interval of zero
  /// syncs at every cycleDone().
  FileWorkBehind(Folder& folder, bool helper,
                 std::chrono::milliseconds syncInterval = std::chrono::seconds(1),
                 size_t room = descriptorRoom());
  /// Syncs once more unless finish() did, and waits for the helper; failures
  /// are no longer reported then (an error that stops the batch unwinds here).
  ~FileWorkBehind();
  FileWorkBehind(const FileWorkBehind&) = delete;
  FileWorkBehind& operator=(const FileWorkBehind&) = delete;

  /// Closes `file`, a version that was replaced, later. Its failure is not
  /// reported: the data that counts went with the version that replaced it.
  void closeLater(std::unique_ptr<File> file);
  /// At the end of a cycle, when its files are written: syncs the folder
  /// when the interval has passed since the last sync, calling `beforeSync`
  /// (when set) right before, so that what it writes is synced too. Returns
  /// the number of the sync started, 0 when none was (see syncsDone).
  /// Throws FileError for a failed sync (of this one, or of one the helper
  /// made).
  uint64_t cycleDone(const std::function<void()>& beforeSync = {});
  /// The number of the last sync that is done: the syncs are numbered from 1
  /// in the order they are started, and each one done is done with those
  /// before it.
  uint64_t syncsDone();
  /// Syncs the folder now, closes every descriptor handed over, and waits
  /// for both; throws FileError for a failure.
  void finish();

  /// Whether work goes to a helper thread.
  bool hasHelper() const { return thread_.joinable(); }

 private:
  void handOver(bool sync);
  void rethrowFailure();
  void work();

  Folder& folder_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point lastSync_;
  size_t group_ = kGroup;                        // descriptors gathered before they are handed over
  size_t mostHeld_ = kMostPending + kGroup;      // gathered, pending and being closed
  bool finished_ = false;                        // synced by finish(), nothing handed over since
  uint64_t started_ = 0;                         // syncs started
  uint64_t done_ = 0;                            // the last sync done (under mutex_)
  uint64_t wanted_ = 0;                          // the last sync handed over (under mutex_)
  std::vector<std::unique_ptr<File>> gathered_;  // the caller's group, not handed over yet

  std::mutex mutex_;
  std::condition_variable wake_;  // for the helper: work, or stop
  std::condition_variable idle_;  // for the caller: the helper took or did work
  std::vector<std::unique_ptr<File>> pending_;
  size_t closing_ = 0;  // descriptors the helper is closing now
  bool syncWanted_ = false;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace sudoku
