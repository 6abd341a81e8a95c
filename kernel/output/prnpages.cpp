// The tab pages of the "Printer Settings" dialog: Document (copies, scale, page range,
// orientation), Options (page order, tiling), Advanced (output options, imposition, layout) and
// Color (single plane or separation, and which planes). A page is made when its tab is chosen and
// keeps its values in the statics below when it goes.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "../interact/formint.h"
#include "prnint.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxk/tedfloat.h"
#include "vxk/types.h"
#include "vxwin.h"

using namespace vxk_prn;

// The Document page's values, kept until the program ends.
struct DOCPARAM {
    int32_t ncpy;
    // Page numbers count from 1. Both ends are used only while flags is 2; otherwise end_doc sends
    // nminpg to nmaxpg.
    int32_t frompg;
    int32_t topg;
    int32_t nminpg;
    int32_t nmaxpg;
    uint32_t flags;  // 1 all pages, 2 the selected ones
    // While this is set, the scale in the print data is calculated by doc_setfit and the scale
    // field is locked.
    int16_t fit;
};

struct ADVPARAM {
    uint32_t mnt_id;  // the imposition module, 0 none
    // Tells whether imposition is wanted. init_advanced can only clear it; a click on the page is
    // what sets it.
    int32_t use_mnt;
    int16_t cidx;
    int32_t caldrv;   // the selected printer's module, 0 a system printer
};

// One plane as the Color page shows it.
struct SEPINFO {
    uint8_t visible;
    // Holds the opposite of the kNotPrinted bit, as knockout does for kNoKnockout.
    uint8_t select;
    uint8_t separate;
    uint8_t protect;
    uint8_t knockout;
};

// The planes as edited, apart from the document until end_color writes them back. info points into
// the block hsep and has nplanes entries, so free_color clears the three together.
struct SEPPARAM {
    uint32_t flags;  // the document's xflags
    SEPINFO* info;
    int32_t hplnlst;
    uint32_t nplanes;
    int32_t hsep;
};

namespace {

constexpr uint32_t kXPRL = vx_fourcc("xPRL");
constexpr uint32_t kXPGE = vx_fourcc("xPGE");
// Lies in the document's xflags; the other bits there are carried along unchanged.
constexpr uint32_t kSeparation = 0x10000;
constexpr uint32_t kGenericDriver = 0x1, kPostScript = 0x2;
// Plane header bits.
constexpr uint8_t kProtected = 0x10;
// kNotPrinted and kNoKnockout are negative: a clear bit means that the plane prints or knocks out.
constexpr uint8_t kNotPrinted = 0x80, kSeparated = 0x40, kNoKnockout = 0x20;

// Document page
constexpr int ID_COPIES = 20, ID_SCALE = 21, ID_ALL = 22, ID_SELECTED = 23, ID_FROM = 24, ID_TO = 25;
// The numbers must stay consecutive within a group: rotate is the distance from ID_AUTO, and
// fini_doc enables the run from ID_ALL to ID_MAX in one loop.
constexpr int ID_MIN = 26, ID_MAX = 27, ID_AUTO = 28, ID_PORTRAIT = 29, ID_LANDSCAPE = 30, ID_FIT = 31;
// Options page
constexpr int ID_DOWN = 40, ID_UP = 41, ID_LEFT = 42, ID_RIGHT = 43, ID_WHOLE = 44, ID_SELTILES = 46;
// Advanced page
constexpr int ID_INVERT = 60, ID_MIRROR = 61, ID_LAYOUT = 62, ID_GENERIC = 64, ID_MOUNT = 65;
constexpr int ID_PAT1 = 66, ID_PATR = 68, ID_PAGELAYOUT = 69, ID_POSTSCRIPT = 71;
// Color page
constexpr int ID_SINGLE = 80, ID_SEPARATE = 81, ID_PLANES = 82, ID_SELALL = 83, ID_SEPALL = 84;
constexpr int ID_SELNONE = 86, ID_SEPNONE = 88, ID_NOBOP = 90;

// Starts with one copy, the range 1 to 1, all pages chosen and no fitting. forget_pages repeats
// these values, so change both together.
DOCPARAM dpar{1, 1, 1, 1, 1, 1, 0};
// The scale to return to when fitting is switched off. 100000 is 1:1, the result of calc_scaling
// for equal lengths.
uint32_t scale = 100000;
ADVPARAM apar{};
SEPPARAM cpar{};
// Set while the Document page writes its own fields, whose change notices are then no typing.
bool filling = false;

// Needs dlg().pp to be set; refit tests that before it gets here.
PDP& pdp() { return *dlg().pp; }

// Whether the field holds an unsigned whole number.
bool valid_number(HWND hDlg, int id)
{
    char s[40] = "";
    GetDlgItemTextA(hDlg, id, s, sizeof s);
    size_t n = 0;
    for (const char* p = s; *p; ++p) {
        // Blanks are skipped wherever they stand, so "1 200" passes as four digits.
        if (*p == ' ')
            continue;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        ++n;
    }
    // An empty field fails, and nine digits at most (999999999) keep the number within an int32_t.
    return n > 0 && n < 10;
}

void enable(HWND hDlg, int id, bool on) { EnableWindow(GetDlgItem(hDlg, id), on); }

// ---- Document ----

void show_range(HWND hDlg)
{
    // Writing an edit field sends EN_CHANGE at once. Without the flag fcom_doc would take these
    // writes for typing and read them back into dpar.
    filling = true;
    if (dpar.flags == 2) {
        set_float(hDlg, ID_FROM, 0, 0, dpar.frompg);
        set_float(hDlg, ID_TO, 0, 0, dpar.topg);
    } else {
        SetDlgItemTextA(hDlg, ID_FROM, "");
        SetDlgItemTextA(hDlg, ID_TO, "");
    }
    filling = false;
}

// Leaves the two page fields as they are, so that it can run in the middle of typing; a caller
// that changed the range itself calls show_range afterwards.
void to_selected(HWND hDlg)
{
    dpar.flags = 2;
    CheckRadioButton(hDlg, ID_ALL, ID_SELECTED, ID_SELECTED);
}

void show_scale(HWND hDlg)
{
    filling = true;
    // The field is one digit coarser than the stored scale: 66666 is passed on as 6666, and
    // fend_doc turns that into 66660.
    set_float(hDlg, ID_SCALE, 0, 2, pdp().scale / 10);
    filling = false;
    enable(hDlg, ID_SCALE, !dpar.fit);
}

// Runs when the page is made and again at each PRD_SHOW, so it must fill every control from the
// stored values and not rely on what the fields held.
void fini_doc(HWND hDlg)
{
    const int32_t hdoc = dlg().hcdoc;
    filling = true;
    set_float(hDlg, ID_COPIES, 0, 0, pdp().ncopy);
    filling = false;
    CheckRadioButton(hDlg, ID_ALL, ID_SELECTED, dpar.flags == 2 ? ID_SELECTED : ID_ALL);
    // The clamp keeps a rotate outside 0 to 2 from checking a button of another group.
    CheckRadioButton(hDlg, ID_AUTO, ID_LANDSCAPE, ID_AUTO + std::clamp<int>(pdp().rotate, 0, 2));
    CheckDlgButton(hDlg, ID_FIT, dpar.fit ? BST_CHECKED : BST_UNCHECKED);
    // While fitting, the scale to come back to is the one from before.
    if (!dpar.fit)
        scale = uint32_t(pdp().scale);
    show_scale(hDlg);
    for (int id = ID_ALL; id <= ID_MAX; ++id)
        enable(hDlg, id, hdoc != 0);
    show_range(hDlg);
}

// A zero divisor counts as 1, as in calc_scaling, so an empty page size cannot divide by zero.
double ratio(int32_t a, int32_t b) { return double(a) / double(b ? b : 1); }

// Calculates the scale at which the page, margins included, fits the printable size of the form.
// Without a document, or when the form or the page layout can't be read, the scale stays as it
// was.
void doc_setfit()
{
    if (!dlg().hcdoc)
        return;
    MXFP_FORM f{};
    if (get_form(-1, &f) != 0)
        return;
    const int32_t w = prn_mconv(2, int32_t(f.prnwidth * 10000));
    const int32_t h = prn_mconv(2, int32_t(f.prnheight * 10000));
    int32_t hfplo = 0;
    PLO plo{};
    if (pgm_hplo(0, &hfplo, nullptr) < 0 || !hfplo || emm_get(hfplo, 0, sizeof plo, &plo) < 0)
        return;
    // The margins are added on both sides because the fit is for the whole page and not just its
    // inner area.
    const int32_t pw = int32_t(plo.uwidth) + plo.lmarg + plo.rmarg;
    const int32_t ph = int32_t(plo.uheight) + plo.tmarg + plo.bmarg;
    pdp().scale = doc_scaling(w, h, pw, ph, pdp().rotate);
}

void fcom_doc(HWND hDlg, int id, int code)
{
    switch (id) {
    case ID_ALL:
    case ID_SELECTED:
        if (code != BN_CLICKED)
            return;
        dpar.flags = id == ID_ALL ? 1 : 2;
        // Choosing the selected pages starts with a single one. idx counts from 0, so 4 gives the
        // range 5 to 5; preset to 0, it gives page 1 if the call doesn't fill it.
        if (id == ID_SELECTED) {
            uint32_t idx = 0;
            pgm_gipgh(PGM_OWNMODE, dlg().hcdoc, 0, &idx);
            dpar.frompg = dpar.topg = int32_t(idx + 1);
        }
        show_range(hDlg);
        return;
    case ID_FROM:
    case ID_TO:
        // Text that is no number, such as a field just emptied for retyping, leaves the last good
        // value in dpar.
        if (code != EN_CHANGE || filling || !valid_number(hDlg, id))
            return;
        (id == ID_FROM ? dpar.frompg : dpar.topg) = get_float(hDlg, id, 0, 0);
        // Typing a page number implies a selection. show_range is not called here, as it would
        // rewrite the field under the user's hands.
        if (dpar.flags == 1)
            to_selected(hDlg);
        return;
    case ID_MIN:
    case ID_MAX:
        if (id == ID_MIN)
            dpar.frompg = dpar.nminpg;
        else
            dpar.topg = dpar.nmaxpg;
        // Only one end has moved; the other keeps its value, and show_range then writes both.
        to_selected(hDlg);
        show_range(hDlg);
        return;
    case ID_AUTO:
    case ID_PORTRAIT:
    case ID_LANDSCAPE:
        pdp().rotate = int16_t(id - ID_AUTO);
        // The fitted scale depends on the orientation.
        if (dpar.fit) {
            doc_setfit();
            show_scale(hDlg);
        }
        return;
    case ID_FIT:
        if (code != BN_CLICKED)
            return;
        // Must change before show_scale runs, which reads it to lock or free the scale field.
        dpar.fit = !dpar.fit;
        if (dpar.fit) {
            // Saved before doc_setfit overwrites it. With a scale of 100000 and a fit of 66666,
            // switching the box on and off again ends at 100000.
            scale = uint32_t(pdp().scale);
            doc_setfit();
        } else {
            pdp().scale = int32_t(scale);
        }
        show_scale(hDlg);
        return;
    default:
        return;
    }
}

// Copies and scale are not followed while they are typed, so this is where they leave the fields;
// it has to run while the controls still exist.
void fend_doc(HWND hDlg)
{
    // An unusable entry keeps the number of copies already stored.
    if (valid_number(hDlg, ID_COPIES))
        pdp().ncopy = get_float(hDlg, ID_COPIES, 0, 0);
    // Undoes the division by 10 in show_scale.
    pdp().scale = get_float(hDlg, ID_SCALE, 0, 2) * 10;
    pdp().rotate = IsDlgButtonChecked(hDlg, ID_PORTRAIT) ? 1 : IsDlgButtonChecked(hDlg, ID_LANDSCAPE) ? 2 : 0;
    set_pmpb()->ncopies = int16_t(pdp().ncopy);
}

// ---- Options ----

void fini_options(HWND hDlg)
{
    CheckDlgButton(hDlg, ID_LEFT, (pdp().flags & PDP_LEFT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, ID_RIGHT, (pdp().flags & PDP_RIGHT) ? BST_CHECKED : BST_UNCHECKED);
    // Any sort but 0 shows as ID_UP, which agrees with init_advanced turning -1 into 1.
    CheckRadioButton(hDlg, ID_DOWN, ID_UP, ID_DOWN + (pdp().sort ? 1 : 0));
    CheckRadioButton(hDlg, ID_WHOLE, ID_SELTILES, ID_WHOLE + std::clamp<int>(pdp().parts, 0, 2));
}

void fcom_options(HWND hDlg, int id)
{
    uint16_t& f = pdp().flags;
    switch (id) {
    case ID_DOWN:
    case ID_UP: pdp().sort = int16_t(id - ID_DOWN); break;
    case ID_LEFT:
    case ID_RIGHT: {
        const uint16_t mine = id == ID_LEFT ? PDP_LEFT : PDP_RIGHT;
        const uint16_t other = id == ID_LEFT ? PDP_RIGHT : PDP_LEFT;
        // With only PDP_LEFT set, a click on ID_LEFT clears it and the test below sets PDP_RIGHT,
        // so the click swaps the two.
        f ^= mine;
        // At least one kind of page is printed.
        if (!(f & (PDP_LEFT | PDP_RIGHT)))
            f |= other;
        // Both boxes are set again, since the click may have changed the one that wasn't clicked.
        CheckDlgButton(hDlg, ID_LEFT, (f & PDP_LEFT) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, ID_RIGHT, (f & PDP_RIGHT) ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    default:
        // Covers the middle button of the group too, which has no name of its own: 44, 45 and 46
        // give parts 0, 1 and 2.
        if (id >= ID_WHOLE && id <= ID_SELTILES)
            pdp().parts = int16_t(id - ID_WHOLE);
        break;
    }
}

// ---- Advanced ----

void fini_advanced(HWND hDlg)
{
    const uint16_t f = pdp().flags;
    CheckDlgButton(hDlg, ID_MIRROR, (f & PDP_MIRROR) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, ID_INVERT, (f & PDP_INVERT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, ID_LAYOUT, (f & PDP_LAYOUT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, ID_MOUNT, apar.use_mnt ? BST_CHECKED : BST_UNCHECKED);
    enable(hDlg, ID_MOUNT, apar.mnt_id != 0);
    // With a printer module the two driver boxes are shown empty and disabled, but their bits in
    // xflags are left as they are and show again for a system printer.
    const bool module = apar.caldrv != 0;
    enable(hDlg, ID_GENERIC, !module);
    enable(hDlg, ID_POSTSCRIPT, !module);
    const uint32_t x = set_pmpb()->xflags;
    CheckDlgButton(hDlg, ID_GENERIC, !module && (x & kGenericDriver) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, ID_POSTSCRIPT, !module && (x & kPostScript) ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(hDlg, ID_PAT1, ID_PATR, ID_PAT1 + std::clamp<int>(pdp().pscale, 0, 2));
}

void fcom_advanced(HWND hDlg, int id)
{
    uint16_t& f = pdp().flags;
    uint32_t& x = set_pmpb()->xflags;
    // Copies the state of the box into the flag instead of toggling it, so the two can't drift
    // apart.
    auto follow = [&](uint16_t bit) {
        if (IsDlgButtonChecked(hDlg, id))
            f |= bit;
        else
            f &= uint16_t(~bit);
    };
    switch (id) {
    case ID_INVERT: follow(PDP_INVERT); break;
    case ID_MIRROR: follow(PDP_MIRROR); break;
    case ID_LAYOUT: follow(PDP_LAYOUT); break;
    case ID_MOUNT: apar.use_mnt = IsDlgButtonChecked(hDlg, ID_MOUNT) ? 1 : 0; break;
    case ID_PAGELAYOUT:
        // Only a negative result is reported; whatever else the module returns is ignored.
        if (const int32_t r = xmd_xfunc(evn_mfind(kXPGE, nullptr), 1, nullptr); r < 0)
            fom_stat(r);
        break;
    case ID_GENERIC:
    case ID_POSTSCRIPT: {
        const uint32_t mine = id == ID_GENERIC ? kGenericDriver : kPostScript;
        const uint32_t other = id == ID_GENERIC ? kPostScript : kGenericDriver;
        // The two bits exclude each other, but both may be off. From 0x2 a click on ID_GENERIC
        // gives 0x3 and, with the other bit removed, 0x1; a second click gives 0.
        x ^= mine;
        if ((x & mine) && (x & other))
            x &= ~other;
        CheckDlgButton(hDlg, ID_GENERIC, (x & kGenericDriver) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, ID_POSTSCRIPT, (x & kPostScript) ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    default:
        if (id >= ID_PAT1 && id <= ID_PATR)
            pdp().pscale = int16_t(id - ID_PAT1);
        break;
    }
}

// ---- Color ----

bool plane_header(uint32_t i, int32_t* ph, GSH* g)
{
    // Fetches the handle of plane i and a copy of its header. The copy has to be written back with
    // emm_put for a change to last, as end_color does.
    return dsm_lstsub(cpar.hplnlst, i, ph) >= 0 && *ph && emm_get(*ph, 0, sizeof *g, g) >= 0;
}

// Can be called at any time and repeatedly, as hsep is 0 after the first call. It leaves
// cpar.flags alone, so separating still answers once the planes are gone.
void free_color()
{
    if (cpar.hsep) {
        emm_ewrite(cpar.hsep);
        emm_rel(cpar.hsep);
    }
    cpar.hsep = 0;
    cpar.info = nullptr;
    cpar.nplanes = 0;
}

void enable_color(HWND hDlg)
{
    const bool sep = (cpar.flags & kSeparation) != 0;
    for (int id : {ID_PLANES, ID_SELALL, ID_SELNONE, ID_SEPALL, ID_SEPNONE, ID_NOBOP})
        enable(hDlg, id, sep);
    const bool doc = dlg().hcdoc != 0;
    enable(hDlg, ID_SINGLE, doc);
    enable(hDlg, ID_SEPARATE, doc);
    // draw_seplist leaves the rows blank without separation, so the list must be repainted
    // whenever the mode may have changed.
    InvalidateRect(GetDlgItem(hDlg, ID_PLANES), nullptr, TRUE);
}

void fini_color(HWND hDlg)
{
    const bool sep = (cpar.flags & kSeparation) != 0;
    CheckRadioButton(hDlg, ID_SINGLE, ID_SEPARATE, sep ? ID_SEPARATE : ID_SINGLE);
    const HWND list = GetDlgItem(hDlg, ID_PLANES);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The index is passed where a string pointer would go, which needs an owner-drawn list without
    // LBS_HASSTRINGS. The rows are painted by position, so list order and plane order must be the
    // same.
    for (uint32_t i = 0; i < cpar.nplanes; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(i));
    CheckDlgButton(hDlg, ID_NOBOP, set_mmpb()->nobop ? BST_CHECKED : BST_UNCHECKED);
    // Follows the mode just shown: 1 for separation, -1 for a single plane.
    pdp().plane = sep ? 1 : -1;
    enable_color(hDlg);
}

// The first four names come from the program's own strings, the later ones from the document's
// plane list.
std::string plane_name(uint32_t i)
{
    static const UINT process[4] = {154, 155, 158, 160};
    if (i < 4)
        return kstring(process[i]);
    char name[256] = "";
    dom_plnname(cpar.hplnlst, i, name);
    return name;
}

// The columns of a row: the separation mark, the name and the knockout box.
struct Row {
    RECT left, name, right;
};
// Measured from the right edge: a row from 0 to 300 gives 0 to 110, 112 to 282 and 283 to 300. In
// a narrow list no edge goes left of the row. Painting and clicking both use it, so the zones
// match what is seen.
Row columns(const RECT& rc)
{
    return {RECT{rc.left, rc.top, std::max(rc.left, rc.right - 190), rc.bottom},
            RECT{std::max(rc.left, rc.right - 188), rc.top, std::max(rc.left, rc.right - 18), rc.bottom},
            RECT{std::max(rc.left, rc.right - 17), rc.top, rc.right, rc.bottom}};
}

void draw_bmp(HDC dc, int id, const RECT& r)
{
    HBITMAP bm = LoadBitmapA(instance(), MAKEINTRESOURCEA(id));
    if (!bm)
        return;
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    const int x = r.left + (r.right - r.left - info.bmWidth) / 2;
    const int y = r.top + (r.bottom - r.top - info.bmHeight) / 2;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap has to be out of the memory context before either of them is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

// A box of the size of the bitmaps, centred in r.
RECT box_in(const RECT& r)
{
    const int s = 11;
    const int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
    return RECT{x, y, x + s, y + s};
}

void draw_seplist(const DRAWITEMSTRUCT* di)
{
    HDC dc = di->hDC;
    FillRect(dc, &di->rcItem, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // Also catches the item number -1 that Windows sends for an empty list, which is above any
    // nplanes as an unsigned value.
    if (!(cpar.flags & kSeparation) || di->itemID >= cpar.nplanes || !cpar.info)
        return;
    const SEPINFO& s = cpar.info[di->itemID];
    const Row row = columns(di->rcItem);
    // Protection is shown in preference to separation when both are set.
    if (s.protect)
        draw_bmp(dc, 1143, row.left);
    else if (s.separate)
        draw_bmp(dc, 1142, row.left);
    else {
        RECT b = box_in(row.left);
        FrameRect(dc, &b, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
    COLORREF fg = RGB(0, 0, 0), bg = RGB(255, 255, 255);
    // A separated plane is grey whether or not it is selected, since click_row doesn't let its
    // selection change.
    if (s.separate)
        fg = RGB(128, 128, 128);
    else if (s.select)
        fg = RGB(255, 255, 255), bg = RGB(0, 0, 0);
    HBRUSH back = CreateSolidBrush(bg);
    FillRect(dc, &row.name, back);
    DeleteObject(back);
    SetTextColor(dc, fg);
    SetBkMode(dc, TRANSPARENT);
    RECT t = row.name;
    t.left += 2;
    const std::string name = plane_name(di->itemID);
    DrawTextA(dc, name.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Not plain means that click_row ignores the knockout box; the other bitmap or the grey
    // filling shows it.
    const bool plain = !s.separate && !s.protect;
    if (s.knockout) {
        draw_bmp(dc, plain ? 436 : 437, row.right);
    } else {
        RECT b = box_in(row.right);
        HBRUSH fill = HBRUSH(GetStockObject(plain ? WHITE_BRUSH : LTGRAY_BRUSH));
        FillRect(dc, &b, fill);
        FrameRect(dc, &b, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
    if (di->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &row.name);
}

void measure_seplist(HWND hDlg, MEASUREITEMSTRUCT* mi)
{
    HDC dc = GetDC(hDlg);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(hDlg, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hDlg, dc);
    // The minimum of 13 leaves one pixel above and below the 11 pixel box.
    mi->itemHeight = UINT(std::max<LONG>(tm.tmHeight, 13));
}

// A click on a row: the zone under it decides what changes.
void click_row(HWND list, int x, int y)
{
    const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
    const uint32_t i = LOWORD(hit);
    // The high word is set when the point lies outside the list; the low word then still names the
    // nearest row, which must not be changed.
    if (HIWORD(hit) || i >= cpar.nplanes || !cpar.info || !(cpar.flags & kSeparation))
        return;
    RECT rc{};
    SendMessageA(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc));
    const Row row = columns(rc);
    SEPINFO& s = cpar.info[i];
    // Only the right edges are compared, so the narrow gaps between columns belong to the zone
    // that follows.
    if (x < row.left.right) {
        if (!s.protect)
            s.separate = !s.separate;
    } else if (x < row.name.right) {
        // A protected plane can still be selected; only its separation and knockout are locked.
        if (!s.separate)
            s.select = !s.select;
    } else if (!s.separate && !s.protect) {
        s.knockout = !s.knockout;
    }
    InvalidateRect(list, nullptr, TRUE);
}

WNDPROC g_listproc = nullptr;

LRESULT CALLBACK seplist_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The click is handled first and then passed on, so the list still does its own focus and
    // selection work. The casts keep the sign of the coordinates.
    if (msg == WM_LBUTTONDOWN)
        click_row(h, int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp))));
    return CallWindowProcA(g_listproc, h, msg, wp, lp);
}

void fcom_color(HWND hDlg, int id)
{
    switch (id) {
    case ID_SINGLE:
    case ID_SEPARATE:
        // Changes only the copy in cpar; the document gets the flag in end_color.
        if (id == ID_SEPARATE)
            cpar.flags |= kSeparation;
        else
            cpar.flags &= ~kSeparation;
        pdp().plane = id == ID_SEPARATE ? 1 : -1;
        break;
    case ID_SELALL:
    case ID_SELNONE:
        for (uint32_t i = 0; i < cpar.nplanes && cpar.info; ++i)
            cpar.info[i].select = id == ID_SELALL;
        break;
    case ID_SEPALL:
    case ID_SEPNONE:
        for (uint32_t i = 0; i < cpar.nplanes && cpar.info; ++i)
            cpar.info[i].separate = id == ID_SEPALL;
        break;
    case ID_NOBOP:
        // Takes effect at once and doesn't wait for end_color, unlike the planes and the mode.
        set_mmpb()->nobop = !set_mmpb()->nobop;
        break;
    default:
        // The list's own notices arrive here as well, and returning spares a repaint for each of
        // them.
        return;
    }
    enable_color(hDlg);
}

// The common part of every page: placed on opening, values kept before it goes.
template <typename Init, typename Command, typename Store>
INT_PTR page(HWND hDlg, UINT msg, WPARAM wp, Init init, Command command, Store store)
{
    switch (msg) {
    case WM_INITDIALOG:
        SendMessageA(GetParent(hDlg), PRD_PLACE, reinterpret_cast<WPARAM>(hDlg), 0);
        init(hDlg);
        // FALSE tells Windows not to set the focus itself.
        return FALSE;
    case PRD_SHOW:
        init(hDlg);
        return TRUE;
    case PRD_STORE:
        store(hDlg);
        return TRUE;
    case WM_COMMAND:
        command(hDlg, int(LOWORD(wp)), int(HIWORD(wp)));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// Returns the ratio times 100000, cut off and not rounded: 2000 to 3000 gives 66666. The limits
// are applied before the cast because converting a double beyond the int32_t range is undefined.
int32_t calc_scaling(int32_t drvarea, int32_t parea)
{
    const double v = std::trunc(double(drvarea) / double(parea ? parea : 1) * 100000.0);
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Takes the smaller ratio, so that neither side of the page exceeds the area. With rotate 0 both
// positions are tried and the larger scale wins: for an area of 2000 by 3000 and a page of 3000 by
// 2000, upright gives 66666 and turned 100000, so 100000 is returned. The orientation chosen is
// not reported.
int32_t doc_scaling(int32_t w, int32_t h, int32_t pw, int32_t ph, int16_t rotate)
{
    auto fit = [&](int32_t across, int32_t down) {
        const double a = ratio(w, across), b = ratio(h, down);
        if (a == b)
            return calc_scaling(h, down);
        return a < b ? calc_scaling(w, across) : calc_scaling(h, down);
    };
    if (rotate == 1)
        return fit(pw, ph);
    if (rotate == 2)
        return fit(ph, pw);
    const int32_t up = fit(pw, ph), turned = fit(ph, pw);
    return uint32_t(up) >= uint32_t(turned) ? up : turned;
}

namespace vxk_prn {

// The one page with work to do on PRD_STORE, because its copies and scale are read from the fields
// only then.
INT_PTR CALLBACK dlg_document(HWND hDlg, UINT msg, WPARAM wp, LPARAM)
{
    return page(hDlg, msg, wp, fini_doc, fcom_doc, fend_doc);
}

// Nothing to store: fcom_options has already written each change to the print data.
INT_PTR CALLBACK dlg_options(HWND hDlg, UINT msg, WPARAM wp, LPARAM)
{
    return page(hDlg, msg, wp, fini_options, [](HWND h, int id, int) { fcom_options(h, id); }, [](HWND) {});
}

INT_PTR CALLBACK dlg_advanced(HWND hDlg, UINT msg, WPARAM wp, LPARAM)
{
    return page(hDlg, msg, wp, fini_advanced, [](HWND h, int id, int) { fcom_advanced(h, id); }, [](HWND) {});
}

INT_PTR CALLBACK dlg_color(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const HWND list = GetDlgItem(hDlg, ID_PLANES);
        // Keeps the list's former procedure, to which seplist_proc passes every message. The break
        // then lets page place and fill the dialog as usual.
        g_listproc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(seplist_proc)));
        break;
    }
    case WM_MEASUREITEM:
        measure_seplist(hDlg, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
        return TRUE;
    case WM_DRAWITEM:
        draw_seplist(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    default:
        break;
    }
    return page(hDlg, msg, wp, fini_color, [](HWND h, int id, int) { fcom_color(h, id); }, [](HWND) {});
}

// The range of the Document page holds whether or not that page is shown in this run (the dialog
// opens on the page last shown): the document's pages are counted at every opening and the range
// kept from the last run brought inside them.
void init_doc()
{
    const int32_t hdoc = dlg().hcdoc;
    if (hdoc) {
        uint32_t n = 0;
        // A failed or empty count is treated as one page, so the range never has an upper limit of
        // 0.
        if (pgm_npgh(PGM_OWNMODE, hdoc, &n) < 0 || n == 0)
            n = 1;
        dpar.nmaxpg = int32_t(n);
    }
    dpar.nminpg = 1;
    if (dpar.frompg < 1 || dpar.frompg > dpar.nmaxpg)
        dpar.frompg = 1;
    // Depends on frompg being corrected first. A kept range of 8 to 12 in a document of 5 pages
    // becomes 1 to 5.
    dpar.topg = std::min(std::max(dpar.topg, dpar.frompg), dpar.nmaxpg);
}

// Hands the range to the print data; with all pages chosen, the numbers kept in frompg and topg
// are passed over but not lost.
void end_doc()
{
    if (dpar.flags == 2) {
        pdp().frompg = uint32_t(dpar.frompg);
        pdp().topg = uint32_t(dpar.topg);
    } else {
        pdp().frompg = uint32_t(dpar.nminpg);
        pdp().topg = uint32_t(dpar.nmaxpg);
    }
}

void init_advanced()
{
    PDP& p = pdp();
    if (p.sort == -1)
        p.sort = 1;
    apar.mnt_id = uint32_t(evn_mfind(kXPRL, nullptr));
    // The choice is kept only if the module is there and the one recorded in idlst, which
    // end_advanced wrote.
    if (!apar.mnt_id || dlg().par->idlst != int32_t(apar.mnt_id))
        apar.use_mnt = 0;
    PRN prn{};
    apar.caldrv = selected(&prn) ? prn.cid : 0;
}

void end_advanced() { dlg().par->idlst = apar.use_mnt ? int32_t(apar.mnt_id) : 0; }

int32_t init_color()
{
    // Gives back the block of an earlier opening before its handle is overwritten.
    free_color();
    cpar.flags = 0;
    cpar.hplnlst = 0;
    const int32_t hdoc = dlg().hcdoc;
    if (!hdoc)
        return 0;
    DOC d{};
    int32_t r = emm_get(hdoc, 0, sizeof d, &d);
    if (r < 0)
        return fom_stat(r);
    cpar.flags = d.xflags;
    cpar.hplnlst = d.plnlst;
    uint32_t n = 0;
    if (cpar.hplnlst && (r = dsm_lstnum(cpar.hplnlst, &n)) < 0)
        return fom_stat(r);
    // No planes is no error: info stays null, and the loops and the drawing test for that.
    if (n == 0)
        return 0;
    void* a = nullptr;
    if ((r = emm_alloc(n * uint32_t(sizeof(SEPINFO)), 0, &cpar.hsep, &a)) < 0) {
        cpar.hsep = 0;
        return fom_stat(r);
    }
    cpar.info = static_cast<SEPINFO*>(a);
    cpar.nplanes = n;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        GSH g{};
        if (!plane_header(i, &h, &g)) {
            // One unreadable plane drops the whole list, so the page never shows a part of it.
            free_color();
            return fom_stat(-6);
        }
        // An sstat of 0xC0 gives select 0, separate 1 and knockout 1.
        cpar.info[i] = SEPINFO{1, uint8_t(!(g.sstat & kNotPrinted)), uint8_t((g.sstat & kSeparated) != 0),
                               uint8_t((g.gstat & kProtected) != 0), uint8_t(!(g.sstat & kNoKnockout))};
    }
    return 0;
}

// Writes the edited planes and the mode to the document and frees the list. A failure doesn't stop
// it: the remaining planes are still stored, and the last error is the one reported.
int32_t end_color()
{
    const int32_t hdoc = dlg().hcdoc;
    int32_t r = 0;
    if (hdoc) {
        for (uint32_t i = 0; i < cpar.nplanes && cpar.info; ++i) {
            const SEPINFO& s = cpar.info[i];
            int32_t h = 0;
            // The header is read afresh, so only the three bits edited here change. With 0xC0
            // stored and the plane now selected, 0x40 is written.
            GSH g{};
            if (!plane_header(i, &h, &g)) {
                r = -6;
                continue;
            }
            g.sstat = uint8_t((g.sstat & ~kNotPrinted) | (s.select ? 0 : kNotPrinted));
            // A protected plane keeps its stored separation bit, even if ID_SEPALL or ID_SEPNONE
            // changed its entry.
            if (!s.protect)
                g.sstat = uint8_t((g.sstat & ~kSeparated) | (s.separate ? kSeparated : 0));
            g.sstat = uint8_t((g.sstat & ~kNoKnockout) | (s.knockout ? 0 : kNoKnockout));
            if (const int32_t e = emm_put(h, 0, sizeof g, &g); e < 0)
                r = e;
        }
        // Only the xflags field is written, not the whole DOC, so the rest of the document's
        // record is untouched.
        if (const int32_t e = emm_put(hdoc, offsetof(DOC, xflags), sizeof cpar.flags, &cpar.flags); e < 0)
            r = e;
    }
    free_color();
    return r < 0 ? fom_stat(r) : 0;
}

// Ends the page without storing: the edited planes are lost and the document keeps its own.
void drop_color() { free_color(); }

void forget_pages()
{
    dpar = DOCPARAM{1, 1, 1, 1, 1, 1, 0};
    scale = 100000;
    apar = ADVPARAM{};
    // Must come before cpar is cleared, or the handle of the block would be lost.
    free_color();
    cpar = SEPPARAM{};
}

// Answers from the copy in cpar, so it follows a click on the Color page before the document does.
bool separating() { return (cpar.flags & kSeparation) != 0; }

// Recalculates the fitted scale in the print data only; the field shows it at the next show_scale.
void refit()
{
    if (dpar.fit && dlg().pp)
        doc_setfit();
}

// Unlike unchecking the box, this leaves the present scale in force and doesn't bring back the
// saved one.
void fit_off() { dpar.fit = 0; }

}  // namespace vxk_prn
