#!/usr/bin/env bash
# Times our son2vobsub on a film-sized script (1,500 two-line pictures) against FFmpeg re-encoding
# the same stream (ffmpeg -i Converted.idx -c:s dvdsub -f matroska), with hyperfine; prints the ratio.
set -euo pipefail
build=${1:-build-bench}
cli="$build/quillcraft-cli"
for tool in hyperfine ffmpeg python3; do
  command -v "$tool" > /dev/null || { echo "vobsub_vs_ffmpeg: $tool is not installed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "vobsub_vs_ffmpeg: $cli is missing (build it first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 32 distinct 600 x 80 two-line pictures (8-bit BMP, indices 0-3), named in turn by 1,500 entries.
python3 - "$work" <<'PY'
import random, struct, sys
work = sys.argv[1]
random.seed(7)
w, h = 600, 80
for n in range(32):
    px = bytearray([3]) * (w * h)
    for line in range(2):
        base = 8 + 38 * line
        lw = 380 + random.randrange(200)
        x = (w - lw) // 2
        while x < (w - lw) // 2 + lw - 12:
            gw = 6 + random.randrange(10)
            top, bottom = base + random.randrange(8), base + 26 + random.randrange(4)
            for y in range(top, bottom + 1):
                for dx in range(gw):
                    edge = min(dx, gw - 1 - dx, y - top, bottom - y)
                    px[y * w + x + dx] = 1 if edge < 2 else (0 if edge == 2 else 2)
            x += gw + 1 + random.randrange(6)
    rows = b"".join(bytes(px[y * w:(y + 1) * w]) for y in range(h - 1, -1, -1))
    palette = b"".join(struct.pack("<I", i * 0x010101) for i in range(256))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 3780, 3780, 256, 0)
    open(f"{work}/pic_{n}.bmp", "wb").write(header + info + palette + rows)
lines = ["st_format 2", "Display_Start non_forced", "TV_Type PAL", "Tape_Type NON_DROP", "Pixel_Area (0 573)",
         "Directory", "Display_Area (0 2 719 575)", "Contrast (15 15 15 0)", "SP_NUMBER START END FILE_NAME",
         "Display_Area (60 466 659 545)", "Color (1 2 0 3)"]
for i in range(1500):
    start = 10 * 25 + i * 4 * 25
    end = start + 3 * 25
    tc = lambda f: "%02d:%02d:%02d:%02d" % (f // 90000, f // 1500 % 60, f // 25 % 60, f % 25)
    lines.append("%04d %s %s pic_%d.bmp" % (i + 1, tc(start), tc(end), i % 32))
open(f"{work}/CONVERTED.SON", "w", newline="").write("\r\n".join(lines) + "\r\n")
open(f"{work}/CONVERTED.SPF", "wb").write(bytes([255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 0, 0, 0, 0, 255, 0]) + bytes(48))
PY

ours="$cli son2vobsub $work/Converted.son --palette $work/Converted.spf --pictures $work --idx $work/Converted.idx --lang en --height 576 --fps 25"
$ours > /dev/null
theirs="ffmpeg -v error -y -i $work/Converted.idx -c:s dvdsub -f matroska $work/reencoded.mks"
hyperfine --warmup 2 --min-runs 10 -N --export-json "$work/times.json" -n son2vobsub "$ours" -n ffmpeg-dvdsub "$theirs"
python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = results["son2vobsub"], results["ffmpeg-dvdsub"]
cpu = lambda r: r["user"] + r["system"]
print(f"son2vobsub: {ours['mean'] * 1000:.1f} ms wall, {cpu(ours) * 1000:.1f} ms CPU for 1500 pictures "
      f"({1500 / ours['mean']:.0f} pictures/s, reading and writing files included)")
print(f"ffmpeg re-encoding the same stream: {theirs['mean'] * 1000:.1f} ms wall, {cpu(theirs) * 1000:.1f} ms CPU")
print(f"ratio ffmpeg/ours: {theirs['mean'] / ours['mean']:.2f} wall, {cpu(theirs) / cpu(ours):.2f} CPU")
PY
