#!/usr/bin/env python3
# Draws the toolbox's pictures: its two boxes (110 x 281) with their tabs and items up (move.bmp,
# convert.bmp) and pressed (move_sel.bmp, convert_sel.bmp), where the box definition in
# ../module.cpp places them, and its module-bar button (25 x 32, bar.bmp and bar_sel.bmp). Run
# from this folder to write the files anew.
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The line module's pictures bring the frame module's drawing helpers and a box with tabs.
_spec = importlib.util.spec_from_file_location('attribute_pictures', os.path.join(HERE, '../../line/res/make_bitmaps.py'))
ap = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ap)
fp = ap.fp

Pen, save, edge, button = fp.Pen, fp.save, fp.edge, fp.button
GREY, LIGHT, DARK, WHITE, BLACK = fp.GREY, fp.LIGHT, fp.DARK, fp.WHITE, fp.BLACK
NAVY, BLUE, RED, SKY = fp.NAVY, fp.BLUE, fp.RED, fp.SKY
W, H = 110, 281


def fill_window(p):
    p.box(1, 3, 22, 18, BLACK, WHITE)
    p.box(8, 9, 8, 6, NAVY, SKY)
    for (x0, y0, x1, y1) in ((7, 8, 3, 5), (16, 8, 20, 5), (7, 15, 3, 18), (16, 15, 20, 18)):
        p.arrow(x0, y0, x1, y1, RED, 2)


def align(kind):
    # Three frames of different sizes and the common line they meet on.
    def draw(p):
        boxes = [(4, 7), (10, 5), (7, 9)]
        if kind in ('left', 'right', 'vcent'):
            x = {'left': 3, 'right': 20, 'vcent': 12}[kind]
            p.line(x, 1, x, 22, RED)
            for k, (w, h) in enumerate(boxes):
                w = [8, 14, 10][k]
                left = {'left': x, 'right': x - w + 1, 'vcent': x - w // 2}[kind]
                p.box(left, 2 + 7 * k, w, 6, BLACK, LIGHT)
        elif kind in ('top', 'bottom', 'hcent'):
            y = {'top': 3, 'bottom': 20, 'hcent': 12}[kind]
            p.line(1, y, 22, y, RED)
            for k in range(3):
                h = [8, 14, 10][k]
                top = {'top': y, 'bottom': y - h + 1, 'hcent': y - h // 2}[kind]
                p.box(2 + 7 * k, top, 6, h, BLACK, LIGHT)
        else:
            p.line(12, 1, 12, 22, RED)
            p.line(1, 12, 22, 12, RED)
            p.box(3, 3, 19, 19, BLACK)
            p.box(7, 7, 11, 11, BLACK)
    return draw


def to_master(p):
    p.poly([(2, 1), (11, 1), (14, 4), (14, 16), (2, 16)], BLACK, WHITE)
    p.text(5, 6, 'M', NAVY)
    p.box(12, 9, 10, 13, BLACK, WHITE)
    p.arrow(9, 19, 3, 19, RED)
    p.arrow(15, 6, 21, 6, RED)


def backwards(p):
    p.box(9, 2, 13, 11, BLACK, LIGHT)
    p.box(2, 9, 13, 11, BLACK, WHITE)
    p.arrow(18, 16, 18, 22, RED)


def forwards(p):
    p.box(2, 9, 13, 11, BLACK, WHITE)
    p.box(9, 2, 13, 11, BLACK, LIGHT)
    p.arrow(5, 7, 5, 1, RED)


def show_contents(p):
    p.dashbox(2, 3, 20, 18, BLACK)
    p.ellipse(12, 12, 7, 4, BLACK, WHITE)
    p.ellipse(12, 12, 2, 2, NAVY, NAVY)


def printer(p, crossed):
    p.box(5, 2, 14, 7, BLACK, WHITE)
    p.box(2, 8, 20, 9, BLACK, LIGHT)
    p.box(5, 14, 14, 8, BLACK, WHITE)
    if crossed:
        p.line(2, 2, 21, 21, RED, width=2)
        p.line(21, 2, 2, 21, RED, width=2)


def to_bitmap(p):
    p.box(1, 4, 10, 14, BLACK, WHITE)
    for y in (7, 10, 13):
        p.fill(3, y, 6, 1, NAVY)
    p.arrow(11, 11, 14, 11, RED)
    for j in range(12):
        for i in range(8):
            p.dot(15 + i, 5 + j, BLACK if (i // 2 + j // 2) % 2 else WHITE)


def small_kind(kind):
    # The frame kind's own picture at three quarters of its size.
    def draw(p):
        sub = [[None] * 24 for _ in range(24)]
        fp.KINDS[kind](Pen(sub))
        p.dashbox(0, 0, 9, 9, DARK, 1)
        for j in range(24):
            for i in range(24):
                c = sub[j][i]
                if c is not None:
                    p.dot(6 + i * 3 // 4, 6 + j * 3 // 4, c)
    return draw


MOVE = {1: fill_window, 3: align('hcent'), 4: align('top'), 5: align('vcent'), 6: align('left'),
        7: align('centre'), 8: align('right'), 10: align('bottom'), 15: to_master, 16: backwards, 17: forwards,
        18: show_contents, 19: lambda p: printer(p, False), 20: lambda p: printer(p, True)}
CONVERT = {9: to_bitmap, 12: small_kind(7), 15: small_kind(0), 16: small_kind(1), 17: small_kind(2),
           18: small_kind(3), 19: small_kind(4), 20: small_kind(5)}


def place(item):
    if item >= 12:
        return ((item - 12) % 3 * 37, 171 + (item - 12) // 3 * 37, 36)
    return (2 + item % 3 * 37, 25 + item // 3 * 37, 32)


def tab_move(p):
    p.box(1, 4, 9, 8, BLACK, LIGHT)
    p.arrow(10, 8, 15, 8, RED, 2)


def tab_convert(p):
    p.box(0, 4, 7, 8, BLACK, WHITE)
    p.arrow(7, 8, 9, 8, RED, 2)
    p.box(9, 4, 7, 8, BLACK, SKY)


TABS = [(2, 52), (56, 52)]
TAB_PICS = [tab_move, tab_convert]


def box(items, active, pressed):
    px = ap.tabbed(TABS, active, TAB_PICS)
    for item, draw in items.items():
        x, y, size = place(item)
        button(px, x, y, size, draw, pressed)
    return px


def bar(pressed):
    px = [[GREY] * 25 for _ in range(32)]
    p = Pen(px)
    edge(p, 0, 0, 25, 32, pressed)
    q = p.at(1 if pressed else 0, 1 if pressed else 0)
    q.box(4, 10, 17, 14, BLACK, BROWN_LIGHT)
    q.fill(4, 14, 17, 1, BLACK)
    q.box(9, 7, 7, 4, BLACK)
    q.fill(11, 14, 3, 3, DARK)
    return px


BROWN_LIGHT = (200, 120, 40)


def main():
    for pressed, suffix in ((False, ''), (True, '_sel')):
        save(os.path.join(HERE, 'move' + suffix + '.bmp'), box(MOVE, tab_move, pressed))
        save(os.path.join(HERE, 'convert' + suffix + '.bmp'), box(CONVERT, tab_convert, pressed))
        save(os.path.join(HERE, 'bar' + suffix + '.bmp'), bar(pressed))


if __name__ == '__main__':
    main()
