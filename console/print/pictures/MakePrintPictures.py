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
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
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


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(resource, size, pixels):
        shell.write_png(os.path.join(out, "%d.png" % resource), size[0], size[1], pixels)

    save(1070, (64, 4), horizontal_strip())
    save(1071, (4, 64), vertical_strip())
    save(1073, (16, 16), delete_button(False))
    save(1072, (16, 16), delete_button(True))
    save(1084, (16, 16), colour_button(False))
    save(1085, (16, 16), colour_button(True))


if __name__ == "__main__":
    main()
