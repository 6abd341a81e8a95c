// "Page Layout Settings": the print window around the page (margins, overlap, line weight,
// registration-mark size, view flags) and the printer's marks placed in it, kept with the
// document (its '_VEL' module data and the current master page's layout) or, without a document,
// in the program parameters; marks lists load from and save to layout files.

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "layout.h"
#include "mstart.h"
#include "page.h"
#include "pageres.h"
#include "vxk/docman.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

// Runs the page layout dialog from opening to OK or Cancel. init_settings loads the marks into
// hlay, margins and page size into laygeom and the remaining values into cur; the controls then
// change these while the dialog is open. OK stores them through get_settings, and end_dialog
// releases hlay afterwards, so that order must stay. Lengths are held in base units and pass
// through get_value and set_value to and from the fields. Lists loaded from a file are filtered by
// check_objects before they replace hlay.
int32_t hlay = 0;
LAYGEOM laygeom;
// Not reset by init_settings or end_dialog, so the grid switch and steps carry over to the next
// opening of the dialog, even after Cancel.
LAYGRID laygrid{0, 25000, 25000};

namespace {

constexpr uint32_t kVel = vx_fourcc("_VEL");
constexpr int32_t kRecord = sizeof(LAYITEM);
constexpr int32_t kDefaultReg = 100000;  // a registration size of 0 stands for 10 mm
constexpr uint16_t kPlaneNames = 0x01, kOverlapMarks = 0x08;
constexpr uint8_t kLandscape = 0x80;
constexpr int16_t kWrongFormat = 128;
constexpr int kOutside = 20;  // module alert 32020
// The EN_KILLFOCUS notification of an edit control, found in the high word of wParam.
constexpr UINT kKillFocus = 0x200;
constexpr int kDecimals = 5, kGridDecimals = 2;

// The print-window settings the dialog edits.
struct SETTINGS {
    // For a document these live in the page layout's xspace, yspace and frsxoff; without one, in
    // pw_overlap, pw_lwidth and pw_max.
    int32_t overlap = 0, lwidth = 0, regsize = 0;
    // For a document this is a copy of the layout's sstat, which also carries kLandscape, so the
    // dialog may only flip its own bits.
    uint16_t view = 0;
};
SETTINGS cur;
int32_t max_reg = kDefaultReg;  // the registration size the editor works with
// What usi_sthwnd returned when the dialog registered itself; end_dialog puts it back.
HWND prev_owner = nullptr;
char lay_fname[FSEL_PATHLEN] = "";

// What the measure fields take: margins up to half a metre, an overlap, a registration mark up to
// 100 mm, a line up to 10 mm, grid steps of a hundredth of a millimetre to 100 mm (a step of 0
// would snap nothing). Lengths in hundredths of a millimetre.
struct MeasureField {
    int id;
    int16_t unit, ndig;
    int32_t least, most;
};
constexpr MeasureField kFields[] = {
    {IDC_LAY_LMARG, MEA_PAGE, kDecimals, 0, 50000},   {IDC_LAY_RMARG, MEA_PAGE, kDecimals, 0, 50000},
    {IDC_LAY_TMARG, MEA_PAGE, kDecimals, 0, 50000},   {IDC_LAY_BMARG, MEA_PAGE, kDecimals, 0, 50000},
    {IDC_LAY_OVERLAP, MEA_PAGE, kDecimals, 0, 10000}, {IDC_LAY_LWIDTH, MEA_LINE, kDecimals, 0, 1000},
    {IDC_LAY_REGSIZE, MEA_PAGE, kDecimals, 0, 10000}, {IDC_LAY_GRIDX, MEA_PAGE, kGridDecimals, 1, 10000},
    {IDC_LAY_GRIDY, MEA_PAGE, kGridDecimals, 1, 10000},
};

// Field id holds a length of its range; false after the value alert that refuses it.
bool field_taken(HWND dlg, int id)
{
    for (const MeasureField& f : kFields)
        if (f.id == id) {
            const OVR_MNUM o{OVT_MNUM, int16_t(id), 0, MEA_BASE, f.unit, f.ndig, 1};
            // The division comes after mst_mm because the table counts hundredths: dividing a
            // least value of 1 first would give 0 and let a grid step of 0 through. A most value
            // of 50000 stands for 500 mm.
            const FHRANGE range{int16_t(id), mst_mm(f.least) / 100, mst_mm(f.most) / 100};
            return fom_chkvalue(dlg, &o, &range);
        }
    // Controls that are not in the table pass, since dlg_layout asks this for whichever control
    // reports a lost focus.
    return true;
}

bool fields_taken(HWND dlg)
{
    // Stops at the first refused field, so one press of OK raises one alert at most.
    for (const MeasureField& f : kFields)
        if (!field_taken(dlg, f.id))
            return false;
    return true;
}

int32_t get_page(HWND dlg, int id) { return get_value(dlg, id, 0, kDecimals, MEA_PAGE, MEA_BASE); }
void set_page(HWND dlg, int id, int32_t v) { set_value(dlg, id, 0, kDecimals, MEA_BASE, MEA_PAGE, v); }

// Any id but the first three yields the bottom margin, so callers must pass only the four margin
// ids.
int32_t* margin(int id)
{
    switch (id) {
    case IDC_LAY_LMARG: return &laygeom.lm;
    case IDC_LAY_RMARG: return &laygeom.rm;
    case IDC_LAY_TMARG: return &laygeom.tm;
    default: return &laygeom.bm;
    }
}

// The message is handled before the call returns, so laygeom and hlay must hold their new values
// beforehand.
void resize_editor(HWND dlg) { SendDlgItemMessageA(dlg, IDC_LAY_EDITOR, WM_SIZE, 0, 0); }

void set_margins(HWND dlg)
{
    // Relies on the four margin ids being consecutive, with the left one first and the bottom one
    // last; get_settings loops the same way.
    for (int id = IDC_LAY_LMARG; id <= IDC_LAY_BMARG; ++id)
        set_page(dlg, id, *margin(id));
}

void update_margins(HWND dlg, int id)
{
    *margin(id) = get_page(dlg, id);
    // Writing the stored value back shows the user what was actually taken, in the field's own
    // format.
    set_page(dlg, id, *margin(id));
    resize_editor(dlg);
}

void update_grid(HWND dlg, int id)
{
    int32_t& step = id == IDC_LAY_GRIDX ? laygrid.dx : laygrid.dy;
    step = get_value(dlg, id, 0, kGridDecimals, MEA_PAGE, MEA_BASE);
    set_value(dlg, id, 0, kGridDecimals, MEA_BASE, MEA_PAGE, step);
}

// ---- where the settings live ----

// The document's '_VEL' module data: its handle and list, or 0.
int32_t find_vel(int32_t hdoc, int32_t* list)
{
    DOC d{};
    *list = 0;
    if (emm_get(hdoc, 0, sizeof d, &d) < 0 || !d.dxmdlst)
        return 0;
    *list = d.dxmdlst;
    int32_t idx = -1;
    XSD x{};
    return fre_xmd(d.dxmdlst, 0, int32_t(kVel), &idx, &x) >= 0 ? x.hxmd : 0;
}

// The page layout of the current master page.
int32_t master_layout(int32_t* hplo)
{
    int32_t master = 0;
    int32_t r = pgm_ghpgh(1, 0, -1, &master, nullptr);
    if (r >= 0)
        r = pgm_hplo(master, hplo, nullptr);
    return r;
}

// On success the caller owns the new handle and has to release it. An empty list still gets a
// handle, but the copy is skipped.
int32_t block_of(const std::vector<LAYITEM>& items, int32_t* h)
{
    void* p = nullptr;
    const uint32_t size = uint32_t(items.size() * kRecord);
    int32_t r = emm_alloc(size, 0, h, &p);
    if (r < 0)
        return r;
    if (size)
        std::memcpy(p, items.data(), size);
    emm_ewrite(*h);
    return 0;
}

int32_t read_list(int32_t h, uint32_t at, std::vector<LAYITEM>* items)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0 || size < at)
        return r < 0 ? r : 0;
    // A remainder smaller than one record is ignored. The resize can throw bad_alloc, which the
    // callers catch.
    items->resize((size - at) / kRecord);
    return items->empty() ? 0 : emm_get(h, at, uint32_t(items->size() * kRecord), items->data());
}

// The document's marks, or a stale '_VEL' block taken out.
int32_t take_document_list(int32_t hdoc, bool* taken)
{
    int32_t list = 0;
    const int32_t hx = find_vel(hdoc, &list);
    *taken = false;
    if (!hx)
        return 0;
    uint32_t size = 0;
    int32_t r = emm_size(hx, &size);
    if (r < 0)
        return r;
    // 40 bytes are just the headers, so a block of that size holds no marks. It is unlinked and
    // deleted, and with taken still false init_settings loads the default list.
    if (size < LAY_XMDHEAD + 1) {
        if ((r = dsm_isodel(dsm_unlink(hx, list), hx)) < 0)
            return r;
        return 0;
    }
    std::vector<uint8_t> block(size);
    std::vector<LAYITEM> items;
    if ((r = emm_get(hx, 0, size, block.data())) < 0)
        return r;
    // From offset 32 the block has the same form as a layout file, so one parser serves both. A
    // block it refuses stays in the document, and the default list is used.
    if (lay_parse(block.data(), block.size(), LAY_XMDHEAD - LAY_FILEHEAD, &items) < 0)
        return 0;
    if ((r = block_of(items, &hlay)) < 0)
        return r;
    *taken = true;
    return 0;
}

int32_t init_settings(HWND dlg)
{
    // Cleared first, so that end_dialog has nothing to release if loading fails before a list
    // exists.
    hlay = 0;
    const int32_t hdoc = pgm_gchdoc();
    bool taken = false;
    int32_t r = 0;
    try {
        if (hdoc && (r = take_document_list(hdoc, &taken)) < 0)
            return r;
    } catch (const std::bad_alloc&) {
        return -4;
    }
    if (!taken && (r = prn_deflay(&hlay)) < 0)
        return r;

    PLO plo{};
    // Without a document the program parameters name the layout that supplies the page size; with
    // one, the current master page's layout replaces it.
    int32_t hplo = pmmpb->hplo;
    if (hdoc && (r = master_layout(&hplo)) < 0)
        return r;
    if (hplo && (r = emm_get(hplo, 0, sizeof plo, &plo)) < 0)
        return r;
    if (hdoc) {
        laygeom.lm = plo.lmarg, laygeom.rm = plo.rmarg, laygeom.tm = plo.tmarg, laygeom.bm = plo.bmarg;
        cur.overlap = plo.xspace;
        cur.lwidth = plo.yspace;
        cur.regsize = plo.frsxoff;
        cur.view = plo.hd.sstat;
    } else {
        laygeom.lm = pmmpb->pw_lmarg, laygeom.rm = pmmpb->pw_rmarg;
        laygeom.tm = pmmpb->pw_tmarg, laygeom.bm = pmmpb->pw_bmarg;
        cur.overlap = pmmpb->pw_overlap;
        cur.lwidth = pmmpb->pw_lwidth;
        cur.regsize = pmmpb->pw_max;
        cur.view = pmmpb->pw_flags;
    }
    uint32_t w = plo.uwidth, h = plo.uheight;
    // A format of 0 or more gets its size from mca_formsize, with the sides swapped for landscape,
    // so 210 x 297 becomes 297 x 210. A negative format uses uwidth and uheight unswapped.
    if (plo.format >= 0) {
        mca_formsize(plo.format, &w, &h);
        if (plo.hd.sstat & kLandscape)
            std::swap(w, h);
    }
    laygeom.pw = int32_t(w);
    laygeom.ph = int32_t(h);

    set_margins(dlg);
    set_page(dlg, IDC_LAY_OVERLAP, cur.overlap);
    set_value(dlg, IDC_LAY_LWIDTH, 0, kDecimals, MEA_BASE, MEA_LINE, cur.lwidth);
    set_page(dlg, IDC_LAY_REGSIZE, cur.regsize);
    set_value(dlg, IDC_LAY_GRIDX, 0, kGridDecimals, MEA_BASE, MEA_PAGE, laygrid.dx);
    set_value(dlg, IDC_LAY_GRIDY, 0, kGridDecimals, MEA_BASE, MEA_PAGE, laygrid.dy);
    const char* page_unit = mca_mname(MEA_PAGE);
    char unit[8];
    std::snprintf(unit, sizeof unit, "%s", page_unit);
    for (int id : {32, 33, 34, 35, 36, 38, 39, 40})
        SetDlgItemTextA(dlg, id, unit);
    SetDlgItemTextA(dlg, 37, mca_mname(MEA_LINE));
    CheckDlgButton(dlg, IDC_LAY_GRID, laygrid.enable ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_LAY_OVERMARKS, (cur.view & kOverlapMarks) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_LAY_PLANENAMES, (cur.view & kPlaneNames) ? BST_CHECKED : BST_UNCHECKED);
    max_reg = cur.regsize ? cur.regsize : kDefaultReg;
    // Comes last because the margins, page size and max_reg have to be in place before the editor
    // is told.
    resize_editor(dlg);
    return 0;
}

int32_t store_document_list(int32_t hdoc, const std::vector<LAYITEM>& items)
{
    int32_t list = 0;
    int32_t hx = find_vel(hdoc, &list);
    int32_t r = 0;
    if (!list)
        return DSM_ENOTFOUND;
    if (!hx) {
        if ((r = dsm_ocreate(RK_XMD, 0, &hx)) < 0)
            return r;
        if ((r = dsm_link(hx, list)) < 0) {
            // The new object is in no list yet, so it is deleted here when linking fails.
            dsm_odelete(hx);
            return r;
        }
    }
    const std::vector<uint8_t> image = lay_image(items.data(), int32_t(items.size()));
    XMD x{};
    // The block becomes exactly 32 header bytes plus the image, so a shorter list leaves no old
    // records behind. The header is read back and only id and ctype are changed, which keeps its
    // other fields.
    if ((r = emm_resz(hx, uint32_t(LAY_XMDHEAD - LAY_FILEHEAD + image.size()), nullptr)) < 0 ||
        (r = emm_get(hx, 0, sizeof x, &x)) < 0)
        return r;
    x.id = int32_t(kVel);
    x.ctype = 2;
    if ((r = emm_put(hx, 0, sizeof x, &x)) < 0)
        return r;
    return emm_put(hx, LAY_XMDHEAD - LAY_FILEHEAD, uint32_t(image.size()), image.data());
}

// Saves in steps: the document's marks, the copy in the program parameters, then the margins and
// sizes. An error returns at once and leaves the earlier steps done. cur.view is not read from the
// dialog, as the check boxes have already changed it.
int32_t get_settings(HWND dlg)
{
    cur.overlap = get_page(dlg, IDC_LAY_OVERLAP);
    cur.lwidth = get_value(dlg, IDC_LAY_LWIDTH, 0, kDecimals, MEA_LINE, MEA_BASE);
    cur.regsize = get_page(dlg, IDC_LAY_REGSIZE);
    for (int id = IDC_LAY_LMARG; id <= IDC_LAY_BMARG; ++id)
        *margin(id) = get_page(dlg, id);
    const int32_t hdoc = pgm_gchdoc();
    std::vector<LAYITEM> items;
    int32_t r = 0;
    try {
        if ((r = read_list(hlay, 0, &items)) < 0 || (hdoc && (r = store_document_list(hdoc, items)) < 0))
            return r;
    } catch (const std::bad_alloc&) {
        return -4;
    }
    // The program parameters keep the last list confirmed.
    if (pmmpb->hlay)
        emm_rel(pmmpb->hlay);
    pmmpb->hlay = 0;
    // A duplicate is needed because end_dialog releases hlay right after OK. On failure the handle
    // goes back to 0, so the next OK does not release an invalid one.
    if ((r = emm_dup(hlay, &pmmpb->hlay)) < 0) {
        pmmpb->hlay = 0;
        return r;
    }
    if (!hdoc) {
        pmmpb->pw_lmarg = laygeom.lm, pmmpb->pw_rmarg = laygeom.rm;
        pmmpb->pw_tmarg = laygeom.tm, pmmpb->pw_bmarg = laygeom.bm;
        pmmpb->pw_overlap = cur.overlap;
        pmmpb->pw_lwidth = cur.lwidth;
        pmmpb->pw_max = cur.regsize;
        pmmpb->pw_flags = cur.view;
        return 0;
    }
    int32_t hplo = 0;
    PLO plo{};
    // The whole layout is read first, so that writing it back changes only the fields set below.
    if ((r = master_layout(&hplo)) < 0 || (r = emm_get(hplo, 0, sizeof plo, &plo)) < 0)
        return r;
    plo.lmarg = laygeom.lm, plo.rmarg = laygeom.rm, plo.tmarg = laygeom.tm, plo.bmarg = laygeom.bm;
    plo.xspace = cur.overlap;
    plo.yspace = cur.lwidth;
    plo.frsxoff = cur.regsize;
    plo.hd.sstat = uint8_t(cur.view);
    if ((r = emm_put(hplo, 0, sizeof plo, &plo)) < 0)
        return r;
    int16_t pmode = 0;
    if (pgm_gpmode(0, &pmode) >= 0 && pmode == 1)
        pgm_display(0, 1, -1);
    return 0;
}

// The file selector for layout files; 1 when a file was chosen into path.
int32_t choose_file(bool save, char* path)
{
    char title[80] = "", ext[1][FSEL_PATHLEN] = {"VPL"};
    LoadStringA(_hModule, save ? IDS_SAVELAYOUT : IDS_LOADLAYOUT, title, sizeof title);
    const int32_t r = fsel_choose(save ? IFS_SAVE : 0, FT_LAYOUT, title, ext, 1, lay_fname, path);
    // fsel_choose answers 0 for a chosen file, which becomes 1 here; its positive answers become 0
    // and errors pass through. Callers can therefore leave on r <= 0 for both cancel and error.
    return r < 0 ? r : r == 0 ? 1 : 0;
}

int32_t load_settings(HWND dlg)
{
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose_file(false, path);
    if (r <= 0)
        return r;
    std::vector<LAYITEM> items;
    // LAY_WRONGFILE is positive, so the r < 0 test below would let it pass as success.
    if ((r = lay_readfile(path, &items)) == LAY_WRONGFILE) {
        fom_alert(kWrongFormat);
        return -1;
    }
    if (r < 0)
        return r;
    int32_t n = int32_t(items.size());
    // Tested against the current margins and page size. If the user refuses, hlay keeps its old
    // list and the result is 0, not an error.
    if (check_objects(GetDlgItem(dlg, IDC_LAY_EDITOR), items.data(), &n) < 0)
        return 0;
    // The block shrinks or grows to the marks that were kept; with none left there is nothing to
    // copy.
    if ((r = emm_resz(hlay, uint32_t(n * kRecord), nullptr)) < 0 ||
        (n && (r = emm_put(hlay, 0, uint32_t(n * kRecord), items.data())) < 0))
        return r;
    InvalidateRect(GetDlgItem(dlg, IDC_LAY_EDITOR), nullptr, TRUE);
    return 0;
}

int32_t save_settings(HWND)
{
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose_file(true, path);
    if (r <= 0)
        return r;
    std::vector<LAYITEM> items;
    try {
        // Takes the list as it stands in the dialog, whether or not OK has confirmed it.
        if ((r = read_list(hlay, 0, &items)) < 0)
            return r;
    } catch (const std::bad_alloc&) {
        return -4;
    }
    return lay_writefile(path, items.data(), int32_t(items.size()));
}

int32_t get_default(HWND dlg)
{
    int32_t h = 0;
    // The new list is fetched before the old one is released, so a failure leaves the current
    // marks in place.
    const int32_t r = prn_deflay(&h);
    if (r < 0)
        return r;
    if (hlay)
        emm_rel(hlay);
    hlay = h;
    resize_editor(dlg);
    return 0;
}

void end_dialog(HWND dlg, int id)
{
    if (hlay)
        emm_rel(hlay);
    hlay = 0;
    usi_sthwnd(prev_owner);
    EndDialog(dlg, id);
}

INT_PTR CALLBACK dlg_layout(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        fom_formadj(dlg, 1);
        prev_owner = usi_sthwnd(dlg);
        init_settings(dlg);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        end_dialog(dlg, IDCANCEL);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // A length is refused as its field is left, and OK is refused while one is.
    if ((code == kKillFocus && !field_taken(dlg, id)) || (id == IDOK && !fields_taken(dlg)))
        return TRUE;
    switch (id) {
    // get_settings has to run before end_dialog, which releases the list it stores. Its result is
    // not looked at, so the dialog closes either way.
    case IDOK: get_settings(dlg); [[fallthrough]];
    case IDCANCEL: end_dialog(dlg, id); return TRUE;
    case IDC_LAY_LOAD: load_settings(dlg); return TRUE;
    case IDC_LAY_SAVE: save_settings(dlg); return TRUE;
    case IDC_LAY_DEFAULTS: get_default(dlg); return TRUE;
    case IDC_LAY_LMARG:
    case IDC_LAY_RMARG:
    case IDC_LAY_TMARG:
    case IDC_LAY_BMARG:
        if (code == kKillFocus)
            update_margins(dlg, id);
        return TRUE;
    case IDC_LAY_OVERLAP:
        // Only tidies the text; cur.overlap takes the value when OK runs get_settings.
        if (code == kKillFocus)
            set_page(dlg, id, get_page(dlg, id));
        return TRUE;
    case IDC_LAY_LWIDTH:
        // get_value finishes before set_value starts, which matters because both use the one
        // shared TED.
        if (code == kKillFocus)
            set_value(dlg, id, 0, kDecimals, MEA_BASE, MEA_LINE,
                      get_value(dlg, id, 0, kDecimals, MEA_LINE, MEA_BASE));
        return TRUE;
    case IDC_LAY_REGSIZE:
        if (code == kKillFocus) {
            const int32_t v = get_page(dlg, id);
            // The editor's size changes at once, while cur.regsize waits for OK. An entry of 0
            // stays 0 in the field, but max_reg becomes 100000.
            max_reg = v ? v : kDefaultReg;
            set_page(dlg, id, v);
        }
        return TRUE;
    // Changes cur alone, so Cancel drops it: the next init_settings loads cur afresh.
    case IDC_LAY_OVERMARKS: cur.view ^= kOverlapMarks; return TRUE;
    case IDC_LAY_PLANENAMES: cur.view ^= kPlaneNames; return TRUE;
    case IDC_LAY_GRID: laygrid.enable = int16_t(!laygrid.enable); return TRUE;
    case IDC_LAY_GRIDX:
    case IDC_LAY_GRIDY:
        if (code == kKillFocus)
            update_grid(dlg, id);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

namespace {

// Shared by all calls, so a TED from field() is valid only until the next call. With 5 decimals
// the text takes 20 characters and the template 21, so both fit with their terminator.
char ted_text[32], ted_tmplt[32], ted_valid[2];
TED ted{};

// One text-edit field serves every measure field: 15 integer places, a point, ndig decimals.
TED* field(int16_t sign, int16_t ndig)
{
    ted = TED{};
    ted.ptext = ted_text;
    ted.ptmplt = ted_tmplt;
    ted.pvalid = ted_valid;
    ted_valid[0] = sign ? '8' : '9';
    ted_valid[1] = '\0';
    ted.txtlen = int16_t(15 + ndig);
    // One longer than the text, because the decimal point stands in the template and not among the
    // typed characters.
    ted.tmplen = int16_t(16 + ndig);
    build_ted(&ted, ndig);
    return &ted;
}

}  // namespace

int32_t get_value(HWND dlg, int id, int16_t sign, int16_t ndig, int16_t from, int16_t to)
{
    TED* t = field(sign, ndig);
    fhGetDlgItemTED(dlg, id, t);
    // The field's text is read in unit from and returned in unit to; reading a page field
    // therefore passes MEA_PAGE first and MEA_BASE second, and set_value takes the reverse.
    return mca_atom(from, to, t);
}

void set_value(HWND dlg, int id, int16_t sign, int16_t ndig, int16_t from, int16_t to, int32_t val)
{
    TED* t = field(sign, ndig);
    mca_mtoa(val, from, to, t);
    fhSetDlgItemTED(dlg, id, t);
}

// Moves the marks that lie in the band to the front of items and sets *n to their number. If the
// user refuses, it returns -1 with *n unchanged but items possibly already shifted, so the caller
// must drop the list.
int32_t check_objects(HWND hwnd, LAYITEM* items, int32_t* n)
{
    // The grid is switched off for the check, and both ways out have to restore it.
    const int16_t grid = laygrid.enable;
    laygrid.enable = 0;
    bool asked = false;
    int32_t kept = 0;
    for (int32_t i = 0; i < *n; ++i) {
        const int16_t kind = lay_kind(items[i]);
        const uint32_t pl = uint32_t(items[i].flags);
        bool inside = false;
        if ((kind == LAY_CROP || kind == LAY_REG) && pl != LAY_FREE_HORZ && pl != LAY_FREE_VERT) {
            // A mark of a fixed placement stands at its spot, wherever it was.
            inside = !lay_nospot(laygeom, kind, pl);
        } else {
            int32_t dx = 0, dy = 0, x = 0, y = 0;
            get_iconxy(kind, pl, &dx, &dy);
            base_to_rast(laygeom, items[i].xpos, items[i].ypos, &x, &y);
            // Tests the icon's centre rather than the stored position. A crop mark at placement 4
            // has dx 16 and dy 11, so the point tested is x, y + 5.
            inside = lay_inband(laygeom, x + 16 - dx, y + 16 - dy);
        }
        if (inside) {
            // kept never exceeds i, so no mark is overwritten before it has been looked at.
            items[kept++] = items[i];
            continue;
        }
        if (!asked) {
            asked = true;
            // Asked once, at the first mark outside. After an answer of 1, further marks outside
            // are dropped without another alert.
            if (mst_alert(kOutside) != 1) {
                laygrid.enable = grid;
                return -1;
            }
        }
    }
    (void)hwnd;
    *n = kept;
    laygrid.enable = grid;
    return 0;
}

int32_t modp_warea(uint16_t)
{
    // Modal: the call returns once end_dialog has run. Its result is not used, so OK and Cancel
    // look the same to the caller.
    DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_LAYOUT), usi_gthwnd(), dlg_layout, 0);
    return 0;
}
