# The two commands of a fresh Debian machine: `make run` and `make test`.
ARGS ?=

.PHONY: all deps deps-run deps-package build build-tests run test test-release test-asan test-fuzz test-tsan lint fuzz screenshots bench format clean install package

all: build

# Two sets of packages (scripts/install-deps.sh): what building and running the launcher need,
# and that with what the tests, benchmarks and checks need.
deps-run:
	@scripts/install-deps.sh run

deps-package:
	@scripts/install-deps.sh package

deps:
	@scripts/install-deps.sh test

# The launcher in build/. A first configuration leaves the tests and benchmarks out, so that
# `make run` needs neither their packages nor their build time; one that `make test` made keeps
# them.
build: deps-run
	@if [ -f build/CMakeCache.txt ]; then cmake --preset release; \
	else cmake --preset release -DMERRY_TESTS=OFF -DMERRY_BENCHMARKS=OFF; fi
	cmake --build --preset release

# The launcher with its tests and benchmarks, in build/.
build-tests: deps
	cmake --preset release -DMERRY_TESTS=ON -DMERRY_BENCHMARKS=ON
	cmake --build --preset release

run: build
	./build/merry20 $(ARGS)

test-release: build-tests
	ctest --preset release

test-asan: deps
	cmake --preset asan-ubsan
	cmake --build --preset asan-ubsan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan-ubsan

test-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

# ThreadSanitizer on the SDL program's threads: its tests and one run of the real program.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# Formatting, clang-tidy and shellcheck (scripts/lint.sh), on a configured tree of their own.
lint: deps
	cmake --preset release -B build-lint >/dev/null
	scripts/lint.sh build-lint || { touch build-lint/lint-failed; exit 1; }

# The suites build in folders of their own and run side by side; each one's output is shown
# whole when it ends, and make fails when any of them failed.
test: deps
	@touch .test-started && $(MAKE) --no-print-directory -j5 --output-sync=target -k \
	  test-release test-asan test-fuzz test-tsan lint || { scripts/test_summary.sh .test-started; exit 1; }

FUZZ_SECONDS ?= 300
fuzz: deps
	cmake --preset fuzz -DMERRY_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz
	cmake --preset fuzz -DMERRY_FUZZ_SECONDS=5 >/dev/null

screenshots: build-tests
	scripts/screenshots.sh

bench: build-tests
	scripts/bench.sh

format: deps
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-debug build-asan build-fuzz build-tsan build-lint

PREFIX ?= /usr/local
install:
	@test -f build/merry20 || { echo "make install: nothing built; run make build first" >&2; exit 1; }
	cmake --install build --prefix $(PREFIX)

# The Debian package build/merry20_VERSION_ARCH.deb (apt-get install ./build/merry20_*.deb).
package: deps-package build
	cmake --build --preset release --target package
