#!/usr/bin/env python3
"""Writes the fixtures of the stored competitors, events, field definitions, championships,
transponder translations and the old competitor database, byte by byte from the record layouts.

Each older layout gets a small file, together with the bytes the current program must make of it
("*.expected"), worked out by hand from the layout tables. The tests read the committed output;
run this again only to change a fixture:  python3 make_record_fixtures.py
"""
from make_fixtures import HERE, f64, i64, text, u8, u16, u32, version, write  # noqa: F401
import struct

CURRENT = version(3, 1, 563)
FIELD_COUNT = 3  # the custom field lists the tests use have three fields


def i32(v):
    return struct.pack('<i', v)


def strings(values):
    return u32(len(values)) + b''.join(text(v) for v in values)


def fit(values):
    return (list(values) + [''] * FIELD_COUNT)[:FIELD_COUNT]


# ---- competitors -------------------------------------------------------------------------------

def competitor(**fields):
    """A competitor as the current program holds it; a new record is hidden and blank."""
    c = dict(id=0, car='', comment='', transponders=[], drivers={}, fields=[], flags=0x01, number='', cls='',
             start=0, status=0, driver_reg='', first='', last='', points=0.0, ttc=0, laps=0, ltc=0, pc=0.0,
             penalty=0, min_lap=0, offset_laps=0, offset_time=0)
    c.update(fields)
    return c


def competitor_current(c):
    out = u32(c['id']) + text(c['car']) + text(c['comment']) + i32(len(c['transponders']))
    for t in c['transponders']:
        out += u32(t) + text(c['drivers'].get(t, ''))
    out += strings(c['fields'])
    out += (u8(c['flags']) + text(c['number']) + text(c['cls']) + u16(c['start']) + u8(c['status']) +
            text(c['driver_reg']) + text(c['first']) + text(c['last']) + f64(c['points']) + i64(c['ttc']) +
            i32(c['laps']) + i64(c['ltc']) + f64(c['pc']) + i32(c['penalty']) + i64(c['min_lap']) +
            i32(c['offset_laps']) + i64(c['offset_time']))
    return out


def container_current(competitors):
    ordered = sorted(competitors, key=lambda c: c['id'])
    return i32(len(ordered)) + b''.join(competitor_current(c) for c in ordered)


def record_pre20(cid, hidden, r, transponders, names):
    return (u32(cid) + u8(hidden) + i32(-1) + i32(2) + i32(3) + u32(4) + u8(5) + u16(6) + text('unused') + u32(7) +
            u32(8) + u32(r) + i32(len(transponders)) + b''.join(u32(t) for t in transponders) + strings(names))


def competitors_pre20():
    data = i32(2)
    data += record_pre20(9, 1, 0xFFFFFFFF, [], ['', '', 'Gate$'])
    data += record_pre20(5, 0, 42, [1234, 0xE0000005],
                         ['7', 'Ann', 'Lee', 'Senior', 'Club A', 'Sponsor X', 'extra1', 'extra2'])
    expected = [
        competitor(id=9, car='C-1', driver_reg='D-1', last='ClassCompetitor', fields=fit([])),
        competitor(id=5, flags=0x00, car='C42', driver_reg='D42', transponders=[1234, 0xE0000005], number='7',
                   first='Ann', last='Lee', cls='Senior', fields=fit(['Club A', 'Sponsor X', 'extra1', 'extra2'])),
    ]
    return data, expected


def driver_sub(low, reg, values, first, last, points, points_as_int):
    out = u16(low) + text(reg) + text('unused') + i32(2) + u32(11) + u32(12) + strings(values) + text(first) + text(last)
    out += (u32(int(points)) + i32(-99)) if points_as_int else f64(points)
    return out


def record_pre22(high, car, comment, transponders, values, flags, number, cls, start, status, drivers):
    return (u16(high) + text(car) + text(comment) + i32(len(transponders)) + b''.join(u32(t) for t in transponders) +
            strings(values) + u8(flags) + text(number) + text(cls) + u16(start) + u8(status) + i32(len(drivers)) +
            b''.join(drivers))


def competitors_pre22(points_as_int):
    points = 17 if points_as_int else 12.5
    data = i32(3)
    data += record_pre22(1, 'CAR-1', 'note', [300, 301], ['car1'], 0x04, '11', 'Senior', 3, 2,
                         [driver_sub(2, 'DR-1', ['d1a'], 'Ann', 'Lee', 5, points_as_int),
                          driver_sub(3, 'DR-2', ['d2a', 'd2b'], 'Bob', 'Ray', points, points_as_int)])
    data += record_pre22(4, 'CAR-2', '', [], [], 0x01, '', '', 0, 15, [])
    data += record_pre22(0, 'CLASS', '', [0], [], 0x00, '99', 'Junior', 1, 5,
                         [driver_sub(7, '', [], 'X', 'Gate$', 0, points_as_int)])
    expected = [
        competitor(id=65539, car='CAR-1', comment='note', transponders=[300, 301], flags=0x04, number='11',
                   cls='Senior', start=3, status=4, driver_reg='DR-2', first='Bob', last='Ray', points=float(points),
                   fields=fit(['d2a', 'd2b', 'd1a', 'car1'])),
        competitor(id=0, car='CAR-2', flags=0x01, status=16, fields=fit([])),
        competitor(id=7, car='CLASS', transponders=[0], flags=0x00, number='99', cls='Junior', start=1, status=6,
                   first='X', last='ClassCompetitor', fields=fit([])),
    ]
    return data, expected


def record_from_22(c, driver_names, tail):
    """A record of the layouts from 2.2.0 on; `tail` names what follows the points correction."""
    out = u32(c['id']) + text(c['car']) + text(c['comment']) + i32(len(c['transponders']))
    for i, t in enumerate(c['transponders']):
        out += u32(t)
        if driver_names:
            out += text(c['file_drivers'][i])
    out += strings(c['file_fields'])
    out += (u8(c['flags']) + text(c['number']) + text(c['cls']) + u16(c['start']) + u8(c['status']) +
            text(c['driver_reg']) + text(c['first']) + text(c['last']) + f64(c['points']) + i64(c['ttc']) +
            i32(c['laps']) + i64(c['ltc']) + f64(c['pc']))
    if tail == 'min_lap':
        out += i64(c['min_lap'])
    if tail in ('penalty', 'current'):
        out += i32(c['penalty']) + i64(c['min_lap'])
    if tail == 'current':
        out += i32(c['offset_laps']) + i64(c['offset_time'])
    return out


def competitors_from_22(driver_names, tail):
    a = competitor(id=12, car='REG-12', comment='second row', transponders=[100, 200, 100, 0xFFFFFFFF],
                   file_drivers=['Anna', '', 'Carl', 'Dora'], file_fields=['x', 'y'], flags=0x06, number='12',
                   cls='Rotax', start=4, status=9, driver_reg='DRV-12', first='Anna', last='Berg', points=33.25,
                   ttc=-2500000, laps=-1, ltc=125000, pc=-1.5, penalty=3, min_lap=41000000, offset_laps=-2,
                   offset_time=-7000000)
    b = competitor(id=3, car='', transponders=[0x20000077], file_drivers=[''],
                   file_fields=['1', '2', '3', '4'], flags=0x01, start=0xFFFF, status=255, points=0.0,
                   penalty=0, min_lap=0x7FFFFFFFFFFFFFFF, offset_laps=0, offset_time=0)
    data = i32(2) + record_from_22(a, driver_names, tail) + record_from_22(b, driver_names, tail)
    expected = []
    for c in (a, b):
        e = dict(c)
        e['fields'] = fit(c['file_fields'])
        e['drivers'] = {}
        if driver_names:
            for t, name in zip(c['transponders'], c['file_drivers']):
                if name:
                    e['drivers'][t] = name
        # What a layout does not hold keeps the value of a new record.
        if tail in ('pre31', 'driver_names'):
            e.update(penalty=0, min_lap=0, offset_laps=0, offset_time=0)
        if tail == 'min_lap':
            e.update(penalty=0, offset_laps=0, offset_time=0)
        if tail == 'penalty':
            e.update(offset_laps=0, offset_time=0)
        expected.append(e)
    return data, expected


def competitor_fixtures():
    cases = [
        ('pre20', version(1, 5, 0), competitors_pre20()),
        ('21_391', version(2, 1, 391), competitors_pre22(True)),
        ('21_392', version(2, 1, 392), competitors_pre22(False)),
        ('220', version(2, 2, 0), competitors_from_22(False, 'pre31')),
        ('31_452', version(3, 1, 452), competitors_from_22(True, 'driver_names')),
        ('31_453', version(3, 1, 453), competitors_from_22(True, 'min_lap')),
        ('31_538', version(3, 1, 538), competitors_from_22(True, 'penalty')),
        ('31_539', version(3, 1, 539), competitors_from_22(True, 'current')),
    ]
    for tag, ver, (data, expected) in cases:
        write('Competitors_%s.records' % tag, u32(ver) + data)
        write('Competitors_%s.expected' % tag, container_current(expected))


# ---- events ------------------------------------------------------------------------------------

def event(**fields):
    e = dict(id=0, stamp=0xFFFFFFFF, flags=0, track=0xFFFFFFFF, parent=0xFFFFFFFF, name='', short='', desc='',
             start=0, end=0, extra=0, fields=[], competitors=[])
    e.update(fields)
    return e


def event_current(e):
    return (u32(e['id']) + u32(e['stamp']) + u8(e['flags']) + u32(e['track']) + u32(e['parent']) + text(e['name']) +
            text(e['short']) + text(e['desc']) + u32(e['start']) + u32(e['end']) + u32(e['extra']) +
            strings(e['fields']) + container_current(e['competitors']))


def events_file(events):
    return u32(CURRENT) + u32(len(events)) + b''.join(event_current(e) for e in events)


def event_pre20(eid, stamp, old_flag, name, short, start, track, parent, values):
    out = (u32(eid) + u32(stamp) + u8(old_flag) + text(name) + text(short) + u32(start) + u32(0xDEADBEEF) +
           u32(track))
    if parent is not None:
        out += u32(parent)
    return out + strings(values)


def events_140():
    data = u32(version(1, 4, 0)) + u32(2)
    data += event_pre20(0, 111, 1, 'Season opener', 'SO', 1000000000, 2, None, ['Chief A'])
    data += event_pre20(3, 222, 0, 'Club race', '', 1000086400, 0xFFFFFFFF, None, ['a', 'b', 'c', 'd'])
    expected = [event(id=0x80000001, stamp=111, flags=0x01, track=2, name='Season opener', short='SO',
                      start=1000000000, end=1000000000, fields=fit(['Chief A'])),
                event(id=0x80000004, stamp=222, flags=0x00, name='Club race', start=1000086400, end=1000086400,
                      fields=fit(['a', 'b', 'c', 'd']))]
    return data, events_file(expected)


def events_150():
    data = u32(version(1, 5, 0)) + u32(3)
    data += event_pre20(1, 5, 0, 'Heat', 'H', 7, 2, 0xFFFFFFFF, [])
    data += event_pre20(4, 6, 3, 'Final', 'F', 8, 5, 0, ['x'])
    data += event_pre20(6, 7, 0, 'Alone', '', 9, 0xFFFFFFFF, 0xFFFFFFFF, [])
    expected = [event(id=0x80000002, stamp=5, track=2, parent=0x80000003, name='Heat', short='H', start=7, end=7,
                      fields=fit([])),
                event(id=0x80000005, stamp=6, flags=0x01, track=5, parent=0x80000001, name='Final', short='F',
                      start=8, end=8, fields=fit(['x'])),
                event(id=0x80000007, stamp=7, name='Alone', start=9, end=9, fields=fit([]))]
    return data, events_file(expected)


def event_2x(eid, stamp, flags, track, parent, name, short, start, extra, values, competitors_bytes):
    return (u32(eid) + u32(stamp) + u8(flags) + u32(track) + u32(parent) + text(name) + text(short) + u32(start) +
            u32(extra) + strings(values) + competitors_bytes)


def events_250():
    comp_bytes, comp_expected = competitors_from_22(False, 'pre31')
    data = u32(version(2, 5, 0)) + u32(2)
    data += event_2x(4, 1690000000, 0x02, 7, 1, 'Group A', 'GA', 1690000000, 0xABCD, ['one'], comp_bytes)
    data += event_2x(1, 1680000000, 0x00, 7, 0xFFFFFFFF, 'Meeting', 'M', 1680000000, 0, [], i32(0))
    expected = [event(id=0x80000005, stamp=1690000000, flags=0x02, track=7, parent=0x80000002, name='Group A',
                      short='GA', start=1690000000, end=1690000000, extra=0xABCD, fields=fit(['one']),
                      competitors=comp_expected),
                event(id=0x80000002, stamp=1680000000, track=7, name='Meeting', short='M', start=1680000000,
                      end=1680000000, fields=fit([]))]
    return data, events_file(expected)


def event_30(e, competitors_bytes):
    return (u32(e['id']) + u32(e['stamp']) + u8(e['flags']) + u32(e['track']) + u32(e['parent']) + text(e['name']) +
            text(e['short']) + text(e['desc']) + u32(e['start']) + u32(e['end']) + u32(e['extra']) +
            strings(e['fields']) + competitors_bytes)


def events_300():
    comp_bytes, comp_expected = competitors_from_22(False, 'pre31')
    a = event(id=0x80000005, stamp=1, flags=0, track=3, name='Kept', short='K', desc='with description', start=100,
              end=200, extra=9, fields=['p', 'q', 'r'])
    b = event(id=5, stamp=2, flags=0x80, parent=0x00000005, name='Bit added', start=300, end=400,
              fields=['only one'])
    data = u32(version(3, 0, 0)) + u32(2) + event_30(a, comp_bytes) + event_30(b, i32(0))
    expected = [dict(a, competitors=comp_expected),
                dict(b, id=0x80000005, parent=0x80000005, fields=fit(['only one']))]
    return data, events_file(expected)


def events_current():
    comp_bytes, comp_expected = competitors_from_22(True, 'current')
    a = event(id=0x80000001, stamp=1700000000, flags=0, track=1, name='Now', short='N', desc='d', start=1, end=2,
              extra=0, fields=['a', 'b', 'c'])
    data = u32(CURRENT) + u32(1) + event_30(a, comp_bytes)
    return data, events_file([dict(a, competitors=comp_expected)])


def event_fixtures():
    for name, (data, expected) in [('Events_140.data', events_140()), ('Events_150.data', events_150()),
                                   ('Events_250.data', events_250()), ('Events_300.data', events_300()),
                                   ('Events_31_563.data', events_current())]:
        write(name, data)
        write(name.replace('.data', '.expected'), expected)


# ---- custom field definitions ------------------------------------------------------------------

def field_current(f):
    return (u32(0) + text(f['name']) + text(f['key']) + u32(f['width']) + u8(f['maxlen']) + u8(f['choice']) +
            u32(f['extra']) + u8(f['publish']) + strings(f['choices']))


def field(**fields):
    f = dict(name='', key='', width=50, maxlen=30, choice=0, extra=0, publish=0, choices=[])
    f.update(fields)
    return f


def field_fixtures():
    a = field(name='Units', key='lgLabel_Units', width=70, maxlen=20, choice=1, extra=5, publish=1,
              choices=['Km', 'Miles', 'Km'])
    b = field(name='Sponsor', key='lgHeader_Sponsor', width=90, maxlen=30, choice=0, extra=0, publish=0x81, choices=[])
    # Before 1.0.0: no key and no presentation value; up to 3.0.402 no publish flags.
    old = u32(version(0, 9, 0)) + u32(2)
    for f in (a, b):
        old += u32(0x5EED) + text(f['name']) + u8(f['maxlen']) + u8(f['choice']) + u32(f['extra']) + strings(f['choices'])
    write('Fields_090.data', old)
    write('Fields_090.expected', u32(CURRENT) + u32(2) + b''.join(
        field_current(dict(f, key='', width=50, publish=0)) for f in (a, b)))
    mid = u32(version(3, 0, 402)) + u32(2)
    for f in (a, b):
        mid += (u32(0) + text(f['name']) + text(f['key']) + u32(f['width']) + u8(f['maxlen']) + u8(f['choice']) +
                u32(f['extra']) + strings(f['choices']))
    write('Fields_30402.data', mid)
    write('Fields_30402.expected', u32(CURRENT) + u32(2) + b''.join(field_current(dict(f, publish=0)) for f in (a, b)))
    new = u32(version(3, 0, 403)) + u32(2) + b''.join(field_current(f) for f in (a, b))
    write('Fields_30403.data', new)
    write('Fields_30403.expected', u32(CURRENT) + u32(2) + b''.join(field_current(f) for f in (a, b)))


# ---- championships and transponder translations ------------------------------------------------

def small_list_fixtures():
    championships = [(7, 2, 'D', 'E', ''),
                     (1, 0, '<championship name="Winter cup"><round run="1073741825"/></championship>', '', 'third')]
    body = b''.join(u32(i) + u8(flag) + text(d) + text(s) + text(t) for i, flag, d, s, t in championships)
    write('Championships.data', u32(version(1, 0, 0)) + u32(len(championships)) + body)
    write('Championships.expected', u32(CURRENT) + u32(len(championships)) + body)
    translations = [(1234567, '12'), (0x1FFFFFFF, ''), (42, 'A-42')]
    body = b''.join(u32(t) + text(s) for t, s in translations)
    write('TxTranslations.data', u32(version(2, 0, 0)) + u32(len(translations)) + body)
    write('TxTranslations.expected', u32(CURRENT) + u32(len(translations)) + body)


# ---- the old competitor database ---------------------------------------------------------------

def database_pre20():
    def entry(r, hidden, transponder, names):
        return u32(r) + u8(hidden) + u32(0x1111) + u32(transponder) + u32(0x2222) + strings(names)
    data = u32(version(1, 5, 0)) + u32(2)
    data += entry(42, 1, 555, ['3', 'Cy', 'Dee', 'Junior', 'x'])
    data += entry(7, 0, 0, ['4'])
    expected = [competitor(id=0, car='C42', driver_reg='D42', flags=0x01, transponders=[555], number='3', first='Cy',
                           last='Dee', cls='Junior', fields=fit(['x'])),
                competitor(id=1, car='C7', driver_reg='D7', flags=0x00, transponders=[0], number='4',
                           fields=fit([]))]
    return data, container_current(expected)


def database_pre22(build):
    points_as_int = build <= 400

    def driver(reg, first, last, points, values):
        out = text(reg) + u32(0x3333) + text(first) + text(last)
        out += u32(int(points)) if points_as_int else f64(points)
        return out + i32(2) + u32(1) + u32(2) + strings(values)

    def car(reg, number, cls, transponders, values, drivers):
        return (text(reg) + u32(0x4444) + u8(0x55) + text(number) + text(cls) + i32(len(transponders)) +
                b''.join(u32(t) for t in transponders) + strings(values) + strings(drivers))

    points = 20 if points_as_int else 20.75
    drivers = [driver('R1', 'Ann', 'Lee', 10, ['a1']), driver('R1', 'Dup', 'Licate', 99, ['dup']),
               driver('R2', 'Bob', 'Ray', points, ['b1', 'b2']), driver('G', 'X', 'Gate$', 0, [])]
    cars = [car('CAR1', '12', 'Senior', [111, 222], ['c1'], ['R1', 'R9', 'R2']),
            car('CLASS', '', 'Junior', [], [], ['G']),
            car('CAR3', '5', '', [333], ['k1', 'k2', 'k3', 'k4'], [])]
    data = u32(version(2, 1, build)) + u32(len(drivers)) + b''.join(drivers) + u32(len(cars)) + b''.join(cars)
    expected = [competitor(id=0, flags=0, car='CAR1', number='12', cls='Senior', transponders=[111, 222],
                           driver_reg='R2', first='Bob', last='Ray', points=float(points),
                           fields=fit(['c1', 'a1', 'b1', 'b2'])),
                competitor(id=1, flags=0, car='CLASS', cls='Junior', driver_reg='G', first='', last='ClassCompetitor',
                           fields=fit([])),
                competitor(id=2, flags=0, car='CAR3', number='5', transponders=[333],
                           fields=fit(['k1', 'k2', 'k3', 'k4']))]
    return data, container_current(expected)


def database_fixtures():
    for name, (data, expected) in [('CompetitorSetup_150.dat', database_pre20()),
                                   ('CompetitorSetup_21_400.dat', database_pre22(400)),
                                   ('CompetitorSetup_21_401.dat', database_pre22(401))]:
        write(name, data)
        write(name.replace('.dat', '.expected'), expected)
    # From 2.2.0 the old file holds nothing the program reads.
    write('CompetitorSetup_230.dat', u32(version(2, 3, 0)) + u32(1) + b'\x00' * 40)


def main():
    competitor_fixtures()
    event_fixtures()
    field_fixtures()
    small_list_fixtures()
    database_fixtures()


if __name__ == '__main__':
    main()
