# The two commands of the README. Both install what a fresh Debian machine lacks first.
#   make run   - release build, then start the timing server and the console
#   make test  - sanitized build with warnings as errors, then every test through CTest
SHELL := /bin/bash
JOBS ?= $(shell nproc)

# A fresh clone in another folder reuses the compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

ASAN_DIR := build/asan
RELEASE_DIR := build/release
TSAN_DIR := build/tsan
TSA_DIR := build/tsa

.PHONY: setup test run-tests run build-test build-release bench bench-race bench-disk-hold bench-import format tsan tsa check-layers check-format

setup:
	./scripts/setup

# -g1: line tables and function names, all that the sanitizers' reports and a backtrace need; the
# full debug information of every local variable cost a quarter of the compile time. -Og: the
# optimisations that keep the code debuggable, a sixth less compile time than -O1 with the
# sanitizers, and the tests run as fast.
build-test: setup
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og" \
	      -DTARVEX_SANITIZE=ON -DTARVEX_WERROR=ON -DTARVEX_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

# Ends with the processor time of the build and of the tests (CPU-minutes, see the README).
test: check-layers check-format
	@mkdir -p $(ASAN_DIR) && rm -f $(ASAN_DIR)/cpu-minutes.txt
	@./scripts/timed build $(ASAN_DIR)/cpu-minutes.txt $(MAKE) --no-print-directory build-test
	@status=0; ./scripts/timed tests $(ASAN_DIR)/cpu-minutes.txt $(MAKE) --no-print-directory run-tests \
	    || status=$$?; echo "make test:"; cat $(ASAN_DIR)/cpu-minutes.txt; exit $$status

run-tests:
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --output-on-failure -j $(JOBS) --timeout 300

# Cheap checks of the sources that `make test` runs before building: no include points up the
# layers (the arrows are in scripts/check_layers.py), every test file keeps its names in a
# namespace of its own (the test programs compile several files as one), every relative link of
# the README pages names a file or folder that exists, and every tracked source is formatted.
check-layers: setup
	python3 scripts/check_layers.py
	python3 scripts/check_test_units.py
	python3 scripts/check_readme_links.py

check-format: setup
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

build-release: setup
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build-release
	./scripts/run $(RELEASE_DIR)/bin

bench: build-release
	$(RELEASE_DIR)/bench/tarvex_bench
	$(RELEASE_DIR)/bench/tarvex_upload_bench
	$(RELEASE_DIR)/bench/tarvex_runchange_bench

# The race timed end to end: the real timing server, a simulated decoder and five results views;
# prints throughput, latency and the server's memory after 100,000 passings.
bench-race: build-release
	$(RELEASE_DIR)/bench/tarvex_race_bench

# A race at 500 passings a second while the data folder refuses writes (DISK_HOLD_SECONDS, 120 by
# default; 600 for ten minutes), then works again.
bench-disk-hold: build-release
	$(RELEASE_DIR)/bench/tarvex_disk_hold_bench

# The competitor import against the real timing server: 10,000 lines read, previewed and imported
# into a group, three times.
bench-import: build-release
	$(RELEASE_DIR)/bench/tarvex_import_bench --gtest_repeat=3

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The kernel's, the feed client's and the live upload's tests under ThreadSanitizer (threads,
# queues, connections): a data race fails. The live upload's program test is left out: it runs
# the whole console on Debian's Qt, which is not built with the sanitizer, so every hand-off
# through Qt's event queue and every row its painter's pooled threads share looks raced.
tsan: setup
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	      -DTARVEX_TSAN=ON -DTARVEX_WERROR=ON -DTARVEX_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target kernel_tests feedclient_tests console_liveupload_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ctest -L 'kernel_tests|feedclient_tests|console_liveupload_tests' -E LiveUploadProgramTest --output-on-failure -j $(JOBS) --timeout 300

# The thread-safety annotations (GUARDED_BY, REQUIRES...) checked by Clang over every library
# and program; a finding fails the build. Not part of `make test`: it compiles everything again.
tsa: setup
	./scripts/setup clang
	CC=clang CXX=clang++ cmake -S . -B $(TSA_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEX_TSA=ON \
	      -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF
	cmake --build $(TSA_DIR) -j $(JOBS)
