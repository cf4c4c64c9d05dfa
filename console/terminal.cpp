#include "console/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/stop_signals.h"
#include "platform/stopwatch.h"
#include "platform/system_call.h"
#include "text/text_buffer.h"

namespace sudoku {

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(33);
// Colour and cursor back, and the cursor to the line below the picture: row
// `gBottomRow` (25, or the last row of a smaller terminal), then a line end.
constexpr char kRestoreStart[] = "\x1b[0m\x1b[?25h\x1b[";
constexpr char kRestoreEnd[] = ";1H\r\n";
constexpr char kShortSizeNote[] = "the screen needs 80x25";

// State read by the signal handlers (a stop's first step, Ctrl+Z); set only
// while the program runs. They run on the main thread; what the drawing
// thread sets for them is atomic, since a volatile flag orders nothing
// between two threads.
std::atomic<int> gScreenActive{0};
volatile sig_atomic_t gInputModeSaved = 0;
struct termios gInputMode;
std::atomic<int> gScreenFd{1};

// The row the restore puts the cursor on, and the note on a terminal smaller
// than the screen that the restore repeats on standard error (length 0: none).
std::atomic<int> gBottomRow{Screen::kRows};
constexpr size_t kSizeNoteSize = 128;
char gSizeNote[kSizeNoteSize];
std::atomic<int> gSizeNoteLength{0};

// The restore sequence into `out` (of at least 32 bytes); returns its length.
// Safe in a signal handler.
size_t restoreSequence(char* out) {
  TextBuffer text(out, 32);
  text << kRestoreStart;
  if (const int row = gBottomRow; row > 0) text << row;
  text << kRestoreEnd;
  return text.length();
}

// The status line's places, for a stop to clear them; the first two set by
// the drawing thread.
std::atomic<int> gStatusRowShown{0};
std::atomic<int> gTitlePushed{0};
volatile sig_atomic_t gErrorStreamStatus = 0;
// On a terminal without escapes: the length of the line that blanks take away.
std::atomic<size_t> gErrorStreamPlainLength{0};
volatile sig_atomic_t gErrorStreamPlain = 0;
// Set by the handler of a resize (on whichever thread), read by the drawing thread.
std::atomic<int> gResized{0};
constexpr char kClearStatusRow[] = "\x1b[26;1H\x1b[2K";
constexpr char kPopTitle[] = "\x1b[23;0t";
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kClearLine[] = "\r\x1b[K";
constexpr int kStatusRow = Screen::kRows + 1;
// The drawing thread looks for a resize this often when nothing else wakes it.
constexpr auto kResizeCheck = std::chrono::milliseconds(100);

// A resize, and a return from a stop (fg after Ctrl+Z), get the whole picture again.
void onResize(int) { gResized = 1; }

// The first step of a stop by signal: the status row, the title and the
// status line on standard error taken away, the cursor and colour back below
// the picture, the note on a small terminal said again, the input mode of a
// key wait put back and the keys typed meanwhile thrown away. Safe in a
// signal handler.
void giveTerminalBackOnStop() {
  const int savedErrno = errno;
  if (gScreenActive && gStatusRowShown) {
    writeToDescriptor(gScreenFd, kClearStatusRow, sizeof kClearStatusRow - 1);
  }
  if (gScreenActive && gTitlePushed) writeToDescriptor(gScreenFd, kPopTitle, sizeof kPopTitle - 1);
  if (gErrorStreamStatus && !gErrorStreamPlain) {
    writeToDescriptor(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
  } else if (gErrorStreamStatus) {
    static constexpr char kBlanks[] =
        "\r                                                                ";
    writeToDescriptor(STDERR_FILENO, kBlanks, 1);
    for (size_t left = gErrorStreamPlainLength; left > 0;) {
      const size_t part = std::min(left, sizeof kBlanks - 2);
      writeToDescriptor(STDERR_FILENO, kBlanks + 1, part);
      left -= part;
    }
    writeToDescriptor(STDERR_FILENO, kBlanks, 1);
  }
  if (gScreenActive) {
    char restore[32];
    writeToDescriptor(gScreenFd, restore, restoreSequence(restore));
    if (gSizeNoteLength > 0) {
      writeToDescriptor(STDERR_FILENO, gSizeNote, static_cast<size_t>(gSizeNoteLength));
    }
  }
  if (gInputModeSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &gInputMode);
  terminal::discardTypeAhead();
  errno = savedErrno;
}

// A stop by Ctrl+Z (SIGTSTP) gives the terminal back as the program found it
// and takes it again on the continue. Only one writer at a time talks to the
// screen's terminal: whoever holds gTerminalWriter. A stop that comes while a
// picture is being written is noted in gStopAsked and carried out by the
// writer as soon as its write ends, so that no sequence is cut in two.
std::atomic<int> gTerminalWriter{0};
std::atomic<int> gStopAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set while the terminal is given back: the next write takes it again first
// (cursor hidden, the shell's title saved again).
std::atomic<int> gGivenBack{0};
std::atomic<int> gTitleToRetake{0};
constexpr char kShowCursorPlain[] = "\x1b[0m\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

int64_t monotonicNanoseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool screenInForeground() {
  const pid_t foreground = ::tcgetpgrp(gScreenFd);
  return foreground < 0 || foreground == ::getpgrp();
}

void onTerminalStop(int);

void installTerminalStopHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onTerminalStop;
  action.sa_flags = SA_RESTART;
  // A stop signal that comes meanwhile waits until the terminal is taken again.
  action.sa_mask = stop_signals::stopSignals();
  sigaction(SIGTSTP, &action, nullptr);
}

// Gives the terminal back, stops the program as SIGTSTP does, and after the
// continue notes the time it stood stopped and takes the input mode again.
// The caller holds gTerminalWriter (or no screen is shown). Safe in a signal
// handler.
void stopAndContinue() {
  const int savedErrno = errno;
  if (gScreenActive && !gGivenBack) {
    if (screenInForeground()) {
      if (gStatusRowShown)
        writeToDescriptor(gScreenFd, kClearStatusRow, sizeof kClearStatusRow - 1);
      if (gTitlePushed) writeToDescriptor(gScreenFd, kPopTitle, sizeof kPopTitle - 1);
      char restore[32];
      writeToDescriptor(gScreenFd, restore, restoreSequence(restore));
    } else {
      // Without moving over what the shell wrote.
      if (gTitlePushed) writeToDescriptor(gScreenFd, kPopTitle, sizeof kPopTitle - 1);
      writeToDescriptor(gScreenFd, kShowCursorPlain, sizeof kShowCursorPlain - 1);
    }
    gStatusRowShown = 0;
    gTitleToRetake = gTitlePushed.load();
    gTitlePushed = 0;
    gGivenBack = 1;
  }
  struct termios waitingMode;
  const bool keyAwaited = gInputModeSaved && ::tcgetattr(STDIN_FILENO, &waitingMode) == 0;
  if (keyAwaited) ::tcsetattr(STDIN_FILENO, TCSANOW, &gInputMode);
  programStoppedTime().stopping(monotonicNanoseconds());
  // Ctrl+Z pressed twice before the stop stops it once.
  gStopAsked.store(0);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop, saved;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, &saved);
  std::raise(SIGTSTP);  // the program stands here until it is continued
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  installTerminalStopHandler();
  programStoppedTime().continuing(monotonicNanoseconds());
  if (keyAwaited && terminal::inForegroundOfTerminal()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &waitingMode);
  }
  // The screen comes back with the next picture: a continue repaints it.
  gResized = 1;
  errno = savedErrno;
}

bool takeTerminalWriter() {
  int expected = 0;
  return gTerminalWriter.compare_exchange_strong(expected, 1);
}

// Ends a hold of gTerminalWriter, carrying out a stop asked meanwhile.
void releaseTerminalWriter() {
  gTerminalWriter.store(0);
  while (gStopAsked.load() != 0 && takeTerminalWriter()) {
    if (gStopAsked.load() != 0) stopAndContinue();
    gTerminalWriter.store(0);
  }
}

void onTerminalStop(int) {
  if (!gScreenActive) {
    stopAndContinue();
    return;
  }
  gStopAsked.store(1);
  // Taken: no picture is being written, the stop is this handler's; else the
  // writer carries it out when its write ends.
  if (takeTerminalWriter()) releaseTerminalWriter();
}

// Classic text-mode palette order mapped to ANSI foreground colours.
constexpr int kAnsiColour[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

namespace terminal {

void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is fd.
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void installSignalHandlers() {
  stop_signals::installStopHandlers(giveTerminalBackOnStop);
  // Writes to a closed pipe fail with EPIPE instead, and the batch goes on.
  std::signal(SIGPIPE, SIG_IGN);
  // A batch in the background draws its screen instead of being stopped.
  std::signal(SIGTTOU, SIG_IGN);
  // A write past the file size limit (ulimit -f) fails with EFBIG instead of
  // killing the program, so that it is reported and cleaned up as any other
  // file error.
  std::signal(SIGXFSZ, SIG_IGN);
  installTerminalStopHandler();
}

bool inForegroundOfTerminal() {
  return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

void discardTypeAhead() {
  if (inForegroundOfTerminal()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void rememberInputMode(const struct termios& mode) {
  gInputMode = mode;
  gInputModeSaved = 1;
}

void forgetInputMode() { gInputModeSaved = 0; }

void setErrorStreamStatus(bool shown, bool plain, size_t plainLength) {
  gErrorStreamPlainLength = plainLength;
  gErrorStreamPlain = plain ? 1 : 0;
  gErrorStreamStatus = shown ? 1 : 0;
}

}  // namespace terminal

TerminalPresenter::TerminalPresenter(int fd) : fd_(fd) {
  terminal_ = ::isatty(fd) != 0;
  const char* term = std::getenv("TERM");
  bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (dumb) terminal_ = false;
  // NO_COLOR turns colour off when it holds any text; set but empty, it does not.
  const char* noColour = std::getenv("NO_COLOR");
  colour_ = terminal_ && (noColour == nullptr || *noColour == '\0');
  // The Linux console shows no title and may print the sequence.
  title_ = terminal_ && !(term != nullptr && std::strncmp(term, "linux", 5) == 0);
  if (terminal_) {
    readSize();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
    // The drawing thread inherits the blocked stop signals, so a stop is
    // always handled by the main thread.
    sigset_t stops = stop_signals::stopSignals(), saved;
    pthread_sigmask(SIG_BLOCK, &stops, &saved);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &saved, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  }
}

TerminalPresenter::~TerminalPresenter() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  restore();
}

TerminalPresenter::Picture TerminalPresenter::capture(const Screen& screen) {
  Picture picture;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string_view row = screen.rowText(r + 1);
    std::memcpy(picture.characters[r].data(), row.data(), Screen::kColumns);
    for (int c = 0; c < Screen::kColumns; ++c) {
      // Control bytes from the user's files (an escape sequence in a control
      // line) must not reach the terminal as commands.
      char& ch = picture.characters[r][c];
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
      picture.colours[r][c] = static_cast<uint8_t>(screen.colourAt(r + 1, c + 1));
    }
  }
  picture.beeps = screen.beeps();
  return picture;
}

bool TerminalPresenter::wantsFrame(bool final) {
  // Asked after every pass: the drawing thread keeps the time, so that the
  // pass loop reads no clock.
  return final || (terminal_ && frameDue_.load(std::memory_order_relaxed));
}

void TerminalPresenter::frame(const Screen& screen, bool final) {
  if (!terminal_) {
    if (!final) return;
    std::string text = plain(capture(screen));
    if (text != lastPlain_) writeOut(text);
    lastPlain_ = text;
    return;
  }
  if (!final && !frameDue_.load(std::memory_order_relaxed)) return;
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (final) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;  // the terminal is still busy with the previous picture
  }
  // The next passing picture waits until the drawing thread says it is due.
  frameDue_.store(false, std::memory_order_relaxed);
  nextFrame_ = std::chrono::steady_clock::now() + kFrameInterval;
  pending_ = capture(screen);
  if (final) {
    hasPending_ = true;
    if (!inForeground()) {
      keepForLater();  // drawn on the return to the foreground
      return;
    }
    // Drawn here and now: the program is about to wait or to end.
    hasPending_ = false;
    away_ = false;
    writeOut(render(pending_) + renderStatus(true));
    return;
  }
  hasPending_ = true;
  lock.unlock();
  wake_.notify_one();
}

void TerminalPresenter::showStatus(const StatusText& text) {
  std::lock_guard<std::mutex> lock(statusMutex_);
  if (status_ == text) return;
  status_ = text;
  statusChanged_ = true;
}

void TerminalPresenter::readSize() {
  struct winsize size {};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  gBottomRow = std::min(rows_, static_cast<int>(Screen::kRows));
  // The note stands for the size of now: a terminal made large enough has none.
  if (rows_ >= Screen::kRows && columns_ >= Screen::kColumns) gSizeNoteLength = 0;
}

bool TerminalPresenter::inForeground() const {
  const pid_t foreground = ::tcgetpgrp(fd_);
  return foreground < 0 || foreground == ::getpgrp();
}

void TerminalPresenter::keepForLater() {
  if (hasPending_) {
    shown_ = pending_;
    hasShown_ = true;
    hasPending_ = false;
  }
  away_ = true;
}

void TerminalPresenter::noteSize() {
  if (sizeNoted_ || (rows_ >= Screen::kRows && columns_ >= Screen::kColumns)) return;
  sizeNoted_ = true;
  const std::string note = "the terminal is " + std::to_string(columns_) + "x" +
                           std::to_string(rows_) + "; the screen needs " +
                           std::to_string(Screen::kColumns) + "x" + std::to_string(Screen::kRows);
  sizeNote_ = note;
  const std::string line = "sudoku-batch: " + note + "\n";
  writeToDescriptor(STDERR_FILENO, line.data(), line.size());
  // Said again after the end, on a terminal: the first frame wipes it.
  if (::isatty(STDERR_FILENO) && line.size() < kSizeNoteSize) {
    std::memcpy(gSizeNote, line.data(), line.size());
    gSizeNoteLength = static_cast<sig_atomic_t>(line.size());
  }
}

void TerminalPresenter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // Wakes when the next passing picture is due, to say so, and otherwise
    // every kResizeCheck for a resize.
    const auto now = std::chrono::steady_clock::now();
    if (!frameDue_.load(std::memory_order_relaxed) && now >= nextFrame_) {
      frameDue_.store(true, std::memory_order_relaxed);
    }
    const auto until = frameDue_.load(std::memory_order_relaxed)
                           ? now + kResizeCheck
                           : std::min(nextFrame_, now + kResizeCheck);
    wake_.wait_until(lock, until, [this] { return hasPending_ || stopping_ || gResized; });
    if (stopping_) return;
    // A batch in the background paints nothing over the shell; the picture
    // waits for the return to the foreground.
    if (!inForeground()) {
      keepForLater();
      continue;
    }
    // render() and writeOut() run under the lock so that a final frame never
    // interleaves with an intermediate one.
    if ((gResized || away_) && (started_ || hasShown_ || hasPending_)) {
      // What the terminal kept of the old size, or the shell's output while
      // the batch was away, is wiped: the whole picture again.
      gResized = 0;
      away_ = false;
      readSize();
      noteSize();
      std::string out = "\x1b[2J";
      out += render(hasPending_ ? pending_ : shown_);
      out += renderStatus(true);
      hasPending_ = false;
      writeOut(out);
    } else if (hasPending_) {
      Picture picture = pending_;
      hasPending_ = false;
      writeOut(render(picture) + renderStatus(false));
    } else if (started_) {
      std::string status = renderStatus(false);
      if (!status.empty()) writeOut(status);
    }
  }
}

std::string TerminalPresenter::renderStatus(bool always) {
  StatusText status;
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    if (!statusChanged_ && !always) return "";
    statusChanged_ = false;
    status = status_;
  }
  if (status.empty()) return "";
  // A terminal too small for the screen says so in its title, first to give
  // way to the progress: the note is said again after the end.
  if (!sizeNote_.empty() && (rows_ < Screen::kRows || columns_ < Screen::kColumns)) {
    status = status.withFirst({sizeNote_, kShortSizeNote, ""});
  }
  const std::string text = status.fitted(static_cast<size_t>(columns_));
  std::string out;
  if (rows_ > Screen::kRows) {
    out += "\x1b[0m\x1b[" + std::to_string(kStatusRow) + ";1H" + text + "\x1b[K";
    gStatusRowShown = 1;
  }
  if (title_ && (always || text != statusDrawn_)) {
    if (!titlePushed_) {
      out += kPushTitle;
      titlePushed_ = true;
      gTitlePushed = 1;
    }
    out += "\x1b]2;" + text + "\a";
  }
  statusDrawn_ = text;
  return out;
}

std::string TerminalPresenter::render(const Picture& picture) {
  std::string out;
  out.reserve(4096);
  if (!started_) {
    noteSize();  // before the first frame
    out += "\x1b[?25l\x1b[2J";
    started_ = true;
    gScreenFd = fd_;
    gScreenActive = 1;
  }
  // A smaller terminal shows the part of the screen that fits, where it
  // stands: no row wraps and nothing scrolls.
  const int rows = std::min(rows_, static_cast<int>(Screen::kRows));
  const int columns = std::min(columns_, static_cast<int>(Screen::kColumns));
  int current = -1;
  for (int r = 0; r < rows; ++r) {
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    for (int c = 0; c < columns; ++c) {
      int colour = picture.colours[r][c] & 15;
      if (colour_ && colour != current) {
        out += "\x1b[" + std::to_string(kAnsiColour[colour]) + "m";
        current = colour;
      }
      out += picture.characters[r][c];
    }
  }
  for (; beepsShown_ < picture.beeps; ++beepsShown_) out += '\a';
  shown_ = picture;
  return out;
}

std::string TerminalPresenter::plain(const Picture& picture) const {
  std::string rows[Screen::kRows];
  int last = -1;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string_view row(picture.characters[r].data(), Screen::kColumns);
    size_t end = row.find_last_not_of(' ');
    if (end != std::string_view::npos) {
      rows[r] = std::string(row.substr(0, end + 1));
      last = r;
    }
  }
  std::string out;
  for (int r = 0; r <= last; ++r) out += rows[r] + "\n";
  return out;
}

void TerminalPresenter::writeOut(const std::string& text) const {
  // Only a handler of Ctrl+Z holds the terminal otherwise, and only until the
  // program is continued.
  while (!takeTerminalWriter()) std::this_thread::yield();
  if (gGivenBack) {
    // The first picture after a stop takes the terminal again.
    std::string retake = kHideCursor;
    if (gTitleToRetake) retake += kPushTitle;
    gTitlePushed = gTitleToRetake.load();
    gTitleToRetake = 0;
    gGivenBack = 0;
    writeToDescriptor(fd_, retake.data(), retake.size());
  }
  // A terminal that went away must not stop the batch.
  writeToDescriptor(fd_, text.data(), text.size());
  releaseTerminalWriter();
}

void TerminalPresenter::restore() {
  terminal::discardTypeAhead();
  if (!started_ || restored_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  if (gGivenBack) {
    // A stop gave the terminal back and nothing has taken it since.
  } else if (!inForeground()) {
    // Cursor and colour back, without moving over the shell's output.
    if (gTitlePushed) out += kPopTitle;
    writeOut(out + kShowCursorPlain);
  } else {
    if (gStatusRowShown) out += kClearStatusRow;
    if (gTitlePushed) out += kPopTitle;
    char restore[32];
    writeOut(out + std::string(restore, restoreSequence(restore)));
  }
  // The note the first frame wiped, where it can be read now.
  if (gSizeNoteLength > 0 && inForeground()) {
    writeToDescriptor(STDERR_FILENO, gSizeNote, static_cast<size_t>(gSizeNoteLength));
  }
  gStatusRowShown = 0;
  gTitlePushed = 0;
  restored_ = true;
  gScreenActive = 0;
}

}  // namespace sudoku
