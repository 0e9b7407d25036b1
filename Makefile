# Entry points: `make test`, `make bench`, `make demo`.
JOBS     ?= $(shell nproc)
BUILD    ?= build
ASAN     ?= build-asan
TSAN     ?= build-tsan
FUZZDIR  ?= build-fuzz
GENERATOR = -G Ninja

.PHONY: all deps configure build test test-release test-sanitize test-thread test-fuzz bench demo clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	      -DSANITIZE=address,undefined -DVANTREL_BUILD_BENCH=OFF

$(TSAN)/build.ninja: | deps
	cmake -S . -B $(TSAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DSANITIZE=thread -DVANTREL_BUILD_BENCH=OFF

# The fuzzing build: clang, coverage instrumentation and the sanitizers; fuzz targets only.
$(FUZZDIR)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DFUZZ=ON -DVANTREL_BUILD_BENCH=OFF

configure: $(BUILD)/build.ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# Parsers, decoders and readers also run under the address and undefined-behaviour sanitizers.
test-sanitize: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest -j $(JOBS) --output-on-failure --timeout 900 -L sanitize

# Code that threads share also runs under the thread sanitizer.
test-thread: deps $(TSAN)/build.ninja
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 \
	    ctest -j $(JOBS) --output-on-failure --timeout 900 -L thread

# Every fuzz target runs for a bounded time over its seed corpus (tests/fuzz).
test-fuzz: deps $(FUZZDIR)/build.ninja
	cmake --build $(FUZZDIR) -j $(JOBS) --target fuzz_targets
	cd $(FUZZDIR) && ctest -j $(JOBS) --output-on-failure -L fuzz

test: test-release test-sanitize test-thread test-fuzz

bench: build
	@for b in $$(find $(BUILD)/bench -maxdepth 3 -type f -executable -name 'bench_*' | sort); do \
	    echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# A real engine session through the test peer, with its replies and query log (scripts/demo.sh).
demo: deps
	@BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/demo.sh

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZDIR)
