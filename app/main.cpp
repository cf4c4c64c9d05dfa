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
    "usage: sudoku-batch [-h | --help | --version]\n"
    "\n"
    "Solves every puzzle of a collection, unattended, in the current directory.\n"
    "Reads the control file contsusc.txt (ten lines: collection name, -, output\n"
    "name, -, report number, -, position, -, puzzle count, -; a new batch has 1, 1\n"
    "and 0 in lines 5, 7 and 9) and the collection <collection name>.txt.\n"
    "\n"
    "At every start the collection is prepared: each line is read as fields (a\n"
    "comma ends a field, so every CSV column is a puzzle of its own; tabs are\n"
    "dropped). A field of exactly 81 characters is kept only when all of them are\n"
    "digits, so an 81-character line with '.' for empty cells is dropped. A longer\n"
    "field keeps its first 81 characters without a blank (a puzzle followed by a\n"
    "blank and a remark), with '.' turned into '0'. Shorter fields, and so grids of\n"
    "nine rows, are dropped. Duplicates are removed (the last copy stays) and the\n"
    "last line is repeated as an end marker, which the end count includes. The\n"
    "earlier version of the collection is kept in <collection name>.bak.\n"
    "\n"
    "Results go to sol<output name>.txt (CR LF line ends; the unsolved puzzles:\n"
    "grep ' n.$' sol<output name>.txt) and one report per puzzle. The position is\n"
    "kept in contsusc.txt, so an interrupted batch resumes with the next puzzle.\n"
    "\n"
    "Exit status: 0 when the batch is done, 2 on a file error or a bad argument,\n"
    "3 on any other failure, 128 + signal when stopped by a signal.\n"
    "\n"
    "See the manual page sudoku-batch(1) (man sudoku-batch) for the whole story.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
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
