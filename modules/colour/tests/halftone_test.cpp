// Threshold tiles of the halftone module, linked as the module links them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "colourlib.h"
#include "halftone.h"
#include "mstart.h"
#include "output/fills.h"
#include "store/tests/defaults.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"
#include "vxwin/testing.h"

#include "module_stubs.h"

namespace {

FilterDescr screen(double angle, double ruling = 28, uint32_t arciter = 2, uint32_t witer = 1)
{
    FilterDescr d{};
    d.winkel = angle;
    d.xaufl = d.yaufl = 300;
    d.bias = 1;
    d.dichte = ruling;
    d.arciter = arciter;
    d.witer = witer;
    d.pform = FGE_ROUNDED;
    std::strcpy(d.ownname, "Black");
    return d;
}

class Tiles : public vxt::DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
        ASSERT_EQ(dsm_ocreate(RK_OCL, 0, &cache), 0);
        const uint32_t size = FGE_KEYSIZE;
        ASSERT_EQ(emm_put(cache, offsetof(OCL, size), sizeof size, &size), 0);
        fillst = cache;
    }
    void TearDown() override
    {
        fillst = 0;
        xl_exit();
        DefaultsTest::TearDown();
    }
    static int32_t record(const FilterDescr& d)
    {
        int32_t s = 0;
        EXPECT_EQ(xl_newseg(&s, FGE_SCREEN, 1), 0);
        EXPECT_EQ(xl_insbytes(s, sizeof d, 0, &d), 0);
        return s;
    }
    uint32_t entries() const
    {
        OCL o{};
        EXPECT_EQ(emm_get(cache, 0, sizeof o, &o), 0);
        return o.noc;
    }
    // The tile's head and rows as the kernel reads them.
    static std::vector<uint8_t> block(int32_t h)
    {
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> b(size);
        EXPECT_EQ(emm_get(h, 0, size, b.data()), 0);
        return b;
    }
    static ORD device()
    {
        ORD ord{};
        ord.dpix = ord.dpiy = 600000;
        ord.flags = ORD_DEVICE;
        return ord;
    }
    static MXFP_FGEN request(int32_t config, ORD* ord)
    {
        MXFP_FGEN pb{};
        pb.hfxmd = config;
        pb.pord = ord;
        return pb;
    }
    int32_t cache = 0;
};

TEST_F(Tiles, RationalisationRoundsAngleAndRuling)
{
    struct Case {
        const char* what;
        double angle, ruling, dpcm;
        uint32_t arciter, witer;
        double arc, ndots;
        uint32_t side;
    } const cases[] = {
        {"0 degrees, one multiple", 0, 28, 300 / 2.54, 2, 1, 0, 26.55, 4},
        {"whole cell stops at once", 0, 30, 120, 2, 50, 0, 30, 4},
        {"-15", -15, 28, 300 / 2.54, 99, 1, 75, -1, 0},
        {"75", 75, 28, 300 / 2.54, 99, 1, 75, -1, 0},
        {"165", 165, 28, 300 / 2.54, 99, 1, 75, -1, 0},
        {"45 met at once", 45, 28, 300 / 2.54, 2, 1, 45, -1, 0},
        {"90 approached from one side", 90, 28, 300 / 2.54, 2, 1, 71.565, -1, 0},
    };
    double at75 = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(make(c.ruling, c.dpcm, c.dpcm, c.angle, c.arciter, c.witer, 1, nullptr, 0, 0, 0, 1, nullptr), 0);
        EXPECT_NEAR(rasarc, c.arc, c.arc == 75 || c.arc == 45 ? 2 : 0.01);
        if (c.ndots > 0) {
            EXPECT_NEAR(rasndots, c.ndots, 0.01);
        }
        if (c.side) {
            EXPECT_EQ(rasside, c.side);
        }
        // -15, 75 and 165 are one screen.
        if (c.arc == 75) {
            if (at75 < 0)
                at75 = rasarc;
            EXPECT_EQ(rasarc, at75);
        }
    }
}

TEST_F(Tiles, FourByFourTileRanksSixteenThresholds)
{
    const int32_t s = record(screen(0));
    int32_t tile = 0;
    ASSERT_EQ(createFi(s, &tile, cache, 300000, 300000), 0);
    ASSERT_NE(tile, 0);
    const std::vector<uint8_t> b = block(tile);
    ASSERT_EQ(b.size(), 32u + 36 + 4 * 5);
    XMD x;
    std::memcpy(&x, b.data(), sizeof x);
    EXPECT_EQ(x.nhand, 0u);
    FilterHead h;
    std::memcpy(&h, b.data() + 32, sizeof h);
    EXPECT_EQ(h.dataoff, 32u);
    EXPECT_EQ(h.datasize, 1);
    EXPECT_EQ(h.nx, 4u);
    EXPECT_EQ(h.ny, 4u);
    EXPECT_EQ(h.tiles, 1u);
    EXPECT_EQ(h.lsize, 5u);
    std::vector<int> seen;
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(b[68 + y * 5 + 4], 0) << "row " << y;
        for (int x = 0; x < 4; ++x)
            seen.push_back(b[68 + y * 5 + x]);
    }
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(seen[k], 15 * (k + 1));

    // The kernel takes the block as it stands, rows just behind the head.
    std::vector<uint8_t> copy = b;
    RFID f{};
    ASSERT_EQ(tile_from_block(copy.data(), static_cast<uint32_t>(copy.size()), &f), 0);
    EXPECT_EQ(f.pbase, copy.data() + 68);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.lines, 4);
    EXPECT_EQ(f.lsize, 5);
}

TEST_F(Tiles, LargeTilesKeepThresholdsInRangeAndStayUnderTheCap)
{
    // 2540 dpi with every multiple allowed would ask for a side of thousands of pixels.
    const int32_t s = record(screen(15, 28, 2, 98));
    int32_t tile = 0;
    ASSERT_EQ(createFi(s, &tile, cache, 2540000, 2540000), 0);
    ASSERT_NE(tile, 0);
    const std::vector<uint8_t> b = block(tile);
    FilterHead h;
    std::memcpy(&h, b.data() + 32, sizeof h);
    EXPECT_LE(h.nx, FGE_MAXSIDE);
    EXPECT_GT(h.nx, 512u);
    ASSERT_EQ(b.size(), 68u + size_t{h.ny} * h.lsize);
    uint8_t lo = 255, hi = 0;
    for (uint32_t y = 0; y < h.ny; ++y) {
        const uint8_t* row = b.data() + 68 + size_t{y} * h.lsize;
        EXPECT_EQ(row[h.nx], 0);
        lo = std::min(lo, *std::min_element(row, row + h.nx));
        hi = std::max(hi, *std::max_element(row, row + h.nx));
    }
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 255);
}

TEST_F(Tiles, CacheAndTinyTiles)
{
    FilterDescr cyan = screen(15);
    std::strcpy(cyan.ownname, "Cyan");
    FilterDescr spot = cyan;
    std::strcpy(spot.ownname, "Spot Colors");
    int32_t a = 0, b = 0;
    ASSERT_EQ(createFi(record(cyan), &a, cache, 600000, 600000), 0);
    ASSERT_EQ(createFi(record(spot), &b, cache, 600000, 600000), 0);
    EXPECT_NE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(entries(), 1u);

    // Too coarse a device for a tile of 8 pixels: the kernel's own screen is used.
    int32_t none = -1;
    EXPECT_EQ(createFi(record(screen(0)), &none, cache, 60000, 60000), 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(entries(), 1u);

    FilterDescr odd = screen(0);
    odd.pform = 7;
    EXPECT_EQ(createFi(record(odd), &none, cache, 300000, 300000), FGE_BADFORM);
}

TEST_F(Tiles, PlatesTakeTheirScreens)
{
    // Screens told apart by their rounded angles.
    const double angles[5] = {5, 25, 45, 65, 85};
    double rounded[5];
    int32_t config = 0;
    ASSERT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(xl_linkseg(config, record(screen(angles[i]))), 0);
        ASSERT_EQ(make(28, 600 / 2.54, 600 / 2.54, angles[i], 2, 1, 1, nullptr, 0, 0, 0, 1, nullptr), 0);
        rounded[i] = rasarc;
        for (int j = 0; j < i; ++j)
            ASSERT_NE(rounded[i], rounded[j]);
    }

    ORD ord = device();
    MXFP_FGEN pb = request(config, &ord);
    struct Case {
        int32_t mode;
        int32_t expected[6];
    } const cases[] = {
        {3, {1, 2, 3, 0, 1, 4}},
        {0, {1, 3, 2, 0, 1, 4}},
    };
    for (const Case& c : cases) {
        for (int32_t plate = 0; plate < 6; ++plate) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " plate " << plate);
            ord.mode = c.mode;
            ord.docplane = plate;
            ASSERT_EQ(plate_tile(&pb), 0);
            EXPECT_NE(pb.hfilter, 0);
            EXPECT_EQ(rasarc, rounded[c.expected[plate]]);
        }
    }

    // A configuration without screens gives no tile and stays.
    int32_t empty = 0;
    ASSERT_EQ(xl_newseg(&empty, FGE_CONFIG, 1), 0);
    pb.hfxmd = empty;
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_EQ(pb.hfilter, 0);
    GSH g{};
    EXPECT_EQ(emm_get(empty, 0, sizeof g, &g), 0);
}

TEST_F(Tiles, AbortKeysLeaveNoTile)
{
    int32_t config = 0;
    ASSERT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    ASSERT_EQ(xl_linkseg(config, record(screen(15))), 0);
    const int32_t s = record(screen(45));
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    int32_t tile = -1;
    EXPECT_EQ(createFi(s, &tile, cache, 600000, 600000), FGE_ABORT);
    EXPECT_EQ(tile, 0);

    ORD ord = device();
    MXFP_FGEN pb = request(config, &ord);
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_EQ(pb.hfilter, 0);
    EXPECT_EQ(entries(), 0u);
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, FALSE);
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_NE(pb.hfilter, 0);
}

}  // namespace
