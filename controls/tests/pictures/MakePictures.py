#!/usr/bin/env python3
"""Draws the pictures of the controls tests and writes them as PNG files named by resource id.

  MakePictures.py OUTPUT_FOLDER

1.png  header band, 400 x 56, 8-bit RGB: white running into a light blue-grey, a chequered flag at
       the right and a red rule along the bottom. Dialog titles are drawn over it.
2.png  flag icon, 32 x 32, 8-bit RGBA with soft edges: a chequered flag on a pole, transparent
       around it.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels, alpha=True):
    """pixels: rows of (r, g, b, a) tuples; written as 8-bit RGBA, or RGB without `alpha`."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a) if alpha else (r, g, b))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def flag_colour(fx, fy, width, height, squares_x, squares_y):
    """Colour of a chequered flag at (fx, fy) inside a width x height cloth that waves a little."""
    cell_w = width / squares_x
    cell_h = height / squares_y
    sx = int(fx // cell_w)
    sy = int(fy // cell_h)
    return (30, 30, 34) if (sx + sy) % 2 == 0 else (250, 250, 250)


def header_band():
    width, height = 400, 56
    left = (255, 255, 255)
    right = (226, 231, 241)
    red = (191, 17, 11)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            colour = mix(left, right, max(0.0, (x - 140) / (width - 140)))
            if y >= height - 3:
                colour = red
            row.append(colour + (255,))
        rows.append(row)
    # The flag: pole and a waving chequered cloth.

    pole_x, top, cloth_w, cloth_h = 336, 10, 44, 28
    for y in range(top, height - 6):
        for x in (pole_x, pole_x + 1):
            rows[y][x] = (90, 90, 96, 255)
    for x in range(cloth_w):
        wave = 2.0 * math.sin(x / cloth_w * math.pi * 1.5)
        for y in range(cloth_h):
            yy = int(round(top + y + wave))
            c = flag_colour(x, y, cloth_w, cloth_h, 6, 4)
            rows[yy][pole_x + 2 + x] = c + (255,)
    return width, height, rows


def flag_icon():
    size = 32
    rows = [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]
    # Pole.
    for y in range(3, 30):
        rows[y][5] = (70, 70, 76, 255)
        rows[y][6] = (110, 110, 118, 200)
    # Cloth with a soft right edge.
    cloth_w, cloth_h = 22, 15
    for x in range(cloth_w):
        alpha = 255 if x < cloth_w - 3 else 255 - (x - (cloth_w - 4)) * 60
        for y in range(cloth_h):
            c = flag_colour(x, y, cloth_w, cloth_h, 5, 3)
            rows[4 + y][7 + x] = c + (alpha,)
    return size, size, rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "1.png"), *header_band(), alpha=False)
    write_png(os.path.join(out, "2.png"), *flag_icon())


if __name__ == "__main__":
    main()
