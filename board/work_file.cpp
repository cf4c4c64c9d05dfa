#include "board/work_file.h"

#include "board/file_names.h"

namespace sudoku {

void WorkFile::writeFinal(std::string_view content) {
  transient_.reset();
  if (holdFinal_) {
    final_ = std::string(content);
    return;
  }
  if (!file_) {
    file_ = folder_->open(kWorkFileName, OpenMode::Create);
    fileSize_ = 0;
  }
  file_->writeAt(0, content);
  if (content.size() < fileSize_) file_->truncate(content.size());
  fileSize_ = content.size();
}

void WorkFile::close() {
  if (!file_) return;
  std::unique_ptr<File> file = std::move(file_);
  file->close();
}

FieldReader WorkFile::open() {
  if (transient_) return FieldReader::fromText(*transient_, kWorkFileName);
  if (final_) return FieldReader::fromText(*final_, kWorkFileName);
  return folder_->openOwnForReading(kWorkFileName);
}

}  // namespace sudoku
