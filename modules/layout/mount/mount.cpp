// The mount module: places two or four document pages on one printed sheet, in page order, in
// folded groups of four, as one booklet, or four to a sheet. The print command asks it for the
// placement list of the pages it prints; the dialog "Mount" chooses the arrangement.

#include <cstring>
#include <new>
#include <vector>

#include "mount.h"
#include "mountres.h"
#include "mstart.h"
#include "vxk/form.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

// A placement request runs in stages: plf_gpgf checks that the pages share one format, orientation
// and size, then plf_mkdoqppl turns that size into sheet positions, builds the records and copies
// them into a memory block whose handle goes back in the request. gl_mode links the dialog to this
// path: OK in dlg_mount writes it, mod_xfunc and plf_mkdoqppl read it. The table subpos is shared
// as well, so plf_mkdoqppl has to fill it before place or plf_mk1423 makes records.
uint16_t gl_mode = MNT_SEQUENTIAL;

namespace {

constexpr uint32_t kId = vx_fourcc("SPLG");
constexpr uint32_t kXid = vx_fourcc("xPRL");
constexpr uint8_t kLandscape = 0x80;      // PLO header sstat
constexpr uint16_t kMirrorPage = 0x1;     // PMPB.flags
constexpr uint32_t kFull = 100000;
constexpr int16_t kSourceImport = 2;

// The offsets of the positions on a sheet, made anew for every list.
struct POS {
    int32_t x, y;
};
// A list with two positions a sheet renews just the first two entries and leaves the others as
// they were, so place must get a p below the current mode.
POS subpos[4];

HWND prev_owner = nullptr;

INT_PTR CALLBACK dlg_mount(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    // Kept apart from gl_mode until OK, so Cancel and closing the window drop it. It is static
    // because the procedure is entered anew for each message.
    static uint16_t choice = 0;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        // The window set before is kept here, and OK, Cancel and WM_CLOSE put it back before the
        // dialog ends.
        prev_owner = usi_sthwnd(dlg);
        choice = gl_mode;
        CheckRadioButton(dlg, IDC_MNT_SEQ, IDC_MNT_QUAD, IDC_MNT_SEQ + choice);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id >= IDC_MNT_SEQ && id <= IDC_MNT_QUAD) {
            // The button ids follow the order of the MNT_ values, so the difference is the
            // arrangement: 12 - 10 gives 2, MNT_BOOKLET.
            choice = uint16_t(id - IDC_MNT_SEQ);
            return TRUE;
        }
        // A picture stands for the choice beside it.
        if (id >= IDC_MNT_PIC1 && id <= IDC_MNT_PIC5) {
            // IDC_MNT_PIC5 is 23 and IDC_MNT_PIC4 is 24, so the range tested is the four ids 20 to
            // 23, one for each arrangement.
            choice = uint16_t(id - IDC_MNT_PIC1);
            CheckRadioButton(dlg, IDC_MNT_SEQ, IDC_MNT_QUAD, IDC_MNT_SEQ + choice);
            return TRUE;
        }
        if (id == IDOK)
            gl_mode = choice;
        if (id == IDOK || id == IDCANCEL) {
            usi_sthwnd(prev_owner);
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        usi_sthwnd(prev_owner);
        EndDialog(dlg, 1);
        return TRUE;
    default: return FALSE;
    }
}

int32_t run_dialog()
{
    DialogBoxParamA(_hModule, "MOUNT", usi_gthwnd(), dlg_mount, 0);
    return 0;
}

// The paper format, landscape bit and size of the layout that governs page hpgh.
int32_t page_format(int32_t hpgh, int16_t* format, uint16_t* land, uint32_t* w, uint32_t* h)
{
    int32_t hplo = 0;
    int32_t r = pgm_hplo(hpgh, &hplo, nullptr);
    PLO plo{};
    if (r >= 0)
        r = emm_get(hplo, 0, sizeof plo, &plo);
    if (r < 0)
        return r;
    CLR size{};
    if ((r = mca_pgsize(nullptr, hpgh, &size, nullptr, nullptr, 1)) < 0)
        return r;
    *format = plo.format;
    *land = (plo.hd.sstat & kLandscape) ? 1 : 0;
    *w = size.w;
    *h = size.h;
    return 0;
}

// One placement record of page index `page` at position p.
int32_t place(PPD* rec, int32_t hdoc, int32_t page, int p, uint16_t flags, const CLR& area)
{
    *rec = PPD{};
    const int32_t r = pgm_ghpgh(0, hdoc, page, &rec->hpgh, nullptr);
    rec->xpos = subpos[p].x;
    rec->ypos = subpos[p].y;
    rec->area = area;
    rec->flags = flags;
    rec->scale = kFull;
    return r;
}

}  // namespace

int32_t plf_gpgf(int32_t hdoc, void*, CLR* psize, uint16_t* npgs, uint16_t* flg, uint32_t from, uint32_t to)
{
    uint32_t n = 0;
    int32_t r = pgm_npgh(0, hdoc, &n);
    if (r < 0)
        return r;
    *npgs = uint16_t(n);
    int16_t result = 0;
    // Indices past the document's end are not looked at. A range without pages leaves psize and
    // *flg untouched and answers 0.
    for (uint32_t i = from; i <= to && i < n; ++i) {
        int32_t hpgh = 0;
        int16_t format = 0;
        uint16_t land = 0;
        uint32_t w = 0, h = 0;
        if ((r = pgm_ghpgh(0, hdoc, int32_t(i), &hpgh, nullptr)) < 0 ||
            (r = page_format(hpgh, &format, &land, &w, &h)) < 0)
            return r;
        // The first page sets format and orientation; the loop stops at the first difference, so
        // comparing with the page before equals comparing with the first.
        if (i == from) {
            result = format;
            *flg = land;
        } else if (format != result || land != *flg || uint32_t(psize->w) != w || uint32_t(psize->h) != h) {
            // Pages of another size cannot share the sheets' positions.
            psize->w = int32_t(w);
            psize->h = int32_t(h);
            return MNT_MIXED;
        }
        psize->w = int32_t(w);
        psize->h = int32_t(h);
    }
    return result;
}

PPD* plf_mk1423(void*, PPD* next, int32_t hdoc, uint16_t r, int32_t start, int32_t end, int32_t last, const CLR* area)
{
    bool carry = false;  // an empty first slot hands the new-sheet bit on
    // Each round makes one sheet side, and the low and high page swap slots from side to side:
    // 0..7 gives 7 0, 1 6, 5 2, 3 4. The group needs an even number of pages, or the middle one
    // would be lost.
    for (int32_t i = 0; i < (end - start + 1) / 2; ++i) {
        const int32_t slot0 = i % 2 == 0 ? end - i : start + i;
        const int32_t slot1 = i % 2 == 0 ? start + i : end - i;
        const int32_t pages[2] = {slot0, slot1};
        for (int s = 0; s < 2; ++s) {
            if (pages[s] > last) {
                if (s == 0)
                    carry = true;
                continue;
            }
            uint16_t flags = r;
            if (s == 0 || carry)
                flags |= PPD_NEWSHEET;
            carry = false;
            place(next++, hdoc, pages[s], s, flags, *area);
        }
    }
    return next;
}

int32_t plf_mkdoqppl(void* pfnc, int16_t srcfrmt, CLR psize, uint16_t flag, int16_t mode, int32_t hdoc,
                     int32_t pgfrom, int32_t pgto, int32_t* phppd)
{
    *phppd = -1;
    const int32_t n = pgto - pgfrom + 1;
    const int16_t copies = set_pmpb()->ncopies;
    // Three pages in two copies need six records; a copy count below 2 counts as one.
    const int32_t count = n <= 0 ? 0 : copies < 2 ? n : copies * n;
    uint32_t w = uint32_t(psize.w), h = uint32_t(psize.h);
    // psize holds the page as it stands; a paper format alone would lose its orientation.
    (void)srcfrmt;
    const int32_t x0 = psize.x, y0 = psize.y;
    subpos[0] = {-x0, -y0};
    if (mode == 4) {
        // With w 2100, h 2970 and the offset 1000, 2000 the positions are (-1000, -2000), (1971,
        // -2000), (-1000, 101) and (1971, 101); the extra 1 keeps neighbours from sharing an edge.
        subpos[1] = {int32_t(h) + 1 - x0, -y0};
        subpos[2] = {-x0, int32_t(w) + 1 - y0};
        subpos[3] = {int32_t(h) + 1 - x0, int32_t(w) + 1 - y0};
    } else {
        subpos[1] = {-x0, int32_t(w) + 1 - y0};
    }
    // Landscape pages (flag 1) get no turn and no mirroring, even when kMirrorPage is set.
    uint16_t rot = flag == 0 ? PPD_TURNED | PPD_XMIRROR : 0;
    if (rot && (set_pmpb()->flags & kMirrorPage))
        rot |= PPD_YMIRROR;
    const CLR area{0, 0, w, h};

    std::vector<PPD> recs;
    try {
        // Sized in full beforehand because the records are written through a bare pointer. The
        // folded paths leave out pages after pgto, so they stay within count.
        recs.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    PPD* end = recs.data();
    // Folding needs exactly one copy; with more, the pages go in order even if a folded
    // arrangement is chosen.
    if (mode == 2 && (gl_mode == MNT_FOLDED || gl_mode == MNT_BOOKLET) && copies == 1) {
        if (gl_mode == MNT_FOLDED) {
            for (int32_t s = pgfrom; s <= pgto; s += 4)
                end = plf_mk1423(pfnc, end, hdoc, rot, s, s + 3, pgto, &area);
        } else {
            // An odd count is rounded up to an even one with an empty last page: five pages become
            // the group 0..5.
            end = plf_mk1423(pfnc, end, hdoc, rot, pgfrom, pgto + (n % 2), pgto, &area);
        }
    } else {
        const int32_t each = copies < 1 ? 1 : copies;
        for (int32_t k = 0; k < count; ++k) {
            // Copies of a page follow one another: three pages in two copies give 0 0 1 1 2 2, so
            // the two copies of a page share a sheet.
            const int p = int(k % mode);
            place(end++, hdoc, pgfrom + k / each, p, uint16_t(rot | (p == 0 ? PPD_NEWSHEET : 0)), area);
        }
    }
    const uint32_t size = uint32_t((end - recs.data()) * sizeof(PPD));
    void* a = nullptr;
    int32_t hppd = 0;
    // An empty list still gets a block of 4 zeroed bytes, so the caller receives a valid handle
    // with no record in it.
    if (emm_alloc(size ? size : 4, 0, &hppd, &a) < 0)
        return -1;
    std::memset(a, 0, size ? size : 4);
    std::memcpy(a, recs.data(), size);
    emm_ewrite(hppd);
    *phppd = hppd;
    return 0;
}

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_initids(xm, kId, kXid) < 0)
        return XMD_EVERSION;
    return 0;
}

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    // An import start must not stop for a dialog; other sources open it.
    if (source != kSourceImport)
        run_dialog();
    return 0;
}

int32_t mod_exit(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, int(XM_NAMELEN), buf); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case 0:
    case 100: return run_dialog();
    case 1: {
        auto* pl = static_cast<MXFP_PRLIST*>(par);
        // Set first, so that the early returns below leave no stale handle in the request.
        pl->hppd = -1;
        // Requests count pages from 1 in the low 16 bits, the lists from 0: pages 1 to 3 become 0
        // to 2.
        const uint32_t from = (pl->pgfrom & 0xFFFF) - 1, to = (pl->pgto & 0xFFFF) - 1;
        uint16_t npgs = 0, flg = 0;
        const int32_t format = plf_gpgf(pl->hdoc, pfnc, &pl->psize, &npgs, &flg, from, to);
        if (format == MNT_MIXED)
            return MNT_BADSIZE;
        // -1 itself is a user size and goes on to the placement.
        if (format < -1)
            return -1;  // a damaged page list prints nothing
        return plf_mkdoqppl(pfnc, int16_t(format), pl->psize, flg, gl_mode == MNT_QUAD ? 4 : 2, pl->hdoc,
                            int32_t(from), int32_t(to), &pl->hppd);
    }
    default: return 0;
    }
}
