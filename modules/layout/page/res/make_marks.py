#!/usr/bin/env python3
# Draws the marks editor's pictures: its tool buttons (32 x 32, normal and pushed), the eight
# registration-mark styles of its style menu (24 x 24) and the marks' icons (32 x 32, the mark where
# the editor's hit areas expect it, the rest transparent). Run from this folder to write the files.
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../curvedit/res')]
from make_bitmaps import save, canvas, rect, frame  # noqa: E402  (the curve editor's BMP writer)

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
KEY = (255, 0, 255)  # transparent in icons
CYAN, MAGENTA, YELLOW, RED = (0, 255, 255), (255, 0, 255), (255, 255, 0), (255, 0, 0)
PATCHES = [CYAN, (255, 0, 254), YELLOW, BLACK]


def write_ico(path, px):
    h, w = len(px), len(px[0])
    xor = b''.join(bytes(v for p in px[y] for v in ((0, 0, 0) if p == KEY else (p[2], p[1], p[0])))
                   for y in reversed(range(h)))
    mask = b''
    for y in reversed(range(h)):
        bits = 0
        for x in range(w):
            bits = (bits << 1) | (1 if px[y][x] == KEY else 0)
        mask += bits.to_bytes(w // 8, 'big').ljust(((w + 31) // 32) * 4, b'\0')
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    blob = info + xor + mask
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 24, len(blob), 22) + blob)


def line(px, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        x, y = x0 + round((x1 - x0) * k / n), y0 + round((y1 - y0) * k / n)
        if 0 <= y < len(px) and 0 <= x < len(px[0]):
            px[y][x] = c


def registration(px, cx, cy, r, style, c=BLACK):
    # Style 0 a cross in a circle; the others add filled quarters, a second ring, or a square.
    for a in range(0, 360, 2):
        t = math.radians(a)
        px[round(cy + r * math.sin(t))][round(cx + r * math.cos(t))] = c
    if style in (2, 6):
        for a in range(0, 360, 3):
            t = math.radians(a)
            px[round(cy + (r - 3) * math.sin(t))][round(cx + (r - 3) * math.cos(t))] = c
    if style in (1, 3, 5, 7):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                inside = (x - cx) ** 2 + (y - cy) ** 2 <= (r - 1) ** 2
                quarter = (x >= cx) == (y >= cy) if style in (1, 5) else (x >= cx) != (y >= cy)
                if inside and quarter:
                    px[y][x] = c
    if style in (4, 5, 6, 7):
        frame(px, cx - r + 2, cy - r + 2, 2 * r - 3, 2 * r - 3, c)
    line(px, cx - r - 2, cy, cx + r + 2, cy, c)
    line(px, cx, cy - r - 2, cx, cy + r + 2, c)


def icon(draw):
    px = canvas(32, 32, KEY)
    draw(px)
    return px


def bar(px, horizontal, x, y):
    for i, c in enumerate(PATCHES * 2):
        if horizontal:
            rect(px, x + 3 * i + (i // 4), y, 3, 6, c)
        else:
            rect(px, x, y + 3 * i + (i // 4), 6, 3, c)


def label(px, horizontal, x, y):
    w, h = (27, 7) if horizontal else (7, 27)
    rect(px, x, y, w, h, WHITE)
    frame(px, x, y, w, h, BLACK)
    for k in range(3, (w if horizontal else h) - 3, 4):
        if horizontal:
            rect(px, x + k, y + 2, 2, 3, BLACK)
        else:
            rect(px, x + 2, y + k, 3, 2, BLACK)


ICONS = {
    31700: lambda p: bar(p, True, 2, 12),
    31701: lambda p: bar(p, False, 13, 2),
    31702: lambda p: line(p, 16, 12, 16, 24, BLACK),   # crop mark above or below the page
    31703: lambda p: line(p, 6, 16, 18, 16, BLACK),    # beside it
    31704: lambda p: (line(p, 22, 30, 31, 30, BLACK), line(p, 30, 22, 30, 31, BLACK)),
    31705: lambda p: (line(p, 0, 30, 9, 30, BLACK), line(p, 1, 22, 1, 31, BLACK)),
    31706: lambda p: (line(p, 22, 1, 31, 1, BLACK), line(p, 30, 0, 30, 9, BLACK)),
    31707: lambda p: (line(p, 0, 1, 9, 1, BLACK), line(p, 1, 0, 1, 9, BLACK)),
    31711: lambda p: label(p, True, 2, 12),
    31712: lambda p: label(p, False, 12, 3),
}
for s in range(8):
    ICONS[31725 + s] = (lambda st: lambda p: registration(p, 14, 14, 6, st))(s)


def button(draw, pushed):
    px = canvas(32, 32)
    hi, lo = (DARK, WHITE) if pushed else (WHITE, DARK)
    rect(px, 0, 0, 32, 1, hi)
    rect(px, 0, 0, 1, 32, hi)
    rect(px, 0, 31, 32, 1, lo)
    rect(px, 31, 0, 1, 32, lo)
    inner = canvas(32, 32, KEY)
    draw(inner)
    d = 1 if pushed else 0
    for y in range(32):
        for x in range(32):
            if inner[y][x] != KEY and 0 < x + d < 31 and 0 < y + d < 31:
                px[y + d][x + d] = inner[y][x]
    return px


def waste(px):
    rect(px, 9, 10, 14, 16, DARK)
    frame(px, 9, 10, 14, 16, BLACK)
    rect(px, 7, 7, 18, 3, BLACK)
    rect(px, 13, 5, 6, 2, BLACK)
    for x in (12, 16, 20):
        line(px, x, 12, x, 23, BLACK)


BUTTONS = {
    'bar': lambda p: bar(p, True, 4, 13),
    'crop': lambda p: (line(p, 6, 20, 20, 20, BLACK), line(p, 20, 6, 20, 19, BLACK), rect(p, 22, 22, 7, 7, WHITE)),
    'reg': lambda p: registration(p, 16, 16, 8, 1),
    'label': lambda p: label(p, True, 3, 12),
    'waste': waste,
}

for name, draw in BUTTONS.items():
    save(os.path.join(HERE, name + '_nrm.bmp'), button(draw, False))
    save(os.path.join(HERE, name + '_psh.bmp'), button(draw, True))
for s in range(8):
    px = canvas(24, 24, WHITE)
    registration(px, 12, 12, 7, s)
    save(os.path.join(HERE, 'style%d.bmp' % s), px)
for n, draw in ICONS.items():
    write_ico(os.path.join(HERE, 'mark%d.ico' % n), icon(draw))
