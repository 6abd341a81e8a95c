// The mouse modes the frame module keeps itself: joining text frames into chains with the mouse
// (and choosing the frames text flows around), and cropping a picture to a dragged rectangle.
// Everything else the mouse does to frames is the kernel's frame editor's.

#include "frames.h"
#include "vxk/chain.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/form.h"
#include "vxk/frmed.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/store.h"
#include "vxk/window.h"

// Mouse events run through a small state machine held in these globals. pipe_item turns a pipe or
// flow item on and remembers the start frame, and ev_mouse then takes two events for each link:
// the click passes on unconsumed so that the frame editor can select the frame, and the next event
// calls make_link. Cropping is separate: modf_cutitem arms it, and cut_and_paste follows the drag
// until the rectangle is complete. end_pipe and end_pcut do nothing when their mode is off, so
// error paths may call them freely.
int16_t pipe_mode = 0;
// 1 between a click in a piping mode and the following event, which makes the link.
int16_t frcheck_flag = 0;
// Subtype of the frame the link starts from; pipe_item changes 1 to 0 for mode 11, so that
// make_link accepts both subtypes.
uint8_t tfrm_stype = 0;
// 0 off, 1 armed and waiting for the first corner, 2 while the rectangle is being dragged.
int16_t cut_mode = 0;

namespace {

constexpr uint32_t kPiping = 0x40;  // MMPB.flags: a piping mode (not a flow mode) is active
constexpr uint16_t kCtrlAlt = 0x0C00;
constexpr uint16_t kPictures = 0xF02;
constexpr int16_t kFormArmed = 1, kFormDragging = 3;

// Copied when cropping is armed, because the crop itself runs several events later.
FRD picture{};
FDED pb{};
// pb.pord points here during a drag, so refreshing this variable also updates what the frame
// editor works with.
ORD doc_ord{};
WID doc_wid{};

bool flow_mode(int16_t mode) { return mode == 10 || mode == 12 || mode == 13; }

// All three event types are switched or none: if one fails, those before it are switched back and
// the first error is returned. With type 2 failing, types 0 and 1 are undone. A failure in the
// undoing gives -16 instead.
int32_t redirect(int16_t on)
{
    for (int16_t type = 0; type <= 2; ++type) {
        const int32_t r = evn_redirect(int32_t(FRAMES_ID), type, on);
        if (r < 0) {
            for (int16_t k = 0; k < type; ++k)
                if (evn_redirect(int32_t(FRAMES_ID), k, int16_t(!on)) < 0)
                    return -16;
            return r;
        }
    }
    return 0;
}

void clear_pipe_items()
{
    mbox_s_vtx.icmask &= ~kPipeItems;
    if (mod_mbh.actsub == SM_TEXT)
        DRAW_SM(&mbox_s_vtx);
}

// Changing from one mode to another keeps the event redirection already in force. On a fresh start
// the redirection comes first, so a failure leaves pipe_mode at 0 and pipe_item can see that
// nothing was started.
void start_pipe(int16_t mode)
{
    frcheck_flag = 0;
    if (pipe_mode) {
        pipe_mode = mode;
        return;
    }
    const int32_t r = redirect(1);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    pipe_mode = mode;
    if (!flow_mode(mode))
        pmmpb->flags |= kPiping;
    evn_update(0);
}

bool right_click(const EVD* evd) { return (evd->t.type == EV_CLICK || evd->t.type == EV_MCLICK) && (evd->mbut & 2); }

// Alerts 32017 / 32018 and 32005: 1 before, 2 after, else cancelled.
int16_t ask_side(int n) { return modf_alert(n); }

// The link of a click in a piping mode, made once the frame editor has selected the clicked
// frame. Whether the mode goes on.
bool make_link()
{
    int32_t hpgh = 0, hfrh = 0;
    uint8_t stype = 0;
    // The result has three outcomes: 0 ends the mode, a negative value makes no link but lets the
    // mode go on, and a positive value delivers the clicked frame in hfrh with its subtype.
    const int16_t a = modf_fpipe(int16_t(pipe_mode != 18), 0, 0, tfrm_stype, pmmpb->pipe_frh, &hpgh, &hfrh, &stype);
    if (a == 0)
        return false;
    if (a < 0)
        return true;
    const int32_t start = pmmpb->pipe_frh;
    int32_t r = 0;
    bool go_on = pipe_mode == 11;
    // Mode 18 passes the clicked frame first and the start frame second, the reverse of the other
    // modes. A cancelled question leaves r at 0, so the mode ends without an error.
    if (pipe_mode == 18) {
        const int16_t side = ask_side(5);
        if (side == 1 || side == 2)
            r = pip_link(hfrh, start, side == 1 ? 0 : PIP_BEHIND);
    } else if (pipe_mode == 14) {
        int32_t f2 = 0, p2 = 0;
        // The cut is made only after the link has succeeded, so a failed link does not split the
        // chain.
        if ((r = pip_link(start, hfrh, PIP_BEHIND)) >= 0)
            r = pip_cut(start, &f2, &p2);
    } else if (stype == tfrm_stype || (tfrm_stype == 0 && stype == 1)) {
        int32_t next = 0;
        r = pip_next(start, &next, nullptr);
        // Behind is the default, and the side is asked for only when the start frame already has a
        // successor.
        int16_t side = 2;
        if (r == PIP_END || (r >= 0 && !next)) {
            // The end of the chain is an expected answer here, so r is reset before the error
            // tests below.
            r = 0;
        } else if (r >= 0) {
            int16_t loc = 0;
            if ((r = pip_find(hfrh, 0, &loc)) >= 0)
                side = ask_side(loc ? 18 : 17);
            if (r >= 0 && side != 1 && side != 2)
                return false;
        }
        if (r >= 0 && (r = pip_link(start, hfrh, side == 1 ? 0 : PIP_BEHIND)) >= 0) {
            // The clicked frame becomes the new start, so in mode 11 clicks on A, B and C continue
            // the chain from each frame to the next.
            pmmpb->pipe_pgh = hpgh;
            pmmpb->pipe_frh = hfrh;
            int32_t after = 0;
            const int32_t n = pip_next(hfrh, &after, nullptr);
            // A frame that already has a successor leaves no open end to continue from, so the
            // mode stops.
            if (n >= 0 && after)
                go_on = false;
        }
    } else {
        // A main text and a footnote or index frame: the footnote or index chain is tied to the text.
        int32_t fnote = 0, index = 0, back = 0;
        int16_t t = 0;
        go_on = false;
        // The handles are compared without regard to bit value 2: 0x101 and 0x103 count as the
        // same frame. If the clicked chain is already tied to this text, nothing is asked or
        // changed.
        if ((r = modf_chktl(start, hfrh, &fnote, &index, &back, &t)) >= 0 && (back | 2) != (start | 2)) {
            const int32_t own = t == 0 ? fnote : index;
            if (own || back) {
                if (modf_alert(t == 0 ? 14 : 15) != 1)
                    return false;
                // Old ties go first, on the text's side and then on the clicked chain's, and the
                // new tie is made only if both removals succeed.
                if (own)
                    r = dsm_tunlink(own, start);
                if (r >= 0 && back)
                    r = dsm_tunlink(hfrh, back);
            }
            if (r >= 0)
                r = dsm_tlink(hfrh, start);
        }
    }
    pgo_rdmark(nullptr);
    if (r < 0) {
        fom_stat(r);
        return false;
    }
    return go_on;
}

// ---- cropping ----

void show_position(int32_t x, int32_t y, const CLR* size)
{
    int32_t shown[4] = {x - rul_xoff, y - rul_yoff, size ? int32_t(size->w) : 0, size ? int32_t(size->h) : 0};
    usi_codraw(size ? 0xFF : 0x33, MEA_BASE, MEA_PAGE, shown);
}

int32_t crop_click(const EVD* evd)
{
    int32_t x = 0, y = 0, r = 0;
    int16_t on_page = 0;
    if ((evd->mbut & 2)) {
        // The right button steps back one stage: during a drag it drops the band and returns to
        // armed, and when only armed it leaves cropping.
        if (cut_mode >= 2) {
            r = fre_draw(FED_ABORT, 0, 0, &pb);
            cut_mode = 1;
            usi_mset(kFormArmed);
        } else {
            end_pcut();
        }
        return r;
    }
    if (cut_mode == 1) {
        HWND wh = nullptr;
        if ((r = pgm_wi(0, &wh, nullptr)) < 0 || (r = pgm_ord(0, &doc_ord, &doc_wid)) < 0 ||
            (r = dem_mpos(evd->hwnd, nullptr, evd->mousex, evd->mousey, &x, &y, &on_page)) < 0)
            return r;
        pb = FDED{};
        pb.pord = &doc_ord;
        pb.flags = 2;
        pb.dir = 15;
        // The window is kept for the whole drag, since cut_and_paste ignores internal events that
        // name a different one.
        pb.hwind = evd->hwnd ? evd->hwnd : wh;
        pb.type = 2;
        pb.fr = CLR{x, y, 0, 0};
        if ((r = fre_draw(FED_START, evd->mousex, evd->mousey, &pb)) < 0)
            return r;
        // Set only once the band exists, so that after a failed start end_pcut has no band to
        // abort.
        cut_mode = 2;
        usi_mset(kFormDragging);
        return 0;
    }
    r = fre_draw(FED_POINT, evd->nclicks, 0, &pb);
    // Any other non-negative result means that the rectangle still needs a point, so the drag
    // stays active.
    if (r != FRE_COMPLETE)
        return r < 0 ? r : 0;
    if ((r = fre_draw(FED_FINISH, 0, 0, &pb)) < 0)
        return r;
    // Both values are copied before the mode is ended, and the crop runs last. If it fails,
    // cut_and_paste reports the error and its end_pcut call finds the mode already off.
    CLR rect = pb.fr;
    FRD frd = picture;
    end_pcut();
    return modf_pcp(&doc_ord, &frd, &rect);
}

}  // namespace

int16_t f_pipe() { return flow_mode(pipe_mode) ? 1 : 0; }

void end_pipe()
{
    if (!pipe_mode)
        return;
    clear_pipe_items();
    pipe_mode = 0;
    frcheck_flag = 0;
    pmmpb->flags &= ~kPiping;
    // redirect undoes its own partial work, and its result is only reported: the mode counts as
    // ended either way.
    modf_report(redirect(0));
    evn_update(0);
}

void pipe_item(int16_t item)
{
    MB_HD* box = &mbox_s_vtx;
    const bool flow = flow_mode(item);
    // The first flow item enters flow mode so that frames can be selected; choosing one again
    // applies it to them. Items 10, 12 and 13 pass 0, 1 and -1.
    if (flow && f_pipe()) {
        modf_flow(int16_t(item == 10 ? 0 : item == 12 ? 1 : -1));
        end_pipe();
        clear_pipe_items();
        return;
    }
    pmo_xrbut(box, item, kPipeItems, 1);
    // The mask is read after the button call, so a cleared bit means the item was switched off and
    // the mode must end.
    if (box->icmask & (1u << item)) {
        pmmpb->femode = 1;
        mbox_update(SM_TOOLS, 1);
        const int16_t a = modf_fpipe(int16_t(item == 18), int16_t(item == 14), int16_t(flow), 0, 0, &pmmpb->pipe_pgh,
                                     &pmmpb->pipe_frh, &tfrm_stype);
        if (a)
            start_pipe(item);
        else
            end_pipe();
    } else {
        end_pipe();
    }
    // end_pipe returns early when no mode is on, so an item whose start failed has to be released
    // here.
    if (!pipe_mode)
        clear_pipe_items();
    if (pipe_mode == 11 && tfrm_stype == 1)
        tfrm_stype = 0;
}

int32_t modf_cutitem()
{
    if (cut_mode) {
        end_pcut();
        return 0;
    }
    MB_HD* box = mod_mbh.pmbox[SM_RASTER];
    pmo_sel(box, 20, 1);
    int32_t hspgh = 0;
    FRD d{};
    // The page is looked up only when a document is open; the next test turns a missing one into
    // an alert.
    int32_t r = pgm_gchdoc() ? pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh) : 0;
    if (!pgm_gchdoc()) {
        fom_alert(43);
        r = FRE_CANCEL;
    } else if (r >= 0 && (r = fre_one(hspgh, kPictures, FRS_SELECTED, &d)) < 0) {
        if (r == FRE_NOFRAME || r == FRE_MANY) {
            fom_alert(22, fom_frstr(93));  // "raster graphic"
            r = FRE_CANCEL;
        }
    } else if (r >= 0 && (r = fre_change(&d)) == 0 && (r = dom_echeck(d.hfrh)) == 1) {
        fom_alert(64);
        r = FRE_CANCEL;
    }
    // Every non-zero result releases the button and leaves cropping off, but only negative ones
    // are reported and returned.
    if (r != 0) {
        pmo_desel(box, 20, 1);
        if (r < 0)
            fom_stat(r);
        return r < 0 ? r : 0;
    }
    picture = d;
    cut_mode = 1;
    usi_mset(kFormArmed);
    return 0;
}

void end_pcut()
{
    if (!cut_mode)
        return;
    if (cut_mode >= 2)
        fre_draw(FED_ABORT, 0, 0, &pb);
    cut_mode = 0;
    pmo_desel(mod_mbh.pmbox[SM_RASTER], 20, 1);
    usi_mset(USI_ARROW);
}

int32_t cut_and_paste(EVD* evd)
{
    int32_t r = 0;
    switch (evd->t.type) {
    case EV_MPOS: {
        int32_t x = 0, y = 0;
        int16_t on_page = 0;
        usi_mset(cut_mode >= 2 ? kFormDragging : kFormArmed);
        if (!evd->hwnd || dem_mpos(evd->hwnd, nullptr, evd->mousex, evd->mousey, &x, &y, &on_page) < 0)
            return 0;
        if (cut_mode >= 2) {
            r = fre_draw(FED_MOVE, evd->mousex, evd->mousey, &pb);
            // Dragged up or left of its start the band has a negative size: show it upright.
            const CLR size = fre_upright(pb.fr);
            show_position(x, y, &size);
        } else {
            show_position(x, y, nullptr);
        }
        // An unmoved band is normal during a drag and must not reach the error branch, which ends
        // cropping.
        if (r == FRE_UNCHANGED)
            r = 0;
        break;
    }
    case EV_CLICK:
    case EV_MCLICK:
        // Either of the two modifier bits is enough to pass the click on.
        if (evd->t.type == EV_MCLICK && (evd->shift & kCtrlAlt))
            return EV_NOTCONSUMED;
        r = crop_click(evd);
        break;
    case EV_INTERN:
        if (cut_mode < 2 || (evd->hwnd && evd->hwnd != pb.hwind))
            return EV_NOTCONSUMED;
        if (evd->t.spec1 == 1 || evd->t.spec1 == 2) {
            r = fre_draw(FED_REDRAW, 0, 0, &pb);
        } else if (evd->t.spec1 == 5) {
            if ((r = pgm_ord(0, &doc_ord, &doc_wid)) < 0)
                fre_draw(FED_ABORT, 0, 0, &pb);
        } else {
            return EV_NOTCONSUMED;
        }
        break;
    default: return EV_NOTCONSUMED;
    }
    if (r < 0) {
        fom_stat(r);
        end_pcut();
    }
    return 0;
}

// The order of the tests matters: guide editing and cropping come before piping, and flow modes
// leave their clicks to the frame editor.
int32_t ev_mouse(EVD* evd)
{
    if (pipe_mode && evd->defmod == mod_mbh.modnum)
        return EV_NOTCONSUMED;
    if (pmmpb->hemode != 0 && evd->actmod == mod_mbh.modnum && evd->actsub == SM_GUIDES)
        return hlp_edit(evd);
    if (cut_mode)
        return cut_and_paste(evd);
    if (!pipe_mode)
        return EV_NOTCONSUMED;
    if (f_pipe())
        return EV_NOTCONSUMED;
    if (frcheck_flag) {
        // Cleared before make_link, which may open alerts, so that one click cannot give two links
        // even if this function is entered again.
        frcheck_flag = 0;
        if (!make_link() || pipe_mode != 11)
            end_pipe();
        return EV_NOTCONSUMED;
    }
    if (right_click(evd)) {
        end_pipe();
        return 0;
    }
    if (evd->t.type == EV_CLICK || evd->t.type == EV_MCLICK)
        frcheck_flag = 1;
    return EV_NOTCONSUMED;
}
