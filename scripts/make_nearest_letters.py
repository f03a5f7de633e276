#!/usr/bin/env python3
"""Writes common/NearestLetters.inc, the tables behind CCodePageText (common/CodePageText.h):

  * kNearest: for each letter or sign that code page 1252 has no byte for (Latin Extended A and
    B, Latin Extended Additional, general punctuation, letter-like and number forms, ligatures,
    full-width forms), the nearest text the code page holds: the letter with the fewest of its marks
    dropped that the code page still has ("ǘ" -> "ü", "ệ" -> "ê", "ő" -> "o"), else its compatibility form without
    marks ("ﬁ" -> "fi", "⅓" -> "1/3"), else the hand-made table MANUAL below for letters that
    Unicode does not decompose ("Ł" -> "L", "Đ" -> "D"). Characters with none are left out.
  * kCompositions: every letter of the code page or of kNearest that a base letter and one or two
    combining marks compose canonically, so that a decomposed "e" + U+0301 is stored as "é".

    python3 scripts/make_nearest_letters.py

Only the Python standard library is used; the tables follow the Unicode version of the Python
that runs the script (recorded in the output).
"""
import itertools
import os
import unicodedata as ud

MANUAL = {
    0x0110: 'D', 0x0111: 'd', 0x0126: 'H', 0x0127: 'h', 0x0131: 'i', 0x0138: 'k', 0x0141: 'L',
    0x0142: 'l', 0x014A: 'N', 0x014B: 'n', 0x0166: 'T', 0x0167: 't', 0x0180: 'b', 0x0189: 'D',
    0x018F: 'E', 0x0197: 'I', 0x019A: 'l', 0x01A4: 'P', 0x01A5: 'p', 0x01AB: 't', 0x01AC: 'T',
    0x01AD: 't', 0x01AE: 'T', 0x01B5: 'Z', 0x01B6: 'z', 0x023A: 'A', 0x023B: 'C', 0x023C: 'c',
    0x0246: 'E', 0x0247: 'e', 0x0248: 'J', 0x0249: 'j', 0x024C: 'R', 0x024D: 'r', 0x024E: 'Y',
    0x024F: 'y', 0x0259: 'e', 0x1E9E: '\u00DF', 0x2010: '-', 0x2011: '-', 0x2012: '-',
    0x2015: '\u2014', 0x2032: "'", 0x2033: '"', 0x2044: '/', 0x2212: '-',
}

RANGES = [
    (0x0100, 0x0250), (0x1E00, 0x1F00), (0x2000, 0x20A0), (0x2100, 0x2190), (0x2212, 0x2213),
    (0x2460, 0x2474), (0xFB00, 0xFB07), (0xFF01, 0xFF5F),
]


def code_page():
    letters = set()
    for byte in range(256):
        try:
            letters.add(ord(bytes([byte]).decode('cp1252')))
        except UnicodeDecodeError:
            letters.add(byte)  # the five undefined bytes keep their control characters
    return letters


def main():
    page = code_page()

    def storable(text):
        return all(ord(c) in page and ud.category(c) != 'Mn' for c in text)

    nearest = []
    for first, end in RANGES:
        for code in range(first, end):
            char = chr(code)
            if code in page or ud.category(char) == 'Cn':
                continue
            near = MANUAL.get(code)
            if near is None:
                base, *marks = ud.normalize('NFD', char)
                for keep in range(len(marks), -1, -1):
                    for kept in itertools.combinations(marks, keep):
                        text = ud.normalize('NFC', base + ''.join(kept))
                        if storable(text):
                            near = text
                            break
                    if near is not None:
                        break
            if near is None:
                text = ''.join(c for c in ud.normalize('NFKD', char) if ud.category(c) != 'Mn')
                text = ud.normalize('NFC', ''.join(MANUAL.get(ord(c), c) for c in text))
                if text and len(text) <= 4 and storable(text):
                    near = text
            if near is not None:
                nearest.append((code, near))

    compositions = []
    for code in sorted(page | {code for code, _ in nearest}):
        parts = ud.normalize('NFD', chr(code))
        if len(parts) in (2, 3) and parts != chr(code):
            compositions.append(([ord(c) for c in parts] + [0])[:3] + [code])
    compositions.sort()

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common', 'NearestLetters.inc')
    with open(out, 'w', encoding='ascii', newline='\n') as f:
        f.write('// Written by scripts/make_nearest_letters.py from the Unicode %s character database; do\n'
                '// not edit.\n\n' % ud.unidata_version)
        f.write('// {letter, its nearest text in code page 1252 (up to four letters, 0 ends it)}, by letter.\n')
        f.write('constexpr SNearest kNearest[] = {\n')
        for code, near in nearest:
            f.write('    {0x%X, {%s}},\n' % (code, ', '.join('0x%X' % ord(c) for c in near)))
        f.write('};\n\n')
        f.write('// {base letter, combining mark, second mark or 0, the composed letter}, sorted.\n')
        f.write('constexpr SComposition kCompositions[] = {\n')
        for row in compositions:
            f.write('    {%s},\n' % ', '.join('0x%X' % v for v in row))
        f.write('};\n')


if __name__ == '__main__':
    main()
