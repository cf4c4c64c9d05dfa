// What a start makes of the folder a stop left: the records and reports of
// the result file are the truth of what was done, the saved position says
// where the batch stood.
//
// After a power cut the disk holds no more than the file system promised:
// the control file may have reached it before the records and reports written
// earlier, and may itself come back empty. The control file's copy (see
// control/control_copy.h) is the point before which every record and report
// is whole. A start that continues a batch of its own therefore checks the
// records and reports from the copy's position up to the saved one, cuts the
// result file where they stop being whole and solves those puzzles again
// (the puzzle in progress, cut short, is skipped and named); records from the
// saved position on are cut and solved again. A position that the program
// did not save (set back by hand) is refused when records from it on would
// be cut, so that no record is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/collection_index.h"
#include "control/control_file.h"
#include "files/files.h"

namespace sudoku {

/// What a start found and did, for the account.
struct StartRepair {
  /// The control file was broken (empty, NUL bytes, cut short): its lines
  /// came from the copy. `broken` says how it was found.
  bool restored = false;
  std::string broken{};
  /// Puzzles before the saved position whose records or reports were
  /// missing, cut or empty, solved again: positions `from` to `to` (0: none)
  /// and their report names.
  uint64_t from = 0;
  uint64_t to = 0;
  std::string firstReport{};
  std::string lastReport{};
  /// The puzzle the stop cut short, skipped (0: none), and its report name.
  uint64_t cutShort = 0;
  std::string cutShortReport{};
  /// The positions from the saved one on that this run skips: the one cut
  /// short, and those an earlier stop cut short among the puzzles solved
  /// again.
  std::vector<uint64_t> skipped{};
};

/// Reads the control file into `control`; when it is broken and the copy of
/// the program's own is whole, takes the copy's lines instead and says so in
/// `repair`, for the caller to write once the start is checked. Throws the
/// control file's FileError otherwise.
void readControlOrCopy(Folder& folder, ControlLines& control, StartRepair& repair);

/// For a start that continues a batch (line 7 above 1), before anything is
/// written: throws FileError for a position that is not the program's own
/// when the result file holds records from it on. The commands its message
/// proposes name the program as `program` (shell-quoted).
void refuseHandEditedPosition(Folder& folder, CollectionIndex& index, const ControlLines& control,
                              const std::string& program = "sudoku-batch");

/// For a start that continues a batch, after the collection is prepared and
/// before anything else is written: checks and cuts the result file as
/// above, and sets `control` back to the first puzzle to solve again (saving
/// it when it changed). A position that is not the program's own is taken
/// as it stands.
void repairAtStart(Folder& folder, CollectionIndex& index, ControlLines& control,
                   StartRepair& repair);

}  // namespace sudoku
