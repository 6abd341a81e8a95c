// The module execution window: size snapping, hit testing, buttons pressed with the mouse, the
// button messages and mdx_alloc/mdx_rel, its picture.

#include "appwin.h"

#include "vxk/types.h"

namespace {

using kwin::AppTest;
using kwin::commands;

// A button bitmap of 18 x 18 pixels: a coloured disc on white.
HBITMAP button_bitmap(COLORREF colour)
{
    // The bitmap is made from the screen's context, not the memory one: a new memory context holds
    // a monochrome bitmap, and so would anything made compatible with it.
    HDC screen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(screen, 18, 18);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, hbm);
    RECT r{0, 0, 18, 18};
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH b = CreateSolidBrush(colour);
    HGDIOBJ oldb = SelectObject(mem, b);
    Ellipse(mem, 2, 2, 16, 16);
    // A brush has to be out of the context before it is deleted, and the bitmap before it is
    // handed on, since a bitmap can be selected into one context at a time.
    SelectObject(mem, oldb);
    DeleteObject(b);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return hbm;
}

// GetObjectA returns 0 for a handle that has been deleted. Ask before more bitmaps are made,
// because GDI can give the same handle value to a new object.
bool alive(HBITMAP hbm)
{
    BITMAP bm;
    return GetObjectA(hbm, sizeof bm, &bm) != 0;
}

class ModexecTest : public AppTest {
protected:
    int strip() const { return GetSystemMetrics(SM_CYCAPTION) / 2; }
    // Takes the outer size. The border costs one pixel on every side, so 22 leaves a client side
    // of 20, one button.
    void size(int w, int h) { SetWindowPos(modexec, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER); }
    SIZE client() const
    {
        RECT r;
        GetClientRect(modexec, &r);
        return {r.right, r.bottom};
    }
    // WM_NCHITTEST carries screen coordinates, hence the conversion; x = -1 therefore names the
    // border just left of the client area.
    LRESULT hit(int x, int y) const
    {
        const POINT p = vxwin_client_point(modexec, x, y);
        return SendMessageA(modexec, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
    // Five buttons in a row with the strip on the left, three of them used.
    void row_of_three()
    {
        // Ids 11 to 13 differ from the indexes 0 to 2 on purpose, so that a test can tell which of
        // the two a message reports.
        size(100 + strip() + 2, 22);
        for (uint32_t id : {11u, 12u, 13u})
            SendMessageA(modexec, ME_ADD, reinterpret_cast<WPARAM>(button_bitmap(RGB(0, 0, 255))), id);
        vxwin_run_until_idle();
    }
    // The centre of button i in the row, in screen coordinates.
    POINT button(int i) const { return vxwin_client_point(modexec, strip() + 20 * i + 10, 10); }
    // Input is queued, so the window has to run until idle before its capture, commands or pixels
    // are looked at.
    void move(POINT p)
    {
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_run_until_idle();
    }
    void press(bool down)
    {
        vxwin_input_mouse_button(VK_LBUTTON, down);
        vxwin_run_until_idle();
    }
    COLORREF pixel(int x, int y) const
    {
        HDC hdc = GetDC(modexec);
        const COLORREF c = GetPixel(hdc, x, y);
        ReleaseDC(modexec, hdc);
        return c;
    }
};

TEST_F(ModexecTest, SizeSnapsToWholeButtonsAndPutsTheStripAlongTheLongerSide)
{
    // The order of the steps matters, as the strip still lies where the step before put it. With a
    // strip of 9, the fifth step's height is 71 - 2 - 9 = 60, because the fourth left the strip on
    // top; 4 columns against 3 rows then move it to the left.
    const int h = strip();
    // Each size is proposed after the one before (outer sizes; the border is one pixel).
    const struct {
        int cx, cy;
        int w, h;  // client size after snapping
        bool left;
    } steps[] = {
        {100 + h + 2, 22, 100 + h, 20, true},  // 5 x 1
        {22, 100 + h + 2, 20, 100 + h, false},  // 1 x 5
        {42, 40 + h + 2, 40, 40 + h, false},    // 2 x 2 keeps the strip on top
        {5, 5, 20, 20 + h, false},              // never below one button
        {91, 71, 80 + h, 60, true},             // (89 + 10) / 20 = 4 columns, (60 + 10) / 20 = 3 rows
        {71, 91, 60, 80 + h, false},
    };
    for (const auto& s : steps) {
        size(s.cx, s.cy);
        const SIZE c = client();
        EXPECT_EQ(c.cx, s.w) << s.cx << " x " << s.cy;
        EXPECT_EQ(c.cy, s.h) << s.cx << " x " << s.cy;
        // A strip on the left covers x = 2 at this height. With the strip on top and one button
        // below it, the point is at h + 20 - 15 = h + 5, already under the strip.
        EXPECT_EQ(hit(2, c.cy - 15), s.left ? HTCAPTION : HTCLIENT) << s.cx << " x " << s.cy;
    }
    MINMAXINFO mmi{};
    SendMessageA(modexec, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The last step left the strip on top, so the smallest size is one button plus the border
    // across, and the strip as well down.
    EXPECT_EQ(mmi.ptMinTrackSize.x, 22);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 20 + h + 2);
}

TEST_F(ModexecTest, HitTest)
{
    size(22, 100 + strip() + 2);  // strip on top
    const SIZE c = client();
    EXPECT_EQ(hit(5, strip() - 1), HTCAPTION);
    EXPECT_EQ(hit(5, strip()), HTCLIENT);
    // The sizing corner is 13 pixels square. One column further left, even the bottom row is plain
    // client area.
    EXPECT_EQ(hit(c.cx - 13, c.cy - 13), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(c.cx - 14, c.cy - 1), HTCLIENT);
    EXPECT_EQ(hit(-1, 30), HTNOWHERE) << "the border";
}

TEST_F(ModexecTest, ReleasedOverThePressedButtonSendsTheCommand)
{
    row_of_three();
    const int x1 = strip() + 20;  // button 1's cell

    move(button(1));
    press(true);
    // The capture keeps mouse messages coming to the window after the pointer leaves it, which the
    // drags below depend on.
    EXPECT_EQ(GetCapture(), modexec);
    EXPECT_EQ(pixel(x1, 5), RGB(128, 128, 128)) << "drawn pressed";
    move(button(2));
    EXPECT_EQ(pixel(x1, 5), RGB(255, 255, 255)) << "drawn released while the pointer is off it";
    press(false);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // A second press at once would be a double click, which presses nothing.
    vxwin_run_for(1000);
    move(button(1));
    press(true);
    // This point is outside the window. Coming back to the button before the release presses it
    // again, so the command is still sent.
    move(vxwin_client_point(modexec, 300, 300));
    move(button(1));
    EXPECT_EQ(pixel(x1, 5), RGB(128, 128, 128));
    press(false);
    ASSERT_EQ(commands().size(), 1u);
    // The high word is the button's index, 1, and not its id, which is 12.
    EXPECT_EQ(commands()[0].wp, MAKEWPARAM(APP_MODEXEC, 1));
    EXPECT_EQ(commands()[0].lp, reinterpret_cast<LPARAM>(modexec));
    EXPECT_EQ(pixel(x1, 5), RGB(255, 255, 255));

    // The empty cells after the last button press nothing.
    for (POINT p : {button(3), button(4)}) {
        vxwin_run_for(1000);
        move(p);
        press(true);
        EXPECT_EQ(GetCapture(), nullptr);
        press(false);
    }
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(ModexecTest, ButtonMessages)
{
    HBITMAP b[3];
    for (uint32_t i = 0; i < 3; ++i) {
        b[i] = button_bitmap(RGB(255, 0, 0));
        // ME_ADD answers with the index of the new button, counted from 0.
        EXPECT_EQ(SendMessageA(modexec, ME_ADD, reinterpret_cast<WPARAM>(b[i]), 21 + i), LRESULT(i));
    }
    // ME_REMOVE finds the button by its id in lParam and answers 1, or 0 if there is none. Those
    // behind it move up, so id 23 goes from index 2 to 1.
    EXPECT_EQ(SendMessageA(modexec, ME_REMOVE, 0, 22), 1);
    EXPECT_FALSE(alive(b[1])) << "the window owns the bitmaps";
    EXPECT_EQ(SendMessageA(modexec, ME_GETID, 0, 0), 21);
    EXPECT_EQ(SendMessageA(modexec, ME_GETID, 1, 0), 23);
    EXPECT_EQ(SendMessageA(modexec, ME_GETID, 2, 0), -1);
    EXPECT_EQ(SendMessageA(modexec, ME_REMOVE, 0, 22), 0);
    SendMessageA(modexec, ME_CLEAR, 0, 0);
    EXPECT_EQ(SendMessageA(modexec, ME_GETID, 0, 0), -1);
    EXPECT_FALSE(alive(b[0]));
    EXPECT_FALSE(alive(b[2]));

    HBITMAP kept = button_bitmap(RGB(0, 255, 0));
    SendMessageA(modexec, ME_ADD, reinterpret_cast<WPARAM>(kept), 1);
    DestroyWindow(modexec);
    EXPECT_FALSE(alive(kept)) << "destroyed with the window";
}

TEST_F(ModexecTest, ModulesAddAndRemoveButtons)
{
    EXPECT_EQ(mdx_alloc(int32_t(vx_fourcc("XCLS")), button_bitmap(RGB(0, 0, 0))), 0);
    EXPECT_EQ(SendMessageA(modexec, ME_GETID, 0, 0), LRESULT(vx_fourcc("XCLS")));
    EXPECT_EQ(mdx_rel(int32_t(vx_fourcc("XCLS"))), 1);
    EXPECT_EQ(mdx_rel(int32_t(vx_fourcc("XCLS"))), -21);
    EXPECT_EQ(mdx_rel(99), -21);

    // Without a window both calls answer -4 instead of the -21 for an unknown id. The bitmap
    // passed in is gone even then, so a caller must not use or delete it after mdx_alloc.
    DestroyWindow(modexec);
    HBITMAP orphan = button_bitmap(RGB(0, 0, 0));
    EXPECT_EQ(mdx_alloc(5, orphan), -4);
    EXPECT_FALSE(alive(orphan)) << "taken even when there is no window to hold it";
    EXPECT_EQ(mdx_rel(5), -4);
}

TEST_F(ModexecTest, Picture)
{
    size(100 + strip() + 2, 22);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    for (uint32_t i = 0; i < 4; ++i)
        mdx_alloc(int32_t(i + 1), button_bitmap(colours[i]));
    vxwin_run_until_idle();
    // Holding button 2 down puts released buttons, a pressed one and an empty fifth cell into one
    // picture.
    move(button(2));
    press(true);
    kwin::expect_picture(modexec, "execution_window", {});
    press(false);
}

}  // namespace
