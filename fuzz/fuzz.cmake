# The media-command fuzzer (only with KODARASHI_FUZZ, under clang: fuzz/run); tests/ replays its kept inputs.

option(KODARASHI_FUZZ "Build the libFuzzer target mci_fuzz (clang; fuzz/run sets the instrumentation flags)" OFF)

if(KODARASHI_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KODARASHI_FUZZ needs clang (libFuzzer): configure with CXX=clang++, or use fuzz/run")
    endif()
    # The libraries get their coverage instrumentation from the build's flags
    # (fuzz/run passes -fsanitize=fuzzer-no-link,address,undefined); the
    # target adds libFuzzer's own main.
    add_executable(mci_fuzz ${PROJECT_SOURCE_DIR}/fuzz/mci_fuzz.cpp ${PROJECT_SOURCE_DIR}/fuzz/mci_fuzz_entry.cpp)
    target_include_directories(mci_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(mci_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(mci_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(mci_fuzz PRIVATE kodarashi_sound)
    set_target_properties(mci_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
