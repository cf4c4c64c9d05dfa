#include "board/work_file.h"

#include "board/file_names.h"

namespace sudoku {

void WorkFile::writeFinal(std::string_view content) {
  transient_.reset();
  if (holdFinal_) {
    final_ = std::string(content);
    return;
  }
  TextWriter writer = folder_->create(kWorkFileName);
  writer.write(content);
  writer.close();
}

FieldReader WorkFile::open() {
  if (transient_) return FieldReader::fromText(*transient_, kWorkFileName);
  if (final_) return FieldReader::fromText(*final_, kWorkFileName);
  return folder_->openForReading(kWorkFileName);
}

}  // namespace sudoku
