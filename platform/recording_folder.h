// RecordingFolder: a Folder that only records what is written to it, for work
// done ahead in a worker thread whose files another thread puts in place.
//
// Files created or appended to are kept, each as one entry of the FileLog,
// when they are closed (or dropped); replayInto() then writes the entries to
// the real folder in that order, each as it would have been written there.
// Nothing can be read, replaced or removed: a call that would need the real
// folder is a mistake of the caller and throws std::logic_error.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace sudoku {

/// The files a recording folder was given to write, in the order they were
/// closed.
struct FileLog {
  struct Entry {
    bool append = false;  ///< appended to the file, else written anew
    std::string name;
    std::string content;
  };
  std::vector<Entry> entries;

  /// Writes every entry to `folder` in order: create or append, then close.
  void replayInto(Folder& folder) const;
  /// Writes `entry` to `folder`: creates or appends to its file, then closes it.
  static void replay(const Entry& entry, Folder& folder);
};

class RecordingFolder : public Folder {
 public:
  explicit RecordingFolder(FileLog& log) : log_(log) {}

  void rename(const std::string& from, const std::string& to) override;
  bool link(const std::string& from, const std::string& to) override;
  void remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  bool isRegularFile(const std::string& name) override;
  FileStamp stamp(const std::string& name) override;
  void checkWritable(const std::string& name) override;
  std::optional<FileIdentity> identity(const std::string& name) override;
  bool renameIfFree(const std::string& from, const std::string& to) override;
  FolderLock lock() override { return FolderLock(); }

 protected:
  /// Create and Append only.
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override;

 private:
  FileLog& log_;
};

}  // namespace sudoku
