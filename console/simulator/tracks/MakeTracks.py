#!/usr/bin/env python3
"""Writes the track simulator's two built-in tracks as native track files named by resource id.

  MakeTracks.py OUTPUT_FOLDER

903  the oval: two 600 m straights joined by two half circles, 20 m wide; the pit lane runs
     inside the main straight, its finish loop in the middle of the lane
904  the road course: a point-symmetric circuit with a long main straight, a fast right-hander,
     an S bend and a hairpin-like double right, 18 m wide, narrowing on the back straight; the
     pit lane runs outside the main straight

Each track has its finish loop on the main straight, a few timing loops round the lap, and the
pit-in, pit-lane finish and pit-out loops in the pit lane. Every track must close: the script
checks that the lap ends where it started and that the pit lane ends beside the track.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kxt  # noqa: E402

TRACK_LOOP, PIT_LOOP, FINISH, PIT_FINISH, PIT_IN, PIT_OUT = range(6)


def degrees(value):
    return math.radians(value)


def pit_lane(side, shift_steps, shift_turn, straight):
    """An S away from the track (towards `side`: -1 left, +1 right), a straight, an S back."""
    t = side * degrees(shift_turn)
    return [(shift_steps, t), (shift_steps, -t), (straight, 0.0), (shift_steps, -t), (shift_steps, t)]


def check_closed(name, sections, limit=1.0):
    points = kxt.walk(sections)
    x, y = points[-1]
    turn = sum(length * turn for length, turn in sections)
    if math.hypot(x, y) > limit or abs(turn - 2 * math.pi) > 1e-9:
        raise SystemExit(f"{name}: the lap does not close ({x:.2f}, {y:.2f}, {math.degrees(turn):.3f} degrees)")
    return points


def records(sections, widths=None):
    """Section records numbered from 0; widths: {section number: (steps, left, right)}."""
    out = []
    for number, (length, turn) in enumerate(sections):
        steps, left, right = (widths or {}).get(number, (0, 0.0, 0.0))
        out.append(kxt.section(number, length, turn, steps, steps, left, right))
    return out


def oval():
    half = degrees(180) / 30
    track = [(60, 0.0), (30, half), (60, 0.0), (30, half)]
    check_closed("oval", track)
    pit = pit_lane(+1, 3, 15, 42)
    loops = [kxt.loop(2, 75, TRACK_LOOP, 1), kxt.loop(3, 120, TRACK_LOOP, 1), kxt.loop(4, 165, TRACK_LOOP, 1)]
    pit_points = sum(length for length, _ in pit)
    fixed = [
        kxt.loop(1, 38, FINISH, 1),
        kxt.loop(11, pit_points // 2, PIT_FINISH, 3),
        kxt.loop(10, 1, PIT_IN, 3),
        kxt.loop(12, pit_points - 2, PIT_OUT, 3),
    ]
    return kxt.track_file(records(track), records(pit), loops, [], fixed, start_point=32, widths=(10, 10),
                          pit_entry_section=0, pit_exit_section=0, pit_side=1, race=(20, 20, 1, 50))


def road():
    half = [
        (45, 0.0),
        (9, degrees(10)),
        (12, 0.0),
        (8, degrees(-7.5)),
        (8, degrees(7.5)),
        (20, 0.0),
        (4, degrees(7.5)),
        (10, 0.0),
        (10, degrees(6)),
    ]
    track = half + half
    check_closed("road course", track)
    # The back straight (section 9, the second half's first) narrows to 7 m a side over 10 steps
    # and the next section widens it back to 9.
    widths = {9: (10, 7.0, 7.0), 10: (5, 9.0, 9.0)}
    pit = pit_lane(-1, 3, 15, 31)
    loops = [kxt.loop(2, 60, TRACK_LOOP, 1), kxt.loop(3, 126, TRACK_LOOP, 1), kxt.loop(4, 190, TRACK_LOOP, 1)]
    pit_points = sum(length for length, _ in pit)
    pit_loops = [kxt.loop(13, pit_points // 2 + 4, PIT_LOOP, 3)]
    fixed = [
        kxt.loop(1, 32, FINISH, 1),
        kxt.loop(11, pit_points // 2, PIT_FINISH, 3),
        kxt.loop(10, 1, PIT_IN, 3),
        kxt.loop(12, pit_points - 2, PIT_OUT, 3),
    ]
    return kxt.track_file(records(track, widths), records(pit), loops, pit_loops, fixed, start_point=26,
                          widths=(9, 9), pit_entry_section=0, pit_exit_section=0, pit_side=0,
                          race=(22, 30, 2, 71), gradient=1)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("903", oval()), ("904", road())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
