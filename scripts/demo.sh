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
echo "Converting examples/sample.srt (PAL 25 fps, Arial 22, two palettes, White/Gray/Black):"
"$cli" convert "$demo/sample.srt"

idx="$demo/Converted.idx"
entries=$(grep -c '^timestamp:' "$idx" || true)
first=$(grep -m1 '^timestamp:' "$idx" | sed 's/^timestamp: \([^,]*\),.*/\1/')
last=$(grep '^timestamp:' "$idx" | tail -n1 | sed 's/^timestamp: \([^,]*\),.*/\1/')
size=$(sed -n 's/^size: //p' "$idx" | tr -d '\r')
# The end of the last subtitle lives in the picture stream; ffprobe reads it when it is there.
end=""
if command -v ffprobe >/dev/null; then
  end=$(ffprobe -v error -show_entries frame=pts_time,end_display_time -of csv=p=0 "$idx" 2>/dev/null |
    awk -F, 'END { if (NF >= 2) printf "%.3f s", $1 + $2 / 1000 }')
fi
echo
echo "The pair: $(realpath "$idx") and $(realpath "$demo/Converted.sub")"
echo "Summary: $entries entries on a ${size:-?} frame, shown from ${first:-?} to the start of the last at ${last:-?}${end:+, the last one ending at $end}"
