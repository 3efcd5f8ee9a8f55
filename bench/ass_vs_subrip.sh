#!/usr/bin/env bash
# Times `quillcraft-cli convert --format sup` (1920 x 1080) of a 1,500-event ASS script with a
# border and a shadow against the same text as SubRip; the script should take at most twice as
# long. Also prints the largest resident memory of the script's conversion at 1,500 and 6,000
# events, which should stay about the same.
# Usage: bash bench/ass_vs_subrip.sh [BUILD_DIR]   (RUNS=n for the number of timed runs)
set -euo pipefail
build=${1:-build-bench}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "ass_vs_subrip: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
work="$build/ass-bench"
mkdir -p "$work"
cd "$work"

python3 "$here/make_film.py" 1500 >bench.srt
python3 "$here/make_ass.py" 1500 >bench.ass
python3 "$here/make_ass.py" 6000 >long.ass

hyperfine --warmup 1 --runs "${RUNS:-5}" --export-markdown ass_vs_subrip.md \
  -n "SubRip --format sup (1080)" "'$cli' convert bench.srt --format sup --out srt" \
  -n "ASS --format sup (1080)" "'$cli' convert bench.ass --format sup --out ass"
for script in bench.ass long.ass; do
  /usr/bin/time -f "$script: largest resident memory %M kB, %e s" "$cli" convert "$script" --format sup --out mem >/dev/null
done
echo "Results table: $work/ass_vs_subrip.md"
