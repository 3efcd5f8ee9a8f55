#!/usr/bin/env bash
# Shows what the program does on the sample subtitle file: its entries, then its VobSub pair.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cli="$build/quillcraft-cli"
echo "Entries of examples/sample.srt (number, start frame, end frame, three text lines):"
"$cli" dump examples/sample.srt

# The pair lands beside its input, so the sample is converted from a copy in the build folder.
demo="$build/demo"
mkdir -p "$demo"
cp examples/sample.srt "$demo/sample.srt"
echo
echo "Converting examples/sample.srt (PAL 25 fps, Arial 22, the pc colour method, White/Gray/Black):"
"$cli" convert "$demo/sample.srt"

idx="$demo/Converted.idx"
entries=$(grep -c '^timestamp:' "$idx" || true)
first=$(grep -m1 '^timestamp:' "$idx" | sed 's/^timestamp: \([^,]*\),.*/\1/')
size=$(sed -n 's/^size: //p' "$idx" | tr -d '\r')
# The end of the last subtitle lives in the picture stream; ffprobe reads it back.
span=""
if command -v ffprobe >/dev/null; then
  span=$(ffprobe -v error -show_frames -of compact "$idx" 2>/dev/null |
    sed -n 's/.*|pts_time=\([0-9.]*\)|.*|end_display_time=\([0-9]*\)|.*/\1 \2/p' |
    awk 'NR == 1 { start = $1 } { end = $1 + $2 / 1000 } END { if (NR) printf "shown from %.3f s to %.3f s (%.3f s)", start, end, end - start }')
fi
echo
echo "The pair: $(realpath "$idx") and $(realpath "$demo/Converted.sub")"
echo "Summary: $entries entries on a ${size:-?} frame, ${span:-first at $first}"
