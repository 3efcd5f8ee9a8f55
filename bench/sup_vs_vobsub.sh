#!/usr/bin/env bash
# Times `quillcraft-cli convert --format sup` (1920 x 1080) of a 1,500-entry two-line SubRip file
# against the VobSub conversion of the same file; the stream should take at most twice as long.
# Usage: bash bench/sup_vs_vobsub.sh [BUILD_DIR]   (RUNS=n for the number of timed runs)
set -euo pipefail
build=${1:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "sup_vs_vobsub: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
work="$build/sup-bench"
mkdir -p "$work"
cd "$work"

# 1,500 entries, one a second, 0.8 s on screen, two lines each (the film of convert_vs_spumux.sh).
python3 - >bench.srt <<'PY'
def stamp(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
for n in range(1, 1501):
    start = n * 1000
    print(n)
    print(stamp(start) + " --> " + stamp(start + 800))
    print("Entry %d: the harbour lights came on" % n)
    print("and the boats turned slowly home")
    print()
PY

hyperfine --warmup 1 --runs "${RUNS:-10}" --export-markdown sup_vs_vobsub.md \
  -n "convert (VobSub)" "'$cli' convert bench.srt" \
  -n "convert --format sup (1080)" "'$cli' convert bench.srt --format sup" \
  -n "convert --format sup --resolution 720" "'$cli' convert bench.srt --format sup --resolution 720"
echo "Results table: $work/sup_vs_vobsub.md"
