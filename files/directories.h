// Directories the program makes itself: the folders of a sharded batch.
//
// Everything else the program writes goes into a folder that is already
// there; these calls are the only ones that make one.
#pragma once

#include <filesystem>

namespace sudoku {

/// Makes `path` a new directory, or accepts an empty directory already
/// there. Throws FileError naming it when it is anything else: a directory
/// that holds files, a file, a symbolic link, or when it cannot be made.
/// True when it made the directory.
bool makeEmptyDirectory(const std::filesystem::path& path);

/// True when `path` itself is a directory: not a symbolic link to one.
bool isRealDirectory(const std::filesystem::path& path);

}  // namespace sudoku
