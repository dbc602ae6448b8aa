# Benchmarks: the rules on their own, and the game's windows against bare Qt programs
# built here with the same flags. bench/run builds these in Release and runs them.

if(benchmark_FOUND)
  add_executable(rules_bench ${PROJECT_SOURCE_DIR}/bench/rules_bench.cpp)
  target_include_directories(rules_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(rules_bench PRIVATE kodarashi_core benchmark::benchmark)
  # A few iterations of each: it must run to its end, whatever the timings.
  add_test(NAME bench.rules_bench_runs
    COMMAND rules_bench --benchmark_min_time=0.001 --benchmark_filter=-lines:1000000)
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
target_link_libraries(key_repaint PRIVATE kodarashi_desktop Qt6::Test)
add_executable(bare_repaint ${PROJECT_SOURCE_DIR}/bench/bare_repaint.cpp)
target_link_libraries(bare_repaint PRIVATE Qt6::Widgets Qt6::Test)

# Each program ends by itself once painted, or after its presses; a hang here is a fault.
foreach(program IN ITEMS empty_window title_window)
  add_test(NAME bench.${program}_quits_once_painted COMMAND ${program})
endforeach()
add_test(NAME bench.key_repaint_runs COMMAND key_repaint --presses 20)
add_test(NAME bench.key_repaint_log_runs COMMAND key_repaint --presses 5 --log-lines 1000)
add_test(NAME bench.bare_repaint_runs COMMAND bare_repaint --presses 20)
set_tests_properties(bench.empty_window_quits_once_painted bench.title_window_quits_once_painted
  bench.key_repaint_runs bench.key_repaint_log_runs bench.bare_repaint_runs
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)

# The outside view of a program: its paint stamp, its windows' maps under X, its peak memory.
add_executable(probe ${PROJECT_SOURCE_DIR}/bench/probe.cpp)
target_link_libraries(probe PRIVATE PkgConfig::XCB)
