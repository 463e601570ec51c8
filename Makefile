# The two commands a new user runs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test asan-test asan-core asan-core-build fuzz clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DFENNIX_UNITY_BUILD=ON

# On a built tree `make run` and `make test` install nothing, configure
# nothing and build nothing: the installer ran once (again only when its
# list changes, or after `make clean`; `make deps` runs it on demand), the
# build folder was configured once (Ninja configures again by itself when a
# CMakeLists.txt changes), and Ninja finds nothing out of date.
DEPS_DONE := $(BUILD)/.deps-installed

$(DEPS_DONE): scripts/install-deps
	scripts/install-deps
	@mkdir -p $(BUILD)
	@touch $@

$(BUILD)/build.ninja: | $(DEPS_DONE)
	cmake -S . -B $(BUILD) -G Ninja -DFENNIX_UNITY_BUILD=ON

build: $(DEPS_DONE) $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

SAMPLE_SCENE ?= tests/data/sample_scene.kvrx

# Reads the bundled sample scene and writes it again as scene text.
run: build
	$(BUILD)/bin/fennix --convert $(SAMPLE_SCENE) $(BUILD)/sample_scene.kvrx
	@echo "wrote $(BUILD)/sample_scene.kvrx"
	LIBGL_ALWAYS_SOFTWARE=1 $(BUILD)/bin/fennix --render $(SAMPLE_SCENE) --out $(BUILD)/sample_scene.bmp

test: build
	cd $(BUILD) && LIBGL_ALWAYS_SOFTWARE=1 ctest --output-on-failure -j $(JOBS)

# What the sanitizer suites run with: a failure stops the test with its report.
# intercept_tls_get_addr=0: the sanitizer runtimes of clang 14 and GCC 12
# guess the extent of a thread-local block that a library loaded with dlopen
# gets from the C library's malloc, and take one that starts 16 bytes into a
# page for an old C library's layout: the leak check then scans a bogus range
# and its tracer dies of SIGSEGV at exit. Where the block lands follows the
# allocations before it (the rasteriser's threads, one per processor), so it
# struck only some processor counts. Without that guess the blocks are still
# scanned, as heap the C library's own table of them points at.
# scripts/run-fuzzers runs the fuzz targets with the same options. The leak
# check does not print which suppressions it used: a program the tests run
# would end with that table on its error output, where they read messages.
ASAN_RUN_OPTIONS = detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
SANITIZER_ENV = LIBGL_ALWAYS_SOFTWARE=1 \
  ASAN_OPTIONS=$(ASAN_RUN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder.
asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFENNIX_SANITIZE=ON -DFENNIX_UNITY_BUILD=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The tests labelled "core" (the engine's, the reader and LISP among them, the
# solid kernel's, the channel's and the fuzz replays) under the same
# sanitizers, built in the fuzz targets' folder on the libraries those already
# compiled with the sanitizers. CI runs it; `make asan-test` runs everything.
asan-core: asan-core-build
	cd $(FUZZ_BUILD) && $(SANITIZER_ENV) ctest -L core --output-on-failure -j $(JOBS)

asan-core-build: fuzz
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target test_engine test_solids test_control test_fuzz class_order_probe

# The libFuzzer targets (fuzz/), built with clang under ASan and UBSan in their
# own build folder; scripts/run-fuzzers runs each for a bounded time.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DFENNIX_FUZZ=ON -DFENNIX_SANITIZE=ON -DFENNIX_BENCH=OFF -DFENNIX_UNITY_BUILD=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
