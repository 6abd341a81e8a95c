#!/usr/bin/env python3
# Draws the frame module's pictures: for each of its boxes (110 x 281) the box with its tabs and
# every item up (tools.bmp ...) and pressed (tools_sel.bmp ...), the items where the box
# definition places them, and its module-bar button (25 x 32, bar.bmp and bar_sel.bmp). Run from
# this folder to write the files anew.
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../curvedit/res')]
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

GREY, LIGHT, DARK, WHITE, BLACK = (192, 192, 192), (224, 224, 224), (128, 128, 128), (255, 255, 255), (0, 0, 0)
NAVY, BLUE, RED, GREEN, YELLOW, SKY = (0, 0, 128), (0, 0, 255), (192, 0, 0), (0, 128, 0), (255, 224, 0), (128, 192, 255)
CYAN, MAGENTA, TEAL, BROWN = (0, 160, 160), (192, 0, 192), (0, 128, 128), (128, 80, 32)
W, H = 110, 281

# ---- drawing on a pixel array, clipped ----


class Pen:
    def __init__(self, px, ox=0, oy=0):
        self.px, self.ox, self.oy = px, ox, oy

    def at(self, dx, dy):
        return Pen(self.px, self.ox + dx, self.oy + dy)

    def dot(self, x, y, c):
        x, y = x + self.ox, y + self.oy
        if 0 <= y < len(self.px) and 0 <= x < len(self.px[0]):
            self.px[y][x] = c

    def fill(self, x, y, w, h, c):
        for j in range(h):
            for i in range(w):
                self.dot(x + i, y + j, c)

    def box(self, x, y, w, h, c, back=None):
        if back:
            self.fill(x, y, w, h, back)
        self.fill(x, y, w, 1, c)
        self.fill(x, y + h - 1, w, 1, c)
        self.fill(x, y, 1, h, c)
        self.fill(x + w - 1, y, 1, h, c)

    def line(self, x0, y0, x1, y1, c, dash=0, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for k in range(n + 1):
            if dash and (k // dash) % 2:
                continue
            x = x0 + (x1 - x0) * k / n
            y = y0 + (y1 - y0) * k / n
            for w in range(width):
                if abs(x1 - x0) >= abs(y1 - y0):
                    self.dot(int(round(x)), int(round(y)) + w, c)
                else:
                    self.dot(int(round(x)) + w, int(round(y)), c)

    def dashbox(self, x, y, w, h, c, dash=2):
        self.line(x, y, x + w - 1, y, c, dash)
        self.line(x, y + h - 1, x + w - 1, y + h - 1, c, dash)
        self.line(x, y, x, y + h - 1, c, dash)
        self.line(x + w - 1, y, x + w - 1, y + h - 1, c, dash)

    def ellipse(self, cx, cy, rx, ry, c, fill=None):
        for j in range(-ry - 1, ry + 2):
            for i in range(-rx - 1, rx + 2):
                d = (i / max(rx, 0.5)) ** 2 + (j / max(ry, 0.5)) ** 2
                if fill and d <= 1.0:
                    self.dot(cx + i, cy + j, fill)
        steps = int(8 * (rx + ry)) + 8
        for k in range(steps):
            a = 2 * math.pi * k / steps
            self.dot(int(round(cx + rx * math.cos(a))), int(round(cy + ry * math.sin(a))), c)

    def arc(self, cx, cy, r, a0, a1, c):
        steps = int(abs(a1 - a0) / 360 * 8 * r) + 8
        for k in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * k / steps)
            self.dot(int(round(cx + r * math.cos(a))), int(round(cy - r * math.sin(a))), c)

    def poly(self, pts, c, fill=None):
        if fill:
            ys = [p[1] for p in pts]
            for y in range(min(ys), max(ys) + 1):
                xs = []
                for k in range(len(pts)):
                    (xa, ya), (xb, yb) = pts[k], pts[(k + 1) % len(pts)]
                    if (ya <= y < yb) or (yb <= y < ya):
                        xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
                xs.sort()
                for k in range(0, len(xs) - 1, 2):
                    for x in range(int(math.ceil(xs[k])), int(math.floor(xs[k + 1])) + 1):
                        self.dot(x, y, fill)
        for k in range(len(pts)):
            (xa, ya), (xb, yb) = pts[k], pts[(k + 1) % len(pts)]
            self.line(xa, ya, xb, yb, c)

    def arrow(self, x0, y0, x1, y1, c, head=3):
        self.line(x0, y0, x1, y1, c)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-1, 1):
            b = a + math.pi + s * math.pi / 4
            self.line(x1, y1, int(round(x1 + head * math.cos(b))), int(round(y1 + head * math.sin(b))), c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            rows = FONT.get(ch)
            if rows is None:
                x += 3 * scale
                continue
            for j, row in enumerate(rows):
                for i, v in enumerate(row):
                    if v == '#':
                        self.fill(x + i * scale, y + j * scale, scale, scale, c)
            x += (len(rows[0]) + 1) * scale


# A small font of 5 rows for the letters the pictures use.
FONT = {k: v.split('/') for k, v in {
    'A': '.#./#.#/###/#.#/#.#', 'G': '.##/#../#.#/#.#/.##', 'L': '#../#../#../#../###', 'B': '##./#.#/##./#.#/##.', 'C': '.##/#../#../#../.##', 'D': '##./#.#/#.#/#.#/##.',
    'E': '###/#../##./#../###', 'F': '###/#../##./#../#..', 'I': '###/.#./.#./.#./###', 'M': '#...#/##.##/#.#.#/#...#/#...#',
    'N': '#..#/##.#/#.##/#..#/#..#', 'R': '##./#.#/##./#.#/#.#', 'T': '###/.#./.#./.#./.#.', 'Z': '###/..#/.#./#../###',
    'x': '.../#.#/.#./#.#/...', 'i': '#/./#/#/#', '?': '###/..#/.##/.../.#.', '%': '#..#/..#./.#../#..#/....',
    '0': '###/#.#/#.#/#.#/###', '1': '.#./##./.#./.#./###', '2': '##./..#/.#./#../###', '°': '##/##/../../..',
    'a': '.../.##/#.#/#.#/.##', 'e': '.../.#./###/#../.##', 'g': '.##/#.#/.##/..#/##.', 'l': '#/#/#/#/#',
    'm': '...../####./#.#.#/#.#.#/#.#.#', 'n': '.../##./#.#/#.#/#.#',
}.items()}

# ---- pictures of the items: each draws into a 24 x 24 area ----


def page(p, c=BLACK, back=WHITE):
    p.box(4, 1, 16, 22, c, back)


def kind_text(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    for y in (6, 9, 12, 15):
        p.fill(5, y, 14, 1, NAVY)
    p.fill(5, 18, 9, 1, NAVY)


def kind_raster(p):
    p.box(2, 2, 20, 20, BLACK, SKY)
    p.ellipse(16, 7, 2, 2, YELLOW, YELLOW)
    p.poly([(3, 20), (9, 10), (14, 16), (17, 13), (20, 20)], GREEN, GREEN)


def kind_vector(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.ellipse(9, 9, 5, 5, NAVY)
    p.poly([(10, 19), (19, 8), (20, 19)], RED)


def kind_line(p):
    p.line(3, 20, 20, 3, BLACK, width=2)


def kind_area(p):
    p.fill(6, 6, 16, 15, DARK)
    p.box(2, 3, 16, 15, BLACK, LIGHT)


def kind_tiling(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.line(12, 3, 12, 20, BLUE, 2)
    p.line(3, 12, 20, 12, BLUE, 2)


def kind_group(p):
    p.dashbox(1, 1, 22, 22, BLACK)
    p.box(4, 4, 10, 9, BLACK, LIGHT)
    p.box(10, 10, 10, 10, BLACK, WHITE)


def kind_rirorozo(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.text(6, 7, 'R', MAGENTA, 3)


def master(p):
    p.poly([(4, 1), (15, 1), (20, 6), (20, 22), (4, 22)], BLACK, WHITE)
    p.line(15, 1, 15, 6, BLACK)
    p.line(15, 6, 20, 6, BLACK)
    p.text(7, 10, 'M', NAVY, 2)


KINDS = [kind_text, kind_raster, kind_vector, kind_line, kind_area, kind_tiling, kind_group, kind_rirorozo]


def ungroup(p):
    p.box(1, 3, 10, 9, BLACK, LIGHT)
    p.box(13, 12, 10, 9, BLACK, WHITE)
    p.arrow(8, 15, 3, 20, RED)
    p.arrow(16, 8, 21, 3, RED)


def protect(p):
    p.arc(12, 10, 5, 0, 180, BLACK)
    p.arc(12, 10, 4, 0, 180, BLACK)
    p.line(7, 10, 7, 11, BLACK)
    p.line(17, 10, 17, 11, BLACK)
    p.box(5, 11, 15, 11, BLACK, YELLOW)
    p.fill(11, 14, 3, 5, BLACK)


def proportional(p):
    p.box(2, 4, 20, 16, BLACK, WHITE)
    for x, y in ((1, 3), (20, 3), (1, 18), (20, 18)):
        p.fill(x, y, 3, 3, BLACK)
    p.arrow(7, 15, 17, 8, RED)
    p.arrow(17, 8, 7, 15, RED)


def create(p):
    p.dashbox(8, 8, 14, 12, BLACK)
    p.line(8, 1, 8, 15, BLACK)
    p.line(1, 8, 15, 8, BLACK)


def modify(p):
    p.poly([(7, 2), (7, 19), (11, 15), (14, 22), (16, 21), (13, 14), (18, 14)], BLACK, WHITE)


def copy(p):
    p.box(2, 2, 13, 13, BLACK, LIGHT)
    p.box(9, 9, 13, 13, BLACK, WHITE)


def background(p):
    p.box(2, 2, 12, 12, BLACK, NAVY)
    p.box(8, 8, 12, 12, BLACK, WHITE)
    p.arrow(21, 5, 21, 14, RED)


def foreground(p):
    p.box(2, 2, 12, 12, BLACK, WHITE)
    p.box(8, 8, 12, 12, BLACK, NAVY)
    p.arrow(21, 14, 21, 5, RED)


def delete(p):
    p.box(2, 4, 18, 16, BLACK, WHITE)
    p.line(5, 4, 21, 20, RED, width=2)
    p.line(21, 4, 5, 20, RED, width=2)


def transparent(p):
    p.ellipse(9, 12, 7, 7, NAVY)
    p.box(9, 5, 13, 14, RED)


def opaque(p):
    p.ellipse(9, 12, 7, 7, NAVY, NAVY)
    p.box(9, 5, 13, 14, RED, WHITE)


def inverse(p):
    for j in range(-8, 9):
        for i in range(-8, 9):
            inside_c = i * i + j * j <= 49
            inside_r = 0 <= i + 9 - 9 <= 12 and -7 <= j <= 6 and i >= 0
            if inside_c != inside_r and (inside_c or inside_r):
                p.dot(9 + i, 12 + j, BLACK)
    p.box(9, 5, 13, 14, BLACK)


def hmirror(p):
    p.poly([(2, 19), (10, 19), (10, 5)], BLACK, NAVY)
    p.poly([(22, 19), (14, 19), (14, 5)], BLACK)
    p.line(12, 1, 12, 22, RED, 2)


def vmirror(p):
    p.poly([(4, 2), (4, 10), (19, 10)], BLACK, NAVY)
    p.poly([(4, 22), (4, 14), (19, 14)], BLACK)
    p.line(1, 12, 22, 12, RED, 2)


def unrotate(p):
    p.box(5, 5, 14, 14, BLACK, WHITE)
    p.text(7, 9, '0°', RED)


def rotate(p):
    p.poly([(12, 2), (21, 11), (12, 20), (3, 11)], BLACK, WHITE)
    p.arc(12, 11, 11, 20, 80, RED)
    p.arrow(14, 0, 16, 1, RED, 2)


def info(p):
    p.text(9, 4, 'i', NAVY, 3)


def vguide(p):
    p.line(12, 1, 12, 22, BLUE, 2)
    p.line(15, 12, 21, 12, BLACK)
    p.line(18, 9, 18, 15, BLACK)


def hguide(p):
    p.line(1, 12, 22, 12, BLUE, 2)
    p.line(12, 15, 12, 21, BLACK)
    p.line(9, 18, 15, 18, BLACK)


def delguide(p):
    p.line(12, 1, 12, 22, BLUE, 2)
    p.line(4, 6, 20, 18, RED, width=2)
    p.line(20, 6, 4, 18, RED, width=2)


def movev(p):
    p.line(12, 1, 12, 22, BLUE, 2)
    p.arrow(9, 12, 2, 12, RED)
    p.arrow(15, 12, 22, 12, RED)


def moveh(p):
    p.line(1, 12, 22, 12, BLUE, 2)
    p.arrow(12, 9, 12, 2, RED)
    p.arrow(12, 15, 12, 22, RED)


def zero(p):
    p.fill(0, 0, 24, 4, LIGHT)
    p.fill(0, 0, 4, 24, LIGHT)
    for k in range(4, 24, 4):
        p.line(k, 0, k, 2, BLACK)
        p.line(0, k, 2, k, BLACK)
    p.line(4, 4, 23, 4, BLACK)
    p.line(4, 4, 4, 23, BLACK)
    p.line(8, 14, 22, 14, RED, 2)
    p.line(14, 8, 14, 22, RED, 2)
    p.ellipse(14, 14, 2, 2, RED, RED)


def magnet(p, x, y):
    p.fill(x, y, 3, 8, RED)
    p.fill(x + 7, y, 3, 8, RED)
    p.fill(x, y + 5, 10, 3, RED)
    p.fill(x, y, 3, 2, LIGHT)
    p.fill(x + 7, y, 3, 2, LIGHT)


def snap(p, vertical, kind):
    if kind == 'guide':
        if vertical:
            p.line(6, 1, 6, 22, BLUE, 2)
            p.box(7, 8, 10, 8, BLACK, WHITE)
        else:
            p.line(1, 6, 22, 6, BLUE, 2)
            p.box(8, 7, 8, 10, BLACK, WHITE)
    elif kind == 'grid':
        for k in (2, 9, 16, 23):
            if vertical:
                p.line(k, 0, k, 23, DARK)
            else:
                p.line(0, k, 23, k, DARK)
        p.box(9, 9, 8, 8, BLACK, WHITE)
    elif vertical:
        p.box(1, 5, 9, 14, BLACK, LIGHT)
        p.box(14, 5, 9, 14, BLACK, WHITE)
    else:
        p.box(5, 1, 14, 9, BLACK, LIGHT)
        p.box(5, 14, 14, 9, BLACK, WHITE)
    magnet(p, 13, 15)


def columns(p):
    page(p)
    for x in (6, 13):
        p.fill(x, 4, 5, 16, SKY)


def gridrul(p):
    p.box(3, 3, 20, 20, BLACK, WHITE)
    for k in (8, 13, 18):
        p.line(k, 4, k, 21, SKY, 1)
        p.line(4, k, 21, k, SKY, 1)
    p.fill(0, 0, 24, 2, LIGHT)
    p.fill(0, 0, 2, 24, LIGHT)
    magnet(p, 12, 14)


def delguides(p):
    for x in (5, 11, 17):
        p.line(x, 1, x, 22, BLUE, 2)
    p.line(3, 5, 21, 19, RED, width=2)
    p.line(21, 5, 3, 19, RED, width=2)


def border(p):
    p.dashbox(2, 3, 20, 18, BLACK)


def hidden(p):
    p.dashbox(2, 2, 18, 16, DARK, 1)
    modify(p.at(6, 4))


def kindinfo(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.fill(3, 3, 8, 8, LIGHT)
    p.text(5, 4, 'T', NAVY)


def guides(p):
    p.line(8, 1, 8, 22, BLUE, 2)
    p.line(1, 15, 22, 15, BLUE, 2)


def grid(p):
    for y in range(2, 24, 5):
        for x in range(2, 24, 5):
            p.fill(x, y, 2, 2, BLACK)


def magborder(p):
    p.dashbox(1, 1, 22, 22, RED)
    p.box(5, 5, 14, 14, BLACK, WHITE)


def crosshair(p):
    p.line(12, 0, 12, 23, BLACK)
    p.line(0, 12, 23, 12, BLACK)


def ruler(p):
    p.fill(0, 7, 24, 10, YELLOW)
    p.box(0, 7, 24, 10, BLACK)
    for x in range(2, 23, 2):
        p.line(x, 8, x, 9 + (3 if x % 6 == 2 else 1), BLACK)


def pin(p):
    p.ellipse(14, 8, 5, 5, RED, RED)
    p.line(11, 11, 4, 20, BLACK, width=2)


def subtype(letter):
    def draw(p):
        p.box(2, 2, 20, 20, BLACK, WHITE)
        p.text(12 - 2 * (len(letter) * 4 - 1) // 2, 7, letter, NAVY, 2)
    return draw


def numbering(letter):
    def draw(p):
        p.text(3, 6, letter, NAVY, 2)
        p.text(13, 6, '1', RED, 2)
    return draw


def flow(left, right, cross=False, offset=False):
    def draw(p):
        p.box(8, 7, 8, 10, BLACK, LIGHT)
        if offset:
            p.dashbox(6, 5, 12, 14, RED, 1)
        for y in range(2, 23, 3):
            if 5 <= y <= 19:
                if left:
                    p.fill(1, y, 4, 1, NAVY)
                if right:
                    p.fill(19, y, 4, 1, NAVY)
            else:
                p.fill(1, y, 22, 1, NAVY)
        if cross:
            p.line(3, 3, 21, 21, RED, width=2)
            p.line(21, 3, 3, 21, RED, width=2)
    return draw


def scale_text(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.text(5, 6, 'A', NAVY, 2)
    p.arrow(13, 17, 21, 21, RED)


def show_flow(p):
    p.box(8, 7, 8, 10, BLACK, LIGHT)
    p.poly([(5, 4), (19, 4), (21, 12), (19, 20), (5, 20), (3, 12)], RED)


def chain(link='arrow', mark=None):
    def draw(p):
        p.box(1, 2, 9, 10, BLACK, WHITE)
        p.box(14, 12, 9, 10, BLACK, WHITE)
        if link == 'arrow':
            p.arrow(6, 12, 16, 12, RED)
        elif link == 'line':
            p.line(9, 11, 14, 13, BLUE, width=2)
        elif link == 'cut':
            p.line(9, 11, 10, 11, BLUE, width=2)
            p.line(13, 13, 14, 13, BLUE, width=2)
            p.line(11, 8, 12, 16, RED)
        if mark == '1':
            p.text(16, 2, '1', RED)
        elif mark == '+':
            p.line(19, 1, 19, 7, RED)
            p.line(16, 4, 22, 4, RED)
        elif mark == 'x':
            p.line(15, 13, 22, 21, RED, width=2)
            p.line(22, 13, 15, 21, RED, width=2)
    return draw


def pipepage(out):
    def draw(p):
        page(p)
        p.box(7, 5, 10, 12, NAVY)
        if out:
            p.arrow(14, 11, 23, 11, RED)
        else:
            p.arrow(0, 11, 9, 11, RED)
    return draw


def mono(p):
    for j in range(20):
        for i in range(20):
            p.dot(2 + i, 2 + j, BLACK if (i // 4 + j // 4) % 2 else WHITE)
    p.box(2, 2, 20, 20, BLACK)


def greys(p):
    for i in range(20):
        v = 255 - i * 12
        p.fill(2 + i, 2, 1, 20, (v, v, v))
    p.box(2, 2, 20, 20, BLACK)


def colours(p):
    for k, c in enumerate((RED, GREEN, BLUE, YELLOW)):
        p.fill(2 + k * 5, 2, 5, 20, c)
    p.box(2, 2, 20, 20, BLACK)


def curve(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    prev = None
    for x in range(18):
        y = int(round(18 * (x / 17) ** 0.6))
        if prev:
            p.line(prev[0], prev[1], 3 + x, 20 - y, RED)
        prev = (3 + x, 20 - y)


def monitor(p):
    p.box(2, 2, 20, 15, BLACK, NAVY)
    p.fill(4, 4, 16, 11, SKY)
    p.fill(10, 17, 4, 3, DARK)
    p.fill(6, 20, 12, 2, DARK)


def printer(p):
    p.box(6, 1, 12, 8, BLACK, WHITE)
    p.box(2, 8, 20, 10, BLACK, LIGHT)
    p.box(6, 15, 12, 8, BLACK, WHITE)
    p.fill(17, 10, 2, 2, GREEN)


def factor(p):
    p.text(2, 7, 'x2', NAVY, 2)


def centre(p):
    p.box(2, 2, 20, 20, BLACK, WHITE)
    p.fill(7, 7, 10, 10, SKY)
    p.line(12, 3, 12, 20, RED, 3)
    p.line(3, 12, 20, 12, RED, 3)


def independent(p):
    p.box(1, 1, 14, 14, BLACK, WHITE)
    p.fill(6, 6, 16, 16, SKY)
    p.box(6, 6, 16, 16, BLACK)


def crop(p):
    p.fill(6, 6, 12, 12, SKY)
    p.line(6, 1, 6, 18, BLACK, width=2)
    p.line(1, 6, 18, 6, BLACK, width=2)
    p.line(18, 6, 18, 23, BLACK, width=2)
    p.line(6, 18, 23, 18, BLACK, width=2)


def ideal(p):
    kind_vector(p)
    p.arrow(12, 12, 22, 22, RED)


def tile_define(p):
    page(p)
    p.dashbox(6, 4, 12, 8, RED, 1)
    p.dashbox(6, 12, 12, 8, RED, 1)


def tile_portrait(p):
    p.box(6, 1, 12, 22, BLACK, WHITE)
    p.fill(8, 3, 8, 6, SKY)


def tile_landscape(p):
    p.box(1, 6, 22, 12, BLACK, WHITE)
    p.fill(3, 8, 6, 8, SKY)


def tile_auto(p):
    page(p)
    for x in (5, 12):
        for y in (2, 12):
            p.box(x, y, 7, 10, BLUE)
    p.text(10, 8, 'A', RED)


# The items of each box: item -> picture.
TOOLS = {**{i: KINDS[i] for i in range(8)}, 9: master, 12: ungroup, 13: protect, 14: proportional, 15: create,
         16: modify, 17: copy, 18: background, 19: foreground, 20: delete}
MISC = {0: transparent, 1: opaque, 2: inverse, 15: hmirror, 16: vmirror, 18: unrotate, 19: rotate, 20: info}
GUIDES = {0: vguide, 1: hguide, 2: delguide, 3: movev, 4: moveh, 6: zero,
          12: lambda p: snap(p, False, 'guide'), 13: lambda p: snap(p, False, 'grid'),
          14: lambda p: snap(p, False, 'frame'), 15: lambda p: snap(p, True, 'guide'),
          16: lambda p: snap(p, True, 'grid'), 17: lambda p: snap(p, True, 'frame'),
          18: columns, 19: gridrul, 20: delguides}
DISPLAY = {**{i: KINDS[i] for i in range(8)}, 9: master, 12: border, 13: hidden, 14: kindinfo, 15: guides,
           16: grid, 17: magborder, 18: crosshair, 19: ruler, 20: pin}
TEXT = {0: subtype('T'), 1: subtype('F'), 2: subtype('I'), 3: numbering('C'), 4: numbering('F'),
        5: scale_text, 6: show_flow, 7: flow(True, True, offset=True), 9: flow(True, True, cross=True),
        10: flow(True, True), 11: chain(), 12: flow(False, True), 13: flow(True, False), 14: chain(mark='1'),
        15: pipepage(False), 16: pipepage(True), 17: chain('line'), 18: chain(mark='+'), 19: chain(mark='x'),
        20: chain('cut')}
RASTER = {0: mono, 1: greys, 2: colours, 12: curve, 15: monitor, 16: printer, 17: factor, 18: centre,
          19: independent, 20: crop}
VECTOR = {18: ideal}
TILE = {0: tile_define, 1: tile_portrait, 2: tile_landscape, 18: tile_auto}

# Where the box definition places the items: item -> (x, y, size).


def low(item):
    return ((item - 12) % 3 * 37, 171 + (item - 12) // 3 * 37, 36)


def high(item):
    pos = 9 if item == 9 else item
    return (2 + pos % 3 * 37, 25 + pos // 3 * 37, 32)


def places(items, special=None):
    out = {}
    for item in items:
        out[item] = (special or {}).get(item) or (high(item) if item < 12 else low(item))
    return out


TOOLS_AT = places(TOOLS)
MISC_AT = places(MISC, {0: (2, 25, 32), 1: (39, 25, 32), 2: (76, 25, 32)})
GUIDES_AT = places(GUIDES, {3: (2, 62, 32), 4: (39, 62, 32), 6: (2, 99, 32)})
DISPLAY_AT = places(DISPLAY)
TEXT_AT = places(TEXT, {0: (2, 25, 32), 1: (39, 25, 32), 2: (76, 25, 32), 3: (0, 60, 36), 4: (37, 60, 36), 5: (74, 60, 36),
                        6: (0, 97, 36), 7: (37, 97, 36), 9: (0, 134, 36), 10: (37, 134, 36),
                        11: (74, 134, 36), 12: (2, 171, 36), 13: (39, 171, 36), 14: (74, 171, 36)})
RASTER_AT = places(RASTER, {0: (0, 25, 36), 1: (37, 25, 36), 2: (74, 25, 36)})
VECTOR_AT = places(VECTOR)
TILE_AT = places(TILE, {0: (2, 25, 36), 1: (39, 25, 36), 2: (76, 25, 36)})

# ---- buttons, tabs, boxes ----


def edge(p, x, y, w, h, pressed):
    hi, lo = (DARK, WHITE) if pressed else (WHITE, DARK)
    p.fill(x, y, w, 1, hi)
    p.fill(x, y, 1, h, hi)
    p.fill(x, y + h - 1, w, 1, lo)
    p.fill(x + w - 1, y, 1, h, lo)
    if not pressed:
        p.fill(x + 1, y + h - 2, w - 2, 1, lo)
        p.fill(x + w - 2, y + 1, 1, h - 2, lo)


def button(px, x, y, size, draw, pressed):
    p = Pen(px)
    p.fill(x, y, size, size, LIGHT if pressed else GREY)
    edge(p, x, y, size, size, pressed)
    o = (size - 24) // 2 + (1 if pressed else 0)
    draw(p.at(x + o, y + o))


TABS = [(2, 25, 'tools'), (29, 25, 'special'), (56, 25, 'misc'), (83, 12, 'guides'), (96, 12, 'display')]


def tab_picture(p, kind):
    if kind == 'tools':
        p.box(0, 6, 10, 8, BLACK, WHITE)
        p.poly([(11, 2), (11, 13), (14, 10), (16, 15), (17, 14), (15, 9), (18, 9)], BLACK, WHITE)
    elif kind == 'special':
        p.text(4, 4, '?', NAVY, 2)
    elif kind == 'misc':
        p.poly([(8, 2), (14, 8), (8, 14), (2, 8)], BLACK, WHITE)
    elif kind == 'guides':
        p.line(2, 1, 2, 15, BLUE, 2)
    else:
        p.dashbox(0, 3, 6, 9, BLACK, 1)


def tabs(px, active):
    p = Pen(px)
    p.fill(0, 23, W, 1, DARK)
    p.fill(0, 24, W, 1, WHITE)
    for x, w, kind in TABS:
        down = kind == active
        p.fill(x, 2, w, 21, LIGHT if down else GREY)
        edge(p, x, 2, w, 21, down)
        o = 1 if down else 0
        tab_picture(p.at(x + (w - (18 if w > 20 else 6)) // 2 + o, 4 + o), kind)


def labels_misc(px):
    p = Pen(px)
    p.text(3, 126, 'NAME', BLACK)
    p.text(3, 186, 'ANGLE', BLACK)


def box(items, at, tab, pressed, extra=None):
    px = [[GREY] * W for _ in range(H)]
    tabs(px, tab)
    for item, draw in items.items():
        x, y, size = at[item]
        button(px, x, y, size, draw, pressed)
    if extra:
        extra(px)
    return px


def bar(pressed):
    px = [[GREY] * 25 for _ in range(32)]
    p = Pen(px)
    edge(p, 0, 0, 25, 32, pressed)
    o = 1 if pressed else 0
    q = p.at(o, o)
    q.box(5, 7, 15, 18, BLACK, WHITE)
    for x, y in ((4, 6), (11, 6), (18, 6), (4, 15), (18, 15), (4, 23), (11, 23), (18, 23)):
        q.fill(x, y, 3, 3, NAVY)
    q.fill(8, 11, 9, 1, DARK)
    q.fill(8, 14, 9, 1, DARK)
    q.fill(8, 18, 6, 1, DARK)
    return px


BOXES = [('tools', TOOLS, TOOLS_AT, 'tools', None), ('misc', MISC, MISC_AT, 'misc', labels_misc),
         ('guides', GUIDES, GUIDES_AT, 'guides', None), ('display', DISPLAY, DISPLAY_AT, 'display', None),
         ('text', TEXT, TEXT_AT, 'special', None), ('raster', RASTER, RASTER_AT, 'special', None),
         ('vector', VECTOR, VECTOR_AT, 'special', None), ('tile', TILE, TILE_AT, 'special', None)]


def main():
    for name, items, at, tab, extra in BOXES:
        save(name + '.bmp', box(items, at, tab, False, extra))
        save(name + '_sel.bmp', box(items, at, tab, True, extra))
    save('bar.bmp', bar(False))
    save('bar_sel.bmp', bar(True))


if __name__ == '__main__':
    main()
