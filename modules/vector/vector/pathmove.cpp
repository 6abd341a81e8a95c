// Path mode's drags: the selected points follow the mouse inside the frame, the object's box
// follows its points, and the right Alt key snaps to the four directions about a point.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vector.h"
#include "vxwin.h"

namespace vec {

namespace {

// Point bit of entry e moved to follow the mouse at (x, y): the box first, then the point.
void move_point(RECT* r, int32_t x, int32_t y, uint32_t entry, int32_t bit)
{
    VOH* v = edited_obj();
    RECT n;
    if (FindNewObjSize(x, y, *r, &n, pselectpt[entry], bit)) {
        refit_box(v, *r, n);
        *r = n;
    }
    // Both positions go through the box as it stands after the refit, so their difference is a
    // step in that box's units. With the old box the point would move by the wrong amount.
    int16_t cx, cy, mx, my;
    PixToVel(*r, x, y, &cx, &cy);
    PixToVel(*r, movePathx, movePathy, &mx, &my);
    int16_t* p = cmd_at(pselectpt[entry].pdat);
    // Word 0 of a command is its opcode and x, y pairs follow, so bits 1, 2 and 4 lead to words 1,
    // 3 and 5. Bit 4, a curve's end point, changes p[5] and p[6].
    const int k = bit == 1 ? 1 : bit == 2 ? 3 : 5;
    p[k] = int16_t(p[k] + (cx - mx));
    p[k + 1] = int16_t(p[k + 1] + (cy - my));
}

// The moved point e against the other point o of its subpath: within 4 pixels it is taken onto it
// and the subpath closed.
void close_move(RECT r, int16_t* e, const int16_t* o)
{
    VOH* v = edited_obj();
    int32_t ex, ey, ox, oy;
    VelToPix(r, e[0], e[1], &ex, &ey);
    VelToPix(r, o[0], o[1], &ox, &oy);
    // Nearness is judged in pixels, but the stored coordinates are copied, so the two points
    // become exactly equal rather than merely drawn on one pixel.
    if (std::abs(ex - ox) < 5 && std::abs(ey - oy) < 5) {
        e[0] = o[0];
        e[1] = o[1];
        v->ldef.ftype = 1;
        SetCursor(snapCur);
    } else {
        // Set on every move that is not near, so dragging the point away again reopens a subpath
        // closed a moment before.
        v->ldef.ftype = 2;
        SetCursor(poinCur);
    }
}

}  // namespace

void check_singlearea(int32_t* px, int32_t* py)
{
    *px = std::clamp<int32_t>(*px, frRect.left, frRect.right);
    *py = std::clamp<int32_t>(*py, frRect.top, frRect.bottom);
}

// Limits the step for a group of points: selectRect moves along with the mouse and is stopped at
// the frame, and the mouse position is cut back by the same amount. Calling it moves selectRect,
// so it must run once per mouse move.
void check_selectarea(int32_t* px, int32_t* py, int32_t oldx, int32_t oldy)
{
    *px += oldx - movePathx;
    *py += oldy - movePathy;
    auto axis = [](int32_t* p, int32_t ref, LONG& lo, LONG& hi, LONG flo, LONG fhi) {
        const int32_t dd = *p - ref;
        if (lo + dd >= flo && hi + dd <= fhi) {
            lo += dd;
            hi += dd;
            return;
        }
        // The rectangle keeps its width and stops at the edge it would cross. With lo 10, hi 30, a
        // frame of 0 to 100, ref 20 and *p 120, the step of 100 is cut to 70: *p becomes 90 and
        // the rectangle 80 to 100.
        const int32_t w = hi - lo;
        if (lo + dd >= flo) {
            *p = std::min<int32_t>(ref + fhi - hi, fhi);
            hi = fhi;
            lo = fhi - w;
        } else {
            *p = std::max<int32_t>(ref + flo - lo, flo);
            lo = flo;
            hi = flo + w;
        }
    };
    axis(px, movePathx, selectRect.left, selectRect.right, frRect.left, frRect.right);
    axis(py, movePathy, selectRect.top, selectRect.bottom, frRect.top, frRect.bottom);
}

// Brings a snapped position back to the frame edge. On a diagonal both distances from (ox, oy) are
// made equal again, which keeps the 45 degrees: from (10, 50), the position (-5, 65) with a left
// edge of 0 becomes (0, 60).
void check_snapborder(int32_t* px, int32_t* py, int32_t ox, int32_t oy)
{
    auto vert = [&](int32_t edge) {
        *px = edge;
        const int32_t d = std::abs(*px - ox);
        *py = *py > oy ? oy + d : oy - d;
    };
    auto horz = [&](int32_t edge) {
        *py = edge;
        const int32_t d = std::abs(*py - oy);
        *px = *px > ox ? ox + d : ox - d;
    };
    // Each test sees the position left by the one before it, since pulling one coordinate to an
    // edge also changes the other.
    if (*px < frRect.left)
        vert(frRect.left);
    if (*py < frRect.top)
        horz(frRect.top);
    if (*px > frRect.right)
        vert(frRect.right);
    if (*py > frRect.bottom)
        horz(frRect.bottom);
}

// Replaces the position by its projection on the nearest of four lines through the point in
// pprev[1], pprev[2]. pprev is thus the word before a coordinate pair, not necessarily the start
// of a command.
void path_snappos(int32_t* px, int32_t* py, const int16_t* pprev)
{
    VOH* v = edited_obj();
    if (!v)
        return;
    int32_t ox, oy;
    VelToPix(obj_box(frRect, v), pprev[1], pprev[2], &ox, &oy);
    int32_t dx = *px - ox, dy = *py - oy;
    // Distances to the horizontal, the vertical and the two diagonals, in that order. The strict
    // comparison below lets the earlier line win a tie.
    const int32_t d[4] = {std::abs(dy), std::abs(dx), int32_t(std::abs(dx - dy) / std::sqrt(2.0)),
                          int32_t(std::abs(dx + dy) / std::sqrt(2.0))};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] < d[best])
            best = i;
    // Halves to the nearest integer, with halves going up: 3 gives 2 and -3 gives -1. An offset of
    // (10, 7) is nearest the diagonal dx = dy, and half(17) makes it (9, 9).
    auto half = [](int32_t t) { return (t >= 0 ? t + 1 : t) / 2; };
    switch (best) {
    case 0: dy = 0; break;
    case 1: dx = 0; break;
    case 2: dx = dy = half(dx + dy); break;
    default: {
        const int32_t t = half(dx - dy);
        dx = t;
        dy = -t;
    }
    }
    *px = ox + dx;
    *py = oy + dy;
    check_snapborder(px, py, ox, oy);
}

// Works out the box for point idx of the command after the mouse step, without changing the path.
// Returns 1 when the box differs from rect, which tells move_point to refit before it stores the
// point.
int FindNewObjSize(int32_t x, int32_t y, RECT rect, RECT* newrect, PSEL pmove, int32_t idx)
{
    *newrect = rect;
    VOH* v = edited_obj();
    int16_t* mp = cmd_at(pmove.pdat);
    const int32_t bit = idx == 1 ? 1 : idx == 2 ? 2 : 4;
    int32_t nx, ny;
    cmd_pix(rect, mp, bit, &nx, &ny);
    nx += x - movePathx;
    ny += y - movePathy;
    CheckSize(nx, ny, rect, newrect);
    // A point that lands strictly between two opposite edges may have been the one holding an edge
    // out, so the box may have to shrink on that axis.
    const bool inx = rect.left < nx && nx < rect.right, iny = rect.top < ny && ny < rect.bottom;
    if (inx || iny) {
        bool left = false, right = false, above = false, below = false;
        for (int16_t* p = path_first(v); *p >= 0 && *p <= 2; p = cmd_next(p))
            for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
                // The moved point's old position must not count, or it would hold the edge where
                // it was.
                if (p == mp && (1 << k) == bit)
                    continue;
                int32_t px, py;
                cmd_pix(rect, p, 1 << k, &px, &py);
                left |= px < nx;
                right |= px > nx;
                above |= py < ny;
                below |= py > ny;
            }
        // An edge follows only while no other point lies beyond the moved one. If the others are
        // at 40 and 100, moving the leftmost point from 0 to 20 brings the left edge to 20.
        if (inx && !left)
            newrect->left = nx;
        if (inx && !right)
            newrect->right = nx;
        if (iny && !above)
            newrect->top = ny;
        if (iny && !below)
            newrect->bottom = ny;
    }
    return EqualRect(&rect, newrect) ? 0 : 1;
}

void path_movestart(HDC hdc, int32_t x, int32_t y, int16_t, int32_t selID)
{
    VOH* v = edited_obj();
    RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_SOLID, clr_lst.path);
    const uint32_t off = pselectpt[selID].pdat;
    int16_t* s = cmd_at(off);
    // A start command takes three words, so s[3] is the opcode of the command after it. A start
    // without segments has nothing to draw to and nothing to close on.
    const bool segs = is_seg(s[3]);
    start_arrow(r, hdc, s);
    if (segs)
        seg_from(r, hdc, s, s + 3);
    move_point(&r, x, y, uint32_t(selID), 1);
    // The command is found again from its offset, so no pointer is carried across move_point.
    s = cmd_at(off);
    if (segs && maxpoint == 1)
        close_move(r, s + 1, last_at(sub_last(s)) + 1);
    else
        SetCursor(poinCur);
    start_arrow(r, hdc, s);
    if (segs)
        seg_from(r, hdc, s, s + 3);
}

void path_moveline(HDC hdc, int32_t x, int32_t y, int16_t keyflags, int32_t id)
{
    VOH* v = edited_obj();
    RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_SOLID, clr_lst.path);
    const uint32_t off = pselectpt[id].pdat;
    // Runs before and after the move. It captures r by reference, so the first pass uses the old
    // box and the second the box move_point left behind.
    auto draw = [&] {
        int16_t* c = cmd_at(off);
        int16_t* prev = path_getprev(edited_obj(), c);
        int16_t* next = cmd_next(c);
        seg_from(r, hdc, prev, c);
        DrawPoint(r, hdc, c[1], c[2], 1, 2);
        if (is_seg(*next))
            seg_from(r, hdc, c, next);
        if (*prev == 0)
            start_arrow(r, hdc, prev);
    };
    draw();
    int16_t* c = cmd_at(off);
    int16_t* prev = path_getprev(v, c);
    // GetKeyState sets the high bit while the key is down, which makes the value negative.
    // Snapping gives one absolute position, so it applies to a single selected point only.
    if (keyflags < 0 && maxpoint == 1)
        path_snappos(&x, &y, last_at(prev));
    move_point(&r, x, y, uint32_t(id), 1);
    c = cmd_at(off);
    if (maxpoint == 1 && !is_seg(*cmd_next(c)))
        close_move(r, c + 1, sub_start(edited_obj(), c) + 1);
    else
        SetCursor(poinCur);
    draw();
}

void path_movebez(HDC hdc, int32_t x, int32_t y, int16_t keyflags, int32_t selID)
{
    VOH* v = edited_obj();
    RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_SOLID, clr_lst.path);
    const uint32_t off = pselectpt[selID].pdat;
    // The selected points of the curve as a bit set: 1 and 2 for the control points, 4 for the end
    // point.
    const int32_t m = pselectpt[selID].idx;
    auto draw = [&] {
        int16_t* c = cmd_at(off);
        int16_t* prev = path_getprev(edited_obj(), c);
        int16_t* next = cmd_next(c);
        seg_from(r, hdc, prev, c);
        if (m & 1)
            DrawPoint(r, hdc, c[1], c[2], 1, 3);
        if (m & 2)
            DrawPoint(r, hdc, c[3], c[4], 1, 3);
        if (m & 4) {
            DrawPoint(r, hdc, c[5], c[6], 1, 2);
            if (is_seg(*next))
                seg_from(r, hdc, c, next);
        }
        if ((m & 1) && *prev == 0)
            start_arrow(r, hdc, prev);
    };
    draw();
    int16_t* c = cmd_at(off);
    // The first control point snaps about the end of the previous command, the second about this
    // curve's own end point: c + 4 is passed because path_snappos reads words 1 and 2 after it,
    // here c[5] and c[6].
    if (keyflags < 0 && maxpoint == 1 && !(m & 4)) {
        if (m & 1)
            path_snappos(&x, &y, last_at(path_getprev(v, c)));
        else
            path_snappos(&x, &y, c + 4);
    }
    // Each point gets the same mouse step, but any of them can change the box, so r is carried
    // from one call to the next.
    for (int32_t bit : {1, 2, 4})
        if (m & bit)
            move_point(&r, x, y, uint32_t(selID), bit);
    c = cmd_at(off);
    if (maxpoint == 1 && m == 4 && !is_seg(*cmd_next(c)))
        close_move(r, c + 5, sub_start(edited_obj(), c) + 1);
    else
        SetCursor(poinCur);
    draw();
}

void path_drag(int32_t x, int32_t y)
{
    VOH* v = edited_obj();
    if (!v || maxpoint <= 0)
        return;
    const PathDC d;
    ob.chimage = 1;
    RECT r = obj_box(frRect, v);
    int32_t mx, my;
    cmd_pix(r, cmd_at(moveCoord), moveIdx, &mx, &my);
    // With several points the whole selection rectangle has to stay in the frame, not just the
    // mouse.
    if (maxpoint >= 2)
        check_selectarea(&x, &y, mx, my);
    else
        check_singlearea(&x, &y);
    const int16_t alt = GetKeyState(VK_RMENU);
    auto tangents = [&] {
        if (showTangent == 2)
            DrawTanAll(d.dc, 1);
        else if (showTangent == 3)
            DrawSelTangentAll(d.dc, 1);
    };
    tangents();
    if (!fmove) {
        DrawSelectedAll(d.dc, 1);
        fmove = 1;
    }
    // All entries measure their step from the same movePathx and movePathy, which therefore must
    // not change until the loop is done.
    for (int32_t i = 0; i < maxpoint; ++i)
        switch (*cmd_at(pselectpt[i].pdat)) {
        case 0: path_movestart(d.dc, x, y, alt, i); break;
        case 1: path_moveline(d.dc, x, y, alt, i); break;
        default: path_movebez(d.dc, x, y, alt, i); break;
        }
    r = obj_box(frRect, edited_obj());
    // The reference is read back from the stored point, not from the mouse, so clamping, snapping
    // and rounding do not add up to a growing gap between the two.
    cmd_pix(r, cmd_at(moveCoord), moveIdx, &movePathx, &movePathy);
    tangents();
}

}  // namespace vec
