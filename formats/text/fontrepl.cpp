// "Choose Font" for a missing font name, and the look-up of a document font by name.

#include "fontrepl.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxwin.h"

// Finds a document font by exact name and asks the user for a substitute when a caller needs one.
// ReplaceFont keeps a ChooseState on its stack and passes its address to the dialog procedure,
// which stores it in the window's user data until end has put the earlier owner window back. The
// answer, a font index or a negative CF_ code, is raised by kShift in end and lowered again in
// ReplaceFont.
uint8_t Disable_Italic_Button = 0;
int32_t (*td_choose_hook)(const char* name) = nullptr;

namespace {

constexpr int kList = 100;
constexpr int kMissing = 102;
constexpr int kItalic = 10;
// The dialog's answers are shifted clear of -1, which DialogBoxParam answers when it cannot run.
constexpr INT_PTR kShift = 16;

struct ChooseState {
    const char* name;
    const char* shown;  // in the dialog's text field
    HWND owner;
};

uint32_t font_count()
{
    uint32_t n = 0;
    return dom_nfonts(0, &n) < 0 ? 0 : n;
}

void end(HWND dlg, INT_PTR value)
{
    auto* st = reinterpret_cast<ChooseState*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
    if (st)
        usi_sthwnd(st->owner);
    EndDialog(dlg, value + kShift);
}

// Preselects the first font, in document order, whose upper-cased initial is not below that of the
// missing name. With Arial, Courier and Times, a missing "Helvetica" selects Times. An empty name
// counts as 'A'.
void fill(HWND dlg, const ChooseState& st)
{
    const char* missing = st.name;
    HWND list = GetDlgItem(dlg, kList);
    const uint32_t n = font_count();
    const int first = missing[0] ? std::toupper(uint8_t(missing[0])) : 'A';
    int pre = -1;
    for (uint32_t i = 0; i < n; ++i) {
        char name[260] = "";
        if (dom_fntname(0, i, name, nullptr) < 0)
            continue;
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The row carries its font index as item data, because fonts without a readable name are
        // skipped and the list may order its rows differently.
        SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
        if (pre < 0 && std::toupper(uint8_t(name[0])) >= first)
            pre = int(at);
    }
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count == 1)
        pre = 0;
    // A name after every font's initial gets the last font: OK always takes a font.
    if (pre < 0 && count > 0)
        pre = int(count - 1);
    if (pre >= 0)
        SendMessageA(list, LB_SETCURSEL, WPARAM(pre), 0);
    SetDlgItemTextA(dlg, kMissing, missing[0] ? missing : st.shown);
}

}  // namespace

INT_PTR CALLBACK ChooseFontDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* st = reinterpret_cast<ChooseState*>(lp);
        SetWindowLongPtr(dlg, GWLP_USERDATA, lp);
        fom_formadj(dlg, -1);
        st->owner = usi_sthwnd(dlg);
        if (Disable_Italic_Button)
            ShowWindow(GetDlgItem(dlg, kItalic), SW_HIDE);
        fill(dlg, *st);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            HWND list = GetDlgItem(dlg, kList);
            const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // With nothing selected, as in an empty list, LB_GETCURSEL answers a negative value
            // and no item data is asked for.
            end(dlg, sel < 0 ? CF_NONE : SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
            return TRUE;
        }
        case IDCANCEL: end(dlg, CF_CANCEL); return TRUE;
        case kItalic: end(dlg, CF_ITALIC); return TRUE;
        }
        break;
    }
    return FALSE;
}

int32_t IsFontAvailable(const char* name, size_t len)
{
    const uint32_t n = font_count();
    for (uint32_t i = 0; i < n; ++i) {
        char f[260] = "";
        // Equal lengths are required first, so "Arial" does not match "Arial Bold", and name needs
        // no terminator within its len characters. Case counts.
        if (dom_fntname(0, i, f, nullptr) >= 0 && std::strlen(f) == len && std::memcmp(f, name, len) == 0)
            return int32_t(i);
    }
    return -1;
}

int32_t ReplaceFont(HINSTANCE inst, const char* templ, const char* name, const char* unnamed)
{
    if (td_choose_hook)
        return td_choose_hook(name);
    usi_mset(USI_ARROW);
    ChooseState st{name, unnamed ? unnamed : "", nullptr};
    const INT_PTR r = DialogBoxParamA(inst, templ, usi_gthwnd(), ChooseFontDlgProc, reinterpret_cast<LPARAM>(&st));
    usi_mset(USI_BUSY);
    // Index 0 arrives as 16, CF_NONE as 15 and CF_CANCEL as 11, so a raw -1 can only mean that the
    // dialog did not run.
    return r == -1 ? CF_CANCEL : int32_t(r - kShift);  // a dialog that cannot be made cancels
}

