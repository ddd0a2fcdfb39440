# SPDX-License-Identifier: GPL-2.0-or-later
# The frontends as the build knows them: platform/CMakeLists.txt names each one's folder and the
# option that builds it; the program, the tests and the configure summary take the list from here.
#
# A frontend's folder platform/NAME defines slivo_NAME_frontend, the library with its factory
# (platform/NAME/NAME_factory.h) that the program links; its tests, if any, are in tests/NAME.

# Adds platform/NAME when `option` (if given) is on, and notes that this build has it.
function(slivo_add_frontend name)
  set_property(GLOBAL APPEND PROPERTY SLIVO_FRONTENDS_KNOWN ${name})
  if(ARGC GREATER 1 AND NOT ${ARGV1})
    return()
  endif()
  add_subdirectory(${name})
  set_property(GLOBAL APPEND PROPERTY SLIVO_FRONTENDS ${name})
endfunction()

# `target` gets every frontend of this build: its factory linked, SLIVO_HAVE_FRONTEND_NAME defined
# for the program's table of frontends.
function(slivo_link_frontends target)
  get_property(frontends GLOBAL PROPERTY SLIVO_FRONTENDS)
  foreach(name ${frontends})
    string(TOUPPER ${name} upper)
    target_link_libraries(${target} PRIVATE slivo_${name}_frontend)
    target_compile_definitions(${target} PRIVATE SLIVO_HAVE_FRONTEND_${upper})
  endforeach()
endfunction()

# Adds tests/NAME of every frontend of this build that has tests.
function(slivo_add_frontend_tests)
  get_property(frontends GLOBAL PROPERTY SLIVO_FRONTENDS)
  foreach(name ${frontends})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
      add_subdirectory(${name})
    endif()
  endforeach()
endfunction()
