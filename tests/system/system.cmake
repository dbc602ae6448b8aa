# Soak runs through the rules and the game window, and runs of the whole program under X:
# faults in its files and surroundings, many starts and closes, its system calls, and memcheck.

# Under the sanitizers every program runs several times slower: the drivers allow more time,
# and the longest runs are left to the ordinary build.
if(KODARASHI_SANITIZE)
  set(KODARASHI_SYSTEM_SLOW 1)
else()
  set(KODARASHI_SYSTEM_SLOW 0)
endif()

set(KODARASHI_SOAK_SUPPORT
  ${PROJECT_SOURCE_DIR}/tests/soak/event_mix.cpp
  ${PROJECT_SOURCE_DIR}/tests/soak/invariants.cpp)

add_executable(rules_soak_test ${PROJECT_SOURCE_DIR}/tests/soak/rules_soak_test.cpp ${KODARASHI_SOAK_SUPPORT})
target_include_directories(rules_soak_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(rules_soak_test PRIVATE kodarashi_core GTest::gtest_main)
add_test(NAME soak.rules COMMAND rules_soak_test)

add_executable(window_soak_test ${PROJECT_SOURCE_DIR}/tests/qt_main.cpp
  ${PROJECT_SOURCE_DIR}/tests/soak/window_soak_test.cpp ${KODARASHI_SOAK_SUPPORT})
target_include_directories(window_soak_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(window_soak_test PRIVATE kodarashi_desktop Qt6::Test GTest::gtest)
add_test(NAME soak.window COMMAND window_soak_test)

set_tests_properties(soak.rules soak.window PROPERTIES LABELS soak TIMEOUT 180 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The whole program's helpers: a close request and a pixel sum for a window, and the tour's keys.
add_executable(window_probe ${PROJECT_SOURCE_DIR}/tests/system/window_probe.cpp)
target_link_libraries(window_probe PRIVATE PkgConfig::XCB)
add_executable(tour_keys ${PROJECT_SOURCE_DIR}/tests/system/tour_keys.cpp)
target_link_libraries(tour_keys PRIVATE kodarashi_core)
add_executable(silent_socket ${PROJECT_SOURCE_DIR}/tests/system/silent_socket.cpp)

set(KODARASHI_SYSTEM_DIR ${PROJECT_SOURCE_DIR}/tests/system)
set(KODARASHI_SYSTEM_ENV
  "KODARASHI_BIN=$<TARGET_FILE:kodarashi>"
  "KODARASHI_PROBE=$<TARGET_FILE:window_probe>"
  "KODARASHI_TOUR=$<TARGET_FILE:tour_keys>"
  "KODARASHI_SILENT=$<TARGET_FILE:silent_socket>"
  "KODARASHI_SLOW=${KODARASHI_SYSTEM_SLOW}")

# kodarashi_system_test(NAME SECONDS COMMAND...): a whole-program run, skipped (77) where X or
# a tool it needs is missing.
function(kodarashi_system_test name seconds)
  add_test(NAME system.${name} COMMAND ${ARGN})
  set_tests_properties(system.${name} PROPERTIES LABELS system TIMEOUT ${seconds} SKIP_RETURN_CODE 77
    ENVIRONMENT "${KODARASHI_SYSTEM_ENV}")
endfunction()

set(KODARASHI_FAULT_RUNS ${KODARASHI_SYSTEM_DIR}/fault_runs.sh)

# Each surrounding, played through the click and a few keys to the close.
foreach(setup IN ITEMS nodevice nosoundfont oddfolder nosound)
  kodarashi_system_test(${setup} 120 bash ${KODARASHI_FAULT_RUNS} world ${setup})
endforeach()

# Closing at each moment of a game, with the tunes really sounding.
foreach(moment IN ITEMS title world victory defeat)
  kodarashi_system_test(close.${moment} 180 bash ${KODARASHI_FAULT_RUNS} ${moment} sound)
endforeach()

# Each tune spoilt in each way, with the game played to the moment that tune is played.
set(KODARASHI_TUNE_MOMENTS kungfu world uyworld world)
if(NOT KODARASHI_SANITIZE)
  list(APPEND KODARASHI_TUNE_MOMENTS lnbintro victory haruumi1 defeat)
endif()
while(KODARASHI_TUNE_MOMENTS)
  list(POP_FRONT KODARASHI_TUNE_MOMENTS tune moment)
  foreach(fault IN ITEMS missing empty random garbled truncated directory)
    kodarashi_system_test(fault.${tune}.${fault} 180 bash ${KODARASHI_FAULT_RUNS} ${moment} ${tune}:${fault})
  endforeach()
endwhile()

if(KODARASHI_SANITIZE)
  kodarashi_system_test(start_close_cycles 600 bash ${KODARASHI_SYSTEM_DIR}/start_close_cycles.sh 20)
else()
  kodarashi_system_test(start_close_cycles 300 bash ${KODARASHI_SYSTEM_DIR}/start_close_cycles.sh 100)
endif()
kodarashi_system_test(system_calls 180 bash ${KODARASHI_SYSTEM_DIR}/system_calls.sh)
kodarashi_system_test(system_calls.latin1_folder 180 bash ${KODARASHI_SYSTEM_DIR}/system_calls.sh --latin1-folder)

# Displays that cannot be opened, in every way the toolkit may be told of one, and platforms
# that need none.
foreach(display IN ITEMS none x.gone x.silent x.option x.platform wayland.stale wayland.platform wayland.silent
        offscreen.option offscreen.variable)
  kodarashi_system_test(display.${display} 120 bash ${KODARASHI_SYSTEM_DIR}/display_runs.sh ${display})
endforeach()

# Starts that cannot go on: the help or the version unwritable, a platform the toolkit lacks,
# limits too tight for the toolkit.
foreach(start IN ITEMS help.closed help.full version.closed version.full platform.option platform.variable
        limits.descriptors limits.address)
  kodarashi_system_test(start.${start} 120 bash ${KODARASHI_SYSTEM_DIR}/start_runs.sh ${start})
endforeach()

# Windows destroyed, a connection killed and the display lost, from outside the program.
foreach(outside IN ITEMS destroyed.title destroyed.game killed.game lost.title lost.game)
  kodarashi_system_test(outside.${outside} 120 bash ${KODARASHI_SYSTEM_DIR}/outside_runs.sh ${outside})
endforeach()

# Long logs and new games: the sanitizers' slower keys get fewer presses.
if(KODARASHI_SANITIZE)
  kodarashi_system_test(long_log 600 bash ${KODARASHI_SYSTEM_DIR}/long_log.sh 2 10000)
else()
  kodarashi_system_test(long_log 600 bash ${KODARASHI_SYSTEM_DIR}/long_log.sh 3 40000)
endif()

# A scripted game under memcheck, and the whole program from the title through a few keys to
# the close. valgrind cannot run a sanitizer build, which runs the scripted game plainly.
add_executable(scripted_game_test ${PROJECT_SOURCE_DIR}/tests/qt_main.cpp
  ${PROJECT_SOURCE_DIR}/tests/system/scripted_game_test.cpp)
target_include_directories(scripted_game_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(scripted_game_test PRIVATE kodarashi_desktop Qt6::Test GTest::gtest)
find_program(KODARASHI_VALGRIND valgrind)
if(KODARASHI_VALGRIND AND NOT KODARASHI_SANITIZE)
  add_test(NAME system.memcheck.scripted_game COMMAND ${KODARASHI_VALGRIND} --tool=memcheck --error-exitcode=1
    --leak-check=no --suppressions=${KODARASHI_SYSTEM_DIR}/memcheck.supp --quiet $<TARGET_FILE:scripted_game_test>)
  kodarashi_system_test(memcheck.whole_program 300 bash ${KODARASHI_FAULT_RUNS} world sound memcheck)
else()
  add_test(NAME system.memcheck.scripted_game COMMAND scripted_game_test)
endif()
set_tests_properties(system.memcheck.scripted_game PROPERTIES LABELS system TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The sound server frozen, killed and started again, the mixer's view of the stream, the display
# lost under a sounding tune, and surroundings that make the sound libraries complain.
foreach(case IN ITEMS frozen-title frozen-world frozen-start restarted restarted-sounding mixer mixer-empty-override
    display-killed display-gone display-killed-wm display-gone-wm home-file address-limit address-floor
    descriptor-floor descriptor-under-floor file-size-limit close-fade)
  kodarashi_system_test(sound.${case} 300 bash ${KODARASHI_SYSTEM_DIR}/sound_server_runs.sh ${case})
endforeach()

# The soundfont spoilt: a pipe put in its place while a tune plays, a damaged one from the start.
foreach(case IN ITEMS fifo info-size)
  kodarashi_system_test(soundfont.${case} 120 bash ${KODARASHI_SYSTEM_DIR}/soundfont_runs.sh ${case})
endforeach()
