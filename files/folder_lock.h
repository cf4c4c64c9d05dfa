// FolderLock: one batch per folder.
//
// The lock is an exclusive flock on the folder itself, so it leaves no file
// behind and a killed run leaves no stale lock: the system drops it with the
// process. A second start in a locked folder is refused before it writes
// anything, naming the process that holds the lock when the system tells.
#pragma once

#include <string>

namespace sudoku {

class FolderLock {
 public:
  /// An object that holds no lock.
  FolderLock() = default;
  /// Locks `directory` for as long as the object lives. Throws Refusal
  /// "another sudoku-batch is running in this folder (process N)" when
  /// another process holds the lock. A file system that cannot lock at all
  /// leaves the folder unlocked.
  explicit FolderLock(const std::string& directory);
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace sudoku
