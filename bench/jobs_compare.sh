#!/usr/bin/env bash
# The default job count against explicit --jobs N: whole batches of each
# collection on /dev/shm and on the disk, every way (and every binary given)
# taking turns round by round, each run on a fresh copy of a prepared folder,
# only the batch itself timed (stdin and stdout redirected). Prints the
# processor threads, the load before each round, and per collection, folder
# and binary the median seconds of each way, and the default's speed over the
# fastest explicit --jobs N and over --jobs 1.
#
#   bench/jobs_compare.sh BINARY [BINARY...]
#
# Environment: SUDOKU_DATA_DIR (default ../shared/data), DISK_DIR (scratch on
# the disk, default /work/jobs-bench), SHM_DIR (default /dev/shm/jobs-bench),
# ROUNDS (default 5), JOBS (default "1 2 4 8 15"), COLLECTIONS (default
# "easy clue17 top1465 hardest"), FOLDERS (default "shm disk"), EASY (easy
# puzzles, relabelled from puzzles_5000, default 20000), CLUE17 (the first
# lines of 17puz49158, default 2000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SUDOKU_DATA_DIR:-$root/../shared/data}
disk=${DISK_DIR:-/work/jobs-bench}
shm=${SHM_DIR:-/dev/shm/jobs-bench}
rounds=${ROUNDS:-5}
jobs=${JOBS:-1 2 4 8 15}
collections=${COLLECTIONS:-easy clue17 top1465 hardest}
folders=${FOLDERS:-shm disk}
binaries=("$@")
[ ${#binaries[@]} -gt 0 ] || { echo "usage: $0 BINARY [BINARY...]" >&2; exit 2; }

src=$disk/sources
mkdir -p "$src"
# Easy puzzles under digit relabellings, so that each line is distinct.
tr -d '\r' <"$data/puzzles_5000.csv" | cut -d, -f1 | awk -v want="${EASY:-20000}" '
  { line[NR] = $0 }
  END {
    split("123456789 234567891 345678912 456789123 567891234 678912345 789123456 891234567", map, " ")
    for (m = 1; m <= 8; m++)
      for (i = 1; i <= NR; i++) {
        s = ""
        for (k = 1; k <= 81; k++) { d = substr(line[i], k, 1); s = s (d == "0" ? "0" : substr(map[m], d, 1)) }
        print s
        if (++n == want) exit
      }
  }' >"$src/easy.txt"
head -n "${CLUE17:-2000}" "$data/17puz49158.txt" >"$src/clue17.txt"
cp "$data/top1465.txt" "$src/top1465.txt"
cp "$data/HardestDatabase110626.txt" "$src/hardest.txt"

base_of() { if [ "$1" = shm ]; then echo "$shm"; else echo "$disk"; fi; }

# One prepared folder per collection and folder; every run starts on a copy.
for fs in $folders; do
  for name in $collections; do
    t=$(base_of "$fs")/template-$name
    rm -rf "$t" && mkdir -p "$t"
    (cd "$t" && "${binaries[0]}" --new "$src/$name.txt" --name c --output run1 >/dev/null)
  done
done

now() { date +%s%N; }
out=$(mktemp)
echo "processor threads: $(nproc)"
for round in $(seq "$rounds"); do
  echo "round $round, load: $(uptime | sed 's/.*load average: //')"
  for fs in $folders; do
    for name in $collections; do
      t=$(base_of "$fs")/template-$name
      run=$(base_of "$fs")/run
      for way in $jobs default; do
        for b in "${!binaries[@]}"; do
          rm -rf "$run" && cp -a "$t" "$run"
          options=(--jobs "$way")
          [ "$way" = default ] && options=()
          start=$(now)
          (cd "$run" && "${binaries[$b]}" "${options[@]}" </dev/null >/dev/null 2>&1)
          end=$(now)
          echo "$fs $name $b $way $round $(((end - start) / 1000))" >>"$out"
        done
      done
    done
  done
done
echo "load at the end: $(uptime | sed 's/.*load average: //')"
rm -rf "$run"

# Medians of the seconds; the default's speed over the fastest explicit way's
# (ratio of the medians, that way in brackets) and over --jobs 1 (median of
# the rounds' ratios).
printf '%-5s %-8s %3s' fs coll bin
for way in $jobs; do printf ' %8s' "-j$way"; done
printf ' %8s %10s %8s\n' default def/best def/-j1
awk -v jobs="$jobs" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { us[$1, $2, $3, $4, $5] = $6; key[$1 " " $2 " " $3] = 1; if ($5 > rounds) rounds = $5 }
  END {
    nj = split(jobs, J, " ")
    for (k in key) {
      split(k, p, " ")
      printf "%-5s %-8s %3s", p[1], p[2], p[3]
      for (j = 1; j <= nj + 1; j++) {
        w = j <= nj ? J[j] : "default"
        for (r = 1; r <= rounds; r++) a[r] = us[p[1], p[2], p[3], w, r] / 1e6
        m[w] = median(a, rounds)
        printf " %8.3f", m[w]
      }
      best = 0; bw = ""
      for (j = 1; j <= nj; j++) if (best == 0 || m[J[j]] < best) { best = m[J[j]]; bw = J[j] }
      for (r = 1; r <= rounds; r++) o[r] = us[p[1], p[2], p[3], 1, r] / us[p[1], p[2], p[3], "default", r]
      printf " %6.2f (%s) %8.2f\n", best / m["default"], bw, median(o, rounds)
    }
  }' "$out" | sort
cp "$out" "${RAW:-/tmp/jobs_compare.raw}"
rm -f "$out"
