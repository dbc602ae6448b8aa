# Builds the FluidSynth-backed media commands (kodarashi_fluid), their tests and their benchmark.

pkg_check_modules(KODARASHI_FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# Only to silence their error printers: both print to stderr by default.
pkg_check_modules(KODARASHI_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(KODARASHI_GLIB REQUIRED IMPORTED_TARGET glib-2.0)

add_library(kodarashi_fluid STATIC
    ${PROJECT_SOURCE_DIR}/src/music/command_text.cpp
    ${PROJECT_SOURCE_DIR}/src/music/midi_file_check.cpp
    ${PROJECT_SOURCE_DIR}/src/music/fluid_mci.cpp
)
target_compile_features(kodarashi_fluid PUBLIC cxx_std_20)
target_compile_options(kodarashi_fluid PRIVATE -Wall -Wextra)
target_link_libraries(kodarashi_fluid
    PUBLIC kodarashi_core
    PRIVATE PkgConfig::KODARASHI_FLUIDSYNTH PkgConfig::KODARASHI_ALSA PkgConfig::KODARASHI_GLIB Threads::Threads
)

add_executable(fluid_mci_test
    ${PROJECT_SOURCE_DIR}/tests/music/fluid_mci_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/music/midi_fixture.cpp
)
target_include_directories(fluid_mci_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fluid_mci_test PRIVATE -Wall -Wextra)
target_link_libraries(fluid_mci_test PRIVATE kodarashi_fluid GTest::gtest_main Threads::Threads)
gtest_discover_tests(fluid_mci_test DISCOVERY_MODE PRE_TEST)

find_package(benchmark QUIET)
if(benchmark_FOUND)
    # The tests' MIDI writer makes the benchmark's tune too.
    add_executable(music_bench
        ${PROJECT_SOURCE_DIR}/bench/music_bench.cpp
        ${PROJECT_SOURCE_DIR}/tests/music/midi_fixture.cpp
    )
    target_include_directories(music_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(music_bench PRIVATE -Wall -Wextra)
    target_link_libraries(music_bench PRIVATE kodarashi_fluid benchmark::benchmark)
endif()
