#!/usr/bin/env python3
# Draws the filter plug-ins' button images (87 x 31, bitmap 1 of each plug-in): a 5 x 5 grid for
# the generic filter, a soft disc for effect, a sharpened square for sharpen and a raised square
# for emboss. Run from this folder to write filters/<plug-in>/res/button.bmp anew.
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../modules/layout/curvedit/res')]
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

W, H = 87, 31
GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, TEAL = (0, 0, 128), (0, 128, 128)


def canvas():
    px = [[GREY] * W for _ in range(H)]
    for i in range(W):
        px[0][i], px[H - 1][i] = WHITE, DARK
    for j in range(H):
        px[j][0], px[j][W - 1] = WHITE, DARK
    return px


def rect(px, x, y, w, h, c):
    for j in range(y, y + h):
        for i in range(x, x + w):
            px[j][i] = c


def bars(px, x0, levels):
    """Grey bars of the given levels, each 4 pixels wide: the filter's effect on a ramp."""
    for k, v in enumerate(levels):
        rect(px, x0 + 4 * k, 6, 4, 19, (v, v, v))


def generic():
    px = canvas()
    for r in range(5):
        for c in range(5):
            colour = NAVY if (r, c) == (2, 2) else WHITE
            rect(px, 8 + 4 * c, 5 + 4 * r, 3, 3, colour)
    bars(px, 36, [40, 70, 100, 130, 160, 190, 220, 250, 250, 250, 250])
    return px


def effect():
    px = canvas()
    for j in range(H):
        for i in range(W):
            d = math.hypot(i - 20, j - 15)
            if d < 11:
                v = int(255 - 180 * max(0.0, 1 - d / 11))
                px[j][i] = (v, v, 255)
    bars(px, 40, [60, 80, 100, 120, 140, 160, 180, 200, 220, 240])
    return px


def sharpen():
    px = canvas()
    rect(px, 10, 6, 19, 19, WHITE)
    rect(px, 13, 9, 13, 13, BLACK)
    bars(px, 40, [60, 60, 60, 20, 255, 220, 220, 220, 220, 220])
    return px


def emboss():
    px = canvas()
    rect(px, 8, 5, 24, 21, (128, 128, 128))
    rect(px, 12, 9, 16, 2, WHITE)
    rect(px, 12, 9, 2, 13, WHITE)
    rect(px, 12, 20, 16, 2, BLACK)
    rect(px, 26, 9, 2, 13, BLACK)
    for k in range(10):
        rect(px, 40 + 4 * k, 6, 4, 19, TEAL if k % 3 == 0 else (128, 128, 128))
    return px


for name, draw in (('generic', generic), ('effect', effect), ('sharpen', sharpen), ('emboss', emboss)):
    save(os.path.join(HERE, '..', '..', name, 'res', 'button.bmp'), draw())
