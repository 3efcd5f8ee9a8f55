#!/usr/bin/env bash
# Whole-command figures for quillcraft-cli dump on a 50 MB SubRip file: run time and peak memory.
set -euo pipefail
build=${1:-build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/big.srt" <<'PY'
import sys
phrases = ["The lighthouse has been dark for nine nights.", "Somebody has to climb up there.", "Not me.",
           "Ask the keeper's daughter.", "She left on the morning ferry, with the key.",
           "Then we light it ourselves, tonight."]
def stamp(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000 % 100, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
with open(sys.argv[1], "w", newline="") as out:
    size, entry = 0, 0
    while size < 50 << 20:
        entry += 1
        text = phrases[entry % 6] if entry % 5 else "<i>" + phrases[entry % 6] + "</i>"
        if entry % 3 == 0:
            text += "\r\n" + phrases[entry * 7 % 6]
        piece = "%d\r\n%s --> %s\r\n%s\r\n\r\n" % (entry, stamp(entry * 2500), stamp(entry * 2500 + 2000), text)
        out.write(piece)
        size += len(piece)
PY
hyperfine --warmup 1 --runs 5 "$build/quillcraft-cli dump $work/big.srt > /dev/null"
python3 - "$build/quillcraft-cli" "$work/big.srt" <<'PY'
import os, resource, subprocess, sys
cli, srt = sys.argv[1:]
subprocess.run([cli, "dump", srt], stdout=subprocess.DEVNULL, check=True)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
size = os.path.getsize(srt)
print("dump peak memory: %.1f MB for a %.1f MB file (%.2f x the file size)" % (peak / 1e6, size / 1e6, peak / size))
PY
