// Window calls over the MDI client: document windows made hidden with their style, shown without
// moving a visible one, titles and info lines, sliders on the bar's range, the window under a
// point, and the frame a window kind adds.

#include "desk.h"

#include <string>

namespace {

// Gives each test a started kernel and a fresh frame window whose MDI client, desk::client, is the
// parent of the windows made. Tests create a hidden window with make(), drive it through the wind_
// calls, then read the outcome back with plain Win32 calls, so the two sides check each other.
// Most tests leave their window to the closing of the frame in TearDown.
class Wind : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk::start_kernel();
        frame = desk::open_frame();
    }
    void TearDown() override { desk::close_frame(); }

    // EXPECT rather than ASSERT, since a fatal assertion needs a void function; after a failure
    // the test goes on with a null handle.
    HWND make()
    {
        HWND wh = wind_create(WIM_DOCKIND, 10, 20, 300, 200);
        EXPECT_NE(wh, nullptr);
        return wh;
    }

    // Kept so that a test that clears the application window can set it again.
    HWND frame = nullptr;
};

std::string info_line(HWND wh)
{
    const ATOM a = ATOM(reinterpret_cast<uintptr_t>(GetPropA(wh, "NF")));
    char text[64] = {};
    if (a)
        GlobalGetAtomName(a, text, sizeof text);
    return a ? std::string(text) : "<none>";
}

TEST_F(Wind, ChildrenOfTheClientMadeHidden)
{
    HWND wh = make();
    EXPECT_EQ(GetParent(wh), desk::client);
    EXPECT_FALSE(IsWindowVisible(wh));
    // Filled beforehand, so an empty result shows that the title was really read.
    char text[16] = "x";
    GetWindowTextA(wh, text, sizeof text);
    EXPECT_STREQ(text, "");
    const DWORD style = DWORD(GetWindowLongA(wh, GWL_STYLE));
    // Only the bits in the mask must be set; further style bits are ignored.
    EXPECT_EQ(style & (WIM_DOCKIND | 0x04300000), WIM_DOCKIND | 0x04300000);

    // The active child, and no answer without an application window.
    SendMessageA(desk::client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wh), 0);
    HWND active = nullptr;
    EXPECT_EQ(wind_get(nullptr, 10, &active), 1);
    EXPECT_EQ(active, wh);
    // Without an application window wind_get answers 0 and wind_create makes nothing, so the frame
    // is set again before the window is deleted.
    EXPECT_EQ(wind_setapp(nullptr), 1);
    EXPECT_EQ(wind_get(nullptr, 10, &active), 0);
    EXPECT_EQ(wind_create(WIM_DOCKIND, 0, 0, 10, 10), nullptr);
    wind_setapp(frame);

    EXPECT_EQ(wind_delete(wh), 0);
    EXPECT_FALSE(IsWindow(wh));
}

TEST_F(Wind, OpeningAVisibleWindowDoesNotMoveIt)
{
    HWND wh = make();
    EXPECT_EQ(wind_open(wh, 30, 40, 320, 240), 1);
    EXPECT_TRUE(IsWindowVisible(wh));
    RECT r;
    GetWindowRect(wh, &r);
    // GetWindowRect answers in screen coordinates while wind_open takes those of the client; two
    // points convert both corners.
    MapWindowPoints(nullptr, desk::client, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 320);

    EXPECT_EQ(wind_open(wh, 0, 0, 100, 100), 1);
    RECT again;
    GetWindowRect(wh, &again);
    MapWindowPoints(nullptr, desk::client, reinterpret_cast<POINT*>(&again), 2);
    EXPECT_TRUE(EqualRect(&r, &again));

    EXPECT_EQ(wind_close(wh), 1);
    EXPECT_FALSE(IsWindowVisible(wh));
    wind_delete(wh);
    EXPECT_EQ(wind_open(wh, 0, 0, 10, 10), 0);  // gone: its placement cannot be read
}

TEST_F(Wind, TitleAndInfoLine)
{
    HWND wh = make();
    char title[] = "Letter, Page 1";
    wind_set(wh, 2, reinterpret_cast<intptr_t>(title));
    char text[32] = {};
    GetWindowTextA(wh, text, sizeof text);
    EXPECT_STREQ(text, title);

    EXPECT_EQ(info_line(wh), "<none>");
    char info[] = "3 frames";
    wind_set(wh, 3, reinterpret_cast<intptr_t>(info));
    EXPECT_EQ(info_line(wh), "3 frames");
    char empty[] = "";
    wind_set(wh, 3, reinterpret_cast<intptr_t>(empty));
    EXPECT_EQ(info_line(wh), "<none>");
    EXPECT_EQ(GlobalFindAtom("3 frames"), 0) << "the old atom is deleted";

    // Global atoms outlive the window that used them, so deleting a window with its info line
    // still set has to release the atom too.
    wind_set(wh, 3, reinterpret_cast<intptr_t>(info));
    wind_delete(wh);
    EXPECT_EQ(GlobalFindAtom("3 frames"), 0);
}

TEST_F(Wind, SlidersOnTheBarsRange)
{
    HWND wh = make();
    // The results fit lo + (pos - 1) * (hi - lo) / 999, cut to a whole number: 500 on 0..100 gives
    // 49900 / 999 = 49. Position 0 on 10..1009 would give 9 and is held at 10.
    const struct {
        int lo, hi, pos, want;
    } cases[] = {
        {0, 100, 1, 0},     {0, 100, 1000, 100},  {0, 100, 500, 49},  {10, 1009, 1, 10},
        {10, 1009, 1000, 1009}, {10, 1009, 0, 10},  // a position 0 stays on the bar
    };
    for (const auto& c : cases) {
        for (int bar : {SB_HORZ, SB_VERT}) {
            SetScrollRange(wh, bar, c.lo, c.hi, FALSE);
            wind_set(wh, bar == SB_HORZ ? 8 : 9, c.pos);
            EXPECT_EQ(GetScrollPos(wh, bar), c.want) << c.lo << ".." << c.hi << " at " << c.pos;
        }
    }
}

TEST_F(Wind, WindowUnderAPoint)
{
    HWND wh = make();
    wind_open(wh, 10, 20, 300, 200);
    // A visible child of the client that wind_create did not make: wind_find must not report it.
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 600, 400, 100, 100, desk::client, nullptr,
                                 nullptr, nullptr);
    const POINT in_doc = vxwin_client_point(wh, 50, 50);
    const POINT in_other = vxwin_client_point(other, 50, 50);
    // Clear of both windows: the document ends at x = 310 and the other one starts at y = 400.
    const POINT on_desk = vxwin_client_point(desk::client, 500, 10);
    EXPECT_EQ(wind_find(in_doc.x, in_doc.y), wh);
    EXPECT_EQ(wind_find(in_other.x, in_other.y), nullptr);
    EXPECT_EQ(wind_find(on_desk.x, on_desk.y), nullptr);
}

TEST_F(Wind, FrameOfAKindBothWays)
{
    for (uint32_t kind : {uint32_t(0), WIM_DOCKIND, uint32_t(WS_CHILD | WS_BORDER)}) {
        // The client area 400 x 300 at 20, 30 as corners; AdjustWindowRect grows it to the
        // expected outer frame.
        RECT want{20, 30, 420, 330};
        AdjustWindowRect(&want, kind, FALSE);
        int32_t x, y;
        uint32_t w, h;
        ASSERT_EQ(wind_calc(0, kind, 20, 30, 400, 300, &x, &y, &w, &h), 1);
        EXPECT_EQ(x, want.left) << kind;
        EXPECT_EQ(y, want.top) << kind;
        EXPECT_EQ(w, uint32_t(want.right - want.left)) << kind;
        EXPECT_EQ(h, uint32_t(want.bottom - want.top)) << kind;
        int32_t x2, y2;
        uint32_t w2, h2;
        // With 1 as first argument the outer rectangle goes back in, and the client area must
        // return exactly.
        ASSERT_EQ(wind_calc(1, kind, x, y, w, h, &x2, &y2, &w2, &h2), 1);
        EXPECT_EQ(x2, 20);
        EXPECT_EQ(y2, 30);
        EXPECT_EQ(w2, 400u);
        EXPECT_EQ(h2, 300u);
    }
    EXPECT_EQ(wind_update(0), 1);
}

}  // namespace
