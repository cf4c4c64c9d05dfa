/*
 * Makes a directory or accepts an empty one already there, and tells a real directory from a link
 * to one. It tries mkdir first and looks at what holds the name only when that fails with EEXIST.
 */
#include "files/directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_error.h"
#include "platform/refusal.h"

namespace sudoku {

namespace {

// True when the directory at `path` holds nothing but "." and "..".
bool isEmptyDirectory(const std::filesystem::path& path) {
  // O_NOFOLLOW: a link to someone else's empty directory is not ours to fill.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw FileError::cannotOpen(path.string(), errno);
  // On success the stream owns the descriptor and closedir releases both; only a failed fdopendir
  // leaves it to be closed by hand.
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    // Kept first, since close may overwrite errno.
    int error = errno;
    ::close(fd);
    throw FileError::cannotOpen(path.string(), error);
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(directory);
  return empty;
}

}  // namespace

// lstat does not follow a final link, so a link to a directory gives false, as does a path that
// cannot be looked up.
bool isRealDirectory(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool makeEmptyDirectory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  int error = errno;
  if (error != EEXIST) throw FileError::cannotWrite(path.string(), error);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw FileError::cannotOpen(path.string(), errno);
  // A link is refused here, even one that leads to an empty directory.
  if (!S_ISDIR(status.st_mode)) {
    throw Refusal::of(path.string(), "exists and is not a directory");
  }
  if (!isEmptyDirectory(path)) {
    throw Refusal::of(path.string(), "exists and is not empty; give a new or empty folder");
  }
  return false;
}

}  // namespace sudoku
