// The work file "test.txt".
//
// Within a cycle the work file passes through several versions, and most of
// them are read back by the very next step (the collection line, the parsed
// rows, a crusher trial grid). Those are handed over in memory and read
// through the same field reader, so every quirk of reading stays; only the
// version that stays on disk (the loader's 20 lines) is written to the file,
// which stays open and is rewritten in place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/field_reader.h"
#include "platform/files.h"

namespace sudoku {

class WorkFile {
 public:
  explicit WorkFile(Folder& folder) : folder_(&folder) {}
  /// A work file whose version that stays is kept here instead of written,
  /// for a worker that solves ahead: the thread that puts the puzzle's files
  /// into the folder writes it.
  WorkFile() = default;

  /// A version that the next step reads back at once.
  void writeTransient(std::string content) { transient_ = std::move(content); }
  /// The version that stays: written to disk.
  void writeFinal(std::string_view content);
  /// Reads the latest version.
  FieldReader open();
  /// Closes the work file, which stays open from one version to the next.
  void close();
  /// The version that stays, of a work file without a folder.
  const std::optional<std::string>& keptFinal() const { return final_; }

 private:
  Folder* folder_ = nullptr;  // a pointer, so that a session can be given a fresh WorkFile
  std::optional<std::string> transient_;
  std::optional<std::string> final_;
  std::unique_ptr<File> file_;  // the work file, rewritten in place
  uint64_t fileSize_ = 0;       // of the version in it
};

}  // namespace sudoku
