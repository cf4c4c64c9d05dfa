// Helpers of the safety tests: the whole state of a folder, to show that a
// refused start changed nothing in it, and a way to start the program with
// standard streams of the test's choosing.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace sudoku::testing {

/// Every entry of `folder` by name: a file by its bytes and mode, a link by
/// its target, anything else by its kind.
inline std::map<std::string, std::string> folderState(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    fs::file_status status = entry.symlink_status();
    std::string& what = state[entry.path().filename().string()];
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      what = "file " + std::to_string(static_cast<unsigned>(status.permissions())) + ": " +
             bytes.str();
    } else if (fs::is_directory(status)) {
      what = "directory";
    } else if (fs::is_fifo(status)) {
      what = "fifo";
    } else {
      what = "other";
    }
  }
  return state;
}

/// How a program started by startProgram ended.
struct Ended {
  int status = -1;     ///< exit status, or 128 + signal
  bool hung = false;   ///< still running after the time allowed, then killed
  std::string errors;  ///< standard error
};

/// Starts the built sudoku-batch in `folder` with the given standard input
/// and output (descriptors of the test; -1 for /dev/null) and standard error
/// in a file beside the folder, its address space limited to `memoryLimit`
/// bytes when that is not 0. Returns its process id.
inline pid_t startProgram(const std::filesystem::path& folder, int input, int output,
                          const std::filesystem::path& errors, rlim_t memoryLimit = 0) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (memoryLimit != 0) {
      struct rlimit limit = {memoryLimit, memoryLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    int null = ::open("/dev/null", O_RDWR);
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(input >= 0 ? input : null, 0);
    ::dup2(output >= 0 ? output : null, 1);
    ::dup2(err, 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execl(SUDOKU_BINARY, SUDOKU_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

/// Waits for `pid`; a program that has not ended after `allowed` is killed
/// and reported as hung. The time only bounds a fault: a sound run ends long
/// before it.
inline Ended waitForProgram(pid_t pid, const std::filesystem::path& errors,
                            std::chrono::seconds allowed = std::chrono::seconds(120)) {
  Ended ended;
  auto until = std::chrono::steady_clock::now() + allowed;
  int raw = 0;
  while (::waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      ended.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ended.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::ifstream in(errors, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ended.errors = text.str();
  return ended;
}

}  // namespace sudoku::testing
