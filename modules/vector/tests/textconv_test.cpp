// Text frames turned into vector frames of outlines: one filled object per shown character, an
// outline object before the fill of an outlined one, shadows first, underlines as lines; a turned
// frame's turn built into the objects; the editor opened on a text frame and closed without
// keeping; the outlines drawn where the text frame draws its text.

#include "vecdesk.h"
// After the kernel headers they rely on.
#include <png.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "interact/tests/appwin.h"
#include "objrec.h"
#include "text/tests/linefix.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/ttf.h"
#include "vxk/tree.h"

namespace {
// Copies made while set: (source, copy).
std::vector<std::pair<int32_t, int32_t>> g_copied;
}  // namespace

int32_t dsm_ocopy(int32_t handle, int32_t* pcopyh, int32_t* pph, int16_t cpspec)
{
    using Fn = int32_t (*)(int32_t, int32_t*, int32_t*, int16_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z9dsm_ocopyiPiS_s"));
    const int32_t r = real(handle, pcopyh, pph, cpspec);
    if (r >= 0 && pcopyh && *pcopyh)
        g_copied.emplace_back(handle, *pcopyh);
    return r;
}

namespace {

constexpr int32_t kMm = 10000;

RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }

class TextToOutlines : public vectest::Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        ttf_init(nullptr);
        fnt_init();
        char path[260] = {};
        fx::kLiberationSans.copy(path, sizeof path - 1);
        int32_t sans = 0;
        ASSERT_EQ(fnt_load(path, 0, &sans, nullptr), 0);
        // The font joins the list in force, the document's.
        int32_t fonts = 0;
        ASSERT_EQ(dom_fntlh(&fonts, nullptr), 0);
        ASSERT_GE(dsm_link(sans, fonts), 0);
        uint32_t n = 0;
        ASSERT_EQ(dsm_lstnum(fonts, &n), 0);
        font = uint16_t(n - 1);
    }
    void TearDown() override
    {
        Editor::TearDown();
        ttf_close();
    }
    // A style of Liberation Sans, 10 mm, black, with the effects of flags.
    STYD styd(uint32_t flags = 0) const
    {
        STYD s{};
        s.fntnum = font;
        s.flags = lx::kKerned | flags;
        s.fheight = 10 * kMm;
        s.confac = 100000;
        s.trdef = rgb(0, 0, 0);
        s.srdef = rgb(160, 160, 160);
        s.ordef = rgb(200, 0, 0);
        s.urdef = rgb(0, 0, 200);
        if (flags & STF_OUTLINE) {
            s.flags |= 0x1000;
            s.owidth = 5000;
        }
        if (flags & STF_SHADOW) {
            s.flags |= 0x400 | 0x800;
            s.shadx = s.shady = 6000;
            s.shdir = 8;
        }
        if (flags & STF_UNDERLINE) {
            s.flags |= 0x2000 | 0x4000;
            s.uoff = 4000;
            s.uwidth = 3000;
        }
        return s;
    }
    // A selected text frame on the page holding body in style sd, set into its lines.
    // More entries of the text's list (anchored frames) follow the style as entries 1, 2 ...
    int32_t text_frame(int32_t x, int32_t y, uint32_t w, uint32_t h, const std::string& body, const STYD& sd,
                       uint16_t angle = 0, std::vector<int32_t> more = {})
    {
        const int32_t st = vxt::make(RK_STY, 1);
        EXPECT_EQ(emm_put(st, sizeof(GSH), sizeof sd, &sd), 0);
        lx::RulerSpec ru;
        more.insert(more.begin(), st);
        const int32_t t = tx::make_text(ru.bytes() + tx::style(0) + body, more);
        const int32_t f = frame(x, y, w, h, RK_FTX);
        vxt::link(t, vxt::data_of(f));
        const int32_t l = vxt::make(RK_LDS);
        vxt::link(l, vxt::data_of(f));
        EXPECT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        if (angle)
            vxt::edit<FRH>(f, [angle](FRH& r) { r.angle = angle; });
        return f;
    }
    // The frames of the page.
    std::vector<int32_t> frames()
    {
        std::vector<int32_t> v;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(page_sub(), &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            int32_t f = 0;
            dsm_lstsub(page_sub(), i, &f);
            v.push_back(f);
        }
        return v;
    }
    // The objects of a vector frame's group.
    static std::vector<VOH> objects(int32_t hfrh, std::vector<std::vector<int16_t>>* paths = nullptr)
    {
        const int32_t g = vxt::data_of(hfrh);
        const std::string b = bytes(g);
        std::vector<VOH> v;
        OGR o;
        std::memcpy(&o, b.data(), sizeof o);
        size_t at = sizeof(OGR) + 8 * o.nsub;
        while (at + 2 <= b.size() && uint8_t(b[at]) != 255) {
            VOH h;
            std::memcpy(&h, b.data() + at, sizeof h);
            v.push_back(h);
            if (paths) {
                std::vector<int16_t> w((h.nxtoff - sizeof h) / 2);
                std::memcpy(w.data(), b.data() + at + sizeof h, 2 * w.size());
                paths->push_back(w);
            }
            at += h.nxtoff;
        }
        EXPECT_EQ(at + 2, b.size()) << "the end mark closes the group";
        return v;
    }
    // The new vector frame made from text frame f (the frame added to the page).
    int32_t convert(int32_t f)
    {
        const std::vector<int32_t> before = frames();
        FRD d{};
        d.hfrh = f;
        EXPECT_EQ(dom_frtype(f, &d.type, &d.stype, &d.hdat), 0);
        EXPECT_EQ(vec::ConvertVtxFrame(d), 0);
        const std::vector<int32_t> after = frames();
        EXPECT_EQ(after.size(), before.size() + 1);
        for (int32_t h : after)
            if (std::find(before.begin(), before.end(), h) == before.end())
                return h;
        return 0;
    }
    uint16_t font = 0;
    static bool same(RDEF a, RDEF b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// Two letters give two filled objects without line; an outlined pair four (outline, fill, per
// letter); shadowed, the shadows come first; spaces give nothing. The new frame is selected, the
// text frame not.
TEST_F(TextToOutlines, ObjectsPerCharacter)
{
    struct Case {
        const char* what;
        std::string body;
        uint32_t flags;
        std::vector<std::string> kinds;  // f fill, o outline, s shadow
    } cases[] = {
        {"plain", "Ab", 0, {"f", "f"}},
        {"spaces", " A b ", 0, {"f", "f"}},
        {"outlined", "Ab", STF_OUTLINE, {"o", "f", "o", "f"}},
        {"shadowed", "Ab", STF_SHADOW, {"s", "s", "f", "f"}},
    };
    int32_t y = 10 * kMm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const STYD sd = styd(c.flags);
        const int32_t t = text_frame(20 * kMm, y, 80 * kMm, 20 * kMm, c.body, sd);
        y += 30 * kMm;
        const int32_t v = convert(t);
        ASSERT_NE(v, 0);
        EXPECT_EQ(vxt::read_rec<FRH>(t).hd.gstat & 0x20, 0);
        EXPECT_NE(vxt::read_rec<FRH>(v).hd.gstat & 0x20, 0);
        vxt::edit<FRH>(v, [](FRH& r) { r.hd.gstat &= uint8_t(~0x20); });
        const std::vector<VOH> o = objects(v);
        ASSERT_EQ(o.size(), c.kinds.size());
        for (size_t i = 0; i < o.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(o[i].type, 4);
            EXPECT_EQ(o[i].ldef.ftype, 1u);
            if (c.kinds[i] == "f") {
                EXPECT_TRUE(same(o[i].ardef, sd.trdef));
                EXPECT_EQ(o[i].lrdef.spec, 2u) << "no line";
                EXPECT_EQ(o[i].ldef.width, 0u);
            } else if (c.kinds[i] == "o") {
                EXPECT_EQ(o[i].ardef.spec, 2u) << "no fill";
                EXPECT_TRUE(same(o[i].lrdef, sd.ordef));
                EXPECT_GT(o[i].ldef.width, 0u);
                EXPECT_EQ(o[i].ldef.ljoin, 2u);
            } else {
                EXPECT_TRUE(same(o[i].ardef, sd.srdef));
            }
        }
        // The letters side by side, the shadow below and right of its letter.
        if (c.kinds[0] == "s") {
            EXPECT_GT(o[0].xpos, o[2].xpos);
            EXPECT_GT(o[0].ypos, o[2].ypos);
        }
        const size_t a = c.kinds.size() - 1;
        EXPECT_GT(o[a].xpos, o[0].xpos);
    }
}

// Underlines become line objects at least 500/16384 of the frame high and wide, drawn before the
// letters when the style puts them behind.
TEST_F(TextToOutlines, Underlines)
{
    const STYD sd = styd(STF_UNDERLINE);
    const int32_t v = convert(text_frame(20 * kMm, 20 * kMm, 80 * kMm, 20 * kMm, "Ab cd", sd));
    std::vector<std::vector<int16_t>> paths;
    const std::vector<VOH> o = objects(v, &paths);
    int lines = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        if (o[i].ldef.ftype != 2)
            continue;
        ++lines;
                EXPECT_EQ(paths[i].size(), 7u);
        EXPECT_TRUE(same(o[i].lrdef, sd.urdef));
        EXPECT_GT(o[i].ldef.width, 0u);
    }
    EXPECT_GE(lines, 1);
    EXPECT_EQ(o.size() - size_t(lines), 4u) << "four letters";
    // In the text frame's fractions: the new frame is the text frame where no letter leaves it.
    const FRH f = vxt::read_rec<FRH>(v);
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i].ldef.ftype == 2) {
            EXPECT_GE(uint64_t{o[i].width} * f.width, 500u * uint64_t{f.width} - 16384);
            EXPECT_GE(uint64_t{o[i].height} * f.height, 500u * uint64_t{f.height} - 16384);
        }
}

// A turned text frame gives a frame of angle 0 whose objects are turned already: the letters of
// a line climb; the new frame holds the text frame and every letter.
TEST_F(TextToOutlines, TurnedFrame)
{
    const int32_t t = text_frame(40 * kMm, 60 * kMm, 80 * kMm, 20 * kMm, "AAAA", styd(), 3000);
    const FRH tf = vxt::read_rec<FRH>(t);
    const int32_t v = convert(t);
    const FRH f = vxt::read_rec<FRH>(v);
    EXPECT_EQ(f.angle, 0);
    EXPECT_LE(f.xpos, tf.xpos);
    EXPECT_LE(f.ypos, tf.ypos);
    EXPECT_GE(int64_t{f.xpos} + f.width, int64_t{tf.xpos} + tf.width);
    EXPECT_GE(int64_t{f.ypos} + f.height, int64_t{tf.ypos} + tf.height);
    const std::vector<VOH> o = objects(v);
    ASSERT_EQ(o.size(), 4u);
    // Turned counter-clockwise or clockwise, each letter stands higher or lower than the one
    // before by the same step.
    const int d1 = o[1].ypos - o[0].ypos, d2 = o[2].ypos - o[1].ypos;
    EXPECT_NE(d1, 0);
    EXPECT_NEAR(d1, d2, 3);
    for (const VOH& h : o) {
        EXPECT_GE(h.xpos, 0);
        EXPECT_LE(h.xpos + h.width, 16384 + 1);
    }
}

// An empty text frame gives an empty vector frame of its size.
TEST_F(TextToOutlines, EmptyFrame)
{
    const int32_t t = text_frame(20 * kMm, 20 * kMm, 80 * kMm, 20 * kMm, "", styd());
    const int32_t v = convert(t);
    EXPECT_TRUE(objects(v).empty());
    const FRH f = vxt::read_rec<FRH>(v), tf = vxt::read_rec<FRH>(t);
    EXPECT_EQ(f.xpos, tf.xpos);
    EXPECT_EQ(f.width, tf.width);
    EXPECT_EQ(f.height, tf.height);
    const OGR g = vxt::read_rec<OGR>(vxt::data_of(v));
    EXPECT_EQ(g.bestw, tf.width);
    EXPECT_EQ(g.besth, tf.height);
}

// A frame whose text is laid out for twice its size shows it at half: the outlines stand where
// the frame shows the text, at half the spacing of the same text laid out for the frame.
TEST_F(TextToOutlines, TextLaidOutForAnotherSize)
{
    const int32_t a = text_frame(20 * kMm, 20 * kMm, 80 * kMm, 30 * kMm, "AAA", styd());
    const int32_t b = text_frame(20 * kMm, 60 * kMm, 80 * kMm, 30 * kMm, "AAA", styd());
    vxt::edit<LDS>(vxt::read_rec<FTX>(vxt::data_of(b)).lds, [](LDS& l) {
        l.fwidth = 160 * kMm;
        l.fheight = 60 * kMm;
    });
    vxt::edit<FRH>(b, [](FRH& r) { r.hd.sstat |= 0x40; });
    const std::vector<VOH> oa = objects(convert(a)), ob = objects(convert(b));
    ASSERT_EQ(oa.size(), 3u);
    ASSERT_EQ(ob.size(), 3u);
    EXPECT_NEAR(ob[2].xpos - ob[0].xpos, (oa[2].xpos - oa[0].xpos) / 2, 4);
    EXPECT_NEAR(ob[0].width, oa[0].width / 2, 4);
}

// A frame showing another's data whose text anchors a frame is converted from copies of the text
// and its lines, all deleted afterwards: the shared data stays as it was.
TEST_F(TextToOutlines, SharedTextAnchoringFramesIsConvertedFromCopies)
{
    const int32_t inl = vxt::make_frame(0, 0, 0, 8 * kMm, 8 * kMm, RK_RAF);
    const int32_t f1 = text_frame(20 * kMm, 20 * kMm, 80 * kMm, 30 * kMm, "AB" + tx::frame(1, 8 * kMm, 8 * kMm),
                                  styd(), 0, {inl});
    const FTX shared = vxt::read_rec<FTX>(vxt::data_of(f1));
    const auto copies_of = [&](int32_t h) {
        int n = 0;
        for (const auto& [from, copy] : g_copied) {
            n += from == h;
            EXPECT_FALSE(vxt::alive(copy));
        }
        return n;
    };
    // Its only owner converts the data itself (and sets the anchored frame's place in the lines).
    g_copied.clear();
    EXPECT_EQ(objects(convert(f1)).size(), 2u) << "one object a letter";
    EXPECT_EQ(copies_of(shared.text) + copies_of(shared.lds), 0);

    // Shared, the data has an owner list: no frame owns it alone.
    const int32_t f2 = frame(20 * kMm, 60 * kMm, 80 * kMm, 30 * kMm, 0, false);
    vxt::link(vxt::data_of(f1), f2);
    const std::string text = vxt::bytes_of(shared.text), lines = vxt::bytes_of(shared.lds);
    g_copied.clear();
    select(f2);
    EXPECT_EQ(objects(convert(f2)).size(), 2u);
    EXPECT_EQ(copies_of(shared.text), 2) << "a copy of the text for each pass";
    EXPECT_EQ(copies_of(shared.lds), 2);
    EXPECT_EQ(vxt::bytes_of(shared.text), text);
    EXPECT_EQ(vxt::bytes_of(shared.lds), lines);
}

// The editor opened on a selected text frame asks first: Cancel opens nothing; Yes edits a new
// frame of outlines, which the close box and No delete again, leaving the text frame unselected.
TEST_F(TextToOutlines, OpenedOnATextFrame)
{
    const int32_t t = text_frame(20 * kMm, 20 * kMm, 80 * kMm, 20 * kMm, "Ab", styd());
    select(t);
    const size_t n = frames().size();
    answers = {2};
    EXPECT_EQ(vec::CreateVectWindow(), 0);
    EXPECT_EQ(frames().size(), n);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{"Do you want to copy && convert the text frame to a vector frame?"}));
    answers = {1};
    ASSERT_EQ(vec::CreateVectWindow(), 1);
    vxwin_run_until_idle();
    vec::noWindow = 0;
    EXPECT_EQ(vec::vtxConv, 1);
    EXPECT_EQ(frames().size(), n + 1);
    EXPECT_NE(vec::fr.hfrh, t);
    EXPECT_EQ(vec::top_objects().size(), 2u);
    alerts_shown();
    answers = {2};
    SendMessageA(editor(), WM_CLOSE, 0, 0);
    vxwin_run_until_idle();
    vec::noWindow = 1;
    EXPECT_EQ(frames().size(), n);
    EXPECT_EQ(vxt::read_rec<FRH>(t).hd.gstat & 0x20, 0);
}

// A conversion refused memory at any point makes no frame and leaves the text frame selected.
TEST_F(TextToOutlines, RefusedMemoryMakesNothing)
{
    const int32_t t = text_frame(20 * kMm, 20 * kMm, 80 * kMm, 20 * kMm, "Ab", styd(STF_UNDERLINE));
    FRD d{};
    d.hfrh = t;
    ASSERT_EQ(dom_frtype(t, &d.type, &d.stype, &d.hdat), 0);
    const size_t n = frames().size();
    static int count, refuse;
    for (refuse = 1;; ++refuse) {
        select(t);
        count = 0;
        vxk_seam::set_alloc_fault([] { return ++count == refuse; });
        const int32_t r = vec::ConvertVtxFrame(d);
        vxk_seam::set_alloc_fault(nullptr);
        if (count < refuse) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(frames().size(), n + 1);
            EXPECT_GT(refuse, 3) << "allocations refused in turn";
            break;
        }
        if (r < 0) {
            EXPECT_EQ(frames().size(), n) << "allocation " << refuse;
            EXPECT_NE(vxt::read_rec<FRH>(t).hd.gstat & 0x20, 0) << "allocation " << refuse;
        } else {
            // A refusal met by other means: the frame was made, and goes again for the next round.
            ASSERT_EQ(frames().size(), n + 1);
            EXPECT_EQ(vec::frame_delete(page_sub(), frames().back()), 0);
        }
    }
    alerts_shown();
}

// Drawn by page output, the outlines cover the pixels of the text frame's own drawing but for a
// few at the edges of the letters.
TEST_F(TextToOutlines, OutlinesDrawnWhereTheTextIs)
{
    const int32_t t = text_frame(5 * kMm, 5 * kMm, 90 * kMm, 30 * kMm, "Velmora", styd(STF_UNDERLINE));
    const int32_t v = convert(t);
    vxt::edit<FRH>(v, [](FRH& r) { r.hd.gstat &= uint8_t(~0x20); });
    constexpr int kW = 400, kH = 140;
    auto draw = [&](int32_t hfrh) {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, kW, kH);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(mem, bm);
        RECT all{0, 0, kW, kH};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ORD o = *ord_std();
        o._sys.hdc = mem;
        o.dpix = o.dpiy = 100000;  // 100 dpi
        o.width = kW;
        o.height = kH;
        CLR clip{0, 0, kW, kH};
        POPB pp{};
        pp.pord = &o;
        pp.pclr = &clip;
        pp.hdoc = pgm_gchdoc();
        pp.vflags = 0x20FF;
        EXPECT_EQ(pgo_frame(hfrh, &pp), 0);
        std::vector<uint32_t> px(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                const COLORREF c = GetPixel(mem, x, y);
                px[size_t(y) * kW + x] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            }
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        return px;
    };
    const std::vector<uint32_t> a = draw(t), b = draw(v);
    kwin::expect_pixels("text_frame_drawn", a, kW, kH);
    kwin::expect_pixels("text_outlines_drawn", b, kW, kH);
    // Ink: darker than mid-grey (the text's edges are smoothed, the outlines' not); a pixel counts
    // as matched when the other drawing has ink within one pixel of it.
    auto dark = [&](const std::vector<uint32_t>& p, int x, int y) {
        if (x < 0 || y < 0 || x >= kW || y >= kH)
            return false;
        const uint32_t c = p[size_t(y) * kW + x];
        return ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) < 3 * 128;
    };
    auto near = [&](const std::vector<uint32_t>& p, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(p, x + dx, y + dy))
                    return true;
        return false;
    };
    int ink = 0, missed = 0, extra = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            ink += dark(a, x, y);
            missed += dark(a, x, y) && !near(b, x, y);
            extra += dark(b, x, y) && !near(a, x, y);
        }
    EXPECT_GT(ink, 800);
    EXPECT_LT(missed, ink / 20) << "text pixels the outlines leave out";
    EXPECT_LT(extra, ink / 20) << "outline pixels beside the text";
}

}  // namespace
