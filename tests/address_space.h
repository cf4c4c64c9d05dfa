// Caps the address space of the calling process (a forked test child) near
// what it uses now, so that a further thread's stack no longer fits.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace sudoku::testing {

/// Sets RLIMIT_AS to the pages in use now plus `extra` bytes; false when the
/// use cannot be read or the limit not set.
inline bool capAddressSpaceNearUse(size_t extra) {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages <= 0) return false;
  const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + extra;
  struct rlimit limit = {room, room};
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace sudoku::testing
