#pragma once
// Shared by the tests of document windows: a frame window with its MDI client (control 1),
// registered as the application window, and the class "VXDOCUMENT" of document windows as the
// main program has it, cut to what the kernel relies on: a paint asks the window manager to
// redraw, and activation, sizes and scroll bars become window events.

#include <gtest/gtest.h>

#include <cstdlib>

#include "vxk/events.h"
#include "vxk/memory.h"
#include "vxk/window.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace desk {

inline HWND client = nullptr;

inline LRESULT CALLBACK frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE) {
        CLIENTCREATESTRUCT ccs{nullptr, 200};
        client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, h,
                                 reinterpret_cast<HMENU>(1), nullptr, &ccs);
        return client ? 0 : -1;
    }
    return DefFrameProcA(h, client, m, wp, lp);
}

// A window event: msgtyp with four 16-bit values.
inline EVD window_event(HWND h, int16_t msgtyp, int16_t a = 0, int16_t b = 0, int16_t c = 0, int16_t d = 0)
{
    EVD e{};
    e.t.type = EV_WINDOW;
    e.hwnd = h;
    e.msgtyp = msgtyp;
    e.x.par[0] = a;
    e.x.par[1] = b;
    e.x.par[2] = c;
    e.x.par[3] = d;
    return e;
}

// Sent to the window manager as the document window sends it.
inline void send(HWND h, int16_t msgtyp, int16_t a = 0, int16_t b = 0, int16_t c = 0, int16_t d = 0)
{
    EVD e = window_event(h, msgtyp, a, b, c, d);
    e.source = 3;
    evn_disp(int32_t(vx_fourcc("_WIM")), &e);
}

inline void scrolled(HWND h, bool vertical, int code)
{
    static const int16_t arrows[2][4] = {{2, 3, 6, 7}, {0, 1, 4, 5}};
    if (code >= SB_LINEUP && code <= SB_PAGEDOWN) {
        send(h, 24, arrows[vertical][code]);
    } else if (code == SB_THUMBPOSITION) {
        int lo = 0, hi = 0;
        GetScrollRange(h, vertical ? SB_VERT : SB_HORZ, &lo, &hi);
        const int pos = GetScrollPos(h, vertical ? SB_VERT : SB_HORZ);
        send(h, vertical ? 26 : 25, int16_t(hi > lo ? (pos - lo) * 999 / (hi - lo) + 1 : 1));
    }
}

inline LRESULT CALLBACK doc_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_PAINT: {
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
        return 0;
    }
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lp) == h)
            send(h, 21);
        break;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED)
            send(h, 27, 0, 0, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scrolled(h, m == WM_VSCROLL, LOWORD(wp));
        return 0;
    default:
        break;
    }
    return DefMDIChildProcA(h, m, wp, lp);
}

// The memory manager and the event system, as start-up leaves them.
inline void start_kernel()
{
    void* scratch = nullptr;
    ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
    std::free(scratch);
    ASSERT_EQ(evn_init(), 0);
}

// A fresh desktop with the frame window (client area w x h) registered with the kernel.
inline HWND open_frame(int w = 1000, int h = 800)
{
    vxwin_reset();
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "DeskFrame";
        RegisterClassA(&wc);
        wc.lpfnWndProc = doc_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1));
        wc.lpszClassName = "VXDOCUMENT";
        RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND frame = CreateWindowExA(0, "DeskFrame", "Velmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    MoveWindow(client, 0, 0, w, h, TRUE);
    wind_setapp(frame);
    vxwin_run_until_idle();
    return frame;
}

inline void close_frame()
{
    wind_setapp(nullptr);
    vxwin_reset();
    client = nullptr;
}

// The outer size of a document window whose client area is w x h.
inline SIZE outer_for(HWND wh, int w, int h)
{
    RECT r{0, 0, w, h};
    AdjustWindowRect(&r, DWORD(GetWindowLongA(wh, GWL_STYLE)), FALSE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

inline RECT client_rect(HWND h)
{
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

}  // namespace desk
