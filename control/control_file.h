// The control file "contsusc.txt": ten positional lines that name the
// collection and the output files and keep the position of the batch.
//
// Every line is read as one field. A line that ends at a comma or begins with
// a double quote would shift the lines that follow, and the program would
// write the shifted lines back over the user's file, so such a file is
// refused. Lines 1 and 3 name files in the batch folder and must not point
// anywhere else; lines 5, 7 and 9 are whole numbers. A byte-order mark that
// an editor put at the start of the file is skipped.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "files/files.h"
#include "names/file_names.h"

namespace sudoku {

class Screen;

/// The ten control lines, positions 1..10 in file order.
struct ControlLines {
  static constexpr int kCount = 10;
  std::array<std::string, kCount + 1> line;  ///< line[0] unused

  const std::string& collectionName() const { return line[1]; }
  const std::string& outputName() const { return line[3]; }
  std::string& reportNumber() { return line[5]; }
  std::string& puzzlePosition() { return line[7]; }
  std::string& puzzleCount() { return line[9]; }
  const std::string& reportNumber() const { return line[5]; }
  const std::string& puzzlePosition() const { return line[7]; }
  const std::string& puzzleCount() const { return line[9]; }

  std::string collectionFileName() const { return sudoku::collectionFileName(collectionName()); }
  std::string resultFileName() const { return sudoku::resultFileName(outputName()); }
};

/// The lines of a new batch of `collection` into results of `output`:
/// report number 1, puzzle 1, the count left for the first cycle to fill in
/// (0), and "-" on the free lines.
ControlLines newBatchControlLines(const std::string& collection, const std::string& output);

/// The file's text: lines 1..10, each ended by CR LF.
std::string controlFileText(const ControlLines& control);

/// Opens the control file for reading, past a byte-order mark.
FieldReader openControlFile(Folder& folder);

/// Reads the ten lines into `control` and checks them. Throws FileError for
/// a missing file, one of fewer than ten lines ("contsusc.txt has 9 lines;
/// it needs 10"), a line that breaks the one-field-per-line layout, a name
/// that leaves the folder, or a line 5, 7 or 9 that is not a whole number.
void readControlFile(Folder& folder, ControlLines& control);

/// The same from `reader` (a control file's text, the copy's too).
void readControlLines(FieldReader& reader, ControlLines& control);

/// Replaces the control file by controlFileText(control) through a
/// temporary file, so that no interruption leaves it half-written.
/// Returns the stamp of the version written. With `kept`, the version
/// written stays open there (see Folder::replaceKeepingOpen).
FileStamp writeControlFile(Folder& folder, const ControlLines& control,
                           std::unique_ptr<File>* kept = nullptr);

/// The control file's text kept from one save to the next: a cycle changes
/// only lines 5, 7 and 9, and only those are written into it again.
class ControlText {
 public:
  /// controlFileText(control).
  const std::string& of(const ControlLines& control);
  /// The text of() gave last.
  const std::string& last() const { return text_; }

 private:
  ControlLines kept_;  // the lines of text_
  std::string text_;
};

/// writeControlFile with the text kept in `text`. With `first`, the new
/// version of another file written beside it is put in place after the
/// control file's new version is written and before it is renamed, so that
/// a failure before either rename leaves both files as they were; a failure
/// removes both temporaries.
FileStamp writeControlFile(Folder& folder, const ControlLines& control, ControlText& text,
                           std::unique_ptr<File>* kept = nullptr,
                           Folder::NewVersion* first = nullptr);

/// The lines as the next cycle reads them back after writeControlFile saved
/// `control` (the field reader normalises blanks), checked as
/// readControlFile checks them.
ControlLines controlLinesAsSaved(const ControlLines& control);
/// The same in place; on a FileError `control` is left half read.
void readBackAsSaved(ControlLines& control);

/// Shows lines 1..10 on the screen, one a row, as the cycle shows each
/// version it saves.
void showControlLines(Screen& screen, const ControlLines& control);

}  // namespace sudoku
