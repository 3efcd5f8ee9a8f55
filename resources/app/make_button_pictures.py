#!/usr/bin/env python3
# Writes the main window's two picture-button images (46 x 20, two lines of 3 x 5 pixel capitals).
# Run from this folder: python3 make_button_pictures.py
import struct
import zlib

GLYPHS = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    " ": ["..", "..", "..", "..", ".."],
}
WIDTH, HEIGHT = 46, 20
INK = (0x10, 0x20, 0x60, 0xFF)
CLEAR = (0, 0, 0, 0)


def text_width(text):
    return sum(len(GLYPHS[c][0]) for c in text) + len(text) - 1


def draw(pixels, text, top):
    x = (WIDTH - text_width(text)) // 2
    for c in text:
        glyph = GLYPHS[c]
        for row, line in enumerate(glyph):
            for col, cell in enumerate(line):
                if cell == "#":
                    pixels[top + row][x + col] = INK
        x += len(glyph[0]) + 1


def write_png(path, pixels):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def picture(path, first, second):
    pixels = [[CLEAR] * WIDTH for _ in range(HEIGHT)]
    draw(pixels, first, 3)
    draw(pixels, second, 12)
    write_png(path, pixels)


picture("SetDefaultValues.png", "SET DEFAULT", "VALUES")
picture("ChangeImages.png", "CHANGE", "IMAGES")
