// Guide lines stored with a page layout, placed, moved and deleted with the mouse or by typed
// position, and deleted all at once; the zero point of the rulers; the layout's columns and rows,
// grid, layout ruler and magnetic frame borders.
//
// The lines follow the layout record in its block: first the horizontal lines (y positions), then
// the vertical ones (x positions), 4 bytes each, relative to the layout ruler's origin when the
// layout's sstat 0x40 is set.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frames.h"
#include "framesres.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/ted.h"
#include "vxk/window.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

// Mouse modes (MMPB.hemode).
constexpr int16_t kPlaceV = 1, kPlaceH = 2, kDelete = 3, kZero = 4, kMoveV = 5, kMoveH = 6;
constexpr int kTolerance = 7;  // device pixels
constexpr uint8_t kRelative = 0x40;
constexpr uint16_t kShift = 0x0300, kCtrlAlt = 0x0C00;
constexpr int16_t kFormMove = 12, kFormMoveV = 16, kFormMoveH = 17;

// The line being moved: its index in the whole list, 1 for a vertical line, its position.
struct HMOVE {
    int32_t idx;
    int32_t type;
    int32_t opos;
};
HMOVE hmove{-1, 0, 0};
HWND move_wh = nullptr;
int32_t move_plo = 0;
int32_t move_shown = 0;  // window pixel where the moving line is drawn
bool move_drawn = false;

// What the placement dialog shows and gives back.
struct HPAR {
    int16_t type;
    int32_t pos;
};
int odia = 0;

// ---- the stored lines ----

// The layout record and its lines; a block too short for its counts holds no lines.
struct Lines {
    PLO lo{};
    std::vector<int32_t> h, v;
};

int32_t read_lines(int32_t hplo, Lines* l)
{
    uint32_t size = 0;
    int32_t r = emm_size(hplo, &size);
    if (r < 0 || (r = emm_get(hplo, 0, sizeof l->lo, &l->lo)) < 0)
        return r;
    const uint64_t n = uint64_t(l->lo.nxlines) + l->lo.nylines;
    l->h.clear();
    l->v.clear();
    if (n == 0 || n * 4 > size - sizeof(PLO))
        return 0;
    std::vector<int32_t> all(n);
    if ((r = emm_get(hplo, sizeof(PLO), uint32_t(n * 4), all.data())) < 0)
        return r;
    l->h.assign(all.begin(), all.begin() + l->lo.nxlines);
    l->v.assign(all.begin() + l->lo.nxlines, all.end());
    return 0;
}

int32_t write_lines(int32_t hplo, Lines& l)
{
    l.lo.nxlines = uint32_t(l.h.size());
    l.lo.nylines = uint32_t(l.v.size());
    std::vector<int32_t> all(l.h);
    all.insert(all.end(), l.v.begin(), l.v.end());
    int32_t r = emm_resz(hplo, uint32_t(sizeof(PLO) + all.size() * 4), nullptr);
    if (r < 0 || (r = emm_put(hplo, 0, sizeof l.lo, &l.lo)) < 0 || all.empty())
        return r;
    return emm_put(hplo, sizeof(PLO), uint32_t(all.size() * 4), all.data());
}

// The ruler origin a layout's positions are relative to, for vertical or horizontal lines.
int32_t origin(const PLO& lo, bool vertical) { return (lo.hd.sstat & kRelative) ? (vertical ? lo.rulxoff : lo.rulyoff) : 0; }

// Inserts a line at the start of its list.
int32_t hlp_ins(int32_t hplo, int32_t pos, bool vertical)
{
    Lines l;
    int32_t r = read_lines(hplo, &l);
    if (r < 0)
        return r;
    std::vector<int32_t>& list = vertical ? l.v : l.h;
    list.insert(list.begin(), pos - origin(l.lo, vertical));
    if ((r = write_lines(hplo, l)) >= 0)
        dem_markchanged(0, true);
    return r;
}

// The line of one orientation nearest a point (page position x or y) within the tolerance, or
// -1; of two at the same distance the first.
int32_t nearest(const Lines& l, bool vertical, int32_t at, int32_t tol)
{
    const std::vector<int32_t>& list = vertical ? l.v : l.h;
    const int64_t o = origin(l.lo, vertical);
    int32_t best = -1;
    int64_t dist = int64_t(tol) + 1;
    for (size_t i = 0; i < list.size(); ++i) {
        const int64_t d = std::llabs(list[i] + o - at);
        if (d < dist) {
            dist = d;
            best = int32_t(i);
        }
    }
    return best;
}

// ---- the window ----

// The current document's window raster, geometry, page and layout.
struct View {
    HWND wh = nullptr;
    ORD ord{};
    WID wid{};
    PINFO pi{};
    int32_t hplo = 0;
    CLR page{};  // the page in base units

    int32_t open(HWND h)
    {
        wh = h;
        int32_t r = pgm_ord(0, &ord, &wid);
        if (r < 0 || (r = pgm_pinfo(0, -1, &pi)) < 0)
            return r;
        hplo = pi.hlplo;
        if ((r = mca_pgsize(&ord, pi.hpgh, &page, nullptr, nullptr, 1)) < 0)
            return r;
        return hplo ? 0 : -21;
    }
    int32_t tol(bool vertical) const
    {
        return mca_m(kTolerance, MEA_PIXEL, MEA_BASE, vertical ? ord.dpix : ord.dpiy, 0);
    }
    // A page position in window pixels.
    int32_t wx(int32_t x) const { return wid.cox + wid.rxoff + mca_m(x, MEA_BASE, MEA_PIXEL, 0, ord.dpix); }
    int32_t wy(int32_t y) const { return wid.coy + wid.ryoff + mca_m(y, MEA_BASE, MEA_PIXEL, 0, ord.dpiy); }
    // The strip of the window a line at page position pos covers.
    CLR strip(int32_t pos, bool vertical) const
    {
        return vertical ? CLR{wx(pos) - 1, wid.wsize.y, 3, wid.wsize.h} : CLR{wid.wsize.x, wy(pos) - 1, wid.wsize.w, 3};
    }
    bool outside(int32_t pos, bool vertical) const
    {
        return pos < 0 || uint32_t(pos) > (vertical ? page.w : page.h);
    }
};

// Guide lines shown: when they were hidden, showing them tells the program and the box.
void show_guides()
{
    if (pmmpb->visible & MMPB_VIS_HELPLINES)
        return;
    pmmpb->visible |= MMPB_VIS_HELPLINES;
    evn_update(0);
    mbox_update(SM_DISPLAY, 1);
    dem_redraw(nullptr, nullptr);
}

void redraw_strip(const View& v, int32_t pos, bool vertical)
{
    CLR s = v.strip(pos, vertical);
    dem_redraw(v.wh, &s);
}

// ---- the placement dialog ----

char pos_text[9] = "   00000";
char pos_tmplt[9] = "____.___";
char pos_valid[2] = "8";
TED ted_pos{pos_text, pos_tmplt, pos_valid, 0, 0, 0, 0, MEA_PAGE, 0, 8, 8, 0};

INT_PTR CALLBACK dlg_hlppos(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp)
{
    static HWND previous = nullptr;
    static HPAR* par = nullptr;
    switch (msg) {
    case WM_INITDIALOG: {
        par = reinterpret_cast<HPAR*>(lp);
        fom_formadj(hdlg, -1);
        previous = usi_sthwnd(hdlg);
        if (par->type == kPlaceV || par->type == kMoveV) {
            char label[40] = "";
            LoadStringA(_hModule, IDS_XPOSITION, label, sizeof label);
            SetDlgItemTextA(hdlg, IDC_HP_LABEL, label);
        }
        SetDlgItemTextA(hdlg, IDC_HP_UNIT, mca_mname(MEA_PAGE));
        mca_mtoa(par->pos, MEA_BASE, MEA_PAGE, &ted_pos);
        fhSetDlgItemTED(hdlg, IDC_HP_VALUE, &ted_pos);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            if (LOWORD(wp) == IDOK) {
                // A position within the largest page either way, else the value alert.
                const OVR_MNUM o{OVT_MNUM, IDC_HP_VALUE, 0, MEA_BASE, MEA_PAGE, 3, 0};
                const FHRANGE range{IDC_HP_VALUE, -mst_mm(5000), mst_mm(5000)};
                if (!fom_chkvalue(hdlg, &o, &range))
                    return TRUE;
                fhGetDlgItemTED(hdlg, IDC_HP_VALUE, &ted_pos);
                par->pos = mca_atom(MEA_PAGE, MEA_BASE, &ted_pos);
            }
            usi_sthwnd(previous);
            EndDialog(hdlg, LOWORD(wp) == IDOK ? 1 : 2);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// The position typed for a line of mode type, starting from pos; false when cancelled.
bool ask_position(int16_t type, int32_t* pos)
{
    HPAR hp{type, *pos};
    odia = 1;
    const INT_PTR r = DialogBoxParamA(_hModule, "GUIDELINEPLACEMENT", usi_gthwnd(), dlg_hlppos, LPARAM(&hp));
    odia = 0;
    if (r != 1)
        return false;
    *pos = hp.pos;
    return true;
}

// ---- the moving line ----

// Draws (and, drawn again, erases) the moving line across the page area.
void draw_mhline()
{
    HDC dc = GetDC(move_wh);
    if (!dc)
        return;
    View v;
    if (v.open(move_wh) >= 0) {
        v.ord._sys.hdc = dc;
        v.ord._sys.hwnd = move_wh;
        CLR clip = v.wid.wsize;
        const RDEF colour = pmmpb->uifclrs[3];
        usi_mhide();
        if (hmove.type)
            usi_lineex(&v.ord, &clip, 6, colour, 0xAAAA, move_shown, v.wy(0), move_shown, v.wy(int32_t(v.page.h)));
        else
            usi_lineex(&v.ord, &clip, 6, colour, 0xAAAA, v.wx(0), move_shown, v.wx(int32_t(v.page.w)), move_shown);
        usi_mshow(1);
    }
    ReleaseDC(move_wh, dc);
    move_drawn = !move_drawn;
}

// Ends a move: the line goes back into the layout at pos.
int32_t finish_move(int32_t pos)
{
    if (hmove.idx < 0)
        return 0;
    if (move_drawn)
        draw_mhline();
    Lines l;
    int32_t r = read_lines(move_plo, &l);
    if (r >= 0) {
        std::vector<int32_t>& list = hmove.type ? l.v : l.h;
        const size_t at = std::min<size_t>(size_t(hmove.idx), list.size());
        list.insert(list.begin() + ptrdiff_t(at), pos - origin(l.lo, hmove.type != 0));
        r = write_lines(move_plo, l);
        dem_markchanged(0, true);
    }
    View v;
    if (v.open(move_wh) >= 0)
        redraw_strip(v, pos, hmove.type != 0);
    hmove = HMOVE{-1, 0, 0};
    usi_mset(kFormMove);
    return r;
}

// Picks the line nearest the point for a move and takes it out of the page's drawing.
int32_t hlp_createmove(const View& v, int32_t x, int32_t y, bool vertical)
{
    Lines l;
    int32_t r = read_lines(v.hplo, &l);
    if (r < 0)
        return r;
    const int32_t i = nearest(l, vertical, vertical ? x : y, v.tol(vertical));
    if (i < 0)
        return FRE_NOFRAME;
    std::vector<int32_t>& list = vertical ? l.v : l.h;
    hmove = HMOVE{i, vertical ? 1 : 0, list[size_t(i)] + origin(l.lo, vertical)};
    list.erase(list.begin() + i);
    if ((r = write_lines(v.hplo, l)) < 0) {
        hmove.idx = -1;
        return r;
    }
    move_wh = v.wh;
    move_plo = v.hplo;
    redraw_strip(v, hmove.opos, vertical);
    return 0;
}

// ---- the mouse modes ----

int32_t place(const View& v, const EVD* evd, int32_t x, int32_t y)
{
    const bool vertical = pmmpb->hemode == kPlaceV;
    int32_t pos = vertical ? x : y;
    if (odia)
        return 0;
    if (evd->shift & kShift) {
        if (!ask_position(pmmpb->hemode, &pos))
            return 0;
        if (v.outside(pos, vertical) && modf_alert(102) != 1)
            return 0;
    }
    const int32_t r = hlp_ins(v.hplo, pos, vertical);
    if (r < 0)
        return r;
    if (!(pmmpb->visible & MMPB_VIS_HELPLINES))
        show_guides();
    else
        redraw_strip(v, pos, vertical);
    return 0;
}

// Finds and removes the line nearest the point, of either orientation.
int32_t find_hlp(const View& v, int32_t x, int32_t y)
{
    Lines l;
    int32_t r = read_lines(v.hplo, &l);
    if (r < 0)
        return r;
    const int32_t ih = nearest(l, false, y, v.tol(false));
    const int32_t iv = nearest(l, true, x, v.tol(true));
    if (ih < 0 && iv < 0)
        return 0;
    // The nearer one in pixels.
    const auto pixels = [&](bool vertical, int32_t i) {
        const int32_t p = (vertical ? l.v : l.h)[size_t(i)] + origin(l.lo, vertical);
        return std::abs(vertical ? v.wx(p) - v.wx(x) : v.wy(p) - v.wy(y));
    };
    const bool vertical = ih < 0 || (iv >= 0 && pixels(true, iv) < pixels(false, ih));
    std::vector<int32_t>& list = vertical ? l.v : l.h;
    const int32_t i = vertical ? iv : ih;
    const int32_t pos = list[size_t(i)] + origin(l.lo, vertical);
    list.erase(list.begin() + i);
    if ((r = write_lines(v.hplo, l)) < 0)
        return r;
    dem_markchanged(0, true);
    redraw_strip(v, pos, vertical);
    return 0;
}

int32_t set_pinpos(const View& v, int32_t x, int32_t y)
{
    PLO lo{};
    int32_t r = emm_get(v.hplo, 0, sizeof lo, &lo);
    if (r < 0)
        return r;
    lo.pinx = x - origin(lo, true);
    lo.piny = y - origin(lo, false);
    if ((r = emm_put(v.hplo, 0, sizeof lo, &lo)) < 0)
        return r;
    dem_markchanged(0, true);
    if (!(pmmpb->visible & MMPB_VIS_PIN)) {
        pmmpb->visible |= MMPB_VIS_PIN;
        evn_update(0);
        mbox_update(SM_DISPLAY, 1);
    }
    return dem_redraw(v.wh, nullptr);
}

int32_t move(const View& v, const EVD* evd, int32_t x, int32_t y)
{
    const bool vertical = pmmpb->hemode == kMoveV;
    const bool right = (evd->mbut & 2) != 0;
    if (hmove.idx >= 0) {
        const bool released = evd->t.type == EV_MPOS ? !(evd->curbut & 1) : right;
        if (released)
            return finish_move(hmove.type ? x : y);
        const int32_t at = hmove.type ? v.wx(x) : v.wy(y);
        if (at != move_shown || !move_drawn) {
            if (move_drawn)
                draw_mhline();
            move_shown = at;
            draw_mhline();
        }
        return 0;
    }
    if (evd->t.type == EV_MPOS || right)
        return 0;
    int32_t r = hlp_createmove(v, x, y, vertical);
    if (r == FRE_NOFRAME)
        return 0;
    if (r < 0)
        return r;
    if (evd->shift & kShift) {
        int32_t pos = hmove.opos;
        if (!ask_position(pmmpb->hemode, &pos) || (v.outside(pos, vertical) && modf_alert(102) != 1))
            pos = hmove.opos;
        return finish_move(pos);
    }
    usi_mset(vertical ? kFormMoveV : kFormMoveH);
    move_shown = vertical ? v.wx(x) : v.wy(y);
    draw_mhline();
    return 0;
}

// ---- the layout dialogs ----

// The layout the dialogs change: the current page's, or the program's default without a document.
int32_t dialog_layout()
{
    if (!pgm_gchdoc())
        return pmmpb->hplo;
    PINFO pi{};
    return pgm_pinfo(0, -1, &pi) >= 0 ? pi.hlplo : 0;
}

// A form of measures in the page unit (and whole numbers for counts): OK writes them back.
struct Field {
    int16_t obj;
    bool count;   // a count 0..255, else a measure
    int32_t* value;
};

bool run_form(int id, int16_t ok, const std::vector<Field>& fields, std::vector<int16_t> units)
{
    std::vector<OVR_NUMBER> numbers;
    std::vector<OVR_MNUM> measures;
    numbers.reserve(fields.size());
    measures.reserve(fields.size());
    std::vector<void*> ovr;
    std::vector<FHRANGE> ranges;
    for (const Field& f : fields) {
        if (f.count) {
            numbers.push_back(OVR_NUMBER{OVT_NUMBER, f.obj, *f.value, 0, 1});
            ovr.push_back(&numbers.back());
            ranges.push_back(FHRANGE{f.obj, 0, 255});
        } else {
            measures.push_back(OVR_MNUM{OVT_MNUM, f.obj, *f.value, MEA_BASE, MEA_PAGE, 3, 0});
            ovr.push_back(&measures.back());
            // Within the largest page either way.
            ranges.push_back(FHRANGE{f.obj, -mst_mm(5000), mst_mm(5000)});
        }
    }
    ovr.push_back(nullptr);
    ranges.push_back(FHRANGE{-1, 0, 0});
    units.push_back(-1);
    FHM labels[] = {{MEA_PAGE, units.data()}, {-1, nullptr}};
    FHPB pb = modf_form(id, ok, IDCANCEL, -1);
    pb.ovrlst = ovr.data();
    pb.mslst = labels;
    pb.rnglst = ranges.data();
    if (!pb.tree || fom_fhand(&pb) != ok)
        return false;
    size_t n = 0, m = 0;
    for (const Field& f : fields)
        *f.value = f.count ? numbers[n++].num : measures[m++].num;
    return true;
}

int32_t redraw_all() { return pgm_func(modf_rddocs, nullptr, 1); }

}  // namespace

int32_t hlp_edit(EVD* evd)
{
    if (!evd->hwnd || (evd->t.type == EV_MCLICK && (evd->shift & kCtrlAlt)))
        return EV_NOTCONSUMED;
    usi_mset(hmove.idx < 0 ? kFormMove : hmove.type ? kFormMoveV : kFormMoveH);
    int32_t x = 0, y = 0;
    int16_t on_page = 0;
    int32_t r = dem_mpos(evd->hwnd, nullptr, evd->mousex, evd->mousey, &x, &y, &on_page);
    if (r < 0)
        return 0;
    int32_t shown[4] = {x - rul_xoff, y - rul_yoff, 0, 0};
    usi_codraw(0x33, MEA_BASE, MEA_PAGE, shown);
    const int16_t mode = pmmpb->hemode;
    if (evd->t.type == EV_MPOS && mode != kMoveV && mode != kMoveH)
        return 0;
    if (evd->t.type != EV_MPOS && (evd->mbut & 2) && hmove.idx < 0) {
        pmmpb->hemode = 0;
        mbox_update(SM_GUIDES, 1);
        evn_update(0);
        return 0;
    }
    if (!on_page && hmove.idx < 0)
        return 0;
    View v;
    if ((r = v.open(evd->hwnd)) < 0) {
        modf_report(r);
        return 0;
    }
    // A spread counts from its spine; either half takes the distance from there.
    if (mode != kZero && v.pi.dflag && x < 0)
        x = -x;
    switch (mode) {
    case kPlaceV:
    case kPlaceH: r = evd->t.type == EV_MPOS ? 0 : place(v, evd, x, y); break;
    case kDelete: r = find_hlp(v, x, y); break;
    case kZero: r = set_pinpos(v, x, y); break;
    case kMoveV:
    case kMoveH: r = move(v, evd, x, y); break;
    default: break;
    }
    modf_report(r);
    return 0;
}

void hlp_end()
{
    if (hmove.idx >= 0)
        finish_move(hmove.opos);
}

int32_t modf_mch()
{
    const int32_t hplo = dialog_layout();
    PLO lo{};
    if (!hplo || emm_get(hplo, 0, sizeof lo, &lo) < 0)
        return 0;
    int32_t rows = lo.mnrow, cols = lo.mncol;
    if (!run_form(IDD_COLUMNS, IDC_CR_OK,
                  {{IDC_CR_ROWS, true, &rows}, {IDC_CR_COLS, true, &cols}, {IDC_CR_YSPACE, false, &lo.yspace},
                   {IDC_CR_TMARG, false, &lo.tmarg}, {IDC_CR_BMARG, false, &lo.bmarg}, {IDC_CR_XSPACE, false, &lo.xspace},
                   {IDC_CR_LMARG, false, &lo.lmarg}, {IDC_CR_RMARG, false, &lo.rmarg}},
                  {IDC_CR_UNIT1, IDC_CR_UNIT2, IDC_CR_UNIT3, IDC_CR_UNIT4, IDC_CR_UNIT5, IDC_CR_UNIT6}))
        return 0;
    lo.mnrow = uint8_t(std::clamp(rows, 0, 255));
    lo.mncol = uint8_t(std::clamp(cols, 0, 255));
    const int32_t r = emm_put(hplo, 0, sizeof lo, &lo);
    if (r < 0)
        return r;
    if (pgm_gchdoc())
        dem_markchanged(0, true);
    return (pmmpb->visible & MMPB_VIS_HELPLINES) ? redraw_all() : 0;
}

int32_t modf_help()
{
    const int32_t hplo = dialog_layout();
    PLO lo{};
    if (!hplo || emm_get(hplo, 0, sizeof lo, &lo) < 0)
        return 0;
    int32_t w = int32_t(lo.rwidth), h = int32_t(lo.rheight);
    std::vector<int16_t> units;
    for (int16_t u = IDC_GR_UNIT0; u < IDC_GR_UNIT0 + 8; ++u)
        units.push_back(u);
    if (!run_form(IDD_GRID, IDC_GR_OK,
                  {{IDC_GR_XOFF, false, &lo.rxoff}, {IDC_GR_YOFF, false, &lo.ryoff}, {IDC_GR_W, false, &w},
                   {IDC_GR_H, false, &h}, {IDC_GR_RULX, false, &lo.rulxoff}, {IDC_GR_RULY, false, &lo.rulyoff},
                   {IDC_GR_MAGX, false, &lo.frsxoff}, {IDC_GR_MAGY, false, &lo.frsyoff}},
                  units))
        return 0;
    lo.rwidth = uint32_t(std::max(w, 0));
    lo.rheight = uint32_t(std::max(h, 0));
    const int32_t r = emm_put(hplo, 0, sizeof lo, &lo);
    if (r < 0)
        return r;
    if (pgm_gchdoc())
        dem_markchanged(0, true);
    const uint32_t shown = MMPB_VIS_PAGERULER | MMPB_VIS_GUIDERASTER | MMPB_VIS_FRAMESNAPAREA;
    return (pmmpb->visible & shown) ? redraw_all() : 0;
}

int32_t modf_delhlp()
{
    if (!modf_docchk())
        return 0;
    PINFO pi{};
    Lines l;
    int32_t r = pgm_pinfo(0, -1, &pi);
    if (r < 0 || !pi.hlplo || (r = read_lines(pi.hlplo, &l)) < 0)
        return r;
    if (l.h.empty() && l.v.empty()) {
        modf_alert(23);
        return 0;
    }
    if (modf_alert(24) != 1)
        return 0;
    l.h.clear();
    l.v.clear();
    if ((r = write_lines(pi.hlplo, l)) < 0)
        return r;
    dem_markchanged(0, true);
    return (pmmpb->visible & MMPB_VIS_HELPLINES) ? redraw_all() : 0;
}
