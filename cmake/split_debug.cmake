# CPack's step between staging and packing: the program ships stripped, and its debug symbols
# stay in the build folder under its build id, where gdb finds them for the packaged program
# (gdb -iex 'set debug-file-directory BUILD/debug' /usr/games/kodarashi).
set(program "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KODARASHI_PROGRAM}")

execute_process(COMMAND ${CPACK_KODARASHI_READELF} -n "${program}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "split_debug: ${program} has no build id")
endif()
set(debug "${CPACK_KODARASHI_DEBUG_DIR}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
get_filename_component(debug_dir "${debug}" DIRECTORY)
file(MAKE_DIRECTORY "${debug_dir}")

execute_process(COMMAND ${CPACK_KODARASHI_OBJCOPY} --only-keep-debug --compress-debug-sections "${program}" "${debug}"
  COMMAND_ERROR_IS_FATAL ANY)
# As Debian's own packaging strips a program: no symbol table, no compiler notes.
execute_process(COMMAND ${CPACK_KODARASHI_OBJCOPY} --strip-all --remove-section=.comment --remove-section=.note
  "--add-gnu-debuglink=${debug}" "${program}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Debug symbols of the packaged program: ${debug}")
