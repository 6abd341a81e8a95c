// Document windows ("VXDOCUMENT"), the MDI children that show documents: their paint goes to the
// window manager, activation, sizes and scroll bars become window events, closing one is the Close
// command, presses are counted into one click event per sequence, keys and characters become key
// events, and a cross-hair follows the pointer while the kernel asks for one. The first of them
// makes the program palette.

#include <algorithm>

#include "app.h"
#include "resource.h"
#include "vxk/blocks.h"
#include "vxk/docinfo.h"
#include "vxk/events.h"
#include "vxk/macro.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/window.h"

HPALETTE app::velPalette = nullptr;

namespace {

constexpr UINT kClickTime = 200;  // ms from a press to its click event
constexpr uint16_t kPaletteGroup = 0;

// Click state, one for the whole program.
struct MCPB {
    UINT btnActive;  // button of the last press: 1 left, 2 right, 0 none yet
    UINT numClicks;
    UINT keyFlags;   // MK_ flags of the last press
    int evSent;
    DWORD lastClick;  // message time of the last press
    POINT ptPos;
    // The window pressed last: a sequence belongs to one window, so that a timer of another
    // window never reports this window's presses as its own.
    HWND hwnd;
};
MCPB mpar{};

// The cross-hair: hwnd null while none is shown.
struct HCPB {
    HWND hwnd;
    int x;
    int y;
};
HCPB hcpb{};

bool alert_open() { return set_mmpb()->rsvdfld[11] == MMPB_ALERT_OPEN; }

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

// ---- the program palette ----

// 216 colours in steps of 51 (red slowest), black up to 254 and white again at 255.
void dwCreate()
{
    if (app::velPalette)
        return;
    constexpr uint32_t kSize = 4 + 256 * sizeof(PALETTEENTRY);
    int32_t h = 0;
    void* adr = nullptr;
    if (emm_alloc(kSize, kPaletteGroup, &h, &adr) < 0 || !adr)
        return;
    FILL(0, kSize, adr);
    auto* lp = static_cast<LOGPALETTE*>(adr);
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    PALETTEENTRY* pe = lp->palPalEntry;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                pe[i * 36 + j * 6 + k] = PALETTEENTRY{BYTE(51 * i), BYTE(51 * j), BYTE(51 * k), 0};
    pe[255] = pe[215];
    app::velPalette = CreatePalette(lp);
    emm_ewrite(h);
    emm_rel(h);
}

// ---- the cross-hair ----

// Inverts a line across the client area at y and one down it at x; drawn twice, it is gone.
void draw_haircross(HDC given)
{
    if (!hcpb.hwnd)
        return;
    HDC dc = given ? given : GetDC(hcpb.hwnd);
    if (!dc)
        return;
    RECT r;
    GetClientRect(hcpb.hwnd, &r);
    const int old = SetROP2(dc, R2_NOT);
    MoveToEx(dc, 0, hcpb.y, nullptr);
    LineTo(dc, r.right, hcpb.y);
    MoveToEx(dc, hcpb.x, 0, nullptr);
    LineTo(dc, hcpb.x, r.bottom);
    SetROP2(dc, old);
    if (!given)
        ReleaseDC(hcpb.hwnd, dc);
}

void erase_haircross()
{
    draw_haircross(nullptr);
    hcpb.hwnd = nullptr;
}

LRESULT dwHairCross(WPARAM wp, LPARAM lp)
{
    if (hcpb.hwnd) {
        if (wp && lp) {
            const auto* pt = reinterpret_cast<const POINT*>(lp);
            hcpb.x = pt->x;
            hcpb.y = pt->y;
        }
        draw_haircross(nullptr);
    }
    return 1;
}

// ---- painting, sizes and scrolling ----

void dwPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    SetGraphicsMode(dc, GM_ADVANCED);
    if (!IsRectEmpty(&ps.rcPaint)) {
        if (app::velPalette) {
            SelectPalette(dc, app::velPalette, FALSE);
            RealizePalette(dc);
        }
        wim_sethdc(h, dc);
        EVD e = window_event(h, WIM_MREDRAW);
        e.x.r[0] = ps.rcPaint.left;
        e.x.r[1] = ps.rcPaint.top;
        e.x.r[2] = ps.rcPaint.right;
        e.x.r[3] = ps.rcPaint.bottom;
        wim_message(&e);
        wim_sethdc(h, nullptr);
    }
    // The content was drawn over the cross-hair inside the damaged area: draw it again there. A
    // cross-hair in another window is not this window's to draw.
    if (hcpb.hwnd == h)
        draw_haircross(dc);
    EndPaint(h, &ps);
}

void dwSize(HWND h, WPARAM wp, LPARAM lp)
{
    if (wp == SIZE_MINIMIZED)
        return;
    EVD e = window_event(h, WIM_MSIZED);
    e.x.par[2] = int16_t(LOWORD(lp));
    e.x.par[3] = int16_t(HIWORD(lp));
    to_window_manager(&e);

    int32_t hdoc = 0;
    uint32_t idx = 0;
    if (pgm_hi(h, &hdoc, &idx) >= 0) {
        EVD d{};
        d.source = 3;
        d.defmod = MN_NONE;
        d.t.type = EV_DISPLAY;
        d.t.modnum = MN_NONE;
        d.hwnd = h;
        int16_t view = 0;
        if (pgm_gview(hdoc, &view) >= 0 && view >= 0 && view <= 2)
            d.t.spec2 = uint8_t(view);
        evm_dispatch(-1, &d);
    }
}

// The thumb's position comes with the message: the bar itself still stands where it was.
void dwScroll(HWND h, bool vertical, int code, int thumb)
{
    static const int16_t arrows[2][4] = {{2, 3, 6, 7}, {0, 1, 4, 5}};
    EVD e{};
    if (code >= SB_LINEUP && code <= SB_PAGEDOWN) {
        e = window_event(h, WIM_MARROWED);
        e.x.par[0] = arrows[vertical][code];
    } else if (code == SB_THUMBPOSITION) {
        const int bar = vertical ? SB_VERT : SB_HORZ;
        int lo = 0, hi = 0;
        GetScrollRange(h, bar, &lo, &hi);
        // The message has 16 bits for it: below zero on a range that reaches there.
        if (thumb > hi)
            thumb = int16_t(thumb);
        e = window_event(h, vertical ? WIM_MVSLID : WIM_MHSLID);
        // An empty range has no thumb to place: the slider stands at its start.
        const int64_t at = hi > lo ? (int64_t(thumb) - lo) * 999 / (int64_t(hi) - lo) + 1 : 1;
        e.x.par[0] = int16_t(std::clamp<int64_t>(at, 1, 1000));
    } else {
        return;
    }
    if (hcpb.hwnd)
        erase_haircross();
    to_window_manager(&e);
}

// ---- the mouse ----

void dwMouseMove(HWND h, LPARAM lp)
{
    if (alert_open())
        return;
    SC_set(0);
    HT_show("");
    if (hcpb.hwnd)
        erase_haircross();
    if (usi_qhc() != 0) {
        hcpb = HCPB{h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        draw_haircross(nullptr);
    }
    usi_mset(-1);
}

void dwBtnDown(HWND h, UINT button, UINT_PTR timer, WPARAM wp, LPARAM lp)
{
    SetTimer(h, timer, kClickTime, nullptr);
    const DWORD t = DWORD(GetMessageTime());
    if ((mpar.btnActive & button) && mpar.hwnd == h && t - mpar.lastClick <= GetDoubleClickTime())
        mpar.numClicks += 1;
    else
        mpar.numClicks = 1;
    mpar.btnActive = button;
    mpar.evSent = 0;
    mpar.lastClick = t;
    mpar.ptPos = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    mpar.keyFlags = UINT(wp);
    mpar.hwnd = h;
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

void dwMouseBtn(HWND h)
{
    EVD e{};
    // Shift counts as it was at the press: released before the click is told, it still makes a
    // Shift click.
    if (mpar.keyFlags & MK_SHIFT) {
        if (down(VK_LSHIFT))
            e.shift |= 0x0200;
        if (down(VK_RSHIFT))
            e.shift |= 0x0100;
        if (!(e.shift & 0x0300))
            e.shift |= 0x0200;
    }
    if (down(VK_MENU))
        e.shift |= 0x0800;
    if (mpar.keyFlags & MK_CONTROL)
        e.shift |= 0x0400;
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        e.curbut |= 1;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000)
        e.curbut |= 2;
    e.t.type = e.shift == 0 ? EV_CLICK : EV_MCLICK;
    e.mousex = int16_t(mpar.ptPos.x);
    e.mousey = int16_t(mpar.ptPos.y);
    e.mbut = int16_t(mpar.btnActive);
    e.nclicks = int16_t(mpar.numClicks);
    e.hwnd = h;
    int32_t id = 0, xid = 0;
    if (wim_own(h, &id, &xid) < 0)
        return;
    evm_dispatch(id, &e);
}

void dwTimer(HWND h, UINT_PTR timer)
{
    if (timer != 1 && timer != 2)
        return;
    if (alert_open())
        return;
    if (mpar.btnActive != timer || mpar.hwnd != h) {
        KillTimer(h, timer);
        return;
    }
    if (GetTickCount() - mpar.lastClick > GetDoubleClickTime())
        KillTimer(h, timer);
    if (mpar.evSent == 0) {
        // Set first: the receiver may run a modal loop in which this timer fires again.
        mpar.evSent = 1;
        dwMouseBtn(h);
    }
}

LRESULT CALLBACK DocumentWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        dwCreate();
        break;
    case WM_DESTROY:
        if (hcpb.hwnd == h)
            hcpb.hwnd = nullptr;
        if (mpar.hwnd == h)
            mpar.hwnd = nullptr;
        break;
    case WM_PAINT:
        dwPaint(h);
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lp) == h) {
            EVD e = window_event(h, WIM_MTOPPED);
            to_window_manager(&e);
            SetFocus(h);
        }
        break;
    case WM_SIZE:
        dwSize(h, wp, lp);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        dwScroll(h, msg == WM_VSCROLL, LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_CLOSE:
        menu_event(CM_CLOSE);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wp == HTCAPTION) {
            dnf_edit(0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        nkc_onKey(h, UINT(wp), TRUE, LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_CHAR:
        nkc_onChar(h, UINT(wp), LOWORD(lp));
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        dwMouseMove(h, lp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        dwBtnDown(h, 1, 1, wp, lp);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        dwBtnDown(h, 2, 2, wp, lp);
        return 0;
    case WM_TIMER:
        dwTimer(h, wp);
        return 0;
    case WM_USER:
        return dwHairCross(wp, lp);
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
