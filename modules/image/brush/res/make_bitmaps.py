#!/usr/bin/env python3
# Draws the brush module's pictures: its module-bar button (25 x 32, normal and selected), the
# brushes box (110 x 281: the 20 brushes and Undo in three columns) and the colour box (the
# colour element's place). Run from this folder to write the files anew.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../layout/curvedit/res')]
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, ORANGE, BROWN = (0, 0, 128), (255, 160, 0), (128, 64, 0)
ROWS = [23, 60, 97, 134, 171, 208, 245]
# Nominal sizes of the brushes, as the module's table holds them.
SIZES = [(1, 1), (2, 1), (1, 2), (2, 2), (4, 1), (1, 4), (4, 4), (4, 2), (2, 4), (6, 6), (6, 3), (3, 6),
         (1, 8), (8, 1), (8, 8), (8, 8), (16, 16), (16, 16), (10, 10)]


def canvas(w, h):
    return [[GREY] * w for _ in range(h)]


def edge(px, x, y, w, h, pressed):
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    for i in range(w):
        px[y][x + i], px[y + h - 1][x + i] = hi, lo
    for j in range(h):
        px[y + j][x], px[y + j][x + w - 1] = hi, lo


def rect(px, x, y, w, h, colour):
    for j in range(h):
        for i in range(w):
            px[y + j][x + i] = colour


def pictogram(px, n, cx, cy):
    """Brush n drawn at twice its size (the large ones at their own), centred on (cx, cy)."""
    if n == 19:  # variable: a dotted rectangle with a corner handle
        for i in range(-10, 11):
            for (x, y) in ((cx + i, cy - 7), (cx + i, cy + 7)):
                if i % 2 == 0:
                    px[y][x] = BLACK
        for j in range(-7, 8):
            for (x, y) in ((cx - 10, cy + j), (cx + 10, cy + j)):
                if j % 2 == 0:
                    px[y][x] = BLACK
        rect(px, cx + 8, cy + 5, 4, 4, NAVY)
        return
    w, h = SIZES[n]
    s = 1 if w >= 16 or h >= 16 else 2
    w, h = w * s, h * s
    x0, y0 = cx - w // 2, cy - h // 2
    if n in (14, 15, 16, 17):  # obliques: the diagonal of their box
        for k in range(w):
            y = y0 + k if n in (14, 16) else y0 + h - 1 - k
            px[y][x0 + k] = BLACK
            if x0 + k + 1 < x0 + w:
                px[y][x0 + k + 1] = BLACK
    elif n == 18:  # the circle
        r = w / 2
        for j in range(h):
            for i in range(w):
                if (i + 0.5 - r) ** 2 + (j + 0.5 - r) ** 2 <= r * r:
                    px[y0 + j][x0 + i] = BLACK
    else:
        rect(px, x0, y0, w, h, BLACK)


def undo(px, cx, cy):
    # An arrow bending back to the left.
    for i in range(-8, 7):
        px[cy - 4][cx + i] = NAVY
        px[cy - 3][cx + i] = NAVY
    for j in range(-4, 8):
        px[cy + j][cx + 6] = NAVY
        px[cy + j][cx + 7] = NAVY
    for k in range(5):
        for d in range(-k, k + 1):
            px[cy - 4 + d][cx - 8 - 4 + k] = NAVY


LIGHT = (224, 224, 224)


def tabs(px, active):
    """The two tabs: the brushes (a small block) and the colours (three swatches)."""
    for i in range(110):
        px[23][i] = DARK
    for k, x in enumerate((2, 29)):
        down = k == active
        rect(px, x, 2, 25, 21, LIGHT if down else GREY)
        edge(px, x, 2, 25, 21, down)
        o = 1 if down else 0
        if k == 0:
            rect(px, x + 9 + o, 9 + o, 7, 7, BLACK)
        else:
            for j, c in enumerate(((220, 30, 30), (30, 160, 40), (40, 60, 210))):
                rect(px, x + 5 + 5 * j + o, 7 + 3 * j + o, 6, 6, c)


def brushes_box(pressed):
    px = canvas(110, 281)
    tabs(px, 0)
    for n in range(21):
        x, y = n % 3 * 37, ROWS[n // 3]
        rect(px, x, y, 36, 36, GREY)
        edge(px, x, y, 36, 36, pressed)
        o = 1 if pressed else 0
        if n == 20:
            undo(px, x + 18 + o, y + 18 + o)
        else:
            pictogram(px, n, x + 18 + o, y + 18 + o)
    return px


def colour_box(pressed):
    px = canvas(110, 281)
    tabs(px, 1)
    edge(px, 2, 25, 106, 129, True)
    return px


def bar(pressed):
    px = canvas(25, 32)
    edge(px, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    # A brush: a brown handle and an orange tip leaving a stroke.
    for k in range(9):
        px[6 + k + o][15 - k // 2 + o] = BROWN
        px[6 + k + o][16 - k // 2 + o] = BROWN
    rect(px, 8 + o, 15 + o, 6, 6, ORANGE)
    for i in range(4, 21):
        px[25 + o][i + o] = NAVY
        px[26 + o][i + o] = NAVY
    return px


def main():
    os.chdir(HERE)
    save('brush_nrm.bmp', bar(False))
    save('brush_sel.bmp', bar(True))
    save('brushes.bmp', brushes_box(False))
    save('brushes_sel.bmp', brushes_box(True))
    save('colour.bmp', colour_box(False))
    save('colour_sel.bmp', colour_box(True))


if __name__ == '__main__':
    main()
