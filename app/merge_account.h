// What --merge says at its end: the merged result file with its records per
// class and the kinds of n, as the account of a batch's end gives them, and
// where the reports are.
#pragma once

#include <string>
#include <string_view>

#include "app/earlier_verdicts.h"
#include "shard/shards.h"

namespace sudoku {

/// Gathers the verdicts of the shards' records, one shard after another.
class MergeVerdicts {
 public:
  explicit MergeVerdicts(int threads) : threads_(threads) {}
  /// The result file of the next shard, whose records follow those seen.
  void addShard(std::string_view resultFile);
  const VerdictSummary& summary() const { return summary_; }

 private:
  int threads_;
  uint64_t records_ = 0;
  VerdictSummary summary_;
};

/// The lines of the merge's account; `directory` as the user gave it, the
/// program as the command it proposes names it (shell-quoted).
std::string mergeAccount(const ShardsMerged& merged, const VerdictSummary& verdicts,
                         const std::string& directory, const std::string& program = "sudoku-batch");

}  // namespace sudoku
