#include "collection/preprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "files/disk_folder.h"
#include "files/field_reader.h"
#include "files/file_error.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::TestSession;

// A distinct 81-digit puzzle line for each k.
std::string puzzle(int k) {
  // The number fills the end of the line and the first character becomes 1 to 9, so k = 1 gives
  // "2", 79 zeros and "1". Distinct k stay distinct through their tails as long as k does not
  // reach the first character.
  std::string digits = std::to_string(k);
  std::string line = std::string(81 - digits.size(), '0') + digits;
  line[0] = static_cast<char>('1' + k % 9);
  return line;
}

// Turns the zeros of a puzzle into dots; a round that keeps such a line turns them back, so the
// expected text is the plain puzzle again.
std::string dotted(std::string line) {
  for (char& c : line) {
    if (c == '0') c = '.';
  }
  return line;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The preparation written out directly from its rules, on texts in memory
// and with a map of last occurrences, to check the files and counts against.
struct Model {
  // These two outlive a single round. A round that keeps nothing still compares them at its end,
  // so a fresh Model is needed for each collection.
  std::string lastText, previousText;
  int keptCount = 0;
  int duplicateCount = 0;

  // Splitting is left to FieldReader itself, so the model checks what is done with the fields and
  // not how quotes, commas and line ends divide them.
  static std::vector<std::string> fields(const std::string& text) {
    FieldReader reader = FieldReader::fromText(text, "model");
    std::vector<std::string> out;
    while (!reader.atEnd()) out.push_back(reader.readField());
    return out;
  }

  std::string round(const std::string& collection) {
    // Only keptCount starts again with each round, so after prepare it holds the count of round 2,
    // the one the cases list.
    keptCount = 0;
    std::string buffer;
    for (const std::string& field : fields(collection)) {
      // Every field is remembered, kept or not. If the buffer stays empty, this last field is what
      // the round writes: "hello" alone comes out as "hello".
      lastText = field;
      if (field.size() == 81) {
        // A field of exactly 81 characters has to be all digits, so a dotted puzzle is dropped
        // here, while the same puzzle followed by a remark is longer and goes to the branch below.
        if (field.find_first_not_of("0123456789") == std::string::npos) {
          buffer += field + "\r\n";
          ++keptCount;
        }
      } else if (field.size() > 81) {
        std::string accumulator;
        for (char c : field) {
          // Only a blank starts the run again. A tab or a letter counts as one of the 81
          // characters, so "x" before a puzzle gives "x" and its first 80 digits.
          if (c == ' ') {
            accumulator.clear();
            continue;
          }
          accumulator += c;
          if (accumulator.size() == 81) {
            buffer += accumulator + "\r\n";
            ++keptCount;
            // At most one run is taken from a field; whatever follows the first 81 characters is
            // ignored.
            break;
          }
        }
      }
    }
    std::string out;
    // The kept lines are read back as fields, not copied. A kept run that contains a comma or
    // begins with a quote can therefore come back as more or fewer fields than were written.
    for (const std::string& line : fields(buffer)) {
      // For the first line read back, previousText becomes the last field of the collection, not a
      // line of the buffer. A single kept puzzle is thus repeated when the last field was longer
      // than the puzzle, and not repeated when it was the puzzle itself.
      previousText = lastText;
      lastText = line.substr(0, 81);
      for (char& c : lastText) {
        if (c == '.') c = '0';
      }
      out += lastText + "\r\n";
    }
    // Repeats the last line unless the two latest texts are equal. With p1, p2, p3 the first round
    // writes p3 twice; the second finds p3 after p3 and adds nothing, so the repeat does not grow
    // from round to round.
    if (previousText != lastText) out += lastText + "\r\n";
    return out;
  }

  std::string duplicates(const std::string& collection) {
    std::vector<std::string> lines = fields(collection);
    std::string buffer;
    for (const std::string& line : lines) {
      lastText = line;
      buffer += line + "\r\n";
    }
    std::vector<std::string> copies = fields(buffer);
    std::unordered_map<std::string, size_t> lastCopy;
    // Later copies overwrite earlier ones, so the map ends with the last position of each text,
    // counted from 1 like i below.
    for (size_t j = 0; j < copies.size(); ++j) lastCopy[copies[j]] = j + 1;
    std::string work;
    for (size_t i = 1; i <= lines.size(); ++i) {
      lastText = lines[i - 1];
      // A quoted field written without its quotes can swallow the lines after it, leaving fewer
      // copies than lines. The model stops there, and the tests expect the real steps to throw as
      // well.
      if (i > copies.size()) throw std::runtime_error("buffer too short");
      auto found = lastCopy.find(lastText);
      // A line can be absent from the map when its copy was read back as other fields; it then
      // counts as having no later copy and is kept.
      if (found != lastCopy.end() && found->second > i) {
        ++duplicateCount;
      } else {
        work += lastText + "\r\n";
      }
    }
    std::string out;
    for (const std::string& line : fields(work)) {
      lastText = line;
      out += line + "\r\n";
    }
    // The closing repeat is written without any comparison, so even an empty collection becomes
    // one line end.
    return out + lastText + "\r\n";
  }

  std::string prepare(const std::string& collection) {
    std::string once = round(collection);
    return duplicates(round(once));
  }
};

// What the three steps leave: the text of the newest version and the counts held in the state,
// keptCount being that of round 2.
struct Prepared {
  std::string collection;
  int keptCount;
  int duplicateCount;
};

// Runs the three steps on `collection` as "coll.txt" and returns what they leave.
Prepared runSteps(const std::string& collection, TestSession& test) {
  test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  test.scratch.write("coll.txt", collection);
  // One state serves all three steps: the rounds put the collection's name and the newest
  // version's file in it, and the duplicate check goes on from there.
  PreprocessState state;
  extractionRound(test.session, state, 1);
  extractionRound(test.session, state, 2);
  removeDuplicates(test.session, state);
  // Both scratch files have to exist and be empty at the end, so no copy of the collection stays
  // behind in them.
  EXPECT_EQ(test.scratch.read("buffer.txt"), "");
  EXPECT_EQ(test.scratch.read("test.txt"), "");
  EXPECT_EQ(test.scratch.read("coll.txt"), collection) << "the steps leave the collection alone";
  // The result is read from the waiting version, because putting it in the place of the collection
  // is left to preprocessCollection.
  return {test.session.folder.readAll(state.versionFile), state.keptCount, state.duplicateCount};
}

// One collection with its expected result written out by hand, so that a mistake shared by Model
// and the steps would still show.
struct RuleCase {
  const char* name;
  std::string collection;
  std::string prepared;
  int keptCount;  // of round 2
  int duplicateCount;
};

// The counts follow from the closing repeat. In the case of six lines, round 1 keeps 6 and repeats
// p4, so round 2 keeps 7; the duplicate check then drops p1 at 1 and 2 and p4 at 6, which makes 3.
TEST(Preprocess, RoundsAndDuplicateCheckFollowEveryRule) {
  const std::string p1 = puzzle(1), p2 = puzzle(2), p3 = puzzle(3), p4 = puzzle(4);
  const RuleCase cases[] = {
      {"zeros", crlf({p1, p2, p3}), crlf({p1, p2, p3, p3}), 4, 1},
      {"line feeds, no end after the last", p1 + "\n" + p2 + "\n" + p3, crlf({p1, p2, p3, p3}), 4,
       1},
      {"dots at 81 characters are dropped", crlf({dotted(p1), p2}), crlf({p2, p2}), 1, 0},
      {"dots after a blank and a remark are converted", crlf({dotted(p1) + " remark", p2}),
       crlf({p1, p2, p2}), 3, 1},
      {"a tab inside the field is dropped", crlf({dotted(p1) + "\tremark (Cheese)"}),
       crlf({p1, p1}), 2, 1},
      {"short lines", crlf({"Grid 01", "|1 2 3|4 5 6|7 8 9|", "07-01-2008", "", p1}),
       crlf({p1, p1}), 1, 0},
      {"long line without an 81-character run",
       crlf({std::string(40, '1') + " " + std::string(50, '2'), p1}), crlf({p1, p1}), 1, 0},
      {"the first 81-character run of a long line", crlf({"title " + p2 + " rating 3.4"}),
       crlf({p2, p2}), 2, 1},
      // Round 1 keeps the run, round 2 drops it (81 characters, not all digits) but
      // writes it as the last field read, and the duplicate check repeats it.
      {"a run is taken whatever its characters", crlf({"x" + p1}),
       crlf({"x" + p1.substr(0, 80), "x" + p1.substr(0, 80)}), 0, 0},
      {"commas split a line into fields", crlf({p1 + "," + p2, p3}), crlf({p1, p2, p3, p3}), 4, 1},
      {"a header line and puzzle,solution", "quizzes,solutions\n" + p1 + "," + p2 + "\n",
       crlf({p1, p2, p2}), 3, 1},
      {"six lines, the first two and the fifth equal", crlf({p1, p1, p2, p3, p1, p4}),
       crlf({p2, p3, p1, p4, p4}), 7, 3},
      {"last two lines already equal", crlf({p1, p2, p2}), crlf({p1, p2, p2}), 3, 1},
      {"an empty collection", "", "\r\n", 0, 0},
      {"no puzzle at all: the last field read is written", "hello\r\n", crlf({"hello", "hello"}), 0,
       0},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestSession test;
    Prepared got = runSteps(c.collection, test);
    EXPECT_EQ(got.collection, c.prepared);
    EXPECT_EQ(got.keptCount, c.keptCount);
    EXPECT_EQ(got.duplicateCount, c.duplicateCount);
    Model model;
    // Model is held to the same literal texts here, which supports its use as the only yardstick
    // in the tests below.
    EXPECT_EQ(model.prepare(c.collection), c.prepared) << "the model agrees";
  }
}

TEST(Preprocess, LinesThatSplitOrMergeWhenReadBackFollowTheReader) {
  // The 40-character blocks put the special character inside the run: 40 fives, a comma and 40
  // fives make exactly 81 characters, which are written without quotes and read back as two fields
  // of 40.
  const std::string p1 = puzzle(1), p2 = puzzle(2), d40 = std::string(40, '5');
  const std::string collections[] = {
      // A quoted field keeps its comma; the kept run splits when read back.
      "\"" + d40 + "," + d40 + "12345\"\r\n" + p1 + "\r\n",
      // A run that begins with a double quote swallows the lines after it.
      crlf({"ab \"" + std::string(85, '7'), p1, p2}),
      // A carriage return inside quotes ends the line only when read back.
      "\"" + d40 + "\r" + d40 + "9999\"\r\n" + crlf({p2, p1}),
      // Quoted copies that differ from the plain ones only by the quotes.
      crlf({"\"" + p1 + "\"", p1, " " + p2, p2 + "   "}),
      // A quoted field with blanks in front survives until the duplicate check.
      crlf({"\" " + p1 + " \"", p1}),
      std::string(200, ' ') + "\r\n" + crlf({p1, "", p1}),
  };
  for (const std::string& collection : collections) {
    SCOPED_TRACE(collection);
    TestSession test;
    Prepared got;
    Model model;
    std::string expected;
    try {
      expected = model.prepare(collection);
    } catch (const std::exception&) {
      // When the rules end in an exception, the steps have to end in one too; its type is left
      // open here.
      EXPECT_THROW(runSteps(collection, test), std::exception);
      continue;
    }
    got = runSteps(collection, test);
    EXPECT_EQ(got.collection, expected);
    EXPECT_EQ(got.keptCount, model.keptCount);
    EXPECT_EQ(got.duplicateCount, model.duplicateCount);
  }
}

TEST(Preprocess, DuplicateCheckAloneReadsItsBufferAsFields) {
  // Quoted lines whose copies in the buffer read back as other fields.
  const std::string p1 = puzzle(1), p2 = puzzle(2);
  const std::string collections[] = {
      crlf({"\"" + p1 + "," + p2 + "\"", p1, p2, p2}),
      crlf({"\" " + p1 + "\"", p1, p2}),
      crlf({"\"" + p1 + "\r" + p1 + "\"", p1, p2, p1}),
      crlf({"\"" + p1 + ",\"", p2}),
  };
  for (const std::string& collection : collections) {
    SCOPED_TRACE(collection);
    Model model;
    std::string expected;
    bool modelStops = false;
    try {
      expected = model.duplicates(collection);
    } catch (const std::exception&) {
      modelStops = true;
    }
    TestSession test;
    test.scratch.write("coll.txt", collection);
    PreprocessState state;
    // No round has run, so the name has to be set by hand; the empty versionFile makes the check
    // start from the collection file itself.
    state.collectionName = "coll";
    if (modelStops) {
      EXPECT_THROW(removeDuplicates(test.session, state), FileError);
      continue;
    }
    removeDuplicates(test.session, state);
    EXPECT_EQ(test.session.folder.readAll(state.versionFile), expected);
    EXPECT_EQ(state.duplicateCount, model.duplicateCount);
    EXPECT_EQ(test.scratch.read("buffer.txt"), "");
  }
}

// The steps share one screen, so each row is checked before the next step overwrites it. The texts
// are compared letter for letter, spelling and leading blanks included.
TEST(Preprocess, ScreensShowEveryStep) {
  TestSession test;
  test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  test.scratch.write("coll.txt", crlf({puzzle(1), "short", puzzle(2)}));
  PreprocessState state;
  Screen& screen = test.screen;

  extractionRound(test.session, state, 1);
  EXPECT_EQ(screen.trimmedRow(1), "extracting significant information; first roud");
  EXPECT_EQ(screen.trimmedRow(3), " 2");
  extractionRound(test.session, state, 2);
  EXPECT_EQ(screen.trimmedRow(1), "extracting significant information; second roud");
  // Round 2 counts 3 where round 1 counted 2, because it also reads the repeat that round 1 put at
  // the end.
  EXPECT_EQ(screen.trimmedRow(3), " 3");
  removeDuplicates(test.session, state);
  EXPECT_EQ(screen.trimmedRow(1), "check on duplications");
  EXPECT_EQ(screen.trimmedRow(2), "there are:   3   sudokus");
  EXPECT_EQ(screen.trimmedRow(3), "a large amout will take some time");
  EXPECT_EQ(screen.trimmedRow(4), "");
  EXPECT_EQ(screen.trimmedRow(6), "nr  3  is checked; amount of duplications:  1");
  EXPECT_EQ(screen.cursorRow(), 7);
}

// Of 3000 puzzles and 1000 repeats, round 1 keeps 4000 lines and adds the closing repeat, so round
// 2 keeps 4001. The duplicates are the 1000 repeated lines and that one more. The remark is read
// but not counted.
TEST(Preprocess, ProgressLinesEndAtTheLastCounts) {
  // More lines than one progress step, with every third line repeated later.
  std::vector<std::string> lines;
  for (int k = 1; k <= 3000; ++k) lines.push_back(puzzle(k));
  for (int k = 3; k <= 3000; k += 3) lines.push_back(puzzle(k));
  lines.push_back("a remark");
  TestSession test;
  test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  test.scratch.write("coll.txt", crlf(lines));
  PreprocessState state;
  extractionRound(test.session, state, 1);
  EXPECT_EQ(test.screen.trimmedRow(3), " 4000");
  extractionRound(test.session, state, 2);
  EXPECT_EQ(test.screen.trimmedRow(3), " 4001");
  removeDuplicates(test.session, state);
  EXPECT_EQ(test.screen.trimmedRow(2), "there are:   4001   sudokus");
  EXPECT_EQ(test.screen.trimmedRow(6), "nr  4001  is checked; amount of duplications:  1001");
  EXPECT_EQ(state.duplicateCount, 1001);
}

TEST(Preprocess, KeepsTheUsersVersionAndLeavesAPreparedCollectionAlone) {
  TestSession test;
  const std::string original =
      crlf({"my puzzles", dotted(puzzle(1)) + " hard", puzzle(2), puzzle(2)});
  test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  test.scratch.write("coll.txt", original);
  // With both coll.bak and coll.bak.1 taken, the older backup has to move to coll.bak.2; neither
  // file may be overwritten.
  test.scratch.write("coll.bak", "an older backup");

  test.scratch.write("coll.bak.1", "an even older one");

  PreparationFigures figures;
  preprocessCollection(test.session, &figures);
  EXPECT_EQ(figures.backup, "coll.bak");
  EXPECT_EQ(figures.setAside, "coll.bak.2");
  const std::string prepared = crlf({puzzle(1), puzzle(2), puzzle(2)});
  EXPECT_EQ(test.scratch.read("coll.txt"), prepared);
  EXPECT_EQ(test.scratch.read("coll.bak"), original);
  EXPECT_EQ(test.screen.trimmedRow(8), "your own version of the collection is kept in coll.bak");
  // The backup that was there is kept under the first free name.
  EXPECT_EQ(test.screen.trimmedRow(Screen::kRows), "the earlier coll.bak is kept as coll.bak.2");
  // The whole folder is compared, so a temporary file left behind would fail the test as surely as
  // a wrong text.
  std::map<std::string, std::string> expectedFiles = {
      {"contsusc.txt", testing::controlFile("coll", "run")},
      {"coll.txt", prepared},
      {"coll.bak", original},
      {"coll.bak.1", "an even older one"},
      {"coll.bak.2", "an older backup"},
      {"buffer.txt", ""},
      {"test.txt", ""}};
  EXPECT_EQ(test.scratch.files(), expectedFiles);

  // A second start: the prepared file stays as it is, and so does the backup.
  test.scratch.write("coll.bak", "the user's later copy");
  // The stamp tells a file left alone from one rewritten with the same text, which a comparison of
  // contents cannot.
  FileStamp before = test.session.folder.stamp("coll.txt");
  preprocessCollection(test.session);
  EXPECT_EQ(test.scratch.read("coll.txt"), prepared);
  EXPECT_TRUE(test.session.folder.stamp("coll.txt") == before);
  EXPECT_EQ(test.scratch.read("coll.bak"), "the user's later copy");
  // The first start filled this row of the same screen, so an empty row shows that the old message
  // about the backup is gone.
  EXPECT_EQ(test.screen.trimmedRow(8), "");
  EXPECT_EQ(test.scratch.files().size(), 7u);
}

// A folder in memory that, before and after every open, rename and link,
// notes what a stop by signal at that moment would leave: every file but those
// the run has asked a stop to remove.
class StopWatchingFolder : public MemoryFolder, public StopCleanup {
 public:
  void removeOnStop(const std::string& name) override { removedOnStop_.insert(name); }
  void keepOnStop(const std::string& name) override { removedOnStop_.erase(name); }
  // Files in memory need no flushing to a disk, so there is nothing to do.
  void syncOnStop() override {}
  void rename(const std::string& from, const std::string& to) override {
    noteStop();
    MemoryFolder::rename(from, to);
    noteStop();
  }
  bool link(const std::string& from, const std::string& to) override {
    noteStop();
    // The result is passed on unchanged, so that the preparation learns when hard links are not
    // available and takes its other way to the backup.
    bool linked = MemoryFolder::link(from, to);
    noteStop();
    return linked;
  }
  /// What a stop at each noted moment leaves, in order.
  std::vector<std::map<std::string, std::string>> afterStops;
  // Counts each file that a stop would remove, once for every noted moment at which it is in the
  // folder.
  int withTemporaries = 0;

 protected:
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override {
    // Noting the moment right after the open as well means that a temporary has to be announced
    // before it is created; announced later, it would show up among the files left.
    noteStop();
    std::unique_ptr<File> file = MemoryFolder::openFile(name, mode, shownName);
    noteStop();
    return file;
  }

 private:
  // Works on a copy of the folder, so noting a moment changes nothing for the run. A name
  // announced before its file exists erases nothing and is not counted.
  void noteStop() {
    std::map<std::string, std::string> left = files();
    for (const std::string& name : removedOnStop_) {
      if (left.erase(name) != 0) ++withTemporaries;
    }
    afterStops.push_back(std::move(left));
  }
  // Names announced for removal and not yet withdrawn, whether or not the file exists.
  std::set<std::string> removedOnStop_;
};

// A stop at any moment of the preparation leaves none of its temporaries
// (each as large as the collection), and the user's version whole in the
// collection or its backup; with and without hard links for the backup.
TEST(Preprocess, AStopAtAnyMomentLeavesNoTemporaryAndTheUsersVersion) {
  const std::string original = crlf({"my puzzles", dotted(puzzle(1)) + " hard", puzzle(2),
                                     puzzle(3), puzzle(2), "", puzzle(4), puzzle(4)});
  for (bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
    testing::TestSessionOf<StopWatchingFolder> test;
    StopWatchingFolder& folder = test.scratch;
    Session& session = test.session;
    folder.setHardLinks(hardLinks);
    folder.write("contsusc.txt", testing::controlFile("coll", "run"));
    folder.write("coll.txt", original);
    preprocessCollection(session);
    ASSERT_EQ(folder.read("coll.bak"), original);  // the preparation changed the collection
    // The end state is added without taking out the announced names, so a temporary that is still
    // in the folder after a complete run fails the test too.
    folder.afterStops.push_back(folder.files());
    for (size_t k = 0; k < folder.afterStops.size(); ++k) {
      const std::map<std::string, std::string>& left = folder.afterStops[k];
      for (const auto& [name, content] : left) {
        EXPECT_FALSE(name.ends_with(".tmp")) << "a stop at moment " << k << " leaves " << name;
      }
      // A partly written copy does not count: the file has to hold the user's text in full.
      auto holds = [&](const char* name) {
        auto found = left.find(name);
        return found != left.end() && found->second == original;
      };
      EXPECT_TRUE(holds("coll.txt") || holds("coll.bak")) << "moment " << k;
    }
    // Moments with a temporary in the folder, for a stop to remove.
    EXPECT_GT(folder.withTemporaries, 3);
  }
}

TEST(Preprocess, NoBackupWhenTheCollectionIsAlreadyPrepared) {
  // The second text is the prepared form of an empty collection; preparing it again gives the same
  // single line end, so there is nothing to back up.
  const std::string prepared[] = {crlf({puzzle(1), puzzle(2), puzzle(2)}), "\r\n"};
  for (const std::string& collection : prepared) {
    TestSession test;
    test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    test.scratch.write("coll.txt", collection);
    preprocessCollection(test.session);
    EXPECT_EQ(test.scratch.read("coll.txt"), collection);
    EXPECT_FALSE(test.scratch.has("coll.bak"));
  }
}

TEST(Preprocess, MissingCollectionStopsWithAFileError) {
  TestSession test;
  test.scratch.write("contsusc.txt", testing::controlFile("absent", "run"));
  EXPECT_THROW(preprocessCollection(test.session), FileError);
}

// Binary mode keeps CR LF as it stands, since the comparisons are byte for byte. A file that
// cannot be opened reads as an empty text.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(Preprocess, GoldenBatchesGetTheExpectedCollectionAndBackup) {
  const fs::path golden = testing::dataPath("golden");
  for (const char* batch : {"builtins", "kyubyong_test", "plb_sudoku", "top95_zeros"}) {
    SCOPED_TRACE(batch);
    TestSession test;
    // The input folder brings its own control file, so none is written here.
    for (const auto& entry : fs::directory_iterator(golden / batch / "input")) {
      test.scratch.write(entry.path().filename().string(), readFile(entry.path()));
    }
    preprocessCollection(test.session);
    const fs::path expected = golden / batch / "expected";
    const std::string name = batch;
    EXPECT_EQ(test.scratch.read(name + ".txt"), readFile(expected / (name + ".txt")));
    // A backup must exist exactly when one is expected: a collection that needed no change must
    // not leave one.
    ASSERT_EQ(test.scratch.has(name + ".bak"), fs::exists(expected / (name + ".bak")));
    if (fs::exists(expected / (name + ".bak"))) {
      EXPECT_EQ(test.scratch.read(name + ".bak"), readFile(expected / (name + ".bak")));
    }
  }
}

TEST(Preprocess, SharedCollectionsMatchAnIndependentCount) {
  const fs::path data = testing::dataPath("data");
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().filename() == "SOURCES.md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string collection = readFile(entry.path());
    Model model;
    const std::string expected = model.prepare(collection);
    TestSession test;
    Prepared got = runSteps(collection, test);
    EXPECT_EQ(got.keptCount, model.keptCount);
    EXPECT_EQ(got.duplicateCount, model.duplicateCount);
    // Compared as a truth value, so that a failure does not print two whole collections.
    EXPECT_TRUE(got.collection == expected) << "prepared collections differ";
    ++checked;
  }
  // Without a lower limit, a data folder with few or no collections would pass with almost nothing
  // checked.
  EXPECT_GE(checked, 16);
}

TEST(Preprocess, SharedCollectionsKeepTheirListedPuzzles) {
  // Puzzle counts of the files' own descriptions: zeros are kept with one
  // repeat at the end, 81-character dotted lines are all dropped.
  struct Listed {
    const char* file;
    int keptCount;
    int duplicateCount;
  } listed[] = {
      {"sudoku17.txt", 49151 + 1, 1},   {"top95_zeros.txt", 95 + 1, 1},
      {"kyubyong_test.csv", 60 + 1, 1}, {"17puz49158.txt", 0, 0},
      {"easy50_oneline.txt", 0, 0},
  };
  for (const Listed& entry : listed) {
    SCOPED_TRACE(entry.file);
    TestSession test;
    Prepared got = runSteps(testing::readDataFile(std::string("data/") + entry.file), test);
    EXPECT_EQ(got.keptCount, entry.keptCount);
    EXPECT_EQ(got.duplicateCount, entry.duplicateCount);
  }
}

// A folder on disk where another user takes the name of one of the
// preparation's own files just before the preparation opens it again.
class SwappingFolder : public DiskFolder {
 public:
  /// Swaps `victim` at its read number `atRead` (from 1).
  SwappingFolder(const fs::path& directory, std::string victim,
                 std::function<void(const fs::path&)> swap, int atRead = 1)
      : DiskFolder(directory),
        directory_(directory),
        victim_(std::move(victim)),
        swap_(std::move(swap)),
        atRead_(atRead) {}
  bool swapped = false;
  /// The names opened for reading, in order.
  std::vector<std::string> reads;

 protected:
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override {
    bool reading = mode == OpenMode::Read || mode == OpenMode::ReadOwn;
    if (reading) reads.push_back(name);
    if (!swapped && reading && name == victim_ &&
        std::count(reads.begin(), reads.end(), name) == atRead_) {
      swapped = true;
      fs::remove(directory_ / name);
      swap_(directory_ / name);
    }
    return DiskFolder::openFile(name, mode, shownName);
  }

 private:
  fs::path directory_;
  std::string victim_;
  std::function<void(const fs::path&)> swap_;
  int atRead_;
};

// Whatever takes the place of a file the preparation wrote (a link to a
// private file elsewhere, an empty file) is refused when it reads the file
// again, naming it: the private file never lands in the folder, and the
// collection stays the user's.
TEST(Preprocess, AnOwnFileReplacedBetweenItsWriteAndItsReadIsRefused) {
  testing::ScratchFolder outside;
  // These two puzzles do not occur in the collection below, so finding one in the folder can only
  // come from the private file. They are also well-formed lines, so the content alone gives no
  // reason to refuse them.
  const std::string secret = puzzle(99) + "\r\n" + puzzle(98) + "\r\n";
  outside.write("secret.txt", secret);
  const fs::path secretPath = outside.path() / "secret.txt";
  auto linkToSecret = [&](const fs::path& at) { fs::create_symlink(secretPath, at); };
  auto emptyFile = [](const fs::path& at) { std::ofstream(at, std::ios::binary).flush(); };
  struct Case {
    const char* victim;
    std::function<void(const fs::path&)> swap;
  };
  const Case cases[] = {{"coll.txt.1.tmp", linkToSecret},
                        {"coll.txt.2.tmp", emptyFile},
                        {"buffer.txt", linkToSecret},
                        {"buffer.txt", emptyFile}};
  const std::string original = crlf({"my puzzles", dotted(puzzle(1)) + " hard", puzzle(2),
                                     puzzle(3), puzzle(2), puzzle(4), puzzle(4)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.victim);
    testing::ScratchFolder scratch;
    scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    scratch.write("coll.txt", original);
    SwappingFolder folder(scratch.path(), c.victim, c.swap);
    Screen screen;
    FixedClock clock;
    MersenneRandomSource random;
    FakeKeyboard keyboard;
    Session session{folder, screen, clock, random, keyboard, noStopCleanup()};
    try {
      preprocessCollection(session);
      // Reached only when nothing was thrown; an exception of another type is not caught and fails
      // the test as well.
      ADD_FAILURE() << "the preparation went on";
    } catch (const FileError& error) {
      // The message has to give the replaced file's name in single quotes, not merely report some
      // failure.
      EXPECT_NE(std::string(error.what()).find("'" + std::string(c.victim) + "'"),
                std::string::npos)
          << error.what();
    }
    // Shows that the file really was opened again and replaced, so the error does not come from an
    // earlier step.
    EXPECT_TRUE(folder.swapped);
    EXPECT_EQ(scratch.read("coll.txt"), original);
    for (const auto& [name, content] : scratch.files()) {
      // Reading through the link would return the private text and look like a copy of it.
      if (fs::is_symlink(scratch.path() / name)) continue;  // the other user's link
      EXPECT_EQ(content.find(puzzle(99)), std::string::npos) << name;
    }
    // Guards the other direction: a write that followed the link would have changed the private
    // file.
    EXPECT_EQ(outside.read("secret.txt"), secret);
  }
}

// The last version the preparation wrote is read once more, to compare it with
// the collection; a link put in its place just before must be refused there
// too, even one to a file of the same bytes, which would let the start go on
// as if the collection were prepared.
TEST(Preprocess, TheVersionReadBackForTheComparisonIsNeverALink) {
  const std::string prepared = crlf({puzzle(1), puzzle(2), puzzle(2)});
  auto session = [](Folder& folder, Screen& screen, FixedClock& clock, MersenneRandomSource& random,
                    FakeKeyboard& keyboard) {
    return Session{folder, screen, clock, random, keyboard, noStopCleanup()};
  };
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  // A first start finds which file is read last, and how often it is read.
  std::string victim;
  int readsOfIt = 0;
  {
    testing::ScratchFolder scratch;
    scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    scratch.write("coll.txt", prepared);
    SwappingFolder folder(scratch.path(), "", [](const fs::path&) {});
    Session s = session(folder, screen, clock, random, keyboard);
    preprocessCollection(s);
    for (const std::string& name : folder.reads) {
      if (name.starts_with("coll.txt.")) victim = name;
    }
    readsOfIt = static_cast<int>(std::count(folder.reads.begin(), folder.reads.end(), victim));
  }
  ASSERT_FALSE(victim.empty());
  testing::ScratchFolder outside;
  outside.write("same.txt", prepared);
  testing::ScratchFolder scratch;
  scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  scratch.write("coll.txt", prepared);
  SwappingFolder folder(
      scratch.path(), victim,
      [&](const fs::path& at) { fs::create_symlink(outside.path() / "same.txt", at); }, readsOfIt);
  Session s = session(folder, screen, clock, random, keyboard);
  try {
    preprocessCollection(s);
    ADD_FAILURE() << "the preparation went on";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("'" + victim + "'"), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(folder.swapped);
  EXPECT_EQ(scratch.read("coll.txt"), prepared);
}

}  // namespace
}  // namespace sudoku
