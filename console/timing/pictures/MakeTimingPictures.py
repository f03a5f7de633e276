#!/usr/bin/env python3
"""Draws the timing panel's button pictures and writes them as PNG files named by resource id.

  MakeTimingPictures.py OUTPUT_FOLDER

Each picture is 44 x 32, RGBA, transparent around the drawing:
10550 warm-up flag (blue), 10539 green flag, 10551 yellow flag, 10552 yellow flag with a black
diagonal band (no count), 10543 red flag, 10537 chequered finish flag, 10546 stop timing (a red
octagon with a white bar), 10547 current run (a play arrow in a ring), 10746 print (a printer),
10549 a transponder nobody holds (a transponder sending, with a red mark).

10510 the run list's pictures, 18 of 16 x 16 in a row, magenta (255, 0, 255) where transparent:
      the tree's strip (console/resultcontrols/pictures/MakeTreePictures.py: 2 a group, 4-12 the
      practice, qualifying and race runs, planned, being timed and timed) and at 17 a calendar for
      the date headers.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resultcontrols", "pictures"))
import MakeTreePictures as tree  # noqa: E402

W, H = 44, 32


def pole(x, y):
    if 8 <= x < 10.5 and 3 <= y < 30:
        return (90, 70, 50)
    return None


def wave(x, y):
    """The flag cloth: a waving rectangle right of the pole; (u, v) in 0..1 or None."""
    left, right = 10.5, 40
    if not left <= x < right:
        return None
    u = (x - left) / (right - left)
    shift = 2.0 * math.sin(u * math.pi * 1.6)
    top, bottom = 4 + shift, 21 + shift
    if not top <= y < bottom:
        return None
    return u, (y - top) / (bottom - top)


def plain_flag(colour):
    def layer(x, y):
        at = wave(x, y)
        if at is None:
            return None
        shade = 0.85 + 0.15 * math.cos(at[0] * math.pi * 1.6)
        return tuple(min(255, int(c * shade)) for c in colour)
    return layer


def no_count_band(x, y):
    at = wave(x, y)
    if at is None:
        return None
    u, v = at
    return (20, 20, 20) if abs(u - v) < 0.18 else None


def chequered(x, y):
    at = wave(x, y)
    if at is None:
        return None
    u, v = at
    dark = (int(u * 6) + int(v * 4)) % 2 == 0
    return (25, 25, 25) if dark else (245, 245, 245)


def stop_sign(x, y):
    cx, cy, r = 22, 16, 13
    dx, dy = x - cx, y - cy
    angle = math.atan2(dy, dx) + math.pi / 8
    sector = math.pi / 4
    reach = r * math.cos(math.pi / 8) / math.cos((angle % sector) - sector / 2)
    if math.hypot(dx, dy) > reach:
        return None
    if abs(dy) < 2.5 and abs(dx) < 8:
        return (255, 255, 255)
    return (200, 30, 30)


def current_run(x, y):
    cx, cy = 22, 16
    d = math.hypot(x - cx, y - cy)
    if 11 <= d < 14:
        return (40, 110, 60)
    # a play arrow
    if 17 <= x < 30 and abs(y - cy) < (30 - x) * 0.62:
        return (40, 150, 70)
    return None


def printer(x, y):
    if 13 <= x < 31 and 3 <= y < 12:
        return (250, 250, 250)
    if 7 <= x < 37 and 11 <= y < 24:
        if 30 <= x < 33 and 14 <= y < 16:
            return (60, 180, 60)
        return (110, 115, 125)
    if 13 <= x < 31 and 22 <= y < 29:
        if 24 <= y < 25 or 26 <= y < 27:
            return (150, 150, 150)
        return (245, 245, 245)
    return None


def lone_transponder(x, y):
    # the mark: a red disc with a white bar, bottom right
    d = math.hypot(x - 33, y - 23)
    if d < 7:
        return (255, 255, 255) if abs(y - 23) < 1.5 and abs(x - 33) < 4 else (200, 30, 30)
    # the transponder's body
    if 6 <= x < 28 and 12 <= y < 26:
        return (55, 60, 70) if 7 <= x < 27 and 13 <= y < 25 else (20, 20, 25)
    # its signal: arcs above the body
    d = math.hypot(x - 17, y - 12)
    if y < 12 and any(r <= d < r + 1.6 for r in (4, 7.5, 11)) and abs(x - 17) < d * 0.8:
        return (240, 150, 30)
    return None


PICTURES = {
    10550: [pole, plain_flag((60, 90, 200))],
    10539: [pole, plain_flag((30, 160, 60))],
    10551: [pole, plain_flag((240, 205, 30))],
    10552: [pole, plain_flag((240, 205, 30)), no_count_band],
    10543: [pole, plain_flag((210, 35, 35))],
    10537: [pole, chequered],
    10546: [stop_sign],
    10547: [current_run],
    10746: [printer],
    10549: [lone_transponder],
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for picture, layers in PICTURES.items():
        shell.write_png(os.path.join(folder, "%d.png" % picture), W, H, shell.render(W, H, layers))
    strip = tree.pictures() + [tree.calendar()]
    tree.write_png(os.path.join(folder, "10510.png"), tree.SIZE * len(strip), tree.SIZE, tree.rows_of(strip))


if __name__ == "__main__":
    main()
