// The control file's copy "contsusc.txt.copy": a version of the control file
// as the batch last put its folder on stable storage, and where the batch's
// records on the disk stood then.
//
// Each cycle renames a new control file into place without syncing it, and a
// journal may commit that rename before the file's data: after a power cut
// the control file may come back empty, filled with NUL bytes or cut short.
// The copy is written beside the folder's sync (its temporary before the
// sync, renamed into place once the sync is done), so that it is always a
// whole version of the control file that was on the disk with what it says
// of the records: every puzzle before its trusted position has its record and
// report on the disk whole, or was skipped as cut short; the puzzles skipped
// from the trusted position on (by a start that solved earlier ones again)
// are named too. It is both the version to restore a broken control file
// from and the point before which a start trusts the records and reports it
// finds. The end of the batch removes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_file.h"
#include "files/files.h"
#include "files/stop_cleanup.h"

namespace sudoku {

struct ControlCopy {
  ControlLines lines;
  /// Every puzzle before this position is on the disk whole, or skipped.
  uint64_t trusted = 0;
  /// Positions from `trusted` on that the batch skipped, without a record.
  std::vector<uint64_t> skipped;
};

/// The copy's text: the control file's `controlText`, then a line with the
/// trusted position and one with the skipped positions (blank-separated).
std::string controlCopyText(std::string_view controlText, uint64_t trusted,
                            const std::vector<uint64_t>& skipped);

/// The copy, when it is there, is the program's own (marked as a temporary)
/// and holds ten good control lines and its two lines; nothing otherwise.
std::optional<ControlCopy> readControlCopy(Folder& folder);

/// Writes `text` (a controlCopyText) into the copy's temporary, to be put in
/// place by putControlCopyInPlace once the folder is synced.
void writeControlCopy(Folder& folder, StopCleanup& stops, std::string_view text);
/// Renames the temporary written last over the copy.
void putControlCopyInPlace(Folder& folder, StopCleanup& stops);
/// Writes `text` as the copy and syncs it before it takes the copy's name:
/// for the first save of a batch, which no sync of the folder precedes.
void replaceControlCopy(Folder& folder, StopCleanup& stops, std::string_view text);
/// Removes the copy and its temporary.
void removeControlCopy(Folder& folder);
/// Removes a temporary written but not yet put in place, as a batch that
/// fails leaves it: the copy in place stays the one to trust. Never throws.
void discardControlCopyTemporary(Folder& folder, StopCleanup& stops) noexcept;

}  // namespace sudoku
