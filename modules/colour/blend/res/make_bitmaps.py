#!/usr/bin/env python3
# Draws the blend module's pictures: its module-bar button (25 x 32, normal and selected), its box
# (110 x 281: two sample blends above three 36 x 36 buttons, normal and pressed) and the "cross"
# cursor of the linear preview. Run from this folder to write the files anew.
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../../kernel/res'), os.path.join(HERE, '../../../layout/curvedit/res')]
from make_cursors import cursor  # noqa: E402
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, ORANGE = (0, 0, 128), (255, 160, 0)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3))


def edge(px, x, y, w, h, pressed):
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    for i in range(w):
        px[y][x + i], px[y + h - 1][x + i] = hi, lo
    for j in range(h):
        px[y + j][x], px[y + j][x + w - 1] = hi, lo


def linear(px, x, y, w, h, a, b):
    for j in range(h):
        for i in range(w):
            px[y + j][x + i] = mix(a, b, i / max(1, w - 1))


def circular(px, x, y, w, h, a, b, back):
    r = min(w, h) / 2
    for j in range(h):
        for i in range(w):
            d = math.hypot(i - w / 2 + 0.5, j - h / 2 + 0.5) / r
            px[y + j][x + i] = back if d > 1 else mix(a, b, d)


def info(px, x, y, ink):
    for j in range(3):
        for i in range(3):
            px[y + j][x + i] = ink
    for j in range(5, 14):
        for i in range(3):
            px[y + j][x + i] = ink


def button(px, x, y, kind, pressed):
    for j in range(36):
        for i in range(36):
            px[y + j][x + i] = GREY
    edge(px, x, y, 36, 36, pressed)
    o = 1 if pressed else 0
    if kind == 'linear':
        linear(px, x + 8 + o, y + 8 + o, 20, 20, NAVY, ORANGE)
    elif kind == 'circular':
        circular(px, x + 8 + o, y + 8 + o, 20, 20, WHITE, NAVY, GREY)
    else:
        info(px, x + 17 + o, y + 11 + o, NAVY)


def box(pressed):
    px = [[GREY] * 110 for _ in range(281)]
    edge(px, 4, 28, 102, 82, True)
    linear(px, 5, 29, 100, 80, NAVY, ORANGE)
    edge(px, 4, 116, 102, 86, True)
    circular(px, 5, 117, 100, 84, ORANGE, NAVY, WHITE)
    button(px, 0, 208, 'linear', pressed)
    button(px, 37, 208, 'circular', pressed)
    button(px, 74, 245, 'info', pressed)
    return px


def bar(pressed):
    px = [[GREY] * 25 for _ in range(32)]
    edge(px, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    linear(px, 4 + o, 5 + o, 16, 10, NAVY, ORANGE)
    circular(px, 4 + o, 17 + o, 16, 10, WHITE, NAVY, GREY)
    return px


CROSS = """
               #
               #
               #
               #
               #
               #
               #
              #o#
               #
               #
               #
               #
               #

######## ##    H    ## ########

               #
               #
               #
               #
               #
              #o#
               #
               #
               #
               #
               #
               #
               #
"""


def main():
    save('blend_nrm.bmp', bar(False))
    save('blend_sel.bmp', bar(True))
    save('blendbox.bmp', box(False))
    save('blendbox_sel.bmp', box(True))
    with open('cross.cur', 'wb') as f:
        f.write(cursor(CROSS))


if __name__ == '__main__':
    main()
