#!/usr/bin/env python3
# Draws the text ruler's icons, black on white, 8 pixels high: plain and leader tab stops (9 wide,
# stem at x 4), left indent and left margin (5 wide, stem at x 0), right margin and right indent
# (5 wide, stem at x 4) and the justification mark (3 wide). The ruler ANDs them onto its strip.
# Run from this folder to write the files anew.
import struct

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def icon(w, cells):
    px = [[WHITE] * w for _ in range(8)]
    for x, y in cells:
        px[y][x] = BLACK
    return px


def tab(leader):
    cells = [(4, y) for y in range(6)] + [(x, y) for y in (6, 7) for x in range(1, 8)]
    if leader:
        cells += [(0, 3), (2, 3), (6, 3), (8, 3)]
    return icon(9, cells)


def flag(stem, top):
    # A stem over the full height and a triangle pointing away from it, at the top (indents) or
    # at the bottom (margins).
    cells = [(stem, y) for y in range(8)]
    for i in range(4):
        y = i if top else 7 - i
        for d in range(5 - i):
            cells.append((d if stem == 0 else 4 - d, y))
    return icon(5, cells)


def write(name, px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    data = b''.join(bytes(v for c in px[y] for v in reversed(c)).ljust(stride, b'\0') for y in reversed(range(h)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(header + info + data)


write('ruler_tab.bmp', tab(False))
write('ruler_leadtab.bmp', tab(True))
write('ruler_lindent.bmp', flag(0, True))
write('ruler_rmargin.bmp', flag(4, False))
write('ruler_just.bmp', icon(3, [(1, y) for y in range(8)] + [(0, 0), (2, 0), (0, 7), (2, 7)]))
write('ruler_lmargin.bmp', flag(0, False))
write('ruler_rindent.bmp', flag(4, True))
