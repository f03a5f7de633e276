#!/usr/bin/env python3
"""Draws the pictures of the track dialogs and writes each as a PNG file named by its resource id.

  MakeTrackPictures.py OUTPUT_FOLDER

12091   the track settings banner, 48 x 40 on transparent: an oval track seen from above with its
        finish line chequered
12057   the list dialogs' task pictures, nine of 16 x 16 in a row, magenta (255, 0, 255) where
        transparent: 0 new (a sheet with a green plus), 1 edit (a sheet with a pencil), 2 delete
        (a red cross), 3 print (a printer), 4 import (a folder with an arrow in), 5 export (a
        folder with an arrow out), 6 a green tick, 7 up, 8 down
"""
import math
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)


def write_png(path, width, height, pixels, alpha):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel if alpha else pixel[:3])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def render(width, height, shapes, samples=4):
    """Each shape is (inside(x, y) -> bool, colour); later shapes cover earlier ones. Returns rows of
    RGBA with coverage as alpha."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    hit = None
                    for inside, colour in shapes:
                        if inside(x, y):
                            hit = colour
                    if hit is not None:
                        cover += 1
                        for i in range(3):
                            acc[i] += hit[i]
            n = samples * samples
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(a / cover)) for a in acc) + (int(round(255 * cover / n)),))
        rows.append(row)
    return rows


def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def ring(cx, cy, rx, ry, width):
    outer = ellipse(cx, cy, rx, ry)
    inner = ellipse(cx, cy, rx - width, ry - width)
    return lambda x, y: outer(x, y) and not inner(x, y)


def segment(x0, y0, x1, y1, thickness):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= thickness / 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def banner():
    grass = (70, 150, 70)
    asphalt = (80, 80, 90)
    kerb = (230, 230, 230)
    shapes = [
        (ellipse(24, 20, 23, 18), grass),
        (ring(24, 20, 21, 16, 6), asphalt),
        (ring(24, 20, 21, 16, 1), kerb),
        (ring(24, 20, 15, 10, 1), kerb),
    ]
    # The finish line across the bottom straight, chequered.
    for row in range(3):
        for column in range(2):
            colour = (255, 255, 255) if (row + column) % 2 == 0 else (20, 20, 20)
            shapes.append((rect(22 + 2 * column, 30 + 2 * row, 24 + 2 * column, 32 + 2 * row), colour))
    return render(48, 40, shapes)


SHEET = (250, 250, 250)
EDGE = (110, 110, 120)
GREEN = (40, 150, 40)
RED = (200, 30, 30)
FOLDER = (230, 180, 60)
BLUE = (40, 90, 190)


def sheet():
    return [(rect(2, 1, 12, 15), EDGE), (rect(3, 2, 11, 14), SHEET)]


def task(index):
    if index == 0:
        return sheet() + [(rect(9, 7, 15, 9), GREEN), (rect(11, 5, 13, 11), GREEN)]
    if index == 1:
        return sheet() + [(segment(6, 13, 14, 4, 2.5), (200, 150, 40)), (segment(5, 14, 6.5, 12.5, 2), EDGE)]
    if index == 2:
        return [(segment(3, 3, 13, 13, 3), RED), (segment(13, 3, 3, 13, 3), RED)]
    if index == 3:
        return [(rect(4, 1, 12, 6), SHEET), (rect(1, 6, 15, 12), EDGE), (rect(2, 7, 14, 11), (180, 180, 190)),
                (rect(4, 10, 12, 15), SHEET), (rect(12, 8, 13, 9), GREEN)]
    if index in (4, 5):
        shapes = [(rect(1, 5, 13, 15), FOLDER), (rect(1, 3, 6, 5), FOLDER)]
        if index == 4:
            shapes += [(segment(15, 1, 9, 7, 2), BLUE), (polygon([(6, 10), (6, 5), (11, 10)]), BLUE)]
        else:
            shapes += [(segment(7, 9, 13, 3, 2), BLUE), (polygon([(15, 1), (15, 6), (10, 1)]), BLUE)]
        return shapes
    if index == 6:
        return [(segment(2, 8, 6, 12, 2.5), GREEN), (segment(6, 12, 14, 3, 2.5), GREEN)]
    if index == 7:
        return [(polygon([(8, 2), (14, 10), (2, 10)]), BLUE), (rect(6, 10, 10, 14), BLUE)]
    return [(polygon([(8, 14), (14, 6), (2, 6)]), BLUE), (rect(6, 2, 10, 6), BLUE)]


def task_strip():
    rows = [[MAGENTA + (255,)] * (16 * 9) for _ in range(16)]
    for index in range(9):
        picture = render(16, 16, task(index), samples=1)
        for y in range(16):
            for x in range(16):
                pixel = picture[y][x]
                if pixel[3] > 0:
                    rows[y][index * 16 + x] = pixel[:3] + (255,)
    return rows


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: MakeTrackPictures.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "12091.png"), 48, 40, banner(), True)
    write_png(os.path.join(folder, "12057.png"), 16 * 9, 16, task_strip(), False)


if __name__ == "__main__":
    main()
