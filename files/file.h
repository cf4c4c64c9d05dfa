// File and TextWriter: one open file of a folder, and the writer of text
// lines on top of it.
//
// A File moves every byte asked for, retrying interrupted and short
// transfers, and throws FileError (files/file_error.h) naming the file on
// any failure; an implementation gives only the single transfers beneath.
// Folders (files/files.h) and file sinks (files/file_sink.h) hand them
// out; a File is used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sudoku {

/// What a name is in its folder, as the file system tells without following
/// a link: two names are the same file when device and inode agree.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  unsigned mode = 0;   ///< st_mode: the kind of file and its permissions
  uint64_t links = 1;  ///< names of the file, in this folder or elsewhere
  uint64_t size = 0;
  int64_t changedNanoseconds = 0;   ///< the last change of content or status (st_ctime)
  int64_t modifiedNanoseconds = 0;  ///< the last change of content (st_mtime)
  unsigned owner = 0;               ///< the user who owns it (st_uid)
  bool foreign = false;             ///< owned by a user other than this process's
  bool sameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  /// The same file, unchanged since: a file made after this one was removed
  /// may get its inode number, but not its size and change time as well.
  bool sameVersion(const FileIdentity& other) const {
    return sameFile(other) && size == other.size && changedNanoseconds == other.changedNanoseconds;
  }
};

/// What a Folder knows of a file it created: its identity as the handle that
/// wrote it left it.
struct CreatedFile {
  FileIdentity identity;
  int writers = 1;  ///< handles open for writing: its inode cannot be reused meanwhile
};

/// What one low-level read or write did: bytes moved, or an errno value.
struct IoResult {
  size_t bytes = 0;
  int error = 0;  ///< 0 on success; EINTR is retried by File
};

/// One open file of a Folder. The public calls move every byte asked for,
/// retrying interrupted and short transfers, and throw FileError on failure;
/// an implementation provides the single transfers beneath them. The
/// destructor closes the file without reporting; call close() to learn of a
/// failure to write back.
class File {
 public:
  explicit File(std::string name) : name_(std::move(name)) {}
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  /// The name that errors show.
  const std::string& name() const { return name_; }

  /// Reads up to `size` bytes at `offset` into `data`; fewer only at the end
  /// of the file.
  size_t readAt(uint64_t offset, char* data, size_t size);
  /// One read at `offset` of at most `size` bytes, as the file gives them at
  /// once; 0 only at the end of the file. For readers that buffer anyway.
  size_t readSomeAt(uint64_t offset, char* data, size_t size);
  /// Writes all of `data` at the end of what this handle wrote so far
  /// (Create), or at the end of the file (Append).
  void append(std::string_view data);
  /// Writes all of `data` at `offset` (Create, Update).
  void writeAt(uint64_t offset, std::string_view data);

  /// Cuts the file to `size` bytes (Create, Update).
  virtual void truncate(uint64_t size) = 0;
  /// Puts what was written on stable storage.
  virtual void sync() = 0;
  virtual uint64_t size() = 0;
  /// Closes the file; a second call does nothing.
  virtual void close() = 0;
  /// The identity of the file this handle has open, whatever name it has
  /// now; std::nullopt where there is none.
  virtual std::optional<FileIdentity> identity() { return std::nullopt; }
  /// As identity(), looked at afresh: after writes, where identity() may
  /// still give the file as the open found it.
  virtual std::optional<FileIdentity> currentIdentity() { return identity(); }
  /// Gives the file the permission bits `permissions` (as chmod takes them),
  /// where files have permissions.
  virtual void setPermissions(unsigned permissions) { (void)permissions; }
  /// Makes close() (and the destructor) leave the file's identity in `record`.
  void recordAtClose(std::shared_ptr<CreatedFile> record) { record_ = std::move(record); }

 protected:
  /// One transfer each, as a single system call would do it: part of the
  /// bytes is a valid outcome, 0 bytes read means the end of the file.
  virtual IoResult readSome(uint64_t offset, char* data, size_t size) = 0;
  virtual IoResult writeSome(const char* data, size_t size) = 0;
  virtual IoResult writeSomeAt(uint64_t offset, const char* data, size_t size) = 0;
  /// For close(): notes the identity the file is left with, where asked to.
  void noteClosed() {
    if (!record_) return;
    if (std::optional<FileIdentity> now = identity()) record_->identity = *now;
    --record_->writers;
    record_.reset();
  }

 private:
  std::string name_;
  std::shared_ptr<CreatedFile> record_;
};

/// Collects text and writes it to one file; lines end in CR LF. Data is
/// written in large blocks and at close(), which reports every failure.
class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<File> file);
  TextWriter(TextWriter&& other) noexcept = default;
  TextWriter& operator=(TextWriter&&) = delete;
  ~TextWriter();

  TextWriter& write(std::string_view text);
  /// `text` followed by CR LF.
  TextWriter& writeLine(std::string_view text = {});
  /// Writes what is buffered and closes the file; throws FileError on failure.
  void close();

 private:
  void flush();
  std::unique_ptr<File> file_;
  std::string buffer_;
  std::string pending_;  // what flush() is writing
};

}  // namespace sudoku
