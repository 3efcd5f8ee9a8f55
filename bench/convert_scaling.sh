#!/usr/bin/env bash
# `quillcraft-cli convert` of the 1,500-entry two-line film and of one ten times as long: wall time
# (hyperfine), and peak memory (GNU time's maximum resident set size) of each.
# Usage: bash bench/convert_scaling.sh [BUILD_DIR]   (RUNS=n for the number of timed runs)
set -euo pipefail
build=${1:-build-bench}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "convert_scaling: $tool is missing (make deps)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "convert_scaling: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
cli=$(realpath "$build/quillcraft-cli")
work="$build/convert-scaling"
for count in 1500 15000; do
  mkdir -p "$work/$count"
  python3 "$here/make_film.py" "$count" >"$work/$count/film.srt"
done
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-markdown "$work/convert_scaling.md" \
  -n "1,500 entries" "'$cli' convert '$work/1500/film.srt'" \
  -n "15,000 entries" "'$cli' convert '$work/15000/film.srt'"
for count in 1500 15000; do
  /usr/bin/time -f "$count entries: peak memory %M kB, %e s wall" "$cli" convert "$work/$count/film.srt" >/dev/null
done
echo "Results table: $work/convert_scaling.md"
