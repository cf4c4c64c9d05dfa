// The presenter on a pseudo-terminal: the picture in colour by default,
// without colours when NO_COLOR is set, and as plain rows without any escape
// sequence when TERM is "dumb".
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/program_run.h"
#include "tests/stopped_child.h"
#include "tests/terminal_model.h"

namespace sudoku {
namespace {

using testing::PseudoTerminal;
using testing::readUntil;
using testing::runUntilStopped;
using testing::StoppedChild;
using testing::TerminalModel;

/// Sets (or, with nullptr, removes) an environment variable for its lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

constexpr char kEnd[] = "<end of the presenter's output>";

/// What a presenter on a terminal writes for one final frame of `screen` and
/// its restore, under the given TERM and NO_COLOR.
std::string presented(const Screen& screen, const char* term, const char* noColour) {
  ScopedVariable termVariable("TERM", term);
  ScopedVariable noColourVariable("NO_COLOR", noColour);
  PseudoTerminal pty;
  EXPECT_GE(pty.master, 0) << "no pseudo-terminal";
  if (pty.master < 0) return "";
  {
    TerminalPresenter presenter(pty.slave);
    presenter.frame(screen, true);
    presenter.restore();
  }
  // A mark of the test's own after everything the presenter wrote.
  EXPECT_EQ(::write(pty.slave, kEnd, sizeof kEnd - 1), static_cast<ssize_t>(sizeof kEnd - 1));
  std::string out;
  EXPECT_TRUE(readUntil(pty.master, out, [](const std::string& s) {
    return s.find(kEnd) != std::string::npos;
  })) << out;
  return out.substr(0, out.find(kEnd));
}

// The batch's colours: 7 normal, 10 clues, 12 and 13 the crusher's highlights.
Screen colouredScreen() {
  Screen screen;
  screen.write("normal");
  screen.moveTo(2, 5);
  screen.setColour(10);
  screen.write("clue");
  screen.moveTo(3, 1);
  screen.setColour(12);
  screen.write("crusher");
  screen.setColour(13);
  screen.write(" highlight");
  screen.setColour(7);
  screen.moveTo(25, 72);
  screen.write("last cell");
  return screen;
}

struct ColourCase {
  const char* name;
  const char* term;      // nullptr: unset
  const char* noColour;  // nullptr: unset
  bool sequences;        // drawn with cursor moves, else plain rows
  bool colours;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, FollowTermAndNoColor) {
  const ColourCase& c = GetParam();
  const Screen screen = colouredScreen();
  const std::string out = presented(screen, c.term, c.noColour);
  if (!c.sequences) {
    EXPECT_EQ(out, "normal\n    clue\ncrusher highlight\n" + std::string(21, '\n') +
                       std::string(71, ' ') + "last cell\n");
    return;
  }
  TerminalModel model;
  model.play(out);
  EXPECT_TRUE(model.faults.empty()) << model.faults.front();
  for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(model.row(r), screen.trimmedRow(r)) << r;
  EXPECT_TRUE(model.cursorShown);  // hidden while drawing, shown again by the restore
  EXPECT_EQ(model.colour, 0);      // and the colour reset
  if (c.colours) {
    EXPECT_EQ(model.colourAt(1, 1), 37);
    EXPECT_EQ(model.colourAt(2, 5), 92);
    EXPECT_EQ(model.colourAt(3, 1), 91);
    EXPECT_EQ(model.colourAt(3, 9), 95);
    EXPECT_EQ(model.colourAt(25, 80), 37);
  } else {
    EXPECT_EQ(model.colourChanges, 0) << out;
    EXPECT_EQ(model.colourAt(2, 5), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Colours,
                         ::testing::Values(ColourCase{"Xterm", "xterm", nullptr, true, true},
                                           ColourCase{"NoTerm", nullptr, nullptr, true, true},
                                           ColourCase{"NoColor", "xterm", "1", true, false},
                                           ColourCase{"EmptyNoColor", "xterm", "", true, true},
                                           ColourCase{"Dumb", "dumb", nullptr, false, false},
                                           ColourCase{"DumbNoColor", "dumb", "1", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Off a terminal, and on a dumb one, only final pictures are written, so the
// pictures between them need not be drawn at all.
TEST(PassingFrames, ShownOnlyOnATerminalThatDraws) {
  PseudoTerminal pty;
  ASSERT_GE(pty.master, 0) << "no pseudo-terminal";
  {
    ScopedVariable term("TERM", "xterm");
    TerminalPresenter presenter(pty.slave);
    EXPECT_TRUE(presenter.showsPassingFrames());
    presenter.restore();
  }
  {
    ScopedVariable term("TERM", "dumb");
    TerminalPresenter presenter(pty.slave);
    EXPECT_FALSE(presenter.showsPassingFrames());
  }
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  {
    TerminalPresenter presenter(pipe[1]);
    EXPECT_FALSE(presenter.showsPassingFrames());
  }
  ::close(pipe[0]);
  ::close(pipe[1]);
  Screen screen;
  EXPECT_FALSE(screen.showsPassingFrames());  // no sink: nothing is shown
}

// A resize gets the whole picture again, the screen cleared first: the
// terminal may have kept, moved or dropped any of the old one. The signal
// comes to this thread while the presenter's own thread waits to draw.
TEST(Resize, RepaintsTheWholePicture) {
  ScopedVariable term("TERM", "xterm");
  PseudoTerminal pty;
  ASSERT_GE(pty.master, 0) << "no pseudo-terminal";
  const Screen screen = colouredScreen();
  std::string out;
  TerminalPresenter presenter(pty.slave);
  presenter.frame(screen, true);
  ASSERT_TRUE(readUntil(pty.master, out, [](const std::string& s) {
    return s.find("last cell") != std::string::npos;
  })) << out;
  const size_t drawn = out.size();
  ASSERT_EQ(::raise(SIGWINCH), 0);
  EXPECT_TRUE(readUntil(pty.master, out, [drawn](const std::string& s) {
    const size_t clear = s.find("\x1b[2J", drawn);
    return clear != std::string::npos && s.find("last cell", clear) != std::string::npos;
  })) << out.substr(drawn);
  presenter.restore();
}

// A stop by signal after the presenter's own thread drew the picture, the
// status row and the title clears the row, gives the title back and restores
// the cursor below the picture. In a child process, which the stop ends.
TEST(StopBySignal, RestoresTheTerminalTheDrawingThreadDrewOn) {
  ScopedVariable term("TERM", "xterm");
  PseudoTerminal pty;
  ASSERT_GE(pty.master, 0) << "no pseudo-terminal";
  const struct winsize size = {30, 80, 0, 0};
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &size), 0);
  const int master = pty.master, slave = pty.slave;
  const StoppedChild stopped = runUntilStopped([master, slave] {
    terminal::installSignalHandlers();
    TerminalPresenter presenter(slave);
    presenter.showStatus(StatusText::of("the status"));
    const Screen screen = colouredScreen();
    // The title comes last.
    const auto drawn = [](const std::string& s) {
      return s.find("last cell") != std::string::npos &&
             s.find("\x1b]2;the status\a") != std::string::npos;
    };
    // Not a final picture: the presenter's thread draws it, or leaves it out
    // while busy, and then it is offered again.
    std::string shown;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn(shown)) {
      if (std::chrono::steady_clock::now() >= limit) ::_exit(1);
      presenter.frame(screen, false);
      readUntil(master, shown, drawn, std::chrono::milliseconds(50));
    }
    ::raise(SIGINT);
  });
  ASSERT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGINT)
      << stopped.status << "\n"
      << stopped.errors;
  std::string out;
  constexpr char kRestored[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
  EXPECT_TRUE(readUntil(master, out, [&](const std::string& s) {
    return s.find(kRestored) != std::string::npos;
  })) << out;
  EXPECT_EQ(out, std::string("\x1b[26;1H\x1b[2K\x1b[23;0t") + kRestored);
}

}  // namespace
}  // namespace sudoku
