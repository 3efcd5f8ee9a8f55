#!/usr/bin/env bash
# Times `quillcraft-cli convert --format sup` (1920 x 1080, smooth anti-aliased text, and the
# four-colour look) of a 1,500-entry two-line SubRip file against the VobSub conversion of the same
# file; the smooth stream should take at most twice as long. The BDN script is timed too.
# Usage: bash bench/sup_vs_vobsub.sh [BUILD_DIR]   (RUNS=n for the number of timed runs,
# INTERLEAVED=n for n rounds that take the commands in turn)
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

# INTERLEAVED=n: the three ratios again from n rounds that run the commands one after another in
# turn, so that a machine whose speed drifts from minute to minute slows them alike.
if [ -n "${INTERLEAVED:-}" ]; then
  python3 - "$cli" "$INTERLEAVED" <<'PY'
import statistics, subprocess, sys, time
cli, rounds = sys.argv[1], int(sys.argv[2])
jobs = {"VobSub": [], "sup 1080": ["--format", "sup"], "sup 720": ["--format", "sup", "--resolution", "720"],
        "sup four colours": ["--format", "sup", "--colours", "4"]}
times = {name: [] for name in jobs}
for turn in range(rounds + 1):
    for name, options in (jobs.items() if turn % 2 == 0 else reversed(jobs.items())):
        start = time.perf_counter()
        subprocess.run([cli, "convert", "bench.srt", *options], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if turn > 0:  # the first round warms up
            times[name].append(time.perf_counter() - start)
base = statistics.median(times["VobSub"])
for name, runs in times.items():
    median = statistics.median(runs)
    print(f"interleaved {name:17s} median {1000 * median:6.1f} ms  {median / base:4.2f}x VobSub")
PY
fi
