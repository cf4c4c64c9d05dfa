#include "control/control_file.h"

#include "console/screen.h"
#include "files/field_reader.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "text/escape.h"

namespace sudoku {

namespace {

// No line the program needs comes near this; a longer one is not a control
// file, and reading it whole could take any amount of memory.
constexpr size_t kLongestLine = 1 << 16;
// Whole numbers of up to nine digits: far beyond any collection, and exact.
constexpr size_t kLongestNumber = 9;

std::string lineText(int line) { return "line " + std::to_string(line); }

// A line quoted in a message: a short prefix, invisible bytes escaped.
std::string quotedLine(const std::string& text) { return "(\"" + escapedText(text, 40) + "\")"; }

void checkFileName(const std::string& name, int line) {
  bool bad = name == "." || name == ".." || name.find('/') != std::string::npos ||
             name.find('\0') != std::string::npos;
  if (bad) {
    throw Refusal::of(kControlFileName, lineText(line) + " " + quotedLine(name) +
                                            " must be a plain file name in this folder");
  }
}

// Lines 5, 7 and 9 are read as numbers; anything but digits would be read as
// 0 or as its leading digits and send the batch to the wrong place or name.
void checkWholeNumber(const std::string& text, int line) {
  bool digits = !text.empty() && text.size() <= kLongestNumber;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    throw Refusal::of(kControlFileName, lineText(line) + " " + quotedLine(text) +
                                            " must be a whole number of at most " +
                                            std::to_string(kLongestNumber) + " digits, such as 1");
  }
}

}  // namespace

ControlLines newBatchControlLines(const std::string& collection, const std::string& output) {
  ControlLines control;
  control.line = {"", collection, "-", output, "-", "1", "-", "1", "-", "0", "-"};
  return control;
}

std::string controlFileText(const ControlLines& control) {
  std::string content;
  for (int i = 1; i <= ControlLines::kCount; ++i) content.append(control.line[i]).append("\r\n");
  return content;
}

FieldReader openControlFile(Folder& folder) {
  FieldReader reader = folder.openForReading(kControlFileName);
  reader.skipByteOrderMark();
  return reader;
}

namespace {

/// The checks of the names and numbers, on lines as read.
void checkLines(const ControlLines& control) {
  checkFileName(control.collectionName(), 1);
  checkFileName(control.outputName(), 3);
  checkWholeNumber(control.reportNumber(), 5);
  checkWholeNumber(control.puzzlePosition(), 7);
  checkWholeNumber(control.puzzleCount(), 9);
}

}  // namespace

void readControlLines(FieldReader& reader, ControlLines& control) {
  for (int i = 1; i <= ControlLines::kCount; ++i) {
    if (reader.atEnd()) {
      throw Refusal(std::string(kControlFileName) + " has " + std::to_string(i - 1) +
                    (i == 2 ? " line" : " lines") + "; it needs " +
                    std::to_string(ControlLines::kCount));
    }
    if (!reader.readField(control.line[i], kLongestLine)) {
      throw Refusal::of(kControlFileName, lineText(i) + " is longer than " +
                                              std::to_string(kLongestLine) + " characters");
    }
    if (reader.lastQuoted() || reader.lastEnd() == FieldReader::FieldEnd::Comma) {
      throw Refusal::of(kControlFileName,
                        lineText(i) +
                            " holds a comma or begins with a double quote; each line must "
                            "be one plain field");
    }
  }
  // The position and the count are read as numbers, which blanks after the
  // digits end as the ones before them are skipped. (Line 5 is not: its
  // text is part of the reports' names.)
  for (std::string* number : {&control.puzzlePosition(), &control.puzzleCount()}) {
    const size_t end = number->find_last_not_of(' ');
    if (end != std::string::npos) number->erase(end + 1);
  }
  checkLines(control);
}

void readControlFile(Folder& folder, ControlLines& control) {
  FieldReader reader = openControlFile(folder);
  readControlLines(reader, control);
}

void showControlLines(Screen& screen, const ControlLines& control) {
  screen.writeLines(std::span(control.line).subspan(1, ControlLines::kCount));
}

namespace {

FileStamp writeControlText(Folder& folder, const std::string& text, std::unique_ptr<File>* kept,
                           Folder::NewVersion* first = nullptr) {
  if (!first) {
    if (kept) return folder.replaceKeepingOpen(kControlFileName, text, *kept);
    return folder.replace(kControlFileName, text, false);
  }
  Folder::NewVersion version;
  try {
    version = folder.writeNewVersion(kControlFileName, text, false, kept != nullptr);
  } catch (const FileError&) {
    folder.discard(*first);
    throw;
  }
  try {
    folder.putInPlace(*first);
  } catch (const FileError&) {
    folder.discard(version);
    throw;
  }
  return folder.putInPlace(version, kept);
}

}  // namespace

FileStamp writeControlFile(Folder& folder, const ControlLines& control,
                           std::unique_ptr<File>* kept) {
  return writeControlText(folder, controlFileText(control), kept);
}

FileStamp writeControlFile(Folder& folder, const ControlLines& control, ControlText& text,
                           std::unique_ptr<File>* kept, Folder::NewVersion* first) {
  return writeControlText(folder, text.of(control), kept, first);
}

const std::string& ControlText::of(const ControlLines& control) {
  constexpr int kNumbers[] = {5, 7, 9};
  bool numbersOnly = !text_.empty();
  for (int i = 1; numbersOnly && i <= ControlLines::kCount; ++i) {
    numbersOnly = i == 5 || i == 7 || i == 9 || control.line[i] == kept_.line[i];
  }
  if (!numbersOnly) {
    kept_ = control;
    text_ = controlFileText(control);
    return text_;
  }
  size_t at = 0;  // where line `next` begins in text_
  int next = 1;
  for (int i : kNumbers) {
    for (; next < i; ++next) at += kept_.line[next].size() + 2;
    if (control.line[i] != kept_.line[i]) {
      text_.replace(at, kept_.line[i].size(), control.line[i]);
      kept_.line[i] = control.line[i];
    }
  }
  return text_;
}

namespace {

/// Whether the reader takes `line` as it stands but for its leading blanks:
/// no comma, line end or tab, no quote, no overlong line.
bool readsBackPlain(const std::string& line) {
  size_t first = 0;
  while (first < line.size() && line[first] == ' ') ++first;
  if (first == line.size()) return true;
  if (line.size() - first > kLongestLine || line[first] == '"') return false;
  for (size_t k = first; k < line.size(); ++k) {
    const char c = line[k];
    if (c == ',' || c == '\r' || c == '\n' || c == '\t') return false;
  }
  return true;
}

}  // namespace

void readBackAsSaved(ControlLines& control) {
  // Every cycle reads back what it saved: lines of plain text are taken
  // without writing and parsing the whole text.
  for (int i = 1; i <= ControlLines::kCount; ++i) {
    if (!readsBackPlain(control.line[i])) {
      FieldReader reader = FieldReader::fromText(controlFileText(control), kControlFileName);
      readControlLines(reader, control);
      return;
    }
  }
  for (int i = 1; i <= ControlLines::kCount; ++i) {
    std::string& line = control.line[i];
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    if (blanks > 0) line.erase(0, blanks);
  }
  // The position and the count are read as numbers, which blanks after the
  // digits end as the ones before them are skipped. (Line 5 is not: its
  // text is part of the reports' names.)
  for (std::string* number : {&control.puzzlePosition(), &control.puzzleCount()}) {
    const size_t end = number->find_last_not_of(' ');
    if (end != std::string::npos) number->erase(end + 1);
  }
  checkLines(control);
}

ControlLines controlLinesAsSaved(const ControlLines& control) {
  ControlLines read = control;
  readBackAsSaved(read);
  return read;
}

}  // namespace sudoku
