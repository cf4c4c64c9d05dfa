#!/bin/sh
# Writes the manual page, app/sudoku-batch.1, from its one source,
# app/sudoku-batch.1.scd, with scdoc (Debian: scdoc), dated by the newest
# entry of package/changelog so that the same source always gives the same
# page. The page is kept in the repository, so that building and packaging
# need no scdoc; the test Manual.IsWrittenFromItsSource fails when it was
# not written again after a change of its source:
#   app/make_manual.sh >app/sudoku-batch.1
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v scdoc >/dev/null 2>&1; then
  echo "make_manual.sh: scdoc is not installed (Debian: scdoc)" >&2
  exit 77
fi
stamp=$(sed -n 's/^ -- .*>  //p' "$root/package/changelog" | head -n 1)
SOURCE_DATE_EPOCH=$(date -u -d "$stamp" +%s)
export SOURCE_DATE_EPOCH
scdoc <"$root/app/sudoku-batch.1.scd"
