# The two commands of the README: `make run` and `make test`. Both install what is missing first.
# `make check` is the native build and its tests alone: no emscripten, Chromium or npm.
BUILD ?= build
WEB_BUILD ?= build-wasm
WEB_SITE ?= build-web
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
ARM64_BUILD ?= build-arm64
FUZZ_HOURS ?= 4
FUZZ_JOBS ?= $(shell nproc)
SOAK_FRAMES ?= 100000
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= $(HOME)/.local

.PHONY: all setup web-setup browser-setup configure build install web run check test test-sanitize fuzz-build fuzz fuzz-long soak-long bench bench-web bench-peer arm64 clean

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

all: build

setup:
	@sh scripts/setup.sh

web-setup:
	@sh scripts/setup.sh web

browser-setup:
	@sh scripts/setup.sh browser

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WEB_SITE=$(abspath $(WEB_SITE)) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The web page in $(WEB_SITE): the engine compiled to WebAssembly by Debian's emscripten (its
# JavaScript optimiser needs Debian's Node.js modules), the page and the demo level of the native build.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
web: build web-setup
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQUARNEL_WEB_SITE=$(abspath $(WEB_SITE)) -DQUARNEL_DEMO_MAP=$(abspath $(BUILD))/Map.dat
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# LEVEL goes to the program as one argument, blanks and all (in single quotes for the shell).
run: build
	./$(BUILD)/quarnel $(if $(LEVEL),'$(subst ','\'',$(LEVEL))')

# The programs, the demo level, the documentation and the engine library (docs/embedding.md) under
# PREFIX (DESTDIR is put in front of it, for packaging).
install: build
	DESTDIR='$(subst ','\'',$(DESTDIR))' cmake --install $(BUILD) --prefix '$(subst ','\'',$(PREFIX))'

# Every test of the native build; the browser test (label browser) is left out, so nothing of the
# web's toolchain is needed.
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE browser

# The suite includes the browser test, which drives the web page in Chromium.
test: build web browser-setup
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer (with the level
# fuzzer's corpus replay and the 5000-frame soaks), then the libFuzzer build; any report fails.
test-sanitize: setup browser-setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON \
		-DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_WEB_SITE=$(abspath $(WEB_SITE)) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

# The level fuzzer in its own clang build (libFuzzer with both sanitizers; see docs/hardening.md).
fuzz-build: setup
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DQUARNEL_FUZZ=ON -DQUARNEL_SANITIZE=ON -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target level_fuzzer reader_fuzzer structured_fuzzer fuzz_seeds mapc_fuzzer mapc_fuzz_seeds

# Replays the seeds and the regressions, then fuzzes the level target for 60 s and the reader
# target for 30 s; prints the rates.
fuzz: fuzz-build
	$(SANITIZER_ENV) ctest --test-dir $(FUZZ_BUILD) --output-on-failure -L libfuzzer
	@grep -h -E "^(replayed|worker|fuzz rate)" $(FUZZ_BUILD)/Testing/Temporary/LastTest.log || true

# FUZZ_HOURS on FUZZ_JOBS processes, then the findings merged into $(FUZZ_BUILD)/long/corpus.
fuzz-long: fuzz-build
	$(SANITIZER_ENV) FUZZ_HOURS=$(FUZZ_HOURS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_WORK=$(abspath $(FUZZ_BUILD))/long \
		FUZZ_CORPUS=$(abspath $(FUZZ_BUILD))/long/corpus tests/fuzz/run-fuzzer.sh long \
		$(FUZZ_BUILD)/tests/fuzz/level_fuzzer $(FUZZ_BUILD)/tests/fuzz/seeds tests/fuzz/regressions

# The long soak: SOAK_FRAMES frames of every sample level under the sanitizers.
soak-long: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON \
		-DQUARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target quarnel_soak
	for level in minimal full halls cycle; do \
		$(SANITIZER_ENV) ./$(SANITIZE_BUILD)/tests/soak/quarnel_soak --level $$level --frames $(SOAK_FRAMES) || exit 1; \
	done

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# The web page's frame time on the built-in camera path in headless Chromium, beside the native
# program's on one rendering thread with the SSE2 kernel and with its default; RUNS interleaved runs
# (default 7). Pinned to one quiet core the figures compare: taskset -c N make bench-web.
bench-web: web browser-setup
	node bench/web-frame-time.mjs --site $(WEB_SITE) --quarnel $(BUILD)/quarnel $(if $(RUNS),--runs $(RUNS))

# The engine, the level-file library, the compiler and the headless program with the engine's tests
# cross-compiled for 64-bit ARM with Debian's cross compiler, the tests run under qemu-user (the
# emulator CMake takes from cmake/aarch64-linux-gnu.cmake): every span kernel the build has, NEON
# included, against the reference; then the demo level as the emulated compiler makes it and every
# demo view as the emulated program renders it, byte for byte against the native build's.
arm64: configure
	@sh scripts/setup.sh arm64
	cmake --build $(BUILD) -j $(JOBS) --target quarnel_app demo_level
	cmake -S . -B $(ARM64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/aarch64-linux-gnu.cmake) -DQUARNEL_BUILD_BENCH=OFF \
		-DQUARNEL_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS) --timeout 1800

# Quarnel side by side with Mesa's llvmpipe (OSMesa) on the same scenes, interleaved; prints the
# table of ms per frame, ns per written fragment and the ratios (scripts/bench-peer.py).
bench-peer:
	@sh scripts/setup.sh bench-peer
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target quarnel_app quarnel_mapc_tool demo_level bench_peer_gl bench_present
	python3 scripts/bench-peer.py --build $(BUILD)

clean:
	rm -rf $(BUILD) $(ARM64_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_SITE)
