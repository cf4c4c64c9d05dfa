// The one retry of system calls interrupted by a signal (EINTR).
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace sudoku {

/// Calls `call` again for as long as it fails with EINTR; returns its result.
/// `call` returns a negative value and sets errno on failure, as system calls do.
template <typename Call>
auto retryInterrupted(Call call) {
  while (true) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

/// Writes `size` bytes to the open descriptor `fd`, retrying interrupted and
/// short writes; false when the descriptor takes no more. Safe to call from a
/// signal handler. For standard streams; files of the folder go through Folder.
bool writeToDescriptor(int fd, const char* data, size_t size);

/// Appends everything `fd` gives until its end (a pipe or a file) to `into`;
/// false, with errno set, when a read fails. For standard input.
bool readToEnd(int fd, std::string& into);

}  // namespace sudoku
