// A Session on a folder in memory with a fixed clock and no terminal, for
// tests that drive the batch's steps directly. `scratch` holds the files: the
// test puts them there and reads them back.
#pragma once

#include "board/session.h"
#include "platform/memory_folder.h"

namespace sudoku::testing {

struct TestSession {
  MemoryFolder scratch;
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session{scratch, screen, clock, random, keyboard};
};

}  // namespace sudoku::testing
