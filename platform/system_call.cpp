#include "platform/system_call.h"

#include <unistd.h>

namespace sudoku {

bool writeToDescriptor(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = retryInterrupted([&] { return ::write(fd, data, size); });
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

bool readToEnd(int fd, std::string& into) {
  constexpr size_t kChunk = 1 << 16;
  while (true) {
    size_t had = into.size();
    into.resize(had + kChunk);
    ssize_t got = retryInterrupted([&] { return ::read(fd, into.data() + had, kChunk); });
    into.resize(had + static_cast<size_t>(got > 0 ? got : 0));
    if (got == 0) return true;
    if (got < 0) return false;
  }
}

}  // namespace sudoku
