/*
 * Pins the exact wording of the stop line, both as a string built from control lines and as bytes
 * written into a caller's buffer. The program's word in that line is state of the whole process,
 * so the test that changes it sets the default back for whichever test runs next.
 */
#include "control/stop_message.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

// Both texts go in as given, so a position with a leading blank, such as " 39", is covered too.
ControlLines at(const std::string& position, const std::string& count) {
  ControlLines control = newBatchControlLines("mine", "run1");
  control.puzzlePosition() = position;
  control.puzzleCount() = count;
  return control;
}

TEST(StopMessage, SaysWhereTheBatchStoppedAndWhereItGoesOn) {
  const std::string again = "; run sudoku-batch again in this folder to ";
  // The position is the next puzzle, so position 39 while solving names puzzle 38. The count
  // includes the end marker: with 376 the last puzzle is 375, and position 376 leaves only
  // finishing. Count 0 means unknown, which drops the "of" part and always continues.
  struct Case {
    BatchPoint point;
    const char* position;
    const char* count;
    std::string message;
  } cases[] = {
      {BatchPoint::Before, "1", "0", "stopped before puzzle 1" + again + "continue with puzzle 1"},
      {BatchPoint::Before, "38", "376",
       "stopped before puzzle 38 of 376" + again + "continue with puzzle 38"},
      {BatchPoint::During, " 39", "376",
       "stopped during puzzle 38 of 376" + again + "continue with puzzle 39"},
      {BatchPoint::After, "39", "376",
       "stopped after puzzle 38 of 376" + again + "continue with puzzle 39"},
      {BatchPoint::After, "376", "376",
       "stopped after puzzle 375 of 376" + again + "finish the batch"},
      {BatchPoint::During, "2", "2", "stopped during puzzle 1 of 2" + again + "finish the batch"},
      {BatchPoint::During, "2", "1", "stopped during puzzle 1 of 1" + again + "finish the batch"},
      {BatchPoint::During, "1000000000", "0",
       "stopped during puzzle 999999999" + again + "continue with puzzle 1000000000"},
      {BatchPoint::Done, "1", "0",
       "stopped after the end of the batch; the next start in this folder begins a new batch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stopMessage(c.point, at(c.position, c.count)), c.message)
        << c.position << " of " << c.count;
  }
}

// The command names the program as it was started; a name too long for the
// handler's buffer would be cut into a command that fails, so the plain name
// stands in for it.
TEST(StopMessage, NamesTheProgramAsItWasStarted) {
  const ControlLines control = at("39", "376");
  const std::string tail = " again in this folder to continue with puzzle 39";
  setStopProgram("'/home/me/my bin/sudoku-batch'");
  EXPECT_EQ(stopMessage(BatchPoint::During, control),
            "stopped during puzzle 38 of 376; run '/home/me/my bin/sudoku-batch'" + tail);
  // With the slash this is 301 characters, more than the 256-byte array holds with its terminating
  // null.
  setStopProgram("/" + std::string(300, 'x'));
  EXPECT_EQ(stopMessage(BatchPoint::During, control),
            "stopped during puzzle 38 of 376; run sudoku-batch" + tail);
  setStopProgram("sudoku-batch");
}

TEST(StopMessage, AShortBufferTakesTheHeadOfTheMessage) {
  char buffer[24];
  // The full text would name puzzle 12344; 23 bytes end after its first digit, and the length
  // returned is that of the cut text.
  size_t length = writeStopMessage(BatchPoint::During, 12345, 99999, buffer, 23);
  EXPECT_EQ(std::string(buffer, length), "stopped during puzzle 1");
  EXPECT_EQ(writeStopMessage(BatchPoint::During, 12345, 99999, buffer, 0), 0u);
}

}  // namespace
}  // namespace sudoku
