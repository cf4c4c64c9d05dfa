#include "exact/exact_solver.h"

#include <bit>

#include "exact/band_words.h"

namespace sudoku {
namespace {

// The grid is held per digit: for each digit, one 27-bit word per band of
// three rows, a bit set where the digit may still stand (its placed cells
// included). Cell 27 * band + bit is row 3 * band + bit / 9, column bit % 9,
// so a cell's index is its place in the band words read one after the other.
constexpr int kBands = 3;
constexpr std::uint32_t kBandBits = (1u << 27) - 1;
constexpr std::uint32_t kRowBits = 0x1FF;
constexpr std::uint32_t kColumnBits = 0x40201;  // the first column of a band

struct Tables {
  /// The cells that see a cell, per band.
  std::uint32_t peers[81][kBands] = {};
  /// The same of the first two bands in one word, the second band from bit 27.
  std::uint64_t peersOfFirstBands[81] = {};
  /// The three boxes a row of nine bits touches (bit j for box j).
  std::uint8_t boxesOfRow[512] = {};
  /// The nine pieces of a band (bit 3 * row + box for the three cells a row
  /// shares with a box) that can hold a digit, given those that still may:
  /// the digit stands once in each row and once in each box of the band, so
  /// the pieces kept are those of the ways of choosing one piece per row in
  /// distinct boxes; 0 when there is none.
  std::uint16_t placeablePieces[512] = {};
  /// A row of nine bits when it has one cell or none, else 0.
  std::uint16_t aloneInRow[512] = {};
  /// The 27 cells of the pieces given by nine bits.
  std::uint32_t cellsOfPieces[512] = {};
  /// The columns of a band that hold a digit (nine bits) as the pieces of the
  /// three stacks of that band: bit 9 * stack + 3 * column, the column counted
  /// in its stack; shifted by the band, they join the other bands' pieces.
  std::uint32_t stackPieces[512] = {};
  /// The bits of the first band (bit 4 * digit) of the digits given by nine
  /// bits, in the mask of words the band rules still have to look at.
  std::uint64_t wordsOfDigits[512] = {};
};

constexpr Tables makeTables() {
  Tables tables;
  for (int cell = 0; cell < 81; ++cell) {
    for (int other = 0; other < 81; ++other) {
      const bool row = cell / 9 == other / 9;
      const bool column = cell % 9 == other % 9;
      const bool box = cell / 27 == other / 27 && cell % 9 / 3 == other % 9 / 3;
      if (other != cell && (row || column || box)) {
        tables.peers[cell][other / 27] |= 1u << (other % 27);
      }
    }
    tables.peersOfFirstBands[cell] =
        tables.peers[cell][0] | static_cast<std::uint64_t>(tables.peers[cell][1]) << 27;
  }
  for (std::uint32_t bits = 0; bits < 512; ++bits) {
    for (int box = 0; box < 3; ++box) {
      if (bits & (7u << (3 * box))) tables.boxesOfRow[bits] |= static_cast<std::uint8_t>(1u << box);
    }
  }
  constexpr int kWays[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (std::uint32_t pieces = 0; pieces < 512; ++pieces) {
    std::uint32_t kept = 0;
    for (const auto& way : kWays) {
      const std::uint32_t chosen = 1u << way[0] | 1u << (3 + way[1]) | 1u << (6 + way[2]);
      if ((pieces & chosen) == chosen) kept |= chosen;
    }
    tables.placeablePieces[pieces] = static_cast<std::uint16_t>(kept);
    if (!(pieces & (pieces - 1))) tables.aloneInRow[pieces] = static_cast<std::uint16_t>(pieces);
    std::uint32_t cells = 0;
    for (int piece = 0; piece < 9; ++piece) {
      if (pieces & (1u << piece)) cells |= 7u << (9 * (piece / 3) + 3 * (piece % 3));
    }
    tables.cellsOfPieces[pieces] = cells;
    for (int column = 0; column < 9; ++column) {
      if (pieces & (1u << column)) {
        tables.stackPieces[pieces] |= 1u << (9 * (column / 3) + 3 * (column % 3));
      }
    }
    for (int digit = 0; digit < 9; ++digit) {
      if (pieces & (1u << digit)) tables.wordsOfDigits[pieces] |= 1ull << (4 * digit);
    }
  }
  return tables;
}

constexpr Tables kTables = makeTables();

/// The place of a digit's word of a band in the state: the nine digits of a
/// band side by side, then three words always empty, so that a band's words
/// load as three vectors.
constexpr int kBandStride = band_words::kBandWords;
constexpr int at(int digit, int band) { return kBandStride * band + digit; }

struct alignas(16) State {
  /// Where each digit may stand: word at(digit, band).
  std::uint32_t candidates[kBandStride * kBands];
  std::uint32_t unsolved[kBands];
  /// The words changed since the band rules last looked at them (bit 4 *
  /// digit + band), and the digits changed since the stack rules did.
  std::uint64_t bandsToCheck;
  std::uint32_t stacksToCheck;
};

/// Keeps only the `kept` cells of a word, noting a change for both rules.
inline void narrow(State& state, int digit, int band, std::uint32_t kept) {
  std::uint32_t& word = state.candidates[at(digit, band)];
  const std::uint32_t before = word;
  word &= kept;
  const std::uint32_t changed = word != before;
  state.bandsToCheck |= static_cast<std::uint64_t>(changed) << (4 * digit + band);
  state.stacksToCheck |= changed << digit;
}

/// The digits (bit d for digit d) whose word of `band` meets `cells`.
inline std::uint32_t digitsMeeting(const State& state, int band, std::uint32_t cells) {
  return band_words::digitsMeeting(&state.candidates[at(0, band)], cells);
}

/// Takes `cells` of a band, all allowing `digit`, from every other digit:
/// the cells are its.
inline void takeCells(State& state, int digit, int band, std::uint32_t cells) {
  const std::uint32_t touched = digitsMeeting(state, band, cells) & ~(1u << digit);
  std::uint32_t* words = &state.candidates[at(0, band)];
  band_words::clearCells(words, cells);
  words[digit] |= cells;
  state.stacksToCheck |= touched;
  state.bandsToCheck |= kTables.wordsOfDigits[touched] << band;
}

/// Puts `digit` (0..8) into `cell`, which must still allow it.
inline void place(State& state, int digit, int cell) {
  const int band = cell / 27;
  const std::uint32_t bit = 1u << (cell % 27);
  takeCells(state, digit, band, bit);
  for (int k = 0; k < kBands; ++k) narrow(state, digit, k, ~kTables.peers[cell][k]);
  state.unsolved[band] &= ~bit;
}

/// Applies the rules of the band to one digit's word: only pieces that fit
/// one per row and box are kept, and a row left with one cell fixes the digit
/// there, which takes the cell from the other digits and the column from the
/// digit's other bands. False when the digit has no way through the band.
inline bool checkBand(State& state, int digit, int band) {
  std::uint32_t& word = state.candidates[at(digit, band)];
  std::uint32_t bits = word;
  const std::uint32_t pieces = kTables.boxesOfRow[bits & kRowBits] |
                               kTables.boxesOfRow[(bits >> 9) & kRowBits] << 3 |
                               kTables.boxesOfRow[bits >> 18] << 6;
  const std::uint32_t placeable = kTables.placeablePieces[pieces];
  if (!placeable) return false;
  bits &= kTables.cellsOfPieces[placeable];
  const std::uint32_t fixed = kTables.aloneInRow[bits & kRowBits] |
                              kTables.aloneInRow[bits >> 9 & kRowBits] << 9 |
                              static_cast<std::uint32_t>(kTables.aloneInRow[bits >> 18]) << 18;
  // The rules of the band leave a word they narrowed as it is.
  state.stacksToCheck |= static_cast<std::uint32_t>(bits != word) << digit;
  word = bits;
  const std::uint32_t newly = fixed & state.unsolved[band];
  if (newly) {
    state.unsolved[band] &= ~newly;
    takeCells(state, digit, band, newly);
    // The columns of the cells fixed, folded into one row.
    const std::uint32_t columns = (newly | newly >> 9 | newly >> 18) & kRowBits;
    const std::uint32_t inColumns = columns | columns << 9 | columns << 18;
    constexpr int kOtherBands[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    narrow(state, digit, kOtherBands[band][0], ~inColumns);
    narrow(state, digit, kOtherBands[band][1], ~inColumns);
  }
  return true;
}

/// The bits of `bits` at 0, 3, 6 moved to 0, 1, 2.
constexpr std::uint32_t gatherThree(std::uint32_t bits) {
  return (bits & 1) | (bits >> 2 & 2) | (bits >> 4 & 4);
}

/// The rules of the band turned by a quarter, for one digit in each stack of
/// three columns: a column of a stack loses the digit in a box where it
/// cannot stand once each column and each box of the stack have it once.
/// Then a column left with one cell for the digit gets it. False when the
/// digit has no way through a stack.
inline bool checkStacks(State& state, int digit) {
  std::uint32_t* words[kBands] = {&state.candidates[at(digit, 0)], &state.candidates[at(digit, 1)],
                                  &state.candidates[at(digit, 2)]};
  std::uint32_t columns[kBands];
  for (int band = 0; band < kBands; ++band) {
    columns[band] = (*words[band] | *words[band] >> 9 | *words[band] >> 18) & kRowBits;
  }
  // Piece 3 * column + band of each stack: the cells a column of the stack
  // shares with a box.
  const std::uint32_t allPieces = kTables.stackPieces[columns[0]] |
                                  kTables.stackPieces[columns[1]] << 1 |
                                  kTables.stackPieces[columns[2]] << 2;
  for (int stack = 0; stack < 3; ++stack) {
    const std::uint32_t pieces = allPieces >> (9 * stack) & kRowBits;
    const std::uint32_t placeable = kTables.placeablePieces[pieces];
    if (!placeable) return false;
    if (placeable == pieces) continue;
    for (int band = 0; band < kBands; ++band) {
      const std::uint32_t lost = gatherThree((pieces & ~placeable) >> band) << (3 * stack);
      if (lost) {
        *words[band] &= ~(lost | lost << 9 | lost << 18);
        state.bandsToCheck |= 1ull << (4 * digit + band);
        columns[band] &= ~lost;
      }
    }
  }
  // Columns where the digit is not placed yet, with cells for it in one band
  // only, and one cell there.
  const std::uint32_t twice = (columns[0] & columns[1]) | (columns[2] & (columns[0] | columns[1]));
  for (int band = 0; band < kBands; ++band) {
    const std::uint32_t cells = *words[band];
    const std::uint32_t open = cells & state.unsolved[band];
    const std::uint32_t openColumns = (open | open >> 9 | open >> 18) & kRowBits;
    const std::uint32_t top = cells & kRowBits;
    const std::uint32_t middle = cells >> 9 & kRowBits;
    const std::uint32_t bottom = cells >> 18;
    const std::uint32_t inOneRow = (top ^ middle ^ bottom) & ~(top & middle & bottom);
    for (std::uint32_t alone = openColumns & inOneRow & ~twice; alone; alone &= alone - 1) {
      // Read again: a cell placed just before may have taken this one.
      const std::uint32_t bits = *words[band] & (kColumnBits << std::countr_zero(alone));
      if (!(bits & (bits - 1)) && (bits & state.unsolved[band])) {
        place(state, digit, 27 * band + std::countr_zero(bits));
      }
    }
  }
  return true;
}

using band_words::DigitCounts;

inline DigitCounts countDigits(const State& state, int band) {
  return band_words::countDigits(&state.candidates[at(0, band)]);
}

/// Places the cells left with one digit; false when a cell has none.
inline bool placeNakedSingles(State& state, bool& placed) {
  for (int band = 0; band < kBands; ++band) {
    const DigitCounts counts = countDigits(state, band);
    if (state.unsolved[band] & ~counts.once) return false;
    std::uint32_t singles = state.unsolved[band] & ~counts.twice;
    while (singles) {
      const std::uint32_t bit = singles & (0u - singles);
      singles ^= bit;
      const std::uint32_t digits = digitsMeeting(state, band, bit);
      // A single placed before it took its last digit.
      if (!digits) return false;
      place(state, std::countr_zero(digits), 27 * band + std::countr_zero(bit));
      placed = true;
    }
  }
  return true;
}

/// Applies the rules until nothing changes; false on a contradiction.
bool propagate(State& state) {
  for (;;) {
    while (state.bandsToCheck) {
      const int slot = std::countr_zero(state.bandsToCheck);
      state.bandsToCheck &= state.bandsToCheck - 1;
      if (!checkBand(state, slot >> 2, slot & 3)) return false;
    }
    bool placed = false;
    if (!placeNakedSingles(state, placed)) return false;
    if (placed) continue;
    while (state.stacksToCheck) {
      const int digit = std::countr_zero(state.stacksToCheck);
      state.stacksToCheck &= state.stacksToCheck - 1;
      if (!checkStacks(state, digit)) return false;
    }
    if (!state.bandsToCheck) return true;
  }
}

bool solved(const State& state) {
  return (state.unsolved[0] | state.unsolved[1] | state.unsolved[2]) == 0;
}

/// The digits (bit d for digit d, 0..8) `cell` still allows.
inline std::uint32_t digitsOf(const State& state, int cell) {
  return digitsMeeting(state, cell / 27, 1u << (cell % 27));
}

// The branch choice counts many bits. Where the processor may lack a popcount
// instruction (x86 before 2008), it is built twice and the copy for the
// processor at hand is picked when the program loads. Not under
// ThreadSanitizer: the picker runs while the program loads, before the
// sanitizer's runtime is set up, and its instrumented code crashes there.
#if defined(__SANITIZE_THREAD__)
#define SUDOKU_NO_LOAD_TIME_PICK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SUDOKU_NO_LOAD_TIME_PICK 1
#endif
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GLIBC__) && \
    defined(__has_attribute) && !defined(SUDOKU_NO_LOAD_TIME_PICK)
#if __has_attribute(target_clones)
#define SUDOKU_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef SUDOKU_POPCOUNT_CLONES
#define SUDOKU_POPCOUNT_CLONES
#endif

/// The cell to branch on: an unsolved cell with the fewest digits left. Among
/// the cells with two, as there usually are after propagation, the one whose
/// two guesses take their digit from the most unsolved cells that see it,
/// those with two digits counted thrice (the guess leaves them a single): the
/// more a guess settles, the smaller the search tree.
SUDOKU_POPCOUNT_CLONES int branchCell(const State& state) {
  std::uint32_t pairs[kBands];
  for (int band = 0; band < kBands; ++band) {
    const DigitCounts counts = countDigits(state, band);
    pairs[band] = counts.twice & ~counts.thrice & state.unsolved[band];
  }
  int best = -1;
  if (pairs[0] | pairs[1] | pairs[2]) {
    // Each digit's open and pair cells, the first two bands in one word, so
    // that a score takes four popcounts.
    std::uint64_t open01[9];
    std::uint64_t paired01[9];
    std::uint32_t open2[9];
    std::uint32_t paired2[9];
    for (int digit = 0; digit < 9; ++digit) {
      std::uint32_t open[kBands];
      std::uint32_t paired[kBands];
      for (int k = 0; k < kBands; ++k) {
        open[k] = state.candidates[at(digit, k)] & state.unsolved[k];
        paired[k] = state.candidates[at(digit, k)] & pairs[k];
      }
      open01[digit] = open[0] | static_cast<std::uint64_t>(open[1]) << 27;
      paired01[digit] = paired[0] | static_cast<std::uint64_t>(paired[1]) << 27;
      open2[digit] = open[2];
      paired2[digit] = paired[2];
    }
    // Each pair cell scored by its two digits: the cells that see it and
    // would lose the digit, pair cells thrice.
    int most = -1;
    for (int band = 0; band < kBands; ++band) {
      for (std::uint32_t cells = pairs[band]; cells; cells &= cells - 1) {
        const int cell = 27 * band + std::countr_zero(cells);
        const std::uint64_t near01 = kTables.peersOfFirstBands[cell];
        const std::uint32_t near2 = kTables.peers[cell][2];
        // A pair cell has two digits.
        const std::uint32_t digits = digitsOf(state, cell);
        const int first = std::countr_zero(digits);
        const int second = std::countr_zero(digits & (digits - 1));
        const int score =
            std::popcount(near01 & open01[first]) + std::popcount(near2 & open2[first]) +
            std::popcount(near01 & open01[second]) + std::popcount(near2 & open2[second]) +
            2 * (std::popcount(near01 & paired01[first]) + std::popcount(near2 & paired2[first]) +
                 std::popcount(near01 & paired01[second]) + std::popcount(near2 & paired2[second]));
        if (score > most) {
          most = score;
          best = cell;
        }
      }
    }
    return best;
  }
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
      for (std::uint32_t bits = state.candidates[at(digit, band)]; bits; bits &= bits - 1) {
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
  // The clues are put in all at once: each digit may stand where no clue
  // stands and no clue of its own sees.
  std::uint32_t clues[kBands] = {};
  std::uint32_t ofDigit[9][kBands] = {};
  std::uint32_t seen[9][kBands] = {};
  for (int cell = 0; cell < 81; ++cell) {
    const int value = grid[static_cast<size_t>(cell)];
    if (value == 0) continue;
    if (value > 9) return answer;
    const std::uint32_t bit = 1u << (cell % 27);
    clues[cell / 27] |= bit;
    ofDigit[value - 1][cell / 27] |= bit;
    for (int band = 0; band < kBands; ++band) seen[value - 1][band] |= kTables.peers[cell][band];
  }
  State current{};
  for (int digit = 0; digit < 9; ++digit) {
    for (int band = 0; band < kBands; ++band) {
      // A clue whose digit another clue sees.
      if (ofDigit[digit][band] & seen[digit][band]) return answer;
      current.candidates[at(digit, band)] =
          (kBandBits & ~clues[band] & ~seen[digit][band]) | ofDigit[digit][band];
    }
  }
  for (int band = 0; band < kBands; ++band) current.unsolved[band] = kBandBits & ~clues[band];
  current.bandsToCheck = 0x777777777ull;
  current.stacksToCheck = kRowBits;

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
        // The first digit is tried on the grid as it stands, so only the
        // others need the copy kept in the frame.
        const int cell = branchCell(current);
        const std::uint32_t digits = digitsOf(current, cell);
        if (digits) {
          stack[depth++] = Frame{current, cell, digits & (digits - 1)};
          place(current, std::countr_zero(digits), cell);
          continue;
        }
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
