// The control file's copy "contsusc.txt.copy": the control lines as they
// were when the batch last put its folder on stable storage.
//
// Each cycle renames a new control file into place without syncing it, and a
// journal may commit that rename before the file's data: after a power cut
// the control file may come back empty, filled with NUL bytes or cut short.
// The copy is written beside the folder's sync (its temporary before the
// sync, renamed into place once the sync is done), so that it is always a
// whole version that was on the disk with every record and report before its
// position. It is both the version to restore a broken control file from and
// the point before which a start trusts the records and reports it finds.
// The end of the batch removes it.
#pragma once

#include <optional>
#include <string_view>

#include "control/control_file.h"
#include "platform/files.h"
#include "platform/stop_cleanup.h"

namespace sudoku {

/// The copy, when it is there, is the program's own (marked as a temporary)
/// and holds ten good control lines; nothing otherwise.
std::optional<ControlLines> readControlCopy(Folder& folder);

/// Writes `text` (the control file's text) into the copy's temporary, to be
/// put in place by putControlCopyInPlace once the folder is synced.
void writeControlCopy(Folder& folder, StopCleanup& stops, std::string_view text);
/// Renames the temporary written last over the copy.
void putControlCopyInPlace(Folder& folder, StopCleanup& stops);
/// Writes `text` as the copy and syncs it before it takes the copy's name:
/// for the first save of a batch, which no sync of the folder precedes.
void replaceControlCopy(Folder& folder, StopCleanup& stops, std::string_view text);
/// Removes the copy and its temporary.
void removeControlCopy(Folder& folder);

}  // namespace sudoku
