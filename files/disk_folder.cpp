#include "files/disk_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/file_error.h"
#include "platform/system_call.h"

namespace sudoku {

namespace {

// Files of another user are told apart from the process's own.
const uid_t kEffectiveUser = ::geteuid();

bool othersFile(const struct stat& info) { return info.st_uid != kEffectiveUser; }

int renameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

constexpr DiskCalls kSystemCalls = {::rename, renameNoReplace, ::unlink, ::fsync, ::syncfs};

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{static_cast<uint64_t>(info.st_dev),
                      static_cast<uint64_t>(info.st_ino),
                      static_cast<unsigned>(info.st_mode),
                      static_cast<uint64_t>(info.st_nlink),
                      static_cast<uint64_t>(info.st_size),
                      static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
                      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                      static_cast<unsigned>(info.st_uid),
                      othersFile(info)};
}

class DiskFile : public File {
 public:
  DiskFile(int fd, std::string shownName, const DiskCalls& calls)
      : File(std::move(shownName)), fd_(fd), calls_(calls) {}
  ~DiskFile() override {
    if (fd_ < 0) return;
    closing_ = true;
    noteClosed();
    ::close(fd_);
  }

  // Set by the open once the file is known to be regular.
  void setIdentity(const struct stat& info) { identity_ = identityOf(info); }
  // As the open found it (looked up here after an exclusive create, which
  // needs no check); looked at again when the file is closed.
  std::optional<FileIdentity> identity() override {
    struct stat info;
    if ((closing_ || !identity_) && ::fstat(fd_, &info) == 0) identity_ = identityOf(info);
    return identity_;
  }
  std::optional<FileIdentity> currentIdentity() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return identityOf(info);
  }

  void setPermissions(unsigned permissions) override {
    if (retryInterrupted([&] { return ::fchmod(fd_, static_cast<mode_t>(permissions)); }) != 0)
      throw FileError::cannotWrite(name(), errno);
  }

  void truncate(uint64_t size) override {
    if (retryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(size)); }) != 0)
      throw FileError::cannotWrite(name(), errno);
  }

  void sync() override {
    if (retryInterrupted([&] { return calls_.fsync(fd_); }) != 0)
      throw FileError::cannotWrite(name(), errno);
  }

  uint64_t size() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) throw FileError::cannotRead(name(), errno);
    return static_cast<uint64_t>(info.st_size);
  }

  void close() override {
    if (fd_ < 0) return;
    closing_ = true;
    noteClosed();
    int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; the data went with write().
    if (::close(fd) != 0 && errno != EINTR) throw FileError::cannotWrite(name(), errno);
  }

 protected:
  IoResult readSome(uint64_t offset, char* data, size_t size) override {
    return result(::pread(fd_, data, size, static_cast<off_t>(offset)));
  }

  IoResult writeSome(const char* data, size_t size) override {
    return result(::write(fd_, data, size));
  }

  IoResult writeSomeAt(uint64_t offset, const char* data, size_t size) override {
    return result(::pwrite(fd_, data, size, static_cast<off_t>(offset)));
  }

 private:
  static IoResult result(ssize_t done) {
    if (done < 0) return IoResult{0, errno};
    return IoResult{static_cast<size_t>(done), 0};
  }

  int fd_;
  const DiskCalls& calls_;
  bool closing_ = false;
  std::optional<FileIdentity> identity_;
};

// Files read or updated are opened without waiting (a FIFO would wait for a
// writer forever) and must be regular files; the program's own are never
// reached through a link.
int flagsOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return O_RDONLY | O_NONBLOCK;
    case OpenMode::ReadOwn:
      return O_RDONLY | O_NONBLOCK | O_NOFOLLOW;
    case OpenMode::Create:
    case OpenMode::CreateTemporary:
      return O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW;
    case OpenMode::Append:
      return O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW;
    case OpenMode::Update:
      return O_RDWR | O_NONBLOCK | O_NOFOLLOW;
  }
  return O_RDONLY;
}

}  // namespace

const DiskCalls& systemDiskCalls() { return kSystemCalls; }

DiskFolder::DiskFolder(std::filesystem::path directory, bool guardShared, const DiskCalls& calls)
    : directory_(std::move(directory)), guardShared_(guardShared), calls_(&calls) {
  // As the path's own joining does it: no separator after an empty path or
  // one that already ends in a separator.
  prefix_ = directory_.string();
  if (!prefix_.empty() && prefix_.back() != '/') prefix_ += '/';
}

DiskFolder::FullPath::FullPath(const DiskFolder& folder, const std::string& name) {
  // A plain name needs no path arithmetic.
  if (name.empty() || name.front() == '/') {
    large_ = (folder.directory_ / name).string();
    text_ = large_.c_str();
    return;
  }
  const std::string& prefix = folder.prefix_;
  if (prefix.size() + name.size() < sizeof small_) {
    std::memcpy(small_, prefix.data(), prefix.size());
    std::memcpy(small_ + prefix.size(), name.data(), name.size());
    small_[prefix.size() + name.size()] = '\0';
    text_ = small_;
    return;
  }
  large_ = prefix + name;
  text_ = large_.c_str();
}

std::unique_ptr<File> DiskFolder::openFile(const std::string& name, OpenMode mode,
                                           const std::string& shownName) {
  const FullPath full = fullPath(name);
  const bool creating = mode == OpenMode::Create || mode == OpenMode::CreateTemporary;
  const bool writing = creating || mode == OpenMode::Append;
  const mode_t permissions = mode == OpenMode::CreateTemporary ? kTemporaryPermissions : 0666;
  if (creating) {
    // Most files written anew are new (a report, the control file's
    // temporary): made exclusively, the file is a fresh regular file of ours
    // and needs no check. Anything in the way takes the checks below. It is
    // made readable through the same handle (which its own creation allows
    // whatever its permissions), so that a version kept open can be looked
    // at again without an open.
    int fd = retryInterrupted([&] {
      return ::open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    });
    if (fd >= 0) return std::make_unique<DiskFile>(fd, shownName, *calls_);
  }
  int exclusive = 0;
  if (creating) {
    struct stat info;
    if (::lstat(full.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) throw FileError::notRegular(shownName, info.st_mode);
      // Removing the name breaks a hard link; truncating in place instead
      // would empty the file under its other names, or write into the file
      // of another user who put it there (a sticky folder keeps it from
      // being removed).
      if (retryInterrupted([&] { return calls_->unlink(full.c_str()); }) != 0) {
        if (othersFile(info)) throw FileError::othersFile(shownName, info.st_uid);
        if (info.st_nlink > 1) throw FileError::hardLink(shownName, info.st_nlink);
      } else {
        // The name is free: a file that someone puts there meanwhile is
        // not ours to write into.
        exclusive = O_EXCL;
      }
    }
  }
  const bool reading = mode == OpenMode::Read || mode == OpenMode::ReadOwn;
  // Where others can write the folder, a file of theirs is not read, and the
  // file checked is the one opened (a name that is no link is opened as such).
  const bool guarded = reading && name.find('/') == std::string::npos && refusesOthersFiles() &&
                       !followsOwnLink(full.c_str(), shownName);
  const int extra = exclusive | (guarded ? O_NOFOLLOW : 0);
  int fd = retryInterrupted(
      [&] { return ::open(full.c_str(), flagsOf(mode) | extra | O_CLOEXEC, permissions); });
  if (fd < 0) {
    int error = errno;
    struct stat info;
    // ELOOP for a link, ENXIO for a FIFO without a reader: say what is there.
    bool wrongKind = error == ELOOP || error == ENXIO || (writing && error == EISDIR);
    if (wrongKind && ::lstat(full.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      throw FileError::notRegular(shownName, info.st_mode);
    throw FileError::cannotOpen(shownName, error);
  }
  auto file = std::make_unique<DiskFile>(fd, shownName, *calls_);
  // Every file read or written must be a regular file, checked on the file
  // that was opened.
  struct stat info;
  int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0 && !(writing && error == EISDIR)) throw FileError::cannotOpen(shownName, error);
  if (!S_ISREG(info.st_mode)) throw FileError::notRegular(shownName, info.st_mode);
  // Checked on the file opened, before a byte is written.
  if ((!reading || guarded) && othersFile(info))
    throw FileError::othersFile(shownName, info.st_uid, reading);
  file->setIdentity(info);
  // O_NONBLOCK, which kept the open from waiting on a FIFO, does nothing on
  // a regular file: it stays.
  return file;
}

namespace {

// The error of a call refused on `full`: one that another user's file there
// explains (a sticky folder lets only its owner remove or replace it) names
// that user.
FileError refusal(const char* full, const std::string& name, int error) {
  struct stat info;
  if (error == EPERM && ::lstat(full, &info) == 0 && othersFile(info))
    return FileError::othersFile(name, info.st_uid);
  return FileError::cannotWrite(name, error);
}

// The same for a rename, refused for the file it moves or the one it replaces.
FileError renameRefusal(const DiskFolder::FullPath& source, const std::string& from,
                        const DiskFolder::FullPath& target, const std::string& to, int error) {
  struct stat info;
  if (error == EPERM && ::lstat(source.c_str(), &info) == 0 && othersFile(info))
    return FileError::othersFile(from, info.st_uid);
  return refusal(target.c_str(), to, error);
}

}  // namespace

bool DiskFolder::refusesOthersFiles() {
  if (!guardShared_) return false;
  if (!sharedFolder_) {
    const char* trust = std::getenv(kTrustOthersVariable);
    struct stat info;
    const std::string full = directory_.empty() ? "." : directory_.string();
    sharedFolder_ = !(trust != nullptr && *trust != '\0' && std::strcmp(trust, "0") != 0) &&
                    ::stat(full.c_str(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  }
  return *sharedFolder_;
}

bool DiskFolder::followsOwnLink(const char* full, const std::string& shownName) {
  // A link of the user's own may lead anywhere (a collection kept elsewhere);
  // one of another user's is refused.
  struct stat info;
  if (::lstat(full, &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  if (othersFile(info)) throw FileError::othersFile(shownName, info.st_uid, true, true);
  return true;
}

void DiskFolder::rename(const std::string& from, const std::string& to) {
  const FullPath source = fullPath(from);
  const FullPath target = fullPath(to);
  if (retryInterrupted([&] { return calls_->rename(source.c_str(), target.c_str()); }) != 0)
    throw renameRefusal(source, from, target, to, errno);
}

bool DiskFolder::link(const std::string& from, const std::string& to) {
  return isRegularFile(from) && ::link(fullPath(from).c_str(), fullPath(to).c_str()) == 0;
}

void DiskFolder::remove(const std::string& name) {
  const FullPath full = fullPath(name);
  // A retry after an unlink that was done before the signal came finds the
  // name gone, which is no error either.
  if (retryInterrupted([&] { return calls_->unlink(full.c_str()); }) != 0 && errno != ENOENT)
    throw refusal(full.c_str(), name, errno);
}

bool DiskFolder::exists(const std::string& name) {
  struct stat info;
  return ::stat(fullPath(name).c_str(), &info) == 0;
}

bool DiskFolder::isRegularFile(const std::string& name) {
  struct stat info;
  return ::lstat(fullPath(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int DiskFolder::writeRefusal(const std::string& name) {
  const FullPath full = fullPath(name);
  struct stat info;
  if (::stat(full.c_str(), &info) != 0) throw FileError::cannotOpen(name, errno);
  if (::access(full.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) return errno;
  return 0;
}

std::optional<FileIdentity> DiskFolder::identity(const std::string& name) {
  struct stat info;
  if (::lstat(fullPath(name).c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::optional<unsigned> DiskFolder::permissions(const std::string& name) {
  struct stat info;
  if (::stat(fullPath(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 07777);
}

bool DiskFolder::renameIfFree(const std::string& from, const std::string& to) {
  const FullPath source = fullPath(from);
  const FullPath target = fullPath(to);
  if (retryInterrupted([&] { return calls_->renameNoReplace(source.c_str(), target.c_str()); }) ==
      0)
    return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throw renameRefusal(source, from, target, to, errno);
  // A file system without the no-replace rename: look first.
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) return false;
  rename(from, to);
  return true;
}

bool DiskFolder::holds(const std::string& name, const std::filesystem::path& other) const {
  struct stat mine, theirs;
  return ::stat(fullPath(name).c_str(), &mine) == 0 && ::stat(other.c_str(), &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

FolderLock DiskFolder::lock() { return FolderLock(directory_.string()); }

FileStamp DiskFolder::stamp(const std::string& name) {
  struct stat info;
  if (::stat(fullPath(name).c_str(), &info) != 0) throw FileError::cannotOpen(name, errno);
  return stampOf(identityOf(info));
}

FileStamp DiskFolder::stampOf(const FileIdentity& what) const {
  return FileStamp{what.size, what.modifiedNanoseconds, what.device << 48 ^ what.inode};
}

void DiskFolder::syncAll() {
  const std::string full = directory_.empty() ? "." : directory_.string();
  int fd =
      retryInterrupted([&] { return ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) throw FileError::cannotWrite(full, errno);
  int error = 0;
  if (retryInterrupted([&] { return calls_->syncfs(fd); }) != 0 ||
      retryInterrupted([&] { return calls_->fsync(fd); }) != 0)
    error = errno;
  ::close(fd);
  if (error != 0) throw FileError::cannotWrite(full, error);
}

bool DiskFolder::slowCloses() {
  const std::string full = directory_.empty() ? "." : directory_.string();
  struct statfs info;
  if (::statfs(full.c_str(), &info) != 0) return true;
  constexpr decltype(info.f_type) kTmpfs = 0x01021994, kRamfs = 0x858458f6;
  return info.f_type != kTmpfs && info.f_type != kRamfs;
}

std::optional<Folder::Space> DiskFolder::space() {
  const std::string full = directory_.empty() ? "." : directory_.string();
  struct statvfs info;
  if (::statvfs(full.c_str(), &info) != 0) return std::nullopt;
  return Space{static_cast<uint64_t>(info.f_bavail) * info.f_frsize,
               static_cast<uint64_t>(info.f_blocks) * info.f_frsize};
}

}  // namespace sudoku
