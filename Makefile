# The two commands: `make run` builds and starts the game, `make test` builds and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKODARASHI_WERROR=ON
# Tests never need a display: the window tests run on Qt's offscreen platform.
NO_DISPLAY = env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen

.PHONY: all deps build run test test-main test-asan test-fuzz package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: | deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || { cat $(BUILD).configure.log; exit 1; }

build: deps $(BUILD)/Makefile
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory -s

run: build
	@$(BUILD)/bin/kodarashi

test: test-main test-asan test-fuzz

# The whole-program runs each drive a real X server and sound server: one at a time, so a busy
# machine cannot starve them into timeouts.
test-main: build
	@$(NO_DISPLAY) ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) -LE system
	@$(NO_DISPLAY) ctest --test-dir $(BUILD) --output-on-failure -L system

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@test -f $(ASAN_BUILD)/Makefile || cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DKODARASHI_SANITIZE=ON > $(ASAN_BUILD).configure.log 2>&1 || { cat $(ASAN_BUILD).configure.log; exit 1; }
	@cmake --build $(ASAN_BUILD) -j$(JOBS) -- --no-print-directory -s
	@$(NO_DISPLAY) ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) -LE system
	@$(NO_DISPLAY) ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -L system

# The media-command fuzzer for a minute, built with clang in build-fuzz/.
test-fuzz: deps
	@fuzz/run 60

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD).configure.log $(ASAN_BUILD).configure.log
