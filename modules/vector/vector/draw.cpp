// Painting the editor window: the white frame area, the page's other selected frames behind it,
// the objects through the kernel's vector and frame output, and the marks of the selection; and
// the small primitives that path mode draws its points, curves and start arrows with.

#include <cmath>
#include <cstring>

#include "vector.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/raster.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace vec {

// One shared output block: UpdateGOP refills it for each object and points gop.pclr at clr, so its
// contents hold just until the next object is prepared.
GOP gop{};
CLR clr{};

namespace {

// The value is copied bytewise, since a record inside the object buffer need not lie on an address
// that suits an int32_t.
int32_t ld32(const void* p, size_t off)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + off, 4);
    return v;
}

VOH head_of(const void* p)
{
    VOH v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether the record lies wholly beside the visible part in both directions.
bool hidden(const VOH& v)
{
    // With zoom.x 1000 and zoom.w 500, a record starting at 1500 or ending at 1000 counts as
    // aside, one starting at 1499 does not. The 64-bit sum keeps a large zoom.w from wrapping. A
    // record that is out of view in one direction alone is still drawn.
    const int32_t x = v.xpos, y = v.ypos, w = v.width, h = v.height;
    const bool aside = x >= zoom.x + int64_t{zoom.w} || x + w <= zoom.x;
    const bool above = y >= zoom.y + int64_t{zoom.h} || y + h <= zoom.y;
    return aside && above;
}

// One embedded frame: entry visoff of the group's linked sub-objects, drawn into its box.
void draw_embedded(ORD* pord, POPB* popb, const uint8_t* p)
{
    // For an embedded frame visoff is an index into the linked sub-objects of fr.hdat, not a byte
    // offset as it is for a group. A failed lookup or a zero handle leaves the box empty.
    int32_t hsub = 0;
    if (dsm_lstsub(fr.hdat, uint32_t(ld32(p, offsetof(GVOH, visoff))), &hsub) < 0 || !hsub)
        return;
    FOIB foib;
    i_foib(&foib, hsub);
    // The caller's block is changed and not put back, so wpPaint has to draw the other frames,
    // which need its own offsets, before the objects. Inside a group frRect is the group's box.
    popb->rxoff = frRect.left;
    popb->ryoff = frRect.top;
    popb->sflags = 0;
    popb->pord = pord;
    RASINFO ctx{};
    if (ras_control(RAS_BEGINPAGE, &ctx, popb->hdoc, popb->hpgh, pord) < 0)
        return;
    // The frame at origin 0,0 with its size from tmpfrh serves as both reference boxes for turning
    // the record's position into `at`.
    const CLR box{0, 0, tmpfrh.width, tmpfrh.height};
    CLR at{};
    get_obj_xywh(reinterpret_cast<const VOH*>(p), &box, &box, &at);
    const int32_t r = draw_subf(popb, &foib, hsub, at.x, at.y, at.w, at.h);
    // The end call stands first in the condition so that it runs after every successful begin,
    // whatever draw_subf returned. stat is set when both of them failed.
    if (ras_control(RAS_ENDPAGE) < 0 && r < 0)
        stat = -16;
}

}  // namespace

// Starts from all zeros and sets the handle, the two equal entries of tm and the minimum line
// width; draw_embedded passes the result straight to draw_subf.
int32_t i_foib(FOIB* p, int32_t hfrh)
{
    std::memset(p, 0, sizeof *p);
    p->hfrh = hfrh;
    p->tm[0] = p->tm[3] = 0x10000;
    p->f_minlwidth = 1;
    return 0;
}

// Prepares gop for one object whose box r is already in pixels. pdat is kept as a pointer into the
// record, so the object buffer must stay in place until pol_draw has run.
void UpdateGOP(ORD* pord, int16_t* pdat, const VOH* pvoh, RECT r)
{
    // The clip reaches 10 pixels beyond frRect on every side: edges 100 and 300 give a left of 90
    // and a width of 220. For a group's member frRect is the group's box, so the margin lies
    // around the group.
    clr = CLR{frRect.left - 10, frRect.top - 10, uint32_t(frRect.right - frRect.left + 20),
              uint32_t(frRect.bottom - frRect.top + 20)};
    const VOH v = head_of(pvoh);
    gop = GOP{};
    gop.pord = pord;
    gop.pclr = &clr;
    gop.pdat = pdat;
    gop.ardef = v.ardef;
    gop.lrdef = v.lrdef;
    gop.ldef = v.ldef;
    // The box is given in pixels, and so is the line's width.
    const int32_t base = get_lwidthbase(int32_t(v.ldef.width), int32_t(tmpfrh.width), int32_t(tmpfrh.height));
    // The stored line width depends on the frame's size, so it goes through base units before it
    // becomes pixels at this device's resolution.
    gop.lwidth = uint32_t(mca_m(base, MEA_BASE, MEA_PIXEL, 0, pord->dpix));
    gop.fr = CLR{r.left, r.top, uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)};
    gop.mtypxy = gop.mtypwh = -1;
    gop.tm[0] = gop.tm[3] = 0x10000;
}

// Walks the records from `first`, stepping by nxtoff, until `end`, a VO_END record or an abort. It
// calls itself for groups and returns the offset of the path object being edited, or kNoObject;
// what a nested call returns is dropped.
uint32_t paint_objects(ORD* pord, POPB* popb, uint32_t first, uint32_t end)
{
    uint32_t edited = kNoObject;
    const uint8_t* base = obj_at(0);
    for (uint32_t off = first; off < end && obj_kind(base + off) != VO_END;) {
        if (pgo_abort())
            break;
        const uint8_t* p = base + off;
        const VOH v = head_of(p);
        if (!hidden(v)) {
            const RECT R = obj_box(frRect, p);
            // In path mode the edited object is left out here, because path_overlay draws it
            // afterwards. The remaining objects appear in that mode if showObj is set.
            if (ob.man == MAN_PATH && sob.svohsize > 0 && sob.psvoh[0] == off) {
                edited = off;
            } else if (ob.man != MAN_PATH || showObj) {
                const uint8_t kind = obj_kind(p);
                if (kind == VO_SUBOBJECT) {
                    draw_embedded(pord, popb, p);
                } else if (is_group(kind)) {
                    // Members are placed relative to their group, so the group's box stands in for
                    // frRect during the nested call. Without putting it back, the objects after
                    // the group would be scaled into it.
                    const RECT kept = frRect;
                    frRect = R;
                    // Offsets count from the start of the whole buffer: a group at 200 with visoff
                    // 60 and nxtoff 400 has its members from 260 up to 600. A visoff of zero means
                    // no members.
                    const uint32_t vis = uint32_t(ld32(p, offsetof(GVOH, visoff)));
                    if (vis)
                        paint_objects(pord, popb, off + vis, off + v.nxtoff);
                    frRect = kept;
                } else {
                    // The drawing data begins directly behind the object's head.
                    UpdateGOP(pord, reinterpret_cast<int16_t*>(const_cast<uint8_t*>(p) + sizeof(VOH)), &v, R);
                    pol_draw(&gop);
                }
            }
        }
        // The step lies outside the visibility test, so a hidden object is passed over without
        // ending the walk.
        off += v.nxtoff;
    }
    return edited;
}

// Paints from back to front: white area, other selected frames, the editor's objects, then the
// path overlay or the selection marks.
void wpPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even for an empty rectangle; without the pair the window would
    // keep receiving paint messages.
    HDC hdc = BeginPaint(hwnd, &ps);
    SetGraphicsMode(hdc, GM_ADVANCED);
    if (ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
        HCURSOR old = SetCursor(waitCur);
        HPALETTE oldpal = nullptr;
        if (vecPalette) {
            oldpal = SelectPalette(hdc, vecPalette, FALSE);
            RealizePalette(hdc);
        }
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        HGDIOBJ ob_old = SelectObject(hdc, white);
        // FillRect leaves out the right and bottom edges. Rectangle then draws the outline with
        // the context's current pen, filling with the same white brush, which must be deselected
        // before it can be deleted.
        FillRect(hdc, &frRect, white);
        Rectangle(hdc, frRect.left, frRect.top, frRect.right + 1, frRect.bottom + 1);
        SelectObject(hdc, ob_old);
        DeleteObject(white);

        // A local copy of the standard device record takes this paint's context and resolution. pp
        // points at it and at clip, so nothing may keep pp after this call.
        ORD o = *ord_std();
        o.dpix = s_frm.dpix;
        o.dpiy = s_frm.dpiy;
        o._sys.hdc = hdc;
        o._sys.hwnd = hwnd;
        CLR clip{ps.rcPaint.left, ps.rcPaint.top, uint32_t(ps.rcPaint.right - ps.rcPaint.left),
                 uint32_t(ps.rcPaint.bottom - ps.rcPaint.top)};
        POPB pp{};
        pp.pord = &o;
        pp.pclr = &clip;
        pp.hdoc = pgm_gchdoc();
        int16_t mode = 0;
        pgm_gpmode(pp.hdoc, &mode);
        pgm_ghpgh(uint16_t(mode), pp.hdoc, -1, nullptr, &pp.hpgh);
        // The page is shifted by the negative of the visible origin: with btp.bleft equal to 300
        // pixels, rxoff is -300 and page position 300 falls on the window's left edge.
        pp.rxoff = -mca_m(btp.bleft, MEA_BASE, MEA_PIXEL, 0, s_frm.dpix);
        pp.ryoff = -mca_m(btp.btop, MEA_BASE, MEA_PIXEL, 0, s_frm.dpiy);
        pp.vflags = 0x20FF;
        pp.sflags = 4;
        // The other selected frames behind; the vector frame is the editor's own objects.
        for (int32_t i = 0; showFrm && i < s_frm.num; ++i) {
            FRD d;
            if (emm_get(s_frm.hsfrm, uint32_t(i * sizeof d), sizeof d, &d) < 0 || d.type == RK_OGR)
                continue;
            stat = pgo_frame(d.hfrh, &pp);
        }
        uint32_t edited = kNoObject;
        // UINT32_MAX as the end means that the top level stops at its VO_END record.
        if (pVvg && obj_kind(pVvg) != VO_END && !pgo_abort())
            edited = paint_objects(&o, &pp, 0, UINT32_MAX);
        // The overlay's object comes from the selection, also when it lies outside the view.
        (void)edited;
        if (ob.man == MAN_PATH && !pgo_abort())
            path_overlay(hdc);
        // svohsize counts bytes of 4-byte offsets, so 12 means three selected objects. Their marks
        // come last because they invert what is already painted.
        if (ob.man != MAN_PATH)
            for (int32_t i = 0; i < sob.svohsize / 4; ++i)
                DrawSelObj(hdc, reinterpret_cast<const VOH*>(obj_at(sob.psvoh[i])));
        SetCursor(old);
        if (vecPalette)
            SelectPalette(hdc, oldpal, FALSE);
    }
    EndPaint(hwnd, &ps);
}

// Marks a path point: style 1 is the larger square in the start colour, 3 a diagonal cross, any
// other value the small square. factor is both the pen width and the scale.
int DrawPoint(RECT r, HDC hdc, int16_t x, int16_t y, int32_t factor, int32_t style)
{
    int32_t px, py;
    VelToPix(r, x, y, &px, &py);
    HPEN pen = CreatePen(PS_SOLID, int(factor), style == 1 ? clr_lst.start : clr_lst.point);
    HGDIOBJ old = SelectObject(hdc, pen);
    if (style == 3) {
        // LineTo leaves out its end pixel, hence 3 against 2: at factor 1 the stroke covers px-2
        // to px+2.
        MoveToEx(hdc, px - 2 * factor, py - 2 * factor, nullptr);
        LineTo(hdc, px + 3 * factor, py + 3 * factor);
        MoveToEx(hdc, px - 2 * factor, py + 2 * factor, nullptr);
        LineTo(hdc, px + 3 * factor, py - 3 * factor);
    } else {
        const int32_t s = (style == 1 ? 3 : 2) * factor;
        MoveToEx(hdc, px - s, py - s, nullptr);
        LineTo(hdc, px + s, py - s);
        LineTo(hdc, px + s, py + s);
        LineTo(hdc, px - s, py + s);
        LineTo(hdc, px - s, py - s);
    }
    // The current position is left on the point itself, so that a curve or line drawn next starts
    // there.
    MoveToEx(hdc, px, py, nullptr);
    SelectObject(hdc, old);
    DeleteObject(pen);
    return 1;
}

// Draws one curve command: pcmd[0] is the command, followed by two control points and the end
// point. The curve starts at the current position, which the caller must have set, and
// PolyBezierTo leaves it at the end for the next segment.
uint32_t DrawBezier(RECT r, HDC hdc, const int16_t* pcmd)
{
    POINT pts[3];
    for (int i = 0; i < 3; ++i) {
        int32_t x, y;
        VelToPix(r, pcmd[1 + 2 * i], pcmd[2 + 2 * i], &x, &y);
        pts[i] = POINT{x, y};
    }
    PolyBezierTo(hdc, pts, 3);
    return 0;
}

namespace {

// Values from zero up are rounded to nearest, negative ones are cut towards zero: 2.5 gives 3, but
// -2.7 gives -2.
int16_t rnd(double v) { return int16_t(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v)); }

// The filled start arrow's triangle (size 6) added to the current path.
void arrow_head(HDC hdc, int32_t nx, int32_t ny, int32_t sx, int32_t sy)
{
    const double dx = sx - nx, dy = sy - ny;
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0)
        return;
    // f scales the direction to 6 pixels. For start (100,100) and next point (200,100) the base
    // corners are (97,94) and (97,106) and the tip is (109,100): 3 behind the start, 6 to either
    // side and 9 ahead.
    const double f = 6 / L, mx = -dy, my = dx;
    const int16_t c0x = rnd(sx + 0.5 * f * dx + f * mx), c0y = rnd(sy + 0.5 * f * dy + f * my);
    const int16_t c1x = rnd(sx - 1.5 * f * dx), c1y = rnd(sy - 1.5 * f * dy);
    const int16_t c2x = rnd(sx + 0.5 * f * dx - f * mx), c2y = rnd(sy + 0.5 * f * dy - f * my);
    MoveToEx(hdc, c0x, c0y, nullptr);
    LineTo(hdc, c2x, c2y);
    LineTo(hdc, c1x, c1y);
    LineTo(hdc, c0x, c0y);
}

}  // namespace

// Draws the arrow at a subpath's start, aimed at the first following point that differs from it in
// pixels. pstart points at the start command, with its x and y behind it.
void draw_arrow(RECT r, HDC hdc, const int16_t* pstart)
{
    int32_t sx, sy, nx, ny;
    VelToPix(r, pstart[1], pstart[2], &sx, &sy);
    const int16_t* q = pstart + 3;
    // A subpath of no segment has no direction: the arrow points down and to the right.
    if (*q < 0 || *q > 4) {
        nx = sx + 10;
        ny = sy + 10;
    } else {
        VelToPix(r, q[1], q[2], &nx, &ny);
        // Command 2 carries three points and takes 7 values, the others one point and 3 values.
        // For a curve the direction comes from its first control point.
        q += *q == 2 ? 7 : 3;
        // Only this subpath's points: the next subpath's start is no direction of this one.
        while (nx == sx && ny == sy && *q >= 1 && *q <= 4) {
            VelToPix(r, q[1], q[2], &nx, &ny);
            q += *q == 2 ? 7 : 3;
        }
        // When all points fall on one pixel, for instance in a small view, the same fallback
        // direction applies, so arrow_head gets two different points.
        if (nx == sx && ny == sy) {
            nx = sx + 10;
            ny = sy + 10;
        }
    }
    HBRUSH brush = CreateSolidBrush(clr_lst.start);
    // With the null pen StrokeAndFillPath shows the filling alone, so no outline enlarges the
    // triangle.
    HPEN pen = CreatePen(PS_NULL, 0, 0);
    HGDIOBJ ob_old = SelectObject(hdc, brush), op = SelectObject(hdc, pen);
    BeginPath(hdc);
    arrow_head(hdc, nx, ny, sx, sy);
    EndPath(hdc);
    StrokeAndFillPath(hdc);
    SelectObject(hdc, ob_old);
    SelectObject(hdc, op);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Draws one object's frame and handles by inverting, so a second identical call takes them off
// again. Anything the shape depends on, such as frRect, the object's box or resizePro, must
// therefore be unchanged between the two calls. A null hdc makes it use the window's own context.
int DrawSelObj(HDC hdc, const VOH* p)
{
    if (sob.svohsize == 0)
        return 0;
    HWND w = ord._sys.hwnd;
    HDC dc = hdc ? hdc : GetDC(w);
    const RECT b = obj_box(frRect, p);
    // The window's paint draws in the advanced mode, whose rectangles take one pixel more: the
    // handles must cover the same pixels on every context to come off again.
    const int oldgm = SetGraphicsMode(dc, GM_COMPATIBLE);
    // On white, this mode with pen 0xFF0000 gives plain blue, as a COLORREF holds blue in its high
    // byte.
    const int oldrop = SetROP2(dc, R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_SOLID, 2, 0xFF0000);
    HGDIOBJ op = SelectObject(dc, pen);
    MoveToEx(dc, b.left, b.top, nullptr);
    LineTo(dc, b.right, b.top);
    LineTo(dc, b.right, b.bottom);
    LineTo(dc, b.left, b.bottom);
    LineTo(dc, b.left, b.top);
    HPEN none = CreatePen(PS_NULL, 0, 0);
    HBRUSH blue = CreateSolidBrush(0xFF0000);
    SelectObject(dc, none);
    HGDIOBJ obr = SelectObject(dc, blue);
    const int32_t mid = b.left + (b.right - b.left) / 2;
    for (int i = 0; i < 3; ++i) {
        // Each row is shifted down by its index: for edges 10 and 110 the rows lie at 10, 61 and
        // 112.
        const int32_t c = b.top + i * ((b.bottom - b.top) / 2) + i;
        for (int k = 0; k < 3; ++k) {
            // The centre has no handle, which leaves eight; proportional resizing leaves the four
            // corners.
            if ((i == 1 && k == 1) || (resizePro && (i == 1 || k == 1)))
                continue;
            const int32_t x = k == 0 ? b.left : k == 1 ? mid : b.right;
            // A null pen fills up to the right and bottom edges less one.
            Rectangle(dc, x - 3, c - 3, x + 3, c + 3);
        }
    }
    // The old pen and brush go back in before the new ones are deleted, because GDI does not
    // delete an object still selected into a context.
    SelectObject(dc, op);
    SelectObject(dc, obr);
    DeleteObject(pen);
    DeleteObject(none);
    DeleteObject(blue);
    // wpPaint goes on using the same context, so raster mode and graphics mode are put back as
    // they were.
    SetROP2(dc, oldrop);
    SetGraphicsMode(dc, oldgm);
    if (!hdc)
        ReleaseDC(w, dc);
    return 1;
}

}  // namespace vec
