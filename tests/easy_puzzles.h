// Three easy puzzles that deduction alone solves (class s), for the
// end-to-end tests that need a small batch which ends quickly.
#pragma once

#include <string>

namespace sudoku::testing {

inline const std::string kEasyPuzzles[3] = {
    "003020600900305001001806400008102900700000008006708200002609500800203009005010300",
    "200080300060070084030500209000105408000000000402706000301007040720040060004010003",
    "000000907000420180000705026100904000050000040000507009920108000034059000507000000",
};

}  // namespace sudoku::testing
