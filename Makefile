# The two commands: `make run` builds and starts the game, `make test` builds and runs every test.
# The web edition: `make web` builds its site, `make web-run` serves it, `make web-dist` zips it.
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKODARASHI_WERROR=ON
# Tests never need a display: the window tests run on Qt's offscreen platform.
NO_DISPLAY = env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen

# emcc's own helpers are node programs that need Debian's node modules.
WEB_ENV = env NODE_PATH=/usr/share/nodejs

# What scripts/install-deps installs, and whether a new build folder gets the tests: the game
# alone for `make build` and `make run`, with cpack's helpers for `make package`, the browser
# edition too for `make web`, everything for the tests.
ifneq ($(filter test test-%,$(MAKECMDGOALS)),)
DEPS_SET = test
else ifneq ($(filter web web-%,$(MAKECMDGOALS)),)
DEPS_SET = web
else ifneq ($(filter package,$(MAKECMDGOALS)),)
DEPS_SET = package
else
DEPS_SET = run
endif
TESTING = $(if $(filter test test-main test-web,$(MAKECMDGOALS)),ON,OFF)

# A build folder first configured for the game alone gets its tests once a test needs them.
tests_on = grep -qx 'BUILD_TESTING:BOOL=ON' $(1)/CMakeCache.txt || \
	$(WEB_ENV) cmake $(1) -DBUILD_TESTING=ON > $(1).configure.log 2>&1 || { cat $(1).configure.log; exit 1; }

.PHONY: all deps build run test test-main test-asan test-fuzz test-web test-format test-tidy web web-run web-dist package clean

all: build

deps:
	@scripts/install-deps $(DEPS_SET)

$(BUILD)/Makefile: | deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=$(TESTING) > $(BUILD).configure.log 2>&1 \
		|| { cat $(BUILD).configure.log; exit 1; }

build: deps $(BUILD)/Makefile
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory -s

run: build
	@$(BUILD)/bin/kodarashi

test: test-format test-tidy test-main test-asan test-fuzz test-web

# The whole-program runs each drive a real X server and sound server: one at a time, so a busy
# machine cannot starve them into timeouts.
test-main: deps $(BUILD)/Makefile
	@$(call tests_on,$(BUILD))
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory -s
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

# The fuzzers for a minute each, built with clang in build-fuzz/, from a fixed seed: the same
# result every time (fuzz/run --random-seed explores further).
test-fuzz: deps
	@fuzz/run 60

# Every tracked C++ file as .clang-format lays it out.
test-format: deps
	@scripts/check-format

# The core clean of the checks .clang-tidy names.
test-tidy: deps
	@scripts/check-tidy

# The browser edition: the same core built with emscripten; its pictures, tunes and soundfont
# come from the native build.
$(WEB_BUILD)/Makefile: | deps
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DKODARASHI_WERROR=ON \
		-DBUILD_TESTING=$(TESTING) -DKODARASHI_NATIVE_BUILD=$(abspath $(BUILD)) > $(WEB_BUILD).configure.log 2>&1 \
		|| { cat $(WEB_BUILD).configure.log; exit 1; }

web: build $(WEB_BUILD)/Makefile
	@cmake --build $(BUILD) -j$(JOBS) --target kodarashi_web_assets -- --no-print-directory -s
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS) --target kodarashi_site -- --no-print-directory -s

# The Debian package, build/kodarashi_<version>_amd64.deb.
package: build
	@rm -f $(BUILD)/kodarashi_*.deb
	@cd $(BUILD) && cpack -G DEB > ../$(BUILD).cpack.log 2>&1 || { cat ../$(BUILD).cpack.log; exit 1; }
	@ls $(BUILD)/kodarashi_*_amd64.deb

web-run: web
	@node tools/static_server.mjs $(WEB_BUILD)/site

web-dist: web
	@cmake -DSITE=$(abspath $(WEB_BUILD)/site) -DZIP=$(abspath $(WEB_BUILD)/kodarashi-web.zip) -P src/web/zip_site.cmake
	@echo "$(WEB_BUILD)/kodarashi-web.zip"

# The core's suite built with em++ under node, then the page in headless Chromium.
test-web: web
	@$(call tests_on,$(BUILD))
	@$(call tests_on,$(WEB_BUILD))
	@cmake --build $(BUILD) -j$(JOBS) --target desktop_view -- --no-print-directory -s
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS) -- --no-print-directory -s
	@ctest --test-dir $(WEB_BUILD) --output-on-failure
	@$(NO_DISPLAY) node --test tests/web/

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(BUILD).configure.log $(ASAN_BUILD).configure.log $(WEB_BUILD).configure.log
