// The editor window: its procedure, palette, scrolling and zooming, the colour field of the
// editor's dialogs, and the main program's controls switched off while the editor is open.

#include <cstring>

#include "vector.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "mstart.h"
#include "vxwin.h"

namespace vec {

namespace {

// These two are inverses up to rounding, and the resolution goes in the place belonging to the
// pixel side.
int32_t units(int32_t px, uint32_t res) { return mca_m(px, MEA_PIXEL, MEA_BASE, res, 0); }
int32_t pixels(int32_t u, uint32_t res) { return mca_m(u, MEA_BASE, MEA_PIXEL, 0, res); }

// One axis of the view, so that both scroll bars share one body.
struct Axis {
    // Member pointers select the same field in whichever CLR, BTP or SFRM they are applied to, so
    // cur_size and total_size share one description.
    int32_t CLR::*pos;
    uint32_t CLR::*ext;
    int32_t BTP::*origin;
    uint32_t SFRM::*res;
    int16_t area;  // get_visible_area's type
    int bar;
    // Points at the global that remembers this bar's thumb.
    int32_t* scroll;
};
const Axis kHorz{&CLR::x, &CLR::w, &BTP::bleft, &SFRM::dpix, 1, SB_HORZ, &curHPos};
const Axis kVert{&CLR::y, &CLR::h, &BTP::btop, &SFRM::dpiy, 0, SB_VERT, &curVPos};

// Sets the view's position on one axis, lets get_visible_area rebuild the pixel mapping from it,
// then brings zoom, the thumb and the window's contents into line. Codes that cannot move the view
// return before any of that.
void scroll(HWND hwnd, const Axis& a, int code, int pos)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    const int32_t extent = a.bar == SB_HORZ ? c.right - c.left : c.bottom - c.top;
    const bool differ = std::memcmp(&cur_size, &total_size, sizeof(CLR)) != 0;
    const uint32_t res = s_frm.*a.res;
    int32_t step = 0;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        // An unzoomed view has nowhere to go. Otherwise a step back is refused once the view
        // already starts before the total area.
        if (!differ || total_size.*a.pos > cur_size.*a.pos)
            return;
        step = code == SB_LINEUP ? line_step(extent) : page_step(extent);
        // The step is applied in whole pixels and converted back, so that the new origin agrees
        // with the distance ScrollWindow moves the picture. An origin at pixel 400 with a step of
        // 40 goes to 360.
        cur_size.*a.pos = units(pixels(btp.*a.origin, res) - step, res);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (!differ || uint32_t(cur_size.*a.pos + cur_size.*a.ext) > uint32_t(total_size.*a.pos + total_size.*a.ext))
            return;
        // Negative because the contents move up or left when the view goes forward; subtracting it
        // below increases the position.
        step = -(code == SB_LINEDOWN ? line_step(extent) : page_step(extent));
        cur_size.*a.pos = units(pixels(btp.*a.origin, res) - step, res);
        break;
    case SB_THUMBPOSITION:
        if (!differ)
            return;
        // The reverse of scroll_pos, with half the divisor added to round to nearest. For pos
        // 8192, a total of 2000 and a view of 1000, (8192000 + 8192) / 16385 gives an offset of
        // 500.
        cur_size.*a.pos = total_size.*a.pos +
                          int32_t((int64_t{pos} * (int64_t{total_size.*a.ext} - cur_size.*a.ext) + 16385 / 2) / 16385);
        break;
    default:
        // Other codes, including the tracking ones sent during a drag, are ignored, so the view
        // moves when the thumb is released.
        return;
    }
    // Must follow the change to cur_size and precede PixToVel, which is handed the frRect computed
    // here.
    get_visible_area(a.area);
    int16_t vx, vy;
    PixToVel(frRect, 0, 0, &vx, &vy);
    if (a.bar == SB_HORZ)
        zoom.x = vx;
    else
        zoom.y = vy;
    *a.scroll = code == SB_THUMBPOSITION
                    ? pos
                    : scroll_pos(cur_size.*a.pos, total_size.*a.pos, cur_size.*a.ext, total_size.*a.ext);
    // A line or page step shifts the pixels already drawn and leaves the uncovered strip to be
    // painted; a thumb jump has step 0 and repaints the whole window.
    if (step)
        ScrollWindow(hwnd, a.bar == SB_HORZ ? step : 0, a.bar == SB_VERT ? step : 0, nullptr, nullptr);
    else
        InvalidateRect(hwnd, nullptr, TRUE);
    SetScrollPos(hwnd, a.bar, *a.scroll, TRUE);
}

void min_track(LPARAM lp)
{
    MINMAXINFO* m = reinterpret_cast<MINMAXINFO*>(lp);
    // lp points to the structure Windows reads back after the message, so writing to it is what
    // sets the smallest size, 200 by 100 pixels.
    m->ptMinTrackSize = POINT{200, 100};
}

}  // namespace

int32_t create_pal()
{
    // An existing palette is kept, so repeated calls create no second one.
    if (vecPalette)
        return 0;
    // LOGPALETTE declares a single entry at its end; this has the same layout with room for 256.
    struct {
        WORD version, entries;
        PALETTEENTRY e[256];
    } lp{};
    lp.version = 0x300;
    lp.entries = 256;
    // A cube of 6 levels per colour, 51 apart, so that level 5 reaches 255. Levels 1, 2, 3 go to
    // entry 36 + 12 + 3 = 51 as 51, 102, 153.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                lp.e[36 * r + 6 * g + b] = PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
    // The cube ends at entry 215, white, which is repeated in the last entry; those between stay
    // black from the zeroed structure.
    lp.e[255] = lp.e[215];
    vecPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    return vecPalette ? 0 : -4;
}

int wpCreate(HWND hwnd, void*)
{
    // Cleared first, since create_pal would otherwise keep the old handle.
    vecPalette = nullptr;
    stat = create_pal();
    whprev = usi_sthwnd(hwnd);
    return 1;
}

void wpHScroll(HWND hwnd, HWND, int code, int pos) { scroll(hwnd, kHorz, code, pos); }

void wpVScroll(HWND hwnd, HWND, int code, int pos) { scroll(hwnd, kVert, code, pos); }

// Tries the dragged rectangle as the new view and keeps it if the visible part of the frame is
// large enough; otherwise the old view returns. The result is 0 either way.
int32_t FindZoomFactor(RECT rect)
{
    HWND hwnd = ord._sys.hwnd;
    // Both are kept because the trial overwrites cur_size, and the accepted branch zoom.
    const CLR kept_cur = cur_size, kept_zoom = zoom;
    // Window pixels become document units by adding the view's origin in pixels first; the extents
    // need no origin. This uses the old resolution, so it must come before wpSize replaces it.
    cur_size = CLR{units(rect.left + pixels(btp.bleft, s_frm.dpix), s_frm.dpix),
                   units(rect.top + pixels(btp.btop, s_frm.dpiy), s_frm.dpiy),
                   uint32_t(units(rect.right - rect.left, s_frm.dpix)),
                   uint32_t(units(rect.bottom - rect.top, s_frm.dpiy))};
    wpSize(hwnd, 0, 0, 0);
    RECT c{};
    GetClientRect(hwnd, &c);
    int16_t x0, y0, x1, y1;
    PixToVel(frRect, c.left, c.top, &x0, &y0);
    PixToVel(frRect, c.right, c.bottom, &x1, &y1);
    // Sign extension followed by an unsigned type makes negative positions very large, so a window
    // running from -5 to 300 does not pass the test below.
    const uint32_t ux0 = uint32_t(int32_t(x0)), uy0 = uint32_t(int32_t(y0));
    const uint32_t ux1 = uint32_t(int32_t(x1)), uy1 = uint32_t(int32_t(y1));
    // The 100 on each axis limits how far one can zoom in, measured in the units PixToVel yields.
    if (ux1 > ux0 && uy1 >= uy0 && ux1 - ux0 >= 100 && uy1 - uy0 >= 100) {
        zoom = CLR{x0, y0, ux1 - ux0, uy1 - uy0};
        curHPos = scroll_pos(cur_size.x, total_size.x, cur_size.w, total_size.w);
        curVPos = scroll_pos(cur_size.y, total_size.y, cur_size.h, total_size.h);
        SetScrollPos(hwnd, SB_HORZ, curHPos, TRUE);
        SetScrollPos(hwnd, SB_VERT, curVPos, TRUE);
    } else {
        cur_size = kept_cur;
        zoom = kept_zoom;
        // Restoring the boxes is not enough: the trial also changed btp, frRect and the
        // resolution, which this fit computes again.
        wpSize(hwnd, 0, 0, 0);
    }
    return 0;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        wpCreate(hwnd, reinterpret_cast<void*>(lp));
        return 0;
    case WM_SIZE:
        wpSize(hwnd, UINT(wp), LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_PAINT:
        wpPaint(hwnd);
        return 0;
    case WM_CLOSE:
        wpClose(hwnd);
        // Returned without the default handling, which would destroy the window, so closing is
        // left to wpClose.
        return 1;
    case WM_MOUSEMOVE:
        // The halves are read as signed, because with the mouse captured the pointer can be left
        // of or above the client area.
        wpMouseMove(hwnd, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), UINT(wp));
        return 0;
    case WM_LBUTTONDOWN:
        wpLButtonDown(hwnd, 0, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), UINT(wp));
        return 0;
    case WM_LBUTTONUP:
        wpLButtonUp(hwnd, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), UINT(wp));
        return 0;
    case WM_RBUTTONDOWN:
        wpRButtonDown(hwnd, 0, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), UINT(wp));
        return 0;
    case WM_TIMER:
        wpTimer(hwnd, UINT(wp));
        return 0;
    case WM_GETMINMAXINFO:
        min_track(lp);
        return 0;
    case WM_HSCROLL:
        // LOWORD of wp is the scroll code and HIWORD the thumb position, which has a meaning just
        // for the thumb codes.
        wpHScroll(hwnd, reinterpret_cast<HWND>(lp), LOWORD(wp), int16_t(HIWORD(wp)));
        return 0;
    case WM_VSCROLL:
        wpVScroll(hwnd, reinterpret_cast<HWND>(lp), LOWORD(wp), int16_t(HIWORD(wp)));
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK ColWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c;
        GetClientRect(hwnd, &c);
        // The field's colour lives in the window's extra bytes at offset 0, shared by painting and
        // choosing.
        HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongA(hwnd, 0)));
        FillRect(dc, &c, b);
        // The brush is made anew for each paint and has to be freed here, or GDI objects would
        // pile up.
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 1;
    }
    case WM_LBUTTONDOWN: {
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = usi_gthwnd();
        cc.rgbResult = COLORREF(GetWindowLongA(hwnd, 0));
        // The dialog writes custom colours back into this array, so they are still there the next
        // time it opens.
        cc.lpCustColors = reinterpret_cast<COLORREF*>(clr_lst.cust_col);
        cc.Flags = CC_RGBINIT | CC_SHOWHELP;
        // On cancel the stored colour stays and the parent hears nothing.
        if (ChooseColorA(&cc)) {
            SetWindowLongA(hwnd, 0, LONG(cc.rgbResult));
            InvalidateRect(hwnd, nullptr, FALSE);
            // Reports the change as a button reports a click, with notification code 0 and the
            // control's id, after the new colour has been stored for the parent to read.
            PostMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
        }
        return 1;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

int32_t enable_velmora(int flag)
{
    HWND app = wind_getapp();
    if (!app)
        return 0;
    if (HMENU m = GetMenu(app)) {
        // Enabling covers menu positions 0 to 3, while disabling greys 0 and 3.
        if (flag) {
            for (UINT i = 0; i < 4; ++i)
                EnableMenuItem(m, i, MF_BYPOSITION | MF_ENABLED);
        } else {
            EnableMenuItem(m, 0, MF_BYPOSITION | MF_GRAYED);
            EnableMenuItem(m, 3, MF_BYPOSITION | MF_GRAYED);
        }
        // The menu bar does not redraw by itself when its items change state.
        DrawMenuBar(app);
    }
    for (int id : {1, 100, 101, 102, 103})
        if (HWND c = GetDlgItem(app, id))
            EnableWindow(c, flag ? TRUE : FALSE);
    return 0;
}

void register_classes()
{
    WNDCLASSA wc{};
    wc.style = 0x4003;
    wc.lpfnWndProc = WndProc;
    // Room for the one LONG in which ColWndProc keeps its colour; the second class inherits it
    // through the copy below.
    wc.cbWndExtra = 4;
    wc.hInstance = _hModule;
    wc.hbrBackground = CreateSolidBrush(0xC0C0C0);
    wc.lpszClassName = "Vector";
    RegisterClassA(&wc);
    WNDCLASSA cw = wc;
    cw.style = 0x4200;
    cw.lpfnWndProc = ColWndProc;
    cw.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    cw.lpszClassName = "ColDlgWnd";
    RegisterClassA(&cw);
    // Cursors loaded with the module handle come from its own resources, those with a null handle
    // from the system.
    poinCur = LoadCursorA(_hModule, "Pointinghand");
    moveCur = LoadCursorA(_hModule, "Movinghand");
    crossCur = LoadCursorA(nullptr, IDC_CROSS);
    delpointCur = LoadCursorA(_hModule, "DeletePCur");
    hammerCur = LoadCursorA(_hModule, "Hammer");
    chgPathdir = LoadCursorA(_hModule, "ChgPthDir");
    magnifyCur = LoadCursorA(_hModule, "Magnify");
    arrowCur = LoadCursorA(nullptr, IDC_ARROW);
    waitCur = LoadCursorA(nullptr, IDC_WAIT);
    roundCur = LoadCursorA(_hModule, "Round");
    cutCur = LoadCursorA(_hModule, "Cut");
    joinCur = LoadCursorA(_hModule, "Join");
    snapCur = LoadCursorA(_hModule, "Snap");
}

void unregister_classes()
{
    WNDCLASSA wc{};
    if (GetClassInfoA(_hModule, "Vector", &wc) && wc.hbrBackground)
        DeleteObject(wc.hbrBackground);
    UnregisterClassA("Vector", _hModule);
    UnregisterClassA("ColDlgWnd", _hModule);
}

}  // namespace vec
