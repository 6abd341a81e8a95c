// Drawing through device contexts: the page rulers.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "bitpicture.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxwin.h"

namespace {

// A memory device context over a 32-bit picture, white to begin with.
struct Canvas {
    Canvas(int w, int h) : w(w), h(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, dib);
        std::memset(bits, 0xFF, size_t(w) * size_t(h) * 4);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
    }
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

    int w, h;
    HDC dc;
    HBITMAP dib;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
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

}  // namespace
