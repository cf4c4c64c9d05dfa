// fs_shutdown: shuts a mounted ext4 or XFS file system down at once, as a
// power cut leaves it: nothing written after this reaches the disk, and the
// next mount finds what the journal held.
//
//     fs_shutdown MOUNT_POINT log|nolog [NEIGHBOUR_FILE]
//
// "log" writes the journal out first (the kernel's LOGFLUSH), "nolog" drops
// what it holds (NOLOGFLUSH). With NEIGHBOUR_FILE (on the same file system),
// another program's work comes just before the cut: a line appended to that
// file and fsync'd, which commits the journal with whatever a batch beside it
// has changed by then. Exit status 0 when the file system is down, 2 with a
// message otherwise.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The two file systems' shutdown requests share one number and their flags
// (include/uapi of each); not every distribution ships the headers.
constexpr unsigned long kShutdownRequest = _IOR('X', 125, uint32_t);
constexpr uint32_t kFlushLog = 0x1;
constexpr uint32_t kDropLog = 0x2;

constexpr long kExt4Magic = 0xEF53;
constexpr long kXfsMagic = 0x58465342;

int fail(const std::string& what) {
  std::fprintf(stderr, "fs_shutdown: %s: %s\n", what.c_str(), std::strerror(errno));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 ||
      (std::strcmp(argv[2], "log") != 0 && std::strcmp(argv[2], "nolog") != 0)) {
    std::fprintf(stderr, "usage: fs_shutdown MOUNT_POINT log|nolog [NEIGHBOUR_FILE]\n");
    return 2;
  }
  const int mount = ::open(argv[1], O_RDONLY | O_DIRECTORY);
  if (mount < 0) return fail(argv[1]);
  struct statfs info;
  if (::fstatfs(mount, &info) != 0) return fail(argv[1]);
  if (info.f_type != kExt4Magic && info.f_type != kXfsMagic) {
    errno = EOPNOTSUPP;
    return fail(std::string(argv[1]) + " is neither ext4 nor XFS");
  }
  if (argc == 4) {
    const int neighbour = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0644);
    const char line[] = "another program's record\n";
    if (neighbour < 0 || ::write(neighbour, line, sizeof line - 1) != sizeof line - 1 ||
        ::fsync(neighbour) != 0)
      return fail(argv[3]);
    ::close(neighbour);
  }
  uint32_t flags = std::strcmp(argv[2], "log") == 0 ? kFlushLog : kDropLog;
  if (::ioctl(mount, kShutdownRequest, &flags) != 0)
    return fail("shutdown of " + std::string(argv[1]));
  return 0;
}
