// The 32-bit working copies that moving, turning and transforming compute on: the selected
// objects widened into a block of their own and written back, truncated to 16 bits, afterwards.
//
// A working block that cannot be built whole is released and its failure returned, so that no
// write-back pairs fewer working records with the selection than it holds.

#include <cstring>

#include "vector.h"
#include "vxk/memory.h"

namespace vec {

namespace {

// Reads a value at any byte offset through memcpy, because records need not be aligned for their
// type.
template <class T>
T ld(const void* p, size_t off = 0)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + off, sizeof v);
    return v;
}
template <class T>
void st(void* p, size_t off, const T& v)
{
    std::memcpy(static_cast<uint8_t*>(p) + off, &v, sizeof v);
}

// Room for n more bytes at the end of the working block; where they start.
uint8_t* grow(int32_t* phandle, int32_t* psize, uint32_t n, int32_t* status)
{
    // The resize may move the block, so pointers into it from before this call must not be used
    // afterwards.
    void* addr = nullptr;
    *status = emm_resz(*phandle, uint32_t(*psize) + n, &addr);
    // On failure psize stays unchanged and still describes the block's contents.
    if (*status < 0)
        return nullptr;
    uint8_t* at = static_cast<uint8_t*>(addr) + *psize;
    *psize += int32_t(n);
    return at;
}

// The words of a path after its header, widened: each command with its operands, the end word last.
void widen_path(const VOH* p, int32_t* out)
{
    const uint8_t* w = reinterpret_cast<const uint8_t*>(p) + sizeof(VOH);
    // nxtoff is the record's whole length, so it also marks where the path words must stop.
    const uint8_t* end = reinterpret_cast<const uint8_t*>(p) + ld<uint32_t>(p, offsetof(VOH, nxtoff));
    size_t k = 0;
    for (const uint8_t* q = w; q + 2 <= end;) {
        const int16_t code = ld<int16_t>(q);
        // A code outside 0 to 2 ends the path and is stored as 15 whatever its value was.
        if (code < 0 || code > 2) {
            out[k] = 15;
            return;
        }
        // Counts the code itself: code 2 carries six operand words, codes 0 and 1 carry two.
        const int words = code == 2 ? 7 : 3;
        // The second condition stops a command cut short by the end of the record from reading
        // beyond it.
        for (int i = 0; i < words && q + 2 * i + 2 <= end; ++i)
            out[k++] = ld<int16_t>(q, size_t(2 * i));
        q += 2 * words;
    }
    out[k] = 15;
}

// Declared ahead because a group appends its members through this, and a member may again be a
// group.
int32_t append(const uint8_t* p, int32_t* phandle, int32_t* psize);

}  // namespace

int32_t obj_makelarge(VOH* p, int32_t* phandle, int32_t* psize)
{
    const VOH v = ld<VOH>(p);
    // The 16-bit words after the header double in size: 20 bytes of path, or 10 words, take 40
    // bytes.
    const uint32_t n = uint32_t(sizeof(LVOH) + 2 * (v.nxtoff - sizeof(VOH)));
    int32_t r = 0;
    uint8_t* at = grow(phandle, psize, n, &r);
    if (!at)
        return r;
    LVOH l{};
    l.type = v.type;
    // The length of the widened record, not the original one, since working records are walked by
    // this field.
    l.nxtoff = n;
    l.xpos = v.xpos;
    l.ypos = v.ypos;
    l.width = v.width;
    l.height = v.height;
    l.ardef = v.ardef;
    l.lrdef = v.lrdef;
    l.ldef = v.ldef;
    std::memcpy(at, &l, sizeof l);
    // Clears the path area, so words behind an early end word hold zeros.
    std::memset(at + sizeof l, 0, n - sizeof l);
    widen_path(p, reinterpret_cast<int32_t*>(at + sizeof l));
    return 0;
}

// A record that is neither path nor group gets a bare header carrying its type, length and box;
// the other fields stay zero.
int32_t sub_makelarge(GVOH* p, int32_t* phandle, int32_t* psize)
{
    const GVOH g = ld<GVOH>(p);
    int32_t r = 0;
    uint8_t* at = grow(phandle, psize, sizeof(LGVOH), &r);
    if (!at)
        return r;
    LGVOH l{};
    l.type = g.type;
    l.nxtoff = sizeof l;
    l.xpos = g.xpos;
    l.ypos = g.ypos;
    l.width = g.width;
    l.height = g.height;
    std::memcpy(at, &l, sizeof l);
    return 0;
}

int32_t grp_makelarge(GVOH* p, int32_t* phandle, int32_t* psize, const uint8_t* end)
{
    const GVOH g = ld<GVOH>(p);
    // An offset is remembered instead of an address, because appending members can move the block.
    const int32_t start = *psize;
    int32_t r = 0;
    uint8_t* at = grow(phandle, psize, sizeof(LGVOH), &r);
    if (!at)
        return r;
    LGVOH l{};
    l.type = g.type;
    l.xpos = g.xpos;
    l.ypos = g.ypos;
    l.width = g.width;
    l.height = g.height;
    l.id = g.id;
    l.vnum = g.vnum;
    // Members follow the header directly in the working form, wherever they lay in the original.
    l.visoff = sizeof l;
    std::memcpy(at, &l, sizeof l);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(p);
    // A group without a member offset starts at end, so the loop does not run.
    for (const uint8_t* m = g.visoff ? base + g.visoff : end; m < end && obj_kind(m) != VO_END;) {
        if ((r = append(m, phandle, psize)) < 0)
            return r;
        m += ld<uint32_t>(m, offsetof(VOH, nxtoff));
    }
    // The members may have moved the block: its address again, by a resize to its own size.
    void* addr = nullptr;
    if ((r = emm_resz(*phandle, uint32_t(*psize), &addr)) < 0)
        return r;
    // The length can be filled in only now, as it covers the header and all nested members.
    st(static_cast<uint8_t*>(addr) + start, offsetof(LGVOH, nxtoff), uint32_t(*psize - start));
    return 0;
}

namespace {

int32_t append(const uint8_t* p, int32_t* phandle, int32_t* psize)
{
    const uint8_t kind = obj_kind(p);
    if (is_path(kind))
        return obj_makelarge(reinterpret_cast<VOH*>(const_cast<uint8_t*>(p)), phandle, psize);
    GVOH* g = reinterpret_cast<GVOH*>(const_cast<uint8_t*>(p));
    // A group's members end where its own record ends, so its length gives the limit.
    if (is_group(kind))
        return grp_makelarge(g, phandle, psize, p + ld<uint32_t>(p, offsetof(VOH, nxtoff)));
    return sub_makelarge(g, phandle, psize);
}

void write_back(uint8_t* p, const uint8_t* l);

}  // namespace

// obj_makesmall passes path records through the group types, which works just while the box starts
// at the same offset in both.
static_assert(offsetof(LVOH, xpos) == offsetof(LGVOH, xpos) && offsetof(VOH, xpos) == offsetof(GVOH, xpos));

int32_t sub_makesmall(GVOH* g, const LGVOH* l)
{
    // The header is read, changed and stored whole, so the fields besides the box keep their
    // values.
    GVOH h = ld<GVOH>(g);
    // The conversion keeps the low 16 bits: 40000 would be stored as -25536.
    h.xpos = int16_t(l->xpos);
    h.ypos = int16_t(l->ypos);
    h.width = uint16_t(l->width);
    h.height = uint16_t(l->height);
    std::memcpy(g, &h, sizeof h);
    return 0;
}

int32_t obj_makesmall(VOH* v, const LVOH* l)
{
    // The box lies where a group's does, in both forms.
    sub_makesmall(reinterpret_cast<GVOH*>(v), reinterpret_cast<const LGVOH*>(l));
    const VOH h = ld<VOH>(v);
    const int32_t* w = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(l) + sizeof(LVOH));
    uint8_t* out = reinterpret_cast<uint8_t*>(v) + sizeof(VOH);
    // The original record's length limits the writing, so a path cannot spill into the next
    // record.
    const uint8_t* end = reinterpret_cast<uint8_t*>(v) + h.nxtoff;
    for (size_t k = 0; out + 2 <= end;) {
        const int32_t code = w[k];
        // Any code other than 0, 1 and 2 counts as the end word, which is copied alone before the
        // loop stops.
        const int words = code == 2 ? 7 : code == 0 || code == 1 ? 3 : 1;
        for (int i = 0; i < words && out + 2 <= end; ++i, out += 2)
            st(out, 0, int16_t(w[k + size_t(i)]));
        if (words == 1)
            break;
        k += size_t(words);
    }
    return 0;
}

int32_t grp_makesmall(GVOH* p, const LGVOH* l, const uint8_t* end)
{
    sub_makesmall(p, l);
    const GVOH g = ld<GVOH>(p);
    // Null stands for a group without members and keeps the loop below from starting.
    uint8_t* m = g.visoff ? reinterpret_cast<uint8_t*>(p) + g.visoff : nullptr;
    const uint8_t* stop = reinterpret_cast<uint8_t*>(p) + g.nxtoff;
    // Both chains are walked in step, and the walk ends with whichever runs out first.
    for (const uint8_t* w = reinterpret_cast<const uint8_t*>(l) + l->visoff; m && w < end && m < stop;) {
        write_back(m, w);
        // Each side moves by its own length, as the narrow and widened records differ in size.
        m += ld<uint32_t>(m, offsetof(VOH, nxtoff));
        w += ld<uint32_t>(w, offsetof(LVOH, nxtoff));
    }
    return 0;
}

namespace {

void write_back(uint8_t* p, const uint8_t* l)
{
    // The kind is taken from the object record, so the working copy must still be in the same
    // order as the selection.
    const uint8_t kind = obj_kind(p);
    if (is_path(kind))
        obj_makesmall(reinterpret_cast<VOH*>(p), reinterpret_cast<const LVOH*>(l));
    else if (is_group(kind))
        grp_makesmall(reinterpret_cast<GVOH*>(p), reinterpret_cast<const LGVOH*>(l), l + ld<uint32_t>(l, offsetof(LVOH, nxtoff)));
    else
        sub_makesmall(reinterpret_cast<GVOH*>(p), reinterpret_cast<const LGVOH*>(l));
}

}  // namespace

int32_t sword_to_slong(void** paddr, int32_t* psize, int32_t* phandle)
{
    *psize = 0;
    // Starts with an empty block that the append calls enlarge record by record.
    int32_t r = emm_alloc(0, 0, phandle, paddr);
    if (r < 0)
        return r;
    // Appending in selection order is what lets write-back and resize pair the records by
    // position. The first failure ends the loop.
    for (int32_t i = 0; i < sob.svohsize / 4 && r >= 0; ++i)
        r = append(obj_at(sob.psvoh[i]), phandle, psize);
    // The address is fetched after the last resize, since earlier ones may have moved the block.
    if (r >= 0 && (r = emm_ewrite(*phandle)) >= 0) {
        uint32_t size = 0;
        r = emm_write(*phandle, paddr, &size);
        *psize = int32_t(size);
    }
    // Releases whatever was built and clears the three outputs, so a later slong_to_sword or
    // drop_working with this handle does nothing.
    if (r < 0) {
        emm_ewrite(*phandle);
        emm_rel(*phandle);
        *phandle = 0;
        *paddr = nullptr;
        *psize = 0;
    }
    return r;
}

// Gives up the working copies without writing them back. The handle is cleared, so a second call
// has no effect.
void drop_working(int32_t* phandle)
{
    if (*phandle) {
        emm_ewrite(*phandle);
        emm_rel(*phandle);
        *phandle = 0;
    }
}

int32_t slong_to_sword(void** paddr, int32_t* psize, int32_t* phandle)
{
    if (!*phandle)
        return 0;
    const uint8_t* w = static_cast<const uint8_t*>(*paddr);
    const uint8_t* end = w + *psize;
    // Stops at the end of the block as well as at the end of the selection, so a header is not
    // read beyond the working data.
    for (int32_t i = 0; i < sob.svohsize / 4 && w + sizeof(LVOH) <= end; ++i) {
        write_back(obj_at(sob.psvoh[i]), w);
        w += ld<uint32_t>(w, offsetof(LVOH, nxtoff));
    }
    // The block is released even if ending the write failed, and the earlier error takes
    // precedence in the result.
    int32_t r = emm_ewrite(*phandle);
    const int32_t f = emm_rel(*phandle);
    *phandle = 0;
    *paddr = nullptr;
    return r < 0 ? r : f;
}

RECT* get_objsizelong(const LVOH* p, RECT* r, int grow_by)
{
    // The line reaches beyond the box, so its margin is added on every side before the conversion
    // to pixels.
    const int32_t m = line_margin(p->ldef);
    int32_t a, b, c, d;
    SLONGVelToPix(frRect, p->xpos - m, p->ypos - m, &a, &b);
    // grow_by acts as a switch, not an amount: any nonzero value widens the pixel rectangle by 6
    // on each side, so 100 to 200 becomes 94 to 206.
    SLONGVelToPix(frRect, p->xpos + p->width + m, p->ypos + p->height + m, &c, &d);
    *r = grow_by ? RECT{a - 6, b - 6, c + 6, d + 6} : RECT{a, b, c, d};
    return r;
}

}  // namespace vec
