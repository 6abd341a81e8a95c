// Text flowing around frames: the outline a text frame's text keeps clear of, built from the
// frames the user selects, shown as a vector frame, removed, and the distance the text keeps.

#include <algorithm>

#include "frames.h"
#include "framesres.h"
#include "outline.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

// Builds the outline in two walks over the selected frames: flow_frames first grows one rectangle
// around the text frame and the selected frames, then append_shape adds each frame's shape to a
// new vector group, placed relative to that rectangle. Both walks share one FLOWPB, and install
// then hangs the group on the text frame's FTX record with its offset and size. The callbacks for
// showing, removing and spacing read the same FTX fields. In these callbacks, a d.hfrh of -1 tells
// the walk to leave the frame as drawn. After a change to the outline or the distance,
// pip_touchftx is called on the text frame.
constexpr uint16_t kAnyFrame = 0x7F3F;

// Compares two handles with bit 2 ignored, so 0x10 and 0x12 count as the same frame. A zero a
// matches nothing, not even another zero.
bool same(int32_t a, int32_t b) { return a && (a | 2) == (b | 2); }

CLR box_of(const FRH& f) { return CLR{f.xpos, f.ypos, f.width, f.height}; }

// The header of a frame of the walk other than the text frame: 1, 0 for the text frame, or an
// error. Neither pass draws the frames again.
int32_t other_frame(FFPB* pp, FRH* f)
{
    // The handle is copied before d.hfrh is overwritten, as both the comparison and the read below
    // still need it.
    const int32_t hfrh = pp->d.hfrh;
    pp->d.hfrh = -1;
    if (same(hfrh, pmmpb->pipe_frh))
        return 0;
    const int32_t r = emm_get(hfrh, 0, sizeof *f, f);
    return r < 0 ? r : 1;
}

// First pass: widens pb.rec, which starts as the text frame's own box, by the unrotated box of
// each other frame. It must finish before append_shape runs, because every shape is placed
// relative to the final rec.x and rec.y.
int32_t flow_frames(FFPB* pp)
{
    FRH f{};
    const int32_t r = other_frame(pp, &f);
    if (r > 0) {
        const CLR b = box_of(f);
        mca_runion(&b, &static_cast<FLOWPB*>(pp->par)->rec);
    }
    return r < 0 ? r : 0;
}

// The shape of a line frame, a raster area or a vector frame as text sees it; any other frame is
// a filled rectangle of its box.
int32_t append_kind(FLOWPB* pb, const FRD& d, const CLR& rel, int32_t angle)
{
    int32_t r = 0;
    if (d.type == RK_LIF) {
        LIF l{};
        if ((r = emm_get(d.hdat, 0, sizeof l, &l)) < 0)
            return r;
        LDEF ld = l.ldef;
        ld.ftype = 2;
        ld.ljoin = (l.lntype == 2 || l.lntype == 5 || l.lntype == 8 || l.lntype == 11) ? 1 : 0;
        const int16_t* path = pgo_lpath(int16_t(l.lntype), rel.w, rel.h, 0, 0, l.lwidth, l.lwidth);
        return app_path(pb, path, rdef_trans, l.lrast, ld, int32_t(l.lwidth), &rel, angle);
    }
    if (d.type == RK_RAF) {
        RAF a{};
        if ((r = emm_get(d.hdat, 0, sizeof a, &a)) < 0)
            return r;
        LDEF ld = a.ldef;
        ld.ftype = 1;
        ld.ljoin = (a.ratype == 0 || a.ratype == 1 || a.ratype == 3 || a.ratype == 4 || a.ratype == 6 || a.ratype == 7)
                       ? 1
                       : 0;
        // A line raster of spec 2 counts as width 0, so the box is then not inset.
        const uint32_t lw = a.lrast.spec == 2 ? 0 : a.lwidth;
        // The line is drawn centred on the border: the outline runs through its middle.
        const uint32_t half = lw / 2;
        // The sizes are unsigned, so the min stops a thick line on a small box from wrapping. With
        // lw 5, half is 2: a width of 100 becomes 96, and a width of 3 becomes 0.
        const CLR in{int32_t(rel.x + int64_t{half}), int32_t(rel.y + int64_t{half}), rel.w - std::min(rel.w, 2 * half),
                     rel.h - std::min(rel.h, 2 * half)};
        const int16_t* path = pgo_rpath(int16_t(a.ratype), rel.w, rel.h, 0, 0);
        return app_path(pb, path, a.arast, a.lrast, ld, int32_t(lw), &in, angle);
    }
    if (d.type == RK_OGR)
        return app_vec(pb, d.hdat, &rel, angle);
    return app_path(pb, rec_path, rdef_black, rdef_trans, line_def, 0, &rel, angle);
}

// Second pass: adds the frame's shape, turned by its angle, and in the one-sided modes an
// unrotated block beside it. Positions are relative to pb.rec, which install later relates to the
// text frame.
int32_t append_shape(FFPB* pp)
{
    FLOWPB* pb = static_cast<FLOWPB*>(pp->par);
    FRH f{};
    int32_t r = other_frame(pp, &f);
    if (r <= 0)
        return r;
    const CLR rel{int32_t(int64_t{f.xpos} - pb->rec.x), int32_t(int64_t{f.ypos} - pb->rec.y), f.width, f.height};
    // Tells modf_flow that a frame other than the text frame was met; a walk over the text frame
    // alone also succeeds.
    pb->found = 1;
    if ((r = append_kind(pb, pp->d, rel, f.angle)) < 0)
        return r;
    // Blocks on the side the text may not take, over the frame's height.
    const int64_t left = f.xpos, right = int64_t{f.xpos} + f.width, rec_right = int64_t{pb->rec.x} + pb->rec.w;
    // Example with rec.x 100, rec.w 400 and a frame at x 200, width 100: mode -1 blocks from 200
    // for 200 units, the space right of the frame, and mode 1 blocks from 0 for 100, the space
    // left of it. In mode -1 a frame starting at rec.x gets no block, and in mode 0 none does.
    if (pb->mode == -1 && left != pb->rec.x) {
        const CLR blk{int32_t(right - pb->rec.x), rel.y, uint32_t(std::max<int64_t>(rec_right - right, 0)), f.height};
        r = app_path(pb, rec_path, rdef_black, rdef_trans, line_def, 0, &blk, 0);
    } else if (pb->mode == 1 && left < rec_right) {
        const CLR blk{0, rel.y, uint32_t(std::max<int64_t>(left - pb->rec.x, 0)), f.height};
        r = app_path(pb, rec_path, rdef_black, rdef_trans, line_def, 0, &blk, 0);
    }
    return r;
}

// Returns 1 when the frame has no outline, which is not an error: rm_flow uses it to skip the
// redraw, and install goes on to link the new one.
int32_t remove_flow(int32_t hfrh)
{
    int32_t hftx = 0;
    FTX ftx{};
    int32_t r = dom_frdata(hfrh, &hftx);
    if (r < 0 || (r = emm_get(hftx, 0, sizeof ftx, &ftx)) < 0 || !ftx.flowpoly)
        return r < 0 ? r : 1;
    if ((r = dsm_isodel(dsm_unlink(ftx.flowpoly, hftx), ftx.flowpoly)) < 0)
        return r;
    return pip_touchftx(hfrh, 0);
}

int32_t rm_flow(FFPB* pp)
{
    const int32_t r = remove_flow(pp->d.hfrh);
    if (r == 1)
        pp->d.hfrh = -1;
    return r < 0 ? r : 0;
}

// Puts a new selected frame on the page that links to the outline group itself, not to a copy, so
// the text frame and the shown frame share it.
int32_t show_flowpol(FFPB* pp)
{
    FTX ftx{};
    FRH t{};
    OGR og{};
    int32_t r = emm_get(pp->d.hdat, 0, sizeof ftx, &ftx);
    if (r < 0)
        return r;
    if (!ftx.flowpoly) {
        pp->d.hfrh = -1;
        return 0;
    }
    if ((r = emm_get(pp->d.hfrh, 0, sizeof t, &t)) < 0 || (r = emm_get(ftx.flowpoly, 0, sizeof og, &og)) < 0)
        return r;
    // The text frame loses its selection here, as the new frame takes it over through FRH_SELECTED
    // below.
    fre_frsel(nullptr, pp->hpgh, pp->d.hfrh, FRM_ALL, 1, nullptr);
    int32_t frame = 0;
    if ((r = dsm_ocreate(RK_FRH, 1, &frame)) < 0)
        return r;
    FRH f{};
    if ((r = emm_get(frame, 0, sizeof f, &f)) >= 0) {
        // Undoes the subtraction in install: a text frame at x 300 with an outline starting at 200
        // has flowx -100, and 300 - 100 gives 200 again. If the text frame has moved since, the
        // outline appears moved with it.
        f.xpos = int32_t(int64_t{t.xpos} + ftx.flowx);
        f.ypos = int32_t(int64_t{t.ypos} + ftx.flowy);
        f.width = og.bestw;
        f.height = og.besth;
        f.hd.gstat |= FRH_SELECTED;
        r = emm_put(frame, 0, sizeof f, &f);
    }
    if (r >= 0 && (r = dsm_link(ftx.flowpoly, frame)) >= 0 && (r = dsm_link(frame, pp->hpgh)) >= 0 &&
        (r = dom_mark(frame)) >= 0) {
        // Hands the new frame to the walk in place of the text frame, so that it is the one drawn.
        pp->d.hfrh = frame;
        return 0;
    }
    return dsm_odelete(frame) < 0 ? DSM_ECLEANUP : r;
}

int32_t set_flowoff(FFPB* pp)
{
    const int32_t v = *static_cast<const int32_t*>(pp->par);
    int32_t old = 0;
    int32_t r = emm_get(pp->d.hdat, offsetof(FTX, flowoff), 4, &old);
    // An unchanged distance returns early, so the text is not set anew for nothing.
    if (r < 0 || old == v)
        return r;
    if ((r = emm_put(pp->d.hdat, offsetof(FTX, flowoff), 4, &v)) < 0)
        return r;
    // The text is set anew at the new distance, as after building or removing an outline.
    return pip_touchftx(pp->d.hfrh, 0);
}

// The new outline in place of the frame's old one; the new group goes when anything fails.
int32_t install(const FLOWPB& pb, int32_t hfrh)
{
    int32_t hftx = 0;
    FTX ftx{};
    int32_t r = dom_frdata(hfrh, &hftx);
    if (r >= 0)
        r = emm_get(hftx, 0, sizeof ftx, &ftx);
    if (r >= 0) {
        ftx.flowx = int32_t(int64_t{pb.rec.x} - pb.f.x);
        ftx.flowy = int32_t(int64_t{pb.rec.y} - pb.f.y);
        const uint32_t size[2] = {pb.rec.w, pb.rec.h};
        if ((r = emm_put(hftx, offsetof(FTX, flowx), 4, &ftx.flowx)) >= 0 &&
            (r = emm_put(hftx, offsetof(FTX, flowy), 4, &ftx.flowy)) >= 0)
            r = emm_put(pb.hpol, offsetof(OGR, bestw), sizeof size, size);
    }
    // The old outline goes before the new one is linked, so remove_flow cannot pick up pb.hpol.
    // Once the link holds, the group belongs to the text record, and an error from pip_touchftx no
    // longer deletes it.
    if (r >= 0 && (r = remove_flow(hfrh)) >= 0 && (r = dsm_link(pb.hpol, hftx)) >= 0)
        return pip_touchftx(hfrh, 0);
    return dsm_odelete(pb.hpol) < 0 ? DSM_ECLEANUP : r;
}

}  // namespace

// Owns the new group until install takes it over; on every earlier failure the group is deleted
// here.
void modf_flow(int16_t icn)
{
    const int32_t hfrh = pmmpb->pipe_frh;
    FRH t{};
    FLOWPB pb{};
    int32_t r = emm_get(hfrh, 0, sizeof t, &t);
    if (r >= 0)
        r = dsm_ocreate(RK_OGR, 0, &pb.hpol);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    // Shape data is appended behind the OGR record, so the write offset starts at its size.
    pb.datoff = sizeof(OGR);
    pb.f = pb.rec = box_of(t);
    pb.mode = icn;
    usi_mset(USI_BUSY);
    constexpr uint16_t walk = FFC_GROUPS | FFC_BACK;
    r = fre_func(0, walk, kAnyFrame, FRS_SELECTED, nullptr, flow_frames, &pb, nullptr);
    if (r >= 0)
        r = fre_func(0, walk, kAnyFrame, FRS_SELECTED, nullptr, append_shape, &pb, nullptr);
    // With only the text frame selected both walks succeed but nothing was added, so this becomes
    // the same alert 25 as an empty selection.
    if (r >= 0 && !pb.found)
        r = FRE_NOFRAME;
    usi_mset(USI_ARROW);
    if (r >= 0) {
        r = install(pb, hfrh);
        pgo_rdmark(nullptr);
    } else if (dsm_odelete(pb.hpol) < 0) {
        r = DSM_ECLEANUP;
    }
    if (r == FRE_NOFRAME)
        modf_alert(25);
    else if (r < 0)
        fom_stat(r);
}

void modf_showpol()
{
    if (!modf_selchk(nullptr, kTextFrames))
        return;
    modf_report(fre_func(0, FFC_REDRAW, kTextFrames, FRS_SELECTED, nullptr, show_flowpol, nullptr, nullptr));
}

void modf_rmflow()
{
    if (!modf_selchk(nullptr, kTextFrames))
        return;
    modf_report(fre_func(0, FFC_CHANGE, kTextFrames, FRS_SELECTED, nullptr, rm_flow, nullptr, nullptr));
    pgo_rdmark(nullptr);
}

// Edits the default distance in MMPB and, when a text frame is selected, that of all selected text
// frames. The dialog starts from the first selected frame's value, else from the default.
void modf_foff()
{
    // MMPB keeps the distance in MEA_BASE2, whose scale must be set before the conversion here and
    // the one back after OK.
    mca_mset(MEA_BASE2, pmmpb->basem.mul, pmmpb->basem.div);
    int32_t value = mca_m(pmmpb->flowoff, MEA_BASE2, MEA_BASE, 0, 0);
    bool frame = false;
    if (pgm_gchdoc()) {
        int32_t hspgh = 0, idx = -1;
        FRD d{};
        int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
        if (r >= 0 && (r = fre_next(hspgh, kTextFrames, FRS_SELECTED, &idx, &d)) == 0)
            r = emm_get(d.hdat, offsetof(FTX, flowoff), 4, &value);
        // True only when a frame was found and its distance read. FRE_NOFRAME is no error here:
        // the dialog still opens, and OK then changes the default alone.
        frame = r == 0;
        if (r < 0 && r != FRE_NOFRAME) {
            fom_stat(r);
            return;
        }
    }
    OVR_MNUM field{OVT_MNUM, IDC_FO_VALUE, value, MEA_BASE, MEA_FONT, 0, 0};
    void* ovr[] = {&field, nullptr};
    int16_t unit[] = {IDC_FO_UNIT, -1};
    FHM labels[] = {{MEA_FONT, unit}, {-1, nullptr}};
    // Text kept up to 100 mm from a frame, or let up to that into it.
    const FHRANGE ranges[] = {{IDC_FO_VALUE, -mst_mm(100), mst_mm(100)}, {-1, 0, 0}};
    FHPB pb = modf_form(IDD_FLOWOFF, IDC_FO_OK, IDC_FO_CANCEL, IDC_FO_VALUE);
    pb.ovrlst = ovr;
    pb.mslst = labels;
    pb.rnglst = ranges;
    // A missing dialog leaves tree null and ends like Cancel, with nothing changed.
    if (!pb.tree || fom_fhand(&pb) != IDC_FO_OK)
        return;
    value = field.num;
    pmmpb->flowoff = mca_m(value, MEA_BASE, MEA_BASE2, 0, 0);
    if (!frame)
        return;
    modf_report(fre_func(0, FFC_CHANGE, kTextFrames, FRS_SELECTED, nullptr, set_flowoff, &value, nullptr));
    pgo_rdmark(nullptr);
}
