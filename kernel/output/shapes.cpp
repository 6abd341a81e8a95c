// The shapes of line frames and raster areas as path words in a box of 0..16384 (0 move x y, 1 line
// x y, 3 arc cx cy rx ry a0 a1, 15 end). The tables are patched in place for every frame: a caller
// uses the returned path before asking for the next one.

#include <algorithm>
#include <array>
#include <vector>

#include "vxk/output.h"

namespace {

// Supplies two path builders: one for a single line, arc or corner of a frame, one for closed area
// shapes. Line paths are built directly from the type and an inset derived from the line width.
// Area paths start as a copy of a master built once, whose corner words are then overwritten for
// the frame's size and radii. Each builder returns its own static buffer, so a new call overwrites
// only the earlier result of that same builder.
constexpr int16_t kFull = 16384;

// a * b / c rounded, in 64 bits: frame sizes reach 32 bits.
uint32_t muldiv(uint64_t a, uint64_t b, uint64_t c)
{
    // Adding half the divisor rounds to nearest: 2248 * 100 / 300 is 749.33 and gives 749. A zero
    // divisor gives 0 instead of a division fault.
    return c ? static_cast<uint32_t>((a * b + c / 2) / c) : 0;
}

// How far a border moves inwards so that a line of width lw stays inside a frame of size size.
int16_t inset(uint32_t size, uint32_t lw)
{
    if (size == 0 || lw == 0)
        return 0;
    // Half the line width as a share of the box: size 1000 with width 20 gives 10 * 16384 / 1000,
    // rounded to 164. Capping at size keeps the result within 16384, which still fits int16_t. A
    // width of 1 halves to 0 and moves nothing.
    return static_cast<int16_t>(muldiv(std::min(lw / 2, size), kFull, size));
}

}  // namespace

int16_t* pgo_lpath(int16_t type, uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t xlw, uint32_t ylw)
{
    // Being static, it can be returned and is reachable from the lambdas without a capture. The
    // longest path written here is the arc form with 11 words.
    static int16_t path[16];
    const int16_t hx = inset(width, xlw), hy = inset(height, ylw);
    // Only straight edges and corners along the border use these; diagonals, arcs and the centre
    // lines ignore the line width.
    const int16_t l = hx, r = static_cast<int16_t>(kFull - hx), t = hy, b = static_cast<int16_t>(kFull - hy);
    auto two = [](int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        const int16_t p[] = {0, x0, y0, 1, x1, y1, 15};
        std::copy(std::begin(p), std::end(p), path);
    };
    auto three = [](int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        const int16_t p[] = {0, x0, y0, 1, x1, y1, 1, x2, y2, 15};
        std::copy(std::begin(p), std::end(p), path);
    };
    // The start point must be the point of the arc at a0, as the move goes there first. Angles are
    // in degrees, with 90 towards smaller y: type 1 has its centre at (0, 16384), starts at
    // (16384, 16384) for angle 0 and ends at (0, 0) for 90.
    auto arc = [](int16_t x0, int16_t y0, int16_t cx, int16_t cy, int16_t a0, int16_t a1) {
        const int16_t p[] = {0, x0, y0, 3, cx, cy, kFull, kFull, a0, a1, 15};
        std::copy(std::begin(p), std::end(p), path);
    };
    switch (type) {
        case 1: arc(kFull, kFull, 0, kFull, 0, 90); break;
        // The corner point is inset on both axes, but the free ends run on to the edge of the box.
        case 2: three(r, kFull, r, t, 0, t); break;
        case 3: two(0, kFull, kFull, 0); break;
        case 4: arc(0, kFull, 0, 0, 270, 360); break;
        case 5: three(0, b, r, b, r, 0); break;
        case 6: two(0, 0, kFull, kFull); break;
        case 7: arc(0, 0, kFull, 0, 180, 270); break;
        case 8: three(l, 0, l, b, kFull, b); break;
        case 9: two(kFull, 0, 0, kFull); break;
        case 10: arc(kFull, 0, kFull, kFull, 90, 180); break;
        case 11: three(kFull, t, l, t, l, kFull); break;
        case 12: two(l, kFull, l, 0); break;
        case 13: two(8192, kFull, 8192, 0); break;
        case 14: two(r, kFull, r, 0); break;
        case 15: two(0, t, kFull, t); break;
        case 16: two(0, 8192, kFull, 8192); break;
        case 17: two(0, b, kFull, b); break;
        // Any other type gets the diagonal of type 6, drawn in the opposite direction.
        default: two(kFull, kFull, 0, 0); break;
    }
    return path;
}

namespace {

// Polygons through points: move to the first, lines to the others.
template <size_t N>
std::vector<int16_t> poly(const int16_t (&xy)[N])
{
    std::vector<int16_t> p;
    for (size_t i = 0; i < N; i += 2) {
        p.push_back(i ? 1 : 0);
        p.push_back(xy[i]);
        p.push_back(xy[i + 1]);
    }
    p.push_back(15);
    return p;
}

// An empty radii list marks a shape that merely stretches with its frame. Otherwise each pair
// names a word to overwrite and an index into v of pgo_rpath, where even indices are x values and
// odd ones y values.
struct Shape {
    std::vector<int16_t> words;
    std::vector<std::array<uint8_t, 2>> radii;  // path word index, corner value number
};

// Built on the first call and constant afterwards; patching happens on the copy in pgo_rpath, so
// one frame's radii never leak into the next. Adding or reordering points in an entry means
// renumbering its radii pairs.
const std::array<Shape, 15>& shapes()
{
    static const std::array<Shape, 15> s = [] {
        std::array<Shape, 15> t;
        t[0].words = poly({0, 0, 0, 16384, 16384, 16384, 16384, 0, 0, 0});
        t[1].words = poly({0, 2248, 0, 14136, 2248, 16384, 14136, 16384, 16384, 14136, 16384, 2248, 14136, 0,
                           2248, 0, 0, 2248});
        t[1].radii = {{2, 1}, {5, 3}, {7, 0}, {10, 2}, {14, 3}, {17, 1}, {19, 2}, {22, 0}, {26, 1}};
        t[2].words = {0, 0, 2248, 1, 0, 14136, 3, 2248, 14136, 2248, 2248, 180, 270,
                      1, 14136, 16384, 3, 14136, 14136, 2248, 2248, 270, 360,
                      1, 16384, 2248, 3, 14136, 2248, 2248, 2248, 0, 90,
                      1, 2248, 0, 3, 2248, 2248, 2248, 2248, 90, 180, 15};
        t[2].radii = {{2, 1}, {5, 3}, {7, 0}, {8, 3}, {9, 0}, {10, 1}, {14, 2}, {17, 2}, {18, 3}, {19, 0}, {20, 1},
                      {25, 1}, {27, 2}, {28, 1}, {29, 0}, {30, 1}, {34, 0}, {37, 0}, {38, 1}, {39, 0}, {40, 1}};
        t[3].words = poly({0, 2248, 0, 14136, 2248, 14136, 2248, 16384, 14136, 16384, 14136, 14136, 16384, 14136,
                           16384, 2248, 14136, 2248, 14136, 0, 2248, 0, 2248, 2248, 0, 2248});
        t[3].radii = {{2, 1}, {5, 3}, {7, 0}, {8, 3}, {10, 0}, {13, 2}, {16, 2}, {17, 3}, {20, 3},
                      {23, 1}, {25, 2}, {26, 1}, {28, 2}, {31, 0}, {34, 0}, {35, 1}, {38, 1}};
        t[4].words = poly({0, 2248, 0, 14136, 963, 14136, 2248, 15421, 2248, 16384, 14136, 16384, 14136, 15421,
                           15421, 14136, 16384, 14136, 16384, 2248, 15421, 2248, 14136, 963, 14136, 0, 2248, 0,
                           2248, 963, 963, 2248, 0, 2248});
        t[4].radii = {{2, 1}, {5, 3}, {7, 4}, {8, 3}, {10, 0}, {11, 7}, {13, 0}, {16, 2}, {19, 2},
                      {20, 7}, {22, 6}, {23, 3}, {26, 3}, {29, 1}, {31, 6}, {32, 1}, {34, 2}, {35, 5},
                      {37, 2}, {40, 0}, {43, 0}, {44, 5}, {46, 4}, {47, 1}, {50, 1}};
        // The arc centres sit on the corners of the box and stay fixed, so only the side ends and
        // the arc radii are patched.
        t[5].words = {0, 2248, 0, 1, 14136, 0, 3, 16384, 0, 2248, 2248, 180, 270,
                      1, 16384, 14136, 3, 16384, 16384, 2248, 2248, 90, 180,
                      1, 2248, 16384, 3, 0, 16384, 2248, 2248, 0, 90,
                      1, 0, 2248, 3, 0, 0, 2248, 2248, 270, 360, 15};
        t[5].radii = {{1, 0}, {4, 2}, {9, 0}, {10, 1}, {15, 3}, {19, 0}, {20, 1}, {24, 0}, {29, 0}, {30, 1},
                      {35, 1}, {39, 0}, {40, 1}};
        t[6].words = poly({8192, 0, 0, 8192, 8192, 16384, 16384, 8192, 8192, 0});
        t[7].words = poly({0, 4818, 0, 11566, 4818, 16384, 11566, 16384, 16384, 11566, 16384, 4818, 11566, 0,
                           4818, 0, 0, 4818});
        // Uses values 8 to 11, the larger default cut of 4818, where entry 1 uses 2248 for the
        // same outline. With explicit radii both sets are equal and the two shapes coincide.
        t[7].radii = {{2, 9}, {5, 11}, {7, 8}, {10, 10}, {14, 11}, {17, 9}, {19, 10}, {22, 8}, {26, 9}};
        t[8].words = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15};
        t[9].words = poly({8192, 0, 0, 16384, 16384, 16384, 8192, 0});
        t[10].words = poly({0, 0, 0, 16384, 16384, 8192, 0, 0});
        t[11].words = poly({8192, 0, 6874, 7196, 0, 6232, 6103, 9701, 3084, 16384, 8192, 11308, 13235, 16384,
                            10215, 9701, 16384, 6232, 9444, 7196, 8192, 0});
        t[12].words = poly({0, 0, 8192, 16384, 16384, 0, 0, 0});
        t[13].words = poly({0, 8192, 16384, 16384, 16384, 0, 0, 8192});
        t[14].words = poly({0, 0, 1285, 5140, 0, 6425, 1927, 11565, 0, 16384, 4497, 13813, 7710, 16384, 8352,
                            14135, 15420, 16384, 14135, 10922, 16384, 8031, 13813, 4818, 16384, 0, 11886, 2891,
                            7710, 0, 4497, 2570, 0, 0});
        return t;
    }();
    return s;
}

}  // namespace

int16_t* pgo_rpath(int16_t type, uint32_t width, uint32_t height, uint32_t xrad, uint32_t yrad)
{
    // The copy below has no bounds check, so this must hold the longest entry; those with 17
    // points take 17 * 3 + 1 = 52 words.
    static int16_t path[64];
    // A type outside 0 to 14 falls back to the plain rectangle.
    const Shape& s = shapes()[type >= 0 && type < 15 ? type : 0];
    std::copy(s.words.begin(), s.words.end(), path);
    // Without a usable size the default corner words from the table stay in place.
    if (s.radii.empty() || width == 0 || height == 0)
        return path;
    uint32_t rx = 2248, ry = 2248, rx2 = 4818, ry2 = 4818;
    // Both radii must be non-zero to count; one alone is ignored. Capping at half the side keeps
    // opposite corners from crossing and each value at 8192 or less, so the subtractions from
    // kFull cannot wrap. A radius of 100 on a width of 400 gives 4096.
    if (xrad && yrad) {
        rx = rx2 = muldiv(std::min(xrad, width / 2), kFull, width);
        ry = ry2 = muldiv(std::min(yrad, height / 2), kFull, height);
    } else if (width < height) {
        // Keeps the corners round on a frame that is not square.
        ry = muldiv(ry, width, height);
        ry2 = muldiv(ry2, width, height);
    } else if (height < width) {
        // For 1000 by 500, rx drops from 2248 to 1124, which is about 69 units across, the same as
        // 2248 is of the height.
        rx = muldiv(rx, height, width);
        rx2 = muldiv(rx2, height, width);
    }
    // The inner step of entry 4 keeps its default ratio of 963 to 2248, rounded: 2248 gives back
    // 963, and 4096 gives 1755.
    const uint32_t rx1 = (rx * 963 + 1124) / 2248, ry1 = (ry * 963 + 1124) / 2248;
    const uint32_t v[12] = {rx, ry, kFull - rx, kFull - ry, rx1, ry1, kFull - rx1, kFull - ry1,
                            rx2, ry2, kFull - rx2, kFull - ry2};
    for (const auto& e : s.radii)
        path[e[0]] = static_cast<int16_t>(v[e[1]]);
    return path;
}

// Either pointer may be null to skip that value. The first argument is not read, so the size is
// the same whatever is passed.
void pgo_pinsize(ORD*, int32_t* pw, int32_t* ph)
{
    // The mark stands above its point.
    if (pw)
        *pw = 16;
    if (ph)
        *ph = -16;
}
