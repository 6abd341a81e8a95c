#!/usr/bin/env python3
# Draws the buttons of the "Raster Generator" dialog: strips of four 36 x 28 looks (normal,
# pressed, checked, disabled) of a frame, a page and a document, each with a raster dot pattern
# and a plus (apply) or a cross (delete). Run from this folder.
import os
import sys

# The pixel helpers of the curve editor's buttons.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../layout/curvedit/res'))
from make_bitmaps import BLACK, DARK, GREY, LIGHT, WHITE, frame, rect, save  # noqa: E402

GREEN, RED = (0, 128, 0), (176, 0, 0)
W, H = 36, 28


def dots(px, x, y, w, h, ink):
    # A screen of growing dots, the module's subject.
    for j in range(0, h - 2, 4):
        for i in range(0, w - 2, 4):
            size = 1 + (i + j) * 2 // (w + h)
            rect(px, x + 1 + i, y + 1 + j, size, size, ink)


def sheet(px, x, y, w, h, ink, paper):
    rect(px, x, y, w, h, paper)
    frame(px, x, y, w, h, ink)


def frame_icon(px, ox, ink, paper):
    frame(px, ox + 5, 5, 18, 16, ink)
    rect(px, ox + 4, 4, 3, 3, ink)
    rect(px, ox + 21, 19, 3, 3, ink)
    dots(px, ox + 7, 7, 14, 12, ink)


def page_icon(px, ox, ink, paper):
    sheet(px, ox + 6, 3, 16, 21, ink, paper)
    dots(px, ox + 8, 6, 12, 15, ink)


def doc_icon(px, ox, ink, paper):
    sheet(px, ox + 10, 2, 14, 18, ink, paper)
    sheet(px, ox + 7, 4, 14, 18, ink, paper)
    sheet(px, ox + 4, 6, 14, 18, ink, paper)
    dots(px, ox + 6, 9, 10, 13, ink)


def plus(px, ox, c):
    rect(px, ox + 25, 18, 9, 3, c)
    rect(px, ox + 28, 15, 3, 9, c)


def cross(px, ox, c):
    for k in range(8):
        rect(px, ox + 25 + k, 15 + k, 2, 2, c)
        rect(px, ox + 32 - k, 15 + k, 2, 2, c)


def strip(icon, mark, colour):
    px = [[GREY] * (4 * W) for _ in range(H)]
    for n in range(4):
        ox = W * n
        pressed, disabled = n == 1, n == 3
        frame(px, ox, 0, W, H, DARK if pressed else WHITE)
        rect(px, ox + W - 1, 0, 1, H, WHITE if pressed else BLACK)
        rect(px, ox, H - 1, W, 1, WHITE if pressed else BLACK)
        if n == 2:
            rect(px, ox + 1, 1, W - 2, H - 2, LIGHT)
        s = ox + (1 if pressed else 0)
        ink, paper = (DARK, GREY) if disabled else (BLACK, WHITE)
        icon(px, s, ink, paper)
        mark(px, s, DARK if disabled else colour)
    return px


save('addframe.bmp', strip(frame_icon, plus, GREEN))
save('addpage.bmp', strip(page_icon, plus, GREEN))
save('adddoc.bmp', strip(doc_icon, plus, GREEN))
save('delframe.bmp', strip(frame_icon, cross, RED))
save('delpage.bmp', strip(page_icon, cross, RED))
