// RecordingSink: a FileSink that only records what is written to it, for
// work done ahead in a worker thread whose files another thread puts in place.
//
// Each file written anew or appended to is kept as one entry of the FileLog
// when it is closed (or dropped); replayInto() then writes the entries to the
// real folder in that order, each as it would have been written there. A
// recorded file cannot be read back: its handle writes only.
#pragma once

#include <string>
#include <vector>

#include "files/file_sink.h"

namespace sudoku {

/// The files a recording sink was given to write, in the order they were
/// closed.
struct FileLog {
  struct Entry {
    bool append = false;  ///< appended to the file, else written anew
    std::string name;
    std::string content;
  };
  std::vector<Entry> entries;

  /// Writes every entry to `sink` in order: create or append, then close.
  void replayInto(FileSink& sink) const;
  /// Writes `entry` to `sink`: creates or appends to its file, then closes it.
  static void replay(const Entry& entry, FileSink& sink);
};

class RecordingSink : public FileSink {
 public:
  explicit RecordingSink(FileLog& log) : log_(log) {}

  std::unique_ptr<File> openNew(const std::string& name) override;
  std::unique_ptr<File> openAppending(const std::string& name) override;

 private:
  FileLog& log_;
};

}  // namespace sudoku
