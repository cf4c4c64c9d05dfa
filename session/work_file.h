// The work file "test.txt".
//
// Within a cycle the work file passes through several versions, and most of
// them are read back by the very next step (the collection line, the parsed
// rows, a crusher trial grid). Those are handed over in memory and read
// through the same field reader, so every quirk of reading stays. The
// version that stays (the loader's 20 lines) is replaced at every load of a
// puzzle, and a crusher stage loads it thousands of times: it is kept in
// memory and written to the file, which stays open and is rewritten in
// place, when the puzzle's files are written (flush).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "files/field_reader.h"
#include "files/files.h"

namespace sudoku {

class WorkFile {
 public:
  explicit WorkFile(Folder& folder) : folder_(&folder) {}
  /// A work file whose version that stays is kept here instead of written,
  /// for a worker that solves ahead: the thread that puts the puzzle's files
  /// into the folder writes it.
  WorkFile() = default;

  /// A version that the next step reads back at once.
  void writeTransient(std::string content) {
    transient_ = std::move(content);
    textWaiting_ = true;
    rowsWaiting_ = false;
  }
  /// The same, filled in by the caller in the returned text, whose storage
  /// is kept from one version to the next.
  std::string& replaceTransient() {
    transient_.clear();
    textWaiting_ = true;
    rowsWaiting_ = false;
    return transient_;
  }
  /// The same for nine rows of nine digits, the 81 `digits` in order: read
  /// back through open() as that text, or as the digits by transientRows().
  void writeTransientRows(const std::array<char, 81>& digits) {
    rows_ = digits;
    rowsWaiting_ = true;
    textWaiting_ = false;
  }
  /// The digits of the transient version when writeTransientRows wrote it, else null.
  const char* transientRows() const { return rowsWaiting_ ? rows_.data() : nullptr; }
  /// The text of the transient version when writeTransient wrote it, else null.
  const std::string* transientText() const { return textWaiting_ ? &transient_ : nullptr; }

  /// The version that stays: written to disk at once.
  void writeFinal(std::string_view content);
  /// The version that stays, filled in by the caller in the returned text:
  /// kept in memory until flush() writes it (as does writeFinal or close).
  std::string& replaceFinal();
  /// Writes the version that stays if it is not on disk yet.
  void flush();
  /// Reads the latest version.
  FieldReader open();
  /// Writes what is waiting and closes the work file, which stays open from
  /// one version to the next.
  void close();
  /// The version that stays, of a work file without a folder.
  const std::optional<std::string>& keptFinal() const { return final_; }

 private:
  Folder* folder_ = nullptr;  // a pointer, so that a session can be given a fresh WorkFile
  // A flag beside the text, not an optional of it: GCC 12 takes the optional's
  // reset before a move into it for a read of uninitialised memory.
  std::string transient_;
  bool textWaiting_ = false;
  std::array<char, 81> rows_{};
  bool rowsWaiting_ = false;
  std::optional<std::string> final_;
  bool finalWaiting_ = false;   // final_ is not on disk yet
  std::unique_ptr<File> file_;  // the work file, rewritten in place
  uint64_t fileSize_ = 0;       // of the version in it
};

}  // namespace sudoku
