# The media-command and soundfont fuzzers (only with KODARASHI_FUZZ, under clang: fuzz/run); tests/ replays their kept inputs.

option(KODARASHI_FUZZ "Build the libFuzzer targets mci_fuzz and soundfont_fuzz (clang; fuzz/run sets the instrumentation flags)" OFF)

if(KODARASHI_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KODARASHI_FUZZ needs clang (libFuzzer): configure with CXX=clang++, or use fuzz/run")
    endif()
    # The libraries get their coverage instrumentation from the build's flags
    # (fuzz/run passes -fsanitize=fuzzer-no-link,address,undefined); the
    # target adds libFuzzer's own main.
    foreach(fuzzer IN ITEMS mci soundfont)
        add_executable(${fuzzer}_fuzz ${PROJECT_SOURCE_DIR}/fuzz/${fuzzer}_fuzz.cpp
            ${PROJECT_SOURCE_DIR}/fuzz/${fuzzer}_fuzz_entry.cpp)
        target_include_directories(${fuzzer}_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
        target_compile_options(${fuzzer}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${fuzzer}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${fuzzer}_fuzz PRIVATE kodarashi_sound)
        set_target_properties(${fuzzer}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endforeach()
endif()
