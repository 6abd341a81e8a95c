// Path streams into polygons, the scan-line filler, the runaround scanner and the sub-frame stack.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../polygon.h"
#include "vxk/memory.h"
#include "vxk/output.h"

namespace {

using Poly = std::vector<std::pair<int, int>>;
using Words = std::vector<int16_t>;

// A polygon list of the given polygons.
Words plist(std::initializer_list<Poly> polys)
{
    Words w;
    for (const Poly& p : polys) {
        w.push_back(static_cast<int16_t>(p.size()));
        for (auto [x, y] : p) {
            w.push_back(static_cast<int16_t>(x));
            w.push_back(static_cast<int16_t>(y));
        }
    }
    w.push_back(0);
    return w;
}

// The polygons of a list, or of its part from word `from`.
std::vector<Poly> polys_of(const int16_t* p)
{
    std::vector<Poly> out;
    for (int16_t n; (n = *p++) > 0; p += 2 * n) {
        Poly q;
        for (int i = 0; i < n; ++i)
            q.push_back({p[2 * i], p[2 * i + 1]});
        out.push_back(q);
    }
    return out;
}

// ---- generators ----

struct Gen {
    std::vector<uint32_t> tmp = std::vector<uint32_t>(4096);
    std::vector<uint32_t> dst = std::vector<uint32_t>(16384);
    int16_t mm[4] = {};
    PGBUF buf(const Words& path, uint32_t dstbytes = 0)
    {
        return {path.data(), uint32_t(path.size() * 2), tmp.data(), uint32_t(tmp.size() * 4), dst.data(),
                dstbytes ? dstbytes : uint32_t(dst.size() * 4)};
    }
    // The area polygons of a path at extent w x h (pixels minus one).
    int32_t area(const Words& path, int32_t w = 16384, int32_t h = 16384, uint32_t dstbytes = 0)
    {
        return pgen_voa(sine_tab, mm, 0, h, w, buf(path, dstbytes));
    }
    const int16_t* out() const { return reinterpret_cast<const int16_t*>(dst.data()); }
};

TEST(PathStream, ArcsOfEqualAnglesMakeAFullTurnEitherWay)
{
    for (int16_t code : {3, 4}) {
        Gen g;
        ASSERT_EQ(g.area({code, 8192, 8192, 8000, 8000, 30, 30, -1}), 0);
        const auto polys = polys_of(g.out());
        ASSERT_EQ(polys.size(), 1u);
        ASSERT_EQ(polys[0].size(), 361u) << "code " << code;
        EXPECT_EQ(polys[0].front(), polys[0].back());
        // Code 3 turns with the angle rising: upwards on screen from the start at 30 degrees.
        EXPECT_EQ(polys[0][1].second < polys[0][0].second, code == 3);
    }
}

TEST(PathStream, AnglesWorkAsTheirRemainder)
{
    Gen a, b, c;
    ASSERT_EQ(a.area({3, 8192, 8192, 8000, 8000, 370, 380, -1}), 0);
    ASSERT_EQ(b.area({3, 8192, 8192, 8000, 8000, 10, 20, -1}), 0);
    EXPECT_EQ(polys_of(a.out()), polys_of(b.out()));
    // A negative angle's sine comes from the same table: below the centre on screen.
    ASSERT_EQ(c.area({3, 8192, 8192, 8000, 8000, -10, -9, -1}), 0);
    const auto p = polys_of(c.out());
    ASSERT_EQ(p[0].size(), 2u);
    EXPECT_GT(p[0][0].second, 8192);
    EXPECT_EQ(p[0][0].second - 8192, 8192 - polys_of(b.out())[0][0].second);
}

TEST(PathStream, CurvesLinesAndScaling)
{
    Gen g;
    // A Bezier of four equal points adds nothing; a line to the same point is kept.
    ASSERT_EQ(g.area({0, 100, 100, 2, 100, 100, 100, 100, 100, 100, 1, 100, 100, -1}), 0);
    EXPECT_EQ(polys_of(g.out()), (std::vector<Poly>{{{100, 100}, {100, 100}}}));
    // Coordinates scale by the extent / 16384, rounded; negative ones are kept.
    ASSERT_EQ(g.area({0, 0, 0, 1, 16384, 16384, 1, -16384, 8192, -1}, 9, 99), 0);
    EXPECT_EQ(polys_of(g.out()), (std::vector<Poly>{{{0, 0}, {9, 99}, {-9, 50}}}));
    EXPECT_EQ(std::vector<int16_t>(g.mm, g.mm + 4), (std::vector<int16_t>{-9, 9, 0, 99}));
    // A quarter circle by Bezier: 32 steps from end to end.
    ASSERT_EQ(g.area({0, 0, 0, 2, 9000, 0, 16384, 7384, 16384, 16384, -1}, 1000, 1000), 0);
    const auto q = polys_of(g.out());
    ASSERT_EQ(q[0].size(), 33u);
    EXPECT_EQ(q[0].back(), (std::pair<int, int>{1000, 1000}));
}

TEST(PathStream, EmptyAndDamagedStreams)
{
    Gen g;
    ASSERT_EQ(g.area({-1}), 0);
    EXPECT_EQ(g.out()[0], 0);
    EXPECT_EQ(std::vector<int16_t>(g.mm, g.mm + 4), (std::vector<int16_t>{32767, -32768, 32767, -32768}));
    // A stream without its end word, or cut inside a command, ends where its data ends.
    ASSERT_EQ(g.area({0, 0, 0, 1, 100, 100, 1, 200}), 0);
    EXPECT_EQ(polys_of(g.out()), (std::vector<Poly>{{{0, 0}, {100, 100}}}));
    // Polygons that do not fit are refused, leaving an empty list.
    Words arcs;
    for (int i = 0; i < 20; ++i)
        arcs.insert(arcs.end(), {3, 8192, 8192, 8000, 8000, 0, 0});
    arcs.push_back(-1);
    EXPECT_EQ(g.area(arcs, 16384, 16384, 4000), POL_EOVERFLOW);
    EXPECT_EQ(g.out()[0], 0);
    // Nor may one polygon have more points than its count word holds.
    Words many{0, 0, 0};
    for (int i = 0; i < 100; ++i)
        many.insert(many.end(), {3, 8192, 8192, 8000, 8000, 0, 0});
    many.push_back(-1);
    Gen big;
    big.dst.resize(65536);
    EXPECT_EQ(big.area(many), POL_EOVERFLOW);
}

TEST(PathStream, GlyphListHas16Dot16Coordinates)
{
    Gen g;
    const Words path{0, 0, 0, 1, 16384, 8192, -1};
    int32_t mm[4] = {};
    ASSERT_EQ(pgen_c(sine_tab, mm, 0, 50, 100, g.buf(path)), 0);
    EXPECT_EQ(std::vector<int32_t>(mm, mm + 4), (std::vector<int32_t>{0, 100 << 16, 0, 25 << 16}));
    const auto* d = reinterpret_cast<const uint8_t*>(g.dst.data());
    int16_t n;
    int32_t v[4];
    std::memcpy(&n, d, 2);
    std::memcpy(v, d + 2, 16);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{0, 0, 100 << 16, 25 << 16}));
    std::memcpy(&n, d + 18, 2);
    EXPECT_EQ(n, 0);
}

// ---- stroked outlines ----

struct Stroke : Gen {
    std::vector<Poly> polys;
    int32_t run(const Words& path, int32_t width, int16_t start = 0, int16_t end = 0, int16_t join = 0,
                const int16_t* style = line_style[0])
    {
        const int32_t r = pgen_vol(sine_tab, 0, join, 100, 100, buf(path), end, start, width, style);
        polys = polys_of(out());
        return r;
    }
};

TEST(StrokedOutline, ArrowAndBulletEnds)
{
    Stroke s;
    // A line from left to right: the arrow at its end points right, its base half a width inside.
    ASSERT_EQ(s.run({0, 0, 8192, 1, 16384, 8192, -1}, 4, 0, 2), 0);
    ASSERT_GE(s.polys.size(), 2u);
    EXPECT_EQ(s.polys[0], (Poly{{98, 46}, {98, 54}, {106, 50}, {98, 46}}));
    // A bullet of width 1 is its centre point only; the start gets it, the end an arrow.
    ASSERT_EQ(s.run({0, 0, 8192, 1, 16384, 8192, -1}, 1, 1, 2), 0);
    EXPECT_EQ(s.polys[0], (Poly{{0, 50}}));
    EXPECT_EQ(s.polys[1].size(), 4u);
    // A bullet of width 8: a circle of radius 4 closed on itself.
    ASSERT_EQ(s.run({0, 0, 8192, 1, 16384, 8192, -1}, 8, 1, 0), 0);
    const Poly& b = s.polys[0];
    EXPECT_EQ(b.front(), (std::pair<int, int>{4, 50}));
    EXPECT_EQ(b.front(), b.back());
    EXPECT_EQ(b.size() % 4, 1u);
    // A sub-path back at its start is closed and gets no heads.
    ASSERT_EQ(s.run({0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 0, -1}, 4, 2, 2), 0);
    for (const Poly& p : s.polys)
        EXPECT_NE(p.size(), 4u);
}

TEST(StrokedOutline, WidthJoinsAndDashes)
{
    Stroke s;
    auto box = [](const std::vector<Poly>& ps) {
        int x0 = 1 << 20, x1 = -x0, y0 = x0, y1 = -x0;
        for (const Poly& p : ps)
            for (auto [x, y] : p)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        return std::vector<int>{x0, x1, y0, y1};
    };
    ASSERT_EQ(s.run({0, 0, 8192, 1, 16384, 8192, -1}, 6), 0);
    EXPECT_EQ(box(s.polys), (std::vector<int>{0, 100, 47, 53}));
    // A right angle: the mitre reaches the outer corner, the bevel cuts it off.
    const Words corner{0, 0, 16384, 1, 8192, 8192, 1, 16384, 16384, -1};
    ASSERT_EQ(s.run(corner, 10, 0, 0, 1), 0);
    const int mitre = box(s.polys)[2];
    ASSERT_EQ(s.run(corner, 10, 0, 0, 0), 0);
    const int bevel = box(s.polys)[2];
    EXPECT_LT(mitre, bevel - 2);
    // Style 7 (2 on, 2 off) at width 5: pieces of 10 pixels on a line of 100.
    ASSERT_EQ(s.run({0, 0, 8192, 1, 16384, 8192, -1}, 5, 0, 0, 0, line_style[7]), 0);
    EXPECT_EQ(s.polys.size(), 5u);
    // Outlines that do not fit are refused whole.
    EXPECT_EQ(pgen_vol(sine_tab, 0, 0, 100, 100, s.buf({0, 0, 8192, 1, 16384, 8192, -1}, 40), 2, 2, 4,
                       line_style[0]),
              POL_EOVERFLOW);
    EXPECT_EQ(s.out()[0], 0);
}

// ---- the filler ----

// A 1-bit raster with the filler's buffers.
struct Raster {
    int w, h, sw;
    std::vector<uint8_t> bits;
    std::vector<uint32_t> tmp, chain;
    Raster(int w_, int h_, uint32_t tsize = 8192, uint32_t lsize = 8192)
        : w(w_), h(h_), sw((w_ + 31) / 32 * 4), bits(size_t(sw) * h_), tmp(tsize / 4), chain(lsize / 4)
    {
        tbuf_size = tsize;
        lbuf_size = lsize;
    }
    bool at(int x, int y) const { return (bits[size_t(y) * sw + x / 8] >> (7 - x % 8)) & 1; }
    std::string row(int y) const
    {
        std::string s;
        for (int x = 0; x < w; ++x)
            s += at(x, y) ? '#' : '.';
        return s;
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> r;
        for (int y = 0; y < h; ++y)
            r.push_back(row(y));
        return r;
    }
    int32_t fill(const Words& list, int16_t eor = 1, const FPAT* pat = nullptr, int32_t ryoff = 0, int x = 0,
                 int y = 0, int clx1 = 0, int cly1 = 0, int clx2 = -1, int cly2 = -1, uint16_t mirror = 0)
    {
        std::memcpy(chain.data(), list.data(), list.size() * 2);
        const FPAT solid{2, 1, reinterpret_cast<const uint8_t*>("\xFF\xFF")};
        return pout_vo(y, x, sw, nullptr, bits.data(), tmp.data(), chain.data(), ryoff, mirror, w - 1, h - 1,
                       pat ? pat : &solid, eor, cly2 < 0 ? h - 1 : cly2, clx2 < 0 ? w - 1 : clx2, cly1, clx1);
    }
};

TEST(Filler, OneRowPolygonIsOneSpan)
{
    Raster r(16, 3);
    ASSERT_EQ(r.fill(plist({{{9, 1}, {3, 1}, {12, 1}, {5, 1}}})), 0);
    EXPECT_EQ(r.rows(), (std::vector<std::string>{"................", "...##########...", "................"}));
}

TEST(Filler, OverlapsUnderBothRules)
{
    // Two squares the same way round, overlapping in the middle.
    const Words two = plist({{{1, 1}, {8, 1}, {8, 8}, {1, 8}}, {{5, 5}, {12, 5}, {12, 12}, {5, 12}}});
    Raster eo(14, 14), nz(14, 14);
    ASSERT_EQ(eo.fill(two, 1), 0);
    ASSERT_EQ(nz.fill(two, 0), 0);
    EXPECT_EQ(eo.row(6), ".#####..#####.");  // the overlap is a hole; its edges stay
    EXPECT_EQ(nz.row(6), ".############.");
    EXPECT_EQ(nz.row(2), ".########.....");
    EXPECT_EQ(eo.row(2), nz.row(2));
}

TEST(Filler, VerticesClosingAndClip)
{
    // A triangle given open: the apex row (smallest y, where two chains end) stays empty, the row
    // where two chains begin gets the one pixel between them.
    Raster r(11, 7);
    ASSERT_EQ(r.fill(plist({{{5, 0}, {10, 5}, {0, 5}}})), 0);
    EXPECT_EQ(r.rows(), (std::vector<std::string>{"...........", "....###....", "...#####...", "..#######..",
                                                  ".#########.", "###########", "..........."}));
    Raster v(9, 6);
    ASSERT_EQ(v.fill(plist({{{0, 0}, {8, 0}, {4, 4}}})), 0);
    EXPECT_EQ(v.row(4), "....#....");
    // Clipped: rows and columns outside stay as they were; a chain above the clip is cut.
    Raster c(11, 7);
    std::fill(c.bits.begin(), c.bits.end(), 0);
    ASSERT_EQ(c.fill(plist({{{5, 0}, {10, 5}, {0, 5}}}), 1, nullptr, 0, 0, 0, 2, 1, 7, 4), 0);
    EXPECT_EQ(c.rows(), (std::vector<std::string>{"...........", "....###....", "...#####...", "..######...",
                                                  "..######...", "...........", "..........."}));
    // A span that reaches past the clip's right edge is cut there.
    Raster s(16, 2);
    ASSERT_EQ(s.fill(plist({{{2, 0}, {40, 0}}}), 1, nullptr, 0, 0, 0, 0, 0, 9, 1), 0);
    EXPECT_EQ(s.row(0), "..########......");
}

TEST(Filler, MirrorsMovesAndPatterns)
{
    // A pattern of two rows, aligned by ryoff: row y takes pattern row (ryoff + y) mod 2.
    const uint8_t p[4] = {0xAA, 0xAA, 0x55, 0x55};
    const FPAT pat{2, 2, p};
    Raster r(16, 4);
    ASSERT_EQ(r.fill(plist({{{0, 0}, {15, 0}, {15, 3}, {0, 3}}}), 1, &pat, 1), 0);
    EXPECT_EQ(r.row(0), ".#.#.#.#.#.#.#.#");
    EXPECT_EQ(r.row(1), "#.#.#.#.#.#.#.#.");
    // Exchanged and flipped in x about the raster's width, then moved down by one.
    Raster m(8, 8);
    ASSERT_EQ(m.fill(plist({{{0, 0}, {5, 0}, {5, 1}, {0, 1}}}), 1, nullptr, 0, 0, 1, 0, 0, -1, -1, 1 | 2), 0);
    EXPECT_EQ(m.row(1), "......##");
    EXPECT_EQ(m.row(6), "......##");
    EXPECT_EQ(m.row(7), "........");
}

TEST(Filler, WorkBuffersTooSmall)
{
    Poly p;  // 200 teeth: 200 chains, all active on the same rows
    for (int i = 0; i < 200; ++i)
        p.push_back({i * 3, i % 2 ? 0 : 100});
    // The points, the chains, the active edges.
    for (auto [t, l] : {std::pair{800u, 4096u}, {4096u, 1024u}, {1000u, 4096u}}) {
        Raster r(64, 210, t, l);
        EXPECT_EQ(r.fill(plist({p})), POL_ENOMEM) << t << " " << l;
    }
}

TEST(Filler, HairlinesKeepBothEnds)
{
    Raster r(8, 8);
    std::fill(r.bits.begin(), r.bits.end(), 0);
    const Words lines = plist({{{0, 0}, {0, 7}}, {{2, 7}, {7, 2}}});
    pout_fl(lines.data(), r.bits.data(), r.sw, 7, 7, 0, 0, 0, 0, 0, 7, 7, nullptr);
    EXPECT_EQ(r.rows(), (std::vector<std::string>{"#.......", "#.......", "#......#", "#.....#.", "#....#..",
                                                  "#...#...", "#..#....", "#.#....."}));
}

TEST(Filler, GlyphListWindingWithoutPattern)
{
    Raster r(8, 4);
    // Two overlapping squares the same way round: solid under the winding rule.
    std::vector<uint8_t> wide;
    auto put = [&](int32_t v, int n) {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        wide.insert(wide.end(), b, b + n);
    };
    for (auto sq : {std::vector<int>{10, 10, 14, 10, 14, 13, 10, 13}, std::vector<int>{12, 10, 17, 10, 17, 13, 12, 13}}) {
        put(4, 2);
        for (int v : sq)
            put(v << 16, 4);
    }
    put(0, 2);
    std::memcpy(r.chain.data(), wide.data(), wide.size());
    ASSERT_EQ(pout_c(-10 << 16, -10 << 16, r.sw, nullptr, r.bits.data(), r.h, r.tmp.data(), r.chain.data()), 0);
    EXPECT_EQ(r.row(1), "########");
    EXPECT_EQ(r.row(3), "########");
}

// ---- runaround ----

struct Band {
    std::vector<uint32_t> tmp = std::vector<uint32_t>(256);
    Words result = Words(64, 0);
    int32_t scan(const Words& list, int16_t eor, int16_t yfrom, int16_t yto, int16_t xwidth = 0, int16_t ywidth = 0,
                 uint32_t psize = 128)
    {
        return TRANCE(uint32_t(tmp.size() * 4), psize, eor, ywidth, xwidth, yto, yfrom, tmp.data(), result.data(),
                      list.data());
    }
    std::vector<std::pair<int, int>> runs() const
    {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < result[0]; ++i)
            r.push_back({result[1 + 2 * i], result[2 + 2 * i]});
        return r;
    }
};

using Runs = std::vector<std::pair<int, int>>;

TEST(Runaround, BandEdgeCases)
{
    const Words inside = plist({{{10, 12}, {30, 14}, {20, 16}}});
    const Words rect = plist({{{100, 0}, {200, 0}, {200, 100}, {100, 100}}});
    for (int16_t eor : {0, 1, 2}) {
        Band a;
        ASSERT_EQ(a.scan(inside, eor, 10, 20, 3), 0);
        EXPECT_EQ(a.runs(), (Runs{{7, 33}})) << eor;
        Band b;
        ASSERT_EQ(b.scan(inside, eor, 20, 30, 0, 3), 0);
        EXPECT_EQ(b.runs(), Runs{}) << eor;
        Band c;
        ASSERT_EQ(c.scan(inside, eor, 17, 30, 0, 1), 0);
        EXPECT_EQ(c.runs(), (Runs{{20, 20}})) << eor;
    }
    // A rectangle spanning the band: the fill rules cover the whole width, the outline its edges.
    for (int16_t eor : {0, 1}) {
        Band r;
        ASSERT_EQ(r.scan(rect, eor, 40, 50), 0);
        EXPECT_EQ(r.runs(), (Runs{{100, 200}})) << eor;
    }
    // The outline mode takes polygons as they are written: open, unless they repeat their start.
    Band o;
    ASSERT_EQ(o.scan(rect, 2, 40, 50, 2), 0);
    EXPECT_EQ(o.runs(), (Runs{{198, 202}}));
    Band oc;
    ASSERT_EQ(oc.scan(plist({{{100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 0}}}), 2, 40, 50, 2), 0);
    EXPECT_EQ(oc.runs(), (Runs{{98, 102}, {198, 202}}));
}

TEST(Runaround, MergesTouchingObstaclesAndOutlinesRings)
{
    Band b;
    ASSERT_EQ(b.scan(plist({{{10, 5}, {20, 5}, {20, 15}, {10, 15}}, {{25, 5}, {40, 5}, {40, 15}, {25, 15}},
                            {{60, 5}, {70, 5}, {70, 15}, {60, 15}}}),
                     0, 8, 12, 3),
              0);
    EXPECT_EQ(b.runs(), (Runs{{7, 43}, {57, 73}}));
    // A ring of an outer and an inner square: in outline mode only the four sides it crosses.
    const Words ring = plist({{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
                              {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}}});
    Band o;
    ASSERT_EQ(o.scan(ring, 2, 45, 55), 0);
    EXPECT_EQ(o.runs(), (Runs{{0, 0}, {20, 20}, {80, 80}, {100, 100}}));
    Band e;
    ASSERT_EQ(e.scan(ring, 1, 45, 55), 0);
    EXPECT_EQ(e.runs(), (Runs{{0, 20}, {80, 100}}));
}

TEST(Runaround, FullListsAnswerNegative)
{
    Poly teeth;
    for (int i = 0; i < 40; ++i)
        teeth.push_back({i * 10 + (i % 2) * 5, i % 2 ? 20 : 0});
    Band b;
    EXPECT_LT(b.scan(plist({teeth}), 2, 8, 12, 0, 0, 10), 0);
    EXPECT_LE(b.result[0], 2);
}

// ---- sub-frame stack ----

class SubFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
    }
    void TearDown() override { ploc_sfreset(); }
    const int32_t id[4] = {0x10000, 0, 0, 0x10000};
    const int32_t quarter[4] = {0, 0x10000, -0x10000, 0};
};

TEST_F(SubFrames, MapsScalesAndTurns)
{
    CLR src{1000, 2000, 400, 200}, dst{0, 0, 200, 100};
    ASSERT_EQ(ploc_sfpush(&src, &dst, id), 0);
    CLR f = src;
    ASSERT_EQ(ploc_sfmod(&f, 0, nullptr), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y, f.w, f.h}), (std::vector<int64_t>{0, 0, 200, 100}));
    f = {1100, 2050, 40, 20};
    ASSERT_EQ(ploc_sfmod(&f, 0, nullptr), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y, f.w, f.h}), (std::vector<int64_t>{50, 25, 20, 10}));
    // An inner mapping turned a quarter about its destination's centre; tm takes the turn on.
    CLR src2{0, 0, 100, 100}, dst2{0, 0, 100, 100};
    ASSERT_EQ(ploc_sfpush(&src2, &dst2, quarter), 0);
    f = {0, 0, 100, 100};
    int32_t tm[4] = {0x10000, 0, 0, 0x10000};
    ASSERT_EQ(ploc_sfmod(&f, 0, tm), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y, f.w, f.h}), (std::vector<int64_t>{0, 0, 100, 100}));
    EXPECT_EQ(std::vector<int32_t>(tm, tm + 4), std::vector<int32_t>(quarter, quarter + 4));
    // A frame at the top left turns to the bottom left: its centre (20, 10) goes to (10, 80); with
    // tmctrl the box also holds the turned frame (x 0..19, y 61..100).
    f = {0, 0, 40, 20};
    ASSERT_EQ(ploc_sfmod(&f, 0, nullptr), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y}), (std::vector<int64_t>{-10, 70}));
    f = {0, 0, 40, 20};
    ASSERT_EQ(ploc_sfmod(&f, 1, nullptr), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y, f.w, f.h}), (std::vector<int64_t>{-10, 61, 40, 40}));
    EXPECT_EQ(ploc_sfpop(), 0);
    EXPECT_EQ(ploc_sfpop(), 0);
    EXPECT_EQ(ploc_sfpop(), -19);
}

TEST_F(SubFrames, FrozenAndEmptySources)
{
    CLR src{0, 0, 0, 50}, dst{300, 400, 100, 100};
    ploc_sffreeze(1);
    ploc_sffreeze(1);
    EXPECT_EQ(ploc_sfpush(&src, &dst, id), 0);
    CLR f{10, 10, 10, 10};
    EXPECT_EQ(ploc_sfmod(&f, 1, nullptr), 0);
    EXPECT_EQ(f.x, 10);
    EXPECT_EQ(ploc_sfpop(), 0);
    ploc_sffreeze(-1);
    EXPECT_EQ(ploc_sfpop(), 0);  // still frozen once
    ploc_sffreeze(-1);
    EXPECT_EQ(ploc_sfpop(), -19);
    // A source without width maps everything onto nothing at the destination's origin.
    ASSERT_EQ(ploc_sfpush(&src, &dst, id), 0);
    ASSERT_EQ(ploc_sfmod(&f, 1, nullptr), 0);
    EXPECT_EQ((std::vector<int64_t>{f.x, f.y, f.w, f.h}), (std::vector<int64_t>{300, 400, 0, 0}));
    // A stack left at the end of a page is discarded.
    ploc_sfreset();
    EXPECT_EQ(ploc_sfpop(), -19);
}

}  // namespace
