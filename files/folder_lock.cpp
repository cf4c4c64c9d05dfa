#include "files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file_error.h"
#include "platform/refusal.h"

namespace sudoku {

namespace {

// The process holding a flock on the file of `info`, from the system's table
// of locks; 0 when it cannot be told.
long lockHolder(const struct stat& info) {
  std::ifstream locks("/proc/locks");
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") fields >> kind;  // a waiter, listed under the holder
    if (!(fields >> mode >> access >> pid >> where)) continue;
    if (kind == "FLOCK" && where == device) return pid;
  }
  return 0;
}

}  // namespace

FolderLock::FolderLock(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError::cannotOpen(directory, errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return;
  }
  int error = errno;
  if (error != EWOULDBLOCK) {
    // No locks on this file system: the batch runs as it did before locks.
    ::close(fd);
    return;
  }
  struct stat info;
  long holder = ::fstat(fd, &info) == 0 ? lockHolder(info) : 0;
  ::close(fd);
  std::string message = "another sudoku-batch is running in this folder";
  if (holder > 0) message += " (process " + std::to_string(holder) + ")";
  throw Refusal(message);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sudoku
