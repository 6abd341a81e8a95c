// The colour list module's entry and its "Color Settings" dialog with the pattern, plane,
// replacement and palette-module choosers.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../palette/palette.h"
#include "colors.h"
#include "colres.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/dialogs.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/vector.h"
#include "vxwin/commdlg.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"
#include "../common/colourlib.h"

namespace {

constexpr uint32_t kId = 0x40434F4C;    // '@COL'
constexpr uint32_t kXcol = 0x78434F4C;  // 'xCOL'
constexpr uint32_t kXcls = 0x78434C53;  // 'xCLS'
// The list type the mrg calls take for the colour list; the plane list goes through the same calls
// as 19.
constexpr int16_t kColours = 17;
constexpr int16_t kAlertNameUsed = 48;
constexpr int kNameLen = 260;
constexpr int kSliders = 4;

// The dialog's globals.
CEB main_ceb;
// The system the user wants. While it differs from the block's system, set_col converts the
// colour; get_col sets the two equal again.
int32_t cov_system = 0;
// Colour and system as they stood before a run of system changes. Each conversion starts from
// here, not from the last result: after RGB to grey, a switch to CYMK converts the kept RGB colour
// and not the grey one.
COLDEF bufcol;
int32_t bufsystem = 0;
// True while bufcol and bufsystem hold such a starting colour.
bool buffer = false;
int32_t old_index = -2;
// True while the "name used" alert is up. The alert takes the focus from the name field, and the
// EN_KILLFOCUS this causes would otherwise run set_col a second time inside itself.
bool nalert = false;
HBRUSH brushes[7];  // red, green, blue, cyan, yellow, magenta, black
// The caller's parameter block: read when the dialog opens, written on OK. It stays valid in
// between because the dialog is modal.
MXFP_COL_DIAL* hdpar = nullptr;
HWND prev_owner = nullptr;
// Custom colours of the system's colour chooser, kept here so that they last from one opening to
// the next.
COLORREF custom[16];
// True while the program itself writes a text field, so that the focus handlers don't take that
// text for the user's input.
bool filling = false;

// ---- sliders ----

struct SliderUse {
    char letter;
    int idx;    // component, -1 hidden
    // Index into brushes, which create_brushes fills in matching order.
    int brush;  // -1 none
};
// Sliders 104..107 by system.
constexpr SliderUse kUse[8][kSliders] = {
    {{'R', 1, 0}, {'G', 2, 1}, {'B', 3, 2}, {0, -1, -1}},
    {{'I', 1, -1}, {'H', 2, -1}, {'S', 3, -1}, {0, -1, -1}},
    {{'C', 1, 3}, {'Y', 2, 4}, {'M', 3, 5}, {0, -1, -1}},
    {{'C', 1, 3}, {'Y', 2, 4}, {'M', 3, 5}, {'K', 0, 6}},
    {{'K', 3, 6}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}},
    {{'K', 3, 6}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}},
    {{0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}},
    {{0, -1, -1}, {0, -1, -1}, {0, -1, -1}, {0, -1, -1}},
};

// The hue is the one component that isn't a byte: it runs from 0 to 36000, hundredths of a degree.
bool is_hue(int32_t system, int idx) { return system == SYS_IHS && idx == 2; }
// Systems that can be worked with only when the separation module is there; without it callers
// fall back to RGB or grey out the sliders.
bool needs_separation(int32_t system) { return system == SYS_IHS || system == SYS_CYM || system == SYS_CYMK; }

// The bars are vertical with position 0 at the top, so the value is turned round: byte 200 sits at
// 55. A hue is first scaled to 0..255: 18000 becomes 127 and sits at 128.
int position_of(int32_t system, int idx, const COLDEF& c)
{
    const int32_t v = col_get_coldef(system, idx, &c);
    return 255 - (is_hue(system, idx) ? v * 255 / 36000 : v);
}

void show_field(HWND dlg, int k, int32_t system, int idx, const COLDEF& c)
{
    char s[16];
    conv_itoa(std_to_perc(system, idx, &c), 1, s);
    filling = true;
    SetDlgItemTextA(dlg, IDC_FIELD1 + k, s);
    filling = false;
}

// A typed value in tenths (of a percent or of a degree).
int32_t field_tenths(HWND dlg, int k) { return tenths_of(dlg, IDC_FIELD1 + k); }

// Relies on special, which get_col takes from the plane's record, so it is right only after
// get_col has run for the current plnidx. Such a plane shows no sliders or system buttons and
// can't be deleted.
bool is_process_plane(const CEB* p)
{
    return p->col_system == CS_PLANE && p->plnidx >= 0 && p->plnidx < 4 && (p->special & CDS_PROCESS);
}

// Shows the sliders the system uses, with their letters, positions and values.
void show_sliders(CEB* p)
{
    HWND dlg = p->hDlg;
    const bool hide_all = is_process_plane(p);
    // A colour in a system that needs the missing module still shows its sliders and values, but
    // greyed.
    const bool off = !p->colsep && needs_separation(p->system);
    for (int k = 0; k < kSliders; ++k) {
        // The mask keeps the row within the table's eight systems.
        const SliderUse& u = kUse[p->system & 7][k];
        const bool shown = u.idx >= 0 && !hide_all;
        // The three controls of a slider share its offset: for k = 2 they are 106, 112 and 122.
        for (int id : {IDC_SLIDER1 + k, IDC_LETTER1 + k, IDC_FIELD1 + k}) {
            ShowWindow(GetDlgItem(dlg, id), shown ? SW_SHOW : SW_HIDE);
            EnableWindow(GetDlgItem(dlg, id), shown && !off);
        }
        if (!shown)
            continue;
        const char letter[2] = {u.letter, 0};
        SetDlgItemTextA(dlg, IDC_LETTER1 + k, letter);
        SetScrollRange(GetDlgItem(dlg, IDC_SLIDER1 + k), SB_CTL, 0, 255, FALSE);
        SetScrollPos(GetDlgItem(dlg, IDC_SLIDER1 + k), SB_CTL, position_of(p->system, u.idx, p->col), TRUE);
        show_field(dlg, k, p->system, u.idx, p->col);
    }
}

// True when the value fields don't count as input. set_col then leaves the colour's components
// alone, and field_taken lets the fields pass unchecked. Spot colours stay editable through their
// single tint slider.
bool sliders_disabled(const CEB* p)
{
    return is_process_plane(p) || (!p->colsep && needs_separation(p->system)) || p->system >= SYS_PALETTE;
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on); }

bool spot_dialog(const CEB* p) { return p->col_system == CS_PLANE; }

// A spot or palette colour gets only its own button, so it can't be switched to another system
// here. A transparent colour counts as plain and can therefore be turned into RGB or grey.
void enable_but(CEB* p)
{
    HWND dlg = p->hDlg;
    const bool spot = p->system == SYS_SPOT, palette = p->system == SYS_PALETTE;
    const bool plain = !spot && !palette;
    const bool process = is_process_plane(p);
    enable(dlg, IDC_RGB, plain && !process);
    enable(dlg, IDC_GREY, plain && !process);
    // The plane dialog never offers IHS.
    enable(dlg, IDC_IHS, plain && !process && p->colsep && !spot_dialog(p));
    enable(dlg, IDC_CYM, plain && !process && p->colsep);
    enable(dlg, IDC_CYMK, plain && !process && p->colsep);
    enable(dlg, IDC_SPOT, spot);
    enable(dlg, IDC_PALETTE, palette);
    enable(dlg, IDC_TRANSPARENT, false);  // only ever shows a transparent colour
    enable(dlg, IDC_EDITSPOT, spot);
    // Works because the button ids from RGB to transparent are consecutive.
    for (int id = IDC_RGB; id <= IDC_TRANSPARENT; ++id)
        ShowWindow(GetDlgItem(dlg, id), process ? SW_HIDE : SW_SHOW);
    if (spot_dialog(p)) {
        enable(dlg, IDC_DELETE, !process);
        enable(dlg, IDC_SELECTOR, !process);
    }
}

// ---- the current colour ----

int32_t cds_of(CEB* p, bool create)
{
    int32_t h = 0;
    if (p->col_system == CS_PLANE)
        return list_entry(p->hpln, p->plnidx, &h) >= 0 ? h : 0;
    if (p->col_system != CS_LIST || list_entry(p->hfst, p->fstidx, &h) < 0)
        return 0;
    const int which = p->bkflag ? 1 : 0;
    int32_t d = fst_def(h, which);
    // An entry without the definition asked for gets new ones up to it.
    for (int guard = 0; !d && create && guard < 2; ++guard) {
        int32_t n = 0;
        if (dsm_ocreate(RK_CDS, 0, &n) < 0)
            return 0;
        CDS c{};
        emm_get(n, 0, sizeof c, &c);
        // A new definition starts as white RGB. In the component bytes index 0 is black and 1 to 3
        // are the system's own components, the same numbering kUse has.
        c.rd = RDEF{0, 0, 255, 255, 255};
        c.rd.blue = 255;
        c.system = SYS_RGB;
        c.cd = COLDEF{.bytes = {0, 255, 255, 255}};
        emm_put(n, 0, sizeof c, &c);
        // If the link fails the new object belongs to no entry, so it has to be deleted here.
        if (dsm_link(n, h) < 0) {
            dsm_odelete(n);
            return 0;
        }
        d = fst_def(h, which);
    }
    return d;
}

// The pattern number of the current entry; 0, which is solid, also stands for a free colour or an
// entry that can't be read.
uint32_t pattern_of(CEB* p)
{
    int32_t h = 0;
    FST f{};
    if (p->col_system != CS_LIST || list_entry(p->hfst, p->fstidx, &h) < 0 || emm_get(h, 0, sizeof f, &f) < 0)
        return 0;
    return f.pattern;
}

// The button ids follow the order of the SYS_ values, so CYMK (3) is button 163.
void check_system(CEB* p) { VelCheckRadioButton(p->hDlg, IDC_RGB, IDC_TRANSPARENT, IDC_RGB + p->system); }

// Loads the current entry, or the free colour, into the block and the controls; set_col goes the
// other way. What the controls hold is overwritten, so edits worth keeping must be stored with
// set_col first.
void get_col(CEB* p)
{
    HWND dlg = p->hDlg;
    char name[kNameLen] = "";
    p->special = 0;
    if (p->col_system == CS_FREE) {
        rdef_to_txt(name, p->free, kNameLen - 1, p->colsep);
        // The free colour's view names the system it was last edited in. Values above grey have no
        // sliders that fit a free colour, so they open as RGB.
        int32_t sys = p->free.view > SYS_GREY ? SYS_RGB : p->free.view;
        if (!p->colsep && needs_separation(sys))
            sys = SYS_RGB;
        p->system = int16_t(sys);
        m_rdef_to_std(p->colsep, sys, &p->free, &p->col, p);
        enable(dlg, IDC_BACKGROUND, false);
    } else {
        if (p->col_system == CS_LIST) {
            const uint32_t pat = pattern_of(p);
            // Must be loaded here, because set_col writes selpat back into the entry whenever the
            // two differ.
            p->selpat = int16_t(pat);
            // Only a patterned colour has a background to edit.
            enable(dlg, IDC_BACKGROUND, pat != 0);
            CheckDlgButton(dlg, IDC_BACKGROUND, p->bkflag ? BST_CHECKED : BST_UNCHECKED);
            entry_name(CS_LIST, p->hfst, p->fstidx, name);
        } else {
            entry_name(CS_PLANE, p->hpln, p->plnidx, name);
        }
        CDS c{};
        // Even showing an entry creates the definition it lacks. If that fails the zeroed record
        // is shown, which reads as RGB with components of 0.
        const int32_t h = cds_of(p, true);
        if (h)
            emm_get(h, 0, sizeof c, &c);
        p->special = c.hd.gstat;
        p->tflag = (c.hd.sstat & CDS_TRANSP) ? 1 : 0;
        p->col = c.cd;
        // The order of these tests matters, since set_col stores a transparent colour as RGB, a
        // spot colour as grey and a palette colour as CYMK. Flag, plane and source must be looked
        // at before the stored system, or those colours would show as plain ones.
        if (p->col_system == CS_LIST && (c.hd.sstat & CDS_TRANSP)) {
            p->system = SYS_TRANSPARENT;
        } else if (p->col_system == CS_LIST && c.plane) {
            p->system = SYS_SPOT;
            // The plane index follows the colour, so that the plane dialog opens on this colour's
            // plane.
            p->plnidx = plane_index(p->hpln, c.plane);
        } else if (c.source) {
            p->system = SYS_PALETTE;
            p->palid = c.source;
            p->palidx = int32_t(c.srcidx);
        } else {
            // A stored system beyond grey, with no plane or source to explain it, is shown as
            // grey.
            p->system = int16_t(std::min<uint32_t>(c.system, SYS_GREY));
        }
    }
    // Nothing is to be converted until the user picks another system.
    cov_system = p->system;
    check_system(p);
    enable_but(p);
    show_sliders(p);
    filling = true;
    SetDlgItemTextA(dlg, IDC_NAME, name);
    filling = false;
    InvalidateRect(GetDlgItem(dlg, IDC_PREVIEW), nullptr, TRUE);
}

void refill_list(CEB* p);

// Stores the dialog's colour into the entry (or the free colour).
int32_t set_col(CEB* p)
{
    HWND dlg = p->hDlg;
    int32_t r = 0;
    // Takes the fields in first, so that a value typed but not yet left is stored too.
    if (!sliders_disabled(p)) {
        // K first for CYMK, as the fields are laid out. A field whose value was refused keeps
        // the colour's value until it holds one.
        for (int k = kSliders - 1; k >= 0; --k) {
            const SliderUse& u = kUse[p->system & 7][k];
            if (u.idx < 0 || !tenths_hold(dlg, IDC_FIELD1 + k, is_hue(p->system, u.idx) ? 3600 : 1000))
                continue;
            col_set_coldef(&p->col, p->system, u.idx, perc_to_std(p->system, u.idx, field_tenths(dlg, k)));
        }
    }
    // A system change is pending. The source is the kept colour when there is one, which also
    // discards what the fields have just put into p->col.
    if (cov_system != p->system) {
        COLDEF c{};
        const COLDEF now = p->col;
        if (buffer)
            p->col = bufcol;
        r = std_to_std(p->colsep, buffer ? bufsystem : p->system, cov_system, &c, p);
        // When the conversion fails, colour and system stay as they were, and the negative result
        // skips the storing steps below.
        p->col = r >= 0 ? c : now;
        if (r >= 0)
            p->system = int16_t(cov_system);
        p->tflag = p->system == SYS_TRANSPARENT;
    }
    // Brings the screen value in step with the components. Palette and transparent colours leave
    // p->free untouched.
    if (r >= 0 && p->system < SYS_PALETTE)
        r = m_std_to_rdef(p->colsep, p->system, &p->col, &p->free, p);
    // Records the system, so that get_col can reopen a free colour in it.
    if (r >= 0 && p->system <= SYS_GREY)
        p->free.view = uint8_t(p->system);
    if (r >= 0 && p->col_system != CS_FREE) {
        const bool plane = p->col_system == CS_PLANE;
        const int32_t hlst = plane ? p->hpln : p->hfst;
        const int32_t idx = plane ? p->plnidx : p->fstidx;
        int32_t hentry = 0;
        if ((r = list_entry(hlst, idx, &hentry)) >= 0 && !plane) {
            FST f{};
            emm_get(hentry, 0, sizeof f, &f);
            if (f.pattern != uint32_t(p->selpat)) {
                f.pattern = uint32_t(p->selpat);
                emm_put(hentry, 0, sizeof f, &f);
            }
            const int32_t back = fst_def(hentry, 1);
            // A pattern needs a second colour for its gaps, so a patterned entry without a
            // background gets a white one.
            if (p->selpat && !back) {
                int32_t n = 0;
                CDS c{};
                if ((r = dsm_ocreate(RK_CDS, 0, &n)) >= 0) {
                    emm_get(n, 0, sizeof c, &c);
                    const uint32_t white = 0xFFFFFF00;
                    // In little-endian memory the constant is the bytes 0, 255, 255, 255; view and
                    // spec are then set on their own.
                    std::memcpy(&c.rd, &white, 4);
                    c.rd.view = 0;
                    c.rd.spec = 0;
                    c.cd = COLDEF{.bytes = {0, 255, 255, 255}};
                    emm_put(n, 0, sizeof c, &c);
                    if ((r = dsm_link(n, hentry)) < 0)
                        dsm_odelete(n);
                }
            } else if (!p->selpat && back) {
                const int32_t u = dsm_unlink(back, hentry);
                if (u >= 0)
                    dsm_isodel(u, back);
                // Back to the foreground: with the flag still set, cds_of further down would
                // create the background again that was just removed.
                p->bkflag = 0;
            }
        }
        // The name.
        char typed[kNameLen] = "", stored[kNameLen] = "";
        GetDlgItemTextA(dlg, IDC_NAME, typed, sizeof typed);
        entry_name(p->col_system, hlst, idx, stored);
        // An empty name field leaves the stored name alone, and an unchanged name is not written
        // again.
        if (r >= 0 && typed[0] && std::strcmp(typed, stored) != 0) {
            uint32_t found = 0;
            int16_t flg = 0;
            mrg_ofind(plane ? 19 : kColours, hlst, typed, &found, &flg);
            bool keep = false;
            // A hit on the entry's own index is no clash.
            if (flg && int32_t(found) != idx) {
                nalert = true;
                const int16_t a = fom_alert(kAlertNameUsed);
                nalert = false;
                // Answer 1 has mrg_uniq turn the typed name into one the list doesn't hold yet;
                // any other answer keeps the stored name and puts it back into the field.
                if (a == 1) {
                    int32_t n = 0;
                    list_count(hlst, &n);
                    mrg_uniq(hlst, uint32_t(n), idx, plane ? dom_plnname : dom_colname, typed);
                } else {
                    keep = true;
                }
            }
            if (!keep && (r = col_setname(plane ? 2 : 1, hlst, uint32_t(idx), typed)) >= 0) {
                filling = true;
                SetDlgItemTextA(dlg, IDC_NAME, typed);
                filling = false;
                HWND list = GetDlgItem(dlg, IDC_LIST);
                // A list box can't change a line in place, so the line is deleted and inserted at
                // the same index. Deleting the selected line loses the selection, hence it is read
                // before and set again after.
                const auto sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                SendMessageA(list, LB_DELETESTRING, WPARAM(idx), 0);
                SendMessageA(list, LB_INSERTSTRING, WPARAM(idx), reinterpret_cast<LPARAM>(typed));
                SendMessageA(list, LB_SETCURSEL, WPARAM(sel), 0);
            }
            if (keep) {
                filling = true;
                SetDlgItemTextA(dlg, IDC_NAME, stored);
                filling = false;
            }
        }
        // The definition.
        const int32_t hcds = r >= 0 ? cds_of(p, true) : 0;
        CDS c{};
        if (hcds && (r = emm_get(hcds, 0, sizeof c, &c)) >= 0) {
            // Cleared for every system and set again below for a transparent colour, so the flag
            // can't outlast a change to another system.
            c.hd.sstat &= uint8_t(~CDS_TRANSP);
            if (p->system == SYS_SPOT) {
                c.system = SYS_GREY;
                // A spot colour keeps just its tint, in the grey component: the single slider of
                // system 5 works on index 3.
                c.cd = COLDEF{.bytes = {0, 0, 0, p->col.bytes[3]}};
                c.rd = p->free;
                c.rd.view = SYS_SPOT;
            } else if (p->system == SYS_PALETTE) {
                // A palette colour is stored as a reference, module id and index within it. A
                // plane keeps what it has.
                if (!plane) {
                    c.system = SYS_CYMK;
                    c.source = p->palid;
                    c.srcidx = uint32_t(p->palidx);
                }
            } else {
                if (p->system == SYS_TRANSPARENT)
                    c.hd.sstat |= CDS_TRANSP;
                c.hd.gstat &= uint8_t(~CDS_PALETTE);
                // The colour is no longer a spot colour, so its link to the plane has to go;
                // get_col would otherwise still read it as one.
                if (c.plane && !plane) {
                    const int32_t u = dsm_unlink(c.plane, hcds);
                    if (u >= 0)
                        dsm_isodel(u, c.plane);
                    // The copy in c dates from before the unlink, and writing it back would bring
                    // the old state back. It is read afresh, and the flag changes are made again
                    // on the new copy.
                    emm_get(hcds, 0, sizeof c, &c);
                    c.hd.sstat &= uint8_t(~CDS_TRANSP);
                    if (p->system == SYS_TRANSPARENT)
                        c.hd.sstat |= CDS_TRANSP;
                    c.hd.gstat &= uint8_t(~CDS_PALETTE);
                }
                // A source left in place would make get_col take the colour for a palette colour.
                c.source = 0;
                c.srcidx = 0;
                c.rd = p->free;
                // Transparency lives in the flag alone; the stored system stays within RGB to
                // grey.
                c.system = uint32_t(p->system == SYS_TRANSPARENT ? SYS_RGB : p->system);
                c.cd = p->col;
            }
            if (plane)
                c.hd.sstat |= 0;  // planes keep their palette values as they are
            r = emm_put(hcds, 0, sizeof c, &c);
            // The program defaults (hdoc 0) have no document whose references need marking. The
            // tables are passed by address, so they are bound to the block's own handles and not
            // to copies.
            if (r >= 0 && p->hdoc) {
                int32_t& hul = plane ? p->hul2 : p->hul1;
                int32_t& htt = plane ? p->httab2 : p->httab1;
                if (hul && htt)
                    mrg_otrans(plane ? 19 : kColours, hlst, p->hdoc, MRG_TMARK, &hul, &htt, idx, 0);
            }
            if (plane && r >= 0) {
                // Colours on the plane follow it at the commit.
                GSH g{};
                emm_get(hcds, 0, sizeof g, &g);
            }
        }
    }
    // One message for whichever step failed first; the later ones were skipped.
    if (r < 0)
        fom_stat(r);
    old_index = -2;
    ras_update();
    InvalidateRect(GetDlgItem(dlg, IDC_LIST), nullptr, FALSE);
    InvalidateRect(GetDlgItem(dlg, IDC_PREVIEW), nullptr, TRUE);
    return r;
}

// To be called whenever the colour itself changes or another one is chosen. Otherwise the next
// system change would convert from a colour that is no longer current.
void forget_buffer() { buffer = false; }

// Builds the list box anew from the working list. Line i is entry i, which on_select relies on,
// and nfst or npln must be up to date before the call. A free colour leaves no line selected.
void refill_list(CEB* p)
{
    HWND list = GetDlgItem(p->hDlg, IDC_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const bool plane = p->col_system == CS_PLANE;
    const int32_t n = plane ? p->npln : p->nfst;
    for (int32_t i = 0; i < n; ++i) {
        char name[kNameLen] = "";
        entry_name(plane ? CS_PLANE : CS_LIST, plane ? p->hpln : p->hfst, i, name);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    const int32_t sel = plane ? p->plnidx : (p->col_system == CS_LIST ? p->fstidx : -1);
    SendMessageA(list, LB_SETCURSEL, WPARAM(sel), 0);
    if (!spot_dialog(p))
        enable(p->hDlg, IDC_SAVE, n > 0);
}

// ---- drawing ----

RDEF index_rdef(int32_t idx) { return list_colour(uint32_t(std::max(idx, 0))); }

// Draws with a copy of the standard drawing record, so that putting in this device context doesn't
// change the shared one.
void swatch(HDC hdc, const RECT& rc, RDEF colour)
{
    ORD ord{};
    if (const ORD* std = ord_std())
        ord = *std;
    ord._sys.hdc = hdc;
    draw_swatch(&ord, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, colour);
}

RDEF plane_rdef(CEB* p, int32_t idx)
{
    RDEF rd{};
    uint8_t special = 0;
    get_plane_color(p->hpln, idx, &rd, &special);
    rd.spec = 0;
    return rd;
}

void draw_item(CEB* p, const DRAWITEMSTRUCT* di)
{
    if (di->CtlID == IDC_PREVIEW) {
        RDEF c = p->free;
        if (p->col_system == CS_LIST)
            c = index_rdef(p->fstidx);
        else if (p->col_system == CS_PLANE)
            c = plane_rdef(p, p->plnidx);
        c.view = 0;
        // A colour with no spec is plain and can be filled with one brush; others need the
        // kernel's swatch drawing.
        if (c.spec == 0) {
            HBRUSH b = CreateSolidBrush(RGB(c.red, c.green, c.blue));
            FillRect(di->hDC, &di->rcItem, b);
            DeleteObject(b);
        } else {
            swatch(di->hDC, di->rcItem, c);
        }
        return;
    }
    // An empty list box asks for item -1 when it only has its focus to show.
    if (di->CtlID != IDC_LIST || int(di->itemID) < 0)
        return;
    const bool selected = di->itemState & ODS_SELECTED;
    FillRect(di->hDC, &di->rcItem, static_cast<HBRUSH>(GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH)));
    RECT box = di->rcItem;
    box.left += 3;
    box.top += 2;
    box.bottom -= 1;
    // The box spans 3 to 22 and the name starts at 27, which leaves a gap of five pixels.
    box.right = box.left + 19;
    const bool plane = p->col_system == CS_PLANE;
    swatch(di->hDC, box, plane ? plane_rdef(p, int32_t(di->itemID)) : index_rdef(int32_t(di->itemID)));
    char name[kNameLen] = "";
    SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(name));
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    TextOutA(di->hDC, di->rcItem.left + 27, di->rcItem.top, name, int(std::strlen(name)));
}

// ---- actions ----

void reload(CEB* p)
{
    // Shows the lists as they now are. There is deliberately no set_col here: the controls may
    // still hold the previous entry's name and values, and these would be written into the one now
    // current.
    forget_buffer();
    refill_list(p);
    get_col(p);
}

int32_t slider_index(CEB* p, HWND bar)
{
    // The slider number of a scroll bar, -1 for a foreign control or a slider the current system
    // doesn't use.
    const int k = GetDlgCtrlID(bar) - IDC_SLIDER1;
    return k >= 0 && k < kSliders && kUse[p->system & 7][k].idx >= 0 ? k : -1;
}

// Value field k, when the system uses it, holds a percentage (the hue: degrees); false after the
// alert that refuses it.
bool field_taken(CEB* p, int k)
{
    const SliderUse& u = kUse[p->system & 7][k];
    if (u.idx < 0 || sliders_disabled(p))
        return true;
    return tenths_taken(p->hDlg, IDC_FIELD1 + k, is_hue(p->system, u.idx) ? 3600 : 1000);
}

// Every value field but `except` is taken.
bool fields_taken(CEB* p, int except = -1)
{
    for (int k = 0; k < kSliders; ++k)
        if (k != except && !field_taken(p, k))
            return false;
    return true;
}

void on_scroll(CEB* p, HWND bar, int code, int thumb)
{
    const int k = slider_index(p, bar);
    // set_col reads every field back, so the other fields must hold valid values before the bar
    // may move. The bar's own field is exempt because it is rewritten below.
    if (k < 0 || sliders_disabled(p) || !fields_taken(p, k))
        return;
    const int pos = slider_step(code, GetScrollPos(bar, SB_CTL), thumb);
    // A negative position means that the scroll code moves nothing.
    if (pos < 0)
        return;
    const int idx = kUse[p->system & 7][k].idx;
    // The reverse of position_of: position 55 gives byte 200, and position 128 gives the hue 127 *
    // 36000 / 255 = 17929.
    const int32_t value = is_hue(p->system, idx) ? (255 - pos) * 36000 / 255 : 255 - pos;
    forget_buffer();
    col_set_coldef(&p->col, p->system, idx, value);
    SetScrollPos(bar, SB_CTL, pos, TRUE);
    // Must come before set_col, which takes the component back from this field; the old text would
    // undo the move.
    show_field(p->hDlg, k, p->system, idx, p->col);
    set_col(p);
}

void on_field(CEB* p, int k)
{
    const SliderUse& u = kUse[p->system & 7][k];
    if (u.idx < 0 || sliders_disabled(p))
        return;
    forget_buffer();
    // The typed value goes into the colour first; field and slider are then redrawn from the
    // colour, so that both show what is really stored.
    col_set_coldef(&p->col, p->system, u.idx, perc_to_std(p->system, u.idx, field_tenths(p->hDlg, k)));
    show_field(p->hDlg, k, p->system, u.idx, p->col);
    SetScrollPos(GetDlgItem(p->hDlg, IDC_SLIDER1 + k), SB_CTL, position_of(p->system, u.idx, p->col), TRUE);
    set_col(p);
    SendDlgItemMessageA(p->hDlg, IDC_FIELD1 + k, EM_SETSEL, 0, -1);
}

void on_system(CEB* p, int32_t system)
{
    if (!p->colsep && needs_separation(system))
        system = SYS_RGB;
    // Only the first change of a run is kept, so that going through several systems doesn't pile
    // up conversion losses.
    if (!buffer) {
        bufcol = p->col;
        bufsystem = p->system;
        buffer = true;
    }
    // This only asks for the system; set_col converts and changes p->system when that succeeds.
    // The buttons and sliders are therefore set afterwards, from p->system, and fall back to the
    // old system after a failure.
    cov_system = system;
    set_col(p);
    check_system(p);
    enable_but(p);
    show_sliders(p);
}

void on_select(CEB* p)
{
    if (nalert)
        return;
    const auto sel = int32_t(SendDlgItemMessageA(p->hDlg, IDC_LIST, LB_GETCURSEL, 0, 0));
    if (sel < 0)
        return;
    // Stores the entry being left, so it has to run while fstidx and plnidx still point at it.
    set_col(p);
    forget_buffer();
    if (p->col_system == CS_PLANE) {
        p->plnidx = sel;
    } else {
        // Choosing a line ends the editing of a free colour and opens the entry on its foreground.
        p->col_system = CS_LIST;
        p->fstidx = sel;
        p->bkflag = 0;
    }
    get_col(p);
}

// The pattern buttons' pictures, made from the kernel's fill patterns.
HBITMAP pattern_bitmap(int n, int w, int h)
{
    uint16_t bpr = 0, rows = 0;
    // The kernel gives one tile of the pattern, with its bytes per row and its number of rows.
    const uint8_t* bits = ras_patbits(n, &bpr, &rows);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool set = true;  // pattern 0 is solid
            if (n != 0 && bits && bpr && rows) {
                // Repeats the tile over the button. With one byte per row, x = 10 is bit 2 of byte
                // 0, mask 0x20; a set bit is black.
                const int ty = y % rows, tx = x % (bpr * 8);
                set = bits[ty * bpr + tx / 8] & (0x80 >> (tx % 8));
            }
            SetPixel(dc, x, y, set ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    // A bitmap has to be out of the device context before that is deleted. It then belongs to the
    // caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

// State of one run of the pattern dialog. It lives on the stack of on_patterns, which is enough
// because the dialog is modal.
struct PatternState {
    CEB* p;
    int chosen;
    HBITMAP bitmaps[37];
};

// Pattern of button id: 100..135 are 1..36, 136 is solid.
int pattern_of_button(int id) { return id == IDC_PAT1 + 36 ? 0 : id - IDC_PAT1 + 1; }

// Each click is stored in the entry at once, so that the preview, drawn from the list, shows it.
void update_pattern(CEB* p, int pattern)
{
    p->selpat = int16_t(pattern);
    set_col(p);
}

INT_PTR CALLBACK patterns_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* s = reinterpret_cast<PatternState*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        s = reinterpret_cast<PatternState*>(lp);
        fom_formadj(dlg, -1);
        for (int i = 0; i < 37; ++i) {
            RECT rc{};
            GetClientRect(GetDlgItem(dlg, IDC_PAT1 + i), &rc);
            // Four pixels less than the button: a frame of two on each side stays free and shows
            // which pattern is chosen.
            s->bitmaps[i] = pattern_bitmap(pattern_of_button(IDC_PAT1 + i), rc.right - 4, rc.bottom - 4);
        }
        return TRUE;
    case WM_DESTROY:
        // The state is null if the window goes before WM_INITDIALOG has set it.
        if (s)
            for (HBITMAP& b : s->bitmaps)
                DeleteObject(b);
        return FALSE;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (di->CtlID == IDC_PATPREVIEW) {
            swatch(di->hDC, di->rcItem, index_rdef(s->p->fstidx));
            return TRUE;
        }
        const int i = int(di->CtlID) - IDC_PAT1;
        if (i < 0 || i >= 37)
            return FALSE;
        const bool chosen = pattern_of_button(int(di->CtlID)) == s->chosen;
        FillRect(di->hDC, &di->rcItem, static_cast<HBRUSH>(GetStockObject(chosen ? BLACK_BRUSH : LTGRAY_BRUSH)));
        HDC mem = CreateCompatibleDC(di->hDC);
        HGDIOBJ old = SelectObject(mem, s->bitmaps[i]);
        BitBlt(di->hDC, di->rcItem.left + 2, di->rcItem.top + 2, di->rcItem.right - di->rcItem.left - 4,
               di->rcItem.bottom - di->rcItem.top - 4, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id >= IDC_PAT1 && id < IDC_PAT1 + 37) {
            s->chosen = pattern_of_button(id);
            update_pattern(s->p, s->chosen);
            InvalidateRect(dlg, nullptr, FALSE);
            return TRUE;
        }
        // OK returns the pattern number, and 0 is a valid one, so Cancel needs a negative result.
        if (id == IDOK)
            EndDialog(dlg, s->chosen);
        else if (id == IDCANCEL)
            EndDialog(dlg, -1);
        return TRUE;
    }
    }
    return FALSE;
}

void on_patterns(CEB* p)
{
    forget_buffer();
    if (p->col_system == CS_FREE) {
        // A free colour becomes an entry first: patterns belong to entries.
        if (int32_t r = new_color(p); r < 0) {
            fom_stat(r);
            return;
        }
        refill_list(p);
    }
    // Clicks in the dialog already change the entry, so the earlier pattern is kept to be put back
    // on Cancel.
    const int16_t before = p->selpat;
    PatternState s{p, before, {}};
    const INT_PTR r = DialogBoxParamA(_hModule, "Patterns", p->hDlg, patterns_proc, reinterpret_cast<LPARAM>(&s));
    p->selpat = r < 0 ? before : int16_t(r);
    // A solid colour has no background to edit.
    if (!p->selpat)
        p->bkflag = 0;
    // Adds or removes the background definition to suit the final pattern; get_col then reads the
    // entry as stored.
    set_col(p);
    enable(p->hDlg, IDC_BACKGROUND, p->selpat != 0);
    get_col(p);
}

void on_selector(CEB* p)
{
    forget_buffer();
    RDEF rd = p->free;
    // For an entry the screen value is worked out from its components; a free colour has it at
    // hand.
    if (p->col_system != CS_FREE)
        m_std_to_rdef(p->colsep, p->system, &p->col, &rd, p);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = p->hDlg;
    cc.rgbResult = RGB(rd.red, rd.green, rd.blue);
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&cc))
        return;  // the system stays as it was
    // Both are set, so that set_col sees no pending change and leaves the picked RGB value
    // unconverted.
    p->system = SYS_RGB;
    cov_system = SYS_RGB;
    p->col = COLDEF{.bytes = {0, GetRValue(cc.rgbResult), GetGValue(cc.rgbResult), GetBValue(cc.rgbResult)}};
    check_system(p);
    // Has to precede set_col, which reads the components from the fields; with the old values
    // still in them the picked colour would be lost.
    show_sliders(p);
    set_col(p);
    get_col(p);
}

void after(CEB* p, int32_t r)
{
    // The lists are reloaded after a failure too, since the action may have changed them before it
    // stopped.
    if (r < 0)
        fom_stat(r);
    reload(p);
}

void on_command(CEB* p, int id, int code)
{
    // An action takes the fields as they are: one that holds no value of its range stops it.
    const bool action = code == BN_CLICKED || (id == IDC_LIST && code == LBN_SELCHANGE) ||
                        (id == IDC_NAME && code == EN_KILLFOCUS);
    // The value fields are left out here because they are checked on their own when they lose the
    // focus.
    if (action && (id < IDC_FIELD1 || id >= IDC_FIELD1 + kSliders) && !fields_taken(p)) {
        // The list box has already moved its selection, so it is set back to the entry still being
        // edited.
        if (id == IDC_LIST)
            SendDlgItemMessageA(p->hDlg, IDC_LIST, LB_SETCURSEL,
                                WPARAM(p->col_system == CS_PLANE ? p->plnidx : p->col_system == CS_LIST ? p->fstidx : -1), 0);
        return;
    }
    switch (id) {
    case IDC_LIST:
        if (code == LBN_SELCHANGE)
            on_select(p);
        return;
    case IDC_NAME:
        if (code == EN_KILLFOCUS && !filling && !nalert) {
            old_index = p->col_system == CS_PLANE ? p->plnidx : p->fstidx;
            set_col(p);
        }
        return;
    case IDC_FIELD1:
    case IDC_FIELD1 + 1:
    case IDC_FIELD1 + 2:
    case IDC_FIELD1 + 3:
        if (code == EN_KILLFOCUS && !filling && field_taken(p, id - IDC_FIELD1))
            on_field(p, id - IDC_FIELD1);
        return;
    case IDC_RGB:
    case IDC_IHS:
    case IDC_CYM:
    case IDC_CYMK:
    case IDC_GREY:
        // Button ids and SYS_ values run in the same order.
        on_system(p, id - IDC_RGB);
        return;
    case IDC_BACKGROUND:
        // Stored before the flag flips, because the flag decides which of the entry's two
        // definitions set_col writes to.
        set_col(p);
        p->bkflag = p->bkflag ? 0 : 1;
        forget_buffer();
        get_col(p);
        return;
    case IDC_NEW: {
        set_col(p);
        forget_buffer();
        int32_t r = p->system == SYS_SPOT && p->col_system == CS_LIST ? col_coltofst(p, 2, 1) : new_color(p);
        if (r >= 0) {
            // The new entry is loaded into the controls before set_col runs. Otherwise set_col
            // would give it the name and values still showing from the entry before.
            refill_list(p);
            get_col(p);
            set_col(p);
        }
        after(p, r);
        return;
    }
    // No set_col first: the entry is about to go, and storing it could raise the name alert for
    // nothing.
    case IDC_DELETE: forget_buffer(); after(p, delete_color(p)); return;
    case IDC_PATTERNS: on_patterns(p); return;
    case IDC_INSSPOT:
    case IDC_EDITSPOT: {
        set_col(p);
        forget_buffer();
        if (dlg_spotcolor(p) == IDOK) {
            // The plane dialog may have added or deleted planes, so the count is taken again
            // before the colour is put on one.
            list_count(p->hpln, &p->npln);
            // Inserting makes a new colour entry, editing changes the current one.
            const int32_t r = col_coltofst(p, 2, id == IDC_INSSPOT ? 1 : 0);
            after(p, r);
        } else {
            reload(p);
        }
        return;
    }
    case IDC_INSPAL: {
        set_col(p);
        forget_buffer();
        COLDEF buf{};
        after(p, insert_palette(p, &buf));
        return;
    }
    case IDC_SELECTOR: on_selector(p); return;
    case IDC_LOAD:
        set_col(p);
        forget_buffer();
        after(p, load_list(p));
        return;
    case IDC_SAVE:
        set_col(p);
        forget_buffer();
        after(p, save_list(p));
        return;
    }
}

// Finds the separation and palette modules.
void find_modules(CEB* p)
{
    p->colsep = evn_mfind(kXcol, nullptr);
    std::vector<int32_t> ids;
    // evn_mfind carries its place in this variable from call to call; -1 starts the search and a
    // result of 0 ends it.
    int32_t at = -1;
    for (int32_t id; (id = evn_mfind(kXcls, &at)) != 0;)
        ids.push_back(id);
    p->nmd = int32_t(ids.size());
    p->hcmlst = 0;
    void* mem = nullptr;
    if (!ids.empty() && emm_alloc(uint32_t(4 * ids.size()), 0, &p->hcmlst, &mem) >= 0) {
        std::memcpy(mem, ids.data(), 4 * ids.size());
        emm_ewrite(p->hcmlst);
    }
}

void release_modules(CEB* p)
{
    // For the main dialog alone: the plane dialog borrows the same handle and must not release it.
    // Clearing it makes a second call harmless.
    if (p->hcmlst)
        emm_rel(p->hcmlst);
    p->hcmlst = 0;
}

void create_brushes()
{
    // The order is the one the brush numbers in kUse count on: 3 cyan, 4 yellow, 5 magenta, 6
    // black.
    const COLORREF c[7] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255), RGB(0, 255, 255),
                           RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 0, 0)};
    for (int i = 0; i < 7; ++i)
        brushes[i] = CreateSolidBrush(c[i]);
}

void delete_brushes()
{
    for (HBRUSH& b : brushes) {
        DeleteObject(b);
        b = nullptr;
    }
}

// The brush for a scroll bar, which the dialog procedure returns directly as its result; FALSE
// leaves the bar in its default colours.
INT_PTR slider_brush(CEB* p, HWND bar)
{
    const int k = slider_index(p, bar);
    if (k < 0)
        return FALSE;
    const int b = kUse[p->system & 7][k].brush;
    return b >= 0 ? reinterpret_cast<INT_PTR>(brushes[b]) : FALSE;
}

// Messages both dialogs share; TRUE when handled.
bool common_message(CEB* p, UINT msg, WPARAM wp, LPARAM lp, INT_PTR* result)
{
    switch (msg) {
    case WM_CTLCOLORSCROLLBAR: *result = slider_brush(p, reinterpret_cast<HWND>(lp)); return true;
    case WM_VSCROLL: on_scroll(p, reinterpret_cast<HWND>(lp), LOWORD(wp), short(HIWORD(wp))); return true;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        TEXTMETRICA tm{};
        HDC dc = GetDC(p->hDlg);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(p->hDlg, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(p->hDlg, dc);
        // At least 12 high, so that the swatch, which loses 3 to its margins, is no lower than 9.
        mi->itemHeight = UINT(std::max<LONG>(tm.tmHeight, 12));
        *result = TRUE;
        return true;
    }
    case WM_DRAWITEM: draw_item(p, reinterpret_cast<DRAWITEMSTRUCT*>(lp)); *result = TRUE; return true;
    }
    return false;
}

// Works on the one static block, so the dialog can be open only once at a time. The lists edited
// are working copies from take_lists: OK commits them, Cancel drops them, and each of these ways
// out also releases the module ids.
INT_PTR CALLBACK colorset_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    CEB* p = &main_ceb;
    INT_PTR result = FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        hdpar = reinterpret_cast<MXFP_COL_DIAL*>(lp);
        *p = CEB{};
        p->hDlg = dlg;
        prev_owner = usi_sthwnd(dlg);
        fom_formadj(dlg, -1);
        create_brushes();
        p->hdoc = pgm_gchdoc();
        p->fstidx = hdpar ? hdpar->cidx : -1;
        if (hdpar && hdpar->pfree)
            p->free = *hdpar->pfree;
        // A negative index from the caller means a free colour, whose value comes through pfree.
        p->col_system = p->fstidx >= 0 ? CS_LIST : CS_FREE;
        p->plnidx = 0;
        buffer = false;
        old_index = -2;
        enable(dlg, IDC_BACKGROUND, false);
        find_modules(p);
        if (!p->nmd) {
            enable(dlg, IDC_INSPAL, false);
            enable(dlg, IDC_PALETTE, false);
        }
        if (const int32_t r = take_lists(p); r < 0) {
            fom_stat(r);
            release_modules(p);
            EndDialog(dlg, 0);
            return TRUE;
        }
        // An index past the end of the list is treated as a free colour as well.
        if (p->fstidx >= p->nfst) {
            p->fstidx = -1;
            p->col_system = CS_FREE;
        }
        refill_list(p);
        get_col(p);
        // For a list entry get_col doesn't fill p->free; storing the colour straight away works it
        // out, for the systems below palette.
        set_col(p);
        return TRUE;
    }
    case WM_DESTROY:
        delete_brushes();
        usi_sthwnd(prev_owner);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            // A refused field keeps the dialog open.
            if (!fields_taken(p))
                return TRUE;
            // The last edits must be in the working lists before these are committed.
            set_col(p);
            const int32_t r = commit_lists(p);
            if (r < 0)
                fom_stat(r);
            usi_mset(0);
            release_modules(p);
            if (hdpar) {
                // A list colour goes back as its index. Otherwise, and also when the caller gave
                // no place for an index, the colour goes back as a value, with -2 for the index
                // where one is wanted.
                if (p->col_system == CS_LIST && hdpar->pci)
                    *hdpar->pci = p->fstidx;
                else {
                    if (hdpar->pci)
                        *hdpar->pci = -2;
                    if (hdpar->pfree)
                        *hdpar->pfree = p->free;
                }
            }
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            drop_lists(p);
            release_modules(p);
            EndDialog(dlg, 0);
            return TRUE;
        }
        on_command(p, LOWORD(wp), HIWORD(wp));
        return TRUE;
    default:
        if (common_message(p, msg, wp, lp, &result))
            return result;
    }
    return FALSE;
}

// ---- "Edit Color Plane" ----

struct SpotState {
    // The dialog edits its own block and hands the results to caller on OK. Both blocks outlive
    // the run, since dlg_spotcolor waits for the modal dialog.
    CEB* caller;
    CEB ceb;
};

INT_PTR CALLBACK spot_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* s = reinterpret_cast<SpotState*>(GetWindowLongPtr(dlg, DWLP_USER));
    INT_PTR result = FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        s = reinterpret_cast<SpotState*>(lp);
        CEB& c = s->ceb;
        const CEB& o = *s->caller;
        c = CEB{};
        c.hDlg = dlg;
        c.hdoc = o.hdoc;
        c.colsep = o.colsep;
        c.hcmlst = o.hcmlst;
        c.nmd = o.nmd;
        c.col_system = CS_PLANE;
        // A caller without a plane (-1) opens on the first one.
        c.plnidx = std::max(o.plnidx, 0);
        fom_formadj(dlg, -1);
        // Colours and planes are copied together, so the caller's pair stays untouched until OK.
        int32_t r = copy_fstpln(o.hfst, o.hpln, &c.hfst, &c.hpln);
        // Its own reference tables, so that Cancel leaves the caller's as they were.
        for (auto [from, to] : {std::pair{o.hul1, &c.hul1}, {o.httab1, &c.httab1}, {o.hul2, &c.hul2},
                                {o.httab2, &c.httab2}})
            if (r >= 0 && from)
                r = emm_dup(from, to);
        if (r < 0) {
            fom_stat(r);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        list_count(c.hfst, &c.nfst);
        list_count(c.hpln, &c.npln);
        // Plane 7 in a list of four becomes plane 3.
        c.plnidx = std::min(c.plnidx, c.npln - 1);
        // The first four planes get their names from the resources. Their string ids are
        // consecutive, so the planes must stand in the order cyan, yellow, magenta, black.
        for (int i = 0; i < 4 && i < c.npln; ++i) {
            char name[kNameLen] = "";
            LoadStringA(_hModule, UINT(IDS_CYAN + i), name, sizeof name);
            col_setname(2, c.hpln, uint32_t(i), name);
        }
        if (!c.nmd) {
            enable(dlg, IDC_INSPAL, false);
            enable(dlg, IDC_PALETTE, false);
        }
        refill_list(&c);
        get_col(&c);
        return TRUE;
    }
    case WM_COMMAND: {
        CEB& c = s->ceb;
        if (LOWORD(wp) == IDOK) {
            if (!fields_taken(&c))
                return TRUE;
            set_col(&c);
            // The caller goes on with these lists and tables in place of its own.
            CEB& o = *s->caller;
            // The caller's lists and tables are freed before its handles are overwritten, since
            // afterwards nothing would refer to them. The copies change owner here and must not be
            // freed by this dialog.
            dsm_odelete(o.hfst);
            dsm_odelete(o.hpln);
            for (int32_t* h : {&o.hul1, &o.httab1, &o.hul2, &o.httab2})
                if (*h)
                    emm_rel(*h);
            o.hfst = c.hfst, o.hpln = c.hpln, o.nfst = c.nfst, o.npln = c.npln, o.plnidx = c.plnidx;
            o.hul1 = c.hul1, o.httab1 = c.httab1, o.hul2 = c.hul2, o.httab2 = c.httab2;
            // mod_xfunc hands these out to other modules while the dialog runs; left alone they
            // would name the lists just deleted.
            cur_hfst = o.hfst;
            cur_hpln = o.hpln;
            ras_update();
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            // Frees this dialog's copies. The module id list belongs to the caller and stays.
            dsm_odelete(c.hfst);
            dsm_odelete(c.hpln);
            for (int32_t* h : {&c.hul1, &c.httab1, &c.hul2, &c.httab2})
                if (*h)
                    emm_rel(*h);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        on_command(&c, LOWORD(wp), HIWORD(wp));
        return TRUE;
    }
    default:
        // Messages that arrive before WM_INITDIALOG find no state yet.
        if (s && common_message(&s->ceb, msg, wp, lp, &result))
            return result;
    }
    return FALSE;
}

// ---- list choosers ----

struct Lines {
    const char* const* lines;
    int32_t n;
};

INT_PTR CALLBACK lines_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        const auto* l = reinterpret_cast<const Lines*>(lp);
        for (int32_t i = 0; i < l->n; ++i)
            SendDlgItemMessageA(dlg, IDC_CHOICES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l->lines[i]));
        SendDlgItemMessageA(dlg, IDC_CHOICES, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || (LOWORD(wp) == IDC_CHOICES && HIWORD(wp) == LBN_DBLCLK)) {
            // With no line selected the list box returns -1, the same as Cancel.
            EndDialog(dlg, SendDlgItemMessageA(dlg, IDC_CHOICES, LB_GETCURSEL, 0, 0));
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, -1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int32_t choose_line(const char* tmpl, const char* const* lines, int32_t n)
{
    Lines l{lines, n};
    const INT_PTR r = DialogBoxParamA(_hModule, tmpl, usi_gthwnd(), lines_proc, reinterpret_cast<LPARAM>(&l));
    // A dialog that couldn't be opened also ends up as -1.
    return r >= 0 && r < n ? int32_t(r) : -1;
}

int32_t dlg_spotcolor(CEB* pceb)
{
    // The result is IDOK or IDCANCEL, or another value when the dialog fails to open, so callers
    // should test for IDOK.
    SpotState s{pceb, {}};
    return int32_t(DialogBoxParamA(_hModule, "SpotColors", pceb->hDlg, spot_proc, reinterpret_cast<LPARAM>(&s)));
}

// ---- module entry ----

int32_t mod_init(XM_EDIS* xm)
{
    // No working lists exist until a dialog takes them, so function 1 gives out 0 until then.
    cur_hfst = cur_hpln = 0;
    return mst_initids(xm, kId, 0);
}

// Run from the Modules dialog: the dialog on the colour list in force, its first colour chosen, as
// a swatch opens it.
int32_t mod_exec(int16_t, XM_EDIS* xm)
{
    uint32_t n = 0;
    dom_ncolor(0, &n);
    RDEF free{0, 0, 255, 255, 255};
    // With an empty list there is no first colour, and the dialog opens on a free white.
    int32_t chosen = n ? 0 : -1;
    // The dialog writes its choice into these locals, where it is dropped; changes to the lists
    // last through the commit.
    MXFP_COL_DIAL d{chosen, &free, &chosen};
    mod_xfunc(0, xm, &d);
    return 0;
}
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (fnc == 0) {
        HWND prev = usi_gthwnd();
        const INT_PTR r = DialogBoxParamA(_hModule, "ColorSet", prev, colorset_proc, reinterpret_cast<LPARAM>(par));
        // Cancel and a dialog that fails to open both count as 0.
        return r == 1 ? 1 : 0;
    }
    if (fnc == 1 && par) {
        auto* q = static_cast<MXFP_COL_LIST*>(par);
        // The handle is lent: it stays the dialog's own and is replaced when the plane dialog ends
        // with OK.
        q->result = q->which ? cur_hpln : cur_hfst;
    }
    return 0;
}
