#pragma once
// The kernel's memory manager: blocks named by handles, touched only between a lock and its unlock.
//
// Two layers. The object memory (om_) keeps the slot table, the block headers, the lock states and
// the purgeable cache blocks, and answers object-memory codes. The memory manager proper (emm_) is
// what the kernel and every module use; it answers memory-manager codes.
//
// A handle is slot * 4 | 3; bit 1 cleared asks for nested access to a block that is already
// locked, without a change of its state. Handle 0 is the null handle.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Memory-manager codes.
constexpr int32_t EMM_OK = 0;
constexpr int32_t EMM_MOVED = 1;        // success, the block moved
constexpr int32_t EMM_EDAMAGED = -1;    // damaged block header
constexpr int32_t EMM_EHANDLE = -2;     // invalid handle
constexpr int32_t EMM_ENULL = -3;       // null handle
constexpr int32_t EMM_ENOMEM = -4;      // out of memory, or not available
constexpr int32_t EMM_ELOCK = -5;       // wrong lock state
constexpr int32_t EMM_ERANGE = -6;      // range outside the block
constexpr int32_t EMM_ECLEANUP = -16;   // a clean-up step failed after an earlier error

// Object-memory codes.
constexpr int32_t OM_OK = 0;
constexpr int32_t OM_MOVED = 1;
constexpr int32_t OM_EDAMAGED = -4;
constexpr int32_t OM_EHANDLE = -5;
constexpr int32_t OM_ENULL = -6;
constexpr int32_t OM_ENOMEM = -7;
constexpr int32_t OM_ELOCK = -10;
constexpr int32_t OM_ERANGE = -11;

// Block type: class and lock state.
constexpr int32_t MT_PLAIN = 10;        // 11 read-locked, 12 write-locked
constexpr int32_t MT_SINGLE = 13;       // 14 locked
constexpr int32_t MT_SINGLE5 = 15;      // 16 locked
constexpr int32_t MT_CACHE = 17;        // 18 locked; purgeable

constexpr uint32_t MEM_MAGIC = 0x05E2FA12;
constexpr uint32_t MEM_DEFERRED = 0x05E2FA13;  // marked by vxk_mem::defer: every access goes the long way
constexpr uint32_t MEM_RESERVE = 32;    // bytes kept beyond the data for growth in place

// Header of every block, followed by the data bytes and the reserve.
struct mem_head {
    int32_t total;  // header, data and reserve as allocated
    int32_t size;   // data bytes
    int32_t type;   // the class (its unlocked type); the lock state is kept in the block's slot
    int32_t magic;
};
static_assert(sizeof(mem_head) == 16);

// om_size options.
constexpr int32_t OMS_CLOSE = 0x10;     // close the gap of a deletion
constexpr int32_t OMS_SETSIZE = 0x20;   // set the size (the new size is the offset argument)
constexpr int32_t OMS_NOKEEP = 0x40;    // the contents need not be kept
constexpr int32_t OMS_NOCLEAR = 0x100;  // the bytes a growth adds are not cleared: their user writes them all

// Limit of the bytes held by purgeable blocks (machine setting "CacheLimit").
extern uint32_t dwCacheLimit;

// Statistics block; nothing fills it.
struct EMMSB {
    uint32_t st_total, st_purge, st_free;
    uint32_t tt_total, tt_purge, tt_free;
    uint32_t vm_free;
    uint32_t resvd[4];
};

// Object memory.
int32_t om_init(int32_t delta, int32_t options, void* MCD, void* descr);
int32_t om_new(int32_t hsrc, int32_t options, uint32_t new_size, int32_t new_type, void** padr,
               uint32_t* psize, int32_t* ptype, int32_t* phandle);
int32_t om_kill(int32_t handle, int32_t options);
int32_t om_size(int32_t handle, int32_t options, uint32_t offset, uint32_t size, void** new_pos,
                uint32_t* new_size);
int32_t om_swaph(int32_t handle1, int32_t handle2);
int32_t om_read(int32_t handle, int32_t options, void** pdata, uint32_t* psize, int32_t* ptype);
int32_t om_write(int32_t handle, int32_t options, void** pdata, uint32_t* psize, int32_t* ptype);
int32_t om_endread(int32_t handle);
int32_t om_endwrite(int32_t handle);
int32_t om_info(int32_t handle, void** pdata, uint32_t* psize, int32_t* ptype);
int32_t omf_tfindb(int32_t type, uint32_t max_size, uint32_t* size, int32_t* segment);
int32_t om_tbegin(int32_t options, int32_t* ID);
int32_t om_tconfirm(int32_t ID);
int32_t om_tabort(int32_t ID);

// Memory manager. The scratch buffer of emm_init comes from the C allocator (free() releases it).
// The kernel's scratch area from start-up to the end, and its size in bytes: vector output
// generates and fills its polygons there.
extern void* G_pscrmem;
extern uint32_t G_sscrmem;
int32_t emm_init(uint32_t scrsz, uint32_t st_for_tos, uint32_t tt_for_tos, void** pres);
int32_t emm_exit();
int32_t emm_alloc(uint32_t size, uint16_t group, int32_t* phandle, void** padr);
int32_t emm_alfb(uint32_t minsize, uint32_t* psize, uint16_t group, int32_t* phandle, void** padr);
int32_t emm_rel(int32_t handle);
// The kernel's own pair for big buffers that their user fills before every use (print bands):
// emm_keep releases the handle but keeps the block's memory (two at most: a third takes the place
// of the smaller), and emm_alloc_kept makes a block from kept memory that holds the size and is at
// most twice it, else from new memory; its bytes are not cleared either way.
int32_t emm_alloc_kept(uint32_t size, uint16_t group, int32_t* phandle, void** padr);
int32_t emm_keep(int32_t handle);
inline int32_t emm_read(int32_t handle, void** padr, uint32_t* psize);
inline int32_t emm_write(int32_t handle, void** padr, uint32_t* psize);
inline int32_t emm_eread(int32_t handle);
inline int32_t emm_ewrite(int32_t handle);
int32_t emm_size(int32_t handle, uint32_t* psize);
int32_t emm_info(int32_t handle, int32_t flags, void** padr, uint32_t* psize, uint16_t* group);
int32_t emm_resz(int32_t handle, uint32_t newsize, void** padr);
int32_t emm_ins(int32_t handle, uint32_t offset, uint32_t amount, void** padr);
int32_t emm_del(int32_t handle, uint32_t offset, uint32_t amount);
int32_t emm_indel(int32_t handle, uint32_t offset, int32_t amount, void** padr);
int32_t emm_xresz(int32_t handle, int32_t flags, uint32_t offset, uint32_t size, void** padr);
int32_t emm_dup(int32_t handle, int32_t* pcopyh);
int32_t emm_copy(int32_t source, uint32_t offset, uint32_t size, uint16_t group, int32_t* phdst);
int32_t emm_cut(int32_t source, uint32_t offset, uint32_t size, uint16_t group, int32_t* phdst);
int32_t emm_paste(int32_t source, int32_t dest, uint32_t from, uint32_t size, uint32_t to,
                  int16_t delflag);
int32_t emm_get(int32_t handle, uint32_t offset, uint32_t size, void* buffer);
int32_t emm_put(int32_t handle, uint32_t offset, uint32_t size, const void* buffer);
int32_t emm_free(uint16_t group, uint32_t* psize);
int32_t emm_swap(int32_t h1, int32_t h2);
int32_t emm_tbegin(int32_t resvd, int32_t flags, int32_t* ptid);
int32_t emm_tconfirm(int32_t tid, int32_t flags);
int32_t emm_tabort(int32_t tid, int32_t flags);

// Not available in this build: each answers -4.
int32_t emm_group(int32_t handle, uint16_t group);
int32_t emm_statist(EMMSB* psb);
int32_t emm_vmopen(const char* path, uint32_t size);
int32_t emm_vmclose();
int32_t emm_clear();
int32_t emm_vinit(uint32_t size);
int16_t emm_diag();

// Do nothing.
void emm_context();
void emm_mcsem(int16_t flag);

// ---- the lock fast path ----
// Locks are taken and released everywhere, a million times a second: inline, a lock on a live
// block whose state allows it costs one look into the slot table, where the state is kept beside
// the block's address, and one load of the block's magic. The block itself is only read, so a
// lock dirties no cache line but its slot's. Nested access and every fault go the long way,
// inside the memory manager.
namespace vxk_mem {

// A slot holds the block's address with the block's type less 9 (1 to 9) in the four low bits,
// which the allocator's 16-byte alignment leaves free; an empty slot holds 0.
using slot_t = uintptr_t;
constexpr slot_t kTypeBits = 15;
constexpr int32_t kTypeBias = 9;

extern slot_t* om_phtab;  // the slot table
extern int32_t om_hcnt;   // its length
extern uint32_t om_epoch; // counts the tables made anew: a slot of an older one names nothing

enum : int { LK_READ, LK_WRITE, LK_ENDREAD, LK_ENDWRITE };

// Work on a block left for later: defer marks an unlocked block so that the next access to it by
// any call (a lock, a read, a copy, a release) first calls hook with its handle, once; the hook
// brings the block up to date (the hook given last serves every marked block). While it stays
// marked, the block's slot keeps its value (om_phtab) in the same om_epoch. Purgeable blocks,
// which go without a call, are not marked. Memory-manager codes.
using Hook = void (*)(int32_t handle);
int32_t defer(int32_t handle, Hook hook);

// The type after taking or releasing a lock, or -1 when the type does not allow it.
constexpr int32_t lock_taken(int op, uint32_t type)
{
    constexpr uint32_t unlocked = 1u << 10 | 1u << 13 | 1u << 15 | 1u << 17;
    constexpr uint32_t write_locked = 1u << 12 | 1u << 14 | 1u << 16 | 1u << 18;
    const uint32_t from[4] = {unlocked, unlocked, write_locked | 1u << 11, write_locked};
    if (type >= 32 || !((from[op] >> type) & 1))
        return -1;
    const auto t = static_cast<int32_t>(type);
    // A plain block has its own write-locked state (12) beside the read-locked one (11).
    return op <= LK_WRITE ? t + 1 + (op == LK_WRITE && t == MT_PLAIN) : t - 1 - (t == MT_PLAIN + 2);
}

// lock_taken for the type bits of a slot, as the bits to flip, or -1; one look-up on the fast path.
struct LockFlips {
    int8_t flip[4][kTypeBits + 1];
};
constexpr LockFlips make_lock_flips()
{
    LockFlips t{};
    for (int op = 0; op < 4; ++op)
        for (uint32_t bits = 0; bits <= kTypeBits; ++bits) {
            const int32_t next = lock_taken(op, bits + kTypeBias);
            t.flip[op][bits] = static_cast<int8_t>(next < 0 ? -1 : static_cast<int32_t>(bits) ^ (next - kTypeBias));
        }
    return t;
}
inline constexpr LockFlips kLockFlips = make_lock_flips();

int32_t lock_slow(int32_t handle, int op, void** padr, uint32_t* psize);

template <int Op>
inline mem_head* lock_fast(int32_t handle)
{
    const uint32_t slot = static_cast<uint32_t>(handle) >> 2;  // a negative handle lies beyond the table
    if (!(handle & 2) || slot >= static_cast<uint32_t>(om_hcnt))
        return nullptr;
    slot_t* const e = om_phtab + slot;
    const slot_t v = *e;
    // An empty slot reads as type 9, which allows nothing.
    const int flip = kLockFlips.flip[Op][v & kTypeBits];
    if (flip < 0)
        return nullptr;
    auto* const b = reinterpret_cast<mem_head*>(v & ~kTypeBits);
    if (static_cast<uint32_t>(b->magic) != MEM_MAGIC)
        return nullptr;
    *e = v ^ static_cast<slot_t>(flip);
    return b;
}

template <int Op>
inline int32_t lock(int32_t handle, void** padr, uint32_t* psize)
{
    if (mem_head* b = lock_fast<Op>(handle)) [[likely]] {
        if (padr)
            *padr = b + 1;
        if (psize)
            *psize = static_cast<uint32_t>(b->size);
        return EMM_OK;
    }
    return lock_slow(handle, Op, padr, psize);
}

}  // namespace vxk_mem

inline int32_t emm_read(int32_t handle, void** padr, uint32_t* psize)
{
    return vxk_mem::lock<vxk_mem::LK_READ>(handle, padr, psize);
}
inline int32_t emm_write(int32_t handle, void** padr, uint32_t* psize)
{
    return vxk_mem::lock<vxk_mem::LK_WRITE>(handle, padr, psize);
}
inline int32_t emm_eread(int32_t handle) { return vxk_mem::lock<vxk_mem::LK_ENDREAD>(handle, nullptr, nullptr); }
inline int32_t emm_ewrite(int32_t handle) { return vxk_mem::lock<vxk_mem::LK_ENDWRITE>(handle, nullptr, nullptr); }
