// The whole state of a folder, to show that a refused start changed nothing
// in it.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

}  // namespace sudoku::testing
