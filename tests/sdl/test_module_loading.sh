#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The program opens its SDL module from beside itself: with the module there, --window gets as far
# as the module's own check for a window system; from a folder without the module, it says in one
# line that the window frontend is not available. Installed, the module is in its private folder
# at the relative path the program was built with, and is found there wherever the tree is. A tree
# moved under a folder whose name holds an escape sequence names it quoted, never raw; a module cut
# short is refused in one line, as a file that is no module at all.
#   test_module_loading.sh PROGRAM MODULE RELATIVE_DIR
program=$1
module=$2
relative=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY "$program" --window >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "with the module: status $status"
grep -q "^slivo: no window system" "$work/err" || fail "with the module: $(cat "$work/err")"

cp "$program" "$work/slivo"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/slivo" --window >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "without the module: status $status"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "without the module, not one line: $(cat "$work/err")"
grep -q "^slivo: the window frontend is not available: .*slivo_sdl.so" "$work/err" ||
  fail "without the module: $(cat "$work/err")"
mkdir -p "$work/moved/games" "$work/moved/games/$relative"
cp "$program" "$work/moved/games/slivo"
cp "$module" "$work/moved/games/$relative/"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/moved/games/slivo" --window >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "installed layout: status $status"
grep -q "^slivo: no window system" "$work/err" || fail "installed layout: $(cat "$work/err")"

escape=$(printf '\033]0;owned\007')
mkdir -p "$work/$escape/games"
cp "$program" "$work/$escape/games/slivo"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/$escape/games/slivo" --window >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "escape in the path: status $status"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "escape in the path, not one line: $(cat "$work/err")"
if tr -d '\n' <"$work/err" | LC_ALL=C grep -q '[^ -~]'; then
  fail "escape in the path, raw bytes: $(od -c "$work/err")"
fi
grep -q '\\x1B\]0;owned\\x07' "$work/err" || fail "escape in the path: $(cat "$work/err")"

for kind in cut garbage empty; do
  rm -rf "$work/bad"
  mkdir "$work/bad"
  cp "$program" "$work/bad/slivo"
  case $kind in
    cut) head -c 5000 "$module" >"$work/bad/slivo_sdl.so" ;;
    garbage) head -c 20000 /dev/urandom >"$work/bad/slivo_sdl.so" ;;
    empty) : >"$work/bad/slivo_sdl.so" ;;
  esac
  env -u DISPLAY -u WAYLAND_DISPLAY "$work/bad/slivo" --window >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "$kind module: status $status: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$kind module, not one line: $(cat "$work/err")"
  grep -q "^slivo: the window frontend is not available: '.*slivo_sdl.so'" "$work/err" ||
    fail "$kind module: $(cat "$work/err")"
done
echo ok
