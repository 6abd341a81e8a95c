#!/usr/bin/env python3
# Draws the editor's button pictures (16 x 16): the tool buttons 300-305 of the editor window and
# the code buttons 500-523 of the code chooser, as bitmaps id + 1000 and, greyed and embossed the
# way Windows 95 draws disabled tool buttons, id + 3000. Run from this folder to write
# b1300.bmp ... b3523.bmp anew.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, '../../../layout/curvedit/res')]
from make_bitmaps import save  # noqa: E402  (the curve editor's writer of 24-bit BMP files)

PALETTE = {
    '.': (192, 192, 192),  # the button face
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'd': (128, 128, 128),
    'n': (0, 0, 128),
    'b': (0, 0, 255),
    'r': (255, 0, 0),
    'R': (128, 0, 0),
    'y': (255, 255, 0),
    'o': (128, 128, 0),
    'g': (0, 128, 0),
    'l': (0, 255, 0),
    't': (0, 128, 128),
}

BLANK = '.' * 16


def page(*middle):
    """A sheet with a folded corner around nine rows of content (columns 3..11)."""
    rows = [
        BLANK,
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwwwwwwkkkk...",
    ]
    rows += ["..k" + m + "k..." for m in middle]
    rows += ["..kwwwwwwwwwk..."] * (9 - len(middle))
    rows += ["..kkkkkkkkkkk...", BLANK]
    return rows


def over(base, art, dx=0, dy=0):
    """Art laid over base at (dx, dy); spaces in the art leave base showing."""
    rows = [list(r) for r in base]
    for y, line in enumerate(art):
        for x, ch in enumerate(line):
            if ch != ' ' and 0 <= y + dy < 16 and 0 <= x + dx < 16:
                rows[y + dy][x + dx] = ch
    return [''.join(r) for r in rows]


TEXT_PAGE = page("wwwwwwwww", "wkkkkkkww", "wwwwwwwww", "wkkkkkkkw", "wwwwwwwww", "wkkkkkkkw",
                 "wwwwwwwww", "wkkkkkwww", "wwwwwwwww")

ARROW_RIGHT = [
    "    g   ",
    "    gg  ",
    "ggggglg ",
    "gllllllg",
    "ggggglg ",
    "    gg  ",
    "    g   ",
]
ARROW_LEFT = [''.join(reversed(r)) for r in ARROW_RIGHT]

HASH = [
    " k k ",
    "kkkkk",
    " k k ",
    "kkkkk",
    " k k ",
]

IMAGES = {
    # Export Text: the text leaves its page.
    300: over(TEXT_PAGE, ARROW_RIGHT, 8, 7),
    # Import Text: the text comes onto its page.
    301: over(TEXT_PAGE, ARROW_LEFT, 8, 7),
    # Delete Text: the page struck out.
    302: over(TEXT_PAGE, [
        "rr     rr",
        "rrr   rrr",
        " rrr rrr ",
        "  rrrrr  ",
        "   rrr   ",
        "  rrrrr  ",
        " rrr rrr ",
        "rrr   rrr",
        "rr     rr",
    ], 6, 6),
    # Insert Text Style: a letter with a style sheet's lines beside it.
    303: [
        BLANK,
        "..nnnnnnn.......",
        ".nn....nn.......",
        ".nn.............",
        ".nn......kkkkkk.",
        "..nnnnn.........",
        "......nn.kkkkkk.",
        "......nn........",
        ".nn...nn.kkkkkk.",
        "..nnnnn.........",
        "..........kkkkk.",
        "................",
        ".ddddddddddddd..",
        ".dwwwwwwwwwwwd..",
        ".ddddddddddddd..",
        BLANK,
    ],
    # Insert Text Code: a code in its brackets.
    304: [
        BLANK,
        BLANK,
        ".kkk........kkk.",
        ".kk..........kk.",
        ".kk...bbbb...kk.",
        ".kk..bb..bb..kk.",
        ".kk..bb......kk.",
        ".kk..bb......kk.",
        ".kk..bb......kk.",
        ".kk..bb..bb..kk.",
        ".kk...bbbb...kk.",
        ".kk..........kk.",
        ".kkk........kkk.",
        BLANK,
        BLANK,
        BLANK,
    ],
    # Insert Ruler: a ruler with its marks and a tab stop.
    305: [
        BLANK,
        BLANK,
        BLANK,
        "......k.........",
        ".....kkk........",
        "....kkkkk.......",
        "kkkkkkkkkkkkkkkk",
        "kyyyyyyyyyyyyyyk",
        "kykyykyykyykyyyk",
        "kykyykyykyykyyyk",
        "kykykykykykykyyk",
        "kyyyyyyyyyyyyyyk",
        "kkkkkkkkkkkkkkkk",
        BLANK,
        BLANK,
        BLANK,
    ],
    # Current page number.
    500: over(page(), HASH, 4, 7),
    # Following page number: the number and a step on.
    501: over(over(page(), HASH, 3, 7), ["b ", "bb", "b "], 9, 9),
    # Chapter number.
    502: over(page("wwwwwwwww", "wnnnnnnnw"), [
        "kkk  k ",
        "k   kk ",
        "k    k ",
        "k    k ",
        "kkk kkk",
    ], 4, 8),
    # Date: a calendar leaf.
    503: [
        BLANK,
        "...k.....k......",
        ".rrkrrrrrkrrrr..",
        ".rrrrrrrrrrrrr..",
        ".kwwwwwwwwwwwk..",
        ".kwkkwkkwkkwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkwkkwkkwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkwkkwrrwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkwkkwwwwwk..",
        ".kwwwwwwwwwwwk..",
        ".kkkkkkkkkkkkk..",
        BLANK,
        BLANK,
    ],
    # Time: a clock face.
    504: [
        BLANK,
        ".....kkkkk......",
        "...kkwwkwwkk....",
        "..kwwwwwwwwwk...",
        "..kwwwwkwwwwk...",
        ".kwwwwwkwwwwwk..",
        ".kwwwwwkwwwwwk..",
        ".kkwwwwkwwwwkk..",
        ".kwwwwwkkkkwwk..",
        ".kwwwwwwwwwwwk..",
        "..kwwwwwwwwwk...",
        "..kwwwwwwwwwk...",
        "...kkwwkwwkk....",
        ".....kkkkk......",
        BLANK,
        BLANK,
    ],
    # Hard space: a space that holds its words together.
    505: [
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        "kk...........kk.",
        "kk...........kk.",
        "kk...........kk.",
        "kk...........kk.",
        "kk...........kk.",
        "kk..b.....b..kk.",
        "kk..bbbbbbb..kk.",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Reference to the previous page: the text came from the page before.
    506: over(page("wwwwwwwww", "wkkkkkkww", "wwwwwwwww", "wkkkkkkkw"), ARROW_LEFT, 0, 8),
    # Reference to the next page: the text goes on on the page after.
    507: over(page("wwwwwwwww", "wkkkkkkww", "wwwwwwwww", "wkkkkkkkw"), ARROW_RIGHT, 8, 8),
    # Text style reference.
    508: over(page(), [
        " nnnn",
        "nn   ",
        " nnn ",
        "   nn",
        "nnnn ",
    ], 5, 7),
    # Tab: to the next stop.
    509: [
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        "............k...",
        "........k...k...",
        "........kk..k...",
        ".kkkkkkkkkk.k...",
        "........kk..k...",
        "........k...k...",
        "............k...",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Force the text on into the next frame.
    510: [
        BLANK,
        "kkkkkk..........",
        "kwwwwk..........",
        "kwkkwk..........",
        "kwwwwk..........",
        "kwkkwk..........",
        "kwwwwk..........",
        "kwkkwkgggg......",
        "kwwwwk...gg.....",
        "kkkkkk...g.kkkkk",
        "........ggg.kwwk",
        ".........g..kwwk",
        "............kwwk",
        "............kwwk",
        "............kkkk",
        BLANK,
    ],
    # Manual kerning: two letters moved together.
    511: [
        BLANK,
        BLANK,
        "....k...k...k...",
        "...k.k..k...k...",
        "...k.k..k...k...",
        "..k...k.k...k...",
        "..kkkkk..k.k....",
        "..k...k..k.k....",
        "..k...k...k.....",
        BLANK,
        BLANK,
        ".....r....r.....",
        ".rrrrrr..rrrrrr.",
        ".....r....r.....",
        BLANK,
        BLANK,
    ],
    # Text ruler.
    512: [
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwwwwwwwwwk",
        "kwkwwkwwkwwkwwwk",
        "kwkwkwkwkwkwkwwk",
        "kwwwwwwwwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Soft end of line.
    513: [
        BLANK,
        BLANK,
        BLANK,
        "...........n....",
        "...........n....",
        "...........n....",
        "...n.......n....",
        "..nn.......n....",
        ".nnnnnnnnnn.....",
        "..nn............",
        "...n............",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Hard end of line.
    514: [
        BLANK,
        BLANK,
        "...........kk...",
        "...........kk...",
        "...........kk...",
        "....k......kk...",
        "...kk......kk...",
        "..kkkkkkkkkkk...",
        ".kkkkkkkkkkk....",
        "..kk............",
        "...k............",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Text reference: a pointing hand's arrow to a marked place.
    515: over(page("wwwwwwwww", "wkkkkkkww", "wwwwwwwww", "wkkkkkkkw", "wwwwwwwww", "wkkkrrkkw",
                   "wwwwrrwww"), [
        "bbbb  ",
        "bb    ",
        "b b   ",
        "b  b  ",
        "    b ",
    ], 1, 1),
    # Reference marker: a flag.
    516: [
        BLANK,
        "...kkrrrr.......",
        "...krrrrrrrrr...",
        "...krrrrrrrrr...",
        "...krrrrrrrrr...",
        "...krrrrrrrr....",
        "...kk...rrrr....",
        "...k............",
        "...k............",
        "...k............",
        "...k............",
        "...k............",
        "...k............",
        "..kkk...........",
        ".kkkkk..........",
        BLANK,
    ],
    # Footnote: a mark in the text and its note at the foot of the page.
    517: over(page("wwwwwwwww", "wkkkkkwbw", "wwwwwwwbw", "wkkkkkkkw", "wwwwwwwww", "wwwwwwwww", "wkkkkwwww",
                   "wbwkkkkkw", "wbwkkkkww"), []),
    # Index entry: a list of words with their page numbers.
    518: [
        BLANK,
        ".kkkkkkkkkkkkk..",
        ".kwwwwwwwwwwwk..",
        ".kwnnnnwwwkkwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkkwwwwkkwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkkkkwwkkwk..",
        ".kwwwwwwwwwwwk..",
        ".kwnnnwwwwkkwk..",
        ".kwwwwwwwwwwwk..",
        ".kwkkkkwwwkkwk..",
        ".kwwwwwwwwwwwk..",
        ".kkkkkkkkkkkkk..",
        BLANK,
        BLANK,
    ],
    # Protected block: a padlock.
    519: [
        BLANK,
        BLANK,
        ".....kkkkk......",
        "....kk...kk.....",
        "....k.....k.....",
        "....k.....k.....",
        "....k.....k.....",
        "..kkkkkkkkkkk...",
        "..kyyyyyyyyyk...",
        "..kyoooooooyk...",
        "..kyyyykyyyyk...",
        "..kyoookoooyk...",
        "..kyyyyyyyyyk...",
        "..kkkkkkkkkkk...",
        BLANK,
        BLANK,
    ],
    # Comment: a speech bubble.
    520: [
        BLANK,
        BLANK,
        "..kkkkkkkkkkk...",
        ".kyyyyyyyyyyyk..",
        ".kykkkkkkkkyyk..",
        ".kyyyyyyyyyyyk..",
        ".kykkkkkkyyyyk..",
        ".kyyyyyyyyyyyk..",
        "..kkkkyykkkkk...",
        ".....kyk........",
        "....kyk.........",
        "...kk...........",
        BLANK,
        BLANK,
        BLANK,
        BLANK,
    ],
    # Paragraph end.
    521: [
        BLANK,
        BLANK,
        "....kkkkkkkk....",
        "...kkkkkk..k....",
        "..kkkkkkk..k....",
        "..kkkkkkk..k....",
        "...kkkkkk..k....",
        "....kkkkk..k....",
        "........k..k....",
        "........k..k....",
        "........k..k....",
        "........k..k....",
        "........k..k....",
        "........k..k....",
        BLANK,
        BLANK,
    ],
    # Drop cap: a large initial beside the first lines.
    522: [
        BLANK,
        ".....nnn........",
        "....nnnnn.kkkkk.",
        "....nn.nn.......",
        "...nnn.nnnkkkkk.",
        "...nn...nn......",
        "..nnnnnnnnkkkkk.",
        "..nn.....nn.....",
        ".nnn.....nnkkkk.",
        "................",
        ".kkkkkkkkkkkkkk.",
        "................",
        ".kkkkkkkkkkkkk..",
        "................",
        ".kkkkkkkkkkk....",
        BLANK,
    ],
    # Variable hard space: a hard space of a width of its own.
    523: [
        BLANK,
        BLANK,
        BLANK,
        "..r.........r...",
        ".rr.........rr..",
        "rrrrrrrrrrrrrrr.",
        ".rr.........rr..",
        "..r.........r...",
        "kk...........kk.",
        "kk...........kk.",
        "kk...........kk.",
        "kk..b.....b..kk.",
        "kk..bbbbbbb..kk.",
        BLANK,
        BLANK,
        BLANK,
    ],
}


def colours(rows):
    return [[PALETTE[ch] for ch in r] for r in rows]


def disabled(px):
    """Dark pixels become the shadow of an etched shape, with a light edge below and right."""
    shape = [[c != PALETTE['.'] and sum(c) < 3 * 160 for c in row] for row in px]
    out = [[PALETTE['.']] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if shape[y][x] and x < 15 and y < 15:
                out[y + 1][x + 1] = PALETTE['w']
    for y in range(16):
        for x in range(16):
            if shape[y][x]:
                out[y][x] = PALETTE['d']
    return out


def main():
    for ident, rows in IMAGES.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), ident
        px = colours(rows)
        save(os.path.join(HERE, 'b%d.bmp' % (ident + 1000)), px)
        save(os.path.join(HERE, 'b%d.bmp' % (ident + 3000)), disabled(px))


if __name__ == '__main__':
    main()
