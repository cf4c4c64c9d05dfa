/*
 * Writes, reads back and removes a second file that holds the control file's text followed by two
 * lines of record positions. Writing fills a temporary first and renames it over the copy as a
 * separate step, which either waits for the caller or follows at once after a sync of the file.
 * The temporary is registered with the StopCleanup before it exists and released once it is
 * renamed or discarded. A FileError or Refusal met while reading the text counts as having no
 * copy.
 */
#include "control/control_copy.h"

#include <sys/stat.h>

#include <algorithm>

#include "files/file_error.h"
#include "names/file_names.h"
#include "platform/refusal.h"

namespace sudoku {

// With `trusted` 12 and `skipped` {14, 17}, "12\r\n14 17\r\n" follows the control text. When
// nothing is skipped the last line is still written, empty.
std::string controlCopyText(std::string_view controlText, uint64_t trusted,
                            const std::vector<uint64_t>& skipped) {
  std::string text(controlText);
  text += std::to_string(trusted) + "\r\n";
  for (size_t k = 0; k < skipped.size(); ++k) {
    if (k > 0) text += ' ';
    text += std::to_string(skipped[k]);
  }
  return text + "\r\n";
}

namespace {

// A whole number of digits only; nothing else.
std::optional<uint64_t> wholeNumber(std::string_view text) {
  // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow 64 bits.
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<ControlCopy> readControlCopy(Folder& folder) {
  const std::optional<FileIdentity> there = folder.identity(kControlCopyFileName);
  if (!there || !S_ISREG(there->mode) || (there->mode & kTemporaryMark) == 0) return std::nullopt;
  try {
    const std::string text = folder.readAll(kControlCopyFileName);
    // A text cut inside its last number could still parse, 17 as 1, so the closing line end is
    // demanded first.
    if (text.find('\0') != std::string::npos || !text.ends_with("\r\n")) return std::nullopt;
    // The ten lines end where the eleventh begins: after the tenth line end.
    size_t end = 0;
    for (int k = 0; k < ControlLines::kCount && end != std::string::npos; ++k) {
      end = text.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    if (end == std::string::npos) return std::nullopt;
    ControlCopy copy;
    // The reader gets the ten control lines alone; the two position lines are parsed by hand
    // below.
    FieldReader reader = FieldReader::fromText(text.substr(0, end), kControlCopyFileName);
    readControlLines(reader, copy.lines);
    const std::string_view rest = std::string_view(text).substr(end);
    const size_t lineEnd = rest.find("\r\n");
    const std::optional<uint64_t> trusted = wholeNumber(rest.substr(0, lineEnd));
    if (!trusted || lineEnd + 2 > rest.size()) return std::nullopt;
    copy.trusted = *trusted;
    std::string_view skipped = rest.substr(lineEnd + 2);
    skipped.remove_suffix(2);
    while (!skipped.empty()) {
      // In "14 17" the blank is at 2, which leaves "17" for the next round. The last number has no
      // blank after it, and both min calls then stop at the end of the text. Two blanks in a row
      // give an empty number, which is refused.
      const size_t blank = std::min(skipped.find(' '), skipped.size());
      const std::optional<uint64_t> position = wholeNumber(skipped.substr(0, blank));
      if (!position) return std::nullopt;
      copy.skipped.push_back(*position);
      skipped.remove_prefix(std::min(blank + 1, skipped.size()));
    }
    return copy;
  } catch (const FileError&) {
    return std::nullopt;
  } catch (const Refusal&) {
    return std::nullopt;  // lines the control file would not take either
  }
}

namespace {

void writeTemporary(Folder& folder, StopCleanup& stops, std::string_view text, bool flush) {
  const std::string temporary = temporaryFileName(kControlCopyFileName);
  // Registered before the file is created, so that it never exists unregistered.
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
  // Reached only when the rename succeeded; if that throws, the temporary stays registered.
  stops.keepOnStop(temporary);
}

void replaceControlCopy(Folder& folder, StopCleanup& stops, std::string_view text) {
  writeTemporary(folder, stops, text, true);
  putControlCopyInPlace(folder, stops);
}

void discardControlCopyTemporary(Folder& folder, StopCleanup& stops) noexcept {
  const std::string temporary = temporaryFileName(kControlCopyFileName);
  try {
    folder.remove(temporary);
    stops.keepOnStop(temporary);
  } catch (...) {
    // The first failure is the one to report; a stray temporary is rewritten next time.
  }
}

void removeControlCopy(Folder& folder) {
  folder.remove(kControlCopyFileName);
  folder.remove(temporaryFileName(kControlCopyFileName));
}

}  // namespace sudoku
