// Object cache lists: entering, finding, protecting and releasing cache entries.

#include "vxk/cache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "access.h"
#include "vxk/keycode.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::same_handle;
using vxk_store::stored;

namespace {

constexpr uint32_t kGrowth = 16;

// The list's areas: nentry handle slots, then nentry keys of `size` bytes.
struct ListView {
    uint32_t nentry = 0;
    uint32_t noc = 0;
    uint32_t size = 0;
    uint32_t keys() const { return sizeof(OCL) + 4 * nentry; }
    uint32_t handle_at(uint32_t i) const { return sizeof(OCL) + 4 * i; }
    uint32_t key_at(uint32_t i) const { return keys() + size * i; }
};

int32_t open_list(Block& l, int32_t hocl, bool write, ListView* v)
{
    int32_t r = l.open(hocl, write);
    if (r < 0)
        return r;
    if (!l.has(0, sizeof(OCL)) || (l.gsh()->type != RK_OCL && l.gsh()->type != RK_FID))
        return DSM_EKIND;
    const OCL* o = l.as<OCL>();
    v->nentry = o->nentry;
    v->noc = o->noc;
    v->size = o->size;
    if (!l.has(sizeof(OCL), (uint64_t{v->size} + 4) * v->nentry))
        return EMM_ERANGE;
    return 0;
}

// Applies f to a cache entry; other records are left alone.
template <class F>
int32_t with_entry(int32_t hcache, F f)
{
    Block e;
    int32_t r = e.open(hcache, true);
    if (r < 0)
        return r;
    if (e.has(0, sizeof(OCA)) && e.gsh()->type == RK_OCA)
        f(e.as<OCA>());
    return 0;
}

// A use of a cache entry: its build time counts again, and it is marked in use.
void begin_use(OCA* o)
{
    // 0x7FFFFFFF marks an entry never to purge; sums stop just below it.
    if (o->ustime != 0x7FFFFFFF)
        o->ustime = static_cast<int32_t>(std::clamp<int64_t>(int64_t{o->ustime} + o->crtime, INT32_MIN, 0x7FFFFFFE));
    o->count += 1;
    o->hd.gstat |= 0x10;
}

int32_t count_use(int32_t hcache) { return with_entry(hcache, begin_use); }

void end_use(OCA* o)
{
    if (o->count > 0)
        o->count -= 1;
    if (o->count == 0)
        o->hd.gstat &= ~0x10;
}

// An entry's bytes as an entry, or null when they are not one.
OCA* entry_of(void* p, uint32_t size)
{
    auto* o = static_cast<OCA*>(p);
    return p && size >= sizeof(OCA) && o->hd.type == RK_OCA ? o : nullptr;
}

// The slot of an entry by key, handle or index; -1 when there is none.
int64_t find_slot(const Block& l, const ListView& v, int16_t mode, const void* pc, int32_t hcache, uint32_t idx)
{
    uint32_t n = v.noc < v.nentry ? v.noc : v.nentry;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = l.i32(v.handle_at(i));
        if (h == 0)
            continue;
        bool hit = mode == CMA_BYKEY    ? pc && std::memcmp(l.p() + v.key_at(i), pc, v.size) == 0
                   : mode == CMA_BYHANDLE ? same_handle(h, hcache)
                   : mode == CMA_BYINDEX  ? i == idx
                                          : false;
        if (hit)
            return i;
    }
    return -1;
}

}  // namespace

int32_t cma_alloc(int32_t hocl, const void* pc, int32_t hcache, uint32_t* pidx)
{
    Block e;
    int32_t r = e.open(hcache, true);
    if (r < 0)
        return r;
    if (e.gsh()->own != 0)
        return DSM_ENOTLINKED;
    Block l;
    ListView v;
    r = open_list(l, hocl, true, &v);
    if (r < 0)
        return r;
    if (l.gsh()->sstat & 0x40)
        return DSM_EINDEX;
    if (v.nentry < v.noc)
        v.noc = v.nentry;
    if (v.noc == v.nentry) {
        // Sixteen more slots and keys: one resize, then the keys move up behind the new slots.
        uint32_t old_keys = v.keys();
        uint64_t grown = uint64_t{l.size()} + uint64_t{kGrowth} * (v.size + 4);
        if (grown > 0x7FFFFFFF)
            return EMM_ENOMEM;
        r = l.resize(static_cast<uint32_t>(grown));
        if (r < 0)
            return r;
        v.nentry += kGrowth;
        std::memmove(l.p() + v.keys(), l.p() + old_keys, size_t{v.size} * v.noc);
        std::memset(l.p() + old_keys, 0, 4 * kGrowth);
        l.as<OCL>()->nentry = v.nentry;
    }
    l.set_i32(v.handle_at(v.noc), stored(hcache));
    if (pc)
        std::memcpy(l.p() + v.key_at(v.noc), pc, v.size);
    else
        std::memset(l.p() + v.key_at(v.noc), 0, v.size);
    if (pidx)
        *pidx = v.noc;
    l.as<OCL>()->noc = v.noc + 1;
    e.gsh()->own = stored(hocl);
    return 0;
}

int32_t cma_find(int32_t hocl, int16_t mode, void* pc, int32_t* phcache, uint32_t* pidx)
{
    int32_t h;
    {
        Block l;
        ListView v;
        int32_t r = open_list(l, hocl, false, &v);
        if (r < 0)
            return r;
        int64_t i = find_slot(l, v, mode, pc, phcache ? *phcache : 0, pidx ? *pidx : 0);
        if (i < 0)
            return DSM_ENOTFOUND;
        h = l.i32(v.handle_at(static_cast<uint32_t>(i)));
        if (mode != CMA_BYHANDLE && phcache)
            *phcache = h;
        if (mode != CMA_BYKEY && pc)
            std::memcpy(pc, l.p() + v.key_at(static_cast<uint32_t>(i)), v.size);
        if (mode != CMA_BYINDEX && pidx)
            *pidx = static_cast<uint32_t>(i);
    }
    return count_use(h);
}

int32_t cma_rel(int32_t hocl, int16_t mode, void* pc, int32_t hcache, uint32_t idx)
{
    // Found as cma_find finds it, so the release counts as a use before the entry goes.
    int32_t r = cma_find(hocl, mode, pc, &hcache, &idx);
    if (r < 0)
        return r;
    Block l;
    ListView v;
    r = open_list(l, hocl, true, &v);
    if (r < 0)
        return r;
    uint8_t* p = l.p();
    uint32_t n = std::min(v.noc, v.nentry);
    std::memmove(p + v.handle_at(idx), p + v.handle_at(idx + 1), 4 * (n - idx - 1));
    l.set_i32(v.handle_at(n - 1), 0);
    if (v.nentry - n + 1 < kGrowth) {
        std::memmove(p + v.key_at(idx), p + v.key_at(idx + 1), size_t{v.size} * (n - idx - 1));
        l.as<OCL>()->noc = n - 1;
    } else {
        // Shrink to the used slots rounded up to sixteen; the keys close up behind the smaller
        // handle array.
        uint32_t cap = (n - 1 + kGrowth - 1) / kGrowth * kGrowth;
        uint32_t old_keys = v.keys(), new_keys = sizeof(OCL) + 4 * cap;
        std::memmove(p + new_keys, p + old_keys, size_t{v.size} * idx);
        std::memmove(p + new_keys + v.size * idx, p + old_keys + v.size * (idx + 1), size_t{v.size} * (n - idx - 1));
        OCL* o = l.as<OCL>();
        o->noc = n - 1;
        o->nentry = cap;
        r = l.resize(sizeof(OCL) + (v.size + 4) * cap);
        if (r < 0)
            return r;
    }
    l.close();
    return emm_rel(hcache);
}

void cma_timer(OCA* poca, int16_t mode)
{
    uint32_t now = nkc_timer();
    if (mode == 0) {
        poca->crtime = static_cast<int32_t>(now);
    } else {
        poca->crtime = static_cast<int32_t>(now - static_cast<uint32_t>(poca->crtime) + 1);
        poca->ustime = 0;
    }
}

int32_t cma_protect(int32_t hcache) { return count_use(hcache); }

int32_t cma_unprotect(int32_t hcache) { return with_entry(hcache, end_use); }

int32_t cma_unprotect_at(int32_t hcache, int32_t now)
{
    Block e;
    const int32_t r = e.open(hcache, true);
    return r < 0 ? r : cma_unprotect_open(e.p(), e.size(), now);
}

void cma_protect_open(void* p, uint32_t size)
{
    if (OCA* o = entry_of(p, size))
        begin_use(o);
}

int32_t cma_unprotect_open(void* p, uint32_t size, int32_t now)
{
    if (OCA* o = entry_of(p, size))
        end_use(o);
    if (offsetof(OCA, ustime) + sizeof now > size)
        return EMM_ERANGE;
    std::memcpy(static_cast<uint8_t*>(p) + offsetof(OCA, ustime), &now, sizeof now);
    return 0;
}
