// Tree operations on store objects.
//
// dsm_odelete here covers what the store itself needs: each child is unlinked from its parent,
// children left without a (live) owner are deleted in turn, shared children are only unlinked,
// fast cache lists release their plain entries, and the object itself goes when it has no owner.
// The text-chain repair, module data release and font unregistration of a full delete come with
// the generic tree walk.

#include <algorithm>
#include <new>
#include <vector>

#include "access.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

// Entries of a fast list (sstat 0x80) are plain blocks; they are freed and the list emptied.
int32_t fast_del(int32_t h)
{
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    auto* l = b.as<OCL>();
    uint32_t n = std::min<uint32_t>(l->nentry, (b.size() - sizeof(OCL)) / 4);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t e = b.i32(sizeof(OCL) + 4 * i);
        if (e > 0)
            emm_rel(e);
    }
    l->nentry = l->noc = 0;
    return b.resize(sizeof(OCL));
}

// Where a child sits in its parent.
struct ChildSlot {
    int32_t child = 0;
    uint32_t lstoff = 0;
    uint32_t cntoff = 0;
    uint32_t index = 0;
    bool counted = false;
};

// The last child still held in one of the object's slots.
bool next_child(int32_t h, ChildSlot* cs)
{
    Block b;
    if (b.open(h, false) < 0)
        return false;
    uint8_t kind = b.gsh()->type;
    if (kind < 1 || kind > RK_LAST)
        return false;
    for (const SSOD* d = ssd[kind].sod; d->type >= 0; ++d) {
        uint32_t first = d->lstoff & ~1u;
        uint32_t count = 1;
        if (!(d->lstoff & 1))
            count = d->cntoff ? (b.has(d->cntoff, 4) ? b.u32(d->cntoff) : 0) : (b.size() - std::min(b.size(), first)) / 4;
        for (uint32_t i = count; i-- > 0;) {
            if (!b.has(first + 4 * uint64_t{i}, 4) || b.i32(first + 4 * i) <= 0)
                continue;
            *cs = {b.i32(first + 4 * i), d->lstoff, d->cntoff, i, d->aflag == 1};
            return true;
        }
    }
    return false;
}

// Takes a handle out of its slot without touching owners (for entries that are no store objects
// or do not name the parent).
int32_t forget(int32_t h, const ChildSlot& cs)
{
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    uint32_t pos = (cs.lstoff & ~1u) + 4 * cs.index;
    if (cs.lstoff & 1) {
        b.set_i32(pos, 0);
        return 0;
    }
    r = b.remove(pos, 4);
    if (r == 0 && cs.cntoff)
        b.set_u32(cs.cntoff, b.u32(cs.cntoff) - 1);
    return r;
}

int32_t delete_tree(int32_t h, std::vector<int32_t>& path);

// Unlinks one child; deletes it when that was its last (live) owner.
int32_t drop_child(int32_t h, const ChildSlot& cs, std::vector<int32_t>& path)
{
    GSH g;
    bool object = read_gsh(cs.child, &g) == 0 && g.type >= 1 && g.type <= RK_LAST;
    int16_t sep = 0;
    if (object && rec_check[g.type])
        dsm_findrec(cs.child, h, &sep);
    int32_t r = object ? dsm_xunlink(cs.child, h, cs.lstoff, cs.cntoff) : DSM_ENOTLINKED;
    if (r == DSM_ENOTLINKED)
        return forget(h, cs);
    if (r < 0)
        return r;
    if (cs.counted) {
        // The removed handle's use count goes with it.
        Block b;
        if (b.open(h, true) == 0 && b.has(cs.cntoff, 4))
            b.remove(cs.lstoff + 4 * b.u32(cs.cntoff) + 4 * cs.index, 4);
    }
    if (r == DSM_NOOWNER || sep == 1)
        return delete_tree(cs.child, path);
    return 0;
}

int32_t delete_tree(int32_t h, std::vector<int32_t>& path)
{
    if (std::any_of(path.begin(), path.end(), [&](int32_t p) { return same_handle(p, h); }))
        return 0;
    GSH g;
    int32_t r = read_gsh(h, &g);
    if (r < 0)
        return r;
    path.push_back(h);
    if ((g.type == RK_OCL || g.type == RK_FID) && (g.sstat & 0x80)) {
        r = fast_del(h);
    } else {
        ChildSlot cs;
        while (r == 0 && next_child(h, &cs))
            r = drop_child(h, cs, path);
    }
    path.pop_back();
    if (r < 0)
        return r;
    r = read_gsh(h, &g);
    if (r == 0 && g.own == 0)
        r = emm_rel(h);
    return r;
}

}  // namespace

int32_t dsm_odelete(int32_t handle)
{
    try {
        std::vector<int32_t> path;
        return delete_tree(handle, path);
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}
