/*
 * Compares, copies and replaces files of the batch folder so that a reader of the target name
 * finds either the old content or the complete new one. New content is built under a temporary
 * name, forced to storage where it was written, and then renamed over the target. Descriptor owns
 * the open file on these paths, and failures leave as FileError carrying the name without its
 * folder.
 */
#include "batch/collection_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "board/file_names.h"
#include "platform/file_error.h"

namespace sudoku {

namespace {

constexpr size_t kChunk = 1 << 16;

// Owns one open file. A failed open throws from the constructor, so an object that exists holds a
// valid descriptor until syncAndClose gives it up.
class Descriptor {
 public:
  Descriptor(const std::string& path, int flags, const std::string& name) : name_(name) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0) throw FileError::cannotOpen(name, errno);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads up to `size` bytes, fewer only at the end of the file.
  size_t readSome(char* data, size_t size) {
    // read may return less than asked before the end, so the loop goes on until the buffer is full
    // or read gives 0. sameFileContent relies on this to compare equal stretches of both files.
    size_t done = 0;
    while (done < size) {
      ssize_t got = ::read(fd_, data + done, size - done);
      // A signal that interrupts the read before any byte arrived is not an error.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw FileError::cannotRead(name_, errno);
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  // The qualifier is needed: inside the class the member's name hides the free function.
  void writeAll(const char* data, size_t size) { sudoku::writeAll(fd_, data, size, name_); }

  void syncAndClose() {
    if (::fsync(fd_) != 0) throw FileError::cannotWrite(name_, errno);
    int fd = fd_;
    // Cleared before closing, so that the destructor does not close the same number again if the
    // next line throws.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw FileError::cannotWrite(name_, errno);
  }

  uint64_t size() const {
    struct stat info;
    if (::fstat(fd_, &info) != 0) throw FileError::cannotRead(name_, errno);
    return static_cast<uint64_t>(info.st_size);
  }

 private:
  int fd_ = -1;
  std::string name_;
};

void renameOver(const Folder& folder, const std::string& from, const std::string& to) {
  if (::rename(folder.path(from).c_str(), folder.path(to).c_str()) != 0) {
    throw FileError::cannotWrite(to, errno);
  }
}

}  // namespace

bool sameFileContent(const Folder& folder, const std::string& first, const std::string& second) {
  Descriptor a(folder.path(first), O_RDONLY, first);
  Descriptor b(folder.path(second), O_RDONLY, second);
  // Unequal sizes settle the answer without reading any content.
  if (a.size() != b.size()) return false;
  std::vector<char> left(kChunk), right(kChunk);
  while (true) {
    size_t gotLeft = a.readSome(left.data(), kChunk);
    size_t gotRight = b.readSome(right.data(), kChunk);
    if (gotLeft != gotRight || std::memcmp(left.data(), right.data(), gotLeft) != 0) return false;
    // A short chunk is the end of both files. With two equal files of exactly 65536 bytes the
    // first round is full, and the second reads 0 bytes from each and ends here.
    if (gotLeft < kChunk) return true;
  }
}

void commitTemporary(const Folder& folder, const std::string& temporary, const std::string& name) {
  // Opened only to sync what was written through another descriptor. The sync comes before the
  // rename, since otherwise a crash could leave `name` pointing at data that never reached the
  // disk.
  Descriptor file(folder.path(temporary), O_RDONLY, temporary);
  file.syncAndClose();
  renameOver(folder, temporary, name);
}

void copyFileDurably(const Folder& folder, const std::string& from, const std::string& to) {
  std::string temporary = temporaryFileName(to);
  try {
    Descriptor source(folder.path(from), O_RDONLY, from);
    Descriptor target(folder.path(temporary), O_WRONLY | O_CREAT | O_TRUNC, temporary);
    std::vector<char> chunk(kChunk);
    while (size_t got = source.readSome(chunk.data(), kChunk)) target.writeAll(chunk.data(), got);
    target.syncAndClose();
    renameOver(folder, temporary, to);
  } catch (...) {
    // Both descriptors are closed by now, as they belong to the try block. `to` still has its
    // earlier content, because the rename is the last step that can fail.
    folder.remove(temporary);
    throw;
  }
}

// Gives the present content of `from` the second name `to`, by a hard link where possible, which
// copies no data. Both names then share one file, so `from` must later be replaced by a rename;
// writing into it in place would change the kept version too.
void keepEarlierVersion(const Folder& folder, const std::string& from, const std::string& to) {
  struct stat info;
  std::string temporary = temporaryFileName(to);
  // lstat does not follow a symbolic link, so a linked collection takes the copying path below and
  // its content is kept, not the link.
  if (::lstat(folder.path(from).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // link refuses a name that exists, so a leftover temporary would force the slower copy.
    folder.remove(temporary);
    if (::link(folder.path(from).c_str(), folder.path(temporary).c_str()) == 0) {
      try {
        renameOver(folder, temporary, to);
        return;
      } catch (const FileError&) {
        folder.remove(temporary);
        throw;
      }
    }
  }
  // File systems without hard links, or a collection that is not a plain file.
  copyFileDurably(folder, from, to);
}

}  // namespace sudoku
