// The edited frame: the update after a change (set only to the last frame shown, drawn at once,
// never stale from the frame cache), the edit flag, upright editing, frames that cannot be
// edited, and paging the window while editing.

#include "formatspy.h"
#include "resource.h"
#include "textdesk.h"

namespace {

using namespace tt;

class EditedFrame : public InProcess {
protected:
    static int differ(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    static std::vector<COLORREF> repainted()
    {
        InvalidateRect(wh_doc, nullptr, TRUE);
        return pixels();
    }
};

TEST_F(EditedFrame, OneCharacterTypedSetsTheChainOnlyToTheLastFrameShownAndDrawsItAtOnce)
{
    for (const uint32_t cache : {0u, MMPB_CACHE_TEXT}) {
        SCOPED_TRACE(cache ? "CachedFrames" : "no cache");
        mm->flags = (mm->flags & ~MMPB_CACHE_TEXT) | cache;
        const std::vector<COLORREF> before = repainted();
        if (cache) {
            ASSERT_NE(vxt::read_rec<FRH>(f[1]).hcache, 0) << "the frame is kept in the cache";
        }
        ASSERT_EQ(enter(1), 0);
        const int32_t at = range(1).first + 40;
        ASSERT_EQ(llc_txtpos(pdt, at), 0);
        ASSERT_EQ(cursor_toff(), at);
        TMD m{};
        ASSERT_EQ(lt_sins(htxt, at, tx::u8("W"), 1, &m), 0);
        g_formats.clear();
        ASSERT_EQ(lf_update(pdt, &m, 0), 0);
        // Set from the changed frame up to frame 2, the last one the page shows; frame 3 is not.
        ASSERT_FALSE(g_formats.empty());
        EXPECT_EQ(g_formats[0].from, f[1]);
        EXPECT_EQ(g_formats[0].to, f[1]);
        EXPECT_EQ(g_formats[0].idx, at);
        EXPECT_EQ(g_formats[0].osize, 0);
        EXPECT_EQ(g_formats[0].nsize, 1);
        for (const FormatCall& c : g_formats)
            EXPECT_NE(c.to, f[2]);
        // The cursor behind the new character, in the same frame.
        EXPECT_EQ(cursor_toff(), at + 1);
        EXPECT_EQ(pdt->c.pos.f.hfrh, f[1]);
        EXPECT_EQ(pdt->state, TS_TEXT);
        EXPECT_NE(gstat(f[1]) & FRH_EDITED, 0);
        // Drawn at once: without the cursor the window is what a full repaint draws.
        llc_draw(nullptr, nullptr, &pdt->c);
        const std::vector<COLORREF> now = pixels();
        EXPECT_GT(differ(before, now), 20);
        EXPECT_EQ(differ(now, repainted()), 0);
        llc_draw(nullptr, nullptr, &pdt->c);
        llf_delted(nullptr, nullptr, pdt, 0);
        ASSERT_EQ(lt_del(htxt, at, at + 1, &m, 0), 0);
        ASSERT_GE(tfm_format(nullptr, f[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    }
}

TEST_F(EditedFrame, TextPushingTheCursorIntoTheNextFrameEntersThatFrame)
{
    // The cursor at the end of frame 1's last line; a long word typed there moves it on.
    ASSERT_EQ(enter(0), 0);
    const int32_t at = range(0).second - 1;
    ASSERT_EQ(llc_txtpos(pdt, at), 0);
    const string word(12, 'm');
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, at, tx::u8(word), uint32_t(word.size()), &m), 0);
    ASSERT_EQ(lf_update(pdt, &m, 0), 0);
    EXPECT_EQ(pdt->f.hfrh, f[1]);
    EXPECT_EQ(pdt->c.pos.f.hfrh, f[1]);
    EXPECT_EQ(cursor_toff(), at + int32_t(word.size()));
    EXPECT_EQ(gstat(f[0]) & (FRH_EDITED | FRH_SELECTED), 0);
    EXPECT_EQ(gstat(f[1]) & (FRH_EDITED | FRH_SELECTED), FRH_EDITED | FRH_SELECTED);
}

TEST_F(EditedFrame, AChangeFromOutsideThroughTheInformationInterface)
{
    ASSERT_EQ(enter(0), 0);
    const int32_t at = cursor_toff();
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, at, tx::u8("Zz"), 2, &m), 0);
    MXFP_LE_CHANGE c{m.toff, int32_t(m.sold), int32_t(m.snew), m.chgflags};
    EXPECT_EQ(lg_xfunc(1, &c), 0);
    EXPECT_EQ(cursor_toff(), at + 2);
    MXFP_LE_INFO info{};
    ASSERT_EQ(lg_xfunc(0, &info), 0);
    EXPECT_EQ(info.htxt, htxt);
    EXPECT_EQ(info.cursor.hfrh, f[0]);
    EXPECT_EQ(info.cursor.toff, at + 2);
    EXPECT_EQ(info.cursor.roff, 0);
    EXPECT_EQ(info.blstart.hfrh, 0);
    EXPECT_EQ(lg_xfunc(2, &info), -21);
    // Nothing edited: no text, and the positions as they were.
    llf_delted(nullptr, nullptr, pdt, 0);
    info.cursor.hfrh = 77;
    ASSERT_EQ(lg_xfunc(0, &info), 0);
    EXPECT_EQ(info.htxt, 0);
    EXPECT_EQ(info.cursor.hfrh, 77);
    EXPECT_EQ(lg_xfunc(1, &c), 0);
}

TEST_F(EditedFrame, AFrameSetByAnotherPartyIsEnteredAnewAtTheNextEvent)
{
    ASSERT_EQ(enter(0), 0);
    ASSERT_NE(gstat(f[0]) & FRH_EDITED, 0);
    ASSERT_EQ(llc_txtpos(pdt, first_char + 30), 0);
    EVD e{};
    e.t = EVT{EV_INTERN, 0, 0, 1, 0};
    // The flag still set: the frame stays as it is.
    ASSERT_EQ(lg_intern(&e), 0);
    EXPECT_EQ(cursor_toff(), first_char + 30);
    // The kernel set the frame and cleared the flag: entered anew, the cursor where it was.
    vxt::edit<FRH>(f[0], [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_EDITED); });
    ASSERT_EQ(lg_intern(&e), 0);
    EXPECT_EQ(pdt->f.hfrh, f[0]);
    EXPECT_EQ(cursor_toff(), first_char + 30);
    EXPECT_NE(gstat(f[0]) & FRH_EDITED, 0);
    llf_delted(nullptr, nullptr, pdt, 0);
    EXPECT_EQ(gstat(f[0]) & FRH_EDITED, 0);
}

TEST_F(EditedFrame, ARotatedFrameIsUprightWhileEdited)
{
    vxt::edit<FRH>(f[0], [](FRH& r) {
        r.angle = 9000;
        r.hd.sstat |= 0x02;
    });
    ASSERT_EQ(enter(0, 1), 1);
    FRH h = vxt::read_rec<FRH>(f[0]);
    EXPECT_EQ(h.angle, 0);
    EXPECT_EQ(h.hd.sstat & FRH_MIRRORS, 0);
    EXPECT_EQ(cursor_toff(), first_char);
    ASSERT_EQ(llf_delted(nullptr, nullptr, pdt, 1), 0);
    h = vxt::read_rec<FRH>(f[0]);
    EXPECT_EQ(h.angle, 9000);
    EXPECT_EQ(h.hd.sstat & FRH_MIRRORS, 0x02);
}

TEST_F(EditedFrame, GroupedAndScaledFramesAreRefusedWithTheModulesAlerts)
{
    // Inside a group: not a frame of the page itself.
    const int32_t group = vxt::make_frame(vxt::first_sub(pages[0]), 0, 0, 10 * kMm, 10 * kMm, 0, 1);
    const int32_t inner = frame(0, 0, 0, 10 * kMm, 10 * kMm, htxt);
    vxt::link(inner, group);
    ASSERT_EQ(enter(0), 0);
    EXPECT_EQ(lg_stat(llf_new(pages[0], inner, pdt, 0, 0)), LT_EGROUPED);
    EXPECT_EQ(alerts_text, std::vector<string>{"Grouped Frame"});
    alerts_text.clear();

    // Scaled text: choosing the module with it selected.
    llf_delted(nullptr, nullptr, pdt, 0);
    vxt::edit<FRH>(f[0], [](FRH& r) { r.hd.sstat |= FRH_SCALED; });
    select(f[0]);
    EVD e{};
    e.t = EVT{EV_MODCHG, 0, 1, 0, 1};
    EXPECT_EQ(lg_activate(&e), LT_ESCALED);
    EXPECT_EQ(alerts_text, std::vector<string>{"Scaled Frame"});
    EXPECT_EQ(pdt->state, TS_IDLE);
}

TEST_F(EditedFrame, PageButtonsAndThePageNumberPopup)
{
    select(f[0]);
    ASSERT_EQ(enter(0), 0);
    auto page = [this] {
        uint32_t idx = 0;
        EXPECT_EQ(pgm_gipgh(0, doc, 0, &idx), 0);
        return idx;
    };
    auto button = [](uint32_t code) {
        EVD e{};
        e.t = EVT{EV_PAGE, 0, 1, 0, code};
        return ev_pgnum(&e);
    };
    EXPECT_EQ(button(0), 0);  // no page before the first
    EXPECT_EQ(page(), 0u);
    EXPECT_EQ(button(4), 0);
    EXPECT_EQ(page(), 1u);
    EXPECT_EQ(pdt->f.hfrh, f[2]);
    EXPECT_EQ(cursor_toff(), range(2).first);
    EXPECT_EQ(button(0), 0);
    EXPECT_EQ(page(), 0u);
    EXPECT_EQ(pdt->f.hfrh, f[0]);  // the chain's selected frame there

    // A page the document does not have is refused with the value alert; the popup stays open
    // until cancelled and the page stays where it was.
    struct Typed {
        const char* text;
        uint32_t page;
        bool refused;
    } typed[] = {{"2", 1, false}, {"0", 1, true}, {"99", 1, true}, {"1", 0, false}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        on_dialog = [&t](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_POPUP_EDIT, t.text);
            vxwin_dialog_press(dlg, IDOK);
            if (t.refused)
                vxwin_dialog_press(dlg, IDCANCEL);
        };
        alerts_text.clear();
        EXPECT_EQ(button(5), 0);
        EXPECT_EQ(page(), t.page);
        EXPECT_EQ(alerts_text.size(), t.refused ? 1u : 0u);
        EXPECT_NE(pdt->state, TS_IDLE);
    }
    EXPECT_EQ(button(3), EV_NOTCONSUMED);
    llf_delted(nullptr, nullptr, pdt, 0);
    EXPECT_EQ(button(4), EV_NOTCONSUMED);
}

TEST_F(EditedFrame, WithoutABlockTheWholeTextIsOfferedForABoxCommand)
{
    ASSERT_EQ(enter(0), 0);
    int32_t t = 0, from = -1, to = -1;
    EXPECT_EQ(lb_getmark(&t, &from, &to), 1);
    EXPECT_EQ(alerts_text, std::vector<string>{"No Text Block Marked"});
    EXPECT_EQ(t, htxt);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, int32_t(text.size()));
}

TEST_F(EditedFrame, AMouseEventWhileAnAnchorToolWaitsReleasesIt)
{
    MB_HD* tools = mod_mbh.pmbox[1];
    ASSERT_NE(tools, nullptr);
    tools->icmask = 1u << 15;
    EVD e{};
    e.t = EVT{EV_MPOS, 0, 1, 0, 0};
    EXPECT_EQ(mod_event(nullptr, &e), EV_NOTCONSUMED);
    EXPECT_EQ(tools->icmask & (3u << 15), 0u);
    // While the module waits for the frame to anchor, the tool stays pressed.
    ASSERT_EQ(enter(0), 0);
    pdt->sleep = 1;
    tools->icmask = 1u << 16;
    EXPECT_EQ(mod_event(nullptr, &e), EV_NOTCONSUMED);
    EXPECT_EQ(tools->icmask, 1u << 16);
    pdt->sleep = 0;
}

}  // namespace
