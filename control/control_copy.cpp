#include "control/control_copy.h"

#include <sys/stat.h>

#include "board/file_names.h"
#include "platform/file_error.h"

namespace sudoku {

std::optional<ControlLines> readControlCopy(Folder& folder) {
  const std::optional<FileIdentity> there = folder.identity(kControlCopyFileName);
  if (!there || !S_ISREG(there->mode) || (there->mode & kTemporaryMark) == 0) return std::nullopt;
  try {
    const std::string text = folder.readAll(kControlCopyFileName);
    if (text.find('\0') != std::string::npos || !text.ends_with("\r\n")) return std::nullopt;
    FieldReader reader = FieldReader::fromText(text, kControlCopyFileName);
    ControlLines control;
    readControlLines(reader, control);
    return control;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

namespace {

void writeTemporary(Folder& folder, StopCleanup& stops, std::string_view text, bool flush) {
  const std::string temporary = temporaryFileName(kControlCopyFileName);
  stops.removeOnStop(temporary);
  try {
    std::unique_ptr<File> file = folder.open(temporary, OpenMode::CreateTemporary);
    file->append(text);
    if (flush) file->sync();
    file->close();
  } catch (const FileError&) {
    try {
      folder.remove(temporary);
    } catch (const FileError&) {
      // The first failure is the one to report; a stray temporary is rewritten next time.
    }
    throw;
  }
}

}  // namespace

void writeControlCopy(Folder& folder, StopCleanup& stops, std::string_view text) {
  writeTemporary(folder, stops, text, false);
}

void putControlCopyInPlace(Folder& folder, StopCleanup& stops) {
  const std::string temporary = temporaryFileName(kControlCopyFileName);
  folder.rename(temporary, kControlCopyFileName);
  stops.keepOnStop(temporary);
}

void replaceControlCopy(Folder& folder, StopCleanup& stops, std::string_view text) {
  writeTemporary(folder, stops, text, true);
  putControlCopyInPlace(folder, stops);
}

void removeControlCopy(Folder& folder) {
  folder.remove(kControlCopyFileName);
  folder.remove(temporaryFileName(kControlCopyFileName));
}

}  // namespace sudoku
