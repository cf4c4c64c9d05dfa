// The launcher gives the child what its callers rely on: a shell started
// through it reports the streams, environment and limits it found.
#include "tests/program_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "tests/batch_runner.h"

namespace sudoku::testing {
namespace {

// What `script` prints, run by /bin/sh through the launcher with `start`.
ProgramEnd shellSays(const ScratchFolder& folder, ProgramStart start, const std::string& script) {
  start.executable = "/bin/sh";
  start.arguments = {"-c", script};
  start.keepOutput = true;
  return ProgramRun(folder.path(), start).finish();
}

TEST(Launcher, GivesTheChildTheStreamsEnvironmentAndLimitsAsked) {
  ScratchFolder folder;
  folder.write("in.txt", "fed\n");
  ProgramStart start;
  start.inputFile = "in.txt";
  // A file or a pipe, with the file's bytes either way.
  const std::string kind =
      "if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; then echo file; fi; cat";
  EXPECT_EQ(shellSays(folder, start, kind).output, "file\nfed\n");
  start.inputThroughPipe = true;
  EXPECT_EQ(shellSays(folder, start, kind).output, "pipe\nfed\n");

  // In the folder, with only the three standard streams open.
  ProgramStart plain;
  const ProgramEnd where = shellSays(folder, plain, "pwd; ls /proc/$$/fd; echo oops >&2; exit 3");
  EXPECT_EQ(where.output, folder.path().string() + "\n0\n1\n2\n");
  EXPECT_EQ(where.errors, "oops\n");
  EXPECT_EQ(where.status, 3);

  // A variable set, one removed, and a limit.
  ::setenv("SUDOKU_LAUNCHER_GONE", "here", 1);
  ProgramStart changed;
  changed.environment = {{"SUDOKU_LAUNCHER_SET", "set"}, {"SUDOKU_LAUNCHER_GONE", std::nullopt}};
  changed.limits = {{RLIMIT_NOFILE, 40}};
  EXPECT_EQ(shellSays(folder, changed,
                      "echo \"$SUDOKU_LAUNCHER_SET,${SUDOKU_LAUNCHER_GONE-unset}\"; ulimit -n")
                .output,
            "set,unset\n40\n");
  ::unsetenv("SUDOKU_LAUNCHER_GONE");
}

}  // namespace
}  // namespace sudoku::testing
