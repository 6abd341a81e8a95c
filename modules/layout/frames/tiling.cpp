// Tiling frames: their kind (of their own size, portrait or landscape), and "Automatic Tiling",
// which covers a range of pages with tiles of the printer's printable size or takes them away.

#include <algorithm>
#include <cstdint>

#include "frames.h"
#include "framesres.h"
#include "vxk/alert.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/printer.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

constexpr uint16_t kTiles = 0xF20;
constexpr int16_t kAlertNoPrinter = 31;
constexpr int16_t kAlertOverlap = 32;
// A positive result of prn_form, so a test for negative errors alone would let it through.
constexpr int32_t kNoPrinter = 311;
// Stays below INT32_MAX, 2147483647, so the capped count fits the form's 32-bit number field.
constexpr uint64_t kMaxTiles = 2000000000;
constexpr uint8_t kFree = 1, kPortrait = 2, kLandscape = 3;

// The dialog's state, kept from one opening to the next.
struct TileForm {
    OVR_MNUM hover{OVT_MNUM, IDC_AT_HOVER, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM vover{OVT_MNUM, IDC_AT_VOVER, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM pagew{OVT_MNUM, IDC_AT_PAGEW, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM pageh{OVT_MNUM, IDC_AT_PAGEH, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM printw{OVT_MNUM, IDC_AT_PRINTW, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_MNUM printh{OVT_MNUM, IDC_AT_PRINTH, 0, MEA_BASE, MEA_PAGE, 2, 1};
    OVR_RBUT orient{OVT_RBUT, nullptr, 0};
    OVR_RBUT del{OVT_RBUT, nullptr, 0};
    OVR_NUMBER tiles{OVT_NUMBER, IDC_AT_TILES, 0, 0, 1};
    OVR_NUMBER first{OVT_NUMBER, IDC_AT_FIRST, 1, 0, 1};
    OVR_NUMBER last{OVT_NUMBER, IDC_AT_LAST, 1, 0, 1};
};
TileForm mypb;
// Cleared only after Create. Until then each opening sets the range to the whole document and
// counts the tiles anew; afterwards the last entries stay.
char first_call = 1;

// The order matters: the code takes selection 0 as unrotated here and as "delete the old tiles" in
// the list below.
int16_t orient_buttons[] = {IDC_AT_UNROTATED, IDC_AT_ROTATED, -1};
int16_t delete_buttons[] = {IDC_AT_DELYES, IDC_AT_DELNO, -1};
int16_t exits[] = {IDC_AT_CALC, IDC_AT_CREATE, IDC_AT_DELETE, -1};
int16_t units[] = {IDC_AT_UNIT0, IDC_AT_UNIT0 + 1, IDC_AT_UNIT0 + 2, IDC_AT_UNIT0 + 3, IDC_AT_UNIT0 + 4,
                   IDC_AT_UNIT0 + 5, -1};

// One page's layout of tiles. count gives the tiles along a side and each visits their corners, so
// the number shown and the tiles created come from the same arithmetic.
struct Grid {
    uint32_t pagew = 0, pageh = 0;
    uint32_t tilew = 0, tileh = 0;
    uint32_t hover = 0, vover = 0;

    // Positions along one side: from 0 on by (tile - overlap) while below the side; an overlap
    // larger than the tile gives one.
    static uint64_t count(uint32_t side, uint32_t tile, uint32_t over)
    {
        // Must come before the subtraction: the values are unsigned, so a larger overlap would
        // wrap round, and an equal one would lead to a division by zero.
        if (over >= tile)
            return 1;
        const uint64_t step = tile - over;
        // Rounds up so that the far edge is covered. A side of 297 with tiles of 200 and an
        // overlap of 10 has a step of 190, and (297 + 189) / 190 gives 2 tiles, at 0 and 190.
        return side == 0 ? 1 : (uint64_t(side) + step - 1) / step;
    }
    uint64_t per_page() const { return count(pagew, tilew, hover) * count(pageh, tileh, vover); }
    template <class F>
    int32_t each(F f) const
    {
        const uint64_t cols = count(pagew, tilew, hover), rows = count(pageh, tileh, vover);
        // A step of 0 goes together with a count of 1, so the single tile lies at the origin.
        const uint64_t xs = tilew > hover ? tilew - hover : 0, ys = tileh > vover ? tileh - vover : 0;
        for (uint64_t r = 0; r < rows; ++r)
            for (uint64_t c = 0; c < cols; ++c) {
                // The products are formed in 64 bits and capped, as a position has to fit the
                // signed 32-bit coordinates.
                const int32_t e = f(int32_t(std::min<uint64_t>(c * xs, INT32_MAX)),
                                    int32_t(std::min<uint64_t>(r * ys, INT32_MAX)));
                // The first error ends the walk; tiles made before it stay.
                if (e < 0)
                    return e;
            }
        return 0;
    }
};

// The layout page at number n (1 = the first) and the sub-page that holds its frames; false past
// the end of the document.
bool page_at(uint32_t n, int32_t* hmpgh, int32_t* hspgh, int32_t* perr)
{
    // Pages are counted from 1 here but from 0 in the call, so page 1 is asked for as 0.
    const int32_t r = pgm_ghpgh(0, 0, int32_t(n - 1), hmpgh, hspgh);
    // Running past the end is no error: *perr is not touched, so the 0 the callers start with
    // makes their loops end normally.
    if (r == DSM_ENOTFOUND || r == DSM_EINDEX)
        return false;
    *perr = r < 0 ? r : 0;
    return r >= 0;
}

int32_t delete_tiles(uint32_t from, uint32_t to)
{
    for (uint32_t n = from; n <= to; ++n) {
        int32_t hmpgh = 0, hspgh = 0, r = 0;
        if (!page_at(n, &hmpgh, &hspgh, &r))
            return r;
        r = fre_func(hspgh, 0, kTiles, FRS_ALL, nullptr, del_ppa, nullptr, nullptr);
        // A page without tiles is no failure, and the loop goes on to the next one.
        if (r < 0 && r != FRE_NOFRAME)
            return r;
    }
    return 0;
}

int32_t create_tiles(const Grid& g, bool free, bool unrotated, uint32_t from, uint32_t to)
{
    for (uint32_t n = from; n <= to; ++n) {
        int32_t hmpgh = 0, hspgh = 0, r = 0;
        if (!page_at(n, &hmpgh, &hspgh, &r))
            return r;
        // The tiles are made row by row from the top left, on the sub-page that holds the frames.
        r = g.each([&](int32_t x, int32_t y) {
            return create_ppa(x, y, g.tilew, g.tileh, free ? 1 : 0, unrotated ? 1 : 0, hspgh);
        });
        if (r < 0)
            return r;
    }
    return 0;
}

int32_t ppa_stype(FFPB* p)
{
    const int16_t t = pmmpb->pstype;
    const uint8_t kind = t == 0 ? kFree : t == 1 ? kPortrait : kLandscape;
    GSH g{};
    int32_t r = emm_get(p->d.hdat, 0, sizeof g, &g);
    if (r < 0)
        return r;
    // A tile that already has the kind is skipped, with d.hfrh set to -1 in the same way as in the
    // other callbacks.
    if (g.stype == kind) {
        p->d.hfrh = -1;
        return 0;
    }
    g.stype = kind;
    if ((r = emm_put(p->d.hdat, 0, sizeof g, &g)) < 0)
        return r;
    return dom_mark(p->d.hfrh);
}

}  // namespace

int32_t modf_pstype()
{
    // Failures go to modf_report, as the function itself returns 0 in either case.
    const int32_t r = fre_func(0, FFC_REDRAW, kTiles, FRS_SELECTED, nullptr, ppa_stype, nullptr, nullptr);
    modf_report(r);
    return 0;
}

// Takes the frame off its page and deletes it. The result of the unlinking is passed into
// dsm_isodel, so both steps end in one result.
int32_t del_ppa(FFPB* p)
{
    const int32_t r = dsm_isodel(dsm_unlink(p->d.hfrh, p->hpgh), p->d.hfrh);
    if (r < 0)
        return r;
    // The handle is cleared because the frame it named no longer exists.
    p->d.hfrh = 0;
    return 0;
}

// Builds the frame and its data record apart from the page and links them in only when both are
// complete, so a failure on the way leaves no half-made tile on the page.
int32_t create_ppa(int32_t x, int32_t y, uint32_t w, uint32_t h, char free, char unrotated, int32_t hpgh)
{
    int32_t frame = 0, ppa = 0;
    int32_t r = dsm_ocreate(RK_FRH, 1, &frame);
    if (r < 0)
        return r;
    const uint8_t kind = free ? kFree : unrotated ? kPortrait : kLandscape;
    if ((r = dsm_ocreate(RK_PPA, kind, &ppa)) >= 0) {
        FRH f{};
        if ((r = emm_get(frame, 0, sizeof f, &f)) >= 0) {
            f.xpos = x;
            f.ypos = y;
            f.width = w;
            f.height = h;
            f.oxpos = f.oypos = 0;
            f.owidth = f.oheight = 0;
            f.angle = 0;
            r = emm_put(frame, 0, sizeof f, &f);
        }
        // Once linked, the data record belongs to the frame. Clearing the handle keeps the
        // clean-up below from deleting it separately as well.
        if (r >= 0 && (r = dsm_link(ppa, frame)) >= 0)
            ppa = 0;
    }
    if (r >= 0 && (r = dsm_link(frame, hpgh)) >= 0)
        return dom_mark(frame);
    // Deletes what is still held here: the data record if it was not linked yet, then the frame.
    // The first error is returned unless this fails too.
    if ((ppa && dsm_odelete(ppa) < 0) || dsm_odelete(frame) < 0)
        return DSM_ECLEANUP;
    return r;
}

// Runs the tiling form and then creates or deletes the tiles. Returns 0 when that worked and 1
// otherwise, which includes cancelling.
int16_t modf_genpp()
{
    usi_mset(USI_BUSY);
    const int32_t hdoc = pgm_gchdoc();
    if (!hdoc) {
        fom_alert(43);
        return 1;
    }
    int32_t hmpgh = 0;
    CLR page{};
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, nullptr);
    if (r >= 0)
        r = mca_pgsize(nullptr, hmpgh, &page, nullptr, nullptr, 1);
    uint32_t uw = 0, uh = 0, rw = 0, rh = 0, pw = 0, ph = 0;
    int32_t lm = 0, tm = 0;
    int16_t rot = 0;
    // The first call fills the unrotated size, the second the rotated one. The second is made only
    // after a plain 0, so that its result does not cover a problem from the first.
    if (r >= 0 && (r = prn_form(&uw, &uh, &pw, &ph, &lm, &tm, hmpgh, &rot, 2)) == 0)
        r = prn_form(&rw, &rh, &pw, &ph, &lm, &tm, hmpgh, &rot, 3);
    if (r == kNoPrinter) {
        modf_alert(kAlertNoPrinter);
        return 1;
    }
    if (r < 0) {
        fom_stat(r);
        return 1;
    }
    // An unrotated height of 0 means the paper sets no limit in that direction; the page's own
    // size then stands in for it.
    const bool endless = uh == 0;
    uint32_t npages = 0;
    if ((r = pgm_npgh(0, 0, &npages)) < 0) {
        fom_stat(r);
        return 1;
    }

    mypb.orient.poblst = orient_buttons;
    mypb.del.poblst = delete_buttons;
    // The page size is filled in on each opening, since the stored form may still hold that of
    // another page.
    mypb.pagew.num = int32_t(page.w);
    mypb.pageh.num = int32_t(page.h);
    void* ovr[] = {&mypb.hover, &mypb.vover, &mypb.pagew, &mypb.pageh, &mypb.printw, &mypb.printh, &mypb.orient,
                   &mypb.del, &mypb.tiles, &mypb.first, &mypb.last, nullptr};
    FHM labels[] = {{MEA_PAGE, units}, {-1, nullptr}};
    // Overlaps no larger than the largest page.
    const FHRANGE ranges[] = {{IDC_AT_HOVER, 0, mst_mm(5000)}, {IDC_AT_VOVER, 0, mst_mm(5000)}, {-1, 0, 0}};
    FHPB pb = modf_form(IDD_TILING, -1, IDC_AT_CANCEL, -1);
    pb.ovrlst = ovr;
    pb.mslst = labels;
    pb.exlst = exits;
    pb.rnglst = ranges;
    if (!pb.tree)
        return 1;

    Grid g;
    g.pagew = page.w;
    g.pageh = page.h;
    // The page range as typed, kept inside the document and in order.
    auto range = [&] {
        // With 10 pages, a first page of 0 becomes 1 and a last page of 15 becomes 10; 8 to 3 is
        // turned round to 3 to 8.
        if (mypb.first.num < 1 || uint32_t(mypb.first.num) > npages)
            mypb.first.num = 1;
        if (mypb.last.num < 1 || uint32_t(mypb.last.num) > npages)
            mypb.last.num = int32_t(npages);
        if (mypb.first.num > mypb.last.num)
            std::swap(mypb.first.num, mypb.last.num);
        const bool unrotated = mypb.orient.sel == 0;
        // The open direction is the height when unrotated and the width when rotated, so the
        // page's size replaces that one side only.
        g.tilew = unrotated ? uw : endless ? page.w : rw;
        g.tileh = unrotated ? (endless ? page.h : uh) : rh;
        g.hover = uint32_t(std::max(mypb.hover.num, 0));
        g.vover = uint32_t(std::max(mypb.vover.num, 0));
        mypb.printw.num = int32_t(std::min<uint32_t>(g.tilew, INT32_MAX));
        mypb.printh.num = int32_t(std::min<uint32_t>(g.tileh, INT32_MAX));
    };
    auto count = [&] {
        // Uses the layout and the page range as range() left them, so range() has to run first.
        const uint64_t n = g.per_page() * uint64_t(mypb.last.num - mypb.first.num + 1);
        mypb.tiles.num = int32_t(std::min(n, kMaxTiles));
    };
    if (first_call) {
        mypb.first.num = 1;
        mypb.last.num = int32_t(npages);
    }
    range();
    if (first_call)
        count();

    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    int16_t exit = 0;
    for (;;) {
        pb.mode = FHM_LOOP;
        exit = fom_fhand(&pb);
        // The user may have edited any field during the pass, so the values are put in order
        // before a button is acted on.
        range();
        if (exit == IDC_AT_CALC || exit == IDC_AT_CREATE) {
            // An equal overlap would leave a step of 0, so it is refused and the form stays open.
            // A larger one is allowed and gives one tile along that side.
            if (g.hover == g.tilew || g.vover == g.tileh) {
                modf_alert(kAlertOverlap);
                pb.mode = FHM_REFILL;
                fom_fhand(&pb);
                continue;
            }
            count();
            pb.mode = FHM_REFILL;
            fom_fhand(&pb);
            // Calculate only refreshes the number and returns to the form, while Create goes on
            // and leaves the loop.
            if (exit == IDC_AT_CALC)
                continue;
        }
        break;
    }
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
    usi_mset(USI_BUSY);
    const uint32_t from = uint32_t(mypb.first.num), to = uint32_t(mypb.last.num);
    int16_t result = 1;
    if (exit == IDC_AT_CREATE) {
        dem_chgdoc(0);
        // The old tiles have to go first, as delete_tiles would take the new ones away too. If it
        // fails, nothing is created.
        r = mypb.del.sel == 0 ? delete_tiles(from, to) : 0;
        if (r >= 0)
            r = create_tiles(g, endless, mypb.orient.sel == 0, from, to);
        // Closes the bracket opened by dem_chgdoc(0), after a failure as well.
        dem_chgdoc(1);
        first_call = 0;
        result = r < 0 ? 1 : 0;
    } else if (exit == IDC_AT_DELETE) {
        dem_chgdoc(0);
        r = delete_tiles(from, to);
        dem_chgdoc(1);
        result = r < 0 ? 1 : 0;
    }
    // Redraws even after an error, because pages handled before it have already changed.
    if (exit == IDC_AT_CREATE || exit == IDC_AT_DELETE)
        dem_redraw(nullptr, nullptr);
    // After cancelling, r still holds the result of the page count, which is not negative here, so
    // nothing is reported.
    if (r < 0)
        fom_stat(r);
    usi_mset(USI_ARROW);
    return result;
}
