// The names the batch writes, replaces or deletes, checked against the files
// it must never touch that way: the collection and the control file.
//
// A control file whose names would make one of the batch's own files land on
// the collection or the control file (a collection named "test", an output
// name and a report number that spell the collection's name, and so on) is
// refused before anything is written, at start-up and again in every cycle,
// since the file may be edited while the batch runs. Names are compared as
// the folder's file system compares them: as strings, and by the identity
// (device and inode) of the files they open, which also catches a
// case-insensitive file system and a second name of the same file.
#pragma once

#include <string>
#include <vector>

#include "control/control_file.h"
#include "files/files.h"

namespace sudoku {

/// The temporaries the batch of `control` creates, renames over its files
/// and removes: a file of the user's under one of these names would be lost.
std::vector<std::string> batchTemporaryFiles(const ControlLines& control);

class ReservedNames {
 public:
  /// Checks every name the batch writes for the lines in `control`; throws
  /// FileError naming the control lines involved. Also refuses a link, a
  /// FIFO, a device or a directory in place of a file the batch writes.
  void checkAtStartUp(Folder& folder, const ControlLines& control);
  /// The same for a cycle: every name by its text, and the names of this
  /// cycle's reports by identity where the file system folds case. With
  /// `asSaved` (the control file is the version the batch saved last, so
  /// only its report number grew, which reaches fewer names) the texts are
  /// not checked again.
  void checkCycle(Folder& folder, const ControlLines& control, bool asSaved = false);

 private:
  void checkIdentities(Folder& folder, const ControlLines& control, bool everyName);
  bool foldsCase_ = false;
};

}  // namespace sudoku
