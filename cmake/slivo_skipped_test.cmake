# SPDX-License-Identifier: GPL-2.0-or-later
# Tests whose optional tool is missing from this machine: registered all the same, so that CTest
# lists them as skipped with the reason, rather than failing or leaving them out unseen.

# A test `name` that only says why it is skipped (exit status 77, CTest's skip).
function(slivo_add_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $1\"; exit 77" sh "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
