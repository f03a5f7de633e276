#!/usr/bin/env python3
"""Writes the track loader's test fixtures with Python's struct, apart from the C++ reader.

  MakeTrackFixtures.py OUTPUT_FOLDER

small.kxt          a native file: three track sections (a straight, a 3-degree bend that starts
                   a 5-step widening of the left side from 10 to 15 m, a straight), one pit-lane
                   section, two track loop records (one dropped: id and stored id -1), one
                   pit-lane loop record (id -1, stored id 5), the four fixed loops and a trailer
                   of distinct values
small.speeds       the speed profile small.kxt must get: the track's, then the pit lane's, as
                   integers on two lines
plain.dat          a foreign file without the 4096-byte prefix
prefixed.dat       the same track behind the prefix; the streams use the argument counts of
                   prefixed files where they differ
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tracks"))
import kxt  # noqa: E402

BEND = math.radians(3)


def small_kxt():
    track = [
        kxt.section(0, 30, 0.0),
        kxt.section(1, 20, BEND, 5, 0, 15.0, 0.0),
        kxt.section(2, 30, 0.0),
    ]
    pit = [kxt.section(0, 12, 0.0)]
    track_loops = [kxt.loop(7, 3, 0, 1), kxt.loop(-1, 4, 0, 1, stored_id=-1)]
    pit_loops = [kxt.loop(-1, 2, 1, 3, stored_id=5)]
    fixed = [kxt.loop(1, 10, 2, 1), kxt.loop(11, 6, 0, 3), kxt.loop(10, 1, 4, 3), kxt.loop(12, 99, 5, 3)]
    return kxt.track_file(track, pit, track_loops, pit_loops, fixed, start_point=5, widths=(10.0, 10.0),
                          pit_entry_section=2, pit_exit_section=3, pit_side=1, race=(12, 25, 3, 40), gradient=1,
                          pit_end_point=77, pit_entry_point=66, first_ids=(20, 30))


def speed_profile(track_turns, pit_turns, pit_entry):
    n, m = len(track_turns), len(pit_turns)
    track, v = [0] * n, 0.0
    for _ in range(2):
        for i in range(n):
            d = abs(track_turns[(i + int(v / 30) + 10) % n]) * 360 / (2 * math.pi)
            target = 165 / ((0 if d < 1.5 else d) / 3 + 1)
            v -= (v - target) / (40 if v < target else 7)
            track[i] = int(v)
    pit, v = [0] * m, 220.0 - track[pit_entry]
    for i in range(m):
        d = abs(pit_turns[min(i + int(v / 30) + 10, m - 1)]) * 360 / (2 * math.pi)
        target = 55 / ((0 if d < 2.0 else d) / 3 + 1)
        v -= (v - target) / (20 if v < target else 7)
        pit[i] = int(v)
    return track, pit


def word(value):
    return struct.pack("<H", value & 0xFFFF)


def stream_items(prefixed):
    """The track stream: widths 10 m, a 32-step section of 0x00B6 per step, a left widening to
    15 m over 5 steps, a straight, the pit marks, and commands that are only skipped: 0xE1
    (1 word, none with the prefix), 0xB8 (3 words, 13 with it), 0xC5 with the two bytes after
    its words thrown away, 0x20/0x92 (no words / 2 words, 1 with the prefix)."""
    out = b"\x00\x85" + word(0) + word(0x0280)
    out += b"\x20\x00" + word(0x00B6) + word(1) + word(2) + word(3)
    out += b"\x00\xE1" + (b"" if prefixed else word(0xE1E1))
    out += b"\x00\xB4" + word(5) + word(0x03C0)
    out += b"\x00\xB8" + word(0xB8B8) * (13 if prefixed else 3)
    out += b"\x00\xC5" + word(0xC5C5) * 7 + b"\x09\x00"
    out += b"\x00\x92" + word(0x9292) * (1 if prefixed else 2)
    out += b"\x00\x86"
    out += b"\x0A\x00" + word(0) + word(0) * 3
    out += b"\x00\x89" + word(1)
    out += b"\x00\x87"
    out += b"\x00\xB5" + word(4) + word(0x0200)
    out += b"\x10\x00" + word(0xFF4A) + word(0) * 3
    out += b"\xFF\xFF"
    return out


def pit_items():
    return b"\x06\x00" + word(0) + word(0) * 3 + b"\xFF\xFF"


def dat(prefixed):
    track_offset = 8  # the track stream starts 28 bytes further on
    track = b"\xEE" * 28 + stream_items(prefixed)
    pit_offset = track_offset + len(track)
    body = b"\x55" * track_offset + track + pit_items()
    header = bytearray(32)
    struct.pack_into("<I", header, 8, len(body))
    struct.pack_into("<I", header, 16, track_offset)
    struct.pack_into("<I", header, 24, pit_offset)
    data = bytes(header) + body + b"\x00\x00\x00\x00"
    return (b"\x00" * 4096 + data) if prefixed else data


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {"small.kxt": small_kxt(), "plain.dat": dat(False), "prefixed.dat": dat(True)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    track_turns = [0.0] * 30 + [BEND] * 20 + [0.0] * 30
    track, pit = speed_profile(track_turns, [0.0] * 12, 50)
    with open(os.path.join(folder, "small.speeds"), "w") as out:
        out.write(" ".join(map(str, track)) + "\n" + " ".join(map(str, pit)) + "\n")


if __name__ == "__main__":
    main()
