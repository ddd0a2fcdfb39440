#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The program compiled to WebAssembly and run in node replays every golden recording to the same
# screen dump as the native build.
#   tests/web/golden_in_node.sh EMSCRIPTEN_BUILD_DIR GOLDEN_DIR
set -euo pipefail
build=$1
golden=$2
# The page's build configured, so a program for node that does not build is a fault, not a skip.
if ! cmake --build "$build" --target slivo_node -j "$(nproc)" >"$build/slivo_node.log" 2>&1; then
  echo "the program does not build for node; see $build/slivo_node.log"
  grep -m3 'error:' "$build/slivo_node.log" || true
  exit 1
fi
failed=0
for recording in "$golden"/*.rec; do
  name=$(basename "$recording" .rec)
  actual=$build/node/$name.dump
  status=0
  node "$build/node/slivo.js" --play "$recording" --headless >"$actual" 2>"$actual.err" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$name: exited with $status ($(head -c 200 "$actual.err"))"
    failed=1
  elif ! cmp -s "$actual" "$golden/$name.dump"; then
    echo "$name: the screen differs; see: diff -u $golden/$name.dump $actual"
    failed=1
  fi
done
exit $failed
