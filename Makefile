# The two set-up commands: `make` (install what is missing, build the libraries and the reference,
# install into ./dist, build the example consumer and run the main job: the installed
# qelAnsiPrinter prints the installed sample)
# and `make test` (build and run every test, also under the sanitizers). `make help` lists the rest.
PREFIX ?= $(CURDIR)/dist
JOBS ?= $(shell nproc)
# Each benchmark runs in five rounds interleaved at random with the others; the table uses medians.
# The whole run is pinned to one core (BENCH_CPU), so that a benchmark and its reference share it.
BENCH_CPU ?= 1
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true

# Recipes read the prefix from the environment, quoted: a path may hold blanks, which make's own
# functions would split.
export PREFIX

.PHONY: all install uninstall help test bench fuzz docs package clean

all: install
	scripts/consumer.sh "$$PREFIX" build/consumer
	@# The main job: the installed program prints the installed sample. With standard input from
	@# /dev/null its pause returns at once; any exit code but 0 fails the set-up.
	"$$PREFIX/bin/qelAnsiPrinter" "$$PREFIX/share/qelLib/sample.ans" </dev/null
	@echo '(make: no key needed: standard input is /dev/null, so the pause above returned by itself)'

install:
	scripts/setup.sh
	scripts/setup.sh docs
	@# The reference goes with the install, into PREFIX/share/doc/qellib/html (component doc).
	scripts/docs.sh
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF \
	  -DQEL_DOCS_DIR="$(CURDIR)/build/docs/html"
	cmake --build build/release -j $(JOBS)
	@# The list of what went where stays in the prefix, so uninstall works after `make clean` too.
	scripts/install.sh build/release "$$PREFIX"

uninstall:
	scripts/uninstall.sh "$$PREFIX"

help:
	@echo 'Targets:'
	@echo '  make            install missing Debian packages, build (Release) and the API reference, install into'
	@echo '                  PREFIX, build and run the example consumer, and print the sample with the installed'
	@echo '                  qelAnsiPrinter'
	@echo '  make install    build (Release) and the API reference, install both into PREFIX, nothing more'
	@echo '  make uninstall  remove what `make install` (or `make`) put into PREFIX, by the list it keeps there'
	@echo '  make test       build and run every test: normal, AddressSanitizer + UBSan, ThreadSanitizer, installed package'
	@echo '  make bench      build the benchmarks (Release) and print the table against the references'
	@echo '  make fuzz       build the libFuzzer targets with clang and run each for FUZZ_SECONDS'
	@echo '  make docs       write the API reference into build/docs/html (scripts/docs.sh), without installing it'
	@echo '  make package    build the Debian packages into build/package and check them: lintian, the example'
	@echo '                  consumer against the unpacked packages'
	@echo '  make clean      remove build/ and dist/'
	@echo '  make help       this list'
	@echo 'Variables (make VAR=value):'
	@echo '  PREFIX        where make, install and uninstall put the files (default ./dist)'
	@echo '  JOBS          parallel compile jobs of make and install (default: the number of cores)'
	@echo '  BENCH_CPU     the core the benchmark run is pinned to (default 1)'
	@echo '  BENCH_ARGS    Google Benchmark flags of make bench (default: five interleaved rounds, medians)'
	@echo '  FUZZ_SECONDS  how long make fuzz runs each target (default 5)'
	@echo '  FUZZ_JOBS     how many targets make fuzz runs side by side (default: the number of cores)'
	@echo '  QEL_NO_SETUP  1: check and install no Debian package first (the tools come from elsewhere)'
	@echo '  QEL_MAINTAINER the Maintainer of make package'"'"'s packages, "Name <address>" (default'
	@echo '                "qelLib developers <qellib-devel@example.org>"; or cmake -DQEL_MAINTAINER=...)'

test:
	scripts/test.sh

bench:
	scripts/setup.sh bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	taskset -c $(BENCH_CPU) build/bench/bench/qelBench $(BENCH_ARGS)

fuzz:
	scripts/fuzz.sh

docs:
	scripts/setup.sh docs
	scripts/docs.sh

package:
	JOBS=$(JOBS) scripts/package.sh

clean:
	rm -rf build dist
