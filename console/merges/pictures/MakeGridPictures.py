#!/usr/bin/env python3
"""Draws the starting grid windows' pictures and writes them as PNG files named by resource id.

  MakeGridPictures.py OUTPUT_FOLDER

12219   header of the grid wizard and the grid editor, 52 x 40: cars on a grid behind the
        chequered line, the pole sitter red
12220   the grid editor's task strip, 8 cells of 16 x 16 on magenta (the transparent colour):
        0 layout (a small grid), 1 invert (two opposed arrows), 2 invert top (one arrow over a
        bar), 3 print (a printer), 4 export (a sheet with an arrow), 5 unused, 6 insert an empty
        place (a plus), 7 delete an empty place (a minus)

The drawing helpers are the console shell's (console/shell/pictures/MakePictures.py).
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

MAGENTA = (255, 0, 255)
INK = (45, 60, 110)
RED = (169, 14, 10)
GREEN = (40, 130, 60)
PAPER = (250, 250, 250)
EDGE = (110, 114, 124)


def cell(index):
    if index == 0:
        return [shell.rect(2, 2, 14, 4, (30, 30, 34)), shell.rect(3, 6, 7, 10, RED), shell.rect(9, 8, 13, 12, INK),
                shell.rect(3, 12, 7, 15, INK)]
    if index == 1:
        return [shell.polygon([(4, 1), (8, 6), (5.5, 6), (5.5, 15), (2.5, 15), (2.5, 6), (0, 6)], INK),
                shell.polygon([(12, 15), (8, 10), (10.5, 10), (10.5, 1), (13.5, 1), (13.5, 10), (16, 10)], RED)]
    if index == 2:
        return [shell.rect(1, 1, 15, 4, INK),
                shell.polygon([(8, 5), (13, 10), (10, 10), (10, 15), (6, 15), (6, 10), (3, 10)], RED)]
    if index == 3:
        return [shell.rect(4, 1, 12, 6, PAPER), shell.rect(1, 6, 15, 12, EDGE), shell.rect(4, 10, 12, 15, PAPER),
                shell.rect(12, 7, 14, 8, GREEN)]
    if index == 4:
        return [shell.rect(2, 1, 11, 15, EDGE), shell.rect(3, 2, 10, 14, PAPER),
                shell.polygon([(8, 6), (12, 6), (12, 3), (16, 8), (12, 13), (12, 10), (8, 10)], GREEN)]
    if index == 6:
        return [shell.rect(7, 2, 9, 14, GREEN), shell.rect(2, 7, 14, 9, GREEN)]
    if index == 7:
        return [shell.rect(2, 7, 14, 9, RED)]
    return []


def strip():
    width = 16 * 8
    pictures = [shell.render(16, 16, cell(i)) for i in range(8)]
    rows = []
    for y in range(16):
        row = []
        for x in range(width):
            r, g, b, a = pictures[x // 16][y][x % 16]
            # Edges half covered would blend into magenta; a cell is either picture or key.
            row.append((r, g, b, 255) if a >= 128 else MAGENTA + (255,))
        rows.append(row)
    return width, rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shell.write_png(os.path.join(out, "12219.png"), 52, 40, shell.grid_button(pole_colour=True))
    width, rows = strip()
    shell.write_png(os.path.join(out, "12220.png"), width, 16, rows)


if __name__ == "__main__":
    main()
