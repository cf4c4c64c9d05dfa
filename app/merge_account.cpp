/*
 * Builds the closing account of a merge. addShard reads one shard's result file through an
 * EarlierVerdicts and adds its summary to a running one; mergeAccount then turns the gathered
 * summary and the merge's own figures into text. Shards must be added in the order of their
 * records in the merged file, because each one's record numbers are shifted by the count of
 * records added before it.
 */
#include "app/merge_account.h"

#include "report/class_codes.h"
#include "text/escape.h"

namespace sudoku {

void MergeVerdicts::addShard(std::string_view resultFile) {
  EarlierVerdicts shard;
  shard.start(resultFile, threads_);
  shard.wait();
  // The shard numbers its records from 1; the merged file goes on from those before.
  VerdictSummary later = shard.summary();
  for (VerdictSummary::List& list : later.lists) {
    // A 0 stays 0, since real records count from 1. With 100 records before this shard, its record
    // 5 becomes 105.
    for (uint64_t& record : list.firstRecords) record += record == 0 ? 0 : records_;
  }
  summary_.append(later);
  // Grows only after the shift above, or the shard's own records would be added to its numbers.
  records_ += shard.records();
}

std::string mergeAccount(const ShardsMerged& merged, const VerdictSummary& verdicts,
                         const std::string& directory, const std::string& program) {
  std::string text = "merged " + std::to_string(merged.runs.size()) +
                     " shards: " + std::to_string(merged.records) + " records in " +
                     escapedText(merged.resultFile) + ":";
  for (int k = 0; k < kClassCount; ++k) {
    text += std::string(k > 0 ? ", " : " ") + std::string(className(k)) + " " +
            std::to_string(merged.classes[static_cast<size_t>(k)]);
  }
  // front() and back() need at least one run in merged.runs.
  text += "; the reports are in " + directory + "/" + escapedText(merged.runs.front().folder) +
          " to " + directory + "/" + escapedText(merged.runs.back().folder) +
          ", numbered as one batch numbers them\n";
  for (int kind = 0; kind < kListedKinds; ++kind) {
    const VerdictSummary::List& list = verdicts.lists[static_cast<size_t>(kind)];
    if (list.count == 0) continue;
    const bool one = list.count == 1;
    text += "  " + std::to_string(list.count);
    if (static_cast<Listed>(kind) == Listed::LeftWithOne) {
      text += std::string(one ? " of the n puzzles has" : " of the n puzzles have") +
              " one solution that the method did not find: `" + program + " --csv " +
              shellWord(merged.resultFile) + "` lists " + (one ? "it\n" : "them\n");
      continue;
    }
    text += std::string(one ? " puzzle has " : " puzzles have ") +
            (static_cast<Listed>(kind) == Listed::NoSolution ? "no solution:"
                                                             : "more than one solution:");
    uint64_t shown = 0;
    for (; shown < list.count && shown < VerdictSummary::kShown; ++shown) {
      text += std::string(shown > 0 ? ", " : " ") + "record " +
              std::to_string(list.firstRecords[shown]);
    }
    // shown stopped at the smaller of count and kShown, so the dots appear only when records were
    // left out.
    if (list.count > shown) text += ", ...";
    text += static_cast<Listed>(kind) == Listed::NoSolution
                ? " (a digit twice in a unit, or no way to fill the grid)\n"
            : verdicts.severalUnsolved == 0 ? "; the solution given is one of them\n"
                                            : "; where a solution is given, it is one of them\n";
  }
  return text;
}

}  // namespace sudoku
