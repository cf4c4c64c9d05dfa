// CollectionIndex: reading the collection by position without rereading it
// from the start in every cycle.
//
// It remembers where every 1024th field starts and where the field after the
// last one read starts, so a cycle reads only the field it needs, and keeps
// the file open between reads. The index is
// checked against the file's size and modification time before each use and
// rebuilt when they change. The field returned, and every error for a
// position past the end, are those of reading the file from its start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"

namespace sudoku {

class CollectionIndex {
 public:
  /// The most of one line that fieldAt returns.
  static constexpr size_t kLongestLine = 1 << 16;

  /// The field at `position` (from 1) of `name`, at most its first
  /// kLongestLine bytes; throws FileError when the file holds fewer fields.
  std::string fieldAt(Folder& folder, const std::string& name, uint64_t position);
  /// The same into `field`, whose storage is kept.
  void fieldAt(Folder& folder, const std::string& name, uint64_t position, std::string& field);

  /// The fields at `position` (from 1) and the `count - 1` after it, each as
  /// fieldAt returns it, in one read; fewer where the file ends first.
  std::vector<std::string> fieldsFrom(Folder& folder, const std::string& name, uint64_t position,
                                      size_t count);

  /// Fields of `name` that are not empty and do not begin with a blank.
  uint64_t countPuzzles(Folder& folder, const std::string& name);
  /// Every field of `name`: the last position that fieldAt can read.
  uint64_t countFields(Folder& folder, const std::string& name);

 private:
  static constexpr uint64_t kStride = 1024;
  void checkStamp(Folder& folder, const std::string& name);
  /// `count` fields from `position`; `strict`: as fieldAt, else up to the end.
  std::vector<std::string> read(Folder& folder, const std::string& name, uint64_t position,
                                size_t count, bool strict);
  /// The reader of `name` at field `position`; null when not `strict` and
  /// the file ends before it.
  FieldReader* readerAt(Folder& folder, const std::string& name, uint64_t position, bool strict);
  /// Reads field `position` at the reader's place into `field`.
  void readAt(FieldReader& reader, uint64_t position, std::string& field);
  // Records the start of field `position` when it is a stride boundary.
  void note(uint64_t position, uint64_t offset);

  std::string name_;
  FileStamp stamp_;
  std::vector<uint64_t> strideStarts_;  // start of field 1 + k * kStride
  uint64_t nextPosition_ = 0;           // field whose start is nextOffset_
  uint64_t nextOffset_ = 0;
  std::unique_ptr<FieldReader> reader_;  // over name_, as of stamp_
};

}  // namespace sudoku
