// Path mode's tools that change how the path divides into subpaths: a subpath reversed for a
// join, separated at an inner point, or cut out of the object into an object of its own.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

int IsEndPoint(const int16_t* p)
{
    if (*p == 0 || !is_seg(*p))
        return 1;
    const int16_t next = p[*p == 2 ? 7 : 3];
    return next == 0 || !is_seg(next);
}

int16_t* ChangeDir(HDC hdc, int16_t* p)
{
    VOH* v = edited_obj();
    int16_t* s = sub_start(v, p);
    reverse_sub(hdc, obj_box(frRect, v), s);
    return s;
}

int32_t SplitPath(int32_t x, int32_t y)
{
    int32_t bit;
    int16_t* hit;
    if (!edited_obj() || !GetActuallyPoint(x, y, &bit, &hit))
        return 1;
    if (IsEndPoint(hit) || (*hit == 2 && bit != 4))
        return 1;
    const PathDC d;
    const uint32_t at = cmd_off(cmd_next(hit));
    if (path_resize(sob.psvoh[0], at, 6) < 0)
        return 1;
    int16_t* s = cmd_at(at);
    s[0] = 0;
    s[1] = s[-2];
    s[2] = s[-1];
    ob.chimage = 1;
    const ScopedPen pen(d.dc, PS_SOLID, clr_lst.path);
    draw_startpoint(obj_box(frRect, edited_obj()), d.dc, s, s + 1);
    return 1;
}

int32_t cut_path(int32_t x, int32_t y)
{
    if (!edited_obj())
        return 0;
    {
        const PathDC d;
        if (const int32_t r = remove_pathsel(d.dc); r < 0)
            return r;
    }
    int32_t bit;
    int16_t* hit;
    if (!GetActuallyPoint(x, y, &bit, &hit))
        return 0;
    VOH* v = edited_obj();
    const uint32_t obj = sob.psvoh[0];
    const RECT R = obj_box(frRect, v);
    int16_t* S = sub_start(v, hit);
    int32_t size = 0;
    get_pathsize(S, &size);
    // The only subpath stays: an object needs one.
    if (S == path_first(v) && S[size / 2] != 0)
        return 0;
    VOH head;
    std::memcpy(&head, v, sizeof head);
    std::vector<int16_t> sub(S, S + size / 2);
    sub.push_back(15);
    RECT nb;
    pathsize_to_obj(sub.data(), R, &nb);
    // A box of no width or height would map every point onto one line.
    nb.right = std::max(nb.right, nb.left + 1);
    nb.bottom = std::max(nb.bottom, nb.top + 1);
    // The subpath selected as Delete Path wants it, before anything changes.
    int32_t px, py;
    cmd_pix(R, hit, bit, &px, &py);
    if (const int32_t r = SelectPath(px, py); r < 0)
        return r;
    const uint32_t nsize = (uint32_t(size) + 2 + sizeof(VOH) + 3) / 4 * 4;
    const uint32_t at = obj + v->nxtoff;
    void* addr = nullptr;
    if (const int32_t r = emm_indel(hPathmem, at, int32_t(nsize), &addr); r < 0) {
        const PathDC d;
        remove_pathsel(d.dc);
        return r;
    }
    pVvg = static_cast<int16_t*>(addr);
    size_path += nsize;
    shift_after(obj, int32_t(nsize));
    ob.chimage = 1;
    VOH* n = reinterpret_cast<VOH*>(obj_at(at));
    std::memset(n, 0, nsize);
    std::memcpy(n, &head, sizeof head);
    n->nxtoff = nsize;
    store_box(n, nb);
    std::memcpy(path_first(n), sub.data(), sub.size() * 2);
    for (int16_t* p = path_first(n); *p >= 0 && *p <= 2; p = cmd_next(p))
        ConvertNewObjSize(R, nb, p);
    // Its line reaches beyond its box.
    RECT drawn;
    get_objsize(n, &drawn, 0);
    DelPath(0);
    if (VOH* e = edited_obj())
        align_object(e);
    InvalidateRect(ord._sys.hwnd, &drawn, TRUE);
    return 0;
}

}  // namespace vec
