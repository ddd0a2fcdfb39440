# SPDX-License-Identifier: GPL-2.0-or-later
# Verifies one golden recording and compares the report with the expected one; with TAMPER, first
# puts a check line that cannot hold before its end line, and expects status 3 naming that check.
#   cmake -DSLIVO=<program> -DRECORDING=<file.rec> -DEXPECTED=<file.verify> -DACTUAL=<out>
#         [-DTAMPER=ON] -P verify.cmake
set(recording ${RECORDING})
set(expected_status 0)
if(TAMPER)
  file(READ ${RECORDING} text)
  string(REGEX MATCH "\nend ([0-9]+)\n" end_line "${text}")
  if(NOT end_line)
    message(FATAL_ERROR "${RECORDING} has no end line to put a check before")
  endif()
  set(frame ${CMAKE_MATCH_1})
  string(REPLACE "${end_line}" "\ncheck ${frame} 0000000000000000${end_line}" text "${text}")
  set(recording ${ACTUAL}.rec)
  file(WRITE ${recording} "${text}")
  set(expected_status 3)
endif()
execute_process(COMMAND ${SLIVO} --verify ${recording}
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE ${ACTUAL} "${actual}")
if(NOT status EQUAL expected_status)
  message(FATAL_ERROR "slivo --verify exited with ${status}, not ${expected_status}: ${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "slivo --verify wrote to stderr: ${errors}")
endif()
if(TAMPER)
  if(NOT actual MATCHES "\ncheck at frame ${frame} did not hold\n$")
    message(FATAL_ERROR "the report does not name the check of frame ${frame}:\n${actual}")
  endif()
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the report differs from ${EXPECTED}; see: diff -u ${EXPECTED} ${ACTUAL}\n"
                      "(tests/golden/regenerate rewrites the expected reports for review)")
endif()
