// The "Key Bindings Editor": the keys that type the module's special characters and codes, the
// ASCII-input, screen-refresh and text-macro keys, the four quotation characters and the delay
// after which typed text goes into the document. Everything works on copies until OK.

#include <algorithm>
#include <cstring>

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/params.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

// Runs a modal dialog over working copies of the key settings in pmmpb. init fills kcode, dkflag
// and asc, the clicks that dlg_keyset receives change them, and take writes them back on OK, so
// Cancel simply drops them. The quotation characters and the delay have no such copy: they stay in
// their edit fields until take reads them.
constexpr int kKeys = 24;
// The control showing each key; key 4 and keys 22 and 23 have none and go back as they were.
constexpr int keyspec_but[kKeys] = {8, 22, 28, 35, 59, 66, 29, 36, 40, 45, 49, 52,
                                    58, 65, 72, 76, 73, 14, 9,  15, 18, 82, 0,  0};
constexpr int kQuoteEdit[4] = {30, 37, 41, 46};
constexpr int kAscii = 67, kDeadKeys = 60, kDelay = 77, kOk = 78, kCancel = 79;

int16_t kcode[kKeys];
int16_t dkflag = 0, asc = 0;
char ovt_key[NKC_TEXTLEN];

void show_key(HWND dlg, int i)
{
    usi_ktos(kcode[i], ovt_key);
    SetDlgItemTextA(dlg, keyspec_but[i], ovt_key);
}

int key_of(int id)
{
    // Entries of 0 mean no control; without the first test an id of 0 would be taken for key 22.
    for (int i = 0; i < kKeys; ++i)
        if (keyspec_but[i] && keyspec_but[i] == id)
            return i;
    return -1;
}

void init(HWND dlg)
{
    std::memcpy(kcode, pmmpb->fkey, sizeof kcode);
    // A listed id may still be missing from the dialog, hence the GetDlgItem test.
    for (int i = 0; i < kKeys; ++i)
        if (keyspec_but[i] && GetDlgItem(dlg, keyspec_but[i]))
            show_key(dlg, i);
    for (int q = 0; q < 4; ++q) {
        const char s[2] = {char(pmmpb->quote[q]), 0};
        SendDlgItemMessageA(dlg, kQuoteEdit[q], EM_LIMITTEXT, 1, 0);
        SetDlgItemTextA(dlg, kQuoteEdit[q], s);
    }
    dkflag = pmmpb->nkcc_dkflag != 0;
    asc = int16_t(pmmpb->nkcc_flags & 1);
    CheckDlgButton(dlg, kDeadKeys, dkflag ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kAscii, asc ? BST_CHECKED : BST_UNCHECKED);
    // Shown in seconds; kept in milliseconds.
    const int32_t tenths = (std::max<int32_t>(pmmpb->key_delay, 0) + 50) / 100;
    // Rounded to the nearest tenth: 249 ms gives 2 tenths, 250 ms gives 3, and a negative delay
    // counts as 0.
    SetDlgItemTextA(dlg, kDelay, lt_fixtoa(tenths, 1).c_str());
}

void ask_key(HWND dlg, int i)
{
    const HWND focus = GetFocus();
    const int16_t k = get_key(kcode[i]);
    SetFocus(focus);
    // The cast keeps a code with its top bit set from being sign-extended before the comparison.
    if (uint16_t(k) == GK_CANCELLED)
        return;
    kcode[i] = k;
    show_key(dlg, i);
}

void take(HWND dlg)
{
    std::memcpy(pmmpb->fkey, kcode, sizeof kcode);
    for (int q = 0; q < 4; ++q) {
        char s[8] = {};
        GetDlgItemTextA(dlg, kQuoteEdit[q], s, sizeof s);
        // An empty field stores 0, as s is cleared first.
        pmmpb->quote[q] = uint8_t(s[0]);
    }
    pmmpb->nkcc_dkflag = dkflag;
    pmmpb->nkcc_flags = (pmmpb->nkcc_flags & ~1u) | uint32_t(asc ? 1 : 0);
    // The upper 16 flag bits are passed on only while dkflag is set; the stored flags keep them
    // either way.
    nkc_set(dkflag ? pmmpb->nkcc_flags : pmmpb->nkcc_flags & 0xFFFF);
    char d[32] = {};
    GetDlgItemTextA(dlg, kDelay, d, sizeof d);
    // Clamped in 64 bits before the multiplication: at most 21474836 tenths, giving 2147483600 ms,
    // which still fits int32_t.
    pmmpb->key_delay = int32_t(std::clamp<int64_t>(lt_atofix(d, 1), 0, 0x7FFFFFFF / 100) * 100);
    evn_update(0);
}

}  // namespace

int32_t fnc_keyset()
{
    DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_KEYSET), wh_doc, dlg_keyset, 0);
    return 0;
}

INT_PTR CALLBACK dlg_keyset(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        fom_formadj(hDlg, -1);
        init(hDlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Drops the notifications of the edit fields, such as EN_CHANGE, before ids are compared.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (const int k = key_of(id); k >= 0) {
            ask_key(hDlg, k);
        } else if (id == kAscii) {
            asc = !asc;
            CheckDlgButton(hDlg, kAscii, asc ? BST_CHECKED : BST_UNCHECKED);
        } else if (id == kDeadKeys) {
            dkflag = !dkflag;
            CheckDlgButton(hDlg, kDeadKeys, dkflag ? BST_CHECKED : BST_UNCHECKED);
        } else if (id == kOk) {
            take(hDlg);
            EndDialog(hDlg, kOk);
        } else if (id == kCancel || id == IDCANCEL) {
            EndDialog(hDlg, kCancel);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}
