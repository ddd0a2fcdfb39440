# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where (folders from cmake/install_dirs.cmake): the program, its SDL,
# capture and video modules in a private folder the program finds relative to itself, the manual
# page, the desktop entries, the icons, the AppStream metainfo, the MIME type of recordings, the
# bash completion, and the documentation.
# Targets a build leaves out (no SDL, no video, no terminal) are skipped.

# What `cmake --install` takes from the build, in one target, so that a build of just that one
# (scripts/play builds it) leaves nothing the install looks for missing.
add_custom_target(slivo_install_parts)
foreach(part slivo slivo_sdl slivo_capture slivo_video slivo_icons)
  if(TARGET ${part})
    add_dependencies(slivo_install_parts ${part})
  endif()
endforeach()

if(TARGET slivo)
  install(TARGETS slivo RUNTIME DESTINATION ${SLIVO_INSTALL_GAMESDIR})
endif()
foreach(module slivo_sdl slivo_capture slivo_video)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${SLIVO_INSTALL_MODULEDIR})
  endif()
endforeach()

if(TARGET slivo_icons)
  set(data_build ${PROJECT_BINARY_DIR}/data)
  install(FILES ${data_build}/slivo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.example.slivo.desktop
                ${PROJECT_SOURCE_DIR}/data/org.example.slivo.terminal.desktop
                ${PROJECT_SOURCE_DIR}/data/org.example.slivo.replay.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${data_build}/org.example.slivo.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/data/slivo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # Where bash-completion looks for a command's completion, by the command's name.
  install(FILES ${PROJECT_SOURCE_DIR}/data/slivo.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME slivo)
  foreach(size ${SLIVO_ICON_SIZES})
    install(FILES ${data_build}/icons/hicolor/${size}x${size}/apps/slivo.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

install(FILES README.md NEWS NOT-BUGS.md platform/vga/FONT.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence; a Debian package leaves these out for its own copyright file (debian/rules).
install(FILES COPYING LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Into a live system rather than a staging folder (no DESTDIR): the MIME and desktop databases
# learn of recordings and of the replay entry, when their tools are there.
if(TARGET slivo_icons)
  install(CODE "
    set(slivo_datadir \"${CMAKE_INSTALL_DATADIR}\")
    if(NOT IS_ABSOLUTE \"\${slivo_datadir}\")
      set(slivo_datadir \"\${CMAKE_INSTALL_PREFIX}/\${slivo_datadir}\")
    endif()
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(slivo_update_mime update-mime-database)
      find_program(slivo_update_desktop update-desktop-database)
      if(slivo_update_mime)
        execute_process(COMMAND \${slivo_update_mime} \"\${slivo_datadir}/mime\")
      endif()
      if(slivo_update_desktop)
        execute_process(COMMAND \${slivo_update_desktop} \"\${slivo_datadir}/applications\")
      endif()
    endif()
  ")
endif()
