#include "collection/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "files/file_error.h"
#include "files/memory_folder.h"
#include "platform/refusal.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"

namespace sudoku {
namespace {

// A reference into the shared table, so the expected strings and the bytes built from them come
// from the same 81 digits with "0" for an empty cell.
const std::string& kFirst = testing::kEasyPuzzles[0];
const std::string& kSecond = testing::kEasyPuzzles[1];
// 81 digits without a "0", which sets it apart from a puzzle with empty cells. The CSV cases put
// it beside both puzzles as the solution column; they rely on it being full, not on it solving
// either puzzle.
const std::string kFull =
    "483921657967345821251876493548132976729564138136798245372689514814253769695417382";

// Takes its own copy of the puzzle, so the shared strings stay as they are and can still serve as
// the expected result.
std::string withEmpty(std::string puzzle, char empty) {
  for (char& c : puzzle) {
    if (c == '0') c = empty;
  }
  return puzzle;
}

// Nine rows of the puzzle, each row made by `row`, joined by `between`.
std::string grid(const std::string& puzzle, const std::string& between,
                 std::string (*row)(std::string_view), const std::string& end) {
  std::string text;
  for (int r = 0; r < 9; ++r) {
    // Row r is the nine characters from r * 9, so row 2 covers positions 18 to 26.
    text += row(std::string_view(puzzle).substr(r * 9, 9)) + end;
    // The separator follows the third and sixth rows, between the bands of boxes, and not the
    // ninth: a line there would count as lying between two grids.
    if ((r == 2 || r == 5) && !between.empty()) text += between + end;
  }
  return text;
}

std::string plainRow(std::string_view cells) { return std::string(cells); }

// Cells with a blank between each two: "0 0 3 0 2 0".
std::string spaced(std::string_view cells) {
  // The blank goes before each cell except the first, so nine cells make 17 characters and 81
  // cells make 161, with no blank at the end.
  std::string text;
  for (char c : cells) text += (text.empty() ? "" : " ") + std::string(1, c);
  return text;
}

// qqwing's readable layout: " 1 3 . | . . . | . . 9".
std::string framedRow(std::string_view cells) {
  // Three cells take six characters and " |" two more, so the bars stand at positions 7 and 15,
  // right under those of the "-------|-------|-------" line the cases pass to grid().
  std::string text;
  for (int c = 0; c < 9; ++c) {
    text += std::string(" ") + (cells[c] == '0' ? '.' : cells[c]);
    if (c == 2 || c == 5) text += " |";
  }
  return text;
}

// Widens each character to two bytes by adding a zero byte, which is right for the plain ASCII
// these cases use: "1" becomes 00 31 in big-endian order and 31 00 in little-endian. With `marked`
// false there is no byte-order mark, and the importer has to find the encoding from the bytes that
// follow.
std::string utf16(const std::string& text, bool bigEndian, bool marked = true) {
  std::string bytes = !marked ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    if (bigEndian) bytes += '\0';
    bytes += c;
    if (!bigEndian) bytes += '\0';
  }
  return bytes;
}

// One file and what its import must give. `bytes` is a std::string because the UTF-16 cases hold
// zero bytes, which would end a C string. `puzzles` lists 81-digit strings with "0" for an empty
// cell, whatever character the file uses.
struct LayoutCase {
  const char* name;
  std::string bytes;
  PuzzleLayout layout;
  std::vector<std::string> puzzles;
  // Skipped lines: reason and line numbers.
  std::vector<std::pair<std::string, std::vector<uint64_t>>> skipped;
};

// GoogleTest finds this by the type of its argument and shows the case's name in reports, rather
// than a dump of the structure's bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

std::vector<LayoutCase> layoutCases() {
  std::string dottedFirst = withEmpty(kFirst, '.');
  std::string dottedSecond = withEmpty(kSecond, '.');
  return {
      {"dots, LF",
       dottedFirst + "\n" + dottedSecond + "\n",
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"zeros, CR LF, no last line end",
       kFirst + "\r\n" + kSecond,
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"lone CR line ends",
       dottedFirst + "\r" + kSecond + "\r",
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"underscores and stars",
       withEmpty(kFirst, '_') + "\n" + withEmpty(kSecond, '*') + "\n",
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"remarks, comments, an 80-cell line",
       "# hard ones\n\n" + dottedFirst + "\tEaster Monster\n" + dottedSecond.substr(1) + "\n" +
           kSecond + " 1.26625e+06\n",
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {{"lines without a puzzle", {1}},
        {"empty lines", {2}},
        {"lines whose puzzle has not 81 cells", {4}}}},
      {"hash, puzzle and rating",
       "0a1b2c3d4e5f " + kFirst + "  7.2\n",
       PuzzleLayout::OnePerLine,
       {kFirst},
       {}},
      {"CSV with a header and a byte-order mark",
       "\xEF\xBB\xBFquizzes,solutions\n" + kFirst + "," + kFull + "\n" + kSecond + "," + kFull +
           "\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {{"header lines", {1}}}},
      {"CSV, solution first, no header",
       kFull + "," + kFirst + "\n" + kFull + "," + kSecond + "\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {}},
      {"CSV separated by semicolons, as spreadsheets with a decimal comma write it",
       "id;puzzle;solution\r\n1;" + kFirst + ";" + kFull + "\r\n2;" + kSecond + ";" + kFull +
           "\r\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {{"header lines", {1}}}},
      {"CSV separated by tabs, the solution first",
       "solution\tpuzzle\n" + kFull + "\t" + dottedFirst + "\n" + kFull + "\t" + kSecond + "\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {{"header lines", {1}}}},
      {"qqwing --csv",
       "Puzzle,\n" + dottedFirst + ",\n" + dottedSecond + ",\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {{"header lines", {1}}}},
      {"qqwing --csv --solution",
       "Puzzle,Solution,\n" + dottedFirst + "," + kFull + ",\n" + dottedSecond + "," + kFull +
           ",\n",
       PuzzleLayout::Csv,
       {kFirst, kSecond},
       {{"header lines", {1}}}},
      {"grids with titles (p096)",
       "Grid 01\n" + grid(kFirst, "", plainRow, "\n") + "Grid 02\n" +
           grid(kSecond, "", plainRow, "\n"),
       PuzzleLayout::Grids,
       {kFirst, kSecond},
       {{"titles and other text lines", {1, 11}}}},
      {"grids with separators (easy50)",
       grid(kFirst, "", plainRow, "\n") + "========\n" + grid(kSecond, "", plainRow, "\n"),
       PuzzleLayout::Grids,
       {kFirst, kSecond},
       {{"frame lines between grids", {10}}}},
      {"qqwing --compact",
       grid(dottedFirst, "", plainRow, "\n") + "\n" + grid(dottedSecond, "", plainRow, "\n") + "\n",
       PuzzleLayout::Grids,
       {kFirst, kSecond},
       {{"empty lines", {10, 20}}}},
      {"qqwing's framed grids, CR LF",
       grid(kFirst, "-------|-------|-------", framedRow, "\r\n") + "\r\n" +
           grid(kSecond, "-------|-------|-------", framedRow, "\r\n"),
       PuzzleLayout::Grids,
       {kFirst, kSecond},
       {{"empty lines", {12}}}},
      {"an incomplete grid",
       grid(kFirst, "", plainRow, "\n").substr(40) + "Grid 2\n" + grid(kSecond, "", plainRow, "\n"),
       PuzzleLayout::Grids,
       {kSecond},
       {{"rows of an incomplete grid", {1, 2, 3, 4, 5}}, {"titles and other text lines", {6}}}},
      {"UTF-16 little-endian",
       utf16(dottedFirst + "\r\n" + kSecond + "\r\n", false),
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"UTF-16 big-endian",
       utf16(grid(kFirst, "", plainRow, "\n"), true),
       PuzzleLayout::Grids,
       {kFirst},
       {}},
      {"UTF-16 little-endian without a byte-order mark",
       utf16(dottedFirst + "\r\n" + kSecond + "\r\n", false, false),
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"UTF-16 big-endian without a byte-order mark",
       utf16(kFirst + "\n", true, false),
       PuzzleLayout::OnePerLine,
       {kFirst},
       {}},
      {"81 blank-separated cells per line",
       spaced(dottedFirst) + "\n" + spaced(kSecond) + "  \n",
       PuzzleLayout::OnePerLine,
       {kFirst, kSecond},
       {}},
      {"grids of blank-separated cells",
       grid(dottedFirst, "", spaced, "\n") + "\n" + grid(kSecond, "", spaced, "\n"),
       PuzzleLayout::Grids,
       {kFirst, kSecond},
       {{"empty lines", {10}}}},
      // 80 blank-separated cells are not a puzzle.
      {"80 blank-separated cells",
       spaced(dottedFirst.substr(1)) + "\n",
       PuzzleLayout::OnePerLine,
       {},
       {{"lines without a puzzle", {1}}}},
      {"no puzzle at all",
       "hello\n\nworld\n",
       PuzzleLayout::OnePerLine,
       {},
       {{"lines without a puzzle", {1, 3}}, {"empty lines", {2}}}},
      {"empty file", "", PuzzleLayout::OnePerLine, {}, {}},
  };
}

// Holds no state; it ties both tests below to the same table, so a case added to layoutCases() is
// read whole and in pieces.
class ImportLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ImportLayout, TakesEveryPuzzleAndAccountsForEverySkippedLine) {
  const LayoutCase& c = GetParam();
  std::vector<std::string> puzzles;
  ImportedPuzzles imported = importPuzzles(c.bytes, &puzzles);
  EXPECT_EQ(imported.layout, c.layout) << layoutName(imported);
  EXPECT_EQ(puzzles, c.puzzles);
  EXPECT_EQ(imported.found, c.puzzles.size());
  // Flattened into pairs so that one comparison covers reasons, line numbers and the order of the
  // groups. The count is left out of the pairs and checked in the loop, where it can equal the
  // number of listed lines because the list is not cut short here.
  std::vector<std::pair<std::string, std::vector<uint64_t>>> skipped;
  for (const SkippedLines& s : imported.skipped) {
    EXPECT_EQ(s.count, s.firstLines.size()) << s.reason;  // all cases skip fewer than 6
    skipped.emplace_back(s.reason, s.firstLines);
  }
  EXPECT_EQ(skipped, c.skipped);
}

// The field of a column that the header names "id" goes with each puzzle,
// whatever separates the columns; without such a column, or with the name
// only on a later line, the id is empty.
TEST(Import, TheIdColumnOfACsvHeaderGoesWithEachPuzzle) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> ids;
  };
  const std::string longId(80, 'x');
  for (const Case& c : std::vector<Case>{
           {"commas",
            "id,puzzle,solution\n7," + kFirst + "," + kFull + "\n9," + kSecond + "," + kFull + "\n",
            {"7", "9"}},
           {"semicolons, quoted, after the puzzle",
            "\"puzzle\";\"ID\"\r\n" + kFirst + ";\" a-1 \"\r\n" + kSecond + ";b;c\r\n",
            {"a-1", "b"}},
           {"tabs, an empty id", "puzzle\tid\n" + kFirst + "\t\n" + kSecond + "\tq\n", {"", "q"}},
           {"an id cut at 64 bytes",
            "id,puzzle\n" + longId + "," + kFirst + "\n",
            {longId.substr(0, 64)}},
           {"no id column", "quizzes,solutions\n" + kFirst + "," + kFull + "\n", {""}},
           {"a name after the first puzzle",
            "puzzle,x\n" + kFirst + ",1\nid,id\n" + kSecond + ",2\n",
            {"", ""}},
       }) {
    SCOPED_TRACE(c.name);
    BytesInMemory first(c.bytes);
    ImportedPuzzles imported = surveyPuzzles(first);
    ASSERT_EQ(imported.layout, PuzzleLayout::Csv) << layoutName(imported);
    BytesInMemory second(c.bytes);
    std::vector<std::string> ids;
    takePuzzles(second, imported,
                [&](std::string_view, uint64_t, std::string_view id) { ids.emplace_back(id); });
    EXPECT_EQ(ids, c.ids);
  }
}

// Bytes that come a few at a time, as a pipe may give them: a line end, a
// byte-order mark or a UTF-16 code unit may be cut anywhere.
class Trickle : public ByteStream {
 public:
  // Keeps a view, not a copy: the bytes must outlive the stream, as those of the test parameter
  // do.
  Trickle(std::string_view bytes, unsigned seed) : bytes_(bytes), seed_(seed) {}
  size_t read(char* data, size_t size) override {
    // A linear congruential step on unsigned arithmetic, which wraps without error. The same seed
    // gives the same cuts on each run, so a failure can be repeated.
    seed_ = seed_ * 1103515245 + 12345;
    // Takes 1 to 7 bytes, limited by the buffer and by what is left, so for a buffer that is not
    // empty 0 means the end. The upper bits are used because the low bits of such a generator
    // repeat quickly. Seed 1 becomes 1103527590, shifted 16838, remainder 3, so the first read
    // gives up to 4 bytes; seed 2 starts with up to 7.
    const size_t taken = std::min<size_t>({size, bytes_.size(), 1 + (seed_ >> 16) % 7});
    std::copy_n(bytes_.data(), taken, data);
    bytes_.remove_prefix(taken);
    return taken;
  }

 private:
  std::string_view bytes_;
  unsigned seed_;
};

TEST_P(ImportLayout, ThePiecesTheFileComesInChangeNothing) {
  const LayoutCase& c = GetParam();
  const ImportedPuzzles whole = importPuzzles(c.bytes);
  // The two passes get streams with different seeds, so the file is cut at different places in
  // each. A result that depended on the cuts would differ from `whole` or from the expected
  // puzzles.
  Trickle first(c.bytes, 1);
  ImportedPuzzles imported = surveyPuzzles(first);
  EXPECT_EQ(imported.layout, whole.layout);
  EXPECT_EQ(imported.found, whole.found);
  Trickle second(c.bytes, 2);
  std::vector<std::string> puzzles;
  // The second pass works with what the survey returned, so surveyPuzzles has to come first. The
  // sink receives a view of the digits, and emplace_back makes a string of its own from it.
  takePuzzles(second, imported,
              [&](std::string_view digits, uint64_t) { puzzles.emplace_back(digits); });
  EXPECT_EQ(puzzles, c.puzzles);
  EXPECT_EQ(imported.encoding, whole.encoding);
  EXPECT_EQ(imported.lines, whole.lines);
  // An assertion that ends the test, because the loop below indexes both lists by the size of one.
  ASSERT_EQ(imported.skipped.size(), whole.skipped.size());
  for (size_t k = 0; k < whole.skipped.size(); ++k) {
    EXPECT_EQ(imported.skipped[k].reason, whole.skipped[k].reason);
    EXPECT_EQ(imported.skipped[k].firstLines, whole.skipped[k].firstLines);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImportLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name and wants names without duplicates. "dots, LF" becomes
                           // "dots__LF", so two case names must differ in more than their
                           // punctuation.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can have.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A compressed file is named for what unpacks it, and nothing of it is read
// as puzzles; text that merely starts like one is not taken for it.
TEST(Import, ACompressedFileNamesTheProgramThatUnpacksIt) {
  // A full puzzle follows the opening bytes in each case, so finding 0 puzzles shows that the
  // import stopped at those bytes. Lengths are given where the bytes include a zero, which would
  // otherwise end the string, and "\xFD" is a separate literal because the "7" after it would be
  // read as part of the hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x1F\x8B\x08\x00", 4) + kFirst, "zcat"},
      {"BZh91AY&SY" + kFirst, "bzcat"},
      {std::string("\xFD"
                   "7zXZ\0",
                   6) +
           kFirst,
       "xzcat"},
      {"\x28\xB5\x2F\xFD" + kFirst, "zstdcat"},
      {"PK\x03\x04" + kFirst, "unzip -p"},
      {kFirst + "\n", ""},
  };
  for (const auto& [bytes, unpacker] : cases) {
    ImportedPuzzles imported = importPuzzles(bytes);
    EXPECT_EQ(imported.unpacker, unpacker) << unpacker;
    EXPECT_EQ(imported.found, unpacker.empty() ? 1u : 0u) << unpacker;
  }
}

TEST(Import, CountsRepeatsAndShowsTheFirstSkippedLinesOnly) {
  std::string text;
  // Eight comment lines and three puzzle lines make the 11 lines expected below.
  for (int k = 0; k < 8; ++k) text += "comment\n";
  text += kFirst + "\n" + kSecond + "\n" + kFirst + "\n";
  NewBatchRequest request;
  request.source = "mine.sdm";
  request.threads = 1;
  NewBatchSource source;
  // Hands out a new stream over the same text at each call. It refers to `text`, which must
  // therefore live until createNewBatch returns.
  source.open = [&text] { return bytesSource(text); };
  source.isInFolder = [](const std::string&) { return false; };
  MemoryFolder folder;
  // Goes through createNewBatch because repeats are counted while the collection is written.
  // `found` includes the repeat: 3 puzzles read, 1 of them repeated.
  const ImportedPuzzles imported =
      createNewBatch(folder, noStopCleanup(), request, source).imported;
  EXPECT_EQ(imported.found, 3u);
  EXPECT_EQ(imported.repeated, 1u);
  ASSERT_EQ(imported.skipped.size(), 1u);
  EXPECT_EQ(imported.skipped[0].count, 8u);
  // The count goes on to 8 while the listed line numbers stop after five.
  EXPECT_EQ(imported.skipped[0].firstLines, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(imported.lines, 11u);
}

TEST(Import, RefusesNamesThatWouldMakeTheBatchWriteOverItsOwnFiles) {
  struct Case {
    const char* collection;
    const char* output;
    bool refused;
  };
  // Beside reserved names and characters that are not allowed, the table has pairs where the
  // collection's name is the output name with something added: "solr" for "r", "set2" for "set",
  // "nrun1" and "skrun12" for "run". "setx" with "set" passes, so an ending that is not a number
  // does not clash.
  const Case cases[] = {
      {"top95", "top95", false}, {"mypuzzles", "run1", false}, {"test", "x", true},
      {"Buffer", "x", true},     {"noprint", "x", true},       {"contsusc", "x", true},
      {"solr", "r", true},       {"set2", "set", true},        {"nrun1", "run", true},
      {"skrun12", "run", true},  {"setx", "set", false},       {"a/b", "x", true},
      {"..", "x", true},         {"a,b", "x", true},           {"x", "", true},
      {" x", "x", true},         {"\"x", "x", true},           {"x", "a\tb", true},
  };
  // An empty answer means accepted, so the answer is turned into a yes or no before it is
  // compared.
  for (const Case& c : cases) {
    EXPECT_EQ(!refusedBatchNames(c.collection, c.output).empty(), c.refused)
        << c.collection << " / " << c.output << ": " << refusedBatchNames(c.collection, c.output);
  }
}

// A folder in memory that notes, before and after every open, rename and
// removal, the files a kill at that moment would leave (with their
// permissions), and those a stop by signal would leave (without the
// temporaries it was asked to remove).
class KillWatchingFolder : public MemoryFolder, public StopCleanup {
 public:
  void removeOnStop(const std::string& name) override { removedOnStop_.insert(name); }
  void keepOnStop(const std::string& name) override { removedOnStop_.erase(name); }
  void syncOnStop() override {}
  void rename(const std::string& from, const std::string& to) override {
    note();
    MemoryFolder::rename(from, to);
    note();
  }
  void remove(const std::string& name) override {
    note();
    MemoryFolder::remove(name);
    note();
  }
  struct Left {
    std::string content;
    unsigned permissions = 0;
  };
  std::vector<std::map<std::string, Left>> afterKills;
  std::vector<std::map<std::string, std::string>> afterStops;

 protected:
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override {
    // Two snapshots, because opening may itself change the folder. Bytes written to the file
    // afterwards appear in the snapshot of the next open, rename or removal.
    note();
    std::unique_ptr<File> file = MemoryFolder::openFile(name, mode, shownName);
    note();
    return file;
  }

 private:
  void note() {
    std::map<std::string, Left> killed;
    for (const auto& [name, content] : files()) killed[name] = {content, *permissions(name)};
    afterKills.push_back(std::move(killed));
    std::map<std::string, std::string> left = files();
    for (const std::string& name : removedOnStop_) left.erase(name);
    afterStops.push_back(std::move(left));
  }
  std::set<std::string> removedOnStop_;
};

// --new --force over another batch: whatever moment kills it, the next start
// finds the old batch or the new one, never the new collection with the old
// batch's control file (which would append the new puzzles to the old
// results from the old position), nor the old collection with the new one;
// and a stop by signal leaves no temporary of the collection or the control
// file. The start's first step (finishStoppedNewBatch) is taken on each
// folder a kill leaves.
TEST(Import, ANewBatchReplacesTheCollectionAndTheControlFileAsOneStep) {
  struct Case {
    const char* name;
    std::string oldControl;
    const char* oldCollectionFile;
    const char* newCollection;
  } cases[] = {
      {"a batch halfway", testing::controlFile("c", "c", " 61", " 61", " 96"), "c.txt", "c"},
      // Its control file has the numbers of a new batch, as --new writes them.
      {"an ended batch of another output", testing::controlFile("c", "old"), "c.txt", "c"},
      {"a batch of another collection", testing::controlFile("b", "c", " 61", " 61", " 96"),
       "b.txt", "c"},
  };
  const std::string oldCollection = kSecond + "\r\n" + kSecond + "\r\n";
  const std::string newControl = testing::controlFile("c", "c");
  // As the preparation leaves it: the last puzzle again as the end marker.
  const std::string newCollection = kFirst + "\r\n" + kFull + "\r\n" + kFull + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillWatchingFolder folder;
    folder.write("contsusc.txt", c.oldControl);
    folder.write(c.oldCollectionFile, oldCollection);
    // The copy of the old batch's control lines, as its last sync left it.
    folder.write("contsusc.txt.copy", c.oldControl + "61\n\n");
    folder.open("contsusc.txt.copy", OpenMode::Read)->setPermissions(0644 | kTemporaryMark);
    NewBatch batch;
    batch.collectionName = c.newCollection;
    batch.outputName = "c";
    writeNewBatch(folder, folder, batch, [](const PuzzleIdSink& sink) {
      sink(kFirst, 1, "a,\"1\"");
      sink(kFull, 3, "");
    });
    ASSERT_EQ(folder.read("contsusc.txt"), newControl);
    ASSERT_EQ(folder.read("c.txt"), newCollection);
    // Where each line of the collection comes from, the end marker's too.
    ASSERT_EQ(folder.read("c.sources.csv"),
              "#sudoku-batch sources 2\n"
              "puzzle,source_line,source_puzzle,source_id\n" +
                  kFirst + ",1,1,\"a,\"\"1\"\"\"\n" + kFull + ",3,2,\n" + kFull + ",3,2,\n");
    EXPECT_EQ(*folder.permissions("c.txt") & kTemporaryMark, 0u);
    EXPECT_EQ(*folder.permissions("c.sources.csv") & kTemporaryMark, 0u);
    EXPECT_FALSE(folder.has("contsusc.txt.copy"));
    int newBatches = 0;
    for (size_t k = 0; k < folder.afterKills.size(); ++k) {
      SCOPED_TRACE("moment " + std::to_string(k));
      EXPECT_EQ(folder.afterStops[k].count("c.txt.tmp"), 0u);
      EXPECT_EQ(folder.afterStops[k].count("contsusc.txt.tmp"), 0u);
      EXPECT_EQ(folder.afterStops[k].count("c.sources.csv.tmp"), 0u);
      MemoryFolder left;
      for (const auto& [name, file] : folder.afterKills[k]) {
        left.write(name, file.content);
        left.open(name, OpenMode::Read)->setPermissions(file.permissions);
      }
      ControlLines control;
      ASSERT_NO_THROW(readControlFile(left, control)) << "no control file";
      finishStoppedNewBatch(left, control);
      const std::string controlText = left.read("contsusc.txt");
      const bool oldPair =
          controlText == c.oldControl && left.read(c.oldCollectionFile) == oldCollection;
      const bool newPair = controlText == newControl && left.read("c.txt") == newCollection &&
                           (*left.permissions("c.txt") & kTemporaryMark) == 0;
      EXPECT_TRUE(oldPair || newPair) << controlText << left.read("c.txt");
      // No temporary is left that a later start would take for the collection.
      const std::string temporary = control.collectionFileName() + ".tmp";
      EXPECT_TRUE(!left.has(temporary) || (*left.permissions(temporary) & kTemporaryMark) == 0);
      // The sources are the new batch's once it is in place, and their
      // temporary is gone either way; one of another collection's name is
      // marked, for the next --new of that name to take back.
      EXPECT_FALSE(left.has(control.collectionName() + ".sources.csv.tmp"));
      EXPECT_TRUE(!left.has("c.sources.csv.tmp") ||
                  (*left.permissions("c.sources.csv.tmp") & kTemporaryMark) != 0);
      if (newPair) {
        EXPECT_EQ(left.read("c.sources.csv"), folder.read("c.sources.csv"));
        EXPECT_EQ(*left.permissions("c.sources.csv") & kTemporaryMark, 0u);
      }
      newBatches += newPair;
    }
    EXPECT_GT(newBatches, 0);
    EXPECT_LT(newBatches, static_cast<int>(folder.afterKills.size()));
  }
}

// --new on a folder in memory: the batch it writes, and the refusals that
// keep the user's files, decided on what the source says of the folder.
TEST(Import, ANewBatchIsWrittenIntoAFolderInMemory) {
  NewBatchRequest request;
  request.source = "mine.sdm";
  request.threads = 1;
  std::string sourceIn;  // the name under which the folder holds the source, if any
  NewBatchSource source;
  source.open = [] { return bytesSource(kFirst + "\n" + kSecond + "\n"); };
  source.isInFolder = [&sourceIn](const std::string& name) { return name == sourceIn; };

  MemoryFolder folder;
  NewBatch batch = createNewBatch(folder, noStopCleanup(), request, source);
  EXPECT_EQ(batch.collectionName, "mine");
  EXPECT_EQ(folder.read("contsusc.txt"), testing::controlFile("mine", "mine"));
  EXPECT_EQ(folder.read("mine.txt"), kFirst + "\r\n" + kSecond + "\r\n" + kSecond + "\r\n");

  // Written once, the batch is not replaced without --force.
  const auto before = folder.files();
  EXPECT_THROW(createNewBatch(folder, noStopCleanup(), request, source), Refusal);
  EXPECT_EQ(folder.files(), before);

  // A source that is the collection it would write, a file the batch deletes,
  // or one of its temporaries.
  const std::pair<const char*, const char*> refusals[] = {
      {"mine.txt", "mine.txt is the collection it would write"},
      {"test.txt", "test.txt would be lost"},
      {"mine.txt.tmp", "mine.txt.tmp would be lost"},
      {"contsusc.txt.tmp", "contsusc.txt.tmp would be lost"},
      {"Mine.txt.1.tmp", "Mine.txt.1.tmp would be lost"}};
  for (const auto& [name, message] : refusals) {
    SCOPED_TRACE(name);
    MemoryFolder empty;
    sourceIn = name;
    request.source = name;
    request.name = "mine";
    request.force = true;
    try {
      createNewBatch(empty, noStopCleanup(), request, source);
      ADD_FAILURE() << "not refused";
    } catch (const Refusal& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
    EXPECT_TRUE(empty.files().empty());
  }
}

// A file that changes between the two readings (another program writing
// it) makes no batch: its puzzles would not be the ones counted and judged.
TEST(Import, AFileThatChangesWhileItIsReadMakesNoBatch) {
  // Inherits rereadable() as true, so it is rewound for the second reading rather than copied
  // during the first. The first reading gives two puzzles, the one after rewind() only the first
  // of them.
  class Changing : public SourceStream {
   public:
    size_t read(char* data, size_t size) override { return rest_.read(data, size); }
    void rewind() override { rest_ = BytesInMemory(after_); }

   private:
    // Members are initialized in the order of declaration, so `before_` has to stand above
    // `rest_`, which is built from it. Both texts live as long as the stream does.
    const std::string before_ = kFirst + "\n" + kSecond + "\n";
    const std::string after_ = kFirst + "\n";
    BytesInMemory rest_{before_};
  };
  NewBatchRequest request;
  request.source = "mine.sdm";
  request.threads = 1;
  NewBatchSource source;
  source.open = [] { return std::make_unique<Changing>(); };
  source.isInFolder = [](const std::string&) { return false; };
  MemoryFolder folder;
  try {
    createNewBatch(folder, noStopCleanup(), request, source);
    ADD_FAILURE() << "not refused";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "'mine.sdm': it changed while it was read");
  }
  EXPECT_TRUE(folder.files().empty());
}

// The sources file beside the collection is the program's own: the user's
// file under its name is never written over, neither as the file read nor
// without --force, nor, with it, when the program did not write it; one that
// an earlier --new wrote is replaced.
TEST(Import, TheSourcesFileReplacesOnlyOneTheProgramWrote) {
  const std::string earlier = "#sudoku-batch sources 1\nold\n";
  struct Case {
    const char* name;
    std::string source;  // the file read, "" for standard input
    std::string there;   // what mine.sources.csv holds before, "" for nothing
    bool force;
    std::string refusal;  // the start of the message, "" when it is written
  };
  for (const Case& c : std::vector<Case>{
           {"the file read", "mine.sources.csv", "", true,
            "mine.sources.csv is the sources file of the collection it would write"},
           {"there without --force", "", earlier, false,
            "mine.sources.csv exists already; --force replaces it"},
           {"the user's with --force", "", "id,puzzle\n", true,
            "mine.sources.csv is not a sources file of sudoku-batch"},
           {"an earlier one with --force", "", earlier, true, ""},
       }) {
    SCOPED_TRACE(c.name);
    MemoryFolder folder;
    if (!c.there.empty()) folder.write("mine.sources.csv", c.there);
    NewBatchRequest request;
    request.source = c.source.empty() ? "-" : c.source;
    request.name = "mine";
    request.force = c.force;
    request.threads = 1;
    NewBatchSource source;
    source.open = [] { return bytesSource(kFirst + "\n", true); };
    source.isInFolder = [&c](const std::string& name) { return name == c.source; };
    const auto before = folder.files();
    try {
      createNewBatch(folder, noStopCleanup(), request, source);
      EXPECT_EQ(c.refusal, "") << "written";
      EXPECT_EQ(folder.read("mine.sources.csv"),
                "#sudoku-batch sources 1\npuzzle,source_line,source_puzzle,source_id\n" + kFirst +
                    ",1,1,\n" + kFirst + ",1,1,\n");
    } catch (const Refusal& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.refusal, 0), 0u) << error.what();
      EXPECT_NE(c.refusal, "");
      EXPECT_EQ(folder.files(), before);
    }
  }
}

// A folder on a file system of `capacity` bytes that something fills by 8 MB
// between two looks at its free space, as the copy of a pipe does (which
// no name leads to, so that the folder's files do not show it).
class FillingFileSystem : public MemoryFolder {
 public:
  explicit FillingFileSystem(uint64_t capacity) : capacity_(capacity) {}
  std::optional<Space> space() override {
    const uint64_t used = (looks_++) * (8 << 20);
    return Space{used < capacity_ ? capacity_ - used : 0, capacity_};
  }
  uint64_t looks() const { return looks_; }

 private:
  uint64_t capacity_;
  uint64_t looks_ = 0;
};

// A pipe without end (yes 0 | sudoku-batch --new -) is copied only while the
// copy leaves a tenth of the file system free: then --new stops saying so,
// and leaves nothing.
TEST(Import, APipeIsCopiedOnlyWhileTheFileSystemKeepsAMargin) {
  std::string endless;
  for (int k = 0; k < (15 << 20); ++k) endless += "0\n";  // 30 MB
  FillingFileSystem folder(24 << 20);
  NewBatchRequest request;
  request.source = "-";
  request.name = "y";
  NewBatchSource source;
  source.open = [&endless] { return bytesSource(endless, false); };
  source.isInFolder = [](const std::string&) { return false; };
  try {
    createNewBatch(folder, noStopCleanup(), request, source);
    ADD_FAILURE() << "the whole pipe was copied";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what())
                  .rfind("standard input is too large to copy into this "
                         "folder: after ",
                         0),
              0u)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("would leave less than 2 MB free"), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(folder.files().empty());
  EXPECT_EQ(folder.looks(), 3u);  // at 0, 8 and 16 MB copied: 8 MB free is too few
}

// Standard input through a pipe can be read only once: it is copied into a
// scratch file of the folder for the second reading, which no name leads to
// afterwards. A user's file under the scratch file's name is refused, kept.
TEST(Import, APipeIsReadOnceAndItsCopyLeavesNothing) {
  NewBatchRequest request;
  request.source = "-";
  request.name = "mine";
  request.threads = 1;
  const std::string text = "# mine\n" + kFirst + "\n" + kSecond + "\n" + kFirst + "\n";
  NewBatchSource source;
  source.open = [&text] { return bytesSource(text, false); };
  source.isInFolder = [](const std::string&) { return false; };
  MemoryFolder folder;
  const NewBatch batch = createNewBatch(folder, noStopCleanup(), request, source);
  EXPECT_EQ(batch.imported.found, 3u);
  EXPECT_EQ(batch.imported.repeated, 1u);
  EXPECT_EQ(folder.files(),
            (std::map<std::string, std::string>{
                {"contsusc.txt", testing::controlFile("mine", "mine")},
                {"mine.sources.csv",
                 "#sudoku-batch sources 3\npuzzle,source_line,source_puzzle,"
                 "source_id\n" +
                     kSecond + ",3,2,\n" + kFirst + ",4,3,\n" + kFirst + ",4,3,\n"},
                {"mine.txt", kSecond + "\r\n" + kFirst + "\r\n" + kFirst + "\r\n"}}));

  for (const char* name : {"mine.txt.input.tmp", "mine.txt.sort.tmp"}) {
    SCOPED_TRACE(name);
    MemoryFolder users;
    users.write(name, "the user's\n");
    try {
      createNewBatch(users, noStopCleanup(), request, source);
      ADD_FAILURE() << "not refused";
    } catch (const Refusal& error) {
      EXPECT_EQ(
          std::string(error.what()),
          std::string(name) + " is in the way of a temporary of the new batch; move or rename it");
    }
    EXPECT_EQ(users.files(), (std::map<std::string, std::string>{{name, "the user's\n"}}));
  }
}

}  // namespace
}  // namespace sudoku
