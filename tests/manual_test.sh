#!/bin/sh
# The manual page renders cleanly: groff (and man, where installed) give no
# warning, and no sentence runs into the next word, as words do when a
# markup's end is lost. Exits 77 (skipped) without groff.
set -eu
page=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff is not installed (Debian: groff-base)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

groff -ww -man -Tutf8 -z "$page" 2>"$scratch/groff.log" || true
if [ -s "$scratch/groff.log" ]; then
  echo "FAIL: groff -ww -man warns:"
  cat "$scratch/groff.log"
  failed=1
fi
if command -v man >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
    >/dev/null 2>"$scratch/man.log" || true
  if [ -s "$scratch/man.log" ]; then
    echo "FAIL: man --warnings -l warns:"
    cat "$scratch/man.log"
    failed=1
  fi
else
  echo "note: man is not installed (Debian: man-db); rendered with groff alone"
fi

# Rendered text: a letter or closing parenthesis, a full stop, colon or
# semicolon, and a capitalised word with no blank between them.
LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null >"$scratch/page.txt"
[ -s "$scratch/page.txt" ] || { echo "FAIL: the page renders empty"; exit 1; }
if grep -nE '[a-z)][.;:][A-Z][a-z]' "$scratch/page.txt" >"$scratch/joined.txt"; then
  echo "FAIL: sentences run into the next word:"
  cat "$scratch/joined.txt"
  failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "ok: $(wc -l <"$scratch/page.txt") lines rendered without warnings"
