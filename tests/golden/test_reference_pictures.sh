#!/usr/bin/env bash
# The reference pictures of the end-to-end tests, made again by the headless replay in virtual
# time, must be the same pictures, pixel for pixel: a change of what a screen shows fails here,
# without an X server, until the references are written again (tests/e2e/make_references.sh).
#   test_reference_pictures.sh path/to/merry20-replay
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reference="$here/../e2e/reference"
replay=$(readlink -f "${1:?usage: test_reference_pictures.sh path/to/merry20-replay}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/../e2e/make_references.sh" "$replay" "$work/made" >/dev/null
failed=0
for ref in "$reference"/*.png; do
  name=$(basename "$ref")
  if [ ! -f "$work/made/$name" ]; then
    echo "FAIL: $name was not made" >&2
    failed=1
    continue
  fi
  # The number of pixels that differ (ImageMagick prints it on standard error).
  differ=$(compare -metric AE "$ref" "$work/made/$name" "$work/diff-$name" 2>&1 >/dev/null || true)
  if [ "$differ" != 0 ]; then
    echo "FAIL: $name: $differ pixels differ from the reference" >&2
    failed=1
  fi
done
for made in "$work/made"/*.png; do
  [ -f "$reference/$(basename "$made")" ] || { echo "FAIL: no reference for $(basename "$made")" >&2; failed=1; }
done
if [ "$failed" -eq 0 ]; then echo "all $(find "$reference" -name '*.png' | wc -l) pictures as the references"; fi
exit "$failed"
