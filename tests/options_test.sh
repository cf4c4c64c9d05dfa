#!/usr/bin/env bash
# --help, the bash completion and the manual page's OPTIONS name the same
# options: every option of the page is named by --help and offered by the
# completion, and neither names one the page lacks. After an option that
# takes an argument the completion offers no option (it completes the
# argument), and after one whose argument may be left out it still offers them.
set -euo pipefail
binary=$(realpath "$1")
page=$(realpath "$2")
completion=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" # an empty folder: file completion offers nothing

# The tags of the OPTIONS section, one a line, as text: "--jobs N, -j N".
awk '/^\.SH /{ inside = ($2 == "OPTIONS") } inside && tagged { print } { tagged = /^\.TP( |$)/ }' "$page" |
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/"//g' -e 's/^\.[A-Z]* *//' >tags.txt
[ -s tags.txt ] || { echo "FAIL: the page has no OPTIONS tags"; exit 1; }

# Options are words that start with - or -- and a letter, after a blank, a
# bracket, a parenthesis or a bar.
options_in() { grep -oE -- '(^|[][ (|,])--?[a-z][a-z0-9-]*' | sed 's/^[][ (|,]//' | sort -u; }
options_in <tags.txt >page.txt

# --help, less the options of other programs in its examples (which may run on
# to the next line): from such a program's name followed by an option to the
# next bar, semicolon, parenthesis or full stop.
"$binary" --help | tr '\n' ' ' |
  sed -E 's/(^|[ |(])(qqwing|zcat|xzcat|bzcat|zstdcat|grep|sed|tr|awk|head|tail|parallel|xargs|ssh|srun|sbatch)( +-[^|;).]*)/\1\2/g' |
  options_in >help.txt

complete_words() {
  bash -c '. "$1"; shift; COMP_WORDS=(sudoku-batch "$@"); COMP_CWORD=$#; _sudoku_batch
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
}
complete_words "" | grep -E '^-' | sort -u >offered.txt

failed=0
compare() {
  local what=$1 file=$2 missing extra
  missing=$(comm -23 page.txt "$file" | tr '\n' ' ')
  extra=$(comm -13 page.txt "$file" | tr '\n' ' ')
  [ -z "$missing" ] || { echo "FAIL: $what lacks the page's $missing"; failed=1; }
  [ -z "$extra" ] || { echo "FAIL: $what names $extra, which the page's OPTIONS lack"; failed=1; }
}
compare "--help" help.txt
compare "the completion" offered.txt

# Each tag's alternatives, "-j N": the option, and its argument when it has one.
tr ',' '\n' <tags.txt | while read -r option argument; do
  case $option in -*) ;; *) continue ;; esac
  after=$(complete_words "$option" "" | grep -cE '^-' || true)
  dashed=$(complete_words "$option" "-" | grep -cE '^-' || true)
  case $argument in
    "") ;;
    "["*)
      [ "$dashed" -gt 0 ] || { echo "FAIL: after $option (its $argument may be left out), '-' completes to no option"; exit 1; }
      ;;
    *)
      [ "$after" = 0 ] || { echo "FAIL: after $option, which takes $argument, the completion offers options"; exit 1; }
      ;;
  esac
done || failed=1
[ "$failed" = 0 ] || exit 1
echo "ok: $(wc -l <page.txt) options agree: $(tr '\n' ' ' <page.txt)"
