// The text ruler: a ruler code shown as a strip of icons, and the mouse editing of its margins,
// indents and tab stops, written straight into the code.

#include "vxk/textruler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resource.h"
#include "runtime/instance.h"
#include "vxk/format.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/text.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

namespace {

// Draws a ruler code as a framed strip of icons and turns a press on that strip into a change of
// the stored bytes. Both entry points decode the code afresh from its memory block. For an edit,
// the hit test records the element under the pointer in tedt, type_nd and idx_nd; the drawing
// routine, run again into an off-screen buffer, then leaves that element out, so its icon can
// slide over a clean background. The result is written at the offset kept in tedt. The record must
// be cleared before the next ordinary draw, or an icon would be missing.
constexpr int16_t kNone = -1;
constexpr int kIconHeight = 8;
// Tab stops follow the fixed part directly, four bytes each: stop i lies at kTabsAt + 4 * i from
// the start of the code.
constexpr uint32_t kTabsAt = sizeof(CCS_RULER);

// The element of the press in hand: drawing leaves it out.
int16_t type_nd = kNone;
// Index into Ruler::tabs, -1 for margins and indents. It is needed because several stops can share
// one icon number.
int32_t idx_nd = -1;
TEDT tedt;

struct Ruler {
    uint16_t flags = 0;
    uint16_t just = 0;
    int32_t lmg = 0, rmg = 0, limg = 0, rimg = 0;
    // A stop with leaders is held as the complement of its position, so its sign tells the kind:
    // 500 becomes -501, and even position 0 stays distinct as -1.
    std::vector<int32_t> tabs;
};

// High byte first; the top bit becomes the sign, so FF FF FE 0B reads as -501, a leader tab at
// 500.
int32_t be32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
}

void put_be32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u >> 24), p[1] = uint8_t(u >> 16), p[2] = uint8_t(u >> 8), p[3] = uint8_t(u);
}

// The ruler code at doff, refused when the block does not hold it all.
int32_t read_ruler(const TRULPB* pp, Ruler* r)
{
    CCS_RULER c;
    int32_t e = emm_get(pp->hrul, static_cast<uint32_t>(pp->doff), sizeof c, &c);
    if (e < 0)
        return e;
    r->flags = mca_uwunsplit(&c.flags);
    r->just = mca_uwunsplit(&c.just);
    r->lmg = mca_lunsplit(&c.lmg);
    r->rmg = mca_lunsplit(&c.rmg);
    r->limg = mca_lunsplit(&c.limg);
    r->rimg = mca_lunsplit(&c.rimg);
    const uint16_t n = mca_uwunsplit(&c.ntabs);
    std::vector<uint8_t> raw(4 * size_t{n});
    // The count comes from the fixed part just read, so this second read must follow the first.
    // With no tabs it is skipped.
    if (n && (e = emm_get(pp->hrul, static_cast<uint32_t>(pp->doff) + kTabsAt, 4 * uint32_t{n}, raw.data())) < 0)
        return e;
    r->tabs.resize(n);
    for (uint16_t i = 0; i < n; ++i)
        r->tabs[i] = be32(&raw[4 * size_t{i}]);
    return 0;
}

// A ruler value as pixels at the surface's resolution.
int32_t calc_val(const TRULPB* pp, int32_t v, uint16_t flag)
{
    return mca_m(tfm_xcalc(v, pp->fsize, flag), MEA_BASE, MEA_PIXEL, 0, pp->pord->dpix);
}

// A pixel distance as a ruler value in the element's own unit.
int32_t recalc_val(const TRULPB* pp, int32_t d, uint16_t flag)
{
    const int32_t base = mca_m(d, MEA_PIXEL, MEA_BASE, pp->pord->dpix, 0);
    // Must mirror calc_val for the same flag, or a dragged element would jump on the next draw. A
    // set flag, or a font size of 0, keeps the plain base distance.
    return flag || pp->fsize == 0 ? base : mca_qmul(base, 100000, pp->fsize);
}

int32_t tab_pos(int32_t t) { return t < 0 ? ~t : t; }

// The part of r inside the visible part of the surface.
RECT visible(const TRULPB* pp, RECT r)
{
    // Without a clip the rectangle passes unchanged. With one, the result may come out inverted
    // when nothing is visible, so callers compare the edges before copying.
    if (pp->pclr) {
        const CLR& c = *pp->pclr;
        r.left = std::max<LONG>(r.left, c.x);
        r.top = std::max<LONG>(r.top, c.y);
        r.right = std::min<LONG>(r.right, c.x + static_cast<LONG>(c.w));
        r.bottom = std::min<LONG>(r.bottom, c.y + static_cast<LONG>(c.h));
    }
    return r;
}

// ANDs icon num onto the surface with its left edge at x, clipped to the visible part.
void draw_icon(const TRULPB* pp, int16_t num, int32_t x, int32_t y)
{
    HDC dc = pp->pord->_sys.hdc;
    if (!dc)
        return;
    HBITMAP bm = LoadBitmapA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(num));
    if (!bm)
        return;
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    const RECT r = visible(pp, {x, y, x + info.bmWidth, y + std::min<LONG>(info.bmHeight, kIconHeight)});
    if (r.left < r.right && r.top < r.bottom) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bm);
        // The source start moves with the clipping: if 3 columns are cut off at the left, copying
        // begins at column 3 of the icon. ANDing leaves the surface untouched where the icon is
        // white, so neighbouring icons may overlap.
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left - x, r.top - y, SRCAND);
        // The icon must be out of the memory context before it is deleted below.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(bm);
}

// The member pointer lets one loop in checkxpos serve all four margins and indents.
struct Element {
    int16_t num;
    int32_t Ruler::*value;
    uint16_t flag;
    bool right;  // measured from the strip's right edge
    uint32_t at;  // offset of its value in the code
};

// In the order the hit test tries them.
const Element kElements[] = {
    {TXR_ICON_LMARGIN, &Ruler::lmg, RUL_LMG, false, offsetof(CCS_RULER, lmg)},
    {TXR_ICON_RMARGIN, &Ruler::rmg, RUL_RMG, true, offsetof(CCS_RULER, rmg)},
    {TXR_ICON_LINDENT, &Ruler::limg, RUL_LIMG, false, offsetof(CCS_RULER, limg)},
    {TXR_ICON_RINDENT, &Ruler::rimg, RUL_RIMG, true, offsetof(CCS_RULER, rimg)},
};

// Fills tedt and the dragged element from the element under pp->mx; false when none is.
bool checkxpos(const TRULPB* pp, const Ruler& r)
{
    const int32_t mx = pp->mx;
    // Half-open range: x = 100 with offset 4 and width 9 accepts 96 to 104.
    auto hit = [&](int32_t x, int16_t off, int16_t w) { return x - off <= mx && mx < x - off + w; };
    tedt = TEDT{};
    tedt.dpix = pp->pord->dpix;
    tedt.hflags = r.flags;
    // Deleting concerns tab stops alone, so a margin or indent lying over a stop does not hide it
    // from the press.
    if (pp->tabmode != TXR_DELTAB) {
        for (const Element& e : kElements) {
            const int32_t px = calc_val(pp, r.*e.value, r.flags & e.flag);
            const int16_t off = e.right ? 4 : 0;
            const int32_t x = e.right ? pp->xpos + pp->width - px : pp->xpos + px;
            if (!hit(x, off, 5))
                continue;
            tedt.ix = x;
            tedt.iy = pp->ypos + 1;
            tedt.i_posadr = static_cast<int32_t>(e.at);
            tedt.i_width = 5;
            tedt.i_offset = off;
            tedt.i_num = e.num;
            tedt.leftbrd = pp->xpos;
            tedt.rightbrd = pp->xpos + pp->width;
            tedt.i_flags = e.flag;
            // Non-zero marks an element measured from the right edge; drag and txr_edit test it to
            // choose the side to measure from.
            tedt.i_rbrdoff = e.right ? 5 : 0;
            type_nd = e.num;
            idx_nd = -1;
            return true;
        }
        // When adding, existing stops are not tested: a new stop may land on another stop, but not
        // on a margin or indent icon.
        if (pp->tabmode != TXR_MOVE)
            return false;
    }
    for (size_t i = 0; i < r.tabs.size(); ++i) {
        const int32_t x = pp->xpos + calc_val(pp, tab_pos(r.tabs[i]), r.flags & RUL_TABS);
        if (!hit(x, 4, 9))
            continue;
        tedt.ix = x;
        tedt.iy = pp->ypos + 1;
        tedt.i_posadr = static_cast<int32_t>(kTabsAt + 4 * i);
        tedt.i_width = 9;
        tedt.i_offset = 4;
        tedt.i_num = r.tabs[i] < 0 ? TXR_ICON_LEADTAB : TXR_ICON_TAB;
        tedt.leftbrd = pp->xpos;
        tedt.rightbrd = pp->xpos + pp->width;
        tedt.i_flags = RUL_TABS;
        type_nd = tedt.i_num;
        idx_nd = static_cast<int32_t>(i);
        return true;
    }
    return false;
}

void forget_element()
{
    type_nd = kNone;
    idx_nd = -1;
}

// The ruler without the element in hand, drawn off-screen at 0, 0 in the strip's size.
struct Buffer {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    ~Buffer()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bm)
            DeleteObject(bm);
    }
    // Copies the buffer back onto the strip.
    void show(const TRULPB* pp) const
    {
        HDC to = pp->pord->_sys.hdc;
        if (!dc || !to)
            return;
        // Clipping is done in surface coordinates; subtracting the strip's origin then gives the
        // place in the buffer, which starts at 0, 0.
        const RECT r = visible(pp, {pp->xpos, pp->ypos, pp->xpos + pp->width, pp->ypos + pp->height});
        if (r.left < r.right && r.top < r.bottom)
            BitBlt(to, r.left, r.top, r.right - r.left, r.bottom - r.top, dc, r.left - pp->xpos, r.top - pp->ypos,
                   SRCCOPY);
    }
};

// Call it after checkxpos and before forget_element, since txr_draw decides from their state what
// to leave out. Without a surface or an area the buffer stays empty and show does nothing.
void make_buffer(const TRULPB* pp, Buffer* b)
{
    HDC to = pp->pord->_sys.hdc;
    if (!to || pp->width <= 0 || pp->height <= 0)
        return;
    b->dc = CreateCompatibleDC(to);
    // Made compatible with the surface, not with the new memory context, which starts out with a
    // monochrome bitmap.
    b->bm = CreateCompatibleBitmap(to, pp->width, pp->height);
    if (!b->dc || !b->bm)
        return;
    b->old = SelectObject(b->dc, b->bm);
    PatBlt(b->dc, 0, 0, pp->width, pp->height, WHITENESS);
    // Copies of the surface and parameter records are redirected to the buffer, so the caller's
    // own stay as they were.
    ORD ord = *pp->pord;
    ord._sys.hdc = b->dc;
    CLR clip{0, 0, static_cast<uint32_t>(pp->width), static_cast<uint32_t>(pp->height)};
    TRULPB off = *pp;
    off.pord = &ord;
    off.pclr = &clip;
    off.xpos = off.ypos = 0;
    txr_draw(&off);
}

// Rewrites ntabs (and the code's size with it, so that the stream is whole between edits).
int32_t change_ntabs(const TRULPB* pp, int delta)
{
    CCS_RULER c;
    int32_t e = emm_get(pp->hrul, static_cast<uint32_t>(pp->doff), sizeof c, &c);
    if (e < 0)
        return e;
    mca_uwsplit(static_cast<uint16_t>(mca_uwunsplit(&c.ntabs) + delta), &c.ntabs);
    mca_uwsplit(static_cast<uint16_t>(mca_uwunsplit(&c.size) + 4 * delta), &c.size);
    return emm_put(pp->hrul, static_cast<uint32_t>(pp->doff), sizeof c, &c);
}

// The guide in the top document window: a point (its client coordinates) or none.
void guide(HWND wh, const POINT* pt)
{
    // SendMessageA returns only once the window has handled the message, so pt may point to a
    // local variable.
    if (wh && wh != reinterpret_cast<HWND>(-1))
        SendMessageA(wh, WM_USER, pt ? 1 : 0, reinterpret_cast<LPARAM>(pt));
}

// Follows the held button: the element's icon over the buffer, the guide at the pointer and the
// value in the toolbar. Answers the last x, or kNone when the pointer never moved the element.
int32_t drag(const TRULPB* pp, const Buffer& buf)
{
    const TEDT& t = tedt;
    const CLR clr = pp->pclr ? *pp->pclr : CLR{pp->xpos, pp->ypos, uint32_t(pp->width), uint32_t(pp->height)};
    // The limits keep the whole icon visible. For a tab (offset 4, width 9) and a visible part
    // from 100 to 300, x stays within 104 to 295, and at 295 the icon covers 291 to 299.
    const int32_t xmin = std::max(clr.x, pp->xpos) + t.i_offset;
    const int32_t xmax =
        std::min(clr.x + static_cast<int32_t>(clr.w), pp->xpos + pp->width) - (t.i_width - t.i_offset);
    const HWND wh = wim_top();
    HWND surface = pp->pord->_sys.hwnd ? pp->pord->_sys.hwnd : wh;
    auto client_point = [&] {
        POINT p;
        GetCursorPos(&p);
        if (wh && wh != reinterpret_cast<HWND>(-1))
            ScreenToClient(wh, &p);
        return p;
    };
    // The pointer's x on the surface, taken from the document window's client coordinates.
    auto surface_x = [&](POINT wp) {
        if (surface && surface != wh && wh && wh != reinterpret_cast<HWND>(-1))
            MapWindowPoints(wh, surface, &wp, 1);
        // clamp needs its upper bound not below the lower one, which a visible part narrower than
        // the icon would break.
        return std::clamp<int32_t>(wp.x, xmin, std::max(xmin, xmax));
    };
    // The matching usi_mshow is in txr_edit, after the drag.
    usi_mhide();
    POINT at = client_point();
    guide(wh, &at);
    int32_t x = surface_x(at), start = x, moved = kNone;
    // The high bit tells that the button is down at this moment; the loop polls it and ends on
    // release.
    while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
        const POINT now = client_point();
        const int32_t nx = surface_x(now);
        if (now.x == at.x && now.y == at.y && nx == x)
            continue;
        guide(wh, nullptr);
        at = now;
        guide(wh, &at);
        // A vertical move, or one beyond the limits, moves the guide but leaves the icon and the
        // value alone.
        if (nx == x)
            continue;
        x = nx;
        // Coming back to the starting x counts as no move: 120 to 130 and back to 120 answers
        // kNone, and nothing is written.
        moved = x != start ? x : kNone;
        // The background goes back first; otherwise the ANDed icon would leave a trail of its
        // earlier places.
        buf.show(pp);
        draw_icon(pp, t.i_num, x - t.i_offset, pp->ypos + 1);
        // With the strip at 100, 400 wide, and x at 450, a right-hand element gets 50 and a
        // left-hand one 350.
        const int32_t dist = t.i_rbrdoff ? pp->xpos + pp->width - x : x - pp->xpos;
        int32_t fr[4] = {mca_m(dist, MEA_PIXEL, MEA_BASE, t.dpix, 0), 0, 0, 0};
        usi_codraw(0xF1, MEA_BASE, MEA_PAGE, fr);
    }
    guide(wh, nullptr);
    return moved;
}

// Overwrites four bytes in place; at counts from the start of the code, not of the block.
int32_t write_value(const TRULPB* pp, uint32_t at, int32_t v)
{
    uint8_t b[4];
    put_be32(b, v);
    return emm_put(pp->hrul, static_cast<uint32_t>(pp->doff) + at, 4, b);
}

}  // namespace

int32_t txr_draw(TRULPB* pp)
{
    if (!pp || !pp->pord)
        return 0;
    ORD* o = pp->pord;
    CLR* c = pp->pclr;
    usi_frame(o, c, USI_WM_REPLACE, USI_BLACK, USI_SOLID, pp->xpos, pp->ypos, pp->width, pp->height);
    usi_box(o, c, USI_WM_REPLACE, USI_WHITE, USI_FULL, pp->xpos + 1, pp->ypos + 1, pp->width - 2, pp->height - 2);
    Ruler r;
    // A code that cannot be read still leaves the empty framed strip, and the answer is 0 all the
    // same.
    if (!o->_sys.hdc || read_ruler(pp, &r) < 0)
        return 0;
    const int32_t y = pp->ypos + 1;
    switch (r.just) {
    case 0: draw_icon(pp, TXR_ICON_JUST, pp->xpos + 1, y); break;
    case 1: draw_icon(pp, TXR_ICON_JUST, pp->xpos + pp->width / 2, y); break;
    case 3: draw_icon(pp, TXR_ICON_JUST, pp->xpos + pp->width - 4, y); break;
    default: break;  // justified text has no mark
    }
    // Each element has its own bit in the flags, which decides how its value is converted.
    auto px = [&](int32_t v, uint16_t flag) { return calc_val(pp, v, r.flags & flag); };
    if (type_nd != TXR_ICON_LINDENT)
        draw_icon(pp, TXR_ICON_LINDENT, pp->xpos + px(r.limg, RUL_LIMG), y);
    if (type_nd != TXR_ICON_RINDENT)
        draw_icon(pp, TXR_ICON_RINDENT, pp->xpos + pp->width - 5 - px(r.rimg, RUL_RIMG), y);
    if (type_nd != TXR_ICON_LMARGIN)
        draw_icon(pp, TXR_ICON_LMARGIN, pp->xpos + px(r.lmg, RUL_LMG), y);
    if (type_nd != TXR_ICON_RMARGIN)
        draw_icon(pp, TXR_ICON_RMARGIN, pp->xpos + pp->width - 5 - px(r.rmg, RUL_RMG), y);
    const bool tab_dragged = type_nd == TXR_ICON_TAB || type_nd == TXR_ICON_LEADTAB;
    for (size_t i = 0; i < r.tabs.size(); ++i) {
        if (tab_dragged && static_cast<int32_t>(i) == idx_nd)
            continue;
        const int32_t x = px(tab_pos(r.tabs[i]), RUL_TABS);
        // Stops too near the right edge are not drawn: in a strip 400 wide, 390 is the last pixel
        // position shown.
        if (x < pp->width - 9)
            draw_icon(pp, r.tabs[i] < 0 ? TXR_ICON_LEADTAB : TXR_ICON_TAB, pp->xpos + x - 4, y);
    }
    return 0;
}

// Does one action, chosen by tabmode. *pchg is set to 1 after a successful change and otherwise
// left alone, so the caller must clear it beforehand. A press that hits nothing to act on answers
// 0.
int32_t txr_edit(TRULPB* pp, int16_t* pchg)
{
    if (!pp || !pp->pord)
        return 0;
    Ruler r;
    int32_t e = read_ruler(pp, &r);
    if (e < 0)
        return e;
    const bool hit = checkxpos(pp, r);
    const int16_t mode = pp->tabmode;
    if (mode == TXR_MOVE && hit) {
        Buffer buf;
        make_buffer(pp, &buf);
        const int32_t x = drag(pp, buf);
        if (x != kNone) {
            const int32_t dist = tedt.i_rbrdoff ? pp->xpos + pp->width - x : x - pp->xpos;
            int32_t v = recalc_val(pp, dist, r.flags & tedt.i_flags);
            // A dragged leader tab keeps its kind: the new distance is complemented again before
            // it is stored.
            if (idx_nd >= 0 && r.tabs[size_t(idx_nd)] < 0)
                v = ~v;
            if ((e = write_value(pp, static_cast<uint32_t>(tedt.i_posadr), v)) >= 0 && pchg)
                *pchg = 1;
        }
        usi_mshow(0);
    } else if ((mode == TXR_ADDTAB || mode == TXR_ADDLTAB) && !hit) {
        int32_t v = recalc_val(pp, pp->mx - pp->xpos, r.flags & RUL_TABS);
        if (mode == TXR_ADDLTAB)
            v = ~v;
        // The new stop goes behind the last one whatever its position, so the list need not be in
        // order of position.
        const uint32_t at = static_cast<uint32_t>(pp->doff) + kTabsAt + 4 * static_cast<uint32_t>(r.tabs.size());
        // Without an address: one would leave the ruler's block locked for writing.
        if ((e = emm_ins(pp->hrul, at, 4, nullptr)) >= 0 &&
            (e = write_value(pp, kTabsAt + 4 * static_cast<uint32_t>(r.tabs.size()), v)) >= 0 &&
            (e = change_ntabs(pp, 1)) >= 0) {
            draw_icon(pp, mode == TXR_ADDLTAB ? TXR_ICON_LEADTAB : TXR_ICON_TAB, pp->mx - 4, pp->ypos + 1);
            if (pchg)
                *pchg = 1;
        }
    } else if (mode == TXR_DELTAB && hit) {
        Buffer buf;
        // Drawn while the stop is still in the code, because idx_nd refers to the list before the
        // deletion.
        make_buffer(pp, &buf);
        buf.show(pp);
        if ((e = emm_del(pp->hrul, static_cast<uint32_t>(pp->doff) + static_cast<uint32_t>(tedt.i_posadr), 4)) >=
                0 &&
            (e = change_ntabs(pp, -1)) >= 0 && pchg)
            *pchg = 1;
    }
    // Every path after the hit test comes through here, failed writes included, so that the next
    // txr_draw shows all elements again.
    forget_element();
    return e < 0 ? e : 0;
}
