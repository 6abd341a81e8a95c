// Painting: update regions and WM_PAINT, erasing, exposure, clipping of children and siblings,
// window DCs, scrolling window contents.
#include "win_fixture.h"

using namespace wintest;

namespace {

class Paint : public WinTest {};

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kTeal = RGB(0, 128, 128);

// Runs the loop until idle and returns the rcPaint of the window's last WM_PAINT, or -1 in each
// field if none came. BeginPaint and EndPaint validate the area; without them WM_PAINT would keep
// coming and the loop would not settle. The handler is removed before returning, so one set
// earlier by the caller is lost.
RECT last_paint_rect(HWND w) {
    // Static, so the handler can write to it without capturing it.
    static RECT r;
    r = {-1, -1, -1, -1};
    handler() = [w](HWND h, UINT m, WPARAM, LPARAM, LRESULT* res) {
        if (h != w || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        r = ps.rcPaint;
        EndPaint(h, &ps);
        *res = 0;
        return true;
    };
    vxwin_run_until_idle();
    handler() = nullptr;
    return r;
}

TEST_F(Paint, InvalidationsGatherIntoOnePaint) {
    const HWND w = frame(10, 10, 200, 100);
    vxwin_run_until_idle();
    log().clear();
    // Two areas that do not touch. Their common bounds, 10, 10 to 60, 40, are what both the update
    // rectangle and the paint must report.
    RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 40);
    const RECT painted = last_paint_rect(w);
    EXPECT_EQ(count(w, WM_PAINT), 1);
    EXPECT_EQ(count(w, WM_ERASEBKGND), 0) << "nobody asked for erasing";
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.right, 60);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));

    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, nullptr);
    log().clear();
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_PAINT), 0) << "validated before the loop came";

    // The log was cleared just before a run that painted nothing, so the counts below belong to
    // this call alone. No loop runs after UpdateWindow, so the paint must have come from inside
    // it.
    InvalidateRect(w, &a, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(count(w, WM_ERASEBKGND), 1);
    EXPECT_EQ(count(w, WM_PAINT), 1) << "UpdateWindow paints at once";
}

TEST_F(Paint, UncoveredAreasArePaintedAgain) {
    const HWND back = frame(10, 10, 200, 150);
    const HWND front = frame(150, 50, 100, 80);  // reaching past the back window's right edge
    vxwin_run_until_idle();
    // Taken before the move, because the area to be repainted is where the front window used to
    // be.
    const RECT fr = [&] {
        RECT r;
        GetWindowRect(front, &r);
        return r;
    }();
    // Move the front window off to the right: the back window shows again where it was.
    SetWindowPos(front, nullptr, 330, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT painted = last_paint_rect(back);
    // The paint rectangle is in the back window's client coordinates and has to be compared in the
    // same ones.
    POINT tl{fr.left, fr.top};
    ScreenToClient(back, &tl);
    EXPECT_EQ(painted.left, tl.x) << "the part the front window left";
    EXPECT_EQ(painted.top, tl.y);
    EXPECT_EQ(screen_pixel(fr.left + 20, fr.top + 40), kWhite) << "erased with the class brush";
    EXPECT_EQ(screen_pixel(fr.right - 1, fr.top + 40), kTeal) << "the desktop shows below";
    ShowWindow(front, SW_HIDE);
    vxwin_run_until_idle();
    // This point lay inside the moved front window, so hiding it must bring back the desktop.
    EXPECT_EQ(screen_pixel(400, 100), kTeal);
}

TEST_F(Paint, ChildrenAreClippedOnlyWithClipChildren) {
    for (bool clip : {false, true}) {
        const HWND p = frame(10, 10, 200, 100, WS_OVERLAPPEDWINDOW | (clip ? WS_CLIPCHILDREN : 0));
        const HWND c = child(p, 10, 10, 50, 50);
        vxwin_run_until_idle();
        const HDC dc = GetDC(p);
        const HBRUSH red = CreateSolidBrush(kRed);
        const RECT all{0, 0, 200, 100};
        FillRect(dc, &all, red);
        // The pixels are read without running the loop again, so the child gets no chance to
        // repaint itself and hide a missing clip.
        ReleaseDC(p, dc);
        DeleteObject(red);
        const POINT in_child = vxwin_client_point(c, 5, 5);
        EXPECT_EQ(screen_pixel(in_child.x, in_child.y), clip ? kWhite : kRed) << "clip " << clip;
        const POINT beside = vxwin_client_point(p, 100, 50);
        EXPECT_EQ(screen_pixel(beside.x, beside.y), kRed);
        DestroyWindow(p);
    }
}

TEST_F(Paint, SiblingsInFrontAreLeftAlone) {
    const HWND back = frame(10, 10, 150, 100);
    const HWND front = frame(60, 40, 150, 100);
    const HWND p = frame(250, 10, 200, 100);
    const HWND c1 = child(p, 0, 0, 60, 60, WS_CLIPSIBLINGS, 1);
    const HWND c2 = child(p, 30, 30, 60, 60, WS_CLIPSIBLINGS, 2);
    // Sets the order explicitly, so that c2 covers c1 where they overlap, from 30 to 60 on both
    // axes.
    SetWindowPos(c2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    vxwin_run_until_idle();
    const HBRUSH red = CreateSolidBrush(kRed);
    // Larger than any of the windows, so only the clipping of each DC limits the fill.
    const RECT all{0, 0, 500, 500};
    for (HWND h : {back, c1}) {
        const HDC dc = GetDC(h);
        FillRect(dc, &all, red);
        ReleaseDC(h, dc);
    }
    DeleteObject(red);
    const POINT over_front = vxwin_client_point(front, 5, 5), over_c2 = vxwin_client_point(c2, 5, 5);
    EXPECT_EQ(screen_pixel(over_front.x, over_front.y), kWhite);
    EXPECT_EQ(screen_pixel(over_c2.x, over_c2.y), kWhite);
    const POINT own = vxwin_client_point(c1, 5, 5);
    EXPECT_EQ(screen_pixel(own.x, own.y), kRed);
}

TEST_F(Paint, ScrollWindowMovesPixelsAndInvalidatesTheRest) {
    const HWND w = frame(20, 20, 100, 100);
    vxwin_run_until_idle();
    HDC dc = GetDC(w);
    const HBRUSH red = CreateSolidBrush(kRed);
    const RECT square{20, 30, 30, 40};
    FillRect(dc, &square, red);
    ReleaseDC(w, dc);
    DeleteObject(red);
    RECT upd;
    // Moving by 5 and -10 takes the square from (20, 30) to (25, 20). It uncovers 5 columns at the
    // left and 10 rows at the bottom, an L shape, so the result is a complex region whose bounds
    // are the whole client area.
    EXPECT_EQ(ScrollWindowEx(w, 5, -10, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE), SIMPLEREGION + 1)
        << "two strips: along the bottom and the left";
    const POINT moved = vxwin_client_point(w, 25, 20), old = vxwin_client_point(w, 21, 38);
    EXPECT_EQ(screen_pixel(moved.x, moved.y), kRed);
    EXPECT_EQ(screen_pixel(old.x, old.y), kWhite) << "the square's old place had white moved into it";
    EXPECT_EQ(upd.left, 0);
    EXPECT_EQ(upd.top, 0);
    EXPECT_EQ(upd.bottom, 100);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &upd));
}

// Every pixel lands where the scroll takes it, whichever way the rows and columns overlap.
TEST_F(Paint, ScrollWindowMovesEveryPixelInEachDirection) {
    const HWND w = frame(20, 20, 60, 40);
    vxwin_run_until_idle();
    RECT rc;
    GetClientRect(w, &rc);
    // Within 60 by 40 pixels, x * 4 and y * 5 both stay below 256, so each pixel has a colour of
    // its own and any misplaced one is noticed.
    const auto colour = [](int x, int y) { return RGB(x * 4, y * 5, (x * 7 + y * 3) & 0xFF); };
    const struct {
        int dx, dy;
    } cases[] = {{0, 7}, {0, -7}, {5, 0}, {-5, 0}, {-3, 4}, {6, -2}};
    for (const auto& c : cases) {
        HDC dc = GetDC(w);
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) SetPixel(dc, x, y, colour(x, y));
        ReleaseDC(w, dc);
        // With no flags the uncovered strips are not invalidated, and the pixels checked are those
        // the scroll itself moved.
        ScrollWindowEx(w, c.dx, c.dy, nullptr, nullptr, nullptr, nullptr, 0);
        int wrong = 0;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) {
                const int sx = x - c.dx, sy = y - c.dy;
                // The pixel that should have landed here lies outside the client area, so this one
                // belongs to an uncovered strip. With dx = 5 these are columns 0 to 4.
                if (sx < 0 || sy < 0 || sx >= rc.right || sy >= rc.bottom) continue;
                const POINT p = vxwin_client_point(w, x, y);
                wrong += screen_pixel(p.x, p.y) != colour(sx, sy);
            }
        EXPECT_EQ(wrong, 0) << c.dx << ", " << c.dy;
    }
}

TEST_F(Paint, SetRedrawFalseHoldsPaintingBack) {
    const HWND w = frame(10, 10, 50, 50);
    vxwin_run_until_idle();
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(w, nullptr, TRUE);
    log().clear();
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_PAINT), 0);
    // Nothing is invalidated again: the area marked while redrawing was off must have been kept
    // and now give one paint.
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_PAINT), 1);
}

TEST_F(Paint, OwnDcKeepsItsStateOtherDcsStartFresh) {
    register_class("OwnDc", CS_OWNDC, COLOR_WINDOW + 1);
    const HWND own = frame(10, 10, 50, 50, WS_OVERLAPPEDWINDOW, "OwnDc");
    const HWND plain = frame(100, 10, 50, 50);
    // The colour is set, the DC released and fetched again. The CS_OWNDC window still has red,
    // while the other gets the default black.
    for (HWND h : {own, plain}) {
        HDC dc = GetDC(h);
        SetTextColor(dc, kRed);
        ReleaseDC(h, dc);
        dc = GetDC(h);
        EXPECT_EQ(GetTextColor(dc), h == own ? kRed : RGB(0, 0, 0));
        EXPECT_EQ(WindowFromDC(dc), h);
        ReleaseDC(h, dc);
    }
    // The own DC follows its window when it moves.
    const HDC dc = GetDC(own);
    MoveWindow(own, 200, 150, 60, 60, TRUE);
    POINT org;
    GetDCOrgEx(dc, &org);
    const POINT client = vxwin_client_point(own, 0, 0);
    EXPECT_EQ(org.x, client.x);
    EXPECT_EQ(org.y, client.y);
    ReleaseDC(own, dc);
    // The class can only be unregistered once no window of it is left.
    DestroyWindow(own);
    UnregisterClassA("OwnDc", nullptr);
}

}  // namespace
