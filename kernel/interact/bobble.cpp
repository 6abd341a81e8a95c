// Bubble help: the GUI thread's mouse and keyboard watched through hooks, a delay on timer 17 of
// the application window, and the bubble window with the bubble part of the last help text.

#include "vxk/bubble.h"

#include <algorithm>
#include <cstring>

#include "interact/wndkit.h"
#include "runtime/instance.h"
#include "runtime/seam.h"
#include "vxk/mdiwin.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxwin/input.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "vxwin/window.h"

namespace {

int fActive = -1;  // on while 0 or above
HHOOK hmhook = nullptr;
HHOOK hkhook = nullptr;
char ohlp[HT_TEXTLEN];  // the text of the bubble pending or shown
HWND hbob = nullptr;
HWND ohWnd = nullptr;       // the window last seen under the pointer
HWND ohWndOwner = nullptr;  // its parent

constexpr UINT kFirstDelay = 2500;  // a new text over a child of the frame window itself
constexpr UINT kDelay = 500;        // a changed text over the same window, or in a nested child
constexpr int kHeight = 17;

bool is_dialog(HWND h)
{
    char cls[16];
    return h && GetClassNameA(h, cls, sizeof cls) && (lstrcmpiA(cls, "#32770") == 0 || lstrcmpiA(cls, "DIALOG") == 0);
}

// Whether timer 17 runs to bring the bubble of ohlp (rather than to look at the text again).
bool pending = false;

void hide()
{
    pending = false;
    if (HWND app = wind_getapp())
        KillTimer(app, TT_TIMER);
    if (HWND b = hbob) {
        hbob = nullptr;
        if (IsWindow(b))
            DestroyWindow(b);
    }
}

void show()
{
    HDC hdc = GetDC(nullptr);
    HFONT font = vxk_wnd::ui_font(vxk_wnd::kSmallFont, FW_NORMAL);
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE size{};
    GetTextExtentPoint32A(hdc, ohlp, int(std::strlen(ohlp)), &size);
    SelectObject(hdc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, hdc);

    const int w = size.cx + 10;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    POINT pt{};
    GetCursorPos(&pt);
    // Centred under the pointer and kept on the screen; the right edge wins over the left.
    const int x = std::min(std::max(5, pt.x - w / 2), sw - 5 - w);
    const int y = pt.y + 38 > sh - 49 ? sh - 87 : pt.y;
    // Shown without taking the activation, so that the keyboard stays where it was.
    hbob = CreateWindowExA(0, "VEL_BOBBLE", "", WS_POPUP | WS_BORDER, x, y + 21, w, kHeight, wind_getapp(), nullptr,
                           vxk_rt::kernel_instance(), nullptr);
    if (hbob)
        SetWindowPos(hbob, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Timer 17, one shot: the bubble comes unless a dialog has taken over or the text went. The text
// is the one given last: the window under the pointer gives it while it handles the move the hook
// saw before (so the hook's text may be the previous place's), and the bubble names the place the
// pointer rests on.
void CALLBACK bubble_timer(HWND app, UINT, UINT_PTR id, DWORD)
{
    KillTimer(app, id);
    const bool was_pending = pending;
    pending = false;
    if (is_dialog(usi_gthwnd()))
        return;
    char text[HT_TEXTLEN];
    BHT_getstring(text);
    if (!text[0]) {
        hide();
        ohlp[0] = 0;
        return;
    }
    if (std::strcmp(text, ohlp) != 0)
        std::strcpy(ohlp, text);
    else if (!was_pending)
        return;  // shown already, or taken away by a click
    hide();
    show();
}

void show_later(const char* text, UINT ms)
{
    hide();
    std::strcpy(ohlp, text);
    pending = true;
    if (HWND app = wind_getapp())
        SetTimer(app, TT_TIMER, ms, bubble_timer);
}

// The same text at the hook: the timer looks again once the pointer has rested, unless a bubble
// is on its way already.
void look_again(UINT ms)
{
    if (pending || !ms)
        return;
    if (HWND app = wind_getapp())
        SetTimer(app, TT_TIMER, ms, bubble_timer);
}

bool is_press(UINT msg)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool is_release(UINT msg)
{
    switch (msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
        return true;
    default:
        return false;
    }
}

// The window's own help text arrives with its mouse move, after the hook has seen the move: the
// hook acts on the text of the move before, and the timer takes the text the move brought.
void watch_mouse(UINT msg, POINT pt)
{
    HWND w = WindowFromPoint(pt);
    HWND p = w ? GetParent(w) : nullptr;
    UINT move_delay = 0;  // 0: this move starts no bubble
    if (is_dialog(w) || is_dialog(usi_gthwnd()) || is_press(msg) || is_release(msg)) {
        hide();
        // The text under a click counts as shown: a control's text can arrive with the click
        // itself (seen at the release), and the move after it (or a dialog the click opens) must
        // not bring it back.
        if (is_press(msg) || is_release(msg))
            BHT_getstring(ohlp);
        ohWnd = w;
        return;
    }
    const bool nested = p != wind_getapp() && w != hbob;
    if (nested)
        move_delay = p == ohWndOwner ? kDelay : 0;
    else
        move_delay = w != ohWnd && w != hbob ? kFirstDelay : kDelay;
    char text[HT_TEXTLEN];
    BHT_getstring(text);
    if (!text[0]) {
        hide();
        ohlp[0] = 0;
        ohWnd = w;
        return;
    }
    const bool changed = std::strcmp(text, ohlp) != 0;
    if (nested) {
        // Inside a nested child: the first move over a new parent only records it.
        if (p == ohWndOwner && changed) {
            show_later(text, kDelay);
            ohWnd = w;
        } else {
            look_again(move_delay);
        }
        ohWndOwner = p;
        return;
    }
    if (changed)
        show_later(text, move_delay);
    else
        look_again(move_delay);
    ohWnd = w;
    ohWndOwner = p;
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION)
        watch_mouse(UINT(wp), reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp)->pt);
    return CallNextHookEx(hmhook, code, wp, lp);
}

LRESULT CALLBACK key_hook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION) {
        hide();
        ohlp[0] = 0;
    }
    return CallNextHookEx(hkhook, code, wp, lp);
}

void paint_bubble(HWND h, HDC hdc)
{
    RECT cr;
    GetClientRect(h, &cr);
    HFONT font = vxk_wnd::ui_font(vxk_wnd::kSmallFont, FW_NORMAL);
    HGDIOBJ old = SelectObject(hdc, font);
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    SetBkMode(hdc, TRANSPARENT);
    TextOutA(hdc, cr.right / 2, 0, ohlp, int(std::strlen(ohlp)));
    SelectObject(hdc, old);
    DeleteObject(font);
}

LRESULT CALLBACK bubble_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT:
        vxk_wnd::paint_window(h, paint_bubble);
        return 0;
    case WM_DESTROY:
        if (hbob == h)
            hbob = nullptr;
        return 0;
    case WM_NCHITTEST:
        // The bubble stands just below the pointer: a move onto it goes to the window beneath,
        // which gives its own help text.
        return HTTRANSPARENT;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

const char* vxk_seam::bubble_shown() { return hbob && IsWindow(hbob) ? ohlp : ""; }

int tt_enable(int enable)
{
    const int before = fActive;
    if (enable == 1)
        ++fActive;
    else if (enable == 0)
        --fActive;
    else if (enable == -1)
        fActive = -1;
    else
        return enable;
    if (before < 0 && fActive >= 0) {
        hmhook = SetWindowsHookExA(WH_MOUSE, mouse_hook, vxk_rt::kernel_instance(), GetCurrentThreadId());
        hkhook = SetWindowsHookExA(WH_KEYBOARD, key_hook, vxk_rt::kernel_instance(), GetCurrentThreadId());
    } else if (before >= 0 && fActive < 0) {
        hide();
        if (hmhook)
            UnhookWindowsHookEx(hmhook);
        if (hkhook)
            UnhookWindowsHookEx(hkhook);
        hmhook = hkhook = nullptr;
    }
    return fActive;
}

BOOL tt_is_enabled() { return fActive >= 0; }

BOOL is_bhlp_enabled() { return hmhook != nullptr; }

BOOL register_bobblehlp(HINSTANCE hinstCurrent)
{
    HBRUSH background = CreateSolidBrush(RGB(255, 255, 210));
    if (vxk_wnd::register_class(hinstCurrent, "VEL_BOBBLE", CS_SAVEBITS, bubble_proc, 0, background))
        return TRUE;
    DeleteObject(background);
    return FALSE;
}
