// The edited frame: entering and leaving it, its chain (the pipe list), upright editing, the edit
// flag that tells whether anyone else set the frame meanwhile, paging the window while editing,
// and the update after a change: the chain set from the changed frame to the last one shown,
// the changed area drawn at once and the marks rebuilt from their shifted offsets.

#include <algorithm>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "vxk/chain.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/ted.h"
#include "vxk/window.h"
#include "vxwin/window.h"

namespace {

// The status the chain calls give when there is no further frame. The walks here take it as a
// normal end, not as a failure.
constexpr int32_t kChainEnd = -176;

int32_t header(int32_t hfrh, FRH* pf) { return emm_get(hfrh, 0, sizeof *pf, pf); }

// Sets (on) or clears the edit flag; *pwas tells whether it was set.
int32_t edit_flag(int32_t hfrh, bool on, bool* pwas = nullptr)
{
    GSH g{};
    int32_t r = emm_get(hfrh, 0, sizeof g, &g);
    if (r < 0)
        return r;
    if (pwas)
        *pwas = (g.gstat & FRH_EDITED) != 0;
    const uint8_t s = on ? uint8_t(g.gstat | FRH_EDITED) : uint8_t(g.gstat & ~FRH_EDITED);
    // Writes only the status byte, and only when it differs, so the rest of the frame header stays
    // as it is.
    return s == g.gstat ? 0 : emm_put(hfrh, offsetof(GSH, gstat), 1, &s);
}

// Gives a table back and zeroes the caller's handle even if the call fails, so releasing twice
// does nothing and returns 0.
int32_t release(int32_t* ph)
{
    if (!*ph)
        return 0;
    const int32_t r = llg_access(*ph, -1);
    *ph = 0;
    return r;
}

// The first sub-page of a page, where its frames are.
int32_t sub_page(int32_t hmpgh)
{
    // For the page on display the sub-page is already known; for another page it is looked up, and
    // a failure gives 0.
    if (hmpgh == h_mpgh && h_spgh)
        return h_spgh;
    PINFO pi{};
    return pgm_pinfo(hmpgh, -1, &pi) >= 0 ? pi.hspgh : 0;
}

// Whether hfrh is itself one of the frames of page hmpgh (not inside a group or a text).
bool on_page(int32_t hmpgh, int32_t hfrh)
{
    const int32_t sub = sub_page(hmpgh);
    int32_t idx = -1;
    FRD d{};
    while (fre_next(sub, TEXT_FRAMES, FRS_ALL, &idx, &d) >= 0)
        if (same(d.hfrh, hfrh))
            return true;
    return false;
}

// lf_update calls this once before it sets and draws and once at its end, so a return added
// between the two would break the pair.
void crosshair() { SendMessageA(wh_doc, WM_USER, 0, 0); }

// Leaves or enters the frame before or after, skipping frames without lines.
int32_t enter_frame(D_TED* pdt, D_FRAME* pf, bool forward)
{
    int32_t cur = pdt->f.hfrh;
    for (;;) {
        int32_t nb = 0, page = 0;
        int32_t r = forward ? pip_next(cur, &nb, &page) : pip_prev(cur, &nb, &page);
        // An end status and a success with neighbour 0 both mean that no frame is left in this
        // direction.
        if (r == kChainEnd || (r >= 0 && nb == 0))
            return LT_EOUTSIDE;
        if (r < 0)
            return r;
        if ((r = llp_crdframe(page, nb, pf, nullptr, 1)) < 0)
            return r;
        // Only a frame with a line table can take the cursor; otherwise the walk goes on from this
        // neighbour.
        if (pf->hloff)
            return 0;
        cur = nb;
    }
}

}  // namespace

int32_t llf_txtse(int32_t hfrh, int32_t* phftx, int32_t* pstart, int32_t* pend)
{
    return fn_xoffsets(hfrh, phftx, pstart, pend, nullptr, nullptr);
}

// Finds the frame's text range through its segment and line block. Each output pointer may be
// null. The end is exclusive: a start of 100 and a size of 40 give 140.
int32_t fn_xoffsets(int32_t hfrh, int32_t* phftx, int32_t* pstart, int32_t* pend, int32_t* proff, int32_t* psoff)
{
    int16_t dirty = 0;
    TXTSEG seg{};
    int32_t r = tfm_dirty(hfrh, &dirty, &seg);
    if (r < 0)
        return r;
    LDS lds{};
    // Without a line block, lds stays zeroed, so both offsets of the range come out as 0 and the
    // call still succeeds.
    if (seg.hlds && (r = emm_get(seg.hlds, 0, sizeof lds, &lds)) < 0)
        return r;
    if (phftx)
        *phftx = seg.hftx;
    if (pstart)
        *pstart = lds.txtstart;
    if (pend)
        *pend = lds.txtstart + lds.txtsize;
    if (proff)
        *proff = lds.roffset;
    if (psoff)
        *psoff = lds.soffset;
    return 0;
}

// Tells why a frame has no lines: it is empty if its text range starts at or after the text's end,
// otherwise the text overflows. A text of size 0 with start 0 is empty. A failed query counts as
// overflow.
int16_t llf_emptystate(const D_FRAME* pf)
{
    int32_t start = 0;
    uint32_t size = 0;
    if (llf_txtse(pf->hfrh, nullptr, &start, nullptr) >= 0 && txt_info(pf->htxt, &size, nullptr) >= 0 &&
        uint32_t(start) >= size)
        return TS_EMPTY;
    return TS_OVERFLOW;
}

// Collects the chain from its first frame on into a table of E_PIPE entries and hands the table to
// the caller. *ppidx is the place of hfrh counted from 1, and 0 if the walk never met it.
int32_t llf_piplst(int32_t hfrh, int32_t* phlst, uint32_t* ppidx)
{
    *phlst = 0;
    *ppidx = 0;
    int32_t cur = 0;
    int32_t r = pip_start(hfrh, &cur, nullptr);
    // A frame that belongs to no chain is listed as a chain of one.
    if (r == kChainEnd || cur == 0)
        cur = hfrh;
    else if (r < 0)
        return r;
    std::vector<E_PIPE> list;
    list.reserve(32);
    while (cur) {
        E_PIPE e{cur, 0, 0, 0};
        int32_t hftx = 0;
        FTX ftx{};
        if (dom_frdata(cur, &hftx) >= 0 && emm_get(hftx, 0, sizeof ftx, &ftx) >= 0)
            e.hflow = ftx.flowpoly;
        int16_t fvis = 0;
        pgo_visible(cur, &e.pvis, &fvis);
        fre_anchored(cur, &e.anchored);
        list.push_back(e);
        // The entry has already been added, so the third frame of a chain gives 3.
        if (same(cur, hfrh))
            *ppidx = uint32_t(list.size());
        int32_t nb = 0;
        r = pip_next(cur, &nb, nullptr);
        if (r == kChainEnd)
            break;
        if (r < 0)
            return r;
        cur = nb;
        if (list.size() > 100000)
            return -21;  // a chain that comes back on itself
    }
    return llg_table(uint32_t(list.size()), sizeof(E_PIPE), list.data(), phlst);
}

// Looks a frame up in the chain table. Not finding it is no error: the result is 0 with *pflg 0,
// and *pe keeps what it held. An absent table counts as not found.
int32_t lf_pfind(int32_t hpiplst, int32_t hfrh, int16_t* pflg, E_PIPE* pe)
{
    *pflg = 0;
    uint32_t n = 0;
    if (!hpiplst)
        return 0;
    int32_t r = ltx::entries(hpiplst, sizeof(E_PIPE), &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        E_PIPE e;
        if ((r = ltx::entry(hpiplst, i, &e)) < 0)
            break;
        if (same(e.hfrh, hfrh)) {
            *pflg = 1;
            if (pe)
                *pe = e;
            break;
        }
    }
    return r < 0 ? r : 0;
}

// Finds the last visible frame behind hfrh, and hfrh itself if none follows. In a chain A, B, C, D
// with A, B and C visible, starting from B gives C.
int32_t find_last_vis(int32_t hpiplst, int32_t hfrh, int32_t* phlast)
{
    *phlast = hfrh;
    uint32_t n = 0;
    int32_t r = ltx::entries(hpiplst, sizeof(E_PIPE), &n);
    bool after = false;
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        E_PIPE e;
        if ((r = ltx::entry(hpiplst, i, &e)) < 0)
            break;
        // Tested before the flag is set below, so hfrh does not count as its own successor.
        if (after && e.pvis)
            *phlast = e.hfrh;
        if (same(e.hfrh, hfrh))
            after = true;
    }
    return r < 0 ? r : 0;
}

// Walks the chain from hfrh towards the frame whose range holds toff. With ranges 0 to 100 and 100
// to 250, offset 100 belongs to the second frame, because ends are exclusive. *phfrh is written
// only on success, and the step limit stops a walk that would not end.
int32_t fn_frmtoff(int32_t toff, int32_t hfrh, int32_t* phfrh)
{
    int32_t cur = hfrh, start = 0, end = 0;
    int32_t r = llf_txtse(cur, nullptr, &start, &end);
    for (int guard = 0; r >= 0 && guard < 100000; ++guard) {
        int32_t nb = 0;
        if (toff < start)
            r = pip_prev(cur, &nb, nullptr);
        else if (toff >= end)
            r = pip_next(cur, &nb, nullptr);
        else {
            *phfrh = cur;
            return 0;
        }
        if (r == kChainEnd || (r >= 0 && nb == 0))
            return LT_EOUTSIDE;
        if (r < 0)
            return r;
        cur = nb;
        r = llf_txtse(cur, nullptr, &start, &end);
    }
    return r < 0 ? r : LT_EOUTSIDE;
}

// Adds the window offsets to the frame's position; width and height need none. Each output pointer
// may be null.
int32_t llf_xywh(ORD* pord, int32_t hfrh, int32_t* px, int32_t* py, int32_t* pw, int32_t* ph)
{
    llg_defout(&pord, nullptr);
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    const int32_t r = mca_frsize(pord, hfrh, &x, &y, &w, &h, 0);
    if (r < 0)
        return r;
    if (px)
        *px = x + w_d.cox + w_d.rxoff;
    if (py)
        *py = y + w_d.coy + w_d.ryoff;
    if (pw)
        *pw = int32_t(w);
    if (ph)
        *ph = int32_t(h);
    return 0;
}

// Formats from the first modified frame before hfrh up to hfrh, and does nothing if there is none.
// If hfrh is the frame being edited, its cursor and line table are replaced as well, since they
// describe the old lines.
int32_t llf_reformat(int32_t hfrh)
{
    int32_t first = 0;
    int16_t before = 0;
    int32_t r = tfm_findmod(hfrh, &first, &before);
    if (r < 0 || !first || !before)
        return r < 0 ? r : 0;
    FCD fcd{};
    if ((r = tfm_format(nullptr, first, hfrh, -1, 0, 0, 0, &fcd, nullptr, nullptr)) < 0)
        return r;
    D_TED* pdt = lg_d();
    if (pdt->state == TS_IDLE || !same(pdt->f.hfrh, hfrh))
        return 0;
    // The edited frame's lines were set anew: its table with them.
    llc_delete(nullptr, nullptr, &pdt->c, 0);
    // The cursor is deleted first because its position may share this table.
    release(&pdt->f.hloff);
    r = llp_creline(pdt->f.hlds, &pdt->f.hloff);
    // A frame that lost its lines is a state, not a failure.
    if (r == LT_ENOLINE) {
        pdt->state = llf_emptystate(&pdt->f);
        r = 0;
    }
    // Marks the new lines as this module's own, so that llf_fcheck does not take them for someone
    // else's.
    const int32_t e = edit_flag(hfrh, true);
    return r < 0 ? r : e;
}

// With getset 0 it saves the frame's angle and mirroring in pf and turns the frame upright;
// otherwise it writes the saved values back. It returns 1 if the frame was changed, 0 if it
// already stood as wanted, and a negative status on failure.
int32_t llf_rotation(D_FRAME* pf, int16_t getset, int16_t dflag)
{
    if (pf->hfrh <= 0)
        return 0;
    FRH f{};
    int32_t r = header(pf->hfrh, &f);
    if (r < 0)
        return r;
    uint16_t angle = 0;
    uint8_t mir = 0;
    if (getset == 0) {
        pf->angle = f.angle;
        pf->mir = f.hd.sstat & FRH_MIRRORS;
    } else {
        angle = pf->angle;
        mir = pf->mir;
    }
    if (f.angle == angle && (f.hd.sstat & FRH_MIRRORS) == mir)
        return 0;
    // Redrawn before and after the change, because the turned and the upright frame cover
    // different areas.
    if (dflag && wh_doc)
        pgo_rdfr(wh_doc, nullptr, pf->hfrh);
    f.angle = angle;
    f.hd.sstat = uint8_t((f.hd.sstat & ~FRH_MIRRORS) | mir);
    // Showing a turned frame upright while it is edited changes nothing of the document.
    const bool changed = dem_ischanged(0);
    r = emm_put(pf->hfrh, 0, sizeof f, &f);
    if (r >= 0)
        r = dom_touch(pf->hfrh);
    // Takes back only a mark made here. A document that was already changed keeps its mark.
    if (!changed)
        dem_markchanged(0, false);
    if (r < 0 || (r = llf_reformat(pf->hfrh)) < 0)
        return r;
    if (dflag && wh_doc)
        pgo_rdfr(wh_doc, nullptr, pf->hfrh);
    return 1;
}

// Builds the editor's tables for one frame, sets its edit flag and places the cursor. The frame
// should already be upright, as the tables follow its present lines.
int32_t set_ted(int32_t hmpgh, int32_t hfrh, D_TED* pdt)
{
    pdt->state = pdt->sleep = 0;
    pdt->hrullst = 0;
    int32_t r = llp_crdframe(hmpgh, hfrh, &pdt->f, pdt, 1);
    if (r < 0) {
        pdt->f = D_FRAME{};
        return r;
    }
    int16_t st = TS_TEXT;
    if (!pdt->f.hloff)
        st = llf_emptystate(&pdt->f);
    pdt->b.valid = pdt->r.valid = pdt->c.valid = 0;
    if ((r = edit_flag(hfrh, true)) >= 0)
        r = txt_info(pdt->f.htxt, &pdt->tsize, &pdt->tboff);
    pdt->state = st;  // entered: positions may share the frame's tables
    // The cursor is placed only if text editing is wanted and the frame has lines. A place outside
    // the chain is tolerated, and the frame is then entered all the same.
    if (r >= 0 && pdt->dstate == TS_TEXT && st == TS_TEXT) {
        r = llc_txtpos(pdt, -1);
        if (r == LT_EOUTSIDE)
            r = 0;
    }
    // The state was set above so that llf_delted does its full clean-up here; on an idle state it
    // would return at once and leave the tables behind.
    if (r < 0) {
        llf_delted(nullptr, nullptr, pdt, 0);
        return r;
    }
    // A frame with lines takes the wanted state, while one without keeps its empty or overflow
    // state.
    if (st == TS_TEXT)
        pdt->state = pdt->dstate;
    return 0;
}

// Enters a frame for editing; with hfrh 0 it takes the one selected text frame of the page. It
// returns 1 if the frame had to be turned upright, 0 if not, and a negative status on failure.
// llf_new relies on the 1 to learn that the lines were set anew.
int32_t llf_fnframe(int32_t hmpgh, int32_t hfrh, D_TED* pdt, int16_t dflag)
{
    FRD d{};
    int32_t r = 0;
    if (!hfrh) {
        r = fre_one(sub_page(hmpgh), TEXT_FRAMES, FRS_SELECTED, &d);
        // Several selected frames are as little use as none, so both give the same status.
        if (r == FRE_MANY || r == FRE_NOFRAME)
            r = FRE_NOFRAME;
        if (r < 0)
            return r;
        hfrh = d.hfrh;
    } else {
        d.hfrh = hfrh;
        d.type = RK_FTX;
        if ((r = dom_frdata(hfrh, &d.hdat)) < 0)
            return r;
    }
    FRH f{};
    if ((r = header(hfrh, &f)) < 0)
        return r;
    // Refused before the header is changed, so nothing has to be undone.
    if (f.hd.sstat & FRH_SCALED)
        return LT_ESCALED;
    // A cancelled change is reported as no frame, which lf_newpage does not treat as an error.
    if ((r = fre_change(&d)) == FRE_CANCEL)
        r = FRE_NOFRAME;
    if (r < 0)
        return r;
    // Upright first, so that the tables are built from the lines as they are edited.
    D_FRAME turned{};
    // The saved angle needs its own D_FRAME, because set_ted fills pdt->f anew. It is copied there
    // afterwards for llf_delted to turn the frame back.
    turned.hfrh = hfrh;
    const int32_t rot = llf_rotation(&turned, 0, dflag);
    if (rot < 0)
        return rot;
    if ((r = set_ted(hmpgh, hfrh, pdt)) < 0) {
        if (r == FRE_NOFRAME) {
            pdt->state = pdt->sleep = 0;
            pdt->b.valid = pdt->c.valid = pdt->r.valid = 0;
        }
        // The frame could not be entered, so it gets its angle and mirroring back.
        llf_rotation(&turned, 1, dflag);
        return r;
    }
    pdt->f.angle = turned.angle;
    pdt->f.mir = turned.mir;
    if (dflag) {
        llc_draw(nullptr, nullptr, &pdt->c);
        llr_drrul(nullptr, nullptr, pdt, -1, 0, 0);
    }
    return rot;
}

// Leaves the edited frame: settles the ruler, turns the frame back, clears the edit flag, applies
// buffered keys and releases marks and tables. The steps run on after a failure, so that nothing
// stays held, and an idle editor returns at once.
int32_t llf_delted(ORD* pord, CLR* pclip, D_TED* pdt, int16_t rflag)
{
    if (pdt->state == TS_IDLE)
        return 0;
    // Whether another party set the frame meanwhile, before turning it back sets it here.
    bool was = true;
    int32_t e = edit_flag(pdt->f.hfrh, true, &was);
    // A missing flag means someone else has set the frame, so the pending ruler change is dropped
    // before llr_delsel could apply it.
    if (!was)
        pdt->r.change = 0;
    // A ruler change still pending goes into the text while the frame's tables stand.
    int32_t r = llr_delsel(pord, pclip, pdt, nullptr, rflag, 1, 0);
    if (pdt->state == TS_RULER && rflag)
        llr_drrul(pord, pclip, pdt, -1, 1, 0);
    const int32_t rot = llf_rotation(&pdt->f, 1, rflag);
    if (r >= 0)
        r = rot;
    // Cleared only after turning back, since the reformatting in llf_rotation can set the flag
    // again.
    if (e >= 0)
        e = edit_flag(pdt->f.hfrh, false);
    // llk_flush needs a valid cursor, so this must come before the cursor is deleted. With 0 it
    // does not place the cursor anew.
    if (pdt->state != TS_IDLE && h_key)
        llk_flush(pdt, 0);
    const int32_t c = llc_delete(pord, pclip, &pdt->c, rflag);
    llb_delete(pord, pclip, pdt, rflag);
    const int32_t t = release(&pdt->f.hloff);
    const int32_t u = release(&pdt->hrullst);
    const int32_t v = release(&pdt->hpiplst);
    pdt->state = pdt->sleep = 0;
    pdt->f = D_FRAME{};
    // An earlier failure in r is kept; otherwise the first failing step in this list is reported.
    for (int32_t s : {e, c, t, u, v})
        if (r >= 0 && s < 0)
            r = s;
    return r < 0 ? r : 0;
}

// Call this before relying on the editor's tables. It returns 1 if they can be used or the editor
// is idle, and 0 after reporting a failure. Reading and setting the flag in one go prepares the
// next check.
int32_t llf_fcheck(D_TED* pdt, int16_t dflag)
{
    if (pdt->state == TS_IDLE)
        return 1;
    bool was = false;
    const int32_t hfrh = pdt->f.hfrh, hmpgh = pdt->f.hmpgh;
    int32_t r = edit_flag(hfrh, true, &was);
    if (r >= 0 && was)
        return 1;
    // Someone else set the frame: enter it anew, with the cursor where it stood in the text, so
    // that typing goes on there.
    int32_t at = -1;
    E_CELL cell{};
    // The offset must be read now, while the old tables still stand; -1 means there was no cursor
    // to restore.
    if (pdt->c.valid > 0 && llp_cell(pdt->c.pos.l.hcoff, pdt->c.pos.c.num, &cell) >= 0)
        at = cell.toff;
    // The flag has just been set again, so llf_delted cannot see that the lines changed and would
    // apply a pending ruler change. It is dropped here instead.
    pdt->r.change = 0;
    if (r >= 0)
        r = llf_delted(nullptr, nullptr, pdt, 0);
    if (r >= 0 && (r = llf_fnframe(hmpgh, hfrh, pdt, 0)) >= 0) {
        // Text that went on into another frame meanwhile leaves the cursor at the frame's start.
        if (at >= 0 && pdt->state == TS_TEXT && pdt->c.valid > 0 &&
            (llc_txtpos(pdt, at) < 0 || !same(pdt->c.pos.f.hfrh, pdt->f.hfrh)))
            llc_txtpos(pdt, -1);
        if (dflag) {
            llc_draw(nullptr, nullptr, &pdt->c);
            llr_drrul(nullptr, nullptr, pdt, -1, 0, 0);
        }
        return 1;
    }
    lg_stat(r);
    return 0;
}

int32_t llf_fprev(D_TED* pdt, D_FRAME* pf) { return enter_frame(pdt, pf, false); }
int32_t llf_fnext(D_TED* pdt, D_FRAME* pf) { return enter_frame(pdt, pf, true); }

// Moves editing from the present frame to hfrh. Within the same chain the block is kept, and so is
// a cursor that already stands in the new frame. A scaled frame, or one inside a group, is refused
// before the old frame is left, though the cursor is deleted.
int32_t llf_new(int32_t hmpgh, int32_t hfrh, D_TED* pdt, int16_t dflag, int16_t sflag)
{
    int16_t same_chain = 0;
    // Looked up first, because llf_delted releases the old chain table.
    if (pdt->state != TS_IDLE)
        lf_pfind(pdt->hpiplst, hfrh, &same_chain, nullptr);
    FRH f{};
    int32_t r = header(hfrh, &f);
    if (r < 0)
        return r;
    if (f.hd.sstat & FRH_SCALED) {
        llc_delete(nullptr, nullptr, &pdt->c, 1);
        return LT_ESCALED;
    }
    if (!on_page(hmpgh, hfrh)) {
        llc_delete(nullptr, nullptr, &pdt->c, 1);
        return LT_EGROUPED;
    }
    D_BLOCK kept_b{};
    D_CURSOR kept_c{};
    const int16_t old_state = pdt->state;
    if (pdt->state != TS_IDLE) {
        if (sflag)
            fre_frsel(wh_doc, sub_page(pdt->f.hmpgh), pdt->f.hfrh, TEXT_FRAMES, 1, nullptr);
        if (same_chain) {
            // The block moves into a local copy and is marked invalid in pdt, so that llf_delted
            // does not delete it. The cursor below is taken out in the same way.
            kept_b = pdt->b;
            pdt->b.valid = 0;
            if (pdt->c.valid && same(pdt->c.pos.f.hfrh, hfrh)) {
                kept_c = pdt->c;
                pdt->c = D_CURSOR{};
            }
        }
        llf_delted(nullptr, nullptr, pdt, dflag);
    }
    if (dflag) {
        int16_t pvis = 0, fvis = 0;
        pgo_visible(hfrh, &pvis, &fvis);
        // Nothing is drawn for a frame whose page is not in view.
        dflag = pvis;
    }
    r = llf_fnframe(hmpgh, hfrh, pdt, dflag);
    // Turning the frame upright set its lines anew, so the kept positions point into old lines.
    // They are given up, and clearing both valid marks makes the code below skip them.
    if (r == 1) {
        if (kept_c.valid)
            llp_delpos(&kept_c.pos);
        if (kept_b.valid) {
            pdt->b = kept_b;
            llb_delete(nullptr, nullptr, pdt, 1);
        }
        kept_c.valid = kept_b.valid = 0;
    }
    // The kept marks belong to no editor at this point, so they must be released here.
    if (r < 0) {
        if (kept_c.valid)
            llp_delpos(&kept_c.pos);
        if (kept_b.valid)
            llb_release(&kept_b);
        return r;
    }
    if (sflag)
        fre_frsel(wh_doc, sub_page(hmpgh), hfrh, TEXT_FRAMES, 0, nullptr);
    if (same_chain) {
        if (kept_b.valid)
            pdt->b = kept_b;
        // A drag that crosses into another frame of the chain goes on there.
        if (old_state == TS_BLOCKDRAG || old_state == TS_TEXTDRAG)
            pdt->state = old_state;
        if (kept_c.valid) {
            // llf_fnframe may have placed a cursor of its own, which must go before the kept one
            // takes its place.
            llc_delete(nullptr, nullptr, &pdt->c, dflag);
            pdt->c = kept_c;
            if (dflag)
                llc_draw(nullptr, nullptr, &pdt->c);
        }
    }
    return 0;
}

void llf_drall(ORD* pord, CLR* pclip, D_TED* pdt)
{
    if (pdt->state == TS_IDLE)
        return;
    llr_drsel(pord, pclip, &pdt->r);
    llc_draw(pord, pclip, &pdt->c);
    llb_draw(pord, pclip, pdt);
}

int32_t llf_drall_w(WFPB* pp)
{
    D_TED* pdt = static_cast<D_TED*>(pp->par);
    llf_drall(nullptr, &pp->rc, pdt);
    llr_drrul(nullptr, &pp->rc, pdt, -1, 1, 0);
    return 0;
}

// Like llf_drall_w, but with 0 for the next to last argument of llr_drrul. lf_update runs it over
// the area it has just redrawn.
int32_t drall_w_r(WFPB* pp)
{
    D_TED* pdt = static_cast<D_TED*>(pp->par);
    llf_drall(nullptr, &pp->rc, pdt);
    llr_drrul(nullptr, &pp->rc, pdt, -1, 0, 0);
    return 0;
}

// Shows page idx, counted from 0, and takes the editor along. With hfrh 0 it looks for a frame of
// the edited chain on the new page, and without one it leaves the text and tries the page's
// selected frame.
int32_t lf_newpage(uint32_t idx, int32_t hfrh)
{
    D_TED* pdt = lg_d();
    // Kept for comparison, because pgm_display is told whether the sub-page has changed.
    int32_t old_sub = h_spgh;
    dem_chgdoc(0);
    int32_t hm = 0, hs = 0;
    int32_t r = pgm_sipgh(PGM_OWNMODE, h_doc, int32_t(idx), &hm, &hs);
    if (r >= 0)
        r = pgm_display(h_doc, hs != old_sub ? 1 : 0, 0);
    // Closes the dem_chgdoc(0) above, also when the page could not be shown.
    dem_chgdoc(1);
    update_par();
    if (r < 0 || pdt->state == TS_IDLE)
        return r;
    if (!hfrh) {
        // The chain's selected frame on the new page, else its topmost frame there.
        int32_t idxf = -1, first = 0;
        FRD d{};
        while (fre_next(h_spgh, TEXT_FRAMES, FRS_ALL, &idxf, &d) >= 0) {
            int16_t in = 0;
            lf_pfind(pdt->hpiplst, d.hfrh, &in, nullptr);
            if (!in)
                continue;
            // The first frame found is the fallback; a selected one ends the search.
            if (!first)
                first = d.hfrh;
            if (d.sel) {
                hfrh = d.hfrh;
                break;
            }
        }
        if (!hfrh)
            hfrh = first;
    }
    if (hfrh) {
        if ((r = llf_new(h_mpgh, hfrh, pdt, 0, 0)) < 0)
            return r;
        fre_frsel(wh_doc, h_spgh, 0, FRM_ALL, 1, nullptr);
        fre_frsel(wh_doc, h_spgh, hfrh, TEXT_FRAMES, 0, nullptr);
        return 0;
    }
    // The cursor is set aside before the frame is left and taken up again only if another frame
    // could be entered.
    llg_keepcursor(pdt);
    llf_delted(nullptr, nullptr, pdt, 0);
    r = llf_fnframe(h_mpgh, 0, pdt, 1);
    if (r >= 0)
        llg_takecursor(pdt, 1);
    // A page without a frame to edit is a normal outcome, so it is not reported.
    return r == FRE_NOFRAME ? 0 : r < 0 ? r : 0;
}

namespace {
char pg_text[5] = "    ", pg_tmplt[5] = "____", pg_valid[2] = "9";
}
// A whole number of up to four digits.
TED dpg_ted{pg_text, pg_tmplt, pg_valid, 0, 0, 0, 0, int16_t(0x8000 | 4 << 8), 0, 4, 4, 0};

// Turns pages while text is being edited: spec2 0 goes back, 4 goes forward and 5 asks for a
// number. An idle editor or a page mode other than 0 leaves the event to others.
int32_t ev_pgnum(EVD* evd)
{
    D_TED* pdt = lg_d();
    int16_t pmode = 0;
    if (pdt->state == TS_IDLE || pgm_gpmode(h_doc, &pmode) < 0 || pmode != 0)
        return EV_NOTCONSUMED;
    uint32_t cur = 0, n = 0;
    int32_t r = pgm_gipgh(0, h_doc, 0, &cur);
    if (r >= 0)
        r = pgm_npgh(0, h_doc, &n);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    switch (evd->t.spec2) {
    case 0:
    case 4: {
        const bool back = evd->t.spec2 == 0;
        // Pages count from 0, so the last one is reached when cur + 1 equals n.
        if (back ? cur == 0 : cur + 1 >= n)
            break;
        pgm_scroll(int16_t(evd->t.spec2), 1);
        r = lf_newpage(back ? cur - 1 : cur + 1, 0);
        pgm_scroll(int16_t(evd->t.spec2), 0);
        break;
    }
    case 5: {
        // The user sees pages counted from 1, so index 4 is shown as 5.
        dpg_ted.n = int32_t(cur + 1);
        if (pmo_editr(&dpg_ted, -1, 1, int32_t(std::max<uint32_t>(n, 1))) != 1)
            break;
        int64_t want = dpg_ted.n;
        // With 3 pages an entry of 9 becomes 3, which is index 2. A page count of 0 still leaves 1
        // as the upper bound.
        want = std::clamp<int64_t>(want, 1, std::max<uint32_t>(n, 1));
        if (uint32_t(want - 1) != cur)
            r = lf_newpage(uint32_t(want - 1), 0);
        break;
    }
    default: return EV_NOTCONSUMED;
    }
    if (r < 0)
        fom_stat(r);
    return 0;
}

// Brings the chain and the screen up to date after the text change described by pm. A negative
// offset means nothing changed. If the cursor ends up in another frame, editing moves there
// through llf_new.
int32_t lf_update(D_TED* pdt, const TMD* pm, int32_t)
{
    if (pm->toff < 0 || pdt->state == TS_IDLE)
        return 0;
    if (wh_doc)
        crosshair();
    int32_t first = 0, last = 0;
    // Formatting starts at the frame holding the change. If the offset lies in none, it starts at
    // the chain's first frame, and failing that at the edited one.
    if (fn_frmtoff(pm->toff, pdt->f.hfrh, &first) < 0 && pip_start(pdt->f.hfrh, &first, nullptr) < 0)
        first = pdt->f.hfrh;
    if (!first)
        first = pdt->f.hfrh;
    find_last_vis(pdt->hpiplst, pdt->f.hfrh, &last);
    FCD fcd{};
    int32_t r = tfm_format(nullptr, first, last, pm->toff, int32_t(pm->sold), int32_t(pm->snew), pm->chgflags, &fcd,
                           nullptr, nullptr);
    // The formatting was this module's own, so the flag is set again.
    if (r >= 0)
        r = edit_flag(pdt->f.hfrh, true);
    if (r >= 0)
        r = txt_info(pdt->f.htxt, &pdt->tsize, &pdt->tboff);
    CLR area{};
    bool drawn = false;
    if (r >= 0 && fcd.clip.w != 0 && wh_doc) {
        // The changed area in window pixels, widened for ascenders, descenders and italics.
        const int32_t x = mca_m(fcd.clip.x, MEA_BASE, MEA_PIXEL, 0, o_doc.dpix) + w_d.cox + w_d.rxoff;
        const int32_t y = mca_m(fcd.clip.y, MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy) + w_d.coy + w_d.ryoff;
        const int32_t w = mca_m(int32_t(fcd.clip.w), MEA_BASE, MEA_PIXEL, 0, o_doc.dpix);
        const int32_t h = mca_m(int32_t(fcd.clip.h), MEA_BASE, MEA_PIXEL, 0, o_doc.dpiy);
        // An area at 100, 200 of size 50 by 20 becomes 97, 187 of size 56 by 36: 3 pixels more
        // left, right and below, and 13 above.
        area = CLR{x - 3, y - 13, uint32_t(std::max(w + 6, 0)), uint32_t(std::max(h + 16, 0))};
        if (area.w && area.h && mca_inter(&w_d.wsize, &area)) {
            wim_func(wh_doc, pgo_wind, &area, nullptr);
            drawn = true;
        }
        llf_reformat(pdt->f.hfrh);
    }
    // The tables anew, and the marks from their shifted offsets.
    int32_t cstat = r;
    // cstat is kept apart from r because a change may leave the frame without lines. The mark
    // updates must learn of that, but it is not an error of lf_update.
    if (r >= 0) {
        release(&pdt->f.hloff);
        release(&pdt->hrullst);
        cstat = llp_creline(pdt->f.hlds, &pdt->f.hloff);
        if (cstat >= 0)
            cstat = llr_rullst(&pdt->f, &pdt->hrullst);
        // The frame had no lines before and has some now, so it returns to the wanted state.
        if (cstat >= 0 && (pdt->state == TS_OVERFLOW || pdt->state == TS_EMPTY))
            pdt->state = pdt->dstate;
        llr_update(cstat, pdt, pm);
        int32_t u = llc_update(cstat, pdt, pm);
        if (u < 0 && u != LT_ENOLINE)
            r = u;
        if ((u = llb_update(cstat, pdt, pm)) < 0 && u != LT_ENOLINE && r >= 0)
            r = u;
        // Redrawing the area painted over the marks, so they are drawn again, clipped to that
        // area.
        if (drawn)
            wim_func(wh_doc, drall_w_r, &area, pdt);
        if (r >= 0 && pdt->c.valid && pdt->c.pos.f.hfrh > 0 && !same(pdt->c.pos.f.hfrh, pdt->f.hfrh)) {
            // The change pushed the cursor into another frame: that frame is edited now.
            llc_draw(nullptr, nullptr, &pdt->c);
            r = llf_new(pdt->c.pos.f.hmpgh, pdt->c.pos.f.hfrh, pdt, 1, 1);
        }
        if (cstat == LT_ENOLINE)
            pdt->state = llf_emptystate(&pdt->f);
    }
    if (wh_doc)
        crosshair();
    return r;
}
