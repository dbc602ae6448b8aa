# Benchmarks: the rules on their own, and the game's windows against bare Qt programs
# built here with the same flags. bench/run builds these in Release and runs them.

if(benchmark_FOUND)
  add_executable(rules_bench ${PROJECT_SOURCE_DIR}/bench/rules_bench.cpp)
  target_include_directories(rules_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(rules_bench PRIVATE kodarashi_core kodarashi_sound benchmark::benchmark)
  # The tests' MIDI writer makes the music benchmark's tune too.
  add_executable(music_bench ${PROJECT_SOURCE_DIR}/bench/music_bench.cpp ${PROJECT_SOURCE_DIR}/tests/sound/midi_fixture.cpp)
  target_include_directories(music_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(music_bench PRIVATE kodarashi_sound benchmark::benchmark)
endif()

# The floor for start-up and memory.
add_executable(empty_window ${PROJECT_SOURCE_DIR}/bench/empty_window.cpp)
target_link_libraries(empty_window PRIVATE Qt6::Widgets)

# The game's own start-up, ending on the title window's first paint.
add_executable(title_window ${PROJECT_SOURCE_DIR}/bench/title_window.cpp)
target_include_directories(title_window PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(title_window PRIVATE kodarashi_desktop kodarashi_sound)
add_dependencies(title_window kodarashi_tunes)

# Key to repainted view: the game window, and the floor, a bare widget.
add_executable(key_repaint ${PROJECT_SOURCE_DIR}/bench/key_repaint.cpp)
target_include_directories(key_repaint PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(key_repaint PRIVATE kodarashi_desktop kodarashi_sound Qt6::Test)
add_executable(bare_repaint ${PROJECT_SOURCE_DIR}/bench/bare_repaint.cpp)
target_link_libraries(bare_repaint PRIVATE Qt6::Widgets Qt6::Test)

# The outside view of a program: its paint stamp, its windows' maps under X, its peak memory.
add_executable(probe ${PROJECT_SOURCE_DIR}/bench/probe.cpp)
target_link_libraries(probe PRIVATE PkgConfig::XCB)

# The controllers' reader idle, with and without a virtual controller (SDL linked here for it).
pkg_check_modules(SDL2_BENCH REQUIRED IMPORTED_TARGET sdl2)
add_executable(controller_idle ${PROJECT_SOURCE_DIR}/bench/controller_idle.cpp)
target_include_directories(controller_idle PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(controller_idle PRIVATE kodarashi_desktop PkgConfig::SDL2_BENCH)
