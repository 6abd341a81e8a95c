#!/usr/bin/env python3
# Draws the pictures of the menu-box test's module box: for each of its two boxes the background
# (box0.bmp, box1.bmp) and the selected look (box0sel.bmp, box1sel.bmp), 108 x 160 pixels. The
# geometry matches the box definition in menubox_test.cpp. Run from this folder.
import struct

W, H = 108, 160
GREY, LIGHT, WHITE, DARK, BLACK, BLUE = (192, 192, 192), (224, 224, 224), (255, 255, 255), (128, 128, 128), (0, 0, 0), (0, 0, 128)


def canvas():
    return [[GREY] * W for _ in range(H)]


def put(px, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


def fill(px, x, y, w, h, c):
    for j in range(y, y + h):
        for i in range(x, x + w):
            put(px, i, j, c)


def edge(px, x, y, w, h, raised):
    hi, lo = (WHITE, DARK) if raised else (DARK, WHITE)
    for i in range(x, x + w):
        put(px, i, y, hi)
        put(px, i, y + h - 1, lo)
    for j in range(y, y + h):
        put(px, x, j, hi)
        put(px, x + w - 1, j, lo)


def glyph(px, kind, x, y, shift):
    x += shift
    y += shift
    if kind == 0:  # a square
        fill(px, x + 7, y + 7, 10, 10, BLUE)
    elif kind == 1:  # a triangle
        for r in range(10):
            fill(px, x + 12 - r // 2, y + 7 + r, r + 1, 1, BLUE)
    else:  # a cross
        fill(px, x + 11, y + 6, 3, 13, BLUE)
        fill(px, x + 6, y + 11, 13, 3, BLUE)


def tabs(px, active):
    for i, x in enumerate((2, 54)):
        fill(px, x, 2, 52, 14, GREY if i == active else LIGHT)
        edge(px, x, 2, 52, 14, i == active)
        for d in range(i + 1):
            fill(px, x + 24 + 4 * d, 5, 2, 8, BLACK)


def arrow(px, y, up):
    edge(px, 5, y, 13, 17, True)
    for r in range(4):
        row = (y + 6 + r) if up else (y + 10 - r)
        fill(px, 11 - r, row, 2 * r + 1, 1, BLACK)


def box(index, selected):
    px = canvas()
    tabs(px, index)
    icons = [(4, 20, 0), (30, 20, 1)] if index == 0 else [(4, 20, 2)]
    for x, y, kind in icons:
        edge(px, x, y, 24, 24, not selected)
        glyph(px, kind, x, y, 1 if selected else 0)
    if index == 0:
        fill(px, 4, 50, 100, 104, WHITE)
        edge(px, 4, 50, 100, 104, False)
        fill(px, 5, 51, 13, 102, LIGHT)
        arrow(px, 51, True)
        arrow(px, 136, False)
    return px


def write(name, px):
    # 4 bits a pixel over the few colours used.
    colours = sorted({c for row in px for c in row})
    index = {c: i for i, c in enumerate(colours)}
    stride = ((W * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(H)):
        row = bytearray(stride)
        for x in range(W):
            row[x // 2] |= index[px[y][x]] << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    data = b''.join(rows)
    palette = b''.join(bytes((c[2], c[1], c[0], 0)) for c in colours).ljust(64, b'\0')
    offset = 54 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(name, 'wb') as f:
        f.write(header + info + palette + data)


for i in (0, 1):
    write('box%d.bmp' % i, box(i, False))
    write('box%dsel.bmp' % i, box(i, True))
