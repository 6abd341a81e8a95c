#!/usr/bin/env python3
# Draws the vector editor's pictures: each box (110 x 281) with its tabs and items up (tools.bmp
# ...) and pressed (tools_sel.bmp ...), where the box definition in ../module.cpp places them, the
# module-bar button (25 x 32) and the editor's cursors. Run from this folder to write them anew.
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('frame_pictures', os.path.join(HERE, '../../../layout/frames/res/make_bitmaps.py'))
fp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fp)
_lspec = importlib.util.spec_from_file_location('line_pictures', os.path.join(HERE, '../../../layout/line/res/make_bitmaps.py'))
lp = importlib.util.module_from_spec(_lspec)
_lspec.loader.exec_module(lp)
sys.path[:0] = [os.path.join(HERE, '../../../../kernel/res')]
from make_cursors import cursor  # noqa: E402

Pen, save, edge, button = fp.Pen, fp.save, fp.edge, fp.button
GREY, LIGHT, DARK, WHITE, BLACK = fp.GREY, fp.LIGHT, fp.DARK, fp.WHITE, fp.BLACK
NAVY, BLUE, RED, SKY = fp.NAVY, fp.BLUE, fp.RED, fp.SKY
W, H = 110, 281
ROWS = (23, 60, 97, 134, 171, 208, 245)


def at(item, tools=False):
    row = item // 3
    return (item % 3 * 37, ROWS[row] + (1 if tools and row == 2 else 0), 36)


# ---- pictures of the items ----

def curve(p, c=BLACK):
    pts = [(3 + t, 18 - round(14 * math.sin(math.pi * t / 18))) for t in range(19)]
    for a, b in zip(pts, pts[1:]):
        p.line(a[0], a[1], b[0], b[1], c)


def points(p):
    curve(p)
    for x, y in ((3, 18), (12, 5), (21, 18)):
        p.box(x - 2, y - 2, 5, 5, BLACK, WHITE)


def letter(s, c=NAVY):
    def draw(p):
        p.text(12 - 4 * len(s) + 1, 7, s, c, 2)
    return draw


def open_editor(p):
    p.box(2, 4, 20, 16, BLACK, WHITE)
    curve(p.at(0, 0), RED)


def close_editor(p):
    open_editor(p)
    p.line(14, 14, 22, 22, BLACK, width=2)


def magnify(p):
    p.ellipse(10, 10, 7, 7, BLACK, WHITE)
    p.line(15, 15, 22, 22, BLACK, width=3)


def full(p):
    p.dashbox(2, 2, 20, 20, BLACK)
    p.box(6, 6, 12, 12, BLACK, SKY)


def group(p):
    p.box(2, 2, 10, 10, BLACK, SKY)
    p.ellipse(15, 15, 6, 6, BLACK, LIGHT)
    p.dashbox(1, 1, 22, 22, RED)




def shrink(p):
    p.dashbox(1, 1, 22, 22, DARK)
    p.box(6, 6, 12, 12, BLACK, SKY)
    p.arrow(1, 1, 6, 6, RED)


def join(p):
    p.box(2, 6, 9, 12, BLACK, SKY)
    p.box(13, 6, 9, 12, BLACK, SKY)
    p.line(11, 12, 13, 12, RED, width=2)


def settings(p):
    for y in (5, 12, 19):
        p.line(3, y, 21, y, BLACK)
    for x, y in ((8, 5), (16, 12), (6, 19)):
        p.box(x - 2, y - 2, 5, 5, BLACK, LIGHT)


def transform(p):
    p.poly([(3, 20), (8, 4), (21, 4), (16, 20)], BLACK, SKY)


def rotate(p):
    p.arc(12, 12, 9, 0, 270, BLACK)
    p.arrow(12, 3, 16, 3, RED)




# The object tools the frame module shows for frames look the same here.
TOOLS = {0: open_editor, 2: magnify, 3: close_editor, 5: full, 6: group, 7: fp.ungroup, 9: shrink, 10: join,
         11: settings, 12: transform, 13: rotate, 14: fp.proportional, 15: fp.create, 16: fp.modify, 17: fp.copy,
         18: fp.background, 19: fp.foreground, 20: fp.delete}


def shape(n):
    # The raster-area shapes the kernel outlines.
    def draw(p):
        if n == 8:
            p.ellipse(12, 12, 10, 8, BLACK, LIGHT)
        elif n == 6:
            p.poly([(12, 2), (22, 12), (12, 22), (2, 12)], BLACK, LIGHT)
        elif n == 7:
            p.poly([(8, 2), (16, 2), (22, 8), (22, 16), (16, 22), (8, 22), (2, 16), (2, 8)], BLACK, LIGHT)
        elif n in (9, 10, 12, 13):
            tri = [(12, 3), (21, 20), (3, 20)]
            for _ in range({9: 0, 10: 1, 12: 2, 13: 3}[n]):
                tri = [(23 - y, x) for x, y in tri]
            p.poly(tri, BLACK, LIGHT)
        elif n in (11, 14):
            k = 5 if n == 11 else 16
            inner = 0.45 if n == 11 else 0.7
            pts = [(12 + round((10 if j % 2 == 0 else 10 * inner) * math.cos(math.pi * j / k - math.pi / 2)),
                    12 + round((10 if j % 2 == 0 else 10 * inner) * math.sin(math.pi * j / k - math.pi / 2)))
                   for j in range(2 * k)]
            p.poly(pts, BLACK, LIGHT)
        else:
            c = (0, 4, 5, 3, 4, 5)[n] if n < 6 else 0
            pts = [(2 + c, 4), (21 - c, 4), (21, 4 + c), (21, 19 - c), (21 - c, 19), (2 + c, 19), (2, 19 - c), (2, 4 + c)]
            p.poly(pts, BLACK, LIGHT)
    return draw


SHAPES = {n: shape(n) for n in range(15)}


def path_line(p):
    p.line(3, 20, 21, 4, BLACK, width=2)


def reverse(p):
    curve(p)
    p.arrow(14, 20, 4, 20, RED)


def close_round(p):
    p.ellipse(12, 12, 9, 7, BLACK)
    p.fill(19, 10, 4, 4, RED)


def convert(p):
    p.line(2, 20, 10, 4, BLACK)
    curve(p.at(0, 0), BLUE)


def join_paths(p):
    p.line(2, 12, 11, 12, BLACK, width=2)
    p.line(13, 12, 22, 12, BLACK, width=2)
    p.box(10, 10, 5, 5, RED, WHITE)


def separate(p):
    p.line(2, 12, 9, 12, BLACK, width=2)
    p.line(15, 12, 22, 12, BLACK, width=2)
    p.line(12, 4, 12, 20, RED)


def tangents(p):
    curve(p)
    p.line(3, 18, 9, 3, BLUE)
    p.line(21, 18, 15, 3, BLUE)


def cut(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.ellipse(12, 12, 5, 5, RED, SKY)


def copy_path(p):
    curve(p.at(-1, -2))
    curve(p.at(1, 3), BLUE)


def delete_path(p):
    curve(p)
    p.line(4, 4, 20, 20, RED, width=2)


PATH = {0: path_line, 1: curve, 2: magnify, 5: full, 6: points, 7: letter('-', RED), 8: letter('+', RED), 9: reverse,
        10: close_round, 11: convert, 12: join_paths, 13: separate, 15: tangents, 16: cut, 17: copy_path,
        20: delete_path}

TABS = [(2, 25, 'tools'), (29, 25, 'shapes'), (56, 25, 'path'), (83, 12, 'fill'), (96, 12, 'border')]


def tab_picture(p, kind):
    if kind == 'tools':
        p.poly([(6, 2), (6, 13), (9, 10), (11, 15), (12, 14), (10, 9), (13, 9)], BLACK, WHITE)
    elif kind == 'shapes':
        p.ellipse(9, 8, 7, 5, BLACK, LIGHT)
    elif kind == 'path':
        for x, y in ((2, 12), (9, 4), (16, 12)):
            p.box(x - 1, y - 1, 3, 3, BLACK, WHITE)
        p.line(2, 12, 9, 4, BLACK)
        p.line(9, 4, 16, 12, BLACK)
    elif kind == 'fill':
        p.fill(0, 3, 6, 9, RED)
    else:
        p.box(0, 3, 6, 9, BLUE)


def tabs(px, active):
    p = Pen(px)
    p.fill(0, 23, W, 1, DARK)
    for x, w, kind in TABS:
        down = kind == active
        p.fill(x, 2, w, 21, LIGHT if down else GREY)
        edge(p, x, 2, w, 21, down)
        o = 1 if down else 0
        tab_picture(p.at(x + (w - (18 if w > 20 else 6)) // 2 + o, 4 + o), kind)


def box(items, tools, tab, pressed):
    px = [[GREY] * W for _ in range(H)]
    tabs(px, tab)
    for item, draw in items.items():
        x, y, size = at(item, tools)
        button(px, x, y, size, draw, pressed)
    return px


# The colour lists and the line element as the line module draws them.
def fill_box(pressed):
    px = box({}, False, 'fill', pressed)
    lp.colour_list(px, 0, 25, 110, 125)
    return px


def border_box(pressed):
    px = box({}, False, 'border', pressed)
    lp.colour_list(px, 0, 25, 110, 125)
    lp.Pen(px).text(3, 179, 'WEIGHT', BLACK)
    lp.line_element(px, 2, 193, pressed)
    lp.line_ends(px, 2, 251, pressed)
    return px


def bar(pressed):
    px = [[GREY] * 25 for _ in range(32)]
    p = Pen(px)
    edge(p, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    q = p.at(o, o)
    q.box(3, 5, 19, 22, BLACK, WHITE)
    pts = [(5 + t, 22 - round(14 * math.sin(math.pi * t / 15))) for t in range(16)]
    for a, b in zip(pts, pts[1:]):
        q.line(a[0], a[1], b[0], b[1], RED)
    for x, y in ((5, 22), (12, 8), (20, 22)):
        q.fill(x - 1, y - 1, 3, 3, NAVY)
    return px


CURSORS = {
    'pointing': """
      H
     #o#
     #o#
     #o#
     #o####
     #o#oo###
  ## #o#oo#oo#
 #oo##ooooo#o#
 #ooo#oooooooo#
  #oooooooooo#
   #ooooooooo#
    #oooooooo#
     #oooooo#
      ######
""",
    'moving': """
     ##
    #oo#
  ##oooo##
 #oooooooo#
 #oooHoooo#
 #oooooooo#
  #oooooo#
   #oooo#
    ####
""",
    'delpoint': """
H
##
#o#
#oo#
#ooo#
#oooo#
#oo###
#o#
##      ########
        #oooooo#
        ########
""",
    'hammer': """
 H######
 #oooooo#
 #oooooo#
  ###o###
     #o#
     #o#
     #o#
     #o#
     #o#
     ###
""",
    'chgdir': """
H
##
#o#
#oo#
#ooo#
#oo##
#o#   #
##   ####
      #
""",
    'magnify': """
   ####
  #oooo#
 #oooooo#
 #oooooo#
 #oooHoo#
 #oooooo#
  #oooo##
   #####o#
       #oo#
        #oo#
         ##
""",
    'round': """
H
##
#o#
#oo#
#ooo#
#oo##
#o#   ####
##   #    #
     #    #
      ####
""",
    'cut': """
 #     #
 ##   ##
  #o o#
   #H#
  ## ##
 #  #  #
 #  #  #
  ##  ##
""",
    'join': """
H
##
#o#
#oo#
#ooo#
#oo##
#o#
##  ###  ###
    #o####o#
    ###  ###
""",
    'snap': """
    #
    #
    #
####H####
    #
    #
    #
""",
}


def main():
    save('bar.bmp', bar(False))
    save('bar_sel.bmp', bar(True))
    for name, items, tools, tab in (('tools', TOOLS, True, 'tools'), ('shapes', SHAPES, False, 'shapes'),
                                    ('path', PATH, False, 'path')):
        save(name + '.bmp', box(items, tools, tab, False))
        save(name + '_sel.bmp', box(items, tools, tab, True))
    for name, make in (('fill', fill_box), ('border', border_box)):
        save(name + '.bmp', make(False))
        save(name + '_sel.bmp', make(True))
    for name, pic in CURSORS.items():
        with open(name + '.cur', 'wb') as f:
            f.write(cursor(pic))


if __name__ == '__main__':
    main()
