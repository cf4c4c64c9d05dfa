#include "exact/exact_solver.h"

#include <bit>

namespace sudoku {
namespace {

// The grid is held per digit: for each digit, one 27-bit word per band of
// three rows, a bit set where the digit may still stand (its placed cells
// included). Cell 27 * band + bit is row 3 * band + bit / 9, column bit % 9,
// so a cell's index is its place in the band words read one after the other.
constexpr int kBands = 3;
constexpr std::uint32_t kRowBits = 0x1FF;
constexpr std::uint32_t kBoxBits = 0x1C0E07;    // the first box of a band
constexpr std::uint32_t kColumnBits = 0x40201;  // the first column of a band

struct Peers {
  std::uint32_t band[81][kBands] = {};
};

constexpr Peers makePeers() {
  Peers peers;
  for (int cell = 0; cell < 81; ++cell) {
    for (int other = 0; other < 81; ++other) {
      const bool row = cell / 9 == other / 9;
      const bool column = cell % 9 == other % 9;
      const bool box = cell / 27 == other / 27 && cell % 9 / 3 == other % 9 / 3;
      if (other != cell && (row || column || box)) {
        peers.band[cell][other / 27] |= 1u << (other % 27);
      }
    }
  }
  return peers;
}

constexpr Peers kPeers = makePeers();

struct State {
  std::uint32_t candidates[9][kBands];
  std::uint32_t unsolved[kBands];
};

State emptyState() {
  State state;
  for (auto& digit : state.candidates) {
    for (auto& word : digit) word = (1u << 27) - 1;
  }
  for (auto& word : state.unsolved) word = (1u << 27) - 1;
  return state;
}

/// Puts `digit` (0..8) into `cell`, which must still allow it.
inline void place(State& state, int digit, int cell) {
  const int band = cell / 27;
  const std::uint32_t bit = 1u << (cell % 27);
  for (auto& other : state.candidates) other[band] &= ~bit;
  for (int k = 0; k < kBands; ++k) state.candidates[digit][k] &= ~kPeers.band[cell][k];
  state.candidates[digit][band] |= bit;
  state.unsolved[band] &= ~bit;
}

/// Places the naked singles of every band; false when a cell has no digit left.
inline bool placeNakedSingles(State& state, bool& placed) {
  for (int band = 0; band < kBands; ++band) {
    std::uint32_t once = 0;
    std::uint32_t twice = 0;
    for (const auto& digit : state.candidates) {
      twice |= once & digit[band];
      once |= digit[band];
    }
    if (state.unsolved[band] & ~once) return false;
    std::uint32_t singles = state.unsolved[band] & ~twice;
    while (singles) {
      const std::uint32_t bit = singles & (0u - singles);
      singles ^= bit;
      int digit = 0;
      while (digit < 9 && !(state.candidates[digit][band] & bit)) ++digit;
      // A single placed before it took its last digit.
      if (digit == 9) return false;
      place(state, digit, 27 * band + std::countr_zero(bit));
      placed = true;
    }
  }
  return true;
}

/// Places `digit` where it is the only place left in a row, box or column;
/// false when a unit has no place left for it.
inline bool placeHiddenSingles(State& state, int digit, bool& placed) {
  std::uint32_t* words = state.candidates[digit];
  if (((words[0] & state.unsolved[0]) | (words[1] & state.unsolved[1]) |
       (words[2] & state.unsolved[2])) == 0) {
    return true;  // every place of the digit is taken
  }
  for (int band = 0; band < kBands; ++band) {
    for (int row = 0; row < 3; ++row) {
      const std::uint32_t bits = words[band] & (kRowBits << (9 * row));
      if (!bits) return false;
      if (!(bits & (bits - 1)) && (bits & state.unsolved[band])) {
        place(state, digit, 27 * band + std::countr_zero(bits));
        placed = true;
      }
    }
    for (int box = 0; box < 3; ++box) {
      const std::uint32_t bits = words[band] & (kBoxBits << (3 * box));
      if (!bits) return false;
      if (!(bits & (bits - 1)) && (bits & state.unsolved[band])) {
        place(state, digit, 27 * band + std::countr_zero(bits));
        placed = true;
      }
    }
  }
  // Columns: fold the nine rows into the columns seen once and seen twice.
  std::uint32_t once = 0;
  std::uint32_t twice = 0;
  for (int band = 0; band < kBands; ++band) {
    for (int row = 0; row < 3; ++row) {
      const std::uint32_t bits = (words[band] >> (9 * row)) & kRowBits;
      twice |= once & bits;
      once |= bits;
    }
  }
  if (once != kRowBits) return false;
  std::uint32_t singles = once & ~twice;
  while (singles) {
    const int column = std::countr_zero(singles);
    singles &= singles - 1;
    for (int band = 0; band < kBands; ++band) {
      const std::uint32_t bits = words[band] & (kColumnBits << column);
      if (bits) {
        if (bits & state.unsolved[band]) {
          place(state, digit, 27 * band + std::countr_zero(bits));
          placed = true;
        }
        break;
      }
    }
  }
  return true;
}

/// Places singles until none is left; false on a contradiction.
bool propagate(State& state) {
  for (;;) {
    bool placed = false;
    if (!placeNakedSingles(state, placed)) return false;
    if (placed) continue;
    for (int digit = 0; digit < 9; ++digit) {
      if (!placeHiddenSingles(state, digit, placed)) return false;
    }
    if (!placed) return true;
  }
}

bool solved(const State& state) {
  return (state.unsolved[0] | state.unsolved[1] | state.unsolved[2]) == 0;
}

/// The digits (bit d for digit d, 0..8) `cell` still allows.
inline std::uint32_t digitsOf(const State& state, int cell) {
  const int band = cell / 27;
  const std::uint32_t bit = 1u << (cell % 27);
  std::uint32_t digits = 0;
  for (int digit = 0; digit < 9; ++digit) {
    if (state.candidates[digit][band] & bit) digits |= 1u << digit;
  }
  return digits;
}

/// An unsolved cell with the fewest digits left: one with two when there is
/// one, as is usual after propagation.
int branchCell(const State& state) {
  for (int band = 0; band < kBands; ++band) {
    std::uint32_t once = 0;
    std::uint32_t twice = 0;
    std::uint32_t thrice = 0;
    for (const auto& digit : state.candidates) {
      thrice |= twice & digit[band];
      twice |= once & digit[band];
      once |= digit[band];
    }
    const std::uint32_t pairs = twice & ~thrice & state.unsolved[band];
    if (pairs) return 27 * band + std::countr_zero(pairs);
  }
  int best = -1;
  int fewest = 10;
  for (int band = 0; band < kBands; ++band) {
    for (std::uint32_t open = state.unsolved[band]; open; open &= open - 1) {
      const int cell = 27 * band + std::countr_zero(open);
      const int count = std::popcount(digitsOf(state, cell));
      if (count < fewest) {
        fewest = count;
        best = cell;
      }
    }
  }
  return best;
}

ExactGrid gridOf(const State& state) {
  ExactGrid grid{};
  for (int digit = 0; digit < 9; ++digit) {
    for (int band = 0; band < kBands; ++band) {
      for (std::uint32_t bits = state.candidates[digit][band]; bits; bits &= bits - 1) {
        grid[static_cast<size_t>(27 * band + std::countr_zero(bits))] =
            static_cast<std::uint8_t>(digit + 1);
      }
    }
  }
  return grid;
}

}  // namespace

ExactAnswer solveExactly(const ExactGrid& grid) {
  ExactAnswer answer;
  State current = emptyState();
  for (int cell = 0; cell < 81; ++cell) {
    const int value = grid[static_cast<size_t>(cell)];
    if (value == 0) continue;
    if (value > 9) return answer;
    // A clue whose digit a peer already took.
    if (!(current.candidates[value - 1][cell / 27] & (1u << (cell % 27)))) return answer;
    place(current, value - 1, cell);
  }

  // Depth-first search with an explicit stack: each frame keeps the grid
  // before its branch, the cell branched on and the digits not yet tried.
  struct Frame {
    State state;
    int cell;
    std::uint32_t untried;
  };
  Frame stack[82];
  int depth = 0;
  for (;;) {
    if (propagate(current)) {
      if (solved(current)) {
        if (++answer.solutions == 1) answer.solution = gridOf(current);
        if (answer.solutions == 2) return answer;
      } else {
        const int cell = branchCell(current);
        stack[depth++] = Frame{current, cell, digitsOf(current, cell)};
      }
    }
    // The next digit to try, in the deepest frame that has one left.
    for (;;) {
      if (depth == 0) return answer;
      Frame& frame = stack[depth - 1];
      if (!frame.untried) {
        --depth;
        continue;
      }
      const int digit = std::countr_zero(frame.untried);
      frame.untried &= frame.untried - 1;
      current = frame.state;
      if (!frame.untried) --depth;  // its last digit: the frame is done
      place(current, digit, frame.cell);
      break;
    }
  }
}

bool breaksRules(const ExactGrid& grid) {
  std::uint32_t rows[9] = {};
  std::uint32_t columns[9] = {};
  std::uint32_t boxes[9] = {};
  for (int cell = 0; cell < 81; ++cell) {
    const int value = grid[static_cast<size_t>(cell)];
    if (value < 1 || value > 9) continue;
    const std::uint32_t bit = 1u << value;
    const int row = cell / 9;
    const int column = cell % 9;
    const int box = row / 3 * 3 + column / 3;
    if ((rows[row] | columns[column] | boxes[box]) & bit) return true;
    rows[row] |= bit;
    columns[column] |= bit;
    boxes[box] |= bit;
  }
  return false;
}

std::optional<ExactGrid> gridFromText(std::string_view text) {
  if (text.size() != 81) return std::nullopt;
  ExactGrid grid{};
  for (size_t at = 0; at < 81; ++at) {
    const char ch = text[at];
    if (ch == '.') continue;
    if (ch < '0' || ch > '9') return std::nullopt;
    grid[at] = static_cast<std::uint8_t>(ch - '0');
  }
  return grid;
}

std::array<char, 81> textOfGrid(const ExactGrid& grid) {
  std::array<char, 81> text{};
  for (size_t at = 0; at < 81; ++at) text[at] = static_cast<char>('0' + grid[at] % 10);
  return text;
}

}  // namespace sudoku
