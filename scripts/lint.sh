#!/usr/bin/env bash
# The checks of `make lint`: clang-format on every tracked C++ file, clang-tidy (.clang-tidy) on
# every source file of the release build's compile_commands.json, shellcheck on the scripts.
# Each check runs in full and the script fails when any of them failed.
#   [MERRY_LINT_JOBS=N] scripts/lint.sh BUILD_DIR
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=${1:-build}
failed=()

mapfile -t cxx < <(git ls-files '*.cpp' '*.h' '*.c')
echo "lint: clang-format on ${#cxx[@]} files"
clang-format --dry-run -Werror "${cxx[@]}" || failed+=(clang-format)

mapfile -t scripts < <(git ls-files 'scripts/*.sh' 'tests/e2e/*.sh' 'tests/golden/*.sh' 'tests/sanitizer/*.sh' '.ci/*')
echo "lint: shellcheck on ${#scripts[@]} scripts"
shellcheck -x "${scripts[@]}" || failed+=(shellcheck)

# Our own sources only; the generated glyph tables are data.
# `make test` runs the lint beside four suites that build and test with every core, so by
# default clang-tidy takes half of them: with all, the five would oversubscribe the machine
# while those suites build; with a fifth, clang-tidy, the longest part of `make test`'s CPU time,
# would finish last by minutes. MERRY_LINT_JOBS sets another count (`make lint` on a machine of
# its own can take them all).
jobs=${MERRY_LINT_JOBS:-$((($(nproc) + 1) / 2))}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "lint: MERRY_LINT_JOBS must be a count of jobs, not '$jobs'" >&2
  exit 2
fi
echo "lint: clang-tidy on $build/compile_commands.json, $jobs jobs"
root=$(pwd)
if ! run-clang-tidy -quiet -p "$build" -j "$jobs" \
  "^$root/(host|console|catalogue|bonus|desktop|launcher|cli|platform|tools|tests|bench|fuzz)/" >"$build/clang-tidy.log" 2>&1 ||
  grep -qE '(error|warning): ' "$build/clang-tidy.log"; then
  grep -E -A3 '(error|warning): ' "$build/clang-tidy.log" | grep -v 'warnings generated'
  failed+=(clang-tidy)
fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "lint: failed: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
