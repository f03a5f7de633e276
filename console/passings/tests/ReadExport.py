#!/usr/bin/env python3
"""Reads an exported passing list back and prints its rows, one a line, cells joined by " | ".

  ReadExport.py csv|txt|html FILE
"""
import csv
import sys
from html.parser import HTMLParser


class Table(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    kind, path = sys.argv[1], sys.argv[2]
    # The CSV and text exports are in code page 1252, as the README says; an HTML page is UTF-8
    # and declares it. Either is read strictly: a byte of another encoding fails the reader.
    encoding = "utf-8" if kind == "html" else "cp1252"
    with open(path, encoding=encoding, newline="") as file:
        if kind == "csv":
            rows = list(csv.reader(file))
        elif kind == "txt":
            rows = [line.rstrip("\r\n").split("\t") for line in file if line.strip()]
        else:
            table = Table()
            table.feed(file.read())
            rows = table.rows
    for row in rows:
        print(" | ".join(cell.strip() for cell in row))


main()
