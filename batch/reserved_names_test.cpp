#include "batch/reserved_names.h"

#include <gtest/gtest.h>

#include "platform/file_error.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

ControlLines linesOf(const std::string& collection, const std::string& output,
                     const std::string& report) {
  ControlLines control;
  control.line = {"", collection, "-", output, "-", report, "-", "1", "-", "0", "-"};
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
    } catch (const FileError&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.collection << " " << c.output << " " << c.report;
  }
}

}  // namespace
}  // namespace sudoku
