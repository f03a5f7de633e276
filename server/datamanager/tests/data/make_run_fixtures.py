#!/usr/bin/env python3
"""Writes the fixtures of the stored runs and merges, byte by byte from the record layouts.

Each version of the run file and of the merge file gets a small file, together with the bytes the
current program must make of it ("*.expected"), worked out by hand from the layout tables. The
tests read the committed output; run this again only to change a fixture:
    python3 make_run_fixtures.py
"""
from make_fixtures import f64, i64, text, u8, u16, u32, version, write
from make_record_fixtures import (CURRENT, competitors_from_22, competitors_pre20, competitors_pre22,
                                  container_current, fit, i32, strings)

NONE = 0x7FFFFFFFFFFFFFFF
NO_ID = 0xFFFFFFFF
# The event id offset for old files that the tests' data manager gives.
OLD_EVENT_OFFSET = 100


def params(values):
    """A parameter block: the map is ordered by name, byte by byte."""
    items = sorted(values.items(), key=lambda kv: kv[0].encode('cp1252'))
    return i32(len(items)) + b''.join(text(k) + text(v) for k, v in items)


def announcements(records):
    ordered = sorted(records, key=lambda a: a[0])
    return i32(len(ordered)) + b''.join(u32(i) + u32(t) + u8(p) + text(s) for i, t, p, s in ordered)


def range20(begin, end, created):
    return u32(begin) + u32(end) + u32(created) + u32(0) + u32(0)


# ---- runs --------------------------------------------------------------------------------------

def run(**fields):
    r = dict(id=0x40000000, created=0, flags=0x0030, event=NO_ID, name='New Run', date=0, laps=0xFFFF, race=NONE,
             min_lap=NONE, type=0, preamble='', upload=NO_ID, last=0, fields=fit([]), params={}, ranges=[],
             announcements=[], competitors=[])
    r.update(fields)
    return r


def run_current(r, competitors_bytes=None):
    out = (u32(r['id']) + u32(r['created']) + u16(r['flags']) + u32(r['event']) + text(r['name']) + u32(r['date']) +
           u16(r['laps']) + i64(r['race']) + i64(r['min_lap']) + u8(r['type']) + text(r['preamble']) +
           u32(r['upload']) + u32(r['last']) + strings(r['fields']) + params(r['params']) + u32(len(r['ranges'])) +
           b''.join(range20(*x) for x in r['ranges']) + announcements(r['announcements']))
    return out + (competitors_bytes if competitors_bytes is not None else container_current(r['competitors']))


def runs_file(runs):
    return u32(CURRENT) + u32(len(runs)) + b''.join(run_current(r) for r in runs)


def run_pre20(ver, rid, created, finished, event, name, date, laps, race, min_lap, count_first, count_yellow, state,
              old_type, preamble, replacement, option, values, ranges, anns, competitors_bytes):
    out = (u32(rid) + u32(created) + u8(finished) + u32(event) + text(name) + u32(date) + u16(laps) + u32(race) +
           u32(min_lap))
    if ver < version(1, 5, 0):
        out += u8(count_first) + u8(count_yellow) + u8(state) + u8(old_type)
    out += u8(0xEE) + text(preamble)
    if ver >= version(1, 5, 0):
        out += u8(state) + u8(old_type) + text(replacement) + u32(option)
    out += strings(values) + u32(len(ranges))
    for begin, end, stamp in ranges:
        out += u32(begin) + u32(end) + u32(stamp) + u32(0xDDDDDDDD)
    return out + announcements(anns) + competitors_bytes


ANNOUNCEMENTS = [(4, 1700000100, 2, 'Yellow flag in turn 3'), (1, 1700000000, 1, 'Welcome')]


def runs_140():
    ver = version(1, 4, 0)
    comp_bytes, comp_expected = competitors_pre20()
    data = u32(ver) + u32(2)
    # Finished, counts the first passing but not during yellow, old type 4: a race started on green;
    # two hours in units of 100 us do not fit in 32 bits once multiplied.
    data += run_pre20(ver, 3, 1000, 1, 2, 'Heat 1', 1234567, 10, 72000000, 0, 1, 0, 2, 4, 'Pre', '', 0,
                      ['a'], [(0, 99, 500), (150, NO_ID, 600)], ANNOUNCEMENTS, comp_bytes)
    # Not finished, running (state 1), old type 7 leaves practice; no event stays none.
    data += run_pre20(ver, 7, 2000, 0, NO_ID, 'Practice', 0, 0xFFFF, NO_ID, NO_ID, 0, 1, 1, 7, '', '', 0,
                      ['1', '2', '3', '4'], [], [], i32(0))
    expected = [
        run(id=0x40000003, created=1000, flags=0x002C, event=0x80000003, name='Heat 1', date=1234567, laps=10,
            race=7200000000, min_lap=0, type=2, preamble='Pre', fields=fit(['a']),
            ranges=[(0, 99, 500), (150, NO_ID, 600)], announcements=ANNOUNCEMENTS, competitors=comp_expected),
        run(id=0x40000007, created=2000, flags=0x0036, event=NO_ID, name='Practice', race=NO_ID * 100,
            min_lap=NO_ID * 100, fields=fit(['1', '2', '3', '4'])),
    ]
    return data, runs_file(expected)


def runs_150():
    ver = version(1, 5, 0)
    comp_bytes, comp_expected = competitors_pre20()
    data = u32(ver) + u32(2)
    # Option bit 0 sets count first passing, count during yellow and staggered start; old type 2.
    data += run_pre20(ver, 1, 10, 0, 4, 'Q1', 99, 5, 6000000, 450000, 0, 0, 0, 2, 'old text', 'new text', 0xFFFFFFF1,
                      ['x', 'y', 'z', 'w'], [(10, 20, 30)], [], comp_bytes)
    # Option bit 0 clear clears the three; state 1 and old type 3.
    data += run_pre20(ver, 2, 11, 1, NO_ID, 'Final', 0, 0xFFFF, 0, 0, 0, 0, 1, 3, '', 'replaced', 0x0E,
                      [], [], ANNOUNCEMENTS[:1], i32(0))
    expected = [
        run(id=0x40000001, created=10, flags=0x0078, event=(4 + OLD_EVENT_OFFSET + 1) | 0x80000000, name='Q1',
            date=99, laps=5, race=600000000, min_lap=45000000, type=1, preamble='new text',
            fields=fit(['x', 'y', 'z', 'w']), ranges=[(10, 20, 30)], competitors=comp_expected),
        run(id=0x40000002, created=11, flags=0x0026, event=NO_ID, name='Final', race=0, min_lap=0, type=2,
            preamble='replaced', announcements=ANNOUNCEMENTS[:1]),
    ]
    return data, runs_file(expected)


def penalty(competitor, kind, value, value_64, note=''):
    return u32(0x1111) + u32(competitor) + u32(0x2222) + u8(kind) + (i64(value) if value_64 else u32(value)) + text(note)


def run_2x(value_64, rid, created, flags, event, name, date, laps, race, min_lap, run_type, preamble, req_kind,
           req_value, last, values, ranges, anns, penalties, competitors_bytes):
    wide = i64 if value_64 else u32
    out = (u32(rid) + u32(created) + u16(flags) + u32(event) + text(name) + u32(date) + u16(laps) + wide(race) +
           wide(min_lap) + u8(run_type) + text(preamble) + u8(req_kind) + wide(req_value) + u32(last))
    out += strings(values) + u32(len(ranges)) + b''.join(range20(*x) for x in ranges) + announcements(anns)
    return out + u32(len(penalties)) + b''.join(penalties) + competitors_bytes


def with_corrections(competitors, corrections):
    out = []
    for c in competitors:
        c = dict(c)
        c.update(corrections.get(c['id'], {}))
        out.append(c)
    return out


def runs_200():
    comp_bytes, comp_expected = competitors_pre22(True)
    penalties = [penalty(65539, 0, 250, False, 'first'), penalty(65539, 0, 300, False, 'second wins'),
                 penalty(65539, 1, 2, False), penalty(7, 2, 10, False), penalty(7, 5, 99, False, 'unknown kind'),
                 penalty(99, 0, 1, False, 'nobody')]
    data = u32(version(2, 0, 0)) + u32(3)
    data += run_2x(False, 2, 5, 0x0024, 0, 'Race 1', 1600000000, 20, 72000000, 0, 2, 'Good luck', 1, 3, 77,
                   ['v1', 'v2', 'v3'], [(5, 9, 1600000001)], ANNOUNCEMENTS, penalties, comp_bytes)
    data += run_2x(False, 3, 6, 0x0000, NO_ID, 'Open', 0, 0xFFFF, NO_ID, NO_ID, 0, '', 2, NO_ID, 0, [], [], [], [],
                   i32(0))
    data += run_2x(False, 4, 7, 0x0040, 9, 'Kinds', 0, 3, 0, 450000, 1, '', 7, 5, 0, [], [], [], [], i32(0))
    expected = [
        run(id=0x40000002, created=5, flags=0x0034, event=0x80000001, name='Race 1', date=1600000000, laps=20,
            race=7200000000, min_lap=NONE, type=2, preamble='Good luck', last=77, params={'LeaderLaps': '3'},
            fields=['v1', 'v2', 'v3'], ranges=[(5, 9, 1600000001)], announcements=ANNOUNCEMENTS,
            competitors=with_corrections(comp_expected, {65539: dict(ttc=30000, laps=2), 7: dict(ltc=1000)})),
        run(id=0x40000003, created=6, flags=0x0010, event=NO_ID, name='Open', race=NONE, min_lap=NONE),
        run(id=0x40000004, created=7, flags=0x0050, event=0x8000000A, name='Kinds', laps=3, race=0,
            min_lap=45000000, type=1),
    ]
    return data, runs_file(expected)


def runs_21_392():
    comp_bytes, comp_expected = competitors_pre22(False)
    penalties = [penalty(65539, 0, -2500000, True), penalty(65539, 1, 0x100000003, True),
                 penalty(0, 2, 125000, True)]
    data = u32(version(2, 1, 392)) + u32(2)
    data += run_2x(True, 8, 50, 0x0006, 1, 'Long race', 1650000000, 0xFFFF, 5400000000, NONE, 2, 'p', 0,
                   12345678901, 3, ['only'], [(100, 149, 1650000002), (150, NO_ID, 1650000003)], [], penalties,
                   comp_bytes)
    data += run_2x(True, 9, 51, 0x0000, 1, 'No requirement', 0, 0xFFFF, 0, 0, 0, '', 2, NONE, 0, [], [], [], [],
                   i32(0))
    expected = [
        run(id=0x40000008, created=50, flags=0x0016, event=0x80000002, name='Long race', date=1650000000,
            race=5400000000, min_lap=NONE, type=2, preamble='p', last=3, params={'BestLaptime': '12345678901'},
            fields=fit(['only']), ranges=[(100, 149, 1650000002), (150, NO_ID, 1650000003)],
            competitors=with_corrections(comp_expected, {65539: dict(ttc=-2500000, laps=3), 0: dict(ltc=125000)})),
        run(id=0x40000009, created=51, flags=0x0010, event=0x80000002, name='No requirement', race=0, min_lap=0),
    ]
    return data, runs_file(expected)


def runs_250():
    # A 2.2 record has a layout no reader knows; the file is refused whole.
    return u32(version(2, 5, 0)) + u32(1) + b'\x00' * 120


def runs_300():
    comp_bytes, comp_expected = competitors_from_22(False, 'pre31')
    a = run(id=5, created=1690000000, flags=0x0006, event=3, name='Sprint', date=1690000500, laps=12,
            race=900000000, min_lap=30000000, type=2, preamble='Sprint race', upload=1690009999, last=4,
            fields=['r1', 'r2', 'r3'], params={'XML': '<grid source="1"/>', 'Grid': '1'},
            ranges=[(0, 41, 1690000600), (42, NO_ID, 1690000700)], announcements=ANNOUNCEMENTS)
    b = run(id=0x40000006, event=NO_ID, name='Spare', fields=['only one'])
    data = u32(version(3, 0, 0)) + u32(2) + run_current(a, comp_bytes) + run_current(b, i32(0))
    expected = [dict(a, id=0x40000005, flags=0x0016, event=0x80000003, competitors=comp_expected),
                dict(b, fields=fit(['only one']))]
    return data, runs_file(expected)


def runs_current():
    comp_bytes, comp_expected = competitors_from_22(True, 'current')
    a = run(id=0x40000001, created=1700000000, flags=0x0030, event=0x80000001, name='Now', date=1700000001,
            laps=30, race=1800000000, min_lap=NONE, type=2, preamble='', upload=NO_ID, last=0,
            fields=['a', 'b', 'c'], params={'LeaderLaps': '2'}, ranges=[(7, 8, 1700000002)],
            announcements=ANNOUNCEMENTS)
    data = u32(CURRENT) + u32(1) + run_current(a, comp_bytes)
    return data, runs_file([dict(a, competitors=comp_expected)])


def run_fixtures():
    for name, (data, expected) in [('Runs_140.data', runs_140()), ('Runs_150.data', runs_150()),
                                   ('Runs_200.data', runs_200()), ('Runs_21_392.data', runs_21_392()),
                                   ('Runs_300.data', runs_300()), ('Runs_31_563.data', runs_current())]:
        write(name, data)
        write(name.replace('.data', '.expected'), expected)
    write('Runs_250.data', runs_250())


# ---- merges ------------------------------------------------------------------------------------

def cell(**fields):
    c = dict(source=NO_ID, position=0xFFFF, best=NONE, best_count=0, best_value=0.0, second=NONE, second_count=0,
             second_value=0.0, laps=0, total=NONE, source_points=0.0, car='', driver_reg='', number='', first='',
             last='', cls='', points=0.0, comment='', transponders=[], values=[])
    c.update(fields)
    return c


def cell_bytes(c, with_position=True):
    out = u32(c['source'])
    if with_position:
        out += u16(c['position'])
    out += (i64(c['best']) + i32(c['best_count']) + f64(c['best_value']) + i64(c['second']) +
            i32(c['second_count']) + f64(c['second_value']) + i32(c['laps']) + i64(c['total']) +
            f64(c['source_points']) + text(c['car']) + text(c['driver_reg']) + text(c['number']) + text(c['first']) +
            text(c['last']) + text(c['cls']) + f64(c['points']) + text(c['comment']) + u32(len(c['transponders'])) +
            b''.join(u32(t) for t in c['transponders']) + u32(len(c['values'])) +
            b''.join(text(v) for v in c['values']))
    return out


def row(**fields):
    r = dict(id=NO_ID, position=0xFFFF, included=1, difference=NONE, gap=NONE, main=cell(), cells=[])
    r.update(fields)
    return r


def row_bytes(r, with_difference=True, cell_position=True):
    out = u32(r['id']) + u16(r['position']) + u8(r['included'])
    if with_difference:
        out += i64(r['difference']) + i64(r['gap'])
    out += cell_bytes(r['main'], cell_position) + u32(len(r['cells']))
    return out + b''.join(cell_bytes(c, cell_position) for c in r['cells'])


def merge(**fields):
    m = dict(id=NO_ID, created=0, flags=0, event=NO_ID, name='', option=0, sources=[], params={}, rows=[],
             announcements=[])
    m.update(fields)
    return m


def merge_bytes(m, ver):
    out = (u32(m['id']) + u32(m['created']) + u8(m['flags']) + u32(m['event']) + text(m['name']) + u8(m['option']) +
           u32(len(m['sources'])) + b''.join(u32(s) for s in m['sources']) + params(m['params']))
    out += i32(len(m['rows'])) + b''.join(row_bytes(r, ver >= version(3, 1, 459), ver >= version(3, 1, 454))
                                          for r in m['rows'])
    if ver > version(3, 0, 402):
        out += announcements(m['announcements'])
    return out


def merges_file(ver, merges):
    return u32(ver) + u32(len(merges)) + b''.join(merge_bytes(m, ver) for m in merges)


def merge_rows():
    """Rows 7 and 3 (stored out of order), with what every version holds of them."""
    alice = cell(source=0x40000001, position=2, best=61234000, best_count=4, best_value=101.5, second=61500000,
                 second_count=6, second_value=99.25, laps=12, total=745000000, source_points=18.0, car='C-1',
                 driver_reg='D-1', number='7', first='Alice', last='Ash', cls='Senior', points=40.5, comment='ok',
                 transponders=[1234, 0xE0000005], values=['Club A', '', 'Make'])
    alice_main = dict(alice, source=NO_ID, position=1, source_points=43.0)
    bob = cell(source=0x20000002, position=5, laps=11, total=700000000, source_points=12.0, car='C-2', number='12',
               first='Bob', last='Berg', values=['', 'Sponsor', ''])
    rows = [row(id=7, position=2, included=0, difference=1500000, gap=1500000, main=dict(bob, source=NO_ID),
                cells=[bob]),
            row(id=3, position=1, included=1, difference=0, gap=NONE, main=alice_main,
                cells=[alice, dict(alice, source=0x40000002, position=1)])]
    return rows


def merges_of(ver):
    rows = merge_rows()
    a = merge(id=5, created=1700000000, flags=0x06, event=2, name='Overall', option=3,
              sources=[0x40000001, 0x40000002, 0x20000002], params={'XML': '<merge kind="points"/>', 'Top': '10'},
              rows=rows, announcements=[(2, 1700000200, 3, 'Results provisional')])
    b = merge(id=0x20000009, created=1700000300, flags=0x00, event=NO_ID, name='Empty', option=0)
    data = merges_file(ver, [a, b])
    # What an older version lacks keeps the value of a new record.
    expected_rows = []
    for r in sorted(rows, key=lambda r: r['id']):
        r = dict(r)
        if ver < version(3, 1, 459):
            r.update(difference=NONE, gap=NONE)
        if ver < version(3, 1, 454):
            r['main'] = dict(r['main'], position=0xFFFF)
            r['cells'] = [dict(c, position=0xFFFF) for c in r['cells']]
        expected_rows.append(r)
    ea = dict(a, id=0x20000005, event=0x80000002, rows=expected_rows)
    if ver <= version(3, 0, 402):
        ea['announcements'] = []
    return data, merges_file(CURRENT, [ea, b])


def merge_fixtures():
    for tag, ver in [('30402', version(3, 0, 402)), ('30403', version(3, 0, 403)), ('31_455', version(3, 1, 455)),
                     ('31_459', version(3, 1, 459))]:
        data, expected = merges_of(ver)
        write('Merges_%s.data' % tag, data)
        write('Merges_%s.expected' % tag, expected)


def main():
    run_fixtures()
    merge_fixtures()


if __name__ == '__main__':
    main()
