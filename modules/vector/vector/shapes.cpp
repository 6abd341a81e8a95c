// Predefined outlines given to path objects, and the upkeep of a path object's size.
//
// An outline is built whole before the object block changes, so a refused allocation leaves the
// object as it was.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vecarc.h"
#include "vector.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxwin.h"

namespace vec {

namespace {

constexpr uint32_t kHead = sizeof(VOH);

// The outline's elements as editor path words, arcs as Bezier pieces, closed by the end word.
std::vector<int16_t> outline_words(const int16_t* p)
{
    std::vector<int16_t> w;
    PathPoint at;
    for (;;) {
        const int16_t code = p[0];
        if (code == 0 || code == 1) {
            w.insert(w.end(), p, p + 3);
            at.pass(p);
            p += 3;
        } else if (code == 2) {
            w.insert(w.end(), p, p + 7);
            at.pass(p);
            p += 7;
        } else if (code == 3 || code == 4) {
            int16_t words[kMaxArcWords];
            const int n = arc_elements(words, p, at);
            w.insert(w.end(), words, words + n);
            p += 7;
        } else {
            break;
        }
    }
    w.push_back(15);
    return w;
}


// The path object at off given the path words w (end word included), closed, padded to 4 bytes.
int32_t replace_path(uint32_t off, const std::vector<int16_t>& w)
{
    VOH head;
    std::memcpy(&head, obj_at(off), sizeof head);
    const uint32_t old = head.nxtoff;
    uint32_t size = kHead + uint32_t(2 * w.size());
    size += size % 4;
    const int32_t delta = int32_t(int64_t{size} - old);
    if (delta) {
        void* addr = nullptr;
        const int32_t st = emm_indel(hPathmem, off + std::min(old, size), delta, &addr);
        if (st < 0)
            return st;
        pVvg = static_cast<int16_t*>(addr);
    }
    head.nxtoff = size;
    head.ldef.ftype = 1;
    uint8_t* p = obj_at(off);
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + kHead, w.data(), 2 * w.size());
    std::memset(p + kHead + 2 * w.size(), 0, size - kHead - 2 * w.size());
    size_path = uint32_t(int64_t{size_path} + delta);
    shift_after(off, delta);
    ob.chimage = 1;
    return 0;
}

uint32_t offset_of(const void* p)
{
    return uint32_t(static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(pVvg));
}

}  // namespace

void shift_after(uint32_t off, int32_t delta)
{
    for (int32_t i = 0; i < sel_count(); ++i)
        if (sob.psvoh[i] > off)
            sob.psvoh[i] = uint32_t(int64_t{sob.psvoh[i]} + delta);
}

Waiting::Waiting() : old(SetCursor(waitCur)) {}
Waiting::~Waiting() { SetCursor(old); }

int32_t PredefPath(const int16_t* psrc, VOH* pdst)
{
    const Waiting w;
    return replace_path(offset_of(pdst), outline_words(psrc)) < 0 ? -1 : 0;
}

int32_t pre_setdata(VOH* pvoh, int32_t idx)
{
    // Groups and embedded frames have no path of their own.
    if (!is_path(obj_kind(pvoh)))
        return 0;
    const Waiting w;
    return replace_path(offset_of(pvoh), outline_words(pgo_rpath(int16_t(idx), pvoh->width, pvoh->height, 0, 0)));
}

int16_t* path_getlast(VOH* pvoh)
{
    int16_t* p = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(pvoh) + kHead);
    while (*p >= 0 && *p <= 2)
        p += *p == 2 ? 7 : 3;
    return p;
}

VOH* align_object(VOH* pvoh)
{
    const uint32_t off = offset_of(pvoh);
    const uint32_t size = pvoh->nxtoff;
    int32_t a = int32_t((size + 3) / 4 * 4 - size);
    if (!a)
        return pvoh;
    const uint32_t used = uint32_t(reinterpret_cast<uint8_t*>(path_getlast(pvoh)) - reinterpret_cast<uint8_t*>(pvoh)) + 2;
    if (size > used)
        a = -a;
    void* addr = nullptr;
    if (emm_indel(hPathmem, off + used, a, &addr) < 0)
        return pvoh;
    pVvg = static_cast<int16_t*>(addr);
    VOH* p = reinterpret_cast<VOH*>(obj_at(off));
    if (a > 0)
        std::memset(obj_at(off + used), 0, size_t(a));
    p->nxtoff = uint32_t(int64_t{size} + a);
    size_path = uint32_t(int64_t{size_path} + a);
    shift_after(off, a);
    return p;
}

int32_t shape_selection(int32_t idx)
{
    RECT all{};
    const std::vector<uint32_t> sel(sob.psvoh, sob.psvoh + sel_count());
    for (uint32_t off : sel) {
        RECT r;
        get_objsize(reinterpret_cast<const VOH*>(obj_at(off)), &r, 1);
        UnionRect(&all, &all, &r);
    }
    int32_t result = 0;
    // Entries are re-read each time: a reshaped object moves those behind it.
    for (int32_t i = 0; i < sel_count(); ++i) {
        const int32_t st = pre_setdata(reinterpret_cast<VOH*>(obj_at(sob.psvoh[i])), idx);
        if (st < 0 && result == 0)
            result = st;
    }
    if (ord._sys.hwnd)
        InvalidateRect(ord._sys.hwnd, &all, TRUE);
    return result;
}

}  // namespace vec
