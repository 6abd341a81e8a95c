#!/usr/bin/env python3
# Draws the text module's pictures: its module-bar button (25 x 32, up and pressed: bar.bmp,
# bar_sel.bmp), each of its six boxes (110 x 281) with its tabs and buttons up and pressed
# (codes.bmp, codes_sel.bmp ...), every button showing its own command, the three cursors of
# dragging text (move, copy, no drop) and the text cursors over an overflowing and an empty frame.
# Run from this folder to write the files anew.
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../../kernel/res'), os.path.join(HERE, '../../../layout/curvedit/res')]
from make_cursors import cursor  # noqa: E402
from make_bitmaps import save, canvas, rect  # noqa: E402  (the curve editor's writer of 24-bit BMP files)


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


# The page module's raised and pressed button edges; the frame module's pen, buttons and letters.
_page = _load('page_bitmaps', '../../../layout/page/res/make_bitmaps.py')
_frames = _load('frame_bitmaps', '../../../layout/frames/res/make_bitmaps.py')
bevel = _page.edge
Pen = _frames.Pen

GREY, LIGHT, DARK, WHITE, BLACK, NAVY = (192, 192, 192), (224, 224, 224), (128, 128, 128), (255, 255, 255), (0, 0, 0), (0, 0, 128)
RED, GREEN, BLUE, YELLOW, SKY, BROWN = (192, 0, 0), (0, 128, 0), (0, 0, 255), (255, 224, 0), (128, 192, 255), (128, 80, 32)
W, H = 110, 281

# Letters the pictures need beyond the frame module's.
_frames.FONT.update({k: v.split('/') for k, v in {
    '3': '##./..#/.#./..#/##.', '4': '#.#/#.#/###/..#/..#', '5': '###/#../##./..#/##.', '6': '.##/#../##./#.#/.#.',
    '7': '###/..#/.#./#../#..', '9': '.#./#.#/.##/..#/##.', '+': '.../.#./###/.#./...', '-': '.../.../###/.../...',
    'H': '#.#/#.#/###/#.#/#.#', 'K': '#.#/##./#../##./#.#', 'O': '.#./#.#/#.#/#.#/.#.', 'P': '##./#.#/##./#../#..',
    'S': '.##/#../.#./..#/##.', 'U': '#.#/#.#/#.#/#.#/###', 'V': '#.#/#.#/#.#/#.#/.#.', 'W': '#...#/#...#/#.#.#/##.##/#...#',
    'b': '#../#../##./#.#/##.', 'c': '.../.##/#../#../.##', 'h': '#../#../##./#.#/#.#', 'y': '#.#/#.#/.##/..#/##.',
    'p': '.../##./#.#/##./#..', '.': './././././#', '[': '##/#./#./#./##', ']': '##/.#/.#/.#/##', '%': '#..#/..#./.#../#..#/....',
}.items()})

TABS = [(2, 2, 12, 21), (15, 2, 12, 21), (29, 2, 12, 21), (42, 2, 12, 21), (56, 2, 25, 21), (83, 2, 25, 21)]
FIELDS = [[], [], [], [(2, 25, 106, 254)], [(2, 136, 106, 16), (2, 153, 106, 16)], [(2, 25, 106, 144)]]
NAMES = ['codes', 'tools', 'dict', 'chars', 'ruler', 'macros']


def item_box(item):
    if item < 12:
        return 2 + item % 3 * 37, 25 + item // 3 * 37, 32
    return (item - 12) % 3 * 37, 171 + (item - 12) // 3 * 37, 36


# ---- small pictures the commands are made of (24 x 24 and less) ----


def lines(p, x, y, w, n, c=NAVY, gap=3, short=None):
    for k in range(n):
        p.fill(x, y + k * gap, w if k < n - 1 or short is None else short, 1, c)


def sheet(p, x=4, y=1, w=16, h=22):
    p.box(x, y, w, h, BLACK, WHITE)


def plus(p, x, y, c=GREEN):
    p.fill(x, y + 2, 5, 1, c)
    p.fill(x + 2, y, 1, 5, c)


def cross(p, x, y, s=8, c=RED):
    p.line(x, y, x + s, y + s, c, width=2)
    p.line(x + s, y, x, y + s, c, width=2)


def pencil(p, x, y):
    # Writing down to the left from (x + 9, y) to its point at (x, y + 9).
    for k in range(7):
        p.fill(x + 2 + k, y + 7 - k, 2, 2, YELLOW)
        p.dot(x + 2 + k, y + 6 - k, BLACK)
        p.dot(x + 4 + k, y + 8 - k, BLACK)
    p.fill(x + 9, y, 2, 2, RED)
    p.line(x, y + 9, x + 2, y + 7, BLACK)


def disk(p, x, y):
    p.box(x, y, 11, 11, BLACK, NAVY)
    p.fill(x + 2, y + 1, 7, 4, WHITE)
    p.fill(x + 3, y + 7, 5, 4, LIGHT)


def folder(p, x, y):
    p.fill(x, y + 1, 5, 2, YELLOW)
    p.box(x, y + 2, 12, 9, BLACK, YELLOW)


def book(p, x, y, letter, c):
    p.box(x, y, 12, 15, BLACK, c)
    p.fill(x + 1, y + 13, 11, 1, WHITE)
    p.text(x + 4, y + 4, letter, WHITE)


def lens(p, x, y):
    p.ellipse(x + 4, y + 4, 4, 4, BLACK, WHITE)
    p.line(x + 7, y + 7, x + 11, y + 11, BLACK, width=2)


def anchor(p, x, y):
    p.ellipse(x + 6, y + 2, 2, 2, BLACK)
    p.line(x + 6, y + 4, x + 6, y + 15, BLACK, width=2)
    p.fill(x + 3, y + 7, 8, 1, BLACK)
    p.arc(x + 6, y + 9, 6, 200, 340, BLACK)
    p.arc(x + 6, y + 10, 6, 200, 340, BLACK)


def frame_box(p, x, y, w=9, h=8):
    p.box(x, y, w, h, BLACK, SKY)


def tabmark(p, x, y, c=BLACK):
    # The ruler's tab: a stem down to an edge to the right.
    p.fill(x, y, 2, 8, c)
    p.fill(x, y + 6, 6, 2, c)


def ruler_strip(p, x, y, w=22):
    p.box(x, y, w, 7, BLACK, YELLOW)
    for k in range(x + 2, x + w - 1, 2):
        p.line(k, y + 1, k, y + (3 if (k - x) % 6 == 2 else 2), BLACK)


def vspan(p, x, y0, y1, c=RED):
    p.arrow(x, (y0 + y1) // 2, x, y0, c, 2)
    p.arrow(x, (y0 + y1) // 2, x, y1, c, 2)


def hspan(p, x0, x1, y, c=RED):
    p.arrow((x0 + x1) // 2, y, x0, y, c, 2)
    p.arrow((x0 + x1) // 2, y, x1, y, c, 2)


# ---- control codes ----


def page_number(mark):
    def draw(p):
        sheet(p)
        p.text(8, 8, mark, NAVY, 2)
        lines(p, 7, 19, 10, 1, DARK)
    return draw


def chapter(p):
    sheet(p)
    p.fill(6, 3, 12, 3, NAVY)
    p.text(6, 9, 'C', RED, 2)
    p.text(13, 9, '1', RED, 2)


def clock(p):
    p.ellipse(12, 12, 10, 10, BLACK, WHITE)
    for a, b in ((12, 3), (21, 12), (12, 21), (3, 12)):
        p.dot(a, b, BLACK)
    p.line(12, 12, 12, 5, BLACK, width=2)
    p.line(12, 12, 17, 14, RED, width=2)


def calendar(p):
    p.box(2, 3, 20, 19, BLACK, WHITE)
    p.fill(3, 4, 18, 4, RED)
    p.fill(7, 1, 2, 4, BLACK)
    p.fill(15, 1, 2, 4, BLACK)
    for j in range(10, 20, 3):
        for i in range(5, 20, 4):
            p.fill(i, j, 2, 2, NAVY)


def page_reference(forward):
    def draw(p):
        sheet(p, 7 if not forward else 1, 2, 15, 20)
        x = 9 if not forward else 3
        p.text(x + 2, 7, 'p', NAVY, 2)
        if forward:
            p.arrow(10, 18, 23, 18, RED)
        else:
            p.arrow(14, 18, 0, 18, RED)
    return draw


def footnote(p):
    sheet(p)
    lines(p, 7, 4, 10, 3, NAVY)
    p.text(17, 3, '1', RED)
    p.fill(6, 15, 6, 1, BLACK)
    p.text(7, 17, '1', RED)
    p.fill(11, 19, 6, 1, NAVY)


def index_entry(p):
    sheet(p)
    for k, ch in enumerate('ABC'):
        p.text(7, 3 + 6 * k, ch, RED)
        p.fill(11, 5 + 6 * k, 6, 1, NAVY)


def kerning(p):
    p.text(1, 5, 'A', BLACK, 3)
    p.text(13, 5, 'V', BLACK, 3)
    p.arrow(3, 21, 10, 21, RED)
    p.arrow(21, 21, 14, 21, RED)


def comment(p):
    p.poly([(2, 3), (22, 3), (22, 15), (11, 15), (6, 21), (7, 15), (2, 15)], BLACK, YELLOW)
    lines(p, 5, 6, 14, 3, NAVY, 3, 8)


def text_style(p):
    p.text(1, 3, 'A', NAVY, 4)
    p.text(15, 11, 'a', RED, 2)


def forced_pipe(p):
    frame_box(p, 0, 2, 10, 12)
    frame_box(p, 14, 10, 10, 12)
    lines(p, 2, 5, 6, 3, NAVY)
    p.arrow(6, 15, 16, 15, RED)
    p.line(6, 11, 6, 15, RED)


def delete_block(p):
    p.fill(2, 4, 20, 15, SKY)
    lines(p, 3, 5, 18, 5, BLACK)
    cross(p, 6, 7, 11)


CODES = {0: page_number('1'), 1: page_number('+1'), 2: chapter, 3: clock, 4: calendar, 6: page_reference(False),
         7: page_reference(True), 9: footnote, 10: index_entry, 12: kerning, 14: comment, 15: text_style,
         16: forced_pipe, 20: delete_block}

# ---- tools ----


def editor(p):
    p.box(1, 2, 22, 20, BLACK, WHITE)
    p.fill(2, 3, 20, 4, NAVY)
    lines(p, 4, 10, 16, 4, BLACK, 3, 9)
    p.fill(13, 18, 1, 4, RED)


def drop_cap(p):
    p.text(1, 1, 'A', RED, 3)
    lines(p, 12, 2, 11, 3, NAVY, 4)
    lines(p, 1, 18, 22, 2, NAVY, 4)


def key_bindings(p):
    for x, ch in ((0, 'A'), (12, 'K')):
        p.box(x, 6, 12, 12, BLACK, LIGHT)
        p.fill(x + 1, 16, 10, 1, DARK)
        p.text(x + 4, 9, ch, BLACK)


def search_comment(p):
    p.poly([(2, 2), (18, 2), (18, 12), (9, 12), (5, 17), (6, 12), (2, 12)], BLACK, YELLOW)
    lens(p, 10, 9)


def insert_frame(copying):
    def draw(p):
        frame_box(p, 1, 1, 9, 8)
        if copying:
            frame_box(p, 4, 4, 9, 8)
            plus(p, 16, 1)
        lines(p, 1, 15, 22, 3, NAVY, 3)
        p.arrow(10, 8, 15, 15, RED)
    return draw


def anchor_settings(p):
    anchor(p, 0, 3)
    for k, v in enumerate((3, 6, 2)):
        p.fill(15, 5 + 6 * k, 8, 1, BLACK)
        p.fill(15 + v, 3 + 6 * k, 2, 5, NAVY)


def paste_anchor(copying):
    def draw(p):
        anchor(p, 4, 0)
        lines(p, 1, 20, 22, 2, NAVY, 2)
        p.arrow(19, 5, 19, 17, RED if not copying else GREEN)
        if copying:
            plus(p, 1, 1)
    return draw


TOOLS = {9: editor, 11: drop_cap, 12: key_bindings, 14: search_comment, 15: insert_frame(False),
         16: insert_frame(True), 17: anchor_settings, 18: paste_anchor(False), 19: paste_anchor(True),
         20: delete_block}

# ---- dictionary ----


def spellcheck(p):
    p.text(1, 3, 'abc', NAVY, 2)
    p.line(6, 17, 10, 21, GREEN, width=2)
    p.line(10, 21, 20, 11, GREEN, width=2)


def dictionary(letter, c, action):
    def draw(p):
        book(p, 1, 2, letter, c)
        if action == 'edit':
            pencil(p, 12, 11)
        elif action == 'save':
            disk(p, 12, 12)
        else:
            folder(p, 12, 12)
            p.arrow(18, 4, 18, 11, GREEN)
    return draw


def hyphenate(p):
    p.text(1, 5, 'hy', NAVY, 2)
    p.fill(15, 10, 6, 2, RED)
    lines(p, 1, 19, 22, 2, NAVY, 3, 12)


def hyph_settings(p):
    p.text(2, 2, 'a', NAVY, 2)
    p.fill(9, 6, 5, 2, RED)
    p.text(15, 2, 'b', NAVY, 2)
    for k, v in enumerate((4, 12)):
        p.fill(2, 16 + 5 * k, 20, 1, BLACK)
        p.fill(2 + v, 14 + 5 * k, 3, 5, DARK)


DICT = {9: spellcheck, 12: dictionary('A', NAVY, 'edit'), 13: dictionary('A', NAVY, 'save'),
        14: dictionary('A', NAVY, 'load'), 15: hyphenate, 16: hyph_settings, 18: dictionary('-', RED, 'edit'),
        19: dictionary('-', RED, 'save'), 20: dictionary('-', RED, 'load')}

# ---- text ruler ----


def tab(kind):
    def draw(p):
        ruler_strip(p, 1, 14)
        if kind == 'leader':
            for x in range(1, 12, 3):
                p.fill(x, 9, 2, 2, BLACK)
        tabmark(p, 12, 3)
        if kind == 'delete':
            cross(p, 3, 2, 8)
    return draw


def line_spacing(relative):
    def draw(p):
        lines(p, 8, 4, 15, 2, NAVY, 8)
        lines(p, 8, 20, 15, 1, NAVY)
        vspan(p, 3, 4, 12)
        if relative:
            p.text(10, 14, '%', RED)
        else:
            p.text(10, 14, 'pt', RED)
    return draw


def justify(kind):
    def draw(p):
        for k, w in enumerate((20, 14, 18, 10, 16)):
            if kind == 'full':
                w = 20 if k < 4 else 10
            x = {'left': 2, 'centre': 12 - w // 2, 'right': 22 - w, 'full': 2}[kind]
            p.fill(x, 3 + 4 * k, w, 2, NAVY)
    return draw


def word_spacing(p):
    p.fill(1, 9, 7, 6, NAVY)
    p.fill(16, 9, 7, 6, NAVY)
    hspan(p, 9, 15, 18)


def leader_char(p):
    p.box(8, 4, 9, 13, BLACK, WHITE)
    p.fill(11, 12, 3, 3, RED)
    for x in range(1, 24, 4):
        p.fill(x, 20, 2, 2, BLACK)


def hyph_parameters(p):
    ruler_strip(p, 1, 1)
    p.text(2, 12, 'a', NAVY, 2)
    p.fill(9, 16, 5, 2, RED)
    p.text(15, 12, 'b', NAVY, 2)


def vertical_align(p):
    p.box(2, 1, 15, 22, BLACK, WHITE)
    lines(p, 5, 9, 9, 3, NAVY)
    vspan(p, 20, 2, 21)


def ruler_command(insert):
    def draw(p):
        ruler_strip(p, 1, 1)
        lines(p, 1, 15, 22, 3, NAVY)
        if insert:
            p.arrow(12, 8, 12, 15, GREEN)
        else:
            cross(p, 7, 10, 10)
    return draw


RULER = {0: tab('plain'), 1: tab('leader'), 2: tab('delete'), 3: line_spacing(False), 4: justify('left'),
         5: justify('centre'), 6: line_spacing(True), 7: justify('right'), 8: justify('full'), 15: word_spacing,
         16: leader_char, 17: hyph_parameters, 18: vertical_align, 19: ruler_command(True), 20: ruler_command(False)}

# ---- text macros ----


def block_end(start):
    def draw(p):
        lines(p, 1, 6, 22, 4, NAVY, 4)
        if start:
            p.fill(9, 4, 14, 12, SKY)
            p.text(6, 3, '[', RED, 3)
        else:
            p.fill(1, 4, 14, 12, SKY)
            p.text(14, 3, ']', RED, 3)
        lines(p, 1, 6, 22, 3, NAVY, 4)
    return draw


def macro(action):
    def draw(p):
        p.text(1, 2, 'M', NAVY, 2)
        if action == 'load':
            folder(p, 11, 12)
            p.arrow(17, 4, 17, 11, GREEN)
        elif action == 'define':
            plus(p, 14, 3)
            p.fill(1, 16, 12, 6, SKY)
        elif action == 'change':
            pencil(p, 12, 10)
        else:
            disk(p, 12, 12)
    return draw


MACROS = {15: block_end(True), 16: block_end(False), 17: macro('load'), 18: macro('define'), 19: macro('change'),
          20: macro('save')}

DRAWINGS = [CODES, TOOLS, DICT, {}, RULER, MACROS]

# ---- tabs: each box's own small picture ----


def tab_codes(p):
    # A paragraph mark.
    p.fill(3, 0, 5, 5, NAVY)
    p.fill(1, 1, 2, 3, NAVY)
    p.fill(5, 0, 1, 12, NAVY)
    p.fill(7, 0, 1, 12, NAVY)


def tab_tools(p):
    p.fill(0, 0, 8, 3, BLACK)
    p.fill(3, 3, 2, 9, BROWN)


def tab_dict(p):
    p.box(0, 0, 8, 12, BLACK, NAVY)
    p.fill(1, 10, 7, 1, WHITE)


def tab_chars(p):
    p.text(1, 3, 'A', BLACK)


def tab_ruler(p):
    ruler_strip(p, 0, 2, 19)


def tab_macros(p):
    p.text(0, 1, 'M', NAVY)
    lines(p, 7, 2, 10, 3, BLACK, 2)


TAB_PICTURES = [tab_codes, tab_tools, tab_dict, tab_chars, tab_ruler, tab_macros]


def draw_tabs(px, n, tabs, pictures):
    p = Pen(px)
    for k, (x, y, w, h) in enumerate(tabs):
        rect(px, x, y, w, h, LIGHT if k == n else GREY)
        bevel(px, x, y, w, h, k == n)
        o = 1 if k == n else 0
        pictures[k](p.at(x + 2 + o, y + 4 + o))


# Box n of a module's tabbed box layout: its tabs, its buttons each with its own picture, and the
# frames of its lists and fields.
def box(n, pressed, tabs=None, drawings=None, fields=None, pictures=None):
    tabs, drawings = tabs or TABS, drawings or DRAWINGS
    fields, pictures = fields or FIELDS, pictures or TAB_PICTURES
    px = canvas(W, H, GREY)
    draw_tabs(px, n, tabs, pictures)
    for item, draw in drawings[n].items():
        x, y, s = item_box(item)
        _frames.button(px, x, y, s, draw, pressed)
    for (x, y, w, h) in fields[n]:
        rect(px, x, y, w, h, WHITE)
        bevel(px, x, y, w, h, True)
    return px


def bar(pressed):
    px = canvas(25, 32, GREY)
    bevel(px, 0, 0, 25, 32, pressed)
    # A text cursor beside three lines of text.
    for j in range(3):
        rect(px, 4, 7 + 7 * j, 11, 2, BLACK)
    rect(px, 18, 6, 1, 20, NAVY)
    rect(px, 16, 6, 5, 1, NAVY)
    rect(px, 16, 25, 5, 1, NAVY)
    return px


ARROW = """
H
##
#o#
#oo#
#ooo#
#oooo#
#ooooo#
#oooooo#
#ooooooo#
#oooo#####
#oo#oo#
#o# #oo#
##  #oo#
     #oo#
     #oo#
      ##
"""
MOVE = ARROW + """
        ###########
        #ooooooooo#
        #o#######o#
        #ooooooooo#
        #o#####ooo#
        #ooooooooo#
        ###########
"""
COPY = ARROW + """
        ###########
        #ooooooooo#
        #oooo#oooo#
        #oo#####oo#
        #oooo#oooo#
        #ooooooooo#
        ###########
"""
NODROP = """
          #######
        ##ooooooo##
       #ooo#####ooo#
      #oo##     ##oo#
     #oo#        #ooo#
     #o#        #ooo##
    #oo#       #ooo# #o#
    #o#       #ooo#   #o#
    #o#      #ooH#    #o#
    #o#     #ooo#     #o#
    #o#    #ooo#      #o#
     #o#  #ooo#      #o#
     #oo##ooo#      #oo#
      #oooooo#     #oo#
       #ooo##     ##oo#
        ##ooooooooooo#
          ###########
"""
# The text cursor over a full frame (overflow: an arrow out of the bottom) and over an empty one
# (nothing for the chain to reach: a bar below the cursor).
IBEAM = """
### ###
   H
   #
   #
   #
   #
   #
   #
   #
   #
   #
### ###
"""
OVER = IBEAM + """
   #
   #
 #####
  ###
   #
"""
UNDER = IBEAM + """

#######
#######
"""


def main():
    save('bar.bmp', bar(False))
    save('bar_sel.bmp', bar(True))
    for n, name in enumerate(NAMES):
        save(name + '.bmp', box(n, False))
        save(name + '_sel.bmp', box(n, True))
    for name, pic in (('txtmove', MOVE), ('txtcopy', COPY), ('nodrop', NODROP), ('txtover', OVER),
                      ('txtunder', UNDER)):
        with open(name + '.cur', 'wb') as f:
            f.write(cursor(pic))


if __name__ == '__main__':
    main()
