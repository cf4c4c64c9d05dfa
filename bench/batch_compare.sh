#!/usr/bin/env bash
# Whole batches side by side: sudoku-batch on public collections, on the disk
# and on /dev/shm, against `qqwing --solve` on the same distinct puzzles and
# against the file floor of one cycle (bench/file_floor.c). Prints a table.
#
#   bench/batch_compare.sh
#
# Every measurement is repeated (REPEAT, default 3) and the fastest run kept,
# since other work on the machine only ever adds time.
#
# Environment: BUILD (build folder, default build-e2e), DISK_DIR (scratch
# folder on the disk, default <BUILD>/bench-scratch), SHM_DIR (default
# /dev/shm/sudoku-bench), SUDOKU_DATA_DIR (default ../shared).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-e2e}
data=${SUDOKU_DATA_DIR:-$root/../shared}/data
disk=${DISK_DIR:-$build/bench-scratch}
shm=${SHM_DIR:-/dev/shm/sudoku-bench}
repeat=${REPEAT:-3}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sudoku-batch >/dev/null
binary=$build/app/sudoku-batch
cc -O2 -Wall -Wextra -o "$build/file_floor" "$root/bench/file_floor.c"

if ! command -v qqwing >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y qqwing >/dev/null || { apt-get update >/dev/null && apt-get install -y qqwing >/dev/null; }
  else sudo apt-get install -y qqwing >/dev/null; fi
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

# The collections, written once into the scratch folder (the shared data
# stays where it is).
sources=$disk/collections
mkdir -p "$sources"
cut -d, -f1 "$data/puzzles_5000.csv" | grep -E '^[0-9.]{81}$' >"$sources/easy.txt"
tr . 0 <"$data/top95.txt" >"$sources/hard.txt"
head -n 1000 "$data/sudoku17.txt" >"$sources/clue17.txt"
cp "$data/p096_sudoku.txt" "$sources/free.txt"
# qqwing's own easy puzzles: generating them takes a while, so they are kept.
if [ ! -s "$sources/qqwing_easy.txt" ]; then
  qqwing --generate 1000 --difficulty easy --one-line | tr . 0 >"$sources/qqwing_easy.txt"
fi

now() { date +%s%N; }

# Runs the batch on collection $1 in folder $2; sets the measured values.
run_batch() {
  local name=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$sources/$name.txt" "$dir/c.txt"
  printf 'c\r\n-\r\nrun1\r\n-\r\n1\r\n-\r\n1\r\n-\r\n0\r\n-\r\n' >"$dir/contsusc.txt"
  local start end
  start=$(now)
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/.peak" "$binary" </dev/null >/dev/null)
  end=$(now)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  peak=$(awk '{ printf "%.1f", $1 / 1024 }' "$dir/.peak")
  puzzles=$(awk 'NR > 3 && NR % 2 == 0' "$dir/solrun1.txt" | wc -l)
  shares=$(tr -d '\r' <"$dir/solrun1.txt" | awk 'NR > 3 && NR % 2 == 0 { n[$NF]++; t++ }
    END { split("s g d k n k+", c, " "); s = "";
          for (i = 1; i <= 6; i++) s = s sprintf("%s%s %.0f%%", i > 1 ? ", " : "", c[i], t ? 100 * n[c[i]] / t : 0);
          print s }')
  slowest=$({ grep -h -r '^SOLVED by' "$dir" --include='*.txt' || true; } |
    awk '{ for (i = 1; i < NF; i++) if ($i == "in") { v = $(i + 1) + 0; if (v > m) m = v } } END { printf "%.2f", m }')
  # The distinct puzzles of the prepared collection (its last line is the end marker).
  head -n -1 "$dir/c.txt" | tr -d '\r' >"$dir/.distinct"
}

# qqwing on the distinct puzzles of the last run, fastest of $repeat; sets qq_rate.
run_qqwing() {
  local dir=$1 start end solved best=
  if [ ! -s "$dir/.distinct" ]; then qq_rate=-; return; fi
  for _ in $(seq "$repeat"); do
    start=$(now)
    solved=$(qqwing --solve --one-line <"$dir/.distinct" | grep -c -E '^[1-9]{81}$' || true)
    end=$(now)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  qq_rate=$(awk -v n="$solved" -v ns="$best" 'BEGIN { printf "%.0f", n / (ns / 1e9) }')
}

# The fastest of $repeat batch runs; sets the values of that run.
best_batch() {
  local best='' keep
  for _ in $(seq "$repeat"); do
    run_batch "$1" "$2"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      keep="$puzzles|$peak|$shares|$slowest"
    fi
  done
  seconds=$best
  IFS='|' read -r puzzles peak shares slowest <<<"$keep"
}

floor_us() {
  local dir=$1/floor
  for _ in $(seq "$repeat"); do
    rm -rf "$dir" && mkdir -p "$dir"
    "$build/file_floor" "$dir" 5000 fresh
  done | sort -n | head -n 1
  rm -rf "$dir"
}

printf '%-12s %-8s %7s %10s %9s %8s %-38s %10s %7s %9s %9s %7s\n' \
  collection fs puzzles puzzles/s slowest_s peak_MB "classes" qqwing/s ratio us/puzzle floor_us xfloor
for fs in disk shm; do
  base=$disk
  [ $fs = shm ] && base=$shm
  floor=$(floor_us "$base")
  for name in easy qqwing_easy hard clue17 free; do
    best_batch "$name" "$base/$name"
    run_qqwing "$base/$name"
    rate=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
    ratio=$(awk -v a="$rate" -v b="$qq_rate" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')
    per=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { if (n > 0) printf "%.0f", s * 1e6 / n; else printf "-" }')
    times="-"
    case $name in easy | qqwing_easy) times=$(awk -v p="$per" -v f="$floor" 'BEGIN { printf "%.2f", p / f }') ;; esac
    printf '%-12s %-8s %7s %10s %9s %8s %-38s %10s %7s %9s %9s %7s\n' \
      "$name" "$fs" "$puzzles" "$rate" "$slowest" "$peak" "$shares" "$qq_rate" "$ratio" "$per" "$floor" "$times"
    rm -rf "${base:?}/$name"
  done
done
rm -rf "$shm"
