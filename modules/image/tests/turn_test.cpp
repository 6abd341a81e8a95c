// The rotation engine on small pictures: quarter turns and the identity exact for every depth,
// blended and nearest pixels against the inverse mapping, the fill outside the picture, colour
// tables blended into RGB, the first of several parts, the mask, and an abort.

#include <cstring>
#include <string>
#include <vector>

#include "imagedesk.h"
#include "module_stubs.h"
#include "picparts.h"
#include "runtime/tests/deskdoc.h"
#include "turn.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"

namespace {

using imgdesk::Raster;

class Turn : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // The module's own strings and alerts, as in the module itself.
        _hModule = LoadLibraryA((std::string(VX_MODULE_DIR) + "/rotate.vxm").c_str());
        ASSERT_NE(_hModule, nullptr);
        pmmpb = set_mmpb();
        fill_byte = 0xFF;
    }
    void TearDown() override
    {
        FreeLibrary(_hModule);
        _hModule = nullptr;
        DocWindowTest::TearDown();
    }
    // A picture frame of w x h elements (box 10 base units a pixel).
    static int32_t picture(uint32_t w, uint32_t h, uint8_t esize, const imgdesk::Pixel& px, uint8_t sstat = 0)
    {
        return imgdesk::picture_frame(0, CLR{1000, 2000, 10 * w, 10 * h}, w, h, esize, px, sstat);
    }
    // The picture of f turned; the new frame in *out.
    static int32_t turn(int32_t f, int32_t angle, uint16_t desize, bool anti, int32_t* out)
    {
        return turn_picture(f, box_of(f), angle, desize, anti ? 1 : 0, out, &box);
    }
    static Raster turned(int32_t f, int32_t angle, uint16_t desize, bool anti = false)
    {
        int32_t t = 0;
        EXPECT_EQ(turn(f, angle, desize, anti, &t), 0) << angle;
        return t ? imgdesk::raster_of(t) : Raster{};
    }
    static CLR box_of(int32_t f)
    {
        const FRH r = vxt::frame(f);
        return CLR{r.xpos, r.ypos, r.width, r.height};
    }
    static inline CLR box{};
};

// An asymmetric pattern in which every row starts with a set pixel in column 0.
uint32_t pattern(uint32_t x, uint32_t y, uint8_t esize)
{
    const bool on = x == 0 || (x + 2 * y) % 3 == 0;
    if (esize == 0)
        return on ? 1 : 0;
    if (esize == 1)
        return on ? 200 : uint32_t(10 * x + 20 * y) % 190;
    return on ? picdesk::rgb(uint8_t(20 * x), 0, uint8_t(40 * y)) : picdesk::rgb(255, uint8_t(30 * y), uint8_t(x));
}

TEST_F(Turn, QuarterTurnsAndTheIdentityMoveEveryPixelExactly)
{
    constexpr uint32_t W = 7, H = 5;
    // Where destination pixel (j, i) comes from, for each quarter turn.
    struct Q {
        int32_t angle;
        bool swaps;
        void (*from)(uint32_t j, uint32_t i, uint32_t* x, uint32_t* y);
    };
    const Q quarters[] = {
        {0, false, [](uint32_t j, uint32_t i, uint32_t* x, uint32_t* y) { *x = j, *y = i; }},
        {9000, true, [](uint32_t j, uint32_t i, uint32_t* x, uint32_t* y) { *x = W - 1 - i, *y = j; }},
        {18000, false, [](uint32_t j, uint32_t i, uint32_t* x, uint32_t* y) { *x = W - 1 - j, *y = H - 1 - i; }},
        {27000, true, [](uint32_t j, uint32_t i, uint32_t* x, uint32_t* y) { *x = i, *y = H - 1 - j; }},
    };
    std::vector<Raster> sheet;
    for (uint8_t esize : {0, 1, 3}) {
        const int32_t f = picture(W, H, esize, [&](uint32_t x, uint32_t y) { return pattern(x, y, esize); });
        for (const Q& q : quarters) {
            SCOPED_TRACE(std::to_string(esize) + " bits code, angle " + std::to_string(q.angle));
            const Raster r = turned(f, q.angle, esize);
            const uint32_t w = q.swaps ? H : W, h = q.swaps ? W : H;
            // 8-bit pictures are as wide as their rows; the padding holds the fill.
            EXPECT_EQ(r.w, esize == 1 ? (w + 3) / 4 * 4 : w);
            ASSERT_EQ(r.h, h);
            EXPECT_EQ(r.esize, esize);
            for (uint32_t i = 0; i < h; ++i)
                for (uint32_t j = 0; j < r.w; ++j) {
                    uint32_t x = 0, y = 0;
                    if (j >= w) {
                        ASSERT_EQ(r.at(j, i), 0xFFu) << j << "," << i;
                        continue;
                    }
                    q.from(j, i, &x, &y);
                    ASSERT_EQ(r.at(j, i), pattern(x, y, esize)) << j << "," << i;
                }
            EXPECT_EQ(std::make_pair(box.w, box.h), std::make_pair(10 * w, 10 * h)) << "the frame turns with it";
            sheet.push_back(r);
        }
    }
    imgdesk::expect_golden("quarter_turns", sheet);
}

// Right-angle turns and mirrors copy whole pixels in blocks: the same pixels as the mapping of
// every pixel through the matrix, for every such matrix, odd sizes, 8-bit, RGB and CMYK pictures,
// nearest and blended, and destinations larger than the turned picture, whose border the mapping
// still draws around the copied block.
TEST_F(Turn, RightAngleCopiesEqualTheGeneralMapping)
{
    // The eight matrices of 0 and +-1 (16.16), inverse = transpose.
    constexpr int32_t O = 0x10000;
    const int32_t matrices[8][4] = {{O, 0, 0, O},  {0, O, -O, 0}, {-O, 0, 0, -O}, {0, -O, O, 0},
                                    {-O, 0, 0, O}, {O, 0, 0, -O}, {0, O, O, 0},   {0, -O, -O, 0}};
    const struct {
        const char* what;
        uint8_t esize, sstat;
    } kinds[] = {{"grey", 1, 0}, {"rgb", 3, 0}, {"cmyk", 3, picparts::kCmykBits}};
    // 132 x 260 turns into rows of 16-byte multiples of 32-bit pixels, which go straight to
    // memory, in more than one whole tile with partial tiles after them.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {7, 5}, {67, 130}, {131, 3}, {132, 260}};
    auto value = [](uint32_t x, uint32_t y) { return (x * 2654435761u) ^ (y * 40503u + 0x5A17C3E1u); };
    for (const auto& k : kinds)
        for (const auto& [w, h] : sizes) {
            const int32_t f = picture(w, h, k.esize, value, k.sstat);
            for (const auto& tm : matrices)
                for (int32_t margin : {0, 1})
                    for (bool anti : {false, true}) {
                        SCOPED_TRACE(std::string(k.what) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                     " matrix " + std::to_string(tm[0] / O) + "," + std::to_string(tm[1] / O) +
                                     "," + std::to_string(tm[2] / O) + "," + std::to_string(tm[3] / O) +
                                     " margin " + std::to_string(margin) + (anti ? " blended" : " nearest"));
                        const int32_t rtm[4] = {tm[0], tm[2], tm[1], tm[3]};
                        int32_t coord[8] = {0, 0, int32_t(w) - 1, 0, int32_t(w) - 1, int32_t(h) - 1, 0, int32_t(h) - 1};
                        CLR nbmp{};
                        mca_tmcalc(coord, 4, tm, 0, 0, &nbmp);
                        nbmp = CLR{nbmp.x - margin, nbmp.y - margin, nbmp.w + 2 * uint32_t(margin),
                                   nbmp.h + 2 * uint32_t(margin)};
                        const std::vector<LINEDEF> ld(nbmp.h, LINEDEF{0, nbmp.w - 1});
                        Raster got[2];
                        for (bool exact : {true, false}) {
                            ORD o{};
                            const CLR nsize{0, 0, nbmp.w, nbmp.h}, frame{0, 0, 10 * nbmp.w, 10 * nbmp.h};
                            set_ord(&o, &frame, &nsize, k.esize);
                            int32_t d = 0;
                            ASSERT_EQ(create_bitmap_frame(&o, &frame, &d, o.width, k.sstat), 0);
                            turn_exact_copies = exact;
                            const int32_t r = k.esize == 1 ? to_8bit(f, d, &nbmp, ld.data(), rtm, anti)
                                              : k.sstat    ? to_32bit(f, d, &nbmp, ld.data(), rtm, anti)
                                                           : to_24bit(f, d, &nbmp, ld.data(), rtm, anti);
                            turn_exact_copies = true;
                            ASSERT_EQ(r, 0);
                            got[exact] = imgdesk::raster_of(d);
                        }
                        ASSERT_EQ(got[1].rows.size(), got[0].rows.size());
                        for (uint32_t i = 0; i < got[0].h; ++i)
                            for (uint32_t j = 0; j < got[0].w; ++j)
                                ASSERT_EQ(got[1].at(j, i), got[0].at(j, i)) << j << "," << i;
                    }
        }
}

// A right-angle turn writes the fill of its new raster only around the copied block: every byte
// of the raster, row padding of 8-bit pictures and the blended reserved byte included, is what
// the mapping of every pixel over a filled raster gives, and 1-bit pictures are filled whole.
TEST_F(Turn, RightAngleTurnsFillWhatTheCopyLeaves)
{
    const struct {
        const char* what;
        uint8_t esize, desize, sstat;
        uint32_t w, h;
    } kinds[] = {{"grey", 1, 1, 0, 7, 5},      {"grey", 1, 1, 0, 33, 18},  {"rgb", 3, 3, 0, 67, 130},
                 {"cmyk", 3, 3, picparts::kCmykBits, 9, 14}, {"mono", 0, 0, 0, 21, 10}};
    auto value = [](uint32_t x, uint32_t y) { return (x * 2654435761u) ^ (y * 40503u + 0x5A17C3E1u); };
    for (const auto& k : kinds) {
        const int32_t f = picture(k.w, k.h, k.esize, value, k.sstat);
        for (int32_t angle : {0, 9000, 18000, 27000})
            for (bool anti : {false, true}) {
                SCOPED_TRACE(std::string(k.what) + " " + std::to_string(k.w) + "x" + std::to_string(k.h) + " angle " +
                             std::to_string(angle) + (anti ? " blended" : " nearest"));
                Raster got[2];
                for (bool exact : {false, true}) {
                    turn_exact_copies = exact;
                    got[exact] = turned(f, angle, k.desize, anti && k.esize != 0);
                    turn_exact_copies = true;
                }
                ASSERT_FALSE(got[0].rows.empty());
                EXPECT_EQ(got[1].rows, got[0].rows);
            }
    }
}

// For a turn by angle, each destination pixel's source position as the engine computes it.
struct Inverse {
    CLR nbmp{};
    int32_t rtm[4]{};
    Inverse(int32_t angle, uint32_t w, uint32_t h)
    {
        int32_t tm[4];
        pgo_tmatrix(nullptr, uint16_t(angle), 0, 0, 0, tm);
        int32_t c[8] = {0, 0, int32_t(w) - 1, 0, int32_t(w) - 1, int32_t(h) - 1, 0, int32_t(h) - 1};
        mca_tmcalc(c, 4, tm, 0, 0, &nbmp);
        pgo_tmatrix(nullptr, uint16_t(36000 - angle), 0, 0, 0, rtm);
    }
    void at(uint32_t j, uint32_t i, int32_t* nx, int32_t* ny) const
    {
        turn_back(rtm, nbmp.x + int32_t(j), nbmp.y + int32_t(i), nx, ny, nullptr, nullptr);
    }
};

TEST_F(Turn, TurnedPixelsAreTheNearestSourcePixelOrTheFill)
{
    constexpr uint32_t W = 11, H = 8;
    const struct {
        const char* what;
        uint8_t esize;
        uint8_t fill;
    } cases[] = {{"mono", 0, 0xFF}, {"grey", 1, 0xFF}, {"palette, white at 7", 1, 7}, {"rgb", 3, 0xFF}};
    std::vector<Raster> sheet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill_byte = c.fill;
        const int32_t f = picture(W, H, c.esize, [&](uint32_t x, uint32_t y) { return pattern(x, y, c.esize); });
        const Raster r = turned(f, 3000, c.esize);
        const Inverse inv(3000, W, H);
        ASSERT_EQ(r.h, inv.nbmp.h);
        uint32_t inside = 0;
        const uint32_t fill = c.esize == 0 ? 1u : c.esize == 1 ? c.fill : 0xFFFFFFFFu;
        for (uint32_t i = 0; i < r.h; ++i)
            for (uint32_t j = 0; j < inv.nbmp.w; ++j) {
                int32_t x = 0, y = 0;
                inv.at(j, i, &x, &y);
                const bool in = x >= 0 && y >= 0 && uint32_t(x) < W && uint32_t(y) < H;
                inside += in;
                // Columns outside the row extents are never visited; within them, every source
                // position inside the picture is copied.
                if (!in) {
                    ASSERT_EQ(r.at(j, i), fill) << j << "," << i;
                } else if (r.at(j, i) != pattern(uint32_t(x), uint32_t(y), c.esize)) {
                    ASSERT_EQ(r.at(j, i), fill) << j << "," << i << " is an edge pixel left out";
                }
            }
        EXPECT_GT(inside, W * H * 9 / 10);
        sheet.push_back(r);
    }
    imgdesk::expect_golden("turned_30", sheet);
}

TEST_F(Turn, UniformMonoBlendsOnlyAtItsEdges)
{
    constexpr uint32_t W = 12, H = 9;
    const int32_t f = picture(W, H, 0, [](uint32_t, uint32_t) { return 0u; });  // all ink
    // Exact turns keep a uniform area pure; a free angle blends only where a neighbour is missing.
    const Raster quarter = turned(f, 9000, 1, true);
    for (uint32_t i = 0; i < quarter.h; ++i)
        for (uint32_t j = 0; j < H; ++j)
            ASSERT_EQ(quarter.at(j, i), 0u) << j << "," << i;
    const Raster r = turned(f, 3000, 1, true);
    const Inverse inv(3000, W, H);
    // Inside, a pixel is pure ink; the turned corners are rounded, so a pixel on the outline may
    // be left at the fill, but never blended.
    int edges = 0, inner = 0, left = 0;
    for (uint32_t i = 0; i < r.h; ++i)
        for (uint32_t j = 0; j < inv.nbmp.w; ++j) {
            int32_t x = 0, y = 0;
            inv.at(j, i, &x, &y);
            const bool all = x >= 0 && y >= 0 && uint32_t(x) + 1 < W && uint32_t(y) + 1 < H;
            const bool none = x < -1 || y < -1 || x >= int32_t(W) || y >= int32_t(H);
            if (all) {
                ASSERT_TRUE(r.at(j, i) == 0 || r.at(j, i) == 255) << j << "," << i;
                ++inner;
                left += r.at(j, i) == 255;
            } else if (none) {
                ASSERT_EQ(r.at(j, i), 255u) << j << "," << i;
            } else {
                edges += r.at(j, i) != 0 && r.at(j, i) != 255;
            }
        }
    EXPECT_LT(left * 10, inner) << "only the outline";
    EXPECT_GT(edges, 0) << "the edges are smoothed";
    imgdesk::expect_golden("mono_blended", {quarter, r});
}

TEST_F(Turn, MonoWithColourTableBlendsIntoRgbThroughItsToneTables)
{
    const int32_t f = picture(6, 4, 0, [](uint32_t x, uint32_t) { return x < 3 ? 1u : 0u; });
    const int32_t hbmh = vxt::data_of(f);
    std::vector<uint32_t> lut(256, picdesk::kWhite);
    lut[0] = picdesk::rgb(200, 0, 0);
    lut[1] = picdesk::rgb(0, 40, 255);
    picdesk::set_lut(hbmh, lut);
    // Tone table 1 (red) halves; the others are left alone.
    const int32_t list = vxt::make(RK_GSL, RK_TLT);
    uint8_t half[256];
    for (int v = 0; v < 256; ++v)
        half[v] = uint8_t(v / 2);
    const int32_t t = vxt::make(RK_TLT, 0);
    ASSERT_GE(emm_resz(t, sizeof(TLT) + 256, nullptr), 0);
    ASSERT_EQ(emm_put(t, sizeof(TLT), 256, half), 0);
    vxt::link(t, list);
    vxt::link(list, hbmh);

    int32_t out = 0;
    ASSERT_EQ(turn(f, 9000, 3, true, &out), 0);
    const Raster r = imgdesk::raster_of(out);
    ASSERT_EQ(std::make_pair(r.w, r.h), std::make_pair(4u, 6u));
    EXPECT_EQ(r.esize, 3);
    const BMH b = picdesk::header(vxt::data_of(out));
    EXPECT_EQ(std::make_pair(b.hlut, b.hltlt), std::make_pair(0, 0)) << "the tables went into the pixels";
    // Source columns 0..2 (set bits) land in rows 6 - 1 - x.
    for (uint32_t i = 0; i < 6; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            ASSERT_EQ(r.at(j, i), i >= 3 ? picdesk::rgb(0, 40, 255) : picdesk::rgb(100, 0, 0)) << j << "," << i;
}

TEST_F(Turn, OnlyTheFirstPartOfAPictureIsTurned)
{
    const int32_t f = picture(4, 3, 1, [](uint32_t x, uint32_t y) { return 10 * x + y; });
    const int32_t hbmh = vxt::data_of(f);
    // A second part of 4 x 3 below the first; the placement tree describes 4 x 6 in two leaves.
    const int32_t second = vxt::make(RK_BMP, 0);
    ASSERT_GE(emm_resz(second, sizeof(BMP) + 12, nullptr), 0);
    vxt::edit<BMP>(second, [](BMP& b) { b.esize = 1; });
    ASSERT_GE(dsm_link(second, hbmh), 0);
    const BMHD tree[3] = {{0, 0, 4, 6, 2 * int32_t(sizeof(BMHD))}, {0, 0, 4, 3, 0}, {0, 3, 4, 3, -1}};
    const uint32_t at = sizeof(BMH) + 8;
    ASSERT_GE(emm_resz(hbmh, at + sizeof tree, nullptr), 0);
    ASSERT_EQ(emm_put(hbmh, at, sizeof tree, tree), 0);
    ASSERT_EQ(picdesk::info(hbmh).h, 6u);

    const Raster r = turned(f, 0, 1);
    ASSERT_EQ(std::make_pair(r.w, r.h), std::make_pair(4u, 3u));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(r.at(x, y), 10 * x + y);
}

TEST_F(Turn, TheMaskIsClearExactlyUnderTheTurnedPicture)
{
    constexpr uint32_t W = 9, H = 6;
    const int32_t f = picture(W, H, 3, [](uint32_t, uint32_t) { return 0u; });
    const CLR src = box_of(f);
    for (int32_t angle : {0, 3000, 13500, 27000}) {
        SCOPED_TRACE(angle);
        fill_byte = 0xFF;
        int32_t t = 0, m = 0;
        ASSERT_EQ(turn(f, angle, 3, false, &t), 0);
        const CLR turned_box = box;
        ASSERT_EQ(turn_mask(f, src, angle, turned_box, &m), 0);
        const Raster pic = imgdesk::raster_of(t), mask = imgdesk::raster_of(m);
        ASSERT_EQ(std::make_pair(mask.w, mask.h), std::make_pair(pic.w, pic.h));
        EXPECT_EQ(mask.esize, 0);
        const FRH mf = vxt::frame(m);
        EXPECT_EQ(std::make_tuple(mf.xpos, mf.ypos, mf.width, mf.height),
                  std::make_tuple(turned_box.x, turned_box.y, turned_box.w, turned_box.h));
        for (uint32_t i = 0; i < pic.h; ++i)
            for (uint32_t j = 0; j < pic.w; ++j)
                ASSERT_EQ(mask.at(j, i) == 0, pic.at(j, i) == 0) << j << "," << i;
        EXPECT_EQ(fill_byte, 0xFF);
    }
}

TEST_F(Turn, ACompressedSourceIsTurnedFromAnUncompressedCopy)
{
    const int32_t f = picture(40, 3, 0, [](uint32_t x, uint32_t y) { return (x / 8 + y) % 2; });
    int32_t part = 0;
    ASSERT_EQ(emm_get(vxt::data_of(f), sizeof(BMH), 4, &part), 0);
    ASSERT_EQ(pic_comp(part, 40, 3, nullptr), 0);
    const Raster r = turned(f, 0, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(r.at(x, y), (x / 8 + y) % 2) << x << "," << y;
    EXPECT_NE(vxt::read_rec<BMP>(part).ctype, 0) << "the source stays compressed";
}

TEST_F(Turn, AnAbortConfirmedStopsAndLeavesNothingLocked)
{
    const int32_t f = picture(16, 16, 1, [](uint32_t x, uint32_t y) { return x ^ y; });
    const struct {
        int16_t button;
        int32_t result;
    } cases[] = {{1, -380}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        answer = c.button;
        alerts.clear();
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, TRUE);
        int32_t t = 0;
        const int32_t r = turn(f, 4500, 1, false, &t);
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, FALSE);
        EXPECT_EQ(r, c.result);
        const size_t rows = Inverse(4500, 16, 16).nbmp.h;
        EXPECT_EQ(alerts.size(), c.button == 1 ? 1u : rows) << "asked at the start of each row";
        EXPECT_EQ(t != 0, c.result == 0) << "nothing made is left";
        // Both rasters came unlocked.
        int32_t part = 0;
        ASSERT_EQ(emm_get(vxt::data_of(f), sizeof(BMH), 4, &part), 0);
        void* a = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(emm_write(part, &a, &size), 0);
        ASSERT_EQ(emm_ewrite(part), 0);
    }
}

}  // namespace
