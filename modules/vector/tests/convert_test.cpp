// Raster-area and line frames taken up as vector frames in place, and given back.

#include <cstring>
#include <string>
#include <vector>

#include "vecdesk.h"
#include "vxk/memory.h"
#include "vxk/output.h"

namespace {

using namespace vec;

// Builds a frame with raster() or line(), converts it and reads the resulting memory back byte by
// byte. The conversions take no arguments and work on the global fr, so take() must have run
// first; fr.hdat then holds the frame's own data before the call and the new group after it.
// bytes() copies the memory behind a handle and objects() splits a group into its records. The
// three colours differ, so a mixed-up area, line or shadow colour shows.
constexpr RDEF kArea{0, 0, 10, 20, 30}, kLine{0, 0, 40, 50, 60}, kShadow{0, 0, 70, 80, 90};

bool same(RDEF a, RDEF b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Convert : public vectest::Desk {
protected:
    // A raster-area frame of 100 x 50 mm turned by angle.
    int32_t raster(uint16_t shdir, uint16_t angle = 0)
    {
        const int32_t f = frame(200000, 300000, 1000000, 500000, RK_RAF);
        vxt::edit<FRH>(f, [&](FRH& h) { h.angle = angle; });
        take(f);
        RAF a = rec<RAF>(fr.hdat);
        a.lwidth = 10000;
        a.lrast = kLine;
        a.arast = kArea;
        a.srast = kShadow;
        // Lengths count 10000 to the millimetre. The shadow is offset by a tenth of the width and
        // a tenth of the height, so the fractions expected later are the same in both directions.
        a.shadx = 100000;
        a.shady = 50000;
        a.shdir = shdir;
        a.ratype = 2;
        put(fr.hdat, a);
        return f;
    }
    int32_t line(uint16_t shdir)
    {
        const int32_t f = frame(200000, 300000, 1000000, 500000, RK_LIF);
        take(f);
        LIF l = rec<LIF>(fr.hdat);
        l.lwidth = 20000;
        l.lrast = kLine;
        l.srast = kShadow;
        l.shadx = 100000;
        l.shady = 50000;
        l.shdir = shdir;
        l.lntype = 1;
        put(fr.hdat, l);
        return f;
    }
    static std::string bytes(int32_t h)
    {
        uint32_t n = 0;
        EXPECT_EQ(emm_size(h, &n), 0);
        std::string s(n, '\0');
        EXPECT_EQ(emm_get(h, 0, n, s.data()), 0);
        return s;
    }
    // The objects of the frame's group.
    static std::vector<VOH> objects()
    {
        const std::string g = bytes(fr.hdat);
        std::vector<VOH> v;
        // Records begin after the OGR header, and each nxtoff counts from the start of its own
        // record. The size is tested first so that the type byte is read only inside the string.
        for (size_t off = sizeof(OGR); off + 2 <= g.size() && uint8_t(g[off]) != VO_END;) {
            VOH o;
            std::memcpy(&o, g.data() + off, sizeof o);
            v.push_back(o);
            off += o.nxtoff;
        }
        return v;
    }
};

TEST_F(Convert, ShapesAndShadows)
{
    // Direction 4 casts no shadow and gives one object, the others two. x0, y0 place the shadow
    // and x1, y1 the shape, in units of 1/16384 of the frame. With the shadow the width grows from
    // 1000000 to 1100000, so the offset is 100000 * 16384 / 1100000 = 1489 and the shape's width
    // 1000000 * 16384 / 1100000 = 14895, both rounded. A line's colour is expected as its area
    // colour too.
    const struct {
        const char* what;
        bool is_line;
        uint16_t shdir;
        size_t count;
        int16_t x0, y0, x1, y1;
        RDEF area, linec;
        uint8_t ftype;
    } cases[] = {
        {"raster area", false, 4, 1, 0, 0, 0, 0, kArea, kLine, 1},
        {"line", true, 4, 1, 0, 0, 0, 0, kLine, kLine, 2},
        {"raster area, shadow up left", false, 0, 2, 0, 0, 1489, 1489, kArea, kLine, 1},
        {"raster area, shadow down right", false, 8, 2, 1489, 1489, 0, 0, kArea, kLine, 1},
        {"line, shadow down left", true, 6, 2, 0, 1489, 1489, 0, kLine, kLine, 2},
    };
    for (const auto& c : cases) {
        const int32_t f = c.is_line ? line(c.shdir) : raster(c.shdir);
        // A copy, because the conversion changes the frame in place.
        const FRH before = vxt::frame(f);
        ASSERT_EQ(c.is_line ? conv_lineframe() : conv_rasterframe(), 0) << c.what;
        const FRH after = vxt::frame(f);
        const std::vector<VOH> v = objects();
        ASSERT_EQ(v.size(), c.count) << c.what;
        const OGR g = rec<OGR>(fr.hdat);
        EXPECT_EQ(g.bestw, after.width) << c.what;
        // The shape stands last, with or without a shadow before it.
        const VOH& shape = v.back();
        EXPECT_TRUE(same(shape.ardef, c.area) && same(shape.lrdef, c.linec)) << c.what;
        EXPECT_EQ(shape.ldef.ftype, c.ftype) << c.what;
        EXPECT_EQ(shape.type, 4) << c.what;
        if (c.count == 1) {
            EXPECT_EQ(after.width, before.width) << c.what;
            EXPECT_EQ(shape.width, 16384) << c.what;
            EXPECT_EQ(shape.xpos, 0) << c.what;
            continue;
        }
        // The shadow first, in the corner opposite the shape's; the frame grown by it.
        EXPECT_EQ(after.width, before.width + 100000) << c.what;
        EXPECT_EQ(after.height, before.height + 50000) << c.what;
        EXPECT_EQ(after.owidth, before.owidth + 100000) << c.what;
        EXPECT_TRUE(same(v[0].ardef, kShadow) && same(v[0].lrdef, kShadow)) << c.what;
        EXPECT_EQ(v[0].xpos, c.x0) << c.what;
        EXPECT_EQ(v[0].ypos, c.y0) << c.what;
        EXPECT_EQ(shape.xpos, c.x1) << c.what;
        EXPECT_EQ(shape.ypos, c.y1) << c.what;
        // The shape as large as the frame was.
        EXPECT_EQ(shape.width, 14895) << c.what;
        EXPECT_EQ(shape.height, 14895) << c.what;
        EXPECT_EQ(std::memcmp(&v[0].ldef, &shape.ldef, 4), 0) << c.what;
    }
}

TEST_F(Convert, LineWidthInTheFramesMeasure)
{
    raster(4);
    ASSERT_EQ(conv_rasterframe(), 0);
    // 1 mm in a frame of 100 x 50 mm: 16384 / sqrt(1e6 * 5e5) per unit.
    EXPECT_EQ(objects()[0].ldef.width, 232);
}

TEST_F(Convert, TheTurnMovesIntoTheObjects)
{
    const int32_t f = raster(4, 3000);
    ASSERT_EQ(conv_rasterframe(), 0);
    // The header counts hundredths of a degree, deg whole degrees: 3000 becomes 30.0.
    EXPECT_EQ(deg, 30.0);
    EXPECT_EQ(vxt::frame(f).angle, 0);
}

TEST_F(Convert, UndoneGivesBackHeaderAndData)
{
    for (bool is_line : {false, true}) {
        const int32_t f = is_line ? line(2) : raster(2, 4500);
        const std::string head = bytes(f);
        const int32_t data = fr.hdat;
        ASSERT_EQ(is_line ? conv_lineframe() : conv_rasterframe(), 0);
        // Kept because undoing puts the old data handle back into fr.hdat, and the last check
        // needs the group's handle.
        const int32_t group = fr.hdat;
        EXPECT_NE(bytes(f), head);
        ASSERT_GE(is_line ? ConvertVvgToLine() : ConvertVvgToRaster(), 0);
        // The same bytes, the frame marked to be drawn again.
        std::string now_head = bytes(f);
        EXPECT_TRUE(now_head[3] & 0x20) << is_line;
        // With the bit masked out the headers must match whole, which also requires that it was
        // clear before the conversion.
        now_head[3] = char(now_head[3] & ~0x20);
        EXPECT_EQ(now_head, head) << is_line;
        EXPECT_EQ(fr.hdat, data);
        int32_t now = 0;
        EXPECT_EQ(dom_frdata(f, &now), 0);
        EXPECT_EQ(now, data);
        uint32_t n = 0;
        EXPECT_LT(emm_size(group, &n), 0) << "the group is gone";
    }
}

TEST_F(Convert, RefusedMemoryChangesNothing)
{
    // Static, so that the lambda can use them without a capture. Each round refuses a later
    // allocation: if the conversion made three, rounds 1 to 3 would fail and round 4 would succeed
    // and end the loop.
    static int allocations, refuse_at;
    for (refuse_at = 1;; ++refuse_at) {
        const int32_t f = raster(2, 1000);
        const std::string head = bytes(f);
        const int32_t data = fr.hdat;
        // Counted after raster(), so that a difference can only come from blocks the failed
        // conversion left behind.
        const int32_t live = vxk_seam::live_blocks();
        allocations = 0;
        vxk_seam::set_alloc_fault([] { return ++allocations == refuse_at; });
        const int32_t r = conv_rasterframe();
        vxk_seam::set_alloc_fault(nullptr);
        if (r == 0)
            break;
        EXPECT_LT(r, 0);
        EXPECT_EQ(bytes(f), head) << refuse_at;
        EXPECT_EQ(fr.hdat, data) << refuse_at;
        EXPECT_EQ(vxk_seam::live_blocks(), live) << refuse_at;
        // Ends the test should the conversion go on failing however late the refusal comes.
        ASSERT_LT(refuse_at, 50);
    }
    // At least one refusal was really met; otherwise the loop would have checked nothing.
    EXPECT_GT(refuse_at, 1);
}

}  // namespace
