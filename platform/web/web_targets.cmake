# SPDX-License-Identifier: GPL-2.0-or-later
# The browser frontend's targets: the game compiled to WebAssembly, and the page that plays it.
# Included by platform/web/CMakeLists.txt in a configure with the `web` preset (its toolchain,
# cmake/emscripten_toolchain.cmake, also sets what every link needs); the site lands in
# ${CMAKE_BINARY_DIR}/site.

# The program leaves through an exception (console::ProgramEnd), so every layer must be compiled
# with exceptions on; emscripten turns catching off by default.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fexceptions")
  message(FATAL_ERROR "The browser build needs CMAKE_CXX_FLAGS=-fexceptions (the web preset sets it)")
endif()
# The web preset also sets -fno-rtti: nothing in the program asks a type for its name, and the names
# of the lambdas kept in std::function took some 1,400 gzipped bytes of the page. Exceptions keep
# the type information they need.

set(SLIVO_WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(_slivo_web_dir ${CMAKE_CURRENT_LIST_DIR})

# The picture's renderer and scaler run at every frame: they are built for speed, the rest of the
# page for size.
target_compile_options(slivo_vga PRIVATE -O2)

# Exceptions cost the page dearly: every call that may throw, in a function with something to
# destroy, goes out to JavaScript and back (invoke_*). The only ones caught are ProgramEnd and the
# seeking's jump, thrown by the console and app/ through the game: only the code those pass
# through needs them. The rest (the recording, the replay's machines, the picture, the shared
# pieces, this frontend and the console's parts below the Console itself) never has one pass
# through it, and is built without, so that an exception thrown there (bad_alloc) ends the page as
# any uncaught one does.
foreach(library slivo_recording slivo_replay slivo_vga slivo_platform_shared)
  target_compile_options(${library} PRIVATE -fno-exceptions)
endforeach()
set_source_files_properties(${PROJECT_SOURCE_DIR}/console/clock.cpp
                            ${PROJECT_SOURCE_DIR}/console/error_report.cpp
                            ${PROJECT_SOURCE_DIR}/console/line_editor.cpp
                            ${PROJECT_SOURCE_DIR}/console/music.cpp
                            ${PROJECT_SOURCE_DIR}/console/text_screen.cpp
                            ${PROJECT_SOURCE_DIR}/console/tune_player.cpp
                            TARGET_DIRECTORY slivo_console PROPERTIES COMPILE_OPTIONS -fno-exceptions)

# Two modules from the same sources: the player (slivo.js, slivo.wasm), which a first visit loads,
# and the full one (slivo_viewer.*), which watches recordings too and is loaded only when the page
# has one to watch. They differ by one file: app/web_watch.cpp hands the session the replay's stack
# and the viewer, app/web_player.cpp hands it nothing, so that none of that code is linked.
# Only what is on the stack while the program waits is instrumented by Asyncify: main, the game,
# the console's calls that reach a wait of its machine (a frame, the line editor's wait for a key,
# a full tune queue), the machines' waits down to the frontend's sleeps, and the glue between them
# (the calls that may throw go through dynCall and invoke). The whole-program guess, which counts
# every indirect call, instruments most of the C++ library too and doubles the module. A wait
# reached through a function missing here traps ("unreachable"); the browser test plays every
# kind. A layer stacked in the session that forwards a wait (the replay's controls, the seeking)
# must be named here too: a watched recording adds the seeking's run (the game run again from a
# kept state at a jump) and its layers' frame and tone waits and control readings, and the
# controls', whose pause waits inside the control reading; the page's viewer forwards the waits
# (console::ForwardingMachine). A replay's line editor takes its keys from the file. The player
# takes the first list alone (the link warns of a pattern that matches nothing); the seeking's run
# ends up inlined into the replay stack's (app/replay_stack.cpp), which is named in its place.
set(_slivo_web_waits
    main dynCall_* legalstub* legalfunc* app::runSession* game::runProgram*
    game::SkierGame::* console::Console::frame* console::Console::readLine*
    console::Console::pollKey* console::Console::readStick* console::Console::playTune*
    console::Console::beep* console::Console::queueTones* console::Console::waitForTones*
    console::ForwardingMachine::waitFrame* console::ForwardingMachine::waitForTones*
    platform::RecordingMachine::wait* platform::web::WebFrontend::wait*
    platform::web::WebFrontend::idle* platform::web::WebTones::waitForTones*)
set(_slivo_web_replay_waits
    game::resumeProgram* platform::ReplayMachine::wait* platform::ReplayMachine::pollInput*
    app::*Stack::run* app::ReplaySeeker::Impl::Upper::waitFrame*
    app::ReplaySeeker::Impl::Upper::waitForTones* app::ReplaySeeker::Impl::Upper::pollInput*
    app::ReplaySeeker::Impl::Lower::waitFrame* app::ReplaySeeker::Impl::Lower::waitForTones*
    app::ReplaySeeker::Impl::Lower::pollInput* app::ReplayControls::waitFrame*
    app::ReplayControls::waitOnce* app::ReplayControls::waitForTones*
    app::ReplayControls::pollInput*)
set_source_files_properties(${_slivo_web_dir}/web_frontend.cpp ${_slivo_web_dir}/web_tones.cpp
                            PROPERTIES COMPILE_OPTIONS -fno-exceptions)
# Served, the page fetches NAME.wasm (compiled as it arrives). Opened from a folder (file://) it
# may fetch nothing, so the same module is also carried in a script of its own, which only such a
# page loads.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 _slivo_node)
find_program(SLIVO_WASM_OPT wasm-opt)
# The scripts' local names shortened (mangle_locals.mjs), with the terser that emscripten carries
# for its own glue; without it they stay long.
set(SLIVO_TERSER ${SLIVO_EMSCRIPTEN_ROOT}/third_party/terser)
if(NOT EXISTS ${SLIVO_TERSER}/terser.js)
  set(SLIVO_TERSER "")
endif()

# slivo_add_page_module(TARGET NAME WATCH_SOURCE WAITS...): the module NAME.js + NAME.wasm, and
# the script for a page opened from disk, EMBEDDED.js.
function(slivo_add_page_module target name embedded watch)
  string(REPLACE ";" "," waits "${ARGN}")
  add_executable(${target} ${PROJECT_SOURCE_DIR}/app/web_main.cpp ${watch}
                           ${PROJECT_SOURCE_DIR}/app/web_kept.cpp
                           ${_slivo_web_dir}/web_frontend.cpp ${_slivo_web_dir}/web_tones.cpp)
  target_link_libraries(${target} PRIVATE slivo_app slivo_keep slivo_vga slivo_platform_shared)
  slivo_set_options(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${SLIVO_WEB_SITE})
  target_link_options(${target} PRIVATE
    -fexceptions              # ProgramEnd unwinds to the entry point
    -Oz                       # the page's size counts more than a few per cent of speed
    -sASYNCIFY                # waits sleep and hand the page back to the browser
    -sASYNCIFY_STACK_SIZE=16384
    -sASYNCIFY_IMPORTS=slivo_web_wait_visible,slivo_web_sleep
    "-sASYNCIFY_ONLY=[${waits}]"
    -sENVIRONMENT=web
    # The glue reads only what page.js gives it, keeps no errno for JavaScript, and decodes text
    # with the browser's TextDecoder (every browser with WebAssembly has one).
    "-sINCOMING_MODULE_JS_API=[onAbort,onRuntimeInitialized,printErr,wasmBinary]"
    -sSUPPORT_ERRNO=0
    -sTEXTDECODER=2
    -sMALLOC=emmalloc         # small; the program allocates little once it runs
    -sINITIAL_MEMORY=16MB
    -sALLOW_MEMORY_GROWTH=1   # the scaled picture grows with the canvas (a 4K screen: some 50 MB)
    --js-library ${_slivo_web_dir}/slivo_web.js)
  # The link's one optimising run leaves some 900 gzipped bytes that running it again to a fixed
  # point takes out (the Asyncify instrumentation comes within that run).
  if(SLIVO_WASM_OPT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${SLIVO_WASM_OPT} -Oz --converge --enable-mutable-globals ${SLIVO_WEB_SITE}/${name}.wasm
              -o ${SLIVO_WEB_SITE}/${name}.wasm
      COMMENT "${name}.wasm squeezed again")
  endif()
  if(SLIVO_TERSER)
    # acorn where Debian installs it, or in emscripten's own folder.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs
              --modify NODE_PATH=path_list_append:${SLIVO_EMSCRIPTEN_ROOT}/node_modules
              ${_slivo_node} ${_slivo_web_dir}/mangle_locals.mjs ${SLIVO_TERSER}
              ${SLIVO_WEB_SITE}/${name}.js
      COMMENT "${name}.js: the glue's local names shortened")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${_slivo_node} ${_slivo_web_dir}/embed_wasm.mjs ${SLIVO_WEB_SITE}/${name}.wasm
            ${SLIVO_WEB_SITE}/${embedded}.js
    COMMENT "${name}.wasm for a page opened from disk")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_slivo_web_dir}/slivo_web.js
                                                          ${_slivo_web_dir}/embed_wasm.mjs
                                                          ${_slivo_web_dir}/mangle_locals.mjs)
endfunction()
slivo_add_page_module(slivo_web slivo slivo_wasm ${PROJECT_SOURCE_DIR}/app/web_player.cpp
                      ${_slivo_web_waits})
slivo_add_page_module(slivo_web_viewer slivo_viewer slivo_viewer_wasm
                      "${PROJECT_SOURCE_DIR}/app/web_watch.cpp;${PROJECT_SOURCE_DIR}/app/web_viewer.cpp"
                      ${_slivo_web_waits} ${_slivo_web_replay_waits})

# The site: the program, the page and its script, the web app manifest, and the service worker
# that keeps them for playing offline. Assembled at every build (it takes a moment), so that the
# service worker's cache name follows every file of the site, icons included.
# The page's icons: the program's own icon (platform/vga/icon.h), drawn by the build's icon writer
# compiled for node with the library-free PNG writer (emscripten has no libpng but by download),
# its uncompressed files then squeezed by node's zlib.
add_executable(slivo_node_make_icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp
                                    ${PROJECT_SOURCE_DIR}/tools/stored_png.cpp)
target_compile_definitions(slivo_node_make_icon PRIVATE SLIVO_STORED_PNG)
target_link_libraries(slivo_node_make_icon PRIVATE slivo_vga)
slivo_set_options(slivo_node_make_icon)
set_target_properties(slivo_node_make_icon PROPERTIES
  OUTPUT_NAME make_icon
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
target_link_options(slivo_node_make_icon PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1
                    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1)
set(_slivo_web_icons "")
foreach(size 32 192 512)
  set(icon ${SLIVO_WEB_SITE}/icon-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${_slivo_node} $<TARGET_FILE:slivo_node_make_icon> ${size} ${icon}
    COMMAND ${_slivo_node} ${_slivo_web_dir}/squeeze_png.mjs ${icon}
    DEPENDS slivo_node_make_icon ${_slivo_web_dir}/squeeze_png.mjs
    COMMENT "The page's icon at ${size}x${size}")
  list(APPEND _slivo_web_icons ${icon})
endforeach()
add_custom_target(slivo_web_icons DEPENDS ${_slivo_web_icons})

add_custom_target(slivo_web_site ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${_slivo_web_dir} -DSITE=${SLIVO_WEB_SITE}
          -DVERSION=${PROJECT_VERSION} -DNODE=${_slivo_node}
          -DREPO=${PROJECT_SOURCE_DIR} -DSLIVO_HOMEPAGE=${SLIVO_HOMEPAGE} -DTERSER=${SLIVO_TERSER}
          -DEMSCRIPTEN_ROOT=${SLIVO_EMSCRIPTEN_ROOT} -P ${_slivo_web_dir}/assemble_site.cmake
  DEPENDS slivo_web slivo_web_viewer
  COMMENT "The page into ${SLIVO_WEB_SITE}")
# The icons first: the service worker is named after every file of the site.
add_dependencies(slivo_web_site slivo_web_icons)

# The whole program for node, reading real files: a replay played headless there must give the
# same screen dump as the native build (tests/web/golden_in_node.sh).
add_executable(slivo_node ${PROJECT_SOURCE_DIR}/app/node_main.cpp)
target_link_libraries(slivo_node PRIVATE slivo_app)
target_compile_definitions(slivo_node PRIVATE SLIVO_VERSION="${PROJECT_VERSION}")
slivo_set_options(slivo_node)
set_target_properties(slivo_node PROPERTIES
  OUTPUT_NAME slivo
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
target_link_options(slivo_node PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sSINGLE_FILE=1  # no fetch of a .wasm, which node 18+ would try
                    -sINITIAL_MEMORY=32MB -sALLOW_MEMORY_GROWTH=1)
