#!/usr/bin/env python3
"""Draws the online service area's pictures and writes them as PNG files named by resource id.

  MakeUploadPictures.py OUTPUT_FOLDER

20057   the service's badge at the right of the account dialog's header, 56 x 56, transparent
        around a blue globe with its meridians and parallels, crossed by an upward arrow
22065   the upload wizard's finished page, 96 x 96, transparent around a green disc with a white
        tick: the results went out (or were saved)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

SIZE = 56


def badge():
    centre = (SIZE - 1) / 2.0
    radius = SIZE / 2.0 - 3
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx, dy = x - centre, y - centre
            distance = math.hypot(dx, dy)
            if distance > radius + 0.5:
                row.append((0, 0, 0, 0))
                continue
            edge = max(0.0, min(1.0, radius + 0.5 - distance))
            shade = 1.0 - 0.35 * (dx + dy) / (2 * radius)
            r, g, b = int(43 * shade), int(68 * shade), int(140 * shade)
            # Meridians and parallels of the globe.
            lat = math.asin(max(-1.0, min(1.0, dy / radius)))
            width = math.sqrt(max(radius * radius - dy * dy, 1e-6))
            lon = math.asin(max(-1.0, min(1.0, dx / width)))
            if abs(math.degrees(lat)) % 30 < 3 or abs(math.degrees(lon)) % 36 < 4:
                r, g, b = 140, 170, 225
            if distance > radius - 1.5:
                r, g, b = 28, 44, 96
            # The upward arrow.
            if (abs(dx) < 4 and -8 < dy < 16) or (dy <= -8 and dy > -18 and abs(dx) < (dy + 18) * 0.9):
                r, g, b = 255, 160, 40
            row.append((r, g, b, int(255 * edge)))
        rows.append(row)
    return rows


DONE_SIZE = 96


def near_segment(px, py, ax, ay, bx, by):
    """Distance from a point to the segment from a to b."""
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy)


def done():
    centre = (DONE_SIZE - 1) / 2.0
    radius = DONE_SIZE / 2.0 - 4
    rows = []
    for y in range(DONE_SIZE):
        row = []
        for x in range(DONE_SIZE):
            dx, dy = x - centre, y - centre
            distance = math.hypot(dx, dy)
            if distance > radius + 0.5:
                row.append((0, 0, 0, 0))
                continue
            edge = max(0.0, min(1.0, radius + 0.5 - distance))
            shade = 1.0 - 0.3 * (dx + dy) / (2 * radius)
            r, g, b = int(46 * shade), int(160 * shade), int(70 * shade)
            if distance > radius - 2:
                r, g, b = 24, 100, 40
            tick = min(near_segment(x, y, 26, 50, 42, 66), near_segment(x, y, 42, 66, 72, 32))
            if tick < 6:
                r, g, b = 255, 255, 255
            row.append((r, g, b, int(255 * edge)))
        rows.append(row)
    return rows


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    shell.write_png(os.path.join(folder, "20057.png"), SIZE, SIZE, badge())
    shell.write_png(os.path.join(folder, "22065.png"), DONE_SIZE, DONE_SIZE, done())


if __name__ == "__main__":
    main()
