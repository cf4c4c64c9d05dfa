#!/usr/bin/env bash
# Power cuts on real file systems. A small ext4 or XFS image on a loop device
# holds batches of a few hundred puzzles; each batch is cut at a random moment
# by the file system's shutdown ioctl (the journal dropped, the journal written
# out first, or another program's fsync just before the cut), then killed.
# The file system is unmounted, its journal replayed, checked, mounted again,
# and the batch resumed to its end: every file must then be what an
# uninterrupted batch of the same puzzles leaves, less the one puzzle the
# resume names as cut short. This holds whatever the moment of the cut, so
# the random moments make no verdict depend on timing.
#
#   real_fs_test.sh BINARY FS_SHUTDOWN DATA_DIR FS [CUTS]
#
# FS is ext4 or xfs; CUTS (default 6) go round the three kinds of cut.
# SUDOKU_TEST_SEED replays the moments of a run; SUDOKU_REAL_FS_PUZZLES sets
# the batch's size (default 400, from data/sudoku17.txt and data/top1465.txt,
# read in place). Exit status 0 when every cut passes, 1 when one fails, 77
# (skipped) with a note naming the reason when the machine cannot run it: not
# root, no loop device, no mkfs for FS, a mount refused.
set -uo pipefail

binary=$1 shutdown=$2 data=$3 fs=$4 cuts=${5:-6}
puzzles=${SUDOKU_REAL_FS_PUZZLES:-400}
seed=${SUDOKU_TEST_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

skip() {
  echo "SKIPPED: $fs power cuts: $*"
  exit 77
}

[ "$(id -u)" = 0 ] || skip "needs root (loop devices, mount)"
case $fs in
  ext4) mkfs=(mkfs.ext4 -q -F) fsck=(e2fsck -fn) ;;
  xfs) mkfs=(mkfs.xfs -q -f) fsck=(xfs_repair -n) ;;
  *) echo "unknown file system '$fs' (ext4 or xfs)" >&2; exit 2 ;;
esac
for tool in losetup mount umount "${mkfs[0]}" "${fsck[0]}" python3; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
for file in "$data/data/sudoku17.txt" "$data/data/top1465.txt" "$data/golden/compare.py"; do
  [ -r "$file" ] || skip "cannot read $file"
done

echo "$fs power cuts: $cuts cuts of batches of $puzzles puzzles; replay with SUDOKU_TEST_SEED=$seed"
RANDOM=$seed

work=$(mktemp -d "${TMPDIR:-/tmp}/sudoku-real-fs.XXXXXX") || exit 2
image=$work/$fs.img mnt=$work/mnt loop=
cleanup() {
  [ -n "${batch:-}" ] && kill -KILL "$batch" 2>/dev/null
  mountpoint -q "$mnt" && umount "$mnt"
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT
# A stop (a CTest timeout) still unmounts and detaches the image.
trap 'exit 2' TERM INT HUP
mkdir "$mnt"
# XFS wants 300 MB at least; the images are sparse.
truncate -s 512M "$image"
"${mkfs[@]}" "$image" >/dev/null 2>"$work/mkfs.err" || skip "${mkfs[0]} failed: $(head -1 "$work/mkfs.err")"
loop=$(losetup -f --show "$image" 2>"$work/losetup.err") || {
  loop=
  skip "no loop device: $(head -1 "$work/losetup.err")"
}
mount "$loop" "$mnt" 2>"$work/mount.err" || skip "cannot mount $fs: $(head -1 "$work/mount.err")"

# Easy puzzles (one report each, written fast) between hard ones, which take
# a job tens of milliseconds each: with one job the batch spans the
# once-a-second syncs of its folder, with several the writes come thick.
collection=$work/collection.txt
paste -d '\n' <(head -n $((puzzles / 2)) "$data/data/sudoku17.txt") \
  <(head -n $((puzzles / 2)) "$data/data/HardestDatabase110626.txt") | grep -v '^$' >"$collection"

# A batch folder on the file system, made by --new from the collection.
new_batch() {
  rm -rf "$1" && mkdir "$1" &&
    (cd "$1" && "$binary" --new - --name c <"$collection" >/dev/null 2>"$work/new.err") ||
    { echo "--new failed: $(cat "$work/new.err")"; exit 1; }
  sync -f "$1"
}

# The uninterrupted batch with one job and with the default, and how long
# each took: the cuts of a batch fall within that time (a cut after the end
# must find the finished batch whole as well).
jobs=("--jobs 1" "")
span=()
for i in 0 1; do
  j=${jobs[i]}
  new_batch "$mnt/reference"
  start=$(date +%s%N)
  (cd "$mnt/reference" && "$binary" $j </dev/null >/dev/null 2>"$work/reference.err") ||
    { echo "the uninterrupted batch failed: $(cat "$work/reference.err")"; exit 1; }
  span[i]=$((($(date +%s%N) - start) / 1000))
  if [ -d "$work/reference" ]; then
    python3 "$data/golden/compare.py" "$mnt/reference" "$work/reference" >/dev/null ||
      { echo "the uninterrupted batches of one job and of the default differ"; exit 1; }
  else
    cp -a "$mnt/reference" "$work/reference"
  fi
  rm -rf "$mnt/reference"
  echo "uninterrupted batch${j:+ with $j}: ${span[i]} us"
done

# Unmounts the shut-down file system, replays its journal with a mount, checks
# it and mounts it again. False, with a note, when the check finds it damaged.
# A busy mount is tried again for a while: the killed batch's last files may
# still be closing while a loaded machine gets to it.
unmount() {
  local tries
  for ((tries = 0; tries < 60; tries++)); do
    umount "$mnt" 2>"$work/mount.err" && return 0
    grep -q 'busy' "$work/mount.err" || return 1
    sleep 0.5
  done
  return 1
}

remount() {
  if ! { unmount && mount "$loop" "$mnt" 2>"$work/mount.err" && unmount; }; then
    echo "    cannot unmount and mount $fs again: $(head -1 "$work/mount.err")"
    return 1
  fi
  if ! "${fsck[@]}" "$loop" >"$work/fsck.out" 2>&1; then
    echo "    ${fsck[0]} found the file system damaged:"
    head -5 "$work/fsck.out" | sed 's/^/      /'
    mount "$loop" "$mnt"
    return 1
  fi
  mount "$loop" "$mnt"
}

# The records (puzzle lines) of a result file, one a line.
records() { [ -f "$1" ] && awk 'NR > 3 && NR % 2 == 0' "$1" | tr -d '\r'; }

kinds=(nolog log fsync)
declare -A cut_count fail_count lost_total empty_total control_lost
failed=0
for ((k = 0; k < cuts; k++)); do
  kind=${kinds[k % 3]} j=${jobs[k % 2]}
  folder=$mnt/b$k
  new_batch "$folder"
  delay=$(((RANDOM << 15 | RANDOM) % (span[k % 2] + 1)))
  (cd "$folder" && exec "$binary" $j </dev/null >/dev/null 2>"$work/cut.err") &
  batch=$!
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  case $kind in
    nolog) "$shutdown" "$mnt" nolog ;;
    log) "$shutdown" "$mnt" log ;;
    fsync) "$shutdown" "$mnt" nolog "$mnt/neighbour.log" ;;
  esac || { echo "cut $k: the shutdown failed"; exit 1; }
  kill -KILL "$batch" 2>/dev/null
  wait "$batch" 2>/dev/null
  batch=
  cut_count[$kind]=$((${cut_count[$kind]:-0} + 1))

  faults=()
  remount || faults+=("the file system did not come back clean")
  mountpoint -q "$mnt" || { echo "cut $k: cannot mount $fs again"; exit 1; }
  # A control file the cut left unreadable (empty, NUL bytes, cut short): the
  # start must restore it; counted, and named when the resume fails.
  control_left=
  control=$folder/contsusc.txt
  if [ ! -f "$control" ] || [ "$(grep -ac $'\r$' "$control")" != 10 ] ||
    [ "$(tr -d '\000' <"$control" | wc -c)" != "$(wc -c <"$control")" ]; then
    control_left="the control file was left as $(stat -c %s "$folder/contsusc.txt" 2>/dev/null || echo no) bytes"
    control_lost[$kind]=$((${control_lost[$kind]:-0} + 1))
  fi

  (cd "$folder" && "$binary" $j </dev/null >/dev/null 2>"$work/resume.err")
  status=$?
  [ $status = 0 ] ||
    faults+=("resume ended with status $status: $(grep -m1 'sudoku-batch:' "$work/resume.err")${control_left:+ ($control_left)}")

  # The expected files: the uninterrupted batch's less the puzzle named as
  # cut short, whose report may be anything or missing.
  rm -rf "$work/expected" "$work/actual"
  cp -a "$work/reference" "$work/expected"
  cp -a "$folder" "$work/actual"
  named=$(sed -n 's/.*the last run was stopped during puzzle \([0-9]*\) of .*/\1/p' "$work/resume.err" | head -1)
  if [ -n "$named" ]; then
    awk -v skip="$named" 'NR <= 3 || int((NR - 4) / 2) + 1 != skip' "$work/reference/solc.txt" \
      >"$work/expected/solc.txt"
    rm -f "$work/expected/"{,n,k,s,kn,nk}"c$named.txt" "$work/actual/"{,n,k,s,kn,nk}"c$named.txt"
  fi
  empty=0
  for report in "$work/actual/"*c[0-9]*.txt; do
    [ -f "$report" ] && [ ! -s "$report" ] && empty=$((empty + 1))
  done
  [ $empty != 0 ] && faults+=("$empty empty reports") && empty_total[$kind]=$((${empty_total[$kind]:-0} + empty))
  lost=$(comm -23 <(records "$work/expected/solc.txt" | sort) <(records "$work/actual/solc.txt" | sort) | wc -l)
  [ "$lost" != 0 ] && faults+=("$lost records lost") && lost_total[$kind]=$((${lost_total[$kind]:-0} + lost))
  if ! python3 "$data/golden/compare.py" "$work/actual" "$work/expected" >"$work/compare.out" 2>&1; then
    faults+=("files differ from the uninterrupted batch's: $(grep -c '^' "$work/compare.out") lines of differences")
  fi

  where="cut $k ($kind${j:+, $j}) at ${delay} us${named:+, puzzle $named named as cut short}"
  if [ ${#faults[@]} = 0 ]; then
    echo "$where: the files are the uninterrupted batch's"
  else
    failed=$((failed + 1))
    fail_count[$kind]=$((${fail_count[$kind]:-0} + 1))
    printf '%s: FAULT: %s' "$where" "${faults[0]}"
    printf ' / %s' "${faults[@]:1}"
    echo
    head -6 "$work/compare.out" | sed 's/^/    /'
    echo "    what the resume said:"
    grep -v '^  this run:\|^  reports:' "$work/resume.err" | head -6 | cut -c1-300 | sed 's/^/      /'
  fi
  rm -rf "$folder"
done

echo "$fs summary (seed $seed, $puzzles puzzles a batch):"
for kind in "${kinds[@]}"; do
  [ -n "${cut_count[$kind]:-}" ] || continue
  echo "  $kind: ${cut_count[$kind]} cuts, ${fail_count[$kind]:-0} with faults;" \
    "${lost_total[$kind]:-0} records lost, ${empty_total[$kind]:-0} empty reports," \
    "${control_lost[$kind]:-0} control files left unreadable by the cut"
done
[ $failed = 0 ] && exit 0
exit 1
