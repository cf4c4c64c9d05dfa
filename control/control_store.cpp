#include "control/control_store.h"

#include "files/file_error.h"
#include "files/file_work_behind.h"

namespace sudoku {

FileStamp ControlStore::save(const ControlLines& control, Folder::NewVersion* header) {
  std::unique_ptr<File> previous = std::move(version_);
  stamp_ = writeControlFile(folder_, control, text_, &version_, header);
  closeLater(std::move(previous));
  saved_ = true;
  savedText_ = text_.last();
  inPlace_ = false;
  return stamp_;
}

void ControlStore::advance(const ControlLines& control) {
  if (!saved_ || !version_) {
    save(control);
    return;
  }
  const std::string& text = text_.of(control);
  if (text.size() != savedText_.size()) {
    save(control);
    return;
  }
  // The bytes from the first to the last that changed: a digit or two of
  // line 7 and of line 5.
  size_t first = 0;
  while (first < text.size() && text[first] == savedText_[first]) ++first;
  if (first == text.size()) return;
  size_t end = text.size();
  while (text[end - 1] == savedText_[end - 1]) --end;
  const std::string_view changed = std::string_view(text).substr(first, end - first);
  version_->writeAt(first, changed);
  savedText_.replace(first, changed.size(), changed);
  inPlace_ = true;
}

bool ControlStore::asSaved() {
  if (!saved_) return false;
  try {
    const FileStamp now = folder_.stamp(kControlFileName);
    // Digits written in place changed the file's times; its size and
    // identity, and its bytes below, still tell.
    if (inPlace_ ? now.size != stamp_.size || now.identity != stamp_.identity : now != stamp_)
      return false;
    // Same size, times and file: an edit written in place within the same
    // tick of the file system's clock leaves them so. The version saved last
    // is still open: its bytes tell.
    if (!version_) return true;
    look_.resize(savedText_.size() + 1);
    // One read: a small file's bytes come at once (a short read only makes
    // the cycle read the file as it stands).
    return version_->readSomeAt(0, look_.data(), look_.size()) == savedText_.size() &&
           look_.compare(0, savedText_.size(), savedText_) == 0;
  } catch (const FileError&) {
    return false;  // read as it stands, which reports what became of it
  }
}

void ControlStore::release() { closeLater(std::move(version_)); }

void ControlStore::closeLater(std::unique_ptr<File> file) {
  if (!file) return;
  if (behind_) {
    behind_->closeLater(std::move(file));
    return;
  }
  try {
    file->close();
  } catch (const FileError&) {
    // A replaced version: the data that counts went with the one after it.
  }
}

}  // namespace sudoku
