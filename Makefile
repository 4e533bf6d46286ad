# The two commands of a fresh Debian machine: `make run` and `make test`.
ARGS ?=

.PHONY: all deps build run test test-release test-asan test-fuzz fuzz screenshots bench format clean install package

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	./build/merry20 $(ARGS)

test-release: build
	ctest --preset release

test-asan: deps
	cmake --preset asan-ubsan
	cmake --build --preset asan-ubsan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan-ubsan

test-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

test: test-release test-asan test-fuzz

FUZZ_SECONDS ?= 300
fuzz: deps
	cmake --preset fuzz -DMERRY_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz
	cmake --preset fuzz -DMERRY_FUZZ_SECONDS=5 >/dev/null

screenshots: build
	scripts/screenshots.sh

bench: build
	scripts/bench.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-debug build-asan build-fuzz

PREFIX ?= /usr/local
install: build
	cmake --install build --prefix $(PREFIX)

# The Debian package build/merry20_VERSION_ARCH.deb (apt-get install ./build/merry20_*.deb).
package: build
	cmake --build --preset release --target package
