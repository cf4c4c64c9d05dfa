#!/bin/sh
# The Debian package: cpack -G DEB builds it into a scratch folder, lintian
# finds in it neither an error, nor a warning, nor a missing hardening flag
# (skipped, with a note, without lintian), dpkg-deb -x unpacks it there, the
# unpacked program tells its version, the manual page, the bash completion and
# the documents are in their places, and the completion offers every option
# that --help names. Exits 77 (skipped) without cpack or dpkg-deb.
set -eu
cpack=$1
build=$2
hardened=${3:-1}  # 0: a build without hardening (the sanitizer builds)
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: dpkg-deb is not installed (Debian: dpkg)"
  exit 77
fi
if ! command -v "$cpack" >/dev/null 2>&1; then
  echo "skipped: cpack ($cpack) is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
set -- "$scratch"/package/*.deb
[ -f "$1" ] || { echo "FAIL: no .deb in $scratch/package"; exit 1; }
deb=$1
if command -v lintian >/dev/null 2>&1; then
  # Info tags (the program's own quoted texts read as misspellings) are shown
  # and pass; an error or a warning fails.
  status=0
  lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
  grep -v 'root privileges' "$scratch/lintian.log" || true
  [ "$status" = 0 ] || { echo "FAIL: lintian finds errors or warnings in $(basename "$deb")"; exit 1; }
  # lintian tells a program built without bindnow or fortified calls only as
  # info; the package promises both.
  if [ "$hardened" = 0 ]; then
    echo "note: this build is not hardened (a sanitizer build); its flags are not checked"
  elif grep -E 'hardening-no-' "$scratch/lintian.log"; then
    echo "FAIL: the packaged program lacks a hardening flag"
    exit 1
  fi
else
  echo "note: lintian is not installed (Debian: lintian); the package is not checked by it"
fi
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -f "$deb" Package Version
root=$scratch/root/usr
for file in bin/sudoku-batch share/man/man1/sudoku-batch.1.gz \
  share/bash-completion/completions/sudoku-batch share/doc/sudoku-batch/README.md \
  share/doc/sudoku-batch/copyright share/doc/sudoku-batch/changelog.gz; do
  [ -f "$root/$file" ] || { echo "FAIL: the package lacks /usr/$file"; exit 1; }
done
# The changelog's newest entry is the packaged version.
version=$(dpkg-deb -f "$deb" Version)
gzip -dc "$root/share/doc/sudoku-batch/changelog.gz" | head -n 1 | grep -qF "sudoku-batch ($version)" || {
  echo "FAIL: changelog.gz does not start with version $version"
  exit 1
}

version=$("$root/bin/sudoku-batch" --version)
echo "$version"
case $version in
  "sudoku-batch "[0-9]*) ;;
  *) echo "FAIL: the unpacked program says '$version'"; exit 1 ;;
esac

# Every option of the synopsis that --help starts with is offered, and a
# started option completes.
completion=$root/share/bash-completion/completions/sudoku-batch
options=$("$root/bin/sudoku-batch" --help | sed '/^$/q' | grep -oE -- '[[ ]--?[a-z]+' | tr -d '[ ' | sort -u)
[ -n "$options" ] || { echo "FAIL: --help names no option"; exit 1; }
for option in $options; do
  offered=$(bash -c '. "$1"; COMP_WORDS=(sudoku-batch "$2"); COMP_CWORD=1; _sudoku_batch;
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$option")
  echo "$offered" | grep -qx -- "$option" || {
    echo "FAIL: the completion does not offer $option"
    exit 1
  }
done
started=$(bash -c '. "$1"; COMP_WORDS=(sudoku-batch --ne); COMP_CWORD=1; _sudoku_batch;
  printf "%s\n" "${COMPREPLY[@]}"' completion "$completion")
[ "$started" = "--new" ] || { echo "FAIL: --ne completes to '$started'"; exit 1; }
echo "ok: $(echo "$options" | wc -l) options offered"
