// sudoku-batch: solves the collection named in contsusc.txt, puzzle by
// puzzle, in the current directory.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "batch/driver.h"
#include "platform/file_error.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kUsage =
    "usage: sudoku-batch [--help | --version]\n"
    "\n"
    "Solves every puzzle of a collection, unattended, in the current directory.\n"
    "Reads the control file contsusc.txt (ten lines: collection name, -, output\n"
    "name, -, report number, -, position, -, puzzle count, -) and the collection\n"
    "<collection name>.txt. Rewrites the collection into one 81-digit puzzle per\n"
    "line (the earlier version is kept in <collection name>.bak), writes the result\n"
    "file sol<output name>.txt and one report per puzzle, and keeps the batch\n"
    "position in contsusc.txt so an interrupted batch resumes with the next puzzle.\n"
    "\n"
    "Exit status: 0 when the batch is done, 2 on a file error or a bad argument,\n"
    "3 on any other failure (such as running out of memory).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("sudoku-batch %s\n", SUDOKU_BATCH_VERSION);
      return 0;
    }
    std::fprintf(stderr, "sudoku-batch: unknown argument '%s'\n\n%s", argv[1], kUsage);
    return 2;
  }

  sudoku::terminal::installSignalHandlers();
  sudoku::Screen screen;
  sudoku::TerminalPresenter presenter(STDOUT_FILENO);
  screen.setSink(&presenter);
  sudoku::SystemClock clock;
  sudoku::MersenneRandomSource random;
  sudoku::StandardInputKeyboard keyboard;
  sudoku::Session session(sudoku::Folder("."), screen, clock, random, keyboard);
  try {
    sudoku::BatchDriver(session).run();
  } catch (const sudoku::FileError& error) {
    screen.present(true);
    presenter.restore();
    std::fprintf(stderr, "sudoku-batch: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    // Out of memory and the like: still leave the terminal usable.
    screen.present(true);
    presenter.restore();
    std::fprintf(stderr, "sudoku-batch: %s\n", error.what());
    return 3;
  }
  presenter.restore();
  return 0;
}
