#!/usr/bin/env python3
# Draws the page module's pictures: its module-bar button (25 x 32, normal and selected) and its two
# boxes (110 x 281), the page-layout group (a spread above thirteen 36 x 36 buttons) and the
# master-page group (the list's frame and scroll bar above six buttons), each normal and with every
# button pressed. Run from this folder to write the files anew.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../curvedit/res')]
from make_bitmaps import save, canvas, rect, frame  # noqa: E402  (the curve editor's BMP writer)

GREY, DARK, WHITE, BLACK = (192, 192, 192), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, RED, GREEN, YELLOW = (0, 0, 128), (192, 0, 0), (0, 128, 0), (255, 224, 96)
CYAN, MAGENTA, PALE = (0, 176, 240), (224, 0, 128), (255, 248, 160)

# Digits (3 x 5) and the letter M (5 x 5).
GLYPHS = {
    '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'],
    'M': ['#...#', '##.##', '#.#.#', '#...#', '#...#'],
}


def glyph(px, x, y, ch, c):
    for j, row in enumerate(GLYPHS[ch]):
        for i, on in enumerate(row):
            if on == '#':
                px[y + j][x + i] = c


def edge(px, x, y, w, h, pressed):
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    rect(px, x, y, w, 1, hi)
    rect(px, x, y, 1, h, hi)
    rect(px, x, y + h - 1, w, 1, lo)
    rect(px, x + w - 1, y, 1, h, lo)


def line(px, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        px[y0 + round((y1 - y0) * k / n)][x0 + round((x1 - x0) * k / n)] = c


def sheet(px, x, y, w, h, lines=True):
    rect(px, x, y, w, h, WHITE)
    frame(px, x, y, w, h, BLACK)
    if lines:
        for j in range(y + 3, y + h - 2, 3):
            rect(px, x + 2, j, w - 4, 1, DARK)


def master(px, x, y, w=12, h=15):
    sheet(px, x, y, w, h, False)
    glyph(px, x + (w - 5) // 2, y + 3, 'M', NAVY)


def arrow_down(px, x, y, c):
    rect(px, x + 2, y, 3, 5, c)
    for k in range(4):
        rect(px, x + k, y + 5 + k, 7 - 2 * k, 1, c)


def arrow_up(px, x, y, c):
    for k in range(4):
        rect(px, x + 3 - k, y + k, 1 + 2 * k, 1, c)
    rect(px, x + 2, y + 4, 3, 5, c)


def arrow_right(px, x, y, c):
    rect(px, x, y + 2, 6, 3, c)
    for k in range(4):
        rect(px, x + 6 + k, y + k, 1, 7 - 2 * k, c)


def plus(px, x, y, c):
    rect(px, x, y + 3, 9, 3, c)
    rect(px, x + 3, y, 3, 9, c)


def cross(px, x, y, c):
    for k in range(9):
        for d in (0, 1):
            if k + d < 9:
                px[y + k][x + k + d] = c
                px[y + k][x + 8 - k - d] = c


def disk(px, x, y):
    rect(px, x, y, 16, 16, NAVY)
    rect(px, x + 3, y, 10, 6, WHITE)
    rect(px, x + 9, y + 1, 2, 4, NAVY)
    rect(px, x + 3, y + 9, 10, 7, DARK)


# ---- the buttons' pictures, drawn into a 36 x 36 square at (x, y) ----

def rgen(px, x, y):
    for j in range(4):
        for i in range(4):
            s = 1 + (i + j) // 2
            rect(px, x + 8 + 6 * i + (3 - s) // 2, y + 8 + 6 * j + (3 - s) // 2, s, s, BLACK)


def colsep(px, x, y):
    rect(px, x + 7, y + 7, 12, 12, CYAN)
    rect(px, x + 13, y + 11, 12, 12, MAGENTA)
    rect(px, x + 10, y + 16, 12, 12, YELLOW)
    rect(px, x + 13, y + 16, 6, 3, BLACK)


def mount(px, x, y):
    sheet(px, x + 6, y + 6, 24, 24, False)
    for j in range(2):
        for i in range(2):
            sheet(px, x + 8 + 11 * i, y + 8 + 11 * j, 9, 9)


def pgnum(px, x, y):
    sheet(px, x + 7, y + 8, 10, 20, False)
    sheet(px, x + 19, y + 8, 10, 20, False)
    glyph(px, x + 10, y + 21, '1', BLACK)
    glyph(px, x + 22, y + 21, '2', BLACK)


def size(px, x, y):
    sheet(px, x + 8, y + 6, 14, 20)
    sheet(px, x + 12, y + 18, 18, 12)


def warea(px, x, y):
    sheet(px, x + 11, y + 9, 14, 18)
    for cx, cy, dx, dy in ((8, 9, -1, 0), (11, 6, 0, -1), (27, 9, 1, 0), (24, 6, 0, -1),
                           (8, 26, -1, 0), (11, 29, 0, 1), (27, 26, 1, 0), (24, 29, 0, 1)):
        rect(px, x + cx + min(dx, 0) * 2, y + cy + min(dy, 0) * 2, 3 if dx else 1, 3 if dy else 1, BLACK)


def measure(px, x, y):
    rect(px, x + 5, y + 12, 26, 11, YELLOW)
    frame(px, x + 5, y + 12, 26, 11, BLACK)
    for k in range(7, 30, 3):
        rect(px, x + k, y + 13, 1, 5 if (k - 7) % 6 == 0 else 3, BLACK)


def pgload(px, x, y):
    sheet(px, x + 12, y + 14, 14, 16)
    arrow_down(px, x + 16, y + 3, GREEN)


# The same pictures for pages and for master pages: one page with a plus or a cross, two pages.
def added(page):
    def draw(px, x, y):
        page(px, x + 8, y + 8, 14, 20)
        plus(px, x + 19, y + 18, GREEN)
    return draw


def deleted(page):
    def draw(px, x, y):
        page(px, x + 8, y + 8, 14, 20)
        cross(px, x + 18, y + 18, RED)
    return draw


def copied(page):
    def draw(px, x, y):
        page(px, x + 7, y + 6, 13, 17)
        page(px, x + 15, y + 13, 13, 17)
    return draw


def pgsave(px, x, y):
    sheet(px, x + 6, y + 5, 13, 17)
    disk(px, x + 14, y + 15)


def pgmove(px, x, y):
    sheet(px, x + 6, y + 8, 13, 20)
    arrow_right(px, x + 20, y + 15, NAVY)


def mplsr(px, x, y):
    master(px, x + 6, y + 10)
    arrow_up(px, x + 21, y + 5, GREEN)
    arrow_down(px, x + 21, y + 20, NAVY)


def pg2mp(px, x, y):
    master(px, x + 4, y + 10)
    arrow_right(px, x + 16, y + 14, NAVY)
    sheet(px, x + 26, y + 10, 7, 15)


def mp2pg(px, x, y):
    master(px, x + 7, y + 6, 14, 20)
    for k in range(6):
        px[y + 20][x + 17 + k] = NAVY
        px[y + 26][x + 17 + k] = NAVY
        px[y + 21 + k][x + 16] = NAVY
        px[y + 21 + k][x + 23] = NAVY
    line(px, x + 23, y + 26, x + 29, y + 31, NAVY)
    line(px, x + 24, y + 26, x + 30, y + 31, NAVY)


LAYOUT = [(0, 97, rgen), (0, 134, colsep), (37, 134, mount), (74, 134, pgnum), (0, 171, size), (37, 171, warea),
          (74, 171, measure), (0, 208, pgload), (37, 208, added(sheet)), (74, 208, copied(sheet)), (0, 245, pgsave),
          (37, 245, pgmove), (74, 245, deleted(sheet))]
MASTER = [(0, 208, mplsr), (37, 208, added(master)), (74, 208, copied(master)), (0, 245, pg2mp), (37, 245, mp2pg),
          (74, 245, deleted(master))]


def button(px, x, y, draw, pressed):
    rect(px, x, y, 36, 36, GREY)
    edge(px, x, y, 36, 36, pressed)
    o = 1 if pressed else 0
    sub = canvas(36, 36)
    draw(sub, 0, 0)
    for j in range(1, 35 - o):
        for i in range(1, 35 - o):
            if sub[j][i] != GREY:
                px[y + j + o][x + i + o] = sub[j][i]


def tab_page(px, x, y):
    sheet(px, x + 8, y + 4, 9, 13)


def tab_master(px, x, y):
    master(px, x + 7, y + 3, 11, 15)


def tabs(px, active):
    for k, (x, draw) in enumerate(((2, tab_page), (29, tab_master))):
        on = (k == 0) == (active == 0)
        rect(px, x, 2, 25, 21, GREY if on else DARK)
        edge(px, x, 2, 25, 21, not on)
        draw(px, x + (1 if not on else 0), 2 + (1 if not on else 0))


def spread(px):
    # Two facing pages on the desk, a master frame behind each, text and a picture on them.
    rect(px, 4, 27, 102, 66, DARK)
    for x in (9, 55):
        sheet(px, x, 31, 46, 58, False)
        rect(px, x + 4, 35, 38, 50, PALE)
    for j in range(40, 82, 3):
        rect(px, 15, j, 32, 1, BLACK if j < 64 else DARK)
    rect(px, 61, 40, 34, 22, CYAN)
    rect(px, 66, 48, 10, 10, YELLOW)
    for j in range(67, 82, 3):
        rect(px, 61, j, 34, 1, BLACK)


def scroll_list(px):
    x, y, w, h = 2, 25, 106, 180
    rect(px, x, y, w, h, WHITE)
    frame(px, x, y, w, h, BLACK)
    bx, by, bw, bh = x + 1, y + 1, 13, h - 2
    rect(px, bx, by, bw, bh, (224, 224, 224))
    for top, up in ((by, True), (by + bh - 17, False)):
        rect(px, bx, top, bw, 17, GREY)
        edge(px, bx, top, bw, 17, False)
        for k in range(4):
            yy = top + 6 + k if up else top + 10 - k
            rect(px, bx + 6 - k, yy, 1 + 2 * k, 1, BLACK)
    rect(px, bx + bw, by, 1, bh, BLACK)


def box(active, pressed):
    px = canvas(110, 281)
    tabs(px, active)
    if active == 0:
        spread(px)
        for x, y, draw in LAYOUT:
            button(px, x, y, draw, pressed)
    else:
        scroll_list(px)
        for x, y, draw in MASTER:
            button(px, x, y, draw, pressed)
    return px


def bar(pressed):
    px = canvas(25, 32)
    edge(px, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    sheet(px, 3 + o, 6 + o, 10, 20, False)
    sheet(px, 12 + o, 6 + o, 10, 20, False)
    for j in range(9, 19, 3):
        rect(px, 5 + o, j + o, 6, 1, DARK)
        rect(px, 14 + o, j + o, 6, 1, DARK)
    glyph(px, 6 + o, 19 + o, '1', BLACK)
    glyph(px, 15 + o, 19 + o, '2', BLACK)
    return px


def main():
    save('page_nrm.bmp', bar(False))
    save('page_sel.bmp', bar(True))
    save('layoutbox.bmp', box(0, False))
    save('layoutbox_sel.bmp', box(0, True))
    save('masterbox.bmp', box(2, False))
    save('masterbox_sel.bmp', box(2, True))


if __name__ == '__main__':
    main()
