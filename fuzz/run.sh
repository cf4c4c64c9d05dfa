#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz, replays every kept regression
# input, then fuzzes each target for the given number of seconds (default 600),
# all targets at once. Fails when a regression input or a fuzz run fails; new
# crashing inputs are left in build-fuzz/artifacts/<target>/.
#
#   fuzz/run.sh [seconds] [target...]     targets: read_field parse_load preprocess solve
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read_field parse_load preprocess solve)
build='build-fuzz'
data=${SUDOKU_DATA_DIR:-$(pwd)/../shared}/data

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSUDOKU_FUZZ=ON -DSUDOKU_SANITIZE=ON -DSUDOKU_TESTS=OFF -DSUDOKU_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Seeds, made once from the public collections beside the project (outside the
# source tree): puzzle lines, free-layout grids and pieces of whole files.
seed() {
  local target=$1 dir=$build/seeds/$1
  [ -d "$dir" ] && return
  mkdir -p "$dir"
  [ -d "$data" ] || return 0
  case $target in
    solve)
      head -n 10 "$data/top95.txt" | split -l 1 - "$dir/top95-"
      head -n 10 "$data/sudoku17.txt" | split -l 1 - "$dir/s17-"
      head -n 5 "$data/easy50_oneline.txt" | split -l 1 - "$dir/easy-" ;;
    parse_load)
      head -n 20 "$data/top95.txt" | split -l 1 - "$dir/top95-"
      head -n 50 "$data/p096_sudoku.txt" | split -l 10 - "$dir/grid-"
      head -n 40 "$data/easy50.txt" | split -l 10 - "$dir/easy50-" ;;
    preprocess | read_field)
      for file in top95.txt p096_sudoku.txt easy50.txt puzzles_5000.csv hardest.txt; do
        head -c 3000 "$data/$file" >"$dir/$file"
      done ;;
  esac
}

# A long run grows the corpus kept in build-fuzz/corpus. A short smoke starts
# from the seeds alone: rereading a grown corpus of slow grids would take
# longer than the smoke itself.
smoke=0
[ "$seconds" -lt 120 ] && smoke=1

status=0
for target in "${targets[@]}"; do
  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression input(s)"
    "$build/fuzz/${target}_fuzz" -timeout=60 "${regressions[@]}" >"$build/$target-regressions.log" 2>&1 ||
      { echo "FAILED: $target regression (see $build/$target-regressions.log)"; status=1; }
  fi
done

pids=()
for target in "${targets[@]}"; do
  seed "$target"
  mkdir -p "$build/artifacts/$target"
  corpus=$build/corpus/$target
  [ $smoke = 1 ] && corpus=$build/smoke-corpus/$target && rm -rf "$corpus"
  mkdir -p "$corpus"
  extra=()
  # The collection targets see lines longer than the reader's buffer now and
  # then. The crusher makes some grids take seconds: a long solve run uses
  # several processes.
  case $target in
    read_field | preprocess) extra=(-max_len=70000) ;;
    solve) [ $smoke = 0 ] && extra=(-fork="${SOLVE_JOBS:-4}" -ignore_crashes=0) ;;
  esac
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 "${extra[@]}" -artifact_prefix="$build/artifacts/$target/" \
    "$corpus" "$build/seeds/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
for k in "${!targets[@]}"; do
  if wait "${pids[$k]}"; then
    # The inputs run: the final stats, or the last status line of a fork run.
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/${targets[$k]}.log" | grep -o '[0-9]*$' ||
      grep -o '^#[0-9]*' "$build/${targets[$k]}.log" | tail -n 1 | tr -d '#' || true)
    echo "== ${targets[$k]}: ${seconds}s, ${runs:-?} inputs, no failure"
  else
    echo "FAILED: ${targets[$k]} (see $build/${targets[$k]}.log, inputs in $build/artifacts/${targets[$k]}/)"
    tail -n 40 "$build/${targets[$k]}.log"
    status=1
  fi
done
exit $status
