#!/usr/bin/env python3
"""Draws the pictures of the run settings, class and run schedule windows and writes them as PNG
files named by resource id.

  MakeRunPictures.py OUTPUT_FOLDER

12315   run types, three pictures of 16 x 16 in a row, magenta (255, 0, 255) where transparent:
        practice, qualifying, race (the tree's idle stopwatches)
11014   the schedule's row pictures, 13 of 16 x 16, magenta where transparent: the tree's strip
        (2 a group, 4-12 practice, qualifying and race runs: planned, being timed, with results)
12089   run header, 64 x 44, transparent around it: a stopwatch with a chequered flag
12077   class header, 64 x 44: three class tags fanned out, red, blue and green
11136   schedule header, 64 x 44: a calendar leaf with a stopwatch over its corner
11252   the schedule's task panel picture, 80 x 64: a pale stopwatch
12056   the copy-group wizard's ticks, two of 16 x 16, magenta where transparent: an empty box and
        a ticked box

The drawing helpers are the console shell's (console/shell/pictures/MakePictures.py), the small
pictures the tree's (console/resultcontrols/pictures/MakeTreePictures.py), so that the windows
share their look.
"""
import math
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "pictures"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "resultcontrols", "pictures"))
sys.path.insert(0, HERE)
import MakePictures as shell  # noqa: E402
import MakeSetupPictures as setup  # noqa: E402
import MakeTreePictures as tree  # noqa: E402

RED = (169, 14, 10)
INK = (45, 45, 52)
STEEL = (150, 154, 164)
FACE = (250, 250, 252)


def strip(pictures):
    """The small pictures side by side as RGB rows."""
    rows = []
    for y in range(tree.SIZE):
        row = []
        for picture in pictures:
            row += picture.px[y]
        rows.append(row)
    return rows


def write_rgb(path, rows):
    shell.write_png(path, len(rows[0]), len(rows), [[(r, g, b, 255) for r, g, b in row] for row in rows])


def tree_pictures():
    faces = [(200, 200, 200), (120, 170, 240), (120, 210, 120)]
    pictures = [tree.track(False), tree.track(True), tree.folder(False), tree.folder(True)]
    for face in faces:
        for state in range(3):
            pictures.append(tree.stopwatch(face, state))
    return pictures, faces


def stopwatch(cx, cy, r, face=FACE, hand=RED, angle=-40):
    """A large stopwatch: a steel rim, a crown on top, tick marks and one hand."""
    def ticks(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r * 0.72 < d < r * 0.86):
            return None
        a = math.degrees(math.atan2(y - cy, x - cx)) % 30
        return INK if a < 3 or a > 27 else None

    rad = math.radians(angle - 90)
    tip = (cx + math.cos(rad) * r * 0.7, cy + math.sin(rad) * r * 0.7)
    return [shell.rect(cx - 3, cy - r - 6, cx + 3, cy - r + 1, STEEL),
            shell.rect(cx - 5, cy - r - 8, cx + 5, cy - r - 5, INK),
            shell.circle(cx, cy, r + 2, STEEL),
            shell.circle(cx, cy, r, face),
            ticks,
            shell.line(cx, cy, tip[0], tip[1], 2.0, hand),
            shell.circle(cx, cy, 2.2, INK)]


def run_header():
    return shell.render(64, 44, stopwatch(26, 25, 15) + setup.flag(42, 10))


def tag(cx, cy, angle, colour):
    """A class tag: a rounded card with a hole, turned by `angle` degrees about its centre."""
    width, height = 30, 18
    a = math.radians(angle)

    def layer(x, y):
        u = (x - cx) * math.cos(a) + (y - cy) * math.sin(a)
        v = -(x - cx) * math.sin(a) + (y - cy) * math.cos(a)
        if abs(u) > width / 2 or abs(v) > height / 2:
            return None
        # Clipped corner on the hole's side.
        if u < -width / 2 + 6 and abs(v) > height / 2 - (u + width / 2):
            return None
        if math.hypot(u + width / 2 - 5, v) < 2.2:
            return None
        edge = abs(u) > width / 2 - 1.2 or abs(v) > height / 2 - 1.2
        if edge:
            return shell.mix(colour, INK, 0.45)
        if 2 < u < width / 2 - 4 and abs(v) < 2:
            return (255, 255, 255)
        return colour
    return layer


def class_header():
    return shell.render(64, 44, [tag(30, 14, -20, (200, 40, 30)), tag(34, 22, -5, (50, 100, 190)),
                                 tag(36, 31, 10, (40, 150, 60))])


def schedule_header():
    return shell.render(64, 44, setup.leaf(4, 4, 38, 32) + stopwatch(46, 29, 10, angle=60))


def task_picture():
    pale = shell.mix(FACE, (206, 212, 226), 0.6)
    return shell.render(80, 64, stopwatch(40, 36, 22, face=pale, hand=(210, 150, 150)))


def check_boxes():
    """An empty and a ticked 13 x 13 box, centred in 16 x 16 cells, as RGB rows."""
    magenta, frame, paper, tick = (255, 0, 255), (112, 118, 130), (255, 255, 255), (30, 110, 40)
    tick_path = [(4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]
    rows = []
    for y in range(16):
        row = []
        for ticked in (False, True):
            for x in range(16):
                inside = 1 <= x <= 13 and 1 <= y <= 13
                edge = inside and (x in (1, 13) or y in (1, 13))
                colour = magenta if not inside else frame if edge else paper
                if ticked and any(x == px and py <= y <= py + 2 for px, py in tick_path):
                    colour = tick
                row.append(colour)
        rows.append(row)
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(resource, size, pixels):
        shell.write_png(os.path.join(out, "%d.png" % resource), size[0], size[1], pixels)

    pictures, faces = tree_pictures()
    write_rgb(os.path.join(out, "11014.png"), strip(pictures))
    write_rgb(os.path.join(out, "12315.png"), strip([tree.stopwatch(face, 0) for face in faces]))
    write_rgb(os.path.join(out, "12056.png"), check_boxes())
    save(12089, (64, 44), run_header())
    save(12077, (64, 44), class_header())
    save(11136, (64, 44), schedule_header())
    save(11252, (80, 64), task_picture())


if __name__ == "__main__":
    main()
