#!/usr/bin/env python3
"""Reads every shipped report template with a reader of its own, written from the stored form's
tables and not from the program's reader, and checks what an operator's print-out depends on.

    ReadTemplates.py DOCUMENTS_FOLDER

Each of the folders "A4" and "Letter" must hold the reports the program asks for by name, each
read to its last byte as a version-20 template of its folder's paper (A4: code 9, 210 x 297 mm;
Letter: code 1, 216 x 279 mm; landscape ones with the sides exchanged), naming a header and a
footer template of the same folder and orientation. Every object lies on the paper; every table
names a view, its columns fill it, its rows fit in its box. Exits 1 with one line per fault.
"""

import os
import struct
import sys

REPORTS = [
    "Race.pmt", "RaceReduced.pmt", "RaceFull.pmt", "RaceLandscape.pmt", "QualifyFull.pmt",
    "QualifyReduced.pmt", "QualifyLandscape.pmt", "Laptimes.pmt", "LaptimesReduced.pmt",
    "LaptimesEx.pmt", "QualifyReducedEx.pmt", "Lapchart.pmt", "LapChartLandscape.pmt",
    "ResultsOfLap.pmt", "EventSchedule.pmt", "CompetitorsInEvent.pmt", "CompetitorsInDatabase.pmt",
    "StartingGrid.PMT", "StartingGridReduced.PMT", "StartingGridList.PMT", "MergeRace.PMT",
    "LMergeRace.PMT", "MergeQualify.PMT", "LMergeQualify.PMT", "MergePoints.PMT", "LMergePoints.PMT",
]
SECTIONS = ["Header.pmt", "Footer.pmt", "HeaderLandscape.pmt", "FooterLandscape.pmt"]
LANDSCAPE = {"RaceLandscape.pmt", "QualifyLandscape.pmt", "LapChartLandscape.pmt", "EventSchedule.pmt",
             "LMergeRace.PMT", "LMergeQualify.PMT", "LMergePoints.PMT"}
PAPERS = {"A4": (9, 210, 297), "Letter": (1, 216, 279)}
# The grid list's comment column: the competitor field the grid keeps its comment in.
GRID_COMMENT = ("lgHeader_CarAdditional8", "lgHeader_Comment")

VIEWS = {
    "lgView_Results", "lgView_Announcements", "lgView_LapsOfComp", "lgView_LapsOfCompEx",
    "lgView_DriverResults", "lgView_ResultsOfLap", "lgView_MergeResults", "lgView_MergeInfo",
    "lgView_EventSchedule", "lgView_Competitors", "lgView_PrintHeader", "lgView_PrintFooter",
}
# Type codes.
TEXT, TABLE, PICTURE, LINE, LAPCHART, GRID = 0, 1, 2, 3, 6, 9
UNITS_PER_INCH = 82
OFFSET = (100, 20)


class Short(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise Short("short at byte %d" % self.at)
        value = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return value[0]

    def i32(self):
        return self.take("<i")

    def u32(self):
        return self.take("<I")

    def i16(self):
        return self.take("<h")

    def byte(self):
        return self.take("<B")

    def f32(self):
        return self.take("<f")

    def text(self):
        length = self.byte()
        if self.at + length > len(self.data):
            raise Short("short string at byte %d" % self.at)
        value = self.data[self.at:self.at + length].decode("cp1252")
        self.at += length
        return value


def font(r):
    # character set, clip precision, escapement, face, height, italic, orientation, output
    # precision, pitch and family, quality, strike-out, underline, weight, width
    r.byte(); r.byte(); r.i32()
    face = r.text()
    height = r.i32()
    r.byte(); r.i32()
    for _ in range(5):
        r.byte()
    weight = r.i32()
    r.i32()
    return {"face": face, "height": height, "weight": weight}


def common(r, version):
    kind = r.i32()
    x, y, w, h, _flag = r.i32(), r.i32(), r.i32(), r.i32(), r.i32()
    page = r.i32() if 3 <= version < 1000 else 0
    return {"kind": TEXT if kind == -1 else kind, "box": (x, y, w, h), "page": page}


def column(r):
    c = {"title": r.text(), "header": r.text()}
    r.i32(); r.i32()
    c["key"] = r.text()
    c["width"] = r.i32()
    for _ in range(4):
        r.u32()
    c["align"] = r.i32()
    r.i32(); r.i32()
    c["headerFont"] = font(r)
    c["cellFont"] = font(r)
    return c


def table(r, o):
    t = o
    t["headerHeight"] = r.i32()
    t["columnCount"] = r.i32()
    r.i32(); r.i32()
    t["rowsPerPage"] = r.i32()
    r.i32(); r.i32(); r.i32()
    t["rowHeight"] = r.i32()
    t["totalWidth"] = r.i32()
    t["headerLine"] = r.i32()
    t["border"] = r.i32()
    r.i32(); r.i32()  # horizontal and vertical line widths
    t["titleHeight"] = r.i32()
    t["picture"] = r.text()
    r.i32(); r.i32()
    t["title"] = r.text()
    r.u32(); r.u32(); r.u32()
    r.i32(); r.i32(); r.i32(); r.i32(); r.i32(); r.i32(); r.i32()
    t["view"] = r.text()
    t["sortColumn"] = r.i32()
    r.i32()  # underline width
    if t["picture"]:
        r.i32()
    t["titleFont"] = font(r)
    count = r.i32()
    if count < 0 or count > 200:
        raise Short("column count %d" % count)
    t["columns"] = [column(r) for _ in range(count)][::-1]
    t["copies"] = [(r.i32(), r.i32()) for _ in range(r.i32())]
    for _ in range(5):  # 0, follow active run, start row, reversed, mark special fields
        r.i32()
    if r.i32() != 65535:
        raise Short("table end mark")
    r.i32()
    r.i32()  # results sorting
    return t


def text_object(r, o):
    o["text"] = r.text()
    r.i32(); r.i32()
    r.u32(); r.u32(); r.u32()
    r.i32(); r.i32()
    r.u32(); r.i32(); r.u32(); r.i32()
    r.i32(); r.i32()
    r.u32(); r.u32()
    r.i32(); r.i32(); r.f32(); r.i32(); r.i32()
    o["font"] = font(r)
    return o


def grid(r, o):
    r.i32()
    o["spare"], o["info"] = r.text(), r.text()
    values = [r.i32() for _ in range(13)]
    o["rowDistance"], o["perPage"] = values[9], values[10]
    r.u32()
    for _ in range(r.i32()):
        r.i32(); r.i32()
    return o


def read_object(r, version):
    o = common(r, version)
    kind = o["kind"]
    if kind == TABLE:
        return table(r, o)
    if kind == TEXT:
        return text_object(r, o)
    if kind == LINE:
        r.i32(); r.u32()
        return o
    if kind == LAPCHART:
        r.i32(); r.i32(); r.i32()
        return o
    if kind == GRID:
        return grid(r, o)
    raise Short("unknown type code %d" % kind)


def read_template(data):
    r = Reader(data)
    t = {"version": r.u32()}
    t["header"], t["footer"] = r.text(), r.text()
    t["width"], t["height"] = r.i32(), r.i32()
    t["landscape"] = r.i32()
    t["code"] = r.i16()
    r.u32(); r.u32(); r.u32(); r.i32()
    t["shared"] = [read_object(r, t["version"]) for _ in range(r.i32())]
    t["pages"] = []
    for _ in range(r.i32()):
        r.i32(); r.text(); r.u32(); r.i32()
        count = r.i32()
        r.i32(); r.i32(); r.i32(); r.i32(); r.u32()
        t["pages"].append([read_object(r, t["version"]) for _ in range(count)])
    if r.at != len(data):
        raise Short("%d bytes after the last record" % (len(data) - r.at))
    return t


def units(mm):
    return int(mm * UNITS_PER_INCH / 25.4)


def check(folder, name, t, faults):
    def fault(text):
        faults.append("%s/%s: %s" % (os.path.basename(folder), name, text))

    code, width, height = PAPERS[os.path.basename(folder)]
    landscape = name in LANDSCAPE or name in ("HeaderLandscape.pmt", "FooterLandscape.pmt")
    if landscape:
        width, height = height, width
    if t["version"] != 20:
        fault("version %d" % t["version"])
    if (t["code"], t["width"], t["height"], t["landscape"]) != (code, width, height, int(landscape)):
        fault("paper %s" % ((t["code"], t["width"], t["height"], t["landscape"]),))
    if name in REPORTS:
        suffix = "Landscape.pmt" if landscape else ".pmt"
        for kept, section in ((t["header"], "Header"), (t["footer"], "Footer")):
            expected = "Documents\\%s\\%s%s" % (os.path.basename(folder), section, suffix)
            if kept != expected:
                fault("names %r, not %r" % (kept, expected))
        if not t["shared"]:
            fault("no objects")
    elif t["header"] or t["footer"] or t["pages"]:
        fault("a header or footer template names others or has pages")
    right, bottom = OFFSET[0] + units(width), OFFSET[1] + units(height)
    for o in t["shared"] + [o for page in t["pages"] for o in page]:
        x, y, w, h = o["box"]
        if x < OFFSET[0] or y < OFFSET[1] or x + w > right or y + h > bottom or w <= 0 or h <= 0:
            fault("object of type %d at %s outside the paper %s" % (o["kind"], o["box"], (right, bottom)))
        if o["kind"] == TABLE:
            total = sum(c["width"] for c in o["columns"])
            for cx, cy in o["copies"]:
                if cx < x + w or cx + w > right or cy + h > bottom:
                    fault("continuation copy at %s overlaps the table or leaves the paper" % ((cx, cy),))
            if o["view"] not in VIEWS:
                fault("table of view %r" % o["view"])
            if not o["columns"] or len(o["columns"]) != o["columnCount"]:
                fault("table of %d columns, %d counted" % (len(o["columns"]), o["columnCount"]))
            if total != o["totalWidth"] or total > w:
                fault("columns %d wide, stored %d, box %d" % (total, o["totalWidth"], w))
            # The rows the box holds below the title, the headers, their rule and the border.
            fixed = o["titleHeight"] + o["headerHeight"] + o["headerLine"] + o["border"]
            if o["rowsPerPage"] < 1 or o["rowsPerPage"] != (h - fixed) // o["rowHeight"]:
                fault("%d rows of %d stored for a box of %d" % (o["rowsPerPage"], o["rowHeight"], h))
            for c in o["columns"]:
                # The grid comment is a competitor field, headed as a comment.
                headed = c["header"] == c["key"] or (c["key"], c["header"]) == GRID_COMMENT
                if not c["key"].startswith(("lgHeader_", "lgFooter_")) or not headed:
                    fault("column %r headed %r" % (c["key"], c["header"]))
            # A merge's legend lists its sources on one page, upright and landscape alike: a
            # legend of one row a page would spread them over a page each.
            if o["view"] == "lgView_MergeInfo" and o["rowsPerPage"] < 4:
                fault("merge legend of %d rows a page" % o["rowsPerPage"])
            if name.startswith("StartingGridList") and o["sortColumn"] != 7:
                fault("grid list sorted on view column %d, not the start position" % o["sortColumn"])
        if o["kind"] == TEXT and not o["text"].startswith("lg"):
            fault("text %r is no language key" % o["text"])


def main():
    documents = sys.argv[1]
    faults = []
    for paper in PAPERS:
        folder = os.path.join(documents, paper)
        present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if present != sorted(REPORTS + SECTIONS):
            faults.append("%s holds %s" % (paper, sorted(set(present) ^ set(REPORTS + SECTIONS))))
        for name in present:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            try:
                check(folder, name, read_template(data), faults)
            except (Short, UnicodeDecodeError) as error:
                faults.append("%s/%s: %s" % (paper, name, error))
    for line in faults:
        print(line)
    print("%d templates read, %d faults" % (sum(len(os.listdir(os.path.join(documents, p))) for p in PAPERS
                                                if os.path.isdir(os.path.join(documents, p))), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
