// The public puzzle collections (data/) and golden batches (golden/) that tests
// and benchmarks read, under the folder the build was configured with
// (SUDOKU_DATA_DIR). A reader throws DataMissing, naming the file and the
// variable, when a file is missing or holds fewer lines than its caller needs,
// so that nothing indexes an empty collection; GoogleTest reports the
// exception as the failure of the test that read it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sudoku::testing {

struct DataMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// `relative` (for example "data/top95.txt") under the data folder.
inline std::filesystem::path dataPath(const std::string& relative) {
  return std::filesystem::path(SUDOKU_DATA_DIR) / relative;
}

/// The bytes of a file under the data folder; throws when it cannot be read or is empty.
inline std::string readDataFile(const std::string& relative) {
  const std::filesystem::path path = dataPath(relative);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || text.str().empty()) {
    throw DataMissing("cannot read '" + path.string() +
                      "' (the data folder is set by SUDOKU_DATA_DIR at configure time)");
  }
  return text.str();
}

/// The first `count` lines of a file under the data folder, without their line
/// ends (every line when `count` is 0); throws when it has fewer.
inline std::vector<std::string> dataFileLines(const std::string& relative, size_t count = 0) {
  const std::string text = readDataFile(relative);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; (count == 0 || lines.size() < count) && std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.size() < count) {
    throw DataMissing("'" + dataPath(relative).string() + "' has " + std::to_string(lines.size()) +
                      " lines; the test needs " + std::to_string(count));
  }
  return lines;
}

/// `line` with every '.' (an empty cell in many published collections) as "0".
inline std::string dotsToZeros(std::string line) {
  for (char& ch : line) ch = ch == '.' ? '0' : ch;
  return line;
}

/// The first `count` puzzles of a public collection under data/ (every one
/// when `count` is 0), each as its first 81 characters with dots as zeros,
/// as a batch's collection holds them; throws when it has fewer lines.
inline std::vector<std::string> dataPuzzles(const std::string& file, size_t count = 0) {
  std::vector<std::string> puzzles = dataFileLines("data/" + file, count);
  for (std::string& puzzle : puzzles) puzzle = dotsToZeros(puzzle.substr(0, 81));
  return puzzles;
}

/// `lines` as the text of a collection: each ended by CR LF.
inline std::string collectionText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace sudoku::testing
