// The Tools box's commands on frames as objects: copies with offsets, groups made and taken apart
// (with undo and redo), the stacking order, deleting, protecting and proportional sizing, and the
// ideal size of vector graphics; and the selection checks the module's other commands share.

#include <algorithm>
#include <cstring>
#include <vector>

#include "frames.h"
#include "vxk/chain.h"
#include "vxk/dialogs.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/undo.h"

namespace {

// Every mask bit but 0x0080 is set here. Unlike the 0x7FFF used in other calls it includes the top
// bit, and modf_group and modf_fdel take it where protected frames must be left out.
constexpr uint16_t kUnprotected = 0xFF7F;
constexpr uint16_t kGroups = FRM_GROUP | FRM_MASKGROUP;
constexpr uint16_t kVectors = 0xF04;
// From this subtype on, move_frame looks for members below a frame. modf_ungroup takes only frames
// of exactly this subtype, so a mask group with another subtype stays whole.
constexpr uint8_t kGeneralGroup = 3;
constexpr int16_t kBusy = 23;

// ---- the current page ----

struct Page {
    HWND wh = nullptr;
    int32_t hmpgh = 0;
    // The sub-page owns the list of frames, and the commands below read, extend and reorder that
    // list. hmpgh is needed only by fre_delframe.
    int32_t hspgh = 0;
};

int32_t current_page(Page* p)
{
    // The handles in p may be used only when the result is not negative, because the second call
    // is skipped once the first has failed.
    int32_t r = pgm_wi(0, &p->wh, nullptr);
    if (r >= 0)
        r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &p->hmpgh, &p->hspgh);
    return r;
}

}  // namespace

// Shifts a frame and, for a group, its members at each depth by calling itself. Members have
// position records of their own, so moving just the group's record would leave them behind. An
// error in the middle ends the walk with the earlier members already moved.
int32_t move_frame(int32_t hfrh, int32_t dx, int32_t dy)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // Both pairs of coordinates take the same step, so their distance stays: with xpos 100, oxpos
    // 80 and dx 10 they become 110 and 90.
    f.xpos += dx;
    f.ypos += dy;
    f.oxpos += dx;
    f.oypos += dy;
    if ((r = emm_put(hfrh, 0, sizeof f, &f)) < 0 || f.hd.stype < kGeneralGroup)
        return r;
    int32_t idx = -1;
    FRD d{};
    while ((r = fre_next(hfrh, 0x7FFF, FRS_ALL, &idx, &d)) == 0)
        if ((r = move_frame(d.hfrh, dx, dy)) < 0)
            return r;
    // Running out of members is the normal end of the walk and counts as success.
    return r == FRE_NOFRAME ? 0 : r;
}

namespace {

void set_selected(int32_t hfrh, bool on)
{
    // Only the flag in the record changes; nothing is drawn here, so the caller has to redraw the
    // area. A record that can't be read is passed over silently.
    GSH g{};
    if (emm_get(hfrh, 0, sizeof g, &g) >= 0) {
        g.gstat = uint8_t(on ? g.gstat | FRH_SELECTED : g.gstat & ~FRH_SELECTED);
        emm_put(hfrh, 0, sizeof g, &g);
    }
}

// The area of a frame's box and its marks in the current document's window.
CLR window_area(int32_t hfrh)
{
    ORD o{};
    WID wid{};
    CLR c{};
    // If the page's place in the window can't be had, c stays all zero, and unite() ignores such
    // an empty area.
    if (pgm_ord(0, &o, &wid) >= 0 && mca_frsize(&o, hfrh, &c.x, &c.y, &c.w, &c.h, 1) >= 0) {
        c.x += wid.cox + wid.rxoff;
        c.y += wid.coy + wid.ryoff;
    }
    return c;
}

void unite(const CLR& a, CLR* acc)
{
    if (a.w == 0 || a.h == 0)
        return;
    // The first real area replaces the empty one instead of being joined to it. A union of an
    // all-zero rectangle with one at 100,100 would reach back to the window's origin and redraw
    // far too much.
    if (acc->w == 0)
        *acc = a;
    else
        mca_runion(&a, acc);
}

// ---- copies ----

struct COPYPB {
    // count and pairs are set afresh for each pass; type, asked, stop and made carry over from one
    // pass to the next.
    uint32_t count;    // frames on the page before this pass
    int16_t type;      // copy type
    int32_t dx, dy;
    int32_t pairs;     // copy pairs of this pass, for the chain links
    bool asked;        // the piped-frame question was answered
    uint32_t prev;     // frames on the page before the previous pass
    bool first;        // the first pass
    bool stop;         // the user ended the command
    uint32_t made;
};

// Called for each selected frame while the copies are being added to the same page list. Returning
// 0 goes on, 1 ends the walk and a negative value is an error. The bounds prev and count keep a
// pass to the frames that were new when it began.
int32_t copy_frame(FFPB* p)
{
    auto* c = static_cast<COPYPB*>(p->par);
    // The question comes up only after an abort was signalled, and the answer 1 lets the copying
    // go on.
    if (pgo_abort() && modf_alert(33) != 1) {
        c->stop = true;
        return 1;
    }
    // Frames below prev served as sources in an earlier pass; copying them again would put a
    // second copy on the same spot.
    if (uint32_t(p->index) < c->prev) {
        p->d.hfrh = -1;
        return 0;
    }
    // From count on lie the copies made by this very pass. Without this end the walk would go on
    // copying its own copies.
    if (uint32_t(p->index) >= c->count)
        return 1;
    int16_t loc = 0;
    if (c->type == CPT_VIRTUAL && p->d.type == RK_FTX && !c->asked && pip_find(p->d.hfrh, 0, &loc) >= 0 && loc) {
        if (modf_alert(12) != 1) {
            c->stop = true;
            return 1;
        }
        c->asked = true;
        // The command's own type is changed, so the later frames and passes are copied physically
        // too and the question isn't repeated.
        c->type = CPT_PHYSICAL;
    }
    const int32_t source = p->d.hfrh;
    int32_t copy = 0;
    int32_t r = dsm_ocopy(source, &copy, &c->pairs, c->type);
    if (r < 0)
        return r;
    r = move_frame(copy, c->dx, c->dy);
    GSH g{};
    if (r >= 0 && (r = emm_get(copy, 0, sizeof g, &g)) >= 0) {
        // A copy starts out unprotected even when its source is protected; the source keeps its
        // flag.
        g.gstat &= uint8_t(~FRH_PROTECTED);
        r = emm_put(copy, 0, sizeof g, &g);
    }
    // Until it is linked to the page the copy has no owner, so a failed link must delete it.
    // DSM_ECLEANUP tells the caller that even this failed.
    if (r >= 0 && (r = dsm_link(copy, p->hpgh)) < 0 && dsm_odelete(copy) < 0)
        r = DSM_ECLEANUP;
    if (r < 0)
        return r;
    // Only the originals lose their selection. The copies of later passes stay selected, and so
    // does each pass's result, which the next pass needs to find as its source.
    if (c->first)
        set_selected(source, false);
    ++c->made;
    p->d.hfrh = copy;
    return 0;
}

// ---- groups and their undo record ----

// The undo record: while it holds a group (FU_GROUP) it can take it apart, while it holds the
// former members (FU_FRAMES) it can group them again. Memory only: the header holds the callback.
constexpr int32_t FU_GROUP = 1;
constexpr int32_t FU_FRAMES = 2;

// In the state FU_FRAMES the members' handles follow this head, four bytes each and a of them; in
// the state FU_GROUP nothing follows.
struct FUNDO {
    _UHD hd;
    int32_t action;
    int32_t a;     // the group, or the number of frames that follow
    int32_t page;  // the sub-page that holds them
};

int32_t modf_undo(uint32_t op, int32_t hrec);

int32_t make_record(const char* desc, int32_t action, int32_t a, int32_t page, const std::vector<int32_t>& frames,
                    int32_t* phrec)
{
    FUNDO u{};
    u.hd.flags = UHD_TOUNDO | UHD_TOREDO;
    u.hd.pfn = modf_undo;
    // One byte less than the field is copied, and u starts out zeroed, so a long description is
    // cut but still ends in a zero.
    std::strncpy(u.hd.desc, desc, sizeof u.hd.desc - 1);
    u.action = action;
    u.a = a;
    u.page = page;
    const uint32_t size = uint32_t(sizeof u + frames.size() * 4);
    int32_t r = emm_alloc(size, 0, phrec, nullptr);
    if (r >= 0 && (r = emm_put(*phrec, 0, sizeof u, &u)) >= 0 && !frames.empty())
        r = emm_put(*phrec, sizeof u, uint32_t(frames.size() * 4), frames.data());
    // A half-written record is released here, but *phrec keeps the old handle, so callers must go
    // by the return value. They also have to pass *phrec as 0, since it is tested even when the
    // allocation fails.
    if (r < 0 && *phrec)
        emm_rel(*phrec);
    return r;
}

// Whether a frame still lies in the list of page.
bool holds(int32_t page, int32_t hfrh)
{
    uint32_t at = 0;
    // An undo record can outlive the frames it names, so its handles are looked up in the page's
    // list before they are used.
    return hfrh > 0 && dsm_lstidx(page, hfrh, &at) >= 0;
}

// Takes group apart onto page: its frames come on top of the page in their group order, selected;
// its module data goes when nothing else owns it. The members into *members.
int32_t ungroup_and_redraw(int32_t group, int32_t page, std::vector<int32_t>* members)
{
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    // The group's area must be taken while its record still exists; afterwards only the members'
    // areas can be added.
    CLR area = window_area(group);
    set_selected(group, false);
    FRH g{};
    int32_t r = emm_get(group, 0, sizeof g, &g);
    for (uint32_t k = 0; r >= 0 && k < g.nsub; ++k) {
        int32_t elem = 0;
        // The first slot is read each time, not slot k, because unlinking an element moves the
        // rest up. With members A, B and C the three rounds read A, then B, then C.
        if ((r = emm_get(group, sizeof(FRH), 4, &elem)) < 0)
            break;
        GSH e{};
        if ((r = emm_get(elem, 0, sizeof e, &e)) < 0)
            break;
        const int32_t u = dsm_unlink(elem, group);
        if (u < 0) {
            r = u;
            break;
        }
        if (e.type != RK_FRH) {
            r = dsm_isodel(u, elem);
            continue;
        }
        if ((r = dsm_link(elem, page)) < 0) {
            // The element goes back into the group, so that it isn't left without an owner.
            dsm_link(elem, group);
            break;
        }
        set_selected(elem, true);
        if (members)
            members->push_back(elem);
        // A member's box and marks may reach beyond the group's own box, so each one widens the
        // area.
        unite(window_area(elem), &area);
    }
    if (r >= 0)
        r = dsm_isodel(dsm_unlink(group, page), group);
    // Redrawn after a failure too, because some members may already lie on the page by then.
    dem_redraw(wh, &area);
    return r;
}

// Groups frames of page again in a new group frame, which is selected.
int32_t group_and_redraw(const std::vector<int32_t>& frames, int32_t page, int32_t* pgroup)
{
    // The complete list is checked before anything changes, so one missing frame leaves page and
    // selection as they were.
    for (int32_t f : frames)
        if (!holds(page, f))
            return DSM_ENOTFOUND;
    // The listed frames alone are selected, so that the kernel gathers just them.
    int32_t idx = -1;
    FRD d{};
    while (fre_next(page, 0x7FFF, FRS_SELECTED, &idx, &d) == 0)
        set_selected(d.hfrh, false);
    for (int32_t f : frames)
        set_selected(f, true);
    int32_t group = 0;
    int32_t r = dsm_ocreate(RK_FRH, kGeneralGroup, &group);
    if (r < 0)
        return r;
    // The new group must lie on the page before dem_group can gather the selected frames into it.
    // Each failure from here on takes it away again.
    if ((r = dsm_link(group, page)) < 0) {
        dsm_odelete(group);
        return r;
    }
    if ((r = dem_group(page, group, 0, 0, 0, 0)) < 0) {
        return dsm_isodel(dsm_unlink(group, page), group) < 0 ? DSM_ECLEANUP : r;
    }
    for (int32_t f : frames)
        set_selected(f, false);
    set_selected(group, true);
    HWND wh = nullptr;
    pgm_wi(0, &wh, nullptr);
    CLR area = window_area(group);
    dem_redraw(wh, &area);
    *pgroup = group;
    return 0;
}

// One callback serves undo and redo: the record's action, not the operation passed in, says what
// comes next, and each call turns the record round. Take three frames grouped: undo takes the
// group apart and leaves FU_FRAMES with a = 3 and 12 bytes of handles; redo groups them and leaves
// FU_GROUP with the new group's handle.
int32_t modf_undo(uint32_t, int32_t hrec)
{
    FUNDO u{};
    uint32_t size = 0;
    int32_t r = emm_size(hrec, &size);
    if (r < 0 || (r = emm_get(hrec, 0, sizeof u, &u)) < 0)
        return r;
    if (u.action == FU_GROUP) {
        if (!holds(u.page, u.a))
            return DSM_ENOTFOUND;
        std::vector<int32_t> members;
        if ((r = ungroup_and_redraw(u.a, u.page, &members)) < 0)
            return r;
        u.action = FU_FRAMES;
        u.a = int32_t(members.size());
        // The record has to grow before the handles are written behind its head.
        if ((r = emm_resz(hrec, uint32_t(sizeof u + members.size() * 4), nullptr)) < 0 ||
            (r = emm_put(hrec, 0, sizeof u, &u)) < 0)
            return r;
        return members.empty() ? 0 : emm_put(hrec, sizeof u, uint32_t(members.size() * 4), members.data());
    }
    // The count must fit what the record really holds before it sizes a buffer: a = 3 needs 12
    // bytes behind the head. The 64-bit product can't wrap.
    if (u.a < 0 || uint64_t(u.a) * 4 > size - sizeof u)
        return DSM_EKIND;
    std::vector<int32_t> frames(size_t(u.a));
    if (u.a > 0 && (r = emm_get(hrec, sizeof u, uint32_t(u.a) * 4, frames.data())) < 0)
        return r;
    int32_t group = 0;
    if ((r = group_and_redraw(frames, u.page, &group)) < 0)
        return r;
    u.action = FU_GROUP;
    // Grouping again makes a new frame with its own handle, so the old one would no longer be
    // found by the next undo.
    u.a = group;
    if ((r = emm_resz(hrec, sizeof u, nullptr)) < 0)
        return r;
    return emm_put(hrec, 0, sizeof u, &u);
}

// ---- protect, proportional, ideal size ----

void toggle_marks(const FFPB* p) { fre_frsel(nullptr, p->hpgh, p->d.hfrh, 0x7FFF, 2, nullptr); }

// Sets or clears one flag of a frame from the program's settings: protected (par true) or
// proportional sizing; its marks, which show both, are drawn again.
int32_t flag_frame(FFPB* p)
{
    const bool protect = *static_cast<const bool*>(p->par);
    // This call must come before the flag changes, because it takes away the marks as they now
    // stand; the second call draws them in the new state, and also brings them back after an
    // error.
    toggle_marks(p);
    GSH g{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof g, &g);
    if (r >= 0) {
        uint8_t& field = protect ? g.gstat : g.sstat;
        const uint8_t bit = protect ? FRH_PROTECTED : FRH_KEEPPROP;
        // The setting is copied to the frame, not toggled per frame. With the setting on, a
        // protected and an unprotected frame both end up protected.
        const bool on = (pmmpb->flags & (protect ? MMPB_FIXEDFRAME : MMPB_PROPORTIONAL)) != 0;
        field = uint8_t(on ? field | bit : field & ~bit);
        r = emm_put(p->d.hfrh, 0, sizeof g, &g);
    }
    toggle_marks(p);
    p->d.hfrh = -1;
    return r;
}

int32_t flag_frames(bool protect)
{
    const int32_t r = fre_func(0, FFC_DOC, FRM_ALL, FRS_SELECTED, nullptr, flag_frame, &protect, nullptr);
    return r == FRE_NOFRAME || r == FRE_CANCEL ? 0 : r;
}

// Works both ways. A graphic with an ideal size gives it to its frame; one without takes the
// frame's present size as ideal, if the user agrees. A frame of 400 by 300 thus stores 400 by 300,
// and a later call brings a resized frame back to it.
int32_t vec_opt_size(FFPB* p)
{
    OGR o{};
    FRH f{};
    int32_t r = emm_get(p->d.hdat, 0, sizeof o, &o);
    if (r < 0 || (r = emm_get(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    if (o.bestw && o.besth) {
        f.width = o.bestw;
        f.height = o.besth;
        r = emm_put(p->d.hfrh, 0, sizeof f, &f);
    } else {
        if (modf_alert(7) != 1)
            return 1;
        o.bestw = f.width;
        o.besth = f.height;
        r = emm_put(p->d.hdat, 0, sizeof o, &o);
    }
    return r < 0 ? r : dom_mark(p->d.hfrh);
}

}  // namespace

// Without frd it is enough that a matching frame is selected; with frd there must be exactly one,
// which is handed back. Messages are shown here, so a caller that gets 0 just ends its command.
int16_t modf_selchk(FRD* frd, uint16_t mask)
{
    if (!frd) {
        const int32_t r = fre_func(0, FFC_DOC | FFC_REPORT, mask, FRS_SELECTED, nullptr, nullptr, nullptr, nullptr);
        modf_report(r);
        return r == 0 ? 1 : 0;
    }
    if (!modf_docchk())
        return 0;
    int32_t hspgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r >= 0)
        r = fre_one(hspgh, mask, FRS_SELECTED, frd);
    if (r == FRE_NOFRAME)
        fom_alert(76);
    else if (r == FRE_MANY)
        fom_alert(21);
    else if (r < 0)
        fom_stat(r);
    return r == 0 ? 1 : 0;
}

int32_t modf_fcopy()
{
    if (!modf_docchk())
        return 0;
    const MMPB* m = pmmpb;
    // The offsets are held in the program's base measure. MEA_BASE2 must be set to it before the
    // two conversions below can turn them into MEA_BASE.
    mca_mset(MEA_BASE2, m->basem.mul, m->basem.div);
    COPYPB c{};
    c.type = m->cpspec;
    if (c.type == CPT_ASK && fom_coptyp(&c.type) != 1)
        return 0;
    c.dx = mca_m(m->cpxoff, MEA_BASE2, MEA_BASE, 0, 0);
    c.dy = mca_m(m->cpyoff, MEA_BASE2, MEA_BASE, 0, 0);
    Page pg;
    int32_t r = current_page(&pg);
    if (r < 0)
        return r;
    usi_mset(kBusy);
    CLR total{};
    c.first = true;
    // Each pass copies the result of the pass before, so the offsets add up. With 5 frames on the
    // page, one selected, and an offset of 10, pass one copies to 10 and appends it at index 5;
    // pass two has prev 5 and count 6, takes only index 5 and lands at 20.
    for (int16_t pass = 0; pass < m->cpnum && r >= 0 && !c.stop; ++pass) {
        uint32_t n = 0;
        if ((r = dsm_lstnum(pg.hspgh, &n)) < 0)
            break;
        c.count = n;
        c.pairs = 0;
        CLR area{};
        r = fre_func(pg.hspgh, FFC_BACK, FRM_ALL, FRS_SELECTED, pg.wh, copy_frame, &c, &area);
        if (c.pairs) {
            // Chain links are made once the pass has all its copies, since a pair may refer to a
            // frame copied later. This is done even when the pass broke off, and an earlier error
            // is kept.
            const int32_t e = dsm_pipe(c.pairs);
            if (r >= 0 && e < 0)
                r = e;
        }
        if (r == FRE_NOFRAME || r > 0)
            r = 0;
        unite(area, &total);
        c.prev = n;
        c.first = false;
    }
    usi_mset(0);
    if (c.made == 0 && r >= 0 && !c.stop)
        fom_alert(19);
    if (total.w)
        dem_redraw(pg.wh, &total);
    // Copies made before an error or a stop remain on the page, so the document counts as changed
    // all the same.
    if (c.made)
        dem_markchanged(0, true);
    modf_report(r);
    return 0;
}

int32_t modf_group()
{
    Page pg;
    if (!pgm_gchdoc() || current_page(&pg) < 0)
        return 0;
    int32_t idx = -1;
    FRD d{};
    // Tested before anything is created, so that an empty selection makes no group.
    if (fre_next(pg.hspgh, kUnprotected, FRS_SELECTED, &idx, &d) != 0)
        return 0;
    int32_t group = 0;
    int32_t r = dsm_ocreate(RK_FRH, kGeneralGroup, &group);
    if (r < 0)
        return r;
    if ((r = dsm_link(group, pg.hspgh)) < 0) {
        dsm_odelete(group);
        return r;
    }
    if ((r = dem_group(pg.hspgh, group, 0, 0, 0, 0)) < 0) {
        const bool clean = dsm_isodel(dsm_unlink(group, pg.hspgh), group) >= 0;
        // This one result is answered with a message and then counts as handled; other errors go
        // to the caller. A group that couldn't be removed again outranks both.
        if (r == -302)
            fom_alert(19);
        return clean ? (r == -302 ? 0 : r) : DSM_ECLEANUP;
    }
    FRH g{};
    if ((r = emm_get(group, 0, sizeof g, &g)) < 0)
        return r;
    for (uint32_t k = 0; k < g.nsub; ++k) {
        int32_t member = 0;
        // Nothing is unlinked here, so the slot moves on with k: the third member lies 8 bytes
        // behind the first.
        if (emm_get(group, uint32_t(sizeof(FRH) + k * 4), 4, &member) >= 0)
            set_selected(member, false);
    }
    int32_t hrec = 0;
    // If no record can be made the group still stands; it just can't be undone.
    if (make_record("Frame Group", FU_GROUP, group, pg.hspgh, {}, &hrec) >= 0)
        undo_register(hrec);
    set_selected(group, true);
    CLR area = window_area(group);
    dem_redraw(pg.wh, &area);
    dem_markchanged(0, true);
    return 0;
}

int32_t modf_ungroup()
{
    if (!modf_selchk(nullptr, kGroups))
        return 0;
    Page pg;
    int32_t r = current_page(&pg);
    if (r < 0)
        return r;
    // The groups are collected first, because taking one apart changes the very list that is being
    // walked.
    std::vector<int32_t> groups;
    int32_t idx = -1;
    FRD d{};
    // Bottom first, so that the members keep the groups' stacking order.
    while ((r = fre_forward(pg.hspgh, kGroups | FRM_UNPROTECTED, FRS_SELECTED, &idx, &d)) == 0)
        if (d.stype == kGeneralGroup)
            groups.push_back(d.hfrh);
    if (r != FRE_NOFRAME)
        return r;
    std::vector<int32_t> members;
    for (int32_t g : groups) {
        // Cleared for each group, so the list is complete only when there was a single group,
        // which is the one case that gets an undo record below.
        members.clear();
        if ((r = ungroup_and_redraw(g, pg.hspgh, &members)) < 0)
            return r;
    }
    int32_t hrec = 0;
    if (groups.size() == 1 && make_record("Explode Group", FU_FRAMES, int32_t(members.size()), pg.hspgh, members, &hrec) >= 0)
        undo_register(hrec);
    else
        undo_register(0);
    if (!groups.empty())
        dem_markchanged(0, true);
    return 0;
}

int32_t modf_fb(int16_t front, int16_t master)
{
    FRD d{};
    if (!modf_selchk(&d, master ? FRM_MASTER : FRM_ALL))
        return 0;
    Page pg;
    int32_t r = current_page(&pg);
    uint32_t at = 0, n = 0;
    if (r < 0 || (r = dsm_lstidx(pg.hspgh, d.hfrh, &at)) < 0 || (r = dsm_lstnum(pg.hspgh, &n)) < 0)
        return r;
    // The end of the list is the top of the stack, so the last frame is already in front and the
    // first already at the back.
    if ((front && at + 1 == n) || (!front && at == 0))
        return 0;
    // The page's list reordered in place: the frame keeps its one owner.
    std::vector<int32_t> list(n);
    if ((r = emm_get(pg.hspgh, sizeof(PGH), n * 4, list.data())) < 0)
        return r;
    // The other frames keep their order. With A B C D and B chosen, front gives A C D B and back
    // gives B A C D.
    if (front)
        std::rotate(list.begin() + at, list.begin() + at + 1, list.end());
    else
        std::rotate(list.begin(), list.begin() + at, list.begin() + at + 1);
    if ((r = emm_put(pg.hspgh, sizeof(PGH), n * 4, list.data())) < 0)
        return r;
    dem_markchanged(0, true);
    return pgo_rdfr(pg.wh, nullptr, d.hfrh);
}

int16_t modf_fdel(int16_t query, int16_t master)
{
    FRD one{};
    // The check for ordinary frames takes 0x7FFF while the deleting walk takes kUnprotected, so a
    // selection of protected frames passes here and is explained by the message at the end.
    if (master ? !modf_selchk(&one, FRM_MASTER) : !modf_selchk(nullptr, 0x7FFF))
        return 0;
    if (query && fom_alert(214) != 1)
        return 0;
    Page pg;
    int32_t r = current_page(&pg);
    CLR area{};
    if (r >= 0)
        r = fre_func(0, FFC_OWNAREA, master ? FRM_MASTER : kUnprotected, FRS_SELECTED, pg.wh, fre_delframe, &pg.hmpgh,
                     &area);
    if (r >= 0) {
        dem_redraw(pg.wh, &area);
        pgo_rdmark(pg.wh);
        dem_markchanged(0, true);
    }
    modf_report(r);
    // Protected frames were passed over: a frame still selected tells the user why it stayed.
    if (r >= 0 && !master) {
        int32_t idx = -1;
        FRD left{};
        if (fre_next(pg.hspgh, FRM_ALL, FRS_SELECTED, &idx, &left) == 0)
            fom_alert(25);
    }
    return r >= 0 ? 1 : 0;
}

int32_t modf_ffix() { return flag_frames(true); }

int32_t modf_prop() { return flag_frames(false); }

int32_t modf_vosize()
{
    if (!modf_selchk(nullptr, kVectors))
        return 0;
    const int32_t r = fre_func(0, FFC_REDRAW, kVectors | FRM_UNPROTECTED, FRS_SELECTED, nullptr, vec_opt_size, nullptr,
                               nullptr);
    // A positive result comes from the user declining in vec_opt_size and is no error.
    return r > 0 || r == FRE_NOFRAME ? 0 : r;
}
