/*
 * Forks a program with its streams already arranged and turns its end into a ProgramEnd. The
 * constructor builds words, environment and paths in the parent, forks a feeder when input comes
 * through a pipe, then forks the program itself. From there ended() polls without blocking,
 * endsWithin() repeats it up to a limit, and the finish methods go through endOf(), which reaps
 * the feeder and reads the kept files back. The status passes through reap(), whose ended_ flag
 * stops later calls from using the pid again. On a terminal, waiting and reading go together, and
 * what is read gathers in shown_.
 */
#include "tests/program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

namespace sudoku::testing {

namespace {

// Gives a death by signal the number a shell would: SIGTERM, 15, becomes 143 and SIGKILL, 9,
// becomes 137.
int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Outside the folder, so that a listing of the folder, or of the folder that
// holds it, shows only the batch's files.
std::filesystem::path streamFileFor(const std::filesystem::path& folder, const char* stream) {
  // The random number keeps two runs in the same folder from writing to one file.
  std::random_device seed;
  return std::filesystem::temp_directory_path() /
         ("sudoku-batch-test-" + folder.filename().string() + "." + std::to_string(seed()) + "." +
          stream);
}

// The test's environment with `changes` made, as "NAME=value" words.
std::vector<std::string> environmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> words;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view word(*entry);
    // Names are compared whole, up to the first '='. A changed variable is dropped here even when
    // it gets a new value, so the loop below leaves one entry for it and a removed one stays
    // absent.
    if (!changes.contains(std::string(word.substr(0, word.find('='))))) words.emplace_back(word);
  }
  for (const auto& [name, value] : changes) {
    if (value) words.push_back(name + "=" + *value);
  }
  return words;
}

// The pointers lead into the strings of `words`, which must stay alive and unchanged until execve;
// the closing null marks the end of the list for it.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// An empty entry means the current folder: "/a::/b" tries /a, then ".", then /b, and the first hit
// wins.
std::optional<std::filesystem::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const size_t colon = folders.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(folders.substr(0, colon).empty() ? "." : folders.substr(0, colon)) /
        name;
    // Folders usually carry the execute bit too, so access() alone would accept one that has the
    // name.
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

ProgramRun::ProgramRun(const std::filesystem::path& folder, ProgramStart start)
    : errors_(streamFileFor(folder, "stderr")),
      output_(start.keepOutput ? streamFileFor(folder, "stdout") : std::filesystem::path()) {
  // Everything the child needs is made here: after the fork it only calls
  // what is safe there, whatever other threads of the test were doing.
  std::string executable = start.executable.empty() ? SUDOKU_BINARY : start.executable;
  if (executable.find('/') == std::string::npos) {
    const std::optional<std::filesystem::path> found = onPath(executable);
    // A name not found becomes a path that execve should fail on, so the child ends with 127, as a
    // shell reports an unknown command.
    executable = found ? found->string() : "/nonexistent/" + executable;
  }
  std::vector<std::string> words = {start.program.empty() ? executable : start.program};
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv = pointersTo(words);
  const bool onTerminal = start.rows != 0;
  if (onTerminal) {
    // try_emplace leaves a value the caller has set as it is.
    start.environment.try_emplace("TERM", "xterm");
    start.environment.try_emplace("NO_COLOR", std::nullopt);
  }
  std::vector<std::string> variables = environmentWith(start.environment);
  std::vector<char*> envp = pointersTo(variables);
  if (start.memoryLimit != 0) start.limits.emplace_back(RLIMIT_AS, start.memoryLimit);
  const std::string inputPath =
      start.inputFile.empty() ? std::string() : (folder / start.inputFile).string();

  int input = start.input;
  int pipeEnds[2] = {-1, -1};
  if (!inputPath.empty() && start.inputThroughPipe) {
    // On failure pid_ stays -1: ended() is then true at once and the reported status is -1.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    feeder_ = ::fork();
    if (feeder_ == 0) {
      // As cat: the file into the pipe, until the reader goes.
      ::close(pipeEnds[0]);
      ::signal(SIGPIPE, SIG_DFL);
      const int from = ::open(inputPath.c_str(), O_RDONLY);
      char chunk[4096];
      for (ssize_t got; from >= 0 && (got = ::read(from, chunk, sizeof chunk)) > 0;) {
        for (ssize_t put = 0; put < got;) {
          // A pipe may take only part of a chunk, so the rest is offered again from where it
          // stopped.
          const ssize_t n = ::write(pipeEnds[1], chunk + put, static_cast<size_t>(got - put));
          if (n <= 0) ::_exit(1);
          put += n;
        }
      }
      ::_exit(from >= 0 ? 0 : 1);
    }
    input = pipeEnds[0];
  }

  if (onTerminal) {
    struct winsize size = {start.rows, start.columns, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  } else {
    pid_ = ::fork();
  }
  if (pid_ != 0) {
    // The test must hold neither end. With the read end open here, the feeder would get no SIGPIPE
    // once the program stops reading, and reapFeeder() could wait forever.
    for (int end : pipeEnds) {
      if (end >= 0) ::close(end);
    }
    return;
  }

  // The child: only calls that are safe after fork, then exec.
  for (const auto& [resource, value] : start.limits) {
    struct rlimit limit = {value, value};
    ::setrlimit(resource, &limit);
  }
  int null = ::open("/dev/null", O_RDWR);
  int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!onTerminal) {
    // A descriptor or the pipe goes before the file. The file is opened before chdir because its
    // path, when `folder` is relative, counts from the test's own folder.
    if (input < 0 && !inputPath.empty()) input = ::open(inputPath.c_str(), O_RDONLY);
    int output = start.output;
    if (output < 0 && start.keepOutput)
      output = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(input >= 0 ? input : null, 0);
    ::dup2(output >= 0 ? output : null, 1);
  }
  // On a terminal forkpty has already put all three streams there, so skipping this leaves
  // standard error on it.
  if (!start.errorsOnTerminal) ::dup2(err, 2);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  // Runs after the streams are in place, so it can replace them, and before the closing of
  // descriptors from 3 up, which also takes those it opened.
  if (start.inChild) start.inChild();
  // Only the standard streams, as a shell gives them.
  ::close_range(3, ~0U, 0);
  ::execve(executable.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && !ended()) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
  }
  // Killed before the wait, so that a feeder still blocked in a write cannot hold up the
  // destructor.
  if (feeder_ > 0) ::kill(feeder_, SIGKILL);
  reapFeeder();
  if (master_ >= 0) ::close(master_);
  std::error_code ignored;
  std::filesystem::remove(errors_, ignored);
  if (!output_.empty()) std::filesystem::remove(output_, ignored);
}

void ProgramRun::reapFeeder() {
  if (feeder_ <= 0) return;
  int raw = 0;
  ::waitpid(feeder_, &raw, 0);
  feeder_ = -1;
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

// The end is asked for before the time, so a limit of zero still finds a program that has already
// ended.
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
  // Until it is reaped, an ended child keeps its pid, so a program that ends between the check and
  // the kill cannot lead the signal to another process.
  if (!ended()) ::kill(pid_, signal);
}

ProgramEnd ProgramRun::finish(Duration allowed) {
  bool hung = false;
  if (master_ >= 0) {
    // The condition never holds, so this reads until the terminal closes or `allowed` runs out.
    // endsWithin() then starts a fresh limit, so a hung program can take about twice `allowed`.
    readUntil([](const std::string&) { return false; }, allowed);
  }
  if (!endsWithin(allowed)) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    reap(raw);
    hung = true;
  }
  return endOf(hung);
}

ProgramEnd ProgramRun::finishUnbounded() {
  // A bare waitpid would leave the terminal unread and could block a program that fills it, so
  // this case takes the reading path with a very long limit.
  if (master_ >= 0) return finish(std::chrono::hours(24));
  if (pid_ > 0 && !ended_) {
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    reap(raw);
  }
  return endOf(false);
}

ProgramEnd ProgramRun::endOf(bool hung) {
  // The program has ended: the feeder ends as soon as the pipe has no reader.
  reapFeeder();
  ProgramEnd end;
  end.hung = hung;
  end.status = pid_ > 0 ? statusOf(raw_) : -1;
  end.errors = readErrors();
  if (!output_.empty()) {
    std::ifstream in(output_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    end.output = text.str();
  }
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
  // The qualifier is needed because the member of the same name hides the free function. `done`
  // sees everything shown since the start, not just the new bytes.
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
  // The answer is fixed at the delay: a program that ends by itself just afterwards still gives
  // false, with its own exit status.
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
    // Waiting in slices of 10 ms lets `done` be asked again when no bytes come, as it may watch
    // something else, such as a file.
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
    // With ICANON off, a key reaches the program without a line end. The mode belongs to the pair,
    // so the test can read it from its own side.
    if (::tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace sudoku::testing
