// The kernel's bitmap button "VXBTN2", colour field "VXCOLOR" and text label "VXTEXT".

#include "vxk/kcontrols.h"

#include <cstdlib>
#include <cstring>

#include "vxk/services.h"
#include "vxk/status.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"

namespace {

// Window words of "VXBTN2".
constexpr int kBtnBitmap = 0;  // HBITMAP
// The bitmap handle takes bytes 0 to 7, so the flag word starts at 8, the help id at 10, and 12
// bytes are needed in all.
constexpr int kBtnFlags = 8;
constexpr int kBtnHelp = 10;
constexpr int kBtnExtra = 12;
// Tracking lasts from button down to button up. Pressed follows the pointer during that time, and
// BM_SETSTATE can set it too.
constexpr WORD kBtnTracking = 1;
constexpr WORD kBtnPressed = 2;
constexpr WORD kBtnDisabled = 4;
constexpr WORD kBtnChecked = 8;

// Window words of "VXTEXT".
constexpr int kTxtFlags = 0;
constexpr int kTxtHelp = 2;
constexpr int kTxtExtra = 4;
constexpr WORD kTxtFocused = 1;
constexpr WORD kTxtPressed = 2;
// The bits differ from those of "VXBTN2", where tracking is 1, so follow_pointer is given them as
// arguments.
constexpr WORD kTxtTracking = 4;

// Window word of "VXCOLOR".
constexpr int kColour = 0;
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

ATOM register_class(HINSTANCE hinst, const char* name, UINT style, WNDPROC proc, int extra, HBRUSH brush)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules of the process create these windows without naming hinst.
    wc.style = CS_GLOBALCLASS | style;
    wc.lpfnWndProc = proc;
    // The system zeroes these bytes for a new window, so WM_CREATE has to store only what must not
    // start as 0.
    wc.cbWndExtra = extra;
    wc.hInstance = hinst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    return RegisterClassA(&wc);
}

WORD flags_of(HWND h, int word) { return GetWindowWord(h, word); }
void set_flags(HWND h, int word, WORD f) { SetWindowWord(h, word, f); }

// Shows the control's help string, when it has one, in the status bar.
void show_help(HWND h, int word, int size)
{
    // Read with its sign: WORD(-1), stored at creation, comes back as -1 and means no help. Usable
    // ids therefore end at 32767.
    const auto id = static_cast<int16_t>(GetWindowWord(h, word));
    if (id < 0)
        return;
    char text[261] = {};
    // The string comes from the module that owns the window, not from the kernel's resources.
    const auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWLP_HINSTANCE));
    // size leaves out the terminator and must not exceed 260, as text has 261 characters.
    if (LoadStringA(inst, UINT(id), text, size + 1) > 0)
        HT_show(text);
}

void notify(HWND h, WORD code, bool post)
{
    const WPARAM wp = MAKEWPARAM(WORD(GetDlgCtrlID(h)), code);
    // A posted message reaches the parent after the control has finished its own; a sent one runs
    // the parent's code before this returns.
    if (post)
        PostMessageA(GetParent(h), WM_COMMAND, wp, reinterpret_cast<LPARAM>(h));
    else
        SendMessageA(GetParent(h), WM_COMMAND, wp, reinterpret_cast<LPARAM>(h));
}

bool inside(HWND h, LPARAM lp)
{
    RECT r;
    GetClientRect(h, &r);
    // With the mouse captured the pointer can be left of or above the control. GET_X_LPARAM and
    // GET_Y_LPARAM keep the sign, so such points count as outside.
    return PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != 0;
}

// The brush the parent gives buttons.
HBRUSH parent_brush(HWND h, HDC hdc)
{
    auto b = reinterpret_cast<HBRUSH>(
        SendMessageA(GetParent(h), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h)));
    // Neither brush belongs to the caller, so it must not be deleted.
    return b ? b : GetSysColorBrush(COLOR_BTNFACE);
}

// While the button is held, pressed follows whether the pointer is over the control; answers
// whether that changed.
bool follow_pointer(HWND h, int word, WORD tracking, WORD pressed, LPARAM lp)
{
    const WORD f = flags_of(h, word);
    if (!(f & tracking))
        return false;
    // Moving off the control and back clears and sets pressed again, while tracking stays until
    // the button is released.
    const WORD nf = inside(h, lp) ? WORD(f | pressed) : WORD(f & ~pressed);
    if (nf == f)
        return false;
    set_flags(h, word, nf);
    return true;
}

// ---- "VXBTN2" ----

HBITMAP btn_bitmap(HWND h) { return reinterpret_cast<HBITMAP>(GetWindowLongA(h, kBtnBitmap)); }

void btn_set_flag(HWND h, WORD flag, bool on)
{
    const WORD f = flags_of(h, kBtnFlags);
    set_flags(h, kBtnFlags, on ? WORD(f | flag) : WORD(f & ~flag));
    // Repaints even when the flag did not change, which is why WM_ENABLE compares first.
    InvalidateRect(h, nullptr, FALSE);
}

void btn_drop_bitmap(HWND h)
{
    // With BTN2_SHAREDBMP the bitmap belongs to someone else; otherwise the control deletes it.
    // The window word still holds the old handle afterwards, so the caller has to overwrite it.
    if (!(GetWindowLongA(h, GWL_STYLE) & BTN2_SHAREDBMP))
        if (HBITMAP old = btn_bitmap(h))
            DeleteObject(old);
}

void btn_paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    BITMAP bm{};
    HBITMAP hbm = btn_bitmap(h);
    if (hbm && GetObjectA(hbm, sizeof bm, &bm)) {
        const WORD f = flags_of(h, kBtnFlags);
        // The bitmap holds four pictures of equal width side by side: normal, pressed, checked,
        // disabled. At 64 pixels wide each has 16, and checked starts at 32. Disabled goes before
        // pressed, and pressed before checked.
        const int look = (f & kBtnDisabled) ? 3 : (f & kBtnPressed) ? 1 : (f & kBtnChecked) ? 2 : 0;
        const int w = bm.bmWidth / 4;
        DrawBitmapExt(hdc, hbm, 0, 0, look * w, 0, w, bm.bmHeight);
    }
    // Needed even when nothing was drawn: without BeginPaint and EndPaint the area stays invalid
    // and WM_PAINT keeps coming.
    EndPaint(h, &ps);
}

LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        HBITMAP hbm = nullptr;
        if (cs->lpszName && *cs->lpszName) {
            // A window text of "120" loads the resource with id 120. "OPEN" gives 0 from atol and
            // is taken as a resource name.
            const long id = std::atol(cs->lpszName);
            hbm = LoadBitmapA(cs->hInstance, id ? MAKEINTRESOURCEA(id) : cs->lpszName);
        } else {
            // Without a window text the creator can pass the bitmap handle itself as the creation
            // parameter.
            hbm = static_cast<HBITMAP>(cs->lpCreateParams);
        }
        SetWindowLongA(h, kBtnBitmap, reinterpret_cast<LONG_PTR>(hbm));
        // The zeroed word would mean string id 0, so no help has to be stored explicitly.
        SetWindowWord(h, kBtnHelp, WORD(-1));
        set_flags(h, kBtnFlags, (cs->style & WS_DISABLED) ? kBtnDisabled : 0);
        return 0;
    }
    case WM_DESTROY:
        btn_drop_bitmap(h);
        SetWindowLongA(h, kBtnBitmap, 0);
        return 0;
    case WM_ENABLE: {
        const WORD f = flags_of(h, kBtnFlags);
        const WORD nf = wp ? WORD(f & ~kBtnDisabled) : WORD(f | kBtnDisabled);
        if (nf != f)
            btn_set_flag(h, kBtnDisabled, !wp);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(h, &r);
        const auto hdc = reinterpret_cast<HDC>(wp);
        // The parent's brush fills the part that the bitmap does not cover.
        FillRect(hdc, &r, parent_brush(h, hdc));
        return 1;
    }
    case WM_PAINT:
        btn_paint(h);
        return 0;
    case WM_MOUSEMOVE:
        show_help(h, kBtnHelp, 80);
        if (GetWindowLongA(h, GWL_STYLE) & BTN2_HOVER)
            notify(h, BTN2_MOUSEOVER, true);
        // True only when pressed changed, so moving about within the control causes no repaint.
        if (follow_pointer(h, kBtnFlags, kBtnTracking, kBtnPressed, lp))
            InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        // An inert button never starts tracking, so the release does nothing either.
        if (!(GetWindowLongA(h, GWL_STYLE) & BTN2_INERT)) {
            set_flags(h, kBtnFlags, flags_of(h, kBtnFlags) | kBtnTracking | kBtnPressed);
            // The capture brings moves and the release here even when the pointer has left the
            // control.
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        const WORD f = flags_of(h, kBtnFlags);
        if (f & kBtnTracking) {
            set_flags(h, kBtnFlags, WORD(f & ~(kBtnTracking | kBtnPressed)));
            ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            // f is the state before the flags were cleared: a release outside the control is no
            // click, because follow_pointer has already cleared pressed.
            if (f & kBtnPressed)
                notify(h, BTN2_CLICKED, true);
        }
        return 0;
    }
    case BM_GETCHECK:
        return (flags_of(h, kBtnFlags) & kBtnChecked) ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        btn_set_flag(h, kBtnChecked, wp != 0);
        return 0;
    case BM_GETSTATE:
        return (flags_of(h, kBtnFlags) & kBtnPressed) ? BST_PUSHED : 0;
    case BM_SETSTATE:
        btn_set_flag(h, kBtnPressed, wp != 0);
        return 0;
    case BTN2_SETBITMAP:
        // Unless the bitmap is shared, the old one is deleted here, so the sender must not go on
        // using it.
        btn_drop_bitmap(h);
        SetWindowLongA(h, kBtnBitmap, LONG_PTR(wp));
        // Erases as well, since the new bitmap may be smaller than the old one.
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case VXC_SETHELP:
        SetWindowWord(h, kBtnHelp, WORD(wp));
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- "VXCOLOR" ----

LRESULT CALLBACK colour_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        SetWindowLongA(h, kColour, kLightGrey);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        if (IsWindowVisible(h)) {
            RECT r;
            GetClientRect(h, &r);
            HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongA(h, kColour)));
            FillRect(hdc, &r, b);
            DeleteObject(b);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case VXCOLOR_SET:
        SetWindowLongA(h, kColour, LONG_PTR(COLORREF(lp)));
        // No erase is needed, because painting fills the whole client area.
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- "VXTEXT" ----

UINT text_align(HWND h)
{
    const LONG_PTR style = GetWindowLongA(h, GWL_STYLE);
    // Centring wins when both styles are set.
    return (style & VXT_CENTER) ? DT_CENTER : (style & VXT_RIGHT) ? DT_RIGHT : DT_LEFT;
}

// The client area narrowed by 2 pixels on both sides: where the text goes.
RECT text_area(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    r.left += 2;
    r.right -= 2;
    return r;
}

// The focus rectangle around the text: drawn once it shows, drawn again it is gone.
void text_focus(HWND h, HDC hdc)
{
    // At most 50 characters count, here as in text_paint, so that the frame fits the text drawn.
    char text[51] = {};
    GetWindowTextA(h, text, sizeof text);
    RECT c;
    GetClientRect(h, &c);
    RECT t = text_area(h);
    // Measuring uses the parent's font, the same one text_paint draws with.
    HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(h), WM_GETFONT, 0, 0)));
    // Measured on one line with tabs expanded: the drawing's tab-stop format would leave no room
    // for DT_CALCRECT in its high byte.
    DrawTextA(hdc, text, -1, &t, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    SelectObject(hdc, old);
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const UINT align = text_align(h);
    // For centred text 39 wide in a field of 100, dx is (100 - 40) / 2 = 30 and the frame runs
    // from 30 to 73.
    const int dx = align == DT_CENTER ? (c.right - (tw + 1)) / 2 : align == DT_RIGHT ? c.right - (2 + tw) : 2;
    int dy = (c.bottom - (th + 1)) / 2;
    // Text taller than the field is framed from the top edge.
    if (dy < 0)
        dy = 0;
    const RECT f{2 + dx - 2, dy, 2 + tw + dx + 2, th + dy};
    DrawFocusRect(hdc, &f);
}

void text_focus(HWND h)
{
    // Flips the frame directly on the screen, without a paint, so it must run exactly once for
    // each gain or loss of focus.
    HDC hdc = GetDC(h);
    text_focus(h, hdc);
    ReleaseDC(h, hdc);
}

void text_paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    const WORD f = flags_of(h, kTxtFlags);
    HGDIOBJ oldfont = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(h), WM_GETFONT, 0, 0)));
    // Stays null when the brush comes from the parent, so that only a brush created here is
    // deleted at the end.
    HBRUSH highlight = nullptr;
    HBRUSH back;
    if (f & kTxtPressed) {
        back = highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        back = parent_brush(h, hdc);
        SetTextColor(hdc, RGB(0, 0, 0));
    }
    RECT c;
    GetClientRect(h, &c);
    HGDIOBJ oldbrush = SelectObject(hdc, back);
    PatBlt(hdc, 0, 0, c.right, c.bottom, PATCOPY);
    // The brush must be out of the device context before it can be deleted.
    SelectObject(hdc, oldbrush);
    char text[51] = {};
    GetWindowTextA(h, text, sizeof text);
    RECT t = text_area(h);
    SetBkMode(hdc, TRANSPARENT);
    DrawTextA(hdc, text, -1, &t, text_align(h) | 0x3E4);
    SelectObject(hdc, oldfont);
    // The fill above has wiped any earlier frame, so drawing it once makes it show.
    if (f & kTxtFocused)
        text_focus(h, hdc);
    if (highlight)
        DeleteObject(highlight);
    EndPaint(h, &ps);
}

LRESULT CALLBACK text_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        SetWindowWord(h, kTxtHelp, WORD(-1));
        set_flags(h, kTxtFlags, 0);
        return 0;
    case WM_SETFOCUS:
        set_flags(h, kTxtFlags, flags_of(h, kTxtFlags) | kTxtFocused);
        text_focus(h);
        return 0;
    case WM_KILLFOCUS:
        set_flags(h, kTxtFlags, flags_of(h, kTxtFlags) & ~kTxtFocused);
        text_focus(h);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the repaint then reads it back with
        // GetWindowTextA.
        const LRESULT r = DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_PAINT:
        text_paint(h);
        return 0;
    case WM_MOUSEMOVE:
        show_help(h, kTxtHelp, 260);
        if (GetWindowLongA(h, GWL_STYLE) & VXT_HOVER)
            notify(h, VXT_MOUSEOVER, true);
        if (follow_pointer(h, kTxtFlags, kTxtTracking, kTxtPressed, lp))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        if (!(flags_of(h, kTxtFlags) & kTxtTracking)) {
            SetCapture(h);
            set_flags(h, kTxtFlags, flags_of(h, kTxtFlags) | kTxtTracking | kTxtPressed);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    // This message takes the place of the second button down, so the second release finds no
    // tracking, and a double click gives one VXT_CLICKED and one VXT_DBLCLK.
    case WM_LBUTTONDBLCLK:
        notify(h, VXT_DBLCLK, false);
        return 0;
    case WM_LBUTTONUP: {
        const WORD f = flags_of(h, kTxtFlags);
        if (f & kTxtTracking) {
            ReleaseCapture();
            set_flags(h, kTxtFlags, WORD(f & ~(kTxtTracking | kTxtPressed)));
            // The position of the release itself decides here, not the pressed flag.
            if (inside(h, lp)) {
                InvalidateRect(h, nullptr, TRUE);
                // Sent last, with the capture released and the flags cleared, because the parent's
                // handler runs at once and may open a dialog or destroy the control.
                notify(h, VXT_CLICKED, false);
            }
        }
        return 0;
    }
    case VXC_SETHELP:
        SetWindowWord(h, kTxtHelp, WORD(wp));
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

ATOM RegisterButton(HINSTANCE hinst)
{
    // Without CS_DBLCLKS a quick second press arrives as another WM_LBUTTONDOWN, so fast clicking
    // gives one BTN2_CLICKED for each press.
    return register_class(hinst, "VXBTN2", CS_HREDRAW | CS_VREDRAW, button_proc, kBtnExtra,
                          reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1)));
}

ATOM RegisterVxColor(HINSTANCE hinst)
{
    return register_class(hinst, "VXCOLOR", CS_HREDRAW | CS_VREDRAW, colour_proc, 4,
                          static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

ATOM RegisterVXText(HINSTANCE hinst)
{
    // CS_DBLCLKS is required here: without it text_proc would get no WM_LBUTTONDBLCLK.
    return register_class(hinst, "VXTEXT", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, text_proc, kTxtExtra,
                          static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}
