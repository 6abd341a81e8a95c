// Value entry dialogs: one field of a module box edited in a popup at the pointer, one line of
// text edited in place, and a key binding chosen.

#include <algorithm>
#include <cstring>
#include <string>

#include "interact/dlgkit.h"
#include "interact/formint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxwin.h"

using namespace vxk_form;
using vxk_dlgkit::block_of;
using vxk_dlgkit::OwnerTurn;

namespace {

// OK takes the values (take()) and ends the dialog with IDOK, Cancel ends it with IDCANCEL;
// true when the command was one of them.
template <typename Take>
bool ok_or_cancel(HWND dlg, WPARAM wp, Take take)
{
    // Only the control id is looked at, not the notification code. take() runs before the dialog
    // is ended, and a false return leaves any other command to the caller's dialog procedure as
    // not handled.
    if (LOWORD(wp) == IDOK)
        take();
    else if (LOWORD(wp) != IDCANCEL)
        return false;
    EndDialog(dlg, LOWORD(wp));
    return true;
}

// ---- the popup of pmo_edit ----

enum class Kind { Text, Number, Measure };

// The popup's state: the overlay of its kind and the field a number is shown through.
struct Popup {
    // kind decides which of the three overlays is in use. ovr_text holds the address of o_text in
    // this same object, so a Popup has to stay where it was built; a copy would still point into
    // the first one.
    Kind kind = Kind::Text;
    int limit = 0;  // characters the edit takes
    char o_text[256] = {};
    OVR_TEXT ovr_text{OVT_TEXT, IDC_POPUP_EDIT, o_text};
    OVR_NUMBER ovr_num{OVT_NUMBER, IDC_POPUP_EDIT, 0, 0, 0};
    OVR_MNUM ovr_mnum{OVT_MNUM, IDC_POPUP_EDIT, 0, MEA_BASE, MEA_BASE, 0, 0};
    int16_t int_digits = 0;  // of a plain number
    // Checked for numbers and measures only; a text skips it and is held by limit and the field's
    // own length instead.
    FHRANGE range{IDC_POPUP_EDIT, 0, INT32_MAX};  // what a number or measure may be
    OwnerTurn owner;

    // The overlay of the current kind, handed to both fom_chkvalue and get_fields, so the value
    // checked and the value taken go through the same description.
    void* overlay()
    {
        switch (kind) {
        case Kind::Number: return &ovr_num;
        case Kind::Measure: return &ovr_mnum;
        default: return &ovr_text;
        }
    }
};

// Shows the popup's value: a text as it is, numbers and measures through a template of their
// decimals.
void fill_fields(HWND dlg, Popup& p)
{
    switch (p.kind) {
    case Kind::Text:
        SetDlgItemTextA(dlg, IDC_POPUP_EDIT, p.o_text);
        break;
    // The template length counts the '.', the text length does not. With 2 integer places and 1
    // decimal the template has 4 places and the text 3, and a stored 123 shows as 12.3.
    case Kind::Number: {
        // Integer places, a '.' and the decimals (no '.' without decimals).
        const int16_t dec = p.ovr_num.ndig;
        char text[64] = {}, tmplt[64] = {};
        TED t{};
        t.ptext = text;
        t.ptmplt = tmplt;
        t.tmplen = static_cast<int16_t>(p.int_digits + (dec > 0 ? dec + 1 : 0));
        t.txtlen = static_cast<int16_t>(p.int_digits + dec);
        build_ted(&t, dec);
        show_value(dlg, IDC_POPUP_EDIT, &t, p.ovr_num.num, MEA_BASE, MEA_BASE);
        break;
    }
    case Kind::Measure: {
        WorkField f(p.ovr_mnum.ndig, p.ovr_mnum.nosign != 0);
        show_value(dlg, IDC_POPUP_EDIT, &f.ted, p.ovr_mnum.num, p.ovr_mnum.msrc, p.ovr_mnum.mdst);
        break;
    }
    }
}

// Works on the Popup alone. The caller's field is not touched here; edit_field copies the result
// over once the dialog has ended with IDOK.
INT_PTR CALLBACK dlg_edit(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* p = block_of<Popup>(dlg, msg, lp);
    switch (msg) {
    case WM_INITDIALOG: {
        // From here on usi_gthwnd() gives the popup, so a dialog opened from it is owned by it.
        // edit_field gives the turn back after the dialog has ended.
        p->owner.take(dlg);
        fom_formadj(dlg, 1);
        fill_fields(dlg, *p);
        const HWND edit = GetDlgItem(dlg, IDC_POPUP_EDIT);
        // The limit holds for typing and not for text set by the program, so the value filled in
        // above is shown whole even if it is longer.
        SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(p->limit), 0);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        // FALSE because the focus was set by hand; TRUE would let the system move it to the first
        // control and undo that.
        return FALSE;
    }
    case WM_COMMAND:
        // A typed value that is no number or lies outside what the field takes is refused with
        // the range, and the popup stays.
        if (p && LOWORD(wp) == IDOK && p->kind != Kind::Text && !fom_chkvalue(dlg, p->overlay(), &p->range))
            return TRUE;
        return p && ok_or_cancel(dlg, wp, [&] { get_fields(dlg, p->overlay()); });
    default:
        return FALSE;
    }
}

// The field pmo_edit works on, or null.
TED* field_of(void* pmbh, int16_t index)
{
    // With a negative index pmbh is itself the TED; otherwise it is a MBHAND, and index counts in
    // the field list of its active box. A caller mixing the two up is not noticed, since both
    // arrive as void*.
    if (index < 0)
        return static_cast<TED*>(pmbh);
    auto* mbh = static_cast<MBHAND*>(pmbh);
    if (mbh->actsub >= MB_NBOX || !mbh->pmbed[mbh->actsub])
        return nullptr;
    ETD** list = mbh->pmbed[mbh->actsub];
    // The list ends with a null and carries no count, so each entry before index is looked at
    // first. With two fields, index 7 stops at the null in place 2 and nothing behind it is read.
    for (int16_t i = 0; i < index; ++i)
        if (!list[i])
            return nullptr;
    return list[index] ? list[index]->pted : nullptr;
}

// Decimals of a measure field: the '_' after its '.', 5 without one.
int16_t template_decimals(const char* t)
{
    // "___._" gives 1 and "___.__" gives 2. A null template counts as one without a '.'.
    const char* dot = t ? std::strchr(t, '.') : nullptr;
    if (!dot)
        return 5;
    return static_cast<int16_t>(std::count(dot + 1, dot + std::strlen(dot), '_'));
}

// ---- edit_text and EditText ----

struct EditBox {
    // Shown at the start and overwritten directly by OK, so it has to hold nmax bytes. Cancel
    // leaves it alone.
    char* text;
    int nmax;      // buffer size, terminator included
    POINT at;      // edit_text: the dialog's centre; EditText: its top left
    SIZE size;     // EditText: the dialog's size; edit_text: 0, its own size
};

INT_PTR CALLBACK dlg_text(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* b = block_of<EditBox>(dlg, msg, lp);
    switch (msg) {
    case WM_INITDIALOG: {
        // A size above 0 in either direction means the caller gave the whole rectangle. Otherwise
        // the dialog keeps its own size, which must be measured after fom_formadj, and is moved so
        // that its middle lies on the point: 120 wide at x 300 starts at 240.
        if (b->size.cx > 0 || b->size.cy > 0) {
            MoveWindow(dlg, b->at.x, b->at.y, b->size.cx, b->size.cy, TRUE);
        } else {
            fom_formadj(dlg, -1);
            RECT r;
            GetWindowRect(dlg, &r);
            SetWindowPos(dlg, nullptr, b->at.x - (r.right - r.left) / 2, b->at.y - (r.bottom - r.top) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // One place less than the buffer, for the terminator: 8 bytes allow 7 characters. It is
        // kept at 1 or more because a limit of 0 tells an edit control to use its largest length.
        SendDlgItemMessageA(dlg, IDC_EDITTEXT_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(std::max(b->nmax - 1, 1)), 0);
        SetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, b->text);
        return TRUE;
    }
    case WM_COMMAND:
        // The buffer size is passed again because the edit's limit does not bind text set by a
        // program; "abcdefghij" read into 8 bytes comes back as "abcdefg".
        return b && ok_or_cancel(dlg, wp, [&] { GetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, b->text, b->nmax); });
    default:
        return FALSE;
    }
}

// The call returns only when the dialog has ended, so box may live on the caller's stack.
INT_PTR run_text(HWND owner, EditBox& box)
{
    return DialogBoxParamA(vxk_rt::kernel_instance(), "EditText", owner, dlg_text, reinterpret_cast<LPARAM>(&box));
}

// ---- get_key ----

struct FlagBox {
    int16_t id;
    uint16_t flag;
};
// Read in both directions: dlg_key sets the check boxes from a key code with it, and chosen_key
// builds the code from the boxes. A flag added here works both ways.
constexpr FlagBox flag_boxes[] = {
    {IDC_KEY_CONTROL, NKC_CTRL}, {IDC_KEY_ALTERNATE, NKC_ALT}, {IDC_KEY_NUMPAD, NKC_NUMPAD},
    {IDC_KEY_SHIFT, NKC_LSHIFT}, {IDC_KEY_RSHIFT, NKC_RSHIFT},
};

// Function-key codes and their buttons; codes 10, 14 and 15 name buttons the dialog lacks.
struct FuncButton {
    uint8_t code;
    int16_t id;
};
constexpr FuncButton func_buttons[] = {
    {NK_UP, 27},    {NK_DOWN, 30},  {NK_RIGHT, 31}, {NK_LEFT, 29},  {NK_BS, 19},    {NK_TAB, 23},
    {NK_ENTER, 32}, {NK_INS, 26},   {NK_HOME, 28},  {NK_RET, 24},   {NK_HELP, 20},  {NK_UNDO, 21},
    {16, 8},        {17, 9},        {18, 10},       {19, 11},       {20, 12},       {21, 13},
    {22, 14},       {23, 15},       {24, 16},       {25, 17},       {NK_ESC, 18},   {NK_DEL, 25},
};

struct KeyBox {
    // kcode is the binding shown at the start. result is filled only by OK, so get_key looks at it
    // only after IDOK.
    int16_t kcode;
    uint16_t result;
    OwnerTurn owner;
};

// Keeps at most one function key chosen. An id not in the table, such as -1, clears them all.
void check_only(HWND dlg, int16_t id)
{
    for (const FuncButton& f : func_buttons)
        CheckDlgButton(dlg, f.id, f.id == id ? BST_CHECKED : BST_UNCHECKED);
}

bool is_func_button(int id)
{
    return std::any_of(std::begin(func_buttons), std::end(func_buttons), [id](const FuncButton& f) { return f.id == id; });
}

// The flags are gathered first, then a character wins over a function key. With neither, the flags
// alone are returned, which is 0 when nothing was chosen.
uint16_t chosen_key(HWND dlg)
{
    uint16_t code = 0;
    for (const FlagBox& f : flag_boxes)
        if (IsDlgButtonChecked(dlg, f.id) == BST_CHECKED)
            code |= f.flag;
    char text[8] = "";
    GetDlgItemTextA(dlg, IDC_KEY_CHAR, text, sizeof text);
    if (text[0]) {
        // Through uint8_t, so that a character above 127 is not sign-extended into the flag bits.
        // With Ctrl or Alt the case is dropped, so 'a' and 'A' give one binding; with Shift alone
        // 'a' stays 0x61.
        auto c = static_cast<uint8_t>(text[0]);
        if (code & (NKC_CTRL | NKC_ALT))
            c = nkc_toupper(c);
        return code | c;
    }
    // Codes whose button is not in the dialog are passed over. Button 8 stands for code 16 and
    // gives 0x8010 without flags.
    for (const FuncButton& f : func_buttons)
        if (GetDlgItem(dlg, f.id) && IsDlgButtonChecked(dlg, f.id) == BST_CHECKED)
            return code | f.code | NKC_FUNC;
    return code;
}

INT_PTR CALLBACK dlg_key(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* k = block_of<KeyBox>(dlg, msg, lp);
    switch (msg) {
    case WM_INITDIALOG: {
        k->owner.take(dlg);
        fom_formadj(dlg, -1);
        const auto code = static_cast<uint16_t>(k->kcode);
        for (const FlagBox& f : flag_boxes)
            CheckDlgButton(dlg, f.id, (code & f.flag) ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(dlg, IDC_KEY_CHAR, EM_LIMITTEXT, 1, 0);
        // The low byte alone decides between character and function key. 0x8441 puts "A" in the
        // edit, while 0xA803 has 3 there and checks button 31. A code whose button is lacking
        // checks nothing, so OK then returns only the flags.
        const uint8_t low = code & 0xFF;
        if (low >= 32) {
            const char s[2] = {static_cast<char>(low), 0};
            SetDlgItemTextA(dlg, IDC_KEY_CHAR, s);
        } else {
            for (const FuncButton& f : func_buttons)
                if (f.code == low)
                    check_only(dlg, f.id);
        }
        return TRUE;
    }
    case WM_CLOSE:
    case WM_COMMAND: {
        // Escape and the close box cancel: the dialog's own Cancel is not IDCANCEL, which names a
        // check box.
        if (vxk_dlgkit::dismissed(msg, wp)) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        if (!k)
            return FALSE;
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == IDC_KEY_OK) {
            k->result = chosen_key(dlg);
            EndDialog(dlg, IDOK);
        } else if (id == IDC_KEY_CANCEL) {
            EndDialog(dlg, IDCANCEL);
        } else if (is_func_button(id) && code == BN_CLICKED) {
            // The character is emptied because chosen_key would prefer it to the button. Emptying
            // it sends EN_CHANGE back to this procedure, where the length test keeps the button
            // just checked from being cleared again.
            check_only(dlg, static_cast<int16_t>(id));
            SetDlgItemTextA(dlg, IDC_KEY_CHAR, "");
        } else if (id == IDC_KEY_CHAR && code == EN_CHANGE) {
            if (GetWindowTextLengthA(GetDlgItem(dlg, IDC_KEY_CHAR)) > 0)
                check_only(dlg, -1);
        } else {
            // The flag check boxes end up here too: they need no handling on a click, as
            // chosen_key reads their state at OK.
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

// The largest value a field's template can hold, in base units and by its integer places only.
// "___._" unsigned gives nines 9999 and factor 10, so whole is 999, which in MEA_PAGE becomes
// 9990000. A template without places gives 0, which edit_field takes as no limit.
int32_t get_maxval(const TED* pted)
{
    if (!pted || !pted->ptmplt)
        return 0;
    const char* t = pted->ptmplt;
    // A signed field keeps its first place for the sign.
    const char v = pted->pvalid ? pted->pvalid[0] : 0;
    // Without any '_' t becomes null here, which the loop below allows for.
    if ((v == '8' || v == '6') && (t = std::strchr(t, '_')) != nullptr)
        ++t;
    int64_t nines = 0, factor = 1;
    bool after_dot = false;
    constexpr int64_t kCap = int64_t{1} << 50;  // beyond any 32-bit result, far from overflow
    for (; t && *t; ++t) {
        if (*t == '.') {
            after_dot = true;
        } else if (*t == '_' && nines < kCap) {
            nines = nines * 10 + 9;
            if (after_dot)
                factor *= 10;
        }
    }
    const int64_t whole = std::min<int64_t>(nines / factor, INT32_MAX);
    // A limit beyond 32 bits in base units is no limit.
    int32_t mul = 1, div = 1;
    if (pted->x != MEA_BASE)
        mca_mget(pted->x, &mul, &div);
    // Tried in double first, because the product may not fit the 32-bit result of mca_m.
    if (div > 0 && static_cast<double>(whole) * static_cast<uint32_t>(mul) / div > INT32_MAX)
        return INT32_MAX;
    return mca_m(static_cast<int32_t>(whole), pted->x, MEA_BASE, 0, 0);
}

namespace {

// Common to all the pmo_edit forms: returns 1 when the value was taken, 0 on Cancel or when there
// is no such field. lo and hi can only narrow what the field itself allows, and they do not apply
// to texts.
int16_t edit_field(void* pmbh, int16_t index, int32_t lo, int32_t hi)
{
    if (!pmbh)
        return 0;
    TED* pted = field_of(pmbh, index);
    if (!pted || !pted->ptext)
        return 0;
    auto* mbh = index >= 0 ? static_cast<MBHAND*>(pmbh) : nullptr;
    try {
        // The text as it was, whatever its length, for Cancel.
        const std::string backup(pted->ptext);
        const HWND app = wind_getapp();
        // The application's child with id 1 is disabled by hand, as a modal dialog disables only
        // its owner, and that may be another window or none. It is enabled again only if it was
        // enabled before.
        const HWND client = app ? GetDlgItem(app, 1) : nullptr;
        const bool client_enabled = client && IsWindowEnabled(client);
        if (client_enabled)
            EnableWindow(client, FALSE);
        MMPB* mm = set_mmpb();
        // Kept and put back at the end, so that the setting of 1 holds only while the popup runs.
        const int16_t formpos = mm->formpos;
        mm->formpos = 1;

        const size_t textlen = strnlen(pted->ptext, static_cast<size_t>(std::max<int16_t>(pted->txtlen, 0)));
        // The cursor goes behind the text but not beyond the last place: "Hello" in 10 places
        // gives 5, a full text of 10 gives 9.
        pted->cursor = static_cast<int16_t>(std::min<size_t>(textlen, static_cast<size_t>(std::max(pted->txtlen - 1, 0))));

        Popup p;
        const char v = pted->pvalid ? pted->pvalid[0] : 0;
        const bool nosign = v == '7' || v == '9';
        int32_t maxval = INT32_MAX;
        // The first character of pvalid picks the kind: outside '6' to '9' it is a text, inside it
        // a number, where '7' and '9' have no sign. For numbers x is a measure when it is 0 or
        // more; a negative x packs the decimals in its low byte and the integer places in the 7
        // bits above.
        if (v < '6' || v > '9') {
            p.kind = Kind::Text;
            std::strncpy(p.o_text, pted->ptext, sizeof p.o_text - 1);
            p.limit = std::clamp<int>(pted->txtlen, 1, static_cast<int>(sizeof p.o_text) - 1);
        } else if (pted->x >= 0) {
            p.kind = Kind::Measure;
            p.ovr_mnum = {OVT_MNUM, IDC_POPUP_EDIT, pted->n, MEA_BASE, pted->x, template_decimals(pted->ptmplt),
                          static_cast<int16_t>(nosign)};
            // Limits both the range and the value stored after OK. For "___._" with '9' and
            // MEA_PAGE the range is 0 to 9990000, before lo and hi narrow it.
            maxval = get_maxval(pted);
            if (maxval <= 0)
                maxval = INT32_MAX;
            p.limit = WorkField::kText;
            p.range = FHRANGE{IDC_POPUP_EDIT, std::max(lo, nosign ? 0 : -maxval), std::min(hi, maxval)};
        } else {
            p.kind = Kind::Number;
            p.ovr_num = {OVT_NUMBER, IDC_POPUP_EDIT, pted->n, static_cast<int16_t>(pted->x & 0xFF),
                         static_cast<int16_t>(nosign)};
            p.int_digits = static_cast<int16_t>((pted->x >> 8) & 0x7F);
            p.limit = WorkField::kText;
            // No more than its places hold.
            int64_t most = 1;
            // Two integer places and one decimal make most 1000, so the stored value may be -999
            // to 999, shown as -99.9 to 99.9. The loop stops once past 32 bits, which keeps the
            // product far from overflow. No integer places means no limit.
            for (int i = 0; i < p.int_digits + p.ovr_num.ndig && most <= INT32_MAX; ++i)
                most *= 10;
            const int32_t held = p.int_digits > 0 ? int32_t(std::min<int64_t>(most - 1, INT32_MAX)) : INT32_MAX;
            p.range = FHRANGE{IDC_POPUP_EDIT, std::max(lo, nosign ? 0 : -held), std::min(hi, held)};
        }

        const INT_PTR r = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_POPUP_EDIT), usi_gthwnd(),
                                          dlg_edit, reinterpret_cast<LPARAM>(&p));
        // Before anything below redraws or returns, so that usi_gthwnd() no longer gives a popup
        // that is gone.
        p.owner.give_back();
        const bool ok = r == IDOK;
        if (ok) {
            switch (p.kind) {
            case Kind::Text: {
                // Cut to txtlen characters with the terminator behind them, so the field's buffer
                // needs txtlen + 1 bytes.
                const size_t n = std::min<size_t>(std::strlen(p.o_text), static_cast<size_t>(std::max<int16_t>(pted->txtlen, 0)));
                std::memcpy(pted->ptext, p.o_text, n);
                pted->ptext[n] = 0;
                break;
            }
            case Kind::Number:
                pted->n = p.ovr_num.num;
                break;
            case Kind::Measure:
                pted->n = std::min(p.ovr_mnum.num, maxval);
                break;
            }
            // A number changes only n, so the texts of the box's fields are rewritten from their
            // values: 72500 in "___.__" becomes "  725". A field passed as a bare TED has no box,
            // and its text stays as it was.
            if (mbh && p.kind != Kind::Text)
                pmo_efset(mbh, mbh->actsub, -1);
        } else if (p.kind == Kind::Text) {
            std::memcpy(pted->ptext, backup.c_str(), backup.size() + 1);
        }
        if (mbh)
            DRAW_SM(mbh->pmbox[mbh->actsub]);
        mm->formpos = formpos;
        if (client_enabled)
            EnableWindow(client, TRUE);
        return ok ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace

int16_t pmo_edit(void* pmbh, int16_t index) { return edit_field(pmbh, index, INT32_MIN, INT32_MAX); }

int16_t pmo_editr(void* pmbh, int16_t index, int32_t lo, int32_t hi) { return edit_field(pmbh, index, lo, hi); }

// A null range means no limits beyond the field's own. The :: is needed because inside vxk_form
// the plain name finds only this three-argument function.
int16_t vxk_form::edit_field(void* pmbh, int16_t index, const FHRANGE* range)
{
    return range ? ::edit_field(pmbh, index, range->lo, range->hi) : pmo_edit(pmbh, index);
}

// FALSE covers Cancel, a null text, a size below 1 and a dialog that could not be opened; in each
// case pstr is unchanged.
int edit_text(HWND hwndOwner, char* pstr, int nmax, int xpos, int ypos)
{
    if (!pstr || nmax < 1)
        return FALSE;
    EditBox box{pstr, nmax, {xpos, ypos}, {0, 0}};
    return run_text(hwndOwner, box) == IDOK ? TRUE : FALSE;
}

int EditText(HWND hParent, char* lpText, int X, int Y, int Width, int Height)
{
    static char szEditText[50];
    static int x, y, width, height;
    if (!lpText)
        return 0;
    // Works on a copy of at most 49 characters, so a longer text is shown cut. OK writes back up
    // to 50 bytes with the terminator, and as no size is passed, lpText has to have room for them
    // whatever its present length.
    std::strncpy(szEditText, lpText, sizeof szEditText - 1);
    szEditText[sizeof szEditText - 1] = 0;
    x = X;
    y = Y;
    width = Width;
    height = Height;
    EditBox box{szEditText, sizeof szEditText, {x, y}, {width, height}};
    const INT_PTR r = run_text(hParent, box);
    if (r == IDOK)
        std::memcpy(lpText, szEditText, std::strlen(szEditText) + 1);
    // The dialog's own result, so Cancel gives IDCANCEL and not 0; callers have to compare with
    // IDOK rather than test for nonzero.
    return static_cast<int>(r);
}

int16_t get_key(int16_t kcode)
{
    KeyBox k{kcode, 0, {}};
    const INT_PTR r = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_KEYBINDING), usi_gthwnd(),
                                      dlg_key, reinterpret_cast<LPARAM>(&k));
    k.owner.give_back();
    if (r != IDOK)
        return static_cast<int16_t>(GK_CANCELLED);
    uint16_t code = k.result;
    // Characters with Ctrl or Alt are marked like function keys: Ctrl + a leaves the dialog as
    // 0x0441 and is returned as 0x8441. A plain character, or one with Shift only, stays unmarked.
    if (code & (NKC_CTRL | NKC_ALT))
        code |= NKC_FUNC;
    return static_cast<int16_t>(code);
}
