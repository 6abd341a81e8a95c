// Path mode's Add Point tool: paths drawn click by click along a rubber band, a click near the
// subpath's start closing it, and a Shift-click putting a point into an existing segment.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vector.h"
#include "vxwin.h"

namespace vec {

namespace {

// The point the band starts from: before the segment an insertion splits, else the last added.
int16_t* band_anchor()
{
    int16_t* p = cmd_at(insPath.ppoint);
    return last_at(insPath.shift ? path_getprev(edited_obj(), p) : p);
}

}  // namespace

// A second call with the same end takes the band away, which is how callers remove it, passing
// movePathx and movePathy. With shift set it has two legs, from the anchor to the mouse and on to
// the end of the segment being split. A ppoint of 0 means there is no band.
void draw_band(HDC hdc, int32_t x, int32_t y)
{
    VOH* v = edited_obj();
    if (!v || !insPath.ppoint)
        return;
    const RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_DOT, 0x000000);
    const int16_t* a = band_anchor();
    int32_t ax, ay;
    VelToPix(r, a[1], a[2], &ax, &ay);
    MoveToEx(hdc, ax, ay, nullptr);
    LineTo(hdc, x, y);
    if (insPath.shift) {
        const int16_t* e = last_at(cmd_at(insPath.ppoint));
        VelToPix(r, e[1], e[2], &ax, &ay);
        LineTo(hdc, ax, ay);
    }
}

double FindLineWidth(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const double dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
    return std::sqrt(dx * dx + dy * dy);
}

// Finds the box that takes in the click. An empty path, whose first command is the end mark 15,
// gets a one-pixel box at the click, stored at once; otherwise CheckSize decides, and a nonzero
// result makes PathInsPoint refit the box.
int ins_initobjsize(int16_t cmd, int32_t x, int32_t y, RECT* pnrc)
{
    VOH* v = edited_obj();
    if (cmd == 15) {
        *pnrc = RECT{x, y, x + 1, y + 1};
        store_box(v, *pnrc);
        return 0;
    }
    const RECT r = obj_box(frRect, v);
    *pnrc = r;
    return CheckSize(x, y, r, pnrc);
}

void ins_shiftfirst(HDC hdc, int32_t x, int32_t y, RECT)
{
    int32_t bit;
    int16_t* hit;
    if (!GetActuallyPoint(x, y, &bit, &hit))
        return;
    // Control points and a start without segments are refused. Another point chooses the segment
    // that ends there; a start has none, so it chooses the one after it.
    if ((*hit == 2 && bit != 4) || (*hit == 0 && !is_seg(hit[3])))
        return;
    if (*hit == 0)
        hit = cmd_next(hit);
    insPath.numpoint = 2;
    insPath.ppoint = cmd_off(hit);
    insPath.shift = 1;
    draw_band(hdc, x, y);
}

// Handles one click, steered by numpoint. At 0 no subpath is in progress, and the click picks a
// segment to split, resumes a subpath or sets a new start. At 1 there is a start alone and at 2 a
// point or segment to go on from; the click then adds a segment.
int32_t PathInsPoint(int32_t x, int32_t y, int pathShift, int16_t keys)
{
    insPath.isset = 1;
    check_singlearea(&x, &y);
    const PathDC d;
    startpath = 0;
    all_tangents(d.dc);
    RECT nrc{};
    int grow = 0;
    if (!edited_obj()) {
        nrc = RECT{x, y, x + 1, y + 1};
        if (CreateEmptyObj(nrc) < 0)
            return -1;
    } else {
        // keys is negative while the key is down. Snapping needs an anchor, so it waits until a
        // path is in progress.
        if (insPath.numpoint && keys < 0)
            path_snappos(&x, &y, band_anchor());
        grow = ins_initobjsize(*path_first(edited_obj()), x, y, &nrc);
    }
    const uint32_t obj = sob.psvoh[0];
    VOH* v = edited_obj();
    const RECT R = obj_box(frRect, v);
    const int32_t size = insPath.pathtype == 2 ? 14 : 6;
    // Every exit from here on goes through this. x and y are captured by reference, so a position
    // changed by closing is what gets stored as the band's end.
    auto done = [&](int32_t r) {
        movePathx = x;
        movePathy = y;
        all_tangents(d.dc);
        return r;
    };

    if (!insPath.numpoint && pathShift) {
        ins_shiftfirst(d.dc, x, y, R);
        return done(0);
    }
    if (!insPath.numpoint && maxpoint > 0) {
        const PSEL e = pselectpt[0];
        int16_t* c = cmd_at(e.pdat);
        // A single selected point that ends its subpath is drawn on from, instead of a new subpath
        // being started. For a curve that must be its end, index 4, and not a control point.
        if (maxpoint == 1 && !is_seg(*cmd_next(c)) && (*c != 2 || e.idx == 4)) {
            insPath.ppoint = e.pdat;
            insPath.shift = 0;
            draw_band(d.dc, x, y);
            startpath = cmd_off(sub_start(v, c));
            if (remove_pathsel(d.dc) < 0)
                return done(-1);
            insPath.numpoint = 2;
            return done(0);
        }
        if (remove_pathsel(d.dc) < 0)
            return done(-1);
    }
    if (!insPath.numpoint) {
        // A new subpath at the click.
        const uint32_t at = cmd_off(path_getlast(v));
        if (path_resize(obj, at, 6) < 0)
            return done(-1);
        ob.chimage = 1;
        insPath.ppoint = at;
        insPath.numpoint = 1;
        insPath.shift = 0;
        v = edited_obj();
        int16_t* c = cmd_at(at);
        if (grow) {
            refit_box(v, R, nrc, c);
        }
        PixToVel(nrc, x, y, &c[1], &c[2]);
        const RECT now = obj_box(frRect, v);
        DrawPoint(now, d.dc, c[1], c[2], 1, 1);
        draw_band(d.dc, x, y);
        return done(0);
    }

    // A segment to the click.
    draw_band(d.dc, movePathx, movePathy);
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    const bool lone = insPath.numpoint == 1;
    const bool shift = insPath.shift != 0;
    // A split inserts in front of the segment at ppoint, which then runs from the new point to its
    // old end; otherwise the command goes behind the last one added.
    const uint32_t at = shift ? insPath.ppoint : cmd_off(cmd_next(cmd_at(insPath.ppoint)));
    if (shift) {
        int16_t* before = path_getprev(v, cmd_at(at));
        if (*before == 0)
            start_arrow(R, d.dc, before);
    }
    if (path_resize(obj, at, size) < 0) {
        if (shift) {
            int16_t* before = path_getprev(edited_obj(), cmd_at(at));
            if (*before == 0)
                start_arrow(R, d.dc, before);
        }
        draw_band(d.dc, movePathx, movePathy);
        return done(-1);
    }
    ob.chimage = 1;
    insPath.ppoint = at;
    insPath.numpoint = 2;
    v = edited_obj();
    int16_t* c = cmd_at(at);
    c[0] = int16_t(size == 14 ? 2 : 1);
    if (grow) {
        refit_box(v, R, nrc, c);
    }
    const RECT now = obj_box(frRect, v);
    int16_t* prev = path_getprev(v, c);
    int16_t* s = sub_start(v, c);
    int16_t* behind = cmd_next(c);
    bool close = false;
    if (shift) {
        insPath.numpoint = 0;
        insPath.manipulation = 0;
        ChangeSubmenu(4, 8, 6);
        // prev and behind still hold the old ends, so this takes away the undivided segment; its
        // two parts are drawn further down.
        seg_from(now, d.dc, prev, behind);
    } else {
        int32_t sx, sy;
        VelToPix(now, s[1], s[2], &sx, &sy);
        if (std::abs(x - sx) < 5 && std::abs(y - sy) < 5) {
            x = sx;
            y = sy;
            ChangeSubmenu(4, 8, 6);
            insPath.manipulation = 0;
            close = true;
        }
    }
    startpath = cmd_off(s);
    int16_t* e = c + (size == 14 ? 4 : 0);
    // Closing copies the start's own coordinates, as converting its pixel back could land slightly
    // beside it.
    if (close) {
        e[1] = s[1];
        e[2] = s[2];
    } else {
        PixToVel(now, x, y, &e[1], &e[2]);
    }
    if (size == 14) {
        // Has to follow the writing of e, because the end is read from c[5] and c[6].
        InsertControlPoint(prev, c);
        DrawPoint(now, d.dc, c[1], c[2], 1, 3);
        DrawPoint(now, d.dc, c[3], c[4], 1, 3);
    }
    DrawPoint(now, d.dc, e[1], e[2], 1, 2);
    if (shift)
        seg_from(now, d.dc, c, behind);
    seg_from(now, d.dc, prev, c);
    if (*prev == 0) {
        // The mark drawn when the start was set goes once a segment follows, and the arrow takes
        // its place.
        if (lone && !shift)
            DrawPoint(now, d.dc, prev[1], prev[2], 1, 1);
        start_arrow(now, d.dc, prev);
    }
    if (close) {
        v = align_object(edited_obj());
        v->ldef.ftype = 1;
        insPath.numpoint = 0;
    }
    // While the tool stays active a band is drawn at once, so that the next move has one to take
    // away.
    if (insPath.manipulation == 2)
        draw_band(d.dc, x, y);
    else
        startpath = 0;
    return done(0);
}

// Ends the path in progress. A start that never got a segment is cut out again; the object is
// dropped if nothing else is left, and otherwise the box is recomputed when the start lay on its
// edge.
void CheckAddPoint(int32_t, int32_t)
{
    VOH* v = edited_obj();
    if (!v || !insPath.isset || !insPath.numpoint || !insPath.ppoint) {
        insPath.numpoint = 0;
        return;
    }
    const PathDC d;
    // The band ends where the mouse last put it.
    draw_band(d.dc, movePathx, movePathy);
    const uint32_t obj = sob.psvoh[0];
    int16_t* c = cmd_at(insPath.ppoint);
    const bool lone = insPath.numpoint == 1;
    insPath.numpoint = 0;
    // Cleared only after draw_band, which needs it to retrace both legs.
    insPath.shift = 0;
    startpath = 0;
    if (*c != 0 || is_seg(c[3]))
        return;
    const RECT R = obj_box(frRect, v);
    if (lone)
        DrawPoint(R, d.dc, c[1], c[2], 1, 1);
    const bool border = c[1] == 0 || c[1] == kFull || c[2] == 0 || c[2] == kFull;
    if (path_resize(obj, insPath.ppoint, -6) < 0) {
        if (lone)
            DrawPoint(R, d.dc, c[1], c[2], 1, 1);
        return;
    }
    v = edited_obj();
    if (v->nxtoff == sizeof(VOH) + 2) {
        drop_edited();
        return;
    }
    if (border && *path_first(v) != 15) {
        RECT n;
        pathsize_to_obj(path_first(v), R, &n);
        refit_box(v, R, n);
    }
}

}  // namespace vec
