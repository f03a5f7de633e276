#!/usr/bin/env python3
"""Draws the setup area's header pictures and writes them as PNG files named by resource id.

  MakeSetupPictures.py OUTPUT_FOLDER

12078   event header, 64 x 44, transparent around it: a calendar leaf with a red binding and a
        chequered flag over its lower right corner (the event dialog and the new-event wizard)
12083   group header, 64 x 44: three calendar leaves fanned out behind each other, the front one
        with the flag (the event dialog for groups)

The drawing helpers are the console shell's (console/shell/pictures/MakePictures.py), so that the
pictures share their look and their antialiasing.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

PAPER = (255, 255, 255)
EDGE = (120, 124, 134)
RED = (169, 14, 10)
INK = (45, 45, 52)
GRID = (200, 204, 214)
POLE = (90, 70, 50)


def leaf(left, top, width, height, shade=0.0):
    """A calendar leaf: an outlined sheet, a red binding band along its top and a grid of days."""
    right, bottom = left + width, top + height
    paper = shell.mix(PAPER, (226, 230, 238), shade)

    def grid(x, y):
        if not (left + 3 <= x <= right - 3 and top + 12 <= y <= bottom - 3):
            return None
        cell_x = (x - left - 3) % ((width - 6) / 5.0)
        cell_y = (y - top - 12) % ((height - 15) / 3.0)
        return GRID if cell_x < 0.8 or cell_y < 0.8 else None

    return [shell.rect(left - 1, top - 1, right + 1, bottom + 1, EDGE),
            shell.rect(left, top, right, bottom, paper),
            shell.rect(left, top, right, top + 8, RED),
            shell.circle(left + 8, top + 1, 2.2, INK),
            shell.circle(right - 8, top + 1, 2.2, INK),
            grid]


def flag(left, top):
    """A small chequered flag on a pole, leaning to the right."""
    cell = 3.0
    width, height = 5, 4

    def cloth(x, y):
        u, v = x - left - 2, y - top - (x - left) * 0.15
        if not (0 <= u < width * cell and 0 <= v < height * cell):
            return None
        return INK if (int(u // cell) + int(v // cell)) % 2 == 0 else PAPER

    return [shell.line(left + 1, top, left + 1, top + 24, 2.2, POLE), cloth]


def event_picture():
    return shell.render(64, 44, leaf(6, 4, 40, 34) + flag(40, 14))


def group_picture():
    return shell.render(64, 44, leaf(18, 2, 34, 26, 0.5) + leaf(12, 7, 34, 28, 0.25) + leaf(5, 12, 36, 29)
                        + flag(42, 14))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(resource, size, pixels):
        shell.write_png(os.path.join(out, "%d.png" % resource), size[0], size[1], pixels)

    save(12078, (64, 44), event_picture())
    save(12083, (64, 44), group_picture())


if __name__ == "__main__":
    main()
