# The two set-up commands: `make` (install what is missing, build, install into ./dist, build the
# example consumer and run the main job: the installed qelAnsiPrinter prints the installed sample)
# and `make test` (build and run every test, also under the sanitizers).
PREFIX ?= $(CURDIR)/dist
JOBS := $(shell nproc)
# Each benchmark runs in five rounds interleaved at random with the others; the table uses medians.
# The whole run is pinned to one core (BENCH_CPU), so that a benchmark and its reference share it.
BENCH_CPU ?= 1
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true

.PHONY: all test bench fuzz clean

all:
	scripts/setup.sh
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)
	scripts/consumer.sh $(PREFIX) build/consumer
	@# The main job: the installed program prints the installed sample. With standard input from
	@# /dev/null its pause returns at once; any exit code but 0 fails the set-up.
	$(PREFIX)/bin/qelAnsiPrinter $(PREFIX)/share/qelLib/sample.ans </dev/null

test:
	scripts/test.sh

bench:
	scripts/setup.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	taskset -c $(BENCH_CPU) build/bench/bench/qelBench $(BENCH_ARGS)

fuzz:
	scripts/fuzz.sh

clean:
	rm -rf build dist
