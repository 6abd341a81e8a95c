// Raster descriptors: line geometry, size, resolution and mirroring; the standard tone tables, the
// paper value of a raster and the screen colour index of a colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/raster.h"

namespace {

// Lines are filled up to a multiple of 4 bytes and width grows with the fill: 33 one-bit pixels
// become 64 in 8 bytes, 3 two-byte pixels become 4 in 8 bytes. Four-byte pixels need no fill. With
// planes interleaved by lines swidth spans all three, 3 x 100 = 300; with ioff beyond the width it
// spans a single plane.
TEST(RasterDescriptor, LineGeometry)
{
    const struct {
        uint8_t esize, nplanes;
        uint32_t width;
        int32_t ioff;
        uint32_t width_after, swidth;
    } cases[] = {
        {0, 1, 1, 0, 32, 4},
        {0, 1, 33, 0, 64, 8},
        {1, 1, 5, 0, 8, 8},
        {2, 1, 3, 0, 4, 8},
        {3, 1, 3, 0, 3, 12},
        {1, 3, 100, 100, 100, 300},         // planes interleaved by lines
        {1, 3, 100, 0x7FFFFFFE, 100, 100},  // planes one after another
        {1, 3, 100, 0, 100, 300},
        {1, 3, 100, -5, 100, 300},          // the comparison is signed
        {5, 1, 100, 0, 100, 0},             // no such element size
    };
    for (const auto& c : cases) {
        ORD o{};
        o.esize = c.esize;
        o.nplanes = c.nplanes;
        o.width = c.width;
        o.ioff = c.ioff;
        ord_swidth(&o);
        // ord_swidth rewrites width in place, so the message names the case by c.width; o.width no
        // longer holds the input.
        EXPECT_EQ(o.width, c.width_after) << int(c.esize) << " " << c.width << " " << c.ioff;
        EXPECT_EQ(o.swidth, c.swidth) << int(c.esize) << " " << c.width << " " << c.ioff;
    }
}

// When planes follow one another the size is swidth x height x nplanes, 100 x 10 x 3. Interleaved
// lines already hold the three planes in swidth, so 300 x 10 gives the same 3000. A product beyond
// 32 bits is answered with 0xFFFFFFFF; cut to 32 bits, 0x10000 x 0x10000 would read as 0.
TEST(RasterDescriptor, Size)
{
    const struct {
        uint32_t swidth, height;
        uint8_t nplanes;
        int32_t ioff;
        uint32_t size;
    } cases[] = {
        {100, 10, 3, 1000, 3000},        // planes one after another
        {300, 10, 3, 100, 3000},         // interleaved by lines
        {300, 10, 3, 0, 3000},
        {0x10000, 0x10000, 1, 0, 0xFFFFFFFF},      // 4 GiB: no size a block can have
        {0x8000, 0x8000, 5, 0x40000000, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        ORD o{};
        o.swidth = c.swidth;
        o.height = c.height;
        o.nplanes = c.nplanes;
        o.ioff = c.ioff;
        EXPECT_EQ(ord_memsize(&o), c.size) << c.swidth << " " << c.ioff;
    }
    // Lines beyond 32 bits do not wrap to a short stride, and the memory manager refuses the size.
    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    // At 4 bytes a pixel this line takes 0x100000004 bytes, which cut to 32 bits would be a stride
    // of 4. The expected all-ones value keeps it recognisable as too large.
    o.width = 0x40000001;
    o.height = 1;
    ord_swidth(&o);
    EXPECT_EQ(o.swidth, 0xFFFFFFFFu);
    void* scratch = nullptr;
    // The memory manager has to be started before emm_alloc is asked. The scratch block it hands
    // back is not used here, so the test frees it at once.
    ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
    std::free(scratch);
    int32_t h = 0;
    void* a = nullptr;
    EXPECT_EQ(emm_alloc(ord_memsize(&o), 0, &h, &a), EMM_ENOMEM);
}

// Pixels change places but the bytes within a pixel keep their order, so two-byte pixels 1 2 | 3 4
// become 3 4 | 1 2. For 1 bit the bits turn as well: 0x30 becomes 0x0C.
TEST(RasterDescriptor, Mirror)
{
    const struct {
        uint8_t esize;
        uint32_t width;
        std::vector<uint8_t> line, mirrored;
    } cases[] = {
        // 1 bit: bytes and bits reversed over the padded line; the padding moves to the start.
        {0, 20, {0x80, 0x01, 0x30, 0x00}, {0x00, 0x0C, 0x80, 0x01}},
        {1, 3, {1, 2, 3, 0}, {0, 3, 2, 1}},
        {2, 2, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {3, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        ORD o{};
        o.esize = c.esize;
        o.nplanes = 1;
        o.width = c.width;
        o.height = 2;
        ord_swidth(&o);
        // An assertion rather than an expectation: the buffer below is sized from c.line, and a
        // different stride would send ord_mirror past its end.
        ASSERT_EQ(o.swidth, c.line.size());
        std::vector<uint8_t> px(c.line);
        // Two equal lines, so the checks below also show that the second line is mirrored by
        // itself and not exchanged with the first. The vector must not grow after pbase is taken
        // from it.
        px.insert(px.end(), c.line.begin(), c.line.end());
        o.pbase = px.data();
        EXPECT_EQ(ord_mirror(&o), 0);
        EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + o.swidth), c.mirrored) << int(c.esize);
        EXPECT_EQ(std::vector<uint8_t>(px.begin() + o.swidth, px.end()), c.mirrored) << int(c.esize);
    }
    // Planes keep their place: interleaved by lines, and one after another (in a block).
    std::vector<uint8_t> lines{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ORD o{};
    o.esize = 1;
    o.nplanes = 3;
    o.width = 4;
    o.height = 1;
    // ioff equal to the width means interleaved lines, so ord_swidth gives 12 bytes for the three
    // planes, and each group of 4 must be reversed within itself.
    o.ioff = 4;
    ord_swidth(&o);
    o.pbase = lines.data();
    EXPECT_EQ(ord_mirror(&o), 0);
    EXPECT_EQ(lines, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}));
    void* scratch = nullptr;
    ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
    std::free(scratch);
    // The large ioff makes ord_swidth choose the stride of a single plane, 4 bytes. Only then is
    // ioff set to the real distance between planes, also 4; calling ord_swidth with that value
    // would give 12 again.
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    o.ioff = 4;
    void* a = nullptr;
    ASSERT_EQ(emm_alloc(12, 0, &o.bufh, &a), 0);
    // lines was mirrored above, so mirroring it a second time must bring back 1 to 12.
    std::memcpy(a, lines.data(), 12);
    // Write access from emm_alloc has to end here, or ord_mirror could not lock the block itself.
    emm_ewrite(o.bufh);
    // With no direct pointer the pixels are reached through bufh.
    o.pbase = nullptr;
    EXPECT_EQ(ord_mirror(&o), 0);
    std::vector<uint8_t> back(12);
    emm_get(o.bufh, 0, 12, back.data());
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // A buffer that cannot be locked is left alone.
    uint32_t size = 0;
    // Write access is taken and deliberately kept, so that the lock inside ord_mirror fails.
    EXPECT_EQ(emm_write(o.bufh, &a, &size), 0);
    EXPECT_EQ(ord_mirror(&o), EMM_ELOCK);
}

TEST(RasterDescriptor, DevicePart)
{
    ORD o{};
    // Made-up handles: they only have to differ from null, to show that ord_setsys clears what
    // stood there. It then marks the descriptor with ORD_OWNSYS, and ord_delsys takes the mark
    // away again.
    o._sys.hdc = reinterpret_cast<HDC>(intptr_t{1});
    o._sys.hwnd = reinterpret_cast<HWND>(intptr_t{2});
    EXPECT_EQ(ord_setsys(&o), 0);
    EXPECT_EQ(o._sys.hdc, nullptr);
    EXPECT_EQ(o._sys.hwnd, nullptr);
    EXPECT_EQ(o.flags, ORD_OWNSYS);
    EXPECT_EQ(ord_delsys(&o), 0);
    EXPECT_EQ(o.flags, 0u);
}

TEST(RasterManager, ToneTables)
{
    const struct {
        int16_t sesize, desize, rev;
        int32_t nentry;
        uint32_t first, last;  // the first and the last entry
    } cases[] = {
        {0, 1, 0, 2, 0x00, 0xFF},
        {0, 1, 1, 2, 0xFF, 0x00},
        {0, 3, 0, 2, 0, 0xFFFFFF00},
        {0, 3, 1, 2, 0xFFFFFF00, 0},
        {1, 1, 0, 256, 0, 255},
        {1, 1, 1, 256, 255, 0},
        {5, 7, 0, 256, 0, 0xFFFFFF00},  // sizes modulo 4
        {1, 3, 1, 256, 0xFFFFFF00, 0},
    };
    for (const auto& c : cases) {
        // The table must exist before its fields are read, hence the assertion that follows.
        const RTTB* t = ras_tt(c.sesize, c.desize, c.rev, 0);
        ASSERT_NE(t, nullptr) << c.sesize << c.desize;
        EXPECT_EQ(t->nentry, c.nentry);
        EXPECT_EQ(t->sesize, c.sesize & 3);
        // Tables to element size 3 hold 32-bit entries, the others bytes. Sizes count modulo 4, so
        // 7 is read as 3 here too.
        const bool longs = (c.desize & 3) == 3;
        auto at = [&](int i) { return longs ? static_cast<const uint32_t*>(t->pbase)[i] : static_cast<const uint8_t*>(t->pbase)[i]; };
        EXPECT_EQ(at(0), c.first) << c.sesize << c.desize << c.rev;
        EXPECT_EQ(at(c.nentry - 1), c.last) << c.sesize << c.desize << c.rev;
    }
    // A grey level fills the three upper bytes of a long and leaves the lowest 0.
    EXPECT_EQ(static_cast<const uint32_t*>(ras_tt(1, 3, 0, 0)->pbase)[0x12], 0x12121200u);
    // Pairs of sizes without a standard table are answered with null.
    for (auto [s, d] : {std::pair{1, 0}, std::pair{3, 3}, std::pair{3, 1}, std::pair{0, 0}, std::pair{2, 1}})
        EXPECT_EQ(ras_tt(static_cast<int16_t>(s), static_cast<int16_t>(d), 0, 0), nullptr) << s << d;
    // The pointers themselves are compared: both calls must hand out the same straight 8-bit
    // table, not an equal copy.
    EXPECT_EQ(ras_lintt(), ras_tt(1, 1, 0, 0));
}

TEST(RasterManager, PaperValue)
{
    const struct {
        uint8_t esize;
        uint32_t flags;
        int32_t htlt;
        uint32_t paper;
    } cases[] = {
        {0, 0, 0, 0xFFFFFFFF}, {1, 0, 0, 0xFFFFFFFF}, {3, 0, 0, 0xFFFFFF00},
        {3, ORD_INVERTED, 0, 0}, {1, ORD_PALETTE, 7, 0}, {0, ORD_INVERTED, 0, 0},
    };
    for (const auto& c : cases) {
        ORD o{};
        o.esize = c.esize;
        o.flags = c.flags;
        o.htlt = c.htlt;
        // The cast compares the bit pattern, so a paper value of all ones matches whatever the
        // sign of the returned type.
        EXPECT_EQ(static_cast<uint32_t>(ras_back(&o)), c.paper) << int(c.esize) << " " << c.flags;
    }
}

TEST(RasterDescriptor, ResolutionThatFitsAnObject)
{
    // Makes 10000 units a millimetre. The object sizes and expected resolutions below are worked
    // out in this unit, in which a pixel at 254 dpi measures 1000.
    mca_mset(MEA_BASE, 1, 10000);  // 0.1 micrometre
    const struct {
        uint32_t ow, oh, pw, ph;
        uint32_t dpix, dpiy;
    } cases[] = {
        // 254 dpi: a pixel is 0.1 mm. 10 mm wide in 200 pixels: twice the resolution.
        {100000, 100000, 200, 400, 508000, 508000},
        {100000, 100000, 400, 200, 508000, 508000},  // a square object: the height decides
        {0, 0, 200, 200, 2147483647, 2147483647},     // no size counts as one unit: at the limit
        {100000, 50000, 0, 0, 254000 * 5, 254000 * 5},  // the descriptor's own size, 500 x 300
    };
    for (const auto& c : cases) {
        ORD o{};
        o.width = 500;
        o.height = 300;
        o.dpix = o.dpiy = 254000;
        // The smaller of the two factors wins. In the last case 500 pixels of 1000 units over
        // 100000 give 5 and 300 over 50000 give 6, so both resolutions are multiplied by 5.
        ord_adjres(&o, c.ow, c.oh, c.pw, c.ph);
        EXPECT_EQ(o.dpix, c.dpix) << c.ow << " " << c.pw;
        EXPECT_EQ(o.dpiy, c.dpiy) << c.ow << " " << c.pw;
    }
    // Beyond the largest value both keep their ratio.
    ORD o{};
    o.dpix = 254000;
    o.dpiy = 127000;
    ord_adjres(&o, 1, 1, 100000, 100000);
    EXPECT_EQ(o.dpix, 2147483647u);
    // Half of 2147483647 with the fraction dropped, as the resolutions stood 2 to 1.
    EXPECT_EQ(o.dpiy, 1073741823u);
}

// Index 0 is paper and 1 is ink on grey screens, so level 0 moves to 1 and level 1 to 255. The
// grey of (100, 150, 200) is 141, not the plain mean 150: the channels are weighted. On the
// palette screen 51, 102 and 255 are steps 1, 2 and 5 of a six-step cube starting at 16: 16 + 36 +
// 12 + 5 = 69.
TEST(RasterManager, ScreenColourIndex)
{
    // spec defaults to 0, a direct colour; the last case sets it to 1 and expects index 0 whatever
    // the channels hold.
    auto rgb = [](uint8_t r, uint8_t g, uint8_t b, uint8_t spec = 0) { return RDEF{0, spec, r, g, b}; };
    auto ord = [](uint8_t esize, uint32_t flags) {
        ORD o{};
        o.esize = esize;
        o.flags = flags;
        return o;
    };
    const struct {
        const char* what;
        ORD o;
        RDEF c;
        int32_t index;
    } cases[] = {
        {"1 bit, white", ord(0, 0), rgb(255, 255, 255), 0},
        {"1 bit, any other", ord(0, 0), rgb(255, 255, 254), 1},
        {"1 bit with grey levels", ord(0, 0x40), rgb(100, 150, 200), 141},
        {"palette screen", ord(1, 0x60), rgb(51, 102, 255), 16 + 36 + 12 + 5},
        {"8 bit grey, mid", ord(1, 0), rgb(100, 150, 200), 141},
        {"8 bit grey, white is paper", ord(1, 0), rgb(255, 255, 255), 0},
        {"8 bit grey, black is ink", ord(1, 0), rgb(0, 0, 0), 1},
        {"8 bit grey, 1 takes 255", ord(1, 0), rgb(1, 1, 1), 255},
        {"true colour, 3-3-2", ord(3, 0), rgb(0xA0, 0x60, 0xC0), 0xA0 | 0x0C | 0x03},
        {"true colour, white", ord(3, 0), rgb(255, 255, 255), 0},
        {"8 bit with the lower palette bit only", ord(1, 0x40), rgb(255, 0, 0), 0xE0},
        {"not a direct colour", ord(3, 0), rgb(9, 9, 9, 1), 0},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a call that leaves the index unwritten fails the comparison.
        int32_t idx = -1;
        EXPECT_EQ(ras_color(c.c, &c.o, 0, &idx), 0) << c.what;
        EXPECT_EQ(idx, c.index) << c.what;
    }
}

}  // namespace
