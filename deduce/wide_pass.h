// The pass loop on AVX2 vectors: each row as one vector of sixteen 16-bit
// lanes, columns 1..9 in lanes 0..8 and nothing in the rest, half the vectors
// of the SSE2 lanes (simd_pass.h), whose Rows keep the cells as loaded for
// the store. Only built for x86-64 with GCC or Clang, and only run where the
// processor has AVX2 (wideLanesAvailable).
#pragma once

#if defined(SUDOKU_SIMD_PASS) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SUDOKU_WIDE_PASS 1

#include <immintrin.h>

#include <bit>

#include "deduce/simd_pass.h"

#define SUDOKU_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace sudoku::wide {

inline bool wideLanesAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

/// The rows as wide lanes; the loaded cells stay in the SSE2 lanes.
struct Rows {
  __m256i b[9];   // value bits
  __m256i c[9];   // candidate flags of the marking
  __m256i pm[9];  // pair marks
  __m256i fl[9];  // candidate flags after the pair marks, as the sweep left them
};

namespace detail {

SUDOKU_WIDE __m256i join(__m128i lo, __m128i hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
SUDOKU_WIDE __m128i lowHalf(__m256i x) { return _mm256_castsi256_si128(x); }
SUDOKU_WIDE __m128i highHalf(__m256i x) { return _mm256_extracti128_si256(x, 1); }

/// Lanes 0..8 hold the nine columns; the mask keeps them.
SUDOKU_WIDE __m256i nineLanes() {
  return _mm256_setr_epi16(-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0);
}
/// Lanes 0, 3 and 6: the first column of each box.
SUDOKU_WIDE __m256i boxHeads() {
  return _mm256_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
SUDOKU_WIDE bool anyLane(__m256i x) { return !_mm256_testz_si256(x, x); }

/// Lane i + k moved to lane i (k = 1, 2), across the halves.
template <int k>
SUDOKU_WIDE __m256i down(__m256i x) {
  const __m256i high = _mm256_permute2x128_si256(x, x, 0x81);  // high half down, zeros above
  return _mm256_alignr_epi8(high, x, 2 * k);
}
/// Lane i moved to lane i + k (k = 1, 2), across the halves.
template <int k>
SUDOKU_WIDE __m256i up(__m256i x) {
  const __m256i low = _mm256_permute2x128_si256(x, x, 0x08);  // low half up, zeros below
  return _mm256_alignr_epi8(x, low, 16 - 2 * k);
}
/// Each box's three lanes OR-ed into its first lane (0, 3, 6); other lanes hold rubbish.
SUDOKU_WIDE __m256i boxFold(__m256i x) {
  return _mm256_or_si256(_mm256_or_si256(x, down<1>(x)), down<2>(x));
}
/// The first lane of each box spread over the box's three lanes.
SUDOKU_WIDE __m256i boxSpread(__m256i heads) {
  return _mm256_or_si256(_mm256_or_si256(heads, up<1>(heads)), up<2>(heads));
}
/// The OR of lanes 0..8 in every lane.
SUDOKU_WIDE __m256i rowOr(__m256i x) {
  __m128i t = _mm_or_si128(lowHalf(x), highHalf(x));
  t = _mm_or_si128(t, _mm_srli_si128(t, 8));
  t = _mm_or_si128(t, _mm_srli_si128(t, 4));
  t = _mm_or_si128(t, _mm_srli_si128(t, 2));
  return _mm256_broadcastw_epi16(t);
}
SUDOKU_WIDE __m256i highestBit(__m256i x) {
  x = _mm256_or_si256(x, _mm256_srli_epi16(x, 1));
  x = _mm256_or_si256(x, _mm256_srli_epi16(x, 2));
  x = _mm256_or_si256(x, _mm256_srli_epi16(x, 4));
  x = _mm256_or_si256(x, _mm256_srli_epi16(x, 8));
  return _mm256_xor_si256(x, _mm256_srli_epi16(x, 1));
}
/// Folds the once/twice sets of `o2, t2` into `o, t`.
SUDOKU_WIDE void fold(__m256i& o, __m256i& t, __m256i o2, __m256i t2) {
  t = _mm256_or_si256(_mm256_or_si256(t, t2), _mm256_and_si256(o, o2));
  o = _mm256_or_si256(o, o2);
}
SUDOKU_WIDE void fold(__m256i& o, __m256i& t, __m256i x) {
  t = _mm256_or_si256(t, _mm256_and_si256(o, x));
  o = _mm256_or_si256(o, x);
}

/// Places the digit bit `m` (one per lane, or 0) in row `r` where the cell allows it.
SUDOKU_WIDE void place(Rows& w, int r, __m256i m) {
  const __m256i placed = _mm256_and_si256(w.c[r], m);
  w.b[r] = _mm256_or_si256(w.b[r], placed);
  w.c[r] = _mm256_and_si256(w.c[r], _mm256_cmpeq_epi16(placed, _mm256_setzero_si256()));
}

/// The digits that exactly one cell of row `r` allows, as bits.
SUDOKU_WIDE unsigned rowSingles(const Rows& w, int r) {
  using simd::detail::fold;
  __m128i o = lowHalf(w.c[r]);
  const __m128i nine = highHalf(w.c[r]);  // column 9 in lane 0
  __m128i t = _mm_and_si128(o, nine);
  o = _mm_or_si128(o, nine);
  fold(o, t, _mm_srli_si128(o, 8), _mm_srli_si128(t, 8));
  fold(o, t, _mm_srli_si128(o, 4), _mm_srli_si128(t, 4));
  fold(o, t, _mm_srli_si128(o, 2), _mm_srli_si128(t, 2));
  return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_andnot_si128(t, o))) & 0xFFFFu;
}

/// rowOr of rows `x` and `y` at once, one in each half.
SUDOKU_WIDE void rowOrOfTwo(__m256i x, __m256i y, __m256i& orX, __m256i& orY) {
  __m256i t = join(_mm_or_si128(lowHalf(x), highHalf(x)), _mm_or_si128(lowHalf(y), highHalf(y)));
  t = _mm256_or_si256(t, _mm256_srli_si256(t, 8));
  t = _mm256_or_si256(t, _mm256_srli_si256(t, 4));
  t = _mm256_or_si256(t, _mm256_srli_si256(t, 2));
  orX = _mm256_broadcastw_epi16(lowHalf(t));
  orY = _mm256_broadcastw_epi16(highHalf(t));
}

/// rowSingles of rows `r` and `r + 1` at once, one in each half.
SUDOKU_WIDE void rowSinglesOfTwo(const Rows& w, int r, unsigned& first, unsigned& second) {
  __m256i o = join(lowHalf(w.c[r]), lowHalf(w.c[r + 1]));
  const __m256i nine = join(highHalf(w.c[r]), highHalf(w.c[r + 1]));  // column 9 in lane 0
  __m256i t = _mm256_and_si256(o, nine);
  o = _mm256_or_si256(o, nine);
  fold(o, t, _mm256_srli_si256(o, 8), _mm256_srli_si256(t, 8));
  fold(o, t, _mm256_srli_si256(o, 4), _mm256_srli_si256(t, 4));
  fold(o, t, _mm256_srli_si256(o, 2), _mm256_srli_si256(t, 2));
  const __m256i singles = _mm256_andnot_si256(t, o);
  first = static_cast<unsigned>(_mm_cvtsi128_si32(lowHalf(singles))) & 0xFFFFu;
  second = static_cast<unsigned>(_mm256_extract_epi16(singles, 8)) & 0xFFFFu;
}

/// rowSingles of every row, in `singles`.
SUDOKU_WIDE void allRowSingles(const Rows& w, unsigned (&singles)[9]) {
  for (int r = 0; r < 8; r += 2) rowSinglesOfTwo(w, r, singles[r], singles[r + 1]);
  singles[8] = rowSingles(w, 8);
}

/// Per lane, the digits that exactly one cell of that column allows.
SUDOKU_WIDE __m256i columnSingles(const Rows& w) {
  __m256i o = _mm256_setzero_si256(), t = _mm256_setzero_si256();
  for (int r = 0; r < 9; ++r) fold(o, t, w.c[r]);
  return _mm256_andnot_si256(t, o);
}

/// In lanes 0, 3 and 6, the digits that exactly one cell of each box of the
/// band allows; nothing in the other lanes.
SUDOKU_WIDE __m256i boxSingles(const Rows& w, int band) {
  const int r0 = 3 * band;
  __m256i o = _mm256_setzero_si256(), t = _mm256_setzero_si256();
  for (int r = r0; r < r0 + 3; ++r) fold(o, t, w.c[r]);
  __m256i oo = o, tt = t;
  fold(oo, tt, down<1>(o), down<1>(t));
  fold(oo, tt, down<2>(o), down<2>(t));
  return _mm256_and_si256(_mm256_andnot_si256(tt, oo), boxHeads());
}

/// Whether some unit of the kind (1 rows, 2 columns, 3 boxes) holds a hidden single.
SUDOKU_WIDE bool holdsSingle(const Rows& w, int kind) {
  if (kind == 1) {
    unsigned singles[9];
    allRowSingles(w, singles);
    unsigned rows = 0;
    for (unsigned single : singles) rows |= single;
    return rows != 0;
  }
  if (kind == 2) return anyLane(columnSingles(w));
  __m256i any = _mm256_setzero_si256();
  for (int band = 0; band < 3; ++band) any = _mm256_or_si256(any, boxSingles(w, band));
  return anyLane(any);
}

}  // namespace detail

/// As simd::loadRows, straight into the wide lanes: the loaded cells go to
/// the SSE2 lanes for storeRows, the value bits and the marks to the wide ones.
SUDOKU_WIDE bool loadRows(const CellTable& cells, simd::detail::Rows& narrow, Rows& w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);  // first words, then second
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  const __m256i digits = _mm256_set1_epi32(kAllDigits);
  const __m256i nine = _mm256_set1_epi32(9);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i first = _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0);
  __m256i bad = zero;
  for (int r = 0; r < 9; ++r) {
    const Cell* row = &cells[r + 1][1];
    const __m256i x0 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), order);
    const __m256i x1 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4)), order);
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8));
    // Cells 1..8 and cell 9 (in the first of its 32-bit lanes), as word pairs.
    const __m256i e = _mm256_permute2x128_si256(x0, x1, 0x20);
    const __m256i f = _mm256_permute2x128_si256(x0, x1, 0x31);
    const __m256i e9 = _mm256_and_si256(_mm256_inserti128_si256(zero, last, 0), first);
    const __m256i f9 =
        _mm256_and_si256(_mm256_inserti128_si256(zero, _mm_srli_si128(last, 4), 0), first);
    narrow.e[r][0] = detail::lowHalf(e);
    narrow.e[r][1] = detail::highHalf(e);
    narrow.e[r][2] = detail::lowHalf(e9);
    narrow.f[r][0] = detail::lowHalf(f);
    narrow.f[r][1] = detail::highHalf(f);
    narrow.f[r][2] = detail::lowHalf(f9);
    const __m256i v = _mm256_and_si256(e, low8), v9 = _mm256_and_si256(e9, low8);
    const __m256i bounds = _mm256_and_si256(_mm256_srli_epi32(f, 16), low8);
    const __m256i bounds9 = _mm256_and_si256(_mm256_srli_epi32(f9, 16), low8);
    bad = _mm256_or_si256(
        bad, _mm256_or_si256(_mm256_cmpgt_epi32(v, nine), _mm256_cmpgt_epi32(v9, nine)));
    bad = _mm256_or_si256(
        bad, _mm256_or_si256(_mm256_cmpeq_epi32(bounds, zero),
                             _mm256_and_si256(_mm256_cmpeq_epi32(bounds9, zero), first)));
    // 2^v, 0 taken away with the bit of 0; then cells 1..8, 9 in one row.
    const __m256i bits = _mm256_and_si256(_mm256_sllv_epi32(one, v), digits);
    const __m256i bits9 = _mm256_and_si256(_mm256_sllv_epi32(one, v9), digits);
    w.b[r] = _mm256_permute4x64_epi64(_mm256_packs_epi32(bits, bits9), 0xD8);
    w.pm[r] = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_and_si256(f, digits), _mm256_and_si256(f9, digits)), 0xD8);
  }
  return _mm256_testz_si256(bad, bad) != 0;
}

namespace detail {

/// The digit of a value bit 2^v through the float exponent; 0 stays 0.
SUDOKU_WIDE __m256i digitOf(__m256i bit32) {
  const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(bit32)), 23);
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(bit32, _mm256_setzero_si256()),
                             _mm256_sub_epi32(exponent, _mm256_set1_epi32(127)));
}

}  // namespace detail

/// As simd::storeRows, from the wide lanes and the cells as loadRows took them.
SUDOKU_WIDE void storeRows(const Rows& w, const simd::detail::Rows& narrow, CellTable& cells) {
  const __m256i keep = _mm256_set1_epi32(0xFF00);
  for (int r = 0; r < 9; ++r) {
    Cell* row = &cells[r + 1][1];
    const __m256i e = detail::join(narrow.e[r][0], narrow.e[r][1]);
    const __m256i f = detail::join(narrow.f[r][0], narrow.f[r][1]);
    // Cells 1..8 in 32-bit lanes, then cell 9 in the first.
    const __m256i d0 = _mm256_or_si256(
        _mm256_or_si256(detail::digitOf(_mm256_cvtepu16_epi32(detail::lowHalf(w.b[r]))),
                        _mm256_slli_epi32(_mm256_cvtepu16_epi32(detail::lowHalf(w.fl[r])), 16)),
        _mm256_and_si256(e, keep));
    // Marks only ever add, so the loaded ones stay in.
    const __m256i d1 = _mm256_or_si256(f, _mm256_cvtepu16_epi32(detail::lowHalf(w.pm[r])));
    const __m256i lo = _mm256_unpacklo_epi32(d0, d1), hi = _mm256_unpackhi_epi32(d0, d1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
    const __m128i digit9 =
        detail::lowHalf(detail::digitOf(_mm256_cvtepu16_epi32(detail::highHalf(w.b[r]))));
    const __m128i nine0 = _mm_or_si128(
        _mm_or_si128(digit9, _mm_slli_epi32(_mm_cvtepu16_epi32(detail::highHalf(w.fl[r])), 16)),
        _mm_and_si128(narrow.e[r][2], _mm_set1_epi32(0xFF00)));
    const __m128i nine1 =
        _mm_or_si128(narrow.f[r][2], _mm_cvtepu16_epi32(detail::highHalf(w.pm[r])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 8), _mm_unpacklo_epi32(nine0, nine1));
  }
}

/// As simd::sweep, on the wide lanes.
SUDOKU_WIDE void sweep(Puzzle& puzzle, Rows& w, simd::Counts& counts) {
  using namespace detail;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i all = _mm256_and_si256(_mm256_set1_epi16(kAllDigits), nineLanes());

  // Candidates: the digits each row, column and box already holds are excluded.
  __m256i column = zero;
  for (int r = 0; r < 9; ++r) column = _mm256_or_si256(column, w.b[r]);
  __m256i rowHeld[9];
  for (int r = 0; r < 8; r += 2) rowOrOfTwo(w.b[r], w.b[r + 1], rowHeld[r], rowHeld[r + 1]);
  rowHeld[8] = rowOr(w.b[8]);
  for (int band = 0; band < 3; ++band) {
    const int r0 = 3 * band;
    const __m256i s = _mm256_or_si256(_mm256_or_si256(w.b[r0], w.b[r0 + 1]), w.b[r0 + 2]);
    const __m256i box = boxSpread(_mm256_and_si256(boxFold(s), boxHeads()));
    const __m256i held = _mm256_or_si256(column, box);
    for (int r = r0; r < r0 + 3; ++r) {
      const __m256i excluded = _mm256_or_si256(held, rowHeld[r]);
      w.c[r] =
          _mm256_andnot_si256(excluded, _mm256_and_si256(all, _mm256_cmpeq_epi16(w.b[r], zero)));
    }
  }

  // Hidden singles of this turn's units: the highest single digit of each unit.
  bool placed = false;
  puzzle.passes.hiddenSingleTurn += 1;
  if (puzzle.passes.hiddenSingleTurn == 4) puzzle.passes.hiddenSingleTurn = 1;
  switch (puzzle.passes.hiddenSingleTurn) {
    case 1: {
      unsigned singles[9];
      allRowSingles(w, singles);
      for (int r = 0; r < 9; ++r) {
        const unsigned single = singles[r];
        if (single == 0) continue;
        placed = true;
        place(w, r, _mm256_set1_epi16(static_cast<short>(std::bit_floor(single))));
      }
      break;
    }
    case 2: {
      const __m256i m = highestBit(columnSingles(w));
      if (!anyLane(m)) break;
      placed = true;
      for (int r = 0; r < 9; ++r) place(w, r, m);
      break;
    }
    case 3:
      for (int band = 0; band < 3; ++band) {
        const __m256i heads = highestBit(boxSingles(w, band));
        if (!anyLane(heads)) continue;
        placed = true;
        const __m256i m = boxSpread(heads);
        for (int r = 3 * band; r < 3 * band + 3; ++r) place(w, r, m);
      }
      break;
    default:
      break;
  }
  counts.placedHidden = placed;

  // Pair marks, texts and naked singles. A cell with one flag is empty, so
  // its value bit is that flag.
  const __m256i one = _mm256_set1_epi16(1);
  __m256i emptyTally = zero, singleTally = zero;
  for (int r = 0; r < 9; ++r) {
    const __m256i flags = _mm256_andnot_si256(w.pm[r], w.c[r]);
    w.fl[r] = flags;
    const __m256i text = _mm256_or_si256(w.b[r], flags);
    // Lanes past column 9 hold no value bit, so they count as empty.
    emptyTally = _mm256_sub_epi16(emptyTally, _mm256_cmpeq_epi16(w.b[r], zero));
    const __m256i single = _mm256_andnot_si256(
        _mm256_cmpeq_epi16(flags, zero),
        _mm256_cmpeq_epi16(_mm256_and_si256(flags, _mm256_sub_epi16(flags, one)), zero));
    singleTally = _mm256_sub_epi16(singleTally, single);
    w.b[r] = _mm256_or_si256(w.b[r], _mm256_and_si256(single, flags));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&puzzle.cellText[r + 1][1]), lowHalf(text));
    puzzle.cellText[r + 1][9] = static_cast<CellText>(_mm256_extract_epi16(text, 8));
  }
  // Both tallies summed: singles in the high half of the 128-bit sum.
  const __m256i sums = _mm256_madd_epi16(_mm256_unpacklo_epi64(emptyTally, singleTally), one);
  const __m256i sums2 = _mm256_madd_epi16(_mm256_unpackhi_epi64(emptyTally, singleTally), one);
  __m128i sum = _mm_add_epi32(lowHalf(_mm256_add_epi32(sums, sums2)),
                              highHalf(_mm256_add_epi32(sums, sums2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  // 9 rows of 16 lanes, of which 63 lie past column 9.
  counts.filled = 144 - _mm_cvtsi128_si32(sum);
  counts.singles = _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

/// As simd::othersHold, on the wide lanes.
SUDOKU_WIDE bool othersHold(const Puzzle& puzzle, const Rows& w) {
  const int turn = puzzle.passes.hiddenSingleTurn;
  return detail::holdsSingle(w, turn % 3 + 1) || detail::holdsSingle(w, (turn + 1) % 3 + 1);
}

/// As simd::addPairMarks, on the wide lanes.
SUDOKU_WIDE bool addPairMarks(Rows& w, const simd::Line (&marks)[9]) {
  __m256i added = _mm256_setzero_si256();
  for (int r = 0; r < 9; ++r) {
    const __m256i m = detail::join(marks[r].lo, marks[r].hi);
    added = _mm256_or_si256(added, _mm256_andnot_si256(w.pm[r], m));
    w.pm[r] = _mm256_or_si256(w.pm[r], m);
  }
  return detail::anyLane(added);
}

/// The texts at the loop's last naked pair search, as wide lanes.
struct SeenTexts {
  __m256i rows[9];
  [[gnu::target("avx2")]] SeenTexts() {
    for (__m256i& row : rows) row = _mm256_set1_epi16(-1);
  }
};

namespace detail {

/// Bit k for lane k of a lane mask.
SUDOKU_WIDE unsigned laneBits(__m256i mask) {
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(mask, mask), 0xD8);
  return static_cast<unsigned>(_mm256_movemask_epi8(bytes)) & 0xFFFFu;
}

/// All ones in the lanes holding a two-digit text.
SUDOKU_WIDE __m256i pairLanes(__m256i x) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
  const __m256i rest = _mm256_and_si256(x, _mm256_sub_epi16(x, one));
  return _mm256_andnot_si256(
      _mm256_cmpeq_epi16(rest, zero),
      _mm256_cmpeq_epi16(_mm256_and_si256(rest, _mm256_sub_epi16(rest, one)), zero));
}

/// As simd::pairs::lineMarks, on a line in lanes 0..8.
SUDOKU_WIDE __m256i lineMarks(__m256i line, unsigned pairs, const CellText* texts) {
  __m256i marks = _mm256_setzero_si256();
  while ((pairs & (pairs - 1)) != 0) {
    const __m256i x = _mm256_set1_epi16(static_cast<short>(texts[std::countr_zero(pairs)]));
    const __m256i same = _mm256_cmpeq_epi16(line, x);
    const unsigned sameCells = laneBits(same);
    pairs &= ~sameCells;
    if ((sameCells & (sameCells - 1)) == 0) continue;
    marks = _mm256_or_si256(marks, _mm256_andnot_si256(same, x));
  }
  return _mm256_and_si256(marks, nineLanes());
}

}  // namespace detail

/// As simd::scanRows with `seen`, each row in one wide vector.
SUDOKU_WIDE void scanRows(const Grid<CellText>& texts, simd::Line (&marks)[9], SeenTexts& seen,
                          simd::RowScan& scan) {
  using namespace detail;
  unsigned changedColumns = 0;
  __m256i count = _mm256_setzero_si256();  // two-digit texts per column, counted down
  scan.any = false;
  for (int r = 0; r < 9; ++r) {
    const CellText* row = &texts[r + 1][1];
    const simd::Line line = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                             _mm_cvtsi32_si128(row[8])};
    scan.rows[r] = line;
    const __m256i x = join(line.lo, line.hi);
    const __m256i pairs = pairLanes(x);
    count = _mm256_add_epi16(count, pairs);
    scan.rowPairs[r] = laneBits(pairs) & 0x1FFu;
    const unsigned differ = ~laneBits(_mm256_cmpeq_epi16(x, seen.rows[r])) & 0x1FFu;
    seen.rows[r] = x;
    scan.differ[r] = differ;
    changedColumns |= differ;
    if (differ != 0) {
      const __m256i m = lineMarks(x, scan.rowPairs[r], row);
      marks[r] = {lowHalf(m), highHalf(m)};
      scan.any = scan.any || anyLane(m);
    } else {
      marks[r] = {_mm_setzero_si128(), _mm_setzero_si128()};
    }
  }
  // A column with fewer than two two-digit texts holds no pair.
  scan.busyColumns = laneBits(_mm256_cmpgt_epi16(_mm256_set1_epi16(-1), count)) & changedColumns;
}

}  // namespace sudoku::wide

#undef SUDOKU_WIDE

#endif
