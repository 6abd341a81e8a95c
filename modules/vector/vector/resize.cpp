// Resizing an object by its handles: the hit test on the eight handles and the two rules by which
// the rubber band follows the pointer.

#include <algorithm>
#include <cstdint>

#include "vector.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

// Codes run row by row from 21 at the top left to 28 at the bottom right, leaving out the middle
// of the box.
POINT handle_centre(RECT b, int16_t code)
{
    const int32_t mx = b.left + (b.right - b.left) / 2, my = b.top + (b.bottom - b.top) / 2;
    switch (code) {
    case 21: return POINT{b.left, b.top};
    case 22: return POINT{mx, b.top};
    case 23: return POINT{b.right, b.top};
    case 24: return POINT{b.left, my};
    case 25: return POINT{b.right, my};
    case 26: return POINT{b.left, b.bottom};
    case 27: return POINT{mx, b.bottom};
    default: return POINT{b.right, b.bottom};
    }
}

bool is_edge(int16_t code) { return code == 22 || code == 24 || code == 25 || code == 27; }

}  // namespace

// Returns the code of the handle hit, 0 for none, or -1 when the new selection list cannot be
// allocated. Where the handles of a small box overlap, the lowest code wins.
int16_t CheckResize(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < sel_count(); ++i) {
        const uint32_t off = sob.psvoh[i];
        const RECT b = obj_box(frRect, obj_at(off));
        for (int16_t code = 21; code <= 28; ++code) {
            // Proportional resizing works from corners only; res_proportional ignores the edge
            // codes.
            if (resizePro && is_edge(code))
                continue;
            const POINT c = handle_centre(b, code);
            // The hit area is 8 pixels each way, from 4 before the centre to 3 after it.
            if (!(c.x - 5 < x && x < c.x + 4 && c.y - 5 < y && y < c.y + 4))
                continue;
            if (sel_count() == 1)
                return code;
            // Only the object whose handle was hit stays selected.
            int32_t h = 0;
            void* p = nullptr;
            if (emm_alloc(4, 0, &h, &p) < 0)
                return -1;
            *static_cast<uint32_t*>(p) = off;
            // The marks of the other objects are handled while the old list still exists, because
            // sel_adopt releases it.
            if (HWND w = ord._sys.hwnd) {
                HDC dc = GetDC(w);
                for (int32_t k = 0; k < sel_count(); ++k)
                    if (k != i)
                        DrawSelObj(dc, reinterpret_cast<const VOH*>(obj_at(sob.psvoh[k])));
                ReleaseDC(w, dc);
            }
            sel_adopt(h, p, 1);
            return code;
        }
    }
    return 0;
}

// Moves only the edges that belong to the handle and stops them at the opposite edge. With handle
// 21 and a right edge of 100, x = 130 gives left = 100: the band can become empty but does not
// turn over.
void ResNormal(int32_t x, int32_t y)
{
    RECT& r = ob.orect;
    const int32_t m = ob.man;
    if (m < 21 || m > 28)
        return;
    if (m == 21 || m == 24 || m == 26)
        r.left = std::min(x, r.right);
    if (m == 23 || m == 25 || m == 28)
        r.right = std::max(x, r.left);
    if (m == 21 || m == 22 || m == 23)
        r.top = std::min(y, r.bottom);
    if (m == 26 || m == 27 || m == 28)
        r.bottom = std::max(y, r.top);
}

// Keeps the aspect ratio of the first selected object, or of the band itself during creation. A
// candidate box is built from the pointer, its size is reduced to the ratio, and the result is
// laid against the fixed corner.
void res_proportional(int32_t x, int32_t y)
{
    RECT& o = ob.orect;
    const int32_t m = ob.man;
    RECT ref;
    if (m == MAN_CREATE)
        ref = o;
    else if (sel_count())
        ref = obj_box(frRect, obj_at(sob.psvoh[0]));
    else
        return;
    // During creation the band may run leftwards or upwards, so its edges are put in order before
    // they are subtracted.
    convert_rect(ref, &ref);
    RECT c = o;
    switch (m) {
    case 21:
        c.left = x < o.right ? x : o.right - 1;
        c.top = y < o.bottom ? y : o.bottom - 1;
        break;
    case 23:
        c.top = y < o.bottom ? y : o.bottom - 1;
        c.right = x > o.left ? x : o.left + 1;
        break;
    case 26:
        c.left = x < o.right ? x : o.right - 1;
        c.bottom = y > o.top ? y : o.top + 1;
        break;
    case 28:
        c.right = x > o.left ? x : o.left + 1;
        c.bottom = y > o.top ? y : o.top + 1;
        break;
    case MAN_CREATE:
        // A band without width or height is not accepted; the last one stays.
        if (x == o.left || y == o.top)
            return;
        c.right = x;
        c.bottom = y;
        break;
    default:
        return;
    }
    convert_rect(c, &c);
    const int32_t w = c.right - c.left, h = c.bottom - c.top;
    int32_t W, H;
    if (ref.bottom == ref.top) {
        // A flat reference has no aspect ratio: the dragged width with a height of 1.
        W = w;
        H = 1;
    } else {
        const double ratio = double(ref.right - ref.left) / double(ref.bottom - ref.top);
        // Two sizes have the right ratio: full width with height h1, or full height with width w1.
        // The smaller area is taken, which fits the dragged box. For a 200 by 100 reference and a
        // drag of 120 by 90, the choice is 120 by 60 over 180 by 90.
        const int32_t w1 = int32_t(h * ratio), h1 = int32_t(w / ratio);
        if (uint32_t(w) * uint32_t(h1) < uint32_t(w1) * uint32_t(h)) {
            W = w;
            H = h1;
        } else {
            W = w1;
            H = h;
        }
    }
    if (m != MAN_CREATE) {
        // Truncation can give 0: a width of 1 at a ratio of 4 has a height of int(0.25).
        W = std::max(W, 1);
        H = std::max(H, 1);
    }
    switch (m) {
    case 21:
        o.left = o.right - W;
        o.top = o.bottom - H;
        break;
    case 23:
        o.top = o.bottom - H;
        o.right = o.left + W;
        break;
    case 26:
        o.left = o.right - W;
        o.bottom = o.top + H;
        break;
    case 28:
        o.right = o.left + W;
        o.bottom = o.top + H;
        break;
    default:
        // The starting corner stays at left, top, and the band extends to the pointer's side, so
        // right may be less than left here.
        o.right = x < o.left ? o.left - W : o.left + W;
        o.bottom = y < o.top ? o.top - H : o.top + H;
        break;
    }
}

}  // namespace vec
