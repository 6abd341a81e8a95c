// The text through the kernel's clipboard: the first ruler that may be copied but not cut, or
// replaced only by a ruler, pasting with a block and the cursor, the two questions of deleting,
// and the preview of clipboard text (compared with a checked-in picture).

#include "editing.h"
#include "picture.h"
#include "vxk/elements.h"

namespace {

using namespace tt;

class Clip : public Editing {
protected:
    void TearDown() override
    {
        if (thumb.bufh) {
            DeleteObject(SelectObject(thumb._sys.hdc, reinterpret_cast<HGDIOBJ>(intptr_t(thumb.bufh))));
            DeleteDC(thumb._sys.hdc);
        }
        Editing::TearDown();
    }
    // A clipboard command through the module's event table; *rec is the clipboard object.
    int32_t clip(uint8_t cmd)
    {
        if (!thumb._sys.hdc)
            pmo_climg(&thumb);
        EVD e{};
        e.t = EVT{EV_CLIP, 0, 0, cmd, 0};
        e.x.p[0] = &thumb;
        e.x.p[1] = &rec;
        return send(e);
    }
    string object() const
    {
        const ltx::TextLock t(rec.hobj);
        return string(reinterpret_cast<const char*>(t.data()), t.size());
    }
    ORD thumb{};
    CLIPOBJ rec{};
};

TEST_F(Clip, TheFirstRulerIsCopiedButNotCut)
{
    select_ruler(0);
    pdt->state = TS_RULER;
    EXPECT_EQ(clip(CLP_CUT), 1);
    EXPECT_EQ(alerts_text, std::vector<string>{"First Text Ruler"});
    EXPECT_EQ(now(), text);
    alerts_text.clear();
    EXPECT_EQ(clip(CLP_COPY), 0);
    EXPECT_TRUE(alerts_text.empty());
    ASSERT_NE(rec.hobj, 0);
    EXPECT_EQ(object().substr(0, 1), tx::code(CC_RULER));
    EXPECT_EQ(now(), text);
}

TEST_F(Clip, OverTheFirstRulerOnlyARulerIsPasted)
{
    // Plain words on the clipboard.
    ASSERT_EQ(llb_set(pdt, first_char + 7, first_char + 14), 0);
    ASSERT_EQ(clip(CLP_COPY), 0);
    llb_delete(nullptr, nullptr, pdt, 1);
    select_ruler(0);
    pdt->state = TS_RULER;
    EXPECT_EQ(clip(CLP_PASTE), 1);
    EXPECT_EQ(alerts_text, std::vector<string>{"First Text Ruler"});
    EXPECT_EQ(now(), text);

    // The ruler of the third paragraph replaces it.
    llp_delpos(&pdt->r.pos);
    select_ruler(ruler_at);
    ASSERT_EQ(clip(CLP_COPY), 0);
    const string copied = object();
    ASSERT_EQ(copied.substr(0, ruler2.size()), ruler2);
    llp_delpos(&pdt->r.pos);
    select_ruler(0);
    alerts_text.clear();
    EXPECT_EQ(clip(CLP_PASTE), 0);
    EXPECT_TRUE(alerts_text.empty());
    // The new ruler in front, the old one gone (the kernel's paste may put the style in force
    // before it).
    EXPECT_LE(now().find(ruler2), sizeof(CCS_STYLE));
    EXPECT_NE(now().substr(0, ruler2.size()), text.substr(0, ruler2.size()));
    EXPECT_EQ(now().find(text.substr(0, ruler2.size())), string::npos);
    EXPECT_EQ(pdt->r.valid, 0);
}

TEST_F(Clip, PastingWithABlockAndTheCursorAsksWhere)
{
    const int32_t w = first_char + 7;
    ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
    ASSERT_EQ(clip(CLP_COPY), 0);  // "alpha1 "
    ASSERT_EQ(llc_txtpos(pdt, first_char + 28), 0);
    struct Case {
        int16_t button;
        const char* what;
        string want;
    } cases[] = {
        {3, "Cancel", text},
        {1, "Merge: at the cursor, the block kept",
         text.substr(0, size_t(first_char + 28)) + "alpha1 " + text.substr(size_t(first_char + 28))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_text.clear();
        answers = {c.button};
        EXPECT_EQ(clip(CLP_PASTE), c.button == 3 ? 1 : 0);
        EXPECT_EQ(alerts_text, std::vector<string>{"Cursor or Block?"});
        EXPECT_EQ(plain(now()), plain(c.want));
        EXPECT_EQ(pdt->b.valid, 1);
    }
    // "Block": the block's text is replaced by the clipboard's as it stands (with its style).
    text = now();
    ASSERT_EQ(llb_set(pdt, w, w + 14), 0);
    answers = {2};
    EXPECT_EQ(clip(CLP_PASTE), 0);
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(w)) + object() + text.substr(size_t(w + 14))));
}

TEST_F(Clip, DeletingAsksWhatToDelete)
{
    struct Case {
        const char* what;
        bool block;
        std::vector<int16_t> buttons;
        int32_t answer;
        std::vector<string> alerts;
        bool deleted;
    } cases[] = {
        {"nothing marked, yes", false, {1}, EV_NOTCONSUMED, {"#215"}, false},
        {"nothing marked, no", false, {2}, 0, {"#215"}, false},
        {"a block: the clipboard's", true, {2}, EV_NOTCONSUMED, {"Multiple Objects Selected"}, false},
        {"a block: cancelled", true, {3}, 0, {"Multiple Objects Selected"}, false},
        {"a block: the text", true, {1, 1}, 0, {"Multiple Objects Selected", "Delete Text Block/Ruler"}, true},
    };
    const int32_t w = first_char + 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text = now();
        alerts_text.clear();
        if (c.block) {
            ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
        }
        answers = c.buttons;
        EXPECT_EQ(clip(CLP_QDELETE), c.answer);
        EXPECT_EQ(alerts_text, c.alerts);
        const string want = c.deleted ? text.substr(0, size_t(w)) + text.substr(size_t(w + 7)) : text;
        EXPECT_EQ(plain(now()), plain(want));
        llb_delete(nullptr, nullptr, pdt, 1);
    }
}

TEST_F(Clip, CutTakesTheBlockOutAndPasteBringsItBack)
{
    const int32_t w = first_char + 7;
    ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
    ASSERT_EQ(clip(CLP_CUT), 0);
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(w)) + text.substr(size_t(w + 7))));
    EXPECT_EQ(pdt->b.valid, 0);
    ASSERT_EQ(llc_txtpos(pdt, w), 0);
    EXPECT_EQ(clip(CLP_MOVE), 0);
    EXPECT_EQ(plain(now()), plain(text));
}

TEST_F(Clip, PreviewsOfClipboardText)
{
    // A wide raster: the lines are still cut at 32 characters.
    constexpr int W = 300, H = 40;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, W, H);
    HGDIOBJ old = SelectObject(mem, bm);
    ReleaseDC(nullptr, screen);
    ORD o = *usi_pstdord();
    o._sys.hdc = mem;
    o._sys.hwnd = nullptr;
    o.width = W;
    o.height = H;
    const int32_t sty = style(4 * kMm);
    const string long_line = "The quick brown fox jumps over the lazy dog";
    const std::vector<std::pair<string, std::vector<int32_t>>> texts = {
        {ruler2, {}},
        {tx::frame(0), {sty}},
        {tx::style(0) + "first line" + tx::code(CC_SEOL) + "second" + tx::code(CC_PARA) + long_line, {sty}},
    };
    std::vector<uint32_t> all;
    for (const auto& t : texts) {
        RECT rc{0, 0, W, H};
        FillRect(mem, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const int32_t h = tx::make_text(t.first, t.second);
        EXPECT_EQ(text_image(h, &o), 0);
        dsm_odelete(h);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const COLORREF c = GetPixel(mem, x, y);
                all.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
            }
    }
    // A damaged stream (a page number without its digits) is refused, not read.
    const int32_t bad = tx::make_text(ruler2 + tx::code(CC_PGNUM));
    EXPECT_EQ(text_image(bad, &o), TXT_EBADSTREAM);
    dsm_odelete(bad);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    vxpic::expect_png(string(VX_TEST_DATA_DIR) + "/clip_previews.png", W, H * int(texts.size()), all);
}

}  // namespace
