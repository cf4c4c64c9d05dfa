// Shards: one batch split into ordinary batch folders that any scheduler can
// run side by side, on one machine or many, and merged again afterwards.
//
// A puzzle's files depend on the puzzle alone, so shard k of DIR/shard-1 ..
// DIR/shard-N holds its own run of the prepared collection (those puzzles,
// then the last of them again as the end marker) and numbers its reports as
// one batch would: its control file starts at position 1 with the report
// number of its first puzzle and the count of its lines filled in, so that
// it never reads as an ended batch before it has run. DIR/shards.txt lists
// the runs and each shard keeps its own line (shard_list.h).
//
// Started again once it has ended, a shard does nothing; at its end it
// solves in their places the puzzles that stops cut short
// (shard_records.h). The merge takes only shards that have ended with every
// record right, and writes the bytes of one batch's result file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files/stop_cleanup.h"
#include "platform/clock.h"
#include "report/class_codes.h"
#include "shard/shard_list.h"
#include "shard/shard_records.h"

namespace sudoku {

struct ShardsMade {
  std::string collectionFile;  ///< the prepared collection the shards share out
  std::string outputName;
  std::vector<ShardRun> runs;
};

/// Reads the batch of `source` (its control file and collection, neither of
/// which it changes; a batch running there is refused by its lock),
/// prepares the collection as a start would, and makes the shard folders in
/// `directory`, which must be new or empty. The shards take the batch from
/// where its control file stands. A failure or a stop by signal leaves
/// `directory` as it found it.
ShardsMade makeShards(Folder& source, const std::filesystem::path& directory, int count);

/// The GNU parallel line and the Slurm array job that run the shards of
/// `directory` made for `made`, for the message of --shards.
/// `program` names the program where the shards run, `here` where the merge
/// follows (both shell-quoted).
std::string shardRecipes(const std::string& directory, const ShardsMade& made,
                         const std::string& program = "sudoku-batch",
                         const std::string& here = "sudoku-batch");

struct ShardsMerged {
  std::string resultFile;  ///< inside the shards' directory
  uint64_t records = 0;
  ClassCounts classes{};
  std::vector<ShardRun> runs;
};

/// Checks that every shard listed in `directory` is a folder of its own
/// there (no link), has ended, holds the puzzles the list gives it and a
/// record, right for its puzzle, of each in order; then writes their records,
/// under the header, to the result file in `directory`: the bytes one batch
/// writes. The directory is locked against a second merge; a result file
/// there is replaced only with `force`. `eachShard`, when set, sees the text
/// of every shard's result file in order, once it is checked. Throws
/// FileError naming every shard that has not ended with its place ("shard-3:
/// 17 of 30 puzzles; shard-5: not started"), or the shard, the record and
/// what is wrong; the commands it proposes name the program as `program`.
ShardsMerged mergeShards(const std::filesystem::path& directory, bool force,
                         const std::function<void(std::string_view)>& eachShard = {},
                         const std::string& program = "sudoku-batch");

/// For the batch folder `folder`: the mark of the shard it is; a mark
/// without a folder name for an ordinary batch folder.
ShardMark shardOf(Folder& folder);

/// The batch of the control lines has ended (lines 5, 7 and 9 read 1, 1, 0).
bool batchEnded(const ControlLines& control);

}  // namespace sudoku
