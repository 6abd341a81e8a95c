// Threshold tiles of the halftone module, linked as the module links them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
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
#include "resource.h"

#include "module_stubs.h"
#include "output/tests/bitpicture.h"
#include "tintpage.h"
#include "loaded.h"
#include "shots.h"
#include "vxk/document.h"
#include "vxk/pageout.h"
#include <tiffio.h>
#include "vxk/raster.h"
#include "vxk/tree.h"

namespace {

// Builds the record the tests vary from: 300 dpi both ways, bias 1, rounded dots. The defaults of
// 28 lines per cm, arciter 2 and witer 1 are also what the module's own default settings are
// expected to hold, so a change here parts the two.
FilterDescr screen(double angle, double ruling = 28, uint32_t arciter = 2, uint32_t witer = 1)
{
    // Zeroed first because the whole structure is stored byte for byte by record(), including the
    // fields not set below.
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

// A screen with a plane name, addressable for appendfi.
const FilterDescr& screen_with_name(double angle, const char* name)
{
    // One static object serves each call, so the reference shows the latest screen. Two results
    // held at once would both read as the second; the tests pass each one straight to appendfi.
    static FilterDescr d;
    d = screen(angle);
    // Writes at most the field's size and ends the name with a zero, so a longer name is cut
    // rather than running into the next field.
    std::snprintf(d.ownname, sizeof d.ownname, "%s", name);
    return d;
}

// Fixture for calling the tile code directly. SetUp starts the record library with the module's
// identity and makes an empty tile cache that is also published as fillst; TearDown undoes this in
// reverse order. Tests pass the cache to createFi themselves, while plate_tile takes no cache
// argument and depends on fillst.
class Tiles : public vxt::DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
        ASSERT_EQ(dsm_ocreate(RK_OCL, 0, &cache), 0);
        // The cache has to know the length of its keys before the first tile is entered, so the
        // size field is patched into the new block at its own offset.
        const uint32_t size = FGE_KEYSIZE;
        ASSERT_EQ(emm_put(cache, offsetof(OCL, size), sizeof size, &size), 0);
        fillst = cache;
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that no later code finds a handle from this
        // test's store.
        fillst = 0;
        xl_exit();
        DefaultsTest::TearDown();
    }
    // Wraps a description in a screen segment of its own and returns the handle. The body goes in
    // at offset 0 of the segment's data, which readers of the raw block find XL_HEAD bytes in.
    static int32_t record(const FilterDescr& d)
    {
        int32_t s = 0;
        EXPECT_EQ(xl_newseg(&s, FGE_SCREEN, 1), 0);
        EXPECT_EQ(xl_insbytes(s, sizeof d, 0, &d), 0);
        return s;
    }
    // Reads the entry count from the stored cache block rather than from a copy, so it shows what
    // the last createFi or plate_tile left there.
    uint32_t entries() const
    {
        OCL o{};
        EXPECT_EQ(emm_get(cache, 0, sizeof o, &o), 0);
        return o.noc;
    }
    // The tile's head and rows as the kernel reads them.
    static std::vector<uint8_t> block(int32_t h)
    {
        // The size is asked first and the whole block then copied out, so the checks work on a
        // snapshot and no lock on the handle is needed.
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> b(size);
        EXPECT_EQ(emm_get(h, 0, size, b.data()), 0);
        return b;
    }
    static ORD device()
    {
        ORD ord{};
        // Resolutions of a device are in thousandths of a dpi: 600000 is 600 dpi. The descriptions
        // made by screen() hold plain dpi, 300.
        ord.dpix = ord.dpiy = 600000;
        ord.flags = ORD_DEVICE;
        return ord;
    }
    // The request keeps the pointer, not a copy of the device. The caller's ORD must outlive it,
    // and a test may change mode or docplane between two calls without building a new request.
    static MXFP_FGEN request(int32_t config, ORD* ord)
    {
        MXFP_FGEN pb{};
        pb.hfxmd = config;
        pb.pord = ord;
        return pb;
    }
    int32_t cache = 0;
};

// Checks make() through the globals it leaves behind: rasarc for the angle reached, rasndots for
// the ruling and rasside for the tile's side. They hold the last calculation, so each row is
// checked before the next call.
TEST_F(Tiles, RationalisationRoundsAngleAndRuling)
{
    // In the rows, ndots -1 and side 0 mean "not checked". The second row is the exact case: 120
    // dots per cm at 30 lines per cm give a cell of 4 whole pixels, so the first multiple fits
    // though 50 are allowed.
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
    // Negative until the first 75 degree row has run, since the angles reached are not negative.
    double at75 = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(make(c.ruling, c.dpcm, c.dpcm, c.angle, c.arciter, c.witer, 1, nullptr, 0, 0, 0, 1, nullptr), 0);
        // The rational angle may miss 45 or 75 by up to 2 degrees. The other rows are held to
        // 0.01; with two improvements 90 gets no further than 71.565, the angle whose tangent is
        // 3.
        EXPECT_NEAR(rasarc, c.arc, c.arc == 75 || c.arc == 45 ? 2 : 0.01);
        if (c.ndots > 0) {
            EXPECT_NEAR(rasndots, c.ndots, 0.01);
        }
        if (c.side) {
            EXPECT_EQ(rasside, c.side);
        }
        // -15, 75 and 165 are one screen.
        if (c.arc == 75) {
            // A screen repeats after a quarter turn: -15 + 90 = 75 and 165 - 90 = 75. The first
            // row sets the value and the others must match it exactly, not within a tolerance, or
            // equal screens would come out as different tiles.
            if (at75 < 0)
                at75 = rasarc;
            EXPECT_EQ(rasarc, at75);
        }
    }
}

// Walks through the block of the smallest convenient tile, first byte by byte and then through the
// kernel's own reader, so that writer and reader are held to one layout.
TEST_F(Tiles, FourByFourTileRanksSixteenThresholds)
{
    const int32_t s = record(screen(0));
    int32_t tile = 0;
    ASSERT_EQ(createFi(s, &tile, cache, 300000, 300000), 0);
    ASSERT_NE(tile, 0);
    const std::vector<uint8_t> b = block(tile);
    // 88 bytes: a 32 byte head, the 36 byte FilterHead, then four rows of 5 bytes. The rows
    // therefore start at offset 68, the number used below.
    ASSERT_EQ(b.size(), 32u + 36 + 4 * 5);
    XMD x;
    std::memcpy(&x, b.data(), sizeof x);
    EXPECT_EQ(x.nhand, 0u);
    FilterHead h;
    std::memcpy(&h, b.data() + 32, sizeof h);
    // The offset stored in the head has the same value as the length of the XMD before it.
    EXPECT_EQ(h.dataoff, 32u);
    EXPECT_EQ(h.datasize, 1);
    EXPECT_EQ(h.nx, 4u);
    EXPECT_EQ(h.ny, 4u);
    EXPECT_EQ(h.tiles, 1u);
    EXPECT_EQ(h.lsize, 5u);
    // Where each rank lies depends on the dot shape, so the thresholds are collected and compared
    // sorted, without fixing their places.
    std::vector<int> seen;
    for (int y = 0; y < 4; ++y) {
        // The fifth byte of each row is a closing zero and no threshold, which is why lsize is one
        // more than nx.
        EXPECT_EQ(b[68 + y * 5 + 4], 0) << "row " << y;
        for (int x = 0; x < 4; ++x)
            seen.push_back(b[68 + y * 5 + x]);
    }
    std::sort(seen.begin(), seen.end());
    // Sixteen pixels share the range in equal steps: the lowest is 15 * 1 = 15, the highest 15 *
    // 16 = 240. A doubled or missing rank would shift the sorted list and fail here.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(seen[k], 15 * (k + 1));

    // The kernel takes the block as it stands, rows just behind the head.
    std::vector<uint8_t> copy = b;
    // The RFID points into the block it was read from, as pbase shows, so copy has to stay alive
    // and unmoved while f is used.
    RFID f{};
    ASSERT_EQ(tile_from_block(copy.data(), static_cast<uint32_t>(copy.size()), &f), 0);
    EXPECT_EQ(f.pbase, copy.data() + 68);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.lines, 4);
    EXPECT_EQ(f.lsize, 5);
}

// With more pixels than threshold values, many pixels must share one. The test holds the values to
// 1..255 and the side to FGE_MAXSIDE.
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
    // Guards the test itself: a small tile would keep under the cap without the limit ever being
    // reached for.
    EXPECT_GT(h.nx, 512u);
    ASSERT_EQ(b.size(), 68u + size_t{h.ny} * h.lsize);
    uint8_t lo = 255, hi = 0;
    for (uint32_t y = 0; y < h.ny; ++y) {
        const uint8_t* row = b.data() + 68 + size_t{y} * h.lsize;
        // The closing zero again; it is left out of the minimum below, which would otherwise be 0.
        EXPECT_EQ(row[h.nx], 0);
        lo = std::min(lo, *std::min_element(row, row + h.nx));
        hi = std::max(hi, *std::max_element(row, row + h.nx));
    }
    // Both ends must be reached, not merely respected. A threshold of 0 would be the same as the
    // byte that closes a row.
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 255);
}

// Covers the answers of createFi other than a fresh tile: one from the cache, none at all, and an
// error. "No tile" is a return of 0 with handle 0, so a caller has to look at the handle as well
// as the result.
TEST_F(Tiles, CacheAndTinyTiles)
{
    // Cyan and spot differ in the name alone. The name is no part of what makes a tile different,
    // so both must get one handle and one cache entry.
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
    // At 60 dpi there are about 23.6 dots per cm, less than one pixel for each of 28 lines. The
    // handle starts at -1 to show that createFi really writes the 0, and the count shows that no
    // empty entry is cached.
    EXPECT_EQ(createFi(record(screen(0)), &none, cache, 60000, 60000), 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(entries(), 1u);

    // An unknown dot form is an error, unlike a tile that is too small: the caller gets
    // FGE_BADFORM.
    FilterDescr odd = screen(0);
    odd.pform = 7;
    EXPECT_EQ(createFi(record(odd), &none, cache, 300000, 300000), FGE_BADFORM);

    // Stored angles far beyond a turn still come round into 0..90 (and end); others give no tile.
    int32_t far = 0;
    ASSERT_EQ(createFi(record(screen(1.8e284)), &far, cache, 600000, 600000), 0);
    EXPECT_NE(far, 0);
    EXPECT_GE(rasarc, 0);
    EXPECT_LE(rasarc, 90);
    // Neither a NaN nor an infinity can be brought into a quarter turn. They end as "no tile", not
    // as an error.
    for (double bad : {std::nan(""), -HUGE_VAL}) {
        EXPECT_EQ(createFi(record(screen(bad)), &none, cache, 600000, 600000), 0);
        EXPECT_EQ(none, 0);
    }
}

// Checks which screen of a configuration each plate gets. The handle does not tell that, so the
// five screens are given angles far apart and the angle left in rasarc is used as the mark.
TEST_F(Tiles, PlatesTakeTheirScreens)
{
    // Screens told apart by their rounded angles.
    const double angles[5] = {5, 25, 45, 65, 85};
    // What make() reaches for each angle at 600 dpi, with the same efforts as screen(). The
    // comparison below is exact, so these arguments have to stay the same as those plate_tile
    // arrives at.
    double rounded[5];
    int32_t config = 0;
    ASSERT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(xl_linkseg(config, record(screen(angles[i]))), 0);
        ASSERT_EQ(make(28, 600 / 2.54, 600 / 2.54, angles[i], 2, 1, 1, nullptr, 0, 0, 0, 1, nullptr), 0);
        rounded[i] = rasarc;
        // Two angles that rounded to one value would let a wrong screen pass unnoticed, so this is
        // ruled out before the plates are tried.
        for (int j = 0; j < i; ++j)
            ASSERT_NE(rounded[i], rounded[j]);
    }

    ORD ord = device();
    MXFP_FGEN pb = request(config, &ord);
    // Mode 5 asks the plane list: four process planes, then two spot planes.
    for (int i = 0; i < 2; ++i)
        vxt::link(vxt::make(RK_CDS), mm()->hplnlst);
    // Each number is the position of a screen in the configuration. In mode 0, plates 1 and 2 take
    // screens 3 and 2, in mode 3 the other way round. Mode 5 sends plate 4 to screen 4, where the
    // other two modes give it screen 1.
    struct Case {
        int32_t mode;
        int32_t expected[6];
    } const cases[] = {
        {3, {1, 2, 3, 0, 1, 4}},
        {0, {1, 3, 2, 0, 1, 4}},
        {5, {1, 2, 3, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        for (int32_t plate = 0; plate < 6; ++plate) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " plate " << plate);
            // Reaches plate_tile through pb.pord, which points at this ORD.
            ord.mode = c.mode;
            ord.docplane = plate;
            ASSERT_EQ(plate_tile(&pb), 0);
            EXPECT_NE(pb.hfilter, 0);
            // rasarc must be set for a screen asked for earlier too: in mode 3, plate 4 takes
            // screen 1 again after plate 3 has used screen 0.
            EXPECT_EQ(rasarc, rounded[c.expected[plate]]);
        }
    }

    // A configuration without screens gives no tile and stays.
    int32_t empty = 0;
    ASSERT_EQ(xl_newseg(&empty, FGE_CONFIG, 1), 0);
    pb.hfxmd = empty;
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_EQ(pb.hfilter, 0);
    // Reading the head succeeds while the handle is still valid, which shows that plate_tile did
    // not delete the configuration.
    GSH g{};
    EXPECT_EQ(emm_get(empty, 0, sizeof g, &g), 0);
}

// Left shift, control and alt held together stop the calculation. createFi reports FGE_ABORT,
// while plate_tile turns the same stop into "no tile" with result 0, and neither leaves a
// half-made entry in the cache.
TEST_F(Tiles, AbortKeysLeaveNoTile)
{
    int32_t config = 0;
    ASSERT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    ASSERT_EQ(xl_linkseg(config, record(screen(15))), 0);
    const int32_t s = record(screen(45));
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    // Starts at a value that is no answer, so that the 0 below proves the handle is cleared on an
    // abort.
    int32_t tile = -1;
    EXPECT_EQ(createFi(s, &tile, cache, 600000, 600000), FGE_ABORT);
    EXPECT_EQ(tile, 0);

    ORD ord = device();
    MXFP_FGEN pb = request(config, &ord);
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_EQ(pb.hfilter, 0);
    EXPECT_EQ(entries(), 0u);
    // Once the keys are up, the same request must succeed: an abort is not remembered, neither in
    // the request nor in the cache.
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, FALSE);
    EXPECT_EQ(plate_tile(&pb), 0);
    EXPECT_NE(pb.hfilter, 0);
}

// ---- configurations ----

std::string name_of(int32_t screen)
{
    // The body is read from behind the segment's head, XL_HEAD bytes in. strnlen bounds the name
    // by its field, so a name that fills it without a closing zero is still read correctly.
    FilterDescr d{};
    EXPECT_EQ(emm_get(screen, XL_HEAD, sizeof d, &d), 0);
    return std::string(d.ownname, strnlen(d.ownname, sizeof d.ownname));
}

// Counts from 0, while appendfi counts from 1 and takes 0 as "append". The screen at index 1 here
// is number 2 there.
int32_t screen_at(int32_t config, uint32_t i)
{
    int32_t h = 0;
    EXPECT_EQ(dsm_lstsub(config, i, &h), 0);
    return h;
}

// The last argument of appendfi decides what happens: 0 appends under the given name, 1 to the
// count replaces that screen, and a higher number appends under a name made from the number.
TEST_F(Tiles, AppendOrReplaceAScreen)
{
    int32_t config = 0;
    ASSERT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    char name[FGE_NAMELEN] = "Mine";
    // Inserted at offset 0 while no screen is linked. Each link later puts a 4 byte handle in
    // front, so the name moves back and its offset depends on the count.
    ASSERT_EQ(xl_insbytes(config, sizeof name, 0, name), 0);
    int32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(appendfi(&first, &screen_with_name(15, "Cyan"), config, 0), 0);
    ASSERT_EQ(appendfi(&second, &screen_with_name(75, "Magenta"), config, 0), 0);
    EXPECT_EQ(screen_at(config, 0), first);
    EXPECT_EQ(screen_at(config, 1), second);
    EXPECT_EQ(name_of(second), "Magenta") << "index 0 keeps the name";

    // Beyond the count: appended under a made-up name.
    ASSERT_EQ(appendfi(&third, &screen_with_name(0, "Yellow"), config, 7), 0);
    EXPECT_EQ(screen_at(config, 2), third);
    EXPECT_EQ(name_of(third), "New7");

    // 1..count: the screen keeps its place and handle and takes the new contents.
    int32_t replaced = 0;
    // Number 2 is the second screen, index 1. The handle must stay the same because the
    // configuration's list and the caller's variable both refer to it.
    ASSERT_EQ(appendfi(&replaced, &screen_with_name(33, "Black"), config, 2), 0);
    EXPECT_EQ(replaced, second);
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(config, &n), 0);
    EXPECT_EQ(n, 3u);
    FilterDescr d{};
    ASSERT_EQ(emm_get(second, XL_HEAD, sizeof d, &d), 0);
    EXPECT_EQ(d.winkel, 33);
    EXPECT_EQ(name_of(second), "Black");
    // The name behind the handles is untouched.
    char back[FGE_NAMELEN] = {};
    // Three handles of 4 bytes lie between the head and the name.
    ASSERT_EQ(emm_get(config, sizeof(XMD) + 4 * 3, sizeof back, back), 0);
    EXPECT_STREQ(back, "Mine");
}

// An 80-bit real, big-endian, as the older version wrote it.
void put_x80(uint8_t* p, long double v)
{
    // frexpl gives a fraction m from 0.5 up to 1 with v = m * 2^e. The format wants its leading
    // one written out, so the fraction is scaled by 2^64 and the exponent lowered by one. For 1.0,
    // m is 0.5 and e is 1: exponent 0x3FFF, mantissa 0x8000000000000000.
    int e = 0;
    const long double m = frexpl(std::fabs(v), &e);
    // Zero is written as ten zero bytes. The formula would give it an exponent of 16382, since
    // frexpl returns e = 0 for it.
    const uint16_t se = v == 0 ? 0 : uint16_t((v < 0 ? 0x8000 : 0) | (e - 1 + 16383));
    const uint64_t mant = v == 0 ? 0 : uint64_t(ldexpl(m, 64));
    p[0] = uint8_t(se >> 8);
    p[1] = uint8_t(se);
    for (int i = 0; i < 8; ++i)
        p[2 + i] = uint8_t(mant >> (56 - 8 * i));
}

void put_be32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// A screen body of the older version: five reals, seven fields and the name.
std::vector<uint8_t> old_body(const long double (&reals)[5], const uint32_t (&fields)[7], const char* name)
{
    // Offsets follow from the sizes: five reals of 10 bytes fill 0 to 49, seven fields of 4 bytes
    // fill 50 to 77, and the name takes 40 bytes from 78. FGE_OLDSIZE has to cover all 118.
    std::vector<uint8_t> b(FGE_OLDSIZE);
    for (int i = 0; i < 5; ++i)
        put_x80(b.data() + 10 * i, reals[i]);
    for (int i = 0; i < 7; ++i)
        put_be32(b.data() + 50 + 4 * i, fields[i]);
    std::strncpy(reinterpret_cast<char*>(b.data()) + 78, name, 40);
    return b;
}

// Makes a configuration called "Old" with the given bodies linked in order. The record library
// must be running: the Tiles fixture sees to that, while the Module test puts xl_init and xl_exit
// around the call. Bodies are stored as given, whatever their size, so unfit ones can be passed
// too.
int32_t old_config(const std::vector<std::vector<uint8_t>>& bodies)
{
    int32_t config = 0;
    EXPECT_EQ(xl_newseg(&config, FGE_CONFIG, 1), 0);
    char name[FGE_NAMELEN] = "Old";
    EXPECT_EQ(xl_insbytes(config, sizeof name, 0, name), 0);
    for (const auto& b : bodies) {
        int32_t s = 0;
        EXPECT_EQ(xl_newseg(&s, FGE_SCREEN, 1), 0);
        EXPECT_EQ(xl_insbytes(s, uint32_t(b.size()), 0, b.data()), 0);
        EXPECT_EQ(xl_linkseg(config, s), 0);
    }
    return config;
}

TEST_F(Tiles, OlderConfigurationsAreConvertedOnce)
{
    // Six screens (the old code stopped at five); reals that a 48-bit mantissa cannot hold exactly.
    const long double reals[5] = {37.123456789012345L, 1270.0L, 2540.0L, -0.333333333333333L, 0.0L};
    std::vector<std::vector<uint8_t>> bodies;
    // The first field, 2 + i, differs from screen to screen, so the check below also proves that
    // their order is kept. The last field is negative when read as signed: 0xFFFFFFF0 must come
    // out as -16.
    for (uint32_t i = 0; i < 6; ++i)
        bodies.push_back(old_body(reals, {2 + i, 1, 3, 4, 5, 6, 0xFFFFFFF0u}, "Old plate"));
    const int32_t config = old_config(bodies);
    ASSERT_EQ(platform_adjust(config), 0);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const int32_t s = screen_at(config, i);
        uint32_t size = 0;
        ASSERT_EQ(emm_size(s, &size), 0);
        // The size is the proof of the conversion: the body now has the length of a FilterDescr
        // instead of FGE_OLDSIZE.
        ASSERT_EQ(size, XL_HEAD + sizeof(FilterDescr));
        FilterDescr d{};
        ASSERT_EQ(emm_get(s, XL_HEAD, sizeof d, &d), 0);
        const double got[5] = {d.winkel, d.xaufl, d.yaufl, d.bias, d.dichte};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(got[k], double(reals[k]), std::fabs(double(reals[k])) * 0x1p-47) << k;
        EXPECT_TRUE(std::signbit(d.bias));
        EXPECT_EQ(d.dichte, 0.0);
        // A zero has to come back as plus zero; comparing with 0.0 would accept a minus zero as
        // well.
        EXPECT_FALSE(std::signbit(d.dichte));
        EXPECT_EQ(d.arciter, 2 + i);
        EXPECT_EQ(d.witer, 1u);
        EXPECT_EQ(d.pform, 3u);
        EXPECT_EQ(d.data, -16);
        EXPECT_EQ(name_of(s), "Old plate");
    }
    // Marked as converted: a second pass leaves the screens alone.
    GSH g{};
    ASSERT_EQ(emm_get(config, 0, sizeof g, &g), 0);
    // The flag on the configuration is what stops a second conversion, which would read bodies of
    // the new layout as old ones.
    EXPECT_TRUE(g.sstat & FGE_CURRENT);
    FilterDescr before{};
    ASSERT_EQ(emm_get(screen_at(config, 0), XL_HEAD, sizeof before, &before), 0);
    ASSERT_EQ(platform_adjust(config), 0);
    FilterDescr after{};
    ASSERT_EQ(emm_get(screen_at(config, 0), XL_HEAD, sizeof after, &after), 0);
    // Compared as raw bytes, so that a change in a field not named in this test shows as well.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Two kinds of failure with different reach: a body of the wrong size is passed over and the call
// succeeds, while a number that cannot be held fails the call for the whole configuration.
TEST_F(Tiles, OlderConfigurationsThatCannotBeConverted)
{
    // A body of another size is left as it is; the others are converted.
    const long double reals[5] = {45, 300, 300, 1, 28};
    const std::vector<uint8_t> odd(100, 0xAB);
    const int32_t config = old_config({old_body(reals, {2, 1, 1, 0, 0, 0, 0}, "Black"), odd});
    ASSERT_EQ(platform_adjust(config), 0);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(screen_at(config, 1), &size), 0);
    EXPECT_EQ(size, XL_HEAD + 100);
    FilterDescr d{};
    ASSERT_EQ(emm_get(screen_at(config, 0), XL_HEAD, sizeof d, &d), 0);
    EXPECT_EQ(d.winkel, 45);

    // A real beyond a double's range (or infinite) refuses the whole configuration, untouched.
    for (long double bad : {1e4000L, -1e-4000L, std::numeric_limits<long double>::infinity()}) {
        SCOPED_TRACE(double(bad));
        const long double with_bad[5] = {45, 300, bad, 1, 28};
        const int32_t refused = old_config({old_body(reals, {2, 1, 1, 0, 0, 0, 0}, "Black"),
                                            old_body(with_bad, {2, 1, 1, 0, 0, 0, 0}, "Cyan")});
        EXPECT_LT(platform_adjust(refused), 0);
        // The first screen could be converted by itself. That it still has the old size shows that
        // one bad screen leaves the good ones before it unchanged too.
        ASSERT_EQ(emm_size(screen_at(refused, 0), &size), 0);
        EXPECT_EQ(size, XL_HEAD + FGE_OLDSIZE);
        GSH g{};
        ASSERT_EQ(emm_get(refused, 0, sizeof g, &g), 0);
        // Without the mark the configuration still counts as old, in keeping with its bodies.
        EXPECT_FALSE(g.sstat & FGE_CURRENT);
    }
}

// ---- the module as the kernel loads it ----

struct Seen {
    std::vector<double> angles;
    std::vector<std::string> names;
    std::string name;
};

// Reads everything through the stored blocks, so it works alike for the program's default, a
// document's copy and settings loaded from a file.
Seen seen(int32_t config)
{
    Seen v;
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(config, &n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t s = screen_at(config, i);
        FilterDescr d{};
        EXPECT_EQ(emm_get(s, XL_HEAD, sizeof d, &d), 0);
        v.angles.push_back(d.winkel);
        v.names.push_back(name_of(s));
    }
    // One byte longer than the field and zeroed, so the text ends even if the name fills all of
    // FGE_NAMELEN. Its place depends on n, as the handles come before it.
    char name[FGE_NAMELEN + 1] = {};
    EXPECT_EQ(emm_get(config, sizeof(XMD) + 4 * n, FGE_NAMELEN, name), 0);
    v.name = name;
    return v;
}

FilterDescr body(int32_t config, uint32_t i)
{
    FilterDescr d{};
    EXPECT_EQ(emm_get(screen_at(config, i), XL_HEAD, sizeof d, &d), 0);
    return d;
}

// Fixture for the loaded module, driven through the kernel and its dialogs. A test calls load()
// and then open(), since a new document gets its copy of the default settings from the loaded
// module; run() then plays a script of dialog steps. Alerts are answered by the hook and recorded,
// so they take no step of the script.
class Module : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        // Also clears bit 2, the choice of lpi, so each test starts with rulings in lpcm unless it
        // sets the bit itself.
        set_mmpb()->rge_flg = 1;
        texts.clear();
        // The hook captures nothing, so what it writes to has to be static. It records number and
        // text of each alert and returns answer at once: 1 stands for yes, 2 for no in the tests'
        // questions.
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) {
            alerts.push_back(v.n);
            texts.push_back(v.text);
            return answer;
        });
    }
    // Loads the module from dir (its folder is where it looks for "VELMORA.VRI").
    int32_t load(const std::string& dir = VX_MODULE_DIR) { return id = LoadedModules::load("halftone.vxm", "xFGE", dir); }
    // Ends all modules and starts them anew, from another folder if wanted. The handles taken by
    // open() are not fetched again.
    void restart(const std::string& dir = VX_MODULE_DIR)
    {
        xmd_exit();
        ASSERT_EQ(xmd_init(), 0);
        load(dir);
    }
    // Finds the module's settings linked to an owner, which may be a frame or the list of a page
    // or document. idx -1 starts the search from the beginning, and a negative result is turned
    // into 0, so callers can test the handle alone.
    static int32_t own_settings(int32_t owner)
    {
        XSD x{};
        int32_t idx = -1;
        return fre_xmd(owner, FGE_CONFIG, FGE_ID, &idx, &x) >= 0 ? x.hxmd : 0;
    }
    static int32_t list_of(int32_t h, uint32_t offset)
    {
        int32_t l = 0;
        EXPECT_EQ(emm_get(h, offset, 4, &l), 0);
        return l;
    }
    // Fills the four handles the tests share. dlist and plist are the lists that settings of the
    // document and the page hang on, so these are passed to own_settings and not doc or page
    // themselves.
    void open()
    {
        doc = open_doc();
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
        dlist = list_of(doc, offsetof(DOC, dxmdlst));
        plist = page_list(page);
    }

    // Runs the module's dialogs; each dialog that opens gets the next step of the script, the
    // rest are cancelled.
    void run(std::vector<std::function<void(HWND)>> script)
    {
        // The function names the button that cancels a dialog beyond the script: 33 in the
        // settings editor, 10 elsewhere. The main dialog also ends with 10 when all goes well,
        // hence the expected result.
        EXPECT_EQ(run_dialogs(id, script, [](const std::string& c) { return c == "Raster Settings" ? 33 : 10; }), 10);
    }
    // The main dialog: remembered and its buttons pressed.
    std::function<void(HWND)> main(std::initializer_list<int> ids)
    {
        // Copied into a vector because the step runs long after the braces of the call are gone;
        // the storage behind an initializer_list does not last that long.
        std::vector<int> v(ids);
        return [this, v](HWND d) {
            // Kept for the steps that follow: the editor opens on top of this dialog, and its step
            // has to press buttons here once it has closed.
            outer = d;
            for (int b : v)
                vxwin_dialog_press(d, b);
        };
    }
    // The settings editor: fields typed, f run, then OK (34) and the main dialog's buttons.
    std::function<void(HWND)> edit(std::vector<std::pair<int, const char*>> fields, std::function<void(HWND)> f,
                                   std::initializer_list<int> then, int end = 34)
    {
        // The order of a step matters: fields first, then f, which may still overwrite them, then
        // the closing button and last the main dialog's. Pass 33 as end to leave the editor by
        // Cancel.
        std::vector<int> after(then);
        return [this, fields, f, after, end](HWND d) {
            for (const auto& [fid, text] : fields)
                SetDlgItemTextA(d, fid, text);
            if (f)
                f(d);
            vxwin_dialog_press(d, end);
            for (int b : after)
                vxwin_dialog_press(outer, b);
        };
    }
    static void command(HWND d, int id, int code = BN_CLICKED)
    {
        // Sends what the control itself would send on a click or another notice. SendMessage
        // returns once the dialog has dealt with it, so the next line can read the result.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(d, id)));
    }
    static void scroll(HWND d, int bar, int code, int times)
    {
        // One message for each step, as if the arrow were clicked that often, so that the limits
        // at both ends are met by stepping.
        for (int i = 0; i < times; ++i)
            SendMessageA(d, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(d, bar)));
    }
    static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }

    static inline std::vector<std::string> texts;  // the alerts' messages
    int32_t id = 0, doc = 0, page = 0, dlist = 0, plist = 0;
    HWND outer = nullptr;
};

// Follows the default settings through their life: built in when no file exists, copied into new
// documents, unlinked when the module ends, and replaced by a settings file found beside the
// module.
TEST_F(Module, DefaultSettingsAndTheSettingsFile)
{
    // A settings file in the module's folder would take the place of the built-in values and make
    // the checks below meaningless.
    ASSERT_FALSE(std::filesystem::exists(std::string(VX_MODULE_DIR) + "/VELMORA.VRI"));
    load();
    // Looks the handle up anew each time, as a restart of the module makes a new default.
    auto program_default = [] {
        int32_t seg = 0;
        EXPECT_EQ(dsm_lstsub(set_mmpb()->dxmdlst, 0, &seg), 0);
        return seg;
    };
    const int32_t def = program_default();
    const Seen v = seen(def);
    EXPECT_EQ(v.name, "Default Settings");
    EXPECT_EQ(v.angles, (std::vector<double>{45, 15, 0, 75, 45}));
    EXPECT_EQ(v.names, (std::vector<std::string>{"Black", "Cyan", "Yellow", "Magenta", "Spot Colors"}));
    const FilterDescr d = body(def, 2);
    EXPECT_EQ(d.dichte, 28);
    EXPECT_EQ(d.xaufl, 300);
    EXPECT_EQ(d.yaufl, 300);
    EXPECT_EQ(d.bias, 1);
    EXPECT_EQ(d.pform, FGE_ROUNDED);
    EXPECT_EQ(d.arciter, 2u);
    EXPECT_EQ(d.witer, 1u);
    XMD x{};
    ASSERT_EQ(emm_get(def, 0, sizeof x, &x), 0);
    EXPECT_EQ(x.vnum, FGE_VERSION);
    EXPECT_EQ(x.xid, FGE_XID);
    EXPECT_TRUE(x.hd.sstat & FGE_CURRENT);
    // New documents carry a copy.
    open();
    EXPECT_EQ(seen(own_settings(dlist)).angles, v.angles);

    // Unlinked at exit.
    xmd_exit();
    // Starts at 9 so that a count of 0 must have been written by the call.
    uint32_t n = 9;
    ASSERT_EQ(dsm_lstnum(set_mmpb()->dxmdlst, &n), 0);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(xmd_init(), 0);

    // A settings file beside the module wins, converted from the older layout once it is read.
    const std::filesystem::path mods = folder_ / "mods";
    std::filesystem::create_directories(mods);
    // The module is copied because it searches its own folder; the build folder stays free of a
    // settings file for the other tests.
    std::filesystem::copy_file(std::string(VX_MODULE_DIR) + "/halftone.vxm", mods / "halftone.vxm");
    const long double reals[5] = {22.5L, 2400, 2400, 1, 60};
    std::vector<std::vector<uint8_t>> bodies;
    // Six screens where the built-in default has five, and all at 22.5 degrees, so the two cannot
    // be mistaken for each other.
    for (int i = 0; i < 6; ++i)
        bodies.push_back(old_body(reals, {2, 1, 1, 0, 0, 0, 0}, "Plate"));
    xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
    const int32_t file = old_config(bodies);
    xl_exit();
    ASSERT_EQ(dsm_xsave((mods / "VELMORA.VRI").c_str(), uint32_t(FGE_ID), file), 0);
    // Deleted from the store once saved, so what is checked below can have come from the file
    // alone.
    dsm_odelete(file);
    load(mods.string());
    const int32_t loaded = program_default();
    const Seen f = seen(loaded);
    EXPECT_EQ(f.name, "Old");
    EXPECT_EQ(f.angles, std::vector<double>(6, 22.5));
    EXPECT_EQ(body(loaded, 5).dichte, 60);
}

// Checks where settings are looked for: the frame first, then the page, then the document. They
// are added from the far end, and each nearer place must hide those behind it.
TEST_F(Module, SettingsOfFramePageAndDocument)
{
    load();
    open();
    // The document's copy of the default goes; each place gets settings told apart by name.
    int32_t own = own_settings(dlist);
    ASSERT_EQ(dsm_unlink(own, dlist), 18);
    dsm_odelete(own);
    auto settings = [](const char* name) {
        xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
        int32_t c = 0;
        EXPECT_EQ(xl_newseg(&c, FGE_CONFIG, 1), 0);
        char n[FGE_NAMELEN] = {};
        std::snprintf(n, sizeof n, "%s", name);
        EXPECT_EQ(xl_insbytes(c, sizeof n, 0, n), 0);
        xl_exit();
        return c;
    };
    const int32_t frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    const int32_t bare = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    // Service 0 is asked twice, as for a page and then a frame on it. Without a frame the answer
    // comes in hdxmd, with one in hfxmd; the same request goes on to the second call, so the
    // page's result is already in it.
    auto found = [&](int32_t hfrh) {
        MXFP_FGEN f{};
        f.hdoc = doc;
        f.hmpgh = page;
        EXPECT_EQ(xmd_xfunc(id, 0, &f), 0);
        if (!hfrh)
            return f.hdxmd ? seen(f.hdxmd).name : std::string("none");
        f.hfrh = hfrh;
        EXPECT_EQ(xmd_xfunc(id, 0, &f), 0);
        return f.hfxmd ? seen(f.hfxmd).name : std::string("none");
    };
    // The program's default is still loaded at this point, yet it is not used: a document without
    // settings gets none.
    EXPECT_EQ(found(0), "none");
    EXPECT_EQ(found(bare), "none");
    vxt::link(settings("document"), dlist);
    EXPECT_EQ(found(0), "document");
    vxt::link(settings("page"), plist);
    EXPECT_EQ(found(0), "page");
    // The frame without settings of its own inherits the page's, which now hide the document's.
    EXPECT_EQ(found(bare), "page");
    vxt::link(settings("frame"), frame);
    EXPECT_EQ(found(frame), "frame");

    // Unknown services answer 0.
    MXFP_FGEN f{};
    EXPECT_EQ(xmd_xfunc(id, 7, &f), 0);
}

// ---- the dialogs ----

TEST_F(Module, NothingWithoutADocument)
{
    load();
    // Fails the test if a dialog opens at all; the alert alone must be the answer.
    on_dialog = [](HWND) { ADD_FAILURE() << "no dialog without a document"; };
    EXPECT_EQ(xmd_mexec(id, 0), 0);
    EXPECT_EQ(alerts, std::vector<int>{43});
}

// The buttons looked at are, in order: edit for the frame, the page and the document (2, 3, 4),
// then delete for the frame and the page (7, 8). A frame must be selected for 2, and settings must
// exist for 7 or 8.
TEST_F(Module, ButtonsFollowWhatCanBeDone)
{
    load();
    open();
    const int32_t frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    std::vector<bool> state;
    auto look = [&](HWND d) {
        outer = d;
        state.clear();
        for (int b : {2, 3, 4, 7, 8})
            state.push_back(enabled(d, b));
        EXPECT_FALSE(shown(d, 18));
        EXPECT_FALSE(shown(d, 20));
    };
    // No frame selected, no page settings.
    run({[&](HWND d) { look(d); vxwin_dialog_press(d, 10); }});
    EXPECT_EQ(state, (std::vector<bool>{false, true, true, false, false}));

    select(frame);
    run({[&](HWND d) {
        look(d);
        shoot(d, "halftone_main");
        // Edits the frame's settings and takes them with OK, which creates them. In the next look
        // button 7 has become available.
        vxwin_dialog_press(d, 2);
    }, edit({}, [](HWND d) { shoot(d, "halftone_settings"); }, {10})});
    EXPECT_EQ(state, (std::vector<bool>{true, true, true, false, false}));
    ASSERT_NE(own_settings(frame), 0);
    // A disabled button does nothing: delpage stays without an alert.
    run({[&](HWND d) { look(d); vxwin_dialog_press(d, 8); vxwin_dialog_press(d, 10); }});
    EXPECT_EQ(state, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Module, RulingsInEitherUnitAndTheUnitSurvivesARestart)
{
    // Added to the flag set by the fixture, before load(), as a choice left over from an earlier
    // session.
    set_mmpb()->rge_flg |= 2;  // lpi chosen before
    load();
    open();
    std::string label, shown_ruling, after_switch;
    // 71.12 lpi / 2.54 = 28 lines per cm. Rulings are stored per cm whatever unit is shown.
    run({main({4}), edit({{19, "71.12"}, {12, "30"}}, [&](HWND d) {
             label = text_of(d, 50);
             command(d, 46);
         }, {10})});
    EXPECT_EQ(label, "lpi");
    FilterDescr d = body(own_settings(dlist), 0);
    EXPECT_EQ(d.dichte, 28.0);
    EXPECT_EQ(d.winkel, 30.0);

    // The label switches the unit; a comma is a decimal point.
    answer = 2;
    run({main({4}), edit({}, [&](HWND d) {
             shown_ruling = text_of(d, 19);
             // The label's click turns 71.12 into 28.00 in the field at once, without touching the
             // stored value. The "28,5" typed afterwards is then read in the new unit.
             command(d, 50, 0);
             after_switch = text_of(d, 19);
             label = text_of(d, 51);
             SetDlgItemTextA(d, 19, "28,5");
         }, {10})});
    EXPECT_EQ(shown_ruling, "71.12");
    EXPECT_EQ(after_switch, "28.00");
    EXPECT_EQ(label, "lpcm");
    EXPECT_EQ(body(own_settings(dlist), 0).dichte, 28.5);
    EXPECT_EQ(set_mmpb()->rge_flg & 2, 0u) << "closed with lpcm shown";

    restart();
    // The editor is opened just to read the unit and left by Cancel.
    run({main({4}), edit({}, [&](HWND d) { label = text_of(d, 50); }, {10}, 33)});
    EXPECT_EQ(label, "lpcm");
}

// A number field takes a number inside its range, with a point or a comma before the decimals.
// Anything else is refused with the value alert naming the range: the field keeps the focus with
// its text selected, the dialog stays open and nothing it shows is stored, not even the other
// fields' edits.
TEST_F(Module, NumberFieldsRefuseWhatIsNoNumberOrOutOfRange)
{
    load();
    open();
    const int32_t config = own_settings(dlist);
    // Maps a field's control to the member it edits: 12 the angle, 19 the ruling, 30 the
    // horizontal resolution, and anything else, here 38, the bias.
    auto stored = [&](int id) {
        const FilterDescr d = body(config, 0);
        return id == 12 ? d.winkel : id == 19 ? d.dichte : id == 30 ? d.xaufl : d.bias;
    };
    const std::vector<double> before = {stored(12), stored(19), stored(30), stored(38)};
    // The value alerts among the alerts shown (applying to the document asks a question too).
    auto refusals = [] {
        std::vector<std::string> r;
        for (const std::string& t : texts)
            if (t.find("cannot be taken") != std::string::npos)
                r.push_back(t);
        return r;
    };
    struct Case {
        int id;
        const char* text;
        const char* refused;  // the alert's message, or null when taken
        double value;         // what is stored when taken
    };
    static const Case cases[] = {
        {12, "abc", "'abc' cannot be taken here. Enter a number from -360 to 360.", 0},
        {12, "", "'' cannot be taken here. Enter a number from -360 to 360.", 0},
        {12, "-360.01", "'-360.01' cannot be taken here. Enter a number from -360 to 360.", 0},
        {12, "360.01", "'360.01' cannot be taken here. Enter a number from -360 to 360.", 0},
        {12, "22,5", nullptr, 22.5},
        {12, "-15.25", nullptr, -15.25},
        {19, "28x", "'28x' cannot be taken here. Enter a number from 1 to 1000.", 0},
        {19, "0.99", "'0.99' cannot be taken here. Enter a number from 1 to 1000.", 0},
        {19, "1000.01", "'1000.01' cannot be taken here. Enter a number from 1 to 1000.", 0},
        {19, "60,25", nullptr, 60.25},
        {30, "0", "'0' cannot be taken here. Enter a number from 1 to 10000.", 0},
        {30, "10000.001", "'10000.001' cannot be taken here. Enter a number from 1 to 10000.", 0},
        {30, "2400.5", nullptr, 2400.5},
        {38, "-10.001", "'-10.001' cannot be taken here. Enter a number from -10 to 10.", 0},
        {38, "1e3", "'1e3' cannot be taken here. Enter a number from -10 to 10.", 0},
        {38, "0,25", nullptr, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
        texts.clear();
        // Taken anew for each row, because the values accepted in earlier rows stay in the
        // document.
        const std::vector<double> was = {stored(12), stored(19), stored(30), stored(38)};
        bool open_after = false, focused = false;
        DWORD sel = 0;
        std::string angle_after;
        run({main({4}), [&](HWND d) {
                 // Another field edited beside the one under test.
                 SetDlgItemTextA(d, c.id == 12 ? 38 : 12, "7");
                 SetDlgItemTextA(d, c.id, c.text);
                 // Sent, not pressed through the helper, so the dialog can be examined right after
                 // the refused OK.
                 command(d, 34);
                 open_after = IsWindow(d) && IsWindowVisible(d);
                 const HWND f = GetDlgItem(d, c.id);
                 focused = GetFocus() == f;
                 sel = DWORD(SendMessageA(f, EM_GETSEL, 0, 0));
                 if (c.refused) {
                     // Shown again from the edited copy: nothing of the refused OK is in it.
                     command(d, 2);
                     angle_after = text_of(d, 12);
                     // With the old values back in the fields this OK is accepted. The comparison
                     // with was below shows that it stored nothing new.
                     vxwin_dialog_press(d, 34);
                 }
                 vxwin_dialog_press(outer, 10);
             }});
        if (c.refused) {
            EXPECT_EQ(refusals(), std::vector<std::string>{c.refused});
            EXPECT_TRUE(open_after);
            EXPECT_TRUE(focused);
            // EM_GETSEL packs the start of the selection in the low word and the end in the high
            // word: 0 and the text's length mean that all of it is selected.
            EXPECT_EQ(sel, DWORD(MAKELONG(0, std::strlen(c.text))));
            char shown_angle[16];
            std::snprintf(shown_angle, sizeof shown_angle, "%.2f", was[0]);
            EXPECT_EQ(angle_after, shown_angle);
            EXPECT_EQ((std::vector<double>{stored(12), stored(19), stored(30), stored(38)}), was);
        } else {
            EXPECT_TRUE(refusals().empty());
            EXPECT_EQ(stored(c.id), c.value);
        }
    }
    // The last rows typed 7 beside an accepted value, so the angle has moved from 45: edits in the
    // other fields are stored when nothing is refused.
    EXPECT_NE(before[0], stored(12));

    // In lpi the ruling's range is shown in lpi.
    texts.clear();
    // The limits are those of lpcm times 2.54: 1 becomes 2.54 and 1000 becomes 2540. So 2.5 is
    // just too low, and 2540 is stored as 1000. The editor closes in lpi, which the next run
    // starts from.
    run({main({4}), edit({}, [&](HWND d) {
             command(d, 50, 0);
             SetDlgItemTextA(d, 19, "2.5");
             command(d, 34);
             SetDlgItemTextA(d, 19, "2540");
         }, {10})});
    EXPECT_EQ(refusals(), std::vector<std::string>{"'2.5' cannot be taken here. Enter a number from 2.54 to 2540."});
    EXPECT_EQ(stored(19), 1000);

    // Another plane, an effort's arrow and the unit are refused alike and change nothing; the text
    // refused once, unchanged since, is refused without a second alert.
    texts.clear();
    const uint32_t arciter = body(config, 0).arciter;
    LRESULT plane = -1;
    std::string unit;
    run({main({4}), edit({}, [&](HWND d) {
             SetDlgItemTextA(d, 12, "abc");
             // CB_SETCURSEL moves the selection without telling the dialog; the notice is sent
             // next. On a refusal the dialog must set the list back itself, so that it still names
             // the plane whose values are shown.
             SendDlgItemMessageA(d, 42, CB_SETCURSEL, 3, 0);
             command(d, 42, CBN_SELENDOK);
             plane = SendDlgItemMessageA(d, 42, CB_GETCURSEL, 0, 0);
             scroll(d, 39, SB_LINEUP, 1);
             command(d, 50, 0);
             unit = text_of(d, 50);
             // Makes the field valid again, or the OK at the end of the step would be refused and
             // the dialog stay open.
             SetDlgItemTextA(d, 12, "45");
         }, {10})});
    EXPECT_EQ(refusals().size(), 1u);
    EXPECT_EQ(plane, 0);
    EXPECT_EQ(unit, "lpi");
    EXPECT_EQ(body(config, 0).arciter, arciter);
    EXPECT_EQ(body(config, 3).winkel, 75);

    // As the user sees it: the alert over the dialog, then the field with its text selected.
    vxk_seam::set_alert_hook(nullptr);
    std::string caption_seen;
    run({main({4}), edit({}, [&](HWND d) {
             SetDlgItemTextA(d, 30, "abc");
             command(d, 34);
             shoot(d, "halftone_refused_field");
             SetDlgItemTextA(d, 30, "300");
         }, {10}), [&](HWND alert) {
             caption_seen = caption(alert);
             shoot(alert, "halftone_refused");
             vxwin_dialog_press(alert, 1);
         }, [](HWND question) { vxwin_dialog_press(question, 2); }});
    EXPECT_EQ(caption_seen, "Value Not Accepted");
}

TEST_F(Module, EffortsPreviewAndPlanes)
{
    load();
    open();
    std::string w, h, rangle, rruling;
    run({main({4}), edit({{12, "0"}, {19, "28"}, {30, "300"}}, [&](HWND d) {
             // Angle effort: the down arrow stops at 0, i.e. one improvement.
             scroll(d, 39, SB_LINEDOWN, 3);
             command(d, 46);
             w = text_of(d, 28);
             h = text_of(d, 29);
             rangle = text_of(d, 13);
             rruling = text_of(d, 20);
         }, {10})});
    // The same 4 pixel tile and 26.55 lines as the first row of the rationalisation test, here
    // read from the dialog's preview.
    EXPECT_EQ(w, "4");
    EXPECT_EQ(h, "4");
    EXPECT_EQ(rangle, "0");
    EXPECT_EQ(rruling, "26.55");
    const int32_t config = own_settings(dlist);
    EXPECT_EQ(body(config, 0).arciter, 1u);
    EXPECT_EQ(body(config, 0).witer, 1u);

    // The up arrows raise the efforts to 98 at most: 99 improvements, 98 multiples.
    run({main({4}), edit({}, [&](HWND d) {
             // Both arrows stop at 98, but the angle effort is stored one higher than shown, the
             // ruling effort as shown: 99 and 98.
             scroll(d, 39, SB_LINEUP, 120);
             scroll(d, 32, SB_LINEUP, 120);
         }, {10})});
    EXPECT_EQ(body(config, 0).arciter, 99u);
    EXPECT_EQ(body(config, 0).witer, 98u);

    // Another plane: the edits of the one shown are kept, the new one shown.
    std::string shown75;
    run({main({4}), edit({{12, "80"}}, [&](HWND d) {
             // Screen 3 is Magenta at 75 degrees. Leaving screen 0 has to keep the 80 typed there,
             // and the square form chosen next belongs to screen 3 alone.
             SendDlgItemMessageA(d, 42, CB_SETCURSEL, 3, 0);
             command(d, 42, CBN_SELENDOK);
             shown75 = text_of(d, 12);
             command(d, 7);  // square
         }, {10})});
    EXPECT_EQ(shown75, "75.00");
    EXPECT_EQ(body(config, 0).winkel, 80);
    EXPECT_EQ(body(config, 3).pform, FGE_SQUARE);

    // Cancel leaves the settings as they were.
    run({main({4}), edit({{12, "10"}}, nullptr, {10}, 33)});
    EXPECT_EQ(body(config, 0).winkel, 80);
}

TEST_F(Module, SaveAndLoadThroughTheFileSelector)
{
    load();
    open();
    const std::string file = (folder_ / "screens.vri").string();
    const std::string junk = (folder_ / "junk.vri").string();
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a configuration", f);
        std::fclose(f);
    }
    // Makes a step for the file selector. The path is held by value, since the step runs later.
    auto choose = [](const std::string& path) {
        return [path](HWND d) {
            SetDlgItemTextA(d, IDC_FS_EDIT, path.c_str());
            vxwin_dialog_press(d, IDOK);
        };
    };
    std::string after_load, after_junk;
    // Saved with the first screen at 33 degrees, edited to 50, loaded back; a file that is no
    // configuration leaves the screens as they are.
    run({main({4}),
         edit({{12, "33"}}, [&](HWND d) {
             // Saves what the fields show, 33, though OK has not been pressed. The 50 typed next
             // must then give way to the loaded value.
             command(d, 25);
             SetDlgItemTextA(d, 12, "50");
             command(d, 24);
             after_load = text_of(d, 12);
             SetDlgItemTextA(d, 12, "60");
             command(d, 24);
             after_junk = text_of(d, 12);
         }, {10}),
         choose(file), choose(file), choose(junk)});
    // Index 0 is the main dialog and 1 the editor, so the selectors start at 2.
    EXPECT_EQ(opened[2], "Save Raster Configuration");
    EXPECT_EQ(opened[3], "Load Raster Configuration");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(after_load, "33.00");
    EXPECT_EQ(after_junk, "60.00");
    EXPECT_FALSE(alerts.empty()) << "the refused file is reported";
    // The 60 typed before the refused load is what OK stores.
    EXPECT_EQ(body(own_settings(dlist), 0).winkel, 60);

    // The saved file is a settings file: beside the module it becomes the default.
    const std::filesystem::path dir = folder_ / "modules";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(VX_MODULE_DIR) + "/halftone.vxm", dir / "halftone.vxm");
    std::filesystem::copy_file(file, dir / "VELMORA.VRI");
    restart(dir.string());
    int32_t seg = 0;
    ASSERT_EQ(dsm_lstsub(set_mmpb()->dxmdlst, 0, &seg), 0);
    // 33 comes from the file; the document holds 60 and the built-in default 45.
    EXPECT_EQ(seen(seg).angles[0], 33);
}

// Editing with two frames selected must give each its own settings block. With a shared one,
// deleting the settings of one frame would take them from the other.
TEST_F(Module, EachFrameGetsItsOwnCopy)
{
    load();
    open();
    const int32_t a = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    const int32_t b = vxt::make_frame(page_sub(), 2000, 0, 1000, 1000, RK_BMH);
    select(a);
    select(b);
    run({main({2}), edit({{12, "33"}}, nullptr, {10})});
    const int32_t sa = own_settings(a), sb = own_settings(b);
    ASSERT_NE(sa, 0);
    ASSERT_NE(sb, 0);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(body(sa, 0).winkel, 33);
    EXPECT_EQ(body(sb, 0).winkel, 33);

    // Deleting the settings of one leaves the other's.
    vxt::edit<FRH>(b, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_SELECTED); });
    answer = 1;
    run({main({7, 10})});
    // texts was not cleared before, so the single entry also shows that the first edit of frames
    // without settings raised no question.
    EXPECT_EQ(texts, std::vector<std::string>{"Delete all raster settings?"});
    EXPECT_EQ(own_settings(a), 0);
    EXPECT_EQ(own_settings(b), sb);
    EXPECT_EQ(body(sb, 0).winkel, 33);
}

// Settings nearer to the frame hide those further out, so editing at page or document level asks
// whether the nearer ones should go. Yes removes them and the edit takes effect everywhere below;
// no stores the edit but leaves them in force.
TEST_F(Module, PageAndDocumentSettingsWithYes)
{
    load();
    open();
    const int32_t frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    select(frame);
    run({main({2}), edit({{12, "11"}}, nullptr, {10})});
    ASSERT_NE(own_settings(frame), 0);

    answer = 1;
    run({main({3}), edit({{12, "22"}}, nullptr, {10})});
    EXPECT_EQ(texts, std::vector<std::string>{"Edit current raster settings on (facing-) page?"});
    EXPECT_EQ(own_settings(frame), 0);
    ASSERT_NE(own_settings(plist), 0);
    EXPECT_EQ(body(own_settings(plist), 0).winkel, 22);

    // The page's settings can go again.
    texts.clear();
    run({main({8, 10})});
    EXPECT_EQ(texts, std::vector<std::string>{"Delete raster settings on page?"});
    EXPECT_EQ(own_settings(plist), 0);

    // Page and frame both get settings, so one yes at the document level has to remove two layers.
    run({main({3}), edit({{12, "23"}}, nullptr, {10})});
    run({main({2}), edit({{12, "24"}}, nullptr, {10})});
    // Drops the alerts of the two edits before, so the document's question is checked alone.
    texts.clear();
    run({main({4}), edit({{12, "44"}}, nullptr, {10})});
    EXPECT_EQ(texts, std::vector<std::string>{"Edit current raster settings in document?"});
    EXPECT_EQ(own_settings(frame), 0);
    EXPECT_EQ(own_settings(plist), 0);
    EXPECT_EQ(body(own_settings(dlist), 0).winkel, 44);

    // No to the question keeps what the page had.
    answer = 2;
    run({main({3}), edit({{12, "55"}}, nullptr, {10})});
    run({main({4}), edit({{12, "66"}}, nullptr, {10})});
    EXPECT_EQ(body(own_settings(plist), 0).winkel, 55);
    EXPECT_EQ(body(own_settings(dlist), 0).winkel, 66);
}

// Service 0 finds the settings and service 1 makes the tile from them, which puts one entry in the
// document's cache. Leaving the main dialog by button 10 empties it, so that tiles made from
// earlier settings are not used again.
TEST_F(Module, DoneEmptiesTheTileCache)
{
    load();
    open();
    MXFP_FGEN f{};
    f.hdoc = doc;
    f.hmpgh = page;
    ASSERT_EQ(xmd_xfunc(id, 0, &f), 0);
    ASSERT_NE(f.hdxmd, 0);
    ORD band{};
    band.dpix = band.dpiy = 600000;
    band.flags = ORD_DEVICE;
    band.mode = 3;
    band.docplane = 3;
    // The tile service takes its settings from hfxmd, so the document's are handed over as if they
    // were the frame's.
    f.hfxmd = f.hdxmd;
    f.pord = &band;
    ASSERT_EQ(xmd_xfunc(id, 1, &f), 0);
    ASSERT_NE(f.hfilter, 0);
    const int32_t cache = list_of(doc, offsetof(DOC, fillst));
    auto entries = [&] {
        uint32_t n = 0;
        EXPECT_EQ(emm_get(cache, offsetof(OCL, noc), 4, &n), 0);
        return n;
    };
    EXPECT_EQ(entries(), 1u);
    run({main({10})});
    EXPECT_EQ(entries(), 0u);
}

// The three keys that abort a tile also bring up the about box when held as the module is started
// from the menu. The main dialog follows after it.
TEST_F(Module, AboutBoxWithTheAbortKeys)
{
    load();
    open();
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    run({[](HWND d) {
        // The keys go up inside the first step, before the box closes, so they are not held when
        // the main dialog opens.
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, FALSE);
        vxwin_dialog_press(d, IDOK);
    }, main({10})});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("About Velmora"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("Raster Generator"), std::string::npos) << opened[1];
}

// ---- the kernel's fills ----

TEST_F(Module, GreyOnAPrinterBandIsScreenedWithTheModulesTile)
{
    load();
    open();
    ASSERT_EQ(ras_update(), 0);
    ORD band{};
    band.esize = 0;
    band.nplanes = 1;
    band.dpix = band.dpiy = 600000;
    band.flags = ORD_DEVICE;
    band.mode = 4;
    band.docplane = -1;
    RASINFO ctx{};
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &ctx, doc, page, &band), 0);
    // A frame without settings of its own takes the document's.
    ASSERT_EQ(ras_control(RAS_BEGINFRAME, vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_RAF)), 0);
    FRAS f{};
    ASSERT_EQ(ras_get(&band, RDEF{0, 0, 128, 128, 128}, 0, 0, &f), 0);
    // No solid colour: the fill is a pattern, so the bit cell below exists.
    ASSERT_EQ(f.fore.solid, -1);
    EXPECT_NE(f.fore.filter, 0) << "the module's tile, not the built-in printer screen";
    const uint32_t w = f.fore.o.width, h = f.fore.o.height, bpr = f.fore.o.swidth;
    ASSERT_GT(w, 0u);
    ASSERT_GT(h, 0u);
    std::vector<uint8_t> bits(size_t{bpr} * h);
    // The pattern lies either in a store block or in plain memory. In the block its start is given
    // in units of two bytes, hence the factor 2.
    if (f.fore.o.bufh)
        ASSERT_EQ(emm_get(f.fore.o.bufh, 2 * f.fore.soff, uint32_t(bits.size()), bits.data()), 0);
    else
        std::memcpy(bits.data(), f.fore.o.pbase, bits.size());
    // About half of the cell is inked.
    size_t set = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            set += (bits[y * bpr + x / 8] >> (7 - x % 8)) & 1;
    // 128 of 255 is about a half; the thresholds are steps, so 5 % either way are allowed.
    EXPECT_NEAR(double(set) / (w * h), 0.5, 0.05);
    // The cell is repeated by the remainders, so that the picture also shows whether its edges
    // join.
    expect_bits_picture("halftone_grey_band", 96, 96, [&](int x, int y) {
        const uint32_t tx = uint32_t(x) % w, ty = uint32_t(y) % h;
        return ((bits[ty * bpr + tx / 8] >> (7 - tx % 8)) & 1) != 0;
    });
    EXPECT_EQ(ras_rel(&f), 0);
    ras_control(RAS_ENDPAGE);
}

// ---- against a reference rasteriser ----

using namespace tintpage;

// Share of inked pixels inside a rectangle given in mm, in percent.
double share(const Plate& p, double left, double top, double right, double bottom)
{
    // Right and bottom edges are left out of the count, so neighbouring rectangles share no pixel.
    // The rectangle must cover at least one pixel, or the division has nothing to divide by.
    long n = 0, set = 0;
    for (int y = px(top); y < px(bottom); ++y)
        for (int x = px(left); x < px(right); ++x, ++n)
            set += p.at(x, y);
    return 100.0 * double(set) / double(n);
}

// Measures inside the patch, kInset away from each edge, so that a border off by a pixel or a cut
// dot does not weigh in. The width is therefore shortened by twice the inset.
double patch_share(const Plate& p, int row, int col)
{
    const double x = kLeft + col * kPitchX + kInset, y = kTop + row * kPitchY + kInset;
    return share(p, x, y, x + kPatch - 2 * kInset, y + kPatch - 2 * kInset);
}

// The gradient in cells as wide as a patch column and half the picture high.
double gradient_share(const Plate& p, int row, int col)
{
    // A margin of 1 mm is kept on all four sides, for the same reason as the patches' inset.
    const double x = kLeft + col * kPitchX, y = kGradTop + row * kGradH / 2;
    return share(p, x + 1, y + 1, x + kPitchX - 1, y + kGradH / 2 - 1);
}

// A 1-bit separation written by the reference, turned so that 1 is ink.
bool read_tiff(const std::string& path, Plate* p)
{
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t bps = 0, photo = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
    // The picture may be larger than our plate but not smaller, as both are read at the same pixel
    // positions. With another depth no row is read and the result is false.
    bool ok = bps == 1 && int(w) >= kPlateW && int(h) >= kPlateH;
    p->stride = int((w + 7) / 8);
    p->bits.assign(size_t(p->stride) * h, 0);
    for (uint32_t y = 0; ok && y < h; ++y)
        ok = TIFFReadScanline(t, p->bits.data() + size_t(y) * p->stride, y) >= 0;
    TIFFClose(t);
    // In this kind of file 0 is black, so all bits are turned over. The spare bits at the end of a
    // row turn too, but lie outside the width.
    if (photo == PHOTOMETRIC_MINISBLACK)
        for (uint8_t& b : p->bits)
            b = uint8_t(~b);
    return ok;
}

// Draws one page as four plates with the kernel and both modules, and has the same page rendered
// by Ghostscript. Dots differ in shape and place, so what is compared is the share of ink over
// areas holding many dots.
TEST_F(Module, PlatesAgreeWithAReferenceRasteriser)
{
    load();
    ASSERT_GT(LoadedModules::load("separation.vxm", "xCOL"), 0);
    open();
    ASSERT_EQ(ras_update(), 0);
    // Puts the test picture on the page and returns it as PostScript too, so both rasterisers work
    // from one source.
    const std::string ps = tintpage::make(page_sub());

    std::vector<uint8_t> scratch(1 << 20);
    // Drawing uses this scratch memory through globals. The vector has to outlive the loop, and
    // the globals are cleared after it so that they do not point at freed memory.
    G_pscrmem = scratch.data();
    G_sscrmem = uint32_t(scratch.size());
    Plate ours[4];
    for (int plate = 0; plate < 4; ++plate) {
        ORD o{};
        o.esize = 0;
        o.nplanes = 1;
        o.width = kPlateW;
        o.height = kPlateH;
        o.dpix = o.dpiy = kDpi * 1000;
        o.mode = 3;
        o.docplane = plate;
        o.flags = ORD_DEVICE;
        o.ioff = 0x7FFFFFFE;
        // Works out the bytes to a row from width and depth. ioff, the stride and the memory size
        // below all depend on it, so it has to come first.
        ord_swidth(&o);
        o.ioff = int32_t(o.swidth * uint32_t(kPlateH));
        ours[plate].paper = true;
        ours[plate].stride = int(o.swidth);
        ours[plate].bits.assign(ord_memsize(&o), 0);
        // The kernel draws straight into the vector, which must not be resized from here on.
        o.pbase = ours[plate].bits.data();
        CLR clip{0, 0, kPlateW, kPlateH};
        POPB pp{&o, &clip, doc, page, 0, 0, 0, 0x20FF, 0, nullptr, 0};
        ASSERT_EQ(pgo_draw(&pp), 0);
        // For looking at: the 30 to 60 % patches of the plate's own row and the middle of the
        // gradient, four times enlarged.
        if (const char* shots = std::getenv("VX_COLOUR_SHOTS")) {
            const std::string dir = shots;
            write_zoomed(dir + "/halftone_plate_" + kInks[plate] + ".png", ours[plate], px(kLeft + 3 * kPitchX),
                         px(kTop + plate * kPitchY), 200, 100, 4);
            write_zoomed(dir + "/halftone_gradient_" + kInks[plate] + ".png", ours[plate], px(kLeft + 4 * kPitchX),
                         px(kGradTop + 5), 200, 100, 4);
        }
    }
    G_pscrmem = nullptr;
    G_sscrmem = 0;
    // Each plate's screen over the picture, side by side where all four inks are half-tones.
    const int cw = 96, ch = 64, cx = px(kLeft + kGradW * 0.4), cy = px(kGradTop + kGradH * 0.4);
    expect_bits_picture("halftone_gradient_plates", 4 * cw, ch,
                        [&](int x, int y) { return ours[x / cw].at(cx + x % cw, cy + y); });

    // The skip comes after our plates are drawn and compared with the stored picture, so those
    // checks run on machines without Ghostscript as well.
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no reference rasteriser (Debian package ghostscript)";
    const std::filesystem::path dir = folder_ / "reference";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(cmykpic::write((dir / "page.ps").string(), ps));
    // tiffsep1 writes one 1-bit file for each ink and puts the ink's name in brackets into the
    // file name. The 600 has to agree with kDpi, because px() is used to find the patches on both
    // plates.
    const std::string cmd = "cd '" + dir.string() + "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffsep1 -r600 " +
                            "-sOutputFile=plate.tif page.ps >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int plate = 0; plate < 4; ++plate) {
        SCOPED_TRACE(kInks[plate]);
        Plate ref;
        ASSERT_TRUE(read_tiff((dir / (std::string("plate(") + kInks[plate] + ").tif")).string(), &ref));
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col <= 10; ++col)
                EXPECT_NEAR(patch_share(ours[plate], row, col), patch_share(ref, row, col), 3)
                    << "row " << kInks[row] << ", " << col * 10 << " %";
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col <= 10; ++col)
                EXPECT_NEAR(gradient_share(ours[plate], row, col), gradient_share(ref, row, col), 3)
                    << "gradient cell " << col << ", " << row;
    }
}

}  // namespace
