#!/usr/bin/env bash
# Runs every benchmark program of a bench build folder.
set -euo pipefail
build=${1:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for program in "$build"/bench/bench_*; do
  # Programs only: the build leaves folders of generated code beside them.
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
done
for script in bench/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  echo "== $script"
  bash "$script" "$build"
done
