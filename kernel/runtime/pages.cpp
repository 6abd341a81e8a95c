// Page queries: the pages of the open documents and their current pages, the pages that share a
// sub-page, the layouts that govern a page, the page that holds a frame.

#include "vxk/pages.h"

#include <cstddef>

#include "runtime/doclist.h"
#include "store/access.h"
#include "store/docfield.h"
#include "store/pagerec.h"
#include "vxk/document.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

// Answers questions about pages by walking from documents to page lists, from pages to sub-pages,
// and from sub-pages back to their owners. A sub-page can belong to one page or, through an RK_SBL
// list, to several pages told apart by mpidx. Most queries take a page mode, which master_mode
// turns into a choice between master and layout pages; kOwnMode follows the document's own mode.
// Handle 0 stands for the current document or page in most calls. Setting the current page goes
// through vxk_docs::edit, the rest only reads.
constexpr uint16_t kOwnMode = PGM_OWNMODE;

// Among the pages of an owner list, the last one with the given side; side 0 falls back to the
// first entry.
int32_t side_page(int32_t hlst, int32_t side, int32_t* ppage) {
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    if (r < 0) return r;
    for (uint32_t i = n; i-- > 0;) {
        int32_t h;
        PGH pg;
        if ((r = dsm_lstsub(hlst, i, &h)) < 0) return r;
        // An entry that cannot be read as a page is passed over, while a failure of the list
        // itself ends the search.
        if (read_page(h, &pg) == 0 && pg.mpidx == side) {
            *ppage = h;
            return 0;
        }
    }
    // Only side 0 has a substitute: a list whose single page has mpidx 1 still answers side 0 with
    // that page. Side 1 without a match, or an empty list, gives DSM_EINDEX.
    if (side != 0 || n == 0) return DSM_EINDEX;
    return dsm_lstsub(hlst, 0, ppage);
}

// Master pages (true) or layout pages of a document in page mode pmode.
bool master_mode(uint16_t pmode, const DD& d) { return pmode == kOwnMode ? d.pmode != 0 : pmode != 0; }

int32_t page_list(int32_t hdoc, bool master, int32_t* plst)
{
    return doc_field(hdoc, master ? offsetof(DOC, mpglst) : offsetof(DOC, lpglst), plst);
}

// The page that holds sub-page `sub`: on a spread the side under the frame's centre.
int32_t page_of(int32_t sub, int32_t hfrh, int32_t* ppage)
{
    GSH sg;
    int32_t r = read_gsh(sub, &sg);
    if (r < 0) return r;
    GSH og;
    if (sg.own != 0 && read_gsh(sg.own, &og) == 0 && og.type == RK_SBL) {
        FRH f;
        if ((r = emm_get(hfrh, 0, sizeof(FRH), &f)) < 0) return r;
        // With xpos -3000 and width 4000 the centre is -1000, so side 0; with xpos -1000 it is
        // 1000, so side 1. A centre of exactly 0 belongs to side 1. The sum is taken in 64 bits so
        // it cannot overflow.
        const int32_t side = int64_t{f.xpos} + f.width / 2 < 0 ? 0 : 1;
        return side_page(sg.own, side, ppage);
    }
    // A sub-page with a single owner is looked up under two page subtypes; 3 is tried only if 1
    // finds nothing, and other errors are returned at once.
    r = dom_owner(sub, uint16_t{RK_PGH} << 8 | 1, ppage, nullptr);
    if (r == DSM_ENOTFOUND) r = dom_owner(sub, uint16_t{RK_PGH} << 8 | 3, ppage, nullptr);
    return r;
}

}  // namespace

// Copies the record out, so callers hold no block while they go on to other pages. open_record
// checks that the handle really is an RK_PGH record.
int32_t read_page(int32_t h, PGH* pg) {
    Block b;
    int32_t r = open_record(b, h, RK_PGH, sizeof(PGH), false);
    if (r < 0) return r;
    *pg = *b.as<PGH>();
    return 0;
}

int32_t first_subpage(int32_t hpgh, int32_t* psub) {
    Block b;
    int32_t r = open_record(b, hpgh, RK_PGH, sizeof(PGH), false);
    if (r < 0) return r;
    // The sub-page handles follow the fixed record. Both the count and the block's real size are
    // checked before the first one is read.
    if (b.as<PGH>()->nsub == 0 || !b.has(sizeof(PGH), 4)) return DSM_ENOTFOUND;
    *psub = b.i32(sizeof(PGH));
    return 0;
}

int32_t pgm_npgh(uint16_t pmode, int32_t hdoc, uint32_t* pn) {
    *pn = 0;
    // Cleared because the lookup may fail for a document that is not open. master_mode then sees
    // page mode 0, so kOwnMode counts its layout pages.
    DD d{};
    // A document named by its handle is counted whether it is open or not.
    const int32_t r = vxk_docs::find(hdoc, &d, nullptr);
    if (r < 0 && hdoc == 0) return r;
    int32_t lst;
    const int32_t rl = page_list(hdoc ? hdoc : d.hdoc, master_mode(pmode, d), &lst);
    return rl < 0 ? rl : dsm_lstnum(lst, pn);
}

int32_t pgm_gipgh(uint16_t pmode, int32_t hdoc, int32_t hmpgh, uint32_t* pidx) {
    DD d;
    int32_t r = vxk_docs::find(hdoc, &d, nullptr);
    if (r < 0) return r;
    const bool master = master_mode(pmode, d);
    // Handle 0 asks for the index of the current page, with no search of the list.
    if (hmpgh == 0) {
        *pidx = master ? d.mpidx : d.lpidx;
        return 0;
    }
    int32_t lst;
    uint32_t n = 0;
    if ((r = page_list(d.hdoc, master, &lst)) < 0 || (r = dsm_lstnum(lst, &n)) < 0) return r;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h;
        if ((r = dsm_lstsub(lst, i, &h)) < 0) return r;
        if (vxk_store::same_handle(h, hmpgh)) {
            *pidx = i;
            return 0;
        }
    }
    return DSM_ENOTFOUND;
}

int32_t pgm_ghpgh(uint16_t pmode, int32_t hdoc, int32_t index, int32_t* phmpgh, int32_t* phspgh) {
    if (phmpgh) *phmpgh = 0;
    if (phspgh) *phspgh = 0;
    DD d;
    int32_t r = vxk_docs::find(hdoc, &d, nullptr);
    if (r < 0) return r;
    const bool master = master_mode(pmode, d);
    // A negative index means the current page in the chosen mode.
    const uint32_t at = index < 0 ? (master ? d.mpidx : d.lpidx) : static_cast<uint32_t>(index);
    int32_t lst;
    int32_t h;
    if ((r = page_list(d.hdoc, master, &lst)) < 0 || (r = dsm_lstsub(lst, at, &h)) < 0) return r;
    // The sub-page is fetched before the page handle is handed out, so a failure leaves *phmpgh at
    // 0.
    if (phspgh && (r = first_subpage(h, phspgh)) < 0) return r;
    if (phmpgh) *phmpgh = h;
    return 0;
}

int32_t pgm_sipgh(uint16_t pmode, int32_t hdoc, int32_t index, int32_t* phmpgh, int32_t* phspgh) {
    bool master = false;
    int32_t h = 0;
    const int32_t r = vxk_docs::edit(hdoc, [&](DD& d) {
        master = master_mode(pmode, d);
        (master ? d.mpidx : d.lpidx) = static_cast<uint32_t>(index);
        h = d.hdoc;
    });
    if (r < 0 || (!phmpgh && !phspgh)) return r;
    // The mode and the document were settled inside the edit and are passed on as fixed values, so
    // the answer refers to the same list whose index was just set.
    return pgm_ghpgh(master ? 1 : 0, h, index, phmpgh, phspgh);
}

int32_t pgm_shpgh(uint16_t pmode, int32_t hdoc, int32_t hmpgh, uint32_t* pidx) {
    uint32_t idx = 0;
    // Handle 0 is refused here, because pgm_gipgh would answer it with the current page and the
    // call would succeed without changing anything.
    int32_t r = hmpgh == 0 ? DSM_ENOTFOUND : pgm_gipgh(pmode, hdoc, hmpgh, &idx);
    if (r < 0 || (r = pgm_sipgh(pmode, hdoc, static_cast<int32_t>(idx), nullptr, nullptr)) < 0) return r;
    if (pidx) *pidx = idx;
    return 0;
}

// A negative index describes the given page or sub-page itself; 0 or more picks one of the pages
// sharing its sub-page. The result is built in a local copy, so *pp is unchanged on failure.
int32_t pgm_pinfo(int32_t hpgh, int32_t index, PINFO* pp) {
    if (!pp) return DSM_EKIND;
    int32_t r;
    if (hpgh == 0 && (r = pgm_ghpgh(kOwnMode, 0, -1, &hpgh, nullptr)) < 0) return r;
    PGH given;
    if ((r = read_page(hpgh, &given)) < 0) return r;
    PINFO pi{};
    pi.stype = given.hd.stype;
    bool sflag = given.hd.stype == 2;
    int32_t sub = hpgh;
    if (!sflag && (r = first_subpage(hpgh, &sub)) < 0) return r;
    GSH sg;
    if ((r = read_gsh(sub, &sg)) < 0) return r;
    const int32_t owner = sg.own;
    // A sub-page is shared when its owner is an RK_SBL list. For a page, it is shared when the
    // owner of its first sub-page is something other than that page.
    bool shared;
    if (sflag) {
        GSH og;
        shared = owner != 0 && read_gsh(owner, &og) == 0 && og.type == RK_SBL;
    } else {
        shared = !same_handle(owner, hpgh);
    }
    uint32_t nmp = 1;
    if (shared && (r = dsm_lstnum(owner, &nmp)) < 0) return r;

    int32_t page = hpgh;
    if (index >= 0) {
        if (shared) {
            if ((r = side_page(owner, index, &page)) < 0) return r;
        } else {
            if (index != 0) return DSM_EINDEX;
            page = owner;
        }
        // Once a side has been picked, the answer describes a page, even if a sub-page was given.
        sflag = false;
    } else if (sflag) {
        // Described through its left side when two pages share it.
        if (shared) {
            if ((r = side_page(owner, 0, &page)) < 0) return r;
        } else {
            page = owner;
        }
    }
    if (page == 0) return DSM_ENOTFOUND;
    PGH pg;
    if ((r = read_page(page, &pg)) < 0) return r;
    if (!sflag && (r = pgm_hplo(page, &pi.hfplo, &pi.hlplo)) < 0) return r;

    pi.hpgh = page;
    pi.sflag = sflag;
    pi.nmp = nmp;
    pi.hspgh = sub;
    pi.mflag = (pg.hd.sstat & 0x80) ? 1 : 0;
    pi.hmpgr = (pi.mflag || sflag) ? 0 : pg.hmpg;
    pi.mpidx = sflag ? -1 : pg.mpidx;
    // The state bit 0x80 marks a master page, which is its own master here; a layout page refers
    // to its master through hmpg.
    const int32_t master = pi.mflag ? page : pg.hmpg;
    GSH mg;
    if (master != 0) {
        if ((r = read_gsh(master, &mg)) < 0) return r;
        pi.dflag = mg.stype != 1;
    }
    *pp = pi;
    return 0;
}

int32_t pgm_hplo(int32_t hmpgh, int32_t* phfplo, int32_t* phlplo) {
    if (phfplo) *phfplo = 0;
    if (phlplo) *phlplo = 0;
    int32_t r;
    if (hmpgh == 0 && (r = pgm_ghpgh(kOwnMode, 0, -1, &hmpgh, nullptr)) < 0) return r;
    PGH pg;
    if ((r = read_page(hmpgh, &pg)) < 0) return r;
    // A layout page answers with the layouts of its master page.
    if (!(pg.hd.sstat & 0x80) && (r = read_page(pg.hmpg, &pg)) < 0) return r;
    if (phfplo) *phfplo = pg.hmpg;
    if (phlplo) *phlplo = pg.loc;
    return 0;
}

int32_t pgm_frloc(int32_t hfrh, int32_t* phmpgh, int32_t* phspgh) {
    if (phmpgh) *phmpgh = 0;
    if (phspgh) *phspgh = 0;
    int32_t sub, page;
    // Goes up in two steps, from the frame to its sub-page and from there to the page. Both
    // results are stored only when both steps succeed.
    int32_t r = dom_owner(hfrh, uint16_t{RK_PGH} << 8 | 2, &sub, nullptr);
    if (r < 0 || (r = page_of(sub, hfrh, &page)) < 0) return r;
    if (phmpgh) *phmpgh = page;
    if (phspgh) *phspgh = sub;
    return 0;
}

int32_t pgm_xfrloc(int32_t hfrh, int32_t* phmpgh, int32_t* phspgh, int32_t) {
    int32_t page, sub;
    int32_t r = pgm_frloc(hfrh, &page, &sub);
    if (r < 0) return r;
    PGH pg;
    DD d;
    if ((r = read_page(page, &pg)) < 0) return r;
    // Master frames show through the current layout page.
    if ((pg.hd.sstat & 0x80) && vxk_docs::find(0, &d, nullptr) == 0 && d.pmode == 0) {
        if ((r = pgm_ghpgh(0, 0, -1, nullptr, &sub)) < 0 || (r = page_of(sub, hfrh, &page)) < 0) return r;
    }
    if (phmpgh) *phmpgh = page;
    if (phspgh) *phspgh = sub;
    return 0;
}
