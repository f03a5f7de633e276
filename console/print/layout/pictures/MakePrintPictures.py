#!/usr/bin/env python3
"""Draws the template editor's pictures and writes them as PNG files named by resource id.

  MakePrintPictures.py OUTPUT_FOLDER

1070, 1071   the strips of the selection frame, 64 x 4 (drawn along the top and, mirrored, the
             bottom) and 4 x 64 (the right and, mirrored, the left): across each strip white,
             light grey, dark grey and black, so that every side of the frame is a raised bar;
             the program maps the four greys to the desktop's button colours
1073, 1072   the in-place delete button, 16 x 16: a red cross on a raised button face (1073) and on
             a pressed one (1072), the cross moved down and right by one pixel
1084, 1085   the in-place colour chooser, 16 x 16: four colour squares (red, green, blue, yellow)
             on a raised button face (1084) and on a pressed one (1085), moved by one pixel
1077, 1076   a table's in-place buttons, 16 x 16, each on a raised button face (the first id)
1079, 1078   and on a pressed one (the second), the sign moved down and right by one pixel:
1081, 1080   insert a column (a small grid with a green plus), move the column left and right
1083, 1082   (a dark blue arrow), the column's properties (a column with a dark blue header and
             a pencil)
1075, 1074   a table's in-place choosers, 16 x 16, on the same faces, each with a small drop
1087, 1086   triangle at the bottom right: the view column chooser (three columns, the middle one
             dark blue) and the font chooser (a capital A)
1052, 1061,  the print preview's page buttons, 16 x 16: first (a bar and a triangle pointing
1062, 1049   left), previous, next, last (a triangle pointing right and a bar), dark blue
1051, 1047   zoom in and zoom out, 16 x 16: a magnifying glass with a plus and with a minus
1104, 1102,  the preview's tools, 16 x 16: the selection arrow, a slanted line, a picture (a
1103, 1100   sun over two hills in a frame) and a capital T
1064         the template editor's context menu strip, 48 x 16 on magenta (255, 0, 255, the
             transparent colour): cut (scissors), copy (two sheets), delete (a red cross)
1050         the Print button, 16 x 16: a printer with a sheet coming out
12087        the print dialog's header picture, 48 x 36: a larger printer with a printed sheet
12075        the column settings dialog's header picture, 38 x 30: a sheet with three columns,
             their headers dark blue and the middle one ticked
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

WHITE = (255, 255, 255, 255)
LIGHT = (192, 192, 192, 255)
DARK = (128, 128, 128, 255)
BLACK = (0, 0, 0, 255)
ACROSS = [WHITE, LIGHT, DARK, BLACK]


def horizontal_strip():
    return [[ACROSS[y]] * 64 for y in range(4)]


def vertical_strip():
    return [list(ACROSS) for _ in range(64)]


def delete_button(pressed):
    face = (212, 208, 200, 255)
    rows = [[face] * 16 for _ in range(16)]
    light, shade = (WHITE, DARK) if not pressed else (DARK, WHITE)
    for i in range(16):
        rows[0][i] = light
        rows[i][0] = light
        rows[15][i] = shade
        rows[i][15] = shade
    shift = 1 if pressed else 0
    red, dark_red = (210, 30, 30, 255), (150, 10, 10, 255)
    for i in range(4, 12):
        for x, y in ((i, i), (15 - i, i)):
            x += shift
            y += shift
            rows[y][x] = red
            # A second pixel makes the stroke two wide; its darker edge keeps it crisp.
            if x + 1 < 15:
                rows[y][x + 1] = dark_red if rows[y][x + 1] == face else rows[y][x + 1]
    return rows


def colour_button(pressed):
    face = (212, 208, 200, 255)
    rows = [[face] * 16 for _ in range(16)]
    light, shade = (WHITE, DARK) if not pressed else (DARK, WHITE)
    for i in range(16):
        rows[0][i] = light
        rows[i][0] = light
        rows[15][i] = shade
        rows[i][15] = shade
    shift = 1 if pressed else 0
    squares = [((3, 3), (220, 40, 40, 255)), ((8, 3), (40, 170, 60, 255)),
               ((3, 8), (40, 80, 220, 255)), ((8, 8), (240, 200, 30, 255))]
    for (left, top), colour in squares:
        for y in range(top, top + 5):
            for x in range(left, left + 5):
                edge = x in (left, left + 4) or y in (top, top + 4)
                rows[y + shift][x + shift] = BLACK if edge else colour
    return rows


FACE = (212, 208, 200)
GREEN = (40, 160, 60)


def face_button(pressed, sign, drop=False):
    """A raised (or pressed) 16 x 16 button face with the layers `sign(shift)` on it."""
    light, shade = ((255, 255, 255), (128, 128, 128)) if not pressed else ((128, 128, 128), (255, 255, 255))
    shift = 1 if pressed else 0
    layers = [shell.rect(0, 0, 16, 16, FACE), shell.rect(0, 0, 16, 1, light), shell.rect(0, 0, 1, 16, light),
              shell.rect(0, 15, 16, 16, shade), shell.rect(15, 0, 16, 16, shade)]
    layers += sign(shift)
    if drop:
        layers.append(shell.polygon([(10 + shift, 11 + shift), (15 + shift, 11 + shift), (12.5 + shift, 14 + shift)],
                                    (20, 20, 20)))
    return shell.render(16, 16, layers)


def insert_sign(s):
    grey = (90, 90, 90)
    layers = [shell.rect(2 + s, 2 + s, 10 + s, 10 + s, (250, 250, 250))]
    for v in (2, 6, 10):
        layers.append(shell.rect(v - 0.5 + s, 2 + s, v + 0.5 + s, 10 + s, grey))
        layers.append(shell.rect(2 + s, v - 0.5 + s, 10 + s, v + 0.5 + s, grey))
    layers += [shell.rect(9 + s, 10.5 + s, 15 + s, 12.5 + s, GREEN), shell.rect(11 + s, 8.5 + s, 13 + s, 14.5 + s, GREEN)]
    return layers


def arrow_sign(left):
    def sign(s):
        if left:
            points = [(2.5, 8), (8, 3), (8, 6), (13.5, 6), (13.5, 10), (8, 10), (8, 13)]
        else:
            points = [(13.5, 8), (8, 3), (8, 6), (2.5, 6), (2.5, 10), (8, 10), (8, 13)]
        return [shell.polygon([(x + s, y + s) for x, y in points], NAVY)]
    return sign


def properties_sign(s):
    grey = (150, 150, 150)
    layers = [shell.rect(3 + s, 2 + s, 9 + s, 14 + s, (250, 250, 250)), shell.rect(3 + s, 2 + s, 9 + s, 5 + s, NAVY)]
    for top in (7, 9.5, 12):
        layers.append(shell.rect(4 + s, top + s, 8 + s, top + 1 + s, grey))
    layers.append(shell.line(8 + s, 13 + s, 13.5 + s, 5.5 + s, 2.2, (200, 140, 30)))
    layers.append(shell.line(8 + s, 13 + s, 9 + s, 11.6 + s, 2.2, (60, 60, 60)))
    return layers


def chooser_sign(s):
    layers = []
    for left, colour in ((2, (150, 150, 150)), (5.5, NAVY), (9, (150, 150, 150))):
        layers.append(shell.rect(left + s, 2 + s, left + 3 + s, 10 + s, colour))
    return layers


def font_sign(s):
    ink = (20, 20, 20)
    return [shell.line(2.5 + s, 11 + s, 6 + s, 2 + s, 1.8, ink), shell.line(6 + s, 2 + s, 9.5 + s, 11 + s, 1.8, ink),
            shell.rect(4 + s, 7.5 + s, 8 + s, 9 + s, ink)]


NAVY = (30, 60, 130)
GLASS = (70, 70, 80)
SHEET = (255, 255, 255)
BODY = (120, 124, 134)


def page_button(kind):
    layers = []
    if kind in ("first", "previous"):
        layers.append(shell.polygon([(11.5, 3), (11.5, 13), (4.5, 8)], NAVY))
        if kind == "first":
            layers.append(shell.rect(2.5, 3, 4, 13, NAVY))
    else:
        layers.append(shell.polygon([(4.5, 3), (4.5, 13), (11.5, 8)], NAVY))
        if kind == "last":
            layers.append(shell.rect(12, 3, 13.5, 13, NAVY))
    return shell.render(16, 16, layers)


def magnifier(plus):
    layers = [shell.circle(6.5, 6.5, 5, (230, 240, 255)), shell.ring(6.5, 6.5, 5.2, 1.6, GLASS),
              shell.line(10, 10, 14.5, 14.5, 2.6, GLASS), shell.rect(4, 5.8, 9, 7.2, NAVY)]
    if plus:
        layers.append(shell.rect(5.8, 4, 7.2, 9, NAVY))
    return shell.render(16, 16, layers)


def tool(kind):
    if kind == "arrow":
        layers = [shell.polygon([(4, 1.5), (4, 13), (6.8, 10.3), (9, 14.5), (10.8, 13.6), (8.7, 9.5),
                                 (12.3, 9.5)], (20, 20, 20))]
    elif kind == "line":
        layers = [shell.line(2.5, 13.5, 13.5, 2.5, 1.8, (20, 20, 20))]
    elif kind == "picture":
        layers = [shell.rect(1, 2, 15, 14, GLASS), shell.rect(2.2, 3.2, 13.8, 12.8, (200, 225, 250)),
                  shell.circle(10.5, 6, 1.8, (240, 190, 30)),
                  shell.polygon([(2.2, 12.8), (6, 7.5), (9, 11), (11, 9), (13.8, 12.8)], (60, 150, 70))]
    else:
        layers = [shell.rect(3, 2, 13, 4, (20, 20, 20)), shell.rect(7, 2, 9, 14, (20, 20, 20)),
                  shell.rect(5.5, 12.5, 10.5, 14, (20, 20, 20))]
    return shell.render(16, 16, layers)


def printer(width, height):
    sx, sy = width / 16.0, height / 16.0

    def r(left, top, right, bottom, colour):
        return shell.rect(left * sx, top * sy, right * sx, bottom * sy, colour)
    layers = [r(4, 1, 12, 7, SHEET), r(4, 1, 12, 1.6, GLASS), r(4, 1, 4.6, 7, GLASS), r(11.4, 1, 12, 7, GLASS),
              r(1, 6, 15, 12, BODY), r(1, 6, 15, 6.8, GLASS), r(12, 7.5, 13.5, 8.5, (60, 200, 80)),
              r(4, 10, 12, 15, SHEET), r(4, 10, 4.6, 15, GLASS), r(11.4, 10, 12, 15, GLASS),
              r(4, 14.4, 12, 15, GLASS), r(5.5, 11.5, 10.5, 12, NAVY), r(5.5, 13, 9, 13.5, NAVY)]
    return shell.render(width, height, layers)


def columns_picture():
    layers = [shell.rect(3, 3, 35, 27, (250, 250, 250)), shell.rect(3, 3, 35, 4, (90, 90, 90)),
              shell.rect(3, 26, 35, 27, (90, 90, 90)), shell.rect(3, 3, 4, 27, (90, 90, 90)),
              shell.rect(34, 3, 35, 27, (90, 90, 90))]
    for left in (5, 15, 25):
        layers.append(shell.rect(left, 6, left + 8, 10, NAVY))
        for top in range(12, 25, 3):
            layers.append(shell.rect(left, top, left + 8, top + 1.2, (150, 150, 150)))
    layers.append(shell.rect(16, 17, 18, 19, (40, 160, 60)))
    layers.append(shell.rect(18, 19, 20, 21, (40, 160, 60)))
    layers.append(shell.rect(20, 15, 22, 19, (40, 160, 60)))
    return shell.render(38, 30, layers)


def menu_strip():
    key = (255, 0, 255, 255)
    rows = [[key] * 48 for _ in range(16)]
    grey, sheet, red = (90, 90, 90, 255), (250, 250, 250, 255), (210, 30, 30, 255)
    # Cut: two blades crossing over two rings.
    for i in range(2, 10):
        rows[i][3 + i // 2] = grey
        rows[i][12 - i // 2] = grey
    for cx in (5, 11):
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, 1), (-1, 1), (1, -1)):
            rows[12 + dy][cx + dx] = grey
    # Copy: two outlined sheets, the front one lower right.
    for left, top in ((18, 2), (22, 6)):
        for y in range(top, top + 8):
            for x in range(left, left + 7):
                edge = y in (top, top + 7) or x in (left, left + 6)
                rows[y][x] = grey if edge else sheet
    # Delete: a red cross two pixels wide.
    for i in range(3, 13):
        for x, y in ((32 + i, i), (32 + 15 - i, i)):
            rows[y][x] = red
            rows[y][min(x + 1, 47)] = red
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(resource, size, pixels):
        shell.write_png(os.path.join(out, "%d.png" % resource), size[0], size[1], pixels)

    save(1070, (64, 4), horizontal_strip())
    save(1071, (4, 64), vertical_strip())
    save(1073, (16, 16), delete_button(False))
    save(1072, (16, 16), delete_button(True))
    for normal, pushed, sign, drop in ((1077, 1076, insert_sign, False), (1079, 1078, arrow_sign(True), False),
                                       (1081, 1080, arrow_sign(False), False), (1083, 1082, properties_sign, False),
                                       (1075, 1074, chooser_sign, True), (1087, 1086, font_sign, True)):
        save(normal, (16, 16), face_button(False, sign, drop))
        save(pushed, (16, 16), face_button(True, sign, drop))
    save(1084, (16, 16), colour_button(False))
    save(1085, (16, 16), colour_button(True))
    for resource, kind in ((1052, "first"), (1061, "previous"), (1062, "next"), (1049, "last")):
        save(resource, (16, 16), page_button(kind))
    save(1051, (16, 16), magnifier(True))
    save(1047, (16, 16), magnifier(False))
    for resource, kind in ((1104, "arrow"), (1102, "line"), (1103, "picture"), (1100, "text")):
        save(resource, (16, 16), tool(kind))
    save(1064, (48, 16), menu_strip())
    save(1050, (16, 16), printer(16, 16))
    save(12087, (48, 36), printer(48, 36))
    save(12075, (38, 30), columns_picture())


if __name__ == "__main__":
    main()
