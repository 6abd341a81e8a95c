// The gradation-curve editor dialog over working copies of the channels' tone tables.

#include "curvedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "curvedit_res.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/system.h"
#include "vxwin/window.h"

namespace {

constexpr int kColour = 50;
constexpr int kNeutral = 51, kInvert = 52, kCopy = 53, kPaste = 54;
constexpr int kIntensity = 55, kContrast = 56, kLoad = 57, kSave = 58, kApplyAll = 59;
// The method buttons have consecutive ids from IDC_CE_FREEHAND (64) to kGamma (66). A mode is
// turned into its button, and back, by adding or subtracting 64, so the ids and the CE_ values
// must keep the same order.
constexpr int kX = 60, kY = 61, kXPct = 62, kYPct = 63, kGamma = 66;
constexpr int16_t kAlertWrongFormat = 17, kAlertNeutral = 100, kAlertApplyAll = 217, kAlertMethod = 218;
// The entries begin right behind the TLT header and the extension right behind the last entry, so
// the place of the extension depends on the number of entries.
constexpr uint32_t kHead = sizeof(TLT);
constexpr uint32_t kExt = 12;          // Bezier points and gamma behind the entries
constexpr uint8_t kHasExt = 0x80;      // TLT sstat
constexpr int kCurvePath = 15;         // "GradCurvePath" and its sort entry
constexpr uint16_t kNoMethod = 0xFFFF;
// A table or file of the wrong shape. load_curves answers it with an alert that names the file,
// other errors with the general status alert.
constexpr int32_t kWrongType = -25;

struct Preset {
    char text[4];
    double value;
};
// The array index is also the index in the combo box: init_dialog and the Neutral command select
// entry 4 for gamma 1.0, so a preset inserted before it shifts both.
constexpr Preset pre_gamma[8] = {{"0.4", 0.4}, {"0.5", 0.5}, {"0.7", 0.7}, {"0.8", 0.8},
                                 {"1.0", 1.0}, {"1.2", 1.2}, {"1.5", 1.5}, {"2.0", 2.0}};

// One dialog at a time.
struct Editor {
    // Borrowed from the caller, who must keep it and its channel array alive while the dialog
    // runs.
    TTFPB* pp = nullptr;
    std::vector<CEPB> copies;  // display order
    bool clip_full = false;
    CEPB clip{};
    // An index into copies, so a place in display order, which need not be the index in pp->pttd.
    uint16_t id_curv = 0;
    uint32_t nentry = 256;
    uint16_t mode = CE_FREEHAND;
    // Set when a drag in the curve ends, cleared by a change of method; change_method uses it to
    // decide whether to ask.
    bool flg_mod = false;
    HWND whprev = nullptr;
    char filename[FSEL_PATHLEN] = {};
};
Editor ed;
uint16_t mprev = kNoMethod;  // kept from one dialog to the next
CE_COMMAND extra = nullptr;

bool rotated() { return (ed.pp->flags & TTF_PICTURE) == TTF_PICTURE && ed.pp->ntt == 4; }

// Picture files keep black first; the dialog shows it last.
void rotate(bool to_display)
{
    // The two turns undo each other: black, cyan, yellow, magenta becomes cyan, yellow, magenta,
    // black and back again. Nothing records which order copies is in, so a turn too many or too
    // few would write curves to the wrong channels.
    if (!rotated() || ed.copies.size() < 2)
        return;
    if (to_display)
        std::rotate(ed.copies.begin(), ed.copies.begin() + 1, ed.copies.end());
    else
        std::rotate(ed.copies.begin(), ed.copies.end() - 1, ed.copies.end());
}

COLORREF get_color(int32_t c)
{
    switch (c) {
    case 1: return RGB(0, 0, 0);
    case 2: return RGB(255, 75, 75);
    case 3: return RGB(75, 255, 75);
    case 4: return RGB(75, 75, 255);
    case 5: return RGB(75, 255, 255);
    case 6: return RGB(255, 255, 75);
    case 7: return RGB(255, 75, 255);
    default: return RGB(200, 200, 200);
    }
}

// The entries a table holds, and whether it carries the curve extension.
int32_t table_shape(int32_t htlt, uint32_t* entries, bool* ext)
{
    // Everything behind the header counts as entries, less 12 bytes when the flag is set and there
    // is room for them. With 268 bytes behind the header, a flagged table has 256 entries and an
    // unflagged one 268.
    TLT t{};
    uint32_t size = 0;
    int32_t r = emm_get(htlt, 0, sizeof t, &t);
    if (r < 0 || (r = emm_size(htlt, &size)) < 0)
        return r;
    *ext = (t.hd.sstat & kHasExt) != 0 && size >= kHead + kExt;
    if (size < kHead + (*ext ? kExt : 0))
        return kWrongType;
    *entries = size - kHead - (*ext ? kExt : 0);
    return 0;
}

// A record from a table: its entries, and the curve and gamma of its extension or the defaults.
int32_t record_from(int32_t htlt, CEPB* c)
{
    uint32_t entries = 0;
    bool ext = false;
    int32_t r = table_shape(htlt, &entries, &ext);
    if (r < 0)
        return r;
    if (entries < ed.nentry)
        return kWrongType;  // a shorter table cannot fill the edited entries
    c->lStructSize = sizeof(CEPB);
    // A table does not store the method, so a record read from one starts as freehand, even if its
    // curve was made with the Bezier or gamma method.
    c->ulMode = CE_FREEHAND;
    std::memset(c->Absolute, 0, sizeof c->Absolute);
    if ((r = emm_get(htlt, kHead, ed.nentry, c->Absolute)) < 0)
        return r;
    if (ext) {
        uint8_t x[kExt];
        if ((r = emm_get(htlt, kHead + entries, kExt, x)) < 0)
            return r;
        std::memcpy(c->Curve, x, 8);
        // The first coordinates of the outer points are pinned to the ends of the range, whatever
        // the table holds. The gamma behind the points is 16.16 fixed point: 98304 / 65536 = 1.5.
        c->Curve[0][0] = 0;
        c->Curve[3][0] = 255;
        uint32_t g = 0;
        std::memcpy(&g, x + 8, 4);
        c->Gamma = float(g / 65536.0);
    } else {
        const uint8_t def[4][2] = {{0, 0}, {64, 64}, {195, 195}, {255, 255}};
        std::memcpy(c->Curve, def, sizeof def);
        c->Gamma = 1.0f;
    }
    return 0;
}

// Writes a record into a table, adding the extension where it lacks one.
int32_t record_to(int32_t htlt, const CEPB& c)
{
    uint32_t entries = 0;
    bool ext = false;
    int32_t r = table_shape(htlt, &entries, &ext);
    if (r < 0)
        return r;
    if (entries < ed.nentry)
        return kWrongType;
    // A two-entry table gets its entries and nothing more: curve and gamma are not stored, and an
    // extension already there stays as it was.
    if ((r = emm_put(htlt, kHead, ed.nentry, c.Absolute)) < 0 || ed.nentry == 2)
        return r;
    // The table must grow before the flag is set. If the flag came first and growing failed,
    // table_shape would take the last 12 bytes of the entries for an extension.
    if (!ext) {
        if ((r = emm_resz(htlt, kHead + entries + kExt, nullptr)) < 0)
            return r;
        TLT t{};
        if ((r = emm_get(htlt, 0, sizeof t, &t)) < 0)
            return r;
        t.hd.sstat |= kHasExt;
        if ((r = emm_put(htlt, 0, sizeof t, &t)) < 0)
            return r;
    }
    uint8_t x[kExt];
    std::memcpy(x, c.Curve, 8);
    // A negative gamma is stored as 0, because converting a negative double to an unsigned integer
    // can be undefined behaviour.
    const uint32_t g = uint32_t(std::max(0.0, double(c.Gamma) * 65536.0));
    std::memcpy(x + 8, &g, 4);
    return emm_put(htlt, kHead + entries, kExt, x);
}

// There is no range check here: copies must be filled and id_curv valid. Code that may run without
// an open dialog goes through curvedit_current.
CEPB& shown() { return ed.copies[ed.id_curv]; }

// Edits made in the control reach copies through this call. It has to run before id_curv changes
// or the records are turned, or the curve would land in another channel's record.
void read_back(HWND dlg) { SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_GET, 0, reinterpret_cast<LPARAM>(&shown())); }

void upd_gammafunc(HWND dlg)
{
    const bool gamma = ed.mode == CE_GAMMA;
    EnableWindow(GetDlgItem(dlg, IDC_CE_GAMMAVAL), gamma);
    EnableWindow(GetDlgItem(dlg, kInvert), !gamma);
    EnableWindow(GetDlgItem(dlg, kIntensity), !gamma);
    EnableWindow(GetDlgItem(dlg, kContrast), !gamma);
}

void set_gammaval(HWND dlg, double g)
{
    // A gamma within 1e-6 of a preset selects it. A stored 0.7 comes back as 45875 / 65536, about
    // 0.699997, which is too far off, so it appears as the text "0.7" instead.
    for (int i = 0; i < 8; ++i)
        if (std::fabs(pre_gamma[i].value - g) < 1e-6) {
            SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
    // With the selection cleared, chg_gamma goes by the text and not by a preset chosen earlier.
    SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_SETCURSEL, WPARAM(-1), 0);
    char s[16];
    std::snprintf(s, sizeof s, "%.1f", g);
    SetDlgItemTextA(dlg, IDC_CE_GAMMAVAL, s);
}

// Shows the displayed channel's method, gamma and record.
void show_channel(HWND dlg)
{
    // A method number beyond CE_GAMMA counts as freehand, as it would otherwise address a button
    // outside the group.
    ed.mode = uint16_t(shown().ulMode <= CE_GAMMA ? shown().ulMode : CE_FREEHAND);
    CheckRadioButton(dlg, IDC_CE_FREEHAND, kGamma, IDC_CE_FREEHAND + ed.mode);
    set_gammaval(dlg, shown().Gamma);
    upd_gammafunc(dlg);
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_SET, 0, reinterpret_cast<LPARAM>(&shown()));
}

// Sends the chosen or typed gamma to the control as 16.16 fixed point, 1.5 as 98304. selendok
// means that a list entry was just confirmed; without it, on loss of focus or at OK, a selected
// preset is left alone and typed text is taken.
void chg_gamma(HWND dlg, bool selendok)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_GETCURSEL, 0, 0);
    double g;
    if (sel >= 0 && sel < 8) {
        if (!selendok)
            return;
        g = pre_gamma[sel].value;
    } else {
        // Up to 20 typed characters are read, with a comma taken as the decimal point, and the
        // value is held between 0.2 and 4.0. Empty or unreadable text parses as 0 and becomes 0.2;
        // the negated comparison catches NaN as well.
        char s[21] = {};
        GetDlgItemTextA(dlg, IDC_CE_GAMMAVAL, s, sizeof s);
        if (char* comma = std::strchr(s, ',')) {
            *comma = '.';
            SetDlgItemTextA(dlg, IDC_CE_GAMMAVAL, s);
        }
        g = std::strtod(s, nullptr);
        if (!(g >= 0.2)) {
            g = 0.2;
            SetDlgItemTextA(dlg, IDC_CE_GAMMAVAL, "0.2");
        } else if (g > 4.0) {
            g = 4.0;
            SetDlgItemTextA(dlg, IDC_CE_GAMMAVAL, "4.0");
        }
    }
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_GAMMA, WPARAM(g * 65536.0), 0);
}

// The common exit of OK and Cancel. Once copies is empty, curvedit_current answers null, so a
// linking module gets no stale record. The window handle that init_dialog replaced is put back
// before the dialog ends.
void end(HWND dlg, INT_PTR result)
{
    ed.copies.clear();
    ed.clip_full = false;
    usi_sthwnd(ed.whprev);
    EndDialog(dlg, result);
}

// Channel texts of a picture's channel sets.
int channel_string(uint32_t ntt, uint32_t i)
{
    // The four texts stand in display order, black last, because init_dialog fills the list by
    // position while the picture's tables have black first.
    static const int four[4] = {IDS_CE_CYAN, IDS_CE_YELLOW, IDS_CE_MAGENTA, IDS_CE_BLACK};
    static const int three[3] = {IDS_CE_RED, IDS_CE_GREEN, IDS_CE_BLUE};
    if (ntt == 1)
        return IDS_CE_BLACK;
    if (ntt == 3 && i < 3)
        return three[i];
    return i < 4 ? four[i] : IDS_CE_BLACK;
}

// Fills the state and the controls from the request; false makes dlg_editcurve end the dialog with
// 2. Resetting the state first also empties the curve clipboard, so a curve cannot be pasted from
// one dialog into the next.
bool init_dialog(HWND dlg, TTFPB* pp)
{
    ed = Editor{};
    ed.pp = pp;
    // A module found under this tag takes over the whole request. The answer is true because the
    // dialog has already been ended with that module's outcome; false would make dlg_editcurve end
    // it again with 2.
    if (const int32_t tte = evn_mfind(vx_fourcc("xTTE"), nullptr); tte) {
        const int32_t r = xmd_xfunc(tte, 1, pp);
        EndDialog(dlg, r < 0 ? 2 : 1);
        return true;
    }
    if (!pp->pext || !pp->pttd || pp->ntt == 0)
        return false;
    uint32_t entries = 0;
    bool ext = false;
    if (table_shape(pp->pttd[0].htlt, &entries, &ext) < 0 || entries == 0)
        return false;
    // The first table sets the entry count for all channels, at most 256. record_from refuses a
    // shorter table, and entries of a longer one beyond this count are left untouched.
    ed.nentry = std::min<uint32_t>(entries, 256);
    ed.whprev = usi_sthwnd(dlg);
    SetWindowTextA(dlg, pp->phd ? pp->phd : "");
    ed.copies.resize(pp->ntt);
    for (uint32_t i = 0; i < pp->ntt; ++i) {
        if (record_from(pp->pttd[i].htlt, &ed.copies[i]) < 0) {
            // The window handle has already been replaced and end does not run on this path, so
            // the old one must be restored here.
            usi_sthwnd(ed.whprev);
            return false;
        }
        ed.copies[i].cref = get_color(pp->pttd[i].color);
    }
    const bool own_texts = (pp->flags & TTF_PICTURE) == TTF_PICTURE;
    for (uint32_t i = 0; i < pp->ntt; ++i) {
        char s[80] = {};
        if (!own_texts && pp->pttd[i].pname)
            std::snprintf(s, sizeof s, "%s", pp->pttd[i].pname);
        else
            LoadStringA(_hModule, UINT(channel_string(pp->ntt, i)), s, sizeof s);
        SendDlgItemMessageA(dlg, kColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // The records were read in table order; they are turned to match the list texts before
    // show_channel sends the first one to the control.
    rotate(true);
    SendDlgItemMessageA(dlg, kColour, CB_SETCURSEL, 0, 0);
    for (const Preset& p : pre_gamma)
        SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.text));
    SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_SETCURSEL, 4, 0);
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_ENTRIES, ed.nentry, 0);
    show_channel(dlg);
    EnableWindow(GetDlgItem(dlg, kPaste), FALSE);
    if (ed.nentry == 2)
        for (int id : {IDC_CE_FREEHAND, IDC_CE_FREEHAND + 1, kGamma, kIntensity, kContrast})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
    return true;
}

void on_ok(HWND dlg)
{
    // Enter can trigger OK while the focus is still in the gamma field, before any kill-focus
    // message, so a typed value is applied here first.
    if (ed.mode == CE_GAMMA)
        chg_gamma(dlg, false);
    // The read needs id_curv to match display order; the turn after it makes copies[i] belong to
    // pttd[i] again for writing.
    read_back(dlg);
    rotate(false);
    // Tables written before a failure keep their new values; the failure is told.
    for (uint32_t i = 0; i < ed.pp->ntt; ++i)
        if (const int32_t r = record_to(ed.pp->pttd[i].htlt, ed.copies[i]); r < 0) {
            fom_stat(r);
            break;
        }
    end(dlg, 1);
}

void change_channel(HWND dlg)
{
    // One choice in the list can send both notifications that lead here; the second finds its
    // channel already shown and returns.
    const LRESULT sel = SendDlgItemMessageA(dlg, kColour, CB_GETCURSEL, 0, 0);
    if (sel < 0 || size_t(sel) >= ed.copies.size() || sel == ed.id_curv)
        return;
    read_back(dlg);
    ed.id_curv = uint16_t(sel);
    show_channel(dlg);
}

void change_method(HWND dlg, uint16_t to)
{
    if (to == ed.mode)
        return;
    // Leaving freehand asks first, unless the user has just come from the target method and has
    // not dragged since. Bezier to freehand and back passes without a question, but after one drag
    // in between it asks. Switching between Bezier and gamma asks each time, going to freehand
    // does not.
    const bool warn = (ed.mode == CE_FREEHAND && to == CE_BEZIER && !(mprev == CE_BEZIER && !ed.flg_mod)) ||
                      (ed.mode == CE_FREEHAND && to == CE_GAMMA && !(mprev == CE_GAMMA && !ed.flg_mod)) ||
                      (ed.mode == CE_BEZIER && to == CE_GAMMA) || (ed.mode == CE_GAMMA && to == CE_BEZIER);
    if (warn && fom_alert(kAlertMethod) != 1) {
        CheckRadioButton(dlg, IDC_CE_FREEHAND, kGamma, IDC_CE_FREEHAND + ed.mode);
        return;
    }
    mprev = ed.mode;
    ed.mode = to;
    shown().ulMode = to;
    upd_gammafunc(dlg);
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_MODE, to, 0);
    ed.flg_mod = false;
}

// Copies everything but the colour.
void copy_curve(const CEPB& from, CEPB* to)
{
    const uint32_t cref = to->cref;
    *to = from;
    to->cref = cref;
}

bool select_file(bool save, char* fspec)
{
    char ext[1][FSEL_PATHLEN] = {};
    char title[80] = {};
    std::snprintf(ext[0], sizeof ext[0], "%s", ed.pp->pext);
    LoadStringA(_hModule, save ? IDS_CE_SAVE : IDS_CE_LOAD, title, sizeof title);
    return fsel_choose(save ? 3 : 0, kCurvePath, title, ext, 1, ed.filename, fspec) == 0;
}

void load_curves(HWND dlg)
{
    char fspec[FSEL_PATHLEN] = {};
    if (!select_file(false, fspec))
        return;
    int32_t root = 0;
    int32_t r = dsm_xload(fspec, ed.pp->type, &root);
    if (r >= 0) {
        // A set of fewer curves than the channels is of another kind of picture.
        uint32_t n = 0;
        if ((r = dsm_lstnum(root, &n)) >= 0 && n < ed.copies.size())
            r = kWrongType;
        // The file is read into a separate vector, so one that fails halfway leaves the working
        // copies as they are. Curves beyond the number of channels are ignored.
        std::vector<CEPB> loaded(ed.copies.size());
        for (uint32_t i = 0; i < loaded.size() && r >= 0; ++i) {
            int32_t h = 0;
            if ((r = dsm_lstsub(root, i, &h)) >= 0)
                r = record_from(h, &loaded[i]);
        }
        // The records hold their own copies of the entries, so the loaded object can go before
        // they are used.
        dsm_odelete(root);
        if (r >= 0) {
            ed.copies = loaded;
            // record_from does not set the colour. It is assigned while copies is still in table
            // order and matches pttd.
            for (uint32_t i = 0; i < ed.pp->ntt; ++i)
                ed.copies[i].cref = get_color(ed.pp->pttd[i].color);
            rotate(true);
            if (rotated()) {
                // Colour codes by display place: cyan, yellow, magenta, black. They override the
                // codes given in pttd.
                const int32_t cymk[4] = {5, 6, 7, 1};
                for (int i = 0; i < 4; ++i)
                    ed.copies[size_t(i)].cref = get_color(cymk[i]);
            }
        }
    }
    if (r == kWrongType) {
        char name[FIM_PATHLEN] = {}, dir[FIM_PATHLEN] = {}, form[80] = {};
        fim_fssplit(fspec, dir, name);
        LoadStringA(_hModule, IDS_CE_CONTROLLINE, form, sizeof form);
        fom_alert(kAlertWrongFormat, name, form);
    } else if (r < 0) {
        fom_stat(r);
    }
    show_channel(dlg);
}

void save_curves(HWND dlg)
{
    char fspec[FSEL_PATHLEN] = {};
    if (!select_file(true, fspec))
        return;
    read_back(dlg);
    // From here to the turn back below there must be no early return: copies is in table order
    // meanwhile, and the dialog goes on using it.
    rotate(false);
    int32_t list = 0;
    int32_t r = dsm_ocreate(RK_GSL, RK_TLT, &list);
    for (uint32_t i = 0; i < ed.pp->ntt && r >= 0; ++i) {
        int32_t copy = 0;
        // The curve is written into a copy of the channel's table, so saving a file does not
        // change the tables themselves; those are written at OK.
        if ((r = dsm_ocopy(ed.pp->pttd[i].htlt, &copy, nullptr, 0)) < 0)
            break;
        if ((r = record_to(copy, ed.copies[i])) < 0 || (r = dsm_link(copy, list)) < 0) {
            // A copy that was not linked is not part of the list, so deleting the list would not
            // reach it.
            dsm_odelete(copy);
            break;
        }
    }
    if (r >= 0)
        r = dsm_xsave(fspec, ed.pp->type, list);
    if (list)
        dsm_odelete(list);
    rotate(true);
    fom_stat(r);
}

void on_command(HWND dlg, int id, int code)
{
    switch (id) {
    case IDOK: on_ok(dlg); return;
    case IDCANCEL: end(dlg, 2); return;
    case kColour:
        if (code == CBN_SELCHANGE || code == CBN_SELENDOK)
            change_channel(dlg);
        return;
    case kNeutral:
        if (fom_alert(kAlertNeutral) == 1) {
            SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_NEUTRAL, 0, 0);
            if (ed.mode == CE_GAMMA)
                SendDlgItemMessageA(dlg, IDC_CE_GAMMAVAL, CB_SETCURSEL, 4, 0);
        }
        return;
    case kInvert: SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_INVERT, 0, 0); return;
    case kCopy:
        // Taken from the control and not from the record, so edits not yet read back are included.
        SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_GET, 0, reinterpret_cast<LPARAM>(&ed.clip));
        ed.clip_full = true;
        EnableWindow(GetDlgItem(dlg, kPaste), TRUE);
        return;
    case kPaste:
        if (ed.clip_full) {
            copy_curve(ed.clip, &shown());
            show_channel(dlg);
        }
        return;
    case kApplyAll:
        if (fom_alert(kAlertApplyAll) == 1) {
            // The other channels are filled from the record, so it must first catch up with the
            // control. The tables stay unchanged until OK.
            read_back(dlg);
            for (size_t i = 0; i < ed.copies.size(); ++i)
                if (i != ed.id_curv)
                    copy_curve(shown(), &ed.copies[i]);
        }
        return;
    case IDC_CE_FREEHAND:
    case IDC_CE_FREEHAND + 1:
    case kGamma:
        if (code == BN_CLICKED)
            change_method(dlg, uint16_t(id - IDC_CE_FREEHAND));
        return;
    case IDC_CE_GAMMAVAL:
        if (code == CBN_SELENDOK || code == CBN_KILLFOCUS)
            chg_gamma(dlg, code == CBN_SELENDOK);
        return;
    case kLoad: load_curves(dlg); return;
    case kSave: save_curves(dlg); return;
    case IDC_CE_CURVE:
        if (code == CEN_DRAGEND)
            ed.flg_mod = true;
        return;
    default:
        if (extra)
            extra(dlg, id);
        return;
    }
}

// lp packs both coordinates as 16-bit halves on a scale of 0 to 255. MulDiv rounds to the nearest
// percent, so 128 shows as 50. The fields are repainted at once, because paint messages would
// otherwise wait behind the mouse messages of a drag.
void on_position(HWND dlg, LPARAM lp)
{
    const int x = LOWORD(lp), y = HIWORD(lp);
    SetDlgItemInt(dlg, kX, UINT(x), FALSE);
    SetDlgItemInt(dlg, kY, UINT(y), FALSE);
    SetDlgItemInt(dlg, kXPct, UINT(MulDiv(x, 100, 255)), FALSE);
    SetDlgItemInt(dlg, kYPct, UINT(MulDiv(y, 100, 255)), FALSE);
    for (int id : {kX, kY, kXPct, kYPct})
        UpdateWindow(GetDlgItem(dlg, id));
}

}  // namespace

INT_PTR CALLBACK dlg_editcurve(HWND hdlg, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!init_dialog(hdlg, reinterpret_cast<TTFPB*>(lparam)))
            EndDialog(hdlg, 2);
        return TRUE;
    case WM_COMMAND:
        // Controls can send commands while the dialog is still being created; before the first
        // WM_INITDIALOG there is no request to work on.
        if (!ed.pp)
            return FALSE;
        // Handled ahead of on_command, which does not receive lparam, where the coordinates are.
        if (LOWORD(wparam) == IDC_CE_CURVE && HIWORD(wparam) == CEN_POSITION) {
            on_position(hdlg, lparam);
            return TRUE;
        }
        on_command(hdlg, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        const int code = LOWORD(wparam);
        // Single steps of the intensity and contrast controls count; other scroll codes, such as
        // the one that ends a scroll, are swallowed. A step up sends 65536, a step down the same
        // amount negative.
        if ((id != kIntensity && id != kContrast) || (code != SB_LINEUP && code != SB_LINEDOWN))
            return TRUE;
        const LPARAM step = code == SB_LINEUP ? 65536 : -65536;
        SendDlgItemMessageA(hdlg, IDC_CE_CURVE, id == kIntensity ? CEM_BRIGHTNESS : CEM_CONTRAST, 0, step);
        return TRUE;
    }
    default: return FALSE;
    }
}

namespace {

HWND open_editor = nullptr;

// Asked before the program ends or a document closes while the dialog is open: its curves are
// applied or dropped by the user in the dialog itself, so the end waits and says why.
int32_t end_work(int32_t)
{
    // 1 lets the closing go on, 0 holds it back.
    if (!open_editor)
        return 1;
    char text[200] = "", caption[80] = "";
    LoadStringA(reinterpret_cast<HINSTANCE>(_hModule), IDS_CE_OPEN, text, sizeof text);
    GetWindowTextA(open_editor, caption, sizeof caption);
    MessageBoxA(open_editor, text, caption, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

INT_PTR CALLBACK dlg_held(HWND hdlg, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Noted before the editor's own start, so end_work knows the window from then on;
    // pic_ttformWin resets it afterwards.
    if (message == WM_INITDIALOG)
        open_editor = hdlg;
    return dlg_editcurve(hdlg, message, wparam, lparam);
}

}  // namespace

int32_t pic_ttformWin(TTFPB* pp)
{
    // A nested call saves the outer dialog's window and puts it back. The hold is withdrawn by the
    // outermost call, so it lasts until that dialog has closed.
    const HWND outer = open_editor;
    dem_holdwork(end_work, 1);
    const INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(_hModule), MAKEINTRESOURCEA(IDD_CURVEDIT),
                                      usi_gthwnd(), dlg_held, reinterpret_cast<LPARAM>(pp));
    open_editor = outer;
    if (!outer)
        dem_holdwork(end_work, 0);
    // DialogBoxParamA returns 0 or -1 when it fails; both become -1 here.
    return r == 1 || r == 2 ? int32_t(r) : -1;
}

void curvedit_command(CE_COMMAND fn) { extra = fn; }

// The pointer leads into copies and must not be kept past the dialog, as end clears them.
CEPB* curvedit_current() { return ed.pp && ed.id_curv < ed.copies.size() ? &ed.copies[ed.id_curv] : nullptr; }

// Unlike change_method, this asks nothing and leaves mprev and flg_mod alone. The mode must be one
// of the three methods, since it is added to the first button's id unchecked.
void curvedit_setmode(HWND hdlg, uint32_t mode)
{
    if (!curvedit_current())
        return;
    shown().ulMode = mode;
    ed.mode = uint16_t(mode);
    CheckRadioButton(hdlg, IDC_CE_FREEHAND, kGamma, IDC_CE_FREEHAND + ed.mode);
    set_gammaval(hdlg, shown().Gamma);
    upd_gammafunc(hdlg);
    SendDlgItemMessageA(hdlg, IDC_CE_CURVE, CEM_MODE, mode, 0);
}
