// The kernel's controls: the bitmap button's looks, presses and notices, the colour field, and
// the text label's clicks, double clicks and focus rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmaps.h"
#include "vxk/kcontrols.h"
#include "vxk/status.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

// One WM_COMMAND as the parent received it: the control's id from the low word of wParam, the
// notice code from the high word, the control's window from lParam.
struct Command {
    WORD id;
    WORD code;
    HWND from;
};
std::vector<Command> commands;

// Records the notices and still passes them on to the default handling. The font it answers with
// is the one the focus rectangle test measures its text with, so the two must stay the same.
LRESULT CALLBACK parent_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        commands.push_back({LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
    if (m == WM_GETFONT)
        return reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    return DefWindowProcA(h, m, wp, lp);
}

HINSTANCE self() { return GetModuleHandleA(nullptr); }

// Reads what is on the window now, in client coordinates. Changes show after the paint messages
// have run, which is why the tests run until idle first.
COLORREF pixel(HWND h, int x, int y)
{
    HDC dc = GetDC(h);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
}

// The four looks of a button bitmap in their order, as the tests use them: normal, pressed,
// checked, disabled.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        // Window classes last for the whole process and a second registration under the same name
        // fails, so the static initialiser does this once, for the first test.
        static const bool registered = [] {
            EXPECT_NE(RegisterButton(self()), 0);
            EXPECT_NE(RegisterVxColor(self()), 0);
            EXPECT_NE(RegisterVXText(self()), 0);
            WNDCLASSA wc{};
            wc.lpfnWndProc = parent_proc;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            // A class background may be a system colour number plus one in place of a brush; the
            // one keeps colour 0 apart from no brush.
            wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1));
            wc.lpszClassName = "KctlParent";
            RegisterClassA(&wc);
            return true;
        }();
        (void)registered;
        commands.clear();
        // The parent must be visible, since the tests read pixels from its children and send them
        // pointer input.
        parent = CreateWindowExA(0, "KctlParent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                                 nullptr, nullptr, self(), nullptr);
        vxwin_run_until_idle();
    }
    void TearDown() override { vxwin_reset(); }

    // For a child window the menu argument carries the control id. The last parameter reaches the
    // control with its creation message; the button tests hand over their bitmap that way.
    HWND make(const char* cls, const char* name, DWORD style, int x, int y, int w, int h, int id, void* param = nullptr)
    {
        HWND c = CreateWindowExA(0, cls, name, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), self(), param);
        vxwin_run_until_idle();
        return c;
    }
    // Takes client coordinates of h, which may lie outside it: x 30 on a button ten pixels wide
    // moves the pointer off it.
    static void at(HWND h, int x, int y)
    {
        const POINT p = vxwin_client_point(h, x, y);
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_run_until_idle();
    }
    // The press or release happens wherever the pointer was left, so at() has to come first.
    static void button(bool down)
    {
        vxwin_input_mouse_button(VK_LBUTTON, down);
        vxwin_run_until_idle();
    }
    // The notice codes of one control in the order they came, so a test also sees notices that
    // should not have been sent.
    std::vector<WORD> codes(int id) const
    {
        std::vector<WORD> v;
        for (const Command& c : commands)
            if (c.id == id)
                v.push_back(c.code);
        return v;
    }

    HWND parent = nullptr;
};

// A bitmap of four w x h looks in the given colours.
HBITMAP four_looks(int w, int h, const COLORREF (&c)[4]) { return tbm::blocks(w, h, {c[0], c[1], c[2], c[3]}); }

// GetObject returns 0 for a deleted bitmap. Ask before creating another one, which might be given
// the same handle value.
bool alive(HBITMAP hbm)
{
    BITMAP bm;
    return GetObjectA(hbm, sizeof bm, &bm) != 0;
}

TEST_F(Controls, ButtonBitmapFromItsName)
{
    // "123" is bitmap resource 123 (red, green, blue, yellow); "ARROW" the one named so (cyan ...).
    HWND byid = make("VXBTN2", "123", 0, 10, 10, 8, 8, 1);
    HWND byname = make("VXBTN2", "ARROW", 0, 30, 10, 8, 8, 2);
    HWND disabled = make("VXBTN2", "123", WS_DISABLED, 50, 10, 8, 8, 3);
    EXPECT_EQ(pixel(byid, 4, 4), kRed);
    EXPECT_EQ(pixel(byname, 4, 4), RGB(0, 255, 255));
    EXPECT_EQ(pixel(disabled, 4, 4), kYellow);  // the fourth look at once
    // No test code invalidates the window, so the button itself has to repaint when it is enabled
    // or disabled.
    EnableWindow(disabled, TRUE);
    vxwin_run_until_idle();
    EXPECT_EQ(pixel(disabled, 4, 4), kRed);
    EnableWindow(disabled, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(pixel(disabled, 4, 4), kYellow);
}

TEST_F(Controls, ButtonPressedReleasedAndChecked)
{
    HBITMAP hbm = four_looks(10, 10, {kRed, kGreen, kBlue, kYellow});
    HWND b = make("VXBTN2", "", 0, 10, 10, 10, 10, 5, hbm);
    EXPECT_EQ(pixel(b, 5, 5), kRed);

    // Pressed while the pointer is on it; released outside: no command.
    at(b, 5, 5);
    button(true);
    EXPECT_EQ(pixel(b, 5, 5), kGreen);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), BST_PUSHED);
    // Off the button with the mouse button still held: the look returns to normal, so the control
    // goes on following the pointer outside its own area.
    at(b, 30, 5);
    EXPECT_EQ(pixel(b, 5, 5), kRed);
    button(false);
    EXPECT_TRUE(codes(5).empty());

    // Pressed and released on it: code 0, posted.
    at(b, 5, 5);
    button(true);
    at(b, 6, 6);
    button(false);
    // One entry in all: the small move between press and release neither cancels the click nor
    // adds a notice.
    EXPECT_EQ(codes(5), std::vector<WORD>{BTN2_CLICKED});
    EXPECT_EQ(commands.back().from, b);

    SendMessageA(b, BM_SETCHECK, 1, 0);
    vxwin_run_until_idle();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(pixel(b, 5, 5), kBlue);
    // The check from above is still set, so both states hold now and the pressed look has to win.
    SendMessageA(b, BM_SETSTATE, 1, 0);
    vxwin_run_until_idle();
    EXPECT_EQ(pixel(b, 5, 5), kGreen);  // pressed before checked

    // A new bitmap: the old one is deleted with it, and the last one with the control.
    HBITMAP next = four_looks(10, 10, {kYellow, kBlue, kGreen, kRed});
    // Without BTN2_SHAREDBMP the button owns its bitmap, also one set later, so the caller must
    // not delete or go on using either.
    SendMessageA(b, BTN2_SETBITMAP, reinterpret_cast<WPARAM>(next), 0);
    EXPECT_FALSE(alive(hbm));
    DestroyWindow(b);
    EXPECT_FALSE(alive(next));
}

TEST_F(Controls, ButtonStyles)
{
    // Shared bitmap, inert, and the notice of the pointer moving over it.
    HBITMAP hbm = four_looks(10, 10, {kRed, kGreen, kBlue, kYellow});
    HWND b = make("VXBTN2", "", BTN2_SHAREDBMP | BTN2_INERT | BTN2_HOVER, 10, 10, 10, 10, 6, hbm);
    at(b, 5, 5);
    EXPECT_EQ(codes(6), std::vector<WORD>{BTN2_MOUSEOVER});
    button(true);
    EXPECT_EQ(pixel(b, 5, 5), kRed);
    button(false);
    // Still the single notice from the move: an inert button neither changes its look nor reports
    // a click.
    EXPECT_EQ(codes(6), std::vector<WORD>{BTN2_MOUSEOVER});
    DestroyWindow(b);
    EXPECT_TRUE(alive(hbm));
    // With BTN2_SHAREDBMP the bitmap outlives the control, and its creator has to delete it.
    DeleteObject(hbm);
}

TEST_F(Controls, HelpTextsOfButtonAndLabel)
{
    char bubble[HT_TEXTLEN];
    HT_show("");
    HWND b = make("VXBTN2", "123", 0, 10, 10, 8, 8, 1);
    HWND t = make("VXTEXT", "Label", 0, 10, 40, 80, 16, 2);
    at(b, 4, 4);
    EXPECT_STREQ(BHT_getstring(bubble), "");  // no help id yet
    SendMessageA(b, VXC_SETHELP, 7, 0);
    // Setting the id shows nothing by itself; the pointer moves to a new point so that the button
    // gets another move message.
    at(b, 5, 5);
    EXPECT_STREQ(BHT_getstring(bubble), "To Front");
    // Emptied between the controls, since both use the same text and one left by the button would
    // pass for the label's.
    HT_show("");
    SendMessageA(t, VXC_SETHELP, 7, 0);
    at(t, 5, 5);
    EXPECT_STREQ(BHT_getstring(bubble), "To Front");
    HT_show("");
    SendMessageA(t, VXC_SETHELP, 8, 0);  // no such string
    at(t, 6, 6);
    EXPECT_STREQ(BHT_getstring(bubble), "");
}

TEST_F(Controls, ColourField)
{
    HWND c = make("VXCOLOR", "", 0, 10, 10, 20, 20, 1);
    // Light grey is the colour of a field that has not been set.
    EXPECT_EQ(pixel(c, 10, 10), RGB(192, 192, 192));
    SendMessageA(c, VXCOLOR_SET, 0, RGB(10, 200, 30));
    vxwin_run_until_idle();
    // Opposite corners of the 20 x 20 field, so the colour must reach the edges with no border
    // left.
    EXPECT_EQ(pixel(c, 0, 0), RGB(10, 200, 30));
    EXPECT_EQ(pixel(c, 19, 19), RGB(10, 200, 30));
}

TEST_F(Controls, LabelClicksAndDoubleClicks)
{
    HWND t = make("VXTEXT", "Documents", 0, 10, 10, 100, 16, 9);
    // The point (95, 2) is near the top right corner, clear of the text at the left, so it shows
    // the background: the face colour at rest, the highlight while pressed.
    const COLORREF face = pixel(t, 95, 2);
    at(t, 50, 8);
    button(true);
    EXPECT_EQ(pixel(t, 95, 2), GetSysColor(COLOR_HIGHLIGHT));
    // Out and back in: the highlight follows the pointer.
    at(t, 50, 40);
    EXPECT_EQ(pixel(t, 95, 2), face);
    at(t, 50, 8);
    EXPECT_EQ(pixel(t, 95, 2), GetSysColor(COLOR_HIGHLIGHT));
    button(false);
    EXPECT_EQ(codes(9), std::vector<WORD>{VXT_CLICKED});
    EXPECT_EQ(pixel(t, 95, 2), face);

    // The second click of a double click sends code 1 and presses nothing.
    button(true);
    EXPECT_EQ(pixel(t, 95, 2), face);
    // The release that ends a double click adds no second click notice, so the list holds one of
    // each.
    button(false);
    EXPECT_EQ(codes(9), (std::vector<WORD>{VXT_CLICKED, VXT_DBLCLK}));

    // Released outside: nothing.
    vxwin_run_for(1000);
    // A second has passed, longer than the usual double click time of 500 ms, so this press starts
    // a new click.
    button(true);
    at(t, 50, 40);
    button(false);
    EXPECT_EQ(codes(9).size(), 2u);
}

TEST_F(Controls, LabelPointerNotice)
{
    // The notice of the pointer depends on VXT_HOVER; the label in the click test lacks it and
    // reports its clicks alone.
    HWND t = make("VXTEXT", "Pages", VXT_HOVER, 10, 10, 100, 16, 4);
    at(t, 20, 8);
    EXPECT_EQ(codes(4), std::vector<WORD>{VXT_MOUSEOVER});
}

// The pixels that the focus rectangle changes: its bounding box.
RECT focus_box(HWND t)
{
    RECT c;
    GetClientRect(t, &c);
    // Every client pixel is kept row by row, before the focus is set; the later pass must run in
    // the same order, because i alone ties a pixel to its old colour.
    std::vector<COLORREF> before;
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x)
            before.push_back(pixel(t, x, y));
    SetFocus(t);
    vxwin_run_until_idle();
    // Starts inside out, so the first changed pixel sets all four sides. If nothing changes, left
    // stays greater than right. The right and bottom sides are the last changed pixels, not one
    // past them as usual in a RECT.
    RECT box{c.right, c.bottom, -1, -1};
    size_t i = 0;
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x, ++i)
            if (pixel(t, x, y) != before[i]) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    return box;
}

TEST_F(Controls, LabelFocusRectangleAroundItsText)
{
    HWND left = make("VXTEXT", "Fonts", 0, 10, 10, 120, 20, 1);
    HWND right = make("VXTEXT", "Fonts", VXT_RIGHT, 10, 40, 120, 20, 2);
    HDC dc = GetDC(right);
    // The width is measured in the font the parent answers with, and the old font is selected back
    // before the DC is released.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE ext{};
    GetTextExtentPoint32A(dc, "Fonts", 5, &ext);
    SelectObject(dc, old);
    ReleaseDC(right, dc);

    const RECT l = focus_box(left);
    EXPECT_EQ(l.left, 2);
    // The rectangle starts at 2 and is the text width plus 4 across; less one, as the box holds
    // the last pixel. A text 30 wide would end at 35.
    EXPECT_EQ(l.right, 2 + ext.cx + 4 - 1);
    const RECT r = focus_box(right);
    // With a text 30 wide this is 88, two pixels of margin being kept on the right.
    EXPECT_EQ(r.left, 120 - 2 - ext.cx);  // the text's left edge
    EXPECT_EQ(r.right, 119);              // runs on past the client area
    // The text height plus one is centred in the 20 rows: a height of 13 gives a top of 3. A text
    // too tall for the label starts at 0.
    EXPECT_EQ(r.top, std::max<LONG>(0, (20 - (ext.cy + 1)) / 2));
    // Losing the focus takes it away again.
    SetFocus(parent);
    vxwin_run_until_idle();
    // The corner of the rectangle was one of the changed pixels; it must match the background in
    // the top row again.
    EXPECT_EQ(pixel(right, r.left, r.top), pixel(right, r.left + 1, 0));
}

}  // namespace
