# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one golden replay headless and compares its screen dump with the expected one.
#   cmake -DSLIVO=<program> -DRECORDING=<file.rec> -DEXPECTED=<file.dump> -DACTUAL=<out> -P compare.cmake
execute_process(COMMAND ${SLIVO} --play ${RECORDING} --headless
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE ${ACTUAL} "${actual}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "slivo exited with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the screen differs from ${EXPECTED}; see: diff -u ${EXPECTED} ${ACTUAL}\n"
                      "(tests/golden/regenerate rewrites the expected dumps for review)")
endif()
