#!/usr/bin/env python3
# Draws the curve editor's clipboard buttons (bmcopy.bmp, bmpaste.bmp: strips of four 16 x 14
# looks, normal, pressed, checked, disabled) and, with --linear DIR, the linearisation module's
# module-bar icons (lin_nrm.bmp, lin_sel.bmp, 25 x 21). Run from this folder.
import struct
import sys

GREY, WHITE, DARK, BLACK, BLUE, LIGHT = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0), (0, 0, 128), (224, 224, 224)


def save(path, px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    data = b''
    for row in reversed(px):
        line = b''.join(bytes((b, g, r)) for (r, g, b) in row)
        data += line + b'\0' * (stride - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(head + info + data)


def canvas(w, h, c=GREY):
    return [[c] * w for _ in range(h)]


def rect(px, x, y, w, h, c):
    for j in range(y, y + h):
        for i in range(x, x + w):
            if 0 <= j < len(px) and 0 <= i < len(px[0]):
                px[j][i] = c


def frame(px, x, y, w, h, c):
    rect(px, x, y, w, 1, c)
    rect(px, x, y + h - 1, w, 1, c)
    rect(px, x, y, 1, h, c)
    rect(px, x + w - 1, y, 1, h, c)


def sheet(px, x, y, ink, paper):
    rect(px, x, y, 7, 8, paper)
    frame(px, x, y, 7, 8, ink)
    for j in (2, 4, 6):
        rect(px, x + 2, y + j, 3, 1, ink)


def copy_icon(px, ox, ink, paper):
    sheet(px, ox + 2, 2, ink, paper)
    sheet(px, ox + 6, 5, ink, paper)


def paste_icon(px, ox, ink, paper):
    rect(px, ox + 2, 3, 9, 10, (160, 120, 60) if ink == BLACK else DARK)
    frame(px, ox + 2, 3, 9, 10, ink)
    rect(px, ox + 4, 2, 5, 2, ink)
    sheet(px, ox + 7, 5, ink, paper)


def strip(draw):
    px = canvas(64, 14)
    for n in range(4):
        ox = 16 * n
        pressed, disabled = n == 1, n == 3
        frame(px, ox, 0, 16, 14, DARK if pressed else WHITE)
        rect(px, ox + 15, 0, 1, 14, WHITE if pressed else BLACK)
        rect(px, ox, 13, 16, 1, WHITE if pressed else BLACK)
        if n == 2:
            rect(px, ox + 1, 1, 14, 12, LIGHT)
        shift = 1 if pressed else 0
        draw(px, ox + shift, DARK if disabled else BLACK, GREY if disabled else WHITE)
    return px


def curve_icon(selected):
    px = canvas(25, 21, BLUE if selected else GREY)
    ink = WHITE if selected else BLACK
    frame(px, 3, 2, 19, 17, ink)
    colours = [(0, 160, 160), (200, 200, 0), (200, 0, 200), ink]
    for k, c in enumerate(colours):
        for x in range(4, 21):
            t = (x - 4) / 16
            y = 17 - int(15 * t ** (0.6 + 0.3 * k))
            rect(px, x, y, 1, 1, c)
    return px


if __name__ == '__main__':
    save('bmcopy.bmp', strip(copy_icon))
    save('bmpaste.bmp', strip(paste_icon))
    if len(sys.argv) > 2 and sys.argv[1] == '--linear':
        save(sys.argv[2] + '/lin_nrm.bmp', curve_icon(False))
        save(sys.argv[2] + '/lin_sel.bmp', curve_icon(True))
