#!/usr/bin/env python3
"""Writes the data-file fixtures of the data-manager tests, byte by byte from the record layouts.

Every version of the passing file and of the track file gets a small file here, together with
the bytes the current program must make of it ("*.expected"). The tests read the committed
output; run this again only to change a fixture:  python3 make_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def version(major, minor, build):
    return (major << 24) | (minor << 16) | build


def u8(v):
    return struct.pack('<B', v)


def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v)


def i64(v):
    return struct.pack('<q', v)


def f64(v):
    return struct.pack('<d', v)


def text(s):
    b = s.encode('cp1252')
    return u32(len(b)) + b


def texts(values):
    return u32(len(values)) + b''.join(text(v) for v in values)


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


# ---- passings ----------------------------------------------------------------------------------

CURRENT = version(3, 0, 2)
DAY_US = 86400 * 1000000


def passing(**fields):
    p = dict(id=0, kind=0, number=0, decoder=0, transponder=0, clock=0, utc=0, offset=0, hits=0,
             strength=0, bits=0, noise=0)
    p.update(fields)
    return p


def record_302(p):
    # id, kind, decoder passing number, decoder id, transponder, decoder-clock time, UTC time,
    # timebase offset, hits, strength, passing bits, noise: 47 bytes.
    return (u32(p['id']) + u8(p['kind']) + u32(p['number']) + u32(p['decoder']) + u32(p['transponder']) +
            i64(p['clock']) + i64(p['utc']) + i64(p['offset']) + u16(p['hits']) + u16(p['strength']) +
            u8(p['bits']) + u8(p['noise']))


def old_time(day, tod):
    return day // 86400 * DAY_US + tod * 100


FLAG_STATE = {1: 0x01, 2: 0x02, 3: 0x04, 4: 0x10, 5: 0x08, 6: 0x20, 8: 0x00}
STATUS_KIND = [(0x02, 0x01), (0x04, 0x04), (0x08, 0x08), (0x10, 0x0C), (0x20, 0x02)]
OLD_BITS = {0: 0x00, 1: 0x01, 2: 0x02, 3: 0x04, 4: 0x08, 8: 0x10, 12: 0x18}


def passings_pre20():
    # id 4, day value 4, decoder id 1, transponder 4, time of day 4, hits 2, strength 2,
    # passing bits 1, ignored 1, old flag code 1, old status bits 1: 25 bytes. No header.
    rows = [
        # flag code, status, passing bits
        (0, 0x00, 0x06), (1, 0x10, 0x3F), (2, 0x02, 0x3F), (3, 0x04, 0x3F), (4, 0x08, 0x3F),
        (5, 0x10, 0x3F), (6, 0x20, 0x3F), (7, 0x22, 0x3F), (8, 0x3E, 0x3F), (9, 0x00, 0x15),
    ]
    data, expected = b'', []
    for i, (code, status, bits) in enumerate(rows):
        day = 86400 * (12000 + i) + 5000
        tod = 10000 if i == 0 else 863999999 - i
        transponder = [0xE0001234, 0xFFFFFFFF][i] if i < 2 else 4000 + i
        data += (u32(i) + u32(day) + u8(3 + i) + u32(transponder) + u32(tod) + u16(10 + i) + u16(100 + i) +
                 u8(bits) + u8(0x77) + u8(code) + u8(status))
        kind = 0
        if code != 0:
            kind = 0x10
            bits = FLAG_STATE.get(code, bits)
        for bit, add in STATUS_KIND:
            if status & bit:
                kind |= add
        expected.append(passing(id=i, kind=kind, decoder=3 + i, transponder=transponder,
                                clock=old_time(day, tod), hits=10 + i, strength=100 + i, bits=bits))
    return data + b'\x11' * 10, expected  # a record cut off at its end


def passings_20():
    # id 4, day value 4, kind 1, decoder id 1, transponder 4, time of day 4, hits 2, strength 2,
    # old passing bits 1: 23 bytes.
    old_bits = [0, 1, 2, 3, 4, 5, 8, 12, 13, 255]
    kinds = [0x00, 0x01, 0x02, 0x04, 0x08, 0x0C, 0x10, 0x13, 0x00, 0x00]
    data, expected = u32(version(2, 0, 0)), []
    for i, (old, kind) in enumerate(zip(old_bits, kinds)):
        day = 86400 * 14000 + 86399
        tod = 123456 + i
        data += (u32(100 + i) + u32(day) + u8(kind) + u8(200 + i) + u32(7000 + i) + u32(tod) + u16(i) +
                 u16(2 * i) + u8(old))
        expected.append(passing(id=100 + i, kind=kind, decoder=200 + i, transponder=7000 + i,
                                clock=old_time(day, tod), hits=i, strength=2 * i, bits=OLD_BITS.get(old, old)))
    return data, expected


def passings_21():
    # id 4, kind 1, decoder id 1, transponder 4, decoder-clock time 8, hits 2, strength 2,
    # passing bits 1: 23 bytes.
    rows = [(0, 0x00, 5, 0x20000010, 1700000000123456, 40, 130, 0x02),
            (1, 0x0C, 9, 0xFFFFFFFF, 1700000001000000, 0, 0, 0x06),
            (2, 0x11, 255, 123, -5, 65535, 65535, 0xFF)]
    data, expected = u32(version(2, 1, 0)), []
    for (pid, kind, dec, tx, clock, hits, strength, bits) in rows:
        data += u32(pid) + u8(kind) + u8(dec) + u32(tx) + i64(clock) + u16(hits) + u16(strength) + u8(bits)
        expected.append(passing(id=pid, kind=kind, decoder=dec, transponder=tx, clock=clock, hits=hits,
                                strength=strength, bits=bits))
    return data + b'\x22' * 10, expected


def passings_300():
    # id 4, kind 1, decoder id 4, transponder 4, decoder-clock time 8, timebase offset 8, hits 2,
    # strength 2, passing bits 1, noise 1: 35 bytes.
    rows = [(0, 0x00, 0x05123456, 1001, 1700000000000000, 3600000000, 50, 120, 0x04, 20),
            (1, 0x10, 0x05123456, 0xFFFFFFFF, 1700000002000000, -7200000000, 0, 0, 0x09, 0),
            (2, 0x03, 0xFFFFFFFF, 0x3FFFFFFF, 0, -1, 65535, 1, 0xFF, 255)]
    data, expected = u32(version(3, 0, 0)), []
    for (pid, kind, dec, tx, clock, offset, hits, strength, bits, noise) in rows:
        data += (u32(pid) + u8(kind) + u32(dec) + u32(tx) + i64(clock) + i64(offset) + u16(hits) + u16(strength) +
                 u8(bits) + u8(noise))
        expected.append(passing(id=pid, kind=kind, decoder=dec, transponder=tx, clock=clock, offset=offset,
                                hits=hits, strength=strength, bits=bits, noise=noise))
    return data, expected


def passings_301():
    # As 3.0.0 with the decoder passing number (4) after the kind byte: 39 bytes.
    data, expected = u32(version(3, 0, 1)), []
    for i in range(10):
        p = passing(id=i, kind=[0x00, 0x04, 0x0C, 0x10, 0x01][i % 5], number=50000 + i, decoder=0x01000000 + i,
                    transponder=0xA0000000 + 100 * i, clock=1700000000000000 + 31234567 * i,
                    offset=(-1) ** i * 1000000 * i, hits=3 * i, strength=90 + i, bits=i, noise=10 + i)
        data += (u32(p['id']) + u8(p['kind']) + u32(p['number']) + u32(p['decoder']) + u32(p['transponder']) +
                 i64(p['clock']) + i64(p['offset']) + u16(p['hits']) + u16(p['strength']) + u8(p['bits']) +
                 u8(p['noise']))
        expected.append(p)
    return data, expected


def passings_302():
    rows = [passing(id=0, kind=0x00, number=1, decoder=0x02ABCDEF, transponder=0xE0000001, clock=1700000000000001,
                    utc=1699996400000001, offset=3600000000, hits=7, strength=140, bits=0x05, noise=30),
            passing(id=1, kind=0x10, number=0, decoder=0, transponder=0xFFFFFFFF, clock=1700000005000000,
                    bits=0x2A, noise=0),
            passing(id=2, kind=0x0E, number=0xFFFFFFFF, decoder=0xFFFFFFFF, transponder=0, clock=-1, utc=-2,
                    offset=-3, hits=65535, strength=65535, bits=0xFF, noise=0xFE)]
    data = u32(CURRENT) + b''.join(record_302(p) for p in rows)
    return data + b'\x33' * 20, rows


def current_file(rows):
    return u32(CURRENT) + b''.join(record_302(p) for p in rows)


# ---- tracks ------------------------------------------------------------------------------------

def track_current(t, timelines, sections, records, reserved=(0, 0)):
    out = (u32(t['id']) + u32(t['stamp']) + u8(t['flags']) + text(t['name']) + text(t['venue']) + f64(t['length']) +
           f64(t['extra_real']) + u32(t['separation']) + u32(t['timeout']) + u16(reserved[0]) + u16(reserved[1]) +
           u8(t['decimals']) + u32(t['extra']) + texts(t['fields']))
    out += u32(len(timelines)) + b''.join(timelines)
    out += u32(len(sections)) + b''.join(sections)
    out += u32(len(records)) + b''.join(records)
    return out


def timeline(tid, flags, name, decoder, loop, order, extra, old=False):
    dec = u8(decoder) if old else u32(decoder)
    return u8(tid) + u8(flags) + text(name) + dec + u8(loop) + u8(order) + f64(extra)


def section(sid, flags, name, desc, length, start, end, order):
    return u8(sid) + u8(flags) + text(name) + text(desc) + f64(length) + u8(start) + u8(end) + u8(order)


def track_record(rid, extra, cls, lap, date, comment):
    return u32(rid) + u8(extra) + text(cls) + i64(lap) + i64(date) + text(comment)


NONE = 0x7FFFFFFFFFFFFFFF


def tracks_pre20():
    def old_section(old_id, sd, sl, ed, el, name, desc, length, sf, flag, drop):
        return (u32(old_id) + u8(sd) + u8(sl) + u8(ed) + u8(el) + text(name) + text(desc) + f64(length) + u8(sf) +
                u8(flag) + u8(0x55) + u8(drop))

    def entry(dec, flags, name):
        return u32(0xAAAA) + u8(dec) + u8(flags) + text(name)

    def pairs(values):
        return u32(len(values)) + b''.join(u8(d) + u8(l) for d, l in values)

    sections = [old_section(10, 1, 1, 1, 1, 'Lap', '', 1.36, 1, 1, 0),
                old_section(11, 1, 1, 2, 1, 'S1', 'first', 0.5, 0, 0, 0),
                old_section(12, 2, 1, 3, 2, 'Gone', '', 0.1, 0, 1, 1),
                old_section(13, 2, 1, 3, 0, 'S2', 'second', 0.86, 0, 1, 0)]
    record = (u32(7) + u32(1000000) + u8(1) + text('Genk') + text('Home of Champions') + f64(1.36) + u32(40000) +
              u32(2500) + u8(3) + texts(['Km']) + u32(len(sections)) + b''.join(sections) +
              u32(3) + entry(1, 0x02, 'Finish') + entry(2, 0x00, 'Split') + entry(9, 0x02, 'Nowhere') +
              pairs([(1, 1), (2, 1)]) + pairs([(3, 0), (2, 1)]) + u8(3) + u8(0))
    data = u32(version(1, 5, 0)) + u32(1) + record
    # What the current program makes of it, worked out by hand from the old records.
    t = dict(id=7, stamp=1000000, flags=0x01, name='Genk', venue='Home of Champions', length=1.36, extra_real=0.0,
             separation=25, timeout=400, decimals=3, extra=0, fields=['Km', ''])
    expected = u32(version(3, 0, 0)) + u32(1) + track_current(
        t,
        [timeline(0, 0x03, 'Finish', 1, 1, 0, 0.0),
         timeline(1, 0x04, 'Split', 2, 1, 1, 0.0),
         timeline(2, 0x25, '', 3, 0, 0, 0.0)],
        [section(0, 0x00, 'S1', 'first', 0.5, 0, 1, 0),
         section(1, 0x01, 'S2', 'second', 0.86, 1, 2, 0)],
        [])
    return data, expected


def tracks_250():
    t = dict(id=3, stamp=5, flags=0, name='Mariembourg', venue='', length=1.2, extra_real=2.5, separation=200,
             timeout=4000, decimals=2, extra=0xCAFEBABE, fields=['Miles', 'x', 'y'])
    timelines = [timeline(0, 0x03, 'SF', 5, 1, 0, 0.0, old=True), timeline(4, 0x05, 'Pit', 6, 0, 1, 1.5, old=True)]
    sections = [section(2, 0x01, 'Sector', 'desc', 0.6, 0, 4, 3)]
    records = [track_record(5, 7, 'Senior', 45123000, 1700000000000000, 'dry')]
    data = u32(version(2, 5, 0)) + u32(1) + track_current(t, timelines, sections, records, reserved=(0x1234, 0x5678))
    t.update(separation=20, timeout=400, fields=['Miles', 'x'])
    expected = u32(version(3, 0, 0)) + u32(1) + track_current(
        t, [timeline(0, 0x03, 'SF', 5, 1, 0, 0.0), timeline(4, 0x05, 'Pit', 6, 0, 1, 1.5)], sections, records)
    return data, expected


def tracks_300():
    a = dict(id=1, stamp=1700000000, flags=0, name='Circuit Zolder', venue='Heusden', length=4.011,
             extra_real=-1.25, separation=25, timeout=500, decimals=3, extra=7, fields=['Km', 'FIA 2'])
    a_bytes = track_current(
        a,
        [timeline(0, 0x03, 'Finish', 0x02000007, 0, 0, 0.5),
         timeline(1, 0x01, 'Split 1', 7, 4, 1, 0.0),
         timeline(3, 0x07, 'Pit in', 8, 1, 2, 0.0)],
        [section(0, 0x01, 'S1', '', 1.2, 0, 1, 0), section(2, 0x00, 'S2', 'back', 2.8, 1, 0, 1)],
        [track_record(0, 0, 'Senior', 95123000, 1690000000000000, 'dry'),
         track_record(4, 9, 'Junior', NONE, NONE, '')])
    b = dict(id=2, stamp=0, flags=0, name='Empty', venue='', length=0.0, extra_real=0.0, separation=20, timeout=0,
             decimals=3, extra=0, fields=['', ''])
    return u32(version(3, 0, 0)) + u32(2) + a_bytes + track_current(b, [], [], [])


def main():
    for name, (data, rows) in [('Passings_pre20.dat', passings_pre20()), ('Passings_20.dat', passings_20()),
                               ('Passings_21.dat', passings_21()), ('Passings_300.dat', passings_300()),
                               ('Passings_301.dat', passings_301())]:
        write(name, data)
        write(name.replace('.dat', '.expected'), current_file(rows))
    data, rows = passings_302()
    write('Passings_302.data', data)
    write('Passings_302.expected', current_file(rows))
    for name, (data, expected) in [('Tracks_pre20.data', tracks_pre20()), ('Tracks_250.data', tracks_250())]:
        write(name, data)
        write(name.replace('.data', '.expected'), expected)
    write('Tracks_300.data', tracks_300())


if __name__ == '__main__':
    main()
