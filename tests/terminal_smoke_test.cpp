// The built program on a pseudo-terminal of 80x25, as a user at a console
// runs it: the picture it leaves is its final frame, drawn with nothing
// outside the screen and no sequence a console would not know, and once the
// key is pressed the terminal is handed back as it was found (modes, cursor,
// colour). Every wait has a generous limit against a hang; nothing depends on
// how fast the batch runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/terminal_model.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

const std::string kPuzzles = collectionText({kEasyPuzzles[0], kEasyPuzzles[1]});

bool sameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR];
}

TEST(Console, ABatchOnAnEightyByTwentyFiveTerminalLeavesItsFinalFrameAndTheTerminalAsItWas) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzles);
  // The child waits on this pipe until the modes it starts with are read, so
  // that "before" is never taken after the program has changed them.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  ProgramStart start = onTerminal(25, 80);
  start.inChild = [&go] {
    ::close(go[1]);
    char byte;
    if (::read(go[0], &byte, 1) != 1) ::_exit(127);
    ::close(go[0]);
  };
  ProgramRun run(folder.path(), start);
  ASSERT_GE(run.pid(), 0);
  ::close(go[0]);
  struct termios before;
  ASSERT_EQ(::tcgetattr(run.terminal(), &before), 0);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);

  const std::string endMessage = "3 sudokus have been elaborated, hit any key to stop the program";
  EXPECT_TRUE(run.readUntil([&](const std::string& out) {
    return out.find(endMessage) != std::string::npos;
  })) << run.shown();
  EXPECT_TRUE(waitsForKey(run.terminal())) << "the program never waited for a key";
  const size_t beforeKey = run.shown().size();
  ASSERT_TRUE(run.type("@"));
  const ProgramEnd end = run.finish();
  struct termios after;
  ASSERT_EQ(::tcgetattr(run.terminal(), &after), 0);
  const std::string& output = run.shown();

  ASSERT_FALSE(end.hung) << output;
  ASSERT_LT(end.status, 128) << output;
  EXPECT_EQ(end.status, 0) << end.errors;
  EXPECT_TRUE(sameModes(before, after)) << "terminal modes not restored";
  // The key is read, not echoed.
  EXPECT_EQ(output.find('@', beforeKey), std::string::npos) << output.substr(beforeKey);

  TerminalModel model;
  model.play(output);
  EXPECT_TRUE(model.faults.empty()) << model.faults.front();
  // The final frame: the end message on row 10 of a screen otherwise blank.
  for (int row = 1; row <= TerminalModel::kRows; ++row) {
    EXPECT_EQ(model.row(row), row == 10 ? endMessage : "") << "row " << row;
  }
  EXPECT_GE(model.bells, 1);
  EXPECT_GT(model.colourChanges, 0);  // a terminal without NO_COLOR gets colours
  // Handed back: cursor shown, colour reset, the cursor below the picture.
  EXPECT_TRUE(model.cursorShown);
  EXPECT_EQ(model.colour, 0);
  EXPECT_EQ(model.cursorRow, 25);
  EXPECT_EQ(model.cursorColumn, 1);
  EXPECT_EQ(model.scrolls, 1);
  EXPECT_EQ(model.titleStack, 0);  // a title set during the run is put back

  // The batch itself is whole.
  EXPECT_EQ(splitLines(folder.read("solrun1.txt")).size(), 3u + 2 * 2);
  EXPECT_NE(end.errors.find("sudoku-batch: results in solrun1.txt: 2 records"), std::string::npos)
      << end.errors;
}

}  // namespace
}  // namespace sudoku::testing
