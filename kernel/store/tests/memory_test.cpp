// The memory manager: handles, lock states, resizing, copying and the purgeable cache blocks.

#include <cstring>
#include <vector>

#include "fixture.h"
#include "vxwin/memory.h"

namespace {

using vxt::alive;
using vxt::bytes_of;
using vxt::fail_allocation;

class Memory : public vxt::StoreTest {};

int32_t alloc(uint32_t size, uint16_t group = 3)
{
    int32_t h = 0;
    EXPECT_EQ(emm_alloc(size, group, &h, nullptr), 0);
    return h;
}

// The block's type; om_info answers for locked blocks only, so an unlocked one is read-locked
// for a moment (which raises its type by one).
int32_t type_of(int32_t h)
{
    int32_t t = 0;
    if (om_info(h, nullptr, nullptr, &t) == OM_ELOCK) {
        om_read(h, 0, nullptr, nullptr, &t);
        om_endread(h);
        t -= 1;
    }
    return t;
}

// ---- handles ----

TEST_F(Memory, HandlesStartAtThreeAndTheLowestFreeSlotIsReused)
{
    int32_t a = alloc(8), b = alloc(8), c = alloc(8);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 11);
    ASSERT_EQ(emm_rel(c), 0);
    ASSERT_EQ(emm_rel(a), 0);
    EXPECT_EQ(alloc(8), 3);
    EXPECT_EQ(alloc(8), 11);
    EXPECT_EQ(alloc(8), 15);
}

TEST_F(Memory, TableGrowsWhenFullAndKeepsHandingOutTheLowestSlot)
{
    std::vector<int32_t> hs;
    for (int i = 0; i < 8193; ++i)
        hs.push_back(alloc(0));
    EXPECT_EQ(hs.back(), 8192 * 4 | 3);
    ASSERT_EQ(emm_rel(hs[100]), 0);
    ASSERT_EQ(emm_rel(hs[5000]), 0);
    EXPECT_EQ(alloc(0), hs[100]);
    EXPECT_EQ(alloc(0), hs[5000]);
    EXPECT_EQ(alloc(0), 8193 * 4 | 3);
}

TEST_F(Memory, BadHandlesAreRecognised)
{
    int32_t h = alloc(16);
    void* p = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(emm_read(0, &p, &size), EMM_ENULL);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(emm_read(h + 4, &p, &size), EMM_EHANDLE);             // empty slot
    EXPECT_EQ(emm_read(100000 * 4 | 3, &p, &size), EMM_EHANDLE);    // beyond the table
    EXPECT_EQ(emm_read(-5, &p, &size), EMM_EHANDLE);
    ASSERT_EQ(emm_write(h, &p, &size), 0);
    auto* head = reinterpret_cast<mem_head*>(static_cast<uint8_t*>(p) - sizeof(mem_head));
    head->magic = 0;
    EXPECT_EQ(emm_ewrite(h), EMM_EDAMAGED);
    EXPECT_EQ(emm_rel(h), EMM_EDAMAGED);
    head->magic = static_cast<int32_t>(MEM_MAGIC);
    EXPECT_EQ(emm_ewrite(h), 0);
}

// ---- lock states ----

enum Op { kRead, kWrite, kEndRead, kEndWrite };

int32_t lock(int32_t h, Op op)
{
    void* p;
    uint32_t s;
    switch (op) {
    case kRead: return emm_read(h, &p, &s);
    case kWrite: return emm_write(h, &p, &s);
    case kEndRead: return emm_eread(h);
    case kEndWrite: return emm_ewrite(h);
    }
    return 0;
}

// The state after each operation, with the handle as issued and with bit 1 cleared (nested
// access); F: refused with -5, the state unchanged.
constexpr int F = -5;
struct LockRow {
    int32_t state;
    int after[4][2];  // read, write, end read, end write
};
const LockRow kLockTable[] = {
    {10, {{11, F}, {12, F}, {F, F}, {F, F}}},
    {11, {{F, 11}, {F, F}, {10, 11}, {F, F}}},
    {12, {{F, 12}, {F, 12}, {10, 12}, {10, 12}}},
    {13, {{14, F}, {14, F}, {F, F}, {F, F}}},
    {14, {{F, 14}, {F, 14}, {13, 14}, {13, 14}}},
    {15, {{16, F}, {16, F}, {F, F}, {F, F}}},
    {16, {{F, 16}, {F, 16}, {15, 16}, {15, 16}}},
    {17, {{18, F}, {18, F}, {F, F}, {F, F}}},
    {18, {{F, 18}, {F, 18}, {17, 18}, {17, 18}}},
};

// A block of the class of `state`, brought into that state.
int32_t block_in(int32_t state)
{
    uint16_t group = state <= 12 ? 3 : state <= 14 ? 0x40 : state <= 16 ? 0x45 : 0x42;
    int32_t h = alloc(32, group);
    if (state == 11)
        lock(h, kRead);
    else if (state == 12 || state == 14 || state == 16 || state == 18)
        lock(h, kWrite);
    return h;
}

TEST_F(Memory, EveryLockTransitionOfEveryClass)
{
    for (const LockRow& row : kLockTable) {
        for (int op = 0; op < 4; ++op) {
            for (int nested = 0; nested < 2; ++nested) {
                int32_t h = block_in(row.state);
                ASSERT_EQ(type_of(h), row.state);
                int expect = row.after[op][nested];
                int32_t r = lock(nested ? h & ~2 : h, static_cast<Op>(op));
                SCOPED_TRACE(testing::Message() << "state " << row.state << " op " << op << " nested " << nested);
                EXPECT_EQ(r, expect == F ? EMM_ELOCK : 0);
                EXPECT_EQ(type_of(h), expect == F ? row.state : expect);
                emm_rel(h);
            }
        }
    }
}

TEST_F(Memory, AllocationWithAnAddressComesBackLockedAndInfoNamesTheGroup)
{
    const struct {
        uint16_t group;
        int32_t locked;
        uint16_t info;
    } rows[] = {{3, 12, 3}, {0x13, 12, 3}, {0x40, 14, 0x40}, {0x45, 16, 0x45}, {0x05, 16, 0x45}, {0x42, 18, 0x42}, {0x43, 14, 0x40}};
    for (const auto& row : rows) {
        int32_t h;
        void* p = nullptr;
        ASSERT_EQ(emm_alloc(16, row.group, &h, &p), 0);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(type_of(h), row.locked) << row.group;
        uint16_t group = 0;
        uint32_t size = 0;
        EXPECT_EQ(emm_info(h, 0, nullptr, &size, &group), 0);
        EXPECT_EQ(group, row.info);
        EXPECT_EQ(size, 16u);
        emm_ewrite(h);
        EXPECT_EQ(emm_info(h, 0, nullptr, nullptr, &group), EMM_ELOCK);
        EXPECT_EQ(group, 0);
    }
}

// Freed blocks are made again from the same memory: what the old one held must not show, in the
// data nor, for a cache block, in the reserve that the purge reads.
TEST_F(Memory, BlocksMadeWhereOthersWereFreedAreZeroFilled)
{
    for (uint32_t size : {1u, 32u, 33u, 200u}) {
        for (uint16_t group : {uint16_t{3}, uint16_t{0x42}}) {
            std::vector<int32_t> old;
            for (int i = 0; i < 40; ++i) {
                int32_t h;
                void* p;
                ASSERT_EQ(emm_alloc(size, group, &h, &p), 0);
                std::memset(p, 0xA5, size + MEM_RESERVE);
                old.push_back(h);
            }
            for (int32_t h : old)
                emm_rel(h);
            for (int i = 0; i < 40; ++i) {
                int32_t h;
                void* p;
                ASSERT_EQ(emm_alloc(size, group, &h, &p), 0);
                const uint32_t seen = group == 3 ? size : size + MEM_RESERVE;
                EXPECT_EQ(std::string(static_cast<char*>(p), seen), std::string(seen, '\0')) << size << " " << group;
                emm_rel(h);
            }
        }
    }
}

// ---- kept memory ----

// A kept block's memory serves the next emm_alloc_kept that it fits best, as it was left; a block
// more than twice the size asked for is given back, and of three kept the smallest goes.
TEST_F(Memory, KeptBlocksServeTheBestFittingAllocationUncleared)
{
    constexpr uint32_t kMiB = 1 << 20;
    auto kept_block = [](uint32_t size, uint8_t fill) {
        int32_t h = 0;
        void* p = nullptr;
        EXPECT_EQ(emm_alloc(size, 3, &h, &p), 0);
        std::memset(p, fill, size);
        EXPECT_EQ(emm_keep(h), 0);
        EXPECT_FALSE(alive(h));
        return p;
    };
    void* a = kept_block(kMiB, 0xA1);
    void* b = kept_block(2 * kMiB, 0xB2);
    void* c = kept_block(3 * kMiB / 2, 0xC3);  // takes the place of a
    struct {
        uint32_t size;
        void* from;
        uint8_t left;
    } rows[] = {{kMiB - 16, c, 0xC3}, {2 * kMiB, b, 0xB2}};  // a, which fitted best, was given back
    ASSERT_NE(a, c);
    for (const auto& row : rows) {
        int32_t h = 0;
        void* p = nullptr;
        ASSERT_EQ(emm_alloc_kept(row.size, 3, &h, &p), 0);
        EXPECT_EQ(p, row.from) << row.size;
        uint32_t size = 0;
        EXPECT_EQ(emm_info(h, 0, nullptr, &size, nullptr), 0);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(static_cast<uint8_t*>(p)[row.size - 1], row.left);
        emm_ewrite(h);
        // Growing within the kept memory clears what it adds, as for any block.
        EXPECT_EQ(emm_resz(h, row.size + 16, nullptr), EMM_OK);
        EXPECT_EQ(bytes_of(h).substr(row.size), std::string(16, '\0'));
        emm_rel(h);
    }
    // A kept block more than twice the size is not used for a small one, and emm_alloc never
    // takes kept memory: its blocks stay zero-filled.
    void* d = kept_block(kMiB, 0xD4);
    int32_t h = 0;
    void* p = nullptr;
    ASSERT_EQ(emm_alloc(kMiB, 3, &h, &p), 0);
    EXPECT_NE(p, d);
    EXPECT_EQ(bytes_of(h), std::string(kMiB, '\0'));
    emm_rel(h);
    ASSERT_EQ(emm_alloc_kept(kMiB / 4, 3, &h, &p), 0);
    EXPECT_EQ(type_of(h), 12);  // an address asked for: locked for writing
    emm_rel(h);
    ASSERT_EQ(emm_alloc_kept(kMiB / 4, 3, &h, nullptr), 0);
    EXPECT_EQ(type_of(h), 10);
    emm_rel(h);
    // With nothing kept that fits, a refused allocation fails as emm_alloc's does.
    fail_allocation(1);
    p = &h;
    EXPECT_EQ(emm_alloc_kept(4 * kMiB, 3, &h, &p), EMM_ENOMEM);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p, nullptr);
}

// Cache blocks are never kept nor made from kept memory: the purge reads their reserve.
TEST_F(Memory, CacheBlocksAreNotKept)
{
    int32_t h = 0;
    void* p = nullptr;
    ASSERT_EQ(emm_alloc_kept(4096, 0x42, &h, &p), 0);
    EXPECT_EQ(std::string(static_cast<char*>(p), 4096 + MEM_RESERVE), std::string(4096 + MEM_RESERVE, '\0'));
    std::memset(p, 0xE5, 4096);
    emm_ewrite(h);
    ASSERT_EQ(emm_keep(h), 0);
    ASSERT_EQ(emm_alloc_kept(4096, 0x42, &h, &p), 0);
    EXPECT_EQ(std::string(static_cast<char*>(p), 4096), std::string(4096, '\0'));
    emm_rel(h);
}

// Only the nine states exist: a block asked for with another type is a plain one.
TEST_F(Memory, ABlockOfAnUnknownTypeIsPlain)
{
    int32_t h = 0;
    int32_t type = 0;
    ASSERT_EQ(om_new(0, 0, 8, 99, nullptr, nullptr, &type, &h), OM_OK);
    EXPECT_EQ(type, 10);
    EXPECT_EQ(type_of(h), 10);
    EXPECT_EQ(lock(h, kWrite), 0);
    EXPECT_EQ(type_of(h), 12);
}

TEST_F(Memory, ReleaseWorksInAnyLockState)
{
    int32_t h = block_in(12);
    EXPECT_EQ(emm_rel(h), 0);
    EXPECT_EQ(emm_rel(h), EMM_EHANDLE);
}

// ---- resizing ----

// A block of the ten digits, unlocked; *p its address.
int32_t digits(void** p)
{
    int32_t h = 0;
    EXPECT_EQ(emm_alloc(10, 3, &h, p), 0);
    std::memcpy(*p, "0123456789", 10);
    emm_ewrite(h);
    return h;
}

TEST_F(Memory, GrowsInPlaceWithinTheReserveAndMovesBeyondIt)
{
    void* p;
    const int32_t h = digits(&p);
    void* q = nullptr;
    EXPECT_EQ(emm_resz(h, 10 + MEM_RESERVE, &q), EMM_OK);
    EXPECT_EQ(q, p);
    EXPECT_EQ(type_of(h), 12);  // locked for the call and left locked
    emm_ewrite(h);
    EXPECT_EQ(emm_resz(h, 10 + MEM_RESERVE + 1, &q), EMM_MOVED);
    EXPECT_EQ(bytes_of(h).substr(0, 10), "0123456789");
    EXPECT_EQ(bytes_of(h).substr(10), std::string(MEM_RESERVE + 1, '\0'));
    // The moved block has a fresh reserve; shrinking never moves.
    emm_ewrite(h);
    EXPECT_EQ(emm_resz(h, 10 + 2 * MEM_RESERVE + 1, nullptr), EMM_OK);
    EXPECT_EQ(emm_resz(h, 1, nullptr), EMM_OK);
    EXPECT_EQ(type_of(h), 10);
}

// A growth its user fills itself leaves the new bytes as they were, moved or in place, and keeps
// the old ones; a later ordinary growth over the same bytes clears them again.
TEST_F(Memory, AGrowthNotClearedKeepsTheOldBytesAndLeavesLaterGrowthCleared)
{
    void* p;
    const int32_t h = digits(&p);
    constexpr uint32_t kBig = 4u << 20;
    EXPECT_EQ(emm_xresz(h, OMS_SETSIZE | OMS_NOCLEAR, kBig, 0, &p), EMM_MOVED);
    EXPECT_EQ(bytes_of(h).size(), kBig);
    EXPECT_EQ(bytes_of(h).substr(0, 10), "0123456789");
    std::memset(static_cast<char*>(p) + 10, 0xA5, 30);
    emm_ewrite(h);
    // In place: the bytes a shrink left behind come back as they were.
    EXPECT_EQ(emm_resz(h, 10, nullptr), EMM_OK);
    EXPECT_EQ(emm_xresz(h, OMS_SETSIZE | OMS_NOCLEAR, 20, 0, nullptr), EMM_OK);
    EXPECT_EQ(bytes_of(h), "0123456789" + std::string(10, '\xA5'));
    EXPECT_EQ(emm_resz(h, 10, nullptr), EMM_OK);
    EXPECT_EQ(emm_resz(h, 40, nullptr), EMM_OK);
    EXPECT_EQ(bytes_of(h), "0123456789" + std::string(30, '\0'));
    emm_rel(h);
}

TEST_F(Memory, InsertAndDeleteMoveTheBytesAroundTheGap)
{
    int32_t h = alloc(6);
    emm_put(h, 0, 6, "abcdef");
    void* p;
    ASSERT_GE(emm_ins(h, 2, 40, &p), 0);  // beyond the reserve: moves
    emm_ewrite(h);
    std::string b = bytes_of(h);
    EXPECT_EQ(b.substr(0, 2), "ab");
    EXPECT_EQ(b.substr(42), "cdef");
    EXPECT_EQ(emm_del(h, 2, 40), 0);
    EXPECT_EQ(bytes_of(h), "abcdef");
    EXPECT_EQ(emm_indel(h, 6, 2, &p), 0);  // at the end
    emm_ewrite(h);
    EXPECT_EQ(emm_indel(h, 0, -3, &p), 0);
    emm_ewrite(h);
    EXPECT_EQ(bytes_of(h), std::string("def\0\0", 5));
}

TEST_F(Memory, RangeAndLockErrorsOfResizing)
{
    int32_t h = alloc(8);
    emm_put(h, 0, 8, "12345678");
    EXPECT_EQ(emm_del(h, 5, 4), EMM_ERANGE);
    EXPECT_EQ(emm_ins(h, 9, 1, nullptr), EMM_ERANGE);
    EXPECT_EQ(bytes_of(h), "12345678");
    void* p = reinterpret_cast<void*>(1);
    lock(h, kRead);
    EXPECT_EQ(emm_resz(h, 4, &p), EMM_ELOCK);
    EXPECT_EQ(p, nullptr);
    lock(h, kEndRead);
    EXPECT_EQ(emm_resz(h & ~2, 4, &p), EMM_ELOCK);  // nested access to an unlocked block
}

// ---- get, put, copy, cut, paste ----

TEST_F(Memory, GetAndPutCheckTheRangeAndKeepTheLockState)
{
    int32_t h = alloc(4);
    char buf[4];
    EXPECT_EQ(emm_put(h, 0, 4, "wxyz"), 0);
    EXPECT_EQ(emm_get(h, 4, 0, buf), EMM_ERANGE);
    EXPECT_EQ(emm_get(h, 2, 3, buf), EMM_ERANGE);
    EXPECT_EQ(emm_get(h, 3, 1, buf), 0);
    EXPECT_EQ(buf[0], 'z');
    lock(h, kWrite);
    EXPECT_EQ(emm_get(h, 0, 1, buf), 0);
    EXPECT_EQ(emm_put(h, 0, 1, "W"), 0);
    EXPECT_EQ(type_of(h), 12);
    lock(h, kEndWrite);
    lock(h, kRead);
    EXPECT_EQ(emm_put(h, 0, 1, "v"), EMM_ELOCK);
    EXPECT_EQ(type_of(h), 11);
    lock(h, kEndRead);
    EXPECT_EQ(bytes_of(h), "Wxyz");
}

TEST_F(Memory, DupCopyCutAndPaste)
{
    int32_t src = alloc(10, 0x40);
    emm_put(src, 0, 10, "0123456789");
    int32_t dup = 0;
    ASSERT_EQ(emm_dup(src, &dup), 0);
    EXPECT_EQ(bytes_of(dup), "0123456789");
    EXPECT_EQ(type_of(dup), 13);

    int32_t copy = 0;
    ASSERT_EQ(emm_copy(src, 2, 3, 3, &copy), 0);
    EXPECT_EQ(bytes_of(copy), "234");
    EXPECT_EQ(type_of(copy), 10);
    EXPECT_EQ(emm_copy(src, 8, 3, 3, &copy), EMM_ERANGE);
    EXPECT_EQ(copy, 0);

    int32_t cut = 0;
    ASSERT_EQ(emm_cut(src, 0, 4, 3, &cut), 0);
    EXPECT_EQ(bytes_of(cut), "0123");
    EXPECT_EQ(bytes_of(src), "456789");

    EXPECT_EQ(emm_paste(cut, src, 1, 2, 3, 1), 0);
    EXPECT_EQ(bytes_of(src), "45612789");
    EXPECT_EQ(bytes_of(cut), "03");
    EXPECT_EQ(emm_paste(cut, src, 0, 2, 0, -1), 0);
    EXPECT_EQ(bytes_of(src), "0345612789");
    EXPECT_EQ(emm_size(cut, nullptr), EMM_EHANDLE);
}

TEST_F(Memory, APasteThatCannotGrowItsTargetChangesNothing)
{
    int32_t src = alloc(40), dst = alloc(4);
    emm_put(dst, 0, 4, "abcd");
    fail_allocation(1);
    EXPECT_EQ(emm_paste(src, dst, 0, 40, 2, 1), EMM_ENOMEM);
    EXPECT_EQ(bytes_of(dst), "abcd");
    EXPECT_EQ(type_of(dst), 10);
    EXPECT_EQ(bytes_of(src).size(), 40u);
}

TEST_F(Memory, SwapExchangesTheBlocksBehindTwoHandles)
{
    int32_t a = alloc(1), b = alloc(2);
    emm_put(a, 0, 1, "A");
    emm_put(b, 0, 2, "BB");
    EXPECT_EQ(emm_swap(a, b), 0);
    EXPECT_EQ(bytes_of(a), "BB");
    EXPECT_EQ(bytes_of(b), "A");
    EXPECT_EQ(emm_swap(a, 0), EMM_ENULL);
}

// A deferred block: its owner reads it as it stands; every other access, of whatever kind, first
// has the hook bring it up to date, once.
std::vector<int32_t> hooked;
void bring_up(int32_t h)
{
    hooked.push_back(h);
    emm_put(h, 0, 1, "U");
}

TEST_F(Memory, ADeferredBlockIsBroughtUpToDateBeforeAnyOtherAccess)
{
    const std::vector<std::pair<const char*, int32_t (*)(int32_t)>> accesses = {
        {"get", [](int32_t h) { char c; return emm_get(h, 0, 1, &c); }},
        {"read lock", [](int32_t h) { return emm_read(h, nullptr, nullptr) < 0 ? -1 : emm_eread(h); }},
        {"write lock", [](int32_t h) { return emm_write(h, nullptr, nullptr) < 0 ? -1 : emm_ewrite(h); }},
        {"size", [](int32_t h) { return emm_size(h, nullptr); }},
        {"insert", [](int32_t h) { return emm_ins(h, 2, 1, nullptr); }},
        {"dup", [](int32_t h) {
             int32_t c = 0;
             const int32_t r = emm_dup(h, &c);
             return r < 0 ? r : (bytes_of(c)[0] == 'U' ? 0 : -1);
         }},
        {"release", [](int32_t h) { return emm_rel(h); }},
    };
    for (const auto& [what, access] : accesses) {
        SCOPED_TRACE(what);
        hooked.clear();
        const int32_t h = alloc(2);
        emm_put(h, 0, 2, "dd");
        const vxk_mem::slot_t slot = vxk_mem::om_phtab[h >> 2];
        ASSERT_EQ(vxk_mem::defer(h, bring_up), 0);
        EXPECT_EQ(vxk_mem::om_phtab[h >> 2], slot);
        EXPECT_TRUE(hooked.empty());
        EXPECT_EQ(access(h), 0);
        EXPECT_EQ(hooked, std::vector<int32_t>{h});
        if (std::strcmp(what, "release") != 0) {
            EXPECT_EQ(bytes_of(h)[0], 'U');
            EXPECT_EQ(hooked.size(), 1u);
        }
    }
    // Only an unlocked block that is not purgeable is deferred.
    const int32_t h = alloc(1), cache = alloc(1, 2);
    lock(h, kRead);
    EXPECT_EQ(vxk_mem::defer(h, bring_up), EMM_ELOCK);
    lock(h, kEndRead);
    EXPECT_EQ(type_of(cache), MT_CACHE);
    EXPECT_EQ(vxk_mem::defer(cache, bring_up), EMM_ELOCK);
}

// ---- memory figures, transactions, stubs ----

TEST_F(Memory, FreeMemoryLeavesTwoHundredFiftySixBytes)
{
    MEMORYSTATUS ms{};
    ms.dwAvailPhys = 200;
    vxwin_set_memory_status(&ms);
    uint32_t size = 1;
    EXPECT_EQ(emm_free(3, &size), 0);
    EXPECT_EQ(size, 0u);
    ms.dwAvailPhys = 1256;
    vxwin_set_memory_status(&ms);
    EXPECT_EQ(emm_free(3, &size), 0);
    EXPECT_EQ(size, 1000u);
    int32_t h = 0;
    EXPECT_EQ(emm_alfb(1001, &size, 3, &h, nullptr), EMM_ENOMEM);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(emm_alfb(1000, &size, 3, &h, nullptr), 0);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(bytes_of(h).size(), 1000u);
    int32_t seg = 1;
    EXPECT_EQ(omf_tfindb(0, 0, &size, &seg), OM_ENOMEM);
    EXPECT_EQ(size, 1256u);
    EXPECT_EQ(seg, 0);
    vxwin_set_memory_status(nullptr);
}

TEST_F(Memory, TransactionsAndUnavailableCalls)
{
    int32_t tid = 77;
    EXPECT_EQ(emm_tbegin(0, 0, &tid), 0);
    EXPECT_EQ(tid, 77);
    EXPECT_EQ(emm_tconfirm(tid, 0), 0);
    EXPECT_EQ(emm_tabort(tid, 0), EMM_EDAMAGED);
    EXPECT_EQ(emm_statist(nullptr), EMM_ENOMEM);
    EXPECT_EQ(emm_diag(), EMM_ENOMEM);
}

// ---- purgeable blocks ----

// A purgeable block laid out as a cache entry.
int32_t cache_block(int32_t ustime, uint8_t gstat = 0, uint32_t size = 100)
{
    int32_t h;
    void* p;
    EXPECT_EQ(emm_alloc(size, 0x42, &h, &p), 0);
    OCA o{};
    o.hd.type = RK_OCA;
    o.hd.gstat = gstat;
    o.ustime = ustime;
    std::memcpy(p, &o, sizeof o);
    emm_ewrite(h);
    return h;
}

TEST_F(Memory, PurgeTakesTheLeastUsedFirstAndSparesProtectedAndLockedBlocks)
{
    dwCacheLimit = 500;
    int32_t a = cache_block(30), b = cache_block(10), c = cache_block(20), d = cache_block(10);
    int32_t prot = cache_block(0, 0x10);
    // Each further 100 bytes purge one block: first b (ustime 10, the lower slot) ...
    int32_t never = cache_block(0x7FFFFFFF);
    EXPECT_FALSE(alive(b));
    EXPECT_TRUE(alive(d));
    // ... then d; the new block takes b's slot, the lowest empty one.
    int32_t locked = cache_block(-50);
    EXPECT_EQ(locked, b);
    EXPECT_FALSE(alive(d));
    EXPECT_TRUE(alive(a));
    EXPECT_TRUE(alive(c));
    lock(locked, kRead);
    // A limit of 0 purges every unlocked, unprotected cache block.
    dwCacheLimit = 0;
    int32_t e = cache_block(5);
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(c));
    EXPECT_TRUE(alive(prot));
    EXPECT_TRUE(alive(never));
    EXPECT_TRUE(alive(locked));
    EXPECT_TRUE(alive(e));
}

TEST_F(Memory, ReleasedCacheBlocksNoLongerCountAgainstTheLimit)
{
    dwCacheLimit = 250;
    int32_t a = cache_block(1), b = cache_block(2);
    emm_rel(a);
    emm_rel(b);
    int32_t c = cache_block(3);
    int32_t d = cache_block(4);
    EXPECT_TRUE(alive(c));
    EXPECT_TRUE(alive(d));
}

}  // namespace
