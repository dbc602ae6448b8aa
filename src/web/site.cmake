# Lays out the static site: run by the web build as `cmake -P site.cmake` with SITE, STAGE, PAGE,
# MODULE, NATIVE, NODE_MODULES, NODE, ESBUILD, TOOLS and STAMP set. Every file the page loads is
# copied here, with the licences of what others made; site.json names the tunes, the pictures,
# their sheet and the soundfont the site holds. What the page holds itself (its style, its
# scripts as one bundle) is gathered in STAGE.
foreach(var SITE STAGE PAGE MODULE NATIVE NODE_MODULES NODE ESBUILD TOOLS STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "site.cmake: ${var} is not set")
  endif()
endforeach()

function(need path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "site.cmake: ${path} is missing")
  endif()
endfunction()

function(put from to)
  need("${from}")
  get_filename_component(dir "${SITE}/${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${from}" "${SITE}/${to}" ONLY_IF_DIFFERENT)
endfunction()

file(REMOVE_RECURSE "${SITE}" "${STAGE}")
file(MAKE_DIRECTORY "${SITE}" "${STAGE}")

# The page's own scripts and style go into the page, not the site.
set(staged report.js boot.js main.js game_pane.js gamepad.js keys.js scale.js sound.js style.css)
file(GLOB page_files RELATIVE "${PAGE}" "${PAGE}/*")
foreach(f IN LISTS page_files)
  list(FIND staged "${f}" at)
  if(at GREATER -1)
    file(COPY_FILE "${PAGE}/${f}" "${STAGE}/${f}")
  else()
    put("${PAGE}/${f}" "${f}")
  endif()
endforeach()
need("${MODULE}/kodarashi.js")
file(COPY_FILE "${MODULE}/kodarashi.js" "${STAGE}/kodarashi.js")
put("${MODULE}/kodarashi.wasm" "kodarashi.wasm")
put("${NATIVE}/icons/32/kodarashi.png" "icon.png")
# The core's window table and key vocabulary, as the page reads them.
need("${NATIVE}/web/layout.js")
file(COPY_FILE "${NATIVE}/web/layout.js" "${STAGE}/layout.js")
need("${NATIVE}/web/boxes.css")
file(READ "${NATIVE}/web/boxes.css" boxes)
file(APPEND "${STAGE}/style.css" "\n${boxes}")
need("${NATIVE}/web/captions.json")
file(COPY_FILE "${NATIVE}/web/captions.json" "${STAGE}/captions.json")
# The modules as one; offline.js stays a file of its own, fetched once the game has started.
execute_process(COMMAND "${ESBUILD}" main.js --bundle --format=esm --minify --external:./offline.js
                        --outfile=app.js --log-level=warning
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE bundled)
if(NOT bundled EQUAL 0)
  message(FATAL_ERROR "site.cmake: the page's modules did not bundle")
endif()
need("${NATIVE}/web/layout.cmake")
include("${NATIVE}/web/layout.cmake")
put("${NATIVE}/web/icon-192.png" "icons/icon-192.png")
put("${NATIVE}/icons/512/kodarashi.png" "icons/icon-512.png")
put("${NATIVE}/web/icon-maskable-512.png" "icons/icon-maskable-512.png")

file(GLOB gifs "${NATIVE}/pictures/*.gif")
set(picture_list "")
foreach(gif IN LISTS gifs)
  get_filename_component(name "${gif}" NAME)
  put("${gif}" "pictures/${name}")
  get_filename_component(stem "${gif}" NAME_WE)
  if(NOT stem STREQUAL "title")
    if(picture_list)
      string(APPEND picture_list ", ")
    endif()
    string(APPEND picture_list "\"${stem}\"")
  endif()
endforeach()

# The same pictures on one sheet, in rows as the window table says, in the order its list of names gives.
put("${NATIVE}/web/pictures.png" "pictures/sheet.png")
need("${NATIVE}/web/pictures.txt")
file(STRINGS "${NATIVE}/web/pictures.txt" sheet_names)
# Every picture the sheet holds, and the title, each a GIF of its own too.
list(LENGTH gifs gif_count)
list(LENGTH sheet_names sheet_count)
math(EXPR pictures_made "${sheet_count} + 1")
if(NOT gif_count EQUAL pictures_made)
  message(FATAL_ERROR "site.cmake: ${NATIVE}/pictures holds ${gif_count} pictures, not the sheet's ${sheet_count} and the title")
endif()
set(sheet_list "")
foreach(name IN LISTS sheet_names)
  if(sheet_list)
    string(APPEND sheet_list ", ")
  endif()
  string(APPEND sheet_list "\"${name}\"")
endforeach()

need("${NATIVE}/bin/tunes.txt")
file(STRINGS "${NATIVE}/bin/tunes.txt" tunes)
foreach(tune IN LISTS tunes)
  put("${NATIVE}/bin/${tune}" "tunes/${tune}")
endforeach()

put("${NATIVE}/web/TimGM6mb-kodarashi.sf2" "sound/TimGM6mb-kodarashi.sf2")
put("/usr/share/doc/timgm6mb-soundfont/copyright" "sound/TimGM6mb-copyright.txt")
# The newest FluidSynth build the package ships without libsndfile (the soundfont is SF2), under
# the name the package gives it, its version in it; site.json names it for the page.
file(GLOB synthesizers RELATIVE "${NODE_MODULES}/js-synthesizer/externals" "${NODE_MODULES}/js-synthesizer/externals/libfluidsynth-*.js")
list(FILTER synthesizers EXCLUDE REGEX "-with-")
list(SORT synthesizers COMPARE NATURAL)
if(NOT synthesizers)
  message(FATAL_ERROR "site.cmake: js-synthesizer holds no FluidSynth build")
endif()
list(GET synthesizers -1 synthesizer)
put("${NODE_MODULES}/js-synthesizer/externals/${synthesizer}" "sound/${synthesizer}")
put("${NODE_MODULES}/js-synthesizer/externals/LICENSE.fluidsynth.txt" "sound/libfluidsynth-LICENSE.txt")
put("${NODE_MODULES}/js-synthesizer/dist/js-synthesizer.min.js" "sound/js-synthesizer.min.js")
put("${NODE_MODULES}/js-synthesizer/dist/js-synthesizer.worklet.min.js" "sound/js-synthesizer.worklet.min.js")
put("${NODE_MODULES}/js-synthesizer/LICENSE" "sound/js-synthesizer-LICENSE.txt")

put("${NATIVE}/web/ComicNeue-Regular.otf" "fonts/ComicNeue-Regular.otf")
put("${NATIVE}/web/ComicNeue-Bold.otf" "fonts/ComicNeue-Bold.otf")
put("/usr/share/doc/fonts-comic-neue/copyright" "fonts/ComicNeue-copyright.txt")
put("${NATIVE}/web/LiberationSans-Bold.ttf" "fonts/LiberationSans-Bold.ttf")
put("/usr/share/doc/fonts-liberation2/copyright" "fonts/LiberationSans-copyright.txt")
put("/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf" "fonts/LiberationSansNarrow-Regular.ttf")
put("/usr/share/doc/fonts-liberation/copyright" "fonts/LiberationSansNarrow-copyright.txt")

# What the page may fetch beyond its own files: a site without a tune or the soundfont lists less,
# and the page then answers as the desktop does for a missing file, without asking for it.
set(tune_list "")
foreach(tune IN LISTS tunes)
  if(tune_list)
    string(APPEND tune_list ", ")
  endif()
  string(APPEND tune_list "\"${tune}\"")
endforeach()
file(WRITE "${SITE}/site.json" "{\n  \"tunes\": [${tune_list}],\n  \"pictures\": [${picture_list}],\n  \"pictureSheet\": {\"file\": \"pictures/sheet.png\", \"size\": ${KODARASHI_SHEET_SIZE}, \"columns\": ${KODARASHI_SHEET_COLUMNS}, \"pictures\": [${sheet_list}]},\n  \"soundfont\": \"sound/TimGM6mb-kodarashi.sf2\",\n  \"synthesizer\": \"sound/${synthesizer}\"\n}\n")

# The page takes in its style, its scripts, the title pane's face and the files its first game
# frame needs, and lists the digest of every other file the site holds by now.
set(early_files site.json kodarashi.wasm pictures/sheet.png)
foreach(tune IN LISTS tunes)
  list(APPEND early_files "tunes/${tune}")
endforeach()
execute_process(COMMAND "${NODE}" "${TOOLS}/inline_page.mjs" "${SITE}" "${STAGE}" fonts/ComicNeue-Regular.otf ${early_files}
                RESULT_VARIABLE inlined)
if(NOT inlined EQUAL 0)
  message(FATAL_ERROR "site.cmake: index.html could not be written")
endif()

# Keep this step last (but for the file modes): the service worker's list and version, from
# every file the site holds, the finished page among them.
include("${CMAKE_CURRENT_LIST_DIR}/offline.cmake")

include("${CMAKE_CURRENT_LIST_DIR}/file_modes.cmake")

file(TOUCH "${STAMP}")
