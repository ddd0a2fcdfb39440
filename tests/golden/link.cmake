# SPDX-License-Identifier: GPL-2.0-or-later
# A golden recording through its link: --link prints one line, the page's address and #r=, and
# --play of that link headless gives the expected dump, as the file does.
#   cmake -DSLIVO=<program> -DRECORDING=<file.rec> -DEXPECTED=<file.dump> -DACTUAL=<out> -P link.cmake
set(page "https://example.org/play/")
execute_process(COMMAND ${SLIVO} --link ${RECORDING} --page ${page}
                OUTPUT_VARIABLE link ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "slivo --link exited with ${status}: ${errors}")
endif()
if(NOT link MATCHES "^https://example\\.org/play/#r=[A-Za-z0-9_-]+\n$")
  message(FATAL_ERROR "not one line of a link: ${link}")
endif()
string(STRIP "${link}" link)
execute_process(COMMAND ${SLIVO} --play ${link} --headless
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE ${ACTUAL} "${actual}")
execute_process(COMMAND ${SLIVO} --play ${RECORDING} --headless
                OUTPUT_VARIABLE ignored ERROR_VARIABLE fileErrors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL fileErrors)
  message(FATAL_ERROR "slivo --play LINK exited with ${status}: ${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the link's screen differs from ${EXPECTED}; see: diff -u ${EXPECTED} ${ACTUAL}")
endif()
