#!/usr/bin/env python3
"""Reads a results package back, independently of the console's code, and prints its table tree.

Usage:
  DecodePackage.py --key HEX --alphabet CHARS FILE...   transport texts (as PrepareData leaves them)
  DecodePackage.py --raw FILE...                        a block's bytes before PrepareData
  --batch                                               the output of several files (below)

The transport text is checked and undone step by step: the NUL at its end, the ten chained
CRC-32 values (zlib.crc32, "%08X", each over the text and the values before it), the service's
Base64 alphabet (mapped onto the standard one with str.maketrans), AES-128-ECB on the whole
16-byte blocks (the openssl program, -nopad), the gzip stream, whose data must be whole 4096-byte
steps. The table that follows is read with every length checked; after it only the zero fill may
remain. Output, two blanks of indent per level:

  table <C> columns <R> rows
    column <code> <name>
    row <n>
      <name> = <value>        numbers in decimal, doubles as %.17g, texts in double quotes
      <name> =                followed by the nested table one level deeper

Status: 0 read; 2 a check value, the encoding, the encryption or the compression is wrong;
3 the tables are malformed (truncated, an unknown column code, bytes left over). It is the exit
status and a complaint goes to standard error, except with --batch (one start of Python for many
cases): then each file's output begins with a line "### <status>", and a complaint follows it as
a line "error: ...".
"""

import argparse
import base64
import struct
import subprocess
import sys
import zlib

STANDARD = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
CHECK_VALUES = 10
GROW_STEP = 4096


class TransportError(Exception):
    pass


class TableError(Exception):
    pass


def undo_transport(data, key_hex, alphabet):
    if not data.endswith(b"\0") or b"\0" in data[:-1]:
        raise TransportError("the text does not end in exactly one NUL")
    text = data[:-1]
    if len(text) < CHECK_VALUES * 8:
        raise TransportError("the text is shorter than its check values")
    body = text[: len(text) - CHECK_VALUES * 8]
    for i in range(CHECK_VALUES):
        covered = text[: len(body) + 8 * i]
        expected = ("%08X" % zlib.crc32(covered)).encode()
        found = text[len(body) + 8 * i: len(body) + 8 * (i + 1)]
        if found != expected:
            raise TransportError("check value %d is %s, the text gives %s"
                                 % (i + 1, found.decode("latin-1"), expected.decode()))
    if len(alphabet) != 64 or sorted(alphabet) != sorted(STANDARD):
        raise TransportError("the alphabet is not a permutation of the Base64 characters")
    try:
        standard = body.decode("ascii").translate(str.maketrans(alphabet, STANDARD))
        encrypted = base64.b64decode(standard, validate=True)
    except Exception as error:  # binascii.Error, UnicodeDecodeError
        raise TransportError("the text is not in the Base64 layout: %s" % error)
    whole = len(encrypted) // 16 * 16
    tail = encrypted[whole:]
    if any(tail):
        raise TransportError("the bytes after the last whole block are not zero")
    result = subprocess.run(["openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", key_hex],
                            input=encrypted[:whole], capture_output=True)
    if result.returncode != 0:
        raise TransportError("openssl: " + result.stderr.decode(errors="replace").strip())
    decrypted = result.stdout + tail
    inflater = zlib.decompressobj(wbits=31)
    try:
        package = inflater.decompress(decrypted)
    except zlib.error as error:
        raise TransportError("the gzip stream is damaged: %s" % error)
    if not inflater.eof:
        raise TransportError("the gzip stream ends early")
    if any(inflater.unused_data):
        raise TransportError("bytes other than zero follow the gzip stream")
    if len(package) == 0 or len(package) % GROW_STEP != 0:
        raise TransportError("the package is %d bytes, not whole 4096-byte steps" % len(package))
    return package


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, count, what):
        if len(self.data) - self.at < count:
            raise TableError("truncated at offset %d: %s needs %d bytes, %d left"
                             % (self.at, what, count, len(self.data) - self.at))
        chunk = self.data[self.at: self.at + count]
        self.at += count
        return chunk

    def text(self, what):
        end = self.data.find(b"\0", self.at)
        if end < 0:
            raise TableError("truncated at offset %d: %s has no NUL" % (self.at, what))
        chunk = self.data[self.at: end]
        self.at = end + 1
        return chunk


SCALARS = {
    2: ("<I", 4), 7: ("<I", 4), 8: ("<I", 4),  # DWORD, date, date and time
    3: ("<i", 4),
    4: ("<d", 8),
    6: ("<q", 8), 12: ("<q", 8),  # time, time difference
}
TABLES = {10, 100}


def read_table(reader, indent, out):
    columns, rows = struct.unpack("<II", reader.take(8, "the table's counts"))
    # Every declaration takes at least two bytes and a row of no columns holds nothing: counts
    # beyond that are damage, not tables worth looping over.
    if columns > (len(reader.data) - reader.at) // 2 or (columns == 0 and rows != 0):
        raise TableError("impossible counts at offset %d: %d columns, %d rows" % (reader.at - 8, columns, rows))
    pad = b"  " * indent
    out.append(pad + b"table %d columns %d rows" % (columns, rows))
    declared = []
    for _ in range(columns):
        code = reader.take(1, "a column code")[0]
        if code not in SCALARS and code not in TABLES and code != 5:
            raise TableError("unknown column code %d at offset %d" % (code, reader.at - 1))
        name = reader.text("a column name")
        declared.append((code, name))
        out.append(pad + b"  column %d %s" % (code, name))
    for row in range(rows):
        out.append(pad + b"  row %d" % (row + 1))
        for code, name in declared:
            if code in TABLES:
                out.append(pad + b"    " + name + b" =")
                read_table(reader, indent + 3, out)
            elif code == 5:
                out.append(pad + b"    " + name + b' = "' + reader.text("a text cell") + b'"')
            else:
                form, size = SCALARS[code]
                value = struct.unpack(form, reader.take(size, "a cell"))[0]
                shown = (b"%.17g" % value) if code == 4 else (b"%d" % value)
                out.append(pad + b"    " + name + b" = " + shown)


def decode(data, arguments):
    """The status and the tree's text or the complaint."""
    try:
        package = data if arguments.raw else undo_transport(data, arguments.key, arguments.alphabet)
    except TransportError as error:
        return 2, "transport: %s" % error
    out = []
    reader = Reader(package)
    try:
        read_table(reader, 0, out)
        rest = package[reader.at:]
        if arguments.raw and rest:
            raise TableError("%d bytes follow the table" % len(rest))
        if any(rest):
            raise TableError("bytes other than the zero fill follow the table at offset %d" % reader.at)
    except TableError as error:
        return 3, "tables: %s" % error
    return 0, b"\n".join(out) + b"\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="+")
    parser.add_argument("--raw", action="store_true")
    parser.add_argument("--batch", action="store_true")
    parser.add_argument("--key")
    parser.add_argument("--alphabet")
    arguments = parser.parse_args()
    results = []
    for name in arguments.files:
        with open(name, "rb") as f:
            results.append(decode(f.read(), arguments))
    if not arguments.batch:
        worst = 0
        for status, text in results:
            if status != 0:
                sys.stderr.write(text + "\n")
                worst = max(worst, status)
            else:
                sys.stdout.buffer.write(text)
        return worst
    for status, text in results:
        sys.stdout.buffer.write(b"### %d\n" % status)
        sys.stdout.buffer.write(text if status == 0 else b"error: " + text.encode() + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
