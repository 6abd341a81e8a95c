#!/usr/bin/env python3
# Draws the file selector's bitmaps: the list icons (16 x 12), the drive icons (16 x 14) and the
# tool-row images (16 x 16), in the Windows 95 palette on magenta, which the selector leaves
# transparent. Run from this folder to write the files anew.
import struct

PALETTE = {
    '.': (255, 0, 255),
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'g': (192, 192, 192),
    'd': (128, 128, 128),
    'y': (255, 255, 0),
    'o': (128, 128, 0),
    'b': (0, 0, 128),
    'B': (0, 0, 255),
    'r': (255, 0, 0),
    'R': (128, 0, 0),
    'G': (0, 128, 0),
    'l': (0, 255, 0),
    'c': (0, 255, 255),
    't': (0, 128, 128),
}

B = "................"

# Pieces that several images share.
FOLDER_TOP = [
    B,
    "..ooooo.........",
    ".oywywyo........",
    ".ooooooooooook..",
]
FOLDER_FACE = [".owywywywywyok..", ".oywywywywywok.."]
FOLDER_FOOT = [".ooooooooooook..", "..kkkkkkkkkkkk..", B]
PAGE_TOP = [
    "...kkkkkkk......",
    "...kwwwwwkk.....",
    "...kwwwwwkwk....",
    "...kwwwwwkkkk...",
]
PAGE_LINE = "...kwwwwwwwwk..."
PAGE_FOOT = [PAGE_LINE, "...kkkkkkkkkk..."]
DRIVE = [
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.",
    ".kwggggggggggdk.",
    ".kwgggggggGlgdk.",
    ".kwggggggggggdk.",
    ".kddddddddddddk.",
    ".kkkkkkkkkkkkkk.",
]
CABLE = [
    ".......kk.......",
    ".......kk.......",
    "..kkkkkkkkkkkk..",
    "..k..........k..",
    ".kkk........kkk.",
    ".kkk........kkk.",
]


def page(*middle):
    return PAGE_TOP + ["...k" + m + "k..." for m in middle] + PAGE_FOOT


IMAGES = {
    # ---- list rows ----
    'fsel_dir.bmp': FOLDER_TOP + FOLDER_FACE * 2 + FOLDER_FACE[:1] + FOLDER_FOOT,
    'fsel_up.bmp': FOLDER_TOP + [
        ".owywywkwywyok..",
        ".oywywkkkwywok..",
        ".owywkkkkkwyok..",
        ".oywywykwywwok..",
        ".owywywkkkkyok..",
    ] + FOLDER_FOOT,
    'fsel_file.bmp': page("wwwwwwww", "wdddddww", "wwwwwwww", "wddddddw", "wwwwwwww", "wdddddww"),
    'fsel_ttf.bmp': page("BBBBBwww", "wwBwwwww", "wwBBBBBw", "wwBwwBww", "wwBwwBww", "wwwwwBww"),
    'fsel_vfn.bmp': page("wwwwwwww", "wRwwwwRw", "wRwwwwRw", "wwRwwRww", "wwRwwRww", "wwwRRwww"),
    # ---- drives ----
    'fsel_drv_removable.bmp': [B] * 4 + [
        "...wwwwwwwwww...",
        "..wggggggggggk..",
        "..wgkkkkkkkkgk..",
        "..wggggggggggk..",
        "..wggggggggggk..",
        "..wgggggggkkgk..",
        "..dkkkkkkkkkkk..",
    ] + [B] * 3,
    'fsel_drv_fixed.bmp': [B] * 4 + DRIVE + [B] * 3,
    'fsel_drv_network.bmp': [B] + DRIVE + CABLE[1:] + [B],
    'fsel_drv_cdrom.bmp': [
        "................",
        ".....dddddd.....",
        "...ddwwwwwwdd...",
        "..dwwcwwwwwwwk..",
        "..dwcwwwwwwwwk..",
        ".dwwwwwdddwwwwk.",
        ".dwwwwdgggdwwwk.",
        ".dwwwwdgggdwwwk.",
        ".dwwwwwkkkwwwwk.",
        "..dwwwwwwwwwwk..",
        "..dwwwwwwwwwck..",
        "...kkwwwwwwkk...",
        ".....kkkkkk.....",
        "................",
    ],
    # ---- tool row ----
    'fsel_connect.bmp': [B] * 2 + DRIVE + CABLE + [B],
    'fsel_disconnect.bmp': [B] * 2 + DRIVE + CABLE[:2] + [
        "..kkkkk..rr..rr.",
        "..k.......rrrr..",
        ".kkk.......rr...",
        ".kkk......rrrr..",
        ".........rr..rr.",
    ],
    'fsel_byname.bmp': [
        "................",
        "...kk.......k...",
        "..k..k......k...",
        "..k..k......k...",
        "..kkkk......k...",
        "..k..k......k...",
        "..k..k......k...",
        "............k...",
        "..kkkk......k...",
        ".....k......k...",
        "....k.......k...",
        "...k......kkkkk.",
        "..k........kkk..",
        "..kkkk......k...",
        "................",
        "................",
    ],
    'fsel_bydate.bmp': [
        "................",
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kRRRRRRRRRRRRk.",
        ".kRRRRRRRRRRRRk.",
        ".kkkkkkkkkkkkkk.",
        ".kwwwwwwwwwwwwk.",
        ".kwkwkwkwkwkwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwkwkwkwkwkwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kwkwkwkwkwkwwk.",
        ".kwwwwwwwwwwwwk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    'fsel_bysize.bmp': [
        "................",
        "................",
        "............bbb.",
        "............bBb.",
        "............bBb.",
        "........bbb.bBb.",
        "........bBb.bBb.",
        "........bBb.bBb.",
        "....bbb.bBb.bBb.",
        "....bBb.bBb.bBb.",
        "....bBb.bBb.bBb.",
        "bbb.bBb.bBb.bBb.",
        "bBb.bBb.bBb.bBb.",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
    ],
    'fsel_bytype.bmp': [
        "................",
        ".kkkkkk.........",
        ".kwwwwkk........",
        ".kwRRwwk........",
        ".kwwwwwk........",
        ".kwRRRwk........",
        ".kwwwwwkkkkkk...",
        ".kkkkkkkwwwwkk..",
        "........kwBBwwk.",
        "........kwwwwwk.",
        "........kwBBBwk.",
        "........kwwwwwk.",
        "........kwBBwwk.",
        "........kwwwwwk.",
        "........kkkkkkk.",
        "................",
    ],
    'fsel_byfont.bmp': [
        "................",
        "................",
        ".kkkkkkkkkk.....",
        ".kk..kk..kk.....",
        ".k...kk...k.....",
        ".....kk.........",
        ".....kk..BBBBBBB",
        ".....kk..BB.BB.B",
        ".....kk..B..BB..",
        ".....kk.....BB..",
        ".....kk.....BB..",
        "....kkkk....BB..",
        "............BB..",
        "...........BBBB.",
        "................",
        "................",
    ],
    'fsel_copy.bmp': [
        "kkkkkkk.........",
        "kwwwwwkk........",
        "kwwwwwkwk.......",
        "kwdddwkkkk......",
        "kwwwwwwwwk......",
        "kwddkkkkkkk.....",
        "kwwwkwwwwwkk....",
        "kwddkwwwwwkwk...",
        "kwwwkwdddwkkkk..",
        "kwddkwwwwwwwwk..",
        "kkkkkwddddddwk..",
        "....kwwwwwwwwk..",
        "....kwdddddwwk..",
        "....kwwwwwwwwk..",
        "....kkkkkkkkkk..",
        "................",
    ],
    'fsel_move.bmp': [
        "kkkkkkk.........",
        "kwwwwwkk........",
        "kwwwwwkwk.......",
        "kwdddwkkkk......",
        "kwwwwwwwwk......",
        "kwddddddwk......",
        "kwwwwwwwwk..G...",
        "kwdddddwwk..GG..",
        "kwwwwwwwwkGGGGG.",
        "kwddddddwkGGGGGG",
        "kwwwwwwwwkGGGGG.",
        "kkkkkkkkkk..GG..",
        "............G...",
        "................",
        "................",
        "................",
    ],
    'fsel_delete.bmp': [
        "................",
        "................",
        ".rr.........rr..",
        ".rrr.......rrr..",
        "..rrr.....rrr...",
        "...rrr...rrr....",
        "....rrr.rrr.....",
        ".....rrrrr......",
        "......rrr.......",
        ".....rrrrr......",
        "....rrr.rrr.....",
        "...rrr...rrr....",
        "..rrr.....rrr...",
        ".rrr.......rrr..",
        ".rr.........rr..",
        "................",
    ],
    'fsel_rename.bmp': [
        "..kkkkkkk.......",
        "..kwwwwwkk......",
        "..kwwwwwkwk.....",
        "..kwwwwwkkkk....",
        "..kwwwwwwwwk....",
        "..kwwwwwwwwk....",
        "..kwwwwwwwwk....",
        "..kkkkkkkkkk....",
        "................",
        "..........kkk...",
        "..bb..b.....k...",
        "....b.bbb...k...",
        "..bbb.b..b..k...",
        ".b..b.b..b..k...",
        "..bbb.bbb...k...",
        "..........kkk...",
    ],
    'fsel_newdir.bmp': [
        "..........k.....",
        "........k.k.k...",
        ".........kkk....",
        "..ooooo.kkkkk...",
        ".oywywyo.kkk....",
        ".ooooooook.k.k..",
        ".owywywywyo.k...",
        ".oywywywywok....",
        ".owywywywyok....",
        ".oywywywywok....",
        ".owywywywyok....",
        ".oywywywywok....",
        ".oooooooooook...",
        "..kkkkkkkkkk....",
        "................",
        "................",
    ],
    'fsel_driveinfo.bmp': [
        "...........bbb..",
        "..........bbwbb.",
        "..........bbbbb.",
        "..........bbwbb.",
        "..........bbwbb.",
        "..........bbwbb.",
        "...........bbb..",
        "................",
        "................",
    ] + DRIVE,
}


def write(name, rows):
    w = len(rows[0])
    for r in rows:
        assert len(r) == w, (name, r)
    h = len(rows)
    stride = (w * 3 + 3) & ~3
    data = b''.join(
        bytes(v for ch in rows[y] for v in reversed(PALETTE[ch])).ljust(stride, b'\0') for y in reversed(range(h)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(header + info + data)


for name, rows in IMAGES.items():
    write(name, rows)
