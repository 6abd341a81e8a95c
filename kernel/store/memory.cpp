// The memory manager: object memory (slot table, blocks, lock states, purgeable cache blocks) and
// the emm_ interface on top of it.

#include "vxk/memory.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "access.h"
#include "seam.h"
#include "vxk/debug.h"
#include "vxwin/memory.h"

uint32_t dwCacheLimit = 0x400000;

using vxk_store::load;

namespace {

constexpr int32_t kInitialSlots = 8192;
constexpr int32_t kMinGrowth = 2048;
constexpr int32_t kMaxSlots = 1 << 29;  // slot * 4 | 3 must stay a positive 32-bit value
constexpr uint32_t kHead = sizeof(mem_head);
constexpr uint32_t kMaxData = 0x7FFFFFFF - kHead - MEM_RESERVE;

// The slot table. Beside it two bit maps make the lowest empty slot and the purgeable blocks
// cheap to find: one bit per slot that is empty, one bit per word of that map that has an empty
// slot, and one bit per slot that holds a purgeable block.
using vxk_mem::kTypeBias;
using vxk_mem::kTypeBits;
using vxk_mem::om_hcnt;
using vxk_mem::om_phtab;
using vxk_mem::slot_t;
int32_t om_delta = 0;
uint64_t* empty_bits = nullptr;
uint64_t* empty_words = nullptr;
uint64_t* cache_bits = nullptr;
int32_t empty_hint = 0;  // no word of empty_bits below this one has an empty slot
uint32_t cache_size = 0;

vxk_seam::AllocFault alloc_fault = nullptr;

// Small blocks are kept for reuse when freed: the program makes and frees blocks of the same few
// sizes all the time, and the C library's way for each costs as much as all the rest of making
// a block. Builds with the address sanitizer leave every block to the C library, so that a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VXK_RECYCLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VXK_RECYCLE 0
#endif
#endif
#ifndef VXK_RECYCLE
#define VXK_RECYCLE 1
#endif

constexpr size_t kChunkAlign = kTypeBits + 1;
constexpr size_t kRecycleMax = 256;  // largest allocation kept, header and reserve included
constexpr int kRecycleDepth = 32;    // blocks kept of each size

struct Recycled {
    int32_t n = 0;
    void* blocks[kRecycleDepth];
};
Recycled recycled[VXK_RECYCLE ? kRecycleMax / kChunkAlign + 1 : 1];

// What the C library is asked for a block of `total` bytes.
size_t chunk_of(size_t total) { return (total + kChunkAlign - 1) & ~(kChunkAlign - 1); }

[[gnu::noinline]] void* new_chunk(size_t chunk)
{
    void* p = std::malloc(chunk);
    if (!p)
        p = std::malloc(chunk);
    // The slot keeps the type in the address's low bits; an allocator that aligns less than
    // the C library promises is asked for the alignment.
    if (reinterpret_cast<slot_t>(p) & kTypeBits) {
        std::free(p);
        p = std::aligned_alloc(kChunkAlign, chunk);
    }
    return p;
}

// A chunk of zero bytes: for a big block the C library knows when its memory comes fresh from
// the system, already zero, and then writes nothing (the pages are faulted in by their first
// user instead of by a clear and again by that user).
void* new_zero_chunk(size_t chunk)
{
    void* p = std::calloc(1, chunk);
    if (p && (reinterpret_cast<slot_t>(p) & kTypeBits)) {
        std::free(p);
        p = std::aligned_alloc(kChunkAlign, chunk);
        if (p)
            std::memset(p, 0, chunk);
    }
    return p;
}

void* take_chunk(size_t chunk)
{
    if (VXK_RECYCLE && chunk <= kRecycleMax) {
        Recycled& r = recycled[chunk / kChunkAlign];
        if (r.n > 0)
            return r.blocks[--r.n];
    }
    return new_chunk(chunk);
}

void release(mem_head* b)
{
    const size_t chunk = chunk_of(static_cast<uint32_t>(b->total));
    if (VXK_RECYCLE && chunk <= kRecycleMax) {
        Recycled& r = recycled[chunk / kChunkAlign];
        if (r.n < kRecycleDepth) {
            r.blocks[r.n++] = b;
            return;
        }
    }
    std::free(b);
}

void drain_recycled()
{
    for (Recycled& r : recycled)
        while (r.n > 0)
            std::free(r.blocks[--r.n]);
}

// Big blocks given back with emm_keep, kept whole for the next emm_alloc_kept they can hold: a
// buffer its user fills itself each time (a print band, tens of megabytes) is then faulted in and
// cleared by the system once, not again for every page.
constexpr int kKeptBlocks = 2;
mem_head* kept[kKeptBlocks] = {};

void drain_kept()
{
    for (mem_head*& b : kept) {
        std::free(b);
        b = nullptr;
    }
}

// Slot numbers are never negative here; unsigned arithmetic keeps the bit maps' indexing to
// shifts and masks.
int32_t words_for(int32_t slots) { return static_cast<int32_t>((static_cast<uint32_t>(slots) + 63) / 64); }

void set_bit(uint64_t* map, uint32_t i) { map[i / 64] |= uint64_t{1} << (i % 64); }
void clear_bit(uint64_t* map, uint32_t i) { map[i / 64] &= ~(uint64_t{1} << (i % 64)); }
bool test_bit(const uint64_t* map, uint32_t i) { return (map[i / 64] >> (i % 64)) & 1; }

void mark_empty(uint32_t slot)
{
    set_bit(empty_bits, slot);
    set_bit(empty_words, slot / 64);
    empty_hint = std::min(empty_hint, static_cast<int32_t>(slot / 64));
}

void mark_used(uint32_t slot)
{
    clear_bit(empty_bits, slot);
    if (empty_bits[slot / 64] == 0)
        clear_bit(empty_words, slot / 64);
}

bool is_cache_type(int32_t type) { return type == 17 || type == 18; }

uint8_t* data_of(mem_head* b) { return reinterpret_cast<uint8_t*>(b) + kHead; }

// A slot's block and type (class and lock state).
mem_head* block_at(int32_t slot) { return reinterpret_cast<mem_head*>(om_phtab[slot] & ~kTypeBits); }
int32_t type_at(int32_t slot) { return static_cast<int32_t>(om_phtab[slot] & kTypeBits) + kTypeBias; }

void put(int32_t slot, mem_head* b, int32_t type)
{
    om_phtab[slot] = reinterpret_cast<slot_t>(b) | static_cast<slot_t>(type - kTypeBias);
}

void set_type(int32_t slot, int32_t type) { put(slot, block_at(slot), type); }

uint32_t avail_phys()
{
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof(ms);
    GlobalMemoryStatus(&ms);
    return ms.dwAvailPhys;
}

void free_table()
{
    if (om_phtab) {
        for (int32_t i = 0; i < om_hcnt; ++i)
            std::free(block_at(i));
    }
    drain_recycled();
    drain_kept();
    std::free(om_phtab);
    std::free(empty_bits);
    std::free(empty_words);
    std::free(cache_bits);
    om_phtab = nullptr;
    empty_bits = empty_words = cache_bits = nullptr;
    om_hcnt = 0;
    ++vxk_mem::om_epoch;
    empty_hint = 0;
}

// Makes the table `slots` long, keeping the entries it has.
bool resize_table(int32_t slots)
{
    int32_t words = words_for(slots);
    auto* tab = static_cast<slot_t*>(std::calloc(slots, sizeof(slot_t)));
    auto* eb = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
    auto* ew = static_cast<uint64_t*>(std::calloc(words_for(words), sizeof(uint64_t)));
    auto* cb = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
    if (!tab || !eb || !ew || !cb) {
        std::free(tab);
        std::free(eb);
        std::free(ew);
        std::free(cb);
        return false;
    }
    int32_t old = om_hcnt;
    if (om_phtab) {
        std::memcpy(tab, om_phtab, sizeof(slot_t) * old);
        std::memcpy(eb, empty_bits, sizeof(uint64_t) * words_for(old));
        std::memcpy(ew, empty_words, sizeof(uint64_t) * words_for(words_for(old)));
        std::memcpy(cb, cache_bits, sizeof(uint64_t) * words_for(old));
    }
    std::free(om_phtab);
    std::free(empty_bits);
    std::free(empty_words);
    std::free(cache_bits);
    om_phtab = tab;
    empty_bits = eb;
    empty_words = ew;
    cache_bits = cb;
    om_hcnt = slots;
    for (int32_t s = old; s < slots; ++s)
        mark_empty(s);
    return true;
}

// The lowest empty slot; grows the table when every slot is taken. The slot stays empty until the
// caller stores a block in it.
int32_t find_free(int32_t* pslot)
{
    if (!om_phtab && om_init(32, 0, nullptr, nullptr) < 0)
        return OM_ENOMEM;
    const uint32_t nwords = static_cast<uint32_t>(words_for(om_hcnt));
    // Most often the word of the hint has the empty slot: one freed a moment ago.
    if (uint32_t w = static_cast<uint32_t>(empty_hint); w < nwords && empty_bits[w]) [[likely]] {
        *pslot = static_cast<int32_t>(w * 64 + std::countr_zero(empty_bits[w]));
        return OM_OK;
    }
    for (uint32_t sw = static_cast<uint32_t>(empty_hint) / 64; sw < (nwords + 63) / 64; ++sw) {
        if (empty_words[sw] == 0)
            continue;
        const uint32_t w = sw * 64 + std::countr_zero(empty_words[sw]);
        empty_hint = static_cast<int32_t>(w);
        *pslot = static_cast<int32_t>(w * 64 + std::countr_zero(empty_bits[w]));
        return OM_OK;
    }
    empty_hint = static_cast<int32_t>(nwords);
    if (om_delta == 0 || om_hcnt >= kMaxSlots)
        return OM_ENOMEM;
    // Growth by a part of the table keeps a million allocations from copying the table a
    // quadratic number of times.
    int32_t grow = std::max(kMinGrowth, (om_hcnt / 2 + 63) / 64 * 64);
    int32_t slots = static_cast<int32_t>(std::min<int64_t>(int64_t{om_hcnt} + grow, kMaxSlots));
    db_outstr("Resizing handle table. New size: %d\n", slots);
    int32_t first = om_hcnt;
    if (!resize_table(slots))
        return OM_ENOMEM;
    *pslot = first;
    return OM_OK;
}

vxk_mem::Hook defer_hook = nullptr;

int32_t check_handle(int32_t handle, int32_t* pslot, mem_head** pb)
{
    if (handle == 0) {
        db_outstr("Null handle given!\n");
        return OM_ENULL;
    }
    int32_t slot = handle >> 2;
    if (slot < 0 || slot >= om_hcnt || !om_phtab[slot]) {
        db_outstr("Invalid handle value (%d)\n", handle);
        return OM_EHANDLE;
    }
    mem_head* b = block_at(slot);
    if (static_cast<uint32_t>(b->magic) == MEM_DEFERRED) {
        // The mark goes first: the hook works on the block through the ordinary calls.
        b->magic = static_cast<int32_t>(MEM_MAGIC);
        if (defer_hook)
            defer_hook(slot * 4 | 3);
        if (slot >= om_hcnt || !om_phtab[slot])
            return OM_EHANDLE;
        b = block_at(slot);
    }
    if (static_cast<uint32_t>(b->magic) != MEM_MAGIC) {
        db_outstr("Invalid magic value (0x%08x) of handle (%d)\n", static_cast<uint32_t>(b->magic), handle);
        return OM_EDAMAGED;
    }
    *pslot = slot;
    *pb = b;
    return OM_OK;
}

// The unlocked state of a type's class.
int32_t init_type(int32_t type)
{
    switch (type) {
    case 11:
    case 12: return 10;
    case 14: return 13;
    case 16: return 15;
    case 18: return 17;
    default: return type;
    }
}

// A new block of `size` data bytes, zero-filled unless `clear` is false (a cache block always is),
// its header naming the class of `type`; null when there is no memory for it.
inline mem_head* allocate(uint32_t size, int32_t type, bool clear = true)
{
    if (size > kMaxData || (alloc_fault && alloc_fault()))
        return nullptr;
    const size_t total = kHead + size + MEM_RESERVE;
    // malloc and a clear rather than calloc: the C library serves small malloc calls from its
    // per-thread cache, and calloc of small blocks not. Big cleared blocks take calloc.
    constexpr uint32_t kBigClear = 1u << 20;
    const bool zeroed = clear && size >= kBigClear;
    auto* b = static_cast<mem_head*>(zeroed ? new_zero_chunk(chunk_of(total)) : take_chunk(chunk_of(total)));
    if (!b)
        return nullptr;
    // The reserve is cleared whenever it becomes data; only a cache block's is read before that
    // (the purge reads a cache record's fields even from a smaller block). A small block is
    // cleared with the reserve at once, which needs no call.
    if (zeroed)
        ;
    else if (is_cache_type(type))
        std::memset(data_of(b), 0, total - kHead);
    else if (!clear)
        ;
    else if (size <= MEM_RESERVE)
        std::memset(data_of(b), 0, MEM_RESERVE);
    else
        std::memset(data_of(b), 0, size);
    b->total = static_cast<int32_t>(total);
    b->size = static_cast<int32_t>(size);
    b->type = init_type(type);
    b->magic = static_cast<int32_t>(MEM_MAGIC);
    return b;
}

void wr32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Removes a purged cache entry from the object cache list that owns it. The list is reached
// through the slot table without a lock; anything that does not look like a list of that shape
// is left alone.
void unlink_cache(int32_t slot, mem_head* b)
{
    int32_t own = load<int32_t>(data_of(b) + 4);
    int32_t oslot = own >> 2;
    if (own == 0 || oslot < 0 || oslot >= om_hcnt || oslot == slot || !om_phtab[oslot])
        return;
    mem_head* ob = block_at(oslot);
    uint8_t* d = data_of(ob);
    if (static_cast<uint32_t>(ob->magic) != MEM_MAGIC || ob->size < 24 || d[0] != 26)
        return;
    uint32_t nentry = static_cast<uint32_t>(load<int32_t>(d + 12));
    uint32_t noc = static_cast<uint32_t>(load<int32_t>(d + 16));
    uint32_t rsize = static_cast<uint32_t>(load<int32_t>(d + 20));
    if (24 + (uint64_t{rsize} + 4) * nentry > static_cast<uint64_t>(ob->size))
        return;
    uint8_t* handles = d + 24;
    uint8_t* recs = handles + 4 * nentry;
    bool holes = (d[3] & 0x40) != 0;
    uint32_t n = holes ? nentry : std::min(noc, nentry);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = load<int32_t>(handles + 4 * i);
        if (h == 0 || (h >> 2) != slot)
            continue;
        if (holes) {
            wr32(handles + 4 * i, 0);
        } else {
            std::memmove(handles + 4 * i, handles + 4 * (i + 1), 4 * (n - i - 1));
            if (rsize)
                std::memmove(recs + rsize * i, recs + rsize * (i + 1), size_t{rsize} * (n - i - 1));
            wr32(handles + 4 * (n - 1), 0);
        }
        if (noc > 0)
            wr32(d + 16, static_cast<int32_t>(noc - 1));
        return;
    }
}

void kill_slot(int32_t slot)
{
    mem_head* b = block_at(slot);
    if (is_cache_type(type_at(slot))) {
        cache_size -= std::min<uint32_t>(cache_size, static_cast<uint32_t>(b->size));
        clear_bit(cache_bits, slot);
    }
    om_phtab[slot] = 0;
    mark_empty(slot);
    release(b);
}

// Purges unlocked, unprotected cache blocks, least used first, until `target` bytes are freed.
// Freeing one block changes no other block's order, so one sorted pass gives the order of
// picking the smallest each time.
void del_caches(uint64_t target, int32_t keep1, int32_t keep2)
{
    struct Candidate {
        int32_t ustime;
        int32_t slot;
    };
    std::vector<Candidate> cands;
    try {
        for (int32_t w = 0; w < words_for(om_hcnt); ++w) {
            for (uint64_t bits = cache_bits[w]; bits; bits &= bits - 1) {
                int32_t slot = w * 64 + std::countr_zero(bits);
                if (type_at(slot) != 17 || slot == keep1 || slot == keep2)
                    continue;
                mem_head* b = block_at(slot);
                // The reserve keeps the 24 bytes of a cache record readable even in a smaller block.
                uint8_t* d = data_of(b);
                int32_t ustime = load<int32_t>(d + 12);
                if ((d[2] & 0x10) || ustime == 0x7FFFFFFF)
                    continue;
                cands.push_back({ustime, slot});
            }
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    std::sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
        return a.ustime != b.ustime ? a.ustime < b.ustime : a.slot < b.slot;
    });
    uint64_t freed = 0;
    for (const Candidate& c : cands) {
        if (freed >= target)
            break;
        mem_head* b = block_at(c.slot);
        unlink_cache(c.slot, b);
        freed += static_cast<uint32_t>(b->size);
        kill_slot(c.slot);
    }
}

// Makes room for `n` more bytes of purgeable blocks; the two slots are never purged here (the
// block being made or resized and its source).
void check_cache(int64_t n, int32_t keep1, int32_t keep2)
{
    int64_t want = int64_t{cache_size} + n - int64_t{dwCacheLimit};
    if (want > 0)
        del_caches(static_cast<uint64_t>(want), keep1, keep2);
}

void account_cache(int64_t n)
{
    int64_t v = int64_t{cache_size} + n;
    cache_size = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFFFF));
}

constexpr bool is_locked(int32_t type) { return type == 11 || type == 12 || type == 14 || type == 16 || type == 18; }
constexpr bool is_unlocked(int32_t type) { return type == 10 || type == 13 || type == 15 || type == 17; }

enum class LockOp { read, write, endread, endwrite };

// The state after a lock operation, or -1 when the state does not allow it.
constexpr int32_t lock_next(int32_t type, LockOp op, bool take)
{
    bool write_locked = type == 12 || type == 14 || type == 16 || type == 18;
    switch (op) {
    case LockOp::read:
        if (take)
            return is_unlocked(type) ? type + 1 : -1;
        return is_locked(type) ? type : -1;
    case LockOp::write:
        if (take)
            return type == 10 ? 12 : (type == 13 || type == 15 || type == 17) ? type + 1 : -1;
        return write_locked ? type : -1;
    case LockOp::endread:
        if (take)
            return type == 12 ? 10 : (type == 11 || type == 14 || type == 16 || type == 18) ? type - 1 : -1;
        return is_locked(type) ? type : -1;
    case LockOp::endwrite:
        if (take)
            return type == 12 ? 10 : (type == 14 || type == 16 || type == 18) ? type - 1 : -1;
        return write_locked ? type : -1;
    }
    return -1;
}

// lock_next as a table, so that a lock costs one lookup: by operation, by bit 1 of the handle and
// by the current type (types beyond the table allow nothing).
struct LockTable {
    int8_t next[4][2][32];
};

constexpr LockTable make_lock_table()
{
    LockTable t{};
    for (int op = 0; op < 4; ++op)
        for (int take = 0; take < 2; ++take)
            for (int type = 0; type < 32; ++type)
                t.next[op][take][type] = static_cast<int8_t>(lock_next(type, static_cast<LockOp>(op), take != 0));
    return t;
}

constexpr LockTable kLocks = make_lock_table();

constexpr int32_t next_type(int32_t type, LockOp op, int32_t handle)
{
    return static_cast<uint32_t>(type) < 32 ? kLocks.next[static_cast<int>(op)][(handle >> 1) & 1][type] : -1;
}

int32_t lock_op(int32_t handle, LockOp op, void** pdata, uint32_t* psize, int32_t* ptype)
{
    int32_t slot;
    mem_head* b;
    int32_t r = check_handle(handle, &slot, &b);
    if (r < 0)
        return r;
    int32_t next = next_type(type_at(slot), op, handle);
    if (next < 0)
        return OM_ELOCK;
    set_type(slot, next);
    if (pdata)
        *pdata = data_of(b);
    if (psize)
        *psize = static_cast<uint32_t>(b->size);
    if (ptype)
        *ptype = next;
    return OM_OK;
}

// Object-memory code to memory-manager code.
int32_t x_emmsconv(int32_t r)
{
    switch (r) {
    case -4: return EMM_EDAMAGED;
    case -5: return EMM_EHANDLE;
    case -6: return EMM_ENULL;
    case -7: return EMM_ENOMEM;
    case -10: return EMM_ELOCK;
    case -11: return EMM_ERANGE;
    default: return r;
    }
}

int32_t alloc_type(uint16_t group, bool locked)
{
    int32_t t = (group & 0xF) == 5 ? 15 : (group & 0xF) == 2 ? 17 : (group & 0x40) ? 13 : 10;
    if (!locked)
        return t;
    return t == 10 ? 12 : t + 1;
}

uint16_t get_group(int32_t type)
{
    switch (type) {
    case 13:
    case 14: return 0x40;
    case 15:
    case 16: return 0x45;
    case 17:
    case 18: return 0x42;
    default: return 3;
    }
}

// The kept block that holds `size` bytes best, made a block of that size and of type; null when
// none does. A kept block more than twice the size is given back rather than tied up.
mem_head* take_kept(uint32_t size, int32_t type)
{
    const uint64_t total = uint64_t{kHead} + size + MEM_RESERVE;
    mem_head** best = nullptr;
    for (mem_head*& b : kept) {
        if (!b)
            continue;
        if (static_cast<uint64_t>(b->total) > 2 * total) {
            std::free(b);
            b = nullptr;
        } else if (static_cast<uint64_t>(b->total) >= total && (!best || b->total < (*best)->total)) {
            best = &b;
        }
    }
    if (!best)
        return nullptr;
    mem_head* b = *best;
    *best = nullptr;
    b->size = static_cast<int32_t>(size);
    b->type = init_type(type);
    return b;
}

inline int32_t new_block(int32_t hsrc, uint32_t new_size, int32_t new_type, void** padr, uint32_t* psize, int32_t* ptype,
                         int32_t* phandle, bool clear = true)
{
    int32_t slot;
    int32_t r = find_free(&slot);
    if (r < 0)
        return r;
    int32_t sslot = -1;
    mem_head* src = nullptr;
    if (hsrc) {
        r = check_handle(hsrc, &sslot, &src);
        if (r < 0)
            return r;
        new_size = static_cast<uint32_t>(src->size);
        new_type = init_type(type_at(sslot));
    } else if (new_type < MT_PLAIN || new_type > MT_CACHE + 1) {
        new_type = MT_PLAIN;  // no other type can ever be locked
    }
    if (is_cache_type(new_type))
        check_cache(new_size, sslot, -1);
    mem_head* b = nullptr;
    if (!clear && !src && !is_cache_type(new_type)) {
        // Kept memory serves first; kept blocks too small for it go before new memory is taken.
        b = take_kept(new_size, new_type);
        if (!b)
            drain_kept();
    }
    if (!b)
        b = allocate(new_size, new_type, clear);
    if (!b)
        return OM_ENOMEM;
    put(slot, b, new_type);
    mark_used(slot);
    if (src)
        std::memcpy(data_of(b), data_of(src), new_size);
    if (is_cache_type(new_type)) {
        set_bit(cache_bits, slot);
        account_cache(new_size);
    }
    if (padr)
        *padr = data_of(b);
    if (psize)
        *psize = new_size;
    if (ptype)
        *ptype = new_type;
    if (phandle)
        *phandle = slot * 4 | 3;
    return OM_OK;
}

inline int32_t kill_block(int32_t handle, bool keep = false)
{
    int32_t slot;
    mem_head* b;
    int32_t r = check_handle(handle, &slot, &b);
    if (r < 0)
        return r;
    if (!keep || is_cache_type(type_at(slot))) {
        kill_slot(slot);
        return OM_OK;
    }
    // The block takes the place of the smallest kept one.
    mem_head** to = &kept[0];
    for (mem_head*& k : kept)
        if (!k || (*to && k->total < (*to)->total))
            to = &k;
    std::free(*to);
    *to = b;
    om_phtab[slot] = 0;
    mark_empty(slot);
    return OM_OK;
}

}  // namespace

namespace vxk_seam {
void set_alloc_fault(AllocFault fault) { alloc_fault = fault; }

int32_t live_blocks()
{
    int32_t empty = 0;
    for (int32_t w = 0; w < words_for(om_hcnt); ++w)
        empty += std::popcount(empty_bits[w]);
    return om_hcnt - empty;
}

std::vector<int32_t> live_handles()
{
    std::vector<int32_t> hs;
    for (int32_t slot = 0; slot < om_hcnt; ++slot)
        if (om_phtab[slot])
            hs.push_back(slot * 4 | 3);
    return hs;
}
}  // namespace vxk_seam

// The lock fast path inline in the header and the long way here must agree on every state.
constexpr bool fast_path_agrees()
{
    for (int op = 0; op < 4; ++op)
        for (uint32_t type = 0; type < 40; ++type)
            if (vxk_mem::lock_taken(op, type) != (type < 32 ? next_type(int32_t(type), LockOp(op), 2) : -1))
                return false;
    return true;
}
static_assert(fast_path_agrees());

vxk_mem::slot_t* vxk_mem::om_phtab = nullptr;
int32_t vxk_mem::om_hcnt = 0;
uint32_t vxk_mem::om_epoch = 0;

// A lock operation the long way: nested access and every fault, reported and converted, the
// address and size cleared.
int32_t vxk_mem::lock_slow(int32_t handle, int op, void** padr, uint32_t* psize)
{
    void* a = nullptr;
    uint32_t s = 0;
    const int32_t r = lock_op(handle, LockOp(op), &a, &s, nullptr);
    if (padr)
        *padr = r < 0 ? nullptr : a;
    if (psize)
        *psize = r < 0 ? 0 : s;
    return x_emmsconv(r);
}

// ---- object memory ----

int32_t om_init(int32_t delta, int32_t, void*, void*)
{
    // A second initialisation starts afresh; blocks of the old table would be unreachable.
    free_table();
    if (!resize_table(kInitialSlots))
        return OM_ENOMEM;
    om_delta = delta;
    cache_size = 0;
    return OM_OK;
}

int32_t om_new(int32_t hsrc, int32_t, uint32_t new_size, int32_t new_type, void** padr, uint32_t* psize,
               int32_t* ptype, int32_t* phandle)
{
    return new_block(hsrc, new_size, new_type, padr, psize, ptype, phandle);
}

int32_t om_kill(int32_t handle, int32_t) { return kill_block(handle); }

int32_t om_size(int32_t handle, int32_t options, uint32_t offset, uint32_t size, void** new_pos, uint32_t* new_size)
{
    int32_t slot;
    mem_head* b;
    int32_t r = check_handle(handle, &slot, &b);
    if (r < 0)
        return r;
    uint64_t old = static_cast<uint32_t>(b->size);
    uint64_t nsize;
    bool ins = false, del = false;
    // A big raster cleared only to be written over at once costs a pass over all its memory.
    const bool clear = !(options & OMS_NOCLEAR);
    options &= ~OMS_NOCLEAR;
    if (options & OMS_SETSIZE) {
        nsize = offset;
    } else {
        if (offset > old)
            return OM_ERANGE;
        if (options) {
            if (old - offset < size)
                return OM_ERANGE;
            nsize = old - size;
            del = true;
        } else {
            nsize = old + size;
            ins = true;
        }
    }
    if (nsize > kMaxData)
        return OM_ENOMEM;
    bool keep = !(options & OMS_NOKEEP);
    const int32_t type = type_at(slot);
    bool cache = is_cache_type(type);
    int64_t diff = static_cast<int64_t>(nsize) - static_cast<int64_t>(old);
    if (cache)
        check_cache(diff, slot, -1);
    uint8_t* d = data_of(b);
    if (kHead + nsize <= static_cast<uint32_t>(b->total)) {
        if (del && keep && (options & OMS_CLOSE))
            std::memmove(d + offset, d + offset + size, old - offset - size);
        if (ins) {
            if (keep)
                std::memmove(d + offset + size, d + offset, old - offset);
            if (clear)
                std::memset(d + offset, 0, size);
        } else if (nsize > old && clear) {
            std::memset(d + old, 0, nsize - old);
        }
        b->size = static_cast<int32_t>(nsize);
        r = OM_OK;
    } else {
        // Only growth moves: a deletion always fits where the block is.
        mem_head* nb = allocate(static_cast<uint32_t>(nsize), type, clear);
        if (!nb)
            return OM_ENOMEM;
        uint8_t* nd = data_of(nb);
        if (keep) {
            if (ins) {
                std::memcpy(nd, d, offset);
                std::memcpy(nd + offset + size, d + offset, old - offset);
            } else {
                std::memcpy(nd, d, old);
            }
        }
        release(b);
        put(slot, nb, type);
        b = nb;
        r = OM_MOVED;
    }
    if (cache)
        account_cache(diff);
    if (new_pos)
        *new_pos = data_of(b);
    if (new_size)
        *new_size = static_cast<uint32_t>(nsize);
    return r;
}

int32_t om_swaph(int32_t handle1, int32_t handle2)
{
    int32_t s1, s2;
    mem_head *b1, *b2;
    int32_t r = check_handle(handle1, &s1, &b1);
    if (r == OM_OK)
        r = check_handle(handle2, &s2, &b2);
    if (r < 0)
        return r;
    std::swap(om_phtab[s1], om_phtab[s2]);
    bool c1 = test_bit(cache_bits, s1), c2 = test_bit(cache_bits, s2);
    if (c1 != c2) {
        if (c1) {
            clear_bit(cache_bits, s1);
            set_bit(cache_bits, s2);
        } else {
            clear_bit(cache_bits, s2);
            set_bit(cache_bits, s1);
        }
    }
    return OM_OK;
}

int32_t om_read(int32_t handle, int32_t, void** pdata, uint32_t* psize, int32_t* ptype)
{
    return lock_op(handle, LockOp::read, pdata, psize, ptype);
}

int32_t om_write(int32_t handle, int32_t, void** pdata, uint32_t* psize, int32_t* ptype)
{
    return lock_op(handle, LockOp::write, pdata, psize, ptype);
}

int32_t om_endread(int32_t handle) { return lock_op(handle, LockOp::endread, nullptr, nullptr, nullptr); }

int32_t om_endwrite(int32_t handle) { return lock_op(handle, LockOp::endwrite, nullptr, nullptr, nullptr); }

int32_t om_info(int32_t handle, void** pdata, uint32_t* psize, int32_t* ptype)
{
    int32_t slot;
    mem_head* b;
    int32_t r = check_handle(handle, &slot, &b);
    if (r < 0)
        return r;
    const int32_t type = type_at(slot);
    if (!is_locked(type))
        return OM_ELOCK;
    if (pdata)
        *pdata = data_of(b);
    if (psize)
        *psize = static_cast<uint32_t>(b->size);
    if (ptype)
        *ptype = type;
    return OM_OK;
}

int32_t omf_tfindb(int32_t, uint32_t, uint32_t* size, int32_t* segment)
{
    if (size)
        *size = avail_phys();
    if (segment)
        *segment = 0;
    return OM_ENOMEM;
}

int32_t om_tbegin(int32_t, int32_t*) { return OM_OK; }
int32_t om_tconfirm(int32_t) { return OM_OK; }
int32_t om_tabort(int32_t) { return -4; }

// ---- memory manager ----

namespace {

// Big blocks freed stay in the process: rasters and pictures made and dropped in turn (a picture
// drawn through work buffers, a turned picture, a page's layers) then reuse memory that is already
// mapped, where memory fresh from the system is faulted in page by page, which can cost more than
// drawing into it. Blocks up to 128 MB come from the heap, and up to 256 MB of free heap is kept.
void keep_freed_memory()
{
#if defined(__GLIBC__)
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 128 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)set;
#endif
}

}  // namespace

int32_t emm_init(uint32_t scrsz, uint32_t, uint32_t, void** pres)
{
    keep_freed_memory();
    if (om_init(32, 0, nullptr, nullptr) < 0) {
        emm_exit();
        return EMM_ENOMEM;
    }
    void* scratch = std::calloc(1, scrsz);
    if (pres)
        *pres = scratch;
    else
        std::free(scratch);
    return EMM_OK;
}

int32_t emm_exit() { return EMM_OK; }

namespace {
int32_t alloc_block(uint32_t size, uint16_t group, int32_t* phandle, void** padr, bool clear)
{
    int32_t h = 0;
    void* a = nullptr;
    int32_t r = new_block(0, size, alloc_type(group, padr != nullptr), &a, nullptr, nullptr, &h, clear);
    if (r < 0) {
        h = 0;
        a = nullptr;
    }
    if (phandle)
        *phandle = h;
    if (padr)
        *padr = a;
    return x_emmsconv(r);
}
}  // namespace

int32_t emm_alloc(uint32_t size, uint16_t group, int32_t* phandle, void** padr)
{
    return alloc_block(size, group, phandle, padr, true);
}

int32_t emm_alfb(uint32_t minsize, uint32_t* psize, uint16_t group, int32_t* phandle, void** padr)
{
    uint32_t avail = 0;
    emm_free(group, &avail);
    if (phandle)
        *phandle = 0;
    if (padr)
        *padr = nullptr;
    if (avail < minsize) {
        if (psize)
            *psize = 0;
        return EMM_ENOMEM;
    }
    // "All of it" is capped at the largest block a header can describe.
    uint32_t size = std::min(avail, kMaxData);
    int32_t r = emm_alloc(size, group, phandle, padr);
    if (psize)
        *psize = r < 0 ? 0 : size;
    return r;
}

int32_t emm_rel(int32_t handle) { return x_emmsconv(kill_block(handle)); }

int32_t emm_alloc_kept(uint32_t size, uint16_t group, int32_t* phandle, void** padr)
{
    return alloc_block(size, group, phandle, padr, false);
}

int32_t emm_keep(int32_t handle) { return x_emmsconv(kill_block(handle, true)); }

int32_t emm_size(int32_t handle, uint32_t* psize)
{
    uint32_t s = 0;
    int32_t r = om_info(handle, nullptr, &s, nullptr);
    if (r == OM_ELOCK) {
        r = om_read(handle, 0, nullptr, &s, nullptr);
        if (r == OM_OK)
            r = om_endread(handle);
    }
    if (psize)
        *psize = r < 0 ? 0 : s;
    return x_emmsconv(r);
}

int32_t emm_info(int32_t handle, int32_t, void** padr, uint32_t* psize, uint16_t* group)
{
    void* a = nullptr;
    uint32_t s = 0;
    int32_t t = 0;
    int32_t r = om_info(handle, &a, &s, &t);
    if (padr)
        *padr = r < 0 ? nullptr : a;
    if (psize)
        *psize = r < 0 ? 0 : s;
    if (group)
        *group = r < 0 ? 0 : get_group(t);
    return x_emmsconv(r);
}

int32_t emm_resz(int32_t handle, uint32_t newsize, void** padr)
{
    return emm_xresz(handle, OMS_SETSIZE, newsize, 0, padr);
}

int32_t emm_ins(int32_t handle, uint32_t offset, uint32_t amount, void** padr)
{
    return emm_xresz(handle, 0, offset, amount, padr);
}

int32_t emm_del(int32_t handle, uint32_t offset, uint32_t amount)
{
    return emm_xresz(handle, 0x80 | OMS_CLOSE, offset, amount, nullptr);
}

int32_t emm_indel(int32_t handle, uint32_t offset, int32_t amount, void** padr)
{
    if (amount > 0)
        return emm_ins(handle, offset, static_cast<uint32_t>(amount), padr);
    return emm_xresz(handle, 0x80 | OMS_CLOSE, offset, static_cast<uint32_t>(-static_cast<int64_t>(amount)), padr);
}

int32_t emm_xresz(int32_t handle, int32_t flags, uint32_t offset, uint32_t size, void** padr)
{
    int32_t type = 0;
    int32_t r = om_info(handle, nullptr, nullptr, &type);
    bool unlocked = r == OM_ELOCK;
    if (unlocked)
        r = padr ? om_write(handle, 0, nullptr, nullptr, nullptr) : OM_OK;
    else if (r == OM_OK && type == 11)
        r = OM_ELOCK;
    if (r < 0) {
        if (padr)
            *padr = nullptr;
        return x_emmsconv(r);
    }
    void* a = nullptr;
    r = om_size(handle, flags, offset, size, &a, nullptr);
    if (r < 0) {
        if (padr)
            *padr = nullptr;
        if (unlocked && padr && om_endwrite(handle) < 0)
            return EMM_EDAMAGED;
        return x_emmsconv(r);
    }
    if (padr)
        *padr = a;
    return x_emmsconv(r);
}

int32_t emm_dup(int32_t handle, int32_t* pcopyh)
{
    int32_t h = 0;
    int32_t r = new_block(handle, 0, 0, nullptr, nullptr, nullptr, &h);
    if (pcopyh)
        *pcopyh = r < 0 ? 0 : h;
    return x_emmsconv(r);
}

int32_t emm_copy(int32_t source, uint32_t offset, uint32_t size, uint16_t group, int32_t* phdst)
{
    if (phdst)
        *phdst = 0;
    // The source stays locked while the copy is made, so a purge cannot take it away.
    vxk_store::Block src;
    int32_t r = src.open(source, false);
    if (r < 0)
        return r;
    if (offset >= src.size() || size > src.size() - offset)
        return EMM_ERANGE;
    int32_t h;
    void* a;
    r = emm_alloc(size, group, &h, &a);
    if (r < 0)
        return r;
    std::memcpy(a, src.p() + offset, size);
    r = emm_ewrite(h);
    if (r < 0)
        return emm_rel(h) < 0 ? EMM_ECLEANUP : r;
    if (phdst)
        *phdst = h;
    return EMM_OK;
}

int32_t emm_cut(int32_t source, uint32_t offset, uint32_t size, uint16_t group, int32_t* phdst)
{
    int32_t h = 0;
    int32_t r = emm_copy(source, offset, size, group, &h);
    if (r == EMM_OK) {
        r = emm_del(source, offset, size);
        if (r < 0) {
            if (emm_rel(h) < 0)
                r = EMM_ECLEANUP;
            h = 0;
        } else {
            r = EMM_OK;
        }
    }
    if (phdst)
        *phdst = h;
    return r;
}

int32_t emm_paste(int32_t source, int32_t dest, uint32_t from, uint32_t size, uint32_t to, int16_t delflag)
{
    try {
        // The range is taken out first, so that nothing changes when it is not there.
        std::vector<uint8_t> bytes(size);
        int32_t r = emm_get(source, from, size, bytes.data());
        if (r < 0)
            return r;
        bool took = om_info(dest, nullptr, nullptr, nullptr) == OM_ELOCK;
        void* a;
        r = emm_ins(dest, to, size, &a);
        if (r < 0)
            return r;
        std::memcpy(static_cast<uint8_t*>(a) + to, bytes.data(), size);
        if (took)
            r = emm_ewrite(dest);
        if (r >= 0 && delflag > 0) {
            bool same = (source >> 2) == (dest >> 2);
            r = emm_del(source, same && to <= from ? from + size : from, size);
        } else if (r >= 0 && delflag < 0) {
            r = emm_rel(source);
        }
        if (r < 0) {
            if (took && om_info(dest, nullptr, nullptr, nullptr) == OM_OK && emm_ewrite(dest) < 0)
                return EMM_ECLEANUP;
            return emm_del(dest, to, size) < 0 ? EMM_ECLEANUP : r;
        }
        return EMM_OK;
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}

int32_t vxk_mem::defer(int32_t handle, Hook hook)
{
    int32_t slot;
    mem_head* b;
    int32_t r = check_handle(handle, &slot, &b);
    if (r < 0)
        return x_emmsconv(r);
    if (init_type(type_at(slot)) != type_at(slot) || is_cache_type(type_at(slot)))
        return EMM_ELOCK;
    defer_hook = hook;
    b->magic = static_cast<int32_t>(MEM_DEFERRED);
    return EMM_OK;
}

int32_t emm_get(int32_t handle, uint32_t offset, uint32_t size, void* buffer)
{
    vxk_store::Block b;
    int32_t r = b.open(handle, false);
    if (r < 0)
        return r;
    if (offset >= b.size() || size > b.size() - offset)
        return EMM_ERANGE;
    std::memcpy(buffer, b.p() + offset, size);
    return EMM_OK;
}

int32_t emm_put(int32_t handle, uint32_t offset, uint32_t size, const void* buffer)
{
    vxk_store::Block b;
    int32_t r = b.open(handle, true);
    if (r < 0)
        return r;
    if (offset >= b.size() || size > b.size() - offset)
        return EMM_ERANGE;
    std::memcpy(b.p() + offset, buffer, size);
    return EMM_OK;
}

int32_t emm_free(uint16_t, uint32_t* psize)
{
    uint32_t avail = avail_phys();
    if (psize)
        *psize = avail > 256 ? avail - 256 : 0;
    return EMM_OK;
}

int32_t emm_swap(int32_t h1, int32_t h2) { return x_emmsconv(om_swaph(h1, h2)); }

int32_t emm_tbegin(int32_t, int32_t, int32_t*) { return EMM_OK; }
int32_t emm_tconfirm(int32_t, int32_t) { return EMM_OK; }
int32_t emm_tabort(int32_t, int32_t) { return EMM_EDAMAGED; }

int32_t emm_group(int32_t, uint16_t) { return EMM_ENOMEM; }
int32_t emm_statist(EMMSB*) { return EMM_ENOMEM; }
int32_t emm_vmopen(const char*, uint32_t) { return EMM_ENOMEM; }
int32_t emm_vmclose() { return EMM_ENOMEM; }
int32_t emm_clear() { return EMM_ENOMEM; }
int32_t emm_vinit(uint32_t) { return EMM_ENOMEM; }
int16_t emm_diag() { return EMM_ENOMEM; }

void emm_context() {}
void emm_mcsem(int16_t) {}
