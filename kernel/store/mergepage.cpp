// Merging master pages and layout pages: the merged pages take the target's page format, single
// and facing pages are reconciled, master entries form a resource list of single pages or
// left/right pairs, and layout pages are inserted so that left and right pages keep alternating.

#include <cstddef>
#include <cstring>
#include <vector>

#include "access.h"
#include "mergeint.h"
#include "pagerec.h"
#include "vxk/alert.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/spread.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

// Brings the pages of one document into another in three steps, each an entry point run through
// guarded: mrg_fplo links the source's masters to the target's format, mrg_pgmode gives the source
// the target's single or facing mode, and mrg_pglst moves the layout pages. The insertion looks
// only at the target's facing flag, so the modes have to agree beforehand. The mpg_ functions
// present a master list as entries of one page or of a left/right pair; list_pairs decides which,
// and the index arithmetic rests on its answer. Sides are 0 for left, 1 for right and -1 for
// neither.
constexpr uint32_t kNameMax = 260;
constexpr uint8_t kFacing = 0x80;     // DOC sstat: facing pages
constexpr uint8_t kSinglePage = 1;    // PGH subtype
constexpr uint8_t kSidePage = 3;      // PGH subtype: one side of a spread
constexpr int16_t kAbsent = -1;       // pgdb_pos: 0xFFFF, no such page
constexpr int32_t kNone = -1;         // no page range

// Alert 144 buttons: Left, Right, Cancel; 145: Yes, Cancel; 146: Modify, Insert, Cancel.
constexpr int16_t kAlertSingle = 144, kAlertFacing = 145, kAlertOrder = 146;

using Handles = std::vector<int32_t>;

// Hands out a copy of the fixed part, so later changes to the document do not show in it.
int32_t read_doc(int32_t hdoc, DOC* d)
{
    Block b;
    int32_t r = open_record(b, hdoc, RK_DOC, sizeof(DOC), false);
    if (r == 0)
        *d = *b.as<DOC>();
    return r;
}

// A master list holds left/right pairs when its first master page is one side of a spread.
int32_t list_pairs(int32_t hlst, bool* pairs)
{
    *pairs = false;
    // Only the first master is looked at, so a list must not mix single pages with pairs. An empty
    // list reports single pages.
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    if (r < 0 || n == 0)
        return r;
    int32_t first;
    int16_t db = 0;
    if ((r = dsm_lstsub(hlst, 0, &first)) < 0 || (r = mpg_dbstat(first, &db)) < 0)
        return r;
    *pairs = db != 0;
    return 0;
}

// The list position of master entry idx (its left page for pairs).
int32_t master_at(int32_t hlst, uint32_t idx, int32_t* phpgh, bool* pairs = nullptr)
{
    bool dbl;
    int32_t r = list_pairs(hlst, &dbl);
    if (r < 0)
        return r;
    if (pairs)
        *pairs = dbl;
    // Entry 3 of a paired list starts at position 6. The product is formed in 64 bits, so an index
    // whose double no longer fits 32 bits gives DSM_EINDEX instead of wrapping to another entry.
    const uint64_t pos = dbl ? uint64_t{idx} * 2 : idx;
    return pos > 0xFFFFFFFF ? DSM_EINDEX : dsm_lstsub(hlst, static_cast<uint32_t>(pos), phpgh);
}

// The name of master entry idx lies behind the header and handles of its first sub-page, which
// b holds open for writing.
int32_t name_place(int32_t hlst, uint32_t idx, Block& b, uint32_t* poff)
{
    int32_t hmpg, sub;
    int32_t r = master_at(hlst, idx, &hmpg);
    if (r < 0 || (r = first_subpage(hmpg, &sub)) < 0 || (r = open_record(b, sub, RK_PGH, sizeof(PGH), true)) < 0)
        return r;
    // With nsub 2 the name starts 8 bytes behind the fixed part. A count that leads past the block
    // is refused below.
    const uint64_t off = sizeof(PGH) + 4 * uint64_t{b.as<PGH>()->nsub};
    if (!b.has(0, off))
        return EMM_ERANGE;
    *poff = static_cast<uint32_t>(off);
    return 0;
}

int32_t count(int32_t hlst, uint32_t* pn)
{
    *pn = 0;
    // A document without such a list has handle 0, which counts as an empty list.
    return hlst ? dsm_lstnum(hlst, pn) : 0;
}

// Subtype and side are written together because they must agree: the callers pair kSidePage with
// side 1 and kSinglePage with -1.
int32_t set_side(int32_t hpgh, uint8_t stype, int32_t side)
{
    Block b;
    int32_t r = open_record(b, hpgh, RK_PGH, sizeof(PGH), true);
    if (r == 0) {
        b.gsh()->stype = stype;
        b.as<PGH>()->mpidx = side;
    }
    return r;
}

// ---- single and facing pages ----

int32_t page_mode(int32_t hdoc, int32_t hlst)
{
    DOC target, source;
    int32_t r = read_doc(hdoc, &target);
    if (r < 0 || (r = read_doc(hlst, &source)) < 0)
        return r;
    const bool facing = target.hd.sstat & kFacing;
    // With equal modes there is nothing to ask or convert.
    if (facing == static_cast<bool>(source.hd.sstat & kFacing))
        return 0;
    // c is the index of the first page whose frames are sorted anew: 1 leaves the opening page
    // out, 0 starts with it.
    int32_t c = 0;
    if (facing) {
        const int16_t a = fom_alert(kAlertSingle);
        // Any answer but Left or Right cancels, and nothing has been changed by then.
        if (a != 1 && a != 2)
            return MRG_CANCEL;
        c = a == 2 ? 1 : 0;
    } else if (fom_alert(kAlertFacing) != 1) {
        return MRG_CANCEL;
    }
    {
        Block b;
        if ((r = open_record(b, hlst, RK_DOC, sizeof(DOC), true)) < 0)
            return r;
        // The source takes over the target's facing bit and keeps its other sstat bits. The inner
        // scope ends the write access before the page calls below.
        b.gsh()->sstat = static_cast<uint8_t>((b.gsh()->sstat & ~kFacing) | (facing ? kFacing : 0));
    }
    uint32_t n = 0;
    if ((r = count(source.lpglst, &n)) < 0)
        return r;
    if (n > 0) {
        int32_t first;
        PGH pg;
        if ((r = dsm_lstsub(source.lpglst, 0, &first)) < 0 || (r = read_page(first, &pg)) < 0)
            return r;
        // Right was chosen: the opening page becomes a right page standing alone, and the frame
        // work begins with the page after it.
        if (facing && c == 1) {
            r = set_side(first, kSidePage, 1);
        } else if (!facing && pg.mpidx == 1) {
            // A right page opening the document stays alone as a single page.
            c = 1;
            r = set_side(first, kSinglePage, -1);
        } else {
            c = 0;
        }
        if (r < 0)
            return r;
    }
    const int16_t mode = facing ? 1 : 0;
    // Master references are converted even if there are no layout pages; only the frame work after
    // this is left out then.
    if ((r = pgm_mpgref(mode, source.lpglst, 0, -1, source.mpglst, c)) < 0 || n == 0)
        return r;
    // The frames go to the sides they now lie on, the pages before c keeping theirs.
    int32_t hsub = 0;
    if ((r = pgm_crsublst(source.lpglst, mode, c, -1, &hsub)) < 0 || hsub == 0)
        return r;
    // After a failed sort hsub has to be released here. Otherwise it goes on to pgm_subrep.
    if ((r = pgm_subsort(hsub, mode)) < 0) {
        emm_rel(hsub);
        return r;
    }
    return pgm_subrep(source.lpglst, hsub, mode, c, -1);
}

// ---- inserting layout pages ----

int16_t side_of(int32_t hpggsl, int32_t idx)
{
    // Errors and indexes outside the list both give kAbsent, so callers may ask for the page
    // before the first or after the last without a range test.
    int16_t s = kAbsent;
    return pgdb_pos(hpggsl, idx, &s) < 0 ? kAbsent : s;
}

// Which target pages (numbered after the insertion) change side, and which joins follow.
struct Plan {
    // An inclusive range of list indexes. If both ends are negative, the user is not asked and no
    // page changes side.
    int32_t from = kNone;
    int32_t to = kNone;
    uint32_t flags = 0;
    bool join_after = false;  // the last inserted page is joined with its successor
    int32_t partner = kNone;  // the page that gets a partner when pages are inserted (from if kNone)
};

constexpr uint32_t kJoinBefore = 0x0C;  // pages ipos - 1 and ipos become a spread
constexpr uint32_t kJoinAfter = 0x30;   // the last inserted page and its successor become one
// These bits go when pages are inserted instead of shifted. 0x08 and 0x20 remain, so a join asked
// for with 0x28 would survive whole while one asked for with 0x10 is dropped.
constexpr uint32_t kDroppedByInsert = 0x10 | 0x04 | 0x01;

// F and L are the sides of the first and last inserted page, B and A those of the target pages
// before and after the gap. The four branches go through the combinations of F and L; a source of
// single pages matches none and gets an empty plan.
Plan plan(int16_t F, int16_t L, int16_t B, int16_t A, int32_t ipos, int32_t n_old, int32_t n_new)
{
    Plan p;
    // The gap begins on a left page if a right page precedes it or a left page follows it.
    const bool start_left = B == 1 || A == 0;
    // Holds only if there is neither a neighbour before nor one after, as in an empty target; the
    // pages then go in as they are.
    if (!start_left && B != 0 && A != 1)
        return p;
    // With 4 old and 3 new pages the last index is 6.
    const int32_t last = n_old + n_new - 1;
    auto range = [&](int32_t from, int32_t to) {
        p.from = from;
        p.to = to;
    };
    // Whole spreads fit where a left page is due. Two pages put into an opened spread at ipos 1
    // give the range 0 to 2: the old left page and both new ones change, and the old right page,
    // now at 3, keeps its side.
    if (F == 0 && L == 1) {
        if (!start_left) {
            range(ipos - 1, ipos + n_new - 1);
            p.flags = 0x10;
        }
    } else if (F == 1 && L == 0) {
        // Where a left page is due, just the new pages change side. Otherwise the block fits
        // between a left and a right page: 0x28 joins its first page to the one before and its
        // last to the one after, and no side changes.
        if (start_left)
            range(ipos, ipos + n_new - 1);
        else
            p.flags = 0x28;
    } else if (F == 1 && L == 1) {
        if (start_left) {
            // At the front, a block running from right to right can stand before a left page
            // unchanged. Further on, the pages from ipos to the end change side.
            if (ipos != 0)
                range(ipos, last);
        } else if (ipos == 0) {
            range(0, n_new - 1);
            p.flags = 0x10;
        } else {
            // The first new page completes the left page before it. One page inserted at ipos 1
            // among 4 old ones also gives the range 2 to 4, the old pages now behind it.
            p.flags = 8;
            if (ipos != n_old)
                range(ipos + n_new, last);
        }
    } else if (F == 0 && L == 0) {
        // At the front the range starts at -1, as no page precedes the block, and only its end
        // marks the change. At the end of the list no side changes.
        if (start_left) {
            if (ipos == 0)
                range(-1, n_new - 1);
            else if (ipos != n_old) {
                range(ipos - 1, last);
                // The page before the block is a right page that has its partner; the lone one
                // is the block's last left page (a partner for the page before would put three
                // pages on one sub-page).
                p.partner = ipos + n_new - 1;
            }
        } else if (ipos == 0) {
            // The block's last left page joins the right page that used to open the document.
            p.flags = 0x20;
        } else if (ipos == n_old) {
            // Appended after a lone left page: that page and the new ones change, nothing else
            // follows.
            range(ipos - 1, ipos - 1 + n_new);
        } else {
            range(ipos - 1, last);
            p.join_after = true;
        }
    }
    return p;
}

// Moves the source's layout pages, keeping their order, into the target list at ipos.
int32_t move_pages(int32_t hsrc, int32_t hdst, int32_t ipos)
{
    Handles pages;
    int32_t r = merge_entries(hsrc, &pages);
    // Going from the last page to the first and linking each at the same ipos restores the order:
    // c, then b, then a gives a, b, c. Pages moved before an error stay in the target.
    for (size_t k = pages.size(); r >= 0 && k-- > 0;) {
        if ((r = dsm_unlink(pages[k], hsrc)) < 0)
            break;
        if ((r = dsm_glink(static_cast<uint32_t>(ipos), pages[k], hdst)) < 0) {
            // A page that cannot move stays where it was.
            if (dsm_glink(static_cast<uint32_t>(k), pages[k], hsrc) < 0)
                dsm_odelete(pages[k]);
            break;
        }
    }
    return r < 0 ? r : 0;
}

int32_t insert_pages(int32_t hdoc, int32_t hlst, int32_t ipos)
{
    DOC target, source;
    int32_t r = read_doc(hdoc, &target);
    if (r < 0 || (r = read_doc(hlst, &source)) < 0)
        return r;
    uint32_t nold = 0, nnew = 0;
    if ((r = count(target.lpglst, &nold)) < 0 || (r = count(source.lpglst, &nnew)) < 0)
        return r;
    if (nnew == 0)
        return 0;
    // ipos may equal the number of old pages, which appends.
    if (ipos < 0 || static_cast<uint32_t>(ipos) > nold)
        return DSM_EINDEX;
    const int32_t n_old = static_cast<int32_t>(nold), n_new = static_cast<int32_t>(nnew);
    // The sides must be read now, since the cut and the moves below change what stands at these
    // indexes.
    const int16_t B = side_of(target.lpglst, ipos - 1), A = side_of(target.lpglst, ipos);
    Plan p;
    // A target with single pages keeps the default plan: no range, no joins, the pages are just
    // moved.
    if (target.hd.sstat & kFacing)
        p = plan(side_of(source.lpglst, 0), side_of(source.lpglst, n_new - 1), B, A, ipos, n_old, n_new);
    bool modify = true;
    // The user is asked only if pages would change side. Cancelling leaves both lists as they
    // were, because nothing has been moved yet.
    if (p.from >= 0 || p.to >= 0) {
        const int32_t s = A == kAbsent ? 1 : A + 1;
        const int16_t a = fom_alert(kAlertOrder, p.from < 1 ? 1 : p.from + s, p.to + 1);
        if (a != 1 && a != 2)
            return MRG_CANCEL;
        modify = a == 1;
    }
    usi_mset(USI_BUSY);
    // A gap between the left and right page of one spread requires that spread to be cut before
    // anything goes between them.
    if (B == 0 && A == 1 && ipos >= 1 && ipos <= n_old - 1 && (r = pgm_dbcut(target.lpglst, ipos - 1, nullptr, nullptr)) < 0)
        return r;
    if ((r = move_pages(source.lpglst, target.lpglst, ipos)) < 0)
        return r;
    uint32_t total = 0;
    if (p.from >= 0 || p.to >= 0) {
        // The comparison amounts to ipos < n_old, so the last inserted page has a successor. One
        // page inserted at 1 among 4 old ones joins pages 1 and 2, before any sides are shifted.
        if (p.join_after && ipos - 1 + n_new < n_old + n_new - 1 &&
            (r = pgm_dbpaste(target.lpglst, ipos - 1 + n_new)) < 0)
            return r;
        if (modify) {
            if ((r = pgm_sublshift(target.lpglst, target.mpglst, p.from, p.to)) < 0)
                return r;
        } else {
            int32_t inserted = 0;
            const int32_t first = p.partner != kNone ? p.partner : p.from;
            if (first >= 0) {
                if ((r = pgm_inspgh(hdoc, first)) < 0)
                    return r;
                // A result of pgm_inspgh that is not negative is taken as the number of pages
                // added, by which later indexes have moved.
                inserted += r;
            }
            if ((r = count(target.lpglst, &total)) < 0)
                return r;
            // p.to was numbered before the extra pages came in: 5 becomes 6 after one of them. If
            // that lies past the end, no second insertion is made.
            const int64_t at = int64_t{p.to} + inserted;
            if (at < total) {
                // If a right page stands there, the new page goes behind it rather than in front.
                const int16_t side = side_of(target.lpglst, static_cast<int32_t>(at));
                if ((r = pgm_inspgh(hdoc, static_cast<int32_t>(at + (side == 1 ? 1 : 0)))) < 0)
                    return r;
            }
            p.flags &= ~kDroppedByInsert;
        }
    }
    // Counted again because the insertions above may have lengthened the list, and the join below
    // must not reach past its end.
    if ((r = count(target.lpglst, &total)) < 0)
        return r;
    if ((p.flags & kJoinBefore) && ipos >= 1 && (r = pgm_dbpaste(target.lpglst, ipos - 1)) < 0)
        return r;
    if ((p.flags & kJoinAfter) && int64_t{ipos} + n_new < total &&
        (r = pgm_dbpaste(target.lpglst, ipos + n_new - 1)) < 0)
        return r;
    return 0;
}

// ---- page format ----

int32_t first_master(int32_t hdoc, int32_t* phmpg)
{
    DOC d;
    uint32_t n = 0;
    *phmpg = 0;
    int32_t r = read_doc(hdoc, &d);
    // An empty master list succeeds with handle 0, which take_format treats as nothing to do.
    if (r < 0 || (r = count(d.mpglst, &n)) < 0 || n == 0)
        return r;
    return dsm_lstsub(d.mpglst, 0, phmpg);
}

int32_t take_format(int32_t hdoc, int32_t hlst)
{
    int32_t tm, sm, tfplo = 0, sfplo = 0;
    DOC source;
    int32_t r = first_master(hdoc, &tm);
    if (r < 0 || (r = first_master(hlst, &sm)) < 0 || tm == 0 || sm == 0)
        return r;
    if ((r = pgm_hplo(tm, &tfplo, nullptr)) < 0 || (r = pgm_hplo(sm, &sfplo, nullptr)) < 0 ||
        (r = read_doc(hlst, &source)) < 0)
        return r;
    // Nothing to move if a format is missing or both documents already share one.
    if (tfplo == 0 || sfplo == 0 || same_handle(tfplo, sfplo))
        return 0;
    Handles masters;
    if ((r = merge_entries(source.mpglst, &masters)) < 0)
        return r;
    int32_t last = 0;
    for (int32_t m : masters) {
        PGH pg;
        if ((r = read_page(m, &pg)) < 0)
            return r;
        // Only masters linked to the format of the source's first master are moved over; others
        // keep theirs.
        if (!same_handle(pg.hmpg, sfplo))
            continue;
        if ((last = dsm_overlink(sfplo, tfplo, m)) < 0)
            return last;
    }
    // Done once after the loop, because sfplo is still compared with each master until then.
    r = dsm_isodel(last, sfplo);
    return r < 0 ? r : 0;
}

}  // namespace

int32_t mrg_fplo(int32_t hdoc, int32_t hlst)
{
    return guarded([&] { return take_format(hdoc, hlst); });
}

// The third argument has no influence on the result.
int32_t mrg_pgmode(int32_t hdoc, int32_t hlst, int32_t)
{
    return guarded([&] { return page_mode(hdoc, hlst); });
}

int32_t mrg_pglst(int32_t hdoc, int32_t hlst, int32_t ipos)
{
    return guarded([&] { return insert_pages(hdoc, hlst, ipos); });
}

int32_t pgdb_pos(int32_t hpggsl, int32_t firstidx, int16_t* mpidx)
{
    if (!mpidx)
        return DSM_EKIND;
    *mpidx = kAbsent;
    int32_t r;
    // List 0 stands for the layout pages of the current document.
    if (hpggsl == 0) {
        DOC d;
        const int32_t hdoc = pgm_gchdoc();
        if (hdoc == 0)
            return DSM_ENOTFOUND;
        if ((r = read_doc(hdoc, &d)) < 0)
            return r;
        hpggsl = d.lpglst;
    }
    uint32_t n = 0;
    // An index outside the list is no error: *mpidx already holds kAbsent.
    if ((r = dsm_lstnum(hpggsl, &n)) < 0 || firstidx < 0 || static_cast<uint32_t>(firstidx) >= n)
        return r;
    int32_t h;
    PGH pg;
    if ((r = dsm_lstsub(hpggsl, static_cast<uint32_t>(firstidx), &h)) < 0 || (r = read_page(h, &pg)) < 0)
        return r;
    *mpidx = static_cast<int16_t>(pg.mpidx);
    return 0;
}

int32_t mpg_dbstat(int32_t mpg, int16_t* db_flag)
{
    GSH g;
    int32_t r = read_gsh(mpg, &g);
    if (r < 0)
        return r;
    if (g.type != RK_PGH)
        return DSM_EKIND;
    *db_flag = g.stype == kSidePage ? 1 : 0;
    return 0;
}

int32_t mpg_getname(int32_t hlst, uint32_t idx, char* pnbuf)
{
    uint32_t off;
    Block b;
    int32_t r = name_place(hlst, idx, b, &off);
    if (r < 0)
        return r;
    uint32_t n = 0;
    // Ends at the zero, at the end of the block or after 259 characters, so a name without a
    // terminator cannot run on. pnbuf must hold 260 bytes.
    while (uint64_t{off} + n < b.size() && n < kNameMax - 1 && b.p()[off + n])
        ++n;
    std::memcpy(pnbuf, b.p() + off, n);
    pnbuf[n] = 0;
    return 0;
}

int32_t mpg_setname(int32_t hlst, uint32_t idx, char* pname)
{
    uint32_t off;
    Block b;
    int32_t r = name_place(hlst, idx, b, &off);
    if (r < 0)
        return r;
    const size_t len = strnlen(pname, kNameMax - 1);
    if ((r = b.resize(static_cast<uint32_t>(off + len + 1))) < 0)
        return r;
    std::memcpy(b.p() + off, pname, len);
    b.p()[off + len] = 0;
    return 0;
}

int32_t mpg_copy(int32_t hlsrc, uint32_t idx, int32_t hldst)
{
    if (same_handle(hlsrc, hldst))
        return 0;
    int32_t h;
    bool pairs;
    int32_t r = master_at(hlsrc, idx, &h, &pairs);
    if (r < 0 || (r = dsm_link(h, hldst)) < 0 || !pairs)
        return r < 0 ? r : 0;
    // Both halves are linked or neither. A left page without its partner would put each later pair
    // one position off.
    if ((r = merge_link_entry(hlsrc, 2 * idx + 1, hldst)) < 0)
        dsm_unlink(h, hldst);
    return r;
}

int32_t mpg_npages(int32_t hlst, uint32_t* pnentry)
{
    bool pairs;
    int32_t r = list_pairs(hlst, &pairs);
    if (r == 0)
        r = dsm_lstnum(hlst, pnentry);
    // Six pages in a paired list are three entries.
    if (r == 0 && pairs)
        *pnentry /= 2;
    return r;
}

int32_t mpg_check(int32_t hlst, uint32_t, uint8_t, int32_t, int32_t hul)
{
    if (hlst == 0)
        return 2;
    return guarded([&]() -> int32_t {
        Handles masters;
        bool pairs;
        int32_t r = list_pairs(hlst, &pairs);
        if (r < 0 || (r = merge_entries(hlst, &masters)) < 0)
            return r;
        struct Check {
            uint32_t entry;
            int32_t hul;
        };
        for (size_t p = 0; p < masters.size(); ++p) {
            // Both halves count for the same entry: positions 4 and 5 are entry 2.
            Check c{static_cast<uint32_t>(pairs ? p / 2 : p), hul};
            r = dsm_ownfunc(
                masters[p],
                [](DOWNER* d) {
                    const auto* c = static_cast<const Check*>(d->par);
                    return d->type == RK_PGH ? mrg_uentry(c->hul, c->entry, d->hown, -1) : int32_t{0};
                },
                0, &c);
            if (r < 0)
                return r;
        }
        return 0;
    });
}

int32_t mpg_trans(int32_t hlst, int32_t hrlst, uint32_t, uint32_t nw, int32_t href, int32_t)
{
    bool pairs;
    PGH pg;
    int32_t r = list_pairs(hlst, &pairs);
    if (r < 0 || (r = read_page(href, &pg)) < 0)
        return r;
    uint64_t pos = pairs ? uint64_t{nw} * 2 : nw;
    // A layout page goes to the master of its own side: for entry 3 a right page takes position 7
    // and a left page 6. A single page has -1 and adds nothing.
    if (pg.mpidx != -1)
        pos += static_cast<uint32_t>(pg.mpidx);
    int32_t master;
    if (pos > 0xFFFFFFFF || (r = dsm_lstsub(hrlst, static_cast<uint32_t>(pos), &master)) < 0)
        return r < 0 ? r : DSM_EINDEX;
    if (same_handle(master, pg.hmpg))
        return 0;
    // The old master is read from the page itself, so the old entry number is not needed.
    // dsm_isodel gets that master after the page has left it.
    r = dsm_isodel(dsm_overlink(pg.hmpg, master, href), pg.hmpg);
    return r < 0 ? r : 0;
}

int32_t mpg_delete(int32_t hlst, uint32_t idx)
{
    int32_t h;
    bool pairs;
    // The form of the list is settled before anything is unlinked, since list_pairs looks at the
    // first master, which may be the one to go.
    int32_t r = master_at(hlst, idx, &h, &pairs);
    if (r < 0)
        return r;
    const uint32_t pos = pairs ? 2 * idx : idx;
    if ((r = merge_unlink_entry(hlst, pos)) < 0 || !pairs)
        return r;
    // The right page has moved into the left one's place.
    return merge_unlink_entry(hlst, pos);
}

int32_t mpg_select(int32_t hgsl, uint32_t idx, int16_t* psel)
{
    int32_t h;
    // The left page answers for the whole pair.
    int32_t r = master_at(hgsl, idx, &h);
    return r < 0 ? r : merge_selected(h, psel);
}
