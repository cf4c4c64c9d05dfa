#include "tests/program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace sudoku::testing {

namespace {

int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Beside the folder, so that a listing of the folder shows only the batch's files.
std::filesystem::path errorsFileFor(const std::filesystem::path& folder) {
  std::random_device seed;
  return folder.parent_path() /
         (folder.filename().string() + "." + std::to_string(seed()) + ".stderr");
}

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& folder, ProgramStart start)
    : errors_(errorsFileFor(folder)) {
  std::vector<std::string> words = {start.program.empty() ? SUDOKU_BINARY : start.program};
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const bool onTerminal = start.rows != 0;
  if (onTerminal) {
    struct winsize size = {start.rows, start.columns, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  } else {
    pid_ = ::fork();
  }
  if (pid_ != 0) return;

  // The child: only calls that are safe after fork, then exec.
  if (start.memoryLimit != 0) {
    struct rlimit limit = {start.memoryLimit, start.memoryLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  int null = ::open("/dev/null", O_RDWR);
  int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (onTerminal) {
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("NO_COLOR");
  } else {
    ::dup2(start.input >= 0 ? start.input : null, 0);
    ::dup2(start.output >= 0 ? start.output : null, 1);
  }
  if (!start.errorsOnTerminal) ::dup2(err, 2);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  if (start.inChild) start.inChild();
  ::execv(SUDOKU_BINARY, argv.data());
  ::_exit(127);
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && !ended()) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
  }
  if (master_ >= 0) ::close(master_);
  std::error_code ignored;
  std::filesystem::remove(errors_, ignored);
}

void ProgramRun::reap(int raw) {
  ended_ = true;
  raw_ = raw;
}

bool ProgramRun::ended() {
  if (ended_ || pid_ <= 0) return true;
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) == pid_) reap(raw);
  return ended_;
}

bool ProgramRun::endsWithin(Duration limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ended()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    // The screen is read away meanwhile, so that the program never waits on a full terminal.
    if (!readAvailable()) ::usleep(50);
  }
  return true;
}

void ProgramRun::signal(int signal) {
  if (!ended()) ::kill(pid_, signal);
}

ProgramEnd ProgramRun::finish(Duration allowed) {
  ProgramEnd end;
  if (master_ >= 0) {
    readUntil([](const std::string&) { return false; }, allowed);
  }
  if (!endsWithin(allowed)) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    reap(raw);
    end.hung = true;
  }
  end.status = pid_ > 0 ? statusOf(raw_) : -1;
  end.errors = readErrors();
  return end;
}

bool ProgramRun::readAvailable() {
  if (master_ < 0) return false;
  struct pollfd wait = {master_, POLLIN, 0};
  if (::poll(&wait, 1, 0) <= 0) return false;
  char chunk[4096];
  ssize_t got = ::read(master_, chunk, sizeof chunk);
  if (got <= 0) return false;
  shown_.append(chunk, static_cast<size_t>(got));
  return true;
}

bool ProgramRun::type(const std::string& bytes) {
  return master_ >= 0 &&
         ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool ProgramRun::readUntil(const std::function<bool(const std::string&)>& done, Duration patience) {
  return testing::readUntil(master_, shown_, done, patience);
}

std::string ProgramRun::readErrors() const {
  std::ifstream in(errors_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool runStoppedAfter(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     std::optional<ProgramRun::Duration> delay, int signal, int* status) {
  ProgramStart start;
  start.arguments = arguments;
  ProgramRun run(folder, start);
  const bool ended = !delay || run.endsWithin(*delay);
  if (!ended) run.signal(signal);
  *status = run.finish().status;
  return ended;
}

bool readUntil(int fd, std::string& out, const std::function<bool(const std::string&)>& done,
               std::chrono::steady_clock::duration patience) {
  const auto limit = std::chrono::steady_clock::now() + patience;
  while (!done(out)) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    struct pollfd wait = {fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, 10);
    if (ready < 0 && errno != EINTR) return done(out);
    if (ready <= 0) continue;
    char chunk[4096];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return done(out);  // EIO: every slave descriptor is closed
    out.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

bool waitsForKey(int terminal) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct termios mode;
  while (std::chrono::steady_clock::now() < until) {
    if (::tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace sudoku::testing
