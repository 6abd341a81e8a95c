// ChooseColor: 48 basic colours, the caller's 16 custom colours, red, green and blue fields, a
// sample of the colour, and a button that adds it to the custom colours.
#include <algorithm>
#include <cstdio>

#include "ctl_internal.h"
#include "dlg_internal.h"
#include "vxwin/commdlg.h"

namespace vxwin::commdlg {
namespace {

// Runs a modal colour picker on a working copy of the caller's choices. ChooseColorA fills a
// ColorDialog on its stack, builds the template in memory and passes the state's address to
// color_proc, which keeps it in DWL_USER. Clicks and typed numbers change only that state. The
// owner-drawn cells and the sample get their colours from it through swatch when WM_DRAWITEM
// arrives, so a change needs an InvalidateRect to show. The caller's structure and custom colours
// are written only after OK.
constexpr int kSample = 709;

// Six rows of eight: light, full, dark and darker tints of the hues, then greys.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128), RGB(128, 255, 255), RGB(0, 128, 255), RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),  RGB(0, 255, 255),   RGB(0, 128, 192), RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128), RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),  RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),  RGB(0, 0, 255),     RGB(0, 0, 160),   RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),   RGB(0, 0, 128),     RGB(0, 0, 64),    RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128), RGB(192, 192, 192), RGB(64, 0, 64),  RGB(255, 255, 255),
};

// Dialog state for one ChooseColorA call. next_custom stays within 0 to 15 and is the custom cell
// the next add overwrites; updating is true while show_color fills the number fields.
struct ColorDialog {
    CHOOSECOLORA* cc = nullptr;
    COLORREF color = 0;
    COLORREF custom[16] = {};
    int next_custom = 0;
    bool updating = false;
};

// Ids outside both grids, such as kSample, fall through to the current colour, so kSample must
// stay clear of the two id ranges.
COLORREF swatch(const ColorDialog& d, int id) {
    if (id >= VX_CC_BASIC && id < VX_CC_BASIC + 48) return kBasic[id - VX_CC_BASIC];
    if (id >= VX_CC_CUSTOM && id < VX_CC_CUSTOM + 16) return d.custom[id - VX_CC_CUSTOM];
    return d.color;
}

// Setting a field's text raises EN_CHANGE, just as typing does; the flag makes color_proc ignore
// it, so a half-filled set of fields is never read back as input.
void show_color(HWND dlg, ColorDialog& d) {
    d.updating = true;
    SetDlgItemInt(dlg, VX_CC_RED, GetRValue(d.color), FALSE);
    SetDlgItemInt(dlg, VX_CC_GREEN, GetGValue(d.color), FALSE);
    SetDlgItemInt(dlg, VX_CC_BLUE, GetBValue(d.color), FALSE);
    d.updating = false;
    InvalidateRect(GetDlgItem(dlg, kSample), nullptr, FALSE);
}

// The focus rectangle goes on the outer edge before the inset of 2, so it stays visible around the
// sunken frame. BF_ADJUST shrinks r to the inside of that frame, which keeps the colour fill from
// covering it.
void draw_swatch(const DRAWITEMSTRUCT& dis, COLORREF c) {
    RECT r = dis.rcItem;
    FillRect(dis.hDC, &r, GetSysColorBrush(COLOR_3DFACE));
    if (dis.itemState & ODS_FOCUS) DrawFocusRect(dis.hDC, &r);
    InflateRect(&r, -2, -2);
    DrawEdge(dis.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const HBRUSH b = CreateSolidBrush(c);
    FillRect(dis.hDC, &r, b);
    DeleteObject(b);
}

INT_PTR CALLBACK color_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer.
    auto* d = reinterpret_cast<ColorDialog*>(GetWindowLongA(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongA(dlg, DWL_USER, lp);
            d = reinterpret_cast<ColorDialog*>(lp);
            for (int id : {VX_CC_RED, VX_CC_GREEN, VX_CC_BLUE}) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 3, 0);
            show_color(dlg, *d);
            return TRUE;
        case WM_DRAWITEM: {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            draw_swatch(*dis, swatch(*d, static_cast<int>(dis->CtlID)));
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (id == IDOK || id == IDCANCEL) {
                EndDialog(dlg, id);
                return TRUE;
            }
            if ((id >= VX_CC_BASIC && id < VX_CC_BASIC + 48) || (id >= VX_CC_CUSTOM && id < VX_CC_CUSTOM + 16)) {
                d->color = swatch(*d, id);
                // Picking a custom cell also makes it the target of the next add. The single
                // comparison relies on the basic ids lying below VX_CC_CUSTOM.
                if (id >= VX_CC_CUSTOM) d->next_custom = id - VX_CC_CUSTOM;
                show_color(dlg, *d);
                return TRUE;
            }
            if ((id == VX_CC_RED || id == VX_CC_GREEN || id == VX_CC_BLUE) && HIWORD(wp) == EN_CHANGE && !d->updating) {
                BOOL ok = FALSE;
                // Three digits allow up to 999, so 300 counts as 255; an empty field reads as 0.
                // The other two components come from the current colour.
                const UINT v = std::min<UINT>(255, GetDlgItemInt(dlg, id, &ok, FALSE));
                const BYTE r = GetRValue(d->color), g = GetGValue(d->color), b = GetBValue(d->color);
                d->color = id == VX_CC_RED ? RGB(v, g, b) : id == VX_CC_GREEN ? RGB(r, v, b) : RGB(r, g, v);
                InvalidateRect(GetDlgItem(dlg, kSample), nullptr, FALSE);
                return TRUE;
            }
            if (id == VX_CC_ADD) {
                d->custom[d->next_custom] = d->color;
                InvalidateRect(GetDlgItem(dlg, VX_CC_CUSTOM + d->next_custom), nullptr, FALSE);
                // Wraps after the last cell: 15 is followed by 0.
                d->next_custom = (d->next_custom + 1) % 16;
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

}  // namespace
}  // namespace vxwin::commdlg

BOOL ChooseColorA(LPCHOOSECOLORA lpcc) {
    using namespace vxwin::commdlg;
    // Cleared first, so that a cancelled dialog returns FALSE with error 0 and can be told from a
    // failure.
    set_error(0);
    if (!lpcc || lpcc->lStructSize < sizeof(CHOOSECOLORA)) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    ColorDialog d;
    d.cc = lpcc;
    // The mask drops the top byte, leaving the three colour components; without CC_RGBINIT the
    // dialog starts at black.
    d.color = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult & 0xFFFFFF : 0;
    if (lpcc->lpCustColors) std::copy(lpcc->lpCustColors, lpcc->lpCustColors + 16, d.custom);

    vxwin::dlg::TemplateBuilder t(DS_MODALFRAME | DS_CENTER | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 230, 176,
                                  "Color");
    t.item("STATIC", "&Basic colors:", static_cast<DWORD>(-1), SS_LEFT, 6, 5, 120, 9);
    // Cell 13 lands in column 5, row 1, at x = 6 + 5 * 14 = 76 and y = 15 + 12 = 27. Only the
    // first cell has WS_GROUP and WS_TABSTOP, so Tab enters the grid once and the arrow keys move
    // within it.
    for (int i = 0; i < 48; ++i)
        t.item("BUTTON", "", VX_CC_BASIC + i, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 6 + (i % 8) * 14,
               15 + (i / 8) * 12, 14, 12);
    t.item("STATIC", "&Custom colors:", static_cast<DWORD>(-1), SS_LEFT, 6, 92, 120, 9);
    for (int i = 0; i < 16; ++i)
        t.item("BUTTON", "", VX_CC_CUSTOM + i, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 6 + (i % 8) * 14,
               102 + (i / 8) * 12, 14, 12);
    t.item("STATIC", "", kSample, SS_OWNERDRAW, 130, 15, 94, 40);
    // Each label comes just before its edit field because a label's mnemonic moves the focus to
    // the control that follows it.
    t.item("STATIC", "&Red:", static_cast<DWORD>(-1), SS_RIGHT, 130, 64, 40, 9);
    t.item("EDIT", "", VX_CC_RED, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 174, 62, 30, 12);
    t.item("STATIC", "&Green:", static_cast<DWORD>(-1), SS_RIGHT, 130, 80, 40, 9);
    t.item("EDIT", "", VX_CC_GREEN, WS_BORDER | WS_TABSTOP | ES_NUMBER, 174, 78, 30, 12);
    t.item("STATIC", "Bl&ue:", static_cast<DWORD>(-1), SS_RIGHT, 130, 96, 40, 9);
    t.item("EDIT", "", VX_CC_BLUE, WS_BORDER | WS_TABSTOP | ES_NUMBER, 174, 94, 30, 12);
    t.item("BUTTON", "&Add to Custom Colors", VX_CC_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 130, 114, 94, 14);
    t.item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 6, 155, 50, 14);
    t.item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 62, 155, 50, 14);
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, t.get(), lpcc->hwndOwner, color_proc, reinterpret_cast<LPARAM>(&d));
    if (r == -1) {
        set_error(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    // Cancel leaves here, dropping colours added to the custom cells during the dialog as well as
    // the chosen one.
    if (r != IDOK) return FALSE;
    lpcc->rgbResult = d.color;
    if (lpcc->lpCustColors) std::copy(d.custom, d.custom + 16, lpcc->lpCustColors);
    return TRUE;
}
