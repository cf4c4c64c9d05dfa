/*
 * Reads, checks, shows and saves the ten control lines. Saving writes them bare, without quoting,
 * so a file survives a round trip only because reading refuses commas and leading quotes.
 */
#include "batch/control_file.h"

#include "platform/file_error.h"

namespace sudoku {

namespace {

// A slash or a dot name would lead out of the folder, and a NUL would cut the name short where it
// is passed on as a C string.
void checkFileName(const std::string& name, int line) {
  bool bad = name == "." || name == ".." || name.find('/') != std::string::npos ||
             name.find('\0') != std::string::npos;
  if (bad) {
    throw FileError::invalid(kControlFileName, "line " + std::to_string(line) + " (\"" + name +
                                                   "\") must be a plain file name in this folder");
  }
}

}  // namespace

void readControlFile(Session& session, ControlLines& control, int count) {
  FieldReader reader = session.folder.openForReading(kControlFileName);
  // Start-up uses three lines but checks the layout of all ten, so that a
  // broken file is refused before anything is written.
  std::string unused;
  for (int i = 1; i <= 10; ++i) {
    // Lines after `count` may be absent. With `count` 3 a file of five lines passes, while with 10
    // the reader has to find every line.
    if (i > count && reader.atEnd()) break;
    reader.readField(i <= count ? control.line[i] : unused);
    if (reader.lastQuoted() || reader.lastEnd() == FieldReader::FieldEnd::Comma) {
      throw FileError::invalid(kControlFileName,
                               "line " + std::to_string(i) +
                                   " holds a comma or begins with a double quote; each line must "
                                   "be one plain field");
    }
  }
  checkFileName(control.collectionName(), 1);
  checkFileName(control.outputName(), 3);
}

void showControlLines(Session& session, const ControlLines& control) {
  for (int i = 1; i <= 10; ++i) {
    session.screen.write(control.line[i]);
    session.screen.endLine();
  }
}

void writeControlFile(Session& session, const ControlLines& control, bool show) {
  std::string content;
  for (int i = 1; i <= 10; ++i) content.append(control.line[i]).append("\r\n");
  // Shown before the save, so the lines are on the screen even if replacing the file throws.
  if (show) showControlLines(session, control);
  session.folder.replace(kControlFileName, content, false);
}

}  // namespace sudoku
