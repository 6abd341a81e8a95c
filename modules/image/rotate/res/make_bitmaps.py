#!/usr/bin/env python3
# Draws the image modules' pictures: the rotation module's module-bar button (25 x 32, normal and
# selected) and box (110 x 281: anti-alias and mask toggles, the angle field's place, five command
# buttons), and the mask module's button and box (three command buttons). Run from this folder to
# write the files anew; the mask module's go to ../../mask/res.
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../layout/curvedit/res')]
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, ORANGE, GREEN = (0, 0, 128), (255, 160, 0), (0, 128, 64)


def canvas(w, h):
    return [[GREY] * w for _ in range(h)]


def edge(px, x, y, w, h, pressed):
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    for i in range(w):
        px[y][x + i], px[y + h - 1][x + i] = hi, lo
    for j in range(h):
        px[y + j][x], px[y + j][x + w - 1] = hi, lo


def square(px, cx, cy, half, angle, colour, outline=None):
    """A filled square of half-size `half` turned by `angle` degrees about (cx, cy)."""
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)
    r = int(half * 1.5) + 1
    for j in range(-r, r + 1):
        for i in range(-r, r + 1):
            u, v = i * c + j * s, -i * s + j * c
            if abs(u) <= half and abs(v) <= half:
                edge_px = outline and (abs(u) > half - 1.2 or abs(v) > half - 1.2)
                px[cy + j][cx + i] = outline if edge_px else colour


def disc(px, cx, cy, r, colour):
    for j in range(-r, r + 1):
        for i in range(-r, r + 1):
            if i * i + j * j <= r * r:
                px[cy + j][cx + i] = colour


def arrow(px, x, y, colour):
    for i in range(12):
        px[y][x + i] = colour
    for k in range(4):
        px[y - k][x + 11 - k] = colour
        px[y + k][x + 11 - k] = colour


def button(px, x, y, kind, pressed, w=36, h=36):
    for j in range(h):
        for i in range(w):
            px[y + j][x + i] = GREY
    edge(px, x, y, w, h, pressed)
    o = 1 if pressed else 0
    cx, cy = x + w // 2 + o, y + h // 2 + o
    if kind == 'anti':
        square(px, cx, cy, 8, 20, (96, 96, 160), NAVY)
    elif kind == 'mask':
        square(px, cx, cy, 10, 0, BLACK)
        square(px, cx, cy, 7, 25, WHITE)
    elif kind == 'rotate':
        square(px, cx, cy, 8, 30, ORANGE, NAVY)
    elif kind == 'copy':
        square(px, cx - 5, cy - 4, 6, 0, WHITE, NAVY)
        square(px, cx + 5, cy + 4, 6, 30, ORANGE, NAVY)
    elif kind == 'cut':
        square(px, cx, cy, 8, 30, ORANGE, NAVY)
        for k in range(-10, 11):
            px[cy + k][cx + k] = BLACK
    elif kind == 'paste':
        square(px, cx, cy + 3, 8, 0, WHITE, NAVY)
        arrow(px, cx - 6, cy - 10, GREEN)
    elif kind == 'delete':
        square(px, cx, cy, 8, 0, WHITE, NAVY)
        for k in range(-9, 10):
            px[cy + k][cx + k] = (192, 0, 0)
            px[cy + k][cx - k] = (192, 0, 0)
    elif kind == 'invert':
        square(px, cx, cy, 11, 0, BLACK)
        disc(px, cx, cy, 7, WHITE)
    elif kind == 'create':
        square(px, cx, cy, 11, 0, ORANGE)
        disc(px, cx, cy, 7, NAVY)
    elif kind == 'dissolve':
        square(px, cx - 4, cy - 4, 6, 0, ORANGE)
        disc(px, cx + 5, cy + 5, 5, NAVY)


def rotate_box(pressed):
    px = canvas(110, 281)
    button(px, 1, 28, 'anti', pressed, 33, 33)
    button(px, 39, 28, 'mask', pressed, 34, 33)
    square(px, 55, 120, 24, 30, (224, 224, 224), NAVY)
    button(px, 0, 208, 'rotate', pressed)
    button(px, 39, 208, 'copy', pressed)
    button(px, 0, 245, 'cut', pressed)
    button(px, 39, 245, 'paste', pressed)
    button(px, 74, 245, 'delete', pressed)
    return px


def mask_box(pressed):
    px = canvas(110, 281)
    square(px, 55, 110, 34, 0, ORANGE)
    disc(px, 55, 110, 24, NAVY)
    button(px, 0, 208, 'invert', pressed)
    button(px, 0, 245, 'create', pressed)
    button(px, 37, 245, 'dissolve', pressed)
    return px


def bar(kind, pressed):
    px = canvas(25, 32)
    edge(px, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    if kind == 'rotate':
        square(px, 12 + o, 16 + o, 7, 30, ORANGE, NAVY)
    else:
        square(px, 12 + o, 16 + o, 8, 0, ORANGE)
        disc(px, 12 + o, 16 + o, 5, NAVY)
    return px


def main():
    os.chdir(HERE)
    save('rotate_nrm.bmp', bar('rotate', False))
    save('rotate_sel.bmp', bar('rotate', True))
    save('rotatebox.bmp', rotate_box(False))
    save('rotatebox_sel.bmp', rotate_box(True))
    mask = os.path.join(HERE, '../../mask/res')
    save(os.path.join(mask, 'mask_nrm.bmp'), bar('mask', False))
    save(os.path.join(mask, 'mask_sel.bmp'), bar('mask', True))
    save(os.path.join(mask, 'maskbox.bmp'), mask_box(False))
    save(os.path.join(mask, 'maskbox_sel.bmp'), mask_box(True))


if __name__ == '__main__':
    main()
