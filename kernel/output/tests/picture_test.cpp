// Pictures: what a picture answers about itself, compressed parts and their expansion, cutting and
// pasting, and pictures of every kind drawn onto every kind of target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../imageout.h"
#include "bitpicture.h"
#include "../../store/seam.h"
#include "vxk/blocks.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"

namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        before_ = blocks();
    }
    void TearDown() override
    {
        for (int32_t h : owned_)
            EXPECT_EQ(dsm_odelete(h), 0);
        vxwin_set_memory_status(nullptr);
        EXPECT_EQ(blocks(), before_) << "blocks left behind";
    }
    static int32_t blocks() { return vxk_seam::live_blocks(); }

    // A part of w x h pixels whose stored rows (padding included) are `rows`.
    int32_t part(int16_t esize, const std::vector<uint8_t>& rows, uint8_t sstat = 0, uint8_t ctype = 0)
    {
        int32_t h = 0;
        EXPECT_EQ(dsm_ocreate(RK_BMP, 0, &h), 0);
        void* a = nullptr;
        EXPECT_GE(emm_resz(h, uint32_t(sizeof(BMP) + rows.size()), &a), 0);
        BMP b;
        EXPECT_EQ(emm_get(h, 0, sizeof b, &b), 0);
        b.esize = uint8_t(esize);
        b.ctype = ctype;
        b.hd.sstat = sstat;
        EXPECT_EQ(emm_put(h, 0, sizeof b, &b), 0);
        if (!rows.empty()) {
            EXPECT_EQ(emm_put(h, sizeof(BMP), uint32_t(rows.size()), rows.data()), 0);
        }
        return h;
    }
    // A picture of one part placed whole.
    int32_t picture(int32_t hpart, uint32_t w, uint32_t h)
    {
        int32_t hp = 0;
        EXPECT_EQ(dsm_ocreate(RK_BMH, 0, &hp), 0);
        EXPECT_EQ(pic_set(hp, hpart, w, h), 0);
        owned_.push_back(hp);
        return hp;
    }
    // A picture of several parts and the placement tree given as it is stored.
    int32_t picture(const std::vector<int32_t>& parts, const std::vector<BMHD>& tree)
    {
        int32_t hp = 0;
        EXPECT_EQ(dsm_ocreate(RK_BMH, 0, &hp), 0);
        for (int32_t p : parts)
            EXPECT_EQ(dsm_link(p, hp), 0);
        uint32_t size = 0;
        EXPECT_EQ(emm_size(hp, &size), 0);
        void* a = nullptr;
        const auto bytes = uint32_t(tree.size() * sizeof(BMHD));
        EXPECT_GE(emm_ins(hp, size, bytes, &a), 0);
        if (bytes) {
            EXPECT_EQ(emm_put(hp, size, bytes, tree.data()), 0);
        }
        owned_.push_back(hp);
        return hp;
    }
    std::vector<uint8_t> data(int32_t h)
    {
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> d(size - sizeof(BMP));
        EXPECT_EQ(emm_get(h, sizeof(BMP), uint32_t(d.size()), d.data()), 0);
        return d;
    }
    BMP header(int32_t h)
    {
        BMP b{};
        EXPECT_EQ(emm_get(h, 0, sizeof b, &b), 0);
        return b;
    }

    std::vector<int32_t> owned_;
    int32_t before_ = 0;
};

// Rows of w x h pixels of esize, made by f(x, y) (a bit, a byte, or a 32-bit value).
template <class F>
std::vector<uint8_t> rows_of(int16_t esize, uint32_t w, uint32_t h, F f)
{
    const uint32_t rb = pic_swidth(esize, w);
    std::vector<uint8_t> r(size_t(rb) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* row = &r[size_t(y) * rb];
            const uint32_t v = f(x, y);
            if (esize == 0)
                row[x / 8] |= uint8_t((v & 1) << (7 - x % 8));
            else if (esize == 1)
                row[x] = uint8_t(v);
            else
                std::memcpy(&row[4 * x], &v, 4);
        }
    return r;
}

uint32_t pixel_of(int16_t esize, const std::vector<uint8_t>& r, uint32_t rb, uint32_t x, uint32_t y)
{
    const uint8_t* row = &r[size_t(y) * rb];
    if (esize == 0)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    if (esize == 1)
        return row[x];
    uint32_t v;
    std::memcpy(&v, &row[4 * x], 4);
    return v;
}


// ---- what a picture answers ----

TEST_F(Pictures, InfoAndSlices)
{
    int32_t hlut = 0;
    void* a = nullptr;
    ASSERT_EQ(emm_alloc(16 + 1024, 0, &hlut, &a), 0);
    ASSERT_EQ(emm_ewrite(hlut), 0);
    const BMHD two[] = {{0, 0, 8, 4, 40}, {0, 0, 8, 4, 0}, {0, 0, 8, 4, -1}};
    const struct {
        const char* what;
        std::vector<std::pair<int16_t, uint8_t>> parts;  // element size, colour kind
        bool table;
        int16_t esize, kind;
        uint32_t w, h;
    } cases[] = {
        {"no part", {}, false, -1, -1, 0, 0},
        {"1 and 8 bit", {{0, 0}, {1, 0}}, false, 1, 16, 8, 4},
        {"1 and 8 bit with a colour table", {{0, 0}, {1, 0}}, true, 1, 17, 8, 4},
        {"1 bit", {{0, 0}}, false, 0, 0, 8, 4},
        {"RGB", {{3, 0}}, false, 3, '0', 8, 4},
        {"CMYK", {{3, 3}, {3, 3}}, false, 3, '3', 8, 4},
        {"RGB and CMYK", {{3, 0}, {3, 3}}, false, 3, '?', 8, 4},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> parts;
        for (const auto& [esize, kind] : c.parts)
            parts.push_back(part(esize, std::vector<uint8_t>(64), kind));
        std::vector<BMHD> tree;
        if (parts.size() == 1)
            tree = {{0, 0, 8, 4, 0}};
        else if (parts.size() == 2)
            tree.assign(two, two + 3);
        const int32_t hp = picture(parts, tree);
        if (c.table) {
            BMH h;
            ASSERT_EQ(emm_get(hp, 0, sizeof h, &h), 0);
            h.hlut = hlut;
            ASSERT_EQ(emm_put(hp, 0, sizeof h, &h), 0);
        }
        int16_t esize = 0, kind = 0;
        uint32_t w = 1, h = 1;
        EXPECT_EQ(pic_info(hp, &esize, &kind, &w, &h), 0) << c.what;
        EXPECT_EQ(esize, c.esize) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        int16_t most = 0;
        EXPECT_EQ(pic_maxsize(hp, &most), 0);
        EXPECT_EQ(most, c.esize) << c.what;
        if (c.table) {
            BMH b;
            ASSERT_EQ(emm_get(hp, 0, sizeof b, &b), 0);
            b.hlut = 0;
            ASSERT_EQ(emm_put(hp, 0, sizeof b, &b), 0);
        }
    }
    // Drawing a picture without parts.
    uint8_t px[4] = {};
    ORD o{};
    o.pbase = px;
    o.swidth = 4;
    o.width = 32;
    o.height = 1;
    o.nplanes = 1;
    o.docplane = -1;
    PICOUT out{};
    out.hpic = picture(std::vector<int32_t>{}, {});
    out.pord = &o;
    out.wrmode = 3;
    out.tm[0] = out.tm[3] = 0x10000;
    EXPECT_EQ(pic_output(&out), PIC_EPART);
    EXPECT_EQ(emm_rel(hlut), 0);

    // Strips: the whole height with memory to spare, never fewer than 16 rows.
    const struct {
        uint32_t free, w, h;
        int16_t esize;
        uint32_t rows;
    } slices[] = {
        {100000000, 1000, 300, 1, 300},
        {100000000, 100, 10, 3, 16},   // a raster lower than 16 rows still gets 16
        {256 + 4000, 1000, 300, 1, 16},  // memory for 4 rows
        {256 + 40000, 1000, 300, 1, 39},  // 40000 less 40 for each of the 8 slices, by 1000 bytes a row
        {256 + 40000, 100, 3000, 0, 2495},  // 1-bit rows of 100 pixels are stored in 16 bytes
    };
    for (const auto& s : slices) {
        MEMORYSTATUS ms{};
        ms.dwLength = sizeof ms;
        ms.dwAvailPhys = s.free;
        ms.dwTotalPhys = s.free;
        vxwin_set_memory_status(&ms);
        uint32_t rows = 0;
        EXPECT_EQ(pic_slice(s.w, s.h, s.esize, &rows), 0);
        EXPECT_EQ(rows, s.rows) << s.free << " " << s.w << "x" << s.h;
    }
}

// ---- compression ----

TEST_F(Pictures, RunLengthPackets)
{
    // 130 equal bytes (the row's padding differs) and a 1 x 1 RGB part.
    std::vector<uint8_t> row(132, 7);
    row[130] = 1;
    row[131] = 2;
    const int32_t a = part(1, row);
    ASSERT_EQ(pic_comp(a, 130, 1, nullptr), 0);
    EXPECT_EQ(header(a).ctype, 1);
    EXPECT_EQ(data(a), (std::vector<uint8_t>{0xFF, 7, 0x81, 7, 1, 1, 2}));

    const int32_t b = part(3, {0, 10, 20, 30});
    int32_t hb = 0;
    ASSERT_EQ(pic_comp(b, 1, 1, &hb), 0);
    EXPECT_EQ(data(hb), (std::vector<uint8_t>{3, 0, 10, 20, 30}));
    EXPECT_EQ(header(b).ctype, 0);  // the source stays as it was

    // Compressing twice, or expanding what is not compressed, is refused.
    EXPECT_EQ(pic_comp(a, 130, 1, nullptr), PIC_ECOMP);
    EXPECT_EQ(pic_decomp(b, 1, 1, nullptr, nullptr), PIC_ECOMP);

    int32_t back = 0;
    ASSERT_EQ(pic_decomp(a, 130, 1, &back, nullptr), 0);
    EXPECT_EQ(header(back).ctype, 0);
    std::vector<uint8_t> want(132, 7);
    want[130] = want[131] = 0;  // expansion writes pixels, not padding
    EXPECT_EQ(data(back), want);
    for (int32_t h : {a, b, hb, back})
        EXPECT_EQ(dsm_odelete(h), 0);
}

// What the picture services make for their caller comes back unlocked: a module locks what it is
// handed, and a block left locked refuses that.
TEST_F(Pictures, WhatIsMadeForTheCallerComesBackUnlocked)
{
    const std::vector<uint8_t> row{1, 2, 3, 4};
    const int32_t src = part(1, row);
    const int32_t pic = picture(part(1, row), 4, 1);
    int32_t packed = 0, unpacked = 0, cut = 0;
    ASSERT_EQ(pic_comp(src, 4, 1, &packed), 0);
    ASSERT_EQ(pic_decomp(packed, 4, 1, &unpacked, nullptr), 0);
    ASSERT_EQ(pic_cut(pic, &cut, 1, 0, 2, 1), 0);
    const std::pair<const char*, int32_t> made[] = {
        {"compressed copy", packed}, {"expanded copy", unpacked}, {"cut", cut}, {"picture header", pic}};
    for (const auto& [what, h] : made) {
        void* a = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(emm_write(h, &a, &size), 0) << what;
        EXPECT_EQ(emm_ewrite(h), 0) << what;
    }
    for (int32_t h : {src, packed, unpacked, cut})
        EXPECT_EQ(dsm_odelete(h), 0);
}

// Rows of every width survive compression and expansion: 1-bit rows are stored padded to 32
// pixels, 8-bit rows to 4.
TEST_F(Pictures, RoundTripsOfEveryWidth)
{
    const struct {
        int16_t esize;
        uint32_t w;
    } cases[] = {{0, 1}, {0, 7}, {0, 33}, {0, 100}, {1, 1}, {1, 3}, {1, 5}, {3, 1}, {3, 3}};
    for (const auto& c : cases) {
        const uint32_t h = 9;
        const auto rows = rows_of(c.esize, c.w, h, [](uint32_t x, uint32_t y) {
            return y % 3 == 0 ? 0xFFFFFFFFu : (x * 37 + y * 11) * 0x01010101u ^ (x / 4);
        });
        const int32_t p = part(c.esize, rows);
        ASSERT_EQ(pic_comp(p, c.w, h, nullptr), 0) << c.esize << "/" << c.w;
        ASSERT_EQ(pic_decomp(p, c.w, h, nullptr, nullptr), 0) << c.esize << "/" << c.w;
        const auto back = data(p);
        const uint32_t rb = pic_swidth(c.esize, c.w);
        ASSERT_EQ(back.size(), size_t(rb) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                ASSERT_EQ(pixel_of(c.esize, back, rb, x, y), pixel_of(c.esize, rows, rb, x, y))
                    << c.esize << "/" << c.w << " at " << x << "," << y;
        EXPECT_EQ(dsm_odelete(p), 0);
    }
}

// With free memory for less than two copies, compression in place goes strip by strip.
TEST_F(Pictures, InPlaceWithLittleMemory)
{
    const uint32_t w = 64, h = 64;
    const auto rows = rows_of(1, w, h, [](uint32_t x, uint32_t y) { return (x / 5 + y / 3) * 17; });
    const int32_t p = part(1, rows);
    const int32_t hp = picture(p, w, h);
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof ms;
    ms.dwAvailPhys = 256 + 2048;  // eight rows of the picture's 64
    ms.dwTotalPhys = 1 << 20;
    vxwin_set_memory_status(&ms);
    ASSERT_EQ(pic_comp(p, w, h, nullptr), 0);
    vxwin_set_memory_status(nullptr);
    EXPECT_EQ(header(p).ctype, 1);
    EXPECT_LT(data(p).size(), rows.size());
    int16_t esize = -1;
    EXPECT_EQ(pic_maxsize(hp, &esize), 0);  // still the picture's part
    EXPECT_EQ(esize, 1);
    ASSERT_EQ(pic_decomp(p, w, h, nullptr, nullptr), 0);
    EXPECT_EQ(data(p), rows);
}

int g_calls = 0, g_fail_at = 0;
bool fail_one() { return ++g_calls == g_fail_at; }

// Compression in place that fails at any allocation leaves the part as it was.
TEST_F(Pictures, FailedInPlaceCompressionKeepsThePart)
{
    const uint32_t w = 64, h = 64;
    const auto rows = rows_of(1, w, h, [](uint32_t x, uint32_t y) { return (x / 5 + y / 3) * 17 + x % 2; });
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof ms;
    ms.dwAvailPhys = 256 + 1024;  // strips of eight rows
    ms.dwTotalPhys = 1 << 20;
    int failed = 0;
    for (g_fail_at = 1; g_fail_at <= 40; ++g_fail_at) {
        const int32_t p = part(1, rows);
        const int32_t blocks_before = blocks();
        vxwin_set_memory_status(&ms);
        g_calls = 0;
        vxk_seam::set_alloc_fault(fail_one);
        const int32_t r = pic_comp(p, w, h, nullptr);
        vxk_seam::set_alloc_fault(nullptr);
        vxwin_set_memory_status(nullptr);
        if (r < 0) {
            ++failed;
            EXPECT_EQ(r, -4) << "allocation " << g_fail_at;
            EXPECT_EQ(header(p).ctype, 0) << "allocation " << g_fail_at;
            EXPECT_EQ(data(p), rows) << "allocation " << g_fail_at;
            EXPECT_EQ(blocks(), blocks_before) << "allocation " << g_fail_at;
        } else {
            EXPECT_EQ(header(p).ctype, 1);
        }
        EXPECT_EQ(dsm_odelete(p), 0);
    }
    EXPECT_GT(failed, 1);
}

TEST_F(Pictures, ExpandingARectangle)
{
    for (int16_t esize : {0, 1, 3}) {
        const uint32_t w = 41, h = 7;
        const auto rows = rows_of(esize, w, h, [](uint32_t x, uint32_t y) { return (x * 7 + y * 3) * 0x01020300u + x % 3; });
        const int32_t p = part(esize, rows);
        ASSERT_EQ(pic_comp(p, w, h, nullptr), 0);
        const CLR r{5, 2, 13, 4};
        int32_t q = 0;
        ASSERT_EQ(pic_decomp(p, w, h, &q, &r), 0);
        const auto got = data(q);
        const uint32_t rb = pic_swidth(esize, w), qb = pic_swidth(esize, r.w);
        ASSERT_EQ(got.size(), size_t(qb) * r.h);
        for (uint32_t y = 0; y < r.h; ++y)
            for (uint32_t x = 0; x < r.w; ++x)
                ASSERT_EQ(pixel_of(esize, got, qb, x, y), pixel_of(esize, rows, rb, x + 5, y + 2)) << esize;
        const CLR outside{30, 0, 12, 7};
        int32_t none = -1;
        EXPECT_EQ(pic_decomp(p, w, h, &none, &outside), PIC_EPART);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(dsm_odelete(q), 0);
        EXPECT_EQ(dsm_odelete(p), 0);
    }
}

// ---- cutting and pasting ----

TEST_F(Pictures, CutThenPasteRestores)
{
    for (int16_t esize : {0, 1, 3}) {
        const uint32_t w = 40, h = 12;
        // 32-bit pixels are {0, red, green, blue}.
        const uint32_t mask = esize == 3 ? 0xFFFFFF00u : 0xFFu;
        const auto rows = rows_of(esize, w, h, [mask](uint32_t x, uint32_t y) {
            return (((x + y) % 3 == 0 ? 0u : 0xFFFFFFFFu) ^ ((x * 29 + y * 13) * 0x01010101u)) & mask;
        });
        const int32_t hp = picture(part(esize, rows), w, h);
        int32_t cut = 0;
        ASSERT_EQ(pic_cut(hp, &cut, 9, 3, 17, 6), 0) << esize;
        const auto piece = data(cut);
        const uint32_t rb = pic_swidth(esize, w), cb = pic_swidth(esize, 17);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 17; ++x)
                ASSERT_EQ(pixel_of(esize, piece, cb, x, y), pixel_of(esize, rows, rb, x + 9, y + 3))
                    << esize << " cut at " << x << "," << y;

        // The picture loses the rectangle; pasting the cut part brings it back.
        BMH hd;
        ASSERT_EQ(emm_get(hp, 0, sizeof hd, &hd), 0);
        int32_t hpart = 0;
        ASSERT_EQ(emm_get(hp, sizeof(BMH), 4, &hpart), 0);
        std::vector<uint8_t> blank(rows.size(), 0x5A);
        ASSERT_EQ(emm_put(hpart, sizeof(BMP), uint32_t(blank.size()), blank.data()), 0);
        PPASTE pp{};
        pp.hpic = hp;
        pp.hbmp = cut;
        pp.bmp_w = 17;
        pp.bmp_h = 6;
        pp.pro = {9, 3, 17, 6};
        pp.wrmode = 3;
        ASSERT_EQ(pic_paste(&pp), 0) << esize;
        const auto after = data(hpart);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const bool in = x >= 9 && x < 26 && y >= 3 && y < 9;
                ASSERT_EQ(pixel_of(esize, after, rb, x, y), in ? pixel_of(esize, rows, rb, x, y)
                                                               : pixel_of(esize, blank, rb, x, y))
                    << esize << " pasted at " << x << "," << y;
            }
        EXPECT_EQ(dsm_odelete(cut), 0);
    }
}

TEST_F(Pictures, PasteNeedsOnePart)
{
    const int32_t a = part(1, std::vector<uint8_t>(32)), b = part(1, std::vector<uint8_t>(32));
    const int32_t hp = picture({a, b}, {{0, 0, 8, 4, 40}, {0, 0, 8, 2, 0}, {0, 2, 8, 2, -1}});
    const int32_t c = part(1, std::vector<uint8_t>(32));
    PPASTE pp{};
    pp.hpic = hp;
    pp.hbmp = c;
    pp.bmp_w = 8;
    pp.bmp_h = 4;
    EXPECT_EQ(pic_paste(&pp), PIC_EPART);
    EXPECT_EQ(dsm_odelete(c), 0);
}

// ---- drawing ----

// A target of 24 x 24 pixels with its own pixels. Memory only.
struct Target {
    Target(uint8_t esize, uint8_t planes, uint32_t flags, int32_t mode)
    {
        o.esize = esize;
        o.nplanes = planes;
        o.flags = flags;
        o.width = o.height = kSide;
        o.docplane = -1;
        o.mode = mode;
        o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        o.width = kSide;
        o.ioff = int32_t(o.swidth * kSide);
        px.assign(size_t(o.swidth) * kSide * planes, 0x33);
        o.pbase = px.data();
    }
    // The pixel as red, green and blue for a picture of the drawing.
    uint32_t rgb(uint32_t x, uint32_t y) const
    {
        const uint8_t* row = &px[size_t(y) * o.swidth];
        auto bit = [&](uint32_t p) { return (row[size_t(p) * uint32_t(o.ioff) + x / 8] >> (7 - x % 8)) & 1; };
        if (o.esize == 3) {
            const uint8_t* e = &row[4 * x];
            if (o.mode == 3) {  // inks
                auto ink = [&](int i) { return uint32_t(std::max(0, 255 - e[i] - e[3])); };
                return ink(0) << 16 | ink(1) << 8 | ink(2);
            }
            return uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3];
        }
        if (o.esize == 1)
            return row[x] * 0x010101u;
        if (o.nplanes == 3)
            return (bit(0) ? 0xFF0000u : 0) | (bit(1) ? 0xFF00u : 0) | (bit(2) ? 0xFFu : 0);
        const bool white = bit(0) != ((o.flags & ORD_INVERTED) != 0);
        return white ? 0xFFFFFFu : 0;
    }
    static constexpr uint32_t kSide = 24;
    std::vector<uint8_t> px;
    ORD o{};
};

// Pictures of every kind onto targets of every kind, beside each other in one picture; CMYK
// pictures reach nothing but CMYK rasters without a separation module.
TEST_F(Pictures, EveryKindOntoEveryTarget)
{
    constexpr uint32_t w = 12, h = 12;
    int32_t hlut = 0, htlt = 0;
    void* a = nullptr;
    ASSERT_EQ(emm_alloc(16 + 1024, 0, &hlut, &a), 0);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t e[4] = {0, uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i % 4 * 80)};
        std::memcpy(static_cast<uint8_t*>(a) + 16 + 4 * i, e, 4);
    }
    ASSERT_EQ(emm_ewrite(hlut), 0);
    ASSERT_EQ(emm_alloc(sizeof(TLT) + 256, 0, &htlt, &a), 0);
    for (uint32_t i = 0; i < 256; ++i)
        static_cast<uint8_t*>(a)[sizeof(TLT) + i] = uint8_t(64 + i / 2);  // a flatter transfer
    ASSERT_EQ(emm_ewrite(htlt), 0);

    struct Kind {
        const char* what;
        int16_t esize;
        uint8_t sstat;
        bool table;
        uint32_t (*f)(uint32_t, uint32_t);
    };
    const Kind kinds[] = {
        {"1 bit", 0, 0, false, [](uint32_t x, uint32_t y) { return (x / 2 + y / 3) % 2; }},
        {"grey", 1, 0, false, [](uint32_t x, uint32_t y) { return x * 20 + y * 2; }},
        {"colour table", 1, 0, true, [](uint32_t x, uint32_t y) { return x / 3 + 4 * (y / 3); }},
        {"RGB", 3, 0, false, [](uint32_t x, uint32_t y) { return (x * 21) << 8 | (y * 21) << 16 | 128u << 24; }},
        {"CMYK", 3, 3, false, [](uint32_t x, uint32_t y) { return x * 21 | (y * 21) << 8 | 40u << 24; }},
    };
    struct Tgt {
        const char* what;
        uint8_t esize, planes;
        uint32_t flags;
        int32_t mode;
        bool transfer;
    };
    const Tgt targets[] = {
        {"32 bit", 3, 1, 0, 0, false},          {"dither", 1, 1, ORD_PALETTE, 4, false},
        {"8 bit transfer", 1, 1, 0, 4, true},   {"1 bit", 0, 1, 0, 4, false},
        {"1 bit inverted", 0, 1, ORD_INVERTED, 4, false}, {"3 planes", 0, 3, 0, 4, false},
        {"CMYK", 3, 1, 0, 3, false},
    };
    constexpr int kCols = 7, kRows = 5, kTile = Target::kSide + 1;
    std::vector<uint8_t> shot(size_t(kCols * kTile) * (kRows * kTile) * 3, 0x80);
    for (int k = 0; k < kRows; ++k) {
        const Kind& kd = kinds[k];
        const int32_t hp = picture(part(kd.esize, rows_of(kd.esize, w, h, kd.f), kd.sstat), w, h);
        if (kd.table) {
            BMH b;
            ASSERT_EQ(emm_get(hp, 0, sizeof b, &b), 0);
            b.hlut = hlut;
            ASSERT_EQ(emm_put(hp, 0, sizeof b, &b), 0);
        }
        for (int t = 0; t < kCols; ++t) {
            const Tgt& tg = targets[t];
            Target tr(tg.esize, tg.planes, tg.flags, tg.mode);
            if (tg.transfer)
                tr.o.htlt = htlt;
            CLR pro{0, 0, Target::kSide, Target::kSide};
            PICOUT out{};
            out.hpic = hp;
            out.pord = &tr.o;
            out.ppro = &pro;
            out.wrmode = 3;
            out.tm[0] = out.tm[3] = 0x10000;
            const int32_t want = kd.sstat == 3 && tg.mode != 3 ? PIC_ESEP : 0;
            EXPECT_EQ(pic_output(&out), want) << kd.what << " onto " << tg.what;
            for (uint32_t y = 0; y < Target::kSide; ++y)
                for (uint32_t x = 0; x < Target::kSide; ++x) {
                    const uint32_t v = tr.rgb(x, y);
                    uint8_t* d = &shot[((size_t(k) * kTile + y) * (kCols * kTile) + size_t(t) * kTile + x) * 3];
                    d[0] = uint8_t(v >> 16);
                    d[1] = uint8_t(v >> 8);
                    d[2] = uint8_t(v);
                }
        }
        if (kd.table) {
            BMH b;
            ASSERT_EQ(emm_get(hp, 0, sizeof b, &b), 0);
            b.hlut = 0;
            ASSERT_EQ(emm_put(hp, 0, sizeof b, &b), 0);
        }
    }
    expect_png("picture_kinds", kCols * kTile, kRows * kTile, PNG_FORMAT_RGB, shot);
    EXPECT_EQ(emm_rel(hlut), 0);
    EXPECT_EQ(emm_rel(htlt), 0);
}

// Draws picture hp into rectangle pro (null: 1:1 at the origin) of a new w x h 32-bit target
// whose pixels start as 0x5A5A5A5A, with transform tm, and gives its pixels.
std::vector<uint32_t> drawn_into(int32_t hp, uint32_t w, uint32_t h, const CLR* pro, const int32_t (&tm)[4],
                                 int32_t* pstatus)
{
    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    o.width = w;
    o.height = h;
    o.docplane = -1;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    o.ioff = int32_t(o.swidth * h);
    std::vector<uint32_t> px(size_t(w) * h, 0x5A5A5A5A);
    o.pbase = px.data();
    CLR to = pro ? *pro : CLR{};
    PICOUT out{};
    out.hpic = hp;
    out.pord = &o;
    out.ppro = pro ? &to : nullptr;
    out.wrmode = 3;
    std::memcpy(out.tm, tm, sizeof tm);
    *pstatus = pic_output(&out);
    return px;
}

// Draws picture hp (1:1 unless pro says where, mirrored as asked) onto a new 32-bit target and
// gives its pixels.
std::vector<uint32_t> drawn(int32_t hp, uint32_t w, uint32_t h, int32_t* pstatus, int32_t mirror_x = 0x10000,
                            int32_t mirror_y = 0x10000, const CLR* pro = nullptr)
{
    return drawn_into(hp, w, h, pro, {mirror_x, 0, 0, mirror_y}, pstatus);
}

// An RGB picture into a 32-bit raster without a separation module takes each channel through its
// own tone table in one pass: red, green and blue tables of their own, at its size and reduced.
TEST_F(Pictures, RgbIntoLongsTakesEachChannelsToneTable)
{
    constexpr uint32_t w = 16, h = 8;
    auto f = [](uint32_t x, uint32_t y) { return (x * 15) << 8 | (y * 30) << 16 | (x * 7 + y * 9) << 24 | 0x11u; };
    const int32_t hp = picture(part(3, rows_of(3, w, h, f)), w, h);
    int32_t list = 0;
    ASSERT_EQ(dsm_ocreate(RK_GSL, RK_TLT, &list), 0);
    uint8_t (*const tone[3])(uint8_t) = {[](uint8_t v) { return uint8_t(v / 2); },
                                          [](uint8_t v) { return uint8_t(255 - v); },
                                          [](uint8_t v) { return uint8_t(v < 128 ? 0 : 255); }};
    for (auto* t : tone) {
        int32_t ht = 0;
        ASSERT_EQ(dsm_ocreate(RK_TLT, 0, &ht), 0);
        ASSERT_GE(emm_resz(ht, sizeof(TLT) + 256, nullptr), 0);
        uint8_t tab[256];
        for (int v = 0; v < 256; ++v)
            tab[v] = t(uint8_t(v));
        ASSERT_EQ(emm_put(ht, sizeof(TLT), 256, tab), 0);
        ASSERT_GE(dsm_link(ht, list), 0);
    }
    ASSERT_GE(dsm_link(list, hp), 0);
    BMH b;
    ASSERT_EQ(emm_get(hp, 0, sizeof b, &b), 0);
    ASSERT_EQ(b.hltlt, list);
    for (const uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(scale);
        const CLR pro{0, 0, w / scale, h / scale};
        int32_t r = -1;
        const std::vector<uint32_t> px = drawn(hp, w, h, &r, 0x10000, 0x10000, &pro);
        ASSERT_EQ(r, 0);
        for (uint32_t y = 0; y < h / scale; ++y)
            for (uint32_t x = 0; x < w / scale; ++x) {
                // A reduction takes the middle pixel of each square.
                const uint32_t v = f(x * scale + scale / 2, y * scale + scale / 2);
                uint8_t got[4];
                std::memcpy(got, &px[size_t(y) * w + x], 4);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got[c + 1], tone[c](uint8_t(v >> (8 * (c + 1))))) << x << "," << y << " channel " << c;
            }
    }
}

// A compressed picture draws as its expansion does, also when memory takes it strip by strip and
// when the strips run from the bottom up.
TEST_F(Pictures, CompressedPartsDrawAsExpanded)
{
    const uint32_t w = 30, h = 40;
    for (int16_t esize : {0, 1, 3}) {
        const auto rows = rows_of(esize, w, h, [](uint32_t x, uint32_t y) {
            return ((x / 4 + y / 5) % 2 ? 0xFFFFFF00u : (x * 8) << 8 | (y * 6) << 16) | ((x + y) & 1);
        });
        const int32_t plain = picture(part(esize, rows), w, h);
        const int32_t packed = picture(part(esize, rows), w, h);
        int32_t hpart = 0;
        ASSERT_EQ(emm_get(packed, sizeof(BMH), 4, &hpart), 0);
        ASSERT_EQ(pic_comp(hpart, w, h, nullptr), 0);
        for (int32_t my : {0x10000, -0x10000}) {
            for (uint32_t mem : {0u, 256u + 700u}) {
                if (mem) {
                    MEMORYSTATUS ms{};
                    ms.dwLength = sizeof ms;
                    ms.dwAvailPhys = mem;
                    ms.dwTotalPhys = 1 << 20;
                    vxwin_set_memory_status(&ms);
                }
                int32_t r1 = 0, r2 = 0;
                const auto want = drawn(plain, w, h, &r1, 0x10000, my);
                const auto got = drawn(packed, w, h, &r2, 0x10000, my);
                vxwin_set_memory_status(nullptr);
                EXPECT_EQ(r1, 0);
                EXPECT_EQ(r2, 0) << esize;
                EXPECT_EQ(got, want) << "element size " << esize << " mirror " << my << " memory " << mem;
            }
        }
    }
}

// Parts lie where the placement tree puts them, each drawing its share of the picture.
TEST_F(Pictures, PartsDrawWhereTheyArePlaced)
{
    const auto left = rows_of(3, 4, 3, [](uint32_t x, uint32_t y) { return (x + 1) << 8 | (y + 1) << 16; });
    const auto right = rows_of(3, 5, 3, [](uint32_t x, uint32_t y) { return (x + 10) << 8 | (y + 1) << 24; });
    const int32_t hp = picture({part(3, left), part(3, right)},
                               {{0, 0, 9, 3, 40}, {0, 0, 4, 3, 0}, {4, 0, 5, 3, -1}});
    int32_t r = 0;
    const auto px = drawn(hp, 9, 3, &r);
    ASSERT_EQ(r, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            const uint32_t want = x < 4 ? pixel_of(3, left, 16, x, y) : pixel_of(3, right, 20, x - 4, y);
            EXPECT_EQ(px[y * 9 + x], want) << x << "," << y;
        }
    // Mirrored, the parts change sides.
    const auto mx = drawn(hp, 9, 3, &r, -0x10000);
    ASSERT_EQ(r, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            EXPECT_EQ(mx[y * 9 + x], px[y * 9 + 8 - x]) << x << "," << y;
}

// Enlarged or reduced, mirrored or turned, a picture covers exactly the pixels of its rectangle:
// its first and last rows and columns, and nothing beside them. Its corner pixels show the
// picture's corners; two parts meet without a gap.
TEST_F(Pictures, ScaledPicturesFillTheirRectangle)
{
    constexpr int32_t I = 0x10000;
    struct Case {
        const char* what;
        uint32_t pw, ph;  // picture
        CLR to;           // destination
        int32_t tm[4];
        bool parts;       // two parts side by side, 4 and pw - 4 wide
    };
    const Case cases[] = {
        {"8 to 40", 8, 8, {10, 10, 40, 40}, {I, 0, 0, I}, false},
        {"8 to 40 mirrored in x", 8, 8, {10, 10, 40, 40}, {-I, 0, 0, I}, false},
        {"8 to 40 mirrored in y", 8, 8, {10, 10, 40, 40}, {I, 0, 0, -I}, false},
        {"3 x 5 to 10 x 23", 3, 5, {7, 4, 10, 23}, {I, 0, 0, I}, false},
        {"3 x 5 to 10 x 23 mirrored", 3, 5, {7, 4, 10, 23}, {-I, 0, 0, -I}, false},
        {"6 x 4 to 9 x 7", 6, 4, {3, 5, 9, 7}, {I, 0, 0, I}, false},
        {"40 to 8", 40, 40, {10, 10, 8, 8}, {I, 0, 0, I}, false},
        {"30 x 20 to 7 x 11 mirrored", 30, 20, {2, 3, 7, 11}, {-I, 0, 0, -I}, false},
        {"8 x 6 turned into 18 x 24", 8, 6, {5, 5, 18, 24}, {0, -I, I, 0}, false},
        {"two parts 9 to 40", 9, 3, {10, 10, 40, 12}, {I, 0, 0, I}, true},
        {"two parts 9 to 40 mirrored", 9, 3, {10, 10, 40, 12}, {-I, 0, 0, I}, true},
        {"two parts 9 to 5", 9, 3, {1, 1, 5, 2}, {I, 0, 0, I}, true},
    };
    constexpr uint32_t kW = 64, kH = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every pixel differs from the target's and tells its place.
        auto at = [](uint32_t x, uint32_t y) { return (x + 1) << 8 | (y + 1) << 16 | 0x1000000u; };
        int32_t hp = 0;
        if (c.parts) {
            const auto left = rows_of(3, 4, c.ph, at);
            const auto right =
                rows_of(3, c.pw - 4, c.ph, [&](uint32_t x, uint32_t y) { return at(x + 4, y); });
            hp = picture({part(3, left), part(3, right)},
                         {{0, 0, c.pw, c.ph, 40}, {0, 0, 4, c.ph, 0}, {4, 0, c.pw - 4, c.ph, -1}});
        } else {
            hp = picture(part(3, rows_of(3, c.pw, c.ph, at)), c.pw, c.ph);
        }
        int32_t r = 0;
        const auto px = drawn_into(hp, kW, kH, &c.to, c.tm, &r);
        ASSERT_EQ(r, 0);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const bool inside = int64_t{x} >= c.to.x && x < c.to.x + c.to.w && int64_t{y} >= c.to.y &&
                                    y < c.to.y + c.to.h;
                EXPECT_EQ(px[y * kW + x] != 0x5A5A5A5Au, inside) << x << "," << y;
            }
        // Each corner of the rectangle shows the picture's pixel under its centre. (A part reduced
        // on its own samples the centres of its own share.)
        if (c.parts && c.to.w < c.pw)
            continue;
        const uint16_t m = mca_mirflags(c.tm);
        auto under = [](uint32_t d, uint32_t a, uint32_t b, bool mirrored) {
            return uint32_t((2 * uint64_t{mirrored ? a - 1 - d : d} + 1) * b / (2 * uint64_t{a}));
        };
        for (uint32_t dy : {0u, c.to.h - 1})
            for (uint32_t dx : {0u, c.to.w - 1}) {
                // Turned, the rectangle's rows run along the picture's columns.
                const uint32_t sx = m & 1 ? under(dy, c.to.h, c.pw, m & 4) : under(dx, c.to.w, c.pw, m & 2);
                const uint32_t sy = m & 1 ? under(dx, c.to.w, c.ph, m & 2) : under(dy, c.to.h, c.ph, m & 4);
                EXPECT_EQ(px[(c.to.y + dy) * kW + c.to.x + dx], at(sx, sy)) << "corner " << dx << "," << dy;
            }
    }
}

// Damaged pictures from documents are refused before a byte outside their blocks is read or
// written; the sanitizer build watches the blocks.
TEST_F(Pictures, DamagedPicturesAreRefused)
{
    const std::vector<uint8_t> pixels(64, 0x77);
    const struct {
        const char* what;
        std::vector<BMHD> tree;
    } trees[] = {
        {"child beyond the block", {{0, 0, 8, 8, 40}, {0, 0, 8, 8, 0}}},
        {"child cut off by the block's end", {{0, 0, 8, 8, 30}, {0, 0, 8, 8, 0}, {0, 0, 8, 8, 0}}},
        {"part the picture lacks", {{0, 0, 8, 8, -1}}},
        {"part far beyond", {{0, 0, 8, 8, INT32_MIN}}},
        {"children shared", {{0, 0, 8, 8, 40}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 0}}},
        {"a chain doubling at every level",
         {{0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20},
          {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 20}, {0, 0, 8, 8, 0}}},
        {"no record", {}},
    };
    for (const auto& c : trees) {
        const int32_t hp = picture({part(1, pixels)}, c.tree);
        int32_t r = 0;
        drawn(hp, 8, 8, &r);
        EXPECT_EQ(r, -25) << c.what;
    }

    const struct {
        const char* what;
        std::vector<uint8_t> stream;  // for 8 x 2 bytes
    } streams[] = {
        {"ends early", {0x87, 1}},
        {"literal cut off", {0x87, 1, 7, 1, 2, 3}},
        {"runs past the part", {0x87, 1, 0x88, 2}},
        {"goes on after the part", {0x8F, 1, 0, 9}},
        {"nothing", {}},
    };
    for (const auto& c : streams) {
        const int32_t p = part(1, c.stream, 0, 1);
        const int32_t hp = picture(p, 8, 2);
        int32_t r = 0;
        drawn(hp, 8, 2, &r);
        EXPECT_EQ(r, -25) << c.what;
        int32_t q = -1;
        EXPECT_EQ(pic_decomp(p, 8, 2, &q, nullptr), -25) << c.what;
        EXPECT_EQ(q, 0);
    }
    // The same, sound: 16 bytes.
    const int32_t hp = picture(part(1, {0x87, 1, 0x87, 2}, 0, 1), 8, 2);
    int32_t r = 0;
    drawn(hp, 8, 2, &r);
    EXPECT_EQ(r, 0);
}

int g_allocs = 0;
bool count_alloc()
{
    ++g_allocs;
    return false;
}

// A part's size comes from its placement record, its rows from its data: a part whose data
// cannot fill the size the record claims is refused before any buffer is made for that size,
// while a large sound part still draws, scaled down or partly visible.
TEST_F(Pictures, PartsLargerThanTheirDataAreRefusedUnmade)
{
    // Packets of ink for rows of w 1-bit pixels: the longest repeats there are.
    auto ink = [](uint32_t w, uint32_t h) {
        std::vector<uint8_t> s;
        for (uint64_t left = uint64_t{pic_swidth(0, w)} * h; left;) {
            const auto n = uint8_t(std::min<uint64_t>(left, 128));
            s.insert(s.end(), {uint8_t(0x80 + n - 1), 0});
            left -= n;
        }
        return s;
    };
    CLR into{0, 0, 20, 20};
    CLR half{-5000, -5000, 10000, 10000};
    const struct {
        const char* what;
        uint8_t ctype;
        uint32_t w, h;  // the placement record's
        std::vector<uint8_t> data;
        CLR* pro;
        int32_t want;
    } cases[] = {
        {"a record far wider than the packets", 1, 0x25000000, 9, ink(37, 9), &into, -25},
        {"a record taller than the packets, top rows drawn", 1, 37, 1000000, ink(37, 40), nullptr, -25},
        {"one packet short of the record", 1, 10000, 10000, [&] {
             auto s = ink(10000, 10000);
             s.resize(s.size() - 2);
             return s;
         }(), &into, -25},
        {"rows beyond the stored data", 0, 0x25000000, 9, std::vector<uint8_t>(64, 0), &into, -25},
        {"a module's compression, no module", 2, 0x25000000, 9, ink(37, 9), &into, PIC_EDECOMP},
        {"10000 x 10000 scaled down", 1, 10000, 10000, ink(10000, 10000), &into, 0},
        {"10000 x 10000 partly visible", 1, 10000, 10000, ink(10000, 10000), &half, 0},
    };
    for (const auto& c : cases) {
        const int32_t p = part(0, c.data, 0, c.ctype);
        const int32_t hp = picture(p, c.w, c.h);
        int32_t r = 0;
        g_allocs = 0;
        vxk_seam::set_alloc_fault(count_alloc);
        const auto px = drawn(hp, 20, 20, &r, 0x10000, 0x10000, c.pro);
        const int drawing = g_allocs;
        vxk_seam::set_alloc_fault(nullptr);
        EXPECT_EQ(r, c.want) << c.what;
        if (c.want < 0) {
            EXPECT_EQ(drawing, 0) << c.what;
            EXPECT_EQ(px, std::vector<uint32_t>(400, 0x5A5A5A5A)) << c.what;
        } else {
            // Ink over the whole target, which the destination covers.
            EXPECT_EQ(px, std::vector<uint32_t>(400, 0)) << c.what;
        }
        if (c.ctype == 1 && c.want < 0) {
            int32_t q = -1;
            g_allocs = 0;
            vxk_seam::set_alloc_fault(count_alloc);
            EXPECT_EQ(pic_decomp(p, c.w, c.h, &q, nullptr), -25) << c.what;
            vxk_seam::set_alloc_fault(nullptr);
            EXPECT_EQ(g_allocs, 0) << c.what;
            EXPECT_EQ(q, 0);
        }
    }
}

TEST_F(Pictures, WhatCannotBeDrawn)
{
    int32_t r = 0;
    // Compressed by a module, and no module there.
    drawn(picture(part(1, std::vector<uint8_t>(8), 0, 2), 4, 2), 4, 2, &r);
    EXPECT_EQ(r, PIC_EDECOMP);
    // Not a picture.
    int32_t tlt = 0;
    ASSERT_EQ(dsm_ocreate(RK_TLT, 0, &tlt), 0);
    owned_.push_back(tlt);
    drawn(tlt, 4, 2, &r);
    EXPECT_EQ(r, -20);
    // An area outside the picture.
    const int32_t hp = picture(part(1, std::vector<uint8_t>(8)), 4, 2);
    uint32_t px[8];
    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    o.width = 4;
    o.height = 2;
    o.swidth = 16;
    o.docplane = -1;
    o.pbase = px;
    CLR area{1, 0, 4, 2};
    PICOUT out{};
    out.hpic = hp;
    out.pord = &o;
    out.parea = &area;
    out.tm[0] = out.tm[3] = 0x10000;
    EXPECT_EQ(pic_output(&out), PIC_EPART);
}

// Pictures that are not frames are drawn upright with write mode "or".
TEST_F(Pictures, DrawingCombinesByOr)
{
    const int32_t hp = picture(part(0, {0xAA, 0, 0, 0}), 8, 1);
    uint8_t px[4] = {0xF0, 0, 0, 0};
    ORD o{};
    o.nplanes = 1;
    o.width = 8;
    o.height = 1;
    o.swidth = 4;
    o.ioff = 4;
    o.docplane = -1;
    o.mode = 4;
    o.pbase = px;
    ASSERT_EQ(pic_draw(hp, 0, 0, &o, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(px[0], 0xFA);
}

}  // namespace
