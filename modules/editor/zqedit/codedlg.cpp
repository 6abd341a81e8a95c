// The control codes a user inserts or double-clicks: their defaults and the small dialog of each
// code's parameters. A confirmed dialog builds the code anew and copies it over the old one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "zqcodes.h"
#include "zqdlg.h"
#include "zqtext.h"
#include "zqres.h"

namespace {

// SetCodeState sets this from outside and InsertCodeProc looks at it once, while the dialog opens.
// A change made while the dialog is up therefore reaches the buttons at the next opening.
int CodeStateFlag = 0;
int RefCounter = 0;  // names new references

using Units = std::vector<uint16_t>;

// The units of a code block, or none when the block is not one whole, sound code.
Units code_units(_VtxBlock* b)
{
    // Two bytes are one unit, the least a code can take; a shorter block has no unit 0 to look at.
    if (!b || b->VtxSize < 2)
        return {};
    const auto* p = static_cast<const uint16_t*>(BlockLock(b));
    Units u;
    // The size read from the first unit must cover the block exactly, so a code followed by
    // further text is refused as well as a damaged one. Callers index fixed units of the result,
    // which is sound only once they know it is not empty.
    if (p && GetCodeSize(p, 0, b->VtxSize) == b->VtxSize && VtxCheckText(p, b->VtxSize))
        u.assign(p, p + b->VtxSize / 2);
    // The units were copied out, so the result stays good after the lock is gone.
    if (p)
        BlockUnlock(b);
    return u;
}

// Overwrites the block's bytes without resizing it. It suits codes whose edited fields have a
// fixed place and width; a code whose text may grow or shrink goes through replace_code instead.
void write_units(_VtxBlock* b, const Units& u)
{
    auto* p = static_cast<uint16_t*>(BlockLock(b));
    if (!p)
        return;
    std::memcpy(p, u.data(), std::min(u.size() * 2, size_t(b->VtxSize)));
    BlockUnlock(b);
}

// Low unit first, the order get_long reads. 100000 becomes 34464 in u[at] and 1 in u[at + 1],
// since 65536 + 34464 = 100000.
void put_long_at(Units& u, size_t at, int32_t v)
{
    u[at] = uint16_t(uint32_t(v));
    u[at + 1] = uint16_t(uint32_t(v) >> 16);
}

// A made block has two parts to release, its contents and the heap descriptor that VtxBlockCreate
// returned. Null is accepted, so a failed constructor's result can be passed straight on.
void free_made(_VtxBlock* made)
{
    if (made) {
        BlockDelete(made);
        std::free(made);
    }
}

// The rebuilt code replaces the old one; without it (no memory) the old code stays and the user
// hears why the edit did not take.
int replace_code(HWND dlg, _VtxBlock* code, _VtxBlock* made)
{
    // The caller's descriptor must keep its address, so the new contents are copied into a local
    // one first and the made block is released whole, whether or not the copy worked.
    _VtxBlock copy{};
    const bool ok = made && BlockCopy(&copy, made);
    free_made(made);
    if (!ok) {
        BlockDelete(&copy);
        ShowMessage(dlg, IDM_MEMORY);
        return 0;
    }
    // The old contents go only after the copy has succeeded. Deleting them earlier would leave the
    // caller with no code at all when memory runs out.
    BlockDelete(code);
    *code = copy;
    return 1;
}

// A field's text as units; its length goes to n. Null when it cannot be read.
struct FieldText {
    // This object owns the buffer and frees it at the end of the scope. The take functions build
    // their new code from it before that happens.
    uint16_t* u = nullptr;
    int n = 0;
    FieldText(HWND dlg, int id) { u = GetUnicodeWinText(dlg, id, &n); }
    ~FieldText() { std::free(u); }
    // A copy would hold the same buffer and free it a second time.
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;
};

// The edit control applies this limit to what the user types, not to text the program sets, so an
// existing longer text still shows in full.
void limit(HWND dlg, int id, int chars) { SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, WPARAM(chars), 0); }

// Closes with result 0, which the callers report as "not changed". Other commands give FALSE and
// stay unhandled.
INT_PTR end_cancel(HWND dlg, WPARAM wp)
{
    if (LOWORD(wp) != IDCANCEL)
        return FALSE;
    EndDialog(dlg, 0);
    return TRUE;
}

// ---- Manual kerning ----

std::string load_string(UINT id)
{
    char buf[128] = "";
    LoadStringA(ZqInstance, id, buf, sizeof buf);
    return buf;
}

// INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it becomes
// INT32_MAX, one less in size.
int32_t magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

// The direction of a kerning value is kept nowhere but in the label's text, and its first letter
// is what tells the two directions apart. The strings 7006 and 7009, shown for negative values,
// must therefore begin with 'L' and 'D'; otherwise the sign would be lost on OK.
char label_initial(HWND dlg, int id)
{
    char buf[16] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf[0];
}

// Shows each of the two distances as a size without sign plus a direction label. Clicking the
// label swaps its text, and OK puts size and direction together again and writes them into the
// block in place.
INT_PTR CALLBACK MankernWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* data = reinterpret_cast<MankernData*>(lp);
        if (!data || !data->lpBlock) {
            MessageBoxA(dlg, "Error in MankernWndProc", "Manual Kerning", MB_OK | MB_ICONEXCLAMATION);
            // The -1 is not passed on: EditControlCode turns every result but 1 into 0.
            EndDialog(dlg, -1);
            return TRUE;
        }
        SaveDialogData(dlg, data);
        // The units are indexed without a test here because EditControlCode has already found the
        // block sound. Units 2 and 3 hold the horizontal distance, 4 and 5 the vertical one.
        const Units u = code_units(data->lpBlock);
        const int32_t h = zq::get_long(&u[2]), v = zq::get_long(&u[4]);
        // Bit 1 of unit 1 is set when the horizontal distance is not relative, bit 2 when the
        // vertical one is not. The OK branch writes them by the same rule.
        SetFontMesurement(dlg, 800, 801, magnitude(h), u[1] & 1);
        SetFontMesurement(dlg, 803, 804, magnitude(v), (u[1] & 2) != 0);
        SetDlgItemTextA(dlg, 802, load_string(h >= 0 ? 7007 : 7006).c_str());
        SetDlgItemTextA(dlg, 805, load_string(v >= 0 ? 7008 : 7009).c_str());
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* data = static_cast<MankernData*>(GetDialogData(dlg, 0));
        if (HIWORD(wp) != BN_CLICKED)
            return FALSE;  // the fields' notes; labels and buttons speak by clicks
        switch (LOWORD(wp)) {
        case 801: ToggleFontMesurement(dlg, 800, 801, data->sNum); return TRUE;
        case 804: ToggleFontMesurement(dlg, 803, 804, data->sNum); return TRUE;
        case 802:
            SetDlgItemTextA(dlg, 802, load_string(label_initial(dlg, 802) == 'L' ? 7007 : 7006).c_str());
            return TRUE;
        case 805:
            SetDlgItemTextA(dlg, 805, load_string(label_initial(dlg, 805) == 'D' ? 7008 : 7009).c_str());
            return TRUE;
        case IDOK: {
            // The block is read again so that bits of unit 1 other than these two survive. With a
            // relative horizontal and a non-relative vertical distance the low bits become 0 | 2 =
            // 2.
            Units u = code_units(data->lpBlock);
            const uint16_t flag = uint16_t((u[1] & ~3) | (TestRelative(dlg, 801) ? 0 : 1) |
                                           (TestRelative(dlg, 804) ? 0 : 2));
            // A minus sign typed into the field is dropped here; the labels alone decide the
            // direction. With -5 typed and the label starting with 'L' the result is -5, with the
            // other label it is 5.
            int32_t h = magnitude(GetFontMesurement(dlg, 800, 801));
            int32_t v = magnitude(GetFontMesurement(dlg, 803, 804));
            if (label_initial(dlg, 802) == 'L')
                h = -h;
            if (label_initial(dlg, 805) == 'D')
                v = -v;
            u[1] = flag;
            put_long_at(u, 2, h);
            put_long_at(u, 4, v);
            // A kerning code is 14 bytes whatever its values, so the new units fit the old block
            // exactly.
            write_units(data->lpBlock, u);
            EndDialog(dlg, 1);
            return TRUE;
        }
        }
        return end_cancel(dlg, wp);
    }
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// ---- Text style ----

struct StyleChoice {
    int32_t index;
};

// Turns a row of the style list into the handle of that style, or 0 when the list or the row
// cannot be had.
int32_t style_handle(uint32_t index)
{
    int32_t hl = 0, h = 0;
    if (dom_stylh(&hl) < 0 || dsm_lstsub(hl, index, &h) < 0)
        return 0;
    return h;
}

// Builds the whole list again and selects row index. Rows are added in the order of the style
// list, and StyleDialogWndProc takes a row number for a style index, so the list box must not sort
// its entries.
void FillStyleList(HWND dlg, int32_t index)
{
    SendDlgItemMessageA(dlg, 2104, LB_RESETCONTENT, 0, 0);
    int32_t hl = 0;
    uint32_t n = 0;
    // A failed call shows as an empty list rather than leaving a count that cannot be relied on.
    if (dom_stylh(&hl) < 0 || dom_nstyles(hl, &n) < 0)
        n = 0;
    for (uint32_t i = 0; i < n; ++i) {
        char name[300] = "";
        int32_t h = 0;
        GSH head{};
        // The arrow goes before styles whose header has bit 2 of stype set. If the header cannot
        // be read the style is still listed, just without the mark, so the row numbers stay in
        // step.
        const bool marked =
            dsm_lstsub(hl, i, &h) >= 0 && h && emm_get(h, 0, sizeof head, &head) >= 0 && (head.stype & 2);
        std::strcpy(name, marked ? "-> " : "");
        dom_styname(hl, i, name + std::strlen(name));
        SendDlgItemMessageA(dlg, 2104, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageA(dlg, 2104, LB_SETCURSEL, WPARAM(index), 0);
}

// OK and a double click both store the selected row in the caller's StyleChoice and end with 1.
// The buttons 2101 and 2102 create or edit a style and leave the dialog open.
INT_PTR CALLBACK StyleDialogWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* c = reinterpret_cast<StyleChoice*>(lp);
        SaveDialogData(dlg, c);
        FillStyleList(dlg, c->index);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* c = static_cast<StyleChoice*>(GetDialogData(dlg, 0));
        const LRESULT sel = SendDlgItemMessageA(dlg, 2104, LB_GETCURSEL, 0, 0);
        const int id = LOWORD(wp);
        if (id == IDOK || (id == 2104 && HIWORD(wp) == LBN_DBLCLK)) {
            if (sel == LB_ERR)
                return TRUE;  // nothing chosen yet
            c->index = int32_t(sel);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == 2101 || id == 2102) {
            // With no row selected the handle is 0: creating goes ahead with 0, editing does
            // nothing.
            const int32_t h = sel == LB_ERR ? 0 : style_handle(uint32_t(sel));
            if (id == 2101) {
                int32_t made = 0;
                create_style(&made, h);
            } else if (h) {
                edit_style(h);
            }
            // Creating or editing can change names and the number of rows, so the list is filled
            // anew and the former row selected again.
            FillStyleList(dlg, sel == LB_ERR ? c->index : int32_t(sel));
            return TRUE;
        }
        return end_cancel(dlg, wp);
    }
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// The code stores a reference, the dialog works with list rows. GetStyleListIndex replaces the
// reference by a row, and after the choice AddRefGlobal replaces the chosen row by the reference
// to store. If either step fails, or the dialog is cancelled, the code is left as it was.
int EditStyleDialog(_VtxBlock* code, HWND hText)
{
    const Units u = code_units(code);
    uint32_t ref = uint32_t(zq::get_long(&u[1]));
    if (!GetStyleListIndex(hText, &ref))
        return 0;
    // A negative index has no row to select, so the list opens on its first one.
    StyleChoice c{int32_t(ref) < 0 ? 0 : int32_t(ref)};
    // The kernel's style dialog, opened from here, belongs to this one.
    const HWND previous = usi_gthwnd();
    // The dialog's window handle exists only once WM_INITDIALOG arrives, so this wrapper registers
    // it there and passes every message on to StyleDialogWndProc.
    struct Owner {
        static INT_PTR CALLBACK proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
        {
            if (msg == WM_INITDIALOG)
                usi_sthwnd(dlg);
            return StyleDialogWndProc(dlg, msg, wp, lp);
        }
    };
    const INT_PTR r = RunDialog("SelectStyle", Owner::proc, reinterpret_cast<LPARAM>(&c));
    // Restored before the result is looked at, so that a cancelled dialog does not stay registered
    // as the owner after it is gone.
    usi_sthwnd(previous);
    if (r != 1)
        return 0;
    uint32_t idx = uint32_t(c.index);
    if (!AddRefGlobal(hText, &idx))
        return 0;
    // The reference sits in units 1 and 2 of an 8-byte code, so the new one is written in place.
    Units w = u;
    put_long_at(w, 1, int32_t(idx));
    write_units(code, w);
    return 1;
}

// ---- Codes edited by one simple form each ----

// How a form shows its code and takes it back: 1 taken, 0 failed (the dialog ends as failed),
// -1 refused (the dialog stays open for a correction).
struct CodeForm {
    const char* name;
    // Plain function pointers: the lambdas of the forms below must not capture anything. What they
    // need comes in as dlg, code and the units.
    void (*show)(HWND dlg, const Units& u);
    int (*take)(HWND dlg, _VtxBlock* code, Units u);
};

// Lives on the stack of run_form, which stays there until the modal dialog has ended, so the
// dialog may keep a pointer to it.
struct FormRun {
    const CodeForm* form;
    _VtxBlock* code;
};

// One procedure serves every CodeForm. It hands the units to show at the start and to take on OK,
// and the number from take becomes the dialog's result.
INT_PTR CALLBACK CodeFormProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* run = reinterpret_cast<FormRun*>(lp);
        SaveDialogData(dlg, run);
        run->form->show(dlg, code_units(run->code));
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* run = static_cast<FormRun*>(GetDialogData(dlg, 0));
            const int r = run->form->take(dlg, run->code, code_units(run->code));
            // -1 leaves the dialog open with the user's input still in the fields; 0 and 1 close
            // it.
            if (r >= 0)
                EndDialog(dlg, r);
            return TRUE;
        }
        return end_cancel(dlg, wp);
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// A code whose fields change in place.
int write_back(_VtxBlock* code, const Units& u)
{
    write_units(code, u);
    return 1;
}

// A text field's text, limited to chars characters.
void show_text(HWND dlg, int id, int chars, const uint16_t* text, int n)
{
    limit(dlg, id, chars);
    PutUnicodeWinText(dlg, id, text, n);
}

// Unit 1 is the depth, unit 2 the length of the text and unit 3 its first character. The text may
// change in length, so the code is built anew.
const CodeForm kChapter{
    "ChapterDialog",
    [](HWND dlg, const Units& u) {
        SetDlgWord(dlg, 630, u[1]);
        show_text(dlg, 2100, 255, u.data() + 3, u[2]);
    },
    [](HWND dlg, _VtxBlock* code, Units) {
        BOOL ok = FALSE;
        // The depth is stored in one 16-bit unit. Without the range test 65536 would be cut to 0
        // and stored without a word to the user.
        const UINT depth = GetDlgWord(dlg, 630, &ok);
        if (!ok || depth > 0xFFFF) {
            MessageBoxA(dlg, "Illegal integer in depth", "Chapter Number", MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dlg, 630));
            return -1;
        }
        FieldText t(dlg, 2100);
        // An unreadable field gives a null block, which replace_code treats like a lack of memory:
        // message, old code kept, dialog ended with 0.
        return replace_code(dlg, code, t.u ? CreateChpnum(uint16_t(depth), uint16_t(t.n), t.u) : nullptr);
    }};

const CodeForm kRemark{
    "RemarkDialog", [](HWND dlg, const Units& u) { show_text(dlg, 2100, 4000, u.data() + 3, u[2]); },
    [](HWND dlg, _VtxBlock* code, Units) {
        FieldText t(dlg, 2100);
        return replace_code(dlg, code, t.u ? CreateRemark(t.u, uint16_t(t.n)) : nullptr);
    }};

// A reference keeps its own name; the marker text and the type are the dialog's.
const CodeForm kRef{"RefDialog",
                    [](HWND dlg, const Units& u) {
                        show_text(dlg, 2100, 255, GetRefText(u.data()), u[3]);
                        CheckRadioButton(dlg, 500, 502, u[1] == 1 ? 502 : 500);
                    },
                    [](HWND dlg, _VtxBlock* code, Units u) {
                        FieldText t(dlg, 2100);
                        const uint16_t type = IsDlgButtonChecked(dlg, 502) == BST_CHECKED ? 1 : 0;
                        // The name is units 4 onwards, u[2] of them, taken from the copy of the
                        // old code. Only the marker text and the type come from the dialog.
                        return replace_code(dlg, code,
                                            t.u ? CreateRef(u.data() + 4, u[2], t.u, uint16_t(t.n), type) : nullptr);
                    }};

const CodeForm kRefMrk{
    "RefMrkDialog", [](HWND dlg, const Units& u) { show_text(dlg, 2100, 255, GetRefmrkName(u.data()), u[1]); },
    [](HWND dlg, _VtxBlock* code, Units) {
        FieldText t(dlg, 2100);
        return replace_code(dlg, code, t.u ? CreateRefmrk(t.u, uint16_t(t.n)) : nullptr);
    }};

// The value is one long in units 2 and 3, so it is changed in place and the code keeps its 10
// bytes.
const CodeForm kExfs{"ExfsDialog",
                     [](HWND dlg, const Units& u) { SetRelativeMesurement(dlg, 2100, zq::get_long(&u[2])); },
                     [](HWND dlg, _VtxBlock* code, Units u) {
                         put_long_at(u, 2, GetRelativeMesurement(dlg, 2100));
                         return write_back(code, u);
                     }};

const CodeForm kSubFrame{"SubFrameDialog",
                         [](HWND dlg, const Units& u) {
                             // The two measures are the longs at units 4 and 6; the take function
                             // writes to the same places.
                             SetPageMesurement(dlg, 940, 941, zq::get_long(&u[4]), 1);
                             SetPageMesurement(dlg, 942, 943, zq::get_long(&u[6]), 1);
                             CheckRadioButton(dlg, 944, 945, (u[1] & 1) ? 945 : 944);
                         },
                         [](HWND dlg, _VtxBlock* code, Units u) {
                             put_long_at(u, 4, GetPageMesurement(dlg, 940, 941));
                             put_long_at(u, 6, GetPageMesurement(dlg, 942, 943));
                             // Only the placement bit is this dialog's; the frame's other bits stay.
                             const uint16_t on = IsDlgButtonChecked(dlg, 945) == BST_CHECKED ? 1 : 0;
                             u[1] = uint16_t((u[1] & ~1) | on);
                             return write_back(code, u);
                         }};

const CodeForm kDropCaps{
    "DropCapsDialog",
    [](HWND dlg, const Units& u) {
        // Unit 2 gives the bytes between unit 5 and the text. With the 8 that CreateDropCapBlock
        // writes there, the text begins at unit 5 + 8 / 2 = 9.
        show_text(dlg, 2100, 500, u.data() + 5 + u[2] / 2, u[3]);
        SetFontMesurement(dlg, 800, 654, zq::get_long(&u[7]), 1);
    },
    [](HWND dlg, _VtxBlock* code, Units u) {
        // CreateDropCapBlock finds the end of the text by its zero unit, not by a count. A zero at
        // position 500 therefore cuts a longer text to 500 units.
        FieldText t(dlg, 2100);
        if (t.u && t.n > 500)
            t.u[500] = 0;
        // The drop cap's own flags are kept: the dialog does not show them.
        const int32_t distance = GetFontMesurement(dlg, 800, 654);
        return replace_code(dlg, code,
                            t.u ? CreateDropCapBlock(uint32_t(zq::get_long(&u[5])), distance, t.u) : nullptr);
    }};

// A cancelled, a failed and an unopened dialog all come back as 0; the caller learns only whether
// the code was taken.
int run_form(const CodeForm& form, _VtxBlock* code)
{
    FormRun run{&form, code};
    return RunDialog(form.name, CodeFormProc, reinterpret_cast<LPARAM>(&run)) == 1 ? 1 : 0;
}

// An empty list counts as having no styles, so that no style code is created with nothing to refer
// to.
bool has_styles()
{
    int32_t hl = 0;
    uint32_t n = 0;
    return dom_stylh(&hl) >= 0 && hl && dsm_lstnum(hl, &n) >= 0 && n > 0;
}

// Codes 10 and 11 are a lone unit with no closing copy of themselves. If the copy fails the fresh
// descriptor is freed, so the caller gets a whole block or null.
_VtxBlock* single_unit(uint16_t c)
{
    _VtxBlock* b = VtxBlockCreate();
    if (b && !CopyPtrToBlock(b, &c, 2)) {
        std::free(b);
        return nullptr;
    }
    return b;
}

// ---- Choosing a code ----

struct CodeButton {
    int id;
    int code;
};
// The second numbers must have a case in CreateDefaultControlCode, or a button would lead to a
// null block. Codes 8, 12, 18 and 19 have a default there but no button here.
constexpr CodeButton kCodeButtons[] = {{500, 1},  {501, 2},  {502, 6},  {503, 21}, {504, 22},
                                       {506, 14}, {507, 15}, {510, 11}, {511, 7},  {517, 20},
                                       {518, 17}, {520, 26}, {521, 10}, {522, 30}, {523, 24}};
// Lies outside the codes in the table, so it cannot be mistaken for a choice.
constexpr int kCancelled = 65535;

HWND hLastHelp = nullptr;  // the button whose help text shows

INT_PTR CALLBACK InsertCodeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // A handle kept from an earlier opening might be given to a new window, whose help text
        // would then not appear.
        hLastHelp = nullptr;
        // A footnote's or index entry's text holds neither of the two.
        if (CodeStateFlag == 1)
            for (int id : {517, 518})
                EnableWindow(GetDlgItem(dlg, id), FALSE);
        PlaceDialog(dlg);
        return TRUE;
    case WM_SETCURSOR: {
        auto over = reinterpret_cast<HWND>(wp);
        if (over == dlg) {
            // A disabled button hears nothing of the pointer: the dialog finds it beneath.
            POINT pt{};
            GetCursorPos(&pt);
            ScreenToClient(dlg, &pt);
            // CWP_SKIPINVISIBLE passes over hidden windows only, so disabled buttons are still
            // found.
            const HWND beneath = ChildWindowFromPointEx(dlg, pt, CWP_SKIPINVISIBLE);
            if (beneath && beneath != dlg && !IsWindowEnabled(beneath))
                over = beneath;
        }
        // The message comes with every move of the pointer; the text is set only when the control
        // beneath changes. Over the bare dialog the last text stays.
        if (over != dlg && over != hLastHelp) {
            hLastHelp = over;
            // A control's help string has the same number as the control. For a disabled one the
            // text stays empty, which clears the line.
            char text[64] = "";
            if (IsWindowEnabled(over))
                LoadStringA(ZqInstance, UINT(GetDlgCtrlID(over)), text, sizeof text);
            SetDlgItemTextA(dlg, 2100, text);
        }
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            // OK picks nothing here: a code is chosen by clicking its own button, which ends the
            // dialog at once.
            EndDialog(dlg, kCancelled);
            return TRUE;
        }
        for (const CodeButton& b : kCodeButtons)
            if (b.id == id && HIWORD(wp) == BN_CLICKED) {
                EndDialog(dlg, b.code);
                return TRUE;
            }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

void SetCodeState(int flag) { CodeStateFlag = flag; }

int GetCodeState() { return CodeStateFlag; }

int RunSelectCodeDialog(HWND)
{
    // A dialog that could not run is reported as cancelled, so the caller has one value to test.
    const INT_PTR r = RunDialog("InsertCode", InsertCodeProc, 0);
    return r < 0 ? kCancelled : int(r);
}

// Returns a new block that the caller owns, or null for an unknown code or when the block cannot
// be made. An earlier code matters only if it is sound and of the same kind: an index entry or
// footnote then counts on from it, and a ruler is copied.
_VtxBlock* CreateDefaultControlCode(int code, _VtxBlock* earlier, HWND)
{
    const Units e = code_units(earlier);
    const bool same = !e.empty() && e[0] == code;
    _VtxBlock empty{};
    switch (code) {
    case 1: return CreatePgnum(0);
    case 2: return CreatePgnum1(0);
    case 6: return CreateChpnum(0, 0, nullptr);
    case 7: return CreateMankern(0, 0, 0);
    case 8: return has_styles() ? CreateStyle(0) : nullptr;
    case 10:
    case 11: return single_unit(uint16_t(code));
    case 12: {
        if (same) {
            _VtxBlock* b = VtxBlockCreate();
            if (b && !BlockCopy(b, earlier)) {
                std::free(b);
                b = nullptr;
            }
            return b;
        }
        return CreateRuler(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr);
    }
    case 14: return CreatePfrref(0);
    case 15: return CreatePtoref(0);
    // Unit 1 is the entry's number: after one numbered 4 the new one gets 5, and without an
    // earlier entry it starts at 0. The empty block gives it a text of size 0.
    case 17: return CreateIndex(same ? uint16_t(e[1] + 1) : 0, &empty);
    case 18: {
        char name[40];
        std::snprintf(name, sizeof name, "Text Referance #%d", RefCounter++);
        Units n;
        // The name is plain ASCII, so each byte widens to one unit.
        for (const char* c = name; *c; ++c)
            n.push_back(uint8_t(*c));
        return CreateRef(n.data(), uint16_t(n.size()), nullptr, 0, 0);
    }
    case 19: return CreateRefmrk(nullptr, 0);
    // A footnote keeps its number in unit 4, behind the long with the text's size and a zero unit.
    case 20: return CreateFnote(same ? uint16_t(e[4] + 1) : 0, &empty);
    case 21: {
        ZqDate d{};
        getdate(&d);
        return CreateDate(d.day, d.month, d.year);
    }
    case 22: {
        ZqTime t{};
        gettime(&t);
        return CreateTime(t.second, t.minute, t.hour);
    }
    case 24: {
        // Five units: the code, a zero, the long 100000 in two units and the code again. That is
        // the 10 bytes code_size expects of code 24.
        Units u{24, 0};
        zq::put_long(u, 100000);
        u.push_back(24);
        _VtxBlock* b = VtxBlockCreate();
        if (b && !CopyPtrToBlock(b, u.data(), int32_t(u.size() * 2))) {
            std::free(b);
            b = nullptr;
        }
        return b;
    }
    case 26: return CreateRemark(nullptr, 0);
    case 30: {
        // A lone zero unit is a text of length 0 for CreateDropCapBlock.
        const uint16_t none = 0;
        return CreateDropCapBlock(0, 0, &none);
    }
    default: return nullptr;
    }
}

// Returns 1 when the code was taken and 0 when it stays as it was. The block is changed in place
// or refilled at the same address, so the caller's pointer stays good, but pointers into its old
// contents do not.
int EditControlCode(HWND owner, _VtxBlock* code, int32_t styleIndex, HWND hText)
{
    const Units u = code_units(code);
    // The branches below index units by fixed positions; this test is what makes that possible.
    if (u.empty())
        return 0;
    const HWND active = GetActiveWindow();
    int r = 0;
    switch (u[0]) {
    case 1:
    case 2:
    case 10:
    case 11:
    case 14:
    case 15:
    case 21:
    // These codes have no dialog here and count as accepted unchanged.
    case 22: r = 1; break;
    case 6: r = run_form(kChapter, code); break;
    case 7: {
        MankernData data{code, styleIndex};
        r = RunDialog("KerningDialog", MankernWndProc, reinterpret_cast<LPARAM>(&data)) == 1 ? 1 : 0;
        break;
    }
    case 8: r = EditStyleDialog(code, hText); break;
    case 12: r = EditRulerDialog(owner, code, styleIndex); break;
    case 17: r = EditIndexDialog(owner, code, hText); break;
    case 18: r = run_form(kRef, code); break;
    case 19: r = run_form(kRefMrk, code); break;
    case 20: r = EditFootNoteDialog(owner, code, hText); break;
    case 24: r = run_form(kExfs, code); break;
    case 25: r = run_form(kSubFrame, code); break;
    case 26: r = run_form(kRemark, code); break;
    // A drop cap is opened only when its unit 1 is 0, the value CreateDropCapBlock writes; with
    // another value the edit is refused.
    case 30: r = u[1] == 0 ? run_form(kDropCaps, code) : 0; break;
    default: r = 0; break;
    }
    // The dialogs take the activation away, so it goes back to the window that had it.
    if (active)
        SetActiveWindow(active);
    return r;
}

// ---- Footnote and index entry ----

namespace {
// The nested text at byte head of the code goes to the embedded editor as it lies; taken over, the
// code is built anew around the edited text.
int edit_nested(HWND window, _VtxBlock* code, HWND hText, int head, const char* title)
{
    const Units u = code_units(code);
    if (u.empty())
        return 0;
    // Behind the text lie 6 bytes, its size as a long and the closing code. A footnote with 10
    // characters has 36 bytes, and 36 - 10 - 6 = 20 bytes are text.
    const int32_t size = int32_t(u.size() * 2) - head - 6;
    _VtxBlock inner{};
    auto* p = static_cast<uint16_t*>(BlockLock(code));
    if (!p)
        return 0;
    // The inner block points into the locked code instead of holding a copy, so the lock must last
    // until RunLocalEdit has returned. An empty text is passed as a null pointer.
    BlockSetPtr(&inner, size > 0 ? p + head / 2 : nullptr, size);
    const int taken = RunLocalEdit(window, hText, title, &inner);
    BlockUnlock(code);
    if (taken != 1) {
        BlockDelete(&inner);
        return 0;
    }
    // The number comes from the units copied at the start; of the old code nothing else is carried
    // over. The edited text must be in the new code before the inner block is deleted.
    _VtxBlock* made = u[0] == 20 ? CreateFnote(u[4], &inner) : CreateIndex(u[1], &inner);
    BlockDelete(&inner);
    return replace_code(hDialogParent, code, made);
}
}  // namespace

int EditFootNoteDialog(HWND window, _VtxBlock* code, HWND hText)
{
    char title[64] = "";
    LoadStringA(ZqInstance, 7005, title, sizeof title);
    // The head is 10 bytes: the code, the size as a long, a zero unit and the number.
    return edit_nested(window, code, hText, 10, title);
}

int EditIndexDialog(HWND window, _VtxBlock* code, HWND hText)
{
    // The head is 8 bytes: the code, the number and the size as a long.
    return edit_nested(window, code, hText, 8, "Edit Index");
}
