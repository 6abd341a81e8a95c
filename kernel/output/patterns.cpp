// The fill patterns: 36 designs drawn for 80 dpi screens and again for 300 dpi printers, each
// repeating without a seam at its tile's size. Set bits take the colour, clear bits the background.

#include <array>
#include <vector>

#include "output/fills.h"
#include "vxk/raster.h"

namespace {

// Draws fill tiles by formula: a table gives each pattern a kind and a few counts, and bit()
// decides from these whether a pixel is set. A Set runs that over one column of the table, packs
// the answers into bytes it owns and describes them in an array of tile descriptors. ras_screen()
// and ras_laser() each build their Set on first use and keep it, and ras_patbits() looks up one
// pattern in the screen Set.
enum Kind { kEmpty, kHLines, kVLines, kDiagUp, kDiagDown, kGrid, kCross, kDots, kStagger, kBricks, kChecker,
            kDensity, kZigzag, kBasket, kDashH, kDashV };

// A design at one tile size: counts of repetitions across and down, and a thickness or size.
struct Design {
    Kind k;
    uint16_t bpr;  // bytes a row
    uint16_t rows;
    // kHLines and kDashH count their lines down the tile with it instead.
    int a;         // repetitions across (levels of 16 for kDensity)
    // The dashes along a line for kDashH and kDashV; 0 where bit() does not read it, since the
    // kinds that do divide by it.
    int b;         // repetitions down (cell size for kDensity)
    // For kBasket the pitch of its one-pixel lines: 2 sets every second row or column of a cell.
    int t;         // line thickness, dot diameter
};

// Pattern n: the screen design, then the printer design.
constexpr Design kDesigns[RAS_NPATTERNS][2] = {
    {{kEmpty, 2, 1, 0, 0, 0}, {kEmpty, 2, 1, 0, 0, 0}},
    {{kBricks, 4, 32, 2, 4, 1}, {kBricks, 30, 120, 4, 4, 3}},
    {{kGrid, 4, 32, 4, 4, 1}, {kGrid, 16, 128, 4, 4, 3}},
    {{kHLines, 2, 16, 4, 0, 1}, {kHLines, 8, 64, 4, 0, 4}},
    {{kVLines, 2, 16, 4, 0, 1}, {kVLines, 8, 64, 4, 0, 4}},
    {{kDiagUp, 2, 16, 4, 0, 1}, {kDiagUp, 8, 64, 4, 0, 4}},
    {{kDiagDown, 2, 16, 4, 0, 1}, {kDiagDown, 8, 64, 4, 0, 4}},
    {{kCross, 4, 32, 4, 0, 1}, {kCross, 16, 128, 4, 0, 3}},
    {{kDots, 4, 32, 2, 2, 10}, {kDots, 16, 128, 2, 2, 38}},
    {{kDensity, 2, 8, 1, 1, 0}, {kDensity, 4, 32, 1, 2, 0}},
    {{kDensity, 2, 8, 2, 1, 0}, {kDensity, 4, 32, 2, 2, 0}},
    {{kDensity, 2, 8, 3, 1, 0}, {kDensity, 4, 32, 3, 2, 0}},
    {{kDensity, 2, 8, 4, 1, 0}, {kDensity, 4, 32, 4, 2, 0}},
    {{kDensity, 2, 8, 6, 1, 0}, {kDensity, 4, 32, 6, 2, 0}},
    {{kDensity, 2, 8, 8, 1, 0}, {kDensity, 4, 32, 8, 2, 0}},
    {{kDensity, 2, 8, 10, 1, 0}, {kDensity, 4, 32, 10, 2, 0}},
    {{kDensity, 2, 8, 12, 1, 0}, {kDensity, 4, 32, 12, 2, 0}},
    {{kHLines, 2, 8, 4, 0, 1}, {kHLines, 4, 32, 4, 0, 4}},
    {{kVLines, 2, 8, 8, 0, 1}, {kVLines, 4, 32, 4, 0, 4}},
    {{kDiagUp, 2, 8, 4, 0, 1}, {kDiagUp, 4, 32, 4, 0, 2}},
    {{kDiagDown, 2, 8, 4, 0, 1}, {kDiagDown, 4, 32, 4, 0, 2}},
    {{kHLines, 2, 8, 2, 0, 1}, {kHLines, 4, 32, 2, 0, 3}},
    {{kVLines, 2, 8, 4, 0, 1}, {kVLines, 4, 32, 2, 0, 3}},
    {{kGrid, 2, 8, 4, 2, 1}, {kGrid, 4, 32, 2, 2, 3}},
    {{kCross, 2, 8, 4, 0, 1}, {kCross, 2, 32, 1, 0, 3}},
    {{kDots, 2, 8, 4, 2, 2}, {kDots, 4, 32, 2, 2, 6}},
    {{kStagger, 2, 8, 2, 2, 2}, {kStagger, 4, 32, 2, 2, 6}},
    {{kChecker, 2, 8, 4, 2, 0}, {kChecker, 4, 32, 2, 2, 0}},
    {{kZigzag, 2, 8, 2, 0, 1}, {kZigzag, 4, 8, 2, 0, 2}},
    {{kBricks, 2, 8, 2, 2, 1}, {kBricks, 2, 32, 1, 4, 3}},
    {{kBasket, 2, 8, 2, 1, 2}, {kBasket, 2, 16, 2, 2, 2}},
    {{kDiagUp, 2, 16, 2, 0, 2}, {kDiagUp, 8, 64, 2, 0, 6}},
    {{kDiagDown, 2, 16, 2, 0, 2}, {kDiagDown, 8, 64, 2, 0, 6}},
    {{kCross, 2, 16, 2, 0, 1}, {kCross, 8, 64, 2, 0, 3}},
    {{kDashH, 2, 16, 4, 2, 1}, {kDashH, 8, 8, 1, 4, 3}},
    {{kDashV, 2, 16, 4, 2, 1}, {kDashV, 2, 64, 1, 4, 3}},
    {{kDensity, 2, 8, 14, 1, 0}, {kDensity, 4, 32, 14, 2, 0}},
};

// Holds 0 to 15 once each, so taking the entries below g.a sets g.a pixels in 16, spread out: 8
// gives a checkerboard.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// C++ keeps the dividend's sign in %, and a negative remainder would pass any "< g.t" test;
// wrap(-1, 4) is 3.
int wrap(int v, int p) { return ((v % p) + p) % p; }

// Doubling keeps an even cell's centre in whole numbers: pw 4 gives dx of -3, -1, 1, 3, so
// diameter 2 sets the middle 2 x 2 pixels.
bool dot(int x, int y, int pw, int ph, int d)
{
    // Twice the distance from the cell's centre, against the diameter.
    const int dx = 2 * (x % pw) - (pw - 1), dy = 2 * (y % ph) - (ph - 1);
    return dx * dx + dy * dy <= d * d;
}

// Counts become pitches by integer division, so they must divide the tile's size or a seam shows;
// for diagonals the rows must also be a multiple of the pitch. 16 pixels with a = 4 give pitch 4.
bool bit(const Design& g, int x, int y)
{
    const int w = g.bpr * 8, h = g.rows;
    switch (g.k) {
    case kEmpty: return false;
    case kHLines: return y % (h / g.a) < g.t;
    case kVLines: return x % (w / g.a) < g.t;
    case kDiagUp: return wrap(x + y, w / g.a) < g.t;
    case kDiagDown: return wrap(x - y, w / g.a) < g.t;
    case kGrid: return x % (w / g.a) < g.t || y % (h / g.b) < g.t;
    case kCross: return wrap(x + y, w / g.a) < g.t || wrap(x - y, w / g.a) < g.t;
    case kDots: return dot(x, y, w / g.a, h / g.b, g.t);
    // Odd rows of cells shift by half a cell, so g.b must be even for the tile to join itself;
    // kBricks has the same rule.
    case kStagger: {
        const int pw = w / g.a, ph = h / g.b;
        return dot(x + ((y / ph) % 2) * (pw / 2), y, pw, ph, g.t);
    }
    case kBricks: {
        const int bw = w / g.a, bh = h / g.b;
        return y % bh < g.t || (x + ((y / bh) % 2) * (bw / 2)) % bw < g.t;
    }
    case kChecker: return ((x / (w / g.a)) + (y / (h / g.b))) % 2 == 0;
    case kDensity: return kBayer[(y / g.b) % 4][(x / g.b) % 4] < g.a;
    case kZigzag: {
        const int p = w / g.a, u = x % p, half = p / 2;
        // A triangle wave half the tile high: w 16, a 2, h 8 give 0 1 2 3 4 3 2 1 over each
        // period.
        const int line = (u < half ? u : p - u) * (h / 2) / half;
        return wrap(y - line, h) < g.t;
    }
    case kBasket: {
        const bool across = ((x / (w / g.a)) + (y / (h / g.b))) % 2 == 0;
        return across ? y % g.t == 0 : x % g.t == 0;
    }
    case kDashH: {
        const int q = w / g.b;
        return y % (h / g.a) < g.t && x % q < q / 2;
    }
    case kDashV: {
        const int q = h / g.b;
        return x % (w / g.a) < g.t && y % q < q / 2;
    }
    }
    // Every kind listed has returned by now; one added without a case would give an empty tile.
    return false;
}

// The tiles point into bits, so a copy's tiles would still refer to the source's bytes.
struct Set {
    std::vector<uint8_t> bits[RAS_NPATTERNS];
    std::array<TILEDESC, RAS_NPATTERNS> tiles{};
    explicit Set(int which)
    {
        for (uint32_t n = 0; n < RAS_NPATTERNS; ++n) {
            const Design& g = kDesigns[n][which];
            std::vector<uint8_t>& b = bits[n];
            // The loop only ORs bits in, the leftmost pixel at 0x80, so the bytes must start at
            // zero.
            b.assign(size_t{g.bpr} * g.rows, 0);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.bpr * 8; ++x)
                    if (bit(g, x, y))
                        b[static_cast<size_t>(y * g.bpr + x / 8)] |= static_cast<uint8_t>(0x80 >> (x & 7));
            tiles[n] = {g.bpr, g.rows, b.data()};
        }
    }
};

uint8_t g_set[2] = {0xFF, 0xFF};
uint8_t g_clear[2] = {0x00, 0x00};

}  // namespace

const TILEDESC ras_setfil{2, 1, g_set};
const TILEDESC ras_clrfil{2, 1, g_clear};

// The first call builds all the tiles, later ones return the same array, and the language guards
// the building between threads.
const TILEDESC* ras_screen()
{
    static const Set s(0);
    return s.tiles.data();
}

const TILEDESC* ras_laser()
{
    static const Set s(1);
    return s.tiles.data();
}

// Outside 0 to RAS_NPATTERNS - 1 the result is null and *bpr and *rows stay untouched; otherwise
// both are written, and the bytes still belong to the screen Set.
const uint8_t* ras_patbits(int n, uint16_t* bpr, uint16_t* rows)
{
    if (n < 0 || n >= int(RAS_NPATTERNS))
        return nullptr;
    const TILEDESC& t = ras_screen()[n];
    *bpr = t.bpr;
    *rows = t.rows;
    return t.bits;
}
