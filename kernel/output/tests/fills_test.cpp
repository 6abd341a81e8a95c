// Fill rasters of colours and the fill mapping of 1-bit masks, with stand-ins for the screening
// ('xFGE') and separation ('xCOL') modules.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../fills.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace mods {

constexpr int32_t kFge = 11, kCol = 13;
// Both are off unless a test switches one on. The tests that do so call ras_update() afterwards
// and then set h_fstlst again.
bool fge = false, col = false;
int32_t hfilter = 0;       // the tile block 'xFGE' gives
int32_t col_answer = 0;    // what 'xCOL' answers
uint8_t col_intens = 0;
MXFP_CS_SEP last{};        // the last separation request
COLDEF last_src{};

}  // namespace mods

// Stand in for the kernel's module lookup and calls in this test program.
int32_t evn_mfind(uint32_t xid, int32_t*)
{
    if (xid == vx_fourcc("xFGE") && mods::fge)
        return mods::kFge;
    if (xid == vx_fourcc("xCOL") && mods::col)
        return mods::kCol;
    return 0;
}

int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par)
{
    if (id == mods::kFge && fnc == 1) {
        static_cast<MXFP_FGEN*>(par)->hfilter = mods::hfilter;
        return 0;
    }
    if (id == mods::kCol && fnc == 1) {
        auto* b = static_cast<MXFP_CS_SEP*>(par);
        // The request is copied before the answer is written into it, so the test sees what the
        // caller passed in.
        mods::last = *b;
        // The copied block holds just the pointer to the source colour, so the colour itself is
        // copied too and can be examined after the call has returned.
        if (b->src)
            mods::last_src = *b->src;
        b->intens = mods::col_intens;
        return mods::col_answer;
    }
    if (id == mods::kFge || id == mods::kCol)
        return 0;
    return -112;
}

namespace {

RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }

// Describes a target without giving it a buffer, because these tests look at the maps made for it
// and draw nothing. An esize of 0 is used for 1-bit targets, 1 for byte targets and 3 for colour.
// docplane starts at -1 so that a test can check that it still has this value after the call.
ORD target(uint8_t esize, uint32_t dpi, uint32_t flags, int32_t mode = 4)
{
    ORD o{};
    o.esize = esize;
    o.nplanes = 1;
    o.dpix = o.dpiy = dpi;
    o.flags = flags;
    o.mode = mode;
    o.docplane = -1;
    return o;
}

// The bits of a map's tile, row by row, whether held in the cache or not.
std::vector<uint8_t> tile_bits(const FMAP& m)
{
    const size_t n = size_t{m.o.swidth} * m.o.height;
    std::vector<uint8_t> v(n);
    // soff counts 16-bit units while emm_get() takes bytes, hence the doubling: an soff of 16
    // reads from byte 32 of the cache block.
    if (m.o.bufh)
        EXPECT_EQ(emm_get(m.o.bufh, 2 * m.soff, static_cast<uint32_t>(n), v.data()), 0);
    else
        std::memcpy(v.data(), m.o.pbase, n);
    return v;
}

bool bit_at(const std::vector<uint8_t>& v, uint32_t bpr, uint32_t x, uint32_t y)
{
    // The leftmost pixel is the highest bit of its byte: x = 10 is looked up in byte 1 of the row
    // with mask 0x20.
    return v[y * bpr + x / 8] & (0x80 >> (x % 8));
}

uint32_t cached_entries()
{
    // The count is read from the cache's own record, so a test can tell a tile redrawn in place
    // (same count) from a new entry (one more).
    uint32_t n = 0;
    EXPECT_EQ(emm_get(h_rcl, offsetof(OCL, noc), sizeof n, &n), 0);
    return n;
}

class Fills : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The memory manager starts afresh for each test, so the handles and the pointer left in
        // the globals by the test before are cleared below, ahead of ras_update(). The scratch
        // block it hands out is the caller's to free.
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        mods::fge = mods::col = false;
        mods::hfilter = 0;
        mods::col_answer = 0;
        riblk = nullptr;
        h_rcl = 0;
        h_fstlst = 0;
        // This lies between the 96000 of the screen targets and the 300000 of the printer bands
        // used below.
        set_mmpb()->dither_limit = 200000;
        set_mmpb()->xflags &= ~0x04u;
        set_pmpb()->pscale = 0;
        ASSERT_EQ(ras_update(), 0);
        // The list is created after ras_update() and then made the current one; entry() and
        // fst_of() both work on it.
        ASSERT_EQ(dsm_ocreate(RK_GSL, RK_FST, &list), 0);
        h_fstlst = list;
    }

    // A colour entry of the list: the colour, and with a pattern its background.
    RDEF entry(RDEF fg, uint32_t pattern = 0, RDEF bg = {})
    {
        NEWCOL c{};
        c.fg.rd = fg;
        c.pattern = pattern;
        c.bk.rd = bg;
        RDEF r{};
        // The counter runs on across all tests of the program, so each call gives its entry a name
        // of its own, even when the colours are equal.
        static int n = 0;
        const std::string name = "c" + std::to_string(++n);
        EXPECT_EQ(dom_colfind(&c, name.c_str(), list, &r), 0);
        return r;
    }
    int32_t fst_of(RDEF r)
    {
        int32_t h = 0;
        EXPECT_EQ(dsm_lstsub(list, ras_idxget(&r), &h), 0);
        return h;
    }
    int32_t cds_of(RDEF r, uint32_t i)
    {
        // The handles of an entry's colours follow its FST record, four bytes each: number 0 is
        // the foreground and, in an entry with a pattern, number 1 is the background.
        int32_t h = 0;
        EXPECT_EQ(emm_get(fst_of(r), sizeof(FST) + 4 * i, 4, &h), 0);
        return h;
    }

    int32_t list = 0;
};

TEST_F(Fills, HalftoneCellOnAPrinterBandIsCachedPerPhase)
{
    // A mid grey on a 1-bit band has to be screened, so it gets a tile in the cache. The test
    // follows this one tile through a repeat at the same phase, a change of phase and a second
    // target of another resolution.
    ORD band = target(0, 300000, ORD_DEVICE);
    FRAS f{};
    ASSERT_EQ(ras_get(&band, rgb(128, 128, 128), 0, 0, &f), 0);
    ASSERT_EQ(f.fore.valid, 1);
    EXPECT_FALSE(f.back.valid || f.patt.valid);
    EXPECT_EQ(f.fore.solid, -1);
    EXPECT_EQ(f.fore.intens, 128);
    EXPECT_EQ(f.fore.filter, 0);
    EXPECT_EQ(f.fore.soff, 16u);
    EXPECT_EQ(f.fore.ptlt, nullptr);
    ASSERT_NE(f.fore.o.bufh, 0);
    // Two bytes a row make 16 pixels, the 8-wide printer cell twice side by side.
    EXPECT_EQ(f.fore.o.swidth, 2u);
    EXPECT_EQ(f.fore.o.width, 16u);
    EXPECT_EQ(f.fore.o.height, 8u);
    EXPECT_EQ(f.fore.o.dpix, 300000u);
    EXPECT_EQ(f.fore.o.flags, ORD_INVERTED);

    // A tile bit is set where the cell's threshold is at least the intensity of 128. The rows of
    // PRNFIL are 9 bytes apart although the cell repeats after 8, so the row offset uses 9 and the
    // column wraps at 8.
    auto expect_phase = [&](const FMAP& m, uint32_t phase) {
        const std::vector<uint8_t> bits = tile_bits(m);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                EXPECT_EQ(bit_at(bits, 2, x, y), PRNFIL.pbase[y * 9 + (phase + x) % 8] >= 128) << x << "," << y;
    };
    expect_phase(f.fore, 0);
    const int32_t cell = f.fore.o.bufh;
    EXPECT_EQ(cached_entries(), 1u);
    ASSERT_EQ(ras_rel(&f), 0);

    // 32 is a multiple of the 16-pixel tile width, so the tile starts at the same column as with 0
    // and can be used as it is.
    ASSERT_EQ(ras_get(&band, rgb(128, 128, 128), 0, 32, &f), 0);
    EXPECT_EQ(f.fore.o.bufh, cell) << "the same phase";
    ASSERT_EQ(ras_rel(&f), 0);
    ASSERT_EQ(ras_get(&band, rgb(128, 128, 128), 0, 3, &f), 0);
    EXPECT_EQ(f.fore.o.bufh, cell) << "redrawn in place";
    // An offset of 3 gives phase 16 - 3 = 13. Pixel 0 then takes column 13 % 8 = 5 of the cell,
    // and column 0 lands on pixel 3.
    expect_phase(f.fore, 13);
    EXPECT_EQ(cached_entries(), 1u);
    ASSERT_EQ(ras_rel(&f), 0);

    ORD screen = target(0, 96000, 0);
    ASSERT_EQ(ras_get(&screen, rgb(128, 128, 128), 0, 0, &f), 0);
    // 112 is the smallest multiple of 7 that is also a multiple of 16, so the rows fill whole
    // 16-bit words and the tile still repeats without a seam.
    EXPECT_EQ(f.fore.o.width, 112u) << "the 7-wide screen tile doubled to whole words";
    EXPECT_EQ(cached_entries(), 2u);
}

TEST_F(Fills, BlackAndWhiteNeedNoCacheAndSwapWhenInverted)
{
    struct Case {
        RDEF c;
        uint32_t flags;
        int16_t solid;
        uint8_t byte;
    };
    // Each row is the colour, the extra target flag, the expected solid value and the expected
    // tile byte. Inverting the target swaps both results: black gives 0x00 normally and 0xFF when
    // inverted.
    const Case cases[] = {{rgb(0, 0, 0), 0, 0, 0x00},
                          {rgb(255, 255, 255), 0, 1, 0xFF},
                          {rgb(0, 0, 0), ORD_INVERTED, 1, 0xFF},
                          {rgb(255, 255, 255), ORD_INVERTED, 0, 0x00}};
    for (const Case& c : cases) {
        ORD band = target(0, 300000, ORD_DEVICE | c.flags);
        FRAS f{};
        // The offset of 7 must make no difference here, since a solid tile looks alike at every
        // phase; one row of one word is enough for it.
        ASSERT_EQ(ras_get(&band, c.c, 0, 7, &f), 0);
        EXPECT_EQ(f.fore.solid, c.solid);
        EXPECT_EQ(f.fore.o.bufh, 0);
        EXPECT_EQ(f.fore.o.swidth, 2u);
        EXPECT_EQ(f.fore.o.height, 1u);
        EXPECT_EQ(tile_bits(f.fore), (std::vector<uint8_t>{c.byte, c.byte}));
    }
    EXPECT_EQ(cached_entries(), 0u);
}

TEST_F(Fills, ByteAndColourTargetsGetTransferValues)
{
    ORD grey = target(1, 96000, 0);
    FRAS f{};
    ASSERT_EQ(ras_get(&grey, rgb(255, 0, 0), 0, 0, &f), 0);
    // Pure red weighs about 0.3 in the grey value, so 255 becomes 77. Entry 1 of the transfer
    // values holds this colour and entry 0 holds white.
    EXPECT_EQ(f.fore.intens, 77);
    EXPECT_EQ(f.fore.d.ub[1], 77);
    EXPECT_EQ(f.fore.d.ub[0], 255);
    EXPECT_EQ(f.fore.ptlt, &f.fore.d);
    grey.flags = ORD_INVERTED;
    ASSERT_EQ(ras_get(&grey, rgb(255, 0, 0), 0, 0, &f), 0);
    // On an inverted target both entries are complemented: 255 - 77 = 178, and white becomes 0.
    EXPECT_EQ(f.fore.d.ub[1], 178);
    EXPECT_EQ(f.fore.d.ub[0], 0);

    ORD colour = target(3, 96000, 0);
    ASSERT_EQ(ras_get(&colour, rgb(10, 20, 30), 0, 0, &f), 0);
    // The packed colour has blue in the top byte, then green, then red, with the lowest byte zero:
    // 30, 20, 10 become 0x1E, 0x14, 0x0A.
    EXPECT_EQ(f.fore.d.ul[1], 0x1E140A00u);
    EXPECT_EQ(f.fore.d.ul[0], 0xFFFFFF00u);
    EXPECT_EQ(f.fore.solid, 1);
    EXPECT_EQ(colour.docplane, -1) << "the target's plane is given back";

    ORD palette = target(1, 96000, ORD_PALETTE);
    ASSERT_EQ(ras_get(&palette, rgb(51, 102, 255), 0, 0, &f), 0);
    EXPECT_EQ(f.fore.solid, 2);
    // The colour cube has six steps of 51 for each component. 51, 102 and 255 are steps 1, 2 and
    // 5, which makes index 36 + 12 + 5 = 53.
    EXPECT_EQ(f.fore.d.ub[1], 1 * 36 + 2 * 6 + 5);
    // 50 is no multiple of 51, so the colour has no cube index and the packed value is given
    // instead, with solid 1 in place of 2 to tell the two forms apart.
    ASSERT_EQ(ras_get(&palette, rgb(50, 102, 255), 0, 0, &f), 0);
    EXPECT_EQ(f.fore.solid, 1) << "not a cube colour";
    EXPECT_EQ(f.fore.d.ul[1], 0xFF663200u);
}

TEST_F(Fills, PatternMasksByPatternScaling)
{
    const RDEF c = entry(rgb(0, 0, 0), 3, rgb(255, 255, 255));
    const TILEDESC& laser = ras_laser()[3];
    struct Case {
        int16_t pscale;
        uint32_t dpi;
        uint32_t factor;  // 0: the pattern as it stands
    };
    // Scaling 0 leaves the pattern alone, 1 doubles it at 300 dpi, and 2 doubles it at 600 dpi but
    // not at 300.
    for (const Case& k : {Case{0, 300000, 0}, Case{1, 300000, 2}, Case{2, 600000, 2}, Case{2, 300000, 0}}) {
        SCOPED_TRACE(k.pscale);
        set_pmpb()->pscale = k.pscale;
        ORD band = target(0, k.dpi, ORD_DEVICE);
        FRAS f{};
        ASSERT_EQ(ras_get(&band, c, 0, 5, &f), 0);
        ASSERT_TRUE(f.fore.valid && f.back.valid && f.patt.valid);
        EXPECT_EQ(f.patt.intens, -1);
        if (k.factor == 0) {
            // An unscaled pattern is used straight from the built-in laser set, without a copy and
            // without a cache block.
            EXPECT_EQ(f.patt.o.pbase, laser.bits);
            EXPECT_EQ(f.patt.o.bufh, 0);
            EXPECT_EQ(f.patt.o.swidth, laser.bpr);
            continue;
        }
        ASSERT_NE(f.patt.o.bufh, 0);
        EXPECT_EQ(f.patt.o.swidth, laser.bpr * k.factor);
        EXPECT_EQ(f.patt.o.height, laser.rows * k.factor);
        const std::vector<uint8_t> cell = tile_bits(f.patt), tile(laser.bits, laser.bits + laser.bpr * laser.rows);
        // Odd steps reach both even and odd coordinates, so either half of a doubled pixel is
        // sampled. Cell pixel (5, 3), for instance, must equal tile pixel (2, 1).
        for (uint32_t y = 0; y < f.patt.o.height; y += 3)
            for (uint32_t x = 0; x < f.patt.o.width; x += 5)
                EXPECT_EQ(bit_at(cell, f.patt.o.swidth, x, y), bit_at(tile, laser.bpr, x / k.factor, y / k.factor));
        ASSERT_EQ(ras_rel(&f), 0);
    }
}

TEST_F(Fills, ColoursNotPrintingAndDamagedEntries)
{
    ORD band = target(0, 300000, ORD_DEVICE);
    FRAS f{};
    const RDEF hidden = entry(rgb(10, 10, 10), 4, rgb(20, 20, 20));
    // Both the foreground and the background record are marked. The call then still succeeds, but
    // leaves all three maps invalid.
    for (uint32_t i = 0; i < 2; ++i) {
        const uint8_t sstat = 0x80;
        ASSERT_EQ(emm_put(cds_of(hidden, i), offsetof(GSH, sstat), 1, &sstat), 0);
    }
    EXPECT_EQ(ras_get(&band, hidden, 0, 0, &f), 0);
    EXPECT_FALSE(f.fore.valid || f.back.valid || f.patt.valid) << "neither colour on the plane: no mask";

    // The pattern number is overwritten in the stored entry, because the entry was created without
    // a pattern and so has no background colour. An unusable number is ignored and the plain
    // colour drawn; a usable one needs the background and is refused.
    const RDEF plain = entry(rgb(10, 10, 10));
    uint32_t pattern = 40;
    ASSERT_EQ(emm_put(fst_of(plain), offsetof(FST, pattern), 4, &pattern), 0);
    ASSERT_EQ(ras_get(&band, plain, 0, 0, &f), 0) << "a number above 36 is no pattern";
    EXPECT_TRUE(f.fore.valid);
    EXPECT_FALSE(f.patt.valid);
    ras_rel(&f);
    pattern = 5;
    ASSERT_EQ(emm_put(fst_of(plain), offsetof(FST, pattern), 4, &pattern), 0);
    EXPECT_EQ(ras_get(&band, plain, 0, 0, &f), -21) << "a pattern without its background";

    // The sets hold patterns 0 to 36, so 37 is the first number outside them.
    EXPECT_EQ(pat_map(&band, 37, 0, 0, &f.patt), -19);
    ORD odd = target(0, 300000, 0, 2);
    EXPECT_EQ(ras_get(&odd, rgb(1, 2, 3), 0, 0, &f), -44);
    RDEF none = rgb(1, 2, 3);
    // A colour with spec 2 gives no map and no error, even on a target whose mode is refused for
    // an ordinary colour just above.
    none.spec = 2;
    EXPECT_EQ(ras_get(&odd, none, 0, 0, &f), 0);
    EXPECT_FALSE(f.fore.valid);
}

TEST_F(Fills, SpotColourIsItsPlaneColourMixedWithWhiteByItsTint)
{
    int32_t plane = 0;
    ASSERT_EQ(dsm_ocreate(RK_CDS, 0, &plane), 0);
    // The spot colour's own value, 9, 9, 9, must not show: what is drawn comes from the red of the
    // plane record it is linked to below.
    const RDEF red = rgb(255, 0, 0);
    ASSERT_EQ(emm_put(plane, offsetof(CDS, rd), 4, &red), 0);
    const RDEF spot = entry(rgb(9, 9, 9));
    const int32_t h = cds_of(spot, 0);
    ASSERT_EQ(emm_put(h, offsetof(CDS, plane), 4, &plane), 0);
    ORD colour = target(3, 96000, 0);
    // Red has no green, so the green left is the share of white, 255 - tint: 0 at full tint, 127
    // at 128 and 255 at none. The red component is 255 in both red and white and never changes.
    for (const auto& [tint, green] : {std::pair<uint8_t, uint32_t>{255, 0}, {128, 127}, {0, 255}}) {
        const uint8_t t = tint;
        ASSERT_EQ(emm_put(h, offsetof(CDS, cd) + 3, 1, &t), 0);
        FRAS f{};
        ASSERT_EQ(ras_get(&colour, spot, 0, 0, &f), 0);
        EXPECT_EQ((f.fore.d.ul[1] >> 16) & 0xFF, green) << int{tint};
        EXPECT_EQ((f.fore.d.ul[1] >> 8) & 0xFF, 255u);
    }
}

TEST_F(Fills, SeparationModuleGivesTheIntensity)
{
    mods::col = true;
    ASSERT_EQ(ras_update(), 0);
    h_fstlst = list;
    ORD band = target(0, 300000, ORD_DEVICE);
    mods::col_intens = 0;
    FRAS f{};
    ASSERT_EQ(ras_get(&band, rgb(1, 2, 3), 2, 0, &f), 0);
    // The module's intensity of 0 replaces the one the colour would have had, and gives the same
    // solid value as black.
    EXPECT_EQ(f.fore.solid, 0);
    EXPECT_EQ(mods::last.pord, &band);
    // A colour given by value belongs to no list entry, so the request carries no handle; the
    // entry at the end of the test does send one.
    EXPECT_EQ(mods::last.hcds, 0);
    EXPECT_EQ(mods::last_src.rgb.r, 1);
    EXPECT_EQ(mods::last_src.rgb.b, 3);
    EXPECT_EQ(mods::last.window.w, 1u);
    EXPECT_EQ(mods::last.ptt[3], ras_lintt()->pbase);

    // An answer that the colour is not on this plane counts as success with no map, whereas a real
    // error such as -9 is passed on to the caller.
    mods::col_answer = RAS_NOTONPLANE;
    ASSERT_EQ(ras_get(&band, rgb(1, 2, 3), 2, 0, &f), 0);
    EXPECT_FALSE(f.fore.valid);
    mods::col_answer = -9;
    EXPECT_EQ(ras_get(&band, entry(rgb(4, 5, 6)), 2, 0, &f), -9);
    EXPECT_NE(mods::last.hcds, 0);
}

// A screening module's tile block: header, `extra` entries, the tile's head and the rows.
std::vector<uint8_t> tile_block(RFID f, uint32_t extra, const std::vector<uint8_t>& rows)
{
    // The block is a 32-byte header, whose last four bytes hold the number of extra entries, then
    // those entries of four bytes each, then the FilterHead and the rows. With two entries the
    // head starts at byte 40.
    std::vector<uint8_t> b(32 + 4 * extra + sizeof(FilterHead));
    std::memcpy(b.data() + 28, &extra, 4);
    const FilterHead h{32, f.esize, uint32_t(f.width), uint32_t(f.lines), uint32_t(f.xoff), uint32_t(f.yoff),
                       uint32_t(f.toff), uint32_t(f.ntiles), uint32_t(f.lsize)};
    std::memcpy(b.data() + 32 + 4 * extra, &h, sizeof h);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST_F(Fills, ScreeningModuleTilesAreCheckedAgainstTheirBlock)
{
    // The tile is 4 pixels wide with 2 rows of 5 bytes, so it needs 10 bytes of data. The fifth
    // byte of a row lies beyond the width.
    const RFID f{nullptr, 1, 4, 2, 0, 0, 0, 1, 5};
    const std::vector<uint8_t> rows = {200, 100, 50, 10, 0, 1, 2, 3, 4, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> blk;
        int32_t result;
    };
    RFID narrow = f, tall = f;
    // Each variant breaks one rule: 3 bytes cannot hold a row of 4 pixels, and 3 rows of 5 bytes
    // need 15 where 10 are there.
    narrow.lsize = 3;
    tall.lines = 3;
    std::vector<uint8_t> counted = tile_block(f, 2, rows);
    // Four times this count is 2^32, which wraps to 0 in 32 bits. A size check done in 32-bit
    // arithmetic would therefore let it through.
    const uint32_t huge = 0x40000000;
    std::memcpy(counted.data() + 28, &huge, 4);
    const std::vector<Case> cases = {
        {"whole", tile_block(f, 2, rows), 0},
        {"rows cut short", tile_block(f, 2, {200, 100, 50, 10, 0, 1, 2}), -25},
        {"row length below the width", tile_block(narrow, 0, rows), -25},
        {"more rows than the block", tile_block(tall, 0, rows), -25},
        {"count beyond the block", counted, -25},
        {"header only", std::vector<uint8_t>(20), -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = c.blk;
        RFID out{};
        EXPECT_EQ(tile_from_block(b.data(), static_cast<uint32_t>(b.size()), &out), c.result);
        if (c.result == 0) {
            // The tile found points into the block it was read from and is no copy, so the block
            // has to outlive it.
            EXPECT_EQ(out.pbase, b.data() + 32 + 8 + sizeof(FilterHead));
        }
    }

    mods::fge = true;
    ASSERT_EQ(ras_update(), 0);
    h_fstlst = list;
    ORD band = target(0, 300000, ORD_DEVICE);
    RASINFO page{};
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &page, 0, 0, &band), 0);
    // The same check is made through ras_get(), once with the whole block and once with the rows
    // too short, whose error must reach the caller.
    for (const Case& c : {cases[0], cases[2]}) {
        void* a = nullptr;
        ASSERT_EQ(emm_alloc(static_cast<uint32_t>(c.blk.size()), 0, &mods::hfilter, &a), 0);
        std::memcpy(a, c.blk.data(), c.blk.size());
        ASSERT_EQ(emm_ewrite(mods::hfilter), 0);
        FRAS fr{};
        ASSERT_EQ(ras_get(&band, rgb(99, 99, 99), 0, 0, &fr), c.result);
        if (c.result == 0) {
            EXPECT_EQ(fr.fore.filter, mods::hfilter);
            EXPECT_EQ(fr.fore.o.width, 16u);
            EXPECT_EQ(fr.fore.o.height, 2u);
            const std::vector<uint8_t> bits = tile_bits(fr.fore);
            // 0x88 sets the first of every four pixels, so the 4-wide tile stands four times
            // across the 16-pixel row; the second row stays empty.
            EXPECT_EQ(bits, (std::vector<uint8_t>{0x88, 0x88, 0x00, 0x00})) << "only 200 is reached by 99";
        }
    }
    ras_control(RAS_ENDPAGE);
}

// ---- fill mapping ----

FMAP map_of(int16_t intens, int32_t filter, int16_t valid = 1)
{
    FMAP m{};
    m.valid = valid;
    m.intens = intens;
    m.filter = filter;
    return m;
}

TEST(FillMapping, PaintingPassesShareEqualPlanes)
{
    ORD planes = target(0, 300000, 0);
    planes.nplanes = 3;
    struct Case {
        int16_t r, g, b;
        std::vector<int16_t> seq, mask, plane;
    };
    // The mask has bit 0 for the first plane, bit 1 for the second and bit 2 for the third. Each
    // pass takes the map of the first plane in its group, and maps stand three to a plane, so seq
    // is 3 times the plane. With 5, 6, 5 the first and third planes share mask 1 + 4 = 5, and the
    // second follows alone with mask 2 and seq 3.
    const Case cases[] = {
        {5, 5, 5, {0}, {7}, {0}},
        {5, 5, 6, {0, 6}, {3, 4}, {0, 2}},
        {5, 6, 5, {0, 3}, {5, 2}, {0, 1}},
        {5, 6, 6, {0, 3}, {1, 6}, {0, 1}},
        {5, 6, 7, {0, 3, 6}, {1, 2, 4}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const FMAP r = map_of(c.r, 3), g = map_of(c.g, 3), b = map_of(c.b, 3);
        int16_t n = -1, seq[3], mask[3], plane[3];
        lout_ttplanes(&planes, &r, &g, &b, &n, seq, mask, plane);
        ASSERT_EQ(n, static_cast<int16_t>(c.seq.size()));
        EXPECT_EQ(std::vector<int16_t>(seq, seq + n), c.seq);
        EXPECT_EQ(std::vector<int16_t>(mask, mask + n), c.mask);
        EXPECT_EQ(std::vector<int16_t>(plane, plane + n), c.plane);
    }
    const FMAP r = map_of(5, 3), g = map_of(5, 4), b = map_of(6, 3);
    int16_t n = -1, seq[3], mask[3], plane[3];
    lout_ttplanes(&planes, &r, &g, &b, &n, seq, mask, plane);
    EXPECT_EQ(n, 3) << "another screen is another map";

    // A single plane, or a colour target even with three planes, is painted in one pass, and mask
    // 0 means no restriction to certain planes.
    ORD single = target(0, 300000, 0), colour = target(3, 96000, 0);
    colour.nplanes = 3;
    for (const ORD* o : {&single, &colour}) {
        lout_ttplanes(o, &r, &g, &b, &n, seq, mask, plane);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(mask[0], 0);
    }
    // One plane without a valid map is enough to leave no passes at all.
    const FMAP off = map_of(5, 3, 0);
    lout_ttplanes(&planes, &off, &g, &b, &n, seq, mask, plane);
    EXPECT_EQ(n, 0);

    FRAS fr[3]{};
    FMAP* maps[LOUT_NMAPS] = {};
    lout_maparray(&single, fr, maps);
    // Each plane's three maps take three places in a row, so place 1 is the first plane's pattern
    // and place 8 the third plane's background. Places of planes the target lacks are null.
    EXPECT_EQ(maps[1], &fr[0].patt);
    EXPECT_EQ(maps[3], nullptr);
    EXPECT_EQ(maps[LOUT_SET]->intens, 255);
    lout_maparray(&planes, fr, maps);
    EXPECT_EQ(maps[8], &fr[2].back);
}

// A 1-bit raster of 32 x 2 pixels per plane, planes one after another.
struct Planes {
    // The descriptor below points into this vector, so a copied Planes would still refer to the
    // pixels of the original.
    std::vector<uint8_t> px;
    ORD o{};
    explicit Planes(uint8_t n, uint8_t fill = 0) : px(8u * n, fill)
    {
        o.pbase = px.data();
        o.swidth = 4;
        o.width = 32;
        o.height = 2;
        o.nplanes = n;
        // Two rows of 4 bytes make 8 bytes, the distance from one plane to the next.
        o.ioff = 8;
        o.poff = 2;
        o.flags = ORD_INVERTED;
    }
    // The first byte stands for the whole plane, which is enough as the tests paint planes evenly.
    uint8_t plane(int p) const { return px[static_cast<size_t>(8 * p)]; }
};

TEST(FillMapping, RestrictedBlitsPaintTheChosenPlanes)
{
    Planes mask(1, 0xFF);
    CLR area{0, 0, 32, 2};
    struct Case {
        uint8_t n;
        int16_t pmode;
        std::vector<uint8_t> planes;
    };
    // The mode is a plane mask: 5 paints the first and third, 6 the second and third, 2 the
    // second. Mode 0 on four planes paints the first three and leaves the fourth alone.
    for (const Case& c : {Case{3, 5, {0xFF, 0x00, 0xFF}}, Case{3, 6, {0x00, 0xFF, 0xFF}}, Case{3, 2, {0x00, 0xFF, 0x00}},
                          Case{4, 0, {0xFF, 0xFF, 0xFF, 0x00}}}) {
        Planes t(c.n);
        // The target's descriptor is kept to check that a blit restricted to some planes hands it
        // back unchanged, since the caller goes on using it.
        const ORD kept = t.o;
        PANIC p{&mask.o, &t.o, &area, &area, &area, 3, 0, nullptr};
        ASSERT_EQ(lout_do_blit(&p, c.pmode), 0);
        for (uint8_t i = 0; i < c.n; ++i)
            EXPECT_EQ(t.plane(i), c.planes[i]) << "mode " << c.pmode << " plane " << int{i};
        EXPECT_EQ(t.o.pbase, kept.pbase);
        EXPECT_EQ(t.o.nplanes, kept.nplanes);
        EXPECT_EQ(t.o.ioff, kept.ioff);
    }
}

TEST(FillMapping, PatternStageCutsTheMaskWithTheTile)
{
    void* scratch = nullptr;
    ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
    std::free(scratch);
    int32_t h = 0;
    void* a = nullptr;
    // 32 bytes of header and one 16-bit row of tile, the layout of a cached fill tile; soff below
    // tells where the row starts.
    ASSERT_EQ(emm_alloc(34, 0, &h, &a), 0);
    static_cast<uint8_t*>(a)[32] = 0xAA;
    static_cast<uint8_t*>(a)[33] = 0xAA;
    ASSERT_EQ(emm_ewrite(h), 0);
    FMAP m = map_of(-1, 0);
    m.o.bufh = h;
    m.o.swidth = 2;
    m.o.width = 16;
    m.o.height = 1;
    m.o.nplanes = 1;
    m.o.ioff = m.o.poff = 2;
    m.soff = FILL_CACHESOFF;

    // A full mask cut with 0xAA gives 0xAA in mode 0 and the complement 0x55 in mode 4. The target
    // starts as 0x0F so that any of its old bits left behind would show.
    for (const auto& [mode, expect] : {std::pair<uint8_t, uint8_t>{4, 0x55}, {0, 0xAA}}) {
        Planes mask(1, 0xFF), t(1, 0x0F);
        OFPB f{};
        f.pbuf[0] = &mask.o;
        f.pbuf[1] = &t.o;
        f.pblk[0] = &m;
        f.itab[0] = mode;
        f.sarea = f.darea = f.clip = {0, 0, 32, 2};
        ASSERT_EQ(lout_c_dblit(&f), 0);
        EXPECT_EQ(t.px, std::vector<uint8_t>(8, expect)) << int{mode};
        EXPECT_EQ(m.o.bufh, h);
    }
    EXPECT_EQ(emm_write(h, &a, nullptr), 0) << "the tile is unlocked again";

    Planes mask(1, 0xF0), t(1, 0x00);
    OFPB f{};
    f.pbuf[0] = &mask.o;
    f.pbuf[1] = &t.o;
    // The all-set map cuts nothing away, so the mask's 0xF0 arrives on the empty target as it is.
    f.pblk[0] = &lout_setmap;
    f.itab[0] = 7;
    f.sarea = f.darea = f.clip = {0, 0, 32, 2};
    ASSERT_EQ(lout_c_blit(&f), 0);
    EXPECT_EQ(t.px, std::vector<uint8_t>(8, 0xF0));
}

TEST(PatternSets, SizesAndDesigns)
{
    // Each pair is bytes per row and number of rows. The row sizes are all even, so every pattern
    // row is a whole number of 16-bit words.
    const uint16_t screen[RAS_NPATTERNS][2] = {
        {2, 1},  {4, 32}, {4, 32}, {2, 16}, {2, 16}, {2, 16}, {2, 16}, {4, 32}, {4, 32}, {2, 8},
        {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},
        {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},  {2, 8},
        {2, 8},  {2, 16}, {2, 16}, {2, 16}, {2, 16}, {2, 16}, {2, 8}};
    const uint16_t laser[RAS_NPATTERNS][2] = {
        {2, 1},   {30, 120}, {16, 128}, {8, 64}, {8, 64}, {8, 64}, {8, 64}, {16, 128}, {16, 128}, {4, 32},
        {4, 32},  {4, 32},   {4, 32},   {4, 32}, {4, 32}, {4, 32}, {4, 32}, {4, 32},   {4, 32},   {4, 32},
        {4, 32},  {4, 32},   {4, 32},   {4, 32}, {2, 32}, {4, 32}, {4, 32}, {4, 32},   {4, 8},    {2, 32},
        {2, 16},  {8, 64},   {8, 64},   {8, 64}, {8, 8},  {2, 64}, {4, 32}};
    for (int set = 0; set < 2; ++set) {
        const TILEDESC* t = set ? ras_laser() : ras_screen();
        const auto& sizes = set ? laser : screen;
        for (uint32_t n = 0; n < RAS_NPATTERNS; ++n) {
            SCOPED_TRACE(std::to_string(set) + "/" + std::to_string(n));
            EXPECT_EQ(t[n].bpr, sizes[n][0]);
            EXPECT_EQ(t[n].rows, sizes[n][1]);
            size_t on = 0;
            const size_t all = size_t{t[n].bpr} * t[n].rows * 8;
            for (size_t i = 0; i < all / 8; ++i)
                on += static_cast<size_t>(__builtin_popcount(t[n].bits[i]));
            // Pattern 0 is empty; every other one must have some bits set and some clear, or it
            // would be no different from a solid fill.
            if (n == 0)
                EXPECT_EQ(on, 0u);
            else
                EXPECT_TRUE(on > 0 && on < all) << on;
        }
    }
}

}  // namespace

namespace {

// The screen set, each pattern repeated over a cell of 32 x 32 pixels, six cells a row.
TEST(PatternSets, ScreenSetMatchesItsPicture)
{
    const TILEDESC* t = ras_screen();
    // Cells are 34 pixels apart, 32 of pattern and a gap of 2. Six columns by seven rows give 42
    // places for the 37 patterns, and the last five stay blank.
    expect_bits_picture("screen_patterns", 6 * 34, 7 * 34, [&](int x, int y) {
        // Pixel (40, 70) is in column 1 of row 2, so it shows pattern 2 * 6 + 1 = 13, at (6, 2)
        // within the cell.
        const uint32_t n = static_cast<uint32_t>(y / 34 * 6 + x / 34);
        const int cx = x % 34, cy = y % 34;
        if (n >= RAS_NPATTERNS || cx >= 32 || cy >= 32)
            return false;
        // Wrapping at the pattern's own size repeats it over the cell: a 16 x 8 pattern appears
        // twice across and four times down, and a 32 x 32 one exactly once.
        const int tx = cx % (t[n].bpr * 8), ty = cy % t[n].rows;
        return (t[n].bits[ty * t[n].bpr + tx / 8] & (0x80 >> (tx % 8))) != 0;
    });
}

}  // namespace
