// The mouse in text frames: placing the cursor, dragging blocks open, multi-click selection,
// dragging marked text to another place or frame (Ctrl alone copies), switching between text and
// ruler mode with the right button, entering other frames, blinking and flushing typed text.

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/docfile.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/frmed.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pageout.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/store.h"
#include "vxk/window.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

// Routes a mouse event by the editing state held in D_TED. lf_mouse first writes pending typed
// text, has mo_to_fr turn the window point into frame coordinates, deals with points outside the
// frame and hands the rest to the code for the state. The handlers change that state themselves: a
// press on a block starts a text drag, a release leads back to text, and a right click swaps text
// and ruler mode. A move needs llf_getmove at the press and llf_movetxt at the drop, which share
// the mov_ variables. cur_ds keeps repeated drag events at one position from setting the cursor
// again.
int16_t search_flag = 0, mod_blstart = 0, ruldial = 0;

namespace {

constexpr uint16_t kCtrl = 0x0400, kAlt = 0x0800;
constexpr int16_t kTextForm = 6, kRulerForm = 12;

// The last drop or drag position: its frame and offset (no counts on tables, so that nothing
// outlives the frame's tables).
struct DragPos {
    int32_t hfrh = 0;
    int32_t toff = -1;
} cur_ds;
int32_t last_err = 0;
// Mouse form in force when a text drag began. It is put back when the drag ends, and also when
// llf_getmove refuses to start it.
int16_t mf_ocur = 0;
HCURSOR mf_plus = nullptr, mf_minus = nullptr;
int32_t mov_start = 0, mov_end = 0;
D_TED mov_pdt{};

// SendMessageA returns after the window has handled the message, so whatever is drawn between a
// pair of these calls runs with the first one already carried out.
void crosshair() { SendMessageA(wh_doc, WM_USER, 0, 0); }

// The frame of the current page under a window point (the kernel's hit test takes the page's own
// pixels); -160 when there is none.
int32_t frame_at(int32_t mx, int32_t my, FRD* pd, uint16_t* pdir)
{
    int32_t idx = -1;
    *pdir = 0;
    return fre_mouse(h_spgh, TEXT_FRAMES, FRS_ALL, &idx, pd, mx - w_d.cox - w_d.rxoff, my - w_d.coy - w_d.ryoff, wh_doc,
                     pdir);
}

// An equality, not a bit test: a shift state of 0x0C00 (Ctrl with Alt) makes the drag a move.
bool copying(const EVD* evd) { return evd->shift == kCtrl; }

// Loads the cursor at first use and keeps the handle in *ph. After a failed load *ph stays null,
// so the next call tries again.
HCURSOR own_cursor(HCURSOR* ph, const char* name)
{
    if (!*ph)
        *ph = LoadCursorA(_hModule, name);
    return *ph;
}

// The cursor to a frame point, kept as the last drag position.
int32_t cursor_to(D_TED* pdt, int32_t x, int32_t y)
{
    const int32_t r = llc_mclick(pdt, x, y);
    // A failed hit test leaves cur_ds as it was, so the next drag event is still compared with the
    // last good position.
    if (r >= 0 && pdt->c.valid && llp_toff(&pdt->c.pos, &cur_ds.toff) >= 0)
        cur_ds.hfrh = pdt->c.pos.f.hfrh;
    return r;
}

// Whether the hit-test position of a frame point differs from the last drag position.
bool moved(D_TED* pdt, int32_t x, int32_t y)
{
    // A probe position: llp_initpos takes a count on the frame's line table, and llp_delpos must
    // give it back whatever the hit test returned. A failed hit test counts as not moved.
    D_POS p{};
    llp_initpos(&p, &pdt->f);
    int32_t a = 0;
    const bool differs =
        llp_xypos(x, y, &p) >= 0 && llp_toff(&p, &a) >= 0 && (a != cur_ds.toff || !same(cur_ds.hfrh, p.f.hfrh));
    llp_delpos(&p);
    return differs;
}

// Ends a drag as a right click with a block does: the block goes, text mode again.
void end_drag(D_TED* pdt)
{
    llb_delete(nullptr, nullptr, pdt, 1);
    mod_blstart = 0;
    // A block drag never saved a form in mf_ocur, so the form is restored for a text drag alone.
    // The state must therefore be tested before it is reset below.
    if (pdt->state == TS_TEXTDRAG)
        usi_mset(mf_ocur);
    pdt->state = TS_TEXT;
}

// Handles an event in text mode. A left button event with bit 0 of curbut set opens a drag, one
// without it places the cursor or selects by click count, and a right one drops the block or, with
// no block, goes to ruler mode.
int32_t text_mode(EVD* evd, D_TED* pdt, int32_t x, int32_t y, bool button)
{
    usi_mset(kTextForm);
    if (!button) {
        llc_blink(&pdt->c, 0);
        return 0;
    }
    int32_t r = 0;
    if (evd->mbut == 1 && (evd->curbut & 1)) {
        if (llb_curonblock(pdt, x, y)) {
            // Save the form before usi_mform changes it. If llf_getmove then refuses the range,
            // both state and form are rolled back, so no drag is left half started.
            mf_ocur = usi_mcur();
            pdt->state = TS_TEXTDRAG;
            usi_mform(copying(evd) ? mf_txtcopy : mf_txtmove);
            if ((r = llf_getmove()) < 0) {
                pdt->state = TS_TEXT;
                usi_mset(mf_ocur);
                return r;
            }
        } else if ((r = llb_start(pdt, x, y)) < 0) {
            return r;
        }
        // Setting the cursor here also fills cur_ds, the position that moved() compares the
        // following drag events with.
        return cursor_to(pdt, x, y);
    }
    if (evd->mbut == 1) {
        // A nonzero mod_blstart keeps the block alive through this click.
        if (pdt->b.valid && !mod_blstart)
            llb_delete(nullptr, nullptr, pdt, 1);
        // The frame before the click is noted because a multi-click may put the block in another
        // one. In that case ev_frame makes the frame under the mouse the working frame, and the
        // cursor is placed again.
        const int32_t before = pdt->c.valid ? pdt->c.pos.f.hfrh : pdt->f.hfrh;
        if ((r = cursor_to(pdt, x, y)) < 0)
            return r;
        if (evd->nclicks >= 2 && (r = llb_multiclick(pdt, evd->nclicks)) < 0)
            return r;
        if (pdt->b.valid && !same(pdt->b.curfrm.hfrh, before)) {
            if ((r = ev_frame(pdt, evd->mousex, evd->mousey)) < 0)
                return r;
            r = cursor_to(pdt, x, y);
        }
        return r;
    }
    if (evd->mbut == 2) {
        // A right click with a block marked just removes the marking. It takes a second one to
        // reach ruler mode.
        if (pdt->b.valid) {
            llb_delete(nullptr, nullptr, pdt, 1);
            mod_blstart = 0;
            return 0;
        }
        llc_draw(nullptr, nullptr, &pdt->c);
        // The value -1 parks the cursor without losing its position: ruler_mode tests for it and
        // sets 1 again, instead of working out a new position with llc_txtpos.
        if (pdt->c.valid)
            pdt->c.valid = -1;
        pdt->dstate = pdt->state = TS_RULER;
        crosshair();
        llr_drrul(nullptr, nullptr, pdt, -1, 0, 0);
        crosshair();
    }
    return 0;
}

// Handles an event while a block is dragged open. Any button event cancels the block; a position
// event extends it while the left button is down and finishes it once the button is up.
int32_t block_drag(EVD* evd, D_TED* pdt, int32_t x, int32_t y, bool button)
{
    if (button) {
        end_drag(pdt);
        return 0;
    }
    // Runs before the button test, so that the point of release still counts towards the block.
    int32_t r = llb_create(pdt, x, y);
    if (r < 0)
        return r;
    if (evd->mbut & 1) {
        if (pdt->c.valid && !same(pdt->b.curfrm.hfrh, pdt->c.pos.f.hfrh) &&
            (r = ev_frame(pdt, evd->mousex, evd->mousey)) < 0)
            return r;
        int32_t ex = 0, ey = 0, fx = 0, fy = 0;
        int16_t in = 0;
        const int16_t keep = pdt->state;
        // mo_to_fr measures from the block's current frame during a block drag. The cursor needs
        // coordinates of the working frame, so the state is switched to text for this one call.
        pdt->state = TS_TEXT;
        mo_to_fr(evd->mousex, evd->mousey, pdt, &ex, &ey, &fx, &fy, &in);
        pdt->state = keep;
        if (moved(pdt, ex, ey)) {
            r = cursor_to(pdt, ex, ey);
        }
        return r;
    }
    pdt->state = TS_TEXT;
    int32_t s = 0, e = 0;
    // A block whose ends share one offset, say 40 and 40, holds no text and is dropped by
    // end_drag. With the ends at 40 and 47 it stays marked.
    if (llp_toff(&pdt->b.start, &s) >= 0 && llp_toff(&pdt->b.end, &e) >= 0 && s != e) {
        if ((r = block_check(pdt)) < 0)
            return r;
        return cursor_to(pdt, x, y);
    }
    end_drag(pdt);
    return 0;
}

int32_t text_drag(EVD* evd, D_TED* pdt, int32_t x, int32_t y, bool button)
{
    if (button) {
        end_drag(pdt);
        return 0;
    }
    int32_t r = 0;
    if (evd->mbut & 1) {
        if (moved(pdt, x, y)) {
            r = cursor_to(pdt, x, y);
        }
        // The form is chosen anew at each event, so pressing or letting go of Ctrl during the drag
        // shows at once. What counts in the end is the shift state at the release, which
        // llf_movetxt tests again.
        usi_mform(copying(evd) ? mf_txtcopy : mf_txtmove);
        return r;
    }
    pdt->state = TS_TEXT;
    usi_mset(mf_ocur);
    // A release on the marked text itself moves nothing and takes the marking away.
    if (llb_curonblock(pdt, x, y)) {
        llb_delete(nullptr, nullptr, pdt, 1);
        return 0;
    }
    if ((r = cursor_to(pdt, x, y)) < 0)
        return r;
    return llf_movetxt(evd, evd->mousex, evd->mousey);
}

int32_t ruler_mode(EVD* evd, D_TED* pdt, int32_t x, int32_t y, bool button)
{
    usi_mset(kRulerForm);
    if (!button)
        return 0;
    if (evd->mbut == 1) {
        // rul_settings is still running from an earlier click, so this left click is swallowed and
        // cannot start it a second time.
        if (ruldial)
            return 0;
        crosshair();
        int32_t r = llr_mclick(pdt, x, y, evd->mousex, evd->shift);
        crosshair();
        if (r >= 0 && pdt->r.valid > 0 && (evd->shift & NKC_SHIFT)) {
            ruldial = 1;
            r = rul_settings(pdt);
            ruldial = 0;
        }
        return r;
    }
    if (evd->mbut != 2)
        return 0;
    // With a ruler chosen, a right click acts on that choice and stays in ruler mode. With none
    // chosen it leads back to text mode.
    if (pdt->r.valid > 0)
        return llr_delsel(nullptr, nullptr, pdt, nullptr, 1, 1, 1);
    crosshair();
    llr_drrul(nullptr, nullptr, pdt, -1, 1, 0);
    crosshair();
    pdt->dstate = pdt->state = TS_TEXT;
    if (pdt->c.valid == -1) {
        pdt->c.valid = 1;
        pdt->c.blink = -1;
        llc_draw(nullptr, nullptr, &pdt->c);
        return 0;
    }
    const int32_t r = llc_txtpos(pdt, -1);
    if (r >= 0)
        llc_draw(nullptr, nullptr, &pdt->c);
    // A text position that lies outside this frame is no error here: the mode has changed, and no
    // cursor is drawn.
    return r == LT_EOUTSIDE ? 0 : r;
}

}  // namespace

// Turns a window point into coordinates relative to the frame's corner, with that corner in fx and
// fy. A point outside the frame still gives 0 and valid coordinates, so callers must look at *pin.
int32_t mo_to_fr(int32_t mx, int32_t my, D_TED* pdt, int32_t* px, int32_t* py, int32_t* fx, int32_t* fy, int16_t* pin)
{
    *pin = 0;
    int32_t x = 0, y = 0;
    int16_t onpage = 0;
    int32_t r = dem_mpos(wh_doc, &o_doc, int16_t(mx), int16_t(my), &x, &y, &onpage);
    const int32_t hfrh = pdt->state == TS_BLOCKDRAG && pdt->b.curfrm.hfrh > 0 ? pdt->b.curfrm.hfrh : pdt->f.hfrh;
    FRH f{};
    if (r < 0 || (r = emm_get(hfrh, 0, sizeof f, &f)) < 0)
        return r;
    *fx = f.xpos;
    *fy = f.ypos;
    *px = x - f.xpos;
    *py = y - f.ypos;
    // In ruler mode the hit area starts ten pixels above the frame's top edge, converted at the
    // document's vertical resolution.
    const int32_t above = pdt->state == TS_RULER ? mca_m(10, MEA_PIXEL, MEA_BASE, o_doc.dpiy, 0) : 0;
    *pin = *px >= 0 && int64_t(*px) < int64_t(f.width) && *py >= -above && int64_t(*py) < int64_t(f.height);
    return 0;
}

// Makes the frame under the mouse the working frame. No frame there, or a cancelled change, gives
// 0 with nothing changed; a hit on the edges of the present frame is passed on as not consumed.
int32_t ev_frame(D_TED* pdt, int32_t mx, int32_t my)
{
    FRD d{};
    uint16_t dir = 0;
    if (frame_at(mx, my, &d, &dir) < 0)
        return 0;
    if (pdt->state != TS_IDLE && same(d.hfrh, pdt->f.hfrh))
        return (dir & FED_EDGES) ? EV_NOTCONSUMED : 0;
    int32_t r = fre_change(&d);
    if (r == FRE_CANCEL)
        return 0;
    const int16_t keep = pdt->state;
    if (r >= 0)
        r = llf_new(h_mpgh, d.hfrh, pdt, 1, 1);
    // The state belongs to the new frame after llf_new, so a running text drag is entered again,
    // or it would end at the first frame border.
    if (r >= 0 && keep == TS_TEXTDRAG)
        pdt->state = TS_TEXTDRAG;
    return lg_stat(r) < 0 ? r : 0;
}

void codraw(uint16_t mask, int16_t smtype, int16_t dmtype, CLR* pc)
{
    int32_t v[4] = {pc->x - pgrul_xoff, pc->y - pgrul_yoff, int32_t(pc->w), int32_t(pc->h)};
    usi_codraw(mask, smtype, dmtype, v);
}

int32_t llf_getmove()
{
    D_TED* pdt = lg_d();
    int32_t r = export_block(pdt, &mov_start, &mov_end);
    if (r < 0)
        return r;
    // Offset 0 is refused, so the start of the chain stays in place. LT_ECANCEL keeps lf_mouse
    // from reporting a second time after this alert.
    if (mov_start == 0) {
        mst_alert(IDD_FIRSTRULER - 32000);
        return LT_ECANCEL;
    }
    mov_pdt = D_TED{};
    mov_pdt.f = pdt->f;
    mov_pdt.f.hloff = 0;  // the source frame and text only: no count on its tables
    return 0;
}

int32_t llf_movetxt(EVD* evd, int32_t, int32_t)
{
    D_TED* pdt = lg_d();
    const int32_t src = mov_pdt.f.htxt;
    int32_t hcopy = 0;
    TMD m{-1, 0, 0, 0};
    // The range is copied first, because deleting it from the source comes before the paste. From
    // here on each way out must delete hcopy.
    int32_t r = lt_copy(src, mov_start, mov_end, &hcopy, &m, TXE_NORULER);
    if (r < 0)
        return r;
    int32_t drop = 0;
    if ((r = llp_toff(&pdt->c.pos, &drop)) < 0) {
        dsm_odelete(hcopy);
        return r;
    }
    const bool move = !copying(evd);
    TMD del{-1, 0, 0, 0};
    if (!move) {
        llb_delete(nullptr, nullptr, pdt, 1);
    } else if ((r = lt_del(src, mov_start, mov_end, &del, TXE_KEEPFMT)) < 0) {
        lg_stat(r);
        dsm_odelete(hcopy);
        return 0;
    } else if (src == pdt->f.htxt) {
        r = lf_update(pdt, &del, 0);
        // Offsets behind the removed range have shifted: with ten characters gone in front of it,
        // a drop at 30 has to become 20.
        lt_tadjust(&drop, &del);
    } else {
        // Text of another chain: that chain is set from its first frame and drawn anew.
        FCD fcd{};
        r = tfm_format(nullptr, mov_pdt.f.hfrh, 0, del.toff, int32_t(del.sold), int32_t(del.snew), del.chgflags, &fcd,
                       nullptr, nullptr);
        wim_redraw(wh_doc, nullptr);
    }
    if (r >= 0 && pdt->c.valid && (r = llc_move(pdt, drop)) == LT_EOUTSIDE)
        r = 0;
    TMD ins{-1, 0, 0, 0};
    const uint16_t flags = pmmpb->txtdrag ? TXE_RESTORE : TXE_PLAIN;
    if (r >= 0 && (r = paste_txt(pdt, -1, -1, drop, hcopy, &ins, flags)) >= 0) {
        r = lf_update(pdt, &ins, 0);
    } else if (move && del.toff >= 0) {
        // A failed drop loses nothing: the range goes back where it came from, as the drop would
        // have put it.
        TMD back{-1, 0, 0, 0};
        if (lt_ins(src, mov_start, hcopy, &back, flags) >= 0 && src == pdt->f.htxt)
            lf_update(pdt, &back, 0);
    }
    // The copy is deleted on success and on failure, but a cleanup error is returned just when
    // nothing failed earlier.
    const int32_t d = dsm_odelete(hcopy);
    return r < 0 ? r : d;
}

// Entry for mouse events in text frames. EV_NOTCONSUMED leaves the event to other handlers; errors
// are reported here and the event then counts as consumed.
int32_t lf_mouse(EVD* evd)
{
    D_TED* pdt = lg_d();
    if (!llf_fcheck(pdt, 1) || pdt->sleep)
        return EV_NOTCONSUMED;
    const bool button = evd->t.type != EV_MPOS;
    int32_t r = 0;
    // Pending characters go into the text before any hit test uses it, at once for a button and
    // otherwise when key_timer is reached. The signed difference survives a wrap of a 32-bit
    // counter: 5 minus 0xFFFFFFF0 gives 21.
    if (h_key && (button || int32_t(nkc_timer() - key_timer) >= 0) && (r = llk_flush(pdt, 1)) < 0) {
        lg_stat(r);
        return 0;
    }
    if (evd->t.type == EV_MCLICK && (evd->shift & kAlt))
        return EV_NOTCONSUMED;
    if (pdt->state == TS_IDLE) {
        // A button event while idle sets the flag and is passed on. The event after it then looks
        // once for a frame to work in.
        if (search_flag) {
            search_flag = 0;
            r = llf_fnframe(h_mpgh, 0, pdt, 1);
            if (r < 0 && r != FRE_NOFRAME)
                lg_stat(r);
        }
        if (pdt->state == TS_IDLE) {
            if (button)
                search_flag = 1;
            return EV_NOTCONSUMED;
        }
        pmmpb->femode = 1;
        evn_update(0);
    }
    if (fre_stat())
        return EV_NOTCONSUMED;
    int32_t x = 0, y = 0, fx = 0, fy = 0;
    int16_t in = 0;
    if ((r = mo_to_fr(evd->mousex, evd->mousey, pdt, &x, &y, &fx, &fy, &in)) < 0)
        return lg_stat(r), 0;
    const int16_t old_state = pdt->state;
    if (!in && pdt->state != TS_BLOCKDRAG && pdt->state != TS_TEXTDRAG) {
        if (!button) {
            if (wim_top() == wh_doc)
                llc_blink(&pdt->c, 0);
            return EV_NOTCONSUMED;
        }
        // Other buttons fall through to the switch, so a right click beside the frame still
        // changes the mode.
        if (evd->mbut == 1) {
            r = ev_frame(pdt, evd->mousex, evd->mousey);
            return r == EV_NOTCONSUMED ? r : 0;
        }
    } else if (!in && pdt->state == TS_TEXTDRAG && !button) {
        // A release outside the working frame cancels the drag. Text can be dropped in another
        // frame once a move event has entered it through ev_frame below.
        if (!(evd->mbut & 1)) {
            pdt->state = TS_TEXT;
            usi_mset(mf_ocur);
            return 0;
        }
        FRD d{};
        uint16_t dir = 0;
        if (frame_at(evd->mousex, evd->mousey, &d, &dir) < 0) {
            usi_mform(mf_nodrop);
            return 0;
        }
        if (same(d.hfrh, pdt->f.hfrh))
            return (dir & FED_EDGES) ? EV_NOTCONSUMED : 0;
        if ((r = ev_frame(pdt, evd->mousex, evd->mousey)) < 0 ||
            (r = mo_to_fr(evd->mousex, evd->mousey, pdt, &x, &y, &fx, &fy, &in)) < 0)
            return 0;
    } else if (!in && pdt->state == TS_BLOCKDRAG && !button) {
        // The block goes on into another frame of the chain under the mouse.
        FRD d{};
        uint16_t dir = 0;
        int16_t chained = 0;
        if (frame_at(evd->mousex, evd->mousey, &d, &dir) >= 0 &&
            !same(d.hfrh, pdt->b.curfrm.hfrh) && lf_pfind(pdt->hpiplst, d.hfrh, &chained, nullptr) >= 0 && chained &&
            llb_setfrm(pdt, h_mpgh, d.hfrh) >= 0)
            mo_to_fr(evd->mousex, evd->mousey, pdt, &x, &y, &fx, &fy, &in);
    }
    CLR at{fx + x, fy + y, 0, 0};
    switch (pdt->state) {
    case TS_TEXT:
        codraw(0x33, MEA_BASE, MEA_PAGE, &at);
        r = text_mode(evd, pdt, x, y, button);
        break;
    case TS_BLOCKDRAG: r = block_drag(evd, pdt, x, y, button); break;
    case TS_TEXTDRAG: r = text_drag(evd, pdt, x, y, button); break;
    case TS_RULER:
        if (pdt->r.valid > 0) {
            // Only x, measured from the chosen ruler's line.
            int32_t v[4] = {x - pdt->r.pos.l.size.x, 0, 0, 0};
            usi_codraw(0xF1, MEA_BASE, MEA_PAGE, v);
        } else {
            codraw(0xF3, MEA_BASE, MEA_PAGE, &at);
        }
        r = ruler_mode(evd, pdt, x, y, button);
        break;
    case TS_EMPTY:
    case TS_OVERFLOW: {
        const bool empty = pdt->state == TS_EMPTY;
        usi_mform(empty ? own_cursor(&mf_minus, "TXTUNDER") : own_cursor(&mf_plus, "TXTOVER"));
        codraw(0x33, MEA_BASE, MEA_PAGE, &at);
        if (button)
            mst_alert((empty ? IDD_EMPTY : IDD_OVERFLOW) - 32000);
        break;
    }
    default: break;
    }
    // Autoscroll is touched when the state changes or an error occurs: on when a block drag
    // begins, off in the other cases.
    if (pdt->state != old_state || r < 0)
        wim_autoscroll(wh_doc, r >= 0 && pdt->state == TS_BLOCKDRAG ? 1 : 0, int16_t(evd->mousex),
                       int16_t(evd->mousey), 0, evd);
    // The same error would come back with every mouse move, so it is reported once until another
    // result replaces it. Button events report it each time.
    if (r < 0 && r != LT_ECANCEL && (r != last_err || button))
        lg_stat(r);
    last_err = r < 0 ? r : 0;
    return 0;
}
