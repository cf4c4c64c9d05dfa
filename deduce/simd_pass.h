// The pass loop's grid in SSE2 vectors, held from pass to pass: each row as
// eight 16-bit lanes for columns 1..8 plus lane 0 of a second vector for
// column 9. loadRows takes the cells, sweep runs a pass up to its naked
// singles (marking, hidden singles, pair marks, texts, naked singles),
// addPairMarks takes the marks of the naked pairs, storeRows gives the cells
// back. Grids with a value above 9 or a cell without box bounds are left to
// the scalar kernels (loadRows returns false), so every quirk of those stays
// theirs.
#pragma once

#if defined(__SSE2__)
#define SUDOKU_SIMD_PASS 1

#include <emmintrin.h>

#include <bit>

#include "board/puzzle.h"
#include "deduce/pair_lanes.h"

namespace sudoku::simd {

struct Counts {
  int filled = 0;
  int singles = 0;
  bool placedHidden = false;  ///< the hidden singles placed a digit
};

namespace detail {

inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
/// Highest set bit of each lane (0 stays 0).
inline __m128i highestBit(__m128i x) {
  x = _mm_or_si128(x, _mm_srli_epi16(x, 1));
  x = _mm_or_si128(x, _mm_srli_epi16(x, 2));
  x = _mm_or_si128(x, _mm_srli_epi16(x, 4));
  x = _mm_or_si128(x, _mm_srli_epi16(x, 8));
  return _mm_xor_si128(x, _mm_srli_epi16(x, 1));
}
/// Folds the once/twice sets of `o2, t2` into `o, t`.
inline void fold(__m128i& o, __m128i& t, __m128i o2, __m128i t2) {
  t = _mm_or_si128(_mm_or_si128(t, t2), _mm_and_si128(o, o2));
  o = _mm_or_si128(o, o2);
}
/// Lane i + k of the 16 lanes lo:hi moved to lane i of lo.
template <int k>
inline __m128i shiftDown(__m128i lo, __m128i hi) {
  return _mm_or_si128(_mm_srli_si128(lo, 2 * k), _mm_slli_si128(hi, 16 - 2 * k));
}

/// The rows in lanes; E holds the first word pair of each cell, F the second.
/// A value is held only as its bit: the digit is taken from it on the way back.
struct Rows {
  __m128i e[9][3];  // cells 1..4, 5..8, 9 (lane 0), as loaded
  __m128i f[9][3];
  __m128i b[9][2];   // value bits
  __m128i c[9][2];   // candidate flags of the marking
  __m128i pm[9][2];  // pair marks (digit bits)
  __m128i fl[9][2];  // candidate flags after the pair marks, as the sweep left them
};

/// Places in each lane of half `half` of row `r` the digit bit `m` (one bit
/// per lane, or 0) where the cell allows it, and clears that cell's flags.
inline void place(Rows& w, int r, int half, __m128i m) {
  const __m128i placed = _mm_and_si128(w.c[r][half], m);
  w.b[r][half] = _mm_or_si128(w.b[r][half], placed);
  w.c[r][half] = _mm_and_si128(w.c[r][half], _mm_cmpeq_epi16(placed, _mm_setzero_si128()));
}

inline bool anyLane(__m128i x) {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())) != 0xFFFF;
}

/// The digits that exactly one cell of row `r` allows, as bits.
inline unsigned rowSingles(const Rows& w, int r) {
  const __m128i zero = _mm_setzero_si128();
  __m128i o = w.c[r][0], t = zero;
  fold(o, t, w.c[r][1], zero);
  fold(o, t, _mm_srli_si128(o, 8), _mm_srli_si128(t, 8));
  fold(o, t, _mm_srli_si128(o, 4), _mm_srli_si128(t, 4));
  fold(o, t, _mm_srli_si128(o, 2), _mm_srli_si128(t, 2));
  return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_andnot_si128(t, o))) & 0xFFFFu;
}

/// Per lane of half `half`, the digits that exactly one cell of that column allows.
inline __m128i columnSingles(const Rows& w, int half) {
  __m128i o = _mm_setzero_si128(), t = _mm_setzero_si128();
  for (int r = 0; r < 9; ++r) fold(o, t, w.c[r][half], _mm_setzero_si128());
  return _mm_andnot_si128(t, o);
}

/// In lanes 0, 3 and 6, the digits that exactly one cell of each box of the
/// band allows; the other lanes hold nothing of use.
inline __m128i boxSingles(const Rows& w, int band) {
  const __m128i zero = _mm_setzero_si128();
  const int r0 = 3 * band;
  __m128i oLo = zero, tLo = zero, oHi = zero, tHi = zero;
  for (int r = r0; r < r0 + 3; ++r) {
    fold(oLo, tLo, w.c[r][0], zero);
    fold(oHi, tHi, w.c[r][1], zero);
  }
  __m128i o = oLo, t = tLo;
  fold(o, t, shiftDown<1>(oLo, oHi), shiftDown<1>(tLo, tHi));
  fold(o, t, shiftDown<2>(oLo, oHi), shiftDown<2>(tLo, tHi));
  return _mm_andnot_si128(t, o);
}

inline const __m128i kBoxHeads = _mm_set_epi16(0, -1, 0, 0, -1, 0, 0, -1);

/// Whether some unit of the kind (1 rows, 2 columns, 3 boxes) holds a hidden single.
inline bool holdsSingle(const Rows& w, int kind) {
  __m128i any = _mm_setzero_si128();
  if (kind == 1) {
    unsigned rows = 0;
    for (int r = 0; r < 9; ++r) rows |= rowSingles(w, r);
    return rows != 0;
  }
  if (kind == 2) {
    any = _mm_or_si128(columnSingles(w, 0), columnSingles(w, 1));
  } else {
    for (int band = 0; band < 3; ++band) any = _mm_or_si128(any, boxSingles(w, band));
    any = _mm_and_si128(any, kBoxHeads);
  }
  return anyLane(any);
}

}  // namespace detail

/// The grid in lanes, from the cells. Returns false, having taken nothing of
/// use, when the grid is not one the vector steps handle.
[[gnu::always_inline]] inline bool loadRows(const CellTable& cells, detail::Rows& w) {
  using namespace detail;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lane0 = _mm_set_epi32(0, 0, 0, -1);  // 32-bit lanes
  const __m128i low8 = _mm_set1_epi32(0xFF);
  __m128i bad = zero;
  for (int r = 0; r < 9; ++r) {
    const Cell* row = &cells[r + 1][1];
    const __m128 x0 = _mm_castsi128_ps(load(row));
    const __m128 x1 = _mm_castsi128_ps(load(row + 2));
    const __m128 x2 = _mm_castsi128_ps(load(row + 4));
    const __m128 x3 = _mm_castsi128_ps(load(row + 6));
    const __m128i x4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8));
    w.e[r][0] = _mm_castps_si128(_mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)));
    w.e[r][1] = _mm_castps_si128(_mm_shuffle_ps(x2, x3, _MM_SHUFFLE(2, 0, 2, 0)));
    w.e[r][2] = _mm_and_si128(x4, lane0);
    w.f[r][0] = _mm_castps_si128(_mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)));
    w.f[r][1] = _mm_castps_si128(_mm_shuffle_ps(x2, x3, _MM_SHUFFLE(3, 1, 3, 1)));
    w.f[r][2] = _mm_and_si128(_mm_srli_si128(x4, 4), lane0);
    __m128i b32[3];
    for (int k = 0; k < 3; ++k) {
      const __m128i v32 = _mm_and_si128(w.e[r][k], low8);
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(v32, _mm_set1_epi32(9)));
      const __m128i bounds = _mm_and_si128(_mm_srli_epi32(w.f[r][k], 16), low8);
      const __m128i missing = _mm_cmpeq_epi32(bounds, zero);
      bad = _mm_or_si128(bad, k == 2 ? _mm_and_si128(missing, lane0) : missing);
      // 2^v through the float exponent; 2^0 is masked away.
      const __m128i power = _mm_cvttps_epi32(
          _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(v32, _mm_set1_epi32(127)), 23)));
      b32[k] = _mm_and_si128(power, _mm_set1_epi32(kAllDigits));
    }
    b32[2] = _mm_and_si128(b32[2], lane0);
    w.b[r][0] = _mm_packs_epi32(b32[0], b32[1]);
    w.b[r][1] = _mm_packs_epi32(b32[2], zero);
  }
  if (_mm_movemask_epi8(bad) != 0) return false;
  const __m128i digitMask = _mm_set1_epi32(kAllDigits);
  for (int r = 0; r < 9; ++r) {
    w.pm[r][0] =
        _mm_packs_epi32(_mm_and_si128(w.f[r][0], digitMask), _mm_and_si128(w.f[r][1], digitMask));
    w.pm[r][1] = _mm_packs_epi32(_mm_and_si128(w.f[r][2], digitMask), zero);
  }
  return true;
}

/// A pass up to its naked singles on the lanes: marking, hidden singles,
/// pair marks, texts (written to puzzle.cellText) and naked singles. The
/// cells are left as they were until storeRows. Whether the other unit kinds
/// hold a hidden single is left to othersHold, for the few passes that ask.
[[gnu::always_inline]] inline void sweep(Puzzle& puzzle, detail::Rows& w, Counts& counts) {
  using namespace detail;
  const __m128i zero = _mm_setzero_si128();
  const __m128i word0 = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);  // 16-bit lanes
  const __m128i all16 = _mm_set1_epi16(kAllDigits);

  // Candidates: the digits each row, column and box already holds are excluded.
  __m128i columnLo = zero, columnHi = zero;
  for (int r = 0; r < 9; ++r) {
    columnLo = _mm_or_si128(columnLo, w.b[r][0]);
    columnHi = _mm_or_si128(columnHi, w.b[r][1]);
  }
  for (int band = 0; band < 3; ++band) {
    const int r0 = 3 * band;
    const __m128i lo = _mm_or_si128(_mm_or_si128(w.b[r0][0], w.b[r0 + 1][0]), w.b[r0 + 2][0]);
    const __m128i hi = _mm_or_si128(_mm_or_si128(w.b[r0][1], w.b[r0 + 1][1]), w.b[r0 + 2][1]);
    const __m128i s = _mm_or_si128(_mm_or_si128(lo, shiftDown<1>(lo, hi)), shiftDown<2>(lo, hi));
    const __m128i heads = _mm_and_si128(s, kBoxHeads);
    const __m128i boxLo =
        _mm_or_si128(_mm_or_si128(heads, _mm_slli_si128(heads, 2)), _mm_slli_si128(heads, 4));
    const __m128i boxHi = _mm_and_si128(_mm_srli_si128(s, 12), word0);
    for (int r = r0; r < r0 + 3; ++r) {
      __m128i t = _mm_or_si128(w.b[r][0], w.b[r][1]);
      t = _mm_or_si128(t, _mm_srli_si128(t, 8));
      t = _mm_or_si128(t, _mm_srli_si128(t, 4));
      t = _mm_or_si128(t, _mm_srli_si128(t, 2));
      const __m128i rowHeld = _mm_shuffle_epi32(_mm_shufflelo_epi16(t, 0), 0);
      const __m128i heldLo = _mm_or_si128(_mm_or_si128(rowHeld, columnLo), boxLo);
      const __m128i heldHi = _mm_or_si128(_mm_or_si128(rowHeld, columnHi), boxHi);
      w.c[r][0] = _mm_andnot_si128(heldLo, _mm_and_si128(all16, _mm_cmpeq_epi16(w.b[r][0], zero)));
      w.c[r][1] = _mm_andnot_si128(
          heldHi, _mm_and_si128(_mm_and_si128(all16, word0), _mm_cmpeq_epi16(w.b[r][1], zero)));
    }
  }

  // Hidden singles of this turn's units: the highest single digit of each unit.
  bool placed = false;
  puzzle.passes.hiddenSingleTurn += 1;
  if (puzzle.passes.hiddenSingleTurn == 4) puzzle.passes.hiddenSingleTurn = 1;
  switch (puzzle.passes.hiddenSingleTurn) {
    case 1:
      for (int r = 0; r < 9; ++r) {
        const unsigned single = rowSingles(w, r);
        if (single == 0) continue;
        placed = true;
        const __m128i m = _mm_set1_epi16(static_cast<short>(std::bit_floor(single)));
        place(w, r, 0, m);
        place(w, r, 1, m);
      }
      break;
    case 2:
      for (int half = 0; half < 2; ++half) {
        const __m128i m = highestBit(columnSingles(w, half));
        if (!anyLane(m)) continue;
        placed = true;
        for (int r = 0; r < 9; ++r) place(w, r, half, m);
      }
      break;
    case 3:
      for (int band = 0; band < 3; ++band) {
        const int r0 = 3 * band;
        const __m128i heads = _mm_and_si128(highestBit(boxSingles(w, band)), kBoxHeads);
        if (!anyLane(heads)) continue;
        placed = true;
        const __m128i mLo =
            _mm_or_si128(_mm_or_si128(heads, _mm_slli_si128(heads, 2)), _mm_slli_si128(heads, 4));
        const __m128i mHi = _mm_and_si128(_mm_srli_si128(heads, 12), word0);
        for (int r = r0; r < r0 + 3; ++r) {
          place(w, r, 0, mLo);
          place(w, r, 1, mHi);
        }
      }
      break;
    default:
      break;
  }
  // A digit that exactly one cell of a unit allows is always placed.
  counts.placedHidden = placed;

  // Pair marks, texts and naked singles. A cell with one flag is empty, so
  // its value bit is that flag.
  const __m128i one = _mm_set1_epi16(1);
  // Per-lane tallies: a lane mask is -1, so subtracting it counts one.
  __m128i emptyTally = zero, singleTally = zero;
  for (int r = 0; r < 9; ++r) {
    for (int half = 0; half < 2; ++half) {
      const __m128i flags = _mm_andnot_si128(w.pm[r][half], w.c[r][half]);
      w.fl[r][half] = flags;
      const __m128i text = _mm_or_si128(w.b[r][half], flags);
      // Lanes past column 9 hold no value bit, so they count as empty.
      emptyTally = _mm_sub_epi16(emptyTally, _mm_cmpeq_epi16(w.b[r][half], zero));
      const __m128i single =
          _mm_andnot_si128(_mm_cmpeq_epi16(flags, zero),
                           _mm_cmpeq_epi16(_mm_and_si128(flags, _mm_sub_epi16(flags, one)), zero));
      singleTally = _mm_sub_epi16(singleTally, single);
      w.b[r][half] = _mm_or_si128(w.b[r][half], _mm_and_si128(single, flags));
      if (half == 0) {
        store(&puzzle.cellText[r + 1][1], text);
      } else {
        puzzle.cellText[r + 1][9] = static_cast<CellText>(_mm_cvtsi128_si32(text));
      }
    }
  }
  // Both tallies in one vector (singles in the high half), then summed.
  __m128i sum = _mm_madd_epi16(emptyTally, one);  // four 32-bit sums of empty lanes
  __m128i sum2 = _mm_madd_epi16(singleTally, one);
  sum = _mm_add_epi32(_mm_unpacklo_epi64(sum, sum2), _mm_unpackhi_epi64(sum, sum2));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  // 18 vectors of 8 lanes, of which 63 lie past column 9.
  counts.filled = 144 - _mm_cvtsi128_si32(sum);
  counts.singles = _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

/// Placing none, whether the other two unit kinds hold a hidden single in
/// the flags of the marking; valid after a sweep that placed no hidden single.
inline bool othersHold(const Puzzle& puzzle, const detail::Rows& w) {
  const int turn = puzzle.passes.hiddenSingleTurn;
  return detail::holdsSingle(w, turn % 3 + 1) || detail::holdsSingle(w, (turn + 1) % 3 + 1);
}

/// Adds the marks (row r in marks[r]) to the lanes; returns whether one was new.
inline bool addPairMarks(detail::Rows& w, const Line (&marks)[9]) {
  __m128i added = _mm_setzero_si128();
  for (int r = 0; r < 9; ++r) {
    added = _mm_or_si128(added, _mm_andnot_si128(w.pm[r][0], marks[r].lo));
    added = _mm_or_si128(added, _mm_andnot_si128(w.pm[r][1], marks[r].hi));
    w.pm[r][0] = _mm_or_si128(w.pm[r][0], marks[r].lo);
    w.pm[r][1] = _mm_or_si128(w.pm[r][1], marks[r].hi);
  }
  return detail::anyLane(added);
}

/// Writes the values, the candidate flags of the last sweep and the pair
/// marks back to the cells; every other byte stays as loaded.
[[gnu::always_inline]] inline void storeRows(const detail::Rows& w, CellTable& cells) {
  using namespace detail;
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi32(0xFF00);
  // The digit of a value bit 2^v through the float exponent; 0 stays 0.
  const auto digitOf = [zero](__m128i bit32) {
    const __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(bit32)), 23);
    return _mm_andnot_si128(_mm_cmpeq_epi32(bit32, zero),
                            _mm_sub_epi32(exponent, _mm_set1_epi32(127)));
  };
  for (int r = 0; r < 9; ++r) {
    Cell* row = &cells[r + 1][1];
    const __m128i value32[3] = {digitOf(_mm_unpacklo_epi16(w.b[r][0], zero)),
                                digitOf(_mm_unpackhi_epi16(w.b[r][0], zero)),
                                digitOf(_mm_unpacklo_epi16(w.b[r][1], zero))};
    const __m128i flags32[3] = {_mm_unpacklo_epi16(zero, w.fl[r][0]),
                                _mm_unpackhi_epi16(zero, w.fl[r][0]),
                                _mm_unpacklo_epi16(zero, w.fl[r][1])};
    // Marks only ever add, so the loaded ones stay in.
    const __m128i marks32[3] = {_mm_unpacklo_epi16(w.pm[r][0], zero),
                                _mm_unpackhi_epi16(w.pm[r][0], zero),
                                _mm_unpacklo_epi16(w.pm[r][1], zero)};
    __m128i d0[3], d1[3];
    for (int k = 0; k < 3; ++k) {
      d0[k] = _mm_or_si128(_mm_or_si128(value32[k], flags32[k]), _mm_and_si128(w.e[r][k], keep));
      d1[k] = _mm_or_si128(w.f[r][k], marks32[k]);
    }
    store(row, _mm_unpacklo_epi32(d0[0], d1[0]));
    store(row + 2, _mm_unpackhi_epi32(d0[0], d1[0]));
    store(row + 4, _mm_unpacklo_epi32(d0[1], d1[1]));
    store(row + 6, _mm_unpackhi_epi32(d0[1], d1[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 8), _mm_unpacklo_epi32(d0[2], d1[2]));
  }
}

}  // namespace sudoku::simd

#endif
