#!/usr/bin/env bash
# The end of a failed `make test`: which suites failed, and for each failed test the last lines
# of its output, where the tail of a CI log shows them (the suites' own output comes whole, each
# when it ends, and the one that failed may be far above).
# Usage: scripts/test_summary.sh MARKER (a file touched as the run began: older logs are not
# this run's).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
marker=$1
shown_lines=${SUMMARY_LINES:-25}

# The output of the test $2 in the ctest log $1, its last lines.
test_output() {
  awk -v name="$2" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); current = $0; next }
    current == name && /^Output:$/ { getline; taking = 1; next }
    taking && /^<end of output>$/ { taking = 0; current = ""; next }
    taking { print }
  ' "$1" | tail -n "$shown_lines"
}

echo "==== make test failed:"
for dir in build build-asan build-fuzz build-tsan; do
  failed="$dir/Testing/Temporary/LastTestsFailed.log"
  [ "$failed" -nt "$marker" ] || continue
  while IFS=: read -r _ name; do
    echo "---- $dir: $name, the end of its output:"
    test_output "$dir/Testing/Temporary/LastTest.log" "$name" | sed 's/^/  /'
  done <"$failed"
done
[ ! build-lint/lint-failed -nt "$marker" ] || echo "---- the checks (make lint) failed: their output is above"
echo "(a suite that failed to build or configure shows its error above)"
