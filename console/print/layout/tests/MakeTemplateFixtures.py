#!/usr/bin/env python3
"""Writes the print template fixtures of the template document's tests, byte by byte, without
the program's own writer: templates of versions 8, 12, 16, 18 and 20 and a header and a footer
template; and single table object records ("table_v<version>.rec") of versions 12, 13, 14 and
20, the common object record followed by the table's own.

    MakeTemplateFixtures.py OUTPUT_FOLDER

Encoding: little-endian; DWORD and int 4 bytes, the paper code 2, a string one length byte and
its characters. Lists are stored from their last entry to their first.
"""

import os
import struct
import sys


def dword(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


def i16(v):
    return struct.pack("<h", v)


def f32(v):
    return struct.pack("<f", v)


def text(s):
    b = s.encode("cp1252")
    return bytes([len(b)]) + b


def common(kind, x, y, w, h, page, version):
    # The page number is stored from version 3 (and below 1000).
    out = i32(kind) + i32(x) + i32(y) + i32(w) + i32(h) + i32(1)
    if 3 <= version < 1000:
        out += i32(page)
    return out


def line(x, y, w, h, thickness, colour, version, page=0, kind=3):
    return common(kind, x, y, w, h, page, version) + i32(thickness) + dword(colour)


def font(face, height, weight=400, italic=0):
    # character set, clip precision, escapement, face, height, italic, orientation, output
    # precision, pitch and family, quality, strike-out, underline, weight, width
    return (bytes([0, 2]) + i32(0) + text(face) + i32(height) + bytes([italic]) + i32(0) +
            bytes([3, 0x22, 2, 0, 0]) + i32(weight) + i32(0))


def column(version, title, header, key, index, width, align):
    # view title, header text (7 on), header alignment, header format, key (14 on; before it the
    # view column index), width, header text, cell text, header back and cell back colours,
    # cell alignment, cell format, reserved, header font, cell font
    out = text(title)
    if version >= 7:
        out += text(header)
    out += i32(align) + i32(4)
    out += text(key) if version >= 14 else i32(index)
    out += (i32(width) + dword(0x000000) + dword(0x000080) + dword(0xAFAFAF) + dword(0xFFFFFF) +
            i32(align) + i32(4) + i32(0) + font("Arial", -7, 700) + font("Arial", -7, 400))
    return out


def table(version, columns, copies=(), unique_id=-1, picture="Logo.png"):
    """A table of 3 columns at (150, 200), 400 x 300, bound to the results view."""
    out = common(1, 150, 200, 400, 300, 0, version)
    out += (i32(24) + i32(len(columns)) + i32(0) + i32(1) + i32(10) + i32(1) + i32(0) + i32(0) +
            i32(22) + i32(300) + i32(2) + i32(1) + i32(1) + i32(1) + i32(40) + text(picture) +
            i32(1) + i32(0) + text("Results") + dword(0x0000FF) + dword(0x808080) +
            dword(0x202020) + i32(0) + i32(0) + i32(unique_id) + i32(0) + i32(3) + i32(4) + i32(5))
    if version >= 13:
        out += text("lgView_Results")
    if version >= 16:
        out += i32(2)
    if version >= 20:
        out += i32(2)
    if picture:
        out += i32(0)
    out += font("Arial", -14, 700, 1) + i32(len(columns))
    for c in reversed(columns):
        out += column(version, *c)
    if version >= 15:
        out += i32(len(copies))
        for x, y in copies:
            out += i32(x) + i32(y)
    out += i32(0) + i32(0) + i32(1) + i32(1) + i32(1)
    if version >= 5:
        out += i32(65535)
    if version >= 8:
        out += i32(0)
    if version >= 19:
        out += i32(2)
    return out


TABLE_COLUMNS = [
    ("Pos", "Pos", "lgHeader_Pos", 0, 80, 2),
    ("No", "No", "lgHeader_No", 1, 100, 1),
    ("Name", "Name^First", "lgHeader_Name", 2, 120, 0),
]


def textobj(x, y, w, h, words, version, page=0, kind=0):
    return (common(kind, x, y, w, h, page, version) + text(words) + i32(120) + i32(16) +
            dword(0x000000) + dword(0xFFFFFF) + dword(0x808080) + i32(0) + i32(0) +
            dword(0) + i32(0) + dword(0) + i32(0) + i32(1) + i32(-1) + dword(0) + dword(4) +
            i32(0) + i32(40) + f32(0.0) + i32(0) + i32(1) + font("Arial", -13))


def lapchart(x, y, w, h, reserved_a, reserved_b, run, version, page=0):
    return common(6, x, y, w, h, page, version) + i32(reserved_a) + i32(reserved_b) + i32(run)


def grid(version, run, pole_left=0, ascending=1, stagger=6, distance=0, per_page=12, pairs=(),
         page=0):
    """A grid at (120, 150), 600 x 400, with both texts, row numbers off and numbers only on."""
    out = common(9, 120, 150, 600, 400, page, version)
    out += (i32(0) + text("Spare") + text("Information") + i32(pole_left) + i32(0) + i32(0) +
            i32(3) + i32(50) + i32(0) + i32(0) + i32(ascending) + i32(stagger) + i32(distance) +
            i32(per_page) + i32(0) + i32(1) + dword(run))
    if version >= 16:
        out += i32(len(pairs))
        for a, b in pairs:
            out += i32(a) + i32(b)
    return out


def bmp(width, height, pixel=(0x20, 0x40, 0x80)):
    """A 24-bit bottom-up bitmap of one colour."""
    row = bytes(pixel) * width
    row += bytes((4 - len(row) % 4) % 4)
    data = row * height
    header = b"BM" + dword(14 + 40 + len(data)) + dword(0) + dword(14 + 40)
    info = (dword(40) + i32(width) + i32(height) + i16(1) + i16(24) + dword(0) + dword(len(data)) +
            i32(2835) + i32(2835) + dword(0) + dword(0))
    return header + info + data


def picture(x, y, w, h, name, data, version, natural=0, keep=1, spare=1, page=0):
    return (common(2, x, y, w, h, page, version) + text(name) + i32(natural) + i32(keep) +
            i32(spare) + dword(len(data)) + data)


def page(screen_id, name, objects, version):
    out = i32(screen_id) + text(name) + dword(0x00FF8000) + i32(0) + i32(len(objects)) + i32(0)
    if version >= 1:
        out += i32(1)
    if version >= 2:
        out += i32(1) + i32(1) + dword(0)
    for o in reversed(objects):
        out += o
    return out


def template(version, width, height, pages, names=("", ""), landscape=0, code=9,
             defaults=(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0), shared=()):
    out = dword(version)
    if version >= 18:
        out += text(names[0]) + text(names[1])
    out += i32(width) + i32(height)
    if version >= 12:
        out += i32(landscape)
    if version >= 17:
        out += i16(code)
    if version >= 9:
        out += dword(defaults[0]) + dword(defaults[1]) + dword(defaults[2])
    if version >= 10:
        out += i32(defaults[3])
    if version >= 11:
        out += i32(len(shared))
        for o in reversed(shared):
            out += o
    out += i32(len(pages))
    for p in reversed(pages):
        out += p
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {}
    # Version 8: pages only, two of them.
    files["v8.pmt"] = template(8, 210, 297, [
        page(1, "Screen 1", [line(150, 200, 300, 10, 2, 0x0000FF, 8, page=1)], 8),
        page(1, "Screen 2", [line(150, 400, 300, 10, 3, 0x00FF00, 8, page=2)], 8),
    ])
    # Version 12: landscape A4 (stored as it is after the exchange), four defaults, one shared
    # object stored with the type code -1.
    files["v12.pmt"] = template(12, 297, 210, [
        page(1, "Screen 1", [line(120, 300, 500, 10, 1, 0, 12, page=1)], 12),
    ], landscape=1, defaults=(21, 22, 23, 24), shared=[
        textobj(130, 30, 300, 40, "Landscape", 12, kind=-1),
    ])
    # Version 16: made for Letter (216 x 279 mm); read as A4 the positions move.
    files["v16.pmt"] = template(16, 216, 279, [
        page(1, "Screen 1", [line(300, 200, 200, 10, 1, 0, 16, page=1)], 16),
    ], defaults=(31, 32, 33, 34), shared=[
        line(300, 100, 400, 10, 2, 0, 16),
    ])
    # Version 18: a header template named with its full old path, no footer.
    files["v18.pmt"] = template(18, 210, 297, [
        page(1, "Screen 1", [line(150, 500, 300, 10, 1, 0, 18, page=1)], 18),
    ], names=("C:\\Race\\Documents\\A4\\Head.pmt", ""), code=9, defaults=(41, 42, 43, 44))
    # Version 20: everything, written as the program writes it.
    files["v20.pmt"] = template(20, 210, 297, [
        page(1, "Screen 1", [textobj(200, 300, 400, 60, "Results", 20, page=1),
                             line(150, 380, 600, 10, 2, 0x00800000, 20, page=1)], 20),
        page(2, "Screen 2", [line(150, 200, 600, 10, 1, 0, 20, page=2)], 20),
    ], names=("Documents\\A4\\Head.pmt", "Documents\\A4\\Foot.pmt"), code=9,
        defaults=(11, 12, 13, 14), shared=[
            textobj(300, 40, 300, 40, "Race report", 20),
            line(110, 90, 650, 10, 2, 0, 20),
        ])
    # The header and footer templates: names empty, their own objects, pages too.
    files["Head.pmt"] = template(20, 210, 297, [
        page(1, "Screen 1", [line(150, 600, 100, 10, 1, 0, 20, page=1)], 20),
    ], shared=[textobj(110, 25, 200, 40, "Header", 20)])
    files["Foot.pmt"] = template(20, 210, 297, [], shared=[
        textobj(110, 930, 250, 30, "Footer", 20),
        line(110, 915, 650, 6, 2, 0, 20),
    ])
    # Table records: the stored id of version 14 is that of the session that wrote it.
    files["table_v12.rec"] = table(12, TABLE_COLUMNS, unique_id=77)
    files["table_v13.rec"] = table(13, TABLE_COLUMNS, unique_id=77)
    files["table_v14.rec"] = table(14, TABLE_COLUMNS, unique_id=77, picture="")
    files["table_v20.rec"] = table(20, TABLE_COLUMNS, copies=[(600, 200), (150, 600)])
    # A template whose shared table continues in two copies elsewhere on the page.
    files["table.pmt"] = template(20, 210, 297, [
        page(1, "Screen 1", [line(150, 900, 300, 10, 1, 0, 20, page=1)], 20),
    ], shared=[table(20, TABLE_COLUMNS, copies=[(600, 200), (150, 600)])])
    # The chart, grid and picture objects.
    files["lapchart_v20.rec"] = lapchart(150, 300, 600, 200, 7, 8, 0x40000005, 20)
    files["grid_v15.rec"] = grid(15, 0x40000009)
    files["grid_v16.rec"] = grid(16, 0x40000009, distance=35, pairs=[(1, 2), (3, 4)])
    files["grid_v20.rec"] = grid(20, 0x40000009, distance=35, per_page=20)
    files["picture_v20.rec"] = picture(130, 40, 300, 80, "Logo.bmp", bmp(3, 2), 20)
    files["objects.pmt"] = template(20, 210, 297, [
        page(1, "Screen 1", [lapchart(150, 300, 600, 200, -1, -1, -1, 20, page=1),
                             grid(20, 0xFFFFFFFF, distance=40, per_page=16, page=1)], 20),
    ], shared=[picture(130, 40, 300, 80, "Logo.bmp", bmp(3, 2), 20)])
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
