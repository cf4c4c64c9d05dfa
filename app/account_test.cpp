#include "app/account.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "batch/driver.h"
#include "files/memory_folder.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_session.h"
#include "tests/verdict_puzzles.h"

namespace sudoku {
namespace {

std::string record(const std::string& code) {
  return std::string(81, '1') + code + "\r\n" + std::string(81, '2') + "\r\n";
}

TEST(CountRecords, CountsTheClassOfEveryRecordAfterTheHeader) {
  std::string file = "07-01-2008\r\nlegend\r\n\r\n" + record(" s") + record(" g") + record(" d") +
                     record(" k") + record(" k+") + record(" n") + record(" n") + record(" x");
  EXPECT_EQ(countRecords(file), (ClassCounts{1, 1, 1, 1, 1, 2, 1}));
  EXPECT_EQ(countRecords("07-01-2008\r\nlegend\r\n\r\n"), (ClassCounts{}));
  // LF line ends, as an editor may leave them, count the same.
  EXPECT_EQ(countRecords("a\nb\n\n" + std::string(81, '1') + " g\n" + std::string(81, '2') + "\n"),
            (ClassCounts{0, 1, 0, 0, 0, 0, 0}));
}

TEST(RunAccount, TimesRatesTheSlowestAndTheFirstFiveUnsolved) {
  MemoryFolder folder;
  folder.replace("solrun1.txt", "07-01-2008\r\nlegend\r\n\r\n" + record(" s") + record(" n"));
  FakeStopwatch stopwatch;
  stopwatch.now = 10'000;
  RunAccount account(folder, stopwatch);
  EXPECT_EQ(account.text(), "");  // nothing before start-up is done

  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.linesRead = figures.fieldsRead = figures.kept = figures.distinct = 8;
  figures.changed = true;
  figures.backup = "mypuzzles.bak";
  // A resumed batch: the two records of earlier runs count too.
  ControlLines control = newBatchControlLines("mypuzzles", "run1");
  control.reportNumber() = control.puzzlePosition() = "3";
  account.startingResults(control, true, true);
  account.prepared(figures, control);
  const char* codes[] = {" s", " n", " n", " g", " n", " n", " n", " n"};
  for (int k = 0; k < 8; ++k) {
    std::string name = "run1" + std::to_string(k + 3) + ".txt";
    account.puzzleStarted(static_cast<uint64_t>(k + 3), 10, name);
    const std::string file = (codes[k] == std::string(" n") ? "n" : "") + name;
    account.puzzleFinished({name, codes[k], k == 3 ? 1'234 : 5, file});
  }
  stopwatch.now = 14'005;  // 4.005 s after the start
  EXPECT_EQ(account.text(),
            "sudoku-batch: collection mypuzzles.txt: 8 lines read, 8 puzzles kept\n"
            "  0 duplicates removed, 8 puzzles to solve; your version of the collection is kept "
            "in mypuzzles.bak\n"
            "sudoku-batch: results in solrun1.txt: 10 records: s 2, g 1, d 0, k 0, k+ 0, n 7\n"
            // The earlier record of nine 1s in a row.
            "  1 puzzle has no solution: record 2 (a digit twice in a unit, or no way to fill the "
            "grid)\n"
            "  not solved in this run: nrun14.txt, nrun15.txt, nrun17.txt, nrun18.txt, "
            "nrun19.txt, ... (the records ending in ' n')\n"
            "  this run: 8 puzzles in 4.00 s (1.9 per second); slowest run16.txt 1.23 s\n"
            // Named as the files are: the last one was not solved.
            "  reports: run13.txt to nrun110.txt (with n in front when not solved, k when the "
            "crusher needed an outer cell, s for a built-in puzzle)\n");
}

// A backup that was there is renamed, never written over: the account says
// where the user finds it.
TEST(RunAccount, APositionPastTheCountSaysThereIsNothingToDo) {
  MemoryFolder folder;
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch);
  ControlLines control = newBatchControlLines("mypuzzles", "run1");
  control.puzzlePosition() = "50";
  control.puzzleCount() = "31";
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.kept = figures.distinct = 30;
  account.prepared(figures, control);
  EXPECT_NE(account.text().find("\n  nothing to do: line 7 (50) is past line 9 (31)\n"),
            std::string::npos)
      << account.text();
  // At the count itself the batch ends as it should.
  control.puzzlePosition() = "31";
  RunAccount atTheEnd(folder, stopwatch);
  atTheEnd.prepared(figures, control);
  EXPECT_EQ(atTheEnd.text().find("nothing to do"), std::string::npos) << atTheEnd.text();
}

TEST(RunAccount, NamesWhereAnEarlierBackupWent) {
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.linesRead = figures.fieldsRead = figures.kept = figures.distinct = 2;
  figures.changed = true;
  figures.backup = "mypuzzles.bak";
  figures.setAside = "mypuzzles.bak.3";
  EXPECT_EQ(preparationAccount(figures),
            "collection mypuzzles.txt: 2 lines read, 2 puzzles kept\n"
            "  0 duplicates removed, 2 puzzles to solve; your version of the collection is kept "
            "in mypuzzles.bak\n"
            "  the mypuzzles.bak that was there is kept as mypuzzles.bak.3");
}

// Without a backup the dotted puzzles are in the collection itself: the
// command must not truncate it before reading it, and --new would refuse to
// write the file it reads.
TEST(RunAccount, TurnsDotsIntoZerosWithoutEmptyingTheCollection) {
  PreparationFigures figures;
  figures.collectionFile = "c.txt";
  figures.linesRead = figures.fieldsRead = figures.notDigits = figures.dotted = 2;
  const std::string text = preparationAccount(figures);
  EXPECT_NE(text.find("to solve them too: tr . 0 < c.txt > c.new && mv c.new c.txt"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("--new"), std::string::npos) << text;
  figures.backup = "c.bak";
  EXPECT_NE(preparationAccount(figures).find(
                "tr . 0 < c.bak > c.txt, or sudoku-batch --new c.bak --name c --force"),
            std::string::npos)
      << preparationAccount(figures);
}

TEST(RunAccount, TheOutputNotSendsEverySolutionReportToOneFile) {
  MemoryFolder folder;
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch);  // no result file yet: no earlier records
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.kept = figures.distinct = 1;
  account.prepared(figures, newBatchControlLines("mypuzzles", "not"));
  account.puzzleStarted(1, 1, "not1.txt");
  account.puzzleFinished({"not1.txt", " s", 0, "not1.txt"});
  std::string text = account.text();
  EXPECT_NE(text.find("collection mypuzzles.txt: 1 puzzle, already prepared (unchanged)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("results in solnot.txt: 1 record: s 1,"), std::string::npos) << text;
  // noprint.txt is gone by the end, and not1.txt was never written: the
  // slowest is named by its line.
  EXPECT_NE(text.find("  this run: 1 puzzle in 0.000 s; slowest line 1 of mypuzzles.txt 0.000 s\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("every solution report went to noprint.txt"), std::string::npos) << text;
}

TEST(RunAccount, TheTimeEndsWithTheBatchNotAfterTheWaitForTheKey) {
  MemoryFolder folder;
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch);
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.kept = figures.distinct = 2;
  account.prepared(figures, newBatchControlLines("mypuzzles", "run1"));
  account.puzzleStarted(1, 2, "run11.txt");
  account.puzzleFinished({"run11.txt", " s", 5, "run11.txt"});
  stopwatch.now = 500;
  account.puzzleStarted(2, 2, "run12.txt");
  account.puzzleFinished({"run12.txt", " s", 5, "run12.txt"});
  account.batchEnding();
  stopwatch.now = 60'500;  // a minute later the key is pressed
  EXPECT_NE(account.text().find("  this run: 2 puzzles in 0.500 s (4.0 per second)"),
            std::string::npos)
      << account.text();
}

std::string resultFile(int records) {
  std::string text = "07-01-2008\r\nlegend\r\n\r\n";
  for (int k = 0; k < records; ++k)
    text += std::string(80, '1') + std::to_string(k + 1) + " s\r\n" + std::string(81, '2') + "\r\n";
  return text;
}

std::string collectionOf(int puzzles) {
  std::string text;
  for (int k = 0; k < puzzles; ++k) text += std::string(80, '1') + std::to_string(k + 1) + "\r\n";
  return text + std::string(80, '1') + std::to_string(puzzles) + "\r\n";
}

// What the account says of the start: a batch that had ended begins anew, and
// a resumed one names the puzzle the stop cut short and what the start
// repaired, as the start found them.
struct StartCase {
  const char* name;
  const char* position;  // control line 7 (line 5 follows it)
  int records;           // in the result file found, -1 for none
  std::string expected;  // "" for nothing said of the start
  StartRepair repair{};  // what the start found
  bool shard = false;    // the folder is a shard's, which solves that puzzle at its end
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class AccountOfTheStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AccountOfTheStart, SaysWhatThisStartDoesWithTheEarlierResults) {
  const StartCase& c = GetParam();
  MemoryFolder folder;
  folder.replace("mypuzzles.txt", collectionOf(5));
  if (c.records >= 0) folder.replace("solrun1.txt", resultFile(c.records));
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch);
  // As on a terminal whose screen paints over what the start said at once.
  account.repeatStartNotice(true);
  account.solveCutShortAtEnd(c.shard);
  ControlLines control = newBatchControlLines("mypuzzles", "run1");
  control.reportNumber() = c.position;
  control.puzzlePosition() = c.position;
  const bool continuing = std::string(c.position) != "1";
  account.startingResults(control, continuing, c.records >= 0);
  if (!continuing) folder.replace("solrun1.txt", resultFile(0));
  if (continuing) account.startRepaired(c.repair);
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  figures.kept = figures.distinct = 5;
  account.prepared(figures, control);
  const std::string text = account.text();
  const std::string firstLine = text.substr(0, text.find("\nsudoku-batch: results"));
  if (c.expected.empty()) {
    EXPECT_EQ(firstLine.find('\n'), std::string::npos) << text;
  } else {
    EXPECT_NE(firstLine.find("\n  " + c.expected), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountOfTheStart,
    ::testing::Values(
        StartCase{"EndedBatchStartedAnew", "1", 3,
                  "the batch in this folder had ended; starting it anew: solrun1.txt and the "
                  "reports are replaced"},
        StartCase{"NewBatch", "1", -1, ""},
        // A stop right after the first save of a new batch leaves its header
        // alone: no batch had ended there.
        StartCase{"HeaderLeftByAStopBeforeTheFirstSave", "1", 0, ""},
        StartCase{"StoppedDuringPuzzleThree", "4", 2,
                  "the last run was stopped during puzzle 3 of mypuzzles.txt (report run13.txt), "
                  "which this run skips; to solve it alone: mkdir redo3 && sed -n 3p "
                  "mypuzzles.txt | (cd redo3 && sudoku-batch --new - --name redo --run)",
                  StartRepair{.cutShort = 3, .cutShortReport = "run13.txt"}},
        // A shard does not skip it: it solves it in its place at its end.
        StartCase{"ShardStoppedDuringPuzzleThree", "4", 2,
                  "the last run was stopped during puzzle 3 of mypuzzles.txt (report run13.txt), "
                  "which this shard solves in its place once its other puzzles are done",
                  StartRepair{.cutShort = 3, .cutShortReport = "run13.txt"}, true},
        StartCase{"StoppedDuringTheFirstPuzzle", "2", 0,
                  "the last run was stopped during puzzle 1 of mypuzzles.txt (report run11.txt)",
                  StartRepair{.cutShort = 1, .cutShortReport = "run11.txt"}},
        // The record of puzzle 3 is there: the stop came after it.
        StartCase{"StoppedAfterPuzzleThree", "4", 3, ""},
        StartCase{"RecordsLostBeforeThePosition", "5", 1,
                  "after a power cut 2 records before the saved position were missing or had "
                  "lost their reports; solved again: run12.txt to run13.txt",
                  StartRepair{.from = 2,
                              .to = 3,
                              .firstReport = "run12.txt",
                              .lastReport = "run13.txt",
                              .cutShort = 4,
                              .cutShortReport = "run14.txt"}},
        StartCase{"ControlFileRestored", "4", 3,
                  "contsusc.txt was empty after a power cut; its lines were restored from "
                  "contsusc.txt.copy",
                  StartRepair{.restored = true, .broken = "empty"}},
        // A first start in the middle of a collection (a shard) found no results.
        StartCase{"ShardStartingMidway", "4", -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch in memory with the account watching: the collection of every
// verdict, and two more puzzles with a digit twice in row 1.
struct VerdictBatch {
  explicit VerdictBatch(const std::string& output) : output(output) {
    std::string collection;
    for (const testing::VerdictPuzzle& p : testing::verdictPuzzles()) {
      collection += p.puzzle + "\r\n";
    }
    for (const char* digit : {"6", "2"}) {
      collection += digit + testing::kEasyPuzzles[0].substr(1) + "\r\n";
    }
    t.scratch.write("coll.txt", collection);
  }
  // Runs the puzzles from `position` on, up to the one before `end` (0: to
  // the end of the collection); returns the account.
  std::string run(int position, int end, int jobs = 1) {
    const std::string at = std::to_string(position);
    t.scratch.write("contsusc.txt",
                    testing::controlFile("coll", output, at, at, std::to_string(end)));
    FakeStopwatch stopwatch;
    RunAccount account(t.scratch, stopwatch);
    BatchDriver driver(t.session, jobs);
    driver.setObserver(&account);
    driver.run();
    return account.text();
  }
  std::string output;
  testing::TestSession t;
};

// The lines of an account that say how many solutions the puzzles have.
std::string verdictLines(const std::string& text) {
  std::string lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (line.find("solution") != std::string_view::npos && !line.starts_with("  reports:")) {
      lines.append(line) += "\n";
    }
  }
  return lines;
}

TEST(RunAccount, SaysWhichPuzzlesHaveNoSolutionOrSeveralAndHowManyTheMethodLeft) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    VerdictBatch batch("run");
    std::string text = batch.run(1, 0, jobs);
    EXPECT_NE(text.find("results in solrun.txt: 8 records: s 1, g 1, d 0, k 0, k+ 0, n 6\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(
        verdictLines(text),
        "  4 puzzles have no solution: nrun2.txt, nrun3.txt, nrun7.txt, ... (a digit twice in "
        "a unit, or no way to fill the grid)\n"
        // The one with 16 clues has no solution line.
        "  2 puzzles have more than one solution: run4.txt, nrun6.txt; where a solution is "
        "given, it is one of them\n"
        "  1 of the n puzzles has one solution that the method did not find: `sudoku-batch "
        "--csv` lists it\n");
  }
}

TEST(RunAccount, CountsTheVerdictsOfAResumedBatchsEarlierRecordsByTheirNumbers) {
  VerdictBatch batch("run");
  // The first three puzzles, then the rest as a resumed batch.
  std::string first = batch.run(1, 4);
  EXPECT_EQ(verdictLines(first),
            "  2 puzzles have no solution: nrun2.txt, nrun3.txt (a digit twice in a unit, or no "
            "way to fill the grid)\n");
  std::string text = batch.run(4, 0);
  EXPECT_NE(text.find("results in solrun.txt: 8 records: s 1, g 1, d 0, k 0, k+ 0, n 6\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(verdictLines(text),
            "  4 puzzles have no solution: record 2, record 3, nrun7.txt, ... (a digit twice in a "
            "unit, or no way to fill the grid)\n"
            "  2 puzzles have more than one solution: run4.txt, nrun6.txt; where a solution is "
            "given, it is one of them\n"
            "  1 of the n puzzles has one solution that the method did not find: `sudoku-batch "
            "--csv` lists it\n");
}

TEST(RunAccount, NamesThePuzzlesByTheirRecordsWhenTheirReportsAreGone) {
  VerdictBatch batch("not");
  std::string text = batch.run(1, 0);
  EXPECT_EQ(verdictLines(text),
            "  4 puzzles have no solution: record 2, record 3, record 7, ... (a digit twice in a "
            "unit, or no way to fill the grid)\n"
            "  2 puzzles have more than one solution: record 4, record 6; where a solution is "
            "given, it is one of them\n"
            "  1 of the n puzzles has one solution that the method did not find: `sudoku-batch "
            "--csv` lists it\n");
}

// The line of the n puzzles that have one solution speaks of one or of many.
TEST(RunAccount, TheNPuzzlesLeftWithOneSolutionAreCountedInTheirNumber) {
  for (int left : {1, 2}) {
    MemoryFolder folder;
    FakeStopwatch stopwatch;
    RunAccount account(folder, stopwatch, 0);
    PreparationFigures figures;
    figures.collectionFile = "mypuzzles.txt";
    account.prepared(figures, newBatchControlLines("mypuzzles", "run1"));
    for (int k = 1; k <= left; ++k) {
      const std::string name = "run1" + std::to_string(k) + ".txt";
      account.puzzleFinished({name, " n", 0, "n" + name, Verdict::One});
    }
    EXPECT_EQ(verdictLines(account.text()),
              left == 1 ? "  1 of the n puzzles has one solution that the method did not find: "
                          "`sudoku-batch --csv` lists it\n"
                        : "  2 of the n puzzles have one solution that the method did not find: "
                          "`sudoku-batch --csv` lists them\n");
  }
}

// Names made of the control lines reach the account with their invisible
// bytes escaped, whatever the line holds.
TEST(RunAccount, ShowsTheNamesOfTheOutputWithTheirInvisibleBytesEscaped) {
  MemoryFolder folder;
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch, 0);
  PreparationFigures figures;
  figures.collectionFile = "my\x1b[2Jpuzzles.txt";
  figures.linesRead = figures.fieldsRead = figures.kept = figures.distinct = 1;
  figures.changed = true;
  figures.backup = "my\x1b[2Jpuzzles.bak";
  const std::string output = "\x1b]0;PWNED\x07";
  account.prepared(figures, newBatchControlLines("my\x1b[2Jpuzzles", output));
  account.puzzleStarted(1, 1, output + "1.txt");
  account.puzzleFinished({output + "1.txt", " n", 3, "n" + output + "1.txt", Verdict::NoSolution});
  const std::string text = account.text();
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  for (const char* shown :
       {"collection my\\x1B[2Jpuzzles.txt:", "kept in my\\x1B[2Jpuzzles.bak",
        "results in sol\\x1B]0;PWNED\\x07.txt: 1 record", "no solution: n\\x1B]0;PWNED\\x071.txt",
        "slowest n\\x1B]0;PWNED\\x071.txt"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;
  }
  EXPECT_EQ(account.resultSummary().find('\x1b'), std::string::npos) << account.resultSummary();
}

// A stop can come before the verdicts of earlier runs are all in: its
// account says that they are missing rather than count them short.
TEST(RunAccount, AStopBeforeTheEarlierVerdictsAreInSaysSo) {
  const std::string easy = testing::kEasyPuzzles[0];
  const std::string two = testing::verdictPuzzles()[3].puzzle;  // two solutions
  MemoryFolder folder;
  folder.replace("solrun1.txt", "07-01-2008\r\nlegend\r\n\r\n" + easy + " s\r\n" +
                                    std::string(81, '1') + "\r\n" + two + " g\r\n" +
                                    std::string(81, '2') + "\r\n");
  FakeStopwatch stopwatch;
  RunAccount account(folder, stopwatch, 0);  // no thread works them out
  PreparationFigures figures;
  figures.collectionFile = "mypuzzles.txt";
  // A resumed batch, whose result file holds the records of earlier runs.
  ControlLines control = newBatchControlLines("mypuzzles", "run1");
  control.reportNumber() = control.puzzlePosition() = "3";
  account.startingResults(control, true, true);
  account.prepared(figures, control);
  account.puzzleFinished({"run13.txt", " n", 0, "nrun13.txt", Verdict::NoSolution});

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  account.writeTo(pipe[1]);
  ::close(pipe[1]);
  std::string stopped;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) stopped.append(buffer, n);
  ::close(pipe[0]);
  EXPECT_EQ(verdictLines(stopped),
            "  1 puzzle has no solution: nrun13.txt (a digit twice in a unit, or no way to fill "
            "the grid)\n"
            "  the solutions of 1 record of earlier runs are not counted yet\n");
  EXPECT_EQ(verdictLines(account.text()),
            "  1 puzzle has no solution: nrun13.txt (a digit twice in a unit, or no way to fill "
            "the grid)\n"
            "  1 puzzle has more than one solution: record 2; the solution given is one of them\n");
}

}  // namespace
}  // namespace sudoku
