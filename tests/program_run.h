// The one launcher of the tests: a program as a child process, started the
// way a user or a shell starts it, from an argument vector (no shell between):
// in a folder, with the test's environment changed as asked, resource limits,
// standard input from a descriptor, a file or a pipe fed from a file,
// standard output to a descriptor or kept, standard error kept in a file
// outside the folder, or all three on a new pseudo-terminal. Only the three
// standard streams reach the program, as a shell gives them. A test waits for
// it with a limit, signals it, types on its terminal and reads what it shows.
//
// The child is reaped exactly once: after it has been found ended, it is
// never signalled or waited for again, so that its status stays the one it
// ended with even when it ends before the test's moment.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sudoku::testing {

/// How the program ended.
struct ProgramEnd {
  int status = -1;     ///< exit status, or 128 + signal
  bool hung = false;   ///< still running after the time allowed, then killed
  std::string errors;  ///< standard error
  std::string output;  ///< standard output, when ProgramStart::keepOutput
};

struct ProgramStart {
  std::vector<std::string> arguments;
  /// The program's name as the shell would give it (argv[0]); "": its whole path.
  std::string program;
  /// The file run: "" for the built sudoku-batch; a name without a slash is
  /// looked for on the PATH, as a shell does.
  std::string executable;
  int input = -1;  ///< descriptor of the test for standard input; -1: /dev/null
  /// Standard input read from this file (relative to the folder) instead.
  std::filesystem::path inputFile;
  /// The file's bytes through a pipe, written by a child of their own
  /// (`cat FILE | program`), instead of the file itself (`program < FILE`).
  bool inputThroughPipe = false;
  int output = -1;  ///< descriptor of the test for standard output; -1: /dev/null
  /// Standard output to a file outside the folder, given back in ProgramEnd::output.
  bool keepOutput = false;
  /// Changes to the test's environment: a value sets the variable, none removes it.
  std::map<std::string, std::optional<std::string>> environment;
  /// Resource limits (RLIMIT_FSIZE, RLIMIT_NOFILE, ...), soft and hard alike.
  std::vector<std::pair<int, rlim_t>> limits;
  /// Address space limit in bytes; 0: none.
  rlim_t memoryLimit = 0;
  /// Rows and columns of a new pseudo-terminal for standard input and output
  /// (0: none); it is the program's controlling terminal, TERM is "xterm"
  /// and NO_COLOR unset unless `environment` says otherwise.
  unsigned short rows = 0, columns = 0;
  /// With a terminal, standard error goes to it as well instead of to the file.
  bool errorsOnTerminal = false;
  /// Runs in the child just before the program replaces it (a process group,
  /// a user, streams of its own); it may fork and stand in for the program's
  /// status. The environment is set above, not here: the program gets the one
  /// made before the fork.
  std::function<void()> inChild;
};

/// All three streams on a new pseudo-terminal of `rows` x `columns`.
inline ProgramStart onTerminal(unsigned short rows = 25, unsigned short columns = 80) {
  ProgramStart start;
  start.rows = rows;
  start.columns = columns;
  return start;
}

class ProgramRun {
 public:
  using Duration = std::chrono::steady_clock::duration;
  /// The limit that only bounds a fault: a sound run ends long before it.
  static constexpr std::chrono::seconds kPatience{120};

  explicit ProgramRun(const std::filesystem::path& folder, ProgramStart start = {});
  /// Kills and reaps a program still running.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }

  /// True once the program has ended (it is reaped then, without waiting).
  bool ended();
  /// Waits until the program ends or `limit` passes; true when it ended.
  bool endsWithin(Duration limit);
  /// Sends `signal` to a program still running; nothing once it has ended.
  void signal(int signal);
  /// Waits for the end (reading the terminal away meanwhile); a program
  /// still running after `allowed` is killed and reported as hung.
  ProgramEnd finish(Duration allowed = kPatience);
  /// Waits for the end however long it takes (without a terminal): for a
  /// whole batch, which the test's own time limit bounds.
  ProgramEnd finishUnbounded();

  /// The terminal's side of the test; -1 without one.
  int terminal() const { return master_; }
  /// Sends `bytes` to the terminal, as typed; false when they could not all be sent.
  bool type(const std::string& bytes);
  /// Reads what the terminal shows into shown() until `done` holds (asked
  /// after every read and between them), the program closes the terminal,
  /// or `patience` runs out; false in the last two cases unless `done` holds.
  bool readUntil(const std::function<bool(const std::string& shown)>& done,
                 Duration patience = std::chrono::seconds(60));
  /// Everything the terminal received so far.
  const std::string& shown() const { return shown_; }

 private:
  void reap(int raw);
  // Reads what the terminal holds now, without waiting; false when nothing.
  bool readAvailable();
  std::string readErrors() const;

  ProgramEnd endOf(bool hung);
  void reapFeeder();

  pid_t pid_ = -1;
  pid_t feeder_ = -1;  // writes the input file into the pipe
  int master_ = -1;
  bool ended_ = false;
  int raw_ = 0;
  std::filesystem::path errors_;
  std::filesystem::path output_;  // "" unless the output is kept
  std::string shown_;
};

/// Runs the program in `folder` with `arguments` and /dev/null for its
/// streams; one still running after `delay` is sent `signal` (no delay: it
/// runs to its end). True when it ended before the delay; `status` receives
/// how it ended.
bool runStoppedAfter(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     std::optional<ProgramRun::Duration> delay, int signal, int* status);

/// The path of `name` on the PATH, as a shell finds a command; nullopt when
/// it is not there.
std::optional<std::filesystem::path> onPath(const std::string& name);

/// Reads `fd` into `out` until `done` holds, the other side closes, or
/// `patience` runs out; false in the last two cases unless `done` holds.
bool readUntil(int fd, std::string& out, const std::function<bool(const std::string&)>& done,
               std::chrono::steady_clock::duration patience = std::chrono::seconds(60));

/// Waits until the pseudo-terminal `terminal` reads keys one at a time: the
/// program waits for its key. False after a minute, which only bounds a fault.
bool waitsForKey(int terminal);

}  // namespace sudoku::testing
