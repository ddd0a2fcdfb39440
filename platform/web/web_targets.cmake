# The browser frontend's targets: the game compiled to WebAssembly, and the page that plays it.
# Included by platform/web/CMakeLists.txt or by add_to_build.cmake; the site lands in
# ${CMAKE_BINARY_DIR}/site.

# The program leaves through an exception (console::ProgramEnd), so every layer must be compiled
# with exceptions on; emscripten turns catching off by default.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fexceptions")
  message(FATAL_ERROR "The browser build needs CMAKE_CXX_FLAGS=-fexceptions (platform/web/build.sh sets it)")
endif()

set(SLIVO_WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(_slivo_web_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(slivo_web ${_slivo_web_dir}/web_main.cpp ${_slivo_web_dir}/web_machine.cpp
                         ${_slivo_web_dir}/web_tones.cpp)
target_link_libraries(slivo_web PRIVATE slivo_game slivo_vga slivo_platform_base)
slivo_set_options(slivo_web)
set_target_properties(slivo_web PROPERTIES
  OUTPUT_NAME slivo
  RUNTIME_OUTPUT_DIRECTORY ${SLIVO_WEB_SITE})
target_link_options(slivo_web PRIVATE
  -fexceptions              # ProgramEnd unwinds to the entry point
  -sASYNCIFY                # waits sleep and hand the page back to the browser
  -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=16MB
  --js-library ${_slivo_web_dir}/slivo_web.js)
# Debian's emscripten runs its JavaScript tools with the node on PATH; a node that is not Debian's
# does not look for their modules (acorn) where Debian installs them.
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET slivo_web PROPERTY CXX_LINKER_LAUNCHER
               ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs)
endif()
set_property(TARGET slivo_web APPEND PROPERTY LINK_DEPENDS ${_slivo_web_dir}/slivo_web.js)

# The page, its home page filled in, and beside it the licence and the font's notice: whoever
# hosts the page passes the program and its font on, and must pass these on with them.
configure_file(${_slivo_web_dir}/index.html ${SLIVO_WEB_SITE}/index.html @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${SLIVO_WEB_SITE}/LICENSE.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/COPYING ${SLIVO_WEB_SITE}/COPYING.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/platform/vga/FONT.md ${SLIVO_WEB_SITE}/FONT.txt COPYONLY)

# The whole program for node, reading real files: a replay played headless there must give the
# same screen dump as the native build (tests/web/golden_in_node.sh).
add_executable(slivo_node ${PROJECT_SOURCE_DIR}/game/main.cpp)
target_link_libraries(slivo_node PRIVATE slivo_game slivo_replay slivo_headless)
target_compile_definitions(slivo_node PRIVATE SLIVO_VERSION="${PROJECT_VERSION}")
slivo_set_options(slivo_node)
set_target_properties(slivo_node PROPERTIES
  OUTPUT_NAME slivo
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
target_link_options(slivo_node PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sSINGLE_FILE=1  # no fetch of a .wasm, which node 18+ would try
                    -sINITIAL_MEMORY=32MB -sALLOW_MEMORY_GROWTH=1)
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET slivo_node PROPERTY CXX_LINKER_LAUNCHER
               ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs)
endif()
