#!/usr/bin/env bash
# Times `quillcraft-cli convert` of a 1,500-entry two-line SubRip file against dvdauthor's spumux
# rendering the same file as text subtitles (PAL, Liberation Sans 22) into a blank PAL stream.
# Usage: bash bench/convert_vs_spumux.sh [BUILD_DIR]   (RUNS=n for the number of timed runs,
# BEFORE=an earlier quillcraft-cli to time in the same run)
set -euo pipefail
build=${1:-build-bench}
here=$(dirname "$(realpath "$0")")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for tool in hyperfine spumux ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "convert_vs_spumux: $tool is missing (make deps)" >&2; exit 1; }
done
cli=$(realpath "$build/quillcraft-cli")
work="$build/convert-bench"
mkdir -p "$work"
cd "$work"

python3 "$here/make_film.py" 1500 >bench.srt

# The blank PAL program stream spumux muxes into (made once; not timed).
if [ ! -s blank.mpg ]; then
  ffmpeg -v error -f lavfi -i color=black:s=720x576:r=25 -t 1505 -c:v mpeg2video -b:v 200k -g 250 \
    -f dvd -y blank.mpg
fi
cat >spumux.xml <<'XML'
<subpictures format="PAL">
  <stream>
    <textsub filename="bench.srt" characterset="UTF-8" fontsize="22.0" font="Liberation Sans"
      horizontal-alignment="center" vertical-alignment="bottom" bottom-margin="30"
      subtitle-fps="25" movie-fps="25" movie-width="720" movie-height="574" />
  </stream>
</subpictures>
XML

# BEFORE=path/to/an/earlier/quillcraft-cli adds that build to the same run, for an A/B pair.
before=()
if [ -n "${BEFORE:-}" ]; then
  before=(-n "earlier build: convert" "'$(realpath "$BEFORE")' convert bench.srt")
fi
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-markdown convert_vs_spumux.md \
  "${before[@]}" \
  -n "quillcraft-cli convert" "'$cli' convert bench.srt" \
  -n "spumux textsub" "spumux -s0 spumux.xml <blank.mpg >muxed.mpg"
echo "Results table: $work/convert_vs_spumux.md"
