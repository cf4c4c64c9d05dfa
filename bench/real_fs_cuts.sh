#!/usr/bin/env bash
# The full count of power cuts on real file systems (root, loop devices,
# mkfs.ext4, mkfs.xfs): 100 cuts on ext4 and 50 on XFS, each kind of cut
# (journal dropped, journal written first, another program's fsync just
# before) a third of them, half with one job and half with the default. CI
# runs a few of each (RealFileSystem.PowerCutsOn_*).
#
#   bench/real_fs_cuts.sh [BUILD_DIR] [EXT4_CUTS] [XFS_CUTS]
#
# SUDOKU_TEST_SEED replays a run; every cut's line and the summary of each
# file system are printed. Faults fail the count (exit 1).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
data=$(cd "$root/../shared" && pwd)
status=0
for run in "ext4 ${2:-100}" "xfs ${3:-50}"; do
  set -- $run
  bash "$root/tests/real_fs_test.sh" "$build/app/sudoku-batch" \
    "$build/tests/fs_shutdown" "$data" "$1" "$2"
  code=$?
  [ $code = 0 ] || status=1
done
exit $status
