// The text cursor: moves over cells, lines and frames of the chain, the x kept through a series of
// vertical moves, scrolling and paging to keep it visible, and blinking on the kernel tick.

#include "tables.h"
#include "textdesk.h"

namespace {

using namespace tt;

class Cursor : public InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        InvalidateRect(wh_doc, nullptr, TRUE);
        vxwin_run_until_idle();
    }
    // One step as the arrow keys make it: dx cells or dy lines.
    int32_t step(int32_t dx, int32_t dy) { return llc_setpos(pdt, nullptr, nullptr, dx, dy, 1, 1, 1); }
    uint32_t ncells() const
    {
        uint32_t n = 0;
        EXPECT_EQ(llp_ncell(pdt->c.pos.l.hcoff, &n), 0);
        return n;
    }
    int32_t cell_x() const
    {
        int32_t x = 0;
        EXPECT_EQ(llp_xywh(&pdt->c.pos, &x, nullptr, nullptr, nullptr, 0), 0);
        return x;
    }
    // The cursor's box in the window's work area (pixels).
    CLR on_screen() const
    {
        int32_t fx = 0, fy = 0, x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(llf_xywh(nullptr, pdt->c.pos.f.hfrh, &fx, &fy, nullptr, nullptr), 0);
        EXPECT_EQ(llp_xywh(&pdt->c.pos, &x, &y, &w, &h, 1), 0);
        return CLR{mca_m(x, MEA_BASE, MEA_PIXEL, 0, o_doc.dpix) + fx - w_d.wsize.x,
                   mca_m(y, MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy) + fy - w_d.wsize.y, 1,
                   uint32_t(mca_m(h, MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy))};
    }
    // Whether the cursor is drawn: its column differs from the window repainted without it (and
    // drawn again afterwards).
    bool drawn()
    {
        vxwin_run_until_idle();
        const CLR c = on_screen();
        auto column = [&] {
            HDC dc = GetDC(wh_doc);
            std::vector<COLORREF> v;
            for (int32_t y = c.y - 1; y < c.y + int32_t(c.h) - 1; ++y)
                v.push_back(GetPixel(dc, c.x + w_d.wsize.x, y + w_d.wsize.y));
            ReleaseDC(wh_doc, dc);
            return v;
        };
        const std::vector<COLORREF> now = column();
        InvalidateRect(wh_doc, nullptr, TRUE);
        vxwin_run_until_idle();
        const bool was = now != column();
        if (was) {
            D_CURSOR shown = pdt->c;
            shown.valid = 1;
            shown.blink = 1;
            llc_draw(nullptr, nullptr, &shown);
        }
        return was;
    }
};

TEST_F(Cursor, CellMovesCrossLinesAndFramesOfTheChain)
{
    // Left from the first cell of frame 2 goes to the end of frame 1's last line.
    ASSERT_EQ(enter(1), 0);
    ASSERT_EQ(cursor_toff(), range(1).first);
    ASSERT_EQ(step(-1, 0), 0);
    EXPECT_EQ(pdt->f.hfrh, f[0]);
    EXPECT_EQ(pdt->c.pos.f.hfrh, f[0]);
    uint32_t nl = 0;
    ASSERT_EQ(llp_nline(pdt->f.hloff, &nl), 0);
    EXPECT_EQ(pdt->c.pos.l.num, nl - 1);
    EXPECT_EQ(pdt->c.pos.c.num, ncells() - 1);
    // And right from there back into frame 2.
    ASSERT_EQ(step(1, 0), 0);
    EXPECT_EQ(pdt->f.hfrh, f[1]);
    EXPECT_EQ(cursor_toff(), range(1).first);

    // Left on the first cell of a line: the end of the line before; right at a line end: the next.
    ASSERT_EQ(llc_setpos(pdt, nullptr, nullptr, 0, 1, 0, 0, 1), 0);
    ASSERT_EQ(pdt->c.pos.l.num, 1u);
    ASSERT_EQ(step(-1, 0), 0);
    EXPECT_EQ(pdt->c.pos.l.num, 0u);
    EXPECT_EQ(pdt->c.pos.c.num, ncells() - 1);
    ASSERT_EQ(step(1, 0), 0);
    EXPECT_EQ(pdt->c.pos.l.num, 1u);
    EXPECT_EQ(pdt->c.pos.c.num, 0u);

    // At the chain's start nothing moves.
    ASSERT_EQ(llc_move(pdt, first_char), 0);
    ASSERT_EQ(pdt->f.hfrh, f[0]);
    ASSERT_EQ(step(-1, 0), 0);
    EXPECT_EQ(pdt->f.hfrh, f[0]);
    EXPECT_EQ(cursor_toff(), first_char);
    ASSERT_EQ(step(0, -1), 0);
    EXPECT_EQ(cursor_toff(), first_char);
}

TEST_F(Cursor, VerticalMovesKeepTheirXThroughShortLines)
{
    // The empty paragraph in frame 2, with full lines above and below it.
    ASSERT_EQ(enter(1), 0);
    int32_t empty = int32_t(text.find(tx::field(CC_PGNUM, "12"))) + 5;
    D_POS e{};
    ASSERT_EQ(llp_crpos(f[1], &empty, pdt, &e, 0), 0);
    const uint32_t short_line = e.l.num;
    llp_delpos(&e);
    ASSERT_GE(short_line, 2u);
    // Far right on the line two above.
    ASSERT_EQ(llc_setpos(pdt, nullptr, nullptr, 0, int32_t(short_line) - 2, 0, 0, 1), 0);
    ASSERT_EQ(llc_setpos(pdt, nullptr, nullptr, 3, 0, 2, 1, 1), 0);
    const int32_t x0 = cell_x();
    ASSERT_GT(x0, 40 * kMm);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(step(0, 1), 0);
    EXPECT_EQ(pdt->c.pos.l.num, short_line + 1);
    EXPECT_EQ(pdt->c.snap_valid, 1);
    EXPECT_EQ(pdt->c.snap_x, x0);
    EXPECT_LT(std::abs(cell_x() - x0), 3 * kMm);
    // Up again through the short line to where the series began.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(step(0, -1), 0);
    EXPECT_EQ(cell_x(), x0);
    // A horizontal step ends the series.
    ASSERT_EQ(step(-1, 0), 0);
    EXPECT_EQ(pdt->c.snap_valid, 0);
}

TEST_F(Cursor, ACursorBelowTheWindowIsScrolledAnEighthAboveTheBottom)
{
    MoveWindow(wh_doc, 0, 0, 600, 300, TRUE);
    vxwin_run_until_idle();
    ASSERT_EQ(update_par(), 0);
    ASSERT_EQ(enter(1), 0);
    // The last line of frame 2, below the window's bottom.
    ASSERT_EQ(llc_setpos(pdt, nullptr, nullptr, 0, 0, 0, 2, 0), 0);
    const int32_t H = int32_t(w_d.wsize.h);
    ASSERT_GT(on_screen().y, H);
    ASSERT_EQ(llc_vcheck(pdt, 0), 0);
    const CLR c = on_screen();
    EXPECT_NEAR(c.y + int32_t(c.h), H - H / 8, 2);
    // Already visible: nothing scrolls.
    const WID before = w_d;
    ASSERT_EQ(llc_vcheck(pdt, 0), 0);
    EXPECT_EQ(w_d.page.y, before.page.y);
}

TEST_F(Cursor, ACursorOnAnotherPageShowsThatPage)
{
    ASSERT_EQ(enter(1), 0);
    const int32_t at = range(2).first + 7;
    ASSERT_EQ(llc_move(pdt, at), 0);
    uint32_t idx = 9;
    ASSERT_EQ(pgm_gipgh(0, doc, 0, &idx), 0);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(pdt->f.hfrh, f[2]);
    EXPECT_EQ(cursor_toff(), at);
    // The new page painted, the window manager's overlay notice draws the cursor on it.
    vxwin_run_until_idle();
    EVD e{};
    e.t = EVT{EV_INTERN, 0, 0, 1, 0};
    ASSERT_EQ(lg_intern(&e), 0);
    EXPECT_TRUE(drawn());
}

TEST_F(Cursor, BlinksEveryHundredTicksAndShowsAtOnceAfterAMove)
{
    // Inside the first line, away from the frame's dotted edge.
    ASSERT_EQ(enter(0), 0);
    ASSERT_EQ(llc_move(pdt, first_char + 3), 0);
    EXPECT_TRUE(drawn());
    // The clock stands still from here: a real tick passing before the timer starts would shift
    // every blink by one.
    vxwin_clock_set_manual(true);
    llc_blink(&pdt->c, 0);  // starts the timer
    EXPECT_EQ(pdt->c.blink, 1);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        vxwin_run_for(495);
        llc_blink(&pdt->c, 0);
        seen.push_back(drawn());
        vxwin_run_for(10);
        llc_blink(&pdt->c, 0);
        seen.push_back(drawn());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 0, 1, 1, 0, 0, 1}));
    // Blinked away, then a key move: shown at once.
    vxwin_run_for(500);
    llc_blink(&pdt->c, 0);
    ASSERT_FALSE(drawn());
    llc_blink(&pdt->c, 1);
    ASSERT_EQ(step(1, 0), 0);
    EXPECT_EQ(pdt->c.blink, -1);
    EXPECT_TRUE(drawn());
}

TEST_F(Cursor, KerningInFrontOfTheCursor)
{
    // No kerning code in front: both offsets 0, so the dotted and the solid marks coincide.
    ASSERT_EQ(enter(0), 0);
    ed_mode = 1;
    ASSERT_EQ(llc_txtpos(pdt, first_char + 2), 0);
    EXPECT_EQ(pdt->c.hkern, 0);
    EXPECT_EQ(pdt->c.vkern, 0);
    // A kerning code between the cell before and the cursor's cell.
    llf_delted(nullptr, nullptr, pdt, 0);
    TMD m{};
    const string k = tx::kern(0, 1500, -300);
    ASSERT_EQ(lt_sins(htxt, first_char + 2, tx::u8(k), uint32_t(k.size()), &m), 0);
    ASSERT_GE(tfm_format(nullptr, f[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(enter(0), 0);
    ASSERT_EQ(llc_txtpos(pdt, first_char + 2 + int32_t(k.size())), 0);
    EXPECT_EQ(pdt->c.hkern, 1500);
    EXPECT_EQ(pdt->c.vkern, -300);
    int32_t h = 0, v = 0, toff = 0;
    ASSERT_EQ(llc_findkern(&pdt->c, &h, &v, &toff, nullptr), 0);
    EXPECT_EQ(toff, first_char + 2);
    // Drawing twice leaves the window as it was.
    vxwin_run_until_idle();
    const bool before = drawn();
    llc_draw(nullptr, nullptr, &pdt->c);
    llc_draw(nullptr, nullptr, &pdt->c);
    EXPECT_EQ(drawn(), before);
    ed_mode = 0;
}

}  // namespace
