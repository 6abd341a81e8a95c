// ChooseFont: a list of the font families, bold and italic boxes and the size in points. The
// chosen face is realised once to tell its pitch and family.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dlg_internal.h"
#include "font_engine.h"
#include "vxwin/commdlg.h"
#include "vxwin/strings.h"

namespace vxwin::commdlg {
namespace {

// Lets the user pick a font and writes it to the caller's LOGFONTA. ChooseFontA turns the caller's
// font into points, collects the face names and runs a modal dialog on a FontDialog of its own,
// which font_proc reaches through DWLP_USER. font_proc stores the choice there when OK finds a
// usable size; ChooseFontA then converts the points back to a height and realises the font. The
// caller's structures are written only at the end, so cancelling leaves them untouched.
struct FontDialog {
    CHOOSEFONTA* cf = nullptr;
    LOGFONTA lf{};
    int points = 10;
    std::vector<std::string> faces;  // code page 1252
};

// Falls back to 96 when there is no screen DC or it reports nothing positive, so callers can
// divide by the result.
int screen_dpi()
{
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

INT_PTR CALLBACK font_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = reinterpret_cast<FontDialog*>(GetWindowLongA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongA(dlg, DWLP_USER, lp);
        d = reinterpret_cast<FontDialog*>(lp);
        const HWND list = GetDlgItem(dlg, VX_CF_FACE);
        for (const std::string& f : d->faces)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
        LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(d->lf.lfFaceName));
        // A face that is not in the list, for instance one filtered out, selects the first entry.
        SendMessageA(list, LB_SETCURSEL, at == LB_ERR ? 0 : at, 0);
        // Weights from FW_BOLD up show as bold. On OK the box gives just FW_BOLD or FW_NORMAL, so
        // a weight in between is not kept.
        CheckDlgButton(dlg, VX_CF_BOLD, d->lf.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, VX_CF_ITALIC, d->lf.lfItalic ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(dlg, VX_CF_SIZE, UINT(d->points), FALSE);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        if (id == IDOK || (id == VX_CF_FACE && HIWORD(wp) == LBN_DBLCLK)) {
            BOOL ok = FALSE;
            const UINT pt = GetDlgItemInt(dlg, VX_CF_SIZE, &ok, FALSE);
            if (!ok || pt < 1 || pt > 1638) {
                // A size that no font takes: the field is shown again.
                MessageBeep(MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(dlg, VX_CF_SIZE));
                return TRUE;
            }
            const LRESULT sel = SendDlgItemMessageA(dlg, VX_CF_FACE, LB_GETCURSEL, 0, 0);
            // The list box has no LBS_SORT, so its indexes are those of faces; sorting the list
            // would pick wrong names here. Without a selection the old face name stays.
            if (sel != LB_ERR && size_t(sel) < d->faces.size())
                std::snprintf(d->lf.lfFaceName, LF_FACESIZE, "%s", d->faces[size_t(sel)].c_str());
            d->points = int(pt);
            d->lf.lfWeight = IsDlgButtonChecked(dlg, VX_CF_BOLD) ? FW_BOLD : FW_NORMAL;
            d->lf.lfItalic = IsDlgButtonChecked(dlg, VX_CF_ITALIC) ? 1 : 0;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace
}  // namespace vxwin::commdlg

BOOL ChooseFontA(LPCHOOSEFONTA lpcf)
{
    using namespace vxwin::commdlg;
    set_error(0);
    // A missing lpLogFont is reported with the same code as a wrong size.
    if (!lpcf || lpcf->lStructSize < sizeof(CHOOSEFONTA) || !lpcf->lpLogFont) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    const int dpi = screen_dpi();
    FontDialog d;
    d.cf = lpcf;
    if (lpcf->Flags & CF_INITTOLOGFONTSTRUCT) {
        d.lf = *lpcf->lpLogFont;
        // The sign of lfHeight is dropped: -16 at 96 dpi gives 16 * 72 / 96 = 12 points. A height
        // of zero keeps the default of 10.
        if (d.lf.lfHeight)
            d.points = std::max(1, MulDiv(std::abs(d.lf.lfHeight), 72, dpi));
    } else {
        std::strcpy(d.lf.lfFaceName, "System");
    }
    for (const std::string& f : vxwin::font::family_names()) {
        // Fixed-pitch-only lists ask each face.
        const std::string name = vxwin::utf8_to_cp1252(f);
        // lfFaceName needs room for the closing zero; skipping longer names also lets the strcpy
        // below fit.
        if (name.size() >= LF_FACESIZE)
            continue;
        if (lpcf->Flags & CF_FIXEDPITCHONLY) {
            LOGFONTA probe{};
            std::strcpy(probe.lfFaceName, name.c_str());
            const auto inst = vxwin::font::Instance::realize(probe);
            // TMPF_FIXED_PITCH reads backwards in Windows: the bit is set for variable pitch, so
            // such faces are skipped.
            if (!inst || (inst->tm.tmPitchAndFamily & TMPF_FIXED_PITCH))
                continue;
        }
        d.faces.push_back(name);
    }

    vxwin::dlg::TemplateBuilder t(DS_MODALFRAME | DS_CENTER | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 220, 150,
                                  "Font");
    t.item("STATIC", "&Font:", static_cast<DWORD>(-1), SS_LEFT, 6, 5, 120, 9);
    t.item("LISTBOX", "", VX_CF_FACE, LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 6, 15, 130,
           110);
    t.item("BUTTON", "&Bold", VX_CF_BOLD, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 144, 15, 70, 10);
    t.item("BUTTON", "&Italic", VX_CF_ITALIC, BS_AUTOCHECKBOX | WS_TABSTOP, 144, 28, 70, 10);
    t.item("STATIC", "&Size:", static_cast<DWORD>(-1), SS_LEFT, 144, 46, 70, 9);
    t.item("EDIT", "", VX_CF_SIZE, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 144, 56, 40, 12);
    t.item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 144, 111, 70, 14);
    t.item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 144, 129, 70, 14);
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, t.get(), lpcf->hwndOwner, font_proc, reinterpret_cast<LPARAM>(&d));
    // Only a dialog that could not be run sets an error; Cancel returns FALSE with the error still
    // zero.
    if (r == -1) {
        set_error(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    if (r != IDOK)
        return FALSE;
    // A negative height asks for the character height without internal leading: 12 points at 96
    // dpi give -16.
    d.lf.lfHeight = -MulDiv(d.points, dpi, 72);
    // Zero lets the width follow the new height; the old width would stretch the font.
    d.lf.lfWidth = 0;
    // The face's own pitch and family, as a font enumeration would give them.
    if (const auto inst = vxwin::font::Instance::realize(d.lf)) {
        const BYTE tpf = inst->tm.tmPitchAndFamily;
        // Keeps the family in the high four bits and rebuilds the pitch, because the metrics bit
        // has the opposite sense to the LOGFONT values.
        d.lf.lfPitchAndFamily = BYTE((tpf & 0xF0) | ((tpf & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
    }
    *lpcf->lpLogFont = d.lf;
    // In tenths of a point, so 12 points are returned as 120.
    lpcf->iPointSize = d.points * 10;
    lpcf->nFontType = 0x2000;  // SCREEN_FONTTYPE
    return TRUE;
}
