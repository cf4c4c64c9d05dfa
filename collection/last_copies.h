// The collection of a new batch written as its puzzles come, in bounded
// memory: each puzzle once, its last copy at its place, then the last puzzle
// again as the end marker, as the batch's preparation leaves a collection.
//
// The puzzles go to the file as they come, one record of 83 bytes each (81
// digits, CR LF). Each gets a 64-bit hash, held with its number in sorted
// runs of a bounded size, in memory and, past the first run, in a scratch
// file. Merged, the runs bring equal hashes together; those puzzles are
// compared in the file, every copy but the last is marked there, and one
// pass closes the gaps the marked ones leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/scratch_file.h"
#include "files/files.h"

namespace sudoku {

class LastCopiesWriter {
 public:
  /// Hashes held in memory at most (16 bytes each).
  static constexpr size_t kRunEntries = size_t{1} << 18;

  /// Writes `file`, a new file of `folder` open to be written anew (OpenMode::Create), named
  /// `name`; a scratch file for the runs is made as `scratchName` when needed,
  /// which a stop by signal removes through `stops`.
  LastCopiesWriter(Folder& folder, StopCleanup& stops, std::unique_ptr<File> file, std::string name,
                   std::string scratchName, size_t runEntries = kRunEntries);

  /// Adds a puzzle of 81 digits.
  void add(std::string_view digits);
  /// Drops every copy that a later one repeats, adds the end marker and puts
  /// the file on stable storage; returns the copies dropped. Without any
  /// puzzle the file stays empty.
  uint64_t finish();
  /// Makes finish() tell `each`, in the order they were added, whether each
  /// puzzle stays (true) or was dropped as a repeat (false).
  void onEachPuzzle(std::function<void(bool kept)> each) { eachPuzzle_ = std::move(each); }

 private:
  struct Entry {
    uint64_t hash;
    uint64_t number;
    bool operator<(const Entry& other) const {
      return hash != other.hash ? hash < other.hash : number < other.number;
    }
    bool operator>(const Entry& other) const { return other < *this; }
  };
  class GroupMarker;

  void flush();
  void spillRun();
  uint64_t markRepeats(File& records);
  void closeGaps(File& records);

  Folder& folder_;
  StopCleanup& stops_;
  std::unique_ptr<File> file_;
  std::string name_;
  std::string scratchName_;
  size_t runEntries_;
  std::string block_;  // records not yet written
  uint64_t count_ = 0;
  std::vector<Entry> run_;
  std::optional<ScratchFile> scratch_;
  std::vector<uint64_t> runEnds_;  // in entries, of every run in the scratch file
  std::function<void(bool kept)> eachPuzzle_;
};

}  // namespace sudoku
