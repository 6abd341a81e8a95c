// Drop capitals from the Tools box: "Ab" at the start of a paragraph with absolute line spacing
// made a capital spanning three lines (the drop-cap code, the style code with the height worked
// out from the font's metrics in front, the old style behind), an existing capital changing only
// its distance, blocks refused, both decimal separators, a failing step leaving the text as it
// was, and the dialog's picture.

#include <functional>

#include "answers.h"
#include "editing.h"
#include "picture.h"
#include "vxk/font.h"
#include "vxk/mbox.h"
#include "vxk/records.h"
#include "vxwin/controls.h"
#include "vxwin/registry.h"
#include "runtime/tests/separator.h"

namespace {

using namespace tt;

constexpr int32_t kLine = 50000;  // 5 mm, absolute

using vxt::Separator;

// a x b / c rounded half up.
uint32_t q(uint64_t a, uint64_t b, uint64_t c) { return uint32_t((a * b + c / 2) / c); }

string be32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    return string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

class DropCaps : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        // The document's font has its file name, which styles made in the document are named after.
        const DOC d = vxt::read_rec<DOC>(doc);
        int32_t font = 0, names = d.fnamlst;
        ASSERT_EQ(dsm_lstsub(d.fntlst ? d.fntlst : fonts, 0, &font), 0);
        if (!names) {
            names = vxt::make(RK_FNA);
            vxt::edit<DOC>(doc, [names](DOC& r) { r.fnamlst = names; });
        }
        ASSERT_EQ(dsm_fnains(names, font, 0, "ARIAL.TTF"), 0);
        // The first paragraph starts with "Ab ", under a ruler with 5 mm absolute line spacing.
        llf_delted(nullptr, nullptr, pdt, 0);
        lx::RulerSpec r;
        r.flags |= 0x0001;
        r.loff = kLine;
        const string ruler = r.bytes();
        string s = now();
        ASSERT_EQ(s.substr(0, ruler.size()).size(), ruler.size());
        s.replace(0, ruler.size(), ruler);
        s.insert(size_t(first_char), "Ab ");
        uint32_t off = 0;
        ASSERT_EQ(txt_info(htxt, nullptr, &off), 0);
        ASSERT_EQ(emm_resz(htxt, off + uint32_t(s.size()), nullptr), 0);
        ASSERT_EQ(emm_put(htxt, off, uint32_t(s.size()), s.data()), 0);
        ASSERT_GE(tfm_format(nullptr, f[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(enter(0, 1), 0);
        text = now();
        on_dialog = [this](HWND d) { dialogs.answer(d); };
    }
    // "Drop Cap Settings" in the Tools box.
    static void drop_cap()
    {
        EVD e{};
        e.t = EVT{15, 1, 0, uint32_t(MIT_ICON), 11};
        send(e);
    }
    static string dtext(HWND d, int id)
    {
        char b[64] = {};
        GetDlgItemTextA(d, id, b, sizeof b);
        return b;
    }
    // Relative size of lines lines and OK.
    // refused: the dialog is expected to refuse the value and is then cancelled.
    void relative(const char* lines, bool refused = false)
    {
        steps.push_back([lines, refused](HWND d) {
            SendMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 5)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 6)));
            SetDlgItemTextA(d, 6, lines);
            vxwin_dialog_press(d, IDOK);
            if (refused)
                vxwin_dialog_press(d, IDCANCEL);
        });
    }
    // Style data of the style code at toff.
    STYD style_at(int32_t toff) const
    {
        const string t = now();
        EXPECT_EQ(uint8_t(t[size_t(toff)]), CC_STYLE) << toff;
        const uint32_t idx = uint32_t(uint8_t(t[size_t(toff) + 2])) << 24 | uint32_t(uint8_t(t[size_t(toff) + 3])) << 16 |
                             uint32_t(uint8_t(t[size_t(toff) + 4])) << 8 | uint8_t(t[size_t(toff) + 5]);
        int32_t hs = 0;
        STYD sd{};
        EXPECT_EQ(emm_get(htxt, uint32_t(sizeof(TXT)) + 4 * idx, 4, &hs), 0);
        EXPECT_EQ(emm_get(hs, sizeof(GSH), sizeof sd, &sd), 0);
        return sd;
    }
    static int32_t font_units(int32_t milli)
    {
        int32_t mul = 0, div = 0;
        mca_mget(MEA_FONT, &mul, &div);
        return int32_t(q(uint64_t(milli), uint64_t(mul), uint64_t(div) * 1000));
    }
    // The style's font in the document and its record.
    static int32_t font_of(const STYD& sd, FNT* pf)
    {
        int32_t hfl = 0, h = 0;
        EXPECT_EQ(dom_fntlh(&hfl, nullptr), 0);
        EXPECT_EQ(dsm_lstsub(hfl, sd.fntnum, &h), 0);
        EXPECT_EQ(emm_get(h, 0, sizeof *pf, pf), 0);
        return h;
    }

    DialogSteps dialogs;
    std::vector<DialogSteps::Step>& steps = dialogs[""];
    std::vector<string>& seen = dialogs.seen;
};

TEST_F(DropCaps, AbOverThreeLinesGetsTheCodeAndTheHeightOfThreeLines)
{
    const int32_t s = first_char;
    ASSERT_EQ(text.substr(size_t(s), 3), "Ab ");
    const STYD old = style_at(s - 6);
    ASSERT_EQ(llb_set(pdt, s, s + 2), 0);
    relative("3");
    drop_cap();
    ASSERT_EQ(seen, std::vector<string>{"Drop Cap Parameters"});
    EXPECT_TRUE(alerts_text.empty());

    const string t = now();
    const int32_t dist = mca_m(3, MEA_FONT, MEA_BASE, 0, 0);
    EXPECT_EQ(t.substr(size_t(s) + 6, 16), lx::dropcap(2, dist) + "Ab");
    EXPECT_EQ(plain(t.substr(0, size_t(s))), plain(text.substr(0, size_t(s))));
    EXPECT_EQ(plain(t.substr(size_t(s) + 28)), plain(text.substr(size_t(s) + 2)));
    const STYD behind = style_at(s + 22);
    EXPECT_EQ(std::memcmp(&behind, &old, sizeof old), 0) << "the text behind keeps its style";

    // The height from the font's metrics: the glyphs' box at 16384 reaches from the cap line of
    // the first line to the base line of the third.
    FNT fn{};
    const int32_t hfnt = font_of(old, &fn);
    int64_t top = INT32_MAX, bottom = INT32_MIN;
    for (char c : {'A', 'b'}) {
        FKD k{int16_t(c - 32), hfnt, 16384, 16384, 0};
        CLR b{};
        ASSERT_EQ(fnt_chbbox(&k, &b, nullptr, 0), 0);
        top = std::min<int64_t>(top, b.y);
        bottom = std::max<int64_t>(bottom, int64_t(b.y) + b.h);
    }
    ASSERT_EQ(old.flags & 0xC00000, 0u) << "the style's height is the font's design height";
    const uint32_t scale = q(old.fheight, 16384, uint64_t(fn.dheight));
    const uint32_t cap = q(scale, uint64_t(fn.baseline - fn.ascline), 16384);
    const uint32_t want = q(2 * uint64_t(kLine) + cap, uint64_t(fn.botline - fn.topline), uint64_t(bottom - top));
    STYD big = style_at(s);
    EXPECT_EQ(big.fheight, want);
    EXPECT_EQ(big.flags & 0xC00000, 0x400000u) << "measured as the font's body";
    big.fheight = old.fheight;
    big.flags = old.flags;
    EXPECT_EQ(std::memcmp(&big, &old, sizeof old), 0) << "only the height differs";
    // The block holds the code and the capital (its end behind the style code that follows them).
    EXPECT_EQ(block().first, s + 6);
    EXPECT_GE(block().second, s + 22);
    EXPECT_LE(block().second, s + 28);
}

TEST_F(DropCaps, AnExistingDropCapitalChangesOnlyItsDistance)
{
    const int32_t s = first_char;
    ASSERT_EQ(llb_set(pdt, s, s + 2), 0);
    relative("3");
    drop_cap();
    const string made = now();
    ASSERT_EQ(block().first, s + 6);
    steps.push_back([](HWND d) {
        for (int id = 3; id <= 6; ++id)
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 9)));
        EXPECT_EQ(dtext(d, 9), "3.000");
        SetDlgItemTextA(d, 9, "7.5");
        vxwin_dialog_press(d, IDOK);
    });
    drop_cap();
    EXPECT_EQ(seen.size(), 2u);
    string want = made;
    want.replace(size_t(s) + 6 + 10, 4, be32(font_units(7500)));
    EXPECT_EQ(plain(now()), plain(want));
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(DropCaps, BlocksThatCannotBecomeACapitalAreRefused)
{
    struct Case {
        const char* what;
        int32_t from, to;  // from < 0: no block
        std::vector<string> alerts;
        size_t dialogs;
    };
    const int32_t s = first_char;
    const Case cases[] = {
        {"a style code inside", int32_t(text.find("Big4")), int32_t(text.find(" beta0")) + 3, {}, 0},
        {"a paragraph end inside", s + 100, int32_t(text.find(char(CC_PARA), size_t(s))) + 3, {}, 0},
        {"no block", -1, 0, {"No Text Block Marked"}, 0},
        {"the dialog cancelled", s, s + 2, {}, 1},
    };
    for (const Case& c : cases) {
        if (c.from >= 0)
            ASSERT_EQ(llb_set(pdt, c.from, c.to), 0) << c.what;
        else
            llb_delete(nullptr, nullptr, pdt, 1);
        seen.clear();
        alerts_text.clear();
        drop_cap();
        EXPECT_EQ(now(), text) << c.what;
        EXPECT_EQ(alerts_text, c.alerts) << c.what;
        EXPECT_EQ(seen.size(), c.dialogs) << c.what;
    }
}

TEST_F(DropCaps, AFailingStepLeavesTheTextAsItWas)
{
    const int32_t s = first_char;
    struct Case {
        const char* what;
        uint16_t fntnum;  // of the paragraph's style
        const char* lines;
    };
    const STYD old = style_at(s - 6);
    const Case cases[] = {
        {"the style's font is not in the document", 99, "3"},  // after the drop-cap code
        {"no lines to span: the dialog refuses 0", old.fntnum, "0"},
    };
    const string t = now();
    int32_t hs = 0;
    ASSERT_EQ(emm_get(htxt, uint32_t(sizeof(TXT)), 4, &hs), 0);
    TXT head{};
    ASSERT_EQ(emm_get(htxt, 0, sizeof head, &head), 0);
    for (const Case& c : cases) {
        STYD sd = old;
        sd.fntnum = c.fntnum;
        ASSERT_EQ(emm_put(hs, sizeof(GSH), sizeof sd, &sd), 0);
        ASSERT_EQ(llb_set(pdt, s, s + 2), 0);
        const bool refused = std::string(c.lines) == "0";
        relative(c.lines, refused);
        alerts_text.clear();
        drop_cap();
        EXPECT_EQ(now(), t) << c.what;
        EXPECT_EQ(alerts_text.size(), refused ? 1u : 0u) << c.what;
        TXT after{};
        ASSERT_EQ(emm_get(htxt, 0, sizeof after, &after), 0);
        EXPECT_EQ(after.nsty, head.nsty) << c.what << ": no style left linked";
    }
    ASSERT_EQ(emm_put(hs, sizeof(GSH), sizeof old, &old), 0);
}

TEST_F(DropCaps, BothSeparatorsAreReadAndTheUsersIsShown)
{
    struct Case {
        const char* text;
        int32_t milli;  // in font units x 1000
    };
    const Case cases[] = {{"12.5", 12500}, {"12,5", 12500}, {"-1.25", -1250}, {"3", 3000},
                          {" 0,0049", 4},  {".5", 500},     {"x", 0},         {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ExtractValue(c.text, MEA_FONT, MEA_BASE, 3), c.milli < 0 ? -font_units(-c.milli) : font_units(c.milli))
            << c.text;
    char buf[64] = {};
    const int32_t v = font_units(48250);
    for (const char* sep : {".", ","}) {
        const Separator use(sep);
        EXPECT_EQ(string(FormatValue(v, MEA_BASE, MEA_FONT, 3, buf)), string("48") + sep + "250");
        EXPECT_EQ(string(FormatValue(-font_units(50), MEA_BASE, MEA_FONT, 3, buf)), string("-0") + sep + "050");
        EXPECT_EQ(ExtractValue(FormatValue(v, MEA_BASE, MEA_FONT, 3, buf), MEA_FONT, MEA_BASE, 3), v);
    }

    // The dialog under a decimal comma shows it and reads it.
    const Separator comma(",");
    const int32_t s = first_char;
    ASSERT_EQ(llb_set(pdt, s, s + 2), 0);
    steps.push_back([](HWND d) {
        EXPECT_EQ(dtext(d, 5), "48,000");
        EXPECT_EQ(dtext(d, 9), "3,000");
        EXPECT_EQ(dtext(d, 6), "3");
        EXPECT_EQ(dtext(d, 7), dtext(d, 10));
        EXPECT_EQ(IsDlgButtonChecked(d, 3), BST_CHECKED);
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        vxwin_run_until_idle();
        kwin::expect_picture(d, "drop_cap", {});
        SetDlgItemTextA(d, 5, "20,5");
        SetDlgItemTextA(d, 9, "1,25");
        vxwin_dialog_press(d, IDOK);
    });
    drop_cap();
    EXPECT_EQ(style_at(s).fheight, uint32_t(font_units(20500))) << "absolute size";
    EXPECT_EQ(now().substr(size_t(s) + 6 + 10, 4), be32(font_units(1250)));
}

}  // namespace
