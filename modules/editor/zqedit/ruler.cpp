// The text ruler's dialog with its tab stops and hyphenation parameters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zqcodes.h"
#include "zqdlg.h"
#include "zqtext.h"
#include "zqres.h"

namespace {

// The ruler being edited: its flag word and style index, which the tab dialog measures by.
uint16_t RulerFlags = 0;
int32_t RulerStyle = -1;

constexpr uint16_t kAbsoluteSpacing = 1, kLineAbs = 2, kLeftMarginAbs = 4, kRightMarginAbs = 8, kLeftIndentAbs = 16,
                   kParaAbs = 32, kTabsAbs = 64, kRightIndentAbs = 128, kHyphenation = 0x1000;

// Page measures of the margins and indents: edit id, unit label, flag bit, unit of the long.
struct Field {
    int edit, label;
    uint16_t bit;
    int at;
};
// Each measure is a long over two 16-bit units, so the positions step by two: the left margin
// fills units 7 and 8, the right one 9 and 10. The same position is used to read the old ruler and
// to collect the new values in ExitRulerDia.
constexpr Field kPageFields[] = {{600, 601, kLeftMarginAbs, 7},
                                 {602, 603, kRightMarginAbs, 9},
                                 {604, 605, kLeftIndentAbs, 11},
                                 {606, 607, kRightIndentAbs, 13}};
constexpr Field kFontFields[] = {{610, 611, kLineAbs, 5}, {612, 613, kParaAbs, 15}};
// The index is the justification stored in unit 4 of the ruler, and the button ids do not follow
// that order: value 1 is button 618, value 3 is button 617.
constexpr int kJustify[] = {616, 618, 619, 617};  // left, centre, full, right

// INT32_MIN has no positive counterpart and negating it would overflow, so it becomes INT32_MAX.
// The result is never negative, which lets TabWndProc negate it freely.
int32_t magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

// Copies the ruler code out of its block. The result is empty unless the block holds exactly one
// ruler code of at least 48 bytes, that is 24 units, so a caller with a result that is not empty
// may read units 0 to 23 without further checks.
std::vector<uint16_t> ruler_units(_VtxBlock* b)
{
    std::vector<uint16_t> u;
    const auto* p = b && b->VtxSize >= 48 ? static_cast<const uint16_t*>(BlockLock(b)) : nullptr;
    if (!p)
        return u;
    // The code must end exactly where the block does; a ruler followed by other text is turned
    // down.
    if (p[0] == 12 && VtxCheckText(p, b->VtxSize) && GetCodeSize(p, 0, b->VtxSize) == b->VtxSize)
        u.assign(p, p + b->VtxSize / 2);
    BlockUnlock(b);
    return u;
}

// Puts a tab's line at row `at`; -1 appends it. LB_INSERTSTRING does not sort, so the rows keep
// the order of TabList, and editing and deleting rely on that to find a tab by its row number.
void add_tab_line(HWND dlg, int32_t tab, int at)
{
    char line[80];
    BuildTabString(line, tab, (RulerFlags & kTabsAbs) != 0);
    SendDlgItemMessageA(dlg, 2104, LB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(line));
}

// Fills the dialog from the ruler in data->lpBlock, which EditRulerDialog has already found
// readable. The two file variables are set first because add_tab_line and the tab dialog read
// them.
void InitRulerDia(HWND dlg, _RulerData* data)
{
    const std::vector<uint16_t> u = ruler_units(data->lpBlock);
    RulerFlags = u[3];
    RulerStyle = data->snum;
    for (const Field& f : kPageFields)
        SetPageMesurement(dlg, f.edit, f.label, zq::get_long(&u[size_t(f.at)]), (u[3] & f.bit) != 0);
    for (const Field& f : kFontFields)
        SetFontMesurement(dlg, f.edit, f.label, zq::get_long(&u[size_t(f.at)]), (u[3] & f.bit) != 0);
    // A justification outside 0 to 3 is shown as the first one: 7 checks button 616.
    CheckRadioButton(dlg, 616, 619, kJustify[u[4] < 4 ? u[4] : 0]);
    CheckRadioButton(dlg, 608, 609, (u[3] & kAbsoluteSpacing) ? 608 : 609);
    // A ruler without hyphenation parameters opens the hyphenation dialog with zeros, and hpbused
    // stays 0 unless that dialog is accepted.
    std::memset(data->hpb, 0, sizeof data->hpb);
    data->hpbused = 0;
    if (const uint16_t* hpb = GetRulerHpb(u.data())) {
        std::memcpy(data->hpb, hpb, sizeof data->hpb);
        data->hpbused = 1;
    }
    GetRulerTabs(u.data(), &data->TabList);
    int i = 0;
    for (auto* t = reinterpret_cast<_TabStruct*>(data->TabList.dlFirst); t; t = t->Next)
        add_tab_line(dlg, t->tab, i++);
    // Each leader character is a byte of the kernel's text.
    SendDlgItemMessageA(dlg, 2100, EM_LIMITTEXT, 64, 0);
    PutUnicodeWinText(dlg, 2100, GetRulerLeader(u.data()), u[2]);
    // The stop, in dialog units, sets the column for the L that BuildTabString puts behind a tab
    // character.
    int tabstop = 60;
    SendDlgItemMessageA(dlg, 2104, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabstop));
}

// Builds a new ruler from the controls and swaps it into data->lpBlock. Returns 1 when the block
// was replaced and 0 when it was left as it was; the result also becomes the dialog's own.
int ExitRulerDia(HWND dlg, _RulerData* data)
{
    // The old ruler is read once more for what this dialog has no controls for: the measure of the
    // tabs and the two longs at units 18 and 20. The other flag bits set below come from the
    // controls.
    const std::vector<uint16_t> u = ruler_units(data->lpBlock);
    uint16_t flags = uint16_t(u[3] & kTabsAbs);
    if (IsDlgButtonChecked(dlg, 608) == BST_CHECKED)
        flags |= kAbsoluteSpacing;
    // Indexed by Field::at, like the ruler's units. The highest position is 15, and the entries
    // that no field names stay 0.
    int32_t v[17] = {};
    for (const Field& f : kPageFields) {
        if (!TestRelative(dlg, f.label))
            flags |= f.bit;
        v[f.at] = GetPageMesurement(dlg, f.edit, f.label);
    }
    for (const Field& f : kFontFields) {
        if (!TestRelative(dlg, f.label))
            flags |= f.bit;
        v[f.at] = GetFontMesurement(dlg, f.edit, f.label);
    }
    uint16_t just = 0;
    for (uint16_t j = 0; j < 4; ++j)
        if (IsDlgButtonChecked(dlg, kJustify[j]) == BST_CHECKED)
            just = j;
    int n = 0;
    uint16_t* leader = GetUnicodeWinText(dlg, 2100, &n);
    _VtxBlock* made = nullptr;
    // Without a leader text no ruler is made, and the null result takes the same way out as a
    // failed CreateRuler.
    if (leader)
        made = CreateRuler(flags, just, v[5], v[7], v[9], v[11], v[13], v[15], zq::get_long(&u[20]),
                           zq::get_long(&u[18]), &data->TabList, data->hpb, data->hpbused, uint16_t(n), leader);
    std::free(leader);
    _VtxBlock copy{};
    const bool ok = made && BlockCopy(&copy, made);
    if (made) {
        // The block's contents and the structure that CreateRuler allocated are released
        // separately; the copy taken above lives on.
        BlockDelete(made);
        std::free(made);
    }
    if (!ok) {
        // The old ruler stays; the user learns that the edit did not take.
        BlockDelete(&copy);
        ShowMessage(dlg, IDM_MEMORY);
        return 0;
    }
    // The old contents go only now that the copy is complete. The assignment hands the copy's
    // memory to the caller's block, so the copy must not be deleted here.
    BlockDelete(data->lpBlock);
    *data->lpBlock = copy;
    return 1;
}

// Edits the tab whose list position equals the selected row. With no selection, or when the tab
// dialog is cancelled, both the list and the row stay as they are.
void edit_selected_tab(HWND dlg, _RulerData* data)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, 2104, LB_GETCURSEL, 0, 0);
    auto* t = sel == LB_ERR ? nullptr : static_cast<_TabStruct*>(ListGetEntry(&data->TabList, uint32_t(sel)));
    if (!t || !EditTabulator(dlg, &t->tab, (RulerFlags & kTabsAbs) != 0))
        return;
    // A list box cannot change a row's text, so the row is deleted, inserted again at the same
    // index and selected again, as deleting drops the selection.
    SendDlgItemMessageA(dlg, 2104, LB_DELETESTRING, WPARAM(sel), 0);
    add_tab_line(dlg, t->tab, int(sel));
    SendDlgItemMessageA(dlg, 2104, LB_SETCURSEL, WPARAM(sel), 0);
}

INT_PTR CALLBACK RulerWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* data = reinterpret_cast<_RulerData*>(lp);
        SaveDialogData(dlg, data);
        InitRulerDia(dlg, data);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* data = static_cast<_RulerData*>(GetDialogData(dlg, 0));
        const int id = LOWORD(wp);
        if (id == 2104) {
            if (HIWORD(wp) == LBN_DBLCLK)
                edit_selected_tab(dlg, data);
            return TRUE;
        }
        // BN_CLICKED is 0, so Enter and Escape, which arrive as IDOK and IDCANCEL with a zero high
        // word, pass this test too.
        if (HIWORD(wp) != BN_CLICKED)
            return FALSE;
        for (const Field& f : kPageFields)
            if (id == f.label) {
                TogglePageMesurement(dlg, f.edit, f.label, data->snum);
                return TRUE;
            }
        for (const Field& f : kFontFields)
            if (id == f.label) {
                ToggleFontMesurement(dlg, f.edit, f.label, data->snum);
                return TRUE;
            }
        switch (id) {
        case 620:
            // HyphWndProc writes into data->hpb itself when it is accepted; here the parameters
            // are only marked as in use.
            if (HyphenationDialog(dlg, data->hpb) == 1)
                data->hpbused = 1;
            return TRUE;
        case 2101: {
            int32_t tab = 0;
            if (!EditTabulator(dlg, &tab, (RulerFlags & kTabsAbs) != 0))
                return TRUE;
            // Zeroed memory, so that the link fields start out null. The tab goes to the end of
            // both the list and the list box, which keeps row and position equal.
            auto* t = static_cast<_TabStruct*>(std::calloc(1, sizeof(_TabStruct)));
            if (!t)
                return TRUE;
            t->tab = tab;
            ListAppend(&data->TabList, t);
            add_tab_line(dlg, tab, -1);
            return TRUE;
        }
        case 2102: edit_selected_tab(dlg, data); return TRUE;
        case 2103: {
            const LRESULT sel = SendDlgItemMessageA(dlg, 2104, LB_GETCURSEL, 0, 0);
            void* t = sel == LB_ERR ? nullptr : ListGetEntry(&data->TabList, uint32_t(sel));
            if (t) {
                // List entry and row go together; removing just one would shift the later tabs
                // against their rows.
                ListDelete(&data->TabList, t);
                SendDlgItemMessageA(dlg, 2104, LB_DELETESTRING, WPARAM(sel), 0);
            }
            return TRUE;
        }
        case IDOK: EndDialog(dlg, ExitRulerDia(dlg, data)); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// ---- One tab stop ----

struct TabEdit {
    // Points at the caller's value, which is written only when the dialog is accepted.
    int32_t* tab;
    int absolute;
};

INT_PTR CALLBACK TabWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* t = reinterpret_cast<TabEdit*>(lp);
        SaveDialogData(dlg, t);
        // The sign is edited apart from the size: -1440 shows as the measure of 1440 with box 2104
        // checked, and OK turns the two back into -1440.
        SetPageMesurement(dlg, 2100, 654, magnitude(*t->tab), t->absolute);
        CheckDlgButton(dlg, 2104, *t->tab < 0 ? BST_CHECKED : BST_UNCHECKED);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* t = static_cast<TabEdit*>(GetDialogData(dlg, 0));
        if (HIWORD(wp) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wp)) {
        case 654: TogglePageMesurement(dlg, 2100, 654, RulerStyle); return TRUE;
        case IDOK: {
            // The ruler keeps all its tabs in one measure: a field switched to the other is
            // switched back before it is read.
            if (TestRelative(dlg, 654) == (t->absolute != 0))
                TogglePageMesurement(dlg, 2100, 654, RulerStyle);
            // A minus sign typed into the field is dropped, since check box 2104 alone decides the
            // sign.
            const int32_t v = magnitude(GetPageMesurement(dlg, 2100, 654));
            if (v == 0) {
                ShowMessage(dlg, IDM_ILLEGALTAB);
                SetFocus(GetDlgItem(dlg, 2100));
                return TRUE;
            }
            *t->tab = IsDlgButtonChecked(dlg, 2104) == BST_CHECKED ? -v : v;
            EndDialog(dlg, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// ---- Hyphenation ----

constexpr int kHyphFields[] = {540, 541, 542, 543};

// Edits twelve bytes in place: four 16-bit words at offsets 0 to 7 and a 32-bit flag at offset 8,
// of which only the lowest bit is shown.
INT_PTR CALLBACK HyphWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* hpb = reinterpret_cast<uint8_t*>(lp);
        SaveDialogData(dlg, hpb);
        uint16_t w[4];
        int32_t flag = 0;
        std::memcpy(w, hpb, sizeof w);
        std::memcpy(&flag, hpb + 8, sizeof flag);
        for (int i = 0; i < 4; ++i)
            SetDlgWord(dlg, kHyphFields[i], w[i]);
        CheckRadioButton(dlg, 544, 545, (flag & 1) ? 544 : 545);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto* hpb = static_cast<uint8_t*>(GetDialogData(dlg, 0));
            // All four fields are collected before anything is stored, so a bad third field leaves
            // the caller's parameters untouched and the dialog open.
            uint16_t w[4];
            for (int i = 0; i < 4; ++i) {
                BOOL ok = FALSE;
                const UINT n = GetDlgWord(dlg, kHyphFields[i], &ok);
                if (!ok || n > 0xFFFF) {
                    MessageBoxA(dlg, "Please enter a whole number from 0 to 65535.", "Hyphenation",
                                MB_OK | MB_ICONEXCLAMATION);
                    SetFocus(GetDlgItem(dlg, kHyphFields[i]));
                    return TRUE;
                }
                w[i] = uint16_t(n);
            }
            const int32_t flag = IsDlgButtonChecked(dlg, 544) == BST_CHECKED ? 1 : 0;
            std::memcpy(hpb, w, sizeof w);
            std::memcpy(hpb + 8, &flag, sizeof flag);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

// The tab and hyphenation dialogs belong to the window that opens them.
INT_PTR run_owned(HWND owner, LPCSTR name, DLGPROC proc, LPARAM param)
{
    // The parent is a shared variable, so it is put back once the inner dialog has closed;
    // otherwise later dialogs would be given this owner.
    const HWND saved = hDialogParent;
    if (owner)
        hDialogParent = owner;
    const INT_PTR r = RunDialog(name, proc, param);
    hDialogParent = saved;
    return r;
}

}  // namespace

// Writes at most 80 bytes, the size add_tab_line provides. A negative tab is printed by its size
// with an L behind it, so 500 and -500 differ only in that L.
void BuildTabString(char* text, int32_t tab, int absolute)
{
    char measure[64];
    MakePageMesurementString(measure, magnitude(tab), absolute);
    std::snprintf(text, 80, tab < 0 ? "  %s\tL" : "  %s", measure);
}

// Returns 1 only when the block was replaced. A block that is not a single whole ruler is refused
// before any dialog opens, and the tab list is cleared after OK and cancel alike.
int EditRulerDialog(HWND, _VtxBlock* block, int32_t styleIndex)
{
    if (ruler_units(block).empty())
        return 0;
    _RulerData data{};
    data.lpBlock = block;
    data.snum = styleIndex;
    const INT_PTR r = RunDialog("RulerDialog", RulerWndProc, reinterpret_cast<LPARAM>(&data));
    ListClear(&data.TabList);
    return r == 1 ? 1 : 0;
}

int EditTabulator(HWND window, int32_t* tab, int absolute)
{
    TabEdit t{tab, absolute};
    return run_owned(window, "TabDialog", TabWndProc, reinterpret_cast<LPARAM>(&t)) == 1 ? 1 : 0;
}

int HyphenationDialog(HWND window, void* hpb)
{
    return run_owned(window, "HyphDialog", HyphWndProc, reinterpret_cast<LPARAM>(hpb)) == 1 ? 1 : 0;
}
