#!/usr/bin/env python3
"""A second, independent writer and reader of feed packets, for the tests to check ours against.

    feed_codec.py encode SITE PAGE LEVEL SEQUENCE VERSION SIZE FOLDER NAME FEED_DOCUMENT DATA OUT
        writes the packets of one build of a page to OUT; FOLDER and NAME in hex (empty: "-"),
        DATA a file holding the page's data
    feed_codec.py decode SIZE PACKETS
        frames, checks and rebuilds every complete page of a stream of packets and prints one
        line per page as it completes: "site=.. page=.. level=.. sequence=.. version=..
        folder=HEX name=HEX feed_document=.. packets=.. data=HEX" (empty hex: "-")
    feed_codec.py crc TEXT
        prints the CRC-16 of the text as 0xHHHH
    feed_codec.py info HEX
        reads a site's server information record (page 0's data, in hex) and prints
        "build=.." and one "clock NAME=VALUE" and "setting NAME=VALUE" line per entry
    feed_codec.py batch COMMANDS
        runs each line of the file COMMANDS as one of the commands above (arguments separated by
        blanks) and prints a line "--" after the output of each: one start of Python for many
        checks
"""

import struct
import sys
import zlib

START, END, ESCAPE, OFFSET = 0x8E, 0x8F, 0x8D, 0x20


def crc_table():
    table = []
    for i in range(256):
        value = i << 8
        for _ in range(8):
            value = ((value << 1) ^ 0x1021) if value & 0x8000 else (value << 1)
        table.append(value & 0xFFFF)
    return table


TABLE = crc_table()


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc = TABLE[crc >> 8] ^ ((crc << 8) & 0xFFFF) ^ byte
    return crc


def escape(data):
    out = bytearray()
    for byte in data:
        if byte in (ESCAPE, START, END):
            out += bytes((ESCAPE, byte + OFFSET))
        else:
            out.append(byte)
    return bytes(out)


def unescape(data):
    out = bytearray()
    it = iter(data)
    for byte in it:
        if byte == ESCAPE:
            following = next(it, None)
            if following is None:
                break
            out.append((following - OFFSET) & 0xFF)
        else:
            out.append(byte)
    return bytes(out)


def gzip_stream(record):
    compressor = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, 31, 8, zlib.Z_DEFAULT_STRATEGY)
    return compressor.compress(record) + compressor.flush()


def encode(page):
    folder = page["folder"]
    name = page["name"]
    data = page["data"]
    record = (struct.pack("<HH", 1, len(folder)) + folder + struct.pack("<H", len(name)) + name +
              struct.pack("<II", page["feed_document"], len(data)) + data)
    stream = gzip_stream(record)
    payload = escape(struct.pack("<II", len(record), len(stream)) + stream)
    size = page["size"]
    fixed = (page["level"] & 3) << 30 | (page["page"] & 0x1FF) << 21 | (page["site"] & 7) << 18
    packets = bytearray()
    number = 0
    while payload:
        header = escape(struct.pack("<I", fixed | number << 6 | page["sequence"]))
        room = size - 7 - len(header)
        chunk, payload = payload[:room], payload[room:]
        packet = bytearray(size)
        packet[0] = START
        packet[1] = page["version"]
        packet[2] = (0 if payload else 1) | len(header) << 1
        packet[6:6 + len(header)] = header
        packet[6 + len(header):6 + len(header) + len(chunk)] = chunk
        packet[size - 1] = END
        crc = crc16(packet)
        packet[3], packet[4], packet[5] = crc & 0x3F, (crc >> 6) & 0x3F, crc >> 12
        packets += packet
        number += 1
    return bytes(packets)


def frames(stream, size):
    """The reading rules: from a start byte to the first end byte, which must be byte size - 1."""
    while True:
        start = stream.find(bytes((START,)))
        if start < 0:
            return
        stream = stream[start:]
        end = stream.find(bytes((END,)))
        if end < 0:
            return
        if end == size - 1:
            yield stream[:size]
        stream = stream[end + 1:]


def decode(size, stream):
    pages, done = {}, []
    for packet in frames(stream, size):
        packet = bytearray(packet)
        flags = packet[2] & 0x1F
        stored = packet[3] + (packet[4] << 6) + (packet[5] << 12)
        packet[2] = flags
        packet[3] = packet[4] = packet[5] = 0
        if crc16(packet) != stored:
            continue
        header_length = flags >> 1
        word, = struct.unpack("<I", unescape(packet[6:6 + header_length])[:4])
        key = word & 0xFFFC0000
        sequence, number = word & 0x3F, (word >> 6) & 0xFFF
        page = pages.get(key)
        if page is None or page["sequence"] != sequence:
            page = pages[key] = {"sequence": sequence, "parts": {}, "count": None}
        if number in page["parts"]:
            continue
        page["parts"][number] = bytes(packet[6 + header_length:size - 1])
        if flags & 1:
            page["count"] = number + 1
        if page["count"] is None or len(page["parts"]) != page["count"]:
            continue
        payload = unescape(b"".join(page["parts"][n] for n in range(page["count"])))
        record_length, stream_length = struct.unpack("<II", payload[:8])
        record = zlib.decompressobj(31).decompress(payload[8:8 + stream_length])
        assert len(record) == record_length
        _, folder_length = struct.unpack_from("<HH", record, 0)
        at = 4
        folder = record[at:at + folder_length]
        at += folder_length
        name_length, = struct.unpack_from("<H", record, at)
        name = record[at + 2:at + 2 + name_length]
        at += 2 + name_length
        feed_document, data_length = struct.unpack_from("<II", record, at)
        data = record[at + 8:at + 8 + data_length]
        done.append("site=%d page=%d level=%d sequence=%d version=%d folder=%s name=%s feed_document=%d "
                    "packets=%d data=%s" % ((word >> 18) & 7, (word >> 21) & 0x1FF, word >> 30, sequence,
                                            packet[1], hex_or_dash(folder), hex_or_dash(name), feed_document,
                                            page["count"], hex_or_dash(data)))
    return done


def hex_or_dash(data):
    return data.hex() if data else "-"


def from_hex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def read_pairs(data, at):
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    pairs = []
    for _ in range(count):
        texts = []
        for _ in range(2):
            (length,) = struct.unpack_from("<I", data, at)
            at += 4
            texts.append(data[at:at + length].decode("latin-1"))
            at += length
        pairs.append(tuple(texts))
    return pairs, at


def info(data):
    (build,) = struct.unpack_from("<I", data, 0)
    clocks, at = read_pairs(data, 4)
    settings, at = read_pairs(data, at)
    if at != len(data):
        raise ValueError("%d bytes after the record" % (len(data) - at))
    lines = ["build=%d" % build]
    lines += ["clock %s=%s" % pair for pair in clocks]
    lines += ["setting %s=%s" % pair for pair in settings]
    return lines


def main(argv):
    if argv[1] == "batch":
        with open(argv[2]) as commands:
            for line in commands:
                if line.strip():
                    main([argv[0]] + line.split())
                    print("--")
        return 0
    if argv[1] == "encode":
        keys = ("site", "page", "level", "sequence", "version", "size")
        page = dict(zip(keys, (int(value) for value in argv[2:8])))
        page.update(folder=from_hex(argv[8]), name=from_hex(argv[9]), feed_document=int(argv[10]))
        with open(argv[11], "rb") as source:
            page["data"] = source.read()
        with open(argv[12], "wb") as target:
            target.write(encode(page))
    elif argv[1] == "decode":
        with open(argv[3], "rb") as source:
            for line in decode(int(argv[2]), source.read()):
                print(line)
    elif argv[1] == "info":
        for line in info(from_hex(argv[2])):
            print(line)
    elif argv[1] == "crc":
        print("0x%04X" % crc16(argv[2].encode("latin-1")))
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
