// Font faces of the readers that know fonts by name, and the "Choose Font" dialog for a missing one.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "mstart.h"
#include "textdrv.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxwin.h"

// Turns a reader's font names into font numbers, asking the user about missing ones. FontFaces
// holds a name per font and a found or chosen number for each of its four faces. resolve settles
// the faces a style needs through face, which tries IsFontAvailable first and ReplaceFont after
// it. Disable_Italic_Button is shared state: resolve sets it before each face, and the dialog
// reads it when it opens.
uint8_t Disable_Italic_Button = 0;
// When set, answers in place of the dialog; its result is used as it is, without kShift.
int32_t (*td_choose_hook)(const char* name) = nullptr;

namespace {

constexpr int kList = 100;
constexpr int kMissing = 102;
constexpr int kItalic = 10;
// The dialog's answers are shifted clear of -1, which DialogBoxParam answers when it cannot run.
constexpr INT_PTR kShift = 16;

// Lives on ReplaceFont's stack, which is enough because DialogBoxParamA returns only after the
// dialog has ended.
struct ChooseState {
    const char* name;
    HWND owner;
};

uint32_t font_count()
{
    uint32_t n = 0;
    return dom_nfonts(0, &n) < 0 ? 0 : n;
}

// Font 0 leaves the dialog as 16, and ReplaceFont takes the 16 off again.
void end(HWND dlg, INT_PTR value)
{
    auto* st = reinterpret_cast<ChooseState*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
    if (st)
        usi_sthwnd(st->owner);
    EndDialog(dlg, value + kShift);
}

// Preselects the first font whose initial is not before the missing name's, ignoring case: for
// Gill among Arial, Courier and Times that is Times.
void fill(HWND dlg, const char* missing)
{
    HWND list = GetDlgItem(dlg, kList);
    const uint32_t n = font_count();
    const int first = std::toupper(uint8_t(missing[0]));
    int pre = -1;
    for (uint32_t i = 0; i < n; ++i) {
        char name[260] = "";
        if (dom_fntname(0, i, name, nullptr) < 0)
            continue;
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The font's number travels with the entry, as skipped fonts make list positions differ
        // from font numbers.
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
    SetDlgItemTextA(dlg, kMissing, missing);
}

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
        fill(dlg, st->name);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            HWND list = GetDlgItem(dlg, kList);
            const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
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

}  // namespace

// Compares length and bytes exactly, case included, so "times" does not find "Times".
int32_t IsFontAvailable(const char* name, size_t len)
{
    const uint32_t n = font_count();
    for (uint32_t i = 0; i < n; ++i) {
        char f[260] = "";
        if (dom_fntname(0, i, f, nullptr) >= 0 && std::strlen(f) == len && std::memcmp(f, name, len) == 0)
            return int32_t(i);
    }
    return -1;
}

int32_t ReplaceFont(const FontChooser& fc, const char* name)
{
    if (td_choose_hook)
        return td_choose_hook(name);
    usi_mset(USI_ARROW);
    ChooseState st{name, nullptr};
    const INT_PTR r = DialogBoxParamA(_hModule, fc.templ, usi_gthwnd(), ChooseFontDlgProc, reinterpret_cast<LPARAM>(&st));
    usi_mset(USI_BUSY);
    return r == -1 ? CF_CANCEL : int32_t(r - kShift);  // a dialog that cannot be made cancels
}

void FontFaces::reset()
{
    std::fill(Fname.begin(), Fname.end(), '\0');
    std::fill(Frepl.begin(), Frepl.end(), int16_t(-1));
}

// Forgets the four faces of one font but keeps its name; -1 means not yet settled.
void FontFaces::reset(size_t f)
{
    for (int row = 0; row < 4; ++row)
        repl(row, f) = -1;
}

// Keeps at most name_len_ - 1 bytes and the closing zero. Faces already settled stay, so a slot
// given a new name also needs reset(f).
void FontFaces::set_name(size_t f, std::string_view name)
{
    const size_t n = std::min(name.size(), name_len_ - 1);
    char* to = &Fname[f * name_len_];
    if (n)  // an entry without a name has no bytes to copy, and maybe no address
        std::memcpy(to, name.data(), n);
    to[n] = '\0';
}

// Settles one face and remembers it, so later calls return at once. cut leaves room for the
// suffix: 35 characters plus the 5 of " Bold" make 40, as do 33 plus 7 and 28 plus 12. A cancelled
// face stays -1 and is looked up again next time.
int32_t FontFaces::face(size_t f, int row, const char* suffix, size_t cut)
{
    while (repl(row, f) == -1) {
        // A font without a name is the document's default face: no one can tell what to
        // replace it with.
        char deflt[260] = "";
        const char* have = name(f);
        if (!*have && font_count() && dom_fntname(0, 0, deflt, nullptr) >= 0)
            have = deflt;
        std::string want(have, std::min(std::strlen(have), cut));
        want += suffix;
        int32_t idx = -1;
        if (fc_.one_font_is_first && font_count() == 1)
            idx = 0;
        else
            idx = IsFontAvailable(want.c_str(), want.size());
        if (idx < 0)
            idx = ReplaceFont(fc_, want.c_str());
        if (idx == CF_CANCEL || (idx == CF_NONE && fc_.ok_cancels))
            return CF_CANCEL;
        // OK without a selection asks again.
        if (idx == CF_NONE)
            continue;
        repl(row, f) = int16_t(idx);
    }
    return repl(row, f);
}

int32_t FontFaces::resolve(size_t f, unsigned bi, bool* slant)
{
    f = std::min(f, fonts_ - 1);
    *slant = false;
    Disable_Italic_Button = 1;
    // The plain face is settled even for bold or italic text, because a slanted italic falls back
    // on it.
    if (face(f, 0, "", name_len_) == CF_CANCEL)
        return CF_CANCEL;
    if ((bi & 1) && face(f, 1, " Bold", 35) == CF_CANCEL)
        return CF_CANCEL;
    if (bi & 2) {
        Disable_Italic_Button = 0;
        // A single font offers no separate italic: -2 marks the row as slanted, and face then
        // returns without searching.
        if (repl(2, f) == -1 && font_count() == 1)
            repl(2, f) = -2;
        if (face(f, 2, " Italic", 33) == CF_CANCEL)
            return CF_CANCEL;
        Disable_Italic_Button = 1;
    }
    if ((bi & 3) == 3) {
        // A slanted bold italic is the bold face, already settled above, so no further question is
        // needed.
        if (repl(2, f) == -2)
            repl(3, f) = repl(1, f);
        else if (face(f, 3, " Bold Italic", 28) == CF_CANCEL)
            return CF_CANCEL;
    }
    if ((bi & 2) && repl(2, f) == -2) {
        *slant = true;
        // With bi 2 this is the plain face and with bi 3 the bold one; slant tells the caller to
        // slant it.
        return (bi & 1) ? repl(3, f) : repl(0, f);
    }
    return repl(int(bi & 3), f);
}
