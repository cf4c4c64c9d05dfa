// The README's test command is the one CI runs, and it asks for the tests:
// a machine without GoogleTest must fail it, not pass it with no test run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace sudoku::testing {
namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(SUDOKU_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Readme, TheTestCommandAsksForTheTestsAndIsTheOneCiRuns) {
  const std::string readme = sourceFile("README.md");
  // The indented command that runs ctest on the build folder.
  const size_t ctest = readme.find("&& ctest --test-dir build ");
  ASSERT_NE(ctest, std::string::npos) << "no test command in the README";
  const size_t start = readme.rfind("\n    ", ctest) + 5;
  const std::string command = readme.substr(start, readme.find('\n', ctest) - start);
  EXPECT_NE(command.find("-DSUDOKU_TESTS=ON"), std::string::npos) << command;
  EXPECT_NE(command.find("--no-tests=error"), std::string::npos) << command;
  EXPECT_NE(sourceFile(".ci/run").find("\n" + command + "\n"), std::string::npos)
      << ".ci/run does not run the README's command: " << command;
}

}  // namespace
}  // namespace sudoku::testing
