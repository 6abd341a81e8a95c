#!/usr/bin/env python3
# Draws the style module's pictures: its module-bar button (25 x 32, up and pressed: bar.bmp,
# bar_sel.bmp) and each of its eight boxes (110 x 281) with its tabs, buttons and the frames of
# its lists and fields, up and pressed (font.bmp, font_sel.bmp ...).
# Run from this folder to write the files anew.
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The text module's box drawing: its tabbed boxes, bevels and BMP writer.
_spec = importlib.util.spec_from_file_location('text_bitmaps', os.path.join(HERE, '../../../text/text/res/make_bitmaps.py'))
_text = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_text)
canvas, rect, save, bevel = _text.canvas, _text.rect, _text.save, _text.bevel
GREY, NAVY, BLACK = _text.GREY, _text.NAVY, _text.BLACK

W, H = 110, 281
TABS = [(x, 2, 12, 21) for x in (2, 15, 29, 42, 56, 69, 83, 96)]
ITEMS = [[18, 19, 20], [15, 16, 17, 18, 19, 20], [15, 16, 17, 18, 19, 20], [18, 19], [18, 19, 20], [18, 19, 20], [],
         [15, 17, 18, 19, 20]]
COLOUR = (2, 25, 106, 129)
FIELDS = [
    [(2, 25, 106, 215)],
    [(2, 25, 106, 150), (37, 177, 50, 21)],
    [(2, 25, 106, 125), (37, 156, 50, 21), (37, 185, 50, 21)],
    [COLOUR, (37, 185, 50, 21), (37, 218, 50, 21)],
    [COLOUR, (37, 162, 40, 21), (37, 188, 40, 21), (37, 214, 40, 21)],
    [COLOUR, (36, 162, 40, 21)],
    [COLOUR, (18, 171, 50, 22), (18, 195, 50, 22)],
    [(2, 25, 106, 180)],
]
NAMES = ['font', 'size', 'effects', 'attrib', 'under', 'outline', 'shadow', 'list']


def box(n, pressed):
    return _text.box(n, pressed, TABS, ITEMS, FIELDS)


def bar(pressed):
    px = canvas(25, 32, GREY)
    bevel(px, 0, 0, 25, 32, pressed)
    # A large and a small letter side by side.
    rect(px, 5, 7, 2, 18, BLACK)
    rect(px, 5, 7, 8, 2, BLACK)
    rect(px, 5, 15, 6, 2, BLACK)
    rect(px, 15, 15, 2, 10, NAVY)
    rect(px, 15, 15, 5, 2, NAVY)
    return px


def main():
    save('bar.bmp', bar(False))
    save('bar_sel.bmp', bar(True))
    for n, name in enumerate(NAMES):
        save(name + '.bmp', box(n, False))
        save(name + '_sel.bmp', box(n, True))


if __name__ == '__main__':
    main()
