// Folder: every file operation of the program, behind one narrow interface.
//
// The batch works in one folder and names its files by plain names. All it
// does with them goes through a Folder: opening a file (files/file.h) to read,
// to write anew, to append or to rewrite in place; replacing a file whole;
// renaming, linking, removing; asking whether a file exists, what kind it is,
// and its size, time and identity; locking it against a second batch. Two
// implementations exist: DiskFolder (files/disk_folder.h), the one the
// program runs on; MemoryFolder (files/memory_folder.h), for tests, with
// fault injection. A Folder is also the FileSink (files/file_sink.h) of
// its files: the writes that solving a puzzle makes. What the batch decides
// about files stays with the batch: which user files it may change, what a
// stop by signal removes (files/stop_cleanup.h).
//
// Rules every implementation keeps:
// - Every failure throws FileError naming the file (by the name the caller
//   used, or the name given to open() for messages) and the reason.
// - A file opened to write anew loses its old content; files open elsewhere
//   keep the version they opened (the name gets a fresh file, as after an
//   unlink and create).
// - replace() leaves, after any interruption, either the old or the new
//   version of the file, never a mixture.
// - A Folder and its Files are used from one thread at a time.
//
// The few system calls behind these (open, read, write, rename, ...) sit in
// the implementations; nothing above files/ makes a file system call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/field_reader.h"
#include "files/file.h"
#include "files/file_sink.h"
#include "files/folder_lock.h"

namespace sudoku {

/// Suffix of the temporary file that replace() writes beside a file and
/// renames over it; copies through a temporary use the same rule.
constexpr const char* kTemporarySuffix = ".tmp";

/// The permission bit that marks a temporary made by OpenMode::CreateTemporary
/// (S_ISVTX, which means nothing on a regular file), and the permissions it
/// is made with.
constexpr unsigned kTemporaryMark = 01000;
constexpr unsigned kTemporaryPermissions = kTemporaryMark | 0600;

/// Size, modification time and identity of a file, to notice that it has
/// changed or that another file took its name.
struct FileStamp {
  uint64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  uint64_t identity = 0;  ///< device and inode (0 where there is none)
  bool operator==(const FileStamp&) const = default;
};

/// How Folder::open opens a file.
enum class OpenMode {
  /// An existing regular file, for reading; anything else in its place (a
  /// directory, a FIFO, a device) is refused at once, never waited on.
  Read,
  /// As Read, for one of the program's own files: a symbolic link in its
  /// place is refused too.
  ReadOwn,
  /// Written anew from empty; created when missing.
  Create,
  /// As Create, for a temporary of the program's own that is renamed over a
  /// file or removed: made private and marked with the sticky bit
  /// (kTemporaryMark) from its creation on, so that a later start tells a
  /// temporary that a killed run left from a user's file of the same name.
  CreateTemporary,
  /// Every write goes to the end; created when missing.
  Append,
  /// One of the program's own existing regular files, read and written in
  /// place (writeAt, truncate); never through a link.
  Update,
};

class Folder : public FileSink {
 public:
  /// Opens `name` in `mode`; errors name it as `shownName` (default: `name`).
  /// A file this folder created (OpenMode::Create) and opens again as its own
  /// (ReadOwn, Update) must still be that file: one that took its name
  /// meanwhile is refused. A file with more than one name is never appended
  /// to or changed in place, since the change would reach its other names.
  std::unique_ptr<File> open(const std::string& name, OpenMode mode,
                             const std::string& shownName = {});
  /// The sink's writes: open() with OpenMode::Create and OpenMode::Append,
  /// except that a file the sink writes anew (a report: a batch writes
  /// millions, and never opens one again as its own) is not remembered, so
  /// that what the folder keeps stays bounded whatever the batch's size.
  std::unique_ptr<File> openNew(const std::string& name) final;
  /// How many files the folder remembers as created by itself.
  size_t filesRemembered() const { return created_.size(); }
  std::unique_ptr<File> openAppending(const std::string& name) final {
    return open(name, OpenMode::Append);
  }
  /// Replaces `name` by `content` so that any interruption leaves either the
  /// old or the new version: the temporary temporaryName(name) is written,
  /// flushed to disk when `flush` is set, and renamed over `name`. Without
  /// the flush a file system like ext4 still writes the data before the
  /// rename takes effect, which is enough for a small file rewritten often.
  /// Failures name `name`, the file the user knows.
  /// Returns the stamp of the new version as it was written, taken before the
  /// rename, so that a change made to `name` after it shows.
  FileStamp replace(const std::string& name, std::string_view content, bool flush = true);
  /// As replace(), keeping the new version open in `kept`: the version it
  /// replaces next time is then not freed by that rename, only by the close
  /// of its File, which the caller may make elsewhere (see FileWorkBehind).
  FileStamp replaceKeepingOpen(const std::string& name, std::string_view content,
                               std::unique_ptr<File>& kept);
  /// A new version of a file written beside it, as replace() writes it, and
  /// not yet put in place: so that two files can be replaced with every step
  /// that can fail made before the first rename.
  struct NewVersion {
    std::string name;            ///< the file it replaces
    std::unique_ptr<File> file;  ///< still open when written to be kept open
    FileStamp stamp;             ///< as written
  };
  /// The first half of replace(): writes and closes (unless `keepOpen`) the
  /// temporary of `name`, which a failure removes.
  NewVersion writeNewVersion(const std::string& name, std::string_view content, bool flush,
                             bool keepOpen);
  /// The second half: renames `version` over its file and returns its stamp;
  /// a version kept open goes to `kept`. A failure removes the temporary.
  FileStamp putInPlace(NewVersion& version, std::unique_ptr<File>* kept = nullptr);
  /// Removes the temporary of a version that is not to be put in place; a
  /// failure is not reported (a stray temporary is rewritten next time).
  void discard(NewVersion& version);
  /// Renames `from` over `to` in one step; errors name `to`.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  /// Gives the regular file `from` the second name `to`, which must not
  /// exist. False, with nothing changed, when `from` is not a regular file or
  /// this folder has no hard links: the caller copies instead.
  virtual bool link(const std::string& from, const std::string& to) = 0;
  /// Removes `name`; a file that is already missing is not an error.
  virtual void remove(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;
  /// True when `name` itself is a regular file: not missing, not a symbolic
  /// link, directory or device.
  virtual bool isRegularFile(const std::string& name) = 0;
  virtual FileStamp stamp(const std::string& name) = 0;
  /// The stamp that stamp() gives for a file of identity `what`.
  virtual FileStamp stampOf(const FileIdentity& what) const = 0;
  /// Whether this process may write `name` (a link is followed), as the
  /// system answers: 0, or the errno value of its refusal (EACCES, EROFS); a
  /// folder without permissions refuses nothing. Throws FileError when `name`
  /// is missing.
  virtual int writeRefusal(const std::string& name) = 0;
  /// The identity of `name` itself (a link is not followed); std::nullopt
  /// when it is missing.
  virtual std::optional<FileIdentity> identity(const std::string& name) = 0;
  /// The permission bits of the file `name` leads to (a link is followed);
  /// std::nullopt when it is missing or files here have no permissions.
  virtual std::optional<unsigned> permissions(const std::string& name) {
    (void)name;
    return std::nullopt;
  }
  /// Renames `from` to `to` only when `to` does not exist; false, with
  /// nothing changed, when it does.
  virtual bool renameIfFree(const std::string& from, const std::string& to) = 0;
  /// Locks the folder against a second batch for as long as the lock lives
  /// (see FolderLock); a folder that cannot be locked gives an empty lock.
  virtual FolderLock lock() = 0;
  /// Puts the data of every file of the folder and the folder's names on
  /// stable storage (on disk: of its whole file system, the one way to reach
  /// thousands of small files at once). May be called from another thread
  /// while the folder is in use. Throws FileError when the device failed.
  virtual void syncAll() {}
  /// True when the last close of a file that lost its name may wait for the
  /// device (a disk that discards freed blocks at once), so that such closes
  /// are better made off the cycle's path (see FileWorkBehind).
  virtual bool slowCloses() { return false; }
  /// The room of the folder's file system: bytes still free for this user
  /// and its whole size; nothing where it is not known.
  struct Space {
    uint64_t free = 0;
    uint64_t size = 0;
  };
  virtual std::optional<Space> space() { return std::nullopt; }

  // Conveniences built on the calls above.
  /// Throws FileError when `name` is there and is not a regular file (a
  /// symbolic link, a FIFO, a device, a directory) or belongs to another
  /// user: a file the batch is about to write, checked before anything is
  /// written. Errors name it as `shownName` when one is given.
  void checkPlainOrMissing(const std::string& name, const std::string& shownName = "");
  /// True when both names are there and are the same file.
  bool sameFile(const std::string& first, const std::string& second);
  /// A field reader over `name`.
  FieldReader openForReading(const std::string& name);
  /// A field reader over the program's own file `name` (OpenMode::ReadOwn).
  FieldReader openOwnForReading(const std::string& name);
  /// The whole content of `name`, opened in `mode` (Read or ReadOwn); errors
  /// name it as `shownName` (default: `name`).
  std::string readAll(const std::string& name, const std::string& shownName = {},
                      OpenMode mode = OpenMode::Read);
  /// The last `count` bytes of the program's own file `name` (all of it when
  /// it is shorter) and, in `size`, the size of the whole file.
  std::string readTail(const std::string& name, size_t count, uint64_t& size);
  /// Cuts the program's own file `name` down to its first `size` bytes.
  void truncate(const std::string& name, uint64_t size);

  /// temporaryName of replace() and of the copies that finish by a rename.
  static std::string temporaryName(const std::string& name) { return name + kTemporarySuffix; }

 protected:
  virtual std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                         const std::string& shownName) = 0;
  /// Forgets what this folder created under `name`: for a file put there
  /// from outside the program's run.
  void forget(const std::string& name) { created_.erase(name); }

 private:
  std::unique_ptr<File> openChecked(const std::string& name, OpenMode mode,
                                    const std::string& shownName, bool remember);
  // The files this folder created, by name, to know them again.
  std::map<std::string, std::shared_ptr<CreatedFile>> created_;
};

}  // namespace sudoku
