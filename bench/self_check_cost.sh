#!/usr/bin/env bash
# What convert's check of its own result costs, for a 1,500-entry two-line SubRip file in each
# format (VobSub, Blu-ray .sup, BDN).
#
# With a baseline build (one that converts without checking, e.g. main before the check came):
# both builds' convert timed in one hyperfine run per format, alternating, and the check's cost
# given as the difference of the medians in per cent of the baseline's. It should stay below 5 %.
# Without one: convert against verify of its result alone, which does the same reading and
# checking plus a process start of its own, so the share it gives is an upper bound.
#
# Usage: bash bench/self_check_cost.sh [BUILD_DIR] [BASELINE_BUILD_DIR]
#   RUNS=n timed runs (default 20 with a baseline, 5 without); CORES=2,3 pins every run to those
#   cores (taskset), as the figures in docs/PERFORMANCE.md were taken.
set -euo pipefail
build=${1:-build-bench}
baseline=${2:-}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "self_check_cost: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
base_cli=
if [[ -n "$baseline" ]]; then
  base_cli=$(realpath "$baseline/quillcraft-cli")
fi
pin=()
if [[ -n "${CORES:-}" ]]; then
  command -v taskset >/dev/null || { echo "self_check_cost: taskset is missing for CORES" >&2; exit 1; }
  pin=(taskset -c "$CORES")
fi
work="$build/self-check-bench"
mkdir -p "$work"
cd "$work"

python3 "$here/make_film.py" 1500 >bench.srt

for format in vobsub sup bdn; do
  case $format in
    vobsub) result=bench-$format.idx ;;
    sup) result=bench-$format.sup ;;
    bdn) result=bench-$format.xml ;;
  esac
  # A BDN result is refused while its picture folder exists: each run starts without it.
  clear="rm -rf bench-$format.xml bench-$format-pngs base-$format.xml base-$format-pngs"
  if [[ -n "$base_cli" ]]; then
    "${pin[@]}" hyperfine -N --warmup 3 --runs "${RUNS:-20}" --prepare "$clear" \
      --export-json "cost-$format.json" \
      -n "baseline convert --format $format" "$base_cli convert bench.srt --format $format --out base-$format" \
      -n "convert --format $format" "$cli convert bench.srt --format $format --out bench-$format"
    python3 - "$format" <<'PY'
import json, sys
fmt = sys.argv[1]
base, checked = json.load(open(f"cost-{fmt}.json"))["results"]
b, c = base["median"], checked["median"]
print(f"self-check {fmt:6s}: baseline {1000 * b:7.1f} ms, with the check {1000 * c:7.1f} ms "
      f"(user {1000 * base['user']:.0f} -> {1000 * checked['user']:.0f} ms, "
      f"system {1000 * base['system']:.0f} -> {1000 * checked['system']:.0f} ms), "
      f"{100 * (c - b) / b:+5.1f} % of the conversion")
PY
    continue
  fi
  "${pin[@]}" hyperfine -N --warmup 1 --runs "${RUNS:-5}" --prepare "$clear" --export-json "convert-$format.json" \
    -n "convert --format $format" "$cli convert bench.srt --format $format --out bench-$format"
  "${pin[@]}" hyperfine -N --warmup 1 --runs "${RUNS:-5}" --export-json "verify-$format.json" \
    -n "verify $result" "$cli verify $result"
  python3 - "$format" <<'PY'
import json, sys
fmt = sys.argv[1]
convert = json.load(open(f"convert-{fmt}.json"))["results"][0]["median"]
verify = json.load(open(f"verify-{fmt}.json"))["results"][0]["median"]
print(f"self-check {fmt:6s}: convert {1000 * convert:7.1f} ms, verify alone {1000 * verify:6.1f} ms, "
      f"at most {100 * verify / convert:4.1f} % of the conversion")
PY
done
