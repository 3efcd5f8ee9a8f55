#!/usr/bin/env python3
"""Prints the benchmarks' film (make_film.py) as an ASS script: COUNT events (1,500 unless given),
one a second, 0.8 s on screen, two lines each, in a style with a border and a shadow."""
import sys


def stamp(ms):
    return "%d:%02d:%02d.%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms // 10 % 100)


count = int(sys.argv[1]) if len(sys.argv) > 1 else 1500
print("[Script Info]")
print("ScriptType: v4.00+")
print("PlayResX: 1920")
print("PlayResY: 1080")
print("ScaledBorderAndShadow: yes")
print()
print("[V4+ Styles]")
print("Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
      "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
      "MarginR, MarginV, Encoding")
print("Style: Default,Liberation Sans,58,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,3,2,2,"
      "40,40,60,1")
print()
print("[Events]")
print("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text")
for n in range(1, count + 1):
    start = n * 1000
    print("Dialogue: 0,%s,%s,Default,,0,0,0,,Entry %d: the harbour lights came on\\Nand the boats turned slowly home"
          % (stamp(start), stamp(start + 800), n))
