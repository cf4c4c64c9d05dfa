// A Session on a scratch folder with a fixed clock and no terminal, for tests
// that drive the batch's steps directly.
#pragma once

#include "board/session.h"
#include "tests/batch_runner.h"

namespace sudoku::testing {

struct TestSession {
  ScratchFolder scratch;
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session{Folder(scratch.path()), screen, clock, random, keyboard};
};

}  // namespace sudoku::testing
