// Three document-wide settings of the page-layout group: the page format (paper size,
// orientation, single or facing pages, with the conversion of a document between the two), the
// units of measure (with every stored length converted when the base measure changes) and the
// numbering of a range of pages. Each also sets the program's defaults.

#include <algorithm>
#include <iterator>
#include <cstring>
#include <numeric>

#include "mstart.h"
#include "page.h"
#include "pagedlg.h"
#include "pageres.h"
#include "vxk/docman.h"
#include "vxk/form.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/spread.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxwin/controls.h"

namespace {

constexpr uint8_t kFacing = 0x80;     // DOC sstat
constexpr uint8_t kLandscape = 0x80;  // PLO sstat
constexpr uint8_t kSidePage = 3;      // PGH subtype of one side of a spread
constexpr uint8_t kSinglePage = 1;
constexpr int16_t kBusy = 7;          // mouse forms
constexpr int16_t kArrow = 0;
constexpr int16_t kLeft = 1, kRight = 2;  // answers of "Convert to Facing Pages"
constexpr int32_t kLeastSide = 1, kMostSide = 5000;  // page sides, mm

template <class T>
int32_t read(int32_t h, T* t)
{
    return emm_get(h, 0, sizeof(T), t);
}
template <class T>
int32_t write(int32_t h, const T& t)
{
    return emm_put(h, 0, sizeof(T), const_cast<T*>(&t));
}

// Ends a command: its status reported as commands report, the arrow back.
int32_t finish(int32_t r)
{
    usi_mset(kArrow);
    page_report(r);
    return r < 0 ? r : 0;
}

// A change of the document (when there is one) and the defaults begins, with the busy form.
void begin_change(int32_t hdoc)
{
    if (hdoc)
        dem_chgdoc(0);
    usi_mset(kBusy);
}

// And ends: the modules are told, the document is shown anew (wflag as pgm_display takes it).
int32_t end_change(int32_t hdoc, int16_t wflag, int32_t r)
{
    if (hdoc)
        dem_chgdoc(1);
    evn_update(0);
    if (hdoc)
        pgm_display(0, 1, wflag);
    return finish(r);
}

// ---- page format ----

int16_t fmt_objs[] = {IDC_FMT_USER, 3, 4, 5, 6, 7, 8, 9, 10, -1};
int16_t orient_objs[] = {IDC_FMT_PORTRAIT, IDC_FMT_LANDSCAPE, -1};
int16_t type_objs[] = {IDC_FMT_SINGLE, IDC_FMT_FACING, -1};
int16_t size_units[] = {IDC_FMT_WUNIT, IDC_FMT_HUNIT, -1};
int16_t size_exits[] = {IDC_FMT_USER, 3, 4, 5, 6, 7, 8, 9, 10, IDC_FMT_PORTRAIT, IDC_FMT_LANDSCAPE, -1};

// A user size is typed; a paper format shows its size and takes an orientation.
FHOMR size_rules[] = {
    {FHC_ANYSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_SETFLAG, IDC_FMT_WIDTH, FHF_EDITABLE},
    {FHC_ANYSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_SETFLAG, IDC_FMT_HEIGHT, FHF_EDITABLE},
    {FHC_ANYSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_CLRFLAG, IDC_FMT_PORTRAIT, FHF_SELECTABLE},
    {FHC_ANYSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_CLRFLAG, IDC_FMT_LANDSCAPE, FHF_SELECTABLE},
    {FHC_NOSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_CLRFLAG, IDC_FMT_WIDTH, FHF_EDITABLE},
    {FHC_NOSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_CLRFLAG, IDC_FMT_HEIGHT, FHF_EDITABLE},
    {FHC_NOSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_SETFLAG, IDC_FMT_PORTRAIT, FHF_SELECTABLE},
    {FHC_NOSTATE, IDC_FMT_USER, FHS_SELECTED, FHC_SETFLAG, IDC_FMT_LANDSCAPE, FHF_SELECTABLE},
    {FHOMR_END, 0, 0, 0, 0, 0},
};

// The size of paper format index (1..8, 0 the user size) in the orientation.
void paper_size(int16_t index, int16_t orient, uint32_t* w, uint32_t* h)
{
    if (index <= 0)
        return;
    mca_formsize(int16_t(index - 1), w, h);
    if (orient == 1)
        std::swap(*w, *h);
}

// A document made facing (the first page on the right with `right`) or single again: its master
// references, current master page and sub-pages follow.
int32_t convert_pages(int32_t hdoc, bool to_facing, bool right)
{
    DOC d;
    int32_t r = read(hdoc, &d);
    if (r < 0)
        return r;
    d.hd.sstat = uint8_t(to_facing ? d.hd.sstat | kFacing : d.hd.sstat & ~kFacing);
    int32_t first = 0;
    PGH pg;
    if ((r = write(hdoc, d)) < 0 || (r = dsm_lstsub(d.lpglst, 0, &first)) < 0 || (r = read(first, &pg)) < 0)
        return r;
    int32_t start = 0;
    if (to_facing ? right : pg.mpidx == 1) {
        pg.hd.stype = to_facing ? kSidePage : kSinglePage;
        pg.mpidx = to_facing ? 1 : -1;
        if ((r = write(first, pg)) < 0)
            return r;
        start = 1;
    }
    const int16_t mode = to_facing ? 1 : 0;
    uint32_t cur = 0;
    if ((r = pgm_mpgref(mode, d.lpglst, 0, -1, d.mpglst, start)) < 0 || (r = pgm_gipgh(1, hdoc, 0, &cur)) < 0 ||
        (r = pgm_sipgh(1, hdoc, int32_t(to_facing ? cur * 2 : cur / 2), nullptr, nullptr)) < 0)
        return r;
    uint32_t n = 0;
    if ((r = dsm_lstnum(d.lpglst, &n)) < 0 || uint32_t(start) >= n)
        return r;
    int32_t subs = 0;
    if ((r = pgm_crsublst(d.lpglst, mode, start, -1, &subs)) < 0)
        return r;
    if ((r = pgm_subsort(subs, mode)) < 0) {
        emm_rel(subs);
        return r;
    }
    return pgm_subrep(d.lpglst, subs, mode, start, -1);
}

// The size into the page's format layout, and into the program's default layout.
int32_t store_size(int32_t hplo, int16_t index, uint32_t w, uint32_t h, int16_t orient)
{
    for (int32_t target : {hplo, pmmpb->hplo}) {
        PLO p;
        int32_t r = target ? read(target, &p) : 0;
        if (!target || r < 0) {
            if (r < 0)
                return r;
            continue;
        }
        p.format = int16_t(index - 1);
        p.uwidth = w;
        p.uheight = h;
        p.hd.sstat = uint8_t(orient == 1 ? p.hd.sstat | kLandscape : p.hd.sstat & ~kLandscape);
        if ((r = write(target, p)) < 0)
            return r;
        if (target == pmmpb->hplo)
            break;
    }
    return 0;
}

// ---- units of measure ----

// Each unit as mul / div base units, for the bases 0.1 micrometre, millipoint and the user's.
struct UNIT {
    char name[4];
    int32_t mul[3];
    int32_t div[3];
};
UNIT stdm[7] = {
    {{'i', 'n', 'c', 'h'}, {254000, 72000, 0}, {1, 1, 0}},  {{'p', 'i', 'c', 'a'}, {127000, 12000, 0}, {3, 1, 0}},
    {{'c', 'm', ' ', ' '}, {100000, 3600000, 0}, {1, 127, 0}}, {{'c', 'i', 'c', ' '}, {45120, 1624320, 0}, {1, 127, 0}},
    {{'p', 't', ' ', ' '}, {31750, 1000, 0}, {9, 1, 0}},     {{'m', 'm', ' ', ' '}, {10000, 360000, 0}, {1, 127, 0}},
    {{'p', ' ', ' ', ' '}, {3760, 135360, 0}, {1, 127, 0}},
};
constexpr int kUnitInch = 0, kUnitPica = 1, kUnitCm = 2, kUnitCicero = 3, kUnitPt = 4, kUnitMm = 5, kUnitP = 6;
MEASURE user_bm{};  // the user basis the third column was made for

// A row of the dialog: its name field (mul and div follow it) and its last good values.
constexpr int16_t kRows[4] = {IDC_MSR_BASE, IDC_MSR_PAGE, IDC_MSR_FONT, IDC_MSR_LINE};

struct Units {
    char names[4][256];
    OVR_TEXT name[4];
    OVR_NUMBER mul[4], div[4];
    MEASURE good[4];  // what each row showed last that could be used
    FHPB pb;
};
Units* units = nullptr;  // the dialog running

MEASURE measure_of(const Units& u, int k)
{
    MEASURE m{};
    std::memcpy(m.name, u.names[k], strnlen(u.names[k], 4));
    m.mul = u.mul[k].num;
    m.div = u.div[k].num;
    return m;
}

void show_row(Units& u, int k, const MEASURE& m)
{
    std::memset(u.names[k], 0, sizeof u.names[k]);
    std::memcpy(u.names[k], m.name, strnlen(m.name, 4));
    u.mul[k].num = m.mul;
    u.div[k].num = m.div;
    u.good[k] = m;
}

// The form hands the fields over before a quick button and shows them again after it: the rows are
// read and written in the overlays.

// A row with a 0 goes back to its last good values, with the alert saying so.
bool usable(Units& u, int k, int32_t mul, int32_t div)
{
    if (mul != 0 && div != 0)
        return true;
    show_row(u, k, u.good[k]);
    mst_alert(ALERT_WRONGPARAM);
    return false;
}

// The user column for basis m / d millimetres (reduced first), cached with the basis.
bool user_column(int32_t* m, int32_t* d)
{
    const int64_t g0 = std::gcd(int64_t(*m), int64_t(*d));
    const bool same = user_bm.mul == *m && user_bm.div == *d;
    *m = int32_t(*m / g0);
    *d = int32_t(*d / g0);
    if (same)
        return true;
    for (UNIT& u : stdm) {
        const int64_t a = int64_t(u.mul[0]) * *d, b = int64_t(u.div[0]) * *m * 10000;
        const int64_t g = std::gcd(a, b);
        if (a / g > INT32_MAX || b / g > INT32_MAX)
            return false;
        u.mul[2] = int32_t(a / g);
        u.div[2] = int32_t(b / g);
    }
    user_bm = MEASURE{*m, *d, {}};
    return true;
}

int16_t pgmsr_sel(FHSEL* sel)
{
    Units& u = *units;
    const int16_t id = sel->obidx;
    if (id == IDC_MSR_UM || id == IDC_MSR_MPT) {
        show_row(u, 0, id == IDC_MSR_UM ? MEASURE{1, 10000, {'.', '1', '\xB5', 'm'}} : MEASURE{127, 360000, {'m', 'p', 't', ' '}});
        return -1;
    }
    struct Button {
        int16_t id, row, unit;
    };
    static const Button buttons[] = {{IDC_MSR_PGCM, 1, kUnitCm},   {IDC_MSR_PGCICA, 1, kUnitCicero},
                                     {IDC_MSR_PGINCH, 1, kUnitInch}, {IDC_MSR_PGPICA, 1, kUnitPica},
                                     {IDC_MSR_FNMM, 2, kUnitMm},   {IDC_MSR_FNP, 2, kUnitP},
                                     {IDC_MSR_FNPT, 2, kUnitPt},   {IDC_MSR_LNMM, 3, kUnitMm},
                                     {IDC_MSR_LNP, 3, kUnitP},     {IDC_MSR_LNPT, 3, kUnitPt}};
    const Button* b = std::find_if(std::begin(buttons), std::end(buttons), [&](const Button& x) { return x.id == id; });
    if (b == std::end(buttons))
        return -1;
    int32_t m = u.mul[0].num, d = u.div[0].num;
    if (!usable(u, 0, m, d))
        return -1;
    int column = 2;
    if (m == 1 && d == 10000) {
        column = 0;
    } else if (m == 127 && d == 360000) {
        column = 1;
    } else {
        if (!user_column(&m, &d)) {
            show_row(u, 0, u.good[0]);
            mst_alert(ALERT_WRONGPARAM);
            return -1;
        }
        MEASURE basis = measure_of(u, 0);
        basis.mul = m;
        basis.div = d;
        show_row(u, 0, basis);
    }
    const UNIT& unit = stdm[b->unit];
    MEASURE row{unit.mul[column], unit.div[column], {}};
    std::memcpy(row.name, unit.name, 4);
    show_row(u, b->row, row);
    return -1;
}

int16_t msr_sellst[] = {IDC_MSR_UM, IDC_MSR_MPT, IDC_MSR_PGCM, IDC_MSR_PGCICA, IDC_MSR_PGINCH, IDC_MSR_PGPICA,
                        IDC_MSR_FNMM, IDC_MSR_FNP, IDC_MSR_FNPT, IDC_MSR_LNMM, IDC_MSR_LNP, IDC_MSR_LNPT, -1};

bool same_measure(const MEASURE& a, const MEASURE& b) { return a.mul == b.mul && a.div == b.div; }

// The program's defaults in the new base measure: lengths, default objects and the default ruler.
int32_t convert_defaults(MEASURE from, MEASURE to)
{
    int32_t **lengths = nullptr, **handles = nullptr, **rulers = nullptr;
    set_measure(0, &lengths, &handles, &rulers);
    {
        MeasureSlotGuard base(MEA_BASE), second(MEA_BASE2);
        mca_mset(MEA_BASE, from.mul, from.div);
        mca_mset(MEA_BASE2, to.mul, to.div);
        for (int32_t** p = lengths; p && *p; ++p)
            **p = mca_m(**p, MEA_BASE, MEA_BASE2, 0, 0);
    }
    int32_t r = 0;
    for (int32_t** p = handles; r >= 0 && p && *p; ++p)
        if (**p)
            r = mca_bmobj(**p, from, to, 0);
    for (int32_t** p = rulers; r >= 0 && p && *p; ++p) {
        void* text = nullptr;
        uint32_t size = 0;
        if (!**p || (r = emm_write(**p, &text, &size)) < 0)
            continue;
        mca_bmtxt(static_cast<uint8_t*>(text), int32_t(size), from, to);
        r = emm_ewrite(**p);
    }
    return r;
}

int32_t store_units(int32_t hdoc, const MEASURE m[4])
{
    int32_t r = 0;
    if (hdoc) {
        DOC d;
        if ((r = read(hdoc, &d)) < 0)
            return r;
        if (!same_measure(d.basem, m[0]) && (r = mca_bmobj(hdoc, d.basem, m[0], 0)) < 0)
            return r;
        // The conversion may have moved nothing but lengths; the record is read again.
        if ((r = read(hdoc, &d)) < 0)
            return r;
        d.basem = m[0];
        d.pagem = m[1];
        d.fontm = m[2];
        d.linem = m[3];
        if ((r = write(hdoc, d)) < 0)
            return r;
    }
    if (!same_measure(pmmpb->basem, m[0]) && (r = convert_defaults(pmmpb->basem, m[0])) < 0)
        return r;
    MEASURE* slots[4] = {&pmmpb->basem, &pmmpb->pagem, &pmmpb->fontm, &pmmpb->linem};
    for (int k = 0; k < 4; ++k) {
        *slots[k] = m[k];
        mca_mset(int16_t(k), m[k].mul, m[k].div);
    }
    return 0;
}

// ---- page numbering ----

int16_t style_objs[] = {6, 7, 8, 9, 10, -1};

}  // namespace

int32_t modp_size(uint16_t)
{
    const int32_t hdoc = pgm_gchdoc();
    int32_t hplo = pmmpb->hplo;
    int16_t type = (pmmpb->flags & MMPB_DOUBLEPAGES) ? 1 : 0;
    int32_t r = 0;
    if (hdoc) {
        PINFO pi{};
        if ((r = pgm_pinfo(0, -1, &pi)) < 0)
            return finish(r);
        hplo = pi.hfplo;
        PGH pg;
        if ((r = read(pi.hpgh, &pg)) < 0)
            return finish(r);
        type = pg.hd.stype == kSidePage ? 1 : 0;
    }
    PLO plo;
    if (!hplo || (r = read(hplo, &plo)) < 0)
        return finish(hplo ? r : DSM_ENOTFOUND);
    const int16_t index = plo.format >= 0 && plo.format <= 7 ? int16_t(plo.format + 1) : 0;
    int16_t orient = index ? ((plo.hd.sstat & kLandscape) ? 1 : 0) : -1;
    uint32_t w = plo.uwidth, h = plo.uheight;
    paper_size(index, orient, &w, &h);

    OVR_RBUT fmt{OVT_RBUT, fmt_objs, index};
    OVR_MNUM width{OVT_MNUM, IDC_FMT_WIDTH, int32_t(w), MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM height{OVT_MNUM, IDC_FMT_HEIGHT, int32_t(h), MEA_BASE, MEA_PAGE, 2, 1};
    OVR_XRBUT orientation{OVT_XRBUT, orient_objs, orient, -1};
    OVR_RBUT kind{OVT_RBUT, type_objs, type};
    void* overlays[] = {&fmt, &width, &height, &orientation, &kind, nullptr};
    FHM labels[] = {{MEA_PAGE, size_units}, {-1, nullptr}};
    // A page side of 1 mm to 5 m: a page of nothing would be a line.
    const int32_t least = mst_mm(kLeastSide), most = mst_mm(kMostSide);
    const FHRANGE ranges[] = {{IDC_FMT_WIDTH, least, most}, {IDC_FMT_HEIGHT, least, most}, {-1, 0, 0}};
    FHPB pb = page_fhpb(-1, IDC_FMT_OK, IDC_FMT_CANCEL, overlays);
    pb.omropen = size_rules;
    pb.omrlst = size_rules;
    pb.mslst = labels;
    pb.exlst = size_exits;
    pb.rnglst = ranges;
    const int16_t exit = page_form(pb, IDD_SIZE, [&](int16_t obj) {
        if (obj == IDC_FMT_OK)
            return false;
        if (obj == IDC_FMT_USER)
            orientation.sel = -1;
        else if (orientation.sel < 0)
            orientation.sel = 0;
        uint32_t pw = uint32_t(width.num), ph = uint32_t(height.num);
        paper_size(fmt.sel, orientation.sel, &pw, &ph);
        width.num = int32_t(pw);
        height.num = int32_t(ph);
        return true;
    });
    if (exit != IDC_FMT_OK)
        return 0;

    const bool type_changed = kind.sel != type;
    bool convert = type_changed && hdoc;
    bool right = false;
    if (convert) {
        const int16_t a = mst_alert(kind.sel ? ALERT_TOFACING : ALERT_TOSINGLE);
        convert = kind.sel ? (a == kLeft || a == kRight) : a == 1;
        right = a == kRight;
    }
    begin_change(hdoc);
    if (convert)
        r = convert_pages(hdoc, kind.sel == 1, right);
    if (r >= 0)
        r = store_size(hplo, fmt.sel, uint32_t(width.num), uint32_t(height.num), orientation.sel);
    if (r >= 0 && type_changed && (convert || !hdoc))
        pmmpb->flags = kind.sel ? pmmpb->flags | MMPB_DOUBLEPAGES : pmmpb->flags & ~MMPB_DOUBLEPAGES;
    return end_change(hdoc, 1, r);
}

int32_t modp_measure(uint16_t)
{
    const int32_t hdoc = pgm_gchdoc();
    MEASURE now[4] = {pmmpb->basem, pmmpb->pagem, pmmpb->fontm, pmmpb->linem};
    int32_t r = 0;
    if (hdoc) {
        DOC d;
        if ((r = read(hdoc, &d)) < 0)
            return finish(r);
        now[0] = d.basem;
        now[1] = d.pagem;
        now[2] = d.fontm;
        now[3] = d.linem;
    }
    Units u{};
    void* overlays[13];
    FHRANGE ranges[9];
    for (int k = 0; k < 4; ++k) {
        u.name[k] = OVR_TEXT{OVT_TEXT, kRows[k], u.names[k]};
        u.mul[k] = OVR_NUMBER{OVT_NUMBER, int16_t(kRows[k] + 1), 0, 0, 1};
        u.div[k] = OVR_NUMBER{OVT_NUMBER, int16_t(kRows[k] + 2), 0, 0, 1};
        show_row(u, k, now[k]);
        overlays[3 * k] = &u.name[k];
        overlays[3 * k + 1] = &u.mul[k];
        overlays[3 * k + 2] = &u.div[k];
        ranges[2 * k] = FHRANGE{int16_t(kRows[k] + 1), 0, INT32_MAX};
        ranges[2 * k + 1] = FHRANGE{int16_t(kRows[k] + 2), 0, INT32_MAX};
    }
    overlays[12] = nullptr;
    ranges[8] = FHRANGE{-1, 0, 0};
    u.pb = page_fhpb(-1, IDC_MSR_OK, IDC_MSR_CANCEL, overlays);
    u.pb.sellst = msr_sellst;
    u.pb.psel = pgmsr_sel;
    u.pb.rnglst = ranges;
    Units* outer = units;
    units = &u;
    const int16_t exit = page_form(u.pb, IDD_MEASURE, [&](int16_t) {
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k)
            ok = usable(u, k, u.mul[k].num, u.div[k].num);
        return !ok;
    });
    units = outer;
    if (exit != IDC_MSR_OK)
        return 0;
    MEASURE m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = measure_of(u, k);
    begin_change(hdoc);
    return end_change(hdoc, 0, store_units(hdoc, m));
}

int32_t modp_pgnum(uint16_t)
{
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 0;
    }
    int32_t from = 1, last = 1, r;
    uint32_t n = 0;
    int32_t page = 0;
    PGH pg;
    if ((r = get_doubpgs(&from, &last)) < 0 || (r = pgm_npgh(0, 0, &n)) < 0 ||
        (r = pgm_ghpgh(0, 0, -1, &page, nullptr)) < 0 || (r = read(page, &pg)) < 0)
        return finish(r);
    OVR_RBUT style{OVT_RBUT, style_objs, int16_t(std::clamp<int>(pmmpb->pgntype, 0, 4))};
    OVR_NUMBER first{OVT_NUMBER, IDC_NUM_FROM, from, 0, 1};
    OVR_NUMBER to{OVT_NUMBER, IDC_NUM_TO, int32_t(n), 0, 1};
    OVR_NUMBER start{OVT_NUMBER, IDC_NUM_START, pg.number == -1 ? from : pg.number, 0, 1};
    void* overlays[] = {&style, &first, &to, &start, nullptr};
    const FHRANGE ranges[] = {{IDC_NUM_FROM, 0, INT32_MAX}, {IDC_NUM_TO, 0, INT32_MAX}, {IDC_NUM_START, 0, INT32_MAX},
                              {-1, 0, 0}};
    FHPB pb = page_fhpb(IDC_NUM_FROM, IDC_NUM_OK, IDC_NUM_CANCEL, overlays);
    pb.rnglst = ranges;
    const int16_t exit =
        page_form(pb, IDD_PGNUM, [&](int16_t) { return range_corrected(int32_t(n), &first.num, &to.num); });
    if (exit != IDC_NUM_OK)
        return 0;
    begin_change(hdoc);
    for (int32_t i = first.num; r >= 0 && i <= to.num; ++i) {
        if ((r = pgm_ghpgh(0, 0, i - 1, &page, nullptr)) < 0 || (r = read(page, &pg)) < 0)
            break;
        pg.number = start.num + (i - first.num);
        pg.ntype = uint16_t(style.sel);
        r = write(page, pg);
    }
    if (r >= 0)
        pmmpb->pgntype = style.sel;
    return end_change(hdoc, 0, r);
}
