# The browser edition, built with emscripten: the game's module and the static site (tests/ runs
# the core's tests under node). Included from the top-level CMakeLists when EMSCRIPTEN is set.

set(KODARASHI_NATIVE_BUILD "${PROJECT_SOURCE_DIR}/build" CACHE PATH
    "The native build whose pictures, tunes and soundfont the site takes")
set(KODARASHI_NODE_MODULES "${PROJECT_SOURCE_DIR}/node_modules" CACHE PATH "Where npm ci put the synthesizer")

# The media layer's std-only half, the same parser and file check as the desktop's.
add_library(kodarashi_web_sound STATIC
  ${KODARASHI_SOUND_STD_SOURCES}
  ${PROJECT_SOURCE_DIR}/src/web/tune_shelf.cpp
  ${PROJECT_SOURCE_DIR}/src/web/web_mci.cpp
  ${PROJECT_SOURCE_DIR}/src/web/web_random.cpp
)
target_link_libraries(kodarashi_web_sound PUBLIC kodarashi_core)

add_executable(kodarashi_module ${PROJECT_SOURCE_DIR}/src/web/bindings.cpp)
target_link_libraries(kodarashi_module PRIVATE kodarashi_web_sound)
# Built for size, whole: the program travels inside the page, where each kilobyte costs a phone on
# a slow link about 6 ms before the first game frame.
foreach(target kodarashi_core kodarashi_web_sound kodarashi_module)
  target_compile_options(${target} PRIVATE -Oz -flto)
endforeach()
target_link_options(kodarashi_module PRIVATE -flto)
set_target_properties(kodarashi_module PROPERTIES OUTPUT_NAME kodarashi RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/module)
# The game needs well under a megabyte of heap (memory grows if a long log wants more): the usual
# 16 MB start made the browser collect its garbage during the first game frame's start.
target_link_options(kodarashi_module PRIVATE
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createKodarashi -sENVIRONMENT=web
  -Oz -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=2MB -sTOTAL_STACK=1MB -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,HEAPU8)

# The site: page, module, pictures, tunes, soundfont, synthesizer, fonts and their licences.
set(KODARASHI_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB KODARASHI_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/web/page/*)
find_program(KODARASHI_NODE node REQUIRED)
find_program(KODARASHI_ESBUILD esbuild REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND}
    -DSITE=${KODARASHI_SITE} -DSTAGE=${CMAKE_BINARY_DIR}/page -DPAGE=${PROJECT_SOURCE_DIR}/src/web/page
    -DNODE=${KODARASHI_NODE} -DESBUILD=${KODARASHI_ESBUILD} -DTOOLS=${PROJECT_SOURCE_DIR}/tools
    -DMODULE=${CMAKE_BINARY_DIR}/module -DNATIVE=${KODARASHI_NATIVE_BUILD}
    -DNODE_MODULES=${KODARASHI_NODE_MODULES} -DSTAMP=${CMAKE_BINARY_DIR}/site.stamp
    -P ${PROJECT_SOURCE_DIR}/src/web/site.cmake
  DEPENDS kodarashi_module ${KODARASHI_PAGE_FILES} ${PROJECT_SOURCE_DIR}/src/web/site.cmake
    ${PROJECT_SOURCE_DIR}/tools/inline_page.mjs
    ${PROJECT_SOURCE_DIR}/src/web/offline.cmake ${PROJECT_SOURCE_DIR}/src/web/file_modes.cmake ${KODARASHI_NATIVE_BUILD}/web/icon-192.png
    ${KODARASHI_NATIVE_BUILD}/web/icon-maskable-512.png
    ${KODARASHI_NATIVE_BUILD}/web/TimGM6mb-kodarashi.sf2
    ${KODARASHI_NATIVE_BUILD}/web/pictures.png ${KODARASHI_NATIVE_BUILD}/web/pictures.txt
    ${KODARASHI_NATIVE_BUILD}/web/layout.js ${KODARASHI_NATIVE_BUILD}/web/boxes.css
    ${KODARASHI_NATIVE_BUILD}/web/captions.json ${KODARASHI_NATIVE_BUILD}/web/layout.cmake ${KODARASHI_NATIVE_BUILD}/bin/tunes.txt
    ${KODARASHI_NATIVE_BUILD}/web/LiberationSans-Bold.ttf ${KODARASHI_NATIVE_BUILD}/web/ComicNeue-Regular.otf
    ${KODARASHI_NATIVE_BUILD}/web/ComicNeue-Bold.otf
  COMMENT "Site in ${KODARASHI_SITE}" VERBATIM)
add_custom_target(kodarashi_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
