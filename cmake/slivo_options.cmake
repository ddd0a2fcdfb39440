# SPDX-License-Identifier: GPL-2.0-or-later
# Warnings and sanitizers shared by every target of the project, and the configure's checks and
# summary of what is built in.

if(SLIVO_SANITIZE)
  add_compile_options(-fsanitize=${SLIVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SLIVO_SANITIZE})
endif()

# The source files' names the program carries (the error reports' callers) are relative to the
# project, so that the program and the page hold nothing of the folder they were built in and come
# out the same from any folder.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

function(slivo_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(SLIVO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A module the program opens with dlopen (the SDL, capture and video modules), made of `ARGN`:
# whole in itself, its one exported symbol the one the version script `symbols` names, everything
# else hidden so that its copies of our code and the program's never meet, every symbol resolved at
# link time. The console it may link is built position-independent for it.
function(slivo_add_module target symbols)
  set_target_properties(slivo_console PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(${target} MODULE ${ARGN})
  target_link_options(${target} PRIVATE LINKER:--version-script=${symbols} LINKER:-z,defs)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${symbols})
  set_target_properties(${target} PROPERTIES PREFIX "" POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  slivo_set_options(${target})
endfunction()

# Stops the configure when `option` is on but `found` is false, naming what to install.
function(slivo_require option found what package)
  if(${option} AND NOT ${found})
    if(NOT DEFINED CACHE{${option}})  # not an option: something every build of its kind needs
      message(FATAL_ERROR "${what} cannot be found: install it (apt-get install ${package})")
    endif()
    message(FATAL_ERROR "${option} is on, but ${what} cannot be found: install it "
                        "(apt-get install ${package}) or configure with -D${option}=OFF")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/slivo_frontends.cmake)

function(slivo_feature_summary)
  message(STATUS "Slivo ${PROJECT_VERSION}:")
  get_property(frontends GLOBAL PROPERTY SLIVO_FRONTENDS)
  list(JOIN frontends ", " frontends)
  message(STATUS "  frontends: ${frontends}")
  foreach(feature SLIVO_WITH_TERMINAL SLIVO_WITH_SDL SLIVO_WITH_VIDEO SLIVO_WITH_ALSA
                  SLIVO_WITH_JOYSTICK SLIVO_WITH_GIF SLIVO_WITH_SNDFILE SLIVO_WITH_JSON
                  SLIVO_BUILD_TESTS SLIVO_BUILD_BENCH)
    message(STATUS "  ${feature}: ${${feature}}")
  endforeach()
  if(slivo_tests_missing)
    message(STATUS "  (tests off: ${slivo_tests_missing})")
  endif()
endfunction()
