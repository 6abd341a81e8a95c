// Path mode's operations on whole subpaths: the selected points deleted, a subpath copied, a
// subpath closed and its junctions smoothed, two subpaths joined at their end points.
//
// Each changes the object block all or nothing: the sizes follow only resizes that succeeded, and
// a failure leaves the path as it was (a repaint then restores what was taken off the window).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

int32_t cmd_size(const int16_t* p) { return *p == 2 ? 14 : 6; }

// Hits of the join tool: 9 pixels each way.
bool near9(RECT r, int16_t vx, int16_t vy, int32_t x, int32_t y)
{
    int32_t px, py;
    VelToPix(r, vx, vy, &px, &py);
    return px - 10 < x && x < px + 10 && py - 10 < y && y < py + 10;
}

// The box refitted to all points of the object when one of them left it.
void refit_all(VOH* v, RECT r)
{
    if (*path_first(v) == 15)
        return;
    RECT n;
    pathsize_to_obj(path_first(v), r, &n);
    refit_box(v, r, n);
}

// The control point *p turned about j by the angle d.
void turn_point(int16_t* p, double jx, double jy, double d)
{
    const double c = std::cos(-d), s = std::sin(-d);
    const double dx = (1 - c) * jx + jy * s, dy = (1 - c) * jy - jx * s;
    const double x = p[0], y = p[1];
    p[0] = sat16(int64_t(std::trunc(y * -s + x * c + dx)));
    p[1] = sat16(int64_t(std::trunc(y * c + x * s + dy)));
}

// The junction j between segment g (ending at j, a before it) and segment n (b after it) made
// smooth by turning the curves' control points; lines keep their points. A junction without a
// defined angle (a point on j, or rounding past the cosine's range) is left as it is.
void round_junction(int16_t* gprev, int16_t* g, int16_t* n)
{
    if (*g != 2 && *n != 2)
        return;
    const int16_t* j = last_at(g) + 1;
    const int16_t* a = *g == 2 ? g + 3 : last_at(gprev) + 1;
    const int16_t* b = n + 1;
    const double jx = j[0], jy = j[1], ax = a[0], ay = a[1], bx = b[0], by = b[1];
    const double aw = std::sqrt((jx - ax) * (jx - ax) + (jy - ay) * (jy - ay));
    const double bw = std::sqrt((bx - jx) * (bx - jx) + (by - jy) * (by - jy));
    const double cw = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    if (aw == 0 || bw == 0)
        return;
    // Only the sign of the turn counts, which is that of the cross product.
    const double det = (jx - ax) * (jy - by) - (jy - ay) * (jx - bx);
    const double cosv = (cw * cw - aw * aw - bw * bw) / (-2 * aw * bw);
    if (!(cosv >= -1 && cosv <= 1))
        return;
    const double C = std::acos(cosv);
    constexpr double kHalfPi = 1.570796325, kPi = 3.14159265, kTwoPi = 6.2831853;
    if (*g == 2 && *n == 2) {
        const double half = kHalfPi - C / 2;
        turn_point(g + 3, jx, jy, det >= 0 ? half : kTwoPi - half);
        turn_point(n + 1, jx, jy, det < 0 ? half : kTwoPi - half);
    } else if (*g == 2) {
        turn_point(g + 3, jx, jy, det >= 0 ? kPi - C : kTwoPi - (kPi - C));
    } else {
        turn_point(n + 1, jx, jy, det < 0 ? kPi - C : kTwoPi - (kPi - C));
    }
}

}  // namespace

int32_t DelPath(int ask)
{
    VOH* v = edited_obj();
    if (!v || maxpoint <= 0)
        return 0;
    if (ask && vec_alert(7) != 1)
        return 0;
    const Waiting w;
    const PathDC d;
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    all_tangents(d.dc);
    sel_marks(d.dc);
    const RECT R = obj_box(frRect, v);
    const uint32_t obj = sob.psvoh[0];
    std::vector<PSEL> list(pselectpt, pselectpt + maxpoint);
    bool border = false;
    int32_t st = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32_t c = list[i].pdat;
        border = border || on_border(cmd_at(c));
        // The command that becomes the new start when a start with segments goes.
        const uint32_t next = cmd_off(cmd_next(cmd_at(c)));
        Removal rm;
        if ((st = remove_cmd(d.dc, R, c, &rm)) < 0)
            break;
        const uint32_t end = rm.at + uint32_t(rm.n);
        for (size_t k = i + 1; k < list.size();) {
            uint32_t& p = list[k].pdat;
            if (rm.start && !rm.whole && p == next) {
                p = rm.at;
                list[k].idx = 1;
            } else if (p >= rm.at && p < end) {
                // A later entry of a subpath that went whole.
                list.erase(list.begin() + ptrdiff_t(k));
                continue;
            } else if (p >= end) {
                p -= uint32_t(rm.n);
            }
            ++k;
        }
    }
    all_tangents(d.dc);
    if (free_points() < 0)
        return -1;
    if (st < 0) {
        // What was taken off the window comes back with the repaint.
        InvalidateRect(d.w, nullptr, TRUE);
        return -1;
    }
    ob.chimage = 1;
    v = reinterpret_cast<VOH*>(obj_at(obj));
    if (v->nxtoff == sizeof(VOH) + 2)
        return drop_edited();
    if (border)
        refit_all(v, R);
    return 0;
}

int32_t CopyPath()
{
    VOH* v = edited_obj();
    if (!v || maxpoint <= 0)
        return 0;
    const Waiting w;
    const uint32_t obj = sob.psvoh[0];
    const RECT R = obj_box(frRect, v);
    RECT N = R;
    auto offset = [](int32_t pos, int32_t size) -> int16_t {
        if (pos + size + 500 < kFull)
            return 500;
        return pos - 500 > 0 ? -500 : 0;
    };
    const int16_t dx = offset(v->xpos, v->width), dy = offset(v->ypos, v->height);
    int32_t px, py;
    cmd_pix(R, cmd_at(pselectpt[0].pdat), 1, &px, &py);
    if (SelectPath(px, py) <= 0)
        return 0;
    const PathDC d;
    all_tangents(d.dc);
    sel_marks(d.dc);
    v = edited_obj();
    const uint32_t end = cmd_off(path_getlast(v));
    int32_t total = 0;
    for (int32_t i = 0; i < maxpoint; ++i)
        total += cmd_size(cmd_at(pselectpt[i].pdat));
    if (path_resize(obj, end, total) < 0) {
        sel_marks(d.dc);
        all_tangents(d.dc);
        return -1;
    }
    ob.chimage = 1;
    cmd_at(end + uint32_t(total))[0] = 15;
    uint32_t at = end;
    for (int32_t i = 0; i < maxpoint; ++i) {
        const int16_t* src = cmd_at(pselectpt[i].pdat);
        int16_t* dst = cmd_at(at);
        dst[0] = src[0];
        for (int k = 0; k < (*src == 2 ? 3 : 1); ++k) {
            dst[1 + 2 * k] = sat16(int32_t{src[1 + 2 * k]} + dx);
            dst[2 + 2 * k] = sat16(int32_t{src[2 + 2 * k]} + dy);
            VelToPix(R, dst[1 + 2 * k], dst[2 + 2 * k], &px, &py);
            RECT n = N;
            CheckSize(px, py, N, &n);
            N = n;
        }
        pselectpt[i].pdat = at;
        at += uint32_t(cmd_size(dst));
    }
    int32_t ox, oy, mx, my;
    VelToPix(N, 0, 0, &ox, &oy);
    VelToPix(N, dx, dy, &mx, &my);
    OffsetRect(&selectRect, mx - ox, my - oy);
    v = edited_obj();
    refit_box(v, R, N);
    {
        const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
        draw_singlepath(obj_box(frRect, v), d.dc, cmd_at(pselectpt[0].pdat));
    }
    all_tangents(d.dc);
    sel_marks(d.dc);
    return 0;
}

int32_t Close_RoundPath(int32_t x, int32_t y)
{
    int32_t bit;
    int16_t* hit;
    if (!edited_obj() || !GetActuallyPoint(x, y, &bit, &hit))
        return 0;
    VOH* v = edited_obj();
    int16_t* S = sub_start(v, hit);
    // A start alone has nothing to close.
    if (!is_seg(S[3]))
        return 0;
    const PathDC d;
    v->ldef.ftype = 1;
    const RECT R = obj_box(frRect, v);
    all_tangents(d.dc);
    {
        const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
        draw_singlepath(R, d.dc, S);
    }
    int16_t* L = sub_last(S);
    int16_t* e = last_at(L);
    e[1] = S[1];
    e[2] = S[2];
    int16_t* prev = S;
    for (int16_t* g = cmd_next(S); is_seg(*g); g = cmd_next(g)) {
        int16_t* n = g == L ? cmd_next(S) : cmd_next(g);
        round_junction(prev, g, n);
        prev = g;
    }
    ob.chimage = 1;
    refit_all(v, R);
    CLR cr{0, 0, kFull, kFull};
    if (CheckFrameSize(v, &cr))
        return ResizeFrame(cr) < 0 ? -1 : 0;
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    draw_singlepath(obj_box(frRect, v), d.dc, sub_start(v, S));
    all_tangents(d.dc);
    return 0;
}

int32_t JoinPath(int32_t x, int32_t y)
{
    VOH* v = edited_obj();
    if (!v)
        return 0;
    const RECT R = obj_box(frRect, v);
    uint32_t found[2] = {};
    int n = 0;
    for (int16_t* p = path_first(v); n < 2;) {
        const int16_t* pt = last_at(p) + 1;
        if (*p == 2 && (near9(R, p[1], p[2], x, y) || near9(R, p[3], p[4], x, y))) {
            vec_alert(8);
            return 1;
        }
        if (*p < 0 || *p > 2) {
            vec_alert(9);
            return 0;
        }
        if (near9(R, pt[0], pt[1], x, y)) {
            if (!IsEndPoint(p)) {
                vec_alert(8);
                return 1;
            }
            found[n++] = cmd_off(p);
            // One end point of each subpath.
            p = cmd_next(sub_last(sub_start(v, p)));
            continue;
        }
        p = cmd_next(p);
    }
    const uint32_t obj = sob.psvoh[0];
    int16_t* A = sub_start(v, cmd_at(found[0]));
    int16_t* B = sub_start(v, cmd_at(found[1]));
    const uint32_t a_off = cmd_off(A), b_off = cmd_off(B);
    int32_t bsize = 0;
    get_pathsize(B, &bsize);
    // The working block first: nothing has changed when it cannot be had.
    int32_t hwork = 0;
    void* pwork = nullptr;
    if (bsize > 6 && emm_alloc(uint32_t(bsize - 6), 0, &hwork, &pwork) < 0)
        return -1;
    const PathDC d;
    all_tangents(d.dc);
    const bool rev_a = *cmd_at(found[0]) == 0 && is_seg(A[3]);
    const bool rev_b = *cmd_at(found[1]) != 0;
    if (rev_a)
        ChangeDir(d.dc, A);
    if (rev_b)
        ChangeDir(d.dc, B);
    A = cmd_at(a_off);
    B = cmd_at(b_off);
    const bool a_lone = !is_seg(A[3]);
    int16_t* al = sub_last(A);
    const uint32_t a_end = cmd_off(cmd_next(al));
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    if (is_seg(B[3])) {
        start_arrow(R, d.dc, B);
        seg_from(R, d.dc, B, B + 3);
        seg_from(R, d.dc, al, B + 3);
        std::memcpy(pwork, B + 3, size_t(bsize - 6));
    }
    if (path_resize(obj, b_off, -6) < 0) {
        if (is_seg(B[3])) {
            seg_from(R, d.dc, al, B + 3);
            seg_from(R, d.dc, B, B + 3);
            start_arrow(R, d.dc, B);
        }
        if (rev_b)
            ChangeDir(d.dc, B);
        if (rev_a)
            ChangeDir(d.dc, cmd_at(a_off));
        if (hwork)
            emm_rel(hwork);
        all_tangents(d.dc);
        return -1;
    }
    ob.chimage = 1;
    const uint32_t segs = uint32_t(bsize - 6);
    if (segs) {
        uint8_t* base = obj_at(a_end);
        std::memmove(base + segs, base, b_off - a_end);
        std::memcpy(base, pwork, segs);
        emm_rel(hwork);
    }
    v = edited_obj();
    A = cmd_at(a_off);
    if (a_lone && is_seg(A[3]))
        start_arrow(R, d.dc, A);
    const int16_t* e = last_at(sub_last(A));
    if (e[1] == A[1] && e[2] == A[2] && is_seg(A[3]))
        v->ldef.ftype = 1;
    all_tangents(d.dc);
    align_object(v);
    return 1;
}

}  // namespace vec
