#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Those of the real audio path use SDL's dummy audio
# driver unless SDL_AUDIODRIVER says otherwise; those that need a window run in Xvfb, and
# bench_wayland.sh in sway, headless, too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib_xvfb.sh
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for bench in build/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  if [ -z "${DISPLAY:-}" ] && [[ "$bench" == *_sdl ]]; then
    (
      start_bench_xvfb "$(basename "$bench")"
      trap 'kill "$xvfb"' EXIT
      "$bench"
    )
  else
    "$bench"
  fi
done
for script in scripts/bench_*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script"
done
