// The Miscellaneous box's commands: frames turned to an angle or upright, mirrored, given a write
// mode and a name, and the information on modules that draw Rirorozo frames. Turning or mirroring
// a group turns or mirrors its members about the group's centre; pictures turn by quarter turns.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frames.h"
#include "framesres.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"

namespace {

constexpr uint16_t kUnset = 0xFFFF;
constexpr uint8_t kNamed = 0x80;  // sstat: a name follows the handle list
constexpr uint16_t kMirrorBits = 0x6;

// Walks the selected frames of the current page, drawing again those the callback changed; with
// report, no selection shows its alert.
int32_t selected_frames(FFUNC f, void* par, bool report = true)
{
    const uint16_t ctrl = FFC_DOC | FFC_REDRAW | FFC_OWNAREA | (report ? FFC_REPORT : 0);
    const int32_t r = fre_func(0, ctrl, FRM_ALL, FRS_SELECTED, nullptr, f, par, nullptr);
    return r == FRE_CANCEL || r > 0 || r == FRE_NOFRAME ? 0 : r;
}

bool is_group(const FRD& d) { return d.type == RK_FRH && d.stype >= 3; }

// ---- group transforms ----

// What a transform of a group's members needs: the callback that turns or mirrors each member,
// the matrix that moves its centre about the group's centre, and the group's centre.
struct TRANSPB {
    FFUNC member;
    void* par;
    int32_t tm[4];
    int32_t cx, cy;
    CLR box;  // the members' new boxes, united
    bool any;
};

int32_t trans_group2(FFPB* p)
{
    auto* t = static_cast<TRANSPB*>(p->par);
    FFPB own = *p;
    own.par = t->par;
    int32_t r = t->member(&own);
    if (r != 0)
        return r;
    FRH f{};
    if ((r = emm_get(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    int32_t c[2] = {int32_t(f.xpos + int64_t(f.width) / 2), int32_t(f.ypos + int64_t(f.height) / 2)};
    const int32_t ox = c[0], oy = c[1];
    mca_tmcalc(c, 1, t->tm, -t->cx, -t->cy, nullptr);
    if ((r = move_frame(p->d.hfrh, c[0] - ox, c[1] - oy)) < 0)
        return r;
    const CLR now{f.xpos + (c[0] - ox), f.ypos + (c[1] - oy), f.width, f.height};
    if (!t->any)
        t->box = now;
    else
        mca_runion(&now, &t->box);
    t->any = true;
    return 0;
}

// Turns or mirrors the members of group p by matrix tm about its centre; the group's box becomes
// the smallest one about the same centre that holds them all.
int32_t trans_group(FFPB* p, FFUNC member, void* par, const int32_t* tm)
{
    FRH g{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof g, &g);
    if (r < 0)
        return r;
    TRANSPB t{member, par, {tm[0], tm[1], tm[2], tm[3]}, int32_t(g.xpos + int64_t(g.width) / 2),
              int32_t(g.ypos + int64_t(g.height) / 2), CLR{}, false};
    r = fre_func(p->d.hfrh, 0, 0x7F7F, FRS_ALL, nullptr, trans_group2, &t, nullptr);
    if (r != 0 && r != FRE_NOFRAME)
        return r;
    if (!t.any)
        return 0;
    const int64_t hw = std::max<int64_t>(t.cx - int64_t(t.box.x), int64_t(t.box.x) + t.box.w - t.cx);
    const int64_t hh = std::max<int64_t>(t.cy - int64_t(t.box.y), int64_t(t.box.y) + t.box.h - t.cy);
    if ((r = emm_get(p->d.hfrh, 0, sizeof g, &g)) < 0)
        return r;
    g.xpos = int32_t(t.cx - hw);
    g.ypos = int32_t(t.cy - hh);
    g.width = uint32_t(2 * hw);
    g.height = uint32_t(2 * hh);
    if ((r = emm_put(p->d.hfrh, 0, sizeof g, &g)) < 0)
        return r;
    return dom_touch(p->d.hfrh);
}

// 1 when group hfrh holds a picture frame at any depth.
int16_t has_picts(int32_t hfrh)
{
    int32_t idx = -1;
    FRD d{};
    while (fre_next(hfrh, 0x7F7F, FRS_ALL, &idx, &d) == 0) {
        if (d.type == RK_BMH || (is_group(d) && has_picts(d.hfrh)))
            return 1;
    }
    return 0;
}

// ---- rotation ----

struct ROTPB {
    int16_t depth;
    int32_t delta;     // the angle to turn to, inside a group the change
    uint16_t rounded;  // the quarter turn nearest the target, once decided
};

uint16_t quarter_turn(int32_t target)
{
    const int32_t a = target + 4500;
    return check_angle(a - a % 9000);
}

int32_t set_angle(int32_t hfrh, int32_t angle)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    f.angle = check_angle(angle);
    if ((r = emm_put(hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_touch(hfrh);
}

int32_t rot_frame(FFPB* p)
{
    auto* rp = static_cast<ROTPB*>(p->par);
    FRH f{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    if (rp->depth > 0) {
        if (is_group(p->d)) {
            int32_t tm[4];
            pgo_tmatrix(nullptr, check_angle(rp->delta), 0, 0, 0, tm);
            if ((r = trans_group(p, rot_frame, rp, tm)) < 0)
                return r;
        }
        return set_angle(p->d.hfrh, f.angle + rp->delta);
    }
    int32_t target = rp->delta;
    const bool picture = p->d.type == RK_BMH;
    const bool group = is_group(p->d);
    if (picture || (group && has_picts(p->d.hfrh))) {
        if (rp->rounded == kUnset)
            rp->rounded = quarter_turn(target);
        if (check_angle(target) != rp->rounded && modf_alert(picture ? 1 : 101) != 1)
            return 1;
        target = rp->rounded;
    }
    if (group) {
        ROTPB inner{1, check_angle(target - f.angle), kUnset};
        int32_t tm[4];
        pgo_tmatrix(nullptr, check_angle(inner.delta), 0, 0, 0, tm);
        if ((r = trans_group(p, rot_frame, &inner, tm)) < 0)
            return r;
    }
    return set_angle(p->d.hfrh, target);
}

// ---- mirroring ----

int32_t mir_frame(FFPB* p)
{
    const uint16_t bits = *static_cast<const uint16_t*>(p->par);
    int32_t r = 0;
    if (is_group(p->d)) {
        int32_t tm[4];
        pgo_tmatrix(nullptr, 0, bits, 0, 0, tm);
        if ((r = trans_group(p, mir_frame, p->par, tm)) < 0)
            return r;
    }
    FRH f{};
    if ((r = emm_get(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    f.hd.sstat = uint8_t(f.hd.sstat ^ (bits & kMirrorBits));
    f.angle = check_angle(36000 - f.angle);
    if ((r = emm_put(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_touch(p->d.hfrh);
}

// ---- write mode, name ----

int32_t set_wrmode(FFPB* p)
{
    const int16_t mode = *static_cast<const int16_t*>(p->par);
    FRH f{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    if (f.wrmode == uint16_t(mode)) {
        p->d.hfrh = -1;
        return 0;
    }
    f.wrmode = uint16_t(mode);
    if ((r = emm_put(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_touch(p->d.hfrh);
}

int32_t set_frame_name(FFPB* p)
{
    const char* name = static_cast<const char*>(p->par);
    const size_t len = strnlen(name, 32);
    FRH f{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    const uint32_t handles = uint32_t(sizeof(FRH) + uint64_t(f.nsub) * 4);
    uint32_t size = 0;
    if ((r = emm_size(p->d.hfrh, &size)) < 0 || size < handles)
        return r < 0 ? r : -20;
    if (len == 0) {
        f.hd.sstat &= uint8_t(~kNamed);
        if ((r = emm_put(p->d.hfrh, 0, sizeof f, &f)) < 0)
            return r;
        return size > handles ? emm_resz(p->d.hfrh, handles, nullptr) : 0;
    }
    if ((r = emm_resz(p->d.hfrh, uint32_t(handles + len + 1), nullptr)) < 0)
        return r;
    std::vector<char> text(name, name + len);
    text.push_back('\0');
    if ((r = emm_put(p->d.hfrh, handles, uint32_t(text.size()), text.data())) < 0)
        return r;
    f.hd.sstat |= kNamed;
    return emm_put(p->d.hfrh, 0, sizeof f, &f);
}

}  // namespace

int32_t modf_rot(int16_t to_angle)
{
    ROTPB rp{0, to_angle ? pmmpb->angle : 0, kUnset};
    return selected_frames(rot_frame, &rp);
}

int32_t modf_mir(uint16_t bits)
{
    if (!modf_selchk(nullptr, FRM_ALL))
        return 0;
    const int32_t r = selected_frames(mir_frame, &bits);
    if (r >= 0)
        pmmpb->angle = check_angle(36000 - pmmpb->angle);
    return r;
}

int32_t modf_wrmode(int16_t mode)
{
    if (!pgm_gchdoc())
        return 0;
    return selected_frames(set_wrmode, &mode, false);
}

int32_t modf_fname(const char* name)
{
    if (!pgm_gchdoc())
        return 0;
    char text[33] = "";
    std::strncpy(text, name, sizeof text - 1);
    return selected_frames(set_frame_name, text, false);
}

int32_t modf_modinf()
{
    if (!modf_docchk())
        return 0;
    int32_t hspgh = 0, idx = -1;
    FRD d{};
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r >= 0 && (r = fre_next(hspgh, FRM_ALL, FRS_SELECTED, &idx, &d)) == 0 &&
        fre_next(hspgh, FRM_ALL, FRS_SELECTED, &idx, &d) == 0)
        r = FRE_MANY;
    if (r == FRE_NOFRAME || r == FRE_MANY) {
        fom_alert(r == FRE_NOFRAME ? 19 : 21);
        return 0;
    }
    if (r < 0)
        return r;
    // No module that draws Rirorozo frames is known: the list stays empty.
    int16_t exits[] = {IDC_MI_USE, IDC_MI_INFO, -1};
    FHPB pb{};
    pb.tridx = -1;
    pb.tree = const_cast<void*>(modf_template(IDD_MODINFO));
    pb.defok = IDC_MI_USE;
    pb.defcancel = IDCANCEL;
    pb.defedobj = -1;
    pb.exlst = exits;
    if (pb.tree)
        fom_fhand(&pb);
    return 0;
}
