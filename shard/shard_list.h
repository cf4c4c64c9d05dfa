// The list of a sharded batch: DIR/shards.txt, and the line of it that each
// shard keeps as its own mark.
//
// The list starts with a line of its own ("shards N puzzles P") and then
// names every shard once, in order: "shard-K FIRST END REPORT PRINT", its
// run of positions of the prepared collection (FIRST .. END - 1), the report
// number of its first puzzle and the fingerprint of the collection it holds
// (16 hex digits). A list read back must be one that --shards could have
// written: shard-1 .. shard-N, runs and report numbers that follow on from
// one another and add up to P, so that a line reordered, repeated or lost is
// refused. Each shard folder holds its own line in kShardMarkFileName, which
// tells a shard from an ordinary batch folder and a shard from a copy of
// another one; at the shard's end it gets the fingerprint of its results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

namespace sudoku {

/// The file in DIR that lists the shards and their runs of positions.
constexpr const char* kShardListFileName = "shards.txt";
/// The file in a shard folder that holds its line of the list; no name of a
/// batch's own files ends in ".lst".
constexpr const char* kShardMarkFileName = "shard.lst";

/// One shard's run: positions first .. end - 1 of the prepared collection,
/// the first with report number firstReport.
struct ShardRun {
  std::string folder;  ///< "shard-K", inside DIR
  uint64_t firstPosition = 0;
  uint64_t endPosition = 0;
  uint64_t firstReport = 0;
  uint64_t fingerprint = 0;  ///< of the shard's collection file
  uint64_t puzzles() const { return endPosition - firstPosition; }
  /// Its line of the list, with the line end.
  std::string line() const;
};

/// Splits positions first .. end - 1 into at most `count` runs of nearly the
/// same length, in order; fewer when there are fewer puzzles than shards.
std::vector<ShardRun> planShards(uint64_t firstPosition, uint64_t endPosition, uint64_t firstReport,
                                 int count);

/// The text of DIR/shards.txt for `runs`.
std::string shardListText(const std::vector<ShardRun>& runs);

/// Reads back a list's text; throws FileError naming `shownName` and the
/// line for anything --shards would not have written.
std::vector<ShardRun> parseShardList(std::string_view text, const std::string& shownName);

/// A shard's mark: its line of the list and, once the shard has ended and
/// mended what stops left, a second line "ended PRINT" with the fingerprint
/// of its result file, so that the merge tells the file the shard finished
/// from one changed afterwards.
struct ShardMark {
  ShardRun run;  ///< no folder name when the text is not a mark
  bool ended = false;
  uint64_t results = 0;  ///< the result file's fingerprint, once ended
  std::string text() const;
};

ShardMark parseShardMark(std::string_view text);

/// A 64-bit fingerprint of bytes (FNV-1a), taken piece by piece.
class Fingerprint {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) value_ = (value_ ^ c) * 0x100000001b3ULL;
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ULL;
};

/// The fingerprint of the whole file `name` of `folder`, read piece by piece.
uint64_t fingerprintOf(Folder& folder, const std::string& name, const std::string& shownName);

}  // namespace sudoku
