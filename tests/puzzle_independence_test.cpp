// A puzzle's record and report depend on the puzzle alone: the random source
// starts afresh for every puzzle, so neither its position, the puzzles solved
// before it, nor a stop and a new start change what guessing and the crusher
// stage do with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"

namespace sudoku::testing {
namespace {

struct Known {
  const char* puzzle;
  const char* classCode;
};

// One puzzle of each search class, with the class a correct run gives it.
const Known kGuessing{
    "450000030000801000090000000000050090200700000800000000010040000000000702000600800", "g"};
const Known kOneTrialDigit{
    "000090050010000030002300700004500070800000200000006400090010000080060000005400007", "d"};
const Known kCrusher{
    "000000012000000003002300400001800005060070800000009000008500000900040500470006000", "k"};

/// What a batch leaves for one puzzle: its two result lines and its report
/// with the elapsed time, date and time masked.
struct PuzzleFiles {
  std::string record;
  std::string report;
  bool operator==(const PuzzleFiles&) const = default;
};

std::string masked(const std::string& report) {
  std::vector<std::string> lines = splitLines(report);
  std::string out;
  for (std::string& line : lines) {
    if (line.rfind("SOLVED by", 0) == 0) {
      size_t in = line.find(" in ");
      size_t s = line.find(" s", in == std::string::npos ? 0 : in + 4);
      if (in != std::string::npos && s != std::string::npos) line.replace(in + 4, s - in - 4, "#");
    } else if (line.rfind("date: ", 0) == 0) {
      line = "date: #";
    }
    out += line + "\n";
  }
  return out;
}

/// The report numbered `number`, whatever its prefix.
std::string reportFile(const ScratchFolder& folder, int number) {
  std::string found;
  for (const auto& [name, content] : folder.files()) {
    for (const char* prefix : {"", "n", "k", "s", "sk"}) {
      if (name == prefix + std::string("run") + std::to_string(number) + ".txt") found = content;
    }
  }
  return found;
}

/// Solves the batch the folder holds and collects each puzzle's files, by
/// puzzle, for the report numbers `first`..`first + puzzles.size() - 1`.
std::map<std::string, PuzzleFiles> solve(const ScratchFolder& folder,
                                         const std::vector<Known>& puzzles, int first) {
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> result = splitLines(folder.read("solrun.txt"));
  std::map<std::string, PuzzleFiles> files;
  for (size_t k = 0; k < puzzles.size(); ++k) {
    std::string puzzle = puzzles[k].puzzle;
    PuzzleFiles& f = files[puzzle];
    for (size_t line = 0; line + 1 < result.size(); ++line) {
      if (result[line].rfind(puzzle + " ", 0) == 0)
        f.record = result[line] + "\n" + result[line + 1];
    }
    EXPECT_EQ(f.record.substr(82, f.record.find('\n') - 82), puzzles[k].classCode) << puzzle;
    f.report = masked(reportFile(folder, first + static_cast<int>(k)));
    EXPECT_FALSE(f.report.empty()) << "no report " << first + k << " for " << puzzle;
  }
  return files;
}

std::string collection(const std::vector<Known>& puzzles) {
  std::string text;
  for (const Known& p : puzzles) text += std::string(p.puzzle) + "\r\n";
  return text;
}

std::map<std::string, PuzzleFiles> freshBatch(const std::vector<Known>& puzzles) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mine", "run"));
  folder.write("mine.txt", collection(puzzles));
  return solve(folder, puzzles, 1);
}

TEST(PuzzleIndependence, SameFilesInEitherOrderAndAfterAStop) {
  std::map<std::string, PuzzleFiles> forward = freshBatch({kGuessing, kOneTrialDigit, kCrusher});
  std::map<std::string, PuzzleFiles> backward = freshBatch({kCrusher, kOneTrialDigit, kGuessing});
  EXPECT_EQ(forward, backward);

  // The folder as a run stopped while it solved the first puzzle leaves it: a
  // prepared collection and a control file that points at the second puzzle.
  // The new start solves the rest in a process that has drawn nothing yet.
  ScratchFolder stopped;
  std::vector<Known> order{kGuessing, kOneTrialDigit, kCrusher};
  stopped.write("contsusc.txt", controlFile("mine", "run", "2", "2", "4"));
  stopped.write("mine.txt", collection(order) + kCrusher.puzzle + "\r\n");
  std::map<std::string, PuzzleFiles> resumed = solve(stopped, {kOneTrialDigit, kCrusher}, 2);
  EXPECT_EQ(resumed[kOneTrialDigit.puzzle], forward[kOneTrialDigit.puzzle]);
  EXPECT_EQ(resumed[kCrusher.puzzle], forward[kCrusher.puzzle]);
}

}  // namespace
}  // namespace sudoku::testing
