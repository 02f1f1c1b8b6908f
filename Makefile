# SPDX-License-Identifier: GPL-3.0-or-later
# Two set-up commands on a fresh Debian 12 machine: `make run` and `make test`.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build build-clang run test deb test-asan fuzz bench screenshots clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The same program built with Clang 14, the fuzzers' compiler, in a build
# folder of its own (apart from make test: it builds everything a second time).
CLANG_BUILD ?= build-clang
build-clang: deps
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The samples in a configuration folder of their own: its first run starts with
# settings that use the samples' routes, announcements and sounds, and saves them.
RUN_CONFIG ?= $(CURDIR)/$(BUILD)/run-config
run: build
	cd examples && ../$(BUILD)/tabrino --config $(RUN_CONFIG) --seed-config $(CURDIR)/examples

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# A Debian package of what `cmake --install` puts in place, under /usr.
deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/tabrino_*.deb

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# Leak reports need whole allocation stacks: GLib and GStreamer are built without
# frame pointers, so only the slow unwinder reaches our frames beneath them, and
# GLib's slice allocator must hand every object to malloc to be seen at all.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$(SAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS)" >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tabrino_tests hy3tool tapetool sample_routes leak_canary
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen G_SLICE=always-malloc \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# libFuzzer over the five file readers, FUZZ_SECONDS each (clang and its runtime).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for t in hy3 routecsv tape settings plugin drive remote; do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== fuzz_$$t ($(FUZZ_SECONDS) s)"; \
	  ASAN_OPTIONS=detect_leaks=1 $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crash-$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t 2>&1 \
	    | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Test unit written" ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

# Every benchmark and measuring program the build defines (bench/CMakeLists.txt),
# headless, stopping at the first that fails.
bench: build
	cmake --build $(BUILD) --target run_benchmarks

# The pictures of the user guide (docs/images), drawn anew by the program's own windows.
screenshots: configure
	BUILD=$(BUILD) bash scripts/make-screenshots.sh

clean:
	rm -rf $(BUILD)
