#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The program and its SDL module share no code through the dynamic linker: the module exports its
# entry point alone and needs nothing of ours from the program, and the program exports nothing of
# ours, so that their two copies of the console and platform code can never be mixed up.
#   test_module_symbols.sh PROGRAM MODULE ENTRY
program=$1
module=$2
entry=$3
fail() { echo "FAIL: $*"; exit 1; }
command -v nm >/dev/null || { echo "skipped: nm is not installed (apt-get install binutils)"; exit 77; }
# Our namespaces, mangled.
ours='_ZN[0-9]*\(K\)\{0,1\}\(3app\|4game\|7console\|8platform\)'

exported=$(nm -D --defined-only "$module" | awk '{print $3}' | grep -v '^_init$\|^_fini$')
[ "$exported" = "$entry" ] || fail "the module exports more than $entry: $exported"
needed=$(nm -uD "$module" | grep "$ours")
[ -z "$needed" ] || fail "the module needs from the program: $needed"
offered=$(nm -D --defined-only "$program" | grep "$ours")
[ -z "$offered" ] || fail "the program exports: $offered"
echo ok
