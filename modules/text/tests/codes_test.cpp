// The Control Codes and Tools boxes as the user presses their buttons: the bytes each code puts at
// the cursor, footnotes and index entries made of the marked block, manual kerning inserted,
// changed and removed, comments found, styles through the style module, and the commands that
// answer "Function Not Implemented" for now.

#include "editing.h"
#include "formatspy.h"
#include "vxk/autotext.h"
#include "vxk/boxitems.h"
#include "vxk/date.h"
#include "vxk/records.h"
#include "vxwin/controls.h"

namespace {

using namespace tt;

class Codes : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        vxt::edit<PGH>(pages[0], [](PGH& p) {
            p.ntype = 0;
            p.number = 7;
        });
        vxt::edit<PGH>(pages[1], [](PGH& p) {
            p.ntype = 3;
            p.number = 8;
        });
        // The text's page number as the pages now number it.
        TRPB t{};
        t.flags = 0x04;
        t.hdoc = doc;
        ASSERT_EQ(dom_srecalc(htxt, &t, 0), 0);
        ASSERT_GE(tfm_format(nullptr, f[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        comment_text[0] = 0;
    }
    // A click on item `item` of submenu `sub`.
    static void box(int sub, int item, int type = MIT_ICON)
    {
        EVD e{};
        e.t = EVT{15, uint32_t(sub), 0, uint32_t(type), uint32_t(item)};
        send(e);
    }
    // Puts the cursor at toff.
    void cursor(int32_t toff) { ASSERT_EQ(llc_move(pdt, toff), 0); }
    // What a command put in at `at`, the text being `before` until then.
    string added(const string& before, int32_t at) const
    {
        const string n = now();
        if (n.size() < before.size())
            return "<shorter>";
        return n.substr(size_t(at), n.size() - before.size());
    }
    // Fills the form's edit 2 (and 4) and presses `button`.
    void fill(string a, int button, string b = "")
    {
        on_dialog = [a, b, button](HWND d) {
            SetDlgItemTextA(d, 2, a.c_str());
            if (!b.empty())
                SetDlgItemTextA(d, 4, b.c_str());
            vxwin_dialog_press(d, button);
        };
    }
    static string be32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        return string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    }
};

TEST_F(Codes, EveryControlCodeButtonPutsItsBytesAtTheCursor)
{
    struct Case {
        const char* what;
        int item;
        string depth;  // the chapter dialog's answer
        string bytes;
    };
    const Case cases[] = {
        {"current page", 0, "", string{1, 1, '7'}},
        {"following page", 1, "", string{2, 4, 'V', 'I', 'I', 'I'}},
        {"previous page at the chain's start", 6, "", string{14, 3} + "???"},
        {"next page", 7, "", string{15, 1, '7'}},
        {"chapter depth 3", 2, "3", string{6, 3, 5, 0} + "1.1.1"},
        {"chapter depth 0", 2, "0", string{6, 1, 1, 0} + "1"},
        {"chapter depth 9", 2, "9", string{6, 7, 13, 0} + "1.1.1.1.1.1.1"},
        {"forced piping", 16, "", string{11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t at = first_char + 3;
        cursor(at);
        const string before = now();
        if (!c.depth.empty())
            fill(c.depth, 3);
        box(0, c.item);
        // Soft line ends may move; a chapter code's count 13 reads as one. (Text that moves to
        // another page has its page number set anew.)
        EXPECT_EQ(plain(now().substr(size_t(at), c.bytes.size())), plain(c.bytes));
        // The cursor stands behind what came in.
        EXPECT_EQ(cursor_toff(), at + int32_t(c.bytes.size()));
        EXPECT_TRUE(alerts_text.empty());
    }
}

TEST_F(Codes, DateAndTimeInTheSetupsFormats)
{
    for (int item : {3, 4}) {
        SCOPED_TRACE(item);
        const int32_t at = first_char + (item == 3 ? 2 : 30);
        cursor(at);
        const string before = now();
        char t0[DAT_MAXLEN + 1] = {}, t1[DAT_MAXLEN + 1] = {};
        VEL_TIME vt{};
        VEL_DATE vd{};
        auto format = [&](char* out) {
            dat_stime(&vt);
            dat_sdate(&vd);
            item == 3 ? dat_ttoa(out, nullptr, &vt) : dat_dtoa(out, nullptr, &vd);
        };
        format(t0);
        box(0, item);
        format(t1);
        const string got = added(before, at);
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], char(item == 3 ? CC_TIME : CC_DATE));
        EXPECT_EQ(uint8_t(got[1]), got.size() - 2);
        EXPECT_TRUE(got.substr(2) == t0 || got.substr(2) == t1) << got.substr(2);
    }
}

TEST_F(Codes, FollowingPageOnTheLastPageHasNoDigits)
{
    ASSERT_EQ(lf_newpage(1, f[2]), 0);
    ASSERT_TRUE(pdt->c.valid > 0);
    const int32_t at = cursor_toff();
    const string before = now();
    box(0, 1);
    // Put in without digits; drawn, the text engine shows the page's own number plus one.
    EXPECT_EQ(added(before, at), (string{2, 2} + "IX"));
    // And the next page at the chain's end is number 0 of type 0.
    const string before2 = now();
    box(0, 7);
    EXPECT_EQ(added(before2, at + 4), (string{15, 3} + "???"));
}

TEST_F(Codes, WithoutACursorTheCodesAreRefused)
{
    llc_delete(nullptr, nullptr, &pdt->c, 1);
    const string before = now();
    box(0, 0);
    box(0, 16);
    EXPECT_EQ(plain(now()), plain(before));
    EXPECT_EQ(alerts_text, (std::vector<string>{"Text Cursor Not Placed", "Text Cursor Not Placed"}));
}

TEST_F(Codes, UnbuiltItemsAnswerFunctionNotImplemented)
{
    const string before = now();
    for (int item : {8, 11, 13})
        box(0, item);
    EXPECT_EQ(plain(now()), plain(before));
    EXPECT_EQ(alerts_text, std::vector<string>(3, "#29"));
    alerts_text.clear();
    // Without an editor module the full-window editor is not there.
    box(1, 9);
    EXPECT_EQ(alerts_text, std::vector<string>{"#71"});
}

TEST_F(Codes, FootnoteAndIndexFromTheMarkedBlock)
{
    struct Case {
        const char* what;
        int item;
        int16_t answer;  // 1 Copy, 2 Paste
        uint8_t code;
        string tail;
        int32_t at;
    };
    const Case cases[] = {
        {"footnote pasted", 9, 2, CC_FNOTE, string{1, '1'}, 6},
        {"footnote copied", 9, 1, CC_FNOTE, string{1, '1'}, 70},
        {"index entry pasted", 10, 2, CC_INDEX, "", 140},
        {"index entry copied", 10, 1, CC_INDEX, "", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = first_char + c.at;
        const string before = now();
        const string block = before.substr(size_t(s), 10);
        ASSERT_EQ(llb_set(pdt, s, s + 10), 0);
        g_formats.clear();
        answers = {c.answer};
        box(0, c.item);
        const string code = string{char(c.code), 0, 0, 10} + block + c.tail;
        const string want = c.answer == 2 ? before.substr(0, size_t(s)) + code + before.substr(size_t(s) + 10)
                                          : before.substr(0, size_t(s)) + block + code + before.substr(size_t(s) + 10);
        EXPECT_EQ(plain(now()), plain(want));
        ASSERT_FALSE(g_formats.empty());
        EXPECT_EQ(g_formats[0].idx, s);
        EXPECT_EQ(g_formats[0].osize, 10);
        // Pasted: the block became the code's text, {start, 10, 16}; copied: the text grew by the
        // block once more.
        EXPECT_EQ(g_formats[0].nsize, c.answer == 2 ? int32_t(code.size()) : 10 + int32_t(code.size()));
        if (pdt->b.valid)
            llb_delete(nullptr, nullptr, pdt, 0);
    }
    // Cancel leaves the text alone; no block is refused.
    const string before = now();
    ASSERT_EQ(llb_set(pdt, first_char, first_char + 4), 0);
    answers = {3};
    box(0, 9);
    EXPECT_EQ(plain(now()), plain(before));
    llb_delete(nullptr, nullptr, pdt, 0);
    alerts_text.clear();
    box(0, 10);
    EXPECT_EQ(alerts_text, std::vector<string>{"No Text Block Marked"});
}

TEST_F(Codes, ManualKerningInsertedChangedAndRemoved)
{
    const int32_t at = first_char + 2;
    const int32_t pt = mca_m(1, MEA_FONT, MEA_BASE, 0, 0);
    // Both 0 where there is no code: nothing.
    cursor(at);
    const string before = now();
    fill("0", 6, "0");
    box(0, 12);
    EXPECT_EQ(plain(now()), plain(before));
    // Inserted in front of the cursor's character.
    fill("2", 6, "1");
    box(0, 12);
    EXPECT_EQ(added(before, at), (string{7, 3} + be32(2 * pt) + be32(pt)));
    // Changed in place: the text keeps its length.
    g_formats.clear();
    fill("-1", 6, "0");
    box(0, 12);
    EXPECT_EQ(now().substr(size_t(at), 10), (string{7, 3} + be32(-pt) + be32(0)));
    ASSERT_FALSE(g_formats.empty());
    EXPECT_EQ(g_formats[0].osize, 10);
    EXPECT_EQ(g_formats[0].nsize, 10);
    // Both 0 removes it.
    fill("0", 6, "0");
    box(0, 12);
    EXPECT_EQ(plain(now()), plain(before));
}

TEST_F(Codes, CommentsAreInsertedAndFoundByTheirWholeText)
{
    // Three comments: "note" at a, "notes" at b, "note" at c.
    const int32_t a = first_char + 2;
    cursor(a);
    fill("note", 3);
    box(0, 14);
    EXPECT_EQ(now().substr(size_t(a), 8), (string{26, 0, 0, 4} + "note"));
    const int32_t b = first_char + 30;
    cursor(b);
    fill("notes", 3);
    box(0, 14);
    const int32_t c = first_char + 60;
    cursor(c);
    fill("note", 3);
    box(0, 14);
    EXPECT_EQ(now().substr(size_t(c), 8), (string{26, 0, 0, 4} + "note"));

    // The cursor stands behind a comment, which counts as the one at the cursor. Forward from
    // the first: "notes" is passed over.
    cursor(a);
    ASSERT_EQ(cursor_toff(), a + 8);
    fill("note", 6);
    box(1, 14);
    EXPECT_EQ(cursor_toff(), c + 8);
    // Backward from there finds the first again.
    on_dialog = [](HWND d) {
        SetDlgItemTextA(d, 2, "note");
        CheckRadioButton(d, 4, 5, 5);
        vxwin_dialog_press(d, 6);
    };
    box(1, 14);
    EXPECT_EQ(cursor_toff(), a + 8);
    // A text that no comment holds whole: the cursor stays.
    fill("not", 6);
    box(1, 14);
    EXPECT_EQ(cursor_toff(), a + 8);
    // Cancel keeps the last search text.
    fill("other", 7);
    box(1, 14);
    EXPECT_STREQ(comment_text, "not");
}

TEST_F(Codes, TextStyleGoesThroughTheStyleModule)
{
    const int32_t at = first_char + 1;
    cursor(at);
    const string before = now();
    box(0, 15);
    EXPECT_EQ(plain(now()), plain(before));
    EXPECT_EQ(alerts_text, std::vector<string>{"No Text Style Module Loaded"});
    ASSERT_EQ(load_mod(VX_FAKESTYLE, 0, 0, 1, 0), 1);
    box(0, 15);
    EXPECT_EQ(added(before, at), (string{8, 0, 0, 0, 0, 0}));
    EXPECT_EQ(alerts_text.size(), 1u);
}

TEST_F(Codes, DeleteTakesTheRulerBeforeTheBlockButNeverTheFirstRuler)
{
    // Both a block and a ruler: the ruler goes.
    ASSERT_EQ(llb_set(pdt, first_char, first_char + 4), 0);
    select_ruler(ruler_at);
    pdt->state = TS_RULER;
    const string before = now();
    box(0, 20);
    EXPECT_EQ(plain(now()), plain(before.substr(0, size_t(ruler_at)) + before.substr(size_t(ruler_at) + ruler2.size())));
    EXPECT_EQ(pdt->r.valid, 0);
    // The first ruler is refused.
    pdt->state = TS_RULER;
    select_ruler(0);
    const string kept = now();
    alerts_text.clear();
    box(1, 20);
    EXPECT_EQ(plain(now()), plain(kept));
    EXPECT_EQ(alerts_text, (std::vector<string>{"Delete Text Block/Ruler", "First Text Ruler"}));
}

}  // namespace
