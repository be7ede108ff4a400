# One-command entry points. BUILD_DIR and JOBS may be overridden.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench asan fuzz format clean

all: build

deps:
	@bash scripts/deps.sh

# A configured build folder reconfigures itself when a CMake file changes;
# cmake runs here only for a new folder or new CMAKE_FLAGS.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null; fi

# Both show progress, every compiler message and a failing test's output,
# not a line per step (scripts/quiet.sh; the whole test output is kept in
# $(BUILD_DIR)/Testing/ctest.log).
build: configure
	@bash scripts/quiet.sh build $(BUILD_DIR) $(JOBS)

# A test that hangs fails after TEST_TIMEOUT seconds instead of holding the run.
TEST_TIMEOUT ?= 300
test: build
	@bash scripts/quiet.sh test $(BUILD_DIR) $(JOBS) $(TEST_TIMEOUT)

# The demo needs the tools, the deliverables and the data files it installs,
# not the test programs.
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ombr_runtime
	@bash scripts/demo.sh $(BUILD_DIR)

# The print path against the peer's PCL XL colour device on the benchmark
# document (tools/bench): a release build in its own folder, Ghostscript
# installed when missing, one table of median time, peak memory and bytes.
# A report, not a test: CI does not run it.
BENCH_DIR ?= build-bench
BENCH_RUNS ?= 5
bench:
	@bash scripts/deps.sh bench
	@if [ ! -f $(BENCH_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null; fi
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target ombr_runtime ombrbench
	@$(BENCH_DIR)/bin/ombrbench --build $(BENCH_DIR) --runs $(BENCH_RUNS)

# Leaks, use of a returned function's locals and static initialisation order
# are checked as well.
ASAN_RUN_OPTIONS ?= detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DOMBR_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=$(ASAN_RUN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Fuzzers: build-fuzz/bin/*_fuzz. Run one for N seconds with
#   make fuzz FUZZ_TARGET=common_ddd_reader_fuzz FUZZ_SECONDS=300
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DOMBR_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@if [ -n "$(FUZZ_TARGET)" ]; then mkdir -p $(FUZZ_DIR)/corpus/$(FUZZ_TARGET) && \
	  $(FUZZ_DIR)/bin/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$(FUZZ_TARGET); fi

format:
	@bash scripts/deps.sh format
	@git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
