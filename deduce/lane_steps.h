// The pass loop's steps on vector lanes, written once for every width. Each
// row of the grid is a Row of sixteen 16-bit lanes, columns 1..9 in lanes
// 0..8 and nothing in the rest; a value is held only as its bit. A lane
// policy says how a Row is held and moves lanes across it: lanes_sse2.h (two
// vectors a row) and lanes_avx2.h (one). The grid stays in lanes from pass
// to pass: the policy's loadRows takes the cells, sweep runs a pass up to its
// naked singles, addPairMarks takes the marks of the naked pairs, the
// policy's storeRows gives the cells back.
//
// The rules themselves are stated plainly in candidates.cpp,
// hidden_singles.cpp and naked_pairs.cpp, which a test holds these steps to;
// each shortcut here says what it relies on.
#pragma once

#include "deduce/lanes_sse2.h"

#if defined(SUDOKU_SSE2_LANES)
#include <bit>
#include <cstring>

#include "board/puzzle.h"
#include "deduce/pass_kernels.h"

namespace sudoku::lanes {

struct Counts {
  int filled = 0;
  int singles = 0;
  bool placedHidden = false;  ///< the hidden singles placed a digit
};

template <class L>
struct Rows {
  using Row = typename L::Row;
  Row b[9];               ///< value bits
  Row c[9];               ///< candidate flags of the marking
  Row pm[9];              ///< pair marks (digit bits)
  Row fl[9];              ///< candidate flags after the pair marks, as the sweep left them
  Row t[9];               ///< the texts the sweep wrote to the cell texts
  typename L::Kept kept;  ///< the cells as loaded, for storeRows
  bool marked = false;    ///< `c` holds the marking of the values in `b`
};

/// Folds lanes `x` into the once/twice sets `o`, `t` of a unit.
template <class R>
[[gnu::always_inline]] inline void fold(R& o, R& t, const R& x) {
  t = t | (o & x);
  o = o | x;
}
template <class R>
[[gnu::always_inline]] inline void fold(R& o, R& t, const R& o2, const R& t2) {
  t = t | t2 | (o & o2);
  o = o | o2;
}

/// Highest set bit of each lane (0 stays 0).
template <class R>
[[gnu::always_inline]] inline R highestBit(const R& in) {
  R x = in;
  x = x | (x >> 1);
  x = x | (x >> 2);
  x = x | (x >> 4);
  x = x | (x >> 8);
  return x ^ (x >> 1);
}

/// Places in each lane of row `r` the digit bit `m` (one bit per lane, or 0)
/// where the cell allows it, and clears that cell's flags.
template <class L>
[[gnu::always_inline]] inline void place(Rows<L>& w, int r, const typename L::Row& m) {
  const typename L::Row placed = w.c[r] & m;
  w.b[r] = w.b[r] | placed;
  w.c[r] = w.c[r] & L::equal(placed, L::zero());
}

/// Per lane, the digits that exactly one cell of that column allows.
template <class L>
[[gnu::always_inline]] inline typename L::Row columnSingles(const Rows<L>& w) {
  typename L::Row o = L::zero(), t = L::zero();
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) fold(o, t, w.c[r]);
  return L::andNot(t, o);
}

/// In lanes 0, 3 and 6, the digits that exactly one cell of each box of the
/// band allows; nothing in the other lanes.
template <class L>
[[gnu::always_inline]] inline typename L::Row boxSingles(const Rows<L>& w, int band) {
  typename L::Row o = L::zero(), t = L::zero();
#pragma GCC unroll 9
  for (int r = 3 * band; r < 3 * band + 3; ++r) fold(o, t, w.c[r]);
  typename L::Row oo = o, tt = t;
  fold(oo, tt, L::template down<1>(o), L::template down<1>(t));
  fold(oo, tt, L::template down<2>(o), L::template down<2>(t));
  return L::andNot(tt, oo) & L::boxHeads();
}

/// The first lane of each box (0, 3, 6) spread over the box's three lanes.
template <class L>
[[gnu::always_inline]] inline typename L::Row boxSpread(const typename L::Row& heads) {
  return heads | L::template up<1>(heads) | L::template up<2>(heads);
}

/// Whether some unit of the kind (1 rows, 2 columns, 3 boxes) holds a hidden single.
template <class L>
[[gnu::always_inline]] inline bool holdsSingle(const Rows<L>& w, int kind) {
  if (kind == 1) {
    unsigned singles[9];
    L::rowSingles(w.c, singles);
    unsigned rows = 0;
    for (unsigned single : singles) rows |= single;
    return rows != 0;
  }
  if (kind == 2) return L::anyLane(columnSingles(w));
  typename L::Row any = L::zero();
#pragma GCC unroll 9
  for (int band = 0; band < 3; ++band) any = any | boxSingles(w, band);
  return L::anyLane(any);
}

/// A pass up to its naked singles on the lanes: marking, hidden singles,
/// pair marks, texts (written to puzzle.cellText) and naked singles. The
/// cells are left as they were until storeRows. Whether the other unit kinds
/// hold a hidden single is left to othersHold, for the few passes that ask.
/// Unless `textsWanted`, a pass that places naked singles leaves the texts
/// and `fl` as the pass before left them: it restarts, so only a drawing of
/// it would read them, and the next sweep writes them anew.
template <class L>
[[gnu::always_inline]] inline void sweep(Puzzle& puzzle, Rows<L>& w, Counts& counts,
                                         bool textsWanted) {
  using Row = typename L::Row;
  const Row zero = L::zero();
  const Row all = L::splat(kAllDigits) & L::nineLanes();

  // Candidates: the digits each row, column and box already holds are
  // excluded. The flags depend on the values alone, and a sweep that placed
  // nothing left both as they were: the marking would give its flags again.
  if (!w.marked) {
    Row column = zero;
#pragma GCC unroll 9
    for (int r = 0; r < 9; ++r) column = column | w.b[r];
    Row rowHeld[9];
    L::rowOrs(w.b, rowHeld);
#pragma GCC unroll 9
    for (int band = 0; band < 3; ++band) {
      const int r0 = 3 * band;
      const Row s = w.b[r0] | w.b[r0 + 1] | w.b[r0 + 2];
      const Row heads = (s | L::template down<1>(s) | L::template down<2>(s)) & L::boxHeads();
      const Row held = column | boxSpread<L>(heads);
#pragma GCC unroll 9
      for (int r = r0; r < r0 + 3; ++r) {
        w.c[r] = L::andNot(held | rowHeld[r], all & L::equal(w.b[r], zero));
      }
    }
  }

  // Hidden singles of this turn's units: the highest single digit of each
  // unit. Units of one kind are disjoint, so one pass over the lanes places
  // them all, as the units one after another would.
  bool placed = false;
  puzzle.passes.hiddenSingleTurn = kernels::nextTurn(puzzle.passes.hiddenSingleTurn);
  switch (puzzle.passes.hiddenSingleTurn) {
    case 1: {
      unsigned singles[9];
      L::rowSingles(w.c, singles);
#pragma GCC unroll 9
      for (int r = 0; r < 9; ++r) {
        if (singles[r] == 0) continue;
        placed = true;
        place(w, r, L::splat(static_cast<uint16_t>(std::bit_floor(singles[r]))));
      }
      break;
    }
    case 2: {
      const Row m = highestBit(columnSingles(w));
      if (!L::anyLane(m)) break;
      placed = true;
#pragma GCC unroll 9
      for (int r = 0; r < 9; ++r) place(w, r, m);
      break;
    }
    case 3:
#pragma GCC unroll 9
      for (int band = 0; band < 3; ++band) {
        const Row heads = highestBit(boxSingles(w, band));
        if (!L::anyLane(heads)) continue;
        placed = true;
        const Row m = boxSpread<L>(heads);
#pragma GCC unroll 9
        for (int r = 3 * band; r < 3 * band + 3; ++r) place(w, r, m);
      }
      break;
    default:
      break;
  }
  // A digit that exactly one cell of a unit allows is always placed.
  counts.placedHidden = placed;

  // Pair marks and naked singles. A cell with one flag is empty, so its
  // value bit is that flag.
  const Row one = L::splat(1);
  // Per-lane tallies: a lane mask is all ones, so subtracting it counts one.
  Row emptyTally = zero, singleTally = zero;
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) {
    const Row flags = L::andNot(w.pm[r], w.c[r]);
    // Lanes past column 9 hold no value bit, so they count as empty.
    emptyTally = emptyTally - L::equal(w.b[r], zero);
    const Row single = L::andNot(L::equal(flags, zero), L::equal(flags & (flags - one), zero));
    singleTally = singleTally - single;
    w.b[r] = w.b[r] | (single & flags);
  }
  int empty = 0;
  L::totals(emptyTally, singleTally, empty, counts.singles);
  // 9 rows of 16 lanes, of which 63 lie past column 9.
  counts.filled = 144 - empty;
  w.marked = !placed && counts.singles == 0;
  if (counts.singles != 0 && !textsWanted) return;

#pragma GCC unroll 9
  // The texts, as they stood before the naked singles: a single's value bit
  // is one of its flags, so the value bits with the singles OR the flags
  // give the same texts as those without them.
  for (int r = 0; r < 9; ++r) {
    const Row flags = L::andNot(w.pm[r], w.c[r]);
    w.fl[r] = flags;
    const Row text = w.b[r] | flags;
    w.t[r] = text;
    L::storeTexts(&puzzle.cellText[r + 1][1], text);
  }
}

/// Placing none, whether the other two unit kinds hold a hidden single in
/// the flags of the marking; valid after a sweep that placed no hidden single.
template <class L>
[[gnu::always_inline]] inline bool othersHold(const Puzzle& puzzle, const Rows<L>& w) {
  const int turn = puzzle.passes.hiddenSingleTurn;
  return holdsSingle(w, turn % 3 + 1) || holdsSingle(w, (turn + 1) % 3 + 1);
}

/// Adds the marks (row r in marks[r]) to the lanes; returns whether one was new.
template <class L>
[[gnu::always_inline]] inline bool addPairMarks(Rows<L>& w, const Line (&marks)[9]) {
  typename L::Row added = L::zero();
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) {
    const typename L::Row m = L::fromLine(marks[r]);
    added = added | L::andNot(w.pm[r], m);
    w.pm[r] = w.pm[r] | m;
  }
  return L::anyLane(added);
}

// Naked pairs. A cell text is a set of digit bits (board/cell_table.h), so a
// text of two digits is a lane with exactly two bits, and equal texts are
// equal lanes.

/// All ones in the lanes holding a two-digit text.
template <class L>
[[gnu::always_inline]] inline typename L::Row pairLanes(const typename L::Row& x) {
  const typename L::Row zero = L::zero(), one = L::splat(1);
  const typename L::Row rest = x & (x - one);
  return L::andNot(L::equal(rest, zero), L::equal(rest & (rest - one), zero));
}

/// The marks of every naked pair of a line: each cell whose text differs
/// from a pair's gets the pair's digits. `pairs` are the cells with
/// two-digit texts (bit k for lane k), `texts` the line's nine texts. A row
/// or a column marks every pair it holds: marking once per distinct text
/// gives the same marks, as marks only add up.
template <class L>
[[gnu::always_inline]] inline typename L::Row lineMarks(const typename L::Row& line, unsigned pairs,
                                                        const CellText* texts) {
  typename L::Row marks = L::zero();
  // A text left alone among the two-digit texts has no partner.
  while ((pairs & (pairs - 1)) != 0) {
    const typename L::Row x = L::splat(texts[std::countr_zero(pairs)]);
    const typename L::Row same = L::equal(line, x);
    const unsigned sameCells = L::laneBits(same);
    pairs &= ~sameCells;
    if ((sameCells & (sameCells - 1)) == 0) continue;
    marks = marks | L::andNot(same, x);
  }
  return marks & L::nineLanes();
}

// The marks a unit gives depend only on its two-digit texts, where they
// stand and what they hold: a pair is two equal two-digit texts, and every
// cell that does not hold the pair's text, whatever its own, gets its marks.
// So a unit whose two-digit texts are those of an earlier search whose marks
// are all kept can give no new mark, however its other texts changed.

/// The two-digit texts of a line, 0 in the other lanes.
template <class L>
[[gnu::always_inline]] inline typename L::Row pairTexts(const typename L::Row& x) {
  return x & pairLanes<L>(x);
}

/// The two-digit texts (pairTexts) at the loop's last naked pair search, as
/// lanes; at first equal to none.
template <class L>
struct SeenTexts {
  typename L::Row rows[9];
  // All bits set: no two-digit text or 0 has them. Set by bytes, as the
  // constructor is not built for the lanes' target.
  SeenTexts() { std::memset(rows, 0xFF, sizeof rows); }
};

/// Whether the two-digit texts of `lines` are those `seen` holds, every row
/// of them: then the rows, columns and boxes can give no mark that is not kept.
template <class L>
[[gnu::always_inline]] inline bool samePairTexts(const SeenTexts<L>& seen,
                                                 const typename L::Row (&lines)[9]) {
  typename L::Row differ = L::zero();
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) differ = differ | (pairTexts<L>(lines[r]) ^ seen.rows[r]);
  return !L::anyLane(differ);
}

/// What the scan of the rows leaves for the columns and the boxes.
struct RowScan {
  Line rows[9];          ///< the texts
  unsigned rowPairs[9];  ///< per row, the cells with two-digit texts (bit k for column k + 1)
  unsigned differ[9];    ///< per row, the cells whose two-digit texts changed since `seen`
  unsigned busyColumns;  ///< changed columns with two or more two-digit texts
  bool any;              ///< whether a row gave a mark
};

/// The rows of the naked pair search: their marks in `marks`, and what the
/// columns and boxes need. `lines` are the rows of `texts` in lanes. Given `seen`, the two-digit
/// texts of an earlier search whose marks are all kept, the rows whose two-digit texts are the same
/// are left out (they can give no mark that is not kept), and `seen` takes these.
template <class L>
[[gnu::always_inline]] inline void scanRows(const Grid<CellText>& texts,
                                            const typename L::Row (&lines)[9], Line (&marks)[9],
                                            SeenTexts<L>* seen, RowScan& scan) {
  using Row = typename L::Row;
  unsigned changedColumns = 0;
  Row count = L::zero();  // two-digit texts per column
  Row anyMarks = L::zero();
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) {
    const CellText* row = &texts[r + 1][1];
    const Row& x = lines[r];
    scan.rows[r] = L::toLine(x);
    const Row pairs = pairLanes<L>(x);
    count = count - pairs;
    scan.rowPairs[r] = L::laneBits(pairs);
    unsigned differ = 0x1FFu;
    if (seen != nullptr) {
      const Row key = x & pairs;
      differ &= ~L::laneBits(L::equal(key, seen->rows[r]));
      seen->rows[r] = key;
    }
    scan.differ[r] = differ;
    changedColumns |= differ;
    if (differ != 0) {
      const Row m = lineMarks<L>(x, scan.rowPairs[r], row);
      marks[r] = L::toLine(m);
      anyMarks = anyMarks | m;
    } else {
      marks[r] = L::toLine(L::zero());
    }
  }
  scan.any = L::anyLane(anyMarks);
  // A column with fewer than two two-digit texts holds no pair.
  const Row fewer = L::equal(L::andNot(L::splat(1), count), L::zero());
  scan.busyColumns = ~L::laneBits(fewer) & 0x1FFu & changedColumns;
}

}  // namespace sudoku::lanes

#endif
