// Characters from the glyph caches into memory rasters: one rendering per key, spaces, screen and
// device caches, transparent colours, outline rings, the outline route and the wait form.

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../../text/tests/fontfix.h"
#include "../charout.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/cache.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxwin.h"

namespace {
// -4 from glyph rendering while set: no cache memory.
bool g_no_cache_memory = false;
int g_renders = 0;
// The tallest glyph bitmap asked of the platform.
UINT g_tallest_bitmap = 0;
}  // namespace

DWORD GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                       const MAT2* lpmat2)
{
    using Fn = DWORD (*)(HDC, UINT, UINT, LPGLYPHMETRICS, DWORD, LPVOID, const MAT2*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z16GetGlyphOutlineAP5HDC__jjP12GLYPHMETRICSjPvPK4MAT2"));
    const DWORD r = real(hdc, uChar, fuFormat, lpgm, cjBuffer, pvBuffer, lpmat2);
    if ((fuFormat & 0xF) == GGO_BITMAP && lpgm)
        g_tallest_bitmap = std::max(g_tallest_bitmap, lpgm->gmBlackBoxY);
    return r;
}

// Counts the renderings and refuses them on request; otherwise the kernel's own.
int32_t win_cache(CHOPB* pp, int32_t hclst, int32_t* phcache)
{
    using Fn = int32_t (*)(CHOPB*, int32_t, int32_t*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z9win_cacheP5CHOPBiPi"));
    if (g_no_cache_memory)
        return EMM_ENOMEM;
    ++g_renders;
    return real(pp, hclst, phcache);
}

namespace {

const std::string kFont = std::string(VX_TEST_DATA_DIR) + "/../../../text/tests/data/fixture.ttf";

RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }
RDEF none() { return RDEF{0, 2, 0, 0, 0}; }

// A 32-bit memory raster, white, or a 1-bit inverted band, at 96 dpi.
struct Raster : ofx::Raster {
    Raster(int w, int h, uint8_t esize = 3, uint32_t flags = 0) : ofx::Raster(w, h, 96000, esize, flags) {}
};

// Fill rasters, vector output's scratch memory and character output, fresh for a test.
void start_output(std::vector<uint8_t>& mem)
{
    ofx::start_scratch(mem, 65536);
    set_pmpb()->pscale = 0;
    ASSERT_EQ(ras_update(), 0);
    pgo_chinit();
}

// Pixels inked in both rasters of equal size; each pixel inked in one has ink within a pixel of
// it in the other.
int alike(const Raster& a, const Raster& b)
{
    const int w = int(a.o.width), h = int(a.o.height);
    auto near = [&](const Raster& t, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && t.ink(x + dx, y + dy))
                    return true;
        return false;
    };
    int both = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (a.ink(x, y)) {
                EXPECT_TRUE(near(b, x, y)) << x << "," << y;
            }
            if (b.ink(x, y)) {
                EXPECT_TRUE(near(a, x, y)) << x << "," << y;
            }
            both += a.ink(x, y) && b.ink(x, y);
        }
    return both;
}

class CharOut : public fx::FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        start_output(mem);
        ASSERT_EQ(load(kFont, &hfnt), 0);
        g_renders = 0;
        g_no_cache_memory = false;
    }
    void TearDown() override
    {
        g_no_cache_memory = false;
        ofx::end_scratch();
        FontTest::TearDown();
    }
    // Character c of h pixels, its cell's corner at (x, y), black, in replace mode.
    CHOPB chop(Raster& r, char c, uint32_t h, int32_t x, int32_t y)
    {
        CHOPB p{};
        p.gop.pord = &r.o;
        clip = CLR{0, 0, r.o.width, r.o.height};
        p.gop.pclr = &clip;
        p.gop.hdat = hfnt;
        p.gop.ardef = rgb(0, 0, 0);
        p.gop.lrdef = none();
        p.gop.ldef.ftype = 4;
        p.gop.wrmode = RAS_WM_REPLACE;
        p.gop.fr = CLR{x, y, h, h};
        p.gop.mtypxy = p.gop.mtypwh = -1;
        p.gop.xoff = p.gop.yoff = 0x2000;
        p.gop.tm[0] = p.gop.tm[3] = 0x10000;
        p.chr = int16_t(c - 32);
        return p;
    }
    static void end_run(CHOPB& p)
    {
        const int16_t c = p.chr;
        p.chr = -1;
        EXPECT_EQ(pgo_chout(&p), 0);
        p.chr = c;
    }
    static std::vector<int32_t> slots(int32_t hlist)
    {
        const std::string b = vxt::bytes_of(hlist);
        OCL l;
        std::memcpy(&l, b.data(), sizeof l);
        std::vector<int32_t> v(l.nentry);
        std::memcpy(v.data(), b.data() + sizeof l, 4 * v.size());
        return v;
    }
    int32_t hfnt = 0;
    CLR clip{};
    std::vector<uint8_t> mem;
};

TEST_F(CharOut, EachGlyphRenderedOncePerKey)
{
    Raster r(120, 60);
    CHOPB p = chop(r, 'H', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&p), 0);
    const int first = r.inked();
    EXPECT_GT(first, 40);
    EXPECT_EQ(g_renders, 1);
    // The same glyph elsewhere, in a new run and in the same one: copied, not rendered.
    p.gop.fr.x = 44;
    ASSERT_EQ(pgo_chout(&p), 0);
    end_run(p);
    p.gop.fr.x = 84;
    ASSERT_EQ(pgo_chout(&p), 0);
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(r.inked(), 3 * first);
    const FNT f = vxt::read_rec<FNT>(hfnt);
    ASSERT_NE(f.scache, 0);
    EXPECT_EQ(f.pcache, 0);
    EXPECT_EQ(vxt::read_rec<OCL>(f.scache).noc, 1u);
    const auto glyphs = slots(p.i.hccl);
    EXPECT_EQ(glyphs.size(), size_t(f.nchr));
    EXPECT_GT(glyphs['H' - 32], 0);
    EXPECT_EQ(vxt::read_rec<OCL>(p.i.hccl).noc, 1u);
    // The entry is not left in use.
    EXPECT_EQ(vxt::read_rec<OCA>(glyphs['H' - 32]).count, 0u);

    // Another size is another key; so is another matrix.
    end_run(p);
    p.gop.fr = CLR{4, 4, 20, 20};
    ASSERT_EQ(pgo_chout(&p), 0);
    end_run(p);
    p.gop.tm[2] = 0x4000;
    ASSERT_EQ(pgo_chout(&p), 0);
    EXPECT_EQ(g_renders, 3);
    EXPECT_EQ(vxt::read_rec<OCL>(f.scache).noc, 3u);
}

TEST_F(CharOut, AGlyphsUseEndsAtTheTimeOfTheRunPaintingIt)
{
    // The clock is read as a run starts, not for every glyph: a glyph painted in a later run is
    // stamped with the later time, whether it was rendered or found.
    struct ManualClock {
        ManualClock()
        {
            vxwin_clock_set_manual(true);
            vxwin_clock_set_tick_count(50000);
        }
        ~ManualClock() { vxwin_clock_reset(); }
    } clock;
    Raster r(120, 60);
    CHOPB p = chop(r, 'H', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&p), 0);
    const int32_t h = slots(p.i.hccl)['H' - 32];
    ASSERT_GT(h, 0);
    EXPECT_EQ(vxt::read_rec<OCA>(h).ustime, 10000);
    for (const int32_t at : {10200, 10400}) {
        vxwin_clock_advance(1000);
        end_run(p);
        p.gop.fr.x += 20;
        ASSERT_EQ(pgo_chout(&p), 0);
        EXPECT_EQ(vxt::read_rec<OCA>(h).ustime, at);
        EXPECT_EQ(vxt::read_rec<OCA>(h).count, 0u);
    }
    EXPECT_EQ(g_renders, 1);
}

TEST_F(CharOut, SpaceIsCachedAsNothing)
{
    Raster r(60, 60);
    CHOPB p = chop(r, ' ', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&p), 0);
    ASSERT_EQ(pgo_chout(&p), 0);
    EXPECT_EQ(g_renders, 1);
    EXPECT_EQ(slots(p.i.hccl)[0], -1);
    EXPECT_EQ(r.inked(), 0);
}

TEST_F(CharOut, ScreenAndDeviceTargetsKeepSeparateCaches)
{
    Raster screen(60, 60), device(60, 60);
    device.o.flags |= ORD_DEVICE;
    CHOPB p = chop(screen, 'H', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&p), 0);
    CHOPB d = chop(device, 'H', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&d), 0);
    EXPECT_EQ(g_renders, 2);
    const FNT f = vxt::read_rec<FNT>(hfnt);
    EXPECT_NE(f.scache, 0);
    EXPECT_NE(f.pcache, 0);
    EXPECT_NE(f.scache, f.pcache);
    EXPECT_EQ(vxt::read_rec<GSH>(f.pcache).stype, 2);
    EXPECT_EQ(screen.px, device.px);
}

TEST_F(CharOut, NothingDrawnForIndexPastTheFontOrTransparentColour)
{
    Raster r(60, 60);
    const FNT f = vxt::read_rec<FNT>(hfnt);
    CHOPB p = chop(r, 'H', 32, 4, 4);
    p.chr = f.nchr;
    EXPECT_EQ(pgo_chout(&p), 0);
    p.chr = int16_t(f.nchr + 40);
    EXPECT_EQ(pgo_chout(&p), 0);
    EXPECT_EQ(g_renders, 0);
    for (int16_t wm : {RAS_WM_REPLACE, RAS_WM_OR, RAS_WM_XOR, int16_t(4)}) {
        CHOPB t = chop(r, 'H', 32, 4, 4);
        t.gop.ardef = none();
        t.gop.wrmode = wm;
        EXPECT_EQ(pgo_chout(&t), 0) << wm;
        end_run(t);
    }
    EXPECT_EQ(r.inked(), 0);
}

TEST_F(CharOut, OutlineRingAtLeastOnePixel)
{
    Raster r(60, 60);
    CHOPB p = chop(r, 'H', 32, 4, 4);
    p.gop.ldef.ftype = 1;
    p.gop.lrdef = rgb(255, 0, 0);
    p.gop.lwidth = 1;  // far below a pixel
    ASSERT_EQ(pgo_chout(&p), 0);
    const int32_t hg = slots(p.i.hccl)['H' - 32], hr = slots(p.i.hoccl)['H' - 32];
    ASSERT_GT(hg, 0);
    ASSERT_GT(hr, 0);
    EXPECT_EQ(p.i.cc.xoutw, 1);
    EXPECT_EQ(p.i.cc.youtw, 1);
    // The ring is the glyph grown by one pixel across and along, without the glyph.
    int32_t gh[5], rh[5];
    ASSERT_EQ(emm_get(hg, CHR_CACHEHEAD, sizeof gh, gh), 0);
    ASSERT_EQ(emm_get(hr, CHR_CACHEHEAD, sizeof rh, rh), 0);
    EXPECT_EQ(rh[0], gh[0] - 1);
    EXPECT_EQ(rh[1], gh[1] - 1);
    EXPECT_EQ(rh[2], gh[2] + 2);
    EXPECT_EQ(rh[3], gh[3] + 2);
    EXPECT_EQ(rh[4] % 2, 0);
    const std::string gb = vxt::bytes_of(hg), rb = vxt::bytes_of(hr);
    auto glyph = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < gh[2] && y < gh[3] &&
               (uint8_t(gb[CHR_ENTRYHEAD + size_t(y) * gh[4] + size_t(x) / 8]) & (0x80 >> (x % 8)));
    };
    int ring = 0;
    for (int y = 0; y < rh[3]; ++y)
        for (int x = 0; x < rh[2]; ++x) {
            const bool got = uint8_t(rb[CHR_ENTRYHEAD + size_t(y) * rh[4] + size_t(x) / 8]) & (0x80 >> (x % 8));
            const int gx = x - 1, gy = y - 1;
            const bool want = !glyph(gx, gy) &&
                              (glyph(gx - 1, gy) || glyph(gx + 1, gy) || glyph(gx, gy - 1) || glyph(gx, gy + 1));
            EXPECT_EQ(got, want) << x << "," << y;
            ring += got;
        }
    EXPECT_GT(ring, 40);
    // Red round the black glyph.
    int red = 0, black = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            red += r.at(x, y) == 0x0000FF00u;
            black += r.at(x, y) == 0u;
        }
    EXPECT_EQ(red, ring);
    EXPECT_GT(black, 40);
}

TEST_F(CharOut, InvertedByteRasterIsTheComplementOfAPlainOne)
{
    // A black glyph, and a grey one in a white ring, over pixels that are neither paper nor ink.
    const struct {
        RDEF glyph, ring;
        uint8_t ink;
    } cases[] = {{rgb(0, 0, 0), none(), 0}, {rgb(90, 90, 90), rgb(255, 255, 255), 90}};
    for (const auto& c : cases) {
        std::vector<uint8_t> drawn[2];
        for (int inverted = 0; inverted < 2; ++inverted) {
            Raster r(60, 60, 1, inverted ? ORD_INVERTED : 0);
            auto* px = reinterpret_cast<uint8_t*>(r.px.data());
            const size_t n = size_t(r.o.swidth) * r.o.height;
            std::fill(px, px + n, inverted ? 155 : 100);
            CHOPB p = chop(r, 'H', 32, 4, 4);
            p.gop.ardef = c.glyph;
            p.gop.lrdef = c.ring;
            p.gop.ldef.ftype = c.ring.spec == 2 ? 4 : 1;
            p.gop.lwidth = 20000;
            ASSERT_EQ(pgo_chout(&p), 0);
            end_run(p);
            drawn[inverted].assign(px, px + n);
            if (inverted)
                for (uint8_t& b : drawn[inverted])
                    b = uint8_t(255 - b);
        }
        EXPECT_GT(std::count(drawn[0].begin(), drawn[0].end(), c.ink), 40);
        EXPECT_GT(std::count(drawn[0].begin(), drawn[0].end(), 100), 1000) << "untouched round the glyph";
        EXPECT_TRUE(drawn[0] == drawn[1]) << int(c.ink);
    }
}

TEST_F(CharOut, TransparentRingLeftOutOnSilhouettes)
{
    Raster r(60, 60), s(60, 60, 3, ORD_SILHOUETTE);
    for (Raster* t : {&r, &s}) {
        CHOPB p = chop(*t, 'H', 32, 4, 4);
        p.gop.ldef.ftype = 1;
        p.gop.lrdef = rgb(0, 0, 0);
        p.gop.lwidth = 20000;
        p.flags = CHO_CLEAROUTLINE;
        ASSERT_EQ(pgo_chout(&p), 0);
        end_run(p);
    }
    EXPECT_GT(r.inked(), s.inked());
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (s.ink(x, y)) {
                EXPECT_TRUE(r.ink(x, y));
            }
}

TEST_F(CharOut, OutlineRouteWithoutCacheMemoryOrOnRequest)
{
    Raster routed[2] = {Raster(60, 60), Raster(60, 60)};
    for (int how = 0; how < 2; ++how) {
        CHOPB p = chop(routed[how], 'H', 32, 4, 4);
        if (how == 0)
            g_no_cache_memory = true;
        else
            p.flags = CHO_NOCACHE;
        ASSERT_EQ(pgo_chout(&p), 0) << how;
        EXPECT_EQ(g_renders, 0) << how;
        // No outline: nothing, and no error.
        p.chr = 0;
        EXPECT_EQ(pgo_chout(&p), 0);
        end_run(p);
        g_no_cache_memory = false;
    }
    EXPECT_EQ(routed[0].px, routed[1].px);
    // The same character as from the cache, up to the filler's rounding by a pixel.
    Raster cached(60, 60);
    CHOPB c = chop(cached, 'H', 32, 4, 4);
    ASSERT_EQ(pgo_chout(&c), 0);
    EXPECT_EQ(g_renders, 1);
    EXPECT_GT(alike(routed[0], cached), 40);
}

// A glyph too tall for the cache is filled from its outline straight into the target, only where
// the clip lets it: no glyph bitmap of its size is asked for, and it is the glyph the cache would
// have held, up to the filler's rounding by a pixel. One just below the limit is still cached.
TEST_F(CharOut, TallGlyphsAreFilledFromTheirOutlineInsideTheClip)
{
    int32_t sans = 0;
    ASSERT_EQ(load(fx::kLiberationSans, &sans), 0);
    struct Case {
        uint32_t h;
        int32_t x, y;  // the cell's corner: the clip sees the left of the bowl of the d
        bool cached;
    };
    for (const Case& k : {Case{2000, -60, -1500, false}, Case{1000, -30, -750, true}}) {
        SCOPED_TRACE(k.h);
        Raster r(160, 100);
        CHOPB p = chop(r, 'd', k.h, k.x, k.y);
        p.gop.hdat = sans;
        clip = CLR{20, 10, 120, 80};
        g_renders = 0;
        g_tallest_bitmap = 0;
        end_run(p);
        ASSERT_EQ(pgo_chout(&p), 0);
        EXPECT_EQ(g_renders, k.cached ? 1 : 0);
        EXPECT_LE(g_tallest_bitmap, 1024u);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                if (r.ink(x, y)) {
                    ASSERT_TRUE(x >= 20 && x < 140 && y >= 10 && y < 90) << x << "," << y << " outside the clip";
                }

        // The cache's glyph, laid where pgo_chout lays it and cut to the clip.
        int32_t hl = 0, hc = 0;
        ASSERT_EQ(dsm_ocreate(RK_OCL, 4, &hl), 0);
        ASSERT_EQ(win_cache(&p, hl, &hc), 0);
        ASSERT_GT(hc, 0);
        int32_t head[5];
        ASSERT_EQ(emm_get(hc, CHR_CACHEHEAD, sizeof head, head), 0);
        std::vector<uint8_t> bits(size_t(head[4]) * size_t(head[3]));
        ASSERT_EQ(emm_get(hc, CHR_ENTRYHEAD, uint32_t(bits.size()), bits.data()), 0);
        Raster want(160, 100);
        for (int y = 10; y < 90; ++y)
            for (int x = 20; x < 140; ++x) {
                const int64_t bx = int64_t{x} - k.x - head[0], by = int64_t{y} - k.y - head[1];
                if (bx >= 0 && by >= 0 && bx < head[2] && by < head[3] &&
                    (bits[size_t(by) * size_t(head[4]) + size_t(bx / 8)] & (0x80 >> (bx % 8))))
                    want.px[size_t(y) * (want.o.swidth / 4) + size_t(x)] = 0;
            }
        const int shown = want.inked();
        EXPECT_GT(shown, 800);
        EXPECT_LT(shown, 120 * 80 - 800) << "the clip shows an edge of the glyph";
        EXPECT_GT(alike(r, want), shown * 9 / 10);
        dsm_odelete(hl);
    }
}

TEST_F(CharOut, LargeRingPutsTheMouseFormBack)
{
    Raster r(200, 200);
    usi_mset(2);
    CHOPB p = chop(r, 'H', 160, 4, 4);
    p.gop.ldef.ftype = 1;
    p.gop.lrdef = rgb(255, 0, 0);
    p.gop.lwidth = 20000;
    ASSERT_EQ(pgo_chout(&p), 0);
    EXPECT_EQ(usi_mcur(), 2);
    usi_mset(0);
}

TEST_F(CharOut, WordsIntoRastersMatchPictures)
{
    // A real face, so that the pictures show letters.
    int32_t sans = 0;
    ASSERT_EQ(load(fx::kLiberationSans, &sans), 0);
    Raster c32(96, 40), band(96, 40, 0, ORD_INVERTED);
    for (Raster* r : {&c32, &band}) {
        int32_t x = 2;
        for (char ch : std::string("Hg Hg")) {
            CHOPB p = chop(*r, ch, 28, x, 4);
            p.gop.hdat = sans;
            const bool outlined = x > 40;
            p.gop.ardef = outlined ? rgb(0, 0, 200) : rgb(0, 0, 0);
            p.gop.ldef.ftype = outlined ? 1 : 4;
            p.gop.lrdef = rgb(255, 0, 0);
            p.gop.lwidth = 20000;
            end_run(p);
            ASSERT_EQ(pgo_chout(&p), 0);
            x += ch == ' ' ? 12 : 20;
        }
    }
    expect_png("chars_32", 96, 40, PNG_FORMAT_RGB, c32.rgb_rows());
    expect_bits_picture("chars_band", 96, 40, [&](int x, int y) { return band.bit(x, y); });
}

}  // namespace

// ---- text frames on a page ----

#include "../../store/tests/defaults.h"
#include "../../text/tests/linefix.h"
#include "vxk/format.h"
#include "vxk/pageout.h"
#include "vxk/picture.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "../../interact/tests/canvas.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {
// Characters still to draw before the abort keys go down (-1: never); copies made meanwhile.
int g_abort_after = -1;
std::vector<int32_t> g_copies;
// Told before and after each character is drawn, while set.
std::function<void(const CHOPB&, bool after)> g_each_char;

void abort_keys(BOOL down)
{
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, down);
}
}  // namespace

int32_t pgo_chout(CHOPB* pp)
{
    using Fn = int32_t (*)(CHOPB*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z9pgo_choutP5CHOPB"));
    if (pp->chr >= 0 && g_abort_after >= 0 && g_abort_after-- == 0)
        abort_keys(TRUE);
    if (pp->chr >= 0 && g_each_char)
        g_each_char(*pp, false);
    const int32_t r = real(pp);
    if (pp->chr >= 0 && g_each_char)
        g_each_char(*pp, true);
    return r;
}

int32_t dsm_ocopy(int32_t handle, int32_t* pcopyh, int32_t* pph, int16_t cpspec)
{
    using Fn = int32_t (*)(int32_t, int32_t*, int32_t*, int16_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z9dsm_ocopyiPiS_s"));
    const int32_t r = real(handle, pcopyh, pph, cpspec);
    if (r >= 0 && pcopyh && *pcopyh)
        g_copies.push_back(*pcopyh);
    return r;
}

namespace {

using tx::style;

constexpr int kPW = 160, kPH = 96;
constexpr int32_t kPx = 6350;  // base units a pixel at 40 dpi

// A page of kPW x kPH pixels at 40 dpi with a master page, and the fixture font's styles.
class TextPage : public lx::LineTest {
protected:
    void SetUp() override
    {
        fx::FontTest::SetUp();
        ASSERT_EQ(load(kFont, &hfnt), 0);
        fntlst = vxt::make(RK_GSL, RK_FNT);
        ASSERT_EQ(dsm_link(hfnt, fntlst), 0);
        fnt = vxt::read_rec<FNT>(hfnt);
        // A real face as font 1, so that the pictures show letters; it may be slanted.
        ASSERT_EQ(load(fx::kLiberationSans, &sans), 0);
        ASSERT_EQ(dsm_link(sans, fntlst), 0);
        vxt::edit<FNT>(sans, [](FNT& f) { f.hd.sstat |= 0x40; });
        sfnt = vxt::read_rec<FNT>(sans);
        mca_mset(MEA_BASE, 1, 10000);
        mca_mset(MEA_FONT, 3760, 1);
        vxt::load_builtin_defaults(false);
        set_mmpb()->hfntlst = fntlst;
        start_output(mem);
        const int32_t lo = vxt::make_layout(-1, kPW * kPx, kPH * kPx);
        msub = vxt::make_subpage();
        master = vxt::make_master(-1, msub, lo);
        sub = vxt::make_subpage();
        pg = vxt::make_page(-1, master, sub);
        s0 = plain();
    }
    void TearDown() override
    {
        ofx::end_scratch();
        std::memset(set_mmpb(), 0, sizeof(MMPB));
        fx::FontTest::TearDown();
    }
    // A style of the fixture font cap-height h (base units) in colour c.
    STYD sized(uint32_t flags, uint32_t h, RDEF c = rgb(0, 0, 0)) const
    {
        STYD s = styd(lx::kKerned | flags);
        s.fntnum = 1;
        s.fheight = uint32_t(int64_t{sfnt.dheight} * h / 16384);
        s.trdef = c;
        s.srdef = rgb(160, 160, 160);
        s.ordef = rgb(255, 0, 0);
        s.urdef = c;
        return s;
    }
    // A text frame at (x, y) pixels, w x h pixels, holding body set into its lines.
    int32_t text_frame(int32_t list, int x, int y, int w, int h, const std::string& body,
                       std::vector<int32_t> links, int32_t* phtxt = nullptr, int32_t* phlds = nullptr)
    {
        const int32_t f = vxt::make_frame(list, x * kPx, y * kPx, uint32_t(w * kPx), uint32_t(h * kPx), RK_FTX);
        const int32_t ftx = vxt::data_of(f);
        links.insert(links.begin(), s0);
        lx::RulerSpec ru;
        const int32_t t = tx::make_text(ru.bytes() + style(0) + body, links);
        const int32_t l = lines();
        vxt::link(t, ftx);
        vxt::link(l, ftx);
        LFPB p = block(t, l, uint32_t(w * kPx), uint32_t(h * kPx));
        p.hfrh = f;
        p.hftx = ftx;
        const auto res = set_all(p);
        EXPECT_NE(res.back(), 0);
        EXPECT_GT(res.back(), -1000);
        if (phtxt)
            *phtxt = t;
        if (phlds)
            *phlds = l;
        return f;
    }
    POPB popb(Raster& r, CLR* clip, int32_t page)
    {
        return POPB{&r.o, clip, 0, page, 0, 0, 0, 0x20FF, 0, nullptr, 0};
    }
    static Raster page_raster(uint8_t esize = 3, uint32_t flags = 0)
    {
        Raster r(kPW, kPH, esize, flags);
        r.o.dpix = r.o.dpiy = 40000;
        return r;
    }
    int32_t s0 = 0, sans = 0;
    FNT sfnt{};
    std::vector<uint8_t> mem;
    int32_t msub = 0, master = 0, sub = 0, pg = 0;
};

constexpr uint32_t kCap = 100000;  // 10 mm: 16 pixels at 40 dpi

TEST_F(TextPage, FrameOfStyledText)
{
    STYD under = sized(STF_UNDERLINE | 0x2000 | 0x4000, kCap);
    under.uoff = 4000;
    under.uwidth = 3000;
    STYD outl = sized(STF_OUTLINE | 0x1000, kCap, rgb(255, 255, 255));
    outl.owidth = 6000;
    STYD clear = outl;
    clear.flags |= STF_CLEAROUTLINE;
    STYD shadow = sized(STF_SHADOW | 0x400 | 0x800, kCap, rgb(0, 0, 200));
    shadow.shadx = 6000;
    shadow.shady = 6000;
    shadow.shdir = 8;
    STYD skew = sized(STF_SKEWED, kCap);
    skew.itoff = 30000;
    const int32_t inl = vxt::make_frame(0, 0, 0, 12 * kPx, 12 * kPx, RK_RAF);
    vxt::edit<RAF>(vxt::data_of(inl), [](RAF& a) {
        a.arast = rgb(0, 160, 0);
        a.lrast = RDEF{0, 2, 0, 0, 0};
        a.srast = RDEF{0, 2, 0, 0, 0};
        a.shdir = 4;
    });
    const std::string body = style(1) + "AB" + style(0) + " " + style(2) + "CD" + style(3) + "EF" +
                             tx::code(CC_PARA) + style(4) + "GH" + style(5) + "IJ" + tx::frame(6, 12 * kPx, 12 * kPx);
    text_frame(sub, 4, 4, 150, 88, body,
               {new_style(under), new_style(outl), new_style(clear), new_style(shadow), new_style(skew), inl});
    Raster r = page_raster(), band = page_raster(0, ORD_INVERTED);
    CLR clip{0, 0, kPW, kPH};
    POPB pp = popb(r, &clip, pg);
    ASSERT_EQ(pgo_draw(&pp), 0);
    expect_png("text_frame_32", kPW, kPH, PNG_FORMAT_RGB, r.rgb_rows());
    POPB pb = popb(band, &clip, pg);
    ASSERT_EQ(pgo_draw(&pb), 0);
    expect_bits_picture("text_frame_band", kPW, kPH, [&](int x, int y) { return band.bit(x, y); });
}

TEST_F(TextPage, OnlyTheLinesAskedForAreDrawn)
{
    const STYD big = sized(0, kCap);
    const std::string body = style(1) + "AA" + tx::code(CC_PARA) + "BB" + tx::code(CC_PARA) + "CC";
    const int32_t f = text_frame(sub, 4, 4, 150, 88, body, {new_style(big)});
    Raster whole = page_raster();
    CLR clip{0, 0, kPW, kPH};
    POPB pp = popb(whole, &clip, pg);
    ASSERT_EQ(pgo_draw(&pp), 0);
    // Rows with ink, per line drawn alone.
    auto rows = [](const Raster& r) {
        std::vector<int> v;
        for (int y = 0; y < kPH; ++y)
            for (int x = 0; x < kPW; ++x)
                if (r.ink(x, y)) {
                    v.push_back(y);
                    break;
                }
        return v;
    };
    std::vector<int> all;
    for (int32_t n = 0; n < 3; ++n) {
        Raster one = page_raster();
        POPB p1 = popb(one, &clip, pg);
        FOIB fi{};
        fi.hfrh = f;
        fi.minlwidth = 0;
        ASSERT_EQ(ploc_frinfo(&p1, &fi), 0);
        fi.xpar1 = fi.xpar2 = n;
        ASSERT_EQ(draw_text2(&p1, &fi, 0), 0);
        const std::vector<int> v = rows(one);
        ASSERT_FALSE(v.empty()) << n;
        if (!all.empty()) {
            EXPECT_GT(v.front(), all.back()) << "line " << n << " lies below the one before";
        }
        all.insert(all.end(), v.begin(), v.end());
        // Every pixel of the line is the whole frame's.
        for (int y = 0; y < kPH; ++y)
            for (int x = 0; x < kPW; ++x)
                if (one.ink(x, y)) {
                    EXPECT_EQ(one.at(x, y), whole.at(x, y)) << x << "," << y;
                }
    }
    EXPECT_EQ(all, rows(whole));
}

// What one character inked: its cell and the columns of the ink it added, [x0, x1).
struct Inked {
    char c;
    CLR cell;
    int x0, x1;
};

// The characters of a text frame drawn into a target at dpi, each with the ink it added.
class CharacterInk : public TextPage {
protected:
    void TearDown() override
    {
        g_each_char = nullptr;
        TextPage::TearDown();
    }
    // Draws the page into o, whose pixels ink(x, y) reads.
    std::vector<Inked> draw(ORD& o, const std::function<bool(int, int)>& ink)
    {
        const int w = int(o.width), h = int(o.height);
        std::vector<uint8_t> before;
        std::vector<Inked> v;
        g_each_char = [&](const CHOPB& p, bool after) {
            if (!after) {
                before.assign(size_t(w) * size_t(h), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        before[size_t(y) * size_t(w) + size_t(x)] = ink(x, y);
                return;
            }
            Inked k{char(p.chr + 32), p.gop.fr, w, -1};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (ink(x, y) && !before[size_t(y) * size_t(w) + size_t(x)]) {
                        k.x0 = std::min(k.x0, x);
                        k.x1 = std::max(k.x1, x + 1);
                    }
            v.push_back(k);
        };
        CLR clip{0, 0, o.width, o.height};
        POPB pp = popb_on(o, &clip, pg);
        EXPECT_EQ(pgo_draw(&pp), 0);
        g_each_char = nullptr;
        return v;
    }
    static POPB popb_on(ORD& o, CLR* clip, int32_t page) { return POPB{&o, clip, 0, page, 0, 0, 0, 0x20FF, 0, nullptr, 0}; }
    // The black box of character c at the font's design size (1/16384 of the cell height).
    FNT_KRN design(char c) const
    {
        FNT_KRN k{};
        const std::string rec = vxt::bytes_of(sans);
        const uint32_t at = sfnt.koff + uint32_t(uint8_t(c) - sfnt.firstchr) * sizeof k;
        EXPECT_LE(at + sizeof k, rec.size());
        if (at + sizeof k <= rec.size())
            std::memcpy(&k, rec.data() + at, sizeof k);
        return k;
    }
};

// The sample document's text (10 points, the body from top to bottom line) in a window at 100, 75
// and 150 % (83 dpi at the actual size, 96 on a display that says so), into rasters through the
// glyph caches, and printed at 300 dpi: each character's ink stands where the font's design puts it in its cell and is as wide
// as the design, within a pixel, so that no word opens a gap; the cells follow the design advances.
TEST_F(CharacterInk, GlyphsKeepTheirDesignWidths)
{
    STYD s = styd(0x600F00, 37600);
    s.fntnum = 1;
    s.trdef = rgb(0, 0, 0);
    text_frame(sub, 4, 4, 150, 40, style(1) + "mmmm frames mouse", {new_style(s)});
    struct View {
        uint32_t dpi;
        bool dc;  // through a device context, as printers draw
    };
    const int pw = kPW * kPx, ph = 30 * kPx;  // the page's top, base units
    for (const View& v : {View{83000, true}, View{96000, true}, View{62250, true}, View{124500, true},
                          View{96000, false}, View{62250, false}, View{300000, false}, View{300000, true}}) {
        SCOPED_TRACE(std::to_string(v.dpi / 1000) + " dpi" + (v.dc ? " on a device context" : ""));
        const int w = mca_m(pw, MEA_BASE, MEA_PIXEL, 0, v.dpi), h = mca_m(ph, MEA_BASE, MEA_PIXEL, 0, v.dpi);
        std::vector<Inked> chars;
        if (v.dc) {
            vxt::Dib32 c(w, h);
            std::fill(c.bits, c.bits + size_t(w) * size_t(h), 0xFFFFFFu);
            ORD o = ofx::mem_ord(w, h, v.dpi);
            o._sys.hdc = c.dc;
            chars = draw(o, [&](int x, int y) { return (c.bits[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF; });
        } else {
            Raster r(w, h);
            r.o.dpix = r.o.dpiy = v.dpi;
            chars = draw(r.o, [&](int x, int y) { return r.ink(x, y); });
        }
        ASSERT_EQ(chars.size(), 17u);
        // The cell's height in pixels as the glyphs are made, and as the text was set.
        const double made = mca_mu(chars[0].cell.h, MEA_BASE, MEA_PIXEL, 0, v.dpi) / 16384.0;
        const double set = chars[0].cell.h * (v.dpi / 1000.0) / 254000.0 / 16384.0;
        double ideal = chars[0].cell.x;
        int space = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            const Inked& k = chars[i];
            SCOPED_TRACE(std::string("'") + k.c + "' at " + std::to_string(i));
            const FNT_KRN d = design(k.c);
            if (i < 4) {
                EXPECT_NEAR(k.cell.x, ideal, 1.0) << "the cell where the design advances put it";
                ideal += d.incx * set;
            }
            if (k.c == ' ') {
                space = chars[i + 1].x0 - chars[i - 1].x1;
                continue;
            }
            EXPECT_NEAR(k.x0, k.cell.x + d.x * made, 1.0) << "left edge of the ink";
            EXPECT_NEAR(k.x1, k.cell.x + (d.x + d.w) * made, 1.0) << "right edge of the ink";
            EXPECT_NEAR(k.x1 - k.x0, d.w * made, 1.0) << "width of the ink";
        }
        // Even steps from m to m, and no gap inside a word as wide as a space.
        for (size_t i = 1; i < 4; ++i)
            EXPECT_NEAR(chars[i].x0 - chars[i - 1].x0, chars[1].x0 - chars[0].x0, 1) << i;
        for (size_t i = 1; i < chars.size(); ++i)
            if (chars[i].c != ' ' && chars[i - 1].c != ' ') {
                EXPECT_LT(chars[i].x0 - chars[i - 1].x1, space) << chars[i - 1].c << chars[i].c;
            }
    }
}

// Words of a larger, a slanted and a smaller run between words of the body, on screen and
// printed: every space beside a change of style opens a gap of at least its advance between the
// ink of the words around it.
TEST_F(CharacterInk, SpacesBesideStyleChangesKeepTheirWidth)
{
    STYD body = styd(0x600F00, 37600);
    body.fntnum = 1;
    body.trdef = rgb(0, 0, 0);
    STYD big = body, slant = body, small = body;
    big.fheight = 56400;
    slant.flags |= STF_SKEWED;
    slant.itoff = 20000;
    small.fheight = 28200;
    text_frame(sub, 4, 4, 150, 40,
               style(1) + "The " + style(2) + "fair" + style(1) + " opens " + style(3) + "on" + style(1) + " the " +
                   style(4) + "lawn" + style(1) + " now",
               {new_style(body), new_style(big), new_style(slant), new_style(small)});
    constexpr size_t kSlantedEnd = 16;  // the n of "on"
    const int pw = kPW * kPx, ph = 30 * kPx;
    for (auto [dpi, dc] : {std::pair{96000u, false}, std::pair{96000u, true}, std::pair{300000u, true}}) {
        SCOPED_TRACE(std::to_string(dpi / 1000) + " dpi" + (dc ? " on a device context" : ""));
        const int w = mca_m(pw, MEA_BASE, MEA_PIXEL, 0, dpi), h = mca_m(ph, MEA_BASE, MEA_PIXEL, 0, dpi);
        std::vector<Inked> chars;
        if (dc) {
            vxt::Dib32 c(w, h);
            std::fill(c.bits, c.bits + size_t(w) * size_t(h), 0xFFFFFFu);
            ORD o = ofx::mem_ord(w, h, dpi);
            o._sys.hdc = c.dc;
            chars = draw(o, [&](int x, int y) { return (c.bits[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF; });
        } else {
            Raster r(w, h);
            r.o.dpix = r.o.dpiy = dpi;
            chars = draw(r.o, [&](int x, int y) { return r.ink(x, y); });
        }
        ASSERT_EQ(chars.size(), 30u);
        // The body's space advance in pixels.
        const double adv = design(' ').incx * (chars[0].cell.h * (dpi / 1000.0) / 254000.0 / 16384.0);
        for (size_t i = 1; i + 1 < chars.size(); ++i) {
            if (chars[i].c != ' ')
                continue;
            SCOPED_TRACE("the space at " + std::to_string(i));
            EXPECT_GE(chars[i + 1].x0 - chars[i].cell.x, adv - 1.0) << "the space is an advance wide";
            // The slanted run's ink leans over its box at the top.
            if (i - 1 != kSlantedEnd) {
                EXPECT_GE(chars[i + 1].x0 - chars[i - 1].x1, adv - 1.0) << "between the words' ink";
            }
        }
    }
}

// Two frames of one text, joined; nothing set yet.
struct Chain {
    int32_t f1, f2, htxt;
};

class TextChain : public TextPage {
protected:
    void TearDown() override
    {
        g_abort_after = -1;
        abort_keys(FALSE);
        TextPage::TearDown();
    }
    Chain chain(const std::string& body, std::vector<int32_t> links)
    {
        Chain c{};
        c.f1 = vxt::make_frame(sub, 4 * kPx, 4 * kPx, 70 * kPx, 40 * kPx, RK_FTX);
        c.f2 = vxt::make_frame(sub, 84 * kPx, 44 * kPx, 70 * kPx, 40 * kPx, RK_FTX);
        links.insert(links.begin(), s0);
        lx::RulerSpec ru;
        c.htxt = tx::make_text(ru.bytes() + style(0) + body, links);
        for (int32_t f : {c.f1, c.f2})
            vxt::link(c.htxt, vxt::data_of(f));
        const int32_t to = c.f2 | 2, from = c.f1 | 2;
        EXPECT_EQ(emm_put(vxt::data_of(c.f1), offsetof(FTX, pipe_fto), 4, &to), 0);
        EXPECT_EQ(emm_put(vxt::data_of(c.f2), offsetof(FTX, pipe_ffrom), 4, &from), 0);
        return c;
    }
    static FTX ftx(int32_t f) { return vxt::read_rec<FTX>(vxt::data_of(f)); }
    static bool ink_in(const Raster& r, int x0, int x1)
    {
        for (int y = 0; y < kPH; ++y)
            for (int x = x0; x < x1; ++x)
                if (r.ink(x, y))
                    return true;
        return false;
    }
};

TEST_F(TextChain, LaterFrameSetsTheChainUpToItselfThenTheChainIsDrawn)
{
    STYD under = sized(STF_UNDERLINE | 0x2000 | 0x4000, kCap);
    under.uoff = 4000;
    under.uwidth = 3000;
    STYD outl = sized(STF_OUTLINE | 0x1000, kCap, rgb(255, 255, 255));
    outl.owidth = 6000;
    STYD shadow = sized(STF_SHADOW | 0x400 | 0x800, kCap, rgb(0, 0, 200));
    shadow.shadx = shadow.shady = 6000;
    shadow.shdir = 8;
    const Chain c = chain(style(1) + "AB CD " + style(2) + "EF " + style(3) + "GH IJ " + style(1) + "KL MN",
                          {new_style(under), new_style(outl), new_style(shadow)});
    EXPECT_EQ(ftx(c.f1).lds, 0);
    EXPECT_EQ(ftx(c.f2).lds, 0);
    // Only the second frame is drawn: the first is set on the way, but not drawn.
    Raster only = page_raster();
    CLR clip{0, 0, kPW, kPH};
    POPB pp = popb(only, &clip, pg);
    pp.resvd2 = c.f2;
    ASSERT_EQ(pgo_draw(&pp), 0);
    ASSERT_NE(ftx(c.f1).lds, 0);
    ASSERT_NE(ftx(c.f2).lds, 0);
    const LDS l1 = vxt::read_rec<LDS>(ftx(c.f1).lds), l2 = vxt::read_rec<LDS>(ftx(c.f2).lds);
    EXPECT_EQ(l1.txtstart, 0);
    EXPECT_GT(l1.txtsize, 0);
    EXPECT_EQ(l2.txtstart, l1.txtstart + l1.txtsize);
    EXPECT_FALSE(ink_in(only, 0, 80));
    EXPECT_TRUE(ink_in(only, 84, kPW));

    Raster r = page_raster(), band = page_raster(0, ORD_INVERTED);
    POPB all = popb(r, &clip, pg);
    ASSERT_EQ(pgo_draw(&all), 0);
    expect_png("text_chain_32", kPW, kPH, PNG_FORMAT_RGB, r.rgb_rows());
    POPB pb = popb(band, &clip, pg);
    ASSERT_EQ(pgo_draw(&pb), 0);
    expect_bits_picture("text_chain_band", kPW, kPH, [&](int x, int y) { return band.bit(x, y); });
}

// A frame showing the data of another, whose text holds an inline frame.
TEST_F(TextChain, SharedTextAnchoringFramesIsDrawnFromCopies)
{
    const int32_t inl = vxt::make_frame(0, 0, 0, 12 * kPx, 12 * kPx, RK_RAF);
    vxt::edit<RAF>(vxt::data_of(inl), [](RAF& a) {
        a.arast = rgb(0, 160, 0);
        a.lrast = a.srast = RDEF{0, 2, 0, 0, 0};
        a.shdir = 4;
    });
    int32_t htxt = 0, hlds = 0;
    const int32_t f1 = text_frame(sub, 4, 4, 70, 40, style(1) + "AB" + tx::frame(2, 12 * kPx, 12 * kPx),
                                  {new_style(sized(0, kCap)), inl}, &htxt, &hlds);
    const int32_t f2 = vxt::make_frame(sub, 84 * kPx, 4 * kPx, 70 * kPx, 40 * kPx, 0);
    vxt::link(vxt::data_of(f1), f2);
    // The first drawing sets the lines of the frames' text.
    Raster first = page_raster();
    CLR clip{0, 0, kPW, kPH};
    POPB pp = popb(first, &clip, pg);
    pp.resvd2 = f1;
    ASSERT_EQ(pgo_draw(&pp), 0);
    g_copies.clear();
    // The frame sharing the data: from copies of text and lines, one pair a pass, all gone
    // afterwards.
    const std::string text = vxt::bytes_of(htxt), lines = vxt::bytes_of(hlds);
    Raster r = page_raster();
    pp = popb(r, &clip, pg);
    pp.resvd2 = f2;
    ASSERT_EQ(pgo_draw(&pp), 0);
    EXPECT_EQ(g_copies.size(), 4u);
    for (int32_t h : g_copies)
        EXPECT_FALSE(vxt::alive(h));
    EXPECT_EQ(vxt::bytes_of(htxt), text);
    EXPECT_EQ(vxt::bytes_of(hlds), lines);
    EXPECT_GT(r.inked(), 100);
}

TEST_F(TextChain, AbortBetweenCharactersReleasesLocksAndCopies)
{
    struct Case {
        const char* name;
        bool shared;
    };
    for (const Case& k : {Case{"own text", false}, Case{"shared text", true}}) {
        SCOPED_TRACE(k.name);
        const int32_t inl = vxt::make_frame(0, 0, 0, 12 * kPx, 12 * kPx, RK_RAF);
        int32_t htxt = 0, hlds = 0;
        const int32_t f = text_frame(sub, 4, 4, 150, 40, style(1) + "ABCDEF" + tx::frame(2, 12 * kPx, 12 * kPx),
                                     {new_style(sized(0, kCap)), inl}, &htxt, &hlds);
        int32_t drawn = f;
        if (k.shared) {
            drawn = vxt::make_frame(sub, 4 * kPx, 50 * kPx, 150 * kPx, 40 * kPx, 0);
            vxt::link(vxt::data_of(f), drawn);
        }
        Raster r = page_raster();
        CLR clip{0, 0, kPW, kPH};
        POPB pp = popb(r, &clip, pg);
        pp.resvd2 = drawn;
        pp.sflags = POPB_ABORTABLE;
        g_copies.clear();
        g_abort_after = 2;
        EXPECT_EQ(pgo_draw(&pp), PGO_ABORTED);
        abort_keys(FALSE);
        g_abort_after = -1;
        EXPECT_GT(r.inked(), 0);
        EXPECT_EQ(g_copies.size(), k.shared ? 4u : 0u);
        for (int32_t h : g_copies)
            EXPECT_FALSE(vxt::alive(h));
        // Nothing stays locked: each block can be taken for writing at once.
        for (int32_t h : {htxt, hlds}) {
            void* a = nullptr;
            uint32_t n = 0;
            EXPECT_EQ(emm_write(h, &a, &n), 0);
            EXPECT_EQ(emm_ewrite(h), 0);
        }
        vxt::edit<FRH>(f, [](FRH& fr) { fr.hd.gstat |= 0x08; });  // out of the next case's way
        if (drawn != f)
            vxt::edit<FRH>(drawn, [](FRH& fr) { fr.hd.gstat |= 0x08; });
    }
}

}  // namespace

// ---- the frame bitmap cache ----

namespace {
// The lines (xpar1) each text pass rendered, and the raster areas drawn, while counting.
std::vector<int32_t> g_text_lines;
int g_areas = 0, g_vectors = 0, g_pictures = 0;
}  // namespace

int32_t draw_text2(POPB* pp, FOIB* pf, int16_t sflag)
{
    using Fn = int32_t (*)(POPB*, FOIB*, int16_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z10draw_text2P4POPBP4FOIBs"));
    if (!sflag)
        g_text_lines.push_back(pf->xpar1);
    return real(pp, pf, sflag);
}

int32_t draw_vector(POPB* pp, FOIB* pf)
{
    using Fn = int32_t (*)(POPB*, FOIB*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z11draw_vectorP4POPBP4FOIB"));
    ++g_vectors;
    return real(pp, pf);
}

int32_t draw_picture(POPB* pp, FOIB* pf)
{
    using Fn = int32_t (*)(POPB*, FOIB*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z12draw_pictureP4POPBP4FOIB"));
    ++g_pictures;
    return real(pp, pf);
}

int32_t draw_raster(POPB* pp, FOIB* pf)
{
    using Fn = int32_t (*)(POPB*, FOIB*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z11draw_rasterP4POPBP4FOIB"));
    ++g_areas;
    return real(pp, pf);
}

namespace {

// A page raster drawn through a memory device context, as window output is.
struct DcPage {
    Raster r;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    explicit DcPage(uint32_t dpi = 40000, int w = kPW, int h = kPH) : r(w, h)
    {
        r.o.dpix = r.o.dpiy = dpi;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        r.o._sys.hdc = dc;
    }
    ~DcPage()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void box(int x, int y, int w, int h, COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT rc{x, y, x + w, y + h};
        FillRect(dc, &rc, b);
        DeleteObject(b);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    std::vector<COLORREF> pixels() const
    {
        std::vector<COLORREF> v;
        for (uint32_t y = 0; y < r.o.height; ++y)
            for (uint32_t x = 0; x < r.o.width; ++x)
                v.push_back(GetPixel(dc, int(x), int(y)));
        return v;
    }
};

class FrameCache : public TextPage {
protected:
    void SetUp() override
    {
        TextPage::SetUp();
        ras_scrdrv();
        set_mmpb()->flags |= MMPB_CACHEWITHMASK;
        set_mmpb()->fcache_min = 0;
        g_text_lines.clear();
        g_areas = 0;
    }
    int32_t draw(DcPage& p, uint32_t cflags, CLR* pclip = nullptr, uint32_t vflags = 0x20FF)
    {
        CLR clip{0, 0, p.r.o.width, p.r.o.height};
        POPB pp = popb(p.r, pclip ? pclip : &clip, pg);
        pp.cflags = cflags;
        pp.vflags = vflags;
        return pgo_draw(&pp);
    }
    // The text cache of frame f at the size of a page at dpi; its per-line text rasters.
    static std::vector<int32_t> line_rasters(int32_t f, uint32_t dpi = 40000)
    {
        const FRH fr = vxt::read_rec<FRH>(f);
        C_FRH key{0, mca_mu(fr.width, MEA_BASE, MEA_PIXEL, 0, dpi), mca_mu(fr.height, MEA_BASE, MEA_PIXEL, 0, dpi)};
        int32_t tc = 0;
        if (fr.hcache == 0 || cma_find(fr.hcache, CMA_BYKEY, &key, &tc, nullptr) < 0)
            return {};
        const OCL o = vxt::read_rec<OCL>(tc);
        std::vector<int32_t> v;
        for (uint32_t i = 0; i < o.nentry / 2; ++i)
            v.push_back(int32_t(vxt::u32_at(tc, uint32_t(sizeof(OCL) + 4 * i))));
        return v;
    }
    int32_t three_lines(int32_t* phtxt = nullptr)
    {
        const STYD big = sized(0, kCap);
        STYD shadow = sized(STF_SHADOW | 0x400 | 0x800, kCap, rgb(0, 0, 200));
        shadow.shadx = shadow.shady = 6000;
        shadow.shdir = 8;
        const std::string body = style(1) + "AB" + tx::code(CC_PARA) + style(2) + "CD" + style(1) +
                                 tx::code(CC_PARA) + "EF";
        return text_frame(sub, 4, 4, 150, 88, body, {new_style(big), new_style(shadow)}, phtxt);
    }
    static constexpr uint32_t kText = MMPB_CACHE_TEXT;
};

TEST_F(FrameCache, RedrawAtTheSameZoomIsACopyOfTheSamePixels)
{
    const int32_t f = three_lines();
    DcPage direct, first, again;
    ASSERT_EQ(draw(direct, 0), 0);
    EXPECT_EQ(g_text_lines, (std::vector<int32_t>{0}));
    EXPECT_TRUE(line_rasters(f).empty());
    g_text_lines.clear();
    ASSERT_EQ(draw(first, kText), 0);
    // Each line alone, in colour and once more for its mask.
    EXPECT_EQ(g_text_lines, (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    const auto made = line_rasters(f);
    ASSERT_EQ(made.size(), 3u);
    for (int32_t h : made)
        EXPECT_NE(h, 0);
    g_text_lines.clear();
    ASSERT_EQ(draw(again, kText), 0);
    EXPECT_TRUE(g_text_lines.empty());
    EXPECT_EQ(line_rasters(f), made);
    const auto want = direct.pixels();
    int inked = 0;
    for (COLORREF c : want)
        inked += c != RGB(255, 255, 255);
    EXPECT_GT(inked, 100);
    EXPECT_EQ(first.pixels(), want);
    EXPECT_EQ(again.pixels(), want);
}

TEST_F(FrameCache, TypingRendersOnlyTheTouchedLine)
{
    int32_t htxt = 0;
    const int32_t f = three_lines(&htxt);
    DcPage p;
    ASSERT_EQ(draw(p, kText), 0);
    const auto before = line_rasters(f);
    // An "X" typed after "CD", in the second line.
    const std::string stream = tx::stream_of(htxt);
    const size_t at = stream.find("CD") + 2;
    ASSERT_NE(at, std::string::npos);
    uint32_t size = 0, off = 0;
    ASSERT_EQ(txt_info(htxt, &size, &off), 0);
    ASSERT_GE(emm_ins(htxt, off + uint32_t(at), 1, nullptr), 0);
    ASSERT_EQ(emm_put(htxt, off + uint32_t(at), 1, "X"), 0);
    ASSERT_GE(tfm_format(nullptr, f, 0, int32_t(at), 0, 1, 0, nullptr, nullptr, nullptr), 0);
    g_text_lines.clear();
    DcPage after, direct;
    ASSERT_EQ(draw(after, kText), 0);
    // The formatter sets the line before the change again; the line after it keeps its raster.
    EXPECT_EQ(g_text_lines, (std::vector<int32_t>{0, 0, 1, 1}));
    const auto now = line_rasters(f);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[2], before[2]);
    EXPECT_NE(now[1], 0);
    ASSERT_EQ(draw(direct, 0), 0);
    EXPECT_EQ(after.pixels(), direct.pixels());
}

TEST_F(FrameCache, ZoomChangeOrCachingOffRendersAnew)
{
    const int32_t f = three_lines();
    DcPage a;
    ASSERT_EQ(draw(a, kText), 0);
    const auto at40 = line_rasters(f);
    // Twice the resolution: another key, rendered anew; the first entries stay.
    g_text_lines.clear();
    DcPage big(80000, 2 * kPW, 2 * kPH);
    ASSERT_EQ(draw(big, kText), 0);
    EXPECT_EQ(g_text_lines.size(), 6u);
    EXPECT_EQ(line_rasters(f, 80000).size(), 3u);
    // Back to the first zoom: copied.
    g_text_lines.clear();
    DcPage back;
    ASSERT_EQ(draw(back, kText), 0);
    EXPECT_TRUE(g_text_lines.empty());
    EXPECT_EQ(line_rasters(f), at40);
    // Text caching off: drawn directly.
    DcPage off;
    ASSERT_EQ(draw(off, 0), 0);
    EXPECT_EQ(g_text_lines, (std::vector<int32_t>{0}));
    // A changed frame loses its rasters and makes them again.
    ASSERT_EQ(dom_mark(f), 0);
    EXPECT_TRUE(line_rasters(f).empty());
    g_text_lines.clear();
    DcPage marked;
    ASSERT_EQ(draw(marked, kText), 0);
    EXPECT_EQ(g_text_lines.size(), 6u);
}

// A white rounded area over a black box, cached as whole frames, with and without masks; the
// round corners lie outside the white area's shape.
TEST_F(FrameCache, WholeFrameRastersByMaskAndVisibleShare)
{
    struct Case {
        const char* name;
        bool mask;
        uint32_t min_share;
        bool half_visible;
        bool cached;
        COLORREF centre;
    };
    const Case cases[] = {
        {"mask", true, 0, false, true, RGB(255, 255, 255)},
        {"no mask: OR-ed", false, 0, false, true, RGB(0, 0, 0)},
        {"half visible, enough", true, 40000, true, true, RGB(255, 255, 255)},
        {"half visible, too little", true, 60000, true, false, RGB(255, 255, 255)},
    };
    const int32_t back = vxt::make_frame(sub, 10 * kPx, 10 * kPx, 60 * kPx, 60 * kPx, RK_RAF);
    const int32_t oval = vxt::make_frame(sub, 10 * kPx, 10 * kPx, 60 * kPx, 60 * kPx, RK_RAF);
    auto paint = [](int32_t fr, RDEF c, uint16_t type) {
        vxt::edit<RAF>(vxt::data_of(fr), [&](RAF& a) {
            a.arast = c;
            a.lrast = a.srast = RDEF{0, 2, 0, 0, 0};
            a.shdir = 4;
            a.ratype = type;
        });
    };
    paint(back, rgb(0, 0, 0), 0);
    paint(oval, rgb(255, 255, 255), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dom_mark(back), 0);
        ASSERT_EQ(dom_mark(oval), 0);
        set_mmpb()->flags = c.mask ? MMPB_CACHEWITHMASK : 0;
        set_mmpb()->fcache_min = c.min_share;
        DcPage p, again, direct;
        CLR clip{0, 0, c.half_visible ? 40u : uint32_t(kPW), uint32_t(kPH)};
        ASSERT_EQ(draw(p, MMPB_CACHE_AREA, &clip), 0);
        EXPECT_EQ(p.at(35, 40), c.centre);
        EXPECT_EQ(p.at(10, 10), RGB(0, 0, 0));
        // Cached, the second drawing copies both frames; otherwise both are drawn again.
        g_areas = 0;
        ASSERT_EQ(draw(again, MMPB_CACHE_AREA, &clip), 0);
        EXPECT_EQ(g_areas, c.cached ? 0 : 2);
        EXPECT_EQ(again.pixels(), p.pixels());
        if (c.mask) {
            ASSERT_EQ(draw(direct, 0, &clip), 0);
            EXPECT_EQ(p.pixels(), direct.pixels());
        }
    }
}

TEST_F(FrameCache, EmptyVectorFrameIsRememberedAsEmptyAndShowsItsIcon)
{
    const int32_t v = vxt::make_frame(sub, 10 * kPx, 10 * kPx, 40 * kPx, 30 * kPx, RK_OGR);
    const uint32_t shown = 0x20FF | VIS_OUTLINE;
    DcPage p, again, direct;
    g_vectors = 0;
    ASSERT_EQ(draw(p, MMPB_CACHE_VECTOR, nullptr, shown), 0);
    EXPECT_EQ(g_vectors, 1);
    const FRH fr = vxt::read_rec<FRH>(v);
    ASSERT_NE(fr.hcache, 0);
    C_FRH key{0, mca_mu(fr.width, MEA_BASE, MEA_PIXEL, 0, 40000), mca_mu(fr.height, MEA_BASE, MEA_PIXEL, 0, 40000)};
    int32_t h = 0;
    ASSERT_EQ(cma_find(fr.hcache, CMA_BYKEY, &key, &h, nullptr), 0);
    cma_unprotect(h);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(h, &size), 0);
    EXPECT_EQ(size, sizeof(OCA));
    // Answered from the cache, without drawing; the kind icon shows as when drawn directly.
    ASSERT_EQ(draw(again, MMPB_CACHE_VECTOR, nullptr, shown), 0);
    EXPECT_EQ(g_vectors, 1);
    ASSERT_EQ(draw(direct, 0, nullptr, shown), 0);
    EXPECT_EQ(g_vectors, 2);
    EXPECT_EQ(again.pixels(), direct.pixels());
    int icon = 0;
    for (int y = 12; y < 38; ++y)
        for (int x = 12; x < 48; ++x)
            icon += again.at(x, y) != RGB(255, 255, 255);
    EXPECT_GT(icon, 20);
}

// A picture of white and black columns over a black box: in replace mode its white covers the
// box, from the cache as drawn directly. The enlarged picture fills its frame to every edge, so
// the copy, which has no mask, equals the direct drawing pixel for pixel.
TEST_F(FrameCache, CachedPictureIsCopiedInReplaceMode)
{
    const int32_t back = vxt::make_frame(sub, 10 * kPx, 10 * kPx, 40 * kPx, 40 * kPx, RK_RAF);
    vxt::edit<RAF>(vxt::data_of(back), [](RAF& a) {
        a.arast = rgb(0, 0, 0);
        a.lrast = a.srast = RDEF{0, 2, 0, 0, 0};
        a.shdir = 4;
    });
    const int32_t pf = vxt::make_frame(sub, 10 * kPx, 10 * kPx, 40 * kPx, 40 * kPx, 0);
    int32_t part = 0, hp = 0;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
    std::vector<uint8_t> rows(64);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i % 8 < 4 ? 255 : 0;
    ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
    vxt::edit<BMP>(part, [](BMP& b) { b.esize = 1; });
    ASSERT_EQ(emm_put(part, sizeof(BMP), uint32_t(rows.size()), rows.data()), 0);
    ASSERT_EQ(dsm_ocreate(RK_BMH, 0, &hp), 0);
    ASSERT_EQ(pic_set(hp, part, 8, 8), 0);
    vxt::link(hp, pf);
    ASSERT_EQ(vxt::read_rec<FRH>(pf).wrmode, RAS_WM_REPLACE);
    set_mmpb()->flags = 0;  // no mask: the copy's own write mode shows
    DcPage p, again, direct;
    ASSERT_EQ(draw(p, MMPB_CACHE_RASTER), 0);
    g_pictures = 0;
    ASSERT_EQ(draw(again, MMPB_CACHE_RASTER), 0);
    EXPECT_EQ(g_pictures, 0);
    ASSERT_EQ(draw(direct, 0), 0);
    EXPECT_EQ(g_pictures, 1);
    for (const DcPage* d : {&p, &again, &direct}) {
        EXPECT_EQ(d->at(20, 30), RGB(255, 255, 255));
        EXPECT_EQ(d->at(45, 30), RGB(0, 0, 0));
        EXPECT_EQ(d->at(10, 10), RGB(255, 255, 255));
        EXPECT_EQ(d->at(49, 49), RGB(0, 0, 0));
    }
    EXPECT_EQ(again.pixels(), p.pixels());
    EXPECT_EQ(direct.pixels(), p.pixels());
}

TEST_F(FrameCache, AbortWhileMakingLeavesNoEntry)
{
    const int32_t f = three_lines();
    DcPage p;
    CLR clip{0, 0, kPW, kPH};
    POPB pp = popb(p.r, &clip, pg);
    pp.cflags = kText;
    pp.sflags = POPB_ABORTABLE;
    g_abort_after = 1;
    EXPECT_EQ(pgo_draw(&pp), PGO_ABORTED);
    abort_keys(FALSE);
    g_abort_after = -1;
    for (int32_t h : line_rasters(f))
        EXPECT_EQ(h, 0);
    // The next drawing makes them.
    DcPage again;
    ASSERT_EQ(draw(again, kText), 0);
    for (int32_t h : line_rasters(f))
        EXPECT_NE(h, 0);
}

}  // namespace

// ---- a master page's text frame with the page number ----

#include "../../runtime/tests/deskdoc.h"
#include "vxk/pages.h"

namespace {

// A document open in a window, as the program has it, with Liberation Sans as its font.
class MasterNumbers : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        vxt::load_builtin_defaults(true);
        ttf_init(nullptr);
        fnt_init();
        char path[260] = {};
        fx::kLiberationSans.copy(path, sizeof path - 1);
        int32_t sans = 0;
        ASSERT_EQ(fnt_load(path, 0, &sans, nullptr), 0);
        const int32_t fonts = vxt::make(RK_GSL, RK_FNT);
        ASSERT_EQ(dsm_link(sans, fonts), 0);
        mm()->hfntlst = fonts;
        start_output(mem);
        ras_scrdrv();
        doc = open_doc();
        g_text_lines.clear();
    }
    void TearDown() override
    {
        ofx::end_scratch();
        ttf_close();
        DocWindowTest::TearDown();
    }
    // A text frame of sub at 20, 20 mm, 80 x 20 mm, holding body in black 6 mm type, set.
    static int32_t text_frame(int32_t sub, const std::string& body)
    {
        const int32_t f = vxt::make_frame(sub, 20 * kMm, 20 * kMm, 80 * kMm, 20 * kMm, RK_FTX);
        STYD sd{};
        sd.flags = lx::kKerned;
        sd.fheight = 6 * kMm;
        sd.confac = 100000;
        const int32_t sty = vxt::make(RK_STY, 1);
        EXPECT_EQ(emm_put(sty, sizeof(GSH), sizeof sd, &sd), 0);
        lx::RulerSpec ru;
        vxt::link(tx::make_text(ru.bytes() + style(0) + body, {sty}), vxt::data_of(f));
        const int32_t l = vxt::make(RK_LDS);
        vxt::edit<LDS>(l, [](LDS& d) { d.txtstart = 0; });
        vxt::link(l, vxt::data_of(f));
        EXPECT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        return f;
    }
    // Layout page `index` made current, as the window shows it, and drawn: its top left corner at
    // 72 dpi.
    std::vector<COLORREF> draw_page(uint32_t index, uint32_t cflags)
    {
        int32_t page = 0;
        EXPECT_EQ(pgm_sipgh(0, doc, int32_t(index), &page, nullptr), 0);
        DcPage p(72000, 300, 130);
        CLR clip{0, 0, 300, 130};
        POPB pp{&p.r.o, &clip, doc, page, 0, 0, cflags, 0x20FF, 0, nullptr, 0};
        EXPECT_EQ(pgo_draw(&pp), 0);
        return p.pixels();
    }
    static int differ(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    // The document's layout pages, two at least, on its first master page (*pmaster).
    std::vector<int32_t> two_pages(int32_t* pmaster) const
    {
        const DOC d = vxt::read_rec<DOC>(doc);
        const int32_t master = vxt::Doc::list(d.mpglst)[0];
        std::vector<int32_t> pages = vxt::Doc::list(d.lpglst);
        while (pages.size() < 2) {
            int32_t h = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &h, nullptr, master, 0, nullptr, nullptr), 0);
            vxt::link(h, d.lpglst);
            pages.push_back(h);
        }
        if (pmaster)
            *pmaster = master;
        return pages;
    }
    static constexpr int32_t kMm = 10000;
    std::vector<uint8_t> mem;
    int32_t doc = 0;
};

TEST_F(MasterNumbers, EachLayoutPageShowsItsOwnNumberNeverFromTheTextCache)
{
    // Two layout pages numbered 1 and 2 on one master page, whose text frame shows the number.
    int32_t master = 0;
    const std::vector<int32_t> pages = two_pages(&master);
    for (size_t i = 0; i < pages.size(); ++i)
        vxt::edit<PGH>(pages[i], [&](PGH& g) { g.number = int32_t(i + 1); });
    const int32_t f = text_frame(vxt::first_sub(master), "Page " + tx::field(CC_PGNUM, "x"));

    const uint32_t cached = MMPB_CACHE_TEXT;
    const auto one = draw_page(0, cached), two = draw_page(1, cached);
    // Drawn directly each time, never into line rasters, and nothing kept for the frame.
    EXPECT_EQ(g_text_lines, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(vxt::read_rec<FRH>(f).hcache, 0);
    EXPECT_GT(differ(one, two), 10);
    EXPECT_EQ(differ(draw_page(0, cached), one), 0);

    // Each as the number typed on the page itself, with the master page's frames hidden.
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        const int32_t sub = vxt::first_sub(pages[i]);
        const int32_t typed = text_frame(sub, "Page " + std::to_string(i + 1));
        vxt::edit<PGH>(pages[i], [](PGH& g) { g.hd.sstat &= ~0x40; });
        EXPECT_EQ(differ(draw_page(i, 0), i == 0 ? one : two), 0);
        vxt::edit<PGH>(pages[i], [](PGH& g) { g.hd.sstat |= 0x40; });
        vxt::edit<FRH>(typed, [](FRH& fr) { fr.hd.gstat |= 0x08; });
    }
}

// A page-number field in a frame of the layout page itself, as the text module or an import
// puts it there (no digits yet, or those of another page): drawn, it shows the page's number in
// the page's numbering, as the same text typed would.
TEST_F(MasterNumbers, AFieldOnTheLayoutPageShowsThatPagesNumber)
{
    const std::vector<int32_t> pages = two_pages(nullptr);
    const int32_t sub = vxt::first_sub(pages[1]);
    struct Case {
        int32_t number;
        uint16_t type;
        std::string digits;  // what the field holds before it is drawn
        std::string shown;
    } const cases[] = {
        {-1, 0, "", "2"},
        {-1, 0, "7", "2"},
        {12, 0, "", "12"},
        {-1, 3, "", "II"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        vxt::edit<PGH>(pages[1], [&](PGH& g) {
            g.number = c.number;
            g.ntype = c.type;
        });
        const int32_t typed = text_frame(sub, "Page " + c.shown);
        const auto want = draw_page(1, 0);
        vxt::edit<FRH>(typed, [](FRH& fr) { fr.hd.gstat |= 0x08; });
        const int32_t f = text_frame(sub, "Page " + tx::field(CC_PGNUM, c.digits));
        const auto got = draw_page(1, 0);
        EXPECT_EQ(tx::stream_of(vxt::read_rec<FTX>(vxt::data_of(f)).text).substr(lx::RulerSpec{}.bytes().size() + 6),
                  "Page " + tx::field(CC_PGNUM, c.shown));
        EXPECT_EQ(differ(got, want), 0);
        vxt::edit<FRH>(f, [](FRH& fr) { fr.hd.gstat |= 0x08; });
    }
}

}  // namespace
