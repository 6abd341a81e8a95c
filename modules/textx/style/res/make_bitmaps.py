#!/usr/bin/env python3
# Draws the style module's pictures: its module-bar button (25 x 32, up and pressed: bar.bmp,
# bar_sel.bmp) and each of its eight boxes (110 x 281) with its tabs, buttons and the frames of
# its lists and fields, up and pressed (font.bmp, font_sel.bmp ...), every button showing its own
# command. Run from this folder to write the files anew.
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The text module's box drawing: its tabbed boxes, bevels, small pictures and BMP writer.
_spec = importlib.util.spec_from_file_location('text_bitmaps', os.path.join(HERE, '../../../text/text/res/make_bitmaps.py'))
_text = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_text)
canvas, rect, save, bevel = _text.canvas, _text.rect, _text.save, _text.bevel
GREY, NAVY, BLACK, WHITE, DARK, LIGHT = _text.GREY, _text.NAVY, _text.BLACK, _text.WHITE, _text.DARK, _text.LIGHT
RED, GREEN, SKY, YELLOW = _text.RED, _text.GREEN, _text.SKY, _text.YELLOW
lines, plus, pencil, disk, folder, lens, vspan, hspan = (_text.lines, _text.plus, _text.pencil, _text.disk,
                                                         _text.folder, _text.lens, _text.vspan, _text.hspan)

W, H = 110, 281
TABS = [(x, 2, 12, 21) for x in (2, 15, 29, 42, 56, 69, 83, 96)]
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

# ---- the commands ----


def change_style(p):
    # The working style poured into the text.
    p.text(1, 1, 'A', NAVY, 3)
    p.arrow(12, 6, 20, 14, GREEN)
    lines(p, 1, 17, 22, 3, BLACK, 3)


def check_style(p):
    # The style read out of the text.
    lines(p, 1, 2, 22, 3, BLACK, 3)
    p.text(2, 12, 'A', NAVY, 2)
    lens(p, 11, 10)


def load_fonts(p):
    p.text(1, 1, 'F', NAVY, 3)
    folder(p, 11, 12)
    p.arrow(17, 2, 17, 11, GREEN)


def size_kind(kind):
    # The height the size names: of the em square, of the capitals, or of the whole design.
    def draw(p):
        p.fill(5, 3, 1, 19, DARK)
        if kind == 'em':
            p.box(7, 3, 15, 19, DARK)
            p.text(9, 8, 'M', NAVY, 2)
            vspan(p, 2, 3, 21)
        elif kind == 'versal':
            p.text(8, 8, 'H', NAVY, 3)
            vspan(p, 2, 8, 22)
        else:
            p.text(7, 4, 'Ag', NAVY, 2)
            vspan(p, 2, 1, 23)
    return draw


def enter_size(p):
    for k in range(4):
        p.box(1, 2 + 5 * k, 12, 5, BLACK, WHITE)
    p.fill(2, 8, 10, 3, SKY)
    p.text(15, 2, '12', RED)
    p.arrow(19, 9, 11, 9, RED)


def proportional(p):
    p.text(1, 6, 'iW', NAVY, 2)
    hspan(p, 1, 22, 20)


def auto_kerning(p):
    p.text(3, 4, 'A', BLACK, 3)
    p.text(11, 4, 'V', BLACK, 3)
    p.text(16, 19, 'a', RED)


def numeric_table(p):
    for k, digits in enumerate(('12', '34', '56')):
        p.text(3, 2 + 7 * k, digits[0], NAVY)
        p.text(15, 2 + 7 * k, digits[1], NAVY)
    p.line(11, 0, 11, 22, DARK)


def right_to_left(p):
    lines(p, 4, 4, 19, 3, NAVY, 4)
    p.arrow(20, 19, 2, 19, RED)


def underline_in_front(p):
    p.text(1, 2, 'Ay', NAVY, 2)
    p.fill(1, 15, 22, 2, RED)


def transparent_outline(p):
    p.fill(2, 2, 20, 20, YELLOW)
    p.box(6, 4, 12, 16, BLACK)
    p.box(9, 7, 6, 10, BLACK)


def style_list(p, x=1, y=1):
    for k in range(4):
        p.box(x, y + 5 * k, 14, 5, BLACK, WHITE)
        p.fill(x + 2, y + 2 + 5 * k, 8, 1, NAVY)


def list_parameters(p):
    style_list(p)
    for k, v in enumerate((2, 5)):
        p.fill(16, 6 + 8 * k, 7, 1, BLACK)
        p.fill(16 + v, 4 + 8 * k, 2, 5, DARK)


def load_list(p):
    style_list(p)
    folder(p, 12, 13)
    p.arrow(20, 1, 20, 12, GREEN)


def add_to_list(p):
    style_list(p)
    plus(p, 17, 8)


def change_settings(p):
    style_list(p)
    pencil(p, 13, 12)


def save_list(p):
    style_list(p)
    disk(p, 12, 12)


APPLY = {18: change_style, 19: check_style}
DRAWINGS = [
    {**APPLY, 20: load_fonts},
    {15: size_kind('em'), 16: size_kind('versal'), 17: size_kind('design'), **APPLY, 20: enter_size},
    {15: proportional, 16: auto_kerning, 17: numeric_table, **APPLY, 20: right_to_left},
    APPLY,
    {**APPLY, 20: underline_in_front},
    {**APPLY, 20: transparent_outline},
    {},
    {15: list_parameters, 17: load_list, 18: add_to_list, 19: change_settings, 20: save_list},
]

# ---- tabs ----


def tab_font(p):
    p.text(1, 3, 'F', BLACK)


def tab_size(p):
    p.text(0, 0, 'A', NAVY)
    p.text(4, 7, 'a', NAVY)


def tab_effects(p):
    for k in range(12):
        p.fill(5 - k // 3, k, 2, 1, NAVY)


def tab_attrib(p):
    p.box(0, 2, 8, 8, BLACK, (192, 0, 0))


def tab_under(p):
    p.text(1, 1, 'U', NAVY)
    p.fill(0, 9, 8, 1, RED)


def tab_outline(p):
    p.box(0, 1, 8, 10, BLACK)
    p.box(2, 3, 4, 6, BLACK)


def tab_shadow(p):
    p.fill(2, 3, 6, 9, DARK)
    p.box(0, 1, 6, 9, BLACK, WHITE)


def tab_list(p):
    lines(p, 0, 1, 8, 5, BLACK, 2)


PICTURES = [tab_font, tab_size, tab_effects, tab_attrib, tab_under, tab_outline, tab_shadow, tab_list]


def box(n, pressed):
    return _text.box(n, pressed, TABS, DRAWINGS, FIELDS, PICTURES)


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
