#!/usr/bin/env bash
# Whole batches side by side: sudoku-batch on public collections as they are
# published (brought into a batch by `sudoku-batch --new`), on the disk and on
# /dev/shm, with one job and with one job per processor thread, against
# `qqwing --solve --one-line` on the same distinct puzzles and against the
# file floor of one cycle (bench/file_floor.c). Prints a table, then the
# peak memory of preparing a collection of a million lines.
#
#   bench/batch_compare.sh
#
# Every measurement is repeated (REPEAT, default 3) and the fastest run kept,
# since other work on the machine only ever adds time.
#
# Environment: BUILD (build folder, default build-e2e), DISK_DIR (scratch
# folder on the disk, default <BUILD>/bench-scratch), SHM_DIR (default
# /dev/shm/sudoku-bench), SUDOKU_DATA_DIR (default ../shared/data),
# COLLECTIONS (default "easy clue17 top1465 hardest"), JOBS (default: the
# processor threads), MILLION=0 to leave out the million-line preparation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-e2e}
data=${SUDOKU_DATA_DIR:-$root/../shared/data}
disk=${DISK_DIR:-$build/bench-scratch}
shm=${SHM_DIR:-/dev/shm/sudoku-bench}
repeat=${REPEAT:-3}
collections=${COLLECTIONS:-easy clue17 top1465 hardest}
all=${JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sudoku-batch >/dev/null
binary=$build/app/sudoku-batch
cc -O2 -Wall -Wextra -pthread -o "$build/file_floor" "$root/bench/file_floor.c"

if ! command -v qqwing >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y qqwing >/dev/null || { apt-get update >/dev/null && apt-get install -y qqwing >/dev/null; }
  else sudo apt-get install -y qqwing >/dev/null; fi
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

# The published files; a part of one is cut into the scratch folder (the
# shared data stays where it is).
sources=$disk/collections
mkdir -p "$sources"
head -n 2000 "$data/17puz49158.txt" >"$sources/clue17.txt"
source_of() {
  case $1 in
    easy) echo "$data/puzzles_5000.csv" ;;
    clue17) echo "$sources/clue17.txt" ;;
    top1465) echo "$data/top1465.txt" ;;
    hardest) echo "$data/HardestDatabase110626.txt" ;;
  esac
}

now() { date +%s%N; }

# Runs the batch of collection $1 in folder $2 with --jobs $3; sets the
# measured values.
run_batch() {
  local name=$1 dir=$2 jobs=$3
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$binary" --new "$(source_of "$name")" --name c --output run1 >/dev/null)
  local start end
  start=$(now)
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/.peak" "$binary" --jobs "$jobs" </dev/null >/dev/null 2>&1)
  end=$(now)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  peak=$(awk '{ printf "%.1f", $1 / 1024 }' "$dir/.peak")
  puzzles=$(awk 'NR > 3 && NR % 2 == 0' "$dir/solrun1.txt" | wc -l)
  shares=$(tr -d '\r' <"$dir/solrun1.txt" | awk 'NR > 3 && NR % 2 == 0 { n[$NF]++; t++ }
    END { split("s g d k n k+", c, " "); s = "";
          for (i = 1; i <= 6; i++) if (n[c[i]]) s = s sprintf("%s%s %.0f", s != "" ? ", " : "", c[i], 100 * n[c[i]] / t);
          print s }')
  # The distinct puzzles of the prepared collection (its last line is the end marker).
  head -n -1 "$dir/c.txt" | tr -d '\r' >"$dir/.distinct"
}

# qqwing on the distinct puzzles of the last run, fastest of $repeat; sets qq_rate.
run_qqwing() {
  local dir=$1 start end solved best=
  for _ in $(seq "$repeat"); do
    # Only qqwing is timed: its solutions go to a file, counted afterwards (a
    # grep in the pipe would add its own time, about a third of qqwing's on easy puzzles).
    start=$(now)
    qqwing --solve --one-line <"$dir/.distinct" >"$dir/.qqwing"
    end=$(now)
    solved=$(grep -c -E '^[1-9]{81}$' "$dir/.qqwing" || true)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  qq_rate=$(awk -v n="$solved" -v ns="$best" 'BEGIN { printf "%.0f", n / (ns / 1e9) }')
}

# The fastest of $repeat batch runs; sets the values of that run.
best_batch() {
  local best='' keep
  for _ in $(seq "$repeat"); do
    run_batch "$1" "$2" "$3"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      keep="$puzzles|$peak|$shares"
    fi
  done
  seconds=$best
  IFS='|' read -r puzzles peak shares <<<"$keep"
}

# The floor as the batch works there: on the disk the replaced control file
# is closed behind the cycle, as the batch does where closes wait for the disk.
floor_us() {
  local dir=$1/floor mode=fresh
  [ "$2" = disk ] && mode=keep
  for _ in $(seq "$repeat"); do
    rm -rf "$dir" && mkdir -p "$dir"
    "$build/file_floor" "$dir" 5000 "$mode"
  done | sort -n | head -n 1
  rm -rf "$dir"
}

printf '%-8s %-5s %5s %7s %10s %8s %-26s %9s %7s %9s %9s %7s\n' \
  collection fs jobs puzzles puzzles/s peak_MB "classes %" qqwing/s ratio us/puzzle floor_us xfloor
for fs in shm disk; do
  base=$disk
  [ $fs = shm ] && base=$shm
  floor=$(floor_us "$base" "$fs")
  for name in $collections; do
    for jobs in 1 "$all"; do
      best_batch "$name" "$base/$name" "$jobs"
      [ "$jobs" = 1 ] && run_qqwing "$base/$name"
      rate=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
      ratio=$(awk -v a="$rate" -v b="$qq_rate" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')
      per=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { if (n > 0) printf "%.0f", s * 1e6 / n; else printf "-" }')
      times="-"
      [ "$name" = easy ] && times=$(awk -v p="$per" -v f="$floor" 'BEGIN { printf "%.2f", p / f }')
      printf '%-8s %-5s %5s %7s %10s %8s %-26s %9s %7s %9s %9s %7s\n' \
        "$name" "$fs" "$jobs" "$puzzles" "$rate" "$peak" "$shares" "$qq_rate" "$ratio" "$per" "$floor" "$times"
      rm -rf "${base:?}/$name"
    done
  done
done
rm -rf "$shm"

# Preparing a collection of a million distinct lines (the 17-clue puzzles
# under digit relabellings), then a batch that ends at once.
if [ "${MILLION:-1}" = 1 ]; then
  dir=$disk/million
  rm -rf "$dir" && mkdir -p "$dir"
  tr . 0 <"$data/17puz49158.txt" | tr -d '\r' | awk '
    { line[NR] = $0 }
    END {
      split("123456789 234567891 345678912 456789123 567891234 678912345 789123456 891234567 912345678 213456789 324567891 435678912 546789123 657891234 768912345 879123456 981234567 192345678 132456789 243567891 354678912", map, " ")
      for (m = 1; m <= 21; m++)
        for (i = 1; i <= NR; i++) {
          s = ""
          for (k = 1; k <= 81; k++) { d = substr(line[i], k, 1); s = s (d == "0" ? "0" : substr(map[m], d, 1)) }
          print s "\r"
          if (++n == 1000000) exit
        }
    }' >"$dir/m.txt"
  printf 'm\r\n-\r\nrun1\r\n-\r\n1\r\n-\r\n1\r\n-\r\n1\r\n-\r\n' >"$dir/contsusc.txt"
  start=$(now)
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/.peak" "$binary" --jobs 1 </dev/null >/dev/null 2>&1)
  end=$(now)
  printf 'prepare %s lines: %s puzzles kept, %.1f s, peak %.1f MB\n' "$(wc -l <"$dir/m.bak")" \
    "$(($(wc -l <"$dir/m.txt") - 1))" "$(awk -v ns=$((end - start)) 'BEGIN { print ns / 1e9 }')" \
    "$(awk '{ print $1 / 1024 }' "$dir/.peak")"
  rm -rf "$dir"
fi
