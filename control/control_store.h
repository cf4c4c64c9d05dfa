// ControlStore: the batch's saves of the control file "contsusc.txt", and
// its look at whether the file is still the version saved last.
//
// What is on disk when: each cycle saves its advanced position before it
// solves, so the file always names the puzzle in progress. A cycle changes
// only the numbers of lines 5, 7 and 9, and nearly always keeps their
// lengths: then advance() writes the changed digits in place, one write
// through the descriptor of the version saved last (a kill cannot cut a
// write of a few bytes, and a power cut leaves the old digits, the new ones,
// or a file that the start finds broken and restores from its copy, see
// control/control_copy.h). Any other change replaces the file as a whole (a
// temporary written beside it and renamed over it), so the file always holds
// a version this store wrote or an edit of the user's. A replaced version is
// closed behind the cycle (files/file_work_behind.h), so that the rename
// does not wait for its blocks to be freed.
//
// An edit of the user's is seen by the file's stamp (size and identity, and
// its times while no digits were written in place) and by its bytes, read
// through the version saved last, which stays open: so an edit written in
// place within one tick of the file system's clock is seen too.
#pragma once

#include <memory>
#include <string>

#include "control/control_file.h"
#include "files/files.h"

namespace sudoku {

class FileWorkBehind;

class ControlStore {
 public:
  explicit ControlStore(Folder& folder) : folder_(folder) {}

  /// Replaced versions are closed by `behind` from now on (at once before).
  void closeBehind(FileWorkBehind* behind) { behind_ = behind; }

  /// Saves `control` now and returns the stamp of the version written. With
  /// `header`, that new version of another file goes in place right before
  /// the control file's (see writeControlFile).
  FileStamp save(const ControlLines& control, Folder::NewVersion* header = nullptr);
  /// Saves `control`, which differs from the lines saved last by a cycle's
  /// advance: in place when the text keeps its length, else as save() does.
  /// Called right after asSaved() found the file as saved.
  void advance(const ControlLines& control);

  /// Whether a version was saved since the file was last read.
  bool saved() const { return saved_; }
  /// Whether the file is still the version saved last, as the file system
  /// tells and as its bytes read (false when none was saved).
  bool asSaved();
  /// The file changed by someone else: the next cycle reads it as it stands.
  void forget() { saved_ = false; }

  /// The control file's text kept from save to save, for the copy's text.
  ControlText& text() { return text_; }

  /// Hands the version saved last, kept open, to be closed behind: at the
  /// end of the batch.
  void release();

 private:
  void closeLater(std::unique_ptr<File> file);

  Folder& folder_;
  FileWorkBehind* behind_ = nullptr;
  ControlText text_;
  bool saved_ = false;
  FileStamp stamp_;                // of the version saved last
  std::string savedText_;          // its text
  bool inPlace_ = false;           // digits were written into it since
  std::unique_ptr<File> version_;  // the version saved last, kept open
  std::string look_;               // its bytes as read again, in storage kept
};

}  // namespace sudoku
