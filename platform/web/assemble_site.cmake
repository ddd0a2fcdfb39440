# SPDX-License-Identifier: GPL-2.0-or-later
# Puts the page's files next to the program in the site folder and writes the service worker, whose
# cache is named after the program's version and a hash of every file it keeps: a new build brings
# a new cache, and the old one is dropped.
#   cmake -DSOURCE=platform/web -DREPO=. -DSITE=BUILD/site -DVERSION=1.1.0 -DSLIVO_HOMEPAGE=URL
#         -DNODE=node -P assemble_site.cmake
foreach(name page.js kept_games.js manifest.webmanifest)
  configure_file(${SOURCE}/${name} ${SITE}/${name} COPYONLY)
endforeach()
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)  # the home page filled in
# The page's text as served: comments and indentation left out (trim_text.mjs).
function(trim)
  execute_process(COMMAND ${NODE} ${SOURCE}/trim_text.mjs ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
trim(${SITE}/page.js ${SITE}/kept_games.js ${SITE}/index.html)
# And their local names shortened, when the build has the means (mangle_locals.mjs).
if(TERSER)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs
                          --modify NODE_PATH=path_list_append:${EMSCRIPTEN_ROOT}/node_modules
                          ${NODE} ${SOURCE}/mangle_locals.mjs ${TERSER} ${SITE}/page.js
                          ${SITE}/kept_games.js
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# Whoever hosts the page passes the program and its font on, and must pass these on with them.
configure_file(${REPO}/LICENSE ${SITE}/LICENSE.txt COPYONLY)
configure_file(${REPO}/COPYING ${SITE}/COPYING.txt COPYONLY)
configure_file(${REPO}/platform/vga/FONT.md ${SITE}/FONT.txt COPYONLY)
# What the offline copy keeps as it installs: all that a first visit loads to play. Not the
# scripts of the WebAssembly for a page opened from disk, where no service worker runs; nor the
# licence texts, which the page only links to. The full module, which only a page with something
# to watch loads, is kept as it is first fetched (service_worker.js).
# The icons come first (web_targets.cmake); a site without them still works.
# index.html is kept as the folder, './', its other name.
set(files page.js kept_games.js slivo.js slivo.wasm manifest.webmanifest)
# The icons are kept only once the browser asks for them (service_worker.js): the page's own as it
# shows, the home screen's as it is installed; a first visit fetches none of them twice.

set(contents "")
file(SHA256 ${SITE}/index.html hash)
string(APPEND contents "index.html ${hash}\n")
# The folder itself is what a visitor opens, and what the home screen starts: index.html.
set(SLIVO_CACHED_FILES "['./', '${hash}']")
foreach(file ${files} icon-32.png icon-192.png icon-512.png LICENSE.txt COPYING.txt FONT.txt)
  if(NOT EXISTS ${SITE}/${file})
    continue()
  endif()
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  if(file MATCHES "[.]txt$|^icon-")
    continue()
  endif()
  string(APPEND SLIVO_CACHED_FILES ", ['${file}', '${hash}']")
endforeach()
set(SLIVO_LATER_FILES "")
foreach(file slivo_viewer.js slivo_viewer.wasm)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  if(SLIVO_LATER_FILES)
    string(APPEND SLIVO_LATER_FILES ", ")
  endif()
  string(APPEND SLIVO_LATER_FILES "['${file}', '${hash}']")
endforeach()
string(SHA256 digest "${contents}")
string(SUBSTRING ${digest} 0 16 digest)
set(SLIVO_CACHE_NAME "slivo-${VERSION}-${digest}")
configure_file(${SOURCE}/service_worker.js ${SITE}/service_worker.js @ONLY)
trim(${SITE}/service_worker.js)
