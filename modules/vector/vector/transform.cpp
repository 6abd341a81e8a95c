// Turning and transforming the selected objects by a matrix in page coordinates, so that angles
// and lengths survive frames and boxes that are not square. A path's points go through the point
// walk the frame module's outline uses too; a group's members go through window pixels.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "vector.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

// Applies a matrix to widened working copies of the selected objects. over_selection builds the
// working block, hands each copy with its end to the callback of RotateObject or TransformObject,
// then grows the frame if needed, writes the block back and repaints. Paths go through
// object_transform, while group_transform recurses through members and rebuilds the group's box
// around them. tmpfrh supplies the frame's page area and frRect its pixel rectangle, so both must
// describe the edited frame before a call. Failures are left in stat.
CLR frame_area() { return CLR{tmpfrh.xpos, tmpfrh.ypos, uint32_t(tmpfrh.width), uint32_t(tmpfrh.height)}; }

template <class T>
T ld(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A working record's box re-expressed from the space `from` spans into `to`, through pixels.
void rebox(uint8_t* p, RECT from, RECT to)
{
    LVOH l = ld<LVOH>(p);
    int32_t x0, y0, x1, y1;
    SLONGVelToPix(from, l.xpos, l.ypos, &x0, &y0);
    SLONGVelToPix(from, l.xpos + l.width, l.ypos + l.height, &x1, &y1);
    SLONGPixToVel(to, x0, y0, &l.xpos, &l.ypos);
    // x0 and y0 are reused here for the second corner in the target space, so the first corner
    // must already be stored in l.
    SLONGPixToVel(to, x1, y1, &x0, &y0);
    l.width = x0 - l.xpos;
    l.height = y0 - l.ypos;
    // The 16 bytes are xpos, ypos, width and height, which LVOH and LGVOH hold at the same place,
    // so this serves paths and groups alike.
    std::memcpy(p + offsetof(LVOH, xpos), &l.xpos, 16);
}

RECT pixel_box(RECT r, const LVOH* l)
{
    RECT b;
    SLONGVelToPix(r, l->xpos, l->ypos, &b.left, &b.top);
    SLONGVelToPix(r, l->xpos + l->width, l->ypos + l->height, &b.right, &b.bottom);
    return b;
}

RECT join(RECT a, RECT b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Each selected working copy through work(copy, end); the frame grown where they left it, the
// copies written back and what they covered repainted.
template <class F>
int32_t over_selection(F work)
{
    if (!sel_count())
        return 0;
    HCURSOR old = SetCursor(waitCur);
    void* addr = nullptr;
    int32_t size = 0, h = 0;
    int32_t r = sword_to_slong(&addr, &size, &h);
    // Returns 0 on failure too; the negative status is passed on only through stat.
    if (r < 0) {
        stat = r;
        SetCursor(old);
        return 0;
    }
    // Starts as the whole frame, 0 to 16384 on both axes, and is widened by each copy that leaves
    // it.
    CLR clip{0, 0, kFull, kFull};
    bool outside = false, have = false;
    RECT area{};
    uint8_t* w = static_cast<uint8_t*>(addr);
    for (int32_t i = 0; i < sel_count(); ++i) {
        LVOH* l = reinterpret_cast<LVOH*>(w);
        // Taken before work changes the box, so that the place the object leaves is repainted too.
        const RECT was = pixel_box(frRect, l);
        work(l, w + l->nxtoff);
        if (checkframe_large(l, &clip))
            outside = true;
        // Once a copy lies outside, the whole window is repainted, so the area is no longer
        // collected.
        if (!outside) {
            RECT now;
            get_objsizelong(l, &now, 1);
            area = have ? join(area, join(was, now)) : join(was, now);
            have = true;
        }
        w += l->nxtoff;
    }
    if (outside && (stat = ResizeFrameSLONG(static_cast<int32_t*>(addr), clip)) < 0) {
        // Objects outside a frame that cannot grow are not written back.
        drop_working(&h);
        SetCursor(old);
        return 0;
    }
    // Must follow the resize, which still takes the boxes from the working copies and writes them
    // there.
    slong_to_sword(&addr, &size, &h);
    if (HWND win = ord._sys.hwnd) {
        const RECT wide{area.left - 10, area.top - 10, area.right + 10, area.bottom + 10};
        InvalidateRect(win, outside ? nullptr : &wide, TRUE);
    }
    ob.chimage = 1;
    SetCursor(old);
    return 0;
}

}  // namespace

void get_rotationpoint(const LVOH* plobj, int32_t point, double* px, double* py)
{
    int32_t x = plobj->xpos, y = plobj->ypos;
    if (point != 107) {
        // 8192 of 16384 is one half. With xpos 4096 and width 8192, x becomes 8192; in a frame at
        // 1000 that is 2000 wide, the page position is 2000.
        x += mca_qmul(8192, plobj->width, kFull);
        y += mca_qmul(8192, plobj->height, kFull);
    }
    *px = double(int64_t{tmpfrh.xpos} + mca_qmul(x, tmpfrh.width, kFull));
    *py = double(int64_t{tmpfrh.ypos} + mca_qmul(y, tmpfrh.height, kFull));
}

int32_t object_transform(LVOH* pobj, const RMATRIX& rm)
{
    uint8_t* words = reinterpret_cast<uint8_t*>(pobj) + sizeof(LVOH);
    // A record no longer than its header gives 0 words instead of an unsigned wrap to a huge
    // count.
    const size_t n = pobj->nxtoff > sizeof(LVOH) ? (pobj->nxtoff - sizeof(LVOH)) / 4 : 0;
    auto word = [&](size_t q) { return ld<int32_t>(words + 4 * q); };
    try {
        std::vector<size_t> at;
        std::vector<int64_t> pts;
        for (size_t q = 0; q < n;) {
            const int32_t code = word(q);
            const size_t points = code == 0 || code == 1 ? 1 : code == 2 ? 3 : 0;
            // Any other code ends the path, as does a command whose points would run past the
            // record. A code 2 at word 3 needs words 4 to 9, so n must be at least 10.
            if (!points || q + 1 + 2 * points > n)
                break;
            for (size_t k = 0; k < points; ++k) {
                // Remembers where each point came from, so that only coordinates are overwritten
                // and the command codes and record size stay as they are.
                at.push_back(q + 1 + 2 * k);
                pts.push_back(word(q + 1 + 2 * k));
                pts.push_back(word(q + 2 + 2 * k));
            }
            q += 1 + 2 * points;
        }
        vecobj::transform_points(pobj->xpos, pobj->ypos, pobj->width, pobj->height, pts, rm, frame_area());
        for (size_t k = 0; k < at.size(); ++k)
            for (size_t c = 0; c < 2; ++c) {
                const int32_t v = int32_t(std::clamp<int64_t>(pts[2 * k + c], INT32_MIN, INT32_MAX));
                std::memcpy(words + 4 * (at[k] + c), &v, 4);
            }
    } catch (const std::bad_alloc&) {
        // The path words are written only after both lists are complete, so running out of memory
        // leaves them unchanged.
        return EMM_ENOMEM;
    }
    return 0;
}

int32_t object_rotation(LVOH* pobj, double degree, double xbase, double ybase)
{
    return object_transform(pobj, vecobj::rotation_matrix(degree, xbase, ybase));
}

int32_t group_transform(LGVOH* pgobj, const RMATRIX& rm, const uint8_t* end, RECT mrc)
{
    uint8_t* g = reinterpret_cast<uint8_t*>(pgobj);
    const RECT G = pixel_box(mrc, reinterpret_cast<const LVOH*>(g));
    std::vector<uint8_t*> children;
    for (uint8_t* c = g + pgobj->visoff; pgobj->visoff && c + sizeof(LGVOH) <= end;) {
        const uint32_t n = ld<uint32_t>(c + offsetof(LVOH, nxtoff));
        // A size below a header, such as 0, would stall the walk, and one past end would leave the
        // record; both stop it at the members found so far.
        if (n < std::min(sizeof(LVOH), sizeof(LGVOH)) || c + n > end)
            break;
        children.push_back(c);
        c += n;
    }
    if (children.empty())
        return 0;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (uint8_t* c : children) {
        const uint8_t kind = obj_kind(c);
        if (is_path(kind)) {
            // object_transform takes the box as fractions of the frame, but a member's box is in
            // fractions of its group, hence the change to frRect and back to G.
            rebox(c, G, frRect);
            if (const int32_t r = object_transform(reinterpret_cast<LVOH*>(c), rm); r < 0)
                stat = r;
            rebox(c, frRect, G);
        } else if (is_group(kind)) {
            // The nested group gets its own end and G as its space, so its new box comes back in
            // the same fractions as the other members' boxes.
            group_transform(reinterpret_cast<LGVOH*>(c), rm, c + ld<uint32_t>(c + offsetof(LVOH, nxtoff)), G);
        }
        // The running box starts from the first member.
        const LVOH l = ld<LVOH>(c);
        const bool first = c == children.front();
        // Members that are neither path nor group are not transformed, but their boxes still count
        // here.
        x0 = first ? l.xpos : std::min<int64_t>(x0, l.xpos);
        y0 = first ? l.ypos : std::min<int64_t>(y0, l.ypos);
        x1 = first ? int64_t{l.xpos} + l.width : std::max<int64_t>(x1, int64_t{l.xpos} + l.width);
        y1 = first ? int64_t{l.ypos} + l.height : std::max<int64_t>(y1, int64_t{l.ypos} + l.height);
    }
    auto sat = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    RECT N;
    // The member boxes are still fractions of the old box G, so the new pixel box N has to be
    // measured against G.
    SLONGVelToPix(G, sat(x0), sat(y0), &N.left, &N.top);
    SLONGVelToPix(G, sat(x1), sat(y1), &N.right, &N.bottom);
    int32_t a, b;
    SLONGPixToVel(mrc, N.left, N.top, &pgobj->xpos, &pgobj->ypos);
    SLONGPixToVel(mrc, N.right, N.bottom, &a, &b);
    pgobj->width = a - pgobj->xpos;
    pgobj->height = b - pgobj->ypos;
    // Keeps each member at its pixels while its fractions now refer to N. If G spans pixels 0 to
    // 100 and N 50 to 150, a member at 50 to 100 changes from 8192..16384 to 0..8192.
    for (uint8_t* c : children)
        rebox(c, G, N);
    return 0;
}

int32_t group_rotation(LGVOH* pgobj, double degree, double xbase, double ybase, const uint8_t* end, RECT mrc)
{
    return group_transform(pgobj, vecobj::rotation_matrix(degree, xbase, ybase), end, mrc);
}

int32_t RotateObject(double angle, int32_t point)
{
    return over_selection([&](LVOH* l, const uint8_t* end) {
        double x, y;
        // Read before the turn, since the turn may change the box the point is derived from.
        get_rotationpoint(l, point, &x, &y);
        const uint8_t kind = obj_kind(l);
        if (is_path(kind))
            stat = object_rotation(l, angle, x, y);
        else if (is_group(kind))
            stat = group_rotation(reinterpret_cast<LGVOH*>(l), angle, x, y, end, frRect);
    });
}

int32_t TransformObject(t tmat)
{
    const RMATRIX m{tmat.eM11, tmat.eM12, tmat.eM21, tmat.eM22, tmat.eDx, tmat.eDy};
    // One matrix in page coordinates serves all objects, so they keep their arrangement, unlike
    // RotateObject, where each has its own centre. Kinds that are neither path nor group pass
    // unchanged.
    return over_selection([&](LVOH* l, const uint8_t* end) {
        const uint8_t kind = obj_kind(l);
        if (is_path(kind))
            stat = object_transform(l, m);
        else if (is_group(kind))
            stat = group_transform(reinterpret_cast<LGVOH*>(l), m, end, frRect);
    });
}

}  // namespace vec
