#!/usr/bin/env python3
"""Draws the page selector's pictures and writes them as PNG files named by resource id.

  MakePictures.py OUTPUT_FOLDER

10089         page label, inactive: a light grey tab, 152 x 26, RGBA
10095-10098   page labels, active: tabs in the band colour of the championship (10095),
              registration (10096), timing (10097) and result post-processing (10098) pages
10093         logo, 87 x 18: a chequered flag and the word TARVEX in block letters
10099-10104   sport pictures of the header, 96 x 72, transparent around a round badge:
              10099 car racing (and every other sport), 10100 stock car, 10101 motorcycle racing,
              10102 motocross, 10103 karting, 10104 bicycle racing, skating and running
10010-10014   the starting grid buttons of the general settings, 52 x 40, a grid seen from above
              behind a chequered start line: 10010 ascending order (numbered 1 to 4 from the
              front), 10012 descending (4 to 1), 10013 pole position on the left, 10014 on the right
10011, 10254  header pictures of the backup dialog, 48 x 40: an archive box with an arrow into it
              (create a backup) or out of it (restore a backup)
228           header of the server connection and password dialogs, 405 x 70: the word TARVEX and
              a chequered band on a light band with a red rule at its foot
231           picture of the language dialog, 52 x 48: a globe
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, written as 8-bit RGBA."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def render(width, height, layers, samples=3):
    """layers: functions (x, y) -> (r, g, b) or None, drawn in order; antialiased by
    supersampling."""
    rows = []
    n = samples * samples
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    colour = None
                    for layer in layers:
                        c = layer(px, py)
                        if c is not None:
                            colour = c
                    if colour is not None:
                        cover += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((int(acc[0] / cover + 0.5), int(acc[1] / cover + 0.5),
                            int(acc[2] / cover + 0.5), int(255 * cover / n + 0.5)))
        rows.append(row)
    return rows


def rounded_top_tab(width, height, radius, top, bottom):
    def layer(x, y):
        if x < 0 or x > width or y < 0 or y > height:
            return None
        for cx in (radius, width - radius):
            if y < radius and ((x < radius and cx == radius) or (x > width - radius and cx != radius)):
                if (x - cx) ** 2 + (y - radius) ** 2 > radius ** 2:
                    return None
        return mix(top, bottom, y / height)
    return layer


def tab(top, bottom, edge):
    width, height = 152, 26
    body = rounded_top_tab(width, height, 6, top, bottom)
    inner = rounded_top_tab(width - 2, height, 5, mix(top, (255, 255, 255), 0.25), top)

    def highlight(x, y):
        # A light rim along the top gives the tab its edge.
        c = body(x, y)
        if c is None:
            return None
        if y < 1.2:
            return edge
        return None
    return render(width, height, [body, lambda x, y: inner(x - 1, y - 1) if y < 3 and 1 <= x <= width - 1 else None,
                                  highlight])


# 5 x 7 block letters.
LETTERS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}


def logo():
    width, height = 87, 18
    red = (169, 14, 10)
    dark = (40, 40, 46)
    cell = 2

    def flag(x, y):
        if 1 <= x < 3 and 1 <= y < 17:
            return (90, 90, 96)
        if 3 <= x < 15 and 2 <= y < 11:
            column = int((x - 3) // 3)
            row = int((y - 2) // 3)
            return dark if (row + column) % 2 == 0 else (250, 250, 250)
        return None

    return render(width, height, [flag, word(18, 2, cell, red, dark)], samples=2)


def word(left, top, cell, first, rest):
    """The word TARVEX in block letters of `cell` pixels, the first three letters in `first`."""
    def layer(x, y):
        for i, letter in enumerate("TARVEX"):
            ox = left + i * 6 * cell
            if ox <= x < ox + 5 * cell and top <= y < top + 7 * cell:
                gx = int((x - ox) // cell)
                gy = int((y - top) // cell)
                if LETTERS[letter][gy][gx] == "#":
                    return first if i < 3 else rest
        return None
    return layer


def circle(cx, cy, r, colour):
    return lambda x, y: colour if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None


def ring(cx, cy, r, thickness, colour):
    def layer(x, y):
        d = math.hypot(x - cx, y - cy)
        return colour if r - thickness <= d <= r else None
    return layer


def rect(left, top, right, bottom, colour):
    return lambda x, y: colour if left <= x <= right and top <= y <= bottom else None


def polygon(points, colour):
    def layer(x, y):
        inside = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return colour if inside else None
    return layer


def line(x0, y0, x1, y1, thickness, colour):
    def layer(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return colour if (x - px) ** 2 + (y - py) ** 2 <= (thickness / 2) ** 2 else None
    return layer


BADGE = (255, 255, 255)
RIM = (169, 14, 10)
INK = (45, 45, 52)
TYRE = (30, 30, 34)
HUB = (200, 200, 206)


def badge(shapes):
    # A white badge with a red rim, the sport drawn on it, wide enough for the header's rows.
    base = [lambda x, y: BADGE if ((x - 48) / 44) ** 2 + ((y - 36) / 32) ** 2 <= 1 else None,
            lambda x, y: RIM if 0.86 <= ((x - 48) / 44) ** 2 + ((y - 36) / 32) ** 2 <= 1 else None]
    return render(96, 72, base + shapes)


def wheel(cx, cy, r):
    return [circle(cx, cy, r, TYRE), circle(cx, cy, r * 0.45, HUB)]


def car(stock=False):
    body = polygon([(16, 44), (20, 34), (34, 32), (42, 24), (60, 24), (70, 33), (80, 35), (82, 44)], INK)
    window = polygon([(40, 32), (45, 27), (58, 27), (65, 32)], (170, 200, 230))
    shapes = [body, window] + wheel(30, 45, 7) + wheel(68, 45, 7)
    if stock:
        shapes += [circle(52, 38, 5, (250, 250, 250)), rect(51, 35, 53, 41, RIM)]
    return badge(shapes)


def motorcycle(cross=False):
    r = 9 if cross else 8
    shapes = []
    shapes += [ring(28, 44, r, 3.2, TYRE), ring(68, 44, r, 3.2, TYRE)]
    shapes += [line(28, 44, 44, 30, 3, INK), line(44, 30, 62, 30, 5, RIM if cross else INK),
               line(62, 30, 68, 44, 3, INK), line(60, 26, 66, 22, 3, INK)]
    shapes += [circle(50, 20, 4, INK), line(50, 22, 46, 30, 4, INK)]
    if cross:
        shapes += [line(14, 58, 82, 54, 2, (120, 90, 50))]
    return badge(shapes)


def kart():
    shapes = [rect(20, 38, 78, 42, INK), polygon([(40, 38), (46, 30), (60, 30), (62, 38)], RIM)]
    shapes += [circle(52, 25, 5, INK)]
    shapes += [rect(18, 36, 28, 46, TYRE), rect(68, 36, 80, 46, TYRE)]
    return badge(shapes)


def bicycle():
    shapes = [ring(30, 44, 10, 2.2, TYRE), ring(66, 44, 10, 2.2, TYRE)]
    shapes += [line(30, 44, 44, 30, 2.5, INK), line(44, 30, 60, 30, 2.5, INK), line(60, 30, 66, 44, 2.5, INK),
               line(44, 30, 48, 44, 2.5, INK), line(48, 44, 30, 44, 2.5, INK), line(60, 30, 62, 24, 2.5, INK)]
    shapes += [circle(50, 18, 4, RIM), line(50, 21, 46, 30, 4, RIM)]
    return badge(shapes)


# 3 x 5 digits.
DIGITS = {
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
}

CAR_BLUE = (70, 110, 170)
POLE_RED = (200, 24, 16)


def grid_button(labels=None, pole_left=True, pole_colour=False):
    """Four cars in two staggered columns behind a start line; `labels` numbers them front to
    back, left column first on each row."""
    width, height = 52, 40
    layers = []
    # The chequered start line.
    for column in range(13):
        for row in range(2):
            colour = (30, 30, 34) if (row + column) % 2 == 0 else (250, 250, 250)
            layers.append(rect(column * 4, row * 3, column * 4 + 4, row * 3 + 3, colour))
    ahead, behind = (7, 12) if pole_left else (12, 7)
    columns = [10, 28, 10, 28]
    tops = [ahead, behind, ahead + 15, behind + 15]
    for i, (x, top) in enumerate(zip(columns, tops)):
        # The pole sitter is the car ahead of the other on the first row.
        pole = 0 if pole_left else 1
        colour = POLE_RED if pole_colour and i == pole else CAR_BLUE
        left = x
        layers.append(polygon([(left + 2, top), (left + 12, top), (left + 14, top + 3), (left + 14, top + 12),
                               (left, top + 12), (left, top + 3)], colour))
        if labels:
            pattern = DIGITS[labels[i]]
            for gy, line_ in enumerate(pattern):
                for gx, mark in enumerate(line_):
                    if mark == "#":
                        ox, oy = left + 4 + gx * 2, top + 1 + gy * 2
                        layers.append(rect(ox, oy, ox + 2, oy + 2, (255, 255, 255)))
    return render(width, height, layers, samples=2)


def archive(arrow_down):
    # A box with a lid and a label, an arrow going into it or coming out of it.
    box = [rect(6, 20, 41, 37, (120, 92, 60)), rect(4, 16, 43, 21, (150, 116, 78)),
           rect(18, 25, 29, 29, (236, 226, 200))]
    if arrow_down:
        shaft = line(24, 1, 24, 11, 5, (40, 90, 170))
        head = polygon([(16, 10), (32, 10), (24, 18)], (40, 90, 170))
    else:
        shaft = line(24, 17, 24, 8, 5, (30, 130, 50))
        head = polygon([(16, 9), (32, 9), (24, 1)], (30, 130, 50))
    return render(48, 40, box + [shaft, head])


def header():
    width, height = 405, 70
    red = (169, 14, 10)
    dark = (40, 40, 46)
    cell = 4

    def band(x, y):
        if y >= height - 3:
            return red
        return mix((255, 255, 255), (222, 226, 234), x / width)

    def chequers(x, y):
        # Squares that fade out towards the word.
        if x < 250 or y >= height - 3:
            return None
        column = int((x - 250) // 9)
        row = int(y // 9)
        if (row + column) % 2:
            return None
        return mix((222, 226, 234), dark, min(1.0, (x - 250) / 155) * 0.55)
    return render(width, height, [band, chequers, word(24, 21, cell, red, dark)], samples=2)


def globe():
    width, height = 52, 48
    cx, cy, r = 26, 24, 21
    sea = (46, 110, 190)
    land = (70, 150, 70)
    grid = (215, 230, 250)

    def body(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return None
        # Two land masses, shaded by distance from the light at the upper left.
        u, v = (x - cx) / r, (y - cy) / r
        on_land = (u + 0.25) ** 2 / 0.18 + (v + 0.2) ** 2 / 0.3 < 1 or (u - 0.45) ** 2 / 0.06 + (v - 0.35) ** 2 / 0.2 < 1
        base = land if on_land else sea
        light = max(0.0, 1 - math.hypot(x - cx + 8, y - cy + 8) / (2 * r))
        return mix(base, (255, 255, 255), light * 0.45)

    def lines(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return None
        u = (x - cx) / r
        v = (y - cy) / r
        if abs(v) < 0.035 or abs(abs(v) - 0.5) < 0.03:
            return grid
        for k in (0.0, 0.55):
            width_at = k * math.sqrt(max(0.0, 1 - v * v))
            if abs(abs(u) - width_at) < 0.035:
                return grid
        return None
    return render(width, height, [body, lines, ring(cx, cy, r, 1.2, (30, 70, 130))])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(resource, size, pixels):
        write_png(os.path.join(out, "%d.png" % resource), size[0], size[1], pixels)

    save(10089, (152, 26), tab((236, 236, 238), (206, 206, 210), (250, 250, 252)))
    save(10096, (152, 26), tab((150, 50, 116), (123, 26, 89), (190, 110, 160)))
    save(10097, (152, 26), tab((40, 138, 40), (18, 108, 18), (110, 190, 110)))
    save(10098, (152, 26), tab((160, 40, 40), (124, 19, 19), (200, 110, 110)))
    # The championship's yellow is darkened toward its foot so that white text stays readable.
    save(10095, (152, 26), tab((219, 180, 25), (176, 138, 10), (240, 215, 120)))
    save(10093, (87, 18), logo())
    save(10099, (96, 72), car())
    save(10100, (96, 72), car(stock=True))
    save(10101, (96, 72), motorcycle())
    save(10102, (96, 72), motorcycle(cross=True))
    save(10103, (96, 72), kart())
    save(10104, (96, 72), bicycle())
    save(10010, (52, 40), grid_button(labels="1234"))
    save(10012, (52, 40), grid_button(labels="4321"))
    save(10013, (52, 40), grid_button(pole_left=True, pole_colour=True))
    save(10014, (52, 40), grid_button(pole_left=False, pole_colour=True))
    save(10011, (48, 40), archive(True))
    save(10254, (48, 40), archive(False))
    save(228, (405, 70), header())
    save(231, (52, 48), globe())


if __name__ == "__main__":
    main()
