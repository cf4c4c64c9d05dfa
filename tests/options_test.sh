#!/usr/bin/env bash
# --help, the bash completion and the manual page's OPTIONS name the options
# of the program's table, and no other: every option of the table is named by
# each of them, with the argument the table gives it, and none names one the
# table lacks. After an option that takes an argument the completion offers no
# option (it completes the argument), and after one whose argument may be left
# out it still offers them.
set -euo pipefail
binary=$(realpath "$1")
table_binary=$(realpath "$2")
source_page=$(realpath "$3")
completion=$(realpath "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" # an empty folder: file completion offers nothing

# The table, a line an option: name, alias or -, argument ("N DIR").
"$table_binary" >table.txt
[ -s table.txt ] || { echo "FAIL: the table of options is empty"; exit 1; }
while read -r name alias argument; do
  echo "$name"
  [ "$alias" = - ] || echo "$alias"
done <table.txt | sort -u >options.txt

# Options are words that start with - or -- and a letter, after a blank, a
# bracket, a parenthesis or a bar.
options_in() { grep -oE -- '(^|[][ (|,])--?[a-z][a-z0-9-]*' | sed 's/^[][ (|,]//' | sort -u; }

# The terms of the page's OPTIONS, one a line as text: "--jobs N, -j N".
awk '/^# /{ inside = ($0 == "# OPTIONS") } inside && /^\*-/' "$source_page" |
  sed -E -e 's/\*//g' -e 's/(^|[^A-Za-z0-9])_/\1/g' -e 's/_([^A-Za-z0-9]|$)/\1/g' -e 's/\\//g' >terms.txt
[ -s terms.txt ] || { echo "FAIL: the page has no OPTIONS terms"; exit 1; }
options_in <terms.txt >page.txt

# --help, less the options of other programs in its examples (which may run on
# to the next line): from such a program's name followed by an option to the
# next bar, semicolon, parenthesis or full stop.
"$binary" --help >help-text.txt
tr '\n' ' ' <help-text.txt |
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
  missing=$(comm -23 options.txt "$file" | tr '\n' ' ')
  extra=$(comm -13 options.txt "$file" | tr '\n' ' ')
  [ -z "$missing" ] || { echo "FAIL: $what lacks the table's $missing"; failed=1; }
  [ -z "$extra" ] || { echo "FAIL: $what names $extra, which the table lacks"; failed=1; }
}
compare "--help" help.txt
compare "the manual page's OPTIONS" page.txt
compare "the completion" offered.txt

# Each option with the table's argument: in the page's terms, as --help writes
# it, and completed as it takes it.
help_line=$(tr '\n' ' ' <help-text.txt | tr -s ' ')
while read -r name alias argument; do
  for option in $name $([ "$alias" = - ] || echo "$alias"); do
    written=$(echo "$option${argument:+ $argument}")
    if ! tr ',' '\n' <terms.txt | sed 's/^ *//; s/ *$//' | grep -qxF -- "$written"; then
      echo "FAIL: the page's OPTIONS do not write '$written'"
      failed=1
    fi
    case "$help_line" in
      *"$written"*) ;;
      *) echo "FAIL: --help does not write '$written'"; failed=1 ;;
    esac
    after=$(complete_words "$option" "" | grep -cE '^-' || true)
    dashed=$(complete_words "$option" "-" | grep -cE '^-' || true)
    case $argument in
      "") ;;
      "["*)
        [ "$dashed" -gt 0 ] || { echo "FAIL: after $option (its $argument may be left out), '-' completes to no option"; failed=1; }
        ;;
      *)
        [ "$after" = 0 ] || { echo "FAIL: after $option, which takes $argument, the completion offers options"; failed=1; }
        ;;
    esac
  done
done <table.txt
[ "$failed" = 0 ] || exit 1
echo "ok: $(wc -l <options.txt) options agree: $(tr '\n' ' ' <options.txt)"
