// Path mode: the edited object's points, hit by the mouse and selected by click, rectangle and
// subpath, and drawn over the window.
//
// Everything here draws in the inverting mode: drawing a mark twice takes it away, so each change
// draws the old marks, changes the state and draws the new ones. The window's paint draws the same
// overlay (path_overlay), so a repaint at any time shows what the changes left.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vector.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

constexpr COLORREF kBlack = 0x000000;

int32_t rnd(double v) { return int32_t(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v)); }

// The direction a subpath's start points along: the first point of its commands that lies off
// the start pixel, else down and to the right.
void start_dir(RECT r, const int16_t* s, int32_t sx, int32_t sy, int32_t* nx, int32_t* ny)
{
    *nx = sx + 10;
    *ny = sy + 10;
    // Of a curve just the first control point is tried. Points on the start's own pixel are passed
    // over, since they give no direction.
    for (const int16_t* q = s + 3; is_seg(*q); q += *q == 2 ? 7 : 3) {
        int32_t x, y;
        VelToPix(r, q[1], q[2], &x, &y);
        if (x != sx || y != sy) {
            *nx = x;
            *ny = y;
            return;
        }
    }
}

// The outline triangle of a selected start point, its tip 10.5 pixels from (x2, y2) toward (x1, y1).
void arrow_head(HDC hdc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction, and the division below needs a length above 0.
    if (len == 0)
        return;
    // l scales the direction to 7 pixels. From (7, 0) to (0, 0), l is 1: the base corners fall at
    // (-3, -7) and (-3, 7), the tip at (10, 0).
    const double l = 7 / len, nx = -dy, ny = dx;
    const int32_t c0x = x2 + rnd(l * dx / 2 + l * nx), c0y = y2 + rnd(l * dy / 2 + l * ny);
    const int32_t c1x = x2 - rnd(1.5 * l * dx), c1y = y2 - rnd(1.5 * l * dy);
    const int32_t c2x = x2 + rnd(l * dx / 2 - l * nx), c2y = y2 + rnd(l * dy / 2 - l * ny);
    MoveToEx(hdc, c0x, c0y, nullptr);
    LineTo(hdc, c2x, c2y);
    LineTo(hdc, c1x, c1y);
    LineTo(hdc, c0x, c0y);
}

// An outline reaching 3 * f pixels from the centre. LineTo leaves out its last pixel, so the
// closed run touches each corner once; in the inverting mode a second touch would erase it. The
// position ends at the centre.
void square(HDC dc, int32_t px, int32_t py, int32_t f)
{
    const int32_t s = 3 * f;
    MoveToEx(dc, px - s, py - s, nullptr);
    LineTo(dc, px + s, py - s);
    LineTo(dc, px + s, py + s);
    LineTo(dc, px - s, py + s);
    LineTo(dc, px - s, py - s);
    MoveToEx(dc, px, py, nullptr);
}

// a and b point at the word before a coordinate pair, so p + 2 means a curve's second control
// point and p + 4 its end point.
void line(HDC dc, RECT r, const int16_t* a, const int16_t* b)
{
    int32_t x, y;
    VelToPix(r, a[1], a[2], &x, &y);
    MoveToEx(dc, x, y, nullptr);
    VelToPix(r, b[1], b[2], &x, &y);
    LineTo(dc, x, y);
}

// selectRect made the box of all selected points.
void recompute_area()
{
    // Starts inside out, with left at the frame's right and so on, so that the first point within
    // the frame sets all four sides.
    selectRect = RECT{frRect.right, frRect.bottom, frRect.left, frRect.top};
    for (int32_t i = 0; i < maxpoint; ++i)
        UpdateSelArea(&pselectpt[i]);
}

// A new list of one entry; the old one released first.
int32_t new_list(uint32_t pdat, int32_t idx)
{
    // hSel is overwritten here without a release, so the caller must have no list left. If the
    // allocation is refused, the list's fields are not touched.
    int32_t h = 0;
    void* p = nullptr;
    const int32_t r = emm_alloc(8, 0, &h, &p);
    if (r < 0)
        return r;
    hSel = h;
    pselectpt = static_cast<PSEL*>(p);
    pselectpt[0] = PSEL{pdat, idx};
    selsize = 8;
    maxpoint = 1;
    selectPoint = 1;
    return 0;
}

// Returns the new entry's index, or a negative value with the list unchanged. selsize counts
// bytes, 8 for each entry, and must move together with maxpoint.
int32_t append_entry(uint32_t pdat, int32_t idx)
{
    void* p = nullptr;
    const int32_t r = emm_resz(hSel, uint32_t(selsize + 8), &p);
    if (r < 0)
        return r;
    pselectpt = static_cast<PSEL*>(p);
    pselectpt[maxpoint] = PSEL{pdat, idx};
    selsize += 8;
    return maxpoint++;
}

}  // namespace

// dc is obtained from w, so w has to be declared before it in the class. R2_NOTXORPEN makes a
// repeated stroke restore the pixels beneath it.
PathDC::PathDC() : w(ord._sys.hwnd), dc(GetDC(w))
{
    gm = SetGraphicsMode(dc, GM_COMPATIBLE);
    SetROP2(dc, R2_NOTXORPEN);
}

// The modes are put back while the context is still held. A ScopedPen on it must be declared after
// the PathDC, so that it is destroyed first.
PathDC::~PathDC()
{
    SetROP2(dc, R2_COPYPEN);
    SetGraphicsMode(dc, gm);
    ReleaseDC(w, dc);
}

// pen has to be declared before old in the class, because selecting it yields old.
ScopedPen::ScopedPen(HDC d, int style, COLORREF c) : dc(d), pen(CreatePen(style, 1, c)), old(SelectObject(d, pen)) {}

ScopedPen::~ScopedPen()
{
    // The old pen goes back in first, since GDI does not delete a pen that is still selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The first selected object is the one edited. The pointer is good until the object block is
// resized or moved; after that, ask again.
VOH* edited_obj() { return sob.svohsize > 0 && pVvg ? reinterpret_cast<VOH*>(obj_at(sob.psvoh[0])) : nullptr; }

// Bit 1 reads words 1 and 2, bit 2 words 3 and 4, anything else words 5 and 6. Bits 2 and 4
// therefore make sense for a code 2 command alone, the others having one point.
void cmd_pix(RECT r, const int16_t* p, int32_t bit, int32_t* px, int32_t* py)
{
    const int k = bit == 1 ? 1 : bit == 2 ? 3 : 5;
    VelToPix(r, p[k], p[k + 1], px, py);
}

// Walks from the path's beginning because commands cannot be read backwards. With a start at word
// 0, a curve at 3, a line at 10 and a second start at 13, a command at 16 belongs to the start at
// 13.
int16_t* sub_start(VOH* v, int16_t* p)
{
    int16_t* s = path_first(v);
    for (int16_t* q = s; q < p && *q >= 0 && *q <= 2; q = cmd_next(q))
        if (*q == 0)
            s = q;
    return *p == 0 ? p : s;
}

// Gives s itself when no segment follows the start.
int16_t* sub_last(int16_t* s)
{
    int16_t* l = s;
    for (int16_t* q = cmd_next(s); is_seg(*q); q = cmd_next(q))
        l = q;
    return l;
}

// Inserts (amount above 0) or removes (below 0) bytes at off inside the record at obj, then brings
// the record's size, the block's size and what follows into line. Command pointers held by the
// caller are stale afterwards.
int32_t path_resize(uint32_t obj, uint32_t off, int32_t amount)
{
    void* addr = nullptr;
    const int32_t r = emm_indel(hPathmem, off, amount, &addr);
    if (r < 0)
        return r;
    pVvg = static_cast<int16_t*>(addr);
    // Inserted words read as code 0 until the caller fills them in.
    if (amount > 0)
        std::memset(obj_at(off), 0, size_t(amount));
    VOH* v = reinterpret_cast<VOH*>(obj_at(obj));
    // Summed in 64 bits, so that a negative amount is subtracted properly from the unsigned size.
    v->nxtoff = uint32_t(int64_t{v->nxtoff} + amount);
    size_path = uint32_t(int64_t{size_path} + amount);
    shift_after(obj, amount);
    return 0;
}

// ---- hit test and the list ----

int GetActuallyPoint(int32_t x, int32_t y, int32_t* pcoord, int16_t** pdata)
{
    *pcoord = -1;
    VOH* v = edited_obj();
    if (!v)
        return 0;
    const RECT r = obj_box(frRect, v);
    // The first match in path order wins, so where a closed subpath's start and end share a pixel,
    // the start is found. On a miss *pcoord is -1 and *pdata is left alone.
    for (int16_t* p = path_first(v); *p >= 0 && *p <= 2; p = cmd_next(p)) {
        const int n = *p == 2 ? 3 : 1;
        for (int k = 0; k < n; ++k) {
            int32_t px, py;
            cmd_pix(r, p, 1 << k, &px, &py);
            // Strict on both sides: a point at pixel 100 is hit from 96 to 104.
            if (px - 5 < x && x < px + 5 && py - 5 < y && y < py + 5) {
                *pcoord = 1 << k;
                *pdata = p;
                return 1;
            }
        }
    }
    return 0;
}

// One shared bit is enough: an entry with idx 6 matches a query for 2. i may be null and is set
// just on a match.
int IsPointSelected(const int16_t* p, int32_t idx, int32_t* i)
{
    const uint32_t off = cmd_off(p);
    for (int32_t k = 0; k < maxpoint; ++k)
        if (pselectpt[k].pdat == off && (pselectpt[k].idx & idx)) {
            if (i)
                *i = k;
            return 1;
        }
    return 0;
}

// Wants the exact mask, unlike IsPointSelected: an entry with idx 6 does not match a query for 2.
int point_is_sel(const int16_t* p, int16_t idx)
{
    const uint32_t off = cmd_off(p);
    for (int32_t k = 0; k < maxpoint; ++k)
        if (pselectpt[k].pdat == off && pselectpt[k].idx == idx)
            return 1;
    return 0;
}

// Keeps one entry for each command by merging bits: adding 4 to an entry with idx 1 makes it 5.
// Returns the entry's index, or -1 if the list could not grow.
int32_t InsertSelPoint(int16_t* pdat, int32_t idx)
{
    const uint32_t off = cmd_off(pdat);
    for (int32_t k = 0; k < maxpoint; ++k)
        if (pselectpt[k].pdat == off) {
            pselectpt[k].idx |= idx;
            selectPoint = 1;
            return k;
        }
    const int32_t r = append_entry(off, idx);
    if (r < 0)
        return -1;
    selectPoint = 1;
    return r;
}

// Can just widen selectRect, so after a deselection the area has to be rebuilt from scratch by
// recompute_area.
void UpdateSelArea(const PSEL* psel)
{
    VOH* v = edited_obj();
    if (!v)
        return;
    const RECT r = obj_box(frRect, v);
    const int16_t* p = cmd_at(psel->pdat);
    for (int k = 0; k < 3; ++k) {
        const int32_t bit = 1 << k;
        // A curve counts the points whose bits are set; another command counts its single point
        // whatever idx holds.
        if (*p == 2 ? !(psel->idx & bit) : bit != 1)
            continue;
        int32_t px, py;
        cmd_pix(r, p, bit, &px, &py);
        selectRect.left = std::min<LONG>(selectRect.left, px);
        selectRect.top = std::min<LONG>(selectRect.top, py);
        selectRect.right = std::max<LONG>(selectRect.right, px);
        selectRect.bottom = std::max<LONG>(selectRect.bottom, py);
    }
}

int32_t free_points()
{
    int32_t r = 0;
    if (hSel) {
        emm_ewrite(hSel);
        r = emm_rel(hSel);
        // A failed release leaves the list and its fields as they were, so the callers can still
        // draw its marks.
        if (r < 0)
            return r;
    }
    hSel = 0;
    pselectpt = nullptr;
    selsize = maxpoint = selectPoint = 0;
    return 0;
}

// The marks are drawn away first, because drawing them needs the list that free_points gives up.
int32_t remove_pathsel(HDC hdc)
{
    if (maxpoint <= 0)
        return 0;
    sel_marks(hdc);
    return free_points();
}

// ---- drawing ----

void sel_marks(HDC hdc)
{
    // Called in pairs round a change of the list. Tangents of the selected points belong to it
    // when showTangent is 3; with 2, all_tangents draws those of the whole path instead.
    if (maxpoint <= 0)
        return;
    DrawSelectedAll(hdc, 1);
    if (showTangent == 3)
        DrawSelTangentAll(hdc, 1);
}

void all_tangents(HDC hdc)
{
    if (showTangent == 2)
        DrawTanAll(hdc, 1);
}

// A start point gets the triangle, other points squares. Returns 0 when there is no edited object
// or selID lies outside the list.
int DrawSelected(HDC hdc, int32_t factor, int32_t selID, int32_t)
{
    VOH* v = edited_obj();
    if (!v || selID < 0 || selID >= maxpoint)
        return 0;
    const RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_SOLID, kBlack);
    const PSEL e = pselectpt[selID];
    const int16_t* p = cmd_at(e.pdat);
    if (*p == 0) {
        draw_selstartpoint(r, hdc, p, p + 1);
        return 1;
    }
    for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
        if (*p == 2 && !(e.idx & (1 << k)))
            continue;
        int32_t px, py;
        cmd_pix(r, p, 1 << k, &px, &py);
        square(hdc, px, py, factor);
    }
    return 1;
}

int DrawSelectedAll(HDC hdc, int32_t factor)
{
    for (int32_t i = 0; i < maxpoint; ++i)
        DrawSelected(hdc, factor, i, 0);
    return 1;
}

namespace {

// The tangents of entry i for the bits m; cs and S are the closed-start memory of the pass;
// `single` is DrawSelTangent's rule for the closing tangent.
void entry_tangents(HDC dc, RECT r, VOH* v, int32_t i, int32_t m, bool single, bool* cs, int32_t* sx, int32_t* sy)
{
    int16_t* p = cmd_at(pselectpt[i].pdat);
    // ka and kb are the word numbers of the x coordinates in a and b: 1, 3 or 5 for a curve's
    // three points.
    auto seg = [&](const int16_t* a, int ka, const int16_t* b, int kb) {
        int32_t x, y;
        VelToPix(r, a[ka], a[ka + 1], &x, &y);
        MoveToEx(dc, x, y, nullptr);
        VelToPix(r, b[kb], b[kb + 1], &x, &y);
        LineTo(dc, x, y);
    };
    int16_t* next = cmd_next(p);
    if (*p == 0 && is_seg(*next)) {
        int16_t* l = sub_last(p);
        // A subpath counts as closed when its last curve ends on the stored coordinates of its
        // start. The tangent at that end is then drawn on behalf of the start.
        if (*l == 2 && l[5] == p[1] && l[6] == p[2]) {
            int32_t j = 0;
            const bool has = IsPointSelected(l, 2, &j) != 0;
            // In a full pass it is drawn here unless the closing curve's entry j came earlier and
            // has drawn it already. Drawing it twice would erase it.
            if (single ? !has : (!has || i <= j)) {
                *cs = true;
                VelToPix(r, p[1], p[2], sx, sy);
                seg(p, 1, l, 3);
            }
        }
    }
    // A start or line has no control points of its own, just the tangent leaving it when a curve
    // follows.
    if (*p == 0 || *p == 1) {
        if (*next == 2)
            seg(p, 1, next, 1);
        return;
    }
    if (*p != 2)
        return;
    int32_t ex, ey;
    VelToPix(r, p[5], p[6], &ex, &ey);
    // Tells the closing curve that the start has already drawn this tangent. It works because cs,
    // sx and sy live on through the whole pass.
    const bool at_start = *cs && ex == *sx && ey == *sy;
    if (m & 1) {
        int16_t* prev = path_getprev(v, p);
        // Skipped when the previous command's end point is selected, since that entry draws the
        // same tangent from its side.
        if (prev && (*prev == 2 ? !IsPointSelected(prev, 4, nullptr) : !IsPointSelected(prev, 1, nullptr)))
            seg(last_at(prev), 1, p, 1);
    }
    // With bit 4 also set the branch below draws this line, so each mask gets it once: idx 7
    // passes over this one and takes the other.
    if ((m & 2) && !(m & 4) && !at_start)
        seg(p, 5, p, 3);
    if (m & 4) {
        if (!at_start)
            seg(p, 5, p, 3);
        if (*next == 2)
            seg(p, 5, next, 1);
    }
}

}  // namespace

int DrawSelTangentAll(HDC hdc, int32_t)
{
    VOH* v = edited_obj();
    if (!v)
        return 0;
    const RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_DOT, clr_lst.tangent);
    // Shared by all entries of the pass, so that a curve later in the list knows what its start
    // has drawn.
    bool cs = false;
    int32_t sx = 0, sy = 0;
    for (int32_t i = 0; i < maxpoint; ++i)
        entry_tangents(hdc, r, v, i, pselectpt[i].idx, false, &cs, &sx, &sy);
    return 0;
}

// Draws for the bits in idx, not those stored in the entry, and with fresh memory. The closing
// tangent therefore appears with the start just when the closing curve's second control point is
// not selected.
int DrawSelTangent(HDC hdc, int32_t, int32_t selID, int32_t idx)
{
    VOH* v = edited_obj();
    if (!v || selID < 0 || selID >= maxpoint)
        return 0;
    const RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_DOT, clr_lst.tangent);
    bool cs = false;
    int32_t sx = 0, sy = 0;
    entry_tangents(hdc, r, v, selID, idx, true, &cs, &sx, &sy);
    return 0;
}

int DrawTanAll(HDC hdc, int32_t)
{
    VOH* v = edited_obj();
    if (!v)
        return 0;
    const RECT r = obj_box(frRect, v);
    const ScopedPen pen(hdc, PS_DOT, clr_lst.tangent);
    int16_t* prev = nullptr;
    // Each curve gives two lines: from the previous end point to its first control point, and from
    // its own end point to its second.
    for (int16_t* p = path_first(v); *p >= 0 && *p <= 2; p = cmd_next(p)) {
        if (*p == 2 && prev) {
            line(hdc, r, last_at(prev), p);
            line(hdc, r, p + 4, p + 2);
        }
        prev = p;
    }
    return 0;
}

void start_arrow(RECT rc, HDC hdc, const int16_t* p)
{
    // A start takes three words, so p[3] is the next command's code; a lone start gets no arrow.
    if (is_seg(p[3]))
        draw_arrow(rc, hdc, p);
}

void draw_startpoint(RECT rc, HDC hdc, const int16_t* pmov, const int16_t* pxpos)
{
    start_arrow(rc, hdc, pmov);
    // Leaves the current position on the start, from where draw_singlepath goes on with its first
    // segment.
    int32_t x, y;
    VelToPix(rc, pxpos[0], pxpos[1], &x, &y);
    MoveToEx(hdc, x, y, nullptr);
}

void draw_selstartpoint(RECT rc, HDC hdc, const int16_t* pmov, const int16_t* pxpos)
{
    if (is_seg(pmov[3])) {
        int32_t sx, sy, nx, ny;
        VelToPix(rc, pmov[1], pmov[2], &sx, &sy);
        start_dir(rc, pmov, sx, sy, &nx, &ny);
        const ScopedPen pen(hdc, PS_SOLID, kBlack);
        arrow_head(hdc, nx, ny, sx, sy);
    }
    int32_t x, y;
    VelToPix(rc, pxpos[0], pxpos[1], &x, &y);
    MoveToEx(hdc, x, y, nullptr);
}

void path_overlay(HDC hdc)
{
    // An object whose path was empty keeps the mark of the place it had when path mode began,
    // also when its points change its box or it goes.
    if (insPath.empty) {
        const int32_t kept = sob.svohsize;
        // DrawSelObj runs as if one object were selected (one four-byte offset), even when the
        // selection is empty by now; the true size is put back right after.
        sob.svohsize = 4;
        DrawSelObj(hdc, &tmpVoh);
        sob.svohsize = kept;
    }
    VOH* v = edited_obj();
    if (!v)
        return;
    const int gm = SetGraphicsMode(hdc, GM_COMPATIBLE);
    SetROP2(hdc, R2_NOTXORPEN);
    const RECT r = obj_box(frRect, v);
    {
        const ScopedPen pen(hdc, PS_SOLID, clr_lst.path);
        // Steps from each subpath's last command to the one after it, and stops at the first that
        // is not a start, which includes the end word.
        for (int16_t* p = path_first(v); *p == 0; p = cmd_next(sub_last(p)))
            draw_singlepath(r, hdc, p);
    }
    all_tangents(hdc);
    if (selsize)
        sel_marks(hdc);
    // An insertion under way shows its lone start and its band; a repaint must keep them, or the
    // next change would draw them in place of taking them away.
    if (insPath.manipulation == 2 && insPath.numpoint) {
        if (insPath.numpoint == 1 && insPath.ppoint) {
            const int16_t* s = cmd_at(insPath.ppoint);
            DrawPoint(r, hdc, s[1], s[2], 1, 1);
        }
        draw_band(hdc, movePathx, movePathy);
    }
    SetROP2(hdc, R2_COPYPEN);
    SetGraphicsMode(hdc, gm);
}

// ---- selecting ----

int SelectPoint(int32_t x, int32_t y, int shift, int32_t* pcoord, int16_t** pdata)
{
    if (!GetActuallyPoint(x, y, pcoord, pdata))
        return 0;
    const PathDC d;
    // Takes the full set of tangents away; each return below has to draw it again first, or the
    // window and the state part ways.
    all_tangents(d.dc);
    const RECT r = obj_box(frRect, edited_obj());
    moveCoord = cmd_off(*pdata);
    moveIdx = *pcoord;
    pointID = *pcoord;
    cmd_pix(r, *pdata, *pcoord, &movePathx, &movePathy);
    check_singlearea(&movePathx, &movePathy);
    int32_t j = 0;
    // A plain click on a point already selected keeps the whole list, so a selection of several
    // points survives it.
    if (!shift && maxpoint > 0 && IsPointSelected(*pdata, *pcoord, &j)) {
        all_tangents(d.dc);
        return 1;
    }
    if (!shift || maxpoint <= 0) {
        sel_marks(d.dc);
        if (free_points() < 0 || new_list(moveCoord, *pcoord) < 0) {
            // If the release failed, the old list still stands and gets its marks back; if just
            // the new list was refused, maxpoint is 0 and this draws nothing.
            sel_marks(d.dc);
            all_tangents(d.dc);
            return -1;
        }
        sel_marks(d.dc);
        int32_t px, py;
        cmd_pix(r, *pdata, *pcoord, &px, &py);
        selectRect = RECT{px, py, px, py};
        all_tangents(d.dc);
        return 1;
    }
    sel_marks(d.dc);
    if (IsPointSelected(*pdata, *pcoord, &j)) {
        const int32_t m = pselectpt[j].idx;
        // True when one bit is left: 4 & 3 is 0, so the entry goes; 5 & 4 is 4, so just the
        // clicked bit is cleared.
        if ((m & (m - 1)) == 0) {
            if (maxpoint == 1) {
                if (free_points() < 0) {
                    all_tangents(d.dc);
                    return 0;
                }
            } else {
                // Closes the gap: with five entries and j = 1, the three behind it move down one
                // place.
                std::memmove(pselectpt + j, pselectpt + j + 1, size_t(maxpoint - 1 - j) * sizeof(PSEL));
                void* p = nullptr;
                if (emm_resz(hSel, uint32_t(selsize - 8), &p) < 0) {
                    // The entry goes back where it was; its marks stay away as they were taken.
                    std::memmove(pselectpt + j + 1, pselectpt + j, size_t(maxpoint - 1 - j) * sizeof(PSEL));
                    pselectpt[j] = PSEL{moveCoord, m};
                    all_tangents(d.dc);
                    return 0;
                }
                pselectpt = static_cast<PSEL*>(p);
                selsize -= 8;
                --maxpoint;
            }
        } else {
            pselectpt[j].idx &= ~*pcoord;
        }
        // A removed point may have held an edge of the area, which widening cannot undo. An added
        // point just needs UpdateSelArea.
        if (maxpoint > 0)
            recompute_area();
    } else {
        const int32_t k = InsertSelPoint(*pdata, *pcoord);
        if (k >= 0)
            UpdateSelArea(&pselectpt[k]);
    }
    sel_marks(d.dc);
    all_tangents(d.dc);
    return 1;
}

// Adds the points inside rect to the present selection without clearing it, and draws nothing, so
// the marks are the caller's concern. Returns 1 if a point lay inside, even one selected before, 0
// if none did and -1 if the list could not grow.
int GetRectSelect(RECT rect)
{
    VOH* v = edited_obj();
    selectPoint = 0;
    if (!v)
        return 0;
    const RECT r = obj_box(frRect, v);
    int added = 0;
    for (int16_t* p = path_first(v); *p >= 0 && *p <= 2; p = cmd_next(p)) {
        for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
            const int32_t bit = 1 << k;
            int32_t px, py;
            cmd_pix(r, p, bit, &px, &py);
            // Points on the border do not count, and a rectangle with left beyond right catches
            // none.
            if (!(rect.left < px && px < rect.right && rect.top < py && py < rect.bottom))
                continue;
            if (maxpoint <= 0) {
                if (new_list(cmd_off(p), bit) < 0)
                    return -1;
            } else if (*p != 2) {
                // Starts and lines have one point and get an entry of their own with idx 1; a
                // curve's points are merged into one entry by InsertSelPoint.
                if (!point_is_sel(p, 1) && append_entry(cmd_off(p), 1) < 0)
                    return -1;
            } else if (!point_is_sel(p, int16_t(bit)) && InsertSelPoint(p, bit) < 0) {
                return -1;
            }
            added = 1;
        }
    }
    if (maxpoint > 0) {
        selectPoint = 1;
        recompute_area();
    }
    return added;
}

int32_t SelectPath(int32_t x, int32_t y)
{
    int32_t bit;
    int16_t* hit;
    if (!GetActuallyPoint(x, y, &bit, &hit))
        return 0;
    const PathDC d;
    if (maxpoint > 0) {
        sel_marks(d.dc);
        if (free_points() < 0)
            return -1;
    }
    VOH* v = edited_obj();
    const RECT r = obj_box(frRect, v);
    moveCoord = cmd_off(hit);
    moveIdx = pointID = bit;
    cmd_pix(r, hit, bit, &movePathx, &movePathy);
    check_singlearea(&movePathx, &movePathy);
    int16_t* s = sub_start(v, hit);
    // The list begins at the subpath's start, whichever of its points was hit; the hit point
    // itself is kept in moveCoord and moveIdx.
    if (new_list(cmd_off(s), 1) < 0)
        return -1;
    // Mask 7 takes all three points of a curve. Ends at the next start; a refused insertion also
    // ends it and keeps what was gathered.
    for (int16_t* p = cmd_next(s); is_seg(*p); p = cmd_next(p))
        if (InsertSelPoint(p, *p == 2 ? 7 : 1) < 0)
            break;
    recompute_area();
    sel_marks(d.dc);
    return 1;
}

// ---- subpaths and boxes ----

void get_pathsize(const int16_t* p, int32_t* psize)
{
    // Counts bytes without the end word: a start, a curve and a line give 6 + 14 + 6 = 26.
    int32_t n = 6;
    for (const int16_t* q = p + 3; is_seg(*q); q += *q == 2 ? 7 : 3)
        n += *q == 2 ? 14 : 6;
    *psize = n;
}

void draw_singlepath(RECT rc, HDC hdc, int16_t* ps)
{
    draw_startpoint(rc, hdc, ps, ps + 1);
    // LineTo and DrawBezier go on from the current position, which draw_startpoint has set.
    for (int16_t* p = cmd_next(ps); is_seg(*p); p = cmd_next(p))
        if (*p == 1) {
            int32_t x, y;
            VelToPix(rc, p[1], p[2], &x, &y);
            LineTo(hdc, x, y);
            DrawPoint(rc, hdc, p[1], p[2], 1, 2);
        } else {
            DrawBezier(rc, hdc, p);
            DrawPoint(rc, hdc, p[1], p[2], 1, 3);
            DrawPoint(rc, hdc, p[3], p[4], 1, 3);
            DrawPoint(rc, hdc, p[5], p[6], 1, 2);
        }
}

void pathsize_to_obj(int16_t* ppa, RECT rc, RECT* prc)
{
    // The box runs over all subpaths from ppa on and takes in the control points, so it can be
    // larger than the visible curve. A path without points gives rc back.
    bool first = true;
    for (int16_t* p = ppa; *p >= 0 && *p <= 2; p = cmd_next(p))
        for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
            int32_t x, y;
            cmd_pix(rc, p, 1 << k, &x, &y);
            if (first) {
                *prc = RECT{x, y, x, y};
                first = false;
            } else {
                RECT n = *prc;
                CheckSize(x, y, *prc, &n);
                *prc = n;
            }
        }
    if (first)
        *prc = rc;
}

// Writes just the sides that (x, y) lies beyond, so newrect must start as a copy of rect.
int CheckSize(int32_t x, int32_t y, RECT rect, RECT* newrect)
{
    int moved = 0;
    if (x < rect.left) {
        newrect->left = x;
        moved = 1;
    }
    if (x > rect.right) {
        newrect->right = x;
        moved = 1;
    }
    if (y < rect.top) {
        newrect->top = y;
        moved = 1;
    }
    if (y > rect.bottom) {
        newrect->bottom = y;
        moved = 1;
    }
    return moved;
}

// Rewrites the command's words so that its points keep their window pixels when the box changes
// from oldrect to newrect. The end word and other codes are left alone.
void ConvertNewObjSize(RECT oldrect, RECT newrect, int16_t* p)
{
    if (*p < 0 || *p > 2)
        return;
    for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
        int32_t px, py;
        VelToPix(oldrect, p[1 + 2 * k], p[2 + 2 * k], &px, &py);
        PixToVel(newrect, px, py, &p[1 + 2 * k], &p[2 + 2 * k]);
    }
}

void seg_from(RECT r, HDC dc, const int16_t* a, const int16_t* c)
{
    // For a curve this moves on to words 5 and 6, its end point, from which the next segment
    // starts.
    const int16_t* l = a + (*a == 2 ? 4 : 0);
    int32_t x, y;
    VelToPix(r, l[1], l[2], &x, &y);
    MoveToEx(dc, x, y, nullptr);
    if (*c == 2) {
        DrawBezier(r, dc, c);
    } else {
        VelToPix(r, c[1], c[2], &x, &y);
        LineTo(dc, x, y);
    }
}

void store_box(VOH* v, RECT n)
{
    int16_t x, y, rx, by;
    PixToVel(frRect, n.left, n.top, &x, &y);
    PixToVel(frRect, n.right, n.bottom, &rx, &by);
    v->xpos = x;
    v->ypos = y;
    // The difference is made in int and kept unsigned, as it can exceed the signed range: from
    // -20000 to 20000 is 40000.
    v->width = uint16_t(rx - x);
    v->height = uint16_t(by - y);
}

void refit_box(VOH* v, RECT r, RECT n, const int16_t* skip)
{
    if (EqualRect(&r, &n))
        return;
    // Points and box must change together, because the points are relative to the box. The command
    // at skip is not converted, so its words have to be in the space of n already.
    for (int16_t* p = path_first(v); *p >= 0 && *p <= 2; p = cmd_next(p))
        if (p != skip)
            ConvertNewObjSize(r, n, p);
    store_box(v, n);
}

// Needs an edited object, as it is used without a test. The size is read first because the record
// is gone after the removal. Clears the object selection, but leaves the list of selected points
// to the caller.
int32_t drop_edited()
{
    const uint32_t obj = sob.psvoh[0];
    const int32_t n = int32_t(edited_obj()->nxtoff);
    void* addr = nullptr;
    if (emm_indel(hPathmem, obj, -n, &addr) < 0)
        return -1;
    pVvg = static_cast<int16_t*>(addr);
    size_path -= uint32_t(n);
    shift_after(obj, -n);
    return sel_replace(nullptr, 0) < 0 ? -1 : 0;
}

int32_t path_selectall()
{
    VOH* v = edited_obj();
    // An end word in first place means an empty path, with nothing to select.
    if (!v || *path_first(v) == 15)
        return 0;
    const PathDC d;
    // Releases the old list together with its marks, as new_list below needs.
    int32_t r = remove_pathsel(d.dc);
    if (r < 0)
        return r;
    const RECT box = obj_box(frRect, v);
    int16_t* f = path_first(v);
    int32_t px, py, bit;
    int16_t* hit = f;
    cmd_pix(box, f, 1, &px, &py);
    if (!GetActuallyPoint(px, py, &bit, &hit)) {
        hit = f;
        bit = 1;
    }
    moveCoord = cmd_off(hit);
    moveIdx = pointID = bit;
    cmd_pix(box, hit, bit, &movePathx, &movePathy);
    check_singlearea(&movePathx, &movePathy);
    if ((r = new_list(cmd_off(hit), *hit == 2 ? 7 : 1)) < 0)
        return r;
    // Unlike SelectPath this runs on through later starts, so all subpaths from the hit command on
    // are taken.
    for (int16_t* p = cmd_next(hit); *p >= 0 && *p <= 2; p = cmd_next(p))
        if (InsertSelPoint(p, *p == 2 ? 7 : 1) < 0)
            break;
    recompute_area();
    sel_marks(d.dc);
    return 0;
}

}  // namespace vec
