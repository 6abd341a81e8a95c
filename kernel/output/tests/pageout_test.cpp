// Page output: the shapes of line frames and raster areas.

#include <gtest/gtest.h>

#include <vector>

#include "vxk/output.h"

namespace {

std::vector<int16_t> words(const int16_t* p)
{
    std::vector<int16_t> v;
    for (size_t i = 0; p[i] != 15; i += p[i] == 3 ? 7 : 3)
        v.insert(v.end(), p + i, p + i + (p[i] == 3 ? 7 : 3));
    return v;
}

TEST(Shapes, LineBordersMoveInsideByHalfTheLineWidth)
{
    struct Case {
        int16_t type;
        uint32_t w, h, xlw, ylw;
        std::vector<int16_t> path;
    };
    const Case cases[] = {
        // 100 wide with a 10 line: 5 / 100 of the box.
        {2, 100, 200, 10, 10, {0, 15565, 16384, 1, 15565, 410, 1, 0, 410}},
        {2, 100, 200, 0, 0, {0, 16384, 16384, 1, 16384, 0, 1, 0, 0}},
        {5, 100, 100, 20, 20, {0, 0, 14746, 1, 14746, 14746, 1, 14746, 0}},
        {8, 100, 100, 20, 20, {0, 1638, 0, 1, 1638, 14746, 1, 16384, 14746}},
        {11, 100, 100, 20, 20, {0, 16384, 1638, 1, 1638, 1638, 1, 1638, 16384}},
        {12, 100, 100, 20, 20, {0, 1638, 16384, 1, 1638, 0}},
        {17, 100, 100, 20, 20, {0, 0, 14746, 1, 16384, 14746}},
        // Diagonals and arcs have no straight border to move.
        {3, 100, 100, 20, 20, {0, 0, 16384, 1, 16384, 0}},
        {4, 100, 100, 20, 20, {0, 0, 16384, 3, 0, 0, 16384, 16384, 270, 360}},
        // A line wider than twice the frame: the whole box.
        {12, 10, 100, 50, 50, {0, 16384, 16384, 1, 16384, 0}},
        {14, 10, 100, 50, 50, {0, 0, 16384, 1, 0, 0}},
        // A frame without width moves nothing.
        {12, 0, 100, 50, 50, {0, 0, 16384, 1, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words(pgo_lpath(c.type, c.w, c.h, 0, 0, c.xlw, c.ylw)), c.path) << c.type << " " << c.w;
}

TEST(Shapes, AreaCornersFollowRadiiOrKeepTheirLook)
{
    struct Case {
        int16_t type;
        uint32_t w, h, xr, yr;
        std::vector<std::pair<int, int16_t>> at;  // path word index, value
    };
    const Case cases[] = {
        // Wider than high: the x corners shrink so that they stay round.
        {2, 2000, 1000, 0, 0, {{7, 1124}, {9, 1124}, {10, 2248}, {14, 16384 - 1124}, {2, 2248}}},
        {2, 1000, 2000, 0, 0, {{7, 2248}, {10, 1124}, {2, 1124}, {5, 16384 - 1124}}},
        {2, 1000, 1000, 0, 0, {{7, 2248}, {10, 2248}}},
        // A radius beyond half the frame is held to it.
        {1, 1000, 1000, 900, 100, {{7, 8192}, {10, 8192}, {2, 1638}, {5, 16384 - 1638}}},
        // The steps of shape 4 follow the radii too; the large bevels of 7 take them whole.
        {4, 1000, 1000, 0, 0, {{7, 963}, {11, 15421}, {46, 963}}},
        {4, 1000, 1000, 500, 500, {{7, 3509}, {10, 8192}}},
        {7, 1000, 1000, 0, 0, {{2, 4818}, {5, 11566}}},
        {7, 1000, 1000, 250, 250, {{2, 4096}, {5, 12288}}},
        {5, 1000, 1000, 100, 100, {{1, 1638}, {4, 16384 - 1638}, {9, 1638}, {10, 1638}}},
        // Shapes without corners and frames without size stay as they are.
        {8, 2000, 1000, 0, 0, {{1, 16384}, {2, 8192}, {7, 8192}}},
        {2, 0, 1000, 100, 100, {{7, 2248}}},
    };
    for (const auto& c : cases) {
        const int16_t* p = pgo_rpath(c.type, c.w, c.h, c.xr, c.yr);
        for (const auto& [i, v] : c.at)
            EXPECT_EQ(p[i], v) << "shape " << c.type << " word " << i;
    }
    // Every shape closes its polygon and ends.
    for (int16_t t = 0; t < 15; ++t) {
        const int16_t* p = pgo_rpath(t, 1000, 1000, 0, 0);
        const auto w = words(p);
        ASSERT_GE(w.size(), 6u) << t;
        if (w[w.size() - 7] == 3 || w[w.size() - 3] == 3)
            continue;
        EXPECT_EQ(w[1], w[w.size() - 2]) << t;
        EXPECT_EQ(w[2], w[w.size() - 1]) << t;
    }
}

TEST(Shapes, PinStandsAboveItsPoint)
{
    int32_t w = 0, h = 0;
    pgo_pinsize(nullptr, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, -16);
}

}  // namespace

// ---- a page drawn into a memory raster ----

#include <cstring>

#include "../imageout.h"
#include "../rasterint.h"
#include "../../store/tests/defaults.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/vector.h"
#include "vxwin.h"
#include "vxwin/testing.h"

int32_t trans_cmd(ORD* pord, uint8_t* cmds, uint32_t dtype);
int32_t mask_cmd(ORD* pord, int16_t wrmode, uint8_t* cmds);
int32_t check_endian(int32_t hxmd);

namespace {

using namespace vxt;

constexpr int kW = 96, kH = 112;
constexpr int32_t kPx = 6350;  // base units a pixel at 40 dpi

RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }

// The page's raster at 40 dpi, its buffer still to be given.
ORD page_ord(uint8_t esize, uint32_t flags) { return ofx::mem_ord(kW, kH, 40000, esize, flags); }

struct Raster32 : ofx::Raster {
    Raster32() : Raster(kW, kH, 40000) {}
};

class PageOutput : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ofx::start_scratch(mem, 65536);
        const int32_t lo = make_layout(-1, kW * kPx, kH * kPx);
        msub = make_subpage();
        master = make_master(-1, msub, lo);
        sub = make_subpage();
        pg = make_page(-1, master, sub);
    }
    void TearDown() override
    {
        ofx::end_scratch();
        DefaultsTest::TearDown();
    }
    int32_t frame_px(int32_t list, int x, int y, int w, int h, uint8_t kind, uint8_t stype = 1)
    {
        return make_frame(list, x * kPx, y * kPx, uint32_t(w * kPx), uint32_t(h * kPx), kind, stype);
    }
    int32_t area(int32_t list, int x, int y, int w, int h, RDEF fill, uint16_t shape = 0)
    {
        const int32_t f = frame_px(list, x, y, w, h, RK_RAF);
        ofx::paint_area(data_of(f), fill, kPx, shape);
        return f;
    }
    POPB popb(Raster32& r, CLR* clip)
    {
        return POPB{&r.o, clip, 0, pg, 0, 0, 0, 0x20FF, 0, nullptr, 0};
    }
    void kinds_page();
    std::vector<uint8_t> mem;
    int32_t msub = 0, master = 0, sub = 0, pg = 0;
};

void PageOutput::kinds_page()
{
    // A diagonal line with a grey shadow down and right.
    const int32_t line = frame_px(sub, 4, 4, 20, 12, RK_LIF);
    edit<LIF>(data_of(line), [&](LIF& l) {
        l.lrast = rgb(0, 0, 0);
        l.srast = rgb(160, 160, 160);
        l.lwidth = 2 * kPx;
        l.shdir = 8;
        l.shadx = l.shady = 3 * kPx;
        l.lntype = 6;
    });
    area(sub, 30, 4, 28, 20, rgb(255, 0, 0), 2);
    // A group of two areas, and the master page's frame shown through the master-frames frame.
    const int32_t g = frame_px(sub, 62, 4, 30, 24, 0, 3);
    area(g, 62, 4, 14, 10, rgb(0, 0, 255));
    area(g, 78, 18, 14, 10, rgb(0, 160, 0), 8);
    area(msub, 4, 40, 88, 20, rgb(255, 255, 0), 1);
    frame_px(sub, 0, 0, kW, kH, 0, 2);
    edit<PGH>(pg, [](PGH& p) { p.hd.sstat |= 0x40; });
    // Turned a quarter.
    const int32_t turned = area(sub, 30, 28, 20, 8, rgb(0, 200, 200), 9);
    edit<FRH>(turned, [](FRH& f) { f.angle = 9000; });
    // A vector frame turned by 30 degrees: a blue triangle and an embedded green area.
    const int32_t vf = frame_px(sub, 4, 68, 32, 20, RK_OGR);
    edit<FRH>(vf, [](FRH& f) { f.angle = 3000; });
    {
        const int32_t hogr = data_of(vf), emb = make_frame(0, 0, 0, 10 * kPx, 10 * kPx, RK_RAF);
        edit<RAF>(data_of(emb), [](RAF& a) {
            a.arast = RDEF{0, 0, 0, 160, 0};
            a.lrast = a.srast = RDEF{0, 2, 0, 0, 0};
            a.shdir = 4;
            a.ratype = 8;
        });
        uint32_t idx = 0;
        ASSERT_EQ(dsm_alink(emb, hogr, &idx), DSM_FIRST);
        const int16_t path[] = {0, 0, 16384, 1, 8192, 0, 1, 16384, 16384, 1, 0, 16384, 15, 0};
        VOH v{};
        v.type = 4;
        v.nxtoff = sizeof v + sizeof path;
        v.width = 8192;
        v.height = 16384;
        v.ardef = RDEF{0, 0, 0, 0, 255};
        v.lrdef = RDEF{0, 2, 0, 0, 0};
        v.ldef.ftype = 1;
        GVOH g{};
        g.type = VO_SUBOBJECT;
        g.nxtoff = sizeof g;
        g.xpos = 9000;
        g.ypos = 2000;
        g.width = 7000;
        g.height = 12000;
        g.visoff = 0;
        std::string objs(reinterpret_cast<const char*>(&v), sizeof v);
        objs.append(reinterpret_cast<const char*>(path), sizeof path);
        objs.append(reinterpret_cast<const char*>(&g), sizeof g);
        objs.append("\xff\0", 2);
        OGR o{};
        ASSERT_EQ(emm_get(hogr, 0, sizeof o, &o), 0);
        const uint32_t at = sizeof(OGR) + 8 * o.nsub;
        ASSERT_GE(emm_resz(hogr, uint32_t(at + objs.size()), nullptr), 0);
        ASSERT_EQ(emm_put(hogr, at, uint32_t(objs.size()), objs.data()), 0);
    }
    // A picture: an 8 x 8 grey ramp.
    {
        const int32_t pf = frame_px(sub, 40, 68, 16, 16, 0);
        int32_t part = 0, hp = 0;
        ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
        std::vector<uint8_t> rows(64);
        for (int i = 0; i < 64; ++i)
            rows[size_t(i)] = uint8_t((i % 8) * 32 + (i / 8) * 4);
        ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
        edit<BMP>(part, [](BMP& b) { b.esize = 1; });
        ASSERT_EQ(emm_put(part, sizeof(BMP), uint32_t(rows.size()), rows.data()), 0);
        ASSERT_EQ(dsm_ocreate(RK_BMH, 0, &hp), 0);
        ASSERT_EQ(pic_set(hp, part, 8, 8), 0);
        link(hp, pf);
    }
    // A mask group: a red square seen through a disc.
    {
        const int32_t mg = frame_px(sub, 60, 68, 20, 20, 0, 4);
        area(mg, 60, 68, 20, 20, rgb(255, 0, 0));
        area(mg, 63, 71, 14, 14, rgb(0, 0, 0), 8);
    }
    // A transparency group of two overlapping areas, its blending data as stored.
    {
        const int32_t tg = frame_px(sub, 60, 90, 32, 20, 0, 5);
        area(tg, 60, 90, 20, 16, rgb(0, 0, 255));
        area(tg, 72, 94, 20, 16, rgb(255, 255, 0));
        int32_t x = 0;
        ASSERT_EQ(dsm_ocreate(RK_XMD, 0, &x), 0);
        edit<XMD>(x, [](XMD& m) {
            m.id = 0x5F56454C;
            m.hd.sstat &= ~0x40;
        });
        const uint8_t be[12] = {0, 0, 0, 50, 0, 0, 0, 3, 0, 0, 0, 0};
        ASSERT_GE(emm_resz(x, sizeof(XMD) + sizeof be, nullptr), 0);
        ASSERT_EQ(emm_put(x, sizeof(XMD), sizeof be, be), 0);
        link(x, tg);
    }
}

TEST_F(PageOutput, PageOfFrameKinds)
{
    kinds_page();
    Raster32 r;
    CLR clip{0, 0, kW, kH};
    POPB pp = popb(r, &clip);
    ASSERT_EQ(pgo_draw(&pp), 0);
    expect_png("page_kinds", kW, kH, PNG_FORMAT_RGB, r.rgb_rows());
}

// A turned target shows the page transposed (x and y exchanged), then mirrored by its own
// mirror flags: with one mirror flag that is the page turned a quarter either way.
TEST_F(PageOutput, TurnedTargetShowsThePageTurned)
{
    kinds_page();
    Raster32 up;
    CLR clip{0, 0, kW, kH};
    POPB pu = popb(up, &clip);
    ASSERT_EQ(pgo_draw(&pu), 0);
    struct Case {
        uint32_t flags;
        const char* what;
    };
    const Case cases[] = {
        {ORD_MIRRORX, "mirrored across"},
        {ORD_MIRRORY, "mirrored upside down"},
        {ORD_SWAPXY, "transposed"},
        {ORD_SWAPXY | ORD_MIRRORX, "turned clockwise"},
        {ORD_SWAPXY | ORD_MIRRORY, "turned counter-clockwise"},
        {ORD_SWAPXY | ORD_MIRRORX | ORD_MIRRORY, "transposed across the other diagonal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool turn = c.flags & ORD_SWAPXY;
        const int tw = turn ? kH : kW, th = turn ? kW : kH;
        ofx::Raster t(tw, th, 40000, 3, c.flags);
        CLR tclip{0, 0, uint32_t(tw), uint32_t(th)};
        POPB pt = popb(up, &tclip);
        pt.pord = &t.o;
        ASSERT_EQ(pgo_draw(&pt), 0);
        // Edges of rounded or odd-angled shapes may round to the neighbouring pixel; a misplaced
        // frame of this page differs in well over a hundred pixels.
        auto near = [&](int x, int y, uint32_t v) {
            const int d[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& e : d) {
                const int ax = x + e[0], ay = y + e[1];
                if (ax >= 0 && ay >= 0 && ax < kW && ay < kH && up.at(ax, ay) == v)
                    return true;
            }
            return false;
        };
        int differ = 0, inexact = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const int mx = (c.flags & ORD_MIRRORX) ? tw - 1 - x : x;
                const int my = (c.flags & ORD_MIRRORY) ? th - 1 - y : y;
                inexact += t.at(x, y) != up.at(turn ? my : mx, turn ? mx : my);
                if (!near(turn ? my : mx, turn ? mx : my, t.at(x, y)) && differ++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        EXPECT_LE(differ, kW * kH / 100) << "first at " << first_x << "," << first_y;
        // Mirrored exactly, not one pixel beside the mirror image: that differs in 4 % and more.
        EXPECT_LE(inexact, kW * kH / 50);
    }
}

// A printer band: one bit a pixel, ink set, printing.
struct Band {
    std::vector<uint8_t> bits;
    ORD o = page_ord(0, ORD_INVERTED | ORD_DEVICE);
    Band()
    {
        bits.assign(size_t{o.swidth} * kH, 0);
        o.pbase = bits.data();
    }
    bool ink(int x, int y) const { return bits[size_t(y) * o.swidth + size_t(x) / 8] & (0x80 >> (x % 8)); }
};

TEST_F(PageOutput, PageOfFrameKindsIntoABand)
{
    kinds_page();
    Band b;
    CLR clip{0, 0, kW, kH};
    POPB pp{&b.o, &clip, 0, pg, 0, 0, 0, 0x20FF, 0, nullptr, 0};
    ASSERT_EQ(pgo_draw(&pp), 0);
    expect_bits_picture("page_kinds_band", kW, kH, [&](int x, int y) { return b.ink(x, y); });
}

TEST_F(PageOutput, DeviceTargetPrintsOnlyPrintableContent)
{
    const int32_t part = frame_px(sub, 4, 4, 20, 20, RK_PPA);
    const int32_t hidden = area(sub, 30, 4, 20, 20, rgb(0, 0, 0));
    edit<FRH>(hidden, [](FRH& f) { f.hd.gstat &= ~0x04; });
    area(sub, 60, 4, 20, 20, rgb(0, 0, 0));
    (void)part;
    Band b;
    CLR clip{0, 0, kW, kH};
    // Outlines asked for, yet a printer gets none.
    POPB pp{&b.o, &clip, 0, pg, 0, 0, 0, 0x20FF | VIS_OUTLINE, 0, nullptr, 0};
    ASSERT_EQ(pgo_draw(&pp), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 56; ++x)
            ASSERT_FALSE(b.ink(x, y)) << x << "," << y;
    EXPECT_TRUE(b.ink(70, 14));
}

TEST_F(PageOutput, EmptyPageAndOneFrame)
{
    Raster32 r;
    CLR clip{0, 0, kW, kH};
    POPB pp = popb(r, &clip);
    ASSERT_EQ(pgo_draw(&pp), 0);
    for (uint32_t p : r.px)
        ASSERT_EQ(p, 0xFFFFFF00u);
    // Only the member asked for is drawn; resvd2 is cleared again.
    const int32_t a = area(sub, 4, 4, 10, 10, rgb(255, 0, 0));
    const int32_t g = frame_px(sub, 20, 4, 30, 20, 0, 3);
    const int32_t m1 = area(g, 20, 4, 10, 10, rgb(0, 0, 255));
    area(g, 36, 4, 10, 10, rgb(0, 255, 0));
    ASSERT_EQ(pgo_frame(m1, &pp), 0);
    EXPECT_EQ(pp.resvd2, 0);
    auto at = [&](int x, int y) { return r.px[size_t(y) * (r.o.swidth / 4) + x]; };
    EXPECT_EQ(at(8, 8), 0xFFFFFF00u);
    EXPECT_EQ(at(25, 8), 0xFF000000u);
    EXPECT_EQ(at(40, 8), 0xFFFFFF00u);
    ASSERT_EQ(pgo_frame(a, &pp), 0);
    EXPECT_EQ(at(8, 8), 0x0000FF00u);
}

// A shadow whose offset lies beyond the coordinate range (from a frame in memory: no document
// loads it) falls off the page, as it is meant to, and never comes back on it from the other side.
TEST_F(PageOutput, ShadowsBeyondTheRangeFallOffThePage)
{
    const int32_t a = area(sub, 20, 20, 30, 30, rgb(0, 0, 255));
    Raster32 plain;
    CLR clip{0, 0, kW, kH};
    POPB pp = popb(plain, &clip);
    ASSERT_EQ(pgo_draw(&pp), 0);
    for (uint16_t dir : {0, 8}) {
        edit<RAF>(data_of(a), [&](RAF& r) {
            r.srast = rgb(160, 160, 160);
            r.shdir = dir;
            r.shadx = r.shady = 0xFFFF0000u;
        });
        Raster32 shadowed;
        pp = popb(shadowed, &clip);
        ASSERT_EQ(pgo_draw(&pp), 0);
        EXPECT_EQ(shadowed.px, plain.px) << "direction " << dir;
    }
}

uint32_t pixel(const Raster32& r, int x, int y) { return r.px[size_t(y) * (r.o.swidth / 4) + x]; }

constexpr uint32_t kWhite = 0xFFFFFF00u, kRed = 0x0000FF00u, kBlue = 0xFF000000u;

TEST_F(PageOutput, AbortKeysStopOnlyAbortableOutput)
{
    area(sub, 4, 4, 10, 10, rgb(255, 0, 0));
    Raster32 r;
    CLR clip{0, 0, kW, kH};
    POPB pp = popb(r, &clip);
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    pp.sflags = POPB_ABORTABLE;
    EXPECT_EQ(pgo_draw(&pp), PGO_ABORTED);
    EXPECT_EQ(pixel(r, 8, 8), kWhite);
    pp.sflags = 0;
    EXPECT_EQ(pgo_draw(&pp), 0);
    EXPECT_EQ(pixel(r, 8, 8), kRed);
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, FALSE);
}

TEST_F(PageOutput, MaskGroupShowsItsContentWhereTheMaskDraws)
{
    for (uint16_t wm : {3, 7}) {
        SCOPED_TRACE(wm);
        const int32_t g = frame_px(sub, 10, 10, 40, 30, 0, 4);
        edit<FRH>(g, [&](FRH& f) { f.wrmode = wm; });
        area(g, 10, 10, 40, 30, rgb(255, 0, 0));  // the content
        area(g, 20, 20, 10, 10, rgb(0, 0, 255));  // the mask
        Raster32 r;
        CLR clip{0, 0, kW, kH};
        POPB pp = popb(r, &clip);
        ASSERT_EQ(pgo_draw(&pp), 0);
        EXPECT_EQ(pixel(r, 22, 22), kRed);    // content inside the mask
        EXPECT_EQ(pixel(r, 28, 28), kRed);
        for (int y = 21; y < 29; ++y)
            for (int x = 21; x < 29; ++x)
                ASSERT_EQ(pixel(r, x, y), kRed) << x << "," << y;
        EXPECT_EQ(pixel(r, 40, 35), kWhite);  // content outside it is cut away
        EXPECT_EQ(pixel(r, 5, 5), kWhite);
        ASSERT_GE(dsm_unlink(g, sub), 0);
    }
}

// A one-bit picture as the mask: the content shows where the picture has ink, not over the
// picture's whole box (its paper pixels are no coverage).
TEST_F(PageOutput, AOneBitPictureMasksByItsInk)
{
    // A 1-bit picture of w x h pixels in a frame; its rows, clear bits being ink.
    auto picture = [&](int32_t list, int x, int y, int size, uint32_t w, uint32_t h, const std::vector<uint8_t>& rows) {
        const int32_t pf = frame_px(list, x, y, size, size, 0);
        int32_t part = 0, hp = 0;
        EXPECT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
        EXPECT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
        edit<BMP>(part, [](BMP& b) { b.esize = 0; });
        EXPECT_EQ(emm_put(part, sizeof(BMP), uint32_t(rows.size()), rows.data()), 0);
        EXPECT_EQ(dsm_ocreate(RK_BMH, 0, &hp), 0);
        EXPECT_EQ(pic_set(hp, part, w, h), 0);
        link(hp, pf);
        return pf;
    };
    // Paper at the border, ink in columns and rows 4..11.
    const uint32_t row = pic_swidth(0, 16);
    std::vector<uint8_t> square(size_t(row) * 16, 0xFF);
    for (int y = 4; y < 12; ++y)
        square[size_t(y) * row] = 0xF0, square[size_t(y) * row + 1] = 0x0F;
    // Drawn pixel for pixel and enlarged, as the screen shows a picture of fewer pixels; the last
    // case adds the mask module's inverting frame, one ink pixel over the group drawn exclusive-or.
    struct Case {
        int size, wm;
        bool inverted;
    };
    for (const Case c : {Case{16, 3, false}, Case{16, 7, false}, Case{40, 3, false}, Case{40, 7, false},
                         Case{40, 3, true}}) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.wm << " " << c.inverted);
        CLR clip{0, 0, kW, kH};
        // The picture alone: where it draws dark is its ink; and the content alone.
        const int32_t alone = picture(sub, 18, 14, c.size, 16, 16, square);
        Raster32 a, content;
        POPB pa = popb(a, &clip);
        ASSERT_EQ(pgo_draw(&pa), 0);
        ASSERT_GE(dsm_unlink(alone, sub), 0);
        const int32_t red = area(sub, 10, 10, 60, 60, rgb(255, 0, 0));
        POPB pc = popb(content, &clip);
        ASSERT_EQ(pgo_draw(&pc), 0);
        ASSERT_GE(dsm_unlink(red, sub), 0);
        const int32_t g = frame_px(sub, 10, 10, 60, 60, 0, 4);
        edit<FRH>(g, [&](FRH& f) { f.wrmode = uint16_t(c.wm); });
        area(g, 10, 10, 60, 60, rgb(255, 0, 0));
        picture(g, 18, 14, c.size, 16, 16, square);
        if (c.inverted) {
            const int32_t inv = picture(g, 10, 10, 60, 1, 1, std::vector<uint8_t>(4, 0));
            edit<FRH>(inv, [](FRH& f) { f.wrmode = 6; });
        }
        Raster32 r;
        POPB pp = popb(r, &clip);
        ASSERT_EQ(pgo_draw(&pp), 0);
        int ink = 0, paper = 0;
        for (int y = 10; y < 70; ++y)
            for (int x = 10; x < 70; ++x) {
                const bool inside = x >= 18 && x < 18 + c.size && y >= 14 && y < 14 + c.size;
                const bool dark = inside && pixel(a, x, y) != kWhite;
                ink += dark;
                paper += inside && !dark;
                ASSERT_EQ(pixel(r, x, y), dark != c.inverted ? pixel(content, x, y) : kWhite) << x << "," << y;
            }
        EXPECT_GT(ink, 0);
        EXPECT_GT(paper, 0);
        ASSERT_GE(dsm_unlink(g, sub), 0);
    }
}

TEST_F(PageOutput, TransparencyGroupWithoutDataIsDrawnPlain)
{
    const int32_t g = frame_px(sub, 10, 10, 40, 30, 0, 5);
    area(g, 10, 10, 20, 20, rgb(0, 0, 255));
    Raster32 r;
    CLR clip{0, 0, kW, kH};
    POPB pp = popb(r, &clip);
    ASSERT_EQ(pgo_draw(&pp), 0);
    EXPECT_EQ(pixel(r, 20, 20), kBlue);
}

TEST_F(PageOutput, TransparencyDataTurnsToProcessorOrderOnce)
{
    // As read from a file: the values still in their stored order.
    const int32_t x = make(RK_XMD, 0);
    edit<XMD>(x, [](XMD& m) { m.hd.sstat &= ~0x40; });
    const uint8_t be[12] = {0, 0, 0x20, 0, 0, 0, 0, 2, 1, 2, 3, 4};
    ASSERT_GE(emm_resz(x, sizeof(XMD) + sizeof be, nullptr), 0);
    ASSERT_EQ(emm_put(x, sizeof(XMD), sizeof be, be), 0);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(check_endian(x), 0);
        int32_t d[3];
        ASSERT_EQ(emm_get(x, sizeof(XMD), sizeof d, d), 0);
        EXPECT_EQ(d[0], 0x2000) << pass;
        EXPECT_EQ(d[1], 2) << pass;
        EXPECT_EQ(std::memcmp(&d[2], be + 8, 4), 0) << "the colour stays as stored";
    }
}

TEST(GroupPrograms, MaskProgramsByTarget)
{
    struct Case {
        uint8_t esize;
        bool dc;
        uint8_t x, y;  // the two cutting copies' write modes
    };
    const Case cases[] = {
        {1, true, 4, 2},   // an 8-bit screen
        {0, false, 4, 1},  // a 1-bit band
        {1, false, 1, 4},
        {3, false, 4, 1},
        {3, true, 1, 2},
    };
    for (const Case& c : cases) {
        ORD o{};
        o.esize = c.esize;
        o._sys.hdc = c.dc ? reinterpret_cast<HDC>(intptr_t{1}) : nullptr;
        uint8_t cmds[42];
        mask_cmd(&o, 3, cmds);
        EXPECT_EQ(std::vector<uint8_t>(cmds, cmds + 42),
                  (std::vector<uint8_t>{3, 0x40, 0, 0, 1, 0, 1, 0xFC, 0, 0xFC, 1, 0xFC, 2, 1, 0, 0, 0, 1, 1, 1, 0, 1,
                                        0, 2, 1, 0, 1, 2, 1, 0, 2, 0x8F, c.x, 0, 1, 0, c.y, 0, 0, 0x8F, 7, 0xFF}))
            << int(c.esize) << " " << c.dc;
    }
    ORD o{};
    uint8_t cmds[42];
    mask_cmd(&o, 7, cmds);
    EXPECT_EQ(std::vector<uint8_t>(cmds, cmds + 26),
              (std::vector<uint8_t>{2, 0x40, 0, 0, 1, 0xFC, 0, 0xFC, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0x8F,
                                    7, 0xFF}));
}

TEST(GroupPrograms, TransparencyProgramsByTarget)
{
    ORD o{};
    o.esize = 3;
    uint8_t cmds[49];
    // A silhouette draws the coverage alone, its buffer cleared first.
    o.flags = ORD_SILHOUETTE;
    trans_cmd(&o, cmds, 2);
    EXPECT_EQ(std::vector<uint8_t>(cmds, cmds + 14),
              (std::vector<uint8_t>{1, 0, 1, 0xFC, 0, 1, 1, 0, 1, 0, 0, 0x8F, 3, 0xFF}));
    o.flags = 0;
    for (auto [k, kk] : {std::pair{1u, 0}, {2u, 1}, {7u, 2}}) {
        trans_cmd(&o, cmds, k);
        EXPECT_EQ(cmds[26], kk);
        EXPECT_EQ(cmds[39], 1);
        EXPECT_EQ(cmds[43], 4);
        EXPECT_EQ(cmds[48], 0xFF);
    }
}

}  // namespace

// ---- a document window ----

#include <filesystem>

#include "../../runtime/modload.h"
#include "../../runtime/tests/deskdoc.h"
#include "testfrm.h"
#include "vxk/chain.h"
#include "vxk/docframe.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/modules.h"
#include "vxtest/support.h"

namespace {

using namespace vxt;

class PageWindow : public deskdoc::DocWindowTest {
protected:
    static constexpr int32_t kMm = 10000;
    void SetUp() override
    {
        DocWindowTest::SetUp();
        load_builtin_defaults(true);
        mm()->ftype = 0;
        ofx::use_scratch(mem, 65536);
    }
    void TearDown() override
    {
        ofx::end_scratch();
        DocWindowTest::TearDown();
    }
    // A document of facing pages showing its first spread, the left page added in front of the
    // right one.
    int32_t spread_doc()
    {
        const int32_t hdoc = open_doc();
        DOC d = read_rec<DOC>(hdoc);
        const int32_t right = Doc::list(d.lpglst)[0];
        int32_t left = 0, sub = first_sub(right);
        EXPECT_EQ(dom_crpgh(0, 0, &left, &sub, Doc::list(d.mpglst)[0], 0, nullptr, nullptr), 0);
        EXPECT_EQ(dsm_glink(0, left, d.lpglst), 0);
        spread = sub;
        EXPECT_EQ(pgm_sipgh(0, hdoc, 0, nullptr, nullptr), 0);
        EXPECT_EQ(pgm_sview(hdoc, PGM_VFIT), 0);
        EXPECT_EQ(pgm_display(hdoc, 1, 1), 0);
        return hdoc;
    }
    int32_t frame(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t kind, bool printable = true)
    {
        const int32_t f = make_frame(spread, x * kMm, y * kMm, uint32_t(w * kMm), uint32_t(h * kMm), kind);
        edit<FRH>(f, [&](FRH& r) { r.hd.gstat = printable ? (r.hd.gstat | 0x04) : (r.hd.gstat & ~0x04); });
        return f;
    }
    int32_t text(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, x * kMm, y * kMm, w * kMm, h * kMm, nullptr), 0);
        link(f, spread);
        edit<FRH>(f, [](FRH& r) { r.hd.gstat |= 0x04; });
        return f;
    }
    std::vector<uint8_t> shot(HWND wh, int* pw, int* ph)
    {
        RECT rc;
        GetClientRect(wh, &rc);
        *pw = rc.right;
        *ph = rc.bottom;
        std::vector<uint8_t> v;
        HDC dc = GetDC(wh);
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                v.push_back(GetRValue(c));
                v.push_back(GetGValue(c));
                v.push_back(GetBValue(c));
            }
        ReleaseDC(wh, dc);
        return v;
    }
    std::vector<uint8_t> mem;
    int32_t spread = 0;
};

TEST_F(PageWindow, SpreadWithGuidesMarksAndDecorations)
{
    const int32_t hdoc = spread_doc();
    // The layouts' guides: a 20 mm raster from 5 mm, two columns, a guide line each way, the pin.
    PINFO pi;
    ASSERT_EQ(pgm_pinfo(0, 0, &pi), 0);
    for (int32_t side : {0, 1}) {
        PINFO hi;
        ASSERT_EQ(pgm_pinfo(0, side, &hi), 0);
        ASSERT_NE(hi.hlplo, 0);
        edit<PLO>(hi.hlplo, [&](PLO& l) {
            l.rxoff = l.ryoff = -15 * kMm;  // starts above and left of the page
            l.rwidth = l.rheight = 20 * kMm;
            l.mncol = 2;
            l.mnrow = 1;
            l.xspace = l.yspace = 5 * kMm;
            l.lmarg = 15 * kMm;
            l.rmarg = 25 * kMm;
            l.tmarg = l.bmarg = 20 * kMm;
            l.pinx = 30 * kMm;
            l.piny = 40 * kMm;
            l.nxlines = 1;
            l.nylines = 1;
        });
        const int32_t pos[2] = {100 * kMm, 60 * kMm};
        ASSERT_GE(emm_resz(hi.hlplo, sizeof(PLO) + sizeof pos, nullptr), 0);
        ASSERT_EQ(emm_put(hi.hlplo, sizeof(PLO), sizeof pos, pos), 0);
    }
    // A chain across the gutter, an empty picture, a page part that does not print, an area and
    // a line.
    const int32_t t1 = text(-150, 40, 80, 60), t2 = text(40, 150, 80, 60);
    ASSERT_EQ(pip_link(t1, t2, PIP_BEHIND), 0);
    frame(-180, 150, 60, 50, RK_BMH);
    frame(-100, 220, 70, 40, RK_PPA, false);
    const int32_t a = frame(30, 30, 60, 40, RK_RAF);
    edit<RAF>(data_of(a), [](RAF& r) {
        r.arast = RDEF{0, 0, 255, 160, 0};
        r.lrast = RDEF{0, 0, 0, 0, 0};
        r.srast = RDEF{0, 2, 0, 0, 0};
        r.lwidth = 5000;
        r.shdir = 4;
        r.ratype = 2;
    });
    const int32_t l = frame(120, 220, 60, 40, RK_LIF);
    edit<LIF>(data_of(l), [](LIF& r) {
        r.lrast = RDEF{0, 0, 0, 0, 200};
        r.srast = RDEF{0, 2, 0, 0, 0};
        r.lwidth = 10000;
        r.shdir = 4;
        r.lntype = 0;
    });
    mm()->visible = 0x20FF | VIS_HELPLINES | VIS_RASTER | VIS_RULER | VIS_OUTLINE | VIS_PIN | VIS_PIPES;
    ASSERT_EQ(pgm_display(hdoc, 1, 1), 0);
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    ASSERT_NE(wh, nullptr);
    ASSERT_EQ(pgo_redraw(wh), 0);
    vxwin_run_until_idle();
    int w = 0, h = 0;
    const auto px = shot(wh, &w, &h);
    const std::string path = testing::TempDir() + "page_window.png";
    EXPECT_TRUE(vxwin_screenshot(wh, path.c_str()));
    expect_png("page_window", w, h, PNG_FORMAT_RGB, px);
}


// Where a point of the spread (base units) lands in the window, and the colour there.
COLORREF window_pixel(int32_t hdoc, HWND wh, int32_t x, int32_t y)
{
    ORD o{};
    WID w{};
    EXPECT_EQ(pgm_ord(hdoc, &o, &w), 0);
    HDC dc = GetDC(wh);
    const COLORREF c = GetPixel(dc, w.cox + w.rxoff + mca_m(x, MEA_BASE, MEA_PIXEL, 0, o.dpix),
                                w.coy + w.ryoff + mca_m(y, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    ReleaseDC(wh, dc);
    return c;
}

TEST_F(PageWindow, HalvesThatDifferInMasterVisibilityAreDrawnOneByOne)
{
    const int32_t hdoc = spread_doc();
    DOC d = read_rec<DOC>(hdoc);
    const auto masters = Doc::list(d.mpglst);
    ASSERT_EQ(masters.size(), 2u);
    const auto pages = Doc::list(d.lpglst);
    // The same area on each master page; only the left page shows its master's frames, which a
    // single pass with the right page's state would leave out.
    for (int32_t m : masters) {
        const int32_t a = make_frame(first_sub(m), 0, 0, 0, 0, RK_RAF);
        PINFO mi;
        ASSERT_EQ(pgm_pinfo(m, -1, &mi), 0);
        const int32_t x = mi.mpidx == 0 ? -150 * kMm : 50 * kMm;
        edit<FRH>(a, [&](FRH& f) {
            f.xpos = x;
            f.ypos = 50 * kMm;
            f.width = f.height = 40 * kMm;
        });
        edit<RAF>(data_of(a), [](RAF& r) {
            r.arast = RDEF{0, 0, 0, 0, 255};
            r.lrast = r.srast = RDEF{0, 2, 0, 0, 0};
            r.shdir = 4;
        });
    }
    for (int32_t pg : pages) {
        PINFO pi;
        ASSERT_EQ(pgm_pinfo(pg, -1, &pi), 0);
        edit<PGH>(pg, [&](PGH& p) { p.hd.sstat = pi.mpidx == 0 ? (p.hd.sstat | 0x40) : (p.hd.sstat & ~0x40); });
    }
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    ASSERT_EQ(pgo_redraw(wh), 0);
    EXPECT_EQ(window_pixel(hdoc, wh, -130 * kMm, 70 * kMm), RGB(0, 0, 255));
    EXPECT_EQ(window_pixel(hdoc, wh, 70 * kMm, 70 * kMm), RGB(255, 255, 255));
}

TEST_F(PageWindow, MasterSpreadShowsPrinterMarksOnItsOuterSides)
{
    const int32_t hdoc = spread_doc();
    ASSERT_EQ(pgm_spmode(hdoc, 1), 0);
    ASSERT_EQ(pgm_sipgh(1, hdoc, 0, nullptr, nullptr), 0);
    PINFO left, right;
    ASSERT_EQ(pgm_pinfo(0, 0, &left), 0);
    ASSERT_EQ(pgm_pinfo(0, 1, &right), 0);
    ASSERT_EQ(left.mflag, 1);
    edit<PLO>(left.hfplo, [](PLO& p) {
        p.lmarg = p.rmarg = p.tmarg = p.bmarg = 30 * kMm;
        p.yspace = 10000;  // 1 mm, a few pixels
        p.frsxoff = 0;
        p.xspace = 0;
        p.hd.sstat = uint8_t((p.hd.sstat & 0x80) | 0x06);
    });
    PMPB* pm = set_pmpb();
    const uint16_t keep = pm->flags;
    pm->flags |= 0x0100;
    ASSERT_EQ(pgm_display(hdoc, 1, 1), 0);
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    ASSERT_EQ(pgo_redraw(wh), 0);
    pm->flags = keep;
    uint32_t pw = 0, ph = 0;
    mca_formsize(1, &pw, &ph);
    auto black_near = [&](int32_t x, int32_t y) {
        for (int32_t dy : {-5000, 0, 5000})
            if (window_pixel(hdoc, wh, x, y + dy) == RGB(0, 0, 0))
                return true;
        return false;
    };
    // The left half's top-left crop mark reaches into its band; the gutter gets none.
    const int32_t x0 = -int32_t(pw);
    EXPECT_TRUE(black_near(x0 - 20 * kMm, 0));
    EXPECT_FALSE(black_near(10 * kMm, 0));
    EXPECT_FALSE(black_near(-10 * kMm, 0));
    // The right half's top-right one.
    EXPECT_TRUE(black_near(int32_t(pw) + 20 * kMm, 0));
}

TEST_F(PageWindow, ClipOutsideTheWorkAreaPaintsNothing)
{
    spread_doc();
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    WID w{};
    ASSERT_EQ(wim_get(wh, &w), 0);
    HDC dc = GetDC(wh);
    RECT all{0, 0, 2000, 2000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    WFPB fp{wh, nullptr, {w.wsize.x + static_cast<int32_t>(w.wsize.w) + 50, 0, 10, 10}};
    EXPECT_EQ(pgo_wind(&fp), 0);
    EXPECT_EQ(GetPixel(dc, w.rxoff + 20, w.ryoff + 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, w.wsize.x + 2, w.wsize.y + 2), RGB(255, 0, 0));
    ReleaseDC(wh, dc);
}

TEST_F(PageWindow, VisibilityAndChangedFramesOfTheOpenDocument)
{
    const int32_t hdoc = spread_doc();
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    const int32_t a = frame(20, 20, 30, 30, RK_RAF), b = frame(-150, 100, 30, 30, RK_LIF);
    // Off every page: not shown.
    const int32_t loose = make_frame(0, 0, 0, 10, 10, RK_RAF);
    struct Case {
        int32_t frame;
        uint32_t visible;
        int16_t page, shown;
    };
    const Case cases[] = {
        {a, 0x20FF, 1, 1},
        {a, 0x20FF & ~0x0010u, 1, 0},  // raster areas hidden
        {b, 0x20FF, 1, 1},
        {loose, 0x20FF, 0, 0},
    };
    for (const Case& c : cases) {
        mm()->visible = c.visible;
        int16_t pf = -1, ff = -1;
        EXPECT_EQ(pgo_visible(c.frame, &pf, &ff), 0);
        EXPECT_EQ(pf, c.page) << c.frame;
        EXPECT_EQ(ff, c.shown) << c.frame;
    }
    int16_t pf = -1;
    EXPECT_EQ(pgo_visible(a, &pf, nullptr), 0);
    EXPECT_EQ(pf, 1);
    EXPECT_EQ(pgo_visible(a, nullptr, nullptr), 0);

    mm()->visible = 0x20FF;
    vxwin_run_until_idle();
    ValidateRect(wh, nullptr);
    RECT u;
    // Nothing marked: nothing to redraw.
    EXPECT_EQ(pgo_rdmark(wh), 0);
    EXPECT_FALSE(GetUpdateRect(wh, &u, FALSE));
    // The union of the marked frames, which drawing unmarks.
    for (int32_t f : {a, b})
        edit<FRH>(f, [](FRH& r) { r.hd.sstat |= 0x20; });
    EXPECT_EQ(pgo_rdmark(wh), 0);
    ASSERT_TRUE(GetUpdateRect(wh, &u, FALSE));
    ORD o{};
    WID w{};
    ASSERT_EQ(pgm_ord(hdoc, &o, &w), 0);
    EXPECT_LE(u.left, w.cox + w.rxoff + mca_m(-150 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix));
    EXPECT_GE(u.right, w.cox + w.rxoff + mca_m(50 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix));
    EXPECT_LE(u.top, w.coy + w.ryoff + mca_m(20 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    EXPECT_GE(u.bottom, w.coy + w.ryoff + mca_m(130 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    vxwin_run_until_idle();
    for (int32_t f : {a, b})
        EXPECT_EQ(read_rec<FRH>(f).hd.sstat & 0x20, 0) << f;
}

// A module frame is drawn by the module named in it when that module owns module frames (it has
// no extended id); a module with one, or none loaded, draws nothing there.
TEST_F(PageWindow, ModuleFramesAreDrawnByTheirOwnersOnly)
{
    const int32_t hdoc = spread_doc();
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    ASSERT_EQ(xmd_init(), 0);
    struct Modules {
        ~Modules() { xmd_exit(); }
    } loaded;
    vxtest::TempDir dir;
    const struct {
        const char* file;
        uint32_t id;
        bool owner;
    } cases[] = {{"unit.vxm", vx_fourcc("UNIT"), true}, {"xuni.vxm", vx_fourcc("XUNI"), false}};
    // Below them a frame whose module is not loaded: the page goes on over it.
    const int32_t lost = frame(100, 20, 30, 30, RK_UIF);
    edit<UIF>(data_of(lost), [](UIF& u) { u.handler = vx_fourcc("GONE"); });
    std::vector<int32_t> frames;
    for (const auto& c : cases) {
        const std::filesystem::path to = dir / c.file;
        std::filesystem::copy_file(VX_TESTFRM, to);
        ASSERT_EQ(load_mod(to.string().c_str(), 0, 0, 1, 0), 1) << c.file;
        const int32_t f = frame(20 + 40 * int32_t(frames.size()), 20, 30, 30, RK_UIF);
        edit<UIF>(data_of(f), [&](UIF& u) { u.handler = c.id; });
        frames.push_back(f);
    }

    InvalidateRect(wh, nullptr, FALSE);
    vxwin_run_until_idle();
    ORD o{};
    WID w{};
    ASSERT_EQ(pgm_ord(hdoc, &o, &w), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        TFRMLOG log{};
        ASSERT_EQ(xmd_xfunc(int32_t(cases[i].id), TFRM_LOG, &log), 0);
        if (!cases[i].owner) {
            EXPECT_EQ(log.calls, 0) << cases[i].file;
            continue;
        }
        EXPECT_GE(log.calls, 1) << cases[i].file;
        EXPECT_EQ(log.hfrh, frames[i]);
        EXPECT_EQ(log.huif, data_of(frames[i]));
        // The frame's centre in the window.
        EXPECT_NEAR(log.cx, w.cox + w.rxoff + mca_m(35 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix), 1);
        EXPECT_NEAR(log.cy, w.coy + w.ryoff + mca_m(35 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy), 1);
    }
}

}  // namespace

// A frame drawn with the mouse across the spread's spine is drawn at once as a full redraw of the
// window shows it: its part on the left page too, and the line where the pages meet over it.
TEST_F(PageWindow, AFrameDrawnAcrossTheSpineLooksAsAFullRedrawShowsIt)
{
    const int32_t hdoc = spread_doc();
    HWND wh = nullptr;
    ASSERT_EQ(pgm_wi(0, &wh, nullptr), 0);
    mm()->visible = 0x20FF | VIS_OUTLINE;
    mm()->flags &= ~0xFu;  // no snapping
    ASSERT_EQ(pgo_redraw(wh), 0);
    vxwin_run_until_idle();
    ORD o{};
    WID wid{};
    ASSERT_EQ(pgm_ord(hdoc, &o, &wid), 0);
    auto at = [&](int32_t mm_x, int32_t mm_y) {
        return std::pair{int16_t(wid.cox + wid.rxoff + mca_m(mm_x * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix)),
                         int16_t(wid.coy + wid.ryoff + mca_m(mm_y * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy))};
    };
    auto send = [&](uint8_t type, std::pair<int16_t, int16_t> p) {
        EVD e{};
        e.t.type = type;
        e.mousex = p.first;
        e.mousey = p.second;
        e.mbut = type == EV_CLICK ? 1 : 0;
        e.nclicks = 1;
        e.hwnd = wh;
        return ev_frame(&e);
    };
    uint32_t before = 0;
    ASSERT_EQ(dsm_lstnum(spread, &before), 0);
    const struct {
        int16_t kind;
        int32_t y;
    } cases[] = {{0, 30}, {1, 80}, {3, 130}, {4, 180}};  // text, picture, line, area
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        mm()->ftype = c.kind;
        mm()->femode = 0;
        ASSERT_EQ(send(EV_CLICK, at(-40, c.y)), 0);
        ASSERT_EQ(send(EV_MPOS, at(50, c.y + 30)), 0);
        ASSERT_EQ(send(EV_CLICK, at(50, c.y + 30)), 0);
        vxwin_run_until_idle();
        int w = 0, h = 0;
        const auto drawn = shot(wh, &w, &h);
        ASSERT_EQ(pgo_redraw(wh), 0);
        vxwin_run_until_idle();
        const auto full = shot(wh, &w, &h);
        size_t differ = 0;
        for (size_t i = 0; i < full.size(); ++i)
            differ += drawn[i] != full[i];
        EXPECT_EQ(differ, 0u);
    }
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(spread, &n), 0);
    EXPECT_EQ(n, before + 4) << "a frame of each kind made";
}
