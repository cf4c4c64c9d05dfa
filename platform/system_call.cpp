/*
 * Reads and writes go through retryInterrupted(), and writing also loops until every byte is out
 * or a call fails.
 */
#include "platform/system_call.h"

#include <sys/stat.h>
#include <unistd.h>

namespace sudoku {

bool writeToDescriptor(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = retryInterrupted([&] { return ::write(fd, data, size); });
    // A result of 0 ends it too, or the loop could spin without progress.
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

long readSome(int fd, char* data, size_t size, std::optional<uint64_t> offset) {
  return retryInterrupted([&]() -> long {
    return offset ? ::pread(fd, data, size, static_cast<off_t>(*offset)) : ::read(fd, data, size);
  });
}

std::optional<uint64_t> regularFileOffset(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Moving by 0 from the current place only reports the offset.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<uint64_t>(at);
}

}  // namespace sudoku
