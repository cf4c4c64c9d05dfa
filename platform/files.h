// Files of the batch folder, by the plain names the batch uses.
//
// Every failure throws FileError naming the file. Files written anew are
// removed and created afresh when they are regular files (cheaper than
// truncating on ext4); anything else, a link to a device for example, is
// opened and truncated. Files that must survive any interruption whole are
// replaced through a temporary file that is flushed and renamed over them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_reader.h"
#include "platform/folder_lock.h"

namespace sudoku {

/// Writes all `size` bytes to the open file `fd`, retrying short writes;
/// throws FileError naming `name` on failure.
void writeAll(int fd, const char* data, size_t size, const std::string& name);

class Folder;

/// The files a recording folder was given to write, in order, so that
/// another thread can put them into the real folder later, each as it would
/// have been written there.
struct FileLog {
  struct Entry {
    bool append = false;  ///< appended to the file, else written anew
    std::string name;
    std::string content;
  };
  std::vector<Entry> entries;

  /// Writes every entry to `folder` in order: create or append, then close.
  void replayInto(const Folder& folder) const;
};

/// Collects text and writes it to one file; lines end in CR LF. Data is
/// flushed in large blocks and at close(), which reports every failure.
class TextWriter {
 public:
  TextWriter(int fd, std::string name);
  /// A writer whose text goes to `log` at close() (or destruction).
  TextWriter(FileLog& log, bool append, std::string name);
  TextWriter(TextWriter&& other) noexcept;
  TextWriter& operator=(TextWriter&&) = delete;
  ~TextWriter();

  TextWriter& write(std::string_view text);
  /// `text` followed by CR LF.
  TextWriter& writeLine(std::string_view text = {});
  /// Writes what is buffered and closes the file; throws FileError on failure.
  void close();

 private:
  void flush();
  void record();
  int fd_;
  std::string name_;
  std::string buffer_;
  FileLog* log_ = nullptr;
  bool append_ = false;
};

/// Suffix of the temporary file that replace() writes beside a file and
/// renames over it; copies through a temporary use the same rule.
constexpr const char* kTemporarySuffix = ".tmp";

/// Size and modification time of a file, to notice that it has changed.
struct FileStamp {
  uint64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

class Folder {
 public:
  explicit Folder(std::filesystem::path directory = ".") : directory_(std::move(directory)) {}
  /// A folder whose create() and append() only record into `log`; nothing
  /// else may be called on it. Solving ahead in a worker thread uses one.
  static Folder recording(FileLog& log) {
    Folder folder;
    folder.log_ = &log;
    return folder;
  }
  bool isRecording() const { return log_ != nullptr; }

  /// Locks the folder against a second batch (see FolderLock).
  FolderLock lock() const { return FolderLock(directory_); }

  /// Full path of `name` inside the folder.
  std::string path(const std::string& name) const;

  FieldReader openForReading(const std::string& name) const;
  /// Opens `name` to be written anew (its old content is lost).
  TextWriter create(const std::string& name) const;
  /// Opens `name` for appending, creating it when missing.
  TextWriter append(const std::string& name) const;
  /// Replaces `name` by `content` so that any interruption leaves either the
  /// old or the new version: temporary file, fsync (when `flush`), rename.
  /// Without the fsync the file system still writes the data out before the
  /// rename takes effect (ext4's replace-by-rename rule), which is enough for a
  /// small file rewritten twice per puzzle.
  void replace(const std::string& name, std::string_view content, bool flush = true) const;
  /// The last `count` bytes of `name` (all of it when it is shorter) and, in
  /// `size`, the size of the whole file.
  std::string readTail(const std::string& name, size_t count, uint64_t& size) const;
  /// Cuts `name` down to its first `size` bytes.
  void truncate(const std::string& name, uint64_t size) const;
  /// Throws FileError "cannot write 'name': Permission denied" when the user
  /// may not write `name` or has taken every write permission away from it,
  /// so that a file the user made read-only is not replaced behind their back.
  void checkWritable(const std::string& name) const;
  /// Removes `name`; a file that is already missing is not an error.
  void remove(const std::string& name) const;
  bool exists(const std::string& name) const;
  /// The whole content of `name`.
  std::string readAll(const std::string& name) const;
  FileStamp stamp(const std::string& name) const;

 private:
  std::filesystem::path directory_;
  FileLog* log_ = nullptr;
};

}  // namespace sudoku
