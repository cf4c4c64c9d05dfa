// DiskFolder: the Folder of a directory on disk, through POSIX calls.
//
// Files written anew are removed and created afresh (cheaper than truncating
// on ext4). Nothing is ever written through a symbolic link or into a FIFO,
// a device or a directory: such a thing in place of a file is refused with an
// error that names it, and nothing is ever written into a file that another
// user owns. In a folder that others can write (group- or world-writable), a
// file of the folder that another user owns, or a symbolic link of theirs, is
// not read either, unless the environment variable SUDOKU_BATCH_TRUST_OTHERS
// allows it: such a user could put in a control file or a link that leads
// the batch to a private file. Reads use pread, so one open file serves reads
// at any offset.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "files/files.h"

namespace sudoku {

/// The calls of a DiskFolder that change names or put data on stable
/// storage, as the system gives them. A test puts its own in their place to
/// make them fail at exact calls, as a network or FUSE file system may (EINTR
/// when a signal comes, EIO); each returns -1 with errno set on failure. The
/// table must outlive the folder and its files.
struct DiskCalls {
  int (*rename)(const char* from, const char* to);
  int (*renameNoReplace)(const char* from, const char* to);  ///< renameat2 RENAME_NOREPLACE
  int (*unlink)(const char* path);
  int (*fsync)(int fd);
  int (*syncfs)(int fd);
};

/// The system's own calls.
const DiskCalls& systemDiskCalls();

class DiskFolder : public Folder {
 public:
  /// With `guardShared` false, files of other users are read even where
  /// others can write the folder: for a file the user named on the command
  /// line.
  explicit DiskFolder(std::filesystem::path directory = ".", bool guardShared = true,
                      const DiskCalls& calls = systemDiskCalls());

  /// True when the file at `path` (anywhere, links followed) is the file
  /// `name` of this folder.
  bool holds(const std::string& name, const std::filesystem::path& path) const;

  /// The directory it was made for.
  const std::filesystem::path& directory() const { return directory_; }

  /// Full path of `name` inside the folder, for a system call: held in the
  /// object itself when short, so that the usual file call takes no memory.
  class FullPath {
   public:
    FullPath(const DiskFolder& folder, const std::string& name);
    FullPath(const FullPath&) = delete;
    FullPath& operator=(const FullPath&) = delete;
    const char* c_str() const { return text_; }

   private:
    char small_[256];
    std::string large_;
    const char* text_;
  };
  FullPath fullPath(const std::string& name) const { return FullPath(*this, name); }
  /// The same as a string.
  std::string path(const std::string& name) const { return fullPath(name).c_str(); }

  void rename(const std::string& from, const std::string& to) override;
  bool link(const std::string& from, const std::string& to) override;
  void remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  bool isRegularFile(const std::string& name) override;
  FileStamp stamp(const std::string& name) override;
  FileStamp stampOf(const FileIdentity& what) const override;
  int writeRefusal(const std::string& name) override;
  std::optional<FileIdentity> identity(const std::string& name) override;
  std::optional<unsigned> permissions(const std::string& name) override;
  bool renameIfFree(const std::string& from, const std::string& to) override;
  FolderLock lock() override;
  /// syncfs of the folder's file system, then the folder itself.
  void syncAll() override;
  /// True unless the folder lies in memory (tmpfs, ramfs).
  bool slowCloses() override;
  std::optional<Space> space() override;

 protected:
  // Every open of the program passes here: the place for checks on what a
  // name may be (not a link, a regular file) before anything is written.
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override;

 private:
  // True when reads must refuse files of other users here (looked up once).
  bool refusesOthersFiles();
  // True when `full` is a symbolic link of the user's own, which is
  // followed; a link of another user's is refused.
  bool followsOwnLink(const char* full, const std::string& shownName);

  std::filesystem::path directory_;
  bool guardShared_;
  const DiskCalls* calls_;
  std::optional<bool> sharedFolder_;
  std::string prefix_;  // the directory with the separator that joins a name to it
};

}  // namespace sudoku
