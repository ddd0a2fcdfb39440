# SPDX-License-Identifier: GPL-2.0-or-later
# Included by an emscripten configure (CMAKE_PROJECT_INCLUDE, see build.sh): adds the browser
# frontend's targets once the top-level CMakeLists.txt has defined the layers, unless
# platform/CMakeLists.txt has added platform/web already.
function(slivo_add_web_frontend)
  if(NOT TARGET slivo_web)
    include(${CMAKE_SOURCE_DIR}/platform/web/web_targets.cmake)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL slivo_add_web_frontend)
