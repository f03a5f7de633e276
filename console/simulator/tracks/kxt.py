"""Writes the track simulator's native track files (".kxt"), byte for byte as the loader reads
them: little-endian, a 37-byte record per section and a 48-byte record per loop.

Used by MakeTracks.py (the built-in tracks) and by the loader's tests (their fixtures).
"""
import math
import struct

SECTION = struct.Struct("<iBdiidd")
LOOP = struct.Struct("<iiiiiiddii")
assert SECTION.size == 37 and LOOP.size == 48


def section(number, length, turn=0.0, left_steps=0, right_steps=0, left_width=0.0, right_width=0.0):
    return SECTION.pack(number, length, turn, left_steps, right_steps, left_width, right_width)


def loop(loop_id, point, kind, channel, stored_id=-1, flipped=0, fixed_id=-1, active=1):
    return LOOP.pack(stored_id, loop_id, point, kind, flipped, fixed_id, 0.0, 0.0, channel, active)


def track_file(track, pit, track_loops, pit_loops, fixed, start_point, widths, pit_entry_section,
               pit_exit_section, pit_side, race, gradient=0, pit_end_point=-1, pit_entry_point=0,
               first_ids=(0, 0)):
    """track, pit: lists of section records; track_loops, pit_loops: lists of loop records;
    fixed: the finish, pit-lane finish, pit-in and pit-out loop records; widths: (left, right);
    race: (competitors, retire percentage, pit stops, laps)."""
    out = struct.pack("<i", 0)
    out += struct.pack("<i", len(track)) + b"".join(track)
    out += struct.pack("<i", len(pit)) + b"".join(pit)
    out += struct.pack("<i", len(track_loops)) + b"".join(track_loops)
    out += struct.pack("<i", len(pit_loops)) + b"".join(pit_loops)
    assert len(fixed) == 4
    out += b"".join(fixed)
    out += struct.pack("<iii", start_point, pit_end_point, pit_entry_point)
    out += struct.pack("<dd", float(widths[0]), float(widths[1]))
    out += struct.pack("<iii", pit_entry_section, pit_exit_section, pit_side)
    out += struct.pack("<ii", *first_ids)
    out += struct.pack("<iiii", 0, 0, 0, 0)
    out += struct.pack("<iiiii", race[0], race[1], race[2], race[3], gradient)
    out += struct.pack("<i", 0)
    return out


def walk(sections, heading=0.0):
    """The centre line of (length, turn per step) sections from (0, 0): a list of (x, y) in
    metres, one per step, turning as the simulator does (positive turns clockwise on screen)."""
    x = y = 0.0
    points = []
    for length, turn in sections:
        for _ in range(length):
            heading += turn
            x += 10 * math.cos(heading)
            y += 10 * math.sin(heading)
            points.append((x, y))
    return points
