// Lines per second of the line setter on one long paragraph (Liberation Serif 10 pt, 80 mm,
// justified), beside a reference in the same program: the text shaped with HarfBuzz over FreeType
// (same file, size and kerning) and broken greedily at that width, and the floor of greedy
// breaking over a table of FreeType advances. The three line counts are printed once; they agree
// within 1 % or the benchmarks report an error.
//
// Then a story in a chain of 100 frames of 170 x 257 mm: lines per second of setting the whole
// chain, and the time of setting it after one character typed in the middle, beside HarfBuzz
// breaking the whole story and breaking only the changed paragraph. The same typing into stories
// of 10, 100 and 1,000 frames shows whether it grows with the story.
//
// Then the story drawn at 72 dpi into a 32-bit memory raster of a frame's size, frame by frame:
// directly (characters through the glyph caches); one page drawn and redrawn from its line
// rasters, which is what a redraw at an unchanged zoom costs; beside copying the raster's bytes.
// (The 100 pages' line rasters, some 200 MB at 72 dpi, are more than the cache keeps.)

#include <benchmark/benchmark.h>

#include "ratio.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "output/charout.h"
#include "vxk/pageout.h"
#include "vxk/raster.h"
#include "vxkernel.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
constexpr int32_t kWidth = 800000;  // 80 mm in 0.1 micrometre
constexpr double kPoint = 3527.777777777778;
const int32_t kSize = int32_t(std::lround(10 * kPoint));

const char* const kLorem[] = {
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
    "consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. "
    "Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.",
    "Curabitur pretium tincidunt lacus. Nulla gravida orci a odio. Nullam varius, turpis et commodo pharetra, est eros "
    "bibendum elit, nec luctus magna felis sollicitudin mauris. Integer in mauris eu nibh euismod gravida. Duis ac "
    "tellus et risus vulputate vehicula. Donec lobortis risus a elit. Etiam tempor. Ut ullamcorper, ligula eu tempor "
    "congue, eros est euismod turpis, id tincidunt sapien risus a quam. Maecenas fermentum consequat mi. Donec "
    "fermentum. Pellentesque malesuada nulla a mi. Duis sapien sem, aliquet nec, commodo eget, consequat quis, neque.",
    "Aliquam faucibus, elit ut dictum aliquet, felis nisl adipiscing sapien, sed malesuada diam lacus eget erat. Cras "
    "mollis scelerisque nunc. Nullam arcu. Aliquam consequat. Curabitur augue lorem, dapibus quis, laoreet et, pretium "
    "ac, nisi. Aenean magna nisl, mollis quis, molestie eu, feugiat in, orci. In hac habitasse platea dictumst.",
};

// The paragraph: the passages repeated to some 3000 words.
std::string paragraph()
{
    std::string s;
    while (s.size() < 20000)
        for (const char* p : kLorem) {
            if (!s.empty())
                s += ' ';
            s += p;
        }
    return s;
}

std::vector<std::string> words_of(const std::string& s)
{
    std::vector<std::string> w;
    size_t at = 0;
    while (at < s.size()) {
        size_t sp = s.find(' ', at);
        if (sp == std::string::npos)
            sp = s.size();
        w.push_back(s.substr(at, sp - at));
        at = sp + 1;
    }
    return w;
}

// Greedy breaking of words whose widths are known, with a space between them.
int greedy(const std::vector<double>& widths, double space, double width)
{
    int lines = 1;
    double cur = -1;
    for (double w : widths) {
        if (cur < 0)
            cur = w;
        else if (cur + space + w <= width)
            cur += space + w;
        else {
            ++lines;
            cur = w;
        }
    }
    return lines;
}

// The kernel with the font loaded and the paragraph as a text object.
struct Kernel {
    int32_t text = 0, lds = 0, fntlst = 0;
    std::string stream;

    Kernel()
    {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        set_mmpb()->rawconv = 0;
        ttf_init(nullptr);
        fnt_init();
        char name[260] = {};
        std::strncpy(name, kFont, sizeof name - 1);
        int32_t hfnt = 0;
        if (fnt_load(name, 0, &hfnt, nullptr) < 0)
            return;
        dsm_ocreate(RK_GSL, RK_FNT, &fntlst);
        dsm_link(hfnt, fntlst);

        STYD sd{};
        sd.flags = KRN_ZONES;
        sd.fheight = uint32_t(kSize);
        sd.confac = 100000;
        int32_t sty = 0;
        dsm_ocreate(RK_STY, 1, &sty);
        emm_put(sty, sizeof(GSH), sizeof sd, &sd);

        // A justified ruler, the style, the paragraph and its end.
        std::string ruler(42, '\0');
        ruler[0] = char(CC_RULER);
        ruler[3] = 42;
        ruler[7] = 2;
        std::string style = {char(CC_STYLE), 0, 0, 0, 0, 0};
        stream = ruler + style + paragraph() + char(CC_PARA);
        dsm_ocreate(RK_TXT, 0, &text);
        uint32_t idx = 0;
        dsm_alink(sty, text, &idx);
        uint32_t size = 0;
        emm_size(text, &size);
        emm_ins(text, size, uint32_t(stream.size()), nullptr);
        emm_put(text, size, uint32_t(stream.size()), stream.data());
        dsm_ocreate(RK_LDS, 0, &lds);
        style_h = sty;
        ruler_bytes = ruler + style;
    }
    int32_t style_h = 0;
    std::string ruler_bytes;

    // Sets the whole paragraph into a fresh formatted-lines object; the number of lines.
    int set_all() const
    {
        emm_resz(lds, sizeof(LDS), nullptr);
        LFPB p{};
        p.box = CLR{0, 0, uint32_t(kWidth), 0x7FFFFFFF};
        p.htxt = text;
        p.hlds = lds;
        p.fr_width = kWidth;
        p.hfntlst = fntlst;
        p.roffset = p.soffset = p.lastrul = p.laststy = -1;
        p.loffset = sizeof(LDS);
        p.lflags = LF_PARAEND;
        int lines = 0;
        for (;;) {
            p.lflags |= LF_ROWSTART;
            int32_t r = tfm_line(&p, nullptr, nullptr);
            if (r != 0)
                return r == TFM_TEXTEND ? lines - 1 : -1;  // less the empty line behind the paragraph end
            ++lines;
        }
    }
};

// FreeType and HarfBuzz on the same file, in font units.
struct Reference {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    double scale = 0;  // base units per font unit
    std::vector<std::string> words;
    double adv[256] = {};

    explicit Reference(const std::string& text = paragraph())
    {
        FT_Init_FreeType(&lib);
        if (FT_New_Face(lib, kFont, 0, &face))
            return;
        const int upem = face->units_per_EM;
        FT_Set_Char_Size(face, 0, FT_F26Dot6(upem) * 64, 72, 72);
        font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        scale = double(kSize) / upem;
        words = words_of(text);
        for (int c = 32; c < 127; ++c) {
            FT_Fixed a = 0;
            FT_Get_Advance(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_NO_SCALE, &a);
            adv[c] = double(a);
        }
    }
    ~Reference()
    {
        if (font)
            hb_font_destroy(font);
        FT_Done_FreeType(lib);
    }

    double space() const { return adv[' '] * scale; }

    // Every word shaped with kerning and without ligatures, then broken greedily.
    int shaped(double width = kWidth) const
    {
        static const hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                                {HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}};
        std::vector<double> widths;
        widths.reserve(words.size());
        hb_buffer_t* buf = hb_buffer_create();
        for (const std::string& w : words) {
            hb_buffer_clear_contents(buf);
            hb_buffer_add_utf8(buf, w.data(), int(w.size()), 0, int(w.size()));
            hb_buffer_guess_segment_properties(buf);
            hb_shape(font, buf, features, 2);
            unsigned n = 0;
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
            double sum = 0;
            for (unsigned i = 0; i < n; ++i)
                sum += pos[i].x_advance / 64.0;
            widths.push_back(sum * scale);
        }
        hb_buffer_destroy(buf);
        return greedy(widths, space(), width);
    }

    // The same breaking over a table of advances.
    int floor() const
    {
        std::vector<double> widths;
        widths.reserve(words.size());
        for (const std::string& w : words) {
            double sum = 0;
            for (unsigned char c : w)
                sum += adv[c];
            widths.push_back(sum * scale);
        }
        return greedy(widths, space(), kWidth);
    }
};

Kernel& kernel()
{
    static Kernel k;
    return k;
}
Reference& reference()
{
    static Reference r;
    return r;
}

// The three line counts, printed once.
bool counts_agree()
{
    static bool agree = false;
    static std::once_flag once;
    std::call_once(once, [] {
        const int set = kernel().set_all(), shaped = reference().shaped(), floor = reference().floor();
        agree = set > 0 && std::abs(set - shaped) * 100 <= shaped && std::abs(set - floor) * 100 <= floor;
        std::printf("lines of the paragraph: line setter %d, HarfBuzz %d, advance table %d (%s)\n", set, shaped,
                    floor, agree ? "within 1 %" : "NOT within 1 %");
        std::fflush(stdout);
    });
    return agree;
}

// Runs `lines` (the lines of the paragraph, counted anew) and reports lines per second.
template <class F>
void lines_per_second(benchmark::State& state, F lines)
{
    if (!counts_agree())
        state.SkipWithError("the line counts differ by more than 1 %");
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = lines());
    state.counters["lines/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LineSetter(benchmark::State& state) { lines_per_second(state, [] { return kernel().set_all(); }); }
BENCHMARK(BM_LineSetter)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzGreedy(benchmark::State& state) { lines_per_second(state, [] { return reference().shaped(); }); }
BENCHMARK(BM_HarfBuzzGreedy)->Unit(benchmark::kMillisecond);

void BM_GreedyFloor(benchmark::State& state) { lines_per_second(state, [] { return reference().floor(); }); }
BENCHMARK(BM_GreedyFloor)->Unit(benchmark::kMillisecond);

// The story: the passages as paragraphs, over and over, through a chain of 100 frames.
constexpr int kFrames = 100;
constexpr int32_t kStoryWidth = 1700000;
constexpr int32_t kStoryHeight = 2570000;

// Some 7,900 bytes fill a frame.
std::vector<std::string> story_paragraphs(int frames = kFrames)
{
    std::vector<std::string> ps;
    size_t n = 0;
    for (size_t i = 0; n < size_t{7900} * size_t(frames); ++i) {
        ps.push_back(kLorem[i % 3]);
        n += ps.back().size() + 1;
    }
    return ps;
}

struct Story {
    std::vector<int32_t> frames;
    int32_t text = 0;
    uint32_t typed_at = 0;  // stream offset of the typed character
    int32_t typed_frame = 0;
    std::string typed_para;
    bool typed = false;
    int lines = 0, used = 0;

    explicit Story(int nframes = kFrames)
    {
        Kernel& k = kernel();
        if (!k.text)
            return;
        set_mmpb()->hfntlst = k.fntlst;
        std::string body = k.ruler_bytes;
        const auto ps = story_paragraphs(nframes);
        // The outside reference lays out the same paragraphs.
        if (const char* path = std::getenv("VX_STORY_TEXT"); path && nframes == kFrames)
            if (FILE* f = std::fopen(path, "w")) {
                for (const std::string& p : ps)
                    std::fprintf(f, "%s\n", p.c_str());
                std::fclose(f);
            }
        for (size_t i = 0; i < ps.size(); ++i) {
            if (i == ps.size() / 2) {
                typed_at = uint32_t(body.size() + ps[i].size() / 2);
                typed_para = ps[i];
            }
            body += ps[i] + char(CC_PARA);
        }
        dsm_ocreate(RK_TXT, 0, &text);
        uint32_t idx = 0;
        dsm_alink(k.style_h, text, &idx);
        uint32_t size = 0;
        emm_size(text, &size);
        emm_ins(text, size, uint32_t(body.size()), nullptr);
        emm_put(text, size, uint32_t(body.size()), body.data());
        for (int i = 0; i < nframes; ++i) {
            int32_t f = 0, ftx = 0;
            dsm_ocreate(RK_FRH, 1, &f);
            FRH fr{};
            emm_get(f, 0, sizeof fr, &fr);
            fr.width = kStoryWidth;
            fr.height = kStoryHeight;
            emm_put(f, 0, sizeof fr, &fr);
            dsm_ocreate(RK_FTX, 0, &ftx);
            dsm_link(ftx, f);
            dsm_link(text, ftx);
            f |= 2;
            if (!frames.empty()) {
                int32_t prev = 0;
                dom_frdata(frames.back(), &prev);
                emm_put(prev, offsetof(FTX, pipe_fto), 4, &f);
                emm_put(ftx, offsetof(FTX, pipe_ffrom), 4, &frames.back());
            }
            frames.push_back(f);
        }
        tfm_format(nullptr, frames[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr);
        for (int32_t f : frames) {
            int32_t ftx = 0;
            FTX x{};
            LDS l{};
            dom_frdata(f, &ftx);
            emm_get(ftx, 0, sizeof x, &x);
            emm_get(x.lds, 0, sizeof l, &l);
            uint32_t n = 0;
            txt_nlines(x.lds, &n);
            lines += int(n);
            used += n > 0;
            if (typed_at >= uint32_t(l.txtstart) && typed_at < uint32_t(l.txtstart + l.txtsize))
                typed_frame = f;
        }
        std::printf("story: %d lines in %d of %d frames\n", lines, used, nframes);
        std::fflush(stdout);
    }

    // Types a character in the middle of the story, or takes it out again, and sets the chain.
    void type()
    {
        edit();
        format();
    }
    void edit()
    {
        uint32_t size = 0, off = 0;
        txt_info(text, &size, &off);
        if (!typed) {
            emm_ins(text, off + typed_at, 1, nullptr);
            emm_put(text, off + typed_at, 1, "x");
        } else {
            emm_del(text, off + typed_at, 1);
        }
    }
    void format()
    {
        FCD fcd{};
        tfm_format(nullptr, typed_frame, 0, int32_t(typed_at), typed ? 1 : 0, typed ? 0 : 1, 0, &fcd, nullptr,
                   nullptr);
        typed = !typed;
    }
};

Story& story()
{
    static Story s;
    return s;
}

Story& story_of(int frames)
{
    static std::map<int, std::unique_ptr<Story>> stories;
    auto& s = stories[frames];
    if (!s)
        s = std::make_unique<Story>(frames);
    return *s;
}

std::string story_text()
{
    std::string s;
    for (const std::string& p : story_paragraphs())
        s += p + ' ';
    return s;
}

void BM_ChainWhole(benchmark::State& state)
{
    Story& s = story();
    if (!s.lines)
        state.SkipWithError("the story was not set");
    for (auto _ : state)
        tfm_format(nullptr, s.frames[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr);
    state.counters["lines/s"] = benchmark::Counter(double(s.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChainWhole)->Unit(benchmark::kMillisecond);

void BM_ChainTypedCharacter(benchmark::State& state)
{
    Story& s = story();
    if (!s.typed_frame)
        state.SkipWithError("the story was not set");
    for (auto _ : state)
        s.type();
}
BENCHMARK(BM_ChainTypedCharacter)->Unit(benchmark::kMicrosecond);

// The formatting after a character typed in the middle of a story of range(0) frames. The edit of
// the text itself, which moves the bytes behind it, is left out of the time.
void BM_ChainTypedCharacterInFrames(benchmark::State& state)
{
    Story& s = story_of(int(state.range(0)));
    if (!s.typed_frame)
        state.SkipWithError("the story was not set");
    for (auto _ : state) {
        s.edit();
        const auto t0 = std::chrono::steady_clock::now();
        s.format();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_ChainTypedCharacterInFrames)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HarfBuzzStory(benchmark::State& state)
{
    static Reference r(story_text());
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = r.shaped(kStoryWidth));
    state.counters["lines/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HarfBuzzStory)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzChangedParagraph(benchmark::State& state)
{
    static Reference r(story().typed_para.empty() ? std::string(kLorem[0]) : story().typed_para);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.shaped(kStoryWidth));
}
BENCHMARK(BM_HarfBuzzChangedParagraph)->Unit(benchmark::kMicrosecond);

// The story's frames drawn at 72 dpi into one raster of a frame's size, cflags choosing the line
// rasters.
struct StoryDrawing {
    std::vector<uint32_t> px;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(65536);
    ORD o{};
    CLR clip{};

    StoryDrawing()
    {
        mca_mset(MEA_BASE, 1, 10000);  // base units of 0.1 micrometre, as the story's
        o.esize = 3;
        o.nplanes = 1;
        o.dpix = o.dpiy = 72000;
        o.width = mca_mu(kStoryWidth, MEA_BASE, MEA_PIXEL, 0, o.dpix);
        o.height = mca_mu(kStoryHeight, MEA_BASE, MEA_PIXEL, 0, o.dpiy);
        o.docplane = -1;
        o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        px.assign(size_t{o.swidth} / 4 * o.height, 0xFFFFFF00u);
        o.pbase = px.data();
        clip = {0, 0, o.width, o.height};
        G_pscrmem = scratch.data();
        G_sscrmem = static_cast<uint32_t>(scratch.size());
        set_pmpb()->pscale = 0;
        ras_update();
        pgo_chinit();
    }
    // The first n frames once; the first error, or 0.
    int32_t draw(uint32_t cflags, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int32_t f = story().frames[size_t(i)];
            POPB pp{&o, &clip, 0, 0, 0, 0, cflags, 0x20FF, 0, nullptr, 0};
            FOIB fi{};
            fi.hfrh = f;
            int32_t r = ploc_frinfo(&pp, &fi);
            if (r >= 0)
                r = cflags ? cache_text(&pp, &fi) : draw_text(&pp, &fi);
            if (r < 0)
                return r;
        }
        return 0;
    }
};

StoryDrawing& drawing()
{
    static StoryDrawing d;
    return d;
}

void draw_story(benchmark::State& state, uint32_t cflags, int n)
{
    Story& s = story();
    if (!s.lines)
        state.SkipWithError("the story was not set");
    StoryDrawing& d = drawing();
    // The first pass makes the line rasters; the timed ones copy them.
    std::fill(d.px.begin(), d.px.end(), 0xFFFFFF00u);
    if (const int32_t r = d.draw(cflags, n); r < 0)
        state.SkipWithError(("drawing: " + std::to_string(r)).c_str());
    const auto ink = std::count_if(d.px.begin(), d.px.end(), [](uint32_t v) { return v != 0xFFFFFF00u; });
    if (ink < 1000)
        state.SkipWithError("nothing drawn");
    state.counters["ink%"] = 100.0 * double(ink) / double(d.px.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(d.draw(cflags, n));
    state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// All 100 pages drawn.
void BM_DrawStory72(benchmark::State& state) { draw_story(state, 0, kFrames); }
BENCHMARK(BM_DrawStory72)->Unit(benchmark::kMillisecond);

// One page, as a window shows it: drawn, and drawn again from its line rasters.
void BM_DrawPage72(benchmark::State& state) { draw_story(state, 0, 1); }
BENCHMARK(BM_DrawPage72)->Unit(benchmark::kMillisecond);

void BM_RedrawPage72FromLineRasters(benchmark::State& state) { draw_story(state, MMPB_CACHE_TEXT, 1); }
BENCHMARK(BM_RedrawPage72FromLineRasters)->Unit(benchmark::kMillisecond);

void BM_CopyStoryRasterBytes(benchmark::State& state)
{
    StoryDrawing& d = drawing();
    std::vector<uint32_t> to(d.px.size());
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) {
            std::memcpy(to.data(), d.px.data(), d.px.size() * 4);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            benchmark::DoNotOptimize(to[size_t(i) % to.size()]);
        }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyStoryRasterBytes)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_LineSetter", "BM_HarfBuzzGreedy", 0);
VX_BENCH_RATIO("BM_ChainWhole", "BM_HarfBuzzStory", 1.0);
VX_BENCH_RATIO("BM_ChainTypedCharacter", "BM_HarfBuzzChangedParagraph", 10);
VX_BENCH_RATIO("BM_ChainTypedCharacterInFrames/1000/manual_time", "BM_ChainTypedCharacterInFrames/10/manual_time", 2);
VX_BENCH_RATIO("BM_DrawStory72", "BM_CopyStoryRasterBytes", 25);

}  // namespace
