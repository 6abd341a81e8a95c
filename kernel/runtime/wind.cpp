// Window calls over the application window's MDI client: document windows made, shown, hidden,
// titled and scrolled, the active one, the one under a point, and the frame a window kind adds.

#include <algorithm>
#include <cstring>

#include "vxk/window.h"
#include "vxwin/dialogs.h"
#include "vxwin/mdi.h"
#include "vxwin/memory.h"
#include "vxwin/window.h"

namespace {

// Turns window calls into Windows calls and messages to the MDI client, which is looked up anew
// each time as a child of the application window. The handle from wind_create is the one the other
// calls take; wind_set and wind_get choose their task by a mode number. The info line lives as a
// global atom in a window property, so replacing it and deleting the window both go through
// drop_info.
constexpr char kClass[] = "VXDOCUMENT";
constexpr char kInfoProp[] = "NF";  // the info line, as a global atom of its text
constexpr int kClientId = 1;
constexpr DWORD kChildStyle = 0x04300000;  // clip siblings, both scroll bars

HWND mdi_client()
{
    HWND app = wind_getapp();
    return app ? GetDlgItem(app, kClientId) : nullptr;
}

// The atom has to be released while the window still has the property, because global atoms are
// not freed with the window.
void drop_info(HWND wh)
{
    const ATOM a = ATOM(reinterpret_cast<uintptr_t>(RemovePropA(wh, kInfoProp)));
    if (a)
        GlobalDeleteAtom(a);
}

// Slider position 1..1000 on the bar's own range.
void set_slider(HWND wh, int bar, intptr_t pos)
{
    int lo = 0;
    int hi = 0;
    GetScrollRange(wh, bar, &lo, &hi);
    // Position 500 on a range of 0 to 100 gives 499 * 100 / 999 = 49.
    const int64_t at = lo + (int64_t(pos) - 1) * (int64_t(hi) - lo) / 999;
    // Position 0, which the window manager sends for the start, can fall below the range, so it is
    // held at the end.
    SetScrollPos(wh, bar, int(std::clamp<int64_t>(at, std::min(lo, hi), std::max(lo, hi))), TRUE);
}

}  // namespace

HWND wind_create(uint32_t kind, int32_t x, int32_t y, int32_t w, int32_t h)
{
    HWND client = mdi_client();
    if (!client)
        return nullptr;
    MDICREATESTRUCTA mcs{};
    mcs.szClass = kClass;
    mcs.szTitle = "";
    mcs.hOwner = reinterpret_cast<HANDLE>(GetWindowLongPtr(wind_getapp(), GWLP_HINSTANCE));
    mcs.x = x;
    mcs.y = y;
    mcs.cx = w;
    mcs.cy = h;
    mcs.style = kind | kChildStyle;
    // The message is handled before the call returns, so the structure may live on the stack.
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

int16_t wind_delete(HWND wh)
{
    // Must precede the destruction, after which the property can no longer be read.
    drop_info(wh);
    if (HWND client = mdi_client())
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(wh), 0);
    return 0;
}

int16_t wind_open(HWND wh, int32_t x, int32_t y, int32_t w, int32_t h)
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // Serves as the test of the handle: if it fails, nothing is shown and 0 is returned.
    if (!GetWindowPlacement(wh, &wp))
        return 0;
    // A window that is already visible keeps its position and size.
    if (!IsWindowVisible(wh)) {
        ShowWindow(wh, SW_SHOWNORMAL);
        MoveWindow(wh, x, y, w, h, TRUE);
    }
    return 1;
}

int16_t wind_close(HWND wh)
{
    ShowWindow(wh, SW_HIDE);
    return 1;
}

// The value is a text pointer for modes 2 and 3 and a slider position for 8 and 9. Unknown modes
// do nothing and still return 1.
int16_t wind_set(HWND wh, int16_t mode, intptr_t value)
{
    const char* text = reinterpret_cast<const char*>(value);
    switch (mode) {
    case 2:
        SetWindowTextA(wh, text);
        break;
    case 3:
        // The old atom goes first, so null or empty text simply removes the info line.
        drop_info(wh);
        if (text && *text)
            SetPropA(wh, kInfoProp, reinterpret_cast<HANDLE>(uintptr_t(GlobalAddAtom(text))));
        break;
    case 8:
        set_slider(wh, SB_HORZ, value);
        break;
    case 9:
        set_slider(wh, SB_VERT, value);
        break;
    default:
        break;
    }
    return 1;
}

int16_t wind_get(HWND, int16_t mode, HWND* pwh)
{
    HWND client = mdi_client();
    // The result is left unwritten here, so callers must preset it.
    if (!client)
        return 0;
    if (mode == 10 && pwh)
        *pwh = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
    return 1;
}

HWND wind_find(int32_t x, int32_t y)
{
    HWND wh = WindowFromPoint(POINT{x, y});
    // One character more than the class name needs, so that a longer name starting the same way is
    // not cut down to a match.
    char name[sizeof kClass + 1] = {};
    if (!wh || !GetClassNameA(wh, name, sizeof name))
        return nullptr;
    return std::strcmp(name, kClass) == 0 ? wh : nullptr;
}

// Mode 0 goes from work area to outer rectangle, any other mode back. On failure the results are
// not written.
int16_t wind_calc(int16_t mode, uint32_t kind, int32_t x, int32_t y, uint32_t w, uint32_t h, int32_t* px,
                  int32_t* py, uint32_t* pw, uint32_t* ph)
{
    const RECT given{x, y, int(int64_t(x) + w), int(int64_t(y) + h)};
    RECT r = given;
    if (!AdjustWindowRect(&r, kind, FALSE))
        return 0;
    // With a frame of 4, a left edge of 100 was moved to 96, and 200 - 96 gives 104.
    if (mode != 0) {
        // Each edge moves in by as much as the frame moved it out.
        r = RECT{2 * given.left - r.left, 2 * given.top - r.top, 2 * given.right - r.right,
                 2 * given.bottom - r.bottom};
    }
    *px = r.left;
    *py = r.top;
    *pw = uint32_t(r.right - r.left);
    *ph = uint32_t(r.bottom - r.top);
    return 1;
}

int16_t wind_update(int16_t) { return 1; }
