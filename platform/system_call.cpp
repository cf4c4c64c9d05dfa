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

}  // namespace sudoku
