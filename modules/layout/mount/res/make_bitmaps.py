#!/usr/bin/env python3
# Draws the mount dialog's pictures mount1..mount6: each a strip of the four looks of a bitmap
# button (normal, pressed, checked, disabled), 96 x 40 each, showing printed sheets with the page
# numbers in the order they are placed. Run from this folder to write the files anew.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../curvedit/res')]
from make_bitmaps import save, canvas, rect, frame  # noqa: E402  (the curve editor's BMP writer)

GREY, DARK, WHITE, BLACK, NAVY, LIGHT = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0), (0, 0, 128), (224, 224, 224)

DIGITS = {
    '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'],
    '3': ['##.', '..#', '.#.', '..#', '##.'],
    '4': ['#.#', '#.#', '###', '..#', '..#'],
    '5': ['###', '#..', '##.', '..#', '##.'],
    '6': ['.##', '#..', '###', '#.#', '###'],
    '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'],
}

W, H = 96, 40


def digit(px, x, y, ch, c):
    for j, row in enumerate(DIGITS[ch]):
        for i, on in enumerate(row):
            if on == '#':
                px[y + j][x + i] = c


def sheet(px, x, y, rows, ink):
    # A sheet of len(rows) x len(rows[0]) pages, each 11 x 14 with its number.
    nr, nc = len(rows), len(rows[0])
    pw, ph = 11, 14 if nr == 1 else 8
    rect(px, x, y, nc * pw + 1, nr * ph + 1, WHITE)
    frame(px, x, y, nc * pw + 1, nr * ph + 1, ink)
    for r in range(nr):
        for c in range(nc):
            frame(px, x + c * pw, y + r * ph, pw + 1, ph + 1, ink)
            dy = (ph - 5) // 2 + 1
            digit(px, x + c * pw + 4, y + r * ph + dy, rows[r][c], NAVY if ink == BLACK else DARK)


def picture(sheets):
    px = canvas(4 * W, H)
    for look in range(4):
        ox = look * W
        pressed, checked, disabled = look == 1, look == 2, look == 3
        if checked:
            rect(px, ox + 1, 1, W - 2, H - 2, LIGHT)
        hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
        rect(px, ox, 0, W, 1, hi)
        rect(px, ox, 0, 1, H, hi)
        rect(px, ox, H - 1, W, 1, lo)
        rect(px, ox + W - 1, 0, 1, H, lo)
        shift = 1 if pressed else 0
        x = ox + 5 + shift
        for rows in sheets:
            sheet(px, x, 6 + shift + (8 if len(rows) == 1 else 0), rows, DARK if disabled else BLACK)
            x += len(rows[0]) * 11 + 7
    return px


PICTURES = {
    'mount1': [['12'], ['34'], ['56']],
    'mount2': [['14'], ['23'], ['58']],
    'mount3': [['18'], ['27'], ['36']],
    'mount4': [['11'], ['22'], ['33']],
    'mount5': [['12', '34'], ['56', '78']],
    'mount6': [['11', '22'], ['33', '44']],
}

for name, sheets in PICTURES.items():
    save(os.path.join(HERE, name + '.bmp'), picture(sheets))
