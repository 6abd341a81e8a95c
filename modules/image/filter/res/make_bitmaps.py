#!/usr/bin/env python3
# Draws the filter host's pictures: its module-bar button (25 x 32, normal and selected) and box
# (110 x 281: the filter list's well, six command buttons). Run from this folder to write them anew.
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The rotation module's drawing helpers (which bring the curve editor's BMP writer).
_spec = importlib.util.spec_from_file_location('image_shapes', os.path.join(HERE, '../../rotate/res/make_bitmaps.py'))
shapes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(shapes)
save = shapes.save
canvas, edge, square, disc, arrow = shapes.canvas, shapes.edge, shapes.square, shapes.disc, shapes.arrow
GREY, DARK, WHITE, BLACK = shapes.GREY, shapes.DARK, shapes.WHITE, shapes.BLACK
NAVY, ORANGE, GREEN = shapes.NAVY, shapes.ORANGE, shapes.GREEN
RED = (192, 0, 0)


def funnel(px, cx, cy, colour):
    for j in range(-8, 9):
        half = 9 - (j + 8) // 2 if j < 4 else 2
        for i in range(-half, half + 1):
            px[cy + j][cx + i] = colour


def button(px, x, y, kind, pressed, w=36, h=36):
    for j in range(h):
        for i in range(w):
            px[y + j][x + i] = GREY
    edge(px, x, y, w, h, pressed)
    o = 1 if pressed else 0
    cx, cy = x + w // 2 + o, y + h // 2 + o
    if kind == 'add':
        funnel(px, cx, cy, NAVY)
        for k in range(-5, 6):
            px[cy - 9][cx + 9 + k if cx + 9 + k < x + w - 1 else cx] = GREEN
        for k in range(-4, 5):
            px[cy - 9 + k][cx + 9] = GREEN
    elif kind == 'remove':
        funnel(px, cx, cy, NAVY)
        for k in range(-8, 9):
            px[cy + k][cx + k] = RED
            px[cy + k][cx - k] = RED
    elif kind == 'apply':
        square(px, cx, cy + 4, 7, 0, ORANGE, NAVY)
        funnel(px, cx, cy - 6, NAVY)
    elif kind == 'list':
        for r in range(4):
            for i in range(-9, 10):
                px[cy - 8 + 5 * r][cx + i] = NAVY
        arrow(px, cx - 6, cy + 11, GREEN)
    elif kind == 'info':
        for v, hgt in enumerate([3, 6, 11, 15, 9, 5, 12, 7, 4]):
            for k in range(hgt):
                px[cy + 9 - k][cx - 9 + 2 * v] = BLACK
    elif kind == 'about':
        disc(px, cx, cy, 10, NAVY)
        for k in range(-4, 7):
            px[cy + k][cx] = WHITE
            px[cy + k][cx + 1] = WHITE
        px[cy - 7][cx] = px[cy - 7][cx + 1] = WHITE


def box(pressed):
    px = canvas(110, 281)
    # The list's well: the scroll bar's place at the left, the rows beside it.
    edge(px, 2, 25, 106, 180, True)
    for j in range(26, 204):
        for i in range(17, 107):
            px[j][i] = WHITE
    button(px, 0, 208, 'add', pressed)
    button(px, 37, 208, 'remove', pressed)
    button(px, 74, 208, 'apply', pressed)
    button(px, 0, 245, 'list', pressed)
    button(px, 37, 245, 'info', pressed)
    button(px, 74, 245, 'about', pressed)
    return px


def bar(pressed):
    px = canvas(25, 32)
    edge(px, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    funnel(px, 12 + o, 16 + o, NAVY)
    return px


def main():
    os.chdir(HERE)
    save('filter_nrm.bmp', bar(False))
    save('filter_sel.bmp', bar(True))
    save('filterbox.bmp', box(False))
    save('filterbox_sel.bmp', box(True))


if __name__ == '__main__':
    main()
