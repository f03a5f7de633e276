#!/usr/bin/env python3
"""Draws the header pictures of the passing view's prompts, PNG files named by resource id.

  MakePromptPictures.py OUTPUT_FOLDER

Each picture is 48 x 40, RGBA, transparent around the drawing:
10541 a manual passing (a person with a raised hand),
10542 a photocell passing (a light bulb with rays),
10747 a question (two speech bubbles with question marks).
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell", "pictures"))
import MakePictures as shell  # noqa: E402

W, H = 48, 40

SKIN = (236, 196, 160)
SHIRT = (40, 100, 190)
TROUSERS = (50, 54, 66)
GLASS = (255, 214, 60)
BASE = (130, 134, 142)
RAY = (250, 170, 20)
BUBBLE = (70, 130, 210)
BUBBLE2 = (240, 150, 40)
WHITE = (255, 255, 255)

PERSON = [
    shell.circle(22, 8, 5, SKIN),
    shell.rect(16, 14, 28, 27, SHIRT),
    shell.line(28, 16, 36, 5, 3, SHIRT),
    shell.circle(36, 4, 2.5, SKIN),
    shell.line(16, 16, 11, 26, 3, SHIRT),
    shell.rect(16, 27, 21, 38, TROUSERS),
    shell.rect(23, 27, 28, 38, TROUSERS),
]

BULB = [
    shell.circle(24, 16, 10, GLASS),
    shell.rect(19, 24, 29, 27, GLASS),
    shell.rect(19, 28, 29, 30, BASE),
    shell.rect(20, 31, 28, 33, BASE),
    shell.rect(22, 34, 26, 36, BASE),
    shell.line(6, 16, 11, 16, 2, RAY),
    shell.line(37, 16, 42, 16, 2, RAY),
    shell.line(10, 4, 14, 8, 2, RAY),
    shell.line(38, 4, 34, 8, 2, RAY),
    shell.line(24, 0, 24, 3, 2, RAY),
]


def question_mark(cx, top, colour):
    # A hook and a dot, 7 wide and 13 high.
    return [shell.ring(cx, top + 3, 3, 1.6, colour),
            shell.rect(cx - 4, top + 3, cx - 2, top + 5, BUBBLE),
            shell.rect(cx - 1, top + 6, cx + 1, top + 9, colour),
            shell.circle(cx, top + 12, 1.2, colour)]


QUESTION = [
    shell.circle(17, 15, 12, BUBBLE),
    shell.polygon([(8, 22), (6, 32), (16, 25)], BUBBLE),
]
QUESTION += question_mark(17, 8, WHITE)
QUESTION += [
    shell.circle(34, 22, 10, BUBBLE2),
    shell.polygon([(40, 28), (44, 37), (34, 31)], BUBBLE2),
]
QUESTION += [shell.ring(34, 18, 2.5, 1.4, WHITE), shell.rect(33, 21, 35, 24, WHITE), shell.circle(34, 27, 1, WHITE)]

PICTURES = {10541: PERSON, 10542: BULB, 10747: QUESTION}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for picture, layers in PICTURES.items():
        shell.write_png(os.path.join(folder, "%d.png" % picture), W, H, shell.render(W, H, layers))


if __name__ == "__main__":
    main()
