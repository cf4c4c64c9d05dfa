// A shard's result file against its puzzles: every record checked in the
// order of the shard's collection (its puzzle, its class code, a solution
// that fits the puzzle), and the puzzles that have no record yet, which a
// stop cut short, solved alone and put in their places.
//
// A shard folder holds its own run of puzzles, each once, then the end
// marker. A batch writes their records in that order; a stop during a puzzle
// leaves it without one (the next start goes on with the puzzle after it).
// Such gaps are the only thing the shard's end mends: anything else that is
// not what the batch writes is refused, naming the record and what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_file.h"
#include "files/files.h"
#include "files/stop_cleanup.h"
#include "platform/clock.h"
#include "report/result_file_reader.h"
#include "shard/shard_list.h"

namespace sudoku {

/// What is wrong with `record` as the record the batch writes for the
/// collection line `puzzle`: "" when nothing. Checks the puzzle, that the
/// class code is one of the batch's, and the second line: for a solved
/// class a whole grid that keeps every clue, else the batch's filler.
std::string recordProblem(std::string_view puzzle, const ResultRecord& record);

/// A shard's result file read against its collection.
struct ShardRecords {
  std::string text;               ///< the result file
  uint64_t whole = 0;             ///< records that are right, in order
  bool cutTail = false;           ///< the file ends in an incomplete record
  std::vector<uint64_t> missing;  ///< places (from 1) of puzzles with no record
  /// For each record kept, where it starts and ends in `text`, in order.
  std::vector<std::pair<size_t, size_t>> spans;
  /// The puzzles of the shard at the places in `missing`.
  std::vector<std::string> missingLines;
};

/// Reads the result file and the collection of the shard in `folder`
/// (`shown` names the folder in messages) for `run` and `control` (the
/// shard's control lines). Throws FileError naming the file, the record and
/// what is wrong for anything but a puzzle without a record or an incomplete
/// last record.
ShardRecords readShardRecords(Folder& folder, const std::string& shown, const ShardRun& run,
                              const ControlLines& control);

/// What the end of a shard did.
struct ShardCompletion {
  uint64_t records = 0;             ///< in the result file now
  std::vector<std::string> solved;  ///< "puzzle 17 (run37.txt)", one per puzzle solved here
};

/// Solves the puzzles of the ended shard in `folder` that have no record,
/// writes their reports and puts their records in place, the result file
/// replaced in one rename (a stop meanwhile removes the temporary through
/// `stops`). The files are those an uninterrupted batch writes. Last, the
/// shard's mark gets the fingerprint of the result file: the shard is done.
ShardCompletion completeShard(Folder& folder, StopCleanup& stops, Clock& clock,
                              const std::string& shown, const ShardRun& run,
                              const ControlLines& control);

}  // namespace sudoku
