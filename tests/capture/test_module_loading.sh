#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The program opens its capture module from beside itself, or installed from its private folder at
# the relative path the program was built with. From a folder without the module, or with one cut
# short or not a module at all, an export is refused in one line with status 2 and leaves nothing.
#   test_module_loading.sh PROGRAM MODULE RELATIVE_DIR RECORDING
program=$1
module=$2
relative=$3
recording=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# export FOLDER: a picture of the recording's last frame into FOLDER/out, from FOLDER's program.
export_from() {
  mkdir -p "$1/out"
  "$1/slivo" --play "$recording" --export "$1/out/shot.png" >"$work/out" 2>"$work/err"
}

mkdir -p "$work/beside"
cp "$program" "$module" "$work/beside/"
export_from "$work/beside" || fail "beside the program: status $?: $(cat "$work/err")"
[ -s "$work/beside/out/shot.png" ] || fail "beside the program: no picture"

mkdir -p "$work/moved/games/$relative"
cp "$program" "$work/moved/games/slivo"
cp "$module" "$work/moved/games/$relative/"
export_from "$work/moved/games" || fail "installed layout: status $?: $(cat "$work/err")"
[ -s "$work/moved/games/out/shot.png" ] || fail "installed layout: no picture"

for kind in missing cut garbage empty; do
  folder=$work/$kind
  mkdir -p "$folder"
  cp "$program" "$folder/slivo"
  case $kind in
    cut) head -c 5000 "$module" >"$folder/slivo_capture.so" ;;
    garbage) head -c 20000 /dev/urandom >"$folder/slivo_capture.so" ;;
    empty) : >"$folder/slivo_capture.so" ;;
  esac
  export_from "$folder"
  status=$?
  [ "$status" -eq 2 ] || fail "$kind module: status $status: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$kind module, not one line: $(cat "$work/err")"
  grep -q "^slivo: '.*shot.png': capture export is not available: .*slivo_capture.so" \
    "$work/err" || fail "$kind module: $(cat "$work/err")"
  [ -z "$(ls -A "$folder/out")" ] || fail "$kind module: left $(ls -A "$folder/out")"
done
echo ok
