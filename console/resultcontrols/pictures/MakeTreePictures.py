#!/usr/bin/env python3
"""Draws the picture strip of the tree of tracks, events, runs and merges, and the console's strip
for the wizards built from it, and writes them as PNG files named by resource id.

  MakeTreePictures.py OUTPUT_FOLDER

10087   17 pictures of 16 x 16 in a row, magenta (255, 0, 255) where they are transparent:
        0, 1    track, selected track: a chequered flag on a pole
        2, 3    event or group, selected: a folder, closed and open
        4-6     practice run: idle, being timed, timed
        7-9     qualifying run: the same
        10-12   race: the same
        13      (unused) blank
        14-16   merged result: idle, to be calculated, editor mark
10086   the console's picture strip that the launchers hand to the wizards for their trees and
        lists: the same 17 pictures and one blank cell after them, 18 in all
Runs are a stopwatch whose face tells the kind (grey practice, blue qualifying, green race); a
run being timed has a red hand and a red rim, a timed one a dark face with a white tick.
"""
import os
import struct
import sys
import zlib

SIZE = 16
COUNT = 17
MAGENTA = (255, 0, 255)


def write_png(path, width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


class Picture:
    def __init__(self):
        self.px = [[MAGENTA] * SIZE for _ in range(SIZE)]

    def set(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)


def track(selected):
    p = Picture()
    p.rect(2, 1, 2, 15, (90, 60, 30))
    for y in range(2, 9):
        for x in range(3, 14):
            dark = ((x - 3) // 2 + (y - 2) // 2) % 2 == 0
            p.set(x, y, (20, 20, 20) if dark else (250, 250, 250))
    if selected:
        p.rect(3, 9, 13, 9, (200, 30, 30))
    return p


def folder(open_):
    p = Picture()
    edge = (150, 110, 20)
    body = (250, 210, 90) if not open_ else (255, 230, 140)
    p.rect(1, 3, 6, 4, edge)
    p.rect(1, 4, 14, 13, edge)
    p.rect(2, 5, 13, 12, body)
    if open_:
        for y in range(8, 14):
            p.line(3 + (13 - y) // 2, y, 15 - (13 - y) // 3, y, (255, 240, 180))
        p.line(3, 8, 15, 8, edge)
    return p


def stopwatch(face, state):
    p = Picture()
    rim = (200, 30, 30) if state == 1 else (60, 60, 60)
    p.rect(7, 0, 8, 2, rim)
    p.disc(7.5, 9, 6.5, rim)
    p.disc(7.5, 9, 5.2, face if state != 2 else tuple(c // 2 for c in face))
    if state == 2:
        p.line(4, 9, 6, 11, (255, 255, 255))
        p.line(6, 11, 11, 6, (255, 255, 255))
    else:
        hand = (200, 30, 30) if state == 1 else (30, 30, 30)
        p.line(7, 9, 7, 5, hand)
        p.line(8, 9, 10, 9, hand)
    return p


def merge(state):
    p = Picture()
    colours = [(60, 90, 160), (200, 120, 20), (120, 120, 120)]
    c = colours[state]
    # Two sheets joined into one: a sum of results.
    p.rect(1, 1, 7, 7, c)
    p.rect(2, 2, 6, 6, (255, 255, 255))
    p.rect(8, 1, 14, 7, c)
    p.rect(9, 2, 13, 6, (255, 255, 255))
    p.line(4, 8, 7, 11, c)
    p.line(11, 8, 8, 11, c)
    p.rect(4, 11, 11, 15, c)
    p.rect(5, 12, 10, 14, (255, 255, 255))
    return p


def calendar():
    """A calendar leaf: a red binding band on a white sheet with a grid of days."""
    p = Picture()
    edge = (120, 124, 134)
    p.rect(1, 2, 14, 14, edge)
    p.rect(2, 3, 13, 13, (255, 255, 255))
    p.rect(2, 3, 13, 5, (169, 14, 10))
    p.rect(4, 1, 4, 3, edge)
    p.rect(11, 1, 11, 3, edge)
    for y in (7, 10):
        for x in (3, 6, 9, 12):
            p.rect(x, y, x + 1, y + 1, (150, 154, 164))
    return p


def pictures():
    """The tree's strip: 17 pictures as described above."""
    faces = [(200, 200, 200), (120, 170, 240), (120, 210, 120)]
    strip = [track(False), track(True), folder(False), folder(True)]
    for face in faces:
        for state in range(3):
            strip.append(stopwatch(face, state))
    strip.append(Picture())
    for state in range(3):
        strip.append(merge(state))
    assert len(strip) == COUNT
    return strip


def rows_of(strip):
    rows = []
    for y in range(SIZE):
        row = []
        for picture in strip:
            row += picture.px[y]
        rows.append(row)
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = rows_of(pictures())
    write_png(os.path.join(out, "10087.png"), SIZE * COUNT, SIZE, rows)
    blank = Picture()
    write_png(os.path.join(out, "10086.png"), SIZE * (COUNT + 1), SIZE,
              [row + blank.px[y] for y, row in enumerate(rows)])


if __name__ == "__main__":
    main()
