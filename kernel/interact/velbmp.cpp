// The grey dialog class and the bitmap control, which reports clicks to its parent.

#include <cstdlib>
#include <cstring>
#include <string>

#include "interact/wndkit.h"
#include "vxk/drawing.h"
#include "vxk/sheet.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

namespace {

// Registers two global window classes: a dialog class that erases itself in light grey, and a
// child control that shows a bitmap and posts clicks to its parent. The control loads its bitmap
// at WM_CREATE and keeps the handle in its window word, where painting, replacement and
// destruction find it. It owns that handle, so a replaced or leftover bitmap is deleted here.
constexpr int kBitmapWord = 0;

LRESULT CALLBACK gray_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // For this message wp carries the device context, and returning 1 tells Windows the background
    // is done, so DefDlgProcA never paints its own colour.
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(h, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, vxk_wnd::light_grey());
        return 1;
    }
    return DefDlgProcA(h, msg, wp, lp);
}

HBITMAP bitmap_of(HWND h) { return reinterpret_cast<HBITMAP>(GetWindowLongA(h, kBitmapWord)); }

// The creating module's bitmap: a resource id when the window text is a number, a resource name
// for other text, control id + 10000 without text.
HBITMAP load_bitmap(HWND h, const CREATESTRUCTA& cs)
{
    const std::string text = cs.lpszName ? cs.lpszName : "";
    if (text.empty())
        return LoadBitmapA(cs.hInstance, MAKEINTRESOURCEA(WORD(GetWindowLongA(h, GWL_ID) + 10000)));
    char* end = nullptr;
    const unsigned long id = std::strtoul(text.c_str(), &end, 10);
    // strtoul accepts a sign or leading blanks, so the digit check sends "+5" to the name lookup;
    // so does "70000", which does not fit a WORD.
    if (*end == 0 && text.find_first_not_of("0123456789") == std::string::npos && id <= 0xFFFF)
        return LoadBitmapA(cs.hInstance, MAKEINTRESOURCEA(WORD(id)));
    return LoadBitmapA(cs.hInstance, text.c_str());
}

void paint_bitmap(HWND h, HDC hdc)
{
    HBITMAP hbm = bitmap_of(h);
    BITMAP bm{};
    // Without a usable bitmap only the class background shows; the size test also keeps the
    // divisions by bw and bh below from dividing by zero.
    if (!hbm || !GetObjectA(hbm, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    RECT cr;
    GetClientRect(h, &cr);
    const int cw = cr.right, ch = cr.bottom, bw = bm.bmWidth, bh = bm.bmHeight;
    const DWORD style = DWORD(GetWindowLongA(h, GWL_STYLE));
    if (!(style & PSB_STRETCH)) {
        // A bitmap larger than the client area gets negative offsets and is cropped evenly on both
        // sides.
        DrawBitmap(hdc, hbm, (cw - bw) / 2, (ch - bh) / 2, SRCCOPY);
        return;
    }
    int x = 0, y = 0, w = cw, ht = ch;
    if (style & PSB_KEEPRATIO) {
        // Fitted to the width unless that makes it too tall.
        if (1000 * cw / bw <= 1000 * ch / bh) {
            ht = bh * cw / bw;
            y = (ch - ht) / 2;
        } else {
            // A 50 x 50 bitmap in a 200 x 100 client compares 4000 with 2000, so the height
            // decides: w = 100, x = 50.
            w = bw * ch / bh;
            x = (cw - w) / 2;
        }
    }
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, hbm);
    const int oldmode = SetStretchBltMode(hdc, COLORONCOLOR);
    StretchBlt(hdc, x, y, w, ht, mem, 0, 0, bw, bh, SRCCOPY);
    SetStretchBltMode(hdc, oldmode);
    // GDI cannot delete a bitmap that is still selected into a device context, which PSB_SETBITMAP
    // and WM_DESTROY need to do later.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The modifier bits are ORed into the notification code, so the parent must mask them off before
// comparing it.
void notify_click(HWND h, WORD code)
{
    if (GetKeyState(VK_MENU) < 0)
        code |= PSBN_ALT;
    if (GetKeyState(VK_CONTROL) < 0)
        code |= PSBN_CTRL;
    if (GetKeyState(VK_SHIFT) < 0)
        code |= PSBN_SHIFT;
    PostMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetWindowLongA(h, GWL_ID), code), reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK bitmap_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (DWORD(cs->style) & PSB_DISABLED)
            EnableWindow(h, FALSE);
        SetWindowLongA(h, kBitmapWord, reinterpret_cast<LONG_PTR>(load_bitmap(h, *cs)));
        return 0;
    }
    case WM_DESTROY:
        DeleteObject(bitmap_of(h));
        SetWindowLongA(h, kBitmapWord, 0);
        return 0;
    case WM_PAINT:
        vxk_wnd::paint_window(h, paint_bitmap);
        return 0;
    case PSB_SETBITMAP:
        // The caller hands over the new bitmap and must not delete it afterwards.
        DeleteObject(bitmap_of(h));
        SetWindowLongA(h, kBitmapWord, LONG_PTR(wp));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        notify_click(h, PSBN_CLICK);
        return 0;
    case WM_LBUTTONDBLCLK:
        notify_click(h, PSBN_DBLCLK);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

BOOL register_graydlg(HINSTANCE hinstCurrent)
{
    // DefDlgProcA keeps its dialog state in the DLGWINDOWEXTRA bytes.
    return vxk_wnd::register_class(hinstCurrent, "gray_dlg", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, gray_proc,
                                   DLGWINDOWEXTRA, vxk_wnd::light_grey());
}

BOOL registerBitmap(HINSTANCE hinstCurrent)
{
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive; the 4 extra bytes hold the bitmap handle
    // at kBitmapWord.
    return vxk_wnd::register_class(hinstCurrent, "pscbitmap", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
                                   bitmap_proc, 4, vxk_wnd::light_grey());
}
