// Bubble help: the on/off counter, the delays with the test clock and input through the hooks,
// silence while a dialog owns the screen, placement on the screen, the bubble's picture.

#include "appwin.h"

#include <string>

#include "vxk/bubble.h"
#include "vxk/screen.h"

namespace {

using kwin::AppTest;

class BubbleTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        alpha = child("KwinPlain", "", 0, 320, 100, 60, 30, 201);
        beta = child("KwinPlain", "", 0, 400, 100, 60, 30, 202);
        panel = child("KwinPlain", "", 0, 320, 200, 150, 40, 203);
        gamma = child("KwinPlain", "", 0, 10, 5, 60, 30, 1, panel);
        tt_enable(-1);
        ASSERT_EQ(tt_enable(1), 0);
        // What earlier tests left: a key clears the pending text, a move over the frame the window.
        vxwin_input_key(VK_CONTROL, TRUE);
        vxwin_input_key(VK_CONTROL, FALSE);
        move_to(frame, 600, 300);
    }
    void TearDown() override
    {
        tt_enable(-1);
        AppTest::TearDown();
    }
    void move_to(HWND h, int x, int y)
    {
        const POINT p = vxwin_client_point(h, x, y);
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_run_until_idle();
    }
    static HWND bubble() { return FindWindowA("VEL_BOBBLE", nullptr); }
    // Lets the clock run on and answers whether the bubble is up by then.
    static bool shown_after(DWORD ms)
    {
        vxwin_run_for(ms);
        return bubble() != nullptr;
    }

    HWND alpha = nullptr, beta = nullptr, panel = nullptr, gamma = nullptr;
};

TEST_F(BubbleTest, OnOffCounter)
{
    EXPECT_EQ(tt_enable(-1), -1);
    EXPECT_FALSE(tt_is_enabled());
    EXPECT_FALSE(is_bhlp_enabled());
    const struct {
        int arg, counter;
        bool on;
    } steps[] = {{1, 0, true}, {1, 1, true}, {0, 0, true}, {0, -1, false}, {7, 7, false},
                 {0, -2, false}, {1, -1, false}, {1, 0, true}, {-1, -1, false}};
    for (const auto& s : steps) {
        EXPECT_EQ(tt_enable(s.arg), s.counter) << s.arg;
        EXPECT_EQ(bool(tt_is_enabled()), s.on) << s.arg;
        EXPECT_EQ(bool(is_bhlp_enabled()), s.on) << s.arg;
    }
}

TEST_F(BubbleTest, ChildOfTheFrameWaitsLongThenAChangedTextShort)
{
    HT_show("Alpha help|Alpha");
    move_to(alpha, 30, 15);
    EXPECT_FALSE(shown_after(2499));
    EXPECT_TRUE(shown_after(1));
    RECT r;
    GetWindowRect(bubble(), &r);
    EXPECT_EQ(r.bottom - r.top, 17);
    const POINT pt = vxwin_client_point(alpha, 30, 15);
    EXPECT_EQ(r.top, pt.y + 21);
    EXPECT_EQ(r.left, pt.x - (r.right - r.left) / 2);
    EXPECT_EQ(GetActiveWindow(), frame) << "the bubble takes no activation";

    // The same text does nothing; a changed one over the same window takes the bubble away at
    // once and brings it back after 500 ms.
    move_to(alpha, 31, 15);
    EXPECT_TRUE(shown_after(3000));
    HT_show("Alpha help|Alpha, longer");
    move_to(alpha, 32, 15);
    EXPECT_EQ(bubble(), nullptr);
    EXPECT_FALSE(shown_after(499));
    EXPECT_TRUE(shown_after(1));

    // An empty bubble text takes it away.
    HT_show("Status only");
    move_to(alpha, 33, 15);
    EXPECT_FALSE(shown_after(3000));
}

TEST_F(BubbleTest, NestedChildFirstRecordsItsParent)
{
    HT_show("Gamma help|Gamma");
    move_to(gamma, 10, 10);
    EXPECT_FALSE(shown_after(3000)) << "the first move over a new parent starts nothing";
    move_to(gamma, 11, 10);
    EXPECT_FALSE(shown_after(499));
    EXPECT_TRUE(shown_after(1));
}

TEST_F(BubbleTest, ClickAndKeyTakeTheBubbleAway)
{
    HT_show("Alpha help|Alpha");
    move_to(alpha, 30, 15);
    ASSERT_TRUE(shown_after(2500));
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(bubble(), nullptr);
    move_to(alpha, 31, 15);
    EXPECT_FALSE(shown_after(3000)) << "the same text again only after another";
    HT_show("Beta help|Beta");
    move_to(beta, 30, 15);
    EXPECT_TRUE(shown_after(2500));

    vxwin_input_key('A', TRUE);
    vxwin_run_until_idle();
    EXPECT_EQ(bubble(), nullptr);
    vxwin_input_key('A', FALSE);
    vxwin_run_until_idle();

    // A click straight onto a control: its text arrives with the click, and the moves that follow
    // it (the button's own, a dialog it opens) bring no bubble for it.
    HT_show("");
    move_to(frame, 600, 300);
    HT_show("Alpha help|Alpha");
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    move_to(frame, 601, 300);
    EXPECT_FALSE(shown_after(3000)) << "the text of the click is not shown after it";
}

TEST_F(BubbleTest, SilentWhileADialogOwnsTheScreen)
{
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tmpl{{WS_POPUP | WS_VISIBLE, 0, 0, 200, 10, 60, 30}, 0, 0, 0};
    HWND dlg = CreateDialogIndirectParamA(nullptr, &tmpl.t, frame, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    HWND before = usi_sthwnd(dlg);
    HT_show("Alpha help|Alpha");
    move_to(alpha, 30, 15);
    move_to(alpha, 31, 15);
    EXPECT_FALSE(shown_after(3000));

    // A bubble on its way when the dialog comes does not come either.
    usi_sthwnd(before);
    HT_show("Beta help|Beta");
    move_to(beta, 30, 15);
    usi_sthwnd(dlg);
    EXPECT_FALSE(shown_after(3000));
    usi_sthwnd(before);

    // Over the dialog itself the bubble goes.
    HT_show("Beta help|Beta again");
    move_to(beta, 31, 15);
    ASSERT_TRUE(shown_after(500));
    move_to(dlg, 5, 5);
    EXPECT_EQ(bubble(), nullptr);
}

TEST_F(BubbleTest, KeptOnTheScreen)
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A text wider than the screen ends at the right edge limit, even left of 5.
    HT_show(("Wide|" + std::string(240, 'W')).c_str());
    SetWindowPos(frame, nullptr, 0, sh - 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    move_to(alpha, 2, 25);
    ASSERT_TRUE(shown_after(2500));
    RECT r;
    GetWindowRect(bubble(), &r);
    EXPECT_GT(r.right - r.left, sw);
    EXPECT_EQ(r.right, sw - 5);
    // Near the bottom the bubble stands at a fixed height.
    const POINT pt = vxwin_client_point(alpha, 2, 25);
    ASSERT_GT(pt.y + 38, sh - 49);
    EXPECT_EQ(r.top, sh - 87 + 21);

    // Near the left edge it starts at 5.
    SetWindowPos(frame, nullptr, -300, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HT_show("Left|A bubble text of some length");
    move_to(alpha, 2, 15);
    ASSERT_TRUE(shown_after(2500));
    GetWindowRect(bubble(), &r);
    EXPECT_EQ(r.left, 5);
}

TEST_F(BubbleTest, Picture)
{
    HT_show("Shows the full page|Full Page View");
    move_to(alpha, 30, 15);
    ASSERT_TRUE(shown_after(2500));
    RECT r;
    GetWindowRect(bubble(), &r);
    kwin::expect_picture(bubble(), "bubble", {{3, 1, r.right - r.left - 3, 16}});
}

}  // namespace
