#!/usr/bin/env python3
"""Draws the main program's bitmaps and icons with the standard library only:

    vellogo.bmp   "VelLogo", the emblem and name on the empty MDI client (24 bits)
    sulogo.bmp    "SULogo", the start-up picture (8 bits with its palette)
    about.bmp     "ABOUT_IMAGE", the emblem in the About box (24 bits)
    velmora.ico   "VelmoraIcon", 32 x 32 and 16 x 16
    document.ico  "DocumentIcon", 32 x 32 and 16 x 16
    tool5000.bmp .. tool5015.bmp  toolbar and module-bar buttons: strips of four looks (normal,
                  pressed, checked, disabled) for the kernel's bitmap button

Run from this folder to write the files anew.
"""
import math
import struct

GREY = (192, 192, 192)
WHITE = (255, 255, 255)
LIGHT = (223, 223, 223)
SHADOW = (128, 128, 128)
BLACK = (0, 0, 0)
NAVY = (0, 0, 128)
BLUE = (0, 64, 176)

FONT = {
    'A': "01110 10001 10001 11111 10001 10001 10001", 'B': "11110 10001 10001 11110 10001 10001 11110",
    'C': "01110 10001 10000 10000 10000 10001 01110", 'D': "11110 10001 10001 10001 10001 10001 11110",
    'E': "11111 10000 10000 11110 10000 10000 11111", 'F': "11111 10000 10000 11110 10000 10000 10000",
    'G': "01110 10001 10000 10111 10001 10001 01111", 'H': "10001 10001 10001 11111 10001 10001 10001",
    'I': "01110 00100 00100 00100 00100 00100 01110", 'K': "10001 10010 10100 11000 10100 10010 10001",
    'L': "10000 10000 10000 10000 10000 10000 11111", 'M': "10001 11011 10101 10101 10001 10001 10001",
    'N': "10001 11001 10101 10011 10001 10001 10001", 'O': "01110 10001 10001 10001 10001 10001 01110",
    'P': "11110 10001 10001 11110 10000 10000 10000", 'R': "11110 10001 10001 11110 10100 10010 10001",
    'S': "01111 10000 10000 01110 00001 00001 11110", 'T': "11111 00100 00100 00100 00100 00100 00100",
    'U': "10001 10001 10001 10001 10001 10001 01110", 'V': "10001 10001 10001 10001 01010 01010 00100",
    'Y': "10001 10001 01010 00100 00100 00100 00100", '1': "00100 01100 00100 00100 00100 00100 01110",
    ':': "00000 01100 01100 00000 01100 01100 00000", '.': "00000 00000 00000 00000 00000 01100 01100",
    ' ': "00000 00000 00000 00000 00000 00000 00000", '%': "11001 11010 00010 00100 01000 01011 10011",
}


class Canvas:
    def __init__(self, w, h, fill=GREY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1 + 1, y + 1, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x + 1, y1 + 1, c)

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def text(self, s, x, y, scale, c):
        for ch in s:
            rows = FONT[ch].split()
            for r, row in enumerate(rows):
                for col, bit in enumerate(row):
                    if bit == '1':
                        self.rect(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, c)
            x += 6 * scale
        return x

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            cy = y + 0.5
            xs = []
            for i in range(len(pts)):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.put(x, y, c)

    def blit(self, other, x0, y0, key=None):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c != key:
                    self.put(x0 + x, y0 + y, c)


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def emblem(size, back=GREY, plate=None):
    """A navy plate with rounded corners and a white V; with plate, only the plate in that colour."""
    c = Canvas(size, size, back)
    r = max(2, size // 8)
    for y in range(size):
        for x in range(size):
            dx = max(r - x, x - (size - 1 - r), 0)
            dy = max(r - y, y - (size - 1 - r), 0)
            if dx * dx + dy * dy <= r * r:
                t = y / (size - 1)
                c.put(x, y, plate or (0, int(32 + 48 * t), int(112 + 80 * t)))
    if plate:
        return c
    s = size / 32.0
    c.polygon([(7 * s, 7 * s), (12 * s, 7 * s), (16 * s, 20 * s), (20 * s, 7 * s), (25 * s, 7 * s),
               (18.5 * s, 25 * s), (13.5 * s, 25 * s)], WHITE)
    return c


def write_bmp24(path, c):
    stride = (c.w * 3 + 3) & ~3
    data = b''.join(bytes(v for p in c.px[y] for v in (p[2], p[1], p[0])).ljust(stride, b'\0')
                    for y in reversed(range(c.h)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def write_bmp8(path, c):
    colours = sorted({p for row in c.px for p in row})
    assert len(colours) <= 256, len(colours)
    index = {p: i for i, p in enumerate(colours)}
    stride = (c.w + 3) & ~3
    data = b''.join(bytes(index[p] for p in c.px[y]).ljust(stride, b'\0') for y in reversed(range(c.h)))
    table = b''.join(bytes((p[2], p[1], p[0], 0)) for p in colours)
    off = 54 + len(table)
    header = struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off)
    info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h, 1, 8, 0, len(data), 2835, 2835, len(colours), 0)
    with open(path, 'wb') as f:
        f.write(header + info + table + data)


def write_ico(path, images):
    """images: (canvas, transparent colour) pairs, written as 24-bit images with an AND mask."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for c, key in images:
        stride = (c.w * 3 + 3) & ~3
        xor = b''.join(bytes(v for p in c.px[y] for v in ((0, 0, 0) if p == key else (p[2], p[1], p[0])))
                       .ljust(stride, b'\0') for y in reversed(range(c.h)))
        mstride = ((c.w + 31) // 32) * 4
        mask = b''
        for y in reversed(range(c.h)):
            bits = 0
            for x in range(c.w):
                bits = (bits << 1) | (1 if c.px[y][x] == key else 0)
            mask += bits.to_bytes((c.w + 7) // 8, 'big').ljust(mstride, b'\0')
        info = struct.pack('<IiiHHIIiiII', 40, c.w, c.h * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blob = info + xor + mask
        entries.append(struct.pack('<BBBBHHII', c.w, c.h, 0, 0, 1, 24, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, len(images)) + b''.join(entries) + b''.join(blobs))


# ---- pictures ----

def vellogo():
    """The empty MDI client's picture: the emblem and the name, pressed into the grey."""
    c = Canvas(320, 96)
    c.blit(emblem(72), 0, 12)
    for dx, col in ((1, WHITE), (0, SHADOW)):
        c.text("VELMORA", 92 + dx, 22 + dx, 5, col)
        c.text("DESKTOP PUBLISHING", 93 + dx, 70 + dx, 2, col)
    return c


def sulogo():
    """The start-up picture: a blue field with the emblem and the name."""
    w, h = 400, 220
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1)
        band = int(t * 47) / 47.0
        c.hline(0, w - 1, y, (0, int(24 + 72 * band), int(96 + 128 * band)))
    c.frame(0, 0, w - 1, h - 1, BLACK)
    # A white plate behind the emblem sets it off from the field; its corners show the field.
    c.blit(emblem(100, back=None, plate=WHITE), 30, 38, key=None)
    c.blit(emblem(96, back=None), 32, 40, key=None)
    c.text("VELMORA", 150, 56, 5, WHITE)
    c.text("DESKTOP PUBLISHING", 150, 116, 2, LIGHT)
    c.hline(150, 150 + text_width("DESKTOP PUBLISHING", 2), 136, LIGHT)
    c.text("STARTING", 150, 176, 2, (160, 192, 255))
    return c


def about_image():
    c = Canvas(72, 72)
    c.blit(emblem(64), 4, 4)
    return c


def velmora_icon(size):
    e = emblem(size, back=(255, 0, 255))
    return e, (255, 0, 255)


def document_icon(size):
    key = (255, 0, 255)
    c = Canvas(size, size, key)
    s = size / 32.0
    x0, y0, x1, y1, fold = int(6 * s), int(2 * s), int(26 * s), int(30 * s), int(7 * s)
    c.polygon([(x0, y0), (x1 - fold, y0), (x1 + 1, y0 + fold), (x1 + 1, y1 + 1), (x0, y1 + 1)], WHITE)
    c.hline(x0, x1 - fold, y0, BLACK)
    c.vline(x0, y0, y1, BLACK)
    c.hline(x0, x1, y1, BLACK)
    c.vline(x1, y0 + fold, y1, BLACK)
    for i in range(fold + 1):
        c.put(x1 - fold + i, y0 + i, BLACK)
    c.vline(x1 - fold, y0, y0 + fold, BLACK)
    c.hline(x1 - fold, x1, y0 + fold, BLACK)
    if size >= 32:
        for k in range(4):
            c.hline(x0 + 4, x1 - 4 - (6 if k == 3 else 0), y0 + 18 + 3 * k, SHADOW)
        c.blit(emblem(12), x0 + 4, y0 + 4)
    else:
        c.blit(emblem(6), x0 + 2, y0 + 3)
    return c, key


# ---- tool buttons: a glyph drawn into each of the four looks ----

def button_look(w, h, look, glyph):
    """look 0 raised, 1 pressed, 2 checked, 3 disabled."""
    c = Canvas(w, h)
    if look == 2:
        for y in range(h):
            for x in range(w):
                if (x + y) % 2 == 0:
                    c.put(x, y, WHITE)
    if look in (1, 2):
        c.hline(0, w - 1, 0, SHADOW)
        c.vline(0, 0, h - 1, SHADOW)
        c.hline(0, w - 1, h - 1, WHITE)
        c.vline(w - 1, 0, h - 1, WHITE)
    else:
        c.hline(0, w - 1, 0, WHITE)
        c.vline(0, 0, h - 1, WHITE)
        c.hline(0, w - 1, h - 1, BLACK)
        c.vline(w - 1, 0, h - 1, BLACK)
        if w > 6 and h > 6:
            c.hline(1, w - 2, h - 2, SHADOW)
            c.vline(w - 2, 1, h - 2, SHADOW)
    g = Canvas(w, h, None)
    glyph(g)
    shift = 1 if look in (1, 2) else 0
    for y in range(h):
        for x in range(w):
            col = g.px[y][x]
            if col is None:
                continue
            if look == 3:
                c.put(x + 1, y + 1, WHITE)
                c.put(x, y, SHADOW)
            else:
                c.put(x + shift, y + shift, col)
    return c


def strip(w, h, glyph):
    c = Canvas(4 * w, h)
    for look in range(4):
        c.blit(button_look(w, h, look, glyph), look * w, 0)
    return c


def page(g, x0, y0, x1, y1, fill=WHITE):
    g.rect(x0, y0, x1 + 1, y1 + 1, fill)
    g.frame(x0, y0, x1, y1, BLACK)


def glyph_full_page(g):
    page(g, 7, 5, 16, 26)
    for y in range(8, 24, 3):
        g.hline(9, 14, y, SHADOW)


def glyph_actual_size(g):
    g.text("1:1", 4, 12, 1, BLACK)


def glyph_user_view(g):
    page(g, 5, 5, 18, 26)
    for x in range(8, 16, 2):
        g.put(x, 10, BLUE)
        g.put(x, 19, BLUE)
    for y in range(10, 20, 2):
        g.vline(8, y, y, BLUE)
        g.vline(15, y, y, BLUE)


def magnifier(g, cx, cy, r):
    for a in range(0, 360, 8):
        g.put(int(round(cx + r * math.cos(math.radians(a)))), int(round(cy + r * math.sin(math.radians(a)))), BLACK)
    for i in range(4):
        g.put(cx + r + i, cy + r + i, BLACK)
        g.put(cx + r + i + 1, cy + r + i, BLACK)


def glyph_define_view(g):
    g.text("%", 9, 4, 1, BLACK)


def glyph_zoom(g):
    magnifier(g, 10, 6, 3)


def glyph_preview(g):
    page(g, 5, 3, 11, 12)
    page(g, 13, 3, 19, 12)


def glyph_master(g):
    g.text("M", 4, 3, 1, BLACK)


def triangle(g, x0, y0, w, h, left):
    for i in range(w):
        n = (h * (i + 1)) // (2 * w)
        x = x0 + (i if left else w - 1 - i)
        g.vline(x, y0 + h // 2 - n, y0 + h // 2 + n - (1 if h % 2 == 0 else 0), BLACK)


def glyph_prev(g):
    triangle(g, 4, 4, 4, 8, True)


def glyph_next(g):
    triangle(g, 4, 4, 4, 8, False)


def glyph_scroll_left(g):
    triangle(g, 4, 4, 3, 7, True)


def glyph_scroll_right(g):
    triangle(g, 4, 4, 3, 7, False)


def glyph_left_page(g):
    page(g, 3, 3, 9, 11, fill=BLUE)
    page(g, 10, 3, 16, 11)


def glyph_right_page(g):
    page(g, 3, 3, 9, 11)
    page(g, 10, 3, 16, 11, fill=BLUE)


def small_letter(ch):
    shapes = {'C': ["0110", "1000", "1000", "1000", "0110"], 'A': ["0110", "1001", "1111", "1001", "1001"],
              'S': ["0010", "0111", "1111", "0010", "0010"]}

    def draw(g):
        for r, row in enumerate(shapes[ch]):
            for k, bit in enumerate(row):
                if bit == '1':
                    g.put(3 + k, 2 + r, BLACK)
    return draw


TOOLS = {
    5000: (25, 32, glyph_full_page), 5001: (25, 32, glyph_actual_size), 5002: (25, 32, glyph_user_view),
    5003: (25, 16, glyph_define_view), 5004: (25, 16, glyph_zoom), 5005: (25, 16, glyph_preview),
    5006: (15, 15, glyph_master), 5007: (13, 16, glyph_prev), 5008: (13, 16, glyph_next),
    5009: (12, 15, glyph_scroll_left), 5010: (12, 15, glyph_scroll_right),
    5011: (21, 15, glyph_left_page), 5012: (20, 15, glyph_right_page),
    5013: (10, 10, small_letter('C')), 5014: (10, 10, small_letter('A')), 5015: (10, 10, small_letter('S')),
}

if __name__ == '__main__':
    write_bmp24('vellogo.bmp', vellogo())
    write_bmp8('sulogo.bmp', sulogo())
    write_bmp24('about.bmp', about_image())
    write_ico('velmora.ico', [velmora_icon(32), velmora_icon(16)])
    write_ico('document.ico', [document_icon(32), document_icon(16)])
    for n, (w, h, glyph) in TOOLS.items():
        write_bmp24('tool%d.bmp' % n, strip(w, h, glyph))
