// System metrics, system colours and the few system parameters the program asks for, with the
// values of Windows 95 at 96 dpi ("Windows Standard" scheme, small fonts).
#include <array>
#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/gdifont.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace {

// GetSystemMetrics. Entries marked "screen" follow the desktop size (VELMORA_SCREEN); the desktop
// has no task bar, so the work area is the whole screen.
int metric(int index) {
    const vxwin::win::Desktop& d = vxwin::win::desktop();
    switch (index) {
        case SM_CXSCREEN: return d.width;                       // screen
        case SM_CYSCREEN: return d.height;                      // screen
        case SM_CXVSCROLL: return 16;                           // vertical scroll bar width
        case SM_CYHSCROLL: return 16;                           // horizontal scroll bar height
        case SM_CYCAPTION: return 19;                           // caption 18 and its border line
        case SM_CXBORDER: return 1;
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: return 3;                           // fixed (dialog) frame
        case SM_CYDLGFRAME: return 3;
        case SM_CYVTHUMB: return 16;
        case SM_CXHTHUMB: return 16;
        case SM_CXICON: return 32;
        case SM_CYICON: return 32;
        case SM_CXCURSOR: return 32;
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 19;                              // menu bar 18 and its border line
        case SM_CXFULLSCREEN: return d.width;                   // screen
        case SM_CYFULLSCREEN: return d.height - 19;             // screen less a caption
        case SM_CYKANJIWINDOW: return 0;
        case SM_MOUSEPRESENT: return 1;
        case SM_CYVSCROLL: return 16;                           // scroll arrow height
        case SM_CXHSCROLL: return 16;                           // scroll arrow width
        case SM_DEBUG: return 0;
        case SM_SWAPBUTTON: return 0;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE: return 18;                              // caption button cell
        case SM_CYSIZE: return 18;
        case SM_CXFRAME: return 4;                              // sizing frame
        case SM_CYFRAME: return 4;
        case SM_CXMINTRACK: return 112;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING: return 75;
        case SM_CYICONSPACING: return 75;
        case SM_MENUDROPALIGNMENT: return 0;
        case SM_PENWINDOWS: return 0;
        case SM_DBCSENABLED: return 0;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_SECURE: return 0;
        case SM_CXEDGE: return 2;                               // 3-D edge
        case SM_CYEDGE: return 2;
        case SM_CXMINSPACING: return 160;
        case SM_CYMINSPACING: return 24;
        case SM_CXSMICON: return 16;
        case SM_CYSMICON: return 16;
        case SM_CYSMCAPTION: return 16;                         // tool window caption 15 and line
        case SM_CXSMSIZE: return 15;
        case SM_CYSMSIZE: return 15;
        case SM_CXMENUSIZE: return 18;
        case SM_CYMENUSIZE: return 18;
        case SM_ARRANGE: return 0;                              // ARW_BOTTOMLEFT | ARW_RIGHT
        case SM_CXMINIMIZED: return 160;
        case SM_CYMINIMIZED: return 24;
        case SM_CXMAXTRACK: return d.width + 12;                // screen
        case SM_CYMAXTRACK: return d.height + 12;               // screen
        case SM_CXMAXIMIZED: return d.width + 8;                // screen
        case SM_CYMAXIMIZED: return d.height + 8;               // screen
        case SM_NETWORK: return 3;
        case SM_CLEANBOOT: return 0;
        case SM_CXDRAG: return 2;
        case SM_CYDRAG: return 2;
        case SM_SHOWSOUNDS: return 0;
        case SM_CXMENUCHECK: return 13;
        case SM_CYMENUCHECK: return 13;
        case SM_SLOWMACHINE: return 0;
        case SM_MIDEASTENABLED: return 0;
        case SM_MOUSEWHEELPRESENT: return 1;
    }
    return 0;
}

// GetSysColor: the "Windows Standard" scheme.
constexpr std::array<COLORREF, COLOR_INFOBK + 1> kDefaultColors = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND (the teal desktop)
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

std::array<COLORREF, COLOR_INFOBK + 1> g_colors = kDefaultColors;
std::array<HBRUSH, COLOR_INFOBK + 1> g_brushes{};
UINT g_double_click_time = 500;

COLORREF color(int index) {
    return index >= 0 && index < static_cast<int>(g_colors.size()) ? g_colors[index] : 0;
}

}  // namespace

namespace vxwin::win {

// Called once as the desktop is made.
void install_system_colors() { gdi::set_sys_color_fn(color); }

}  // namespace vxwin::win

int GetSystemMetrics(int nIndex) { return metric(nIndex); }

DWORD GetSysColor(int nIndex) { return color(nIndex); }

HBRUSH GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<int>(g_brushes.size())) return nullptr;
    if (!g_brushes[nIndex]) {
        g_brushes[nIndex] = CreateSolidBrush(g_colors[nIndex]);
        if (auto b = vxwin::gdi::obj_get(g_brushes[nIndex])) b->stock = true;
    }
    return g_brushes[nIndex];
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    if (cElements < 0 || (cElements && (!lpaElements || !lpaRgbValues))) return FALSE;
    for (int i = 0; i < cElements; ++i) {
        const int idx = lpaElements[i];
        if (idx < 0 || idx >= static_cast<int>(g_colors.size())) continue;
        g_colors[idx] = lpaRgbValues[i];
        // The system brush keeps its handle and takes the new colour.
        if (auto b = vxwin::gdi::obj_as<vxwin::gdi::BrushObj>(g_brushes[idx])) b->color = lpaRgbValues[i];
    }
    SendMessageA(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

UINT GetDoubleClickTime() { return g_double_click_time; }

BOOL SetDoubleClickTime(UINT uInterval) {
    g_double_click_time = uInterval ? uInterval : 500;
    return TRUE;
}

namespace vxwin::win {

HFONT ui_font(bool bold) {
    static HFONT fonts[2] = {nullptr, nullptr};
    HFONT& f = fonts[bold ? 1 : 0];
    if (!f) {
        f = CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                        "MS Sans Serif");
        if (auto o = gdi::obj_get(f)) o->stock = true;  // shared by the whole layer
    }
    return f;
}

}  // namespace vxwin::win

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
    (void)uiParam, (void)fWinIni;
    auto put_int = [&](int v) {
        if (!pvParam) return FALSE;
        *static_cast<int*>(pvParam) = v;
        return TRUE;
    };
    switch (uiAction) {
        case SPI_GETWORKAREA: {
            if (!pvParam) return FALSE;
            *static_cast<RECT*>(pvParam) = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            return TRUE;
        }
        case SPI_GETBORDER: return put_int(1);
        case SPI_GETKEYBOARDSPEED: return put_int(31);
        case SPI_GETKEYBOARDDELAY: return put_int(1);
        case SPI_ICONHORIZONTALSPACING: return put_int(GetSystemMetrics(SM_CXICONSPACING));
        case SPI_ICONVERTICALSPACING: return put_int(GetSystemMetrics(SM_CYICONSPACING));
        case SPI_GETICONTITLEWRAP: return put_int(1);
        case SPI_GETMENUDROPALIGNMENT: return put_int(0);
        case SPI_GETDRAGFULLWINDOWS: return put_int(1);
        case SPI_GETSHOWSOUNDS: return put_int(0);
        case SPI_GETWHEELSCROLLLINES: return put_int(3);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
