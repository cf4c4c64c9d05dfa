#include "files/file_work_behind.h"

#include <sys/resource.h>

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "files/file_error.h"
#include "platform/worker_thread.h"

namespace sudoku {

size_t FileWorkBehind::descriptorRoom() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMostPending + kGroup;
  }
  return limit.rlim_cur > kLeastDescriptors
             ? static_cast<size_t>(limit.rlim_cur) - kLeastDescriptors
             : 0;
}

FileWorkBehind::FileWorkBehind(Folder& folder, bool helper, std::chrono::milliseconds syncInterval,
                               size_t room)
    : folder_(folder), interval_(syncInterval), lastSync_(std::chrono::steady_clock::now()) {
  // Too few descriptors to gather any: each version is closed at once.
  if (!helper || room < 2) return;
  mostHeld_ = std::min(room, kMostPending + kGroup);
  group_ = std::min(kGroup, mostHeld_ / 2);
  try {
    thread_ = startWorkerThread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the work is done on the caller's thread.
  }
}

FileWorkBehind::~FileWorkBehind() {
  // A batch stopped by an error still leaves what it wrote on the disk.
  if (!thread_.joinable()) {
    if (!finished_) {
      try {
        folder_.syncAll();
      } catch (const FileError&) {
        // The error that stopped the batch is the one reported.
      }
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& file : gathered_) pending_.push_back(std::move(file));
    if (!finished_) syncWanted_ = true;
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

namespace {
void closeQuietly(File& file) {
  try {
    file.close();
  } catch (const FileError&) {
    // A replaced version: what it held is in the version after it.
  }
}
}  // namespace

void FileWorkBehind::closeLater(std::unique_ptr<File> file) {
  if (!file) return;
  finished_ = false;
  if (!thread_.joinable()) {
    closeQuietly(*file);
    return;
  }
  gathered_.push_back(std::move(file));
  if (gathered_.size() >= group_) handOver(false);
}

uint64_t FileWorkBehind::cycleDone(const std::function<void()>& beforeSync) {
  finished_ = false;
  auto now = std::chrono::steady_clock::now();
  if (now - lastSync_ < interval_) {
    if (thread_.joinable()) rethrowFailure();
    return 0;
  }
  lastSync_ = now;
  if (beforeSync) beforeSync();
  const uint64_t number = ++started_;
  if (!thread_.joinable()) {
    folder_.syncAll();
    std::lock_guard lock(mutex_);
    done_ = number;
    return number;
  }
  handOver(true);
  rethrowFailure();
  return number;
}

uint64_t FileWorkBehind::syncsDone() {
  std::lock_guard lock(mutex_);
  return done_;
}

void FileWorkBehind::finish() {
  lastSync_ = std::chrono::steady_clock::now();
  finished_ = true;
  const uint64_t number = ++started_;
  if (!thread_.joinable()) {
    folder_.syncAll();
    std::lock_guard lock(mutex_);
    done_ = number;
    return;
  }
  handOver(true);
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return pending_.empty() && !syncWanted_ && !busy_; });
  }
  rethrowFailure();
}

void FileWorkBehind::handOver(bool sync) {
  {
    std::unique_lock lock(mutex_);
    // Bounded: a helper that falls behind holds the cycle back, before the
    // descriptors held here (with the next group gathered) pass what the
    // process may open.
    idle_.wait(lock, [&] {
      const size_t held = pending_.size() + closing_;
      return held < kMostPending && (held == 0 || held + gathered_.size() + group_ <= mostHeld_);
    });
    for (auto& file : gathered_) pending_.push_back(std::move(file));
    if (sync) {
      syncWanted_ = true;
      wanted_ = started_;
    }
  }
  gathered_.clear();
  wake_.notify_one();
}

void FileWorkBehind::rethrowFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void FileWorkBehind::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || syncWanted_ || !pending_.empty(); });
    if (pending_.empty() && !syncWanted_) return;  // stopping, nothing left
    // A few groups at a time, so that the caller goes on handing over while
    // they are closed rather than waiting for the room they hold.
    std::vector<std::unique_ptr<File>> closing;
    const size_t taken = std::min(pending_.size(), kGroup * 4);
    closing.reserve(taken);
    std::move(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken),
              std::back_inserter(closing));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    closing_ = closing.size();
    // The sync waits until every version handed over before it is closed.
    const bool sync = pending_.empty() && std::exchange(syncWanted_, false);
    const uint64_t number = wanted_;
    busy_ = true;
    lock.unlock();
    idle_.notify_all();
    for (auto& file : closing) closeQuietly(*file);
    closing.clear();
    if (sync) {
      // Closed: the descriptors are free while the sync runs.
      std::lock_guard closed(mutex_);
      closing_ = 0;
    }
    idle_.notify_all();
    std::exception_ptr failure;
    if (sync) {
      try {
        folder_.syncAll();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    closing_ = 0;
    busy_ = false;
    if (sync && !failure) done_ = number;
    if (failure && !failure_) failure_ = failure;
    idle_.notify_all();
  }
}

}  // namespace sudoku
