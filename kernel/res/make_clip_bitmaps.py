#!/usr/bin/env python3
# Draws the clipboard module's bitmaps: its module-bar button (25 x 32, normal and selected) and
# the tab of its box (25 x 21, normal and selected): a clipboard with a clip and a sheet. Run from
# this folder to write the files anew.
import struct

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
BOARD, CLIP, NAVY = (128, 96, 48), (160, 160, 160), (0, 0, 128)


def clipboard(w, h, pressed):
    px = [[GREY] * w for _ in range(h)]
    # A raised or sunken button edge.
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    for x in range(w):
        px[0][x], px[h - 1][x] = hi, lo
    for y in range(h):
        px[y][0], px[y][w - 1] = hi, lo
    bw, bh = 13, h - 8
    x0, y0 = (w - bw) // 2 + (1 if pressed else 0), 4 + (1 if pressed else 0)
    for y in range(y0, y0 + bh):
        for x in range(x0, x0 + bw):
            px[y][x] = BOARD
    for y in range(y0 + 3, y0 + bh - 2):
        for x in range(x0 + 2, x0 + bw - 2):
            px[y][x] = WHITE
    for y in range(y0 + 5, y0 + bh - 3, 2):
        for x in range(x0 + 3, x0 + bw - 3):
            px[y][x] = NAVY if pressed else BLACK
    for y in range(y0 - 1, y0 + 2):
        for x in range(x0 + 4, x0 + bw - 4):
            px[y][x] = CLIP
    return px


def write(name, px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    data = b''.join(bytes(v for c in px[y] for v in reversed(c)).ljust(stride, b'\0') for y in reversed(range(h)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(header + info + data)


write('clip_nrm.bmp', clipboard(25, 32, False))
write('clip_sel.bmp', clipboard(25, 32, True))
write('clipbox.bmp', clipboard(25, 21, False))
write('clipbox_sel.bmp', clipboard(25, 21, True))
