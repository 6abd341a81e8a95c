#!/usr/bin/env python3
# Draws the text module's pictures: its module-bar button (25 x 32, up and pressed: bar.bmp,
# bar_sel.bmp), each of its six boxes (110 x 281) with its tabs and buttons up and pressed
# (codes.bmp, codes_sel.bmp ...), the three cursors of dragging text (move, copy, no drop) and
# the text cursors over an overflowing and an empty frame.
# Run from this folder to write the files anew.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../../kernel/res'), os.path.join(HERE, '../../../layout/curvedit/res')]
from make_cursors import cursor  # noqa: E402
from make_bitmaps import save, canvas, rect  # noqa: E402  (the curve editor's writer of 24-bit BMP files)
import importlib.util  # noqa: E402

# The page module's raised and pressed button edges.
_spec = importlib.util.spec_from_file_location('page_bitmaps', os.path.join(HERE, '../../../layout/page/res/make_bitmaps.py'))
_page = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_page)
bevel = _page.edge

GREY, LIGHT, DARK, WHITE, BLACK, NAVY = (192, 192, 192), (224, 224, 224), (128, 128, 128), (255, 255, 255), (0, 0, 0), (0, 0, 128)
W, H = 110, 281
TABS = [(2, 2, 12, 21), (15, 2, 12, 21), (29, 2, 12, 21), (42, 2, 12, 21), (56, 2, 25, 21), (83, 2, 25, 21)]
# Buttons of each box by item: small ones (0..11) three to a row, big ones (12..20) in three rows.
ITEMS = [
    [0, 1, 2, 3, 4, 6, 7, 9, 10, 12, 14, 15, 16, 20],
    [9, 11, 12, 14, 15, 16, 17, 18, 19, 20],
    [9, 12, 13, 14, 15, 16, 18, 19, 20],
    [],
    [0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20],
    [15, 16, 17, 18, 19, 20],
]
FIELDS = [[], [], [], [(2, 25, 106, 254)], [(2, 136, 106, 16), (2, 153, 106, 16)], [(2, 25, 106, 144)]]
NAMES = ['codes', 'tools', 'dict', 'chars', 'ruler', 'macros']



def glyph(px, x, y, s, seed, pressed):
    # A small letter-like mark: vertical stroke and bars, varied by the item number.
    c = NAVY if not pressed else BLACK
    m = s // 4
    rect(px, x + s // 2, y + m, 2, s - 2 * m, c)
    rect(px, x + m + seed % 3, y + m, s - 2 * m - seed % 3, 2, c)
    if seed % 2:
        rect(px, x + m, y + s - m - 2, s - 2 * m, 2, c)


def item_box(item):
    if item < 12:
        return 2 + item % 3 * 37, 25 + item // 3 * 37, 32
    return (item - 12) % 3 * 37, 171 + (item - 12) // 3 * 37, 36


# Box n of a module's tabbed box layout (its tabs, buttons by item, and list and field frames).
def box(n, pressed, tabs=None, items=None, fields=None):
    tabs, items, fields = tabs or TABS, items or ITEMS, fields or FIELDS
    px = canvas(W, H, GREY)
    for k, (x, y, w, h) in enumerate(tabs):
        rect(px, x, y, w, h, LIGHT if k == n else GREY)
        bevel(px, x, y, w, h, k == n)
        rect(px, x + w // 2 - 1, y + 6, 2, h - 12, NAVY)
    for item in items[n]:
        x, y, s = item_box(item)
        bevel(px, x, y, s, s, pressed)
        glyph(px, x, y, s, item, pressed)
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
