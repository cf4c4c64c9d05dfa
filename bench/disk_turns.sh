#!/usr/bin/env bash
# Two builds of sudoku-batch taking turns on the disk: COUNT easy puzzles
# (puzzles_5000 under digit relabellings, all distinct), default jobs, each
# run on a fresh copy of a batch folder that the build's own --new prepared.
# Prints each run's wall, user and system seconds with the load, then the
# medians and the median of the pairs' ratios (B over A).
#
#   sudo bench/disk_turns.sh A_BINARY B_BINARY [COUNT [PAIRS]]
#
# ext4 without a journal (as the development machine's disk is) does not
# reuse an inode freed in the last minute, five while its inode table is
# unwritten: every file made meanwhile first looks at each such inode of its
# group. The removal of the last run's million reports therefore slows the
# next run (by about 40 % of its system time on a million puzzles), whichever
# program it is. So each run starts from the same state:
#   MODE=image (the default, needs root): a fresh ext4 image on a loop
#     device, made and mounted as the disk is (no journal, discard);
#   MODE=folder: a folder on the disk, removed, then a wait of WAIT seconds
#     (default 320) after the sync before the copy.
#
# Environment: SCRATCH (a folder on the disk, default build-e2e/disk-turns),
# SUDOKU_DATA_DIR (default ../shared/data), MODE, WAIT, IMAGE_SIZE (default 20G).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,20p' "$0" >&2; exit 2; }
a=$(realpath "$1") b=$(realpath "$2") count=${3:-1000000} pairs=${4:-3}
data=${SUDOKU_DATA_DIR:-$root/../shared/data}
scratch=${SCRATCH:-$root/build-e2e/disk-turns}
mode=${MODE:-image} wait=${WAIT:-320}
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

# The collection: each round of puzzles_5000 under another digit permutation.
[ -r "$data/puzzles_5000.csv" ] || { echo "needs $data/puzzles_5000.csv (set SUDOKU_DATA_DIR)" >&2; exit 2; }
cut -d, -f1 "$data/puzzles_5000.csv" | grep -E '^[0-9]{81}$' | awk -v want="$count" '
  { line[NR] = $0 }
  END {
    if (NR == 0) exit 1
    srand(7)
    for (m = 0; n < want; m++) {
      for (d = 1; d <= 9; d++) p[d] = d
      if (m > 0) for (d = 9; d > 1; d--) { j = int(rand() * d) + 1; t = p[d]; p[d] = p[j]; p[j] = t }
      for (i = 1; i <= NR && n < want; i++) {
        s = ""
        for (k = 1; k <= 81; k++) { c = substr(line[i], k, 1); s = s (c == "0" ? "0" : p[c]) }
        print s; n++
      }
    }
  }' >"$scratch/easy.txt"

for side in a b; do
  rm -rf "${scratch:?}/base-$side" && mkdir "$scratch/base-$side"
  (cd "$scratch/base-$side" && "${!side}" --new ../easy.txt --name c --output run1 >/dev/null)
done

mnt=$scratch/mnt img=$scratch/fs.img
# A run that fails leaves no image mounted.
trap 'if [ "$mode" = image ]; then mountpoint -q "$mnt" && umount "$mnt"; rm -f "$img"; fi' EXIT
# Runs side $1 once; appends "side wall user sys load" to the results.
run_once() {
  local side=$1 binary=${!1} folder
  if [ "$mode" = image ]; then
    rm -f "$img" && truncate -s "${IMAGE_SIZE:-20G}" "$img"
    mkfs.ext4 -q -F -O ^has_journal "$img"
    mkdir -p "$mnt" && mount -o loop,discard "$img" "$mnt"
    folder=$mnt/run
  else
    folder=$scratch/run
    rm -rf "$folder" && sync && sleep "$wait"
  fi
  cp -r "$scratch/base-$side" "$folder" && sync
  (cd "$folder" && /usr/bin/time -f '%e %U %S' -o "$scratch/.time" "$binary" </dev/null >/dev/null 2>&1)
  local line
  line="$side $(cat "$scratch/.time") $(cut -d' ' -f1 /proc/loadavg)"
  echo "$line" | tee -a "$scratch/results"
  if [ "$mode" = image ]; then umount "$mnt" && rm -f "$img"; fi
}

echo "A $a"
echo "B $b"
echo "$count puzzles, $pairs pairs, mode $mode; load at the start: $(uptime | sed 's/.*load average: //')"
echo "side wall user sys load"
: >"$scratch/results"
for i in $(seq "$pairs"); do
  # The order within a pair changes, so neither side always follows the other.
  if [ $((i % 2)) = 1 ]; then run_once a && run_once b; else run_once b && run_once a; fi
done
[ "$mode" = folder ] && rm -rf "${scratch:?}/run"
echo "load at the end: $(uptime | sed 's/.*load average: //')"
awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { k = $1 == "a" ? ++na : ++nb; wall[$1, k] = $2; sys[$1, k] = $4 }
  END {
    for (i = 1; i <= na; i++) { wa[i] = wall["a", i]; sa[i] = sys["a", i] }
    for (i = 1; i <= nb; i++) { wb[i] = wall["b", i]; sb[i] = sys["b", i] }
    for (i = 1; i <= na && i <= nb; i++) { rw[i] = wall["b", i] / wall["a", i]; rs[i] = sys["b", i] / sys["a", i] }
    n = na < nb ? na : nb
    printf "median wall: A %.1f s, B %.1f s; ratio of the pairs B/A %.3f\n", median(wa, na), median(wb, nb), median(rw, n)
    printf "median system time: A %.1f s, B %.1f s; ratio of the pairs B/A %.3f\n", median(sa, na), median(sb, nb), median(rs, n)
  }' "$scratch/results"
