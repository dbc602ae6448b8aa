# Builds the four game tunes from ABC into MIDI beside the executable and installs them.
#
# This file does two jobs. Included from the top-level CMakeLists it sets up the
# build; run as `cmake -P tunes.cmake` it is the quiet wrapper around abc2midi
# that the build calls for each tune (abc2midi chatters on stdout and exits 0
# even on errors, so its output has to be read to know whether it worked), then
# tune_shape (tools/tune_shape.cpp) turns the carrier voices into controller curves.

if(CMAKE_SCRIPT_MODE_FILE)
  # Wrapper mode: -DABC2MIDI=... -DSHAPE=... -DIN=... -DOUT=...
  get_filename_component(_out_dir "${OUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${_out_dir}")
  file(REMOVE "${OUT}")
  set(_raw "${OUT}.abc2midi")
  execute_process(
    COMMAND "${ABC2MIDI}" "${IN}" -o "${_raw}"
    RESULT_VARIABLE _rc
    OUTPUT_VARIABLE _log
    ERROR_VARIABLE _log)
  if(NOT _rc EQUAL 0 OR _log MATCHES "(^|\n)Error" OR NOT EXISTS "${_raw}")
    # Leave no half-written file behind, or the next build would think it is done.
    file(REMOVE "${_raw}")
    message(FATAL_ERROR "abc2midi failed on ${IN} (exit ${_rc}):\n${_log}")
  endif()
  if(_log MATCHES "(^|\n)Warning")
    # A warning usually means a bar or a voice of the wrong length: say so, but build on.
    message(WARNING "abc2midi warned on ${IN}:\n${_log}")
  endif()
  execute_process(COMMAND "${SHAPE}" "${_raw}" "${OUT}" RESULT_VARIABLE _rc)
  file(REMOVE "${_raw}")
  if(NOT _rc EQUAL 0)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "tune_shape failed on ${IN}")
  endif()
  return()
endif()

find_program(KODARASHI_ABC2MIDI abc2midi)
if(NOT KODARASHI_ABC2MIDI)
  message(FATAL_ERROR
    "abc2midi was not found; it turns the game's music from ABC into MIDI. "
    "Install it (Debian package 'abcmidi') or set KODARASHI_ABC2MIDI to its path.")
endif()

set(KODARASHI_TUNES_DIR "${CMAKE_BINARY_DIR}/bin")

add_executable(tune_shape "${PROJECT_SOURCE_DIR}/tools/tune_shape.cpp")
set_target_properties(tune_shape PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The build's one list of the game's tunes: the ABC source's stem, then the file name the game
# asks for. tune_list_test checks it against the core's names (src/game/tunes.h).
set(KODARASHI_TUNES
  title   kungfu.mid
  world   uyworld.mid
  victory lnbintro.mid
  defeat  haruumi1.mid)

set(_kodarashi_tunes ${KODARASHI_TUNES})
set(KODARASHI_TUNE_FILES)  # the file names alone, in the list's order
set(_kodarashi_tune_files)
while(_kodarashi_tunes)
  list(POP_FRONT _kodarashi_tunes _abc _mid)
  list(APPEND KODARASHI_TUNE_FILES "${_mid}")
  set(_in "${CMAKE_CURRENT_LIST_DIR}/${_abc}.abc")
  set(_out "${KODARASHI_TUNES_DIR}/${_mid}")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}"
      "-DABC2MIDI=${KODARASHI_ABC2MIDI}" "-DSHAPE=$<TARGET_FILE:tune_shape>" "-DIN=${_in}" "-DOUT=${_out}"
      -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS "${_in}" "${CMAKE_CURRENT_LIST_FILE}" tune_shape
    COMMENT "Building tune ${_mid}"
    VERBATIM)
  list(APPEND _kodarashi_tune_files "${_out}")
endwhile()

set(KODARASHI_TUNE_PATHS ${_kodarashi_tune_files})
# The list for what reads it outside CMake, beside the tunes: the web site's layout and the
# whole-program runs.
string(REPLACE ";" "\n" _kodarashi_tune_lines "${KODARASHI_TUNE_FILES}")
file(CONFIGURE OUTPUT "${KODARASHI_TUNES_DIR}/tunes.txt" CONTENT "${_kodarashi_tune_lines}\n" @ONLY)

add_custom_target(kodarashi_tunes ALL DEPENDS ${_kodarashi_tune_files})
add_dependencies(kodarashi kodarashi_tunes)

install(FILES ${_kodarashi_tune_files} DESTINATION "${KODARASHI_INSTALL_LIBDIR}")
