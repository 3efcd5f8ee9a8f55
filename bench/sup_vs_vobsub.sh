#!/usr/bin/env bash
# Times `quillcraft-cli convert --format sup` (1920 x 1080, smooth anti-aliased text, and the
# four-colour look) of a 1,500-entry two-line SubRip file against the VobSub conversion of the same
# file; the smooth stream should take at most twice as long. The BDN script is timed too.
# Usage: bash bench/sup_vs_vobsub.sh [BUILD_DIR]   (RUNS=n for the number of timed runs)
set -euo pipefail
build=${1:-build-bench}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "sup_vs_vobsub: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
work="$build/sup-bench"
mkdir -p "$work"
cd "$work"

python3 "$here/make_film.py" 1500 >bench.srt

hyperfine --warmup 1 --runs "${RUNS:-10}" --export-markdown sup_vs_vobsub.md \
  -n "convert (VobSub)" "'$cli' convert bench.srt" \
  -n "convert --format sup (1080)" "'$cli' convert bench.srt --format sup" \
  -n "convert --format sup --colours 4 (1080)" "'$cli' convert bench.srt --format sup --colours 4" \
  -n "convert --format sup --resolution 720" "'$cli' convert bench.srt --format sup --resolution 720" \
  -n "convert --format bdn (1080)" "rm -rf Converted-pngs Converted.xml; '$cli' convert bench.srt --format bdn"
echo "Results table: $work/sup_vs_vobsub.md"
