// Control files and collections a batch cannot run to its end: refused at
// the start, naming the lines to change, before anything is written; or, for
// a position past the count, a batch that ends at once and says so. No start
// may leave the batch where every later start fails again.
#include <gtest/gtest.h>

#include "batch/driver.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

const std::string kPrepared = testing::kEasyPuzzles[0] + "\r\n" + testing::kEasyPuzzles[1] +
                              "\r\n" + testing::kEasyPuzzles[2] + "\r\n" +
                              testing::kEasyPuzzles[2] + "\r\n";
const std::string kControl = testing::controlFile("coll", "run");

// Runs the batch; the message of the FileError or the Refusal that stopped
// it, or "".
std::string runBatchIn(testing::TestSession& t, BatchObserver* observer = nullptr) {
  try {
    BatchDriver driver(t.session);
    if (observer != nullptr) driver.setObserver(observer);
    driver.run();
  } catch (const FileError& error) {
    return error.what();
  } catch (const Refusal& error) {
    return error.what();
  }
  return "";
}

struct RefusedCase {
  const char* name;
  std::string control;
  const char* message;  // a part of the message
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedAtTheStart : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAtTheStart, NamingTheLinesBeforeAnythingIsWritten) {
  const RefusedCase& c = GetParam();
  testing::TestSession t;
  t.scratch.write("contsusc.txt", c.control);
  t.scratch.write("coll.txt", kPrepared);
  t.scratch.write("solrun.txt", "the results of the batch before\r\n");
  const auto before = t.scratch.files();
  std::string message = runBatchIn(t);
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_EQ(message.rfind("'contsusc.txt': ", 0), 0u) << message;
  EXPECT_EQ(t.scratch.files(), before);
}

const std::string kLongName(241, 'o');

INSTANTIATE_TEST_SUITE_P(
    Limits, RefusedAtTheStart,
    ::testing::Values(
        RefusedCase{"position_0", testing::controlFile("coll", "run", "1", "0"),
                    "line 7 (0) must be the position of a puzzle in the collection, from 1"},
        RefusedCase{"position_000", testing::controlFile("coll", "run", "1", "000"),
                    "line 7 (000) must be"},
        RefusedCase{"largest_report_number", testing::controlFile("coll", "run", "999999999"),
                    "line 5 (999999999) leaves no room"},
        RefusedCase{"largest_position", testing::controlFile("coll", "run", "1", "999999999"),
                    "line 7 (999999999) leaves no room"},
        RefusedCase{"empty_output", testing::controlFile("coll", ""), "line 3 is empty"},
        // "sk" + 241 + 9 digits + ".txt" = 256 bytes; one less fits.
        RefusedCase{"long_output", testing::controlFile("coll", kLongName),
                    "lines 3 and 5: with line 3"},
        RefusedCase{"long_collection", testing::controlFile(std::string(246, 'c'), "run"),
                    "line 1 (\"cccc"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(Limits, TheLongestNamesThatFitRun) {
  testing::TestSession t;
  const std::string output(240, 'o');
  t.scratch.write("contsusc.txt", testing::controlFile("coll", output));
  t.scratch.write("coll.txt", kPrepared);
  ASSERT_EQ(runBatchIn(t), "");
  EXPECT_TRUE(t.scratch.has(output + "1.txt"));
}

TEST(Limits, ACountPastTheCollectionIsRefusedNamingItsLength) {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run", "3", "3", "50"));
  t.scratch.write("coll.txt", kPrepared);
  t.scratch.write("solrun.txt", "the results of the batch before\r\n");
  std::string message = runBatchIn(t);
  EXPECT_NE(message.find("line 9 (50) counts past the end of coll.txt, which holds 4 lines"),
            std::string::npos)
      << message;
  EXPECT_EQ(t.scratch.read("solrun.txt"), "the results of the batch before\r\n");
  EXPECT_EQ(t.scratch.read("contsusc.txt"), testing::controlFile("coll", "run", "3", "3", "50"));
  // A count one past the end marker would solve the marker as a puzzle of
  // its own; a count at the marker ends the batch there.
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run", "3", "3", "5"));
  message = runBatchIn(t);
  EXPECT_NE(message.find("line 9 (5) counts past the end of coll.txt, which holds 4 lines"),
            std::string::npos)
      << message;
  EXPECT_EQ(t.scratch.read("solrun.txt"), "the results of the batch before\r\n");
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run", "3", "3", "4"));
  EXPECT_EQ(runBatchIn(t), "");
  // Puzzle 3 once, not again as the marker.
  const std::string results = t.scratch.read("solrun.txt");
  EXPECT_EQ(results.find(testing::kEasyPuzzles[2]), results.rfind(testing::kEasyPuzzles[2]))
      << results;
  EXPECT_NE(results.find(testing::kEasyPuzzles[2]), std::string::npos) << results;
}

// Lines 7 and 9 are read as numbers: blanks after the digits as before them,
// and any zero on line 9 is the count not made yet.
TEST(Limits, LinesSevenAndNineAreReadAsNumbers) {
  const struct {
    const char* position;
    const char* count;
    size_t records;
  } cases[] = {{"1", "00", 3}, {"1", "0 ", 3}, {"2 ", "0", 2}, {"2", "4 ", 2}, {"1 ", "3", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("line 7 '") + c.position + "', line 9 '" + c.count + "'");
    testing::TestSession t;
    // Line 5 is part of the reports' names: no blank there.
    std::string report = c.position;
    std::erase(report, ' ');
    t.scratch.write("contsusc.txt",
                    testing::controlFile("coll", "run", report, c.position, c.count));
    t.scratch.write("coll.txt", kPrepared);
    EXPECT_EQ(runBatchIn(t), "");
    const std::string results = t.scratch.read("solrun.txt");
    size_t records = 0;
    for (const std::string& puzzle : testing::kEasyPuzzles) {
      if (results.find(puzzle + " ") != std::string::npos) ++records;
    }
    EXPECT_EQ(records, c.records) << results;
    EXPECT_EQ(t.scratch.read("contsusc.txt"), kControl);  // the batch ended
  }
}

// Does something to the folder after the first puzzle, as a user may during a run.
class AfterFirstPuzzle : public BatchObserver {
 public:
  AfterFirstPuzzle(MemoryFolder& folder, std::string name, std::string content)
      : folder_(folder), name_(std::move(name)), content_(std::move(content)) {}
  void puzzleFinished(const FinishedPuzzle&) override {
    if (done_) return;
    folder_.write(name_, content_);
    done_ = true;
  }

 private:
  MemoryFolder& folder_;
  std::string name_, content_;
  bool done_ = false;
};

TEST(Limits, ACollectionMadeShorterDuringTheRunStopsNamingLinesSevenAndNine) {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", kControl);
  t.scratch.write("coll.txt", kPrepared);
  AfterFirstPuzzle shorten(t.scratch, "coll.txt", testing::kEasyPuzzles[0] + "\r\n");
  std::string message = runBatchIn(t, &shorten);
  EXPECT_NE(message.find("line 7 (2) is past the end of coll.txt, which holds 1 line; line 9 (4)"),
            std::string::npos)
      << message;
}

// A count typed past the end while the batch runs would have it solve the
// end marker as a puzzle of its own and then stop naming the wrong lines.
TEST(Limits, ACountEditedPastTheEndDuringTheRunIsRefusedNamingItsLength) {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", kControl);
  t.scratch.write("coll.txt", kPrepared);
  const std::string edited = testing::controlFile("coll", "run", "2", "2", "5");
  AfterFirstPuzzle recount(t.scratch, "contsusc.txt", edited);
  const std::string message = runBatchIn(t, &recount);
  EXPECT_NE(message.find("line 9 (5) counts past the end of coll.txt, which holds 4 lines; set "
                         "line 9 to 0 to count them"),
            std::string::npos)
      << message;
  EXPECT_EQ(t.scratch.read("contsusc.txt"), edited);
  const std::string results = t.scratch.read("solrun.txt");
  EXPECT_NE(results.find(testing::kEasyPuzzles[0] + " "), std::string::npos) << results;
  EXPECT_EQ(results.find(testing::kEasyPuzzles[1] + " "), std::string::npos) << results;
}

TEST(Limits, AnOutputNamedAnewDuringTheRunGetsItsHeader) {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", kControl);
  t.scratch.write("coll.txt", kPrepared);
  // The first puzzle done: report 2 and position 2 are next, with the count.
  AfterFirstPuzzle rename(t.scratch, "contsusc.txt",
                          testing::controlFile("coll", "other", "2", "2", "4"));
  ASSERT_EQ(runBatchIn(t, &rename), "");
  const std::string run = t.scratch.read("solrun.txt");
  size_t end = 0;
  for (int k = 0; k < 3; ++k) end = run.find("\r\n", end) + 2;
  const std::string header = run.substr(0, end);
  ASSERT_EQ(header.substr(0, 12), "07-01-2008\r\n");
  const std::string other = t.scratch.read("solother.txt");
  EXPECT_EQ(other.substr(0, header.size()), header);
  EXPECT_NE(other.find(testing::kEasyPuzzles[1] + " s\r\n"), std::string::npos) << other;
}

TEST(Limits, AJunkFileWithNoPuzzleLeavesOnlyTextThatReadsBack) {
  // No line is kept, so the last field is written back and the batch runs it.
  testing::TestSession t;
  t.scratch.write("contsusc.txt", kControl);
  const std::string junk(
      "\x7f"
      "ELF\x01\x00\x1b[2J\xff\xfe tail",
      17);
  t.scratch.write("coll.txt", "a title\r\n\"quoted,\r\nfield\"\r\n" + junk + "\r\n");
  ASSERT_EQ(runBatchIn(t), "");
  const std::string escaped = "\\x7FELF\\x01\\x00\\x1B[2J\xff\xfe tail";
  EXPECT_EQ(t.scratch.read("coll.txt"), escaped + "\r\n" + escaped + "\r\n");
  for (const std::string& name : {std::string("solrun.txt"), std::string("nrun1.txt")}) {
    const std::string text = t.scratch.read(name);
    ASSERT_FALSE(text.empty()) << name;
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 || c == '\r' || c == '\n') << name << " holds byte " << int(byte);
    }
  }
  // Prepared once, the collection stays as it is.
  const std::string prepared = t.scratch.read("coll.txt");
  t.screen = Screen();
  ASSERT_EQ(runBatchIn(t), "");
  EXPECT_EQ(t.scratch.read("coll.txt"), prepared);
}

}  // namespace
}  // namespace sudoku
