/*
 * Reads and writes the files of one directory through POSIX calls and reports failures as
 * FileError under the plain name. Text collects in a TextWriter and goes through writeAll to its
 * descriptor, or, in a recording folder, becomes one FileLog entry that replayInto later writes
 * through another folder. The writer owns its descriptor; fd_ at -1 with log_ null means there is
 * nothing left to finish. Callers need close() to learn of a failed write, because the destructor
 * swallows it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"

namespace sudoku {

namespace {

constexpr size_t kFlushSize = 1 << 16;

int openOrThrow(const std::string& path, int flags, const std::string& name) {
  // The mode 0666 counts only when O_CREAT makes a new file, and the umask narrows it.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError::cannotOpen(name, errno);
  return fd;
}

}  // namespace

void writeAll(int fd, const char* data, size_t size, const std::string& name) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) throw FileError::cannotWrite(name, errno);
    // A short write is no error: if 4 of 10 bytes were taken, the next round offers the remaining
    // 6.
    data += done;
    size -= static_cast<size_t>(done);
  }
}

TextWriter::TextWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

TextWriter::TextWriter(FileLog& log, bool append, std::string name)
    : fd_(-1), name_(std::move(name)), log_(&log), append_(append) {}

TextWriter::TextWriter(TextWriter&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      log_(other.log_),
      append_(other.append_) {
  // The source is disarmed, or its destructor would close the same descriptor or record a second
  // entry.
  other.fd_ = -1;
  other.log_ = nullptr;
}

void TextWriter::record() {
  log_->entries.push_back({append_, std::move(name_), std::move(buffer_)});
  log_ = nullptr;
}

TextWriter::~TextWriter() {
  if (log_ != nullptr) record();
  if (fd_ >= 0) {
    try {
      flush();
    } catch (const FileError&) {
      // Only reached while another error unwinds; that one is reported.
    }
    ::close(fd_);
  }
}

TextWriter& TextWriter::write(std::string_view text) {
  buffer_.append(text);
  // A recording writer has no descriptor to flush to, so its text stays whole, however long, and
  // becomes a single entry.
  if (buffer_.size() >= kFlushSize && log_ == nullptr) flush();
  return *this;
}

TextWriter& TextWriter::writeLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kFlushSize && log_ == nullptr) flush();
  return *this;
}

void TextWriter::flush() {
  if (buffer_.empty()) return;
  std::string pending;
  // The buffer is emptied before writing, so that after a failure the destructor's flush does not
  // send the same bytes again.
  pending.swap(buffer_);
  writeAll(fd_, pending.data(), pending.size(), name_);
}

void TextWriter::close() {
  if (log_ != nullptr) record();
  if (fd_ < 0) return;
  flush();
  int fd = fd_;
  // Given up before the call: after a failed close the destructor must not close this number
  // again, as another file may have it by then.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw FileError::cannotWrite(name_, errno);
}

std::string Folder::path(const std::string& name) const { return (directory_ / name).string(); }

FieldReader Folder::openForReading(const std::string& name) const {
  return FieldReader(path(name), name);
}

void FileLog::replayInto(const Folder& folder) const {
  for (const Entry& entry : entries) {
    TextWriter writer = entry.append ? folder.append(entry.name) : folder.create(entry.name);
    writer.write(entry.content);
    writer.close();
  }
}

TextWriter Folder::create(const std::string& name) const {
  if (log_ != nullptr) return TextWriter(*log_, false, name);
  std::string full = path(name);
  struct stat info;
  // lstat looks at a link itself, not its target, so a link is kept and the open below writes
  // through it.
  if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(full.c_str());
  return TextWriter(openOrThrow(full, O_WRONLY | O_CREAT | O_TRUNC, name), name);
}

TextWriter Folder::append(const std::string& name) const {
  if (log_ != nullptr) return TextWriter(*log_, true, name);
  return TextWriter(openOrThrow(path(name), O_WRONLY | O_CREAT | O_APPEND, name), name);
}

void Folder::replace(const std::string& name, std::string_view content, bool flush) const {
  std::string full = path(name);
  std::string temporary = full + kTemporarySuffix;
  // Failures name the file being replaced: that is the one the user knows.
  int fd = openOrThrow(temporary, O_WRONLY | O_CREAT | O_TRUNC, name);
  try {
    writeAll(fd, content.data(), content.size(), name);
    // The data must be on disk before the rename makes it visible under the real name.
    if (flush && ::fsync(fd) != 0) throw FileError::cannotWrite(name, errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // Saved first, because unlink may overwrite errno.
    int error = errno;
    ::unlink(temporary.c_str());
    throw FileError::cannotWrite(name, error);
  }
  // The temporary lies in the same directory because rename cannot cross file systems. If the name
  // is a link, the link itself is replaced, not its target.
  if (::rename(temporary.c_str(), full.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    throw FileError::cannotWrite(name, error);
  }
}

namespace {
// Opens a file of the folder to read or cut it, never through a link and
// never waiting on a FIFO; anything but a regular file is refused.
int openRegular(const std::string& full, int flags, const std::string& name) {
  // With O_NONBLOCK a FIFO opens at once for reading and fails at once for writing when it has no
  // reader. The type is then checked on the descriptor, so the file tested is the file used.
  int fd = openOrThrow(full, flags | O_NOFOLLOW | O_NONBLOCK, name);
  struct stat info;
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (error != 0) throw FileError::cannotRead(name, error);
    throw FileError::notRegular(name, info.st_mode);
  }
  return fd;
}
}  // namespace

std::string Folder::readTail(const std::string& name, size_t count, uint64_t& size) const {
  int fd = openRegular(path(name), O_RDONLY, name);
  struct stat info;
  ::fstat(fd, &info);
  size = static_cast<uint64_t>(info.st_size);
  // With size 100 and count 30, reading starts at 70; with size 20 it starts at 0. Comparing first
  // keeps the unsigned subtraction from wrapping.
  uint64_t start = size > count ? size - count : 0;
  std::string tail(static_cast<size_t>(size - start), '\0');
  size_t done = 0;
  while (done < tail.size()) {
    ssize_t got =
        ::pread(fd, tail.data() + done, tail.size() - done, static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file before the tail is full means the file shrank after fstat; no errno exists for
      // that, so EIO stands in.
      int error = got < 0 ? errno : EIO;
      ::close(fd);
      throw FileError::cannotRead(name, error);
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return tail;
}

void Folder::truncate(const std::string& name, uint64_t size) const {
  int fd = openRegular(path(name), O_WRONLY, name);
  int error = ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0;
  ::close(fd);
  if (error != 0) throw FileError::cannotWrite(name, error);
}

void Folder::checkWritable(const std::string& name) const {
  std::string full = path(name);
  struct stat info;
  if (::stat(full.c_str(), &info) != 0) throw FileError::cannotOpen(name, errno);
  // The mode bits are tested apart from access(), which lets root write even a file of mode 0444.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw FileError::cannotWrite(name, EACCES);
  }
  // Other reasons for access() to fail are not reported here.
  if (::access(full.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) {
    throw FileError::cannotWrite(name, errno);
  }
}

void Folder::remove(const std::string& name) const {
  std::string full = path(name);
  if (::unlink(full.c_str()) != 0 && errno != ENOENT) throw FileError::cannotWrite(name, errno);
}

bool Folder::exists(const std::string& name) const {
  struct stat info;
  // stat follows links, so a link whose target is missing counts as not existing, as does any
  // other failure of stat.
  return ::stat(path(name).c_str(), &info) == 0;
}

std::string Folder::readAll(const std::string& name) const {
  int fd = openOrThrow(path(name), O_RDONLY, name);
  std::string content;
  char chunk[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      throw FileError::cannotRead(name, error);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

FileStamp Folder::stamp(const std::string& name) const {
  struct stat info;
  if (::stat(path(name).c_str(), &info) != 0) throw FileError::cannotOpen(name, errno);
  return FileStamp{static_cast<uint64_t>(info.st_size),
                   static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace sudoku
