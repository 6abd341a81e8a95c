#pragma once
// The kernel's memory manager: blocks named by handles, touched only between a lock and its unlock.
//
// Two layers. The object memory (om_) keeps the slot table, the block headers, the lock states and
// the purgeable cache blocks, and answers object-memory codes. The memory manager proper (emm_) is
// what the kernel and every module use; it answers memory-manager codes.
//
// A handle is slot * 4 | 3; bit 1 cleared asks for nested access to a block that is already
// locked, without a change of its state. Handle 0 is the null handle.

#include <cstdint>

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
constexpr uint32_t MEM_RESERVE = 32;    // bytes kept beyond the data for growth in place

// Header of every block, followed by the data bytes and the reserve.
struct mem_head {
    int32_t total;  // header, data and reserve as allocated
    int32_t size;   // data bytes
    int32_t type;   // class and lock state
    int32_t magic;
};
static_assert(sizeof(mem_head) == 16);

// om_size options.
constexpr int32_t OMS_CLOSE = 0x10;     // close the gap of a deletion
constexpr int32_t OMS_SETSIZE = 0x20;   // set the size (the new size is the offset argument)
constexpr int32_t OMS_NOKEEP = 0x40;    // the contents need not be kept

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
int32_t emm_read(int32_t handle, void** padr, uint32_t* psize);
int32_t emm_write(int32_t handle, void** padr, uint32_t* psize);
int32_t emm_eread(int32_t handle);
int32_t emm_ewrite(int32_t handle);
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
