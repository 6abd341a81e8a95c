// Rectangles, covered areas of frames, page and paper sizes, and 16.16 transforms.

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "doc_fixture.h"

namespace {

using namespace vxt;

// Fixture for the tests that need real frames in the store: they build a frame, edit its header or
// data record, and then ask mca_frsize for the covered area. Edits have to come before the first
// question, because the answer is cached in the frame header. Tests on rectangles, paper formats
// and matrices work on plain values and do without it.
class Geometry : public DocTest {};

// The covered area alone, in base units.
CLR covered(int32_t hfrh, int32_t status = 0) {
    // Starts at zero, so a call that fails without writing its outputs compares equal to CLR{}.
    CLR c{};
    // FRSIZE_BASE asks for base units, which is why no raster descriptor is needed. Mode 3 leaves
    // out the margin for selection handles that mode 1 adds.
    EXPECT_EQ(mca_frsize(nullptr, hfrh, &c.x, &c.y, &c.w, &c.h, FRSIZE_BASE | 3), status);
    return c;
}

ORD screen(uint32_t flags = 0) {
    ORD o{};
    // The resolution is in thousandths of a dot per inch. An inch is 254000 base units, so that
    // length becomes 83 pixels.
    o.dpix = o.dpiy = 83000;
    o.flags = flags;
    return o;
}

// ---- rectangles ----

TEST(Rectangles, IntersectionAndUnion) {
    struct Case {
        CLR a, b;
        int16_t overlap;
        // Expected contents of the second rectangle after mca_inter and after mca_runion.
        CLR inter, uni;
    };
    const Case cases[] = {
        // Touching edges do not overlap; the second rectangle stays as it was.
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, {10, 0, 5, 5}, {0, 0, 15, 10}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {{-20, -20, 100, 100}, {-5, 0, 10, 10}, 1, {-5, 0, 10, 10}, {-20, -20, 100, 100}},
        // An empty rectangle still stretches the union.
        {{100, 100, 0, 0}, {0, 0, 10, 10}, 0, {0, 0, 10, 10}, {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        // Both functions write their result over the second argument, so each one gets its own
        // copy of b.
        CLR i = c.b, u = c.b;
        EXPECT_EQ(mca_inter(&c.a, &i), c.overlap) << c.a << c.b;
        EXPECT_EQ(i, c.inter) << c.a << c.b;
        mca_runion(&c.a, &u);
        EXPECT_EQ(u, c.uni) << c.a << c.b;
    }
}

// ---- covered areas ----

// A frame of a kind with its box turned by an angle, its data record filled by `data`.
struct AreaCase {
    const char* what;
    uint8_t kind;
    CLR box;
    uint16_t angle;
    // A plain function pointer, so the lambdas given here cannot capture anything.
    void (*data)(int32_t);
    CLR expect;

    // Angle and data are written before the caller asks for the area; a later change would not
    // show while a cached area stands.
    int32_t make() const {
        int32_t f = make_frame(0, box.x, box.y, box.w, box.h, kind);
        edit<FRH>(f, [&](FRH& r) { r.angle = angle; });
        data(data_of(f));
        return f;
    }
};

// Runs one frame of each kind through mca_frsize. Pictures turn only in quarter steps, switching
// at 45 degrees, while raster areas take the true angle: a square of 1001 at 45 degrees has a
// diagonal of about 1415.
TEST_F(Geometry, CoveredAreaOfEveryFrameKind) {
    using Case = AreaCase;
    static auto line_plain = [](int32_t d) {
        edit<LIF>(d, [](LIF& l) {
            // The margin on each side is half the width plus one: 1000 / 2 + 1 = 501, so x becomes
            // -501 and the width 10000 + 2 * 501 = 11002.
            l.lwidth = 1000;
            l.shdir = 4;
        });
    };
    static auto line_arrow = [](int32_t d) {
        edit<LIF>(d, [](LIF& l) {
            l.lwidth = 1000;
            l.shdir = 4;
            // The arrow end widens the margin on all four sides, here to 306800: 10000 + 2 *
            // 306800 = 623600.
            l.ldef.lend = 2;
        });
    };
    static auto line_shadow = [](int32_t d) {
        edit<LIF>(d, [](LIF& l) {
            l.lwidth = 1000;
            // Direction 8 is down and right, so x and y stay at -501 while the size grows by the
            // shadow: 11002 + 300 and 6002 + 400.
            l.shdir = 8;
            l.shadx = 300;
            l.shady = 400;
        });
    };
    auto none = [](int32_t) {};
    // One drawn object over the upper left quarter of the frame, with a hairline.
    static auto vector_object = [](int32_t d) {
        VOH o{};
        o.type = 4;
        // Counts the object's header and the first four of the six bytes appended after it.
        o.nxtoff = sizeof(VOH) + 4;
        // 8192 is half of the frame's extent in each direction: 350 of 700 and 400 of 800. The
        // hairline adds one unit before and two after, giving 353 by 403.
        o.width = o.height = 8192;
        // The length 6 is passed explicitly because the literal contains zero bytes, which would
        // otherwise end the string early.
        const std::string b = std::string(reinterpret_cast<const char*>(&o), sizeof o) +
                              std::string("\x0f\0\0\0\xff\0", 6);
        // The block has to grow first, since the object is stored behind the OGR header, past the
        // block's old content.
        ASSERT_GE(emm_resz(d, uint32_t(sizeof(OGR) + b.size()), nullptr), 0);
        ASSERT_EQ(emm_put(d, sizeof(OGR), uint32_t(b.size()), b.data()), 0);
    };
    const Case cases[] = {
        {"line, width 1000", RK_LIF, {0, 0, 10000, 5000}, 0, line_plain, {-501, -501, 11002, 6002}},
        {"line with an arrow end",
         RK_LIF,
         {0, 0, 10000, 5000},
         0,
         line_arrow,
         {-306800, -306800, 623600, 618600}},
        {"line with a shadow down right",
         RK_LIF,
         {0, 0, 10000, 5000},
         0,
         line_shadow,
         {-501, -501, 11302, 6402}},
        {"picture", RK_BMH, {1000, 2000, 300, 100}, 0, none, {1000, 2000, 300, 100}},
        {"picture at 4499 stays upright", RK_BMH, {1000, 2000, 300, 100}, 4499, none, {1000, 2000, 300, 100}},
        {"picture at 4500 turns a quarter",
         RK_BMH,
         {1000, 2000, 300, 100},
         4500,
         none,
         {1100, 1901, 100, 300}},
        {"picture at 31500 stays upright",
         RK_BMH,
         {1000, 2000, 300, 100},
         31500,
         none,
         {1000, 2000, 300, 100}},
        {"raster area at 9000", RK_RAF, {1000, 2000, 300, 100}, 9000, none, {1100, 1901, 100, 300}},
        {"raster area at 4500", RK_RAF, {0, 0, 1001, 1001}, 4500, none, {-207, -207, 1415, 1415}},
        {"vector frame without objects", RK_OGR, {50, 60, 700, 800}, 0, none, {50, 60, 0, 0}},
        {"vector frame", RK_OGR, {50, 60, 700, 800}, 0, vector_object, {49, 59, 353, 403}},
        {"page part of free size", RK_PPA, {5, 6, 7, 8}, 9000, none, {5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        // Every row gets a new frame, so no cached area from an earlier row can answer for it.
        const int32_t f = c.make();
        EXPECT_EQ(covered(f), c.expect) << c.what;
        // The area is kept in the frame header.
        FRH h = frame(f);
        EXPECT_EQ((CLR{h.oxpos, h.oypos, h.owidth, h.oheight}), c.expect) << c.what;
    }
}

TEST_F(Geometry, ShadowOfARasterAreaInEachDirection) {
    // Directions form a 3 by 3 grid read row by row: 0 is up and left, 4 no shadow, 8 down and
    // right. A shadow to the left or up moves the origin as well as the size: direction 0 gives
    // 1000 - 10 = 990 and 500 + 10 = 510.
    const CLR expect[9] = {
        {990, 980, 510, 520},  {1000, 980, 500, 520},  {1000, 980, 510, 520},
        {990, 1000, 510, 500}, {1000, 1000, 500, 500}, {1000, 1000, 510, 500},
        {990, 1000, 510, 520}, {1000, 1000, 500, 520}, {1000, 1000, 510, 520},
    };
    // Runs one past the grid, so that direction 9 is tried too.
    for (uint16_t dir = 0; dir < 10; ++dir) {
        int32_t f = make_frame(0, 1000, 1000, 500, 500, RK_RAF);
        edit<RAF>(data_of(f), [&](RAF& r) {
            r.shdir = dir;
            r.shadx = 10;
            r.shady = 20;
        });
        // A direction off the grid (damaged data) casts no shadow.
        EXPECT_EQ(covered(f), expect[dir < 9 ? dir : 4]) << "direction " << dir;
    }
}

TEST_F(Geometry, MirroringMovesAnOddAreaAboutTheBoxCentre) {
    int32_t f = make_frame(0, 0, 0, 10, 10, RK_LIF);
    edit<LIF>(data_of(f), [](LIF& l) {
        l.shdir = 2;  // up and right
        // With line width 0 the margin is 1, giving -1..11 on both axes. The shadow then extends x
        // to 15 and y to -5, hence 16 by 16.
        l.shadx = 4;
        l.shady = 4;
    });
    // Bit 0x02 mirrors the frame left to right. The area's last unit, 14, lands on 10 - 14 = -4,
    // which becomes the new left edge.
    edit<FRH>(f, [](FRH& r) { r.hd.sstat |= 0x02; });
    // Unmirrored the area is {-1, -5, 16, 16}; mirrored about x = 5 its right part goes left.
    EXPECT_EQ(covered(f), (CLR{-4, -5, 16, 16}));
}

// Subtype 3 yields the union of the members, 100..500 by 100..400. Subtype 4 yields only its mask,
// which is the member linked first, so the order of the link calls matters here.
TEST_F(Geometry, GroupsUniteTheirMembersAndMaskGroupsShowTheirMask) {
    for (uint8_t stype : {3, 4}) {
        int32_t g = make_frame(0, 0, 0, 1, 1, 0, stype);
        link(make_frame(0, 100, 100, 50, 50, RK_BMH), g);
        link(make_frame(0, 400, 300, 100, 100, RK_BMH), g);
        // An empty rectangle still stretches a union, so if this member were counted, the group's
        // x would become -100.
        link(make_frame(0, -100, 0, 0, 0, RK_UIF), g);  // no module: no area
        const CLR expect = stype == 3 ? CLR{100, 100, 400, 300} : CLR{100, 100, 50, 50};
        EXPECT_EQ(covered(g), expect) << "group subtype " << int(stype);
    }
    // A group without members keeps its position and covers nothing.
    int32_t empty = make_frame(0, 7, 8, 9, 10, 0, 3);
    EXPECT_EQ(covered(empty), (CLR{7, 8, 0, 0}));
}

TEST_F(Geometry, ModuleFrameWithoutItsModuleCoversItsBoxAndIsAskedAgain) {
    int32_t f = make_frame(0, 10, 20, 30, 40, RK_UIF);
    // Naming a handler that is not there makes the box a stand-by answer, unlike a frame with no
    // handler at all, whose size is 0.
    edit<UIF>(data_of(f), [](UIF& u) { u.handler = static_cast<int32_t>(vx_fourcc("TEST")); });
    EXPECT_EQ(covered(f), (CLR{10, 20, 30, 40}));
    // The width in the header stays 0, which means that no area is cached, so the next call asks
    // for the module again.
    EXPECT_EQ(frame(f).owidth, 0u);
    // Without a handler the frame covers nothing.
    int32_t e = make_frame(0, 10, 20, 30, 40, RK_UIF);
    EXPECT_EQ(covered(e), (CLR{10, 20, 0, 0}));
}

TEST_F(Geometry, CachedAreaStandsUntilItIsCleared) {
    int32_t f = make_frame(0, 0, 0, 100, 100, RK_LIF);
    int32_t d = data_of(f);
    edit<LIF>(d, [](LIF& l) {
        // The margin is 10 / 2 + 1 = 6, giving 100 + 2 * 6 = 112.
        l.lwidth = 10;
        l.shdir = 4;
    });
    EXPECT_EQ(covered(f), (CLR{-6, -6, 112, 112}));
    // Editing the data record alone does not drop the area cached in the frame header, so the next
    // answer is still the old one.
    edit<LIF>(d, [](LIF& l) { l.lwidth = 100; });
    EXPECT_EQ(covered(f), (CLR{-6, -6, 112, 112}));
    // Zero width and height mark the cache as empty. The area is then worked out from the new line
    // width: margin 100 / 2 + 1 = 51, size 202.
    edit<FRH>(f, [](FRH& r) { r.owidth = r.oheight = 0; });
    EXPECT_EQ(covered(f), (CLR{-51, -51, 202, 202}));
}

TEST_F(Geometry, TextFrameLineRecordsAreCheckedAgainstTheirBlock) {
    struct Case {
        const char* what;
        // Each record begins with its own length in bytes. In {8, 0, 12, 0, 0} the lengths add up
        // to exactly the 20 bytes present, so that row fails only because the records are too
        // short.
        std::vector<uint32_t> words;  // after the 48-byte header
        uint32_t stray;               // bytes after the words
        int32_t status;
    };
    const Case cases[] = {
        {"no lines", {}, 0, 0},
        {"records shorter than a line's header", {8, 0, 12, 0, 0}, 0, -22},
        {"a record of length 0", {0, 0}, 0, -22},
        {"a record longer than the block", {16, 0}, 0, -22},
        {"two bytes where a length belongs", {8, 0}, 2, -22},
    };
    for (const auto& c : cases) {
        int32_t f = make_frame(0, 10, 20, 300, 400, RK_FTX);
        int32_t lds = make(RK_LDS);
        // The line records are found through the text's data record, so the block is linked there
        // and not to the frame.
        link(lds, data_of(f));
        void* p = nullptr;
        const auto n = static_cast<uint32_t>(c.words.size());
        ASSERT_EQ(emm_resz(lds, sizeof(LDS) + 4 * n + c.stray, &p), 0);
        // With no words there is nothing to copy, and data() of an empty vector may be null.
        if (n) {
            ASSERT_EQ(emm_put(lds, sizeof(LDS), 4 * n, c.words.data()), 0);
        }
        // Without lines the text covers its box.
        EXPECT_EQ(covered(f, c.status), (c.status ? CLR{} : CLR{10, 20, 300, 400})) << c.what;
        // A text that cannot be walked leaves its box as the area.
        FRH h = frame(f);
        // Even when the call fails and its outputs stay zero, the header must hold the box.
        EXPECT_EQ((CLR{h.oxpos, h.oypos, h.owidth, h.oheight}), (CLR{10, 20, 300, 400})) << c.what;
    }
}

TEST_F(Geometry, AreasReachingBeyondTheCoordinateRangeAreCutNotWrapped) {
    // Values no document loads, set in memory: the area still holds the box, and an edge beyond
    // the 32-bit range is cut off there instead of wrapping round to the other side.
    constexpr uint32_t kFar = 0x80000000u;
    // An expected width 0: only that the area holds the box and lies near it.
    const AreaCase cases[] = {
        {"raster area with a shadow of 2^31 up and left",
         RK_RAF,
         {-1000, -1000, 500, 500},
         0,
         [](int32_t d) {
             edit<RAF>(d, [](RAF& r) {
                 // The left edge would be -1000 - 2^31 and is cut to INT32_MIN. The right edge
                 // stays at -500, so the width is 2^31 - 500.
                 r.shdir = 0;
                 r.shadx = r.shady = kFar;
             });
         },
         {INT32_MIN, INT32_MIN, kFar - 500, kFar - 500}},
        {"line of width 2^31 with an arrow end",
         RK_LIF,
         {0, 0, 10000, 5000},
         0,
         [](int32_t d) {
             edit<LIF>(d, [](LIF& l) {
                 // The margin passes both ends of the range, so the area starts at INT32_MIN and
                 // has the largest width a uint32_t can hold.
                 l.lwidth = kFar;
                 l.shdir = 4;
                 l.ldef.lend = 2;
             });
         },
         {INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX}},
        {"raster area reaching past the range, turned by 0.61 degrees",
         RK_RAF,
         {INT32_MAX - 1000, 0, 5000, 1000},
         61,
         [](int32_t) {},
         {}},
    };
    for (const auto& c : cases) {
        const int32_t f = c.make();
        const CLR a = covered(f);
        // The turned row has no exact expectation; its area only has to enclose the box and
        // overshoot it by less than 100 units at the left and right.
        if (c.expect.w) {
            EXPECT_EQ(a, c.expect) << c.what;
        } else {
            EXPECT_LE(a.x, c.box.x) << c.what;
            EXPECT_GT(a.x, c.box.x - 100) << c.what;
            // Edges are added up in 64 bits, because x plus width lies beyond INT32_MAX here.
            EXPECT_GT(int64_t{a.x} + a.w, int64_t{c.box.x} + c.box.w) << c.what;
            EXPECT_LT(int64_t{a.x} + a.w, int64_t{c.box.x} + c.box.w + 100) << c.what;
            EXPECT_LT(a.y, 0) << c.what;
            EXPECT_GT(int64_t{a.y} + a.h, 1000) << c.what;
        }
        // With the margin of the selection handles the area stays at the range's ends.
        ORD o = screen();
        CLR h{};
        ASSERT_EQ(mca_frsize(&o, f, &h.x, &h.y, &h.w, &h.h, FRSIZE_BASE | 1), 0);
        // The area with handles must enclose the plain one. A left edge that wrapped below
        // INT32_MIN would come out large and positive and fail here.
        EXPECT_LE(h.x, a.x) << c.what;
        EXPECT_GE(int64_t{h.x} + h.w, int64_t{a.x} + a.w) << c.what;
    }
}

// Inside its own text the area must hold at any angle. A box of 300 by 400 has a diagonal of 500
// and its centre at (150, 200), so the circle's bounds start at (-100, -50).
TEST_F(Geometry, FrameAnchoredInItsOwnTextCoversTheCircleAroundItsBox) {
    int32_t f = make_frame(0, 0, 0, 300, 400, RK_FTX);
    int32_t ftx = data_of(f);
    CLR box{0, 0, 300, 400}, pro{1000, 1000, 600, 800}, out{};
    EXPECT_EQ(mca_subsize(ftx, f, &out, &box, nullptr), 0);
    EXPECT_EQ(out, (CLR{-100, -50, 500, 500}));
    // Another text maps the frame's area onto the place it is set at.
    EXPECT_EQ(mca_subsize(make(RK_FTX), f, &out, &pro, nullptr), 0);
    // The frame's area equals its whole box, so it fills the whole target rectangle.
    EXPECT_EQ(out, pro);
}

TEST_F(Geometry, FrameSizeInPixelsWithHandlesAndTargetOrientation) {
    int32_t f = make_frame(0, 254000, 508000, 2540000, 1270000, RK_BMH);
    struct Case {
        int16_t mode;
        uint32_t flags;
        // Whether the raster descriptor is passed. Without one the size of a pixel is unknown, so
        // mode 1 in base units adds no margin.
        bool pord;
        CLR expect;
    };
    // 254000 units are 83 pixels, and the mirrored x is -(83 + 830) = -913. In base units the
    // handle margins are 8 * 254000 / 83 = 24482 and 30 * 254000 / 83 = 91807.
    const Case cases[] = {
        {3, 0, true, {83, 166, 830, 415}},
        {2, 0, true, {83, 166, 830, 415}},
        {1, 0, true, {75, 136, 846, 475}},  // 8 pixels at the sides, 30 above and below
        {3, ORD_SWAPXY, true, {166, 83, 415, 830}},
        {3, ORD_MIRRORX | ORD_MIRRORY, true, {-913, -581, 830, 415}},
        {FRSIZE_BASE | 1, 0, true, {254000 - 24482, 508000 - 91807, 2540000 + 48964, 1270000 + 183614}},
        {FRSIZE_BASE | 1, 0, false, {254000, 508000, 2540000, 1270000}},
    };
    for (const auto& c : cases) {
        ORD o = screen(c.flags);
        CLR r{};
        EXPECT_EQ(mca_frsize(c.pord ? &o : nullptr, f, &r.x, &r.y, &r.w, &r.h, c.mode), 0) << c.mode;
        EXPECT_EQ(r, c.expect) << "mode " << c.mode << " flags " << c.flags;
    }
    // Pixels need a raster descriptor; the outputs may be left out.
    EXPECT_EQ(mca_frsize(nullptr, f, nullptr, nullptr, nullptr, nullptr, 3), -20);
    ORD o = screen();
    EXPECT_EQ(mca_frsize(&o, f, nullptr, nullptr, nullptr, nullptr, 1), 0);
    // What is no frame covers nothing.
    int32_t y = -1;
    EXPECT_EQ(mca_frsize(&o, make(RK_PLO), nullptr, &y, nullptr, nullptr, 3), 0);
    EXPECT_EQ(y, 0);
}

// ---- pages ----

TEST(PaperFormats, SizesInTheBaseMeasure) {
    const std::tuple<int16_t, uint32_t, uint32_t> table[] = {
        {0, 1480000, 2100000}, {1, 2100000, 2970000}, {2, 2970000, 4200000}, {3, 1760000, 2500000},
        {4, 2159000, 2794000}, {5, 2159000, 3556000}, {6, 2794000, 4138000}, {7, 1397000, 2159000},
    };
    MeasureSlotGuard keep(MEA_BASE);
    // Sets 10000 base units to the millimetre, so the 210 mm width of format 1 comes out as
    // 2100000.
    mca_mset(MEA_BASE, 1, 10000);
    for (auto [format, w, h] : table) {
        uint32_t pw = 0, ph = 0;
        mca_formsize(format, &pw, &ph);
        EXPECT_EQ(pw, w) << format;
        EXPECT_EQ(ph, h) << format;
    }
    // A document in micrometres gets a tenth of the numbers.
    mca_mset(MEA_BASE, 1, 1000);
    uint32_t pw = 0, ph = 0;
    mca_formsize(1, &pw, &ph);
    EXPECT_EQ(pw, 210000u);
    EXPECT_EQ(ph, 297000u);
    // The user size, and formats off the table, leave the values as they were.
    for (int16_t format : {-1, 8, -2}) {
        // Set again for every format, so each one is checked for leaving both values alone.
        pw = 11, ph = 22;
        mca_formsize(format, &pw, &ph);
        EXPECT_EQ(pw, 11u);
        EXPECT_EQ(ph, 22u);
    }
}

class Pages : public DocTest {
protected:
    // A single page and a spread with its master spread, all A4.
    void SetUp() override {
        // This override hides the base fixture's SetUp, whose preparation the objects below are
        // built on, so it has to be called first.
        DocTest::SetUp();
        int32_t fplo = make_layout(1);
        single_master = make_master(-1, make_subpage(), fplo);
        single = make_page(-1, single_master, make_subpage());
        // Both masters share one sub-page, as the two pages share spread_sub. The shared sub-page
        // ties the sides together: from one side pgm_pinfo can reach the other.
        int32_t msub = make_subpage();
        left_master = make_master(0, msub, fplo);
        right_master = make_master(1, msub, fplo);
        spread_sub = make_subpage();
        left = make_page(0, left_master, spread_sub);
        right = make_page(1, right_master, spread_sub);
    }
    int32_t single_master = 0, single = 0, left_master = 0, right_master = 0, spread_sub = 0, left = 0,
            right = 0;
};

// The index picks a side of the spread, 0 left and 1 right, and -1 means the page that was passed.
// An index beyond the page count gives -19.
TEST_F(Pages, PageInfoOfSinglePagesSpreadsAndSubPages) {
    PINFO pi{};
    ASSERT_EQ(pgm_pinfo(single, -1, &pi), 0);
    EXPECT_EQ(pi.hpgh, single);
    EXPECT_EQ(pi.nmp, 1u);
    EXPECT_EQ(pi.mpidx, -1);
    EXPECT_EQ(pi.hmpgr, single_master);
    EXPECT_EQ(pi.dflag, 0);
    EXPECT_EQ(pi.mflag, 0);
    // In a master page, hmpg holds its layout, which is where a normal page gets its layout from.
    EXPECT_EQ(pi.hfplo, page(single_master).hmpg);

    ASSERT_EQ(pgm_pinfo(left, 1, &pi), 0);
    EXPECT_EQ(pi.hpgh, right);
    EXPECT_EQ(pi.nmp, 2u);
    EXPECT_EQ(pi.hmpgr, right_master);
    EXPECT_EQ(pi.dflag, 1);
    EXPECT_EQ(pgm_pinfo(left, 2, &pi), -19);

    // A sub-page belongs to both sides, so the first page is reported and no master or layout is
    // given.
    ASSERT_EQ(pgm_pinfo(spread_sub, -1, &pi), 0);
    EXPECT_EQ(pi.sflag, 1);
    EXPECT_EQ(pi.stype, 2);
    EXPECT_EQ(pi.hpgh, left);
    EXPECT_EQ(pi.mpidx, -1);
    EXPECT_EQ(pi.hmpgr, 0);
    EXPECT_EQ(pi.hfplo, 0);

    // Index 0 leads from the right master to the left one. A master has no master of its own, so
    // hmpgr is 0.
    ASSERT_EQ(pgm_pinfo(right_master, 0, &pi), 0);
    EXPECT_EQ(pi.hpgh, left_master);
    EXPECT_EQ(pi.mflag, 1);
    EXPECT_EQ(pi.hmpgr, 0);
    EXPECT_EQ(pgm_pinfo(single, 1, &pi), -19);
    // There is no current page while no document is open.
    EXPECT_EQ(pgm_pinfo(0, -1, &pi), -21);
}

TEST_F(Pages, PageAndSpreadSizes) {
    struct Case {
        const char* what;
        int32_t* page;
        // psize is the page asked about and ptsize the whole spread. A right side reports an x of
        // one page width, while the spread starts at minus one page width.
        CLR psize, ptsize;
    };
    const int32_t w = kA4W, h = kA4H;
    const Case cases[] = {
        {"single page", &single, {0, 0, kA4W, kA4H}, {0, 0, kA4W, kA4H}},
        {"left side", &left, {0, 0, kA4W, kA4H}, {-w, 0, 2 * kA4W, kA4H}},
        {"right side", &right, {w, 0, kA4W, kA4H}, {-w, 0, 2 * kA4W, kA4H}},
        {"the spread's sub-page", &spread_sub, {-w, 0, 2 * kA4W, kA4H}, {-w, 0, 2 * kA4W, kA4H}},
        {"master of the right side", &right_master, {w, 0, kA4W, kA4H}, {-w, 0, 2 * kA4W, kA4H}},
    };
    (void)h;
    for (const auto& c : cases) {
        CLR ps{}, pt{};
        PINFO pi{};
        // The final 1 asks for base units and so allows a null descriptor; with 0 the sizes are in
        // pixels and a null descriptor gives -20.
        ASSERT_EQ(mca_pgsize(nullptr, *c.page, &ps, &pt, &pi, 1), 0) << c.what;
        EXPECT_EQ(ps, c.psize) << c.what;
        EXPECT_EQ(pt, c.ptsize) << c.what;
    }
    // In pixels at 83 dpi; exchanged axes exchange the sizes.
    ORD o = screen();
    CLR ps{}, pt{};
    ASSERT_EQ(mca_pgsize(&o, right, &ps, &pt, nullptr, 0), 0);
    // 2100000 * 83 / 254000 is 686.2 and 2970000 * 83 / 254000 is 970.5, rounded to 686 and 971.
    EXPECT_EQ(ps, (CLR{686, 0, 686, 971}));
    EXPECT_EQ(pt, (CLR{-686, 0, 1372, 971}));
    o.flags = ORD_SWAPXY;
    ASSERT_EQ(mca_pgsize(&o, single, &ps, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ps, (CLR{0, 0, 971, 686}));
    EXPECT_EQ(mca_pgsize(nullptr, single, &ps, nullptr, nullptr, 0), -20);
}

TEST_F(Pages, LandscapeAndUserSizedLayouts) {
    // Format -1 takes the user size given to the layout. Landscape exchanges width and height for
    // that size too, not just for the table formats.
    const std::tuple<int32_t, bool, uint32_t, uint32_t> table[] = {
        {1, true, kA4H, kA4W}, {-1, false, 1000000, 500000}, {-1, true, 500000, 1000000}};
    for (auto [format, landscape, w, h] : table) {
        int32_t m = make_master(-1, make_subpage(),
                                make_layout(static_cast<int16_t>(format), 1000000, 500000, landscape));
        // The page is given no size itself; it gets one through its master's layout.
        int32_t p = make_page(-1, m, make_subpage());
        CLR ps{};
        ASSERT_EQ(mca_pgsize(nullptr, p, &ps, nullptr, nullptr, 1), 0);
        EXPECT_EQ(ps, (CLR{0, 0, w, h})) << format << landscape;
    }
}

// ---- transforms ----

TEST(Transforms, MatricesOfRotationMirrorSkewAndTarget) {
    struct Case {
        uint16_t angle, mirror;
        int32_t hskew;
        uint32_t ord_flags;
        bool with_ord;
        // 16.16 factors, 65536 being 1, applied as x' = m0 * x + m1 * y and y' = m2 * x + m3 * y.
        // Angles are in hundredths of a degree, and a skew of 50000 gives 0.5. Mirroring comes
        // before turning: 9000 with mirror 2 gives {0, 1, 1, 0}, where the other order would give
        // {0, -1, -1, 0}.
        std::array<int32_t, 4> m;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, {65536, 0, 0, 65536}},
        {9000, 0, 0, 0, false, {0, 65536, -65536, 0}},
        {18000, 0, 0, 0, false, {-65536, 0, 0, -65536}},
        {27000, 0, 0, 0, false, {0, -65536, 65536, 0}},
        {4500, 0, 0, 0, false, {46341, 46341, -46341, 46341}},
        {0, 2, 0, 0, false, {-65536, 0, 0, 65536}},
        {0, 6, 0, 0, false, {-65536, 0, 0, -65536}},
        {9000, 2, 0, 0, false, {0, 65536, 65536, 0}},
        {0, 0, 50000, 0, false, {65536, 32768, 0, 65536}},
        {0, 0, 0, ORD_SWAPXY, true, {0, 65536, 65536, 0}},
        {0, 0, 0, ORD_MIRRORY, true, {65536, 0, 0, -65536}},
        {9000, 0, 0, ORD_SWAPXY, false, {0, 65536, -65536, 0}},
    };
    for (const auto& c : cases) {
        ORD o{};
        o.flags = c.ord_flags;
        int32_t m[4];
        // Without the descriptor its flags must have no effect, which the last row checks by
        // setting ORD_SWAPXY.
        pgo_tmatrix(c.with_ord ? &o : nullptr, c.angle, c.mirror, c.hskew, 0, m);
        EXPECT_EQ((std::array<int32_t, 4>{m[0], m[1], m[2], m[3]}), c.m) << c.angle << " " << c.mirror;
    }
}

TEST(Transforms, OrientationFlags) {
    // Bit 1 means exchanged axes, 2 a mirrored x and 4 a mirrored y. The axes count as exchanged
    // once m1 is at least as large as m0 in magnitude.
    const std::pair<std::array<int32_t, 4>, uint16_t> table[] = {
        {{65536, 0, 0, 65536}, 0},
        {{0, -65536, 65536, 0}, 1 | 2},
        {{0, 65536, -65536, 0}, 1 | 4},
        {{-65536, 0, 0, -65536}, 2 | 4},
        {{46341, 46341, -46341, 46341}, 1 | 4},  // 45 degrees counts as turned
        {{46340, 46340, -46340, 46340}, 1 | 4},
        {{46341, 46339, -46339, 46341}, 0},  // just below it does not
    };
    for (const auto& [m, flags] : table) EXPECT_EQ(mca_mirflags(m.data()), flags) << m[0] << " " << m[1];
}

TEST(Transforms, PointsRoundHalfUpAndGiveTheirBounds) {
    // Half a unit rounds up, for negative results too.
    int32_t half[4] = {32768, 0, 0, 32768};
    // Halved, these are 1.5, -1.5, 0.5 and -0.5, which round up to 2, -1, 1 and 0.
    int32_t co[6] = {3, -3, 1, -1, 0, 0};
    CLR box{};
    mca_tmcalc(co, 3, half, 0, 0, &box);
    EXPECT_EQ((std::vector<int32_t>(co, co + 6)), (std::vector<int32_t>{2, -1, 1, 0, 0, 0}));
    // Bounds include both end points: x runs from 0 to 2, giving width 3, and y from -1 to 0,
    // giving height 2.
    EXPECT_EQ(box, (CLR{0, -1, 3, 2}));
    // A quarter turn about (10, 10).
    int32_t quarter[4] = {0, 65536, -65536, 0};
    int32_t p[2] = {20, 10};
    // The centre is passed negated. (20, 10) becomes (10, 0) relative to it, turns to (0, -10),
    // and moves back to (10, 0).
    mca_tmcalc(p, 1, quarter, -10, -10, nullptr);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 0);
}

TEST(Transforms, SpansAndProportionalMapping) {
    // The input is target extent, source extent, start, length and mirror flag; the mapped start
    // and length replace the first two. Here the scale is 100 / 200, so start 10 and length 20
    // become 5 and 10.
    int32_t span[5] = {100, 200, 10, 20, 0};
    x_bclip(span);
    EXPECT_EQ(span[0], 5);
    EXPECT_EQ(span[1], 10);
    int32_t grow[5] = {300, 100, 10, 20, 1};
    x_bclip(grow);
    EXPECT_EQ(grow[1], 61);                 // trunc(20.5 x 3)
    // The start maps to trunc(10.5 x 3) = 31, and mirroring measures it from the far end: 300 - 31
    // - 61 = 208.
    EXPECT_EQ(grow[0], 300 - 31 - 61);      // mirrored
    int32_t none[5] = {100, 0, 10, 20, 0};  // no source extent: nothing to map
    x_bclip(none);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(none[1], 0);

    struct Case {
        // Source rectangle, the part of it to be shown, and the destination it is scaled into. At
        // half scale, x = 10 becomes 1000 + 5; mirrored it is 1000 + 100 - 5 - 10 = 1085.
        CLR ps, psarea, pd;
        uint16_t mirror;
        CLR expect;
    };
    const Case cases[] = {
        {{0, 0, 200, 100}, {10, 10, 20, 20}, {1000, 2000, 100, 50}, 0, {1005, 2005, 10, 10}},
        {{0, 0, 200, 100}, {10, 10, 20, 20}, {1000, 2000, 100, 50}, 2, {1085, 2005, 10, 10}},
        // Exchanged axes: the upright source fits the wide destination as it is.
        {{0, 0, 100, 200}, {10, 20, 20, 40}, {0, 0, 200, 100}, 1, {20, 10, 40, 20}},
        // Too small to show still shows one pixel; outside the destination shows nothing.
        {{0, 0, 1000, 1000}, {500, 500, 1, 1}, {0, 0, 10, 10}, 0, {5, 5, 1, 1}},
        {{0, 0, 100, 100}, {200, 200, 10, 10}, {0, 0, 100, 100}, 0, {200, 200, 0, 0}},
        // A placement from a damaged picture far outside the coordinate range.
        {{0, 0, 1, 1}, {-100000000, -100000000, 10, 10}, {-3, -3, 100, 100}, 0, {INT32_MIN, INT32_MIN, 0, 0}},
    };
    for (const auto& c : cases) {
        CLR out{};
        // In the last row one source unit spans 100 target units, so -100000000 maps to about
        // -10^10. That is held at INT32_MIN, with an empty size.
        mca_prorec(&c.ps, &c.psarea, &c.pd, &out, c.mirror);
        EXPECT_EQ(out, c.expect) << c.psarea << " mirror " << c.mirror;
    }
}

}  // namespace
