#!/usr/bin/env python3
"""Prints the benchmarks' film as SubRip: COUNT entries (1,500 unless given), one a second,
0.8 s on screen, two lines each. bench/BenchSupport.h makes the same text for the C++ programs."""
import sys


def stamp(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


count = int(sys.argv[1]) if len(sys.argv) > 1 else 1500
for n in range(1, count + 1):
    start = n * 1000
    print(n)
    print(stamp(start) + " --> " + stamp(start + 800))
    print("Entry %d: the harbour lights came on" % n)
    print("and the boats turned slowly home")
    print()
