# The media layer (kodarashi_sound): its command parser, MIDI file check and FluidSynth engine.

pkg_check_modules(KODARASHI_FLUIDSYNTH REQUIRED fluidsynth)

# FluidSynth is loaded at run time by its soname, read off the library the build finds.
find_library(KODARASHI_FLUIDSYNTH_LIBRARY NAMES fluidsynth HINTS ${KODARASHI_FLUIDSYNTH_LIBRARY_DIRS} REQUIRED)
find_program(KODARASHI_READELF NAMES readelf REQUIRED)
execute_process(COMMAND ${KODARASHI_READELF} -d ${KODARASHI_FLUIDSYNTH_LIBRARY}
    OUTPUT_VARIABLE kodarashi_fluidsynth_dynamic RESULT_VARIABLE kodarashi_readelf_status)
string(REGEX MATCH "Library soname: \\[([^]]+)\\]" kodarashi_soname_line "${kodarashi_fluidsynth_dynamic}")
if(NOT kodarashi_readelf_status EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the soname of ${KODARASHI_FLUIDSYNTH_LIBRARY}")
endif()
set(KODARASHI_FLUIDSYNTH_SONAME ${CMAKE_MATCH_1})

add_library(kodarashi_sound STATIC
    ${KODARASHI_SOUND_STD_SOURCES}
    ${PROJECT_SOURCE_DIR}/src/sound/soundfont_subset.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/fluid_api.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/audio_device.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/command_worker.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/fluid_mci.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/soundfont_source.cpp
    ${PROJECT_SOURCE_DIR}/src/sound/tune_mixer.cpp
)
target_compile_features(kodarashi_sound PUBLIC cxx_std_20)
# Its header only: the library itself is never linked.
target_include_directories(kodarashi_sound SYSTEM PRIVATE ${KODARASHI_FLUIDSYNTH_INCLUDE_DIRS})
target_compile_definitions(kodarashi_sound PUBLIC KODARASHI_FLUIDSYNTH_SONAME="${KODARASHI_FLUIDSYNTH_SONAME}")
target_include_directories(kodarashi_sound PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kodarashi_sound PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
