#!/usr/bin/env bash
# Whole batches side by side: sudoku-batch on public collections as they are
# published (brought into a batch by `sudoku-batch --new`), on the disk and on
# /dev/shm, with one job and with the default jobs (up to one per processor
# thread, workers only while they pay), against
# `qqwing --solve --one-line` on the same distinct puzzles in one process and
# on every processor thread (the puzzles split into as many parts, one qqwing
# each, `xargs -P`), and against the file floor of one cycle
# (bench/file_floor.c). Prints the machine's processor threads and load, a
# table with the ratios to the three references, then the peak memory of
# preparing a collection of a million lines.
#
#   bench/batch_compare.sh
#
# Every measurement is repeated (REPEAT, default 3) and the fastest run kept,
# since other work on the machine only ever adds time; the runs of the batch
# and of qqwing take turns, so that a change of load meets both alike.
#
# Environment: BUILD (build folder, default build-e2e), DISK_DIR (scratch
# folder on the disk, default <BUILD>/bench-scratch), SHM_DIR (default
# /dev/shm/sudoku-bench), SUDOKU_DATA_DIR (default ../shared/data),
# COLLECTIONS (default "easy clue17 top1465 hardest"), JOBS (a --jobs for the
# second run; default: none), MILLION=0 to leave out the million-line preparation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-e2e}
data=${SUDOKU_DATA_DIR:-$root/../shared/data}
disk=${DISK_DIR:-$build/bench-scratch}
shm=${SHM_DIR:-/dev/shm/sudoku-bench}
repeat=${REPEAT:-3}
collections=${COLLECTIONS:-easy clue17 top1465 hardest}
threads=$(nproc)
all=${JOBS:-default}

# Only the program is needed: its tests and benchmarks stay out.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSUDOKU_TESTS=OFF -DSUDOKU_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sudoku-batch >/dev/null
binary=$build/app/sudoku-batch
cc -O2 -Wall -Wextra -pthread -o "$build/file_floor" "$root/bench/file_floor.c"

# qqwing is only a speed reference: Debian's package, installed when missing.
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else return 1; fi
}
if ! command -v qqwing >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get install -y qqwing >/dev/null 2>&1 ||
    { as_root apt-get update >/dev/null 2>&1 && as_root apt-get install -y qqwing >/dev/null 2>&1; } || true
  command -v qqwing >/dev/null || { echo "needs qqwing (apt-get install qqwing)" >&2; exit 2; }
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
  local options=(--jobs "$jobs")
  [ "$jobs" = default ] && options=()
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/.peak" "$binary" "${options[@]}" </dev/null >/dev/null 2>&1)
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

# One run of qqwing on the distinct puzzles of the last batch run, in one
# process or (with $2 parts) on as many processes at once; sets qq_ns and
# qq_solved. Only qqwing is timed: its solutions go to files, counted
# afterwards (a grep in the pipe would add its own time, about a third of
# qqwing's on easy puzzles).
qqwing_once() {
  local dir=$1 parts=$2 start end
  rm -f "$dir"/.part.* "$dir"/.qqwing
  if [ "$parts" = 1 ]; then
    start=$(now)
    qqwing --solve --one-line <"$dir/.distinct" >"$dir/.qqwing"
    end=$(now)
  else
    split -n "l/$parts" -d -a 3 "$dir/.distinct" "$dir/.part."
    start=$(now)
    printf '%s\n' "$dir"/.part.* |
      xargs -P "$parts" -I{} sh -c 'qqwing --solve --one-line <"$1" >"$1.qqwing"' _ {}
    end=$(now)
  fi
  qq_ns=$((end - start))
  qq_solved=$(cat "$dir"/.qqwing "$dir"/.part.*.qqwing 2>/dev/null | grep -c -E '^[1-9]{81}$' || true)
}

rate_of() { awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.0f", (ns > 0 ? n / (ns / 1e9) : 0) }'; }
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# Collection $1 in folder $2: the batch with one job and with $all, and
# qqwing in one process and on $threads, taking turns, the fastest of $repeat
# runs each; sets seconds1/keep1, secondsN/keepN, qq_rate and qq_all_rate.
measure() {
  local name=$1 dir=$2 best1='' bestN='' q1='' qN='' solved1=0 solvedN=0
  for _ in $(seq "$repeat"); do
    run_batch "$name" "$dir" 1
    if [ -z "$best1" ] || awk -v a="$seconds" -v b="$best1" 'BEGIN { exit !(a < b) }'; then
      best1=$seconds keep1="$puzzles|$peak|$shares"
    fi
    qqwing_once "$dir" 1
    if [ -z "$q1" ] || [ "$qq_ns" -lt "$q1" ]; then q1=$qq_ns solved1=$qq_solved; fi
    run_batch "$name" "$dir" "$all"
    if [ -z "$bestN" ] || awk -v a="$seconds" -v b="$bestN" 'BEGIN { exit !(a < b) }'; then
      bestN=$seconds keepN="$puzzles|$peak|$shares"
    fi
    qqwing_once "$dir" "$threads"
    if [ -z "$qN" ] || [ "$qq_ns" -lt "$qN" ]; then qN=$qq_ns solvedN=$qq_solved; fi
  done
  seconds1=$best1 secondsN=$bestN
  qq_rate=$(rate_of "$solved1" "$q1")
  qq_all_rate=$(rate_of "$solvedN" "$qN")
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

echo "processor threads: $(nproc); load average at the start: $(uptime | sed 's/.*load average: //')"
# xqq and xqqN: our puzzles a second over qqwing's in one process and on
# every thread; xfloor: our time a puzzle over the file floor of one cycle.
printf '%-8s %-5s %5s %7s %10s %8s %-26s %9s %9s %6s %6s %9s %8s %7s\n' \
  collection fs jobs puzzles puzzles/s peak_MB "classes %" qqwing/s qqwingN/s xqq xqqN us/puzzle floor_us xfloor
for fs in shm disk; do
  base=$disk
  [ $fs = shm ] && base=$shm
  floor=$(floor_us "$base" "$fs")
  for name in $collections; do
    measure "$name" "$base/$name"
    for jobs in 1 "$all"; do
      if [ "$jobs" = 1 ]; then seconds=$seconds1 keep=$keep1; else seconds=$secondsN keep=$keepN; fi
      IFS='|' read -r puzzles peak shares <<<"$keep"
      rate=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
      per=$(awk -v n="$puzzles" -v s="$seconds" 'BEGIN { if (n > 0) printf "%.0f", s * 1e6 / n; else printf "-" }')
      printf '%-8s %-5s %5s %7s %10s %8s %-26s %9s %9s %6s %6s %9s %8s %7s\n' \
        "$name" "$fs" "$jobs" "$puzzles" "$rate" "$peak" "$shares" "$qq_rate" "$qq_all_rate" \
        "$(ratio_of "$rate" "$qq_rate")" "$(ratio_of "$rate" "$qq_all_rate")" "$per" "$floor" \
        "$(ratio_of "$per" "$floor")"
    done
    rm -rf "${base:?}/$name"
  done
done
echo "load average at the end: $(uptime | sed 's/.*load average: //')"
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
