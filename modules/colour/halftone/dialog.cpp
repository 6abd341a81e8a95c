// The halftone module's dialogs: where screen settings go (frames, page, document), and the
// editor of a configuration's five screens with the tile each will give.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../common/colourlib.h"
#include "halftone.h"
#include "htres.h"
#include "mstart.h"
#include "vxk/docman.h"
#include "vxk/alert.h"
#include "vxk/debug.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/kcontrols.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/window.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr int16_t kCopyAll = 4;
constexpr int16_t kYes = 1;
constexpr int16_t kAlertNoDocument = 43;
constexpr int kAskDocument = 0, kAskPage = 1, kAskDeleteFrames = 2, kAskDeletePage = 3;
constexpr uint16_t kFrameMask = 0x7F7F;
constexpr int16_t kRasterPath = 18;
constexpr uint32_t kLpiBit = 0x2;
constexpr int kMaxEffort = 98;
constexpr int kFieldLen = 15;

// ---- numbers as the fields show them ----

// Decimal text of a fixed-point value with ndec decimals; 0 is "0".
void toasc(int32_t val, char* str, int ndec)
{
    if (val == 0)
        std::strcpy(str, "0");
    else
        conv_itoa(val, ndec, str);
}

// A typed number times nmul, truncated toward zero; a comma is taken as the decimal point. Read
// in whole digits so that 71.12 x 100 is 7112, never 7111.
int32_t tonum(const char* str, int32_t nmul)
{
    while (*str == ' ' || *str == '\t')
        ++str;
    bool neg = false;
    if (*str == '-' || *str == '+')
        neg = *str++ == '-';
    long long mant = 0, scale = 1;
    bool point = false;
    for (; *str; ++str) {
        if ((*str == '.' || *str == ',') && !point) {
            point = true;
            continue;
        }
        if (*str < '0' || *str > '9')
            break;
        if (mant > 100000000000LL)
            continue;  // further digits cannot change a 32-bit result
        mant = mant * 10 + (*str - '0');
        if (point)
            scale *= 10;
    }
    const long long v = mant * nmul / scale;
    const long long clamped = v > INT32_MAX ? INT32_MAX : v;
    return int32_t(neg ? -clamped : clamped);
}

// ---- the screen editor ----

struct Values {
    int32_t angle = 0;       // degrees x 100
    int32_t ruling = 0;      // lines per cm x 100
    int32_t resolution = 0;  // dpi x 1000
    int32_t bias = 0;        // x 1000
    int32_t wx = 0, wy = 0;
    int32_t rangle = 0, rruling = 0;
    int aeffort = 0, weffort = 0;
    int form = 0;  // pform - 1
    char name[FGE_NAMELEN + 1] = "";
    char plane[FGE_NAMELEN + 1] = "";
};
Values wv;
int FilterAkt = 0;
int32_t edited = 0;  // the copy the editor works on
HWND prev_owner = nullptr;

constexpr int kForms[3] = {IDC_ROUNDED, IDC_TRIANGLE, IDC_SQUARE};

int32_t screen_at(int32_t config, int index)
{
    int32_t h = 0;
    return dsm_lstsub(config, uint32_t(index), &h) >= 0 ? h : 0;
}

uint32_t name_offset(int32_t config)
{
    uint32_t n = 0;
    dsm_lstnum(config, &n);
    return sizeof(XMD) + 4 * n;
}

bool read_screen(int32_t config, int index, FilterDescr* fd)
{
    const int32_t s = screen_at(config, index);
    return s && emm_get(s, XL_HEAD, sizeof *fd, fd) >= 0;
}

// A stored value as a field's fixed-point number; values no field can show are held at its ends.
int32_t fixed(double v, double mul)
{
    const double f = v * mul + (v < 0 ? -0.5 : 0.5);
    return std::isnan(f) ? 0 : f >= 2147483647.0 ? INT32_MAX : f <= -2147483648.0 ? INT32_MIN : int32_t(f);
}

int32_t dat_obj(int index, int32_t config)
{
    FilterDescr fd{};
    if (!read_screen(config, index, &fd))
        return -21;
    wv.resolution = fixed(fd.xaufl, 1000);
    wv.ruling = fixed(fd.dichte, 100);
    wv.angle = fixed(fd.winkel, 100);
    wv.bias = fixed(fd.bias, 1000);
    wv.aeffort = fd.arciter >= 1 && fd.arciter <= kMaxEffort + 1 ? int(fd.arciter) - 1 : 0;
    wv.weffort = fd.witer <= kMaxEffort ? int(fd.witer) : kMaxEffort;
    wv.form = fd.pform >= FGE_ROUNDED && fd.pform <= FGE_SQUARE ? int(fd.pform) - 1 : 0;
    std::memset(wv.name, 0, sizeof wv.name);
    emm_get(config, name_offset(config), FGE_NAMELEN, wv.name);
    std::memcpy(wv.plane, fd.ownname, FGE_NAMELEN);
    wv.plane[FGE_NAMELEN] = 0;
    // The preview is the tile output makes: resolutions in dots per cm.
    const int32_t r = make(fd.dichte, fd.xaufl / 2.54, fd.yaufl / 2.54, fd.winkel, fd.arciter, fd.witer, fd.bias,
                           nullptr, 0, fd.xoffs, fd.yoffs, fd.pform, nullptr);
    if (r < 0) {
        db_outstr("RGE: make failed in %ld with status: %s", 814L, db_stsym(r));
        return r;
    }
    wv.rangle = fixed(rasarc, 100);
    wv.rruling = fixed(rasndots, 100);
    wv.wx = wv.wy = int32_t(std::min<uint32_t>(rasside, INT32_MAX));
    return 0;
}

int32_t obj_dat(int index, int32_t config)
{
    char name[FGE_NAMELEN] = {};
    std::memcpy(name, wv.name, std::min(sizeof name, std::strlen(wv.name)));
    int32_t r = emm_put(config, name_offset(config), sizeof name, name);
    FilterDescr fd{};
    const int32_t s = screen_at(config, index);
    if (r < 0 || !s || (r = emm_get(s, XL_HEAD, sizeof fd, &fd)) < 0)
        return r < 0 ? r : -21;
    fd.winkel = wv.angle / 100.0;
    fd.xaufl = fd.yaufl = wv.resolution / 1000.0;
    fd.bias = wv.bias / 1000.0;
    fd.dichte = wv.ruling / 100.0;
    fd.arciter = uint32_t(wv.aeffort + 1);
    fd.witer = uint32_t(wv.weffort);
    fd.pform = uint32_t(wv.form + 1);
    return emm_put(s, XL_HEAD, sizeof fd, &fd);
}

// A ruling in lpcm x 100 as shown: lpi x 100 when lpi is the unit.
int32_t shown_ruling(int32_t lpcm) { return mlpi ? int32_t(lpcm * 2.54 + 0.5) : lpcm; }

void put_number(HWND dlg, int id, int32_t v, int ndec)
{
    char s[32];
    toasc(v, s, ndec);
    SetDlgItemTextA(dlg, id, s);
}

void put_units(HWND dlg)
{
    const char* unit = _frstr(mlpi ? IDS_LPI : IDS_LPCM);
    SetDlgItemTextA(dlg, IDC_UNIT, unit);
    SetDlgItemTextA(dlg, IDC_RUNIT, unit);
}

void put_rulings(HWND dlg)
{
    put_number(dlg, IDC_RULING, shown_ruling(wv.ruling), 2);
    put_number(dlg, IDC_RRULING, shown_ruling(wv.rruling), 2);
}

void set_dlgvalues(HWND dlg)
{
    if (dat_obj(FilterAkt, edited) < 0)
        return;  // the fields keep what they showed
    SetDlgItemTextA(dlg, IDC_CNAME, wv.name);
    put_number(dlg, IDC_ANGLE, wv.angle, 2);
    put_number(dlg, IDC_RANGLE, wv.rangle, 2);
    put_rulings(dlg);
    put_number(dlg, IDC_RESOLUTION, wv.resolution, 3);
    put_number(dlg, IDC_BIAS, wv.bias, 3);
    SetDlgItemInt(dlg, IDC_WIDTH, UINT(wv.wx), FALSE);
    SetDlgItemInt(dlg, IDC_HEIGHT, UINT(wv.wy), FALSE);
    SetScrollPos(GetDlgItem(dlg, IDC_AEFFORT), SB_CTL, wv.aeffort, TRUE);
    SetScrollPos(GetDlgItem(dlg, IDC_WEFFORT), SB_CTL, wv.weffort, TRUE);
    for (int i = 0; i < 3; ++i)
        CheckDlgButton(dlg, kForms[i], i == wv.form ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dlg, IDC_PLANE, CB_SETCURSEL, WPARAM(FilterAkt), 0);
}

int32_t field(HWND dlg, int id, int32_t nmul)
{
    char s[kFieldLen + 1] = "";
    GetDlgItemTextA(dlg, id, s, sizeof s);
    return tonum(s, nmul);
}

// What the number fields take, in their fixed-point units: an angle of up to a turn either way,
// a ruling of 1 to 1000 lpcm, a resolution of 1 to 10000 dpi and a weight of the spot's second
// term of -10 to 10. Coarser screens at finer resolutions make tiles no memory holds.
struct NumberField {
    int16_t id;
    int16_t ndig;
    int32_t lo, hi;
};
constexpr NumberField kNumbers[] = {
    {IDC_ANGLE, 2, -36000, 36000},
    {IDC_RULING, 2, 100, 100000},
    {IDC_RESOLUTION, 3, 1000, 10000000},
    {IDC_BIAS, 3, -10000, 10000},
};

// The number field holds a number inside its range (a ruling in the unit shown); false after
// the alert that refuses it, which keeps the focus with its text selected.
bool number_taken(HWND dlg, const NumberField& f)
{
    const bool ruling = f.id == IDC_RULING;
    const OVR_NUMBER o{OVT_NUMBER, f.id, 0, f.ndig, 0};
    const FHRANGE range{f.id, ruling ? shown_ruling(f.lo) : f.lo, ruling ? shown_ruling(f.hi) : f.hi};
    return fom_chkvalue(dlg, &o, &range);
}

bool fields_taken(HWND dlg)
{
    for (const NumberField& f : kNumbers)
        if (!number_taken(dlg, f))
            return false;
    return true;
}

// The controls into the current screen; nothing is read when a number field is refused.
bool get_dlgvalues(HWND dlg)
{
    if (!fields_taken(dlg))
        return false;
    GetDlgItemTextA(dlg, IDC_CNAME, wv.name, FGE_NAMELEN + 1);
    wv.angle = field(dlg, IDC_ANGLE, 100);
    wv.ruling = field(dlg, IDC_RULING, 100);
    if (mlpi)
        wv.ruling = int32_t(wv.ruling / 2.54 + 0.5);
    wv.resolution = field(dlg, IDC_RESOLUTION, 1000);
    wv.bias = field(dlg, IDC_BIAS, 1000);
    obj_dat(FilterAkt, edited);
    return true;
}

void fill_planes(HWND dlg)
{
    SendDlgItemMessageA(dlg, IDC_PLANE, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 5; ++i) {
        FilterDescr fd{};
        if (!read_screen(edited, i, &fd))
            break;
        char name[FGE_NAMELEN + 1] = {};
        std::memcpy(name, fd.ownname, FGE_NAMELEN);
        SendDlgItemMessageA(dlg, IDC_PLANE, CB_ADDSTRING, 0, LPARAM(name));
    }
}

void effort(HWND dlg, int bar, int code)
{
    int& e = bar == IDC_AEFFORT ? wv.aeffort : wv.weffort;
    const int was = e;
    // The up arrow raises the effort.
    if (code == SB_LINEUP)
        e = e < kMaxEffort ? e + 1 : kMaxEffort;
    else if (code == SB_LINEDOWN)
        e = e > 0 ? e - 1 : 0;
    else
        return;
    if (!get_dlgvalues(dlg)) {
        e = was;
        return;
    }
    set_dlgvalues(dlg);
}

void load_file(HWND dlg)
{
    if (!get_dlgvalues(dlg))
        return;
    FilterAkt = 0;
    char path[260] = "";
    if (xl_select(0, _frstr(IDS_LOADTITLE), "VELMORA.VRI", path, kRasterPath) == 0 && path[0]) {
        int32_t loaded = 0;
        int32_t r = xl_load(&loaded, path, "VELMORA.VRI");
        if (r >= 0 && loaded) {
            XMD x{};
            if (emm_get(loaded, 0, sizeof x, &x) < 0 || x.hd.type != RK_XMD || x.hd.stype != FGE_CONFIG)
                r = -20;
            if (r >= 0)
                r = platform_adjust(loaded);
            if (r >= 0 && (r = dsm_clrswap(edited, loaded, 1)) >= 0)
                loaded = 0;
            if (loaded)
                dsm_odelete(loaded);
        }
        if (r < 0 && r != XL_NOTHING)
            fom_stat(r);
        fill_planes(dlg);
    }
    set_dlgvalues(dlg);
}

void save_file(HWND dlg)
{
    if (!get_dlgvalues(dlg))
        return;
    char path[260] = "";
    if (xl_select(1, _frstr(IDS_SAVETITLE), "VELMORA.VRI", path, kRasterPath) == 0 && path[0])
        xl_save(edited, path);
}

INT_PTR CALLBACK settings_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        prev_owner = usi_sthwnd(dlg);
        put_units(dlg);
        fill_planes(dlg);
        SetScrollRange(GetDlgItem(dlg, IDC_AEFFORT), SB_CTL, 0, kMaxEffort, FALSE);
        SetScrollRange(GetDlgItem(dlg, IDC_WEFFORT), SB_CTL, 0, kMaxEffort, FALSE);
        set_dlgvalues(dlg);
        return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
        if (id == IDC_AEFFORT || id == IDC_WEFFORT)
            effort(dlg, id, LOWORD(wp));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDC_TRIANGLE:
        case IDC_ROUNDED:
        case IDC_SQUARE:
            for (int i = 0; i < 3; ++i) {
                CheckDlgButton(dlg, kForms[i], kForms[i] == id ? BST_CHECKED : BST_UNCHECKED);
                if (kForms[i] == id)
                    wv.form = i;
            }
            break;
        case IDC_PLANE:
            if (code == CBN_SELENDOK) {
                // A refused field keeps the screen it belongs to.
                if (!fields_taken(dlg)) {
                    SendDlgItemMessageA(dlg, IDC_PLANE, CB_SETCURSEL, WPARAM(FilterAkt), 0);
                    break;
                }
                const LRESULT sel = SendDlgItemMessageA(dlg, IDC_PLANE, CB_GETCURSEL, 0, 0);
                for (int f : kForms)
                    CheckDlgButton(dlg, f, BST_UNCHECKED);
                get_dlgvalues(dlg);
                if (sel >= 0 && sel < 5)
                    FilterAkt = int(sel);
                set_dlgvalues(dlg);
            }
            break;
        case IDC_REVERT:
            // Escape and the close box come without a control: they cancel.
            if (lp) {
                set_dlgvalues(dlg);
                break;
            }
            usi_sthwnd(prev_owner);
            EndDialog(dlg, IDC_CANCEL);
            break;
        case IDC_APPLY: get_dlgvalues(dlg); break;
        case IDC_PREVIEW:
            if (get_dlgvalues(dlg))
                set_dlgvalues(dlg);
            break;
        case IDC_UNIT:
        case IDC_RUNIT:
            if (!get_dlgvalues(dlg))
                break;
            mlpi = int16_t(!mlpi);
            put_rulings(dlg);
            put_units(dlg);
            break;
        case IDC_LOAD: load_file(dlg); break;
        case IDC_SAVE: save_file(dlg); break;
        case IDC_OK:
            if (!get_dlgvalues(dlg))
                break;
            if (mlpi)
                set_mmpb()->rge_flg |= kLpiBit;
            else
                set_mmpb()->rge_flg &= ~kLpiBit;
            usi_sthwnd(prev_owner);
            EndDialog(dlg, IDC_APPLY);
            break;
        case IDC_CANCEL:
            usi_sthwnd(prev_owner);
            EndDialog(dlg, IDC_CANCEL);
            break;
        default:
            // A number is refused as its field is left, as well as by the buttons that take it.
            for (const NumberField& f : kNumbers)
                if (f.id == id && code == EN_KILLFOCUS)
                    number_taken(dlg, f);
            break;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

int32_t UserDialog(int32_t config)
{
    int32_t r = platform_adjust(config);
    if (r < 0 || (r = dsm_ocopy(config, &edited, nullptr, kCopyAll)) < 0)
        return r;
    if (FilterAkt < 0 || FilterAkt >= 5)
        FilterAkt = 0;
    const INT_PTR res = DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_SETTINGS), usi_gthwnd(), settings_proc, 0);
    if (res == IDC_APPLY) {
        r = dsm_clrswap(config, edited, 1);
        if (r < 0) {
            dsm_odelete(edited);
            edited = 0;
            return r;
        }
        edited = 0;
        return IDC_APPLY;
    }
    dsm_odelete(edited);
    edited = 0;
    return res < 0 ? -1 : IDC_CANCEL;
}

// ---- where the settings go ----

namespace {

struct Targets {
    int32_t doc = 0;     // the current document
    int32_t page = 0;    // its current page
    int32_t frames = 0;  // list of the selected frames (handles only)
    uint32_t nframes = 0;
    int32_t plist = 0, dlist = 0;  // module-data lists of page and document
};
Targets tg;
bool greyed[9] = {};
FHPB form{};

constexpr int kActions[5] = {IDC_ADDFRAME, IDC_ADDPAGE, IDC_ADDDOC, IDC_DELFRAME, IDC_DELPAGE};
constexpr int kImages[5] = {IDB_ADDFRAME, IDB_ADDPAGE, IDB_ADDDOC, IDB_DELFRAME, IDB_DELPAGE};

int32_t frame_at(uint32_t i)
{
    int32_t h = 0;
    return dsm_lstsub(tg.frames, i, &h) >= 0 ? h : 0;
}

int32_t settings_of(int32_t owner)
{
    int32_t seg = 0;
    return owner && xl_getxmd(owner, &seg, FGE_CONFIG) >= 0 ? seg : 0;
}

void grey(int id, bool on)
{
    greyed[id] = on;
    if (HWND dlg = static_cast<HWND>(form.tree))
        EnableWindow(GetDlgItem(dlg, id), !on);
}

// The current page's module-data list, made when it has none.
int32_t page_list(int32_t page)
{
    int32_t list = 0;
    if (emm_get(page, offsetof(PGH, pxmdlst), 4, &list) < 0)
        return 0;
    if (!list && dsm_ocreate(RK_GSL, RK_XMD, &list) >= 0 && dsm_link(list, page) < 0) {
        dsm_odelete(list);
        list = 0;
    }
    return list;
}

// The three places: false without a document (after its alert).
bool getseg()
{
    tg = Targets{};
    for (int id : kActions)
        greyed[id] = false;
    tg.doc = pgm_gchdoc();
    if (!tg.doc || xl_getdoc(&tg.dlist) < 0) {
        fom_alert(kAlertNoDocument);
        return false;
    }
    if (pgm_ghpgh(PGM_OWNMODE, 0, -1, &tg.page, nullptr) < 0 || !tg.page || !(tg.plist = page_list(tg.page))) {
        greyed[IDC_ADDPAGE] = greyed[IDC_DELPAGE] = true;
        tg.page = 0;
    }
    if (xl_getall(&tg.frames, kFrameMask) >= 0 && tg.frames)
        dsm_lstnum(tg.frames, &tg.nframes);
    if (!tg.nframes) {
        greyed[IDC_ADDFRAME] = greyed[IDC_DELFRAME] = true;
    } else {
        bool any = false;
        for (uint32_t i = 0; i < tg.nframes && !any; ++i)
            any = settings_of(frame_at(i)) != 0;
        greyed[IDC_DELFRAME] = !any;
    }
    if (!greyed[IDC_DELPAGE] && !settings_of(tg.plist))
        greyed[IDC_DELPAGE] = true;
    return true;
}

// owner gets its own copy of config: swapped into the settings it has, else linked in.
int32_t replace_xmd(int32_t owner, int32_t config)
{
    int32_t copy = 0;
    int32_t r = dsm_ocopy(config, &copy, nullptr, kCopyAll);
    if (r < 0)
        return r;
    const int32_t old = settings_of(owner);
    if (old == config) {
        dsm_odelete(copy);
        return 0;
    }
    r = old ? dsm_clrswap(old, copy, 1) : xl_linkseg(owner, copy);
    if (r < 0)
        dsm_odelete(copy);
    return r < 0 ? r : 0;
}

// Edits the settings found (or fresh defaults); 1 when confirmed, 0 cancelled, or a status.
int32_t edit(int32_t found, int32_t* config, bool* fresh)
{
    *fresh = !found;
    *config = found;
    if (!found) {
        const int32_t r = createDefault(config);
        if (r < 0)
            return r;
        if (!*config)
            return -4;
    }
    const int32_t r = UserDialog(*config);
    if (r < 0 || r != IDC_APPLY) {
        if (*fresh)
            dsm_odelete(*config);
        *config = 0;
        return r < 0 ? r : 0;
    }
    return 1;
}

int32_t add_frames()
{
    int32_t found = 0;
    for (uint32_t i = 0; i < tg.nframes && !found; ++i)
        found = settings_of(frame_at(i));
    int32_t config = 0;
    bool fresh = false;
    int32_t r = edit(found, &config, &fresh);
    if (r <= 0)
        return r;
    for (uint32_t i = 0; i < tg.nframes && r >= 0; ++i) {
        const int32_t f = frame_at(i);
        if ((r = replace_xmd(f, config)) >= 0)
            dom_mark(f);
    }
    if (fresh)
        dsm_odelete(config);
    grey(IDC_DELFRAME, false);
    return r;
}

int32_t add_to(int32_t list, int button)
{
    int32_t config = 0;
    bool fresh = false;
    int32_t r = edit(settings_of(list), &config, &fresh);
    if (r <= 0)
        return r;
    r = replace_xmd(list, config);
    if (fresh)
        dsm_odelete(config);
    if (r < 0)
        return r;
    if (button == IDC_ADDPAGE) {
        grey(IDC_DELPAGE, false);
        if (mst_alert(kAskPage) == kYes) {
            r = xl_delpxmd(tg.page, FGE_CONFIG);
            grey(IDC_DELFRAME, true);
        }
    } else if (mst_alert(kAskDocument) == kYes) {
        r = xl_deldxmd(tg.doc, FGE_CONFIG);
        grey(IDC_DELPAGE, true);
        grey(IDC_DELFRAME, true);
    }
    return r == XL_NOTHING ? 0 : r;
}

int32_t delete_frames()
{
    if (mst_alert(kAskDeleteFrames) != kYes)
        return 0;
    int32_t r = 0;
    for (uint32_t i = 0; i < tg.nframes; ++i) {
        const int32_t f = frame_at(i);
        int32_t seg = settings_of(f);
        if (!seg)
            continue;
        if (const int32_t u = xl_unlkdel(f, &seg); u < 0)
            r = u;
        dom_mark(f);
    }
    grey(IDC_DELFRAME, true);
    return r;
}

int32_t delete_page()
{
    if (mst_alert(kAskDeletePage) != kYes)
        return 0;
    int32_t seg = settings_of(tg.plist);
    const int32_t r = seg ? xl_unlkdel(tg.plist, &seg) : 0;
    grey(IDC_DELPAGE, true);
    return r;
}

int16_t hdl_button(FHSEL* sel)
{
    const HWND dlg = static_cast<HWND>(form.tree);
    const int id = sel->obidx;
    if (id < 0 || id >= int(sizeof greyed) || greyed[id] || (dlg && !IsWindowEnabled(GetDlgItem(dlg, id))))
        return -1;
    const HWND focus = GetFocus();
    int32_t r = 0;
    switch (id) {
    case IDC_ADDFRAME: r = add_frames(); break;
    case IDC_ADDPAGE: r = add_to(tg.plist, id); break;
    case IDC_ADDDOC: r = add_to(tg.dlist, id); break;
    case IDC_DELFRAME: r = delete_frames(); break;
    case IDC_DELPAGE: r = delete_page(); break;
    default: return -1;
    }
    if (r < 0 && r != XL_NOTHING)
        fom_stat(r);
    else if (r > 0 || id == IDC_DELFRAME || id == IDC_DELPAGE)
        dem_markchanged(0, true);  // the screens are kept with the document
    if (focus && IsWindow(focus))
        SetFocus(focus);
    return -1;
}

// Hide the cache switch, lift every button and grey what cannot act, at opening and after each
// click.
FHOMR rules[] = {
    {FHC_SETFLAG, IDC_CACHE, FHF_HIDDEN, 0, 0, 0},
    {FHC_SETFLAG, IDC_CACHETEXT, FHF_HIDDEN, 0, 0, 0},
    {FHC_CLRSTATE, IDC_ADDFRAME, FHS_SELECTED, 0, 0, 0},
    {FHC_CLRSTATE, IDC_ADDPAGE, FHS_SELECTED, 0, 0, 0},
    {FHC_CLRSTATE, IDC_ADDDOC, FHS_SELECTED, 0, 0, 0},
    {FHC_CLRSTATE, IDC_DELFRAME, FHS_SELECTED, 0, 0, 0},
    {FHC_CLRSTATE, IDC_DELPAGE, FHS_SELECTED, 0, 0, 0},
    {FHOMR_END, 0, 0, 0, 0, 0},
};
int16_t selectable[] = {IDC_ADDFRAME, IDC_ADDPAGE, IDC_ADDDOC, IDC_DELFRAME, IDC_DELPAGE, -1};

const void* module_template(int id)
{
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL g = res ? LoadResource(_hModule, res) : nullptr;
    return g ? LockResource(g) : nullptr;
}

void show_state(HWND dlg)
{
    // Each button owns its image and deletes it with itself.
    for (int i = 0; i < 5; ++i) {
        SendDlgItemMessageA(dlg, kActions[i], BTN2_SETBITMAP, WPARAM(LoadBitmapA(_hModule, MAKEINTRESOURCEA(kImages[i]))), 0);
        EnableWindow(GetDlgItem(dlg, kActions[i]), !greyed[kActions[i]]);
    }
}

void drop_lists()
{
    if (tg.frames)
        emm_rel(tg.frames);
    tg = Targets{};
}

}  // namespace

void dialogs_reset()
{
    FilterAkt = 0;
    wv = Values{};
}

int32_t about_box()
{
    FHPB pb{};
    pb.tridx = -1;
    pb.tree = const_cast<void*>(module_template(IDD_ABOUT));
    pb.defok = IDOK;
    pb.defcancel = IDOK;
    pb.defedobj = -1;
    return pb.tree ? fom_fhand(&pb) : 0;
}

int32_t MainUserDialog()
{
    if (!getseg()) {
        drop_lists();
        return 0;
    }
    form = FHPB{};
    form.tridx = -1;
    form.tree = const_cast<void*>(module_template(IDD_MAIN));
    form.defok = IDC_DONE;
    form.defcancel = IDC_DONE;
    form.defedobj = -1;
    form.omropen = rules;
    form.omrlst = rules;
    form.sellst = selectable;
    form.psel = hdl_button;
    int16_t exit = 0;
    if (form.tree) {
        // Opened apart from its loop so that the buttons get their images and grey state first.
        form.mode = FHM_OPEN;
        fom_fhand(&form);
        if (HWND dlg = static_cast<HWND>(form.tree))
            show_state(dlg);
        form.mode = FHM_LOOP;
        exit = fom_fhand(&form);
        form.mode = FHM_CLOSE;
        fom_fhand(&form);
    }
    form.tree = nullptr;
    // The settings may have changed every tile: drop the document's caches (texts kept) and draw
    // it again.
    if (exit == IDC_DONE && tg.doc) {
        if (const int32_t r = cma_ocldel(tg.doc, 1, nullptr); r < 0)
            fom_stat(r);
        HWND wh = nullptr;
        uint32_t idx = 0;
        if (pgm_wi(tg.doc, &wh, &idx) >= 0 && wh)
            wim_redraw(wh, nullptr);
    }
    drop_lists();
    return exit;
}
