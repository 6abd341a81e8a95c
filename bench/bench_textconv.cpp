// The vector editor turning a text frame of 5,000 characters into outline objects (the frame made,
// every glyph fetched, turned, measured and written), beside FreeType loading the same glyphs
// unscaled and walking their outlines with FT_Outline_Decompose into a point list.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "ratio.h"
#include "vecdesk.h"
// After the kernel headers they rely on.
#include "text/tests/linefix.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/ttf.h"

namespace {

constexpr int32_t kMm = 10000;

// Characters of a 5,000-character text: words of lower and upper case letters and digits.
std::string story()
{
    std::string s;
    const char* words[] = {"Velmora", "frames", "outline", "Glyph", "paths", "2026", "Bezier", "text"};
    // One round of the eight words with their spaces is 52 characters. 96 rounds give 4992 and one
    // more "Velmora " makes exactly 5000; resize holds that length if the words are changed.
    for (int i = 0; s.size() < 5000; ++i) {
        s += words[i % 8];
        s += ' ';
    }
    s.resize(5000);
    return s;
}

// A test fixture used outside a test run: TestBody is empty only so that the class can be
// instantiated, and start does the setting up by hand.
class Desk : public vectest::Desk {
public:
    void TestBody() override {}
    bool start()
    {
        // A fatal assertion merely returns from SetUp, so the failure has to be asked for
        // afterwards.
        SetUp();
        if (::testing::Test::HasFatalFailure())
            return false;
        pmmpb = mm;
        ttf_init(nullptr);
        fnt_init();
        char path[260] = {};
        // copy writes no terminator. The zero-filled array and the limit of one less than its size
        // leave one in place.
        fx::kLiberationSans.copy(path, sizeof path - 1);
        int32_t sans = 0, fonts = 0;
        if (fnt_load(path, 0, &sans, nullptr) < 0 || dom_fntlh(&fonts, nullptr) < 0 || dsm_link(sans, fonts) < 0)
            return false;
        uint32_t n = 0;
        dsm_lstnum(fonts, &n);
        STYD sd{};
        sd.flags = lx::kKerned;
        // The font just linked is taken to be the last in the font list, so its number is the
        // count less one: with three fonts it is 2.
        sd.fntnum = uint16_t(n - 1);
        sd.fheight = 3 * kMm;
        sd.confac = 100000;
        const int32_t st = vxt::make(RK_STY, 1);
        emm_put(st, sizeof(GSH), sizeof sd, &sd);
        lx::RulerSpec ru;
        const int32_t t = tx::make_text(ru.bytes() + tx::style(0) + story(), {st});
        text = frame(10 * kMm, 10 * kMm, 190 * kMm, 270 * kMm, RK_FTX, false);
        vxt::link(t, vxt::data_of(text));
        vxt::link(vxt::make(RK_LDS), vxt::data_of(text));
        // Formatting comes last, since it works on the font, style and text linked above. A
        // negative result makes the whole start fail.
        return tfm_format(nullptr, text, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr) >= 0;
    }
    int32_t text = 0;
};

Desk* desk()
{
    // Started once. A failed start is kept as null and not tried again, so callers must check the
    // result.
    static Desk* d = [] {
        auto* p = new Desk;
        return p->start() ? p : nullptr;
    }();
    return d;
}

void BM_TextToOutlines(benchmark::State& state)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("no desk");
        return;
    }
    FRD f{};
    f.hfrh = d->text;
    dom_frtype(f.hfrh, &f.type, &f.stype, &f.hdat);
    int32_t page = 0;
    pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &page);
    for (auto _ : state) {
        if (vec::ConvertVtxFrame(f) < 0) {
            state.SkipWithError("refused");
            break;
        }
        // Removing the result is not timed. The object just made is taken as the last on the page,
        // index n - 1, and deleting it keeps the page from growing from one iteration to the next.
        state.PauseTiming();
        uint32_t n = 0;
        int32_t made = 0;
        dsm_lstnum(page, &n);
        dsm_lstsub(page, n - 1, &made);
        vec::frame_delete(page, made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
}
BENCHMARK(BM_TextToOutlines)->Unit(benchmark::kMillisecond);

struct Sink {
    std::vector<long> pts;
};

// Stores x, then y. Returning 0 tells FreeType to go on; another value would end the walk.
int move_to(const FT_Vector* p, void* u)
{
    static_cast<Sink*>(u)->pts.push_back(p->x);
    static_cast<Sink*>(u)->pts.push_back(p->y);
    return 0;
}
int line_to(const FT_Vector* p, void* u) { return move_to(p, u); }
// Control points go in before the end point, so a conic segment adds four numbers and a cubic one
// six.
int conic_to(const FT_Vector* c, const FT_Vector* p, void* u)
{
    move_to(c, u);
    return move_to(p, u);
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u)
{
    move_to(c1, u);
    move_to(c2, u);
    return move_to(p, u);
}

void BM_FreeTypeDecompose(benchmark::State& state)
{
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, fx::kLiberationSans.c_str(), 0, &face)) {
        state.SkipWithError("no font");
        FT_Done_FreeType(lib);
        return;
    }
    const std::string s = story();
    // The two zeros are shift and delta, which leave the coordinates as they are in the font.
    const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    Sink sink;
    for (auto _ : state) {
        // clear keeps the capacity, so later iterations seldom need to allocate.
        sink.pts.clear();
        for (unsigned char c : s) {
            if (c == ' ')
                continue;
            // Unscaled loading gives font units and needs no character size set. Each load
            // overwrites the face's glyph slot, so the outline is walked before the next
            // character.
            if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        }
        benchmark::DoNotOptimize(sink.pts.data());
    }
    // Counts the spaces too, although they are skipped, so that the item count matches the
    // engine's side.
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeDecompose)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_TextToOutlines", "BM_FreeTypeDecompose", 0);

}  // namespace
