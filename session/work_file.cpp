/*
 * Keeps the latest version of the work file in memory and writes only the version that stays to
 * disk. Starting such a version drops a waiting transient one, which open would otherwise prefer.
 * Without a folder nothing is marked as waiting, so flush does nothing.
 */
#include "session/work_file.h"

#include <cerrno>

#include "files/file_error.h"
#include "names/file_names.h"

namespace sudoku {

void WorkFile::writeFinal(std::string_view content) {
  replaceFinal().assign(content);
  flush();
}

std::string& WorkFile::replaceFinal() {
  textWaiting_ = false;
  rowsWaiting_ = false;
  if (!final_) final_.emplace();
  final_->clear();
  finalWaiting_ = folder_ != nullptr;
  return *final_;
}

void WorkFile::flush() {
  if (!finalWaiting_) return;
  if (!file_) {
    file_ = folder_->open(kWorkFileName, OpenMode::Create);
    fileSize_ = 0;
  }
  file_->writeAt(0, *final_);
  // Rewriting in place would leave the old tail behind a shorter version: 180 bytes over 200 would
  // keep 20.
  if (final_->size() < fileSize_) file_->truncate(final_->size());
  fileSize_ = final_->size();
  finalWaiting_ = false;
}

void WorkFile::close() {
  flush();
  if (!file_) return;
  // Moving the handle out first leaves file_ null even if close throws, so a later flush opens the
  // file anew.
  std::unique_ptr<File> file = std::move(file_);
  file->close();
}

FieldReader WorkFile::open() {
  if (rowsWaiting_) {
    std::string text;
    text.reserve(9 * 11);
    for (int r = 0; r < 9; ++r) text.append(&rows_[static_cast<size_t>(9 * r)], 9).append("\r\n");
    writeTransient(std::move(text));
  }
  if (textWaiting_) return FieldReader::fromText(transient_, kWorkFileName);
  if (final_) return FieldReader::fromText(*final_, kWorkFileName);
  if (folder_ == nullptr) throw FileError::cannotOpen(kWorkFileName, ENOENT);
  return folder_->openOwnForReading(kWorkFileName);
}

}  // namespace sudoku
