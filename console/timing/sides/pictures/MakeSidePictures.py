#!/usr/bin/env python3
"""Draws the header pictures of the timing page's side dialogs, PNG files named by resource id.

  MakeSidePictures.py OUTPUT_FOLDER

Each picture is 48 x 40, RGBA, transparent around the drawing:
10536 restore passings (a decoder box with a green arrow turning back into it),
10544 scoreboard feed (a black scoreboard with amber figures and a cable going out).
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

W, H = 48, 40

BOX = (70, 78, 92)
FACE = (190, 196, 206)
GREEN = (40, 160, 70)
AMBER = (255, 176, 30)
BLACK = (25, 25, 28)
FRAME = (120, 124, 132)


def arc_arrow(x, y):
    cx, cy, r = 30, 22, 13
    d = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(y - cy, x - cx))
    if 3 <= r - d <= 6 and not (60 < angle < 150):
        return GREEN
    return None


RESTORE = [
    shell.rect(4, 14, 26, 34, BOX),
    shell.rect(7, 17, 23, 23, FACE),
    shell.circle(10, 29, 2, GREEN),
    shell.circle(16, 29, 2, AMBER),
    arc_arrow,
    shell.polygon([(14, 34), (24, 28), (24, 40)], GREEN),
]


def digit_bars(left, top):
    # An "8"-like figure of lit bars, 6 wide and 10 high.
    return [shell.rect(left, top, left + 5, top + 1, AMBER),
            shell.rect(left, top + 4, left + 5, top + 5, AMBER),
            shell.rect(left, top + 8, left + 5, top + 9, AMBER),
            shell.rect(left, top, left + 1, top + 9, AMBER),
            shell.rect(left + 4, top, left + 5, top + 9, AMBER)]


SCOREBOARD = [shell.rect(2, 4, 40, 26, FRAME), shell.rect(4, 6, 38, 24, BLACK)]
SCOREBOARD += digit_bars(7, 10) + digit_bars(16, 10) + digit_bars(28, 10)
SCOREBOARD += [shell.rect(24, 13, 25, 14, AMBER), shell.rect(24, 17, 25, 18, AMBER),
               shell.rect(19, 26, 23, 34, FRAME), shell.rect(10, 33, 32, 36, FRAME),
               shell.line(40, 15, 46, 30, 2, GREEN)]

PICTURES = {10536: RESTORE, 10544: SCOREBOARD}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for picture, layers in PICTURES.items():
        shell.write_png(os.path.join(folder, "%d.png" % picture), W, H, shell.render(W, H, layers))


if __name__ == "__main__":
    main()
