// Path mode's click tools: deleting a point, reversing a subpath, turning a segment between line
// and Bezier curve. Each takes away the drawing of what it changes and draws it again.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "vector.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

// Length in bytes: a curve is an opcode and three points, 7 int16 values or 14 bytes; a start or
// line is an opcode and one point, 3 values or 6 bytes. Any other opcode also yields 6, so p must
// be on one of these.
int32_t cmd_size(const int16_t* p) { return *p == 2 ? 14 : 6; }

// The marks of a segment's points: crosses at a curve's control points, a square at its end.
void seg_marks(RECT r, HDC dc, const int16_t* c)
{
    if (*c == 2) {
        DrawPoint(r, dc, c[1], c[2], 1, 3);
        DrawPoint(r, dc, c[3], c[4], 1, 3);
    }
    const int16_t* e = c + (*c == 2 ? 4 : 0);
    DrawPoint(r, dc, e[1], e[2], 1, 2);
}

}  // namespace

// For a curve the control points count as well as the end. PathDeletePoint asks before the cut,
// while the command still exists, and recomputes the box only on true.
bool on_border(const int16_t* p)
{
    for (int k = 1; k <= (*p == 2 ? 6 : 2); ++k)
        if (p[k] == 0 || p[k] == kFull)
            return true;
    return false;
}

// Commands vary in length, so the one before pcur is found by walking from the path's first. The
// result is null when pcur is itself the first.
int16_t* path_getprev(VOH* pvoh, int16_t* pcur)
{
    int16_t* prev = nullptr;
    for (int16_t* p = path_first(pvoh); p < pcur && *p >= 0 && *p <= 2; p = cmd_next(p))
        prev = p;
    return prev;
}

// The subpath starting at s closed when its last point lies within 4 pixels of its start (the
// last point then taken exactly onto it), else opened.
void close_test(HDC dc, VOH* v, int16_t* s)
{
    if (!is_seg(s[3]))
        return;
    const RECT r = obj_box(frRect, v);
    int16_t* l = sub_last(s);
    int16_t* e = last_at(l);
    int32_t sx, sy, ex, ey;
    VelToPix(r, s[1], s[2], &sx, &sy);
    VelToPix(r, e[1], e[2], &ex, &ey);
    if (std::abs(sx - ex) < 5 && std::abs(sy - ey) < 5) {
        if (e[1] != s[1] || e[2] != s[2]) {
            int16_t* prev = path_getprev(v, l);
            const bool first = *prev == 0;
            // With a single segment prev is the start, and its arrow depends on the point about to
            // move, so it is taken away before the move and put back after.
            if (first)
                start_arrow(r, dc, prev);
            seg_from(r, dc, prev, l);
            DrawPoint(r, dc, e[1], e[2], 1, 2);
            e[1] = s[1];
            e[2] = s[2];
            seg_from(r, dc, prev, l);
            DrawPoint(r, dc, e[1], e[2], 1, 2);
            if (first)
                start_arrow(r, dc, prev);
        }
        v->ldef.ftype = 1;
    } else {
        v->ldef.ftype = 2;
    }
}

// Takes away the drawing around the command at d_off, cuts its bytes, then draws what now joins
// up. A start hands its role to the next segment's end, a segment's neighbours are joined, and a
// subpath with at most one segment goes whole. out is filled on success only; after a negative
// return the caller must repaint.
int32_t remove_cmd(HDC dc, RECT R, uint32_t d_off, Removal* out)
{
    const uint32_t obj = sob.psvoh[0];
    VOH* v = edited_obj();
    int16_t* D = cmd_at(d_off);
    int16_t* P = path_getprev(v, D);
    int16_t* N = cmd_next(D);
    uint32_t cut_at = d_off;
    int32_t cut = 0;
    bool start = false, whole = false, close = false;
    if (*D == 0) {
        start = true;
        start_arrow(R, dc, D);
        if (is_seg(*N)) {
            seg_marks(R, dc, N);
            seg_from(R, dc, D, N);
            whole = !is_seg(*cmd_next(N));
            cut = whole ? 6 + cmd_size(N) : *N == 2 ? 14 : 6;
        } else {
            // A start without segments goes alone.
            whole = true;
            cut = 6;
        }
        close = !whole;
    } else {
        seg_marks(R, dc, D);
        seg_from(R, dc, P, D);
        if (*P == 0 && !is_seg(*N)) {
            start_arrow(R, dc, P);
            whole = true;
            cut_at = cmd_off(P);
            cut = 6 + cmd_size(D);
        } else {
            if (*P == 0)
                start_arrow(R, dc, P);
            cut = cmd_size(D);
            if (is_seg(*N))
                seg_from(R, dc, D, N);
            else
                close = true;
        }
    }
    // Carried across path_resize as an offset; v, c and P are looked up again after it.
    const uint32_t p_off = P ? cmd_off(P) : 0;
    if (const int32_t st = path_resize(obj, cut_at, -cut); st < 0)
        return st;
    v = edited_obj();
    int16_t* c = cmd_at(cut_at);
    int16_t* s = nullptr;
    if (start && !whole) {
        c[0] = 0;
        start_arrow(R, dc, c);
        s = c;
    } else if (!whole) {
        P = cmd_at(p_off);
        if (is_seg(*c)) {
            if (*P == 0)
                start_arrow(R, dc, P);
            seg_from(R, dc, P, c);
        }
        s = sub_start(v, P);
    }
    *out = Removal{cut_at, cut, start, whole, close, s ? cmd_off(s) : 0};
    return 0;
}

int32_t PathDeletePoint(int32_t x, int32_t y)
{
    if (!edited_obj())
        return 0;
    const PathDC d;
    all_tangents(d.dc);
    if (remove_pathsel(d.dc) < 0) {
        InvalidateRect(d.w, nullptr, TRUE);
        return -1;
    }
    int32_t bit;
    int16_t* D;
    if (!GetActuallyPoint(x, y, &bit, &D)) {
        all_tangents(d.dc);
        return 0;
    }
    ob.chimage = 1;
    VOH* v = edited_obj();
    const RECT R = obj_box(frRect, v);
    const bool border = on_border(D);
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    Removal rm;
    if (remove_cmd(d.dc, R, cmd_off(D), &rm) < 0) {
        // Nothing changed; what was taken away comes back with the repaint.
        InvalidateRect(d.w, nullptr, TRUE);
        return -1;
    }
    v = edited_obj();
    // Past the header just the two-byte end mark is left, so no command remains and the object is
    // dropped.
    if (v->nxtoff == sizeof(VOH) + 2)
        return drop_edited();
    if (border) {
        RECT n;
        pathsize_to_obj(path_first(v), R, &n);
        if (*path_first(v) != 15)
            refit_box(v, R, n);
    }
    // sub is 0 when the whole subpath went, leaving nothing to test.
    if (rm.close && rm.sub)
        close_test(d.dc, v, cmd_at(rm.sub));
    all_tangents(d.dc);
    return 0;
}

// Puts both control points of curve p on the straight line from the previous point to its end, so
// the curve starts out looking like that line. p[5] and p[6] must already hold the end.
void InsertControlPoint(int16_t* pprev, int16_t* p)
{
    const int16_t* s = last_at(pprev);
    const int32_t sx = s[1], sy = s[2], ex = p[5], ey = p[6];
    const int32_t dx = ex - sx, dy = ey - sy;
    if (dx == 0) {
        // A vertical is split in thirds, as sn below would be 0: for a = 60 the points lie 30 - 10
        // = 20 and 30 + 10 = 40 from the start.
        const int32_t a = std::abs(dy);
        p[1] = p[3] = int16_t(ex);
        if (sy > ey) {
            p[2] = int16_t(sy - a / 2 + a / 6);
            p[4] = int16_t(sy - a / 2 - a / 6);
        } else {
            p[2] = int16_t(sy + a / 2 - a / 6);
            p[4] = int16_t(sy + a / 2 + a / 6);
        }
        return;
    }
    const double hyp = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double sn = std::sin(std::asin(std::abs(dx) / hyp));
    // The two x positions are 3/8 and 5/8 of the way; t is the distance along the line to each and
    // h its height. For dx = 80, dy = 60, sn is 0.8: a = 30 gives t = 37.5 and h = 22, a = 50
    // gives t = 62.5 and h = 37, both truncated.
    const int32_t xs[2] = {sx + dx / 2 - dx / 8, sx + dx / 2 + dx / 8};
    for (int k = 0; k < 2; ++k) {
        const double a = std::abs(sx - xs[k]);
        const double t = a / sn;
        const int32_t h = int32_t(std::trunc(std::sqrt(std::max(0.0, t * t - a * a))));
        p[1 + 2 * k] = int16_t(xs[k]);
        p[2 + 2 * k] = int16_t(sy < ey ? sy + h : sy - h);
    }
}

// The last end becomes the start, each segment then ends where its predecessor ended, and a
// curve's control points swap. A, line to B, curve c1 c2 to C becomes C, curve c2 c1 to B, line to
// A. False means a start without segments, left as it was.
bool reverse_sub(HDC dc, RECT R, int16_t* s)
{
    std::vector<int16_t*> segs;
    for (int16_t* p = cmd_next(s); is_seg(*p); p = cmd_next(p))
        segs.push_back(p);
    if (segs.empty())
        return false;
    // Reversed, every segment keeps its pixels only when drawn the other way: the subpath is
    // taken away and drawn again whole.
    const ScopedPen pen(dc, PS_SOLID, clr_lst.path);
    draw_singlepath(R, dc, s);
    std::vector<int16_t> out;
    const int16_t* last = last_at(segs.back());
    out.insert(out.end(), {0, last[1], last[2]});
    for (size_t i = segs.size(); i-- > 0;) {
        const int16_t* c = segs[i];
        const int16_t* from = last_at(i ? segs[i - 1] : s);
        if (*c == 1)
            out.insert(out.end(), {1, from[1], from[2]});
        else
            out.insert(out.end(), {2, c[3], c[4], c[1], c[2], from[1], from[2]});
    }
    // The same commands in another order fill the same number of bytes, so no path_resize is
    // needed.
    std::copy(out.begin(), out.end(), s);
    draw_singlepath(R, dc, s);
    return true;
}

int32_t PathChangeDir(int32_t x, int32_t y)
{
    int32_t bit;
    int16_t* hit;
    if (!edited_obj() || !GetActuallyPoint(x, y, &bit, &hit))
        return 0;
    const PathDC d;
    all_tangents(d.dc);
    ob.chimage = 1;
    VOH* v = edited_obj();
    reverse_sub(d.dc, obj_box(frRect, v), sub_start(v, hit));
    all_tangents(d.dc);
    return 0;
}

int32_t PathConvertLB(int32_t x, int32_t y)
{
    int32_t bit;
    int16_t* C;
    if (!edited_obj() || !GetActuallyPoint(x, y, &bit, &C))
        return 0;
    // Only a segment's end converts: point 1 of a line, point 4 of a curve.
    if (!((*C == 1 && bit == 1) || (*C == 2 && bit == 4)))
        return 0;
    const PathDC d;
    all_tangents(d.dc);
    ob.chimage = 1;
    const uint32_t obj = sob.psvoh[0];
    VOH* v = edited_obj();
    const RECT R = obj_box(frRect, v);
    int16_t* P = path_getprev(v, C);
    const uint32_t c_off = cmd_off(C), p_off = cmd_off(P);
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    // The arrow follows the first segment's first point, which the conversion moves.
    const bool first = *P == 0;
    // The same calls take the segment away and draw it, so this runs before and after the change.
    // If path_resize fails, the second run brings the old segment back.
    auto erase = [&](int16_t* c) {
        if (first)
            start_arrow(R, d.dc, cmd_at(p_off));
        seg_from(R, d.dc, cmd_at(p_off), c);
        if (*c == 2) {
            DrawPoint(R, d.dc, c[1], c[2], 1, 3);
            DrawPoint(R, d.dc, c[3], c[4], 1, 3);
        }
    };
    erase(C);
    int32_t st;
    if (*C == 2) {
        // Cutting 8 bytes from the front of 2,a,b,c,d,ex,ey leaves d,ex,ey; writing 1 over d makes
        // it a line.
        st = path_resize(obj, c_off, -8);
        if (st >= 0)
            cmd_at(c_off)[0] = 1;
    } else {
        // Eight bytes go in ahead of 1,ex,ey, which moves ex and ey to c[5] and c[6], where
        // InsertControlPoint reads the end.
        st = path_resize(obj, c_off, 8);
        if (st >= 0) {
            int16_t* c = cmd_at(c_off);
            c[0] = 2;
            InsertControlPoint(cmd_at(p_off), c);
        }
    }
    erase(cmd_at(c_off));
    all_tangents(d.dc);
    return st < 0 ? -1 : 0;
}

}  // namespace vec
