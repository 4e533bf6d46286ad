#!/usr/bin/env bash
# The two sets of packages: `make run` installs the run set only, which holds nothing that only
# the tests use, and configures a build that needs none of the test libraries; `make test`
# installs the test set, which holds the run set and the package set. No package is installed
# here: the sets are listed, the Makefile's commands printed (make -n) and the lean build only
# configured, with the test libraries made unfindable.
source "$(dirname "$0")/lib.sh"
ROOT=$(cd "$E2E_HERE/../.." && pwd)
sets="$ROOT/scripts/install-deps.sh"

list() { "$sets" --list "$1" | sort -u; }
run=$(list run)
package=$(list package)
tests=$(list test)
[ -n "$run" ] || fail "the run set is empty"

# What only the tests, benchmarks and checks use.
for only_tests in ltris lbreakout2 xgalaga chocolate-doom dosbox lintian clang-format clang-tidy \
  shellcheck openbox icewm imagemagick xvfb xdotool libgtest-dev libgmock-dev libbenchmark-dev \
  clang xterm ninvaders sway grim pulseaudio pulseaudio-utils; do
  grep -qx "$only_tests" <<<"$run" && fail "the run set installs $only_tests, which only the tests use"
  grep -qx "$only_tests" <<<"$tests" || fail "the test set lacks $only_tests"
done
for needed in cmake ninja-build g++ libsdl2-dev libpng-dev libx11-dev libxext-dev libwayland-dev \
  console-data libdecor-0-plugin-1-cairo; do
  grep -qx "$needed" <<<"$run" || fail "the run set lacks $needed"
done
missing=$(comm -23 <(echo "$run") <(echo "$package"))
[ -z "$missing" ] || fail "the package set lacks the run set's $missing"
missing=$(comm -23 <(echo "$package") <(echo "$tests"))
[ -z "$missing" ] || fail "the test set lacks the package set's $missing"
"$sets" unknown 2>/dev/null && fail "install-deps.sh takes an unknown set"
"$sets" 2>/dev/null && fail "install-deps.sh runs without a set"

# The commands make would run, printed only.
planned() { make -n -C "$ROOT" --no-print-directory "$1" 2>&1; }
run_plan=$(planned run)
grep -q 'install-deps.sh run$' <<<"$run_plan" || fail "make run does not install the run set: $run_plan"
grep -q 'install-deps.sh test' <<<"$run_plan" && fail "make run installs the test set: $run_plan"
grep -q -- '-DMERRY_TESTS=OFF -DMERRY_BENCHMARKS=OFF' <<<"$run_plan" ||
  fail "make run's first configuration keeps the tests: $run_plan"
grep -q 'install-deps.sh test$' <<<"$(planned test-release)" || fail "make test-release does not install the test set"
grep -q 'install-deps.sh package$' <<<"$(planned package)" || fail "make package does not install the package set"

# The lean build configures without the test libraries and names none of them.
if ! cmake -S "$ROOT" -B "$E2E_DIR/lean" -G Ninja -DMERRY_TESTS=OFF -DMERRY_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$E2E_DIR/lean.log" 2>&1; then
  tail -n 20 "$E2E_DIR/lean.log" >&2
  fail "the build of make run needs the test libraries"
fi
grep -qiE 'gtest|benchmark' "$E2E_DIR/lean/build.ninja" && fail "the lean build names a test library"
echo PASS
