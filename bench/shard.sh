#!/usr/bin/env bash
# Splits one batch into N shards, runs them side by side and merges their
# result files into the one a single batch writes.
#
#   bench/shard.sh COLLECTION N [FOLDER]
#
# COLLECTION is a collection file (name.txt). The script prepares it once
# (a run of sudoku-batch that ends at once), then makes FOLDER/shard-1 ..
# FOLDER/shard-N (default FOLDER: ./shards), each an ordinary batch folder
# holding the prepared collection and a control file whose lines 5, 7 and 9
# give the shard's first report number, its first position and the position
# after its last one (the count line: a batch solves the positions below it).
# Since a puzzle's files depend on the puzzle alone, the shards can run on any
# scheduler; here they run with xargs -P N, each with --jobs JOBS (default
# 1), and FOLDER/sol<output>.txt gets the header of the first shard and every
# shard's records in order. Reports stay in the shard folders, numbered as a
# single batch numbers them.
#
# Environment: SUDOKU_BATCH (the program, default build/app/sudoku-batch),
# OUTPUT (output name, default run1), JOBS, RUN=0 to make the folders only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: bench/shard.sh COLLECTION N [FOLDER]" >&2; exit 2; }
collection=$1 shards=$2 folder=${3:-shards}
binary=${SUDOKU_BATCH:-$root/build/app/sudoku-batch}
output=${OUTPUT:-run1} jobs=${JOBS:-1} run=${RUN:-1}
[[ $shards =~ ^[1-9][0-9]*$ ]] || { echo "shard.sh: N must be a whole number above 0" >&2; exit 2; }
[ -f "$collection" ] || { echo "shard.sh: no collection '$collection'" >&2; exit 2; }
[ -x "$binary" ] || { echo "shard.sh: no program '$binary' (set SUDOKU_BATCH)" >&2; exit 2; }
name=$(basename "$collection" .txt)

control() {  # report number, position, count
  printf '%s\r\n-\r\n%s\r\n-\r\n%s\r\n-\r\n%s\r\n-\r\n%s\r\n-\r\n' "$name" "$output" "$1" "$2" "$3"
}

mkdir -p "$folder"
# Prepared once: a batch whose count ends it at its first cycle.
prepare=$folder/prepare
rm -rf "$prepare" && mkdir -p "$prepare"
cp "$collection" "$prepare/$name.txt"
control 1 1 1 >"$prepare/contsusc.txt"
(cd "$prepare" && "$binary" --jobs 1 </dev/null >/dev/null)
# The prepared collection ends with a copy of its last line; the count of a
# whole batch includes it, so a whole batch solves positions 1 .. lines - 1.
lines=$(grep -c '' "$prepare/$name.txt")
puzzles=$((lines - 1))
per=$(((puzzles + shards - 1) / shards))

: >"$folder/shards.list"
for ((k = 1; k <= shards; k++)); do
  first=$(((k - 1) * per + 1))
  last=$((k * per < puzzles ? k * per : puzzles))
  [ "$first" -le "$last" ] || break
  dir=$folder/shard-$k
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$prepare/$name.txt" "$dir/"
  control "$first" "$first" $((last + 1)) >"$dir/contsusc.txt"
  echo "$dir" >>"$folder/shards.list"
done
rm -rf "$prepare"
[ "$run" = 1 ] || exit 0

xargs -P "$shards" -I{} sh -c 'cd "$1" && "$2" --jobs "$3" </dev/null >/dev/null' sh {} "$binary" "$jobs" \
  <"$folder/shards.list"

# The merged result file: the first shard's header, then every shard's records.
merged=$folder/sol$output.txt
first=1
: >"$merged"
while read -r dir; do
  if [ $first = 1 ]; then cat "$dir/sol$output.txt" >>"$merged"; else tail -n +4 "$dir/sol$output.txt" >>"$merged"; fi
  first=0
done <"$folder/shards.list"
echo "$merged"
