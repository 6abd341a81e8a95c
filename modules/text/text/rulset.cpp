// The "Ruler Settings" dialog over the ruler selected in ruler mode: justification, spacing, the
// margins and indents (each absolute in a measure or relative to the font size, switched by a
// click on its unit label), the tab stops with their leader mark and the leader characters.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/form.h"
#include "vxk/kcontrols.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

using ltx::get_be16;
using ltx::get_be32;
using ltx::put_be16;
using ltx::put_be32;

// Set, the tab stops are absolute and shown in the page measure; clear, they are relative to the
// font size and shown in percent.
constexpr uint16_t kAbsTabs = 0x0040;
constexpr int16_t kDigits = 3;

// The offset in the ruler code of each MSET value, in table order.
constexpr uint32_t kValueAt[6] = {8, 28, 12, 16, 20, 24};

// Every call of field() points the one ted at these buffers again, so a value must be used up
// before the next one is converted.
char ted_text[32], ted_tmplt[32], ted_valid[2] = "9";
TED ted{};

// The one number field: 15 integer and 5 decimal places, kDigits of them used, unsigned.
TED* field()
{
    ted = TED{};
    ted.ptext = ted_text;
    ted.ptmplt = ted_tmplt;
    ted.pvalid = ted_valid;
    ted.txtlen = 15 + kDigits;
    ted.tmplen = 16 + kDigits;
    build_ted(&ted, kDigits);
    return &ted;
}

const char* unit_name(uint16_t flags, uint16_t flag, int16_t mtyp) { return flags & flag ? mca_mname(mtyp) : "%"; }

// The value's text as the field shows it, leading blanks dropped.
std::string value_text(int32_t val, uint16_t flags, uint16_t flag, int16_t mtyp)
{
    TED* t = field();
    mca_mtoa(val, MEA_BASE, flags & flag ? mtyp : MEA_BASE, t);
    char buf[64] = {};
    mca_ttos(t, buf, ' ');
    const char* p = buf;
    while (*p == ' ')
        ++p;
    return p;
}

// A stop with a leader is stored as the complement of its position: 500 becomes -501, and ~(-501)
// is 500 again. Unlike a minus sign, this also marks position 0, as -1.
int32_t magnitude(int32_t pos) { return pos < 0 ? ~pos : pos; }

// The dialog's state: the ruler's parameters and its tab stops, sorted by position.
RPAR* rpar = nullptr;
// List box 40 shows these stops in the same order, so an index in one is an index in the other.
// Both have to be changed together.
std::vector<int32_t> htab;

void sort_in(std::vector<int32_t>* tabs, int32_t pos, size_t* pidx)
{
    // Compared by magnitude, so a leader does not affect the order: 200 put into 100, ~300, 500
    // lands at index 1. A stop equal to an existing one goes in front of it.
    const auto at = std::find_if(tabs->begin(), tabs->end(),
                                 [pos](int32_t t) { return magnitude(t) >= magnitude(pos); });
    *pidx = size_t(at - tabs->begin());
    tabs->insert(at, pos);
}

std::string tab_line(int32_t pos, uint16_t flags)
{
    std::string s = value_text(magnitude(pos), flags, kAbsTabs, MEA_PAGE) + " " + unit_name(flags, kAbsTabs, MEA_PAGE);
    if (pos < 0) {
        char l[16] = "L";
        LoadStringA(_hModule, IDS_LEADERMARK, l, sizeof l);
        s += std::string("\t") + l;
    }
    return s;
}

void fill_tablist(HWND dlg)
{
    const HWND lb = GetDlgItem(dlg, 40);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    for (int32_t t : htab)
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tab_line(t, rpar->flags).c_str()));
}

void init_tablist(HWND dlg, const std::vector<uint8_t>& c)
{
    htab.clear();
    for (uint32_t i = 0; i < rpar->ntab; ++i) {
        size_t idx = 0;
        sort_in(&htab, get_be32(&c[sizeof(CCS_RULER) + 4 * i]), &idx);
    }
    RECT rc{};
    GetClientRect(GetDlgItem(dlg, 40), &rc);
    const int base = LOWORD(GetDialogBaseUnits());
    // List box tab stops count in quarters of the base width, hence the factor 4. The 100 keeps
    // the leader column 25 pixels from the right edge: 200 pixels wide with base 8 gives 87.
    INT stop = base ? (rc.right * 4 - 100) / base : 0;
    SendMessageA(GetDlgItem(dlg, 40), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    fill_tablist(dlg);
}

void set_mesurements(HWND dlg, const std::vector<uint8_t>& c)
{
    for (int i = 0; i < 6; ++i) {
        set_mesval(dlg, int16_t(mset[i].oidx), int16_t(rpar->flags & mset[i].flag), int16_t(mset[i].mtyp),
                   get_be32(&c[kValueAt[i]]), kDigits);
        SetDlgItemTextA(dlg, mset[i].midx, unit_name(rpar->flags, mset[i].flag, int16_t(mset[i].mtyp)));
    }
}

// Loads the dialog from the ruler block. The flags come first, because the fields, unit labels and
// tab lines are all formatted by them.
int32_t set_val(HWND dlg)
{
    std::vector<uint8_t> c;
    int32_t r = lr_bytes(rpar->hrul, &c);
    if (r < 0)
        return r;
    rpar->flags = get_be16(&c[4]);
    rpar->just = uint16_t(get_be16(&c[6]) & 3);
    rpar->ntab = get_be16(&c[32]);
    CheckRadioButton(dlg, 5, 8, 5 + rpar->just);
    CheckRadioButton(dlg, 10, 11, rpar->flags & 1 ? 11 : 10);
    set_mesurements(dlg, c);
    // The leader characters start right after the last tab stop, and byte 1 of the ruler holds
    // their count.
    const uint32_t lat = uint32_t(sizeof(CCS_RULER)) + 4u * rpar->ntab;
    SetDlgItemTextA(dlg, 19, std::string(c.begin() + lat, c.begin() + lat + c[1]).c_str());
    init_tablist(dlg, c);
    return 0;
}

int32_t get_val(HWND dlg)
{
    // The block is read afresh, so bytes that are not set below go back as they stand now. All
    // edits are made on c and written in one call.
    std::vector<uint8_t> c;
    int32_t r = lr_bytes(rpar->hrul, &c);
    if (r < 0)
        return r;
    put_be16(&c[4], rpar->flags);
    put_be16(&c[6], rpar->just);
    for (int i = 0; i < 6; ++i)
        put_be32(&c[kValueAt[i]], get_mesval(dlg, int16_t(mset[i].oidx), int16_t(rpar->flags & mset[i].flag),
                                             int16_t(mset[i].mtyp), kDigits));
    // The tab stops are exchanged before the leader characters, whose offset depends on the new
    // count: going from 3 stops to 5 moves them 8 bytes on.
    const uint32_t old_tabs = get_be16(&c[32]);
    const auto tabs_at = c.begin() + sizeof(CCS_RULER);
    c.erase(tabs_at, tabs_at + 4 * old_tabs);
    std::vector<uint8_t> tb(4 * htab.size());
    for (size_t i = 0; i < htab.size(); ++i)
        put_be32(&tb[4 * i], htab[i]);
    c.insert(c.begin() + sizeof(CCS_RULER), tb.begin(), tb.end());
    put_be16(&c[32], uint32_t(htab.size()));
    // The leader count is one byte.
    char lead[256] = {};
    GetDlgItemTextA(dlg, 19, lead, sizeof lead);
    const uint32_t lat = uint32_t(sizeof(CCS_RULER) + tb.size()), n = uint32_t(strnlen(lead, 255));
    // c[1] still holds the old count here and is needed to remove the old characters; only then is
    // it overwritten.
    c.erase(c.begin() + lat, c.begin() + lat + c[1]);
    c.insert(c.begin() + lat, lead, lead + n);
    c[1] = uint8_t(n);
    htab.clear();
    return lr_write(rpar->hrul, c);
}

// The tab-position dialog over e; 1 on OK.
INT_PTR edit_position(HWND dlg, EPAR* e)
{
    return DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_TABPOS), dlg, dlg_editpos, reinterpret_cast<LPARAM>(e));
}

// After the tab dialog changed the tab unit, the other stops follow it.
void follow_unit(HWND dlg, const EPAR& e)
{
    if ((e.flags ^ rpar->flags) & kAbsTabs) {
        // The stops are converted by the old flag, so this must come before rpar->flags changes.
        // The list is refilled last, as its lines show value and unit by the new flag.
        toggle_mtab(uint16_t(htab.size()), rpar->flags & kAbsTabs);
        rpar->flags = uint16_t((rpar->flags & ~kAbsTabs) | (e.flags & kAbsTabs));
        fill_tablist(dlg);
    }
}

void put_stop(HWND dlg, int32_t pos)
{
    size_t idx = 0;
    // The index found for the table is used for the list box as well, which keeps the two in step.
    sort_in(&htab, pos, &idx);
    rpar->ntab = uint16_t(htab.size());
    const HWND lb = GetDlgItem(dlg, 40);
    SendMessageA(lb, LB_INSERTSTRING, idx, reinterpret_cast<LPARAM>(tab_line(pos, rpar->flags).c_str()));
    SendMessageA(lb, LB_SETCURSEL, idx, 0);
}

void add_tabstop(HWND dlg)
{
    // A new stop is offered at 100000, which in the relative unit of toggle_m is exactly one font
    // height.
    EPAR e{rpar->hfrh, rpar->flags, 100000};
    if (edit_position(dlg, &e) != 1)
        return;
    follow_unit(dlg, e);
    put_stop(dlg, e.pos);
}

// The selected stop taken out of list and table; -1 without a selection.
int32_t take_selected(HWND dlg)
{
    const HWND lb = GetDlgItem(dlg, 40);
    const LRESULT sel = SendMessageA(lb, LB_GETCURSEL, 0, 0);
    if (sel < 0 || size_t(sel) >= htab.size())
        return -1;
    htab.erase(htab.begin() + sel);
    rpar->ntab = uint16_t(htab.size());
    SendMessageA(lb, LB_DELETESTRING, WPARAM(sel), 0);
    return int32_t(sel);
}

void edt_tabstop(HWND dlg)
{
    const LRESULT sel = SendMessageA(GetDlgItem(dlg, 40), LB_GETCURSEL, 0, 0);
    if (sel < 0 || size_t(sel) >= htab.size())
        return;
    EPAR e{rpar->hfrh, rpar->flags, htab[size_t(sel)]};
    if (edit_position(dlg, &e) != 1)
        return;
    // The old stop is taken out before follow_unit runs, and the edited one put in after it: e.pos
    // is already in the new unit and must not be converted again.
    take_selected(dlg);
    follow_unit(dlg, e);
    put_stop(dlg, e.pos);
}

void del_tabstop(HWND dlg)
{
    const int32_t sel = take_selected(dlg);
    // The selection goes to the stop that moved up into the free index, or to the last one: after
    // deleting index 2 of 3 it is min(2, 1) = 1.
    if (sel >= 0 && !htab.empty())
        SendMessageA(GetDlgItem(dlg, 40), LB_SETCURSEL, WPARAM(std::min<size_t>(size_t(sel), htab.size() - 1)), 0);
}

// A click on unit label k: the value converted and the field's absolute flag flipped.
void toggle_label(HWND dlg, int k)
{
    const MSET& m = mset[k];
    // The field is read by the old flag and shown by the new one, so the flip has to stand between
    // the two calls.
    int32_t v = get_mesval(dlg, int16_t(m.oidx), int16_t(rpar->flags & m.flag), int16_t(m.mtyp), kDigits);
    toggle_m(&v, int16_t(m.mtyp), uint16_t(rpar->flags & m.flag));
    rpar->flags ^= m.flag;
    set_mesval(dlg, int16_t(m.oidx), int16_t(rpar->flags & m.flag), int16_t(m.mtyp), v, kDigits);
    SetDlgItemTextA(dlg, m.midx, unit_name(rpar->flags, m.flag, int16_t(m.mtyp)));
}

// The ruler's word spacing through the box's dialog, on the dialog's copy.
void word_spacing()
{
    const int32_t keep = h_cur_rul;
    // fnc_fblock takes no argument, so the current ruler is switched to the dialog's copy for the
    // length of the call and then put back.
    h_cur_rul = rpar->hrul;
    fnc_fblock();
    h_cur_rul = keep;
}

// Kept apart from rpar because the position dialog runs on top of the ruler dialog, which still
// needs its own state.
EPAR* epar = nullptr;

}  // namespace

namespace {

// A measure field holds a length of at most a metre (a value relative to the character size what
// it can hold); false after the value alert, with the focus back in the field.
bool mesval_taken(HWND dlg, int16_t id, int16_t flag, int16_t mdst)
{
    const OVR_MNUM o{OVT_MNUM, id, 0, MEA_BASE, flag ? mdst : MEA_BASE, kDigits, 1};
    const FHRANGE range{id, 0, flag ? mst_mm(1000) : INT32_MAX};
    return fom_chkvalue(dlg, &o, &range);
}

}  // namespace

// Each row holds the unit label, the number field, the flag that makes the value absolute, and its
// measure. dlg_rulers finds rows by id - 30 and id - 12, and kValueAt follows the same order, so
// rows cannot be rearranged alone.
const MSET mset[6] = {{30, 12, 0x0002, MEA_FONT}, {31, 13, 0x0020, MEA_FONT}, {32, 14, 0x0004, MEA_PAGE},
                      {33, 15, 0x0008, MEA_PAGE}, {34, 16, 0x0010, MEA_PAGE}, {35, 17, 0x0080, MEA_PAGE}};

void set_mesval(HWND hDlg, int16_t id, int16_t flag, int16_t mdst, int32_t val, int16_t)
{
    TED* t = field();
    mca_mtoa(val, MEA_BASE, flag ? mdst : MEA_BASE, t);
    fhSetDlgItemTED(hDlg, id, t);
}

int32_t get_mesval(HWND hDlg, int16_t id, int16_t flag, int16_t mdst, int16_t)
{
    TED* t = field();
    fhGetDlgItemTED(hDlg, id, t);
    return mca_atom(flag ? mdst : MEA_BASE, MEA_BASE, t);
}

// With the flag set, an absolute value becomes relative to the font height, 100000 being one
// height; otherwise the reverse. At height 400, 1000 becomes 250000 and 250000 becomes 1000. The
// products need 64 bits.
void toggle_m(int32_t* pval, int16_t, uint16_t flag)
{
    const int64_t f = lg_fheight();
    const int64_t v = *pval;
    // Rounded half away from zero.
    auto div = [](int64_t a, int64_t b) { return (a >= 0 ? a + b / 2 : a - b / 2) / b; };
    *pval = int32_t(flag ? div(v * 100000, f) : div(f * v, 100000));
}

void toggle_mtab(uint16_t ntab, uint16_t flag)
{
    for (size_t i = 0; i < ntab && i < htab.size(); ++i) {
        int32_t m = magnitude(htab[i]);
        toggle_m(&m, MEA_PAGE, flag);
        // The magnitude is converted and the complement applied again, so a stop keeps its leader.
        htab[i] = htab[i] < 0 ? ~m : m;
    }
}

INT_PTR CALLBACK dlg_rulers(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        rpar = reinterpret_cast<RPAR*>(lParam);
        fom_formadj(hDlg, -1);
        if (set_val(hDlg) < 0)
            EndDialog(hDlg, 2);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= 5 && id <= 8) {
            rpar->just = uint16_t(id - 5);
        } else if (id == 10 || id == 11) {
            rpar->flags = uint16_t((rpar->flags & ~1u) | uint16_t(id - 10));
        } else if (id >= 12 && id <= 17 && code == EN_KILLFOCUS) {
            const MSET& m = mset[id - 12];
            if (!mesval_taken(hDlg, int16_t(id), int16_t(rpar->flags & m.flag), int16_t(m.mtyp)))
                return TRUE;
            // The accepted value is read and written back, so the field shows it in the standard
            // format.
            set_mesval(hDlg, int16_t(id), int16_t(rpar->flags & m.flag), int16_t(m.mtyp),
                       get_mesval(hDlg, int16_t(id), int16_t(rpar->flags & m.flag), int16_t(m.mtyp), kDigits), kDigits);
        } else if (id >= 30 && id <= 35 && code == VXT_CLICKED) {
            toggle_label(hDlg, id - 30);
        } else if ((id == 40 && code == LBN_DBLCLK) || id == 44) {
            edt_tabstop(hDlg);
        } else if (id == 42) {
            add_tabstop(hDlg);
        } else if (id == 43) {
            del_tabstop(hDlg);
        } else if (id == 46) {
            fnc_hyphen(rpar->hrul);
        } else if (id == 47) {
            word_spacing();
        } else if (id == 1) {
            // OK checks all six fields again and stays open if one is refused, so get_val reads
            // only accepted values.
            for (const MSET& m : mset)
                if (!mesval_taken(hDlg, int16_t(m.oidx), int16_t(rpar->flags & m.flag), int16_t(m.mtyp)))
                    return TRUE;
            EndDialog(hDlg, get_val(hDlg) < 0 ? 2 : 1);
        } else if (id == 2) {
            htab.clear();
            EndDialog(hDlg, 2);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// Edits the caller's EPAR. The unit flag flips as soon as the label is clicked, but pos is set
// only on OK; callers ignore the whole struct unless the result is 1.
INT_PTR CALLBACK dlg_editpos(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        epar = reinterpret_cast<EPAR*>(lParam);
        fom_formadj(hDlg, -1);
        set_mesval(hDlg, 10, int16_t(epar->flags & kAbsTabs), MEA_PAGE, magnitude(epar->pos), kDigits);
        SetDlgItemTextA(hDlg, 11, unit_name(epar->flags, kAbsTabs, MEA_PAGE));
        CheckDlgButton(hDlg, 15, epar->pos < 0 ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        // Taken before any flip, so in the label branch it still tells the unit in which the field
        // was filled.
        const int16_t abs = int16_t(epar->flags & kAbsTabs);
        if (id == 10 && code == EN_KILLFOCUS) {
            if (mesval_taken(hDlg, 10, abs, MEA_PAGE))
                set_mesval(hDlg, 10, abs, MEA_PAGE, get_mesval(hDlg, 10, abs, MEA_PAGE, kDigits), kDigits);
        } else if (id == 11 && code == VXT_CLICKED) {
            int32_t v = get_mesval(hDlg, 10, abs, MEA_PAGE, kDigits);
            toggle_m(&v, MEA_PAGE, uint16_t(abs));
            epar->flags ^= kAbsTabs;
            set_mesval(hDlg, 10, int16_t(epar->flags & kAbsTabs), MEA_PAGE, v, kDigits);
            SetDlgItemTextA(hDlg, 11, unit_name(epar->flags, kAbsTabs, MEA_PAGE));
        } else if (id == 1) {
            if (!mesval_taken(hDlg, 10, abs, MEA_PAGE))
                return TRUE;
            const int32_t v = get_mesval(hDlg, 10, abs, MEA_PAGE, kDigits);
            FRH f{};
            const uint32_t width = epar->hfrh && emm_get(epar->hfrh, 0, sizeof f, &f) >= 0 ? f.width : 0x7FFFFFFF;
            // Position 0 is refused, as is one beyond the frame's width. Without a frame header to
            // read, the upper limit is 0x7FFFFFFF.
            if (v < 1 || uint32_t(v) > width) {
                mst_alert(IDD_TABRANGE - 32000);
                set_mesval(hDlg, 10, abs, MEA_PAGE, v, kDigits);
                return TRUE;
            }
            epar->pos = IsDlgButtonChecked(hDlg, 15) == BST_CHECKED ? ~v : v;
            EndDialog(hDlg, 1);
        } else if (id == 2) {
            EndDialog(hDlg, 2);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

int32_t rul_settings(D_TED* pdt)
{
    RPAR rp{pdt->r.hrul, pdt->f.hfrh, 0, 0, 0};
    const INT_PTR a = DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_RULERS), wh_doc, dlg_rulers,
                                      reinterpret_cast<LPARAM>(&rp));
    // Result 2, from Cancel or a failed load or save, ends quietly with 0; a negative result means
    // the dialog could not be run and gives -4.
    if (a != 1)
        return a < 0 ? -4 : 0;
    // The dialog wrote into the selection's copy, so change must be set before llr_delsel: that
    // makes it write the copy into the text and, by kflag, keep the ruler selected.
    pdt->r.change = 1;
    const int32_t r = llr_delsel(nullptr, nullptr, pdt, nullptr, 1, 1, 1);
    modt_rulmbox(1);
    return r;
}
