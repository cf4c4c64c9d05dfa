// A private file of the program's in the batch folder that no name leads to
// once it is open: a copy of standard input, runs of a sort. It is made
// under a name of its own, marked as a temporary, opened a second time and
// its name removed at once, so that whatever ends the program (an error, a
// stop, a kill, a power cut after the next sync of the folder) leaves nothing
// of it; only a kill in that moment leaves the marked temporary, which the
// next --new takes back.
#pragma once

#include <memory>
#include <string>

#include "files/files.h"
#include "files/stop_cleanup.h"

namespace sudoku {

/// Throws Refusal when `name` is there and is not a temporary
/// the program left (a user's file, a link): it is never written over.
void checkScratchName(Folder& folder, const std::string& name);

struct ScratchFile {
  /// Makes the file as `name`, which checkScratchName has passed; a stop by
  /// signal meanwhile removes it through `stops`.
  ScratchFile(Folder& folder, StopCleanup& stops, const std::string& name);
  std::unique_ptr<File> writer;  ///< appends
  std::unique_ptr<File> reader;  ///< reads at any offset what the writer wrote
};

}  // namespace sudoku
