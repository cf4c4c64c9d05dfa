// Shards: one batch split into ordinary batch folders that any scheduler can
// run side by side, on one machine or many, and merged again afterwards.
//
// A puzzle's files depend on the puzzle alone, so shard k of DIR/shard-1 ..
// DIR/shard-N solves its own run of positions of the prepared collection,
// numbering its reports as one batch would. Its control file says where the
// run starts (lines 5 and 7) and the position after its end (line 9: a batch
// solves the positions below its count). DIR/shards.txt lists the runs, so
// that the merge can tell a shard that has ended from one that has not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace sudoku {

/// The file in DIR that lists the shards and their runs of positions.
constexpr const char* kShardListFileName = "shards.txt";

/// One shard's run: positions first .. end - 1, the first with report number
/// firstReport.
struct ShardRun {
  std::string folder;  ///< "shard-K", inside DIR
  uint64_t firstPosition = 0;
  uint64_t endPosition = 0;
  uint64_t firstReport = 0;
  uint64_t puzzles() const { return endPosition - firstPosition; }
};

/// Splits positions first .. end - 1 into at most `count` runs of nearly the
/// same length, in order; fewer when there are fewer puzzles than shards.
std::vector<ShardRun> planShards(uint64_t firstPosition, uint64_t endPosition, uint64_t firstReport,
                                 int count);

struct ShardsMade {
  std::string collectionFile;  ///< the prepared collection each shard holds
  std::string outputName;
  std::vector<ShardRun> runs;
};

/// Reads the batch of `source` (its control file and collection, neither of
/// which it changes), prepares the collection as a start would, and makes
/// the shard folders in `directory`, which must be new or empty. The shards
/// take the batch from where its control file stands.
ShardsMade makeShards(Folder& source, const std::filesystem::path& directory, int count);

struct ShardsMerged {
  std::string resultFile;  ///< inside the shards' directory
  uint64_t records = 0;
  std::vector<ShardRun> runs;
};

/// Checks that every shard listed in `directory` has ended with a whole
/// result file, then writes their records, in order under the first shard's
/// header, to the result file in `directory`: the bytes one batch writes.
/// Refuses to replace a result file there unless `force`.
ShardsMerged mergeShards(const std::filesystem::path& directory, bool force);

}  // namespace sudoku
