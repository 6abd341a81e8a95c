#!/usr/bin/env python3
# Draws the pictures of the line-frame and raster-area modules: each box (110 x 281) with its tabs
# and items up (shapes.bmp ...) and pressed (shapes_sel.bmp ...), where the box definitions in
# ../attrib.cpp place them, and the module-bar buttons (25 x 32). The line module's go here, the
# raster-area module's into ../../raster/res. Run from this folder to write the files anew.
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('frame_pictures', os.path.join(HERE, '../../frames/res/make_bitmaps.py'))
fp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fp)

Pen, save, edge, button = fp.Pen, fp.save, fp.edge, fp.button
GREY, LIGHT, DARK, WHITE, BLACK = fp.GREY, fp.LIGHT, fp.DARK, fp.WHITE, fp.BLACK
NAVY, BLUE, RED, SKY = fp.NAVY, fp.BLUE, fp.RED, fp.SKY
W, H = 110, 281

fp.FONT.update({k: v.split('/') for k, v in {
    'H': '#.#/#.#/###/#.#/#.#', 'W': '#...#/#...#/#.#.#/##.##/#...#', 'S': '.##/#../.#./..#/##.',
    'O': '.#./#.#/#.#/#.#/.#.', 'U': '#.#/#.#/#.#/#.#/###', 'P': '##./#.#/##./#../#..',
    'X': '#.#/#.#/.#./#.#/#.#', 'Y': '#.#/#.#/.#./.#./.#.',
}.items()})

# ---- the line types: 0..11 four turns of a diagonal, a quarter arc and a right angle, each from
# its start to its arrowed end; 12..17 lines along and across the frame ----


def turned(k, x, y):
    # Point (x, y) of a 24 x 24 picture turned k quarters about its centre.
    for _ in range(k):
        x, y = 23 - y, x
    return x, y


def line_type(n):
    def draw(p):
        if n >= 12:
            p.dashbox(2, 2, 20, 20, DARK)
            at = (3, 12, 20)[(n - 12) % 3]
            if n < 15:
                p.line(at, 2, at, 21, BLACK, width=2)
            else:
                p.line(2, at, 21, at, BLACK, width=2)
            return
        turn, shape = n // 3, n % 3
        pts = []
        if shape == 0:
            pts = [(3, 20), (20, 3)]
        elif shape == 1:
            pts = [(3 + round(17 * (1 - math.cos(math.radians(a)))), 20 - round(17 * math.sin(math.radians(a))))
                   for a in range(0, 91, 10)]
        else:
            pts = [(3, 20), (3, 3), (20, 3)]
        pts = [turned(turn, x, y) for x, y in pts]
        for a, b in zip(pts, pts[1:-1] + [pts[-1]]):
            if a != b:
                p.line(a[0], a[1], b[0], b[1], BLACK)
        (x0, y0), (x1, y1) = pts[-2], pts[-1]
        p.arrow(x0, y0, x1, y1, RED, 4)
    return draw


# ---- the raster-area shapes ----

def shape(n):
    def draw(p):
        fill, c = LIGHT, BLACK
        x0, y0, x1, y1 = 2, 4, 21, 19
        if n in (0, 3):
            pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
            p.poly(pts, c, fill)
            if n == 3:
                for cx, cy in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
                    p.ellipse(cx, cy, 3, 3, c, GREY)
        elif n in (1, 4):
            k = 4
            pts = [(x0 + k, y0), (x1 - k, y0), (x1, y0 + k), (x1, y1 - k), (x1 - k, y1), (x0 + k, y1), (x0, y1 - k),
                   (x0, y0 + k)]
            if n == 4:
                pts = [(x0 + k, y0), (x1 - k, y0), (x1 - k, y0 + k), (x1, y0 + k), (x1, y1 - k), (x1 - k, y1 - k),
                       (x1 - k, y1), (x0 + k, y1), (x0 + k, y1 - k), (x0, y1 - k), (x0, y0 + k), (x0 + k, y0 + k)]
            p.poly(pts, c, fill)
        elif n in (2, 5):
            p.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c, fill)
            for cx, cy in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
                if n == 2:
                    p.fill(cx - 1 if cx == x1 else cx, cy - 1 if cy == y1 else cy, 2, 2, GREY)
                    p.arc(cx + (4 if cx == x0 else -4), cy + (4 if cy == y0 else -4), 4,
                          {(x0, y0): 90, (x1, y0): 0, (x0, y1): 180, (x1, y1): 270}[(cx, cy)],
                          {(x0, y0): 180, (x1, y0): 90, (x0, y1): 270, (x1, y1): 360}[(cx, cy)], c)
                else:
                    p.ellipse(cx, cy, 4, 4, GREY, GREY)
                    p.arc(cx, cy, 4, {(x0, y0): 270, (x1, y0): 180, (x0, y1): 0, (x1, y1): 90}[(cx, cy)],
                          {(x0, y0): 360, (x1, y0): 270, (x0, y1): 90, (x1, y1): 180}[(cx, cy)], c)
        elif n == 6:
            p.poly([(12, 2), (22, 12), (12, 22), (2, 12)], c, fill)
        elif n == 7:
            p.poly([(8, 2), (16, 2), (22, 8), (22, 16), (16, 22), (8, 22), (2, 16), (2, 8)], c, fill)
        elif n == 8:
            p.ellipse(12, 12, 10, 8, c, fill)
        elif n in (9, 10, 12, 13):
            tri = [(12, 3), (21, 20), (3, 20)]
            turn = {9: 0, 10: 1, 12: 2, 13: 3}[n]
            p.poly([turned(turn, x, y) for x, y in tri], c, fill)
        else:
            points = 5 if n == 11 else 10
            inner = 0.45 if n == 11 else 0.7
            pts = []
            for k in range(2 * points):
                r = 10 if k % 2 == 0 else 10 * inner
                a = math.pi * k / points - math.pi / 2
                pts.append((12 + round(r * math.cos(a)), 12 + round(r * math.sin(a))))
            p.poly(pts, c, fill)
    return draw


# ---- elements drawn into the boxes ----

LINE_POS = [6, 19, 33, 47, 61, 75, 89, 102]
END_POS = [0, 18, 36, 56, 74, 91]
END_W = [16, 16, 18, 16, 16, 18]
CELL_X, CELL_Y = [28, 46, 64], [53, 71, 89]
WIDTHS = [1, 1, 2, 2, 3, 3, 4, 5]
STYLES = [(0, 0), (4, 2), (2, 2), (6, 2), (1, 1), (6, 2, 2, 2), (8, 4), (3, 3)]


def colour_list(px, x, y, w, h):
    p = Pen(px)
    p.box(x, y, w, h, DARK, WHITE)


def line_element(px, x, y, pressed):
    p = Pen(px)
    for i, cx in enumerate(LINE_POS):
        w = WIDTHS[i]
        if i == 0:
            p.line(x + cx, y + 4, x + cx, y + 25, BLACK, dash=1)
        else:
            p.fill(x + cx - w // 2, y + 4, w, 22, BLACK)
        pattern = STYLES[i]
        k, yy = 0, y + 32
        while yy < y + 54:
            on = pattern[k % len(pattern)] if pattern[0] else 22
            p.fill(x + cx - 1, yy, 2, min(on, y + 54 - yy), BLACK)
            yy += on + (pattern[(k + 1) % len(pattern)] if pattern[0] else 0)
            k += 2


def line_ends(px, x, y, pressed):
    p = Pen(px)
    for i, ex in enumerate(END_POS):
        w = END_W[i]
        if pressed:
            p.fill(x + ex, y, w, 26, LIGHT)
        edge(p, x + ex, y, w, 26, pressed)
        kind = i % 3
        mid = y + 13
        start = i < 3
        p.line(x + ex + 3, mid, x + ex + w - 4, mid, BLACK)
        tip = x + ex + 3 if start else x + ex + w - 4
        back = 1 if start else -1
        if kind == 1:
            p.line(tip, mid, tip + 4 * back, mid - 4, BLACK)
            p.line(tip, mid, tip + 4 * back, mid + 4, BLACK)
        elif kind == 2:
            p.ellipse(tip + back, mid, 2, 2, BLACK, BLACK)


def shadow_cells(px, x, y, pressed):
    p = Pen(px)
    for k in range(9):
        cx, cy = x + CELL_X[k % 3], y + CELL_Y[k // 3]
        p.fill(cx, cy, 14, 14, LIGHT if pressed else GREY)
        edge(p, cx, cy, 14, 14, pressed)
        if k != 4:
            dx, dy = (k % 3 - 1) * 2, (k // 3 - 1) * 2
            p.fill(cx + 4 + dx, cy + 4 + dy, 6, 6, DARK)
        p.box(cx + 4, cy + 4, 6, 6, BLACK, WHITE)


def tabs(px, tabs_at, active, pictures):
    p = Pen(px)
    p.fill(0, 23, W, 1, DARK)
    p.fill(0, 24, W, 1, WHITE)
    for (x, w), pic in zip(tabs_at, pictures):
        down = pic == active
        p.fill(x, 2, w, 21, LIGHT if down else GREY)
        edge(p, x, 2, w, 21, down)
        o = 1 if down else 0
        pic(p.at(x + (w - 16) // 2 + o, 4 + o))


def tab_shapes(p):
    p.line(1, 14, 14, 1, BLACK, width=2)


def tab_areas(p):
    p.box(1, 2, 14, 12, BLACK, LIGHT)


def tab_shadow(p):
    p.fill(4, 5, 11, 10, DARK)
    p.box(1, 2, 11, 10, BLACK, WHITE)


def tab_style(p):
    p.fill(1, 3, 14, 1, BLACK)
    p.fill(1, 7, 14, 2, BLACK)
    p.fill(1, 12, 14, 3, BLACK)


def tab_fill(p):
    p.box(1, 2, 14, 12, BLACK, SKY)


def tab_border(p):
    p.box(1, 2, 14, 12, RED, WHITE)
    p.box(2, 3, 12, 10, RED)


def tabbed(tabs_at, active, tab_pics):
    # An empty box with its tabs, the active one pressed.
    px = [[GREY] * W for _ in range(H)]
    tabs(px, tabs_at, active, tab_pics)
    return px


def shapes_box(pictures, n, tabs_at, tab_pics, pressed):
    px = tabbed(tabs_at, tab_pics[0], tab_pics)
    for k in range(n):
        button(px, k % 3 * 37, 25 + k // 3 * 37, 36, pictures(k), pressed)
    return px


def shadow_box(tabs_at, tab_pics, pressed):
    px = tabbed(tabs_at, tab_shadow, tab_pics)
    colour_list(px, 0, 27, 110, 136)
    shadow_cells(px, 2, 170, pressed)
    return px


def line_style_box(pressed):
    px = tabbed(LINE_TABS, tab_style, LINE_TAB_PICS)
    colour_list(px, 0, 27, 110, 104)
    Pen(px).text(3, 133, 'WEIGHT', BLACK)
    line_element(px, 2, 166, pressed)
    line_ends(px, 2, 228, pressed)
    return px


def fill_box(pressed):
    px = tabbed(AREA_TABS, tab_fill, AREA_TAB_PICS)
    Pen(px).text(3, 27, 'RADIUS', BLACK)
    colour_list(px, 0, 62, 110, 144)
    return px


def border_box(pressed):
    px = tabbed(AREA_TABS, tab_border, AREA_TAB_PICS)
    colour_list(px, 0, 27, 110, 128)
    Pen(px).text(3, 159, 'WEIGHT', BLACK)
    line_element(px, 2, 194, pressed)
    return px


def bar(kind, pressed):
    px = [[GREY] * 25 for _ in range(32)]
    p = Pen(px)
    edge(p, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    q = p.at(o, o)
    if kind == 'line':
        q.line(4, 25, 20, 6, BLACK, width=3)
        q.arrow(4, 25, 20, 6, RED, 5)
    else:
        q.fill(7, 10, 14, 16, DARK)
        q.box(4, 7, 14, 16, BLACK, SKY)
    return px


LINE_TABS = [(2, 34), (38, 34), (74, 34)]
LINE_TAB_PICS = [tab_shapes, tab_shadow, tab_style]
AREA_TABS = [(2, 25), (29, 25), (56, 25), (83, 25)]
AREA_TAB_PICS = [tab_areas, tab_shadow, tab_fill, tab_border]


def main():
    area = os.path.join(HERE, '../../raster/res')
    for pressed, suffix in ((False, ''), (True, '_sel')):
        save(os.path.join(HERE, 'shapes' + suffix + '.bmp'), shapes_box(line_type, 18, LINE_TABS, LINE_TAB_PICS, pressed))
        save(os.path.join(HERE, 'shadow' + suffix + '.bmp'), shadow_box(LINE_TABS, LINE_TAB_PICS, pressed))
        save(os.path.join(HERE, 'style' + suffix + '.bmp'), line_style_box(pressed))
        save(os.path.join(HERE, 'bar' + suffix + '.bmp'), bar('line', pressed))
        save(os.path.join(area, 'shapes' + suffix + '.bmp'), shapes_box(shape, 15, AREA_TABS, AREA_TAB_PICS, pressed))
        save(os.path.join(area, 'shadow' + suffix + '.bmp'), shadow_box(AREA_TABS, AREA_TAB_PICS, pressed))
        save(os.path.join(area, 'fill' + suffix + '.bmp'), fill_box(pressed))
        save(os.path.join(area, 'border' + suffix + '.bmp'), border_box(pressed))
        save(os.path.join(area, 'bar' + suffix + '.bmp'), bar('area', pressed))


if __name__ == '__main__':
    main()
