# SPDX-License-Identifier: GPL-2.0-or-later
# Where an installation puts things (GNUInstallDirs, plus the program's own folders), and the path
# from the program to its modules, which the loader is given so that a moved tree still works.
include(GNUInstallDirs)

# Debian's layout for games; "bin" for the usual one.
set(SLIVO_INSTALL_GAMESDIR "games" CACHE STRING
    "Where the program is installed, relative to the prefix (or absolute)")
set(SLIVO_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/slivo" CACHE STRING
    "The program's private folder for its modules, relative to the prefix (or absolute)")

foreach(dir GAMESDIR MODULEDIR)
  if(IS_ABSOLUTE "${SLIVO_INSTALL_${dir}}")
    set(SLIVO_INSTALL_FULL_${dir} "${SLIVO_INSTALL_${dir}}")
  else()
    set(SLIVO_INSTALL_FULL_${dir} "${CMAKE_INSTALL_PREFIX}/${SLIVO_INSTALL_${dir}}")
  endif()
endforeach()

# Relative, so that it holds under whatever prefix the tree is installed or moved to, as long as
# both folders are given relative to the prefix.
file(RELATIVE_PATH SLIVO_MODULE_RELATIVE_DIR "${SLIVO_INSTALL_FULL_GAMESDIR}"
     "${SLIVO_INSTALL_FULL_MODULEDIR}")
if(SLIVO_MODULE_RELATIVE_DIR STREQUAL "")
  set(SLIVO_MODULE_RELATIVE_DIR ".")
endif()

# The sizes of the hicolor icons the build draws (data/CMakeLists.txt) and installs.
set(SLIVO_ICON_SIZES 16 22 24 32 48 64 128 256)
