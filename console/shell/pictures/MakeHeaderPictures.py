#!/usr/bin/env python3
"""Draws the header pictures of the wizard frames that the shell's frame table builds, and of the
announcements dialog, and writes them as PNG files named by resource id.

  MakeHeaderPictures.py OUTPUT_FOLDER

The wizard pictures are 64 x 44, RGBA, transparent around the drawing, in the look of the other
wizard headers (console/setup/pictures/MakeSetupPictures.py):
22020   merge wizard: two result sheets whose arrows meet in a third, larger sheet
22021   points wizard and points export: a gold medal on a ribbon, a star on its face
22041   competitor import: a result sheet with a green arrow pointing into it
22051   competitor and result export: a result sheet with a blue arrow leaving it
22053   decoder connection wizard: a decoder box with its display, a loop cable and radio waves
12072   announcements dialog, 48 x 48: a loudspeaker horn with sound waves

The drawing helpers are the console shell's (MakePictures.py), so that the pictures share their
look and their antialiasing.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import MakePictures as shell  # noqa: E402

W, H = 64, 44
PAPER = (255, 255, 255)
EDGE = (120, 124, 134)
ROW = (196, 200, 210)
RED = (169, 14, 10)
INK = (45, 45, 52)
GREEN = (30, 130, 50)
BLUE = (40, 90, 170)
GOLD = (222, 176, 40)


def sheet(left, top, width, height, shade=0.0):
    """A result sheet: an outlined page with a red heading rule and grey rows."""
    right, bottom = left + width, top + height
    paper = shell.mix(PAPER, (226, 230, 238), shade)

    def rows(x, y):
        if not (left + 3 <= x <= right - 3 and top + 7 <= y <= bottom - 3):
            return None
        return ROW if (y - top - 7) % 4 < 1.2 else None

    return [shell.rect(left - 1, top - 1, right + 1, bottom + 1, EDGE),
            shell.rect(left, top, right, bottom, paper),
            shell.rect(left + 3, top + 3, right - 3, top + 5, RED),
            rows]


def arrow(x0, y0, x1, y1, colour, thickness=4.0, head=7.0):
    """A straight arrow from (x0, y0) to its point at (x1, y1)."""
    angle = math.atan2(y1 - y0, x1 - x0)
    back_x, back_y = x1 - math.cos(angle) * head, y1 - math.sin(angle) * head
    side_x, side_y = -math.sin(angle) * head * 0.7, math.cos(angle) * head * 0.7
    return [shell.line(x0, y0, back_x, back_y, thickness, colour),
            shell.polygon([(x1, y1), (back_x + side_x, back_y + side_y), (back_x - side_x, back_y - side_y)],
                          colour)]


def merge_picture():
    return shell.render(W, H, sheet(2, 2, 18, 16, 0.3) + sheet(2, 25, 18, 16, 0.3) + sheet(38, 8, 23, 30)
                        + arrow(21, 11, 36, 19, BLUE, 3.0, 6.0) + arrow(21, 33, 36, 26, BLUE, 3.0, 6.0))


def medal_picture():
    cx, cy, r = 32, 28, 12

    def star(x, y):
        u, v = x - cx, y - cy
        d = math.hypot(u, v)
        if d > r * 0.62:
            return None
        a = math.atan2(v, u) + math.pi / 2
        # Five points: the radius swings between the inner and the outer one.
        swing = 0.5 + 0.5 * math.cos(5 * a)
        return (255, 236, 150) if d <= r * (0.28 + 0.34 * swing) else None

    ribbon = [shell.polygon([(20, 0), (29, 0), (36, 18), (28, 20)], RED),
              shell.polygon([(44, 0), (35, 0), (28, 18), (36, 20)], BLUE)]
    return shell.render(W, H, ribbon + [shell.circle(cx, cy, r + 1.5, (150, 110, 20)), shell.circle(cx, cy, r, GOLD),
                                        shell.ring(cx, cy, r - 2, 1.0, (170, 130, 30)), star])


def import_picture():
    return shell.render(W, H, sheet(26, 3, 30, 38) + arrow(2, 22, 34, 22, GREEN, 5.0, 9.0))


def export_picture():
    return shell.render(W, H, sheet(4, 3, 30, 38) + arrow(26, 22, 62, 22, BLUE, 5.0, 9.0))


def decoder_picture():
    body = (60, 64, 74)

    def waves(x, y):
        # Three arcs rising from the antenna at (48, 12).
        d = math.hypot(x - 48, y - 12)
        if y > 12 or abs(x - 48) > 12:
            return None
        for radius in (4.0, 7.5, 11.0):
            if abs(d - radius) < 0.8:
                return RED
        return None

    def display(x, y):
        if not (10 <= x <= 40 and 21 <= y <= 29):
            return None
        # Segments of a time read out in green.
        return (110, 230, 120) if (x - 10) % 5 < 3 and y in (22, 25, 28) or (x - 10) % 5 < 0.9 else (20, 40, 24)

    cable = [shell.line(4, 38, 4, 42, 2.0, INK), shell.line(4, 42, 60, 42, 2.0, INK)]
    return shell.render(W, H, cable + [shell.rect(5, 15, 53, 38, body), shell.rect(6, 16, 52, 37, (86, 90, 102)),
                                       display, shell.circle(46, 33, 2.0, GREEN), shell.circle(40, 33, 2.0, RED),
                                       shell.line(48, 15, 48, 12, 2.0, INK), waves])


def loudspeaker_picture():
    horn = shell.polygon([(10, 18), (20, 18), (34, 8), (34, 40), (20, 30), (10, 30)], (200, 60, 40))
    mouth = shell.rect(31, 7, 35, 41, (150, 40, 26))
    handle = shell.rect(16, 30, 21, 40, INK)

    def waves(x, y):
        d = math.hypot(x - 34, y - 24)
        if x < 37:
            return None
        for radius in (7.0, 11.5):
            if abs(d - radius) < 1.0 and abs(y - 24) < radius * 0.75:
                return BLUE
        return None

    return shell.render(48, 48, [handle, horn, mouth, waves])


PICTURES = {
    22020: merge_picture,
    22021: medal_picture,
    22041: import_picture,
    22051: export_picture,
    22053: decoder_picture,
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for resource, draw in PICTURES.items():
        shell.write_png(os.path.join(out, "%d.png" % resource), W, H, draw())
    shell.write_png(os.path.join(out, "12072.png"), 48, 48, loudspeaker_picture())


if __name__ == "__main__":
    main()
