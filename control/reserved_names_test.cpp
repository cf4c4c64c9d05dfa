#include "control/reserved_names.h"

#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/memory_folder.h"
#include "platform/refusal.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

ControlLines linesOf(const std::string& collection, const std::string& output,
                     const std::string& report) {
  ControlLines control = newBatchControlLines(collection, output);
  control.reportNumber() = report;
  return control;
}

// Every cycle checks the names anew, so a control file edited while the batch
// runs is refused at the next puzzle.
TEST(ReservedNames, CycleRefusesTheNamesThatTheBatchCanStillReach) {
  struct Case {
    const char* collection;
    const char* output;
    const char* report;
    bool refused;
  } cases[] = {
      {"mypuzzles", "run1", "1", false},
      {"test", "run1", "1", true},
      {"buffer", "run1", "7", true},
      {"solx", "x", "1", true},
      {"x12", "x", "12", true},    // this cycle's report
      {"x12", "x", "13", false},   // passed already
      {"x012", "x", "012", true},  // the number as the line holds it
      {"x012", "x", "5", false},   // later numbers have no leading zero
      {"nx99", "x", "12", true},
      {"skx99", "x", "12", true},
      {"kx99", "x", "12", true},
      {"zx99", "x", "12", false},
      {"x99a", "x", "12", false},
      {"not5", "not", "1", false},  // solution reports of "not" all go to noprint.txt
      {"nnot5", "not", "1", true},
      {"noprint", "not", "1", true},
      {"noprint", "run1", "1", false},
      {"contsusc", "run1", "1", true},
  };
  testing::TestSession test;
  ReservedNames names;
  names.checkAtStartUp(test.session.folder, linesOf("mypuzzles", "run1", "1"));
  for (const Case& c : cases) {
    bool refused = false;
    try {
      names.checkCycle(test.session.folder, linesOf(c.collection, c.output, c.report));
    } catch (const Refusal&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.collection << " " << c.output << " " << c.report;
  }
}

// On a file system that folds case, Test.txt is the work file test.txt.
TEST(ReservedNames, FolderThatFoldsCaseComparesNamesAsItDoes) {
  struct Case {
    const char* collection;
    const char* output;
    bool refusedWhenFolding;
  } cases[] = {
      {"Test", "run1", true},       {"BUFFER", "run1", true}, {"SolRun", "run", true},
      {"Set2", "SET", true},        {"NRUN1", "run", true},   {"Contsusc", "x", true},
      {"mypuzzles", "run1", false},
  };
  for (bool folding : {false, true}) {
    for (const Case& c : cases) {
      MemoryFolder folder(folding);
      folder.write("contsusc.txt", testing::controlFile(c.collection, c.output));
      folder.write(std::string(c.collection) + ".txt", "puzzles");
      bool refused = false;
      try {
        ReservedNames().checkAtStartUp(folder, linesOf(c.collection, c.output, "1"));
      } catch (const Refusal&) {
        refused = true;
      }
      // Spelt as the batch spells them, the names differ: only a folder that
      // folds case makes them one file.
      EXPECT_EQ(refused, folding && c.refusedWhenFolding) << c.collection << " " << folding;
    }
  }
}

// A second name of the collection in the place of a file the batch writes is
// found by identity, whatever the names.
TEST(ReservedNames, SecondNameOfTheCollectionIsFoundByIdentity) {
  MemoryFolder folder;
  folder.write("contsusc.txt", testing::controlFile("mine", "run1"));
  folder.write("mine.txt", "puzzles");
  ASSERT_TRUE(folder.link("mine.txt", "test.txt"));
  EXPECT_THROW(ReservedNames().checkAtStartUp(folder, linesOf("mine", "run1", "1")), Refusal);
  folder.remove("test.txt");
  EXPECT_NO_THROW(ReservedNames().checkAtStartUp(folder, linesOf("mine", "run1", "1")));
}

}  // namespace
}  // namespace sudoku
