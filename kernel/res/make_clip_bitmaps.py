#!/usr/bin/env python3
# Draws the clipboard module's bitmaps: its module-bar button (25 x 32, normal and selected: a
# clipboard with a clip and a sheet) and its box (110 x 281, clipbox.bmp with the buttons up and
# clipbox_sel.bmp with them pressed): the tab, the list's frame and scroll bar, and the five
# commands where the box definition places them. Run from this folder to write the files anew.
import importlib.util
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


# The frame module's pen and buttons, the page module's list with its scroll bar.
_frames = _load('frame_bitmaps', '../../modules/layout/frames/res/make_bitmaps.py')
_page = _load('page_bitmaps', '../../modules/layout/page/res/make_bitmaps.py')
Pen, button, save = _frames.Pen, _frames.button, _frames.save

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
BOARD, CLIP, NAVY, RED, GREEN = (128, 96, 48), (160, 160, 160), (0, 0, 128), (192, 0, 0), (0, 128, 0)


def clipboard(w, h, pressed):
    px = [[GREY] * w for _ in range(h)]
    # A raised or sunken button edge.
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    for x in range(w):
        px[0][x], px[h - 1][x] = hi, lo
    for y in range(h):
        px[y][0], px[y][w - 1] = hi, lo
    bw, bh = 13, h - 8
    x0, y0 = (w - bw) // 2 + (1 if pressed else 0), 4 + (1 if pressed else 0)
    for y in range(y0, y0 + bh):
        for x in range(x0, x0 + bw):
            px[y][x] = BOARD
    for y in range(y0 + 3, y0 + bh - 2):
        for x in range(x0 + 2, x0 + bw - 2):
            px[y][x] = WHITE
    for y in range(y0 + 5, y0 + bh - 3, 2):
        for x in range(x0 + 3, x0 + bw - 3):
            px[y][x] = NAVY if pressed else BLACK
    for y in range(y0 - 1, y0 + 2):
        for x in range(x0 + 4, x0 + bw - 4):
            px[y][x] = CLIP
    return px


def write(name, px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) & ~3
    data = b''.join(bytes(v for c in px[y] for v in reversed(c)).ljust(stride, b'\0') for y in reversed(range(h)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(header + info + data)


# ---- the commands, each drawn into 24 x 24 ----


def board(p, x, y, w=14, h=18):
    # A clipboard with its clip and a written sheet.
    p.fill(x, y + 1, w, h - 1, BOARD)
    p.box(x, y + 1, w, h - 1, BLACK)
    p.fill(x + 2, y + 4, w - 4, h - 7, WHITE)
    for j in range(y + 6, y + h - 3, 2):
        p.fill(x + 3, j, w - 6, 1, BLACK)
    p.fill(x + w // 2 - 2, y, 4, 3, CLIP)
    p.box(x + w // 2 - 2, y, 4, 3, BLACK)


def frame_on_page(p, x, y, dashed):
    # The selected frame: its outline and its handles.
    if dashed:
        p.dashbox(x, y, 12, 10, BLACK, 2)
    else:
        p.box(x, y, 12, 10, BLACK, (128, 192, 255))
    for hx, hy in ((x - 1, y - 1), (x + 10, y - 1), (x - 1, y + 8), (x + 10, y + 8)):
        p.fill(hx, hy, 3, 3, BLACK)


def cut_from_page(p):
    frame_on_page(p, 2, 1, True)
    # Scissors: two blades crossing, their rings below.
    p.line(9, 3, 17, 16, BLACK, width=2)
    p.line(20, 3, 12, 16, BLACK, width=2)
    p.ellipse(10, 19, 3, 3, RED)
    p.ellipse(19, 19, 3, 3, RED)


def copy_from_page(p):
    frame_on_page(p, 2, 2, False)
    frame_on_page(p, 10, 11, False)
    p.fill(3, 18, 5, 1, GREEN)
    p.fill(5, 16, 1, 5, GREEN)


def move_to_page(p):
    board(p, 0, 0)
    p.arrow(9, 16, 22, 16, RED)
    p.arrow(9, 17, 22, 17, RED)


def copy_to_page(p):
    board(p, 0, 0)
    p.arrow(9, 16, 22, 16, GREEN)
    p.arrow(9, 17, 22, 17, GREEN)
    p.fill(15, 4, 7, 1, GREEN)
    p.fill(18, 1, 1, 7, GREEN)


def delete_entry(p):
    board(p, 5, 2)
    p.line(2, 7, 20, 23, RED, width=2)
    p.line(20, 7, 2, 23, RED, width=2)


COMMANDS = [(0, 208, cut_from_page), (37, 208, copy_from_page), (0, 245, move_to_page), (37, 245, copy_to_page),
            (74, 245, delete_entry)]


def box(pressed):
    px = [[GREY] * 110 for _ in range(281)]
    tab = clipboard(25, 21, False)
    for j in range(21):
        for i in range(25):
            px[2 + j][2 + i] = tab[j][i]
    _page.scroll_list(px)
    for x, y, draw in COMMANDS:
        button(px, x, y, 36, draw, pressed)
    return px


write('clip_nrm.bmp', clipboard(25, 32, False))
write('clip_sel.bmp', clipboard(25, 32, True))
save('clipbox.bmp', box(False))
save('clipbox_sel.bmp', box(True))
