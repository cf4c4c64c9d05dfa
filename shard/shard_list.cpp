/*
 * Plans the runs of a sharded batch and turns them into text and back, for the list in DIR and for
 * the mark in each shard folder. ShardRun::line and parseRun are the two directions of one line
 * format, shared by list and mark, so a change to one needs the same change in the other.
 * parseShardList throws at the first line that does not fit, while parseShardMark answers bad text
 * with an empty mark and leaves the refusal to its caller. fingerprintOf supplies the value that
 * ties a run to its collection file.
 */
#include "shard/shard_list.h"

#include <algorithm>
#include <charconv>

#include "files/file_error.h"
#include "platform/refusal.h"

namespace sudoku {

namespace {

// The words of a line, split at single blanks.
std::vector<std::string_view> words(std::string_view line) {
  // Two blanks in a row, or one at the end, give an empty word: "a " becomes "a" and "". The
  // callers count the words, so stray blanks make a line fail instead of being skipped.
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at <= line.size()) {
    size_t end = std::min(line.find(' ', at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A whole number written as --shards writes it: digits only, no leading 0.
bool wholeNumber(std::string_view text, uint64_t& value, int base = 10) {
  // A leading 0 is refused in base 10 alone, since hex16 pads fingerprints with zeros. from_chars
  // reports overflow as an error, and the test of end refuses anything after the digits.
  if (text.empty() || (base == 10 && text.size() > 1 && text[0] == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseRun(std::string_view line, ShardRun& run) {
  std::vector<std::string_view> field = words(line);
  if (field.size() != 5 || !field[0].starts_with("shard-") || field[4].size() != 16) return false;
  uint64_t number = 0;
  // The number itself is dropped; parsing it proves that digits alone follow "shard-", so the
  // folder name can't hold a path separator. parseShardList checks that it is the right number.
  if (!wholeNumber(field[0].substr(6), number)) return false;
  run.folder = std::string(field[0]);
  // An end above the start keeps puzzles() from wrapping below zero and makes each run hold at
  // least one puzzle. On failure run may be partly filled, so callers must not use it.
  return wholeNumber(field[1], run.firstPosition) && wholeNumber(field[2], run.endPosition) &&
         wholeNumber(field[3], run.firstReport) && wholeNumber(field[4], run.fingerprint, 16) &&
         run.endPosition > run.firstPosition && run.firstPosition >= 1 && run.firstReport >= 1;
}

std::string hex16(uint64_t value) {
  char text[17];
  // Fills from the last digit back, four bits at a time, always 16 digits: 255 gives
  // 00000000000000ff.
  for (int k = 15; k >= 0; --k, value >>= 4) text[k] = "0123456789abcdef"[value & 0xF];
  text[16] = '\0';
  return text;
}

}  // namespace

std::string ShardRun::line() const {
  return folder + " " + std::to_string(firstPosition) + " " + std::to_string(endPosition) + " " +
         std::to_string(firstReport) + " " + hex16(fingerprint) + "\n";
}

std::vector<ShardRun> planShards(uint64_t firstPosition, uint64_t endPosition, uint64_t firstReport,
                                 int count) {
  std::vector<ShardRun> runs;
  if (endPosition <= firstPosition || count < 1) return runs;
  const uint64_t puzzles = endPosition - firstPosition;
  // Capped at the number of puzzles, so that no run is empty, which parseRun would refuse.
  const uint64_t shards = std::min<uint64_t>(static_cast<uint64_t>(count), puzzles);
  // The first `puzzles % shards` runs take one puzzle more than the others.
  uint64_t position = firstPosition;
  for (uint64_t k = 0; k < shards; ++k) {
    // Ten puzzles from position 1 in three shards give lengths 4, 3 and 3, thus runs 1 to 5, 5 to
    // 8 and 8 to 11, each end being the next start.
    const uint64_t length = puzzles / shards + (k < puzzles % shards ? 1 : 0);
    // With a first report number of 100, those runs start at reports 100, 104 and 107. The
    // fingerprint stays 0 here and has to be set before the line is written.
    runs.push_back({"shard-" + std::to_string(k + 1), position, position + length,
                    firstReport + (position - firstPosition)});
    position += length;
  }
  return runs;
}

std::string shardListText(const std::vector<ShardRun>& runs) {
  uint64_t puzzles = 0;
  for (const ShardRun& run : runs) puzzles += run.puzzles();
  std::string text =
      "shards " + std::to_string(runs.size()) + " puzzles " + std::to_string(puzzles) + "\n";
  for (const ShardRun& run : runs) text += run.line();
  return text;
}

std::vector<ShardRun> parseShardList(std::string_view text, const std::string& shownName) {
  auto refuse = [&](uint64_t line, const std::string& what) {
    return Refusal::of(shownName, "line " + std::to_string(line) + " " + what +
                                      "; it is not as --shards wrote it");
  };
  size_t at = 0;
  auto nextLine = [&](std::string_view& line) {
    // A line end at the very end of the text starts no further line, but an empty line elsewhere
    // is returned and then refused by its word count.
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string_view line;
  std::vector<std::string_view> head;
  uint64_t shards = 0, puzzles = 0;
  if (nextLine(line)) head = words(line);
  if (head.size() != 4 || head[0] != "shards" || head[2] != "puzzles" ||
      !wholeNumber(head[1], shards) || !wholeNumber(head[3], puzzles)) {
    throw refuse(1, "is not 'shards N puzzles P'");
  }
  std::vector<ShardRun> runs;
  uint64_t total = 0;
  for (uint64_t number = 2; nextLine(line); ++number) {
    ShardRun run;
    if (!parseRun(line, run)) {
      throw refuse(number, "is not 'shard-K FIRST END REPORT FINGERPRINT'");
    }
    const std::string expected = "shard-" + std::to_string(runs.size() + 1);
    if (run.folder != expected) {
      throw refuse(number, "names " + run.folder + " where " + expected + " comes");
    }
    // The first run has no neighbour, so its position and report number are taken as they stand;
    // each later one must start exactly where the one before ends.
    if (!runs.empty()) {
      const ShardRun& before = runs.back();
      if (run.firstPosition != before.endPosition ||
          run.firstReport != before.firstReport + before.puzzles()) {
        throw refuse(number, "does not go on from where " + before.folder + " ends");
      }
    }
    total += run.puzzles();
    runs.push_back(std::move(run));
  }
  if (runs.size() != shards || total != puzzles) {
    throw Refusal::of(shownName, "lists " + std::to_string(runs.size()) + " shards of " +
                                     std::to_string(total) + " puzzles where line 1 says " +
                                     std::to_string(shards) + " of " + std::to_string(puzzles) +
                                     "; it is not as --shards wrote it");
  }
  return runs;
}

std::string ShardMark::text() const {
  return run.line() + (ended ? "ended " + hex16(results) + "\n" : "");
}

ShardMark parseShardMark(std::string_view text) {
  ShardMark mark;
  if (text.ends_with('\n')) text.remove_suffix(1);
  const size_t lineEnd = text.find('\n');
  // Without a line end, lineEnd is npos and substr takes the whole text, which is the mark of a
  // shard that has not ended. A fresh empty mark is returned on failure because mark.run may be
  // half filled.
  if (!parseRun(text.substr(0, lineEnd), mark.run)) return {};
  if (lineEnd == std::string_view::npos) return mark;
  const std::string_view end = text.substr(lineEnd + 1);
  // "ended " is 6 characters and the fingerprint 16, hence 22. A damaged second line voids the
  // whole mark rather than passing for a shard still at work.
  if (!end.starts_with("ended ") || end.size() != 22 ||
      !wholeNumber(end.substr(6), mark.results, 16)) {
    return {};
  }
  mark.ended = true;
  return mark;
}

uint64_t fingerprintOf(Folder& folder, const std::string& name, const std::string& shownName) {
  std::unique_ptr<File> file = folder.open(name, OpenMode::ReadOwn, shownName);
  Fingerprint print;
  std::string buffer(size_t{1} << 16, '\0');
  for (uint64_t offset = 0;;) {
    // A short read is no end of file: the loop goes on from the new offset until nothing is read.
    // The hash runs byte by byte, so the piece sizes don't affect the result.
    const size_t got = file->readSomeAt(offset, buffer.data(), buffer.size());
    if (got == 0) break;
    print.add(std::string_view(buffer.data(), got));
    offset += got;
  }
  return print.value();
}

}  // namespace sudoku
