// Document windows ("VXDOCUMENT"), the MDI children that show documents: their paint goes to the
// window manager, activation, sizes and scroll bars become window events, closing one is the Close
// command, and their keys and characters become key events. Counting clicks, the cross-hair and
// the program palette come with the document windows' own issue; until then clicks reach nobody.

#include "app.h"
#include "resource.h"
#include "vxk/events.h"
#include "vxk/macro.h"
#include "vxk/window.h"

namespace {

constexpr int16_t kMsgActivate = 21;
constexpr int16_t kMsgArrow = 24;
constexpr int16_t kMsgThumbX = 25;
constexpr int16_t kMsgThumbY = 26;
constexpr int16_t kMsgSize = 27;

EVD window_event(HWND h, int16_t msgtyp)
{
    EVD e{};
    e.t.type = EV_WINDOW;
    e.hwnd = h;
    e.msgtyp = msgtyp;
    return e;
}

void to_window_manager(EVD* e)
{
    e->source = 3;
    evm_dispatch(int32_t(vx_fourcc("_WIM")), e);
}

void dwPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!IsRectEmpty(&ps.rcPaint)) {
        wim_sethdc(h, dc);
        EVD e = window_event(h, WIM_MREDRAW);
        e.x.r[0] = ps.rcPaint.left;
        e.x.r[1] = ps.rcPaint.top;
        e.x.r[2] = ps.rcPaint.right;
        e.x.r[3] = ps.rcPaint.bottom;
        wim_message(&e);
        wim_sethdc(h, nullptr);
    }
    EndPaint(h, &ps);
}

void dwScroll(HWND h, bool vertical, int code)
{
    static const int16_t arrows[2][4] = {{2, 3, 6, 7}, {0, 1, 4, 5}};
    EVD e{};
    if (code >= SB_LINEUP && code <= SB_PAGEDOWN) {
        e = window_event(h, kMsgArrow);
        e.x.par[0] = arrows[vertical][code];
    } else if (code == SB_THUMBPOSITION) {
        const int bar = vertical ? SB_VERT : SB_HORZ;
        int lo = 0, hi = 0;
        GetScrollRange(h, bar, &lo, &hi);
        const int pos = GetScrollPos(h, bar);
        e = window_event(h, vertical ? kMsgThumbY : kMsgThumbX);
        // An empty range has no thumb to place: the slider stands at its start.
        e.x.par[0] = int16_t(hi > lo ? (pos - lo) * 999 / (hi - lo) + 1 : 1);
    } else {
        return;
    }
    to_window_manager(&e);
}

LRESULT CALLBACK DocumentWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT:
        dwPaint(h);
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lp) == h) {
            EVD e = window_event(h, kMsgActivate);
            to_window_manager(&e);
            SetFocus(h);
        }
        break;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED) {
            EVD e = window_event(h, kMsgSize);
            e.x.par[2] = int16_t(LOWORD(lp));
            e.x.par[3] = int16_t(HIWORD(lp));
            to_window_manager(&e);
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        dwScroll(h, msg == WM_VSCROLL, LOWORD(wp));
        return 0;
    case WM_CLOSE:
        menu_event(CM_CLOSE);
        return 0;
    case WM_KEYDOWN:
        nkc_onKey(h, UINT(wp), TRUE, LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_CHAR:
        nkc_onChar(h, UINT(wp), LOWORD(lp));
        return 0;
    default:
        break;
    }
    return DefMDIChildProcA(h, msg, wp, lp);
}

}  // namespace

int RegisterDocument(HINSTANCE hInstance)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DocumentWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, "DocumentIcon");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "VXDOCUMENT";
    return RegisterClassA(&wc) != 0;
}
