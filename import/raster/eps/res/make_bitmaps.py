#!/usr/bin/env python3
# Draws the EPS module's pictures: its box (110 x 281) with its tab and four items up (box.bmp)
# and pressed (box_sel.bmp), where the box definition in ../eps.cpp places them, and its
# module-bar button (25 x 32, bar.bmp and bar_sel.bmp). Run from this folder to write them anew.
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    'frame_pictures', os.path.join(HERE, '../../../../modules/layout/frames/res/make_bitmaps.py'))
fp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fp)

Pen, save, edge, button = fp.Pen, fp.save, fp.edge, fp.button
GREY, LIGHT, DARK, WHITE, BLACK = fp.GREY, fp.LIGHT, fp.DARK, fp.WHITE, fp.BLACK
NAVY, BLUE, RED = fp.NAVY, fp.BLUE, fp.RED
W, H = 110, 281

fp.FONT.update({k: v.split('/') for k, v in {
    'E': '###/#../##./#../###', 'P': '##./#.#/##./#../#..', 'S': '.##/#../.#./..#/##.',
}.items()})


def page(p):
    # A sheet with a folded corner and a curve on it: a placed PostScript drawing.
    p.poly([(4, 1), (15, 1), (20, 6), (20, 22), (4, 22)], BLACK, WHITE)
    p.line(15, 1, 15, 6, BLACK)
    p.line(15, 6, 20, 6, BLACK)
    p.text(7, 9, 'EPS', NAVY)


def insert(p):
    page(p)
    p.arrow(0, 19, 9, 19, RED)


def info(p):
    page(p)
    p.fill(12, 14, 8, 9, WHITE)
    p.box(12, 14, 8, 9, BLACK)
    p.fill(15, 16, 2, 1, NAVY)
    p.fill(15, 18, 2, 4, NAVY)


def ideal(p):
    page(p)
    p.arrow(6, 18, 1, 23, RED)
    p.arrow(18, 18, 23, 23, RED)


def delete(p):
    page(p)
    p.line(3, 12, 21, 23, RED, width=2)
    p.line(21, 12, 3, 23, RED, width=2)


ITEMS = {15: (insert, 0, 208), 17: (info, 74, 208), 19: (ideal, 37, 245), 20: (delete, 74, 245)}


def box(pressed):
    px = [[GREY] * W for _ in range(H)]
    p = Pen(px)
    p.fill(0, 23, W, 1, DARK)
    p.fill(0, 24, W, 1, WHITE)
    p.fill(2, 2, 25, 21, LIGHT)
    edge(p, 2, 2, 25, 21, True)
    p.text(6, 10, 'EPS', NAVY)
    # The frame the tools work on, crossed as a frame without a preview shows.
    q = p.at(20, 50)
    q.box(0, 0, 70, 120, BLACK, WHITE)
    q.line(0, 0, 69, 119, DARK)
    q.line(69, 0, 0, 119, DARK)
    q.text(5, 5, 'EPS', BLACK, 2)
    for draw, x, y in ITEMS.values():
        button(px, x, y, 36, draw, pressed)
    return px


def bar(pressed):
    px = [[GREY] * 25 for _ in range(32)]
    p = Pen(px)
    edge(p, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    page(p.at(o, 4 + o))
    return px


def main():
    os.chdir(HERE)
    save('box.bmp', box(False))
    save('box_sel.bmp', box(True))
    save('bar.bmp', bar(False))
    save('bar_sel.bmp', bar(True))


if __name__ == '__main__':
    main()
