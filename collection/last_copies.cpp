#include "collection/last_copies.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <queue>

#include "files/file_error.h"

namespace sudoku {

namespace {

constexpr size_t kCells = 81;
constexpr uint64_t kRecord = kCells + 2;
// The first byte of a record whose puzzle a later one repeats.
constexpr char kDropped = 'x';
// Records are written, and the gaps closed, in blocks of about this size.
constexpr size_t kBlockRecords = 1 << 13;

using Digits = std::array<char, kCells>;

}  // namespace

// Sees the entries in the order of their hashes, and of their numbers among
// equal hashes: of each puzzle the copies so far but the latest are marked.
class LastCopiesWriter::GroupMarker {
 public:
  explicit GroupMarker(File& records) : records_(records) {}

  void see(const Entry& entry) {
    if (group_.empty() || entry.hash != hash_) {
      // Most hashes come once: their puzzle is not even read.
      group_.clear();
      group_.push_back({entry.number, {}, false});
      hash_ = entry.hash;
      return;
    }
    const Digits digits = load(entry.number);
    for (Latest& latest : group_) {
      if (!latest.loaded) {
        latest.digits = load(latest.number);
        latest.loaded = true;
      }
      if (latest.digits == digits) {
        records_.writeAt(latest.number * kRecord, std::string_view(&kDropped, 1));
        ++dropped;
        latest.number = entry.number;
        return;
      }
    }
    group_.push_back({entry.number, digits, true});  // another puzzle of the same hash
  }

  uint64_t dropped = 0;

 private:
  struct Latest {
    uint64_t number;
    Digits digits;
    bool loaded;
  };

  Digits load(uint64_t number) {
    Digits digits;
    if (records_.readAt(number * kRecord, digits.data(), kCells) != kCells)
      throw FileError::cannotRead(records_.name(), EIO);
    return digits;
  }

  File& records_;
  uint64_t hash_ = 0;
  std::vector<Latest> group_;
};

LastCopiesWriter::LastCopiesWriter(Folder& folder, StopCleanup& stops, std::unique_ptr<File> file,
                                   std::string name, std::string scratchName, size_t runEntries)
    : folder_(folder),
      stops_(stops),
      file_(std::move(file)),
      name_(std::move(name)),
      scratchName_(std::move(scratchName)),
      runEntries_(std::max<size_t>(runEntries, 2)) {
  run_.reserve(runEntries_);
}

void LastCopiesWriter::add(std::string_view digits) {
  run_.push_back({std::hash<std::string_view>{}(digits), count_++});
  block_.append(digits);
  block_ += "\r\n";
  if (block_.size() >= kBlockRecords * kRecord) flush();
  if (run_.size() == runEntries_) spillRun();
}

void LastCopiesWriter::flush() {
  file_->append(block_);
  block_.clear();
}

void LastCopiesWriter::spillRun() {
  if (!scratch_) scratch_.emplace(folder_, stops_, scratchName_);
  std::sort(run_.begin(), run_.end());
  scratch_->writer->append(
      std::string_view(reinterpret_cast<const char*>(run_.data()), run_.size() * sizeof(Entry)));
  runEnds_.push_back((runEnds_.empty() ? 0 : runEnds_.back()) + run_.size());
  run_.clear();
}

uint64_t LastCopiesWriter::finish() {
  if (count_ == 0) {
    file_->close();
    return 0;
  }
  // The end marker: the last puzzle, which no later one repeats.
  const std::string last = block_.substr(block_.size() - kRecord);
  flush();
  file_->close();
  std::unique_ptr<File> records = folder_.open(name_, OpenMode::Update);
  const uint64_t dropped = markRepeats(*records);
  if (dropped > 0) {
    closeGaps(*records);
  } else if (eachPuzzle_) {
    for (uint64_t k = 0; k < count_; ++k) eachPuzzle_(true);
  }
  records->writeAt((count_ - dropped) * kRecord, last);
  records->sync();
  records->close();
  return dropped;
}

uint64_t LastCopiesWriter::markRepeats(File& records) {
  GroupMarker marker(records);
  if (!scratch_) {
    std::sort(run_.begin(), run_.end());
    for (const Entry& entry : run_) marker.see(entry);
    return marker.dropped;
  }
  if (!run_.empty()) spillRun();
  scratch_->writer->close();
  // The memory of one run is shared out among the runs as they are merged.
  const size_t runs = runEnds_.size();
  const size_t share = std::max<size_t>(runEntries_ / runs, 16);
  std::vector<Entry> buffers(runs * share);
  struct Cursor {
    uint64_t next, end;  // entries of the run in the scratch file not yet read
    size_t at = 0, held = 0;
  };
  std::vector<Cursor> cursors;
  for (size_t k = 0; k < runs; ++k) cursors.push_back({k == 0 ? 0 : runEnds_[k - 1], runEnds_[k]});
  File& scratch = *scratch_->reader;
  auto refill = [&](size_t k) {
    Cursor& cursor = cursors[k];
    cursor.held = static_cast<size_t>(std::min<uint64_t>(share, cursor.end - cursor.next));
    const size_t bytes = cursor.held * sizeof(Entry);
    if (scratch.readAt(cursor.next * sizeof(Entry), reinterpret_cast<char*>(&buffers[k * share]),
                       bytes) != bytes)
      throw FileError::cannotRead(scratchName_, EIO);
    cursor.next += cursor.held;
    cursor.at = 0;
    return cursor.held > 0;
  };
  using Head = std::pair<Entry, size_t>;
  auto later = [](const Head& a, const Head& b) { return a.first > b.first; };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  for (size_t k = 0; k < runs; ++k) {
    if (refill(k)) heads.push({buffers[k * share], k});
  }
  while (!heads.empty()) {
    const auto [entry, k] = heads.top();
    heads.pop();
    marker.see(entry);
    Cursor& cursor = cursors[k];
    if (++cursor.at < cursor.held || refill(k)) heads.push({buffers[k * share + cursor.at], k});
  }
  scratch_.reset();
  return marker.dropped;
}

// Moves every record not marked down over the gaps, in order: what is
// written never passes what has been read.
void LastCopiesWriter::closeGaps(File& records) {
  std::string block(kBlockRecords * kRecord, '\0');
  std::string kept;
  uint64_t read = 0, written = 0;
  const uint64_t total = count_ * kRecord;
  while (read < total) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(block.size(), total - read));
    if (records.readAt(read, block.data(), size) != size)
      throw FileError::cannotRead(records.name(), EIO);
    kept.clear();
    for (size_t at = 0; at < size; at += kRecord) {
      const bool keep = block[at] != kDropped;
      if (keep) kept.append(block, at, kRecord);
      if (eachPuzzle_) eachPuzzle_(keep);
    }
    if (written != read || kept.size() != size) records.writeAt(written, kept);
    read += size;
    written += kept.size();
  }
  records.truncate(written);
}

}  // namespace sudoku
