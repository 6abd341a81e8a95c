#!/usr/bin/env python3
"""Writes fixture.ttf, the small TrueType font of the font tests: a face of our own ("Velmora
Fixture") with simple letters, digits of different widths, a letter above 127, quadratic runs of
one, two and three off-curve points, an outline made only of off-curve points, and a 'kern' table
with pairs on both sides of code 127; and the letters of the line-setting tests (C, K, Z, c, e, k, r,
u and the soft hyphen). Only the standard library is used.

    python3 make_fixture_font.py [output]
"""
import struct
import sys

UPEM = 1000
WIN_ASCENT, WIN_DESCENT = 900, 250


def rect(x0, y0, x1, y1, hole=False):
    pts = [(x0, y0, 1), (x0, y1, 1), (x1, y1, 1), (x1, y0, 1)]
    return list(reversed(pts)) if hole else pts


def poly(*xy):
    return [(x, y, 1) for x, y in xy]


DIGIT_WIDTHS = [440, 160, 400, 420, 460, 410, 430, 380, 440, 430]

# (code, advance, contours); every contour a list of (x, y, on_curve).
GLYPHS = [
    (None, 500, [rect(50, 0, 450, 700), rect(100, 50, 400, 650, hole=True)]),  # .notdef
    (0x20, 260, []),
    (0x2C, 220, [poly((60, 100), (160, 100), (120, -120), (60, -120))]),
    # The closing point repeats the start.
    (0x2D, 340, [poly((40, 250), (40, 330), (300, 330), (300, 250), (40, 250))]),
    (0x2E, 220, [rect(60, 0, 160, 100)]),
] + [
    (0x30 + d, w + 80, [rect(40, 0, 40 + w, 700)] + ([rect(120, 100, w - 40, 600, hole=True)] if d == 0 else []))
    for d, w in enumerate(DIGIT_WIDTHS)
] + [
    (0x41, 680, [poly((0, 0), (280, 700), (400, 700), (680, 0), (560, 0), (490, 200), (190, 200), (120, 0)),
                 poly((340, 600), (450, 300), (230, 300))]),
    # Quadratic runs of one, two and three off-curve points between on-curve points.
    (0x42, 640, [[(80, 0, 1), (80, 700, 1), (360, 700, 1),
                  (520, 700, 0), (520, 540, 1),
                  (520, 440, 0), (440, 380, 0), (380, 370, 1),
                  (600, 330, 0), (600, 150, 0), (500, 0, 0), (360, 0, 1)]]),
    (0x43, 620, [poly((560, 600), (560, 700), (80, 700), (80, 0), (560, 0), (560, 100), (180, 100), (180, 600))]),
    (0x4B, 640, [poly((80, 0), (80, 700), (180, 700), (180, 380), (480, 700), (600, 700), (300, 380), (620, 0),
                      (490, 0), (180, 320), (180, 0))]),
    (0x4D, 820, [poly((80, 0), (80, 700), (220, 700), (410, 260), (600, 700), (740, 700), (740, 0),
                      (630, 0), (630, 520), (450, 100), (370, 100), (190, 520), (190, 0))]),
    (0x54, 620, [poly((0, 700), (620, 700), (620, 600), (370, 600), (370, 0), (250, 0), (250, 600), (0, 600))]),
    (0x56, 680, [poly((0, 700), (120, 700), (340, 120), (560, 700), (680, 700), (400, 0), (280, 0))]),
    (0x5A, 600, [poly((40, 700), (560, 700), (560, 610), (170, 100), (560, 100), (560, 0), (40, 0), (40, 90),
                      (430, 600), (40, 600))]),
    (0x63, 480, [poly((420, 420), (420, 500), (60, 500), (60, 0), (420, 0), (420, 80), (150, 80), (150, 420))]),
    (0x65, 500, [rect(50, 0, 450, 500), rect(130, 280, 370, 420, hole=True)]),
    (0x6B, 500, [poly((60, 0), (60, 720), (150, 720), (150, 280), (360, 500), (470, 500), (240, 270), (480, 0),
                      (370, 0), (150, 230), (150, 0))]),
    # Only off-curve points: every on-curve point is implied.
    (0x6F, 560, [[(280, 520, 0), (500, 260, 0), (280, 0, 0), (60, 260, 0)],
                 [(280, 420, 0), (160, 260, 0), (280, 100, 0), (400, 260, 0)]]),
    (0x72, 360, [poly((60, 0), (60, 500), (150, 500), (150, 420), (340, 500), (340, 400), (150, 330), (150, 0))]),
    (0x75, 520, [poly((60, 500), (60, 0), (460, 0), (460, 500), (370, 500), (370, 80), (150, 80), (150, 500))]),
    (0xAD, 340, [poly((40, 250), (40, 330), (300, 330), (300, 250))]),
    (0xD6, 700, [rect(60, 0, 640, 700), rect(160, 100, 540, 600, hole=True),
                 rect(200, 760, 280, 840), rect(420, 760, 500, 840)]),
]

KERN = [(0x41, 0x56, -70), (0x56, 0x41, -70), (0x41, 0x54, -60), (0x54, 0x6F, -90),
        (0x54, 0xD6, -50), (0xD6, 0x54, -40)]

FAMILY = "Velmora Fixture"


def glyph_bytes(contours):
    if not contours:
        return b""
    pts = [p for c in contours for p in c]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes(p[2] & 1 for p in pts)  # long coordinates, no repeats
    px = py = 0
    for x, _, _ in pts:
        out += struct.pack(">h", x - px)
        px = x
    for _, y, _ in pts:
        out += struct.pack(">h", y - py)
        py = y
    return out + b"\0" * (-len(out) % 4)


def bbox(contours):
    pts = [p for c in contours for p in c]
    if not pts:
        return 0, 0, 0, 0
    return min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts)


def cmap_table(codes):
    # Format 4, one segment per code, then the closing 0xFFFF segment.
    segs = [(c, c, gid) for gid, c in codes] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    search = 2 * (1 << (n.bit_length() - 1))
    sub = struct.pack(">HHHH", n * 2, search, search.bit_length() - 2, n * 2 - search)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">h", ((gid - s) + 0x8000) % 0x10000 - 0x8000 if s != 0xFFFF else 1)
                    for s, _, gid in segs)
    sub += b"".join(struct.pack(">H", 0) for _ in segs)
    sub = struct.pack(">HHH", 4, 6 + len(sub), 0) + sub
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name_table():
    recs = [(1, FAMILY), (2, "Regular"), (4, FAMILY), (6, FAMILY.replace(" ", ""))]
    strings = b""
    out = b""
    for nid, text in recs:
        data = text.encode("utf-16-be")
        out += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(data), len(strings))
        strings += data
    return struct.pack(">HHH", 0, len(recs), 6 + 12 * len(recs)) + out + strings


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build():
    gid_of = {code: gid for gid, (code, _, _) in enumerate(GLYPHS) if code is not None}
    glyf, loca = b"", []
    for _, _, contours in GLYPHS:
        loca.append(len(glyf))
        glyf += glyph_bytes(contours)
    loca.append(len(glyf))
    boxes = [bbox(c) for _, _, c in GLYPHS]
    inked = [b for (_, _, c), b in zip(GLYPHS, boxes) if c]
    xmin, ymin = min(b[0] for b in inked), min(b[1] for b in inked)
    xmax, ymax = max(b[2] for b in inked), max(b[3] for b in inked)
    advances = [a for _, a, _ in GLYPHS]
    npts = max(sum(len(c) for c in cs) for _, _, cs in GLYPHS)
    ncont = max(len(cs) for _, _, cs in GLYPHS)
    codes = sorted(gid_of.items())

    tables = {}
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UPEM,
                                  0, 0, xmin, ymin, xmax, ymax, 0, 8, 2, 1, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, WIN_ASCENT, -WIN_DESCENT, 0, max(advances),
                                  min(b[0] for b in inked), min(a - b[2] for a, b in zip(advances, boxes)),
                                  xmax, 1, 0, 0, 0, 0, 0, 0, 0, len(GLYPHS))
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(GLYPHS), npts, ncont, 0, 0, 2, 0, 0, 0, 0,
                                  0, 0, 0, 0)
    avg = sum(a for a in advances if a) // len([a for a in advances if a])
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, avg, 400, 5, 0, 650, 600, 0, 75, 650, 600, 0, 350, 50, 300, 0)
    os2 += bytes([2, 11, 5, 2, 2, 2, 2, 2, 2, 4])  # PANOSE: a sans-serif text face
    os2 += struct.pack(">IIII", 1, 0, 0, 0) + b"VLMR"
    os2 += struct.pack(">HHHhhhHHII", 0x40, codes[0][0], codes[-1][0], WIN_ASCENT, -WIN_DESCENT, 0,
                       WIN_ASCENT, WIN_DESCENT, 1, 0)
    tables[b"OS/2"] = os2
    tables[b"hmtx"] = b"".join(struct.pack(">Hh", a, b[0]) for a, b in zip(advances, boxes))
    tables[b"cmap"] = cmap_table([(gid, code) for code, gid in codes])
    tables[b"loca"] = b"".join(struct.pack(">I", o) for o in loca)
    tables[b"glyf"] = glyf
    tables[b"name"] = name_table()
    tables[b"post"] = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    pairs = sorted((gid_of[a], gid_of[b], v) for a, b, v in KERN)
    n = len(pairs)
    search = 6 * (1 << (n.bit_length() - 1))
    sub = struct.pack(">HHHH", n, search, search.bit_length() - 4 if search > 6 else 0, n * 6 - search)
    sub += b"".join(struct.pack(">HHh", *p) for p in pairs)
    sub = struct.pack(">HHH", 0, 6 + len(sub), 0x0001) + sub
    tables[b"kern"] = struct.pack(">HH", 0, 1) + sub

    tags = sorted(tables)
    count = len(tags)
    search = 16 * (1 << (count.bit_length() - 1))
    head = struct.pack(">IHHHH", 0x00010000, count, search, (search // 16).bit_length() - 1, count * 16 - search)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(head + directory + body)
    # checkSumAdjustment sits 8 bytes into 'head'.
    head_off = 0
    for i in range(count):
        tag, _, off, _ = struct.unpack_from(">4sIII", font, 12 + 16 * i)
        if tag == b"head":
            head_off = off
    struct.pack_into(">I", font, head_off + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "fixture.ttf"
    with open(out, "wb") as f:
        f.write(build())
