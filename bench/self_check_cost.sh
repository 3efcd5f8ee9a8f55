#!/usr/bin/env bash
# What convert's check of its own result costs: for a 1,500-entry two-line SubRip file, each
# format's convert (which checks its result before putting it in place) against verify of that
# result alone, which does the same reading and checking plus a process start of its own, so the
# share it gives is an upper bound of the check's share of a conversion. It should stay below 5 %.
# Usage: bash bench/self_check_cost.sh [BUILD_DIR]   (RUNS=n for the number of timed runs)
set -euo pipefail
build=${1:-build-bench}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "self_check_cost: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
work="$build/self-check-bench"
mkdir -p "$work"
cd "$work"

python3 "$here/make_film.py" 1500 >bench.srt

runs=${RUNS:-5}
for format in vobsub sup bdn; do
  case $format in
    vobsub) result=bench-$format.idx ;;
    sup) result=bench-$format.sup ;;
    bdn) result=bench-$format.xml ;;
  esac
  hyperfine --warmup 1 --runs "$runs" --export-json "convert-$format.json" \
    -n "convert --format $format" \
    "rm -rf bench-$format-pngs bench-$format.xml; '$cli' convert bench.srt --format $format --out bench-$format"
  hyperfine --warmup 1 --runs "$runs" --export-json "verify-$format.json" \
    -n "verify $result" "'$cli' verify $result"
  python3 - "$format" <<'PY'
import json, sys
fmt = sys.argv[1]
convert = json.load(open(f"convert-{fmt}.json"))["results"][0]["median"]
verify = json.load(open(f"verify-{fmt}.json"))["results"][0]["median"]
print(f"self-check {fmt:6s}: convert {1000 * convert:7.1f} ms, verify alone {1000 * verify:6.1f} ms, "
      f"at most {100 * verify / convert:4.1f} % of the conversion")
PY
done
