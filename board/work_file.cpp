/*
 * Hands readers the latest version: writeFinal drops any transient text, so one found by open is
 * newer than the final version and wins.
 */
#include "board/work_file.h"

#include <cerrno>

#include "board/file_names.h"
#include "platform/file_error.h"

namespace sudoku {

void WorkFile::writeFinal(std::string_view content) {
  transient_.reset();
  if (folder_ == nullptr) {
    final_ = std::string(content);
    return;
  }
  if (!file_) {
    file_ = folder_->open(kWorkFileName, OpenMode::Create);
    fileSize_ = 0;
  }
  file_->writeAt(0, content);
  // Without this, 300 bytes written over 500 would leave 200 old ones behind.
  if (content.size() < fileSize_) file_->truncate(content.size());
  fileSize_ = content.size();
}

void WorkFile::close() {
  if (!file_) return;
  // Emptied first, so a later writeFinal creates the file again.
  std::unique_ptr<File> file = std::move(file_);
  file->close();
}

FieldReader WorkFile::open() {
  if (transient_) return FieldReader::fromText(*transient_, kWorkFileName);
  if (final_) return FieldReader::fromText(*final_, kWorkFileName);
  if (folder_ == nullptr) throw FileError::cannotOpen(kWorkFileName, ENOENT);
  return folder_->openOwnForReading(kWorkFileName);
}

}  // namespace sudoku
