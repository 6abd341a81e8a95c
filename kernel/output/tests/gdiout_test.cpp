// Drawing through device contexts: the page rulers, and characters through the platform's fonts
// (on device contexts and as glyph cache entries), with a stand-in separation module ('xCOL').

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "../charout.h"
#include "../../interact/tests/canvas.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/cache.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace mods {
constexpr int32_t kCol = 13;
bool col = false;
uint8_t intens = 0;
int16_t plane_asked = -2;
}  // namespace mods

// Stand in for the kernel's module lookup and calls in this test program.
int32_t evn_mfind(uint32_t xid, int32_t*) { return xid == vx_fourcc("xCOL") && mods::col ? mods::kCol : 0; }

int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par)
{
    if (id == mods::kCol && fnc == 1) {
        auto* b = static_cast<MXFP_CS_SEP*>(par);
        mods::plane_asked = static_cast<int16_t>(b->pord->docplane);
        b->intens = mods::intens;
        return 0;
    }
    return id == mods::kCol ? 0 : -112;
}

namespace {

// A memory device context over a 32-bit picture, white to begin with.
struct Canvas : vxt::Dib32 {
    Canvas(int w, int h) : Dib32(w, h) { std::memset(bits, 0xFF, size_t(w) * size_t(h) * 4); }
    uint32_t at(int x, int y) const { return bits[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
    // Ink: darker than the rulers' light grey.
    bool dark(int x, int y) const { return (at(x, y) & 0xFF) < 0x80; }
    ORD ord(uint32_t dpi) const
    {
        ORD o{};
        o.width = uint32_t(w);
        o.height = uint32_t(h);
        o.esize = 3;
        o.nplanes = 1;
        o.dpix = o.dpiy = dpi;
        o.docplane = -1;
        o._sys.hdc = dc;
        return o;
    }
};

// Rulers in millimetres, halves and tenths.
class RulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Base units of 0.1 micrometre, the page measure in millimetres.
        mca_mset(MEA_BASE, 1, 10000);
        mca_mset(MEA_PAGE, 10000, 1);
    }
    static PRULPB ruler(ORD* o, uint32_t length, bool vertical, int32_t start = 0)
    {
        PRULPB r{};
        r.pord = o;
        r.length = length;
        r.width = 20;
        r.start = start;
        r.mindex = MEA_PAGE;
        r.flags = vertical ? PRUL_VERTICAL : 0;
        r.subfac = 2;
        r.subsubfac = 10;
        return r;
    }
    // The pixel of a mark `base` units past the ruler's start.
    static int px(int64_t base, uint32_t dpi) { return mca_m(int32_t(base), MEA_BASE, MEA_PIXEL, 0, dpi); }

    MeasureSlotGuard base{MEA_BASE}, page{MEA_PAGE};
};

// The tick drawn in column x of a horizontal ruler 20 pixels thick, read below the numbers'
// rows: 0 none, else its length.
int tick_at(const Canvas& c, int x)
{
    int n = 0;
    for (int y = 18; y >= 12 && c.dark(x, y); --y)
        ++n;
    switch (n) {
    case 0:
        return 0;
    case 3:
        return 4;
    case 6:
        return 7;
    case 7:
        return 10;
    default:
        return -n;
    }
}

TEST_F(RulerTest, TicksAtThreeZooms)
{
    const int64_t mm = mca_m(1, MEA_PAGE, MEA_BASE, 0, 0);
    const struct {
        uint32_t dpi;
        int level;     // subdivisions shown
        int numstep;   // units between numbers
    } cases[] = {
        {150000, 0, 4},   // half a millimetre is under 5 pixels
        {300000, 1, 2},   // halves at least 5 pixels apart, tenths not
        {1500000, 2, 1},  // tenths too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        Canvas cv(400, 20);
        ORD o = cv.ord(c.dpi);
        PRULPB r = ruler(&o, 400, false);
        pgo_ruler(&r);

        std::vector<int> want(400, 0);
        auto mark = [&](int64_t step, int len) {
            for (int64_t off = step; px(off, c.dpi) < 400; off += step)
                want[size_t(px(off, c.dpi))] = std::max(want[size_t(px(off, c.dpi))], len);
        };
        if (c.level == 0) {
            mark(mm, 7);
            mark(mm * c.numstep, 10);
        } else {
            mark(mm / 2, 7);
            mark(mm, 10);
            if (c.level == 2)
                mark(mm / 10, 4);
        }
        for (int x = 0; x < 400; ++x)
            EXPECT_EQ(tick_at(cv, x), want[size_t(x)]) << "column " << x;
        // The band and its edge line.
        EXPECT_EQ(cv.at(0, 5), 0xC0C0C0u);
        for (int x = 0; x < 400; x += 37)
            EXPECT_TRUE(cv.dark(x, 19));
        // The first pixel carries neither tick nor number.
        for (int y = 0; y < 19; ++y)
            EXPECT_FALSE(cv.dark(0, y)) << y;

        // Numbers: ink above the ticks' rows around every numstep-th millimetre and nowhere else.
        std::set<int> numbered;
        for (int64_t off = mm * c.numstep; px(off, c.dpi) < 390; off += mm * c.numstep)
            numbered.insert(px(off, c.dpi));
        for (int x = 0; x < 400; ++x) {
            bool ink = false;
            for (int y = 1; y < 9; ++y)
                ink = ink || cv.dark(x, y);
            bool near = false;
            for (int p : numbered)
                near = near || std::abs(x - p) <= 8;
            if (ink) {
                EXPECT_TRUE(near) << "ink in column " << x;
            }
        }
        for (int p : numbered) {
            bool ink = false;
            for (int x = p - 3; x <= p + 3; ++x)
                for (int y = 1; y < 9; ++y)
                    ink = ink || cv.dark(x, y);
            EXPECT_TRUE(ink) << "no number at " << p;
        }
        expect_bits_picture("ruler_h_" + std::to_string(c.dpi / 1000), 400, 20,
                            [&](int x, int y) { return cv.dark(x, y); });
    }
}

// Numbers that would stick out at either end of a horizontal ruler are left out; their ticks stay.
TEST_F(RulerTest, NumbersInsideTheHorizontalRuler)
{
    const int64_t mm = mca_m(1, MEA_PAGE, MEA_BASE, 0, 0);
    const uint32_t dpi = 300000;
    // The ruler starts a tenth before 2 mm and ends one pixel past 6 mm.
    const int32_t start = int32_t(mm * 19 / 10);
    const int two = px(mm / 10, dpi);
    const int six = px(mm * 41 / 10, dpi);
    Canvas cv(200, 20);
    ORD o = cv.ord(dpi);
    PRULPB r = ruler(&o, uint32_t(six + 2), false, start);
    pgo_ruler(&r);
    auto ink_near = [&](int p) {
        for (int x = std::max(0, p - 3); x <= std::min(six + 1, p + 3); ++x)
            for (int y = 1; y < 9; ++y)
                if (cv.dark(x, y))
                    return true;
        return false;
    };
    EXPECT_EQ(tick_at(cv, two), 10);
    EXPECT_EQ(tick_at(cv, six), 10);
    EXPECT_FALSE(ink_near(two));
    EXPECT_FALSE(ink_near(six));
    EXPECT_TRUE(ink_near(px(mm * 21 / 10, dpi)));  // "4"
}

TEST_F(RulerTest, Vertical)
{
    const int64_t mm = mca_m(1, MEA_PAGE, MEA_BASE, 0, 0);
    const uint32_t dpi = 300000;
    Canvas cv(20, 240);
    ORD o = cv.ord(dpi);
    PRULPB r = ruler(&o, 240, true);
    pgo_ruler(&r);
    // Ticks run in from the right edge; numbers end 7 pixels left of it, above their tick.
    for (int y = 0; y < 240; y += 23)
        EXPECT_TRUE(cv.dark(19, y));
    const int one = px(mm, dpi), half = px(mm / 2, dpi);
    EXPECT_TRUE(cv.dark(10, one) && !cv.dark(9, one));
    EXPECT_TRUE(cv.dark(13, half) && !cv.dark(12, half));
    for (int x = 0; x < 19; ++x)
        EXPECT_FALSE(cv.dark(x, 0));
    for (int y = 0; y < 240; ++y)
        for (int x = 13; x < 19; ++x)
            if (cv.dark(x, y)) {
                // Only ticks reach within 7 pixels of the edge.
                EXPECT_TRUE(cv.dark(18, y)) << x << "," << y;
            }
    expect_bits_picture("ruler_v_300", 20, 240, [&](int x, int y) { return cv.dark(x, y); });
}

// ---- characters ----

RDEF rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t kind = 0) { return RDEF{0, kind, r, g, b}; }

class CharTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        // A font record: face name behind it, baseline at 12/16 of the height.
        const char face[] = "Arial\0arial.ttf";
        void* a = nullptr;
        ASSERT_EQ(emm_alloc(sizeof(FNT) + sizeof face, 0, &hfnt, &a), 0);
        FNT f{};
        f.hd.type = RK_FNT;
        f.anoff = sizeof(FNT);
        f.baseline = 12288;
        f.avewidth = 8000;
        std::memcpy(a, &f, sizeof f);
        std::memcpy(static_cast<uint8_t*>(a) + sizeof f, face, sizeof face);
        ASSERT_EQ(emm_ewrite(hfnt), 0);
        ASSERT_EQ(dsm_ocreate(RK_OCL, 4, &hclst), 0);
        mods::col = false;
    }
    void TearDown() override
    {
        CHOPB end{};
        end.chr = -1;
        win_chout(&end);
    }

    // A character of size w x h pixels at (x, y), its reference point the box's centre.
    CHOPB chop(ORD* o, char c, uint32_t w, uint32_t h, int32_t x = 0, int32_t y = 0)
    {
        CHOPB p{};
        p.gop.pord = o;
        p.gop.hdat = hfnt;
        p.gop.fr = {x, y, w, h};
        p.gop.mtypxy = p.gop.mtypwh = MEA_PIXEL;
        p.gop.xoff = p.gop.yoff = 8192;
        p.gop.tm[0] = p.gop.tm[3] = 0x10000;
        p.gop.ardef = rgb(0, 0, 0);
        p.gop.lrdef = rgb(0, 0, 0, 2);
        p.gop.ldef.ftype = 3;
        p.chr = static_cast<int16_t>(c - 32);
        return p;
    }

    struct Entry {
        int32_t x, y, w, h, row;
        std::vector<uint8_t> bits;
        bool at(int32_t px, int32_t py) const { return bits[size_t(py) * size_t(row) + size_t(px / 8)] & (0x80 >> (px % 8)); }
    };
    static Entry entry(int32_t hc)
    {
        Entry e{};
        int32_t head[5];
        EXPECT_EQ(emm_get(hc, CHR_CACHEHEAD, sizeof head, head), 0);
        e.x = head[0];
        e.y = head[1];
        e.w = head[2];
        e.h = head[3];
        e.row = head[4];
        e.bits.resize(size_t(e.row) * size_t(e.h));
        EXPECT_EQ(emm_get(hc, CHR_ENTRYHEAD, uint32_t(e.bits.size()), e.bits.data()), 0);
        return e;
    }

    int32_t hfnt = 0;
    int32_t hclst = 0;
};

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

// The box of what is not white.
RECT ink(const Canvas& c)
{
    RECT r{c.w, c.h, -1, -1};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) != 0xFFFFFF) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST_F(CharTest, GlyphBitmapEntries)
{
    ORD o{};
    o.dpix = o.dpiy = 96000;
    o.docplane = -1;
    CHOPB p = chop(&o, 'H', 48, 48);
    int32_t hc = 0;
    ASSERT_EQ(win_cache(&p, hclst, &hc), 0);
    ASSERT_GT(hc, 0);
    const Entry up = entry(hc);
    // A capital sits on the baseline (36 pixels down the box, 12 above the centre) with its box
    // tight round the ink.
    EXPECT_GT(up.w, 20);
    EXPECT_LT(up.w, 40);
    EXPECT_GT(up.h, 28);
    EXPECT_NEAR(up.y + up.h, 36, 1);
    EXPECT_GE(up.x, 0);
    EXPECT_LT(up.x, 8);
    bool top = false, bottom = false, left = false, right = false;
    for (int32_t x = 0; x < up.w; ++x) {
        top = top || up.at(x, 0);
        bottom = bottom || up.at(x, up.h - 1);
    }
    for (int32_t y = 0; y < up.h; ++y) {
        left = left || up.at(0, y);
        right = right || up.at(up.w - 1, y);
    }
    EXPECT_TRUE(top && bottom && left && right);
    uint32_t n = 0;
    EXPECT_EQ(emm_get(hclst, offsetof(OCL, noc), sizeof n, &n), 0);
    EXPECT_EQ(n, 1u) << "the entry is in the list";

    // A quarter turn keeps the glyph-bitmap route and turns the box.
    p.gop.tm[0] = p.gop.tm[3] = 0;
    p.gop.tm[1] = -0x10000;
    p.gop.tm[2] = 0x10000;
    ASSERT_EQ(win_cache(&p, hclst, &hc), 0);
    const Entry q = entry(hc);
    EXPECT_EQ(q.w, up.h);
    EXPECT_EQ(q.h, up.w);
}

// Where an entry has ink, in the character box's pixels, and how much.
struct InkBox {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int area = 0;
};

class OutlineTest : public CharTest {
protected:
    void SetUp() override
    {
        CharTest::SetUp();
        set_pmpb()->pscale = 0;
        ASSERT_EQ(ras_update(), 0);
        ofx::use_scratch(scratch, 65536);
    }
    void TearDown() override
    {
        ofx::end_scratch();
        CharTest::TearDown();
    }
    // The entry of character c of size w x h turned by tm about the box's centre.
    Entry make(char c, uint32_t w, uint32_t h, std::initializer_list<int32_t> tm, bool* outline,
               int16_t mtypwh = MEA_PIXEL)
    {
        ORD o{};
        o.dpix = o.dpiy = 96000;
        o.docplane = -1;
        CHOPB p = chop(&o, c, w, h);
        p.gop.mtypwh = mtypwh;
        std::copy(tm.begin(), tm.end(), p.gop.tm);
        int32_t hc = 0;
        EXPECT_EQ(win_cache(&p, hclst, &hc), 0);
        EXPECT_GT(hc, 0);
        if (hc <= 0)
            return Entry{};
        const Entry e = entry(hc);
        // Outline entries have rows of 16-bit words and a 44-byte head; glyph-bitmap entries
        // rows of 32 bits and 48 bytes of head.
        uint32_t size = 0;
        EXPECT_EQ(emm_size(hc, &size), 0);
        *outline = size == uint32_t(e.row * e.h) + CHR_ENTRYHEAD &&
                   e.row == std::max(((e.w + 15) >> 3) & ~1, 2);
        return e;
    }
    static InkBox ink_of(const Entry& e)
    {
        InkBox b;
        for (int32_t y = 0; y < e.h; ++y)
            for (int32_t x = 0; x < e.w; ++x)
                if (e.at(x, y)) {
                    b.left = std::min(b.left, e.x + x);
                    b.right = std::max(b.right, e.x + x + 1);
                    b.top = std::min(b.top, e.y + y);
                    b.bottom = std::max(b.bottom, e.y + y + 1);
                    ++b.area;
                }
        return b;
    }
    // The area of an entry's ink made a pixel bolder across and down, towards the side where
    // that adds most.
    static int bolder(const Entry& e)
    {
        auto at = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < e.w && y < e.h && e.at(x, y); };
        int most = 0;
        for (int32_t dx : {-1, 1})
            for (int32_t dy : {-1, 1}) {
                int n = 0;
                for (int32_t y = -1; y <= e.h; ++y)
                    for (int32_t x = -1; x <= e.w; ++x)
                        n += at(x, y) || at(x + dx, y) || at(x, y + dy) || at(x + dx, y + dy);
                most = std::max(most, n);
            }
        return most;
    }
    std::vector<uint8_t> scratch;
};

constexpr int32_t kOne = 0x10000;

// Both routes make one square upright 'H' alike: the same box within a pixel, and every ink pixel
// of one within a pixel of the other's ink. The outline fill includes both ends of its spans, so
// its strokes are up to a pixel bolder.
TEST_F(OutlineTest, RoutesAgreeOnAnUprightGlyph)
{
    MeasureSlotGuard keep{MEA_BASE};
    mca_mset(MEA_BASE, 1, 10000);
    bool outline = true;
    const Entry g = make('H', 48, 48, {kOne, 0, 0, kOne}, &outline);
    EXPECT_FALSE(outline);
    const uint32_t half_inch = 127000;  // 48 pixels at 96 dpi
    const Entry v = make('H', half_inch + 1, half_inch, {kOne, 0, 0, kOne}, &outline, MEA_BASE);
    EXPECT_TRUE(outline);
    const InkBox a = ink_of(g), b = ink_of(v);
    EXPECT_NEAR(b.left, a.left, 1);
    EXPECT_NEAR(b.right, a.right, 1);
    EXPECT_NEAR(b.top, a.top, 1);
    EXPECT_NEAR(b.bottom, a.bottom, 1);
    EXPECT_GT(a.area, 200);
    EXPECT_GE(b.area, a.area);
    EXPECT_LE(b.area, bolder(g)) << "at most a pixel bolder across and down";
    auto ink = [](const Entry& e, int32_t x, int32_t y) {
        x -= e.x;
        y -= e.y;
        return x >= 0 && y >= 0 && x < e.w && y < e.h && e.at(x, y);
    };
    auto near = [&](const Entry& e, int32_t x, int32_t y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(e, x + dx, y + dy))
                    return true;
        return false;
    };
    int stray = 0;
    for (int32_t y = -4; y < 52; ++y)
        for (int32_t x = -4; x < 52; ++x)
            stray += (ink(g, x, y) && !near(v, x, y)) + (ink(v, x, y) && !near(g, x, y));
    EXPECT_EQ(stray, 0);
    expect_bits_picture("char_h_outline", v.w, v.h, [&](int x, int y) { return v.at(x, y); });
}

// Stretched 2:1 or turned by 30 degrees, a character is filled from its outline; its box is the
// upright one's stretched, or turned about the reference point (the box's centre).
TEST_F(OutlineTest, StretchedAndTurnedCharacters)
{
    MeasureSlotGuard keep{MEA_BASE};
    mca_mset(MEA_BASE, 1, 10000);
    bool outline = false;
    const InkBox up = ink_of(make('H', 127001, 127000, {kOne, 0, 0, kOne}, &outline, MEA_BASE));
    ASSERT_TRUE(outline);

    const Entry wide = make('H', 96, 48, {kOne, 0, 0, kOne}, &outline);
    EXPECT_TRUE(outline);
    const InkBox w = ink_of(wide);
    EXPECT_NEAR(w.left, 2 * up.left, 1);
    EXPECT_NEAR(w.right - 1, 2 * (up.right - 1), 2);
    EXPECT_EQ(w.top, up.top);
    EXPECT_EQ(w.bottom, up.bottom);
    // Each span doubles, but not the end pixel every span includes.
    EXPECT_GT(w.area, 16 * up.area / 10);
    EXPECT_LE(w.area, 2 * up.area);
    expect_bits_picture("char_h_wide", wide.w, wide.h, [&](int x, int y) { return wide.at(x, y); });

    // x' = c x + s y, y' = -s x + c y about (24, 24); the ink's outer pixels turned.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const Entry turned = make('H', 48, 48, {int32_t(std::lround(c * kOne)), int32_t(std::lround(s * kOne)),
                                            int32_t(std::lround(-s * kOne)), int32_t(std::lround(c * kOne))},
                              &outline);
    EXPECT_TRUE(outline);
    double l = 1e9, r = -1e9, t = 1e9, b = -1e9;
    for (double x : {double(up.left), double(up.right - 1)})
        for (double y : {double(up.top), double(up.bottom - 1)}) {
            const double tx = 24 + c * (x - 24) + s * (y - 24), ty = 24 - s * (x - 24) + c * (y - 24);
            l = std::min(l, tx);
            r = std::max(r, tx);
            t = std::min(t, ty);
            b = std::max(b, ty);
        }
    const InkBox tb = ink_of(turned);
    EXPECT_NEAR(tb.left, l, 1);
    EXPECT_NEAR(tb.right - 1, r, 1);
    EXPECT_NEAR(tb.top, t, 1);
    EXPECT_NEAR(tb.bottom - 1, b, 1);
    EXPECT_NEAR(tb.area, up.area, up.area / 10);
    expect_bits_picture("char_h_turned30", turned.w, turned.h, [&](int x, int y) { return turned.at(x, y); });

    uint32_t n = 0;
    EXPECT_EQ(emm_get(hclst, offsetof(OCL, noc), sizeof n, &n), 0);
    EXPECT_EQ(n, 3u) << "every entry is in the list";
}

// The outline route makes no entry for a character without an outline (a space: no glyph, not an
// error), nor without the scratch area vector output works in (an error).
TEST_F(OutlineTest, NoEntry)
{
    const struct {
        char c;
        bool scratch;
        bool fails;
    } cases[] = {{' ', true, false}, {'H', false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c);
        G_pscrmem = k.scratch ? scratch.data() : nullptr;
        G_sscrmem = k.scratch ? static_cast<uint32_t>(scratch.size()) : 0;
        ORD o{};
        o.dpix = o.dpiy = 96000;
        o.docplane = -1;
        CHOPB p = chop(&o, k.c, 96, 48);
        int32_t hc = 0;
        const int32_t r = win_cache(&p, hclst, &hc);
        EXPECT_EQ(r < 0, k.fails) << r;
        EXPECT_EQ(hc, -1);
    }
    uint32_t n = 0;
    EXPECT_EQ(emm_get(hclst, offsetof(OCL, noc), sizeof n, &n), 0);
    EXPECT_EQ(n, 0u);
}

TEST_F(CharTest, DrawnOnADeviceContext)
{
    Canvas cv(200, 200);
    ORD o = cv.ord(96000);
    CHOPB p = chop(&o, 'H', 60, 60, 70, 70);
    ASSERT_EQ(win_chout(&p), 0);
    const RECT up = ink(cv);
    ASSERT_GT(RectWidth(up), 10);
    const int cx = 100, cy = 100;  // the reference point

    // The box places the character in the target's pixels already: the page's origin in the
    // target moves nothing further.
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    CHOPB page = p;
    page.gop.rxoff = 40;
    page.gop.ryoff = 30;
    ASSERT_EQ(win_chout(&page), 0);
    EXPECT_EQ(ink(cv).left, up.left);
    EXPECT_EQ(ink(cv).top, up.top);

    // Turned a quarter about the reference point: the ink box turns with it.
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    CHOPB t = p;
    t.gop.tm[0] = t.gop.tm[3] = 0;
    t.gop.tm[1] = -0x10000;
    t.gop.tm[2] = 0x10000;
    ASSERT_EQ(win_chout(&t), 0);
    const RECT turned = ink(cv);
    EXPECT_NEAR(turned.right - turned.left, up.bottom - up.top, 2);
    EXPECT_NEAR(turned.bottom - turned.top, up.right - up.left, 2);
    // Corners map as (x, y) -> (cx - (y - cy), cy + (x - cx)) or its mirror image.
    const bool one_way = std::abs(turned.left - (cx - (up.bottom - cy))) <= 2 && std::abs(turned.top - (cy + (up.left - cx))) <= 2;
    const bool other_way = std::abs(turned.left - (cx + (up.top - cy))) <= 2 && std::abs(turned.top - (cy - (up.right - cx))) <= 2;
    EXPECT_TRUE(one_way || other_way) << turned.left << "," << turned.top << " from " << up.left << "," << up.top;

    // An outline of 3 pixels: a pen of 6 centred on the outline widens the ink by about 3.
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    CHOPB l = p;
    l.gop.lrdef = rgb(255, 0, 0);
    l.gop.ldef.ftype = 0;
    l.gop.lwidth = 3;
    ASSERT_EQ(win_chout(&l), 0);
    const RECT wide = ink(cv);
    EXPECT_NEAR(up.left - wide.left, 3, 1);
    EXPECT_NEAR(wide.right - up.right, 3, 1);
    EXPECT_NEAR(up.top - wide.top, 3, 1);
    EXPECT_NEAR(wide.bottom - up.bottom, 3, 1);

    // No colour: neither area nor outline.
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    CHOPB none = l;
    none.gop.ardef = rgb(0, 0, 0, 2);
    none.gop.lrdef = rgb(0, 0, 0, 2);
    ASSERT_EQ(win_chout(&none), 0);
    EXPECT_EQ(ink(cv).right, -1);
}

// A run keeps the font of its first character until it is ended.
TEST_F(CharTest, RunKeepsItsFirstFont)
{
    Canvas cv(200, 200);
    ORD o = cv.ord(96000);
    CHOPB big = chop(&o, 'H', 60, 60, 20, 20);
    ASSERT_EQ(win_chout(&big), 0);
    const int first = RectHeight(ink(cv));
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    CHOPB small = chop(&o, 'H', 20, 20, 20, 20);
    ASSERT_EQ(win_chout(&small), 0);
    EXPECT_EQ(RectHeight(ink(cv)), first);
    CHOPB end{};
    end.chr = -1;
    ASSERT_EQ(win_chout(&end), 0);
    std::memset(cv.bits, 0xFF, 200 * 200 * 4);
    ASSERT_EQ(win_chout(&small), 0);
    EXPECT_LT(RectHeight(ink(cv)), first / 2);
}

// On a separation plane a colour draws as the grey of its intensity there.
TEST_F(CharTest, SeparationPlaneDrawsGrey)
{
    mods::col = true;
    mods::intens = 0x40;
    ASSERT_EQ(ras_update(), 0);
    Canvas cv(100, 100);
    ORD o = cv.ord(96000);
    o.docplane = 0;  // cyan
    o.mode = 0;
    CHOPB p = chop(&o, 'H', 60, 60, 20, 20);
    p.gop.ardef = rgb(255, 0, 0);
    ASSERT_EQ(win_chout(&p), 0);
    EXPECT_EQ(mods::plane_asked, 0);
    int grey = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t v = cv.at(x, y);
            if (v == 0x404040)
                ++grey;
            else if (v != 0xFFFFFF && ((v & 0xFF) != ((v >> 8) & 0xFF) || (v & 0xFF) != (v >> 16)))
                ++other;
        }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(other, 0) << "only greys";
    RDEF out{};
    const RDEF none = rgb(1, 2, 3, 2);
    EXPECT_EQ(get_rdef(&o, &none, &out), 0);
    EXPECT_EQ(out.spec, 2);
    mods::col = false;
    ASSERT_EQ(ras_update(), 0);
}

}  // namespace
