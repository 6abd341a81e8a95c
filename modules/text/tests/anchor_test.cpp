// Frames anchored in text through the Tools box: selected frames anchored at the cursor (moved or
// copied, the edited frame never), anchored frames placed on the page again (moved or copied, a
// frame anchored twice), and the "Frame Anchor Settings" dialog over one anchor or none.

#include "editing.h"
#include "formatspy.h"
#include "picture.h"
#include "vxk/boxitems.h"
#include "vxk/records.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"

namespace {

using namespace tt;

// Fixture for the anchor tests. An anchor is an 18-byte code in the stream: byte 0 is CC_FRAME,
// byte 1 the position, bytes 2 to 5 the index into the text's link table, 6 to 9 the width, 10 to
// 13 the height, the last four are 0 here. The helpers below build such codes and read them back
// from these offsets, so all of them change together if the layout does.
class Anchors : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        sub = vxt::first_sub(pages[0]);
        // Copies get data of their own without a question; the test that needs the copy dialog
        // sets CPT_ASK instead.
        mm->cpspec = CPT_PHYSICAL;
        // Bit 0 is the position new anchors start with, so a plain test expects 0 in byte 1 of its
        // code.
        mm->anchor_flags = 0;
        at = first_char + 6;
        ASSERT_EQ(llc_move(pdt, at), 0);
        // Sizes are shown in millimetres.
        vxt::edit<DOC>(doc, [](DOC& d) { d.pagem = MEASURE{kMm, 1, "mm"}; });
        mca_mset(MEA_PAGE, kMm, 1);
    }
    // A click on item `item` of the Tools box.
    static void tools(int item)
    {
        EVD e{};
        e.t = EVT{15, 1, 0, MIT_ICON, uint32_t(item)};
        send(e);
    }
    // A picture frame on the first page, selected.
    int32_t picture(int32_t x, uint32_t w, uint32_t h)
    {
        const int32_t p = vxt::make_frame(sub, x, 120 * kMm, w, h, RK_BMH);
        select(p);
        return p;
    }
    std::vector<int32_t> on_page() const { return vxt::inline_list(sub); }
    bool placed(int32_t h) const
    {
        // Compares whole handles, while the tests that tell a copy from its original drop the two
        // low bits first.
        const auto v = on_page();
        return std::find(v.begin(), v.end(), h) != v.end();
    }
    // Anchors hfrh at toff as the module does, without the box.
    void anchor_at(int32_t hfrh, int32_t toff)
    {
        // The frame is linked before the code is built, since the code has to carry the index the
        // link table answers.
        uint32_t idx = 0;
        ASSERT_GE(dsm_alink(hfrh, htxt, &idx), 0);
        const FRH r = vxt::read_rec<FRH>(hfrh);
        const string code = tx::frame(idx, r.width, r.height);
        uint32_t soff = 0;
        // The stream offset is asked for only after linking: the link table lies in front of the
        // stream, and a new entry moves it.
        ASSERT_EQ(txt_info(htxt, nullptr, &soff), 0);
        ASSERT_GE(emm_ins(htxt, soff + uint32_t(toff), 18, nullptr), 0);
        ASSERT_EQ(emm_put(htxt, soff + uint32_t(toff), 18, code.data()), 0);
        // Reports 0 bytes replaced by 18 at toff, so that the lines are formatted anew for a
        // change made behind the module's back.
        const TMD m{toff, 0, 18, 0};
        ASSERT_EQ(lf_update(pdt, &m, 0), 0);
    }
    // The frame named by the anchor code at toff, and the code's bytes.
    int32_t anchored_at(int32_t toff) const
    {
        // An index outside the link table answers 0. The check on the code is an EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        const string s = now();
        EXPECT_EQ(uint8_t(s[size_t(toff)]), CC_FRAME) << toff;
        const auto links = tx::links_of(htxt);
        const uint32_t idx = uint32_t(be(s, toff + 2));
        return idx < links.h.size() ? links.h[idx] : 0;
    }
    static int32_t be(const string& s, int32_t at)
    {
        // Big-endian, as the stream stores its numbers: 00 06 1A 80 gives 400000, which is 40 mm.
        // Each char goes through uint8_t first, or a byte from 0x80 up would be sign-extended and
        // spoil the bytes above it.
        return int32_t(uint32_t(uint8_t(s[size_t(at)])) << 24 | uint32_t(uint8_t(s[size_t(at + 1)])) << 16 |
                       uint32_t(uint8_t(s[size_t(at + 2)])) << 8 | uint8_t(s[size_t(at + 3)]));
    }
    static bool same_data(int32_t a, int32_t b) { return (vxt::data_of(a) >> 2) == (vxt::data_of(b) >> 2); }

    int32_t sub = 0, at = 0;
};

TEST_F(Anchors, InsertFrameMovesTheSelectedFramesToTheCursorInOneChange)
{
    // Each picture() adds to the selection, so a, b and c are all selected when the tool is used.
    const int32_t a = picture(10 * kMm, 30 * kMm, 10 * kMm), b = picture(50 * kMm, 40 * kMm, 20 * kMm),
                  c = picture(100 * kMm, 50 * kMm, 30 * kMm);
    select(f[0]);  // the edited frame, selected too
    const int32_t locked = picture(150 * kMm, 10 * kMm, 10 * kMm);
    vxt::edit<FRH>(locked, [](FRH& r) { r.hd.gstat |= FRH_PROTECTED; });
    const string before = now();
    // Insert Frame takes two clicks: the first puts the text to sleep and changes nothing in it,
    // the second anchors the frames and wakes it.
    tools(15);
    EXPECT_EQ(pdt->sleep, 1);
    EXPECT_EQ(plain(now()), plain(before));
    // Cleared between the clicks, so that the count below is that of the second click alone.
    g_formats.clear();
    tools(15);
    EXPECT_EQ(pdt->sleep, 0);
    // Bits 15 and 16 are those of Insert Frame and Copy Frame; both must be clear again once the
    // tool is done.
    EXPECT_EQ(mod_mbh.pmbox[1]->icmask & (3u << 15), 0u);
    ASSERT_EQ(g_formats.size(), 1u);
    EXPECT_EQ(g_formats[0].idx, at);
    EXPECT_EQ(g_formats[0].osize, 0);
    // Three codes of 18 bytes, reported as one insertion and not as three.
    EXPECT_EQ(g_formats[0].nsize, 54);
    const string s = now();
    ASSERT_EQ(s.size(), before.size() + 54);
    // From the topmost frame down, each with its size and the default position.
    const int32_t order[3] = {c, b, a};
    for (int i = 0; i < 3; ++i) {
        // The codes follow one another without a gap: c at at, b at at + 18, a at at + 36.
        const int32_t toff = at + 18 * i;
        EXPECT_EQ(anchored_at(toff), order[i]);
        const FRH r = vxt::read_rec<FRH>(order[i]);
        EXPECT_EQ(s[size_t(toff + 1)], 0);
        EXPECT_EQ(uint32_t(be(s, toff + 6)), r.width);
        EXPECT_EQ(uint32_t(be(s, toff + 10)), r.height);
        EXPECT_EQ(be(s, toff + 14), 0);
        EXPECT_FALSE(placed(order[i]));
        EXPECT_EQ(gstat(order[i]) & FRH_SELECTED, 0);
    }
    // With the 54 new bytes cut out, the text must be the one from before.
    EXPECT_EQ(plain(s.substr(0, size_t(at)) + s.substr(size_t(at) + 54)), plain(before));
    tx::expect_balanced(htxt);
    EXPECT_TRUE(placed(f[0]));
    // A protected frame stays, deselected like every other.
    EXPECT_TRUE(placed(locked));
    EXPECT_EQ(gstat(locked) & FRH_SELECTED, 0);
    EXPECT_NE(gstat(pdt->f.hfrh) & FRH_SELECTED, 0);  // the edited frame, where the cursor went
    EXPECT_EQ(cursor_toff(), at + 54);
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(Anchors, NewAnchorsTakeTheDefaultPositionAndNothingSelectedIsReported)
{
    // Nothing is selected yet, and the two clicks together give a single alert.
    tools(15);
    tools(15);
    EXPECT_EQ(alerts_text, std::vector<string>{"#19"});
    const int32_t p = picture(10 * kMm, 30 * kMm, 10 * kMm);
    mm->anchor_flags = 1;
    alerts_text.clear();
    tools(15);
    tools(15);
    EXPECT_EQ(anchored_at(at), p);
    EXPECT_EQ(now()[size_t(at + 1)], 1);
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(Anchors, CopyFrameAsksForTheCopyTypeAndCancelStops)
{
    const int32_t p = picture(10 * kMm, 30 * kMm, 10 * kMm);
    mm->cpspec = CPT_ASK;
    const string before = now();
    const size_t links = tx::links_of(htxt).h.size();
    std::vector<string> titles;
    // Button 12 cancels this dialog and 11 confirms it; in the settings dialog further down 12
    // confirms and 13 cancels.
    on_dialog = [&](HWND d) {
        char t[64] = {};
        GetWindowTextA(d, t, sizeof t);
        titles.push_back(t);
        vxwin_dialog_press(d, 12);
    };
    tools(16);
    tools(16);
    // Two clicks, but the question comes only once.
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_EQ(now(), before);
    // A cancelled copy must not leave a link behind that no code in the text uses.
    EXPECT_EQ(tx::links_of(htxt).h.size(), links);
    EXPECT_TRUE(placed(p));
    // Shared data chosen: the copy goes into the text, the frame stays.
    on_dialog = [](HWND d) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 3)));
        vxwin_dialog_press(d, 11);
    };
    // p is not selected again here: cancelling has to leave the selection as it was for this copy
    // to work.
    tools(16);
    tools(16);
    const int32_t copy = anchored_at(at);
    EXPECT_NE(copy >> 2, p >> 2);
    EXPECT_TRUE(same_data(copy, p));
    EXPECT_TRUE(placed(p));
    EXPECT_EQ(gstat(p) & FRH_SELECTED, 0);
    tx::expect_balanced(htxt);
}

TEST_F(Anchors, PasteAnchorOfAFrameAnchoredTwicePlacesASharedCopy)
{
    // Made on no page, so that only its anchors hold the frame.
    const int32_t p = vxt::make_frame(0, 0, 0, 30 * kMm, 10 * kMm, RK_BMH);
    const int32_t later = first_char + 40;
    anchor_at(p, later);
    // This code goes in front of the first one and pushes it from first_char + 40 to first_char +
    // 58. When the tool takes it out again, the first is back at later, where it is looked for
    // below.
    anchor_at(p, at);
    ASSERT_EQ(llc_move(pdt, at), 0);
    const size_t page_before = on_page().size();
    g_formats.clear();
    tools(18);
    // The anchor at the cursor went, a copy sharing the frame's data is on the page.
    EXPECT_EQ(g_formats.size(), 1u);
    // The vector may be empty here, since the EXPECT above does not end the test. An nsize of 0
    // means the code was taken out and nothing put in its place.
    EXPECT_EQ(g_formats.empty() ? -1 : g_formats[0].nsize, 0);
    const auto page = on_page();
    ASSERT_EQ(page.size(), page_before + 1);
    EXPECT_NE(page.back() >> 2, p >> 2);
    EXPECT_TRUE(same_data(page.back(), p));
    EXPECT_EQ(anchored_at(later), p);
    // One use is left of the two, so the link itself has to stay.
    EXPECT_EQ(tx::links_of(htxt).n.back(), 1u);
    tx::expect_balanced(htxt);
    // The last anchor moves the frame itself.
    ASSERT_EQ(llc_move(pdt, later), 0);
    tools(18);
    EXPECT_TRUE(placed(p));
    EXPECT_EQ(now().find(char(CC_FRAME)), string::npos);
    tx::expect_balanced(htxt);
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(Anchors, CopyAndPasteAnchorKeepsTheAnchors)
{
    const int32_t p = vxt::make_frame(0, 0, 0, 30 * kMm, 10 * kMm, RK_BMH);
    const int32_t q = vxt::make_frame(0, 0, 0, 20 * kMm, 10 * kMm, RK_BMH);
    anchor_at(q, at);
    // Inserted at the same offset, p pushes q to at + 18. The text order is therefore p, q, the
    // reverse of the order of these calls.
    anchor_at(p, at);
    const string before = now();
    // The block spans both codes, 2 x 18 bytes.
    ASSERT_EQ(llb_set(pdt, at, at + 36), 0);
    tools(19);
    EXPECT_EQ(now(), before);
    const auto page = on_page();
    // An ASSERT, as the next lines index the list from its end.
    ASSERT_GE(page.size(), 2u);
    // In text order, each a copy of its own.
    EXPECT_EQ(vxt::read_rec<FRH>(page[page.size() - 2]).width, 30u * kMm);
    EXPECT_EQ(vxt::read_rec<FRH>(page.back()).width, 20u * kMm);
    for (int32_t h : {page[page.size() - 2], page.back()}) {
        EXPECT_NE(h >> 2, p >> 2);
        EXPECT_NE(h >> 2, q >> 2);
        // With CPT_PHYSICAL the copies share no data with the anchored frames, unlike the copy
        // Paste Anchor makes of a frame anchored twice.
        EXPECT_FALSE(same_data(h, p) || same_data(h, q));
    }
    EXPECT_EQ(anchored_at(at), p);
    EXPECT_EQ(anchored_at(at + 18), q);
    tx::expect_balanced(htxt);
    // Without an anchor nothing happens.
    llb_delete(nullptr, nullptr, pdt, 1);
    ASSERT_EQ(llc_move(pdt, first_char), 0);
    tools(19);
    tools(18);
    EXPECT_EQ(now(), before);
    EXPECT_EQ(on_page().size(), page.size());
    EXPECT_TRUE(alerts_text.empty());
}

// Insert Frame (15) and Copy Frame (16).
class AnchorTool : public Anchors, public ::testing::WithParamInterface<int> {};

// Whatever allocation fails, the frame ends up anchored whole or left where it was.
TEST_P(AnchorTool, AFailingStepLeavesTheFrameWhole)
{
    const int item = GetParam();
    const int32_t p = picture(10 * kMm, 30 * kMm, 10 * kMm);
    const string before = now();
    const auto links = tx::links_of(htxt).h;
    bool done = false;
    // Makes a later allocation fail on each round until the tool gets through. A stream of
    // unchanged length tells that the round failed, a longer one ends the loop.
    for (int n = 1; n < 200 && !done; ++n) {
        vxt::fail_allocation(n);
        tools(item);
        tools(item);
        // Switched off before the checks, which allocate memory themselves.
        vxt::fail_allocation(0);
        tx::expect_balanced(htxt);
        if (now().size() == before.size()) {
            EXPECT_EQ(plain(now()), plain(before)) << n;
            // The link table must match entry for entry: a link left over from a failed round
            // would show here.
            EXPECT_EQ(tx::links_of(htxt).h, links) << n;
            EXPECT_TRUE(placed(p)) << n;
            // Selected anew, so that the next round starts like the first whatever the failed one
            // did to the selection.
            select(p);
            continue;
        }
        done = true;
        // Insert Frame anchors the frame itself, Copy Frame a new one; the next line checks the
        // other side, that only the copied frame is still on the page.
        EXPECT_EQ(anchored_at(at) >> 2 == p >> 2, item == 15) << n;
        EXPECT_EQ(placed(p), item == 16) << n;
    }
    // Fails if 199 rounds pass without a success, which would leave the checks for the finished
    // anchor unused.
    EXPECT_TRUE(done);
}
INSTANTIATE_TEST_SUITE_P(InsertAndCopy, AnchorTool, ::testing::Values(15, 16));

class AnchorSettings : public Anchors {
protected:
    void SetUp() override
    {
        Anchors::SetUp();
        frame_ = vxt::make_frame(0, 0, 0, 40 * kMm, 20 * kMm, RK_BMH);
        anchor_at(frame_, at);
        // Without a block the tool looks for the anchor at the cursor, so the cursor has to stand
        // at the code.
        ASSERT_EQ(llc_move(pdt, at), 0);
    }
    // Runs the dialog through the Tools box, steps filling it; the dialog's titles.
    std::vector<string> run(std::function<void(HWND)> steps)
    {
        std::vector<string> titles;
        // The hook holds references to titles and steps, both gone once run() returns; that is why
        // it is reset below. Other dialogs are noted by title but not answered with the steps.
        on_dialog = [&](HWND d) {
            char t[64] = {};
            GetWindowTextA(d, t, sizeof t);
            titles.push_back(t);
            if (string(t) == "Frame Anchor Settings")
                steps(d);
        };
        tools(17);
        on_dialog = nullptr;
        return titles;
    }
    // Read from the code in the text, not from the frame's record.
    uint32_t width() const { return uint32_t(be(now(), at + 6)); }
    uint32_t height() const { return uint32_t(be(now(), at + 10)); }
    int32_t frame_ = 0;
};

TEST_F(AnchorSettings, TheSizeIsEditedInThePageMeasureAndProportionsKept)
{
    struct Case {
        const char* what;
        bool proportional;
        // A null w or h leaves that field untouched. With proportions kept, the untouched side
        // follows: 40 to 80 doubles 20 to 40, and 20 to 5 takes 40 down to 10. If both are typed,
        // both are taken as they stand.
        const char* w;
        const char* h;
        uint32_t want_w, want_h;
    };
    const Case cases[] = {
        {"proportional, width changed", true, "80", nullptr, 80 * kMm, 40 * kMm},
        {"proportional, height changed", true, nullptr, "5", 10 * kMm, 5 * kMm},
        {"proportional, both changed", true, "70", "30", 70 * kMm, 30 * kMm},
        {"free, width changed", false, "80", nullptr, 80 * kMm, 20 * kMm},
        {"proportional, width 0 fills the line", true, "0", nullptr, 0, 20 * kMm},
        {"a comma for the point", false, "12,5", "7.25", 125000, 72500},
    };
    const string unit = mca_mname(MEA_PAGE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxt::edit<FRH>(frame_, [&](FRH& r) {
            r.hd.sstat = uint8_t(c.proportional ? r.hd.sstat | FRH_KEEPPROP : r.hd.sstat & ~FRH_KEEPPROP);
        });
        // Each case starts from 40 x 20.
        uint8_t size[8] = {};
        // Written straight into the code, over the result of the case before: width at offset 6,
        // height at 10.
        ltx::put_be32(size, 40 * kMm);
        ltx::put_be32(size + 4, 20 * kMm);
        uint32_t soff = 0;
        ASSERT_EQ(txt_info(htxt, nullptr, &soff), 0);
        ASSERT_EQ(emm_put(htxt, soff + uint32_t(at + 6), 8, size), 0);
        g_formats.clear();
        const auto titles = run([&](HWND d) {
            EXPECT_EQ(text_of(d, 8), unit);
            EXPECT_EQ(text_of(d, 10), unit);
            EXPECT_TRUE(shown(d, 7));
            if (c.w)
                SetDlgItemTextA(d, 7, c.w);
            if (c.h)
                SetDlgItemTextA(d, 9, c.h);
            vxwin_dialog_press(d, 12);
        });
        EXPECT_EQ(titles, std::vector<string>{"Frame Anchor Settings"});
        EXPECT_EQ(width(), c.want_w);
        EXPECT_EQ(height(), c.want_h);
        ASSERT_EQ(g_formats.size(), 1u);
        EXPECT_EQ(g_formats[0].idx, at);
        // The code is rewritten in place, 18 bytes for 18, so nothing behind it moves.
        EXPECT_EQ(g_formats[0].osize, 18);
        EXPECT_EQ(g_formats[0].nsize, 18);
    }
}

TEST_F(AnchorSettings, ThePositionGoesToTheAnchorAndTheDefault)
{
    run([](HWND d) {
        EXPECT_EQ(text_of(d, 7), "40.000");
        // Button 4 is Bottom, stored as 1 both in the anchor's position byte and in bit 0 of the
        // default.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 4)));
        vxwin_dialog_press(d, 12);
    });
    EXPECT_EQ(now()[size_t(at + 1)], 1);
    EXPECT_EQ(mm->anchor_flags & 1, 1u);
    EXPECT_EQ(width(), 40u * kMm);
    // Cancel changes neither.
    run([](HWND d) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 5)));
        vxwin_dialog_press(d, 13);
    });
    EXPECT_EQ(now()[size_t(at + 1)], 1);
    EXPECT_EQ(mm->anchor_flags & 1, 1u);
}

TEST_F(AnchorSettings, WithoutAnAnchorOnlyTheDefaultIsSet)
{
    ASSERT_EQ(llc_move(pdt, first_char), 0);
    const string before = now();
    g_formats.clear();
    run([](HWND d) {
        // The controls for the size have nothing to show without an anchor; only the position can
        // be chosen.
        for (int id : {6, 7, 8, 9, 10, 14, 15})
            EXPECT_FALSE(shown(d, id)) << id;
        EXPECT_TRUE(shown(d, 4));
        // The default flag is 0 from the fixture, which button 5 stands for.
        EXPECT_EQ(IsDlgButtonChecked(d, 5), BST_CHECKED);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 4)));
        vxwin_dialog_press(d, 12);
    });
    EXPECT_EQ(mm->anchor_flags & 1, 1u);
    EXPECT_EQ(now(), before);
    EXPECT_TRUE(g_formats.empty());
}

TEST_F(AnchorSettings, TwoAnchorsAreRefused)
{
    const int32_t other = vxt::make_frame(0, 0, 0, 10 * kMm, 10 * kMm, RK_BMH);
    // Directly behind the first code, so that the block below covers exactly the two.
    anchor_at(other, at + 18);
    ASSERT_EQ(llb_set(pdt, at, at + 36), 0);
    const string before = now();
    // Were the dialog still open, Bottom and OK would change the default.
    run([](HWND d) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(4, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 4)));
        vxwin_dialog_press(d, 12);
    });
    EXPECT_EQ(alerts_text, std::vector<string>{"Too Many Frame Anchors"});
    EXPECT_EQ(now(), before);
    EXPECT_EQ(mm->anchor_flags, 0u);
}

TEST_F(AnchorSettings, TheDialogAsTheUserSeesIt)
{
    run([](HWND d) {
        // Painted at once and the queue emptied, so that the picture is not taken of a half-drawn
        // dialog.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        vxwin_run_until_idle();
        kwin::expect_picture(d, "anchor_settings", {});
        vxwin_dialog_press(d, 13);
    });
}

TEST(AnchorValues, ValStrShowsHundredThousandthsWithFiveDecimals)
{
    // The value is divided by 100000 and the fraction padded with zeros: 5 gives 0.00005. The last
    // case is the largest uint32_t, which a signed conversion would turn negative.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0.00000"}, {5, "0.00005"}, {123456, "1.23456"}, {4000000, "40.00000"}, {4294967295u, "42949.67295"}};
    for (const auto& [v, want] : cases) {
        char s[24] = {};
        val_str(v, s);
        EXPECT_STREQ(s, want) << v;
    }
}

}  // namespace
