// The one retry of system calls interrupted by a signal (EINTR).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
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

/// One read of up to `size` bytes from `fd` where it stands, or at `offset`
/// when given: the bytes read, 0 at the end, or -1 with errno set. For
/// standard input.
long readSome(int fd, char* data, size_t size, std::optional<uint64_t> offset = std::nullopt);

/// Where `fd` stands when it is a regular file, which can be read again from
/// there; std::nullopt for a pipe, a terminal, a socket.
std::optional<uint64_t> regularFileOffset(int fd);

}  // namespace sudoku
