/*
 * Makes a file that stays open for writing and for reading after its name is removed, with that
 * name registered for removal on a stop while this goes on.
 */
#include "collection/scratch_file.h"

#include "files/file_error.h"
#include "platform/refusal.h"
#include "text/escape.h"

namespace sudoku {

void checkScratchName(Folder& folder, const std::string& name) {
  const std::optional<FileIdentity> there = folder.identity(name);
  if (!there || (there->mode & kTemporaryMark) != 0) return;
  throw Refusal(escapedText(name) +
                " is in the way of a temporary of the new batch; move or rename it");
}

ScratchFile::ScratchFile(Folder& folder, StopCleanup& stops, const std::string& name) {
  stops.removeOnStop(name);
  try {
    writer = folder.open(name, OpenMode::CreateTemporary);
    reader = folder.open(name, OpenMode::ReadOwn);
    // Both opens go by the name, so it can go only after them.
    folder.remove(name);
  } catch (...) {
    try {
      folder.remove(name);
    } catch (const FileError&) {
      // The first failure is the one to report.
    }
    stops.keepOnStop(name);
    throw;
  }
  stops.keepOnStop(name);
}

}  // namespace sudoku
