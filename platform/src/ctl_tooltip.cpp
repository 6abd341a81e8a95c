// Tooltips ("tooltips_class32"): a small light-yellow window with a line of text near the pointer
// when it rests over a tool (a window, or a rectangle of one). The pointer's moves reach the
// control by TTM_RELAYEVENT or, for tools added with TTF_SUBCLASS, by a subclass of the tool's
// window.
#include <algorithm>

#include "ctl_internal.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

// Timer ids within the tooltip window: one for the delay before showing, one for taking the tip
// away.
constexpr UINT_PTR kShowTimer = 1, kHideTimer = 2;
// Properties set on a tool's window by subclass: the tooltip to relay to, and the window procedure
// to pass messages on to.
constexpr const char* kProp = "VxTooltipOwner";
constexpr const char* kOldProc = "VxTooltipProc";

// hwnd and id together identify a tool. With TTF_IDISHWND, id is itself a window handle and the
// whole of that window is the tool; otherwise rect applies, in client coordinates of hwnd.
// callback means that the text is asked for each time the tip is shown.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    HINSTANCE instance = nullptr;
    std::string text;
    bool callback = false;
    LPARAM param = 0;
};

// shown and pending are indexes into tools, -1 for none, so removing a tool must reset them first.
// initial and autopop are in milliseconds.
struct Tips {
    std::vector<Tool> tools;
    bool active = true;
    int shown = -1, pending = -1;
    UINT initial = 500, autopop = 5000;
    HFONT font = nullptr;
};

bool same(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int find(const Tips& s, const TOOLINFOA* ti) {
    // A null pointer gives -1, so callers may use ti once they have an index of 0 or more.
    if (!ti) return -1;
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (same(s.tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
    return -1;
}

// Takes over the whole description; ti must not be null. The text is copied or loaded from the
// string table here, so the caller's buffer is not needed afterwards.
void copy_in(Tool& t, const TOOLINFOA* ti) {
    t.flags = ti->uFlags;
    t.hwnd = ti->hwnd;
    t.id = ti->uId;
    t.rect = ti->rect;
    t.instance = ti->hinst;
    t.param = ti->lParam;
    t.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
    // Cleared first, so a string that fails to load leaves the text empty instead of keeping the
    // old one.
    t.text.clear();
    if (!t.callback && ti->lpszText) {
        if (IS_INTRESOURCE(ti->lpszText)) {
            char buf[256];
            if (LoadStringA(ti->hinst, LOWORD(reinterpret_cast<UINT_PTR>(ti->lpszText)), buf, sizeof buf)) t.text = buf;
        } else {
            t.text = ti->lpszText;
        }
    }
}

// The tool under a screen point.
int tool_at(const Tips& s, HWND under, POINT screen) {
    // The first match in the order of adding wins, so of two overlapping rectangles the earlier
    // tool gets the tip.
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == under) return static_cast<int>(i);
            continue;
        }
        if (t.hwnd != under) continue;
        POINT p = screen;
        // relay passes screen coordinates, while rect is relative to the tool's window.
        ScreenToClient(t.hwnd, &p);
        if (PtInRect(&t.rect, p)) return static_cast<int>(i);
    }
    return -1;
}

std::string text_of(HWND h, Tool& t) {
    if (!t.callback) return t.text;
    NMTTDISPINFOA d{};
    d.hdr = {h, t.id, TTN_GETDISPINFOA};
    d.uFlags = t.flags;
    d.lParam = t.param;
    // The owner may answer with a pointer, a string resource number or text in szText. d starts
    // zeroed, so no answer comes out as an empty string, for which show does nothing.
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&d));
    if (d.lpszText && IS_INTRESOURCE(d.lpszText)) {
        char buf[256];
        return LoadStringA(d.hinst, LOWORD(reinterpret_cast<UINT_PTR>(d.lpszText)), buf, sizeof buf) ? buf : "";
    }
    return d.lpszText ? d.lpszText : d.szText;
}

void hide(HWND h, Tips& s) {
    // Both timers stop even when no tip is visible, so one still waiting to appear is cancelled
    // too.
    KillTimer(h, kShowTimer);
    KillTimer(h, kHideTimer);
    s.pending = -1;
    if (s.shown < 0) return;
    s.shown = -1;
    ShowWindow(h, SW_HIDE);
}

// i must be a valid index. Besides the show timer, this serves tracking and text changes of a
// visible tip, which is then resized and moved to the pointer.
void show(HWND h, Tips& s, int i) {
    Tool& t = s.tools[static_cast<size_t>(i)];
    const std::string text = text_of(h, t);
    if (text.empty()) return;
    // paint reads the text back from the window and so needs no tool index.
    SetWindowTextA(h, text.c_str());
    const HDC dc = GetDC(h);
    const HGDIOBJ old = SelectObject(dc, font_or_default(s.font));
    const SIZE sz = text_size(dc, text);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    POINT p;
    GetCursorPos(&p);
    // Leaves 4 pixels at each side and 2 above and below: text of 100 by 13 gives 108 by 17.
    const int w = sz.cx + 8, hgt = sz.cy + 4;
    // On a 640 pixel screen a tip 108 wide at x 600 moves to 532. std::max keeps the upper bound
    // from going below 0, which std::clamp requires, when the tip is wider than the screen.
    const int x = std::clamp<int>(p.x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    int y = p.y + 20;
    // Too low, so it goes above the pointer: with a 480 pixel screen, pointer at 470 and height
    // 17, 490 + 17 passes the bottom and y becomes 451.
    if (y + hgt > GetSystemMetrics(SM_CYSCREEN)) y = p.y - hgt - 2;
    SetWindowPos(h, HWND_TOPMOST, x, y, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.shown = i;
    // Setting a timer that is already running restarts it, so showing again gives the tip its full
    // time.
    SetTimer(h, kHideTimer, s.autopop, nullptr);
}

// A mouse message of a tool window: wait, then show; a click hides.
void relay(HWND h, Tips& s, const MSG* m) {
    if (!m || !s.active) return;
    if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN) {
        hide(h, s);
        return;
    }
    if (m->message != WM_MOUSEMOVE) return;
    POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    // Mouse messages carry client coordinates of their own window.
    ClientToScreen(m->hwnd, &p);
    const int i = tool_at(s, m->hwnd, p);
    // Still over the tool whose tip is up: nothing changes, and the hide timer runs on.
    if (i == s.shown && i >= 0) return;
    if (s.shown >= 0) hide(h, s);
    if (i < 0) return;
    // Further moves over the same tool do not restart the timer, so the delay counts from the
    // first move over it.
    if (i != s.pending) {
        s.pending = i;
        SetTimer(h, kShowTimer, s.initial, nullptr);
    }
}

LRESULT CALLBACK tool_subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Both properties are read before anything else, because WM_NCDESTROY removes them below and
    // the old procedure is still called at the end.
    const auto old = reinterpret_cast<WNDPROC>(GetPropA(h, kOldProc));
    const auto tip = static_cast<HWND>(GetPropA(h, kProp));
    // The tooltip may be destroyed before the tool's window, hence IsWindow. The tool still gets
    // the message afterwards.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && tip && IsWindow(tip)) {
        MSG m{h, msg, wp, lp, 0, {0, 0}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropA(h, kProp);
        RemovePropA(h, kOldProc);
    }
    return old ? CallWindowProcA(old, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

void subclass(HWND tip, HWND tool) {
    // A window is subclassed once, however many tools it holds. A second round would store
    // tool_subclass as its own old procedure, and it would call itself without end.
    if (!tool || GetPropA(tool, kOldProc)) return;
    SetPropA(tool, kProp, tip);
    // The properties go in before the procedure is swapped, so tool_subclass finds them from its
    // first message.
    SetPropA(tool, kOldProc, reinterpret_cast<HANDLE>(GetWindowLongA(tool, GWL_WNDPROC)));
    SetWindowLongA(tool, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(tool_subclass));
}

void paint(HWND h, HDC hdc, Tips& s) {
    RECT r;
    GetClientRect(h, &r);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_INFOTEXT));
    const HGDIOBJ old = SelectObject(hdc, font_or_default(s.font));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
    const std::string text = window_text(h);
    // DT_NOPREFIX shows an ampersand as it is and not as an underline.
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
}

LRESULT CALLBACK tips_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Tips* s = state_for<Tips>(h, msg);
    if (!s) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_NCCREATE:
            // Always a top-most pop-up without a frame of its own.
            SetWindowLongA(h, GWL_STYLE, (GetWindowLongA(h, GWL_STYLE) & ~(WS_CHILD | WS_CAPTION | WS_BORDER)) | WS_POPUP);
            SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
            break;
        case WM_NCDESTROY:
            detach<Tips>(h);
            return DefWindowProcA(h, msg, wp, lp);
        // The mouse passes through to the window beneath, so a tip under the pointer does not take
        // the tool's messages.
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *s); }); return 0;
        case WM_SETFONT: s->font = reinterpret_cast<HFONT>(wp); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
        case WM_TIMER:
            if (wp == kShowTimer) {
                // Windows timers repeat; stopping it here makes the delay fire once.
                KillTimer(h, kShowTimer);
                const int i = s->pending;
                s->pending = -1;
                if (i >= 0 && i < static_cast<int>(s->tools.size()) && s->active) show(h, *s, i);
            } else if (wp == kHideTimer) {
                hide(h, *s);
            }
            return 0;
        case TTM_ACTIVATE:
            s->active = wp != 0;
            if (!s->active) hide(h, *s);
            return 0;
        case TTM_ADDTOOLA: {
            const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
            if (!ti) return FALSE;
            Tool t;
            copy_in(t, ti);
            s->tools.push_back(t);
            // With TTF_IDISHWND the mouse messages go to the tool's own window, otherwise to the
            // one that contains the rectangle.
            if (ti->uFlags & TTF_SUBCLASS) subclass(h, (ti->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(ti->uId) : ti->hwnd);
            return TRUE;
        }
        case TTM_DELTOOLA: {
            const int i = find(*s, reinterpret_cast<const TOOLINFOA*>(lp));
            if (i < 0) return 0;
            // Must come before the erase, which shifts the later indexes: shown and pending would
            // then mean other tools.
            hide(h, *s);
            s->tools.erase(s->tools.begin() + i);
            return 0;
        }
        case TTM_NEWTOOLRECTA: {
            const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
            const int i = find(*s, ti);
            if (i >= 0) s->tools[static_cast<size_t>(i)].rect = ti->rect;
            return 0;
        }
        case TTM_SETTOOLINFOA:
        case TTM_UPDATETIPTEXTA: {
            const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
            const int i = find(*s, ti);
            if (i < 0) return 0;
            Tool& t = s->tools[static_cast<size_t>(i)];
            if (msg == TTM_SETTOOLINFOA) {
                copy_in(t, ti);
            } else {
                // A scratch copy lets copy_in work out the new text, of which only text and
                // callback are kept; flags, rectangle and param stay as they were.
                Tool n = t;
                copy_in(n, ti);
                t.text = n.text;
                t.callback = n.callback;
            }
            if (s->shown == i) show(h, *s, i);
            return 0;
        }
        case TTM_GETTOOLINFOA:
        case TTM_GETTEXTA: {
            auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
            const int i = find(*s, ti);
            if (i < 0) return FALSE;
            const Tool& t = s->tools[static_cast<size_t>(i)];
            if (msg == TTM_GETTOOLINFOA) {
                ti->uFlags = t.flags;
                ti->rect = t.rect;
                ti->hinst = t.instance;
                ti->lParam = t.param;
            }
            // The message carries no buffer size: the caller must provide room for 80 characters,
            // terminator included. For a callback tool the stored text is empty.
            if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(ti->lpszText))
                lstrcpynA(ti->lpszText, t.text.c_str(), 80);
            return TRUE;
        }
        case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
        case TTM_RELAYEVENT: relay(h, *s, reinterpret_cast<const MSG*>(lp)); return 0;
        case TTM_POP: hide(h, *s); return 0;
        case TTM_SETDELAYTIME:
            // Delays are taken from the low word, so at most 65535 ms, and apply from the next
            // time the timer is set.
            if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC) s->initial = LOWORD(lp);
            if (wp == TTDT_AUTOPOP) s->autopop = LOWORD(lp);
            return 0;
        case TTM_WINDOWFROMPOINT: return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<POINT*>(lp)));
        case TTM_TRACKACTIVATE: {
            const int i = find(*s, reinterpret_cast<const TOOLINFOA*>(lp));
            // Shows at once, without the initial delay; a zero wp or an unknown tool hides the
            // tip.
            if (wp && i >= 0) show(h, *s, i);
            else hide(h, *s);
            return 0;
        }
        case TTM_TRACKPOSITION:
            SetWindowPos(h, nullptr, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        // Accepted without effect; tips are measured and drawn as a single line.
        case TTM_SETMAXTIPWIDTH:
        case TTM_UPDATE: return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// CS_SAVEBITS lets the system keep the screen under the tip and put it back on hiding, sparing the
// windows below a repaint.
void register_tooltips() { register_control(TOOLTIPS_CLASSA, tips_proc, CS_SAVEBITS, IDC_ARROW); }

}  // namespace vxwin::ctl
