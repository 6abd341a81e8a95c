// The object selection: its list, the hit tests on the objects' pixel boxes and the marks.
//
// The list is replaced whole: a new block is made before the old one is released, so a refused
// allocation leaves the selection as it was.

#include <algorithm>
#include <cstring>

#include "vector.h"
#include "vxk/font.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

// The border itself does not count, so a box less than 2 pixels wide or high cannot be hit.
bool inside(RECT b, int32_t x, int32_t y) { return b.left < x && x < b.right && b.top < y && y < b.bottom; }

HWND editor_window() { return ord._sys.hwnd; }

}  // namespace

// Collects offsets, not pointers, by following nxtoff from the start of the object memory. The
// order is that of storage, which SelObject reads as back to front.
std::vector<uint32_t> top_objects()
{
    std::vector<uint32_t> out;
    if (!pVvg)
        return out;
    for (uint32_t off = 0; off + sizeof(VOH) <= size_path && obj_kind(obj_at(off)) != VO_END;) {
        out.push_back(off);
        const uint32_t n = dword_val(obj_at(off) + offsetof(VOH, nxtoff));
        // A length shorter than the header would stall the walk or lead into the same object
        // again; a zero would loop forever.
        if (n < sizeof(VOH))
            break;
        off += n;
    }
    return out;
}

int32_t sel_count() { return sob.svohsize / 4; }

// Takes ownership of block h with its n entries and releases the old list. The new list is
// installed even if the release fails, and the error is still returned. Marks in the window are
// left to the caller.
int32_t sel_adopt(int32_t h, void* p, int32_t n)
{
    int32_t r = 0;
    if (sob.hsVoh) {
        emm_ewrite(sob.hsVoh);
        r = emm_rel(sob.hsVoh);
    }
    sob.hsVoh = h;
    sob.psvoh = static_cast<uint32_t*>(p);
    sob.svohsize = 4 * n;
    return r < 0 ? r : 0;
}

int32_t sel_replace(const uint32_t* offs, int32_t n)
{
    int32_t h = 0;
    void* p = nullptr;
    // With n = 0 nothing is allocated, and adopting the null block empties the selection.
    if (n > 0) {
        const int32_t r = emm_alloc(uint32_t(4 * n), 0, &h, &p);
        if (r < 0)
            return r;
        std::memcpy(p, offs, size_t(4) * size_t(n));
    }
    return sel_adopt(h, p, n);
}

// Does not look for duplicates; SelObject and SelObjectRect check before they call. The new entry
// goes last, which is where SelObject looks for the most recent selection.
int32_t sel_append(uint32_t off)
{
    if (!sob.hsVoh)
        return sel_replace(&off, 1);
    void* p = nullptr;
    const int32_t r = emm_resz(sob.hsVoh, uint32_t(sob.svohsize + 4), &p);
    if (r < 0)
        return r;
    sob.psvoh = static_cast<uint32_t*>(p);
    // sel_count() still gives the old count here, so it is the index of the new slot. The size is
    // raised only after the entry is written.
    sob.psvoh[sel_count()] = off;
    sob.svohsize += 4;
    return 0;
}

int32_t sel_remove(int32_t i)
{
    const int32_t n = sel_count();
    if (i < 0 || i >= n)
        return 0;
    // The last entry is not removed by shrinking: an empty selection has no block at all.
    if (n == 1)
        return deselect_all_objects();
    std::memmove(sob.psvoh + i, sob.psvoh + i + 1, size_t(4) * size_t(n - 1 - i));
    void* p = nullptr;
    const int32_t r = emm_resz(sob.hsVoh, uint32_t(sob.svohsize - 4), &p);
    // A block that cannot shrink keeps its last entry unused; the count is what matters.
    if (r >= 0)
        sob.psvoh = static_cast<uint32_t*>(p);
    sob.svohsize -= 4;
    return 0;
}

// The pointer must lie in the object memory, since it is turned into an offset and compared with
// the list.
int IsObjSel(const VOH* p)
{
    const uint32_t off = uint32_t(reinterpret_cast<const uint8_t*>(p) - obj_at(0));
    for (int32_t i = 0; i < sel_count(); ++i)
        if (sob.psvoh[i] == off)
            return 1;
    return 0;
}

int CursorOnSel(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < sel_count(); ++i)
        if (inside(obj_box(frRect, obj_at(sob.psvoh[i])), x, y))
            return 1;
    return 0;
}

int iscur_onobj(HWND, int32_t x, int32_t y)
{
    for (uint32_t off : top_objects())
        if (inside(obj_box(frRect, obj_at(off)), x, y))
            return 1;
    return 0;
}

void draw_all_marks()
{
    if (!editor_window())
        return;
    HDC dc = GetDC(editor_window());
    for (int32_t i = 0; i < sel_count(); ++i)
        DrawSelObj(dc, reinterpret_cast<const VOH*>(obj_at(sob.psvoh[i])));
    ReleaseDC(editor_window(), dc);
}

// Returns 1 when an object was hit, 0 when none was, and -1 when the list could not be allocated.
// With shift the hit object is toggled; without it, it becomes the whole selection.
int32_t SelObject(HWND, int32_t x, int32_t y, int shift)
{
    const std::vector<uint32_t> objs = top_objects();
    const int32_t n = int32_t(objs.size());
    if (n == 0)
        return 0;
    // From the front backwards, starting behind the last one selected, so that clicks on a
    // stack go down through it.
    int32_t start = n - 1;
    // With four objects and index 2 selected last, the order is 1, 0, 3, 2. The last selected one
    // is tried at the end, so it is hit again only if no other object lies under the pointer.
    if (sel_count()) {
        const uint32_t last = sob.psvoh[sel_count() - 1];
        const auto it = std::find(objs.begin(), objs.end(), last);
        if (it != objs.end() && it != objs.begin())
            start = int32_t(it - objs.begin()) - 1;
    }
    int32_t hit = -1;
    for (int32_t k = 0, i = start; k < n; ++k, i = i == 0 ? n - 1 : i - 1)
        if (inside(obj_box(frRect, obj_at(objs[size_t(i)])), x, y)) {
            hit = i;
            break;
        }
    if (hit < 0)
        return 0;
    const uint32_t o = objs[size_t(hit)];
    const VOH* po = reinterpret_cast<const VOH*>(obj_at(o));
    if (!shift) {
        // The new list first: a refused one leaves the selection and its marks as they were.
        int32_t h = 0;
        void* p = nullptr;
        if (emm_alloc(4, 0, &h, &p) < 0)
            return -1;
        std::memcpy(p, &o, 4);
        // Must come before sel_adopt, because it walks the old list to find the marks to take off.
        draw_all_marks();
        sel_adopt(h, p, 1);
        DrawSelObj(nullptr, po);
        return 1;
    }
    for (int32_t i = 0; i < sel_count(); ++i)
        if (sob.psvoh[i] == o) {
            DrawSelObj(nullptr, po);
            sel_remove(i);
            return 1;
        }
    if (sel_append(o) < 0)
        return -1;
    // Drawn only once the entry is in the list, so a failed append leaves no stray mark.
    DrawSelObj(nullptr, po);
    return 1;
}

// Adds the objects lying strictly within r, which must have its edges in order. It returns 1 if
// any was added and -1 if none was or an append failed; objects added before a failure stay
// selected.
int32_t SelObjectRect(RECT r, int draw)
{
    int16_t x0, y0, x1, y1;
    PixToVel(frRect, r.left, r.top, &x0, &y0);
    PixToVel(frRect, r.right, r.bottom, &x1, &y1);
    const int16_t w = int16_t(x1 - x0), h = int16_t(y1 - y0);
    int32_t added = 0;
    for (uint32_t off : top_objects()) {
        VOH v;
        std::memcpy(&v, obj_at(off), sizeof v);
        // Compared in the frame's units, with the sums in 32 bits. For a range of 100 to 300, an
        // object at 101 with width 198 is taken, while one at 100 is not.
        if (!(v.xpos > x0 && v.xpos + int32_t{v.width} < x0 + w && v.ypos > y0 && v.ypos + int32_t{v.height} < y0 + h))
            continue;
        if (IsObjSel(reinterpret_cast<const VOH*>(obj_at(off))))
            continue;
        if (sel_append(off) < 0)
            return -1;
        ++added;
        if (draw)
            DrawSelObj(nullptr, reinterpret_cast<const VOH*>(obj_at(off)));
    }
    return added ? 1 : -1;
}

// Draws nothing itself: it invalidates the area of each selected object, and the next paint does
// the work.
int DrawAllSelObj()
{
    if (!editor_window())
        return 1;
    for (int32_t i = 0; i < sel_count(); ++i) {
        RECT r;
        get_objsize(reinterpret_cast<const VOH*>(obj_at(sob.psvoh[i])), &r, 1);
        InvalidateRect(editor_window(), &r, TRUE);
    }
    return 1;
}

// Puts the edges in order. The input is a copy, so out may point to the same rectangle.
void convert_rect(RECT in, RECT* out)
{
    *out = RECT{std::min(in.left, in.right), std::min(in.top, in.bottom), std::max(in.left, in.right),
                std::max(in.top, in.bottom)};
}

int32_t select_all_objects()
{
    const std::vector<uint32_t> objs = top_objects();
    return sel_replace(objs.data(), int32_t(objs.size()));
}

// Clears the fields even when the block could not be released, and returns the first error. Marks
// are not touched, so a caller that wants them off must do that while the list still exists.
int32_t deselect_all_objects()
{
    int32_t r = 0;
    if (sob.hsVoh) {
        r = emm_ewrite(sob.hsVoh);
        const int32_t f = emm_rel(sob.hsVoh);
        if (r >= 0)
            r = f;
    }
    sob.hsVoh = 0;
    sob.psvoh = nullptr;
    sob.svohsize = 0;
    return r < 0 ? r : 0;
}

}  // namespace vec
