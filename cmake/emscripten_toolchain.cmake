# SPDX-License-Identifier: GPL-2.0-or-later
# The browser build's toolchain (the `web` preset; platform/web/build.sh runs that preset):
# emscripten's own CMake toolchain, from wherever emscripten is installed, so that no wrapper
# script is needed to configure. SLIVO_EMSCRIPTEN_ROOT names the installation's folder (the one
# with emcc and cmake/Modules/); by default, that of the emcc on PATH, its links followed.
if(NOT SLIVO_EMSCRIPTEN_ROOT)
  find_program(slivo_emcc emcc NO_CACHE)
  if(NOT slivo_emcc)
    message(FATAL_ERROR "The browser build needs emscripten (apt-get install emscripten), or "
                        "SLIVO_EMSCRIPTEN_ROOT set to where it is installed")
  endif()
  file(REAL_PATH ${slivo_emcc} slivo_emcc)
  get_filename_component(SLIVO_EMSCRIPTEN_ROOT ${slivo_emcc} DIRECTORY)
  set(SLIVO_EMSCRIPTEN_ROOT ${SLIVO_EMSCRIPTEN_ROOT} CACHE PATH "Where emscripten is installed")
endif()
# The configure's own test builds read this file again, and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SLIVO_EMSCRIPTEN_ROOT)
include(${SLIVO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten runs its JavaScript tools (at every link) with the node on PATH; a node that
# is not Debian's does not look for their modules (acorn) where Debian installs them.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER
      ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs)
endif()
