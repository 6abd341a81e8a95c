// The rulers beside a document window's work area.

#include <cstdint>
#include <cstdio>

#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxwin.h"

namespace {

constexpr uint32_t kPageRuler = 20;
constexpr uint32_t kTextRuler = 10;

// Closer than this, subdivision ticks would run together.
constexpr int32_t kMinTickGap = 5;
// Numbers stand at least this far apart.
constexpr int32_t kMinNumberGap = 10;
constexpr int32_t kLongTick = 10;
constexpr int32_t kMidTick = 7;
constexpr int32_t kShortTick = 4;
constexpr int kNumberHeight = 9;

uint32_t ruler_res(const PRULPB* pp) { return (pp->flags & PRUL_VERTICAL) ? pp->pord->dpiy : pp->pord->dpix; }

int64_t to_base(int32_t fac, int16_t mindex) { return mca_m(fac, mindex, MEA_BASE, 0, 0); }

// The step of fac units divided by d, in base units (never 0, so the walks end).
int64_t tick_step(int32_t fac, uint32_t d, int16_t mindex)
{
    if (d == 0)
        d = 1;
    const int64_t s = (to_base(fac, mindex) + d / 2) / d;
    return s > 0 ? s : 1;
}

// Where the first mark of step lies from the ruler's first pixel; one lying exactly on that pixel
// is passed over unless the ruler starts before the zero point.
int64_t first_mark(int32_t start, int64_t step)
{
    if (start < 0)
        return (-int64_t{start}) % step;
    return step - int64_t{start} % step;
}

// More marks than pixels would only draw over each other; the bound also ends a walk whose steps
// round to no pixel at all.
uint64_t max_marks(const PRULPB* pp) { return uint64_t{pp->length} * 2 + 2; }

int32_t to_pixels(int64_t base, uint32_t res)
{
    if (base > INT32_MAX)
        return INT32_MAX;
    return mca_m(int32_t(base), MEA_BASE, MEA_PIXEL, 0, res);
}

// Ticks of len pixels every fac / d units, from the page-side edge inwards.
void draw_ticks(const PRULPB* pp, int32_t fac, uint32_t d, int32_t len, bool vertical)
{
    HDC hdc = pp->pord->_sys.hdc;
    const uint32_t res = ruler_res(pp);
    const int64_t step = tick_step(fac, d, pp->mindex);
    int64_t off = first_mark(pp->start, step);
    for (uint64_t i = 0; i <= max_marks(pp); ++i, off += step) {
        const int32_t px = to_pixels(off, res);
        if (px < 0 || uint32_t(px) >= pp->length)
            break;
        if (vertical) {
            const int32_t edge = pp->xpos + int32_t(pp->width) - 1;
            MoveToEx(hdc, edge, pp->ypos + px, nullptr);
            LineTo(hdc, edge - len, pp->ypos + px);
        } else {
            const int32_t edge = pp->ypos + int32_t(pp->width) - 1;
            MoveToEx(hdc, pp->xpos + px, edge, nullptr);
            LineTo(hdc, pp->xpos + px, edge - len);
        }
    }
}

void draw_lines_vert(const PRULPB* pp, int32_t fac, uint32_t d, int32_t len) { draw_ticks(pp, fac, d, len, true); }
void draw_lines_horz(const PRULPB* pp, int32_t fac, uint32_t d, int32_t len) { draw_ticks(pp, fac, d, len, false); }

// Numbers every n units, placed by place(text, extent, pixel position).
template <class Place>
void draw_numbers(const PRULPB* pp, int32_t n, Place place)
{
    HDC hdc = pp->pord->_sys.hdc;
    const uint32_t res = ruler_res(pp);
    const int64_t step = tick_step(n, 1, pp->mindex);
    int64_t off = first_mark(pp->start, step);
    if (((pp->start + off) / step) % 2 == 0)
        off += step;
    for (uint64_t i = 0; i <= max_marks(pp); ++i, off += step) {
        const int32_t px = to_pixels(off, res);
        if (px < 0 || uint32_t(px) >= pp->length)
            break;
        const int64_t value = pp->start + off;
        if (value < INT32_MIN || value > INT32_MAX)
            break;
        char text[16];
        const int len = std::snprintf(text, sizeof text, "%d", mca_m(int32_t(value), MEA_BASE, pp->mindex, 0, 0));
        SIZE ext{};
        GetTextExtentPoint32A(hdc, text, len, &ext);
        place(text, len, ext, px);
    }
}

void draw_num_vert(const PRULPB* pp, int32_t n)
{
    HDC hdc = pp->pord->_sys.hdc;
    draw_numbers(pp, n, [&](const char* text, int len, SIZE ext, int32_t px) {
        const int32_t top = px - kNumberHeight;
        if (top < 0 || uint32_t(top) >= pp->length)
            return;
        TextOutA(hdc, pp->xpos + int32_t(pp->width) - 7 - ext.cx, pp->ypos + top, text, len);
    });
}

void draw_num_horz(const PRULPB* pp, int32_t n)
{
    HDC hdc = pp->pord->_sys.hdc;
    draw_numbers(pp, n, [&](const char* text, int len, SIZE ext, int32_t px) {
        const int32_t left = px - ext.cx / 2;
        if (left < 0 || int64_t{left} + ext.cx > int64_t{pp->length})
            return;
        TextOutA(hdc, pp->xpos + left, pp->ypos + 1, text, len);
    });
}

}  // namespace

void pgo_rulsize(ORD*, uint32_t* prw, uint32_t* prh, uint32_t* ptrh)
{
    if (prw)
        *prw = kPageRuler;
    if (prh)
        *prh = kPageRuler;
    if (ptrh)
        *ptrh = kTextRuler;
}

int32_t m_to_rast(int32_t fac, uint32_t subfac, int16_t mindex, const PRULPB* pp)
{
    if (subfac == 0)
        subfac = 1;
    const int64_t base = (to_base(fac, mindex) + subfac / 2) / subfac;
    return to_pixels(base, ruler_res(pp));
}

void pgo_ruler(PRULPB* pp)
{
    if (!pp || !pp->pord || !pp->pord->_sys.hdc)
        return;
    HDC hdc = pp->pord->_sys.hdc;
    const bool vertical = pp->flags & PRUL_VERTICAL;

    // Doubling stops before it overflows: a ruler at no resolution shows no numbers then.
    int32_t n = 1;
    while (m_to_rast(n, pp->subfac, pp->mindex, pp) < kMinNumberGap && n < (1 << 24))
        n *= 2;
    int level = 1;
    if (m_to_rast(1, pp->subfac, pp->mindex, pp) < kMinTickGap)
        level = 0;
    else if (m_to_rast(1, pp->subsubfac, pp->mindex, pp) >= kMinTickGap)
        level = 2;

    const int saved = SaveDC(hdc);
    if (pp->pclr)
        IntersectClipRect(hdc, pp->pclr->x, pp->pclr->y, pp->pclr->x + int32_t(pp->pclr->w),
                          pp->pclr->y + int32_t(pp->pclr->h));
    const int32_t w = int32_t(vertical ? pp->width : pp->length);
    const int32_t h = int32_t(vertical ? pp->length : pp->width);
    const RECT rc{pp->xpos, pp->ypos, pp->xpos + w, pp->ypos + h};
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (vertical) {
        MoveToEx(hdc, rc.right - 1, rc.top, nullptr);
        LineTo(hdc, rc.right - 1, rc.bottom);
    } else {
        MoveToEx(hdc, rc.left, rc.bottom - 1, nullptr);
        LineTo(hdc, rc.right, rc.bottom - 1);
    }

    auto lines = vertical ? draw_lines_vert : draw_lines_horz;
    if (level == 0) {
        lines(pp, n, 1, kLongTick);
        lines(pp, 1, 1, kMidTick);
    } else {
        lines(pp, 1, 1, kLongTick);
        lines(pp, 1, pp->subfac, kMidTick);
        if (level == 2)
            lines(pp, 1, pp->subsubfac, kShortTick);
    }

    HFONT font = CreateFontA(-kNumberHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, nullptr);
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_TOP | TA_LEFT);
    if (vertical)
        draw_num_vert(pp, n);
    else
        draw_num_horz(pp, n);
    if (font) {
        SelectObject(hdc, old);
        DeleteObject(font);
    }
    RestoreDC(hdc, saved);
}
