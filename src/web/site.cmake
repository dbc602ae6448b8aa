# Lays out the static site: run by the web build as `cmake -P site.cmake` with SITE, PAGE, MODULE,
# NATIVE, NODE_MODULES and STAMP set. Every file the page loads is copied here, with the licences
# of what others made; site.json names the tunes and the soundfont the site holds.
foreach(var SITE PAGE MODULE NATIVE NODE_MODULES STAMP)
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

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")

file(GLOB page_files RELATIVE "${PAGE}" "${PAGE}/*")
foreach(f IN LISTS page_files)
  put("${PAGE}/${f}" "${f}")
endforeach()
put("${MODULE}/kodarashi.js" "kodarashi.js")
put("${MODULE}/kodarashi.wasm" "kodarashi.wasm")
put("${NATIVE}/icons/32/kodarashi.png" "icon.png")

file(GLOB gifs "${NATIVE}/pictures/*.gif")
list(LENGTH gifs gif_count)
if(NOT gif_count EQUAL 37)
  message(FATAL_ERROR "site.cmake: ${NATIVE}/pictures holds ${gif_count} pictures, not 37")
endif()
foreach(gif IN LISTS gifs)
  get_filename_component(name "${gif}" NAME)
  put("${gif}" "pictures/${name}")
endforeach()

set(tunes kungfu.mid uyworld.mid lnbintro.mid haruumi1.mid)
foreach(tune IN LISTS tunes)
  put("${NATIVE}/bin/${tune}" "tunes/${tune}")
endforeach()

put("${NATIVE}/web/TimGM6mb-kodarashi.sf2" "sound/TimGM6mb-kodarashi.sf2")
put("/usr/share/doc/timgm6mb-soundfont/copyright" "sound/TimGM6mb-copyright.txt")
put("${NODE_MODULES}/js-synthesizer/externals/libfluidsynth-2.4.6.js" "sound/libfluidsynth-2.4.6.js")
put("${NODE_MODULES}/js-synthesizer/externals/LICENSE.fluidsynth.txt" "sound/libfluidsynth-LICENSE.txt")
put("${NODE_MODULES}/js-synthesizer/dist/js-synthesizer.min.js" "sound/js-synthesizer.min.js")
put("${NODE_MODULES}/js-synthesizer/dist/js-synthesizer.worklet.min.js" "sound/js-synthesizer.worklet.min.js")
put("${NODE_MODULES}/js-synthesizer/LICENSE" "sound/js-synthesizer-LICENSE.txt")

put("/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf" "fonts/ComicNeue-Regular.otf")
put("/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf" "fonts/ComicNeue-Bold.otf")
put("/usr/share/doc/fonts-comic-neue/copyright" "fonts/ComicNeue-copyright.txt")
put("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf" "fonts/LiberationSans-Bold.ttf")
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
file(WRITE "${SITE}/site.json" "{\n  \"tunes\": [${tune_list}],\n  \"soundfont\": \"sound/TimGM6mb-kodarashi.sf2\"\n}\n")

file(TOUCH "${STAMP}")
