/*
 * Finds fields of a collection file by position, from 1, without reading from the start each time.
 * It remembers the offset of every kStride-th field met so far and of the field after the last one
 * read; readerAt seeks to the nearest of these and skips forward from there. What is remembered
 * holds for one file name and stamp, and checkStamp forgets it when either changes.
 */
#include "batch/collection_index.h"

#include "files/file_error.h"

namespace sudoku {

void CollectionIndex::checkStamp(Folder& folder, const std::string& name) {
  FileStamp now = folder.stamp(name);
  if (name == name_ && now == stamp_) return;
  name_ = name;
  stamp_ = now;
  reader_.reset();
  // Entry i is the offset of field i * kStride + 1, so the first field at offset 0 is known from
  // the start.
  strideStarts_.assign(1, 0);
  nextPosition_ = 0;
  nextOffset_ = 0;
}

void CollectionIndex::note(uint64_t position, uint64_t offset) {
  // Only the next missing entry is appended, so the list has no gaps and its index gives the
  // position.
  if ((position - 1) % kStride == 0 && (position - 1) / kStride == strideStarts_.size()) {
    strideStarts_.push_back(offset);
  }
}

std::string CollectionIndex::fieldAt(Folder& folder, const std::string& name, uint64_t position) {
  std::string field;
  fieldAt(folder, name, position, field);
  return field;
}

void CollectionIndex::fieldAt(Folder& folder, const std::string& name, uint64_t position,
                              std::string& field) {
  // With strict set, readerAt does not return nullptr, so the result can be used directly.
  readAt(*readerAt(folder, name, position, true), position, field);
}

std::vector<std::string> CollectionIndex::fieldsFrom(Folder& folder, const std::string& name,
                                                     uint64_t position, size_t count) {
  return read(folder, name, position, count, false);
}

std::vector<std::string> CollectionIndex::read(Folder& folder, const std::string& name,
                                               uint64_t position, size_t count, bool strict) {
  std::vector<std::string> fields;
  FieldReader* reader = readerAt(folder, name, position, strict);
  if (reader == nullptr) return fields;
  // Only the start of a line can be a puzzle; a line of any length is read
  // in bounded memory.
  for (size_t k = 0; k < count; ++k) {
    // Past the end of the file the caller gets fewer than count fields.
    if (!strict && reader->atEnd()) break;
    readAt(*reader, position + k, fields.emplace_back());
  }
  return fields;
}

void CollectionIndex::readAt(FieldReader& reader, uint64_t position, std::string& field) {
  reader.readField(field, kLongestLine);
  nextPosition_ = position + 1;
  nextOffset_ = reader.offset();
  note(nextPosition_, nextOffset_);
}

FieldReader* CollectionIndex::readerAt(Folder& folder, const std::string& name, uint64_t position,
                                       bool strict) {
  // The reader stays open while the file keeps its size and time.
  bool unchanged = false;
  if (reader_ && name == name_) {
    try {
      unchanged = folder.stamp(name) == stamp_;
    } catch (const FileError&) {
      // Opened again below, which reports what became of the file.
    }
  }
  if (!unchanged) {
    auto fresh = std::make_unique<FieldReader>(folder.openForReading(name));
    // Comes before the move, since checkStamp drops reader_ when the stamp changed. If opening
    // throws, the remembered offsets are untouched.
    checkStamp(folder, name);
    reader_ = std::move(fresh);
  }
  FieldReader& reader = *reader_;
  // Start from the nearest known field start at or before `position`.
  uint64_t stride = (position - 1) / kStride;
  // Beyond the known part, the last known start is used and the loop below extends the list.
  if (stride >= strideStarts_.size()) stride = strideStarts_.size() - 1;
  uint64_t current = stride * kStride + 1;
  uint64_t offset = strideStarts_[stride];
  // Taken only when it is nearer than the stride's start; reading fields in sequence then skips
  // nothing. A nextPosition_ of 0 means none was read yet.
  if (nextPosition_ != 0 && nextPosition_ <= position && nextPosition_ > current) {
    current = nextPosition_;
    offset = nextOffset_;
  }
  reader.seek(offset);
  for (; current < position; ++current) {
    if (!strict && reader.atEnd()) return nullptr;
    reader.skipField();
    note(current + 1, reader.offset());
  }
  return &reader;
}

// Counts the fields that are neither empty nor start with a blank. Its own reader runs through the
// whole file, so the stride starts are filled in on the way.
uint64_t CollectionIndex::countPuzzles(Folder& folder, const std::string& name) {
  FieldReader reader = folder.openForReading(name);
  checkStamp(folder, name);
  uint64_t count = 0;
  std::string field;
  for (uint64_t position = 1; !reader.atEnd(); ++position) {
    note(position, reader.offset());
    // One character is enough to decide.
    reader.readField(field, 1);
    if (!field.empty() && field[0] != ' ') ++count;
  }
  return count;
}

// Counts the blank and empty fields too, and leaves the index alone.
uint64_t CollectionIndex::countFields(Folder& folder, const std::string& name) {
  FieldReader reader = folder.openForReading(name);
  uint64_t count = 0;
  for (; !reader.atEnd(); ++count) reader.skipField();
  return count;
}

}  // namespace sudoku
