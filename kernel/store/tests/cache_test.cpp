// Object cache lists: entering, finding, protecting and releasing entries, growth and shrinking of
// the list, and the memory manager's purge taking entries out of their lists.

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "vxwin/system.h"

namespace {

using vxt::alive;
using vxt::bytes_of;
using vxt::make;
using vxt::read_rec;

// Runs the object cache list calls against real records in the memory manager and reads the raw
// records back to check them. The tests build entries with chosen use figures, enter them in a
// list under twelve-byte keys, then look them up, protect them, release them or let a purge take
// them. A list holds a header, an array of handles and an array of keys, and both arrays must stay
// in step as entries leave. Protection lives in the entry itself as a count plus a mark in gstat.
// The purge tests depend on order: entries are made and entered first, and the cache limit is
// lowered afterwards.
class Cache : public vxt::StoreTest {};

// A cache entry with the given use figures, unprotected unless asked.
int32_t entry(int32_t crtime, int32_t ustime, bool protect = false)
{
    // The record is read, changed and written back whole, so the header fields set by make
    // survive. count and the 0x10 mark are set together because cma_protect and cma_unprotect keep
    // them in agreement.
    int32_t h = make(RK_OCA, 1);
    OCA o = read_rec<OCA>(h);
    o.crtime = crtime;
    o.ustime = ustime;
    o.count = protect ? 1 : 0;
    o.hd.gstat = protect ? 0x10 : 0;
    EXPECT_EQ(emm_put(h, 0, sizeof o, &o), 0);
    return h;
}

// Twelve equal letters fill a key exactly, without a terminator: key(0) is twelve times 'a',
// key(16) twelve times 'q'.
std::string key(int i) { return std::string(12, static_cast<char>('a' + i)); }

// nentry is the number of slots there is room for, noc the number in use, and bytes the real block
// size. With 12-byte keys each slot costs 16 bytes, 4 for the handle and 12 for the key, after a
// 24-byte header.
struct ListState {
    uint32_t nentry, noc, bytes;
};

ListState state(int32_t ocl)
{
    OCL o = read_rec<OCL>(ocl);
    return {o.nentry, o.noc, static_cast<uint32_t>(bytes_of(ocl).size())};
}

TEST_F(Cache, ListGrowsBySixteenEntriesAndShrinksBackWhenSixteenStayFree)
{
    int32_t ocl = make(RK_OCL, 3);  // 12-byte keys
    std::vector<int32_t> es;
    for (int i = 0; i < 17; ++i) {
        es.push_back(entry(1, 0));
        // 99 is no valid position here, so a call that leaves idx unwritten fails the comparison.
        uint32_t idx = 99;
        ASSERT_EQ(cma_alloc(ocl, key(i).data(), es[i], &idx), 0);
        EXPECT_EQ(idx, static_cast<uint32_t>(i));
        EXPECT_EQ(read_rec<OCA>(es[i]).hd.own, ocl);
        // Sixteen entries fill the first step exactly; only the seventeenth makes the list grow to
        // 32 slots.
        if (i == 15) {
            EXPECT_EQ(state(ocl).nentry, 16u);
        }
    }
    EXPECT_EQ(state(ocl).nentry, 32u);
    EXPECT_EQ(state(ocl).bytes, 24u + 32 * 16);

    // Takes the original entry numbers in list order. After entry 3 leaves, key(4) must be found
    // at position 3 with its own handle, which fails if handles and keys were moved unequally. A
    // failed ASSERT leaves only this lambda, not the test.
    auto check_keys = [&](std::vector<int> live) {
        for (size_t pos = 0; pos < live.size(); ++pos) {
            std::string k = key(live[pos]);
            int32_t h = 0;
            uint32_t idx = 99;
            ASSERT_EQ(cma_find(ocl, CMA_BYKEY, k.data(), &h, &idx), 0) << live[pos];
            EXPECT_EQ(h, es[live[pos]]);
            EXPECT_EQ(idx, pos);
        }
    };
    check_keys({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

    // Removing entry 3 leaves 16 slots free: the list shrinks to 16, the keys close up.
    ASSERT_EQ(cma_rel(ocl, CMA_BYINDEX, nullptr, 0, 3), 0);
    // The lookups above counted a use of this entry, so it was protected when released and is
    // freed all the same.
    EXPECT_FALSE(alive(es[3]));
    EXPECT_EQ(state(ocl).nentry, 16u);
    EXPECT_EQ(state(ocl).noc, 16u);
    EXPECT_EQ(state(ocl).bytes, 24u + 16 * 16);
    check_keys({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

    // Fewer than 16 would stay free: the list keeps its size.
    std::string k = key(0);
    ASSERT_EQ(cma_rel(ocl, CMA_BYKEY, k.data(), 0, 0), 0);
    EXPECT_EQ(state(ocl).nentry, 16u);
    EXPECT_EQ(state(ocl).noc, 15u);
    check_keys({1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Fourteen releases leave one entry in 16 slots. With 15 free the list still keeps its size.
    for (int i : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        ASSERT_EQ(cma_rel(ocl, CMA_BYHANDLE, nullptr, es[i], 0), 0);
    check_keys({16});
    // The last release makes 16 slots free, so the list drops to its bare 24-byte header.
    ASSERT_EQ(cma_rel(ocl, CMA_BYHANDLE, nullptr, es[16], 0), 0);
    EXPECT_EQ(state(ocl).nentry, 0u);
    EXPECT_EQ(state(ocl).bytes, 24u);
}

TEST_F(Cache, FindCountsAUseOfTheEntryItFinds)
{
    int32_t ocl = make(RK_OCL, 3);
    int32_t a = entry(7, 0), b = entry(7, 3);
    ASSERT_EQ(cma_alloc(ocl, key(0).data(), a, nullptr), 0);
    ASSERT_EQ(cma_alloc(ocl, key(1).data(), b, nullptr), 0);

    // When finding by handle, h is input and idx is output.
    int32_t h = b;
    uint32_t idx = 99;
    ASSERT_EQ(cma_find(ocl, CMA_BYHANDLE, nullptr, &h, &idx), 0);
    EXPECT_EQ(idx, 1u);
    OCA o = read_rec<OCA>(b);
    EXPECT_EQ(o.count, 1u);
    // A find adds the entry's crtime to its ustime: 3 + 7 = 10. Entries costly to build thus gain
    // more weight against the purge.
    EXPECT_EQ(o.ustime, 10);
    EXPECT_EQ(o.hd.gstat, 0x10);
    EXPECT_EQ(read_rec<OCA>(a).count, 0u);

    char k[12];
    h = 0;
    idx = 0;
    // When finding by index, idx is input, and both the key and the handle are filled in.
    ASSERT_EQ(cma_find(ocl, CMA_BYINDEX, k, &h, &idx), 0);
    EXPECT_EQ(h, a);
    EXPECT_EQ(std::string(k, 12), key(0));
    // Two entries occupy positions 0 and 1, so 2 is the first position past the end.
    idx = 2;
    EXPECT_EQ(cma_find(ocl, CMA_BYINDEX, k, &h, &idx), DSM_ENOTFOUND);
    std::string other = key(5);
    EXPECT_EQ(cma_find(ocl, CMA_BYKEY, other.data(), &h, &idx), DSM_ENOTFOUND);
    EXPECT_EQ(cma_find(ocl, 3, other.data(), &h, &idx), DSM_ENOTFOUND);
}

TEST_F(Cache, ProtectionCountsAndReleaseFreesEvenAProtectedEntry)
{
    int32_t ocl = make(RK_OCL, 3);
    int32_t e = entry(1, 0, true);
    ASSERT_EQ(cma_unprotect(e), 0);
    EXPECT_EQ(read_rec<OCA>(e).count, 0u);
    EXPECT_EQ(read_rec<OCA>(e).hd.gstat, 0);
    // An extra unprotect succeeds and the count stays at 0 instead of wrapping.
    ASSERT_EQ(cma_unprotect(e), 0);
    EXPECT_EQ(read_rec<OCA>(e).count, 0u);
    ASSERT_EQ(cma_protect(e), 0);
    ASSERT_EQ(cma_protect(e), 0);
    EXPECT_EQ(read_rec<OCA>(e).count, 2u);
    EXPECT_EQ(read_rec<OCA>(e).hd.gstat, 0x10);
    ASSERT_EQ(cma_unprotect(e), 0);
    // The count went from 2 to 1, and the mark goes only when it reaches 0.
    EXPECT_EQ(read_rec<OCA>(e).hd.gstat, 0x10);

    // Protecting a record that is no cache entry succeeds without changing a byte of it.
    int32_t frame = make(RK_FRH);
    std::string before = bytes_of(frame);
    EXPECT_EQ(cma_protect(frame), 0);
    EXPECT_EQ(bytes_of(frame), before);

    ASSERT_EQ(cma_alloc(ocl, key(0).data(), e, nullptr), 0);
    ASSERT_EQ(cma_rel(ocl, CMA_BYHANDLE, nullptr, e, 0), 0);
    EXPECT_FALSE(alive(e));
    EXPECT_EQ(read_rec<OCL>(ocl).noc, 0u);
}

TEST_F(Cache, AUseEndedWithItsTimeLeavesTheEntryAsProtectAndUnprotect)
{
    // Ended through the handle or inside the caller's own lock: the count and mark as
    // cma_unprotect leaves them, the use time the one given; a record of another kind only gets
    // the time, one too short for it an error.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "handle");
        // Both ways of ending a use share this signature. In the open case the pointer is used
        // only between emm_write and emm_ewrite, and the result is kept until the lock has ended.
        auto end = [&](int32_t h, int32_t now) {
            if (!open)
                return cma_unprotect_at(h, now);
            void* p = nullptr;
            uint32_t size = 0;
            EXPECT_EQ(emm_write(h, &p, &size), 0);
            const int32_t r = cma_unprotect_open(p, size, now);
            emm_ewrite(h);
            return r;
        };
        const int32_t e = entry(5, 40);
        if (open) {
            void* p = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(emm_write(e, &p, &size), 0);
            cma_protect_open(p, size);
            cma_protect_open(p, size);
            emm_ewrite(e);
        } else {
            ASSERT_EQ(cma_protect(e), 0);
            ASSERT_EQ(cma_protect(e), 0);
        }
        EXPECT_EQ(read_rec<OCA>(e).count, 2u);
        // Each of the two protects added crtime: 40 + 5 + 5 = 50. Ending a use replaces this sum
        // with the given time.
        EXPECT_EQ(read_rec<OCA>(e).ustime, 50);
        ASSERT_EQ(end(e, 1234), 0);
        EXPECT_EQ(read_rec<OCA>(e).count, 1u);
        EXPECT_EQ(read_rec<OCA>(e).hd.gstat, 0x10);
        EXPECT_EQ(read_rec<OCA>(e).ustime, 1234);
        ASSERT_EQ(end(e, 1300), 0);
        // The count is already 0 and stays there, yet the time is still written.
        ASSERT_EQ(end(e, 1400), 0);
        EXPECT_EQ(read_rec<OCA>(e).count, 0u);
        EXPECT_EQ(read_rec<OCA>(e).hd.gstat, 0);
        EXPECT_EQ(read_rec<OCA>(e).ustime, 1400);

        const int32_t frame = make(RK_FRH);
        std::string before = bytes_of(frame);
        ASSERT_EQ(end(frame, 77), 0);
        // The use time lies at byte 12, and 77 is 0x4d in little-endian order. Only these four
        // bytes of the frame may differ.
        const int32_t at = 12;
        std::memcpy(before.data() + at, "\x4d\0\0\0", 4);
        EXPECT_EQ(bytes_of(frame), before);

        const int32_t tiny = make(RK_OCA, 1);
        // Eight bytes end before the time field at byte 12.
        ASSERT_EQ(emm_resz(tiny, 8, nullptr), 0);
        EXPECT_EQ(end(tiny, 1), EMM_ERANGE);
    }
}

TEST_F(Cache, RefusedEntries)
{
    int32_t ocl = make(RK_OCL, 3), other = make(RK_OCL, 3);
    int32_t e = entry(1, 0);
    ASSERT_EQ(cma_alloc(other, key(0).data(), e, nullptr), 0);
    // An entry belongs to one list at a time; the other list already owns e.
    EXPECT_EQ(cma_alloc(ocl, key(0).data(), e, nullptr), DSM_ENOTLINKED);
    int32_t f = entry(1, 0);
    uint8_t sstat = 0x40;
    emm_put(ocl, offsetof(GSH, sstat), 1, &sstat);
    EXPECT_EQ(cma_alloc(ocl, key(0).data(), f, nullptr), DSM_EINDEX);
    EXPECT_EQ(cma_alloc(make(RK_GSL), key(0).data(), f, nullptr), DSM_EKIND);
    // The refusals must leave no trace: f is still unowned and the list still empty.
    EXPECT_EQ(read_rec<OCA>(f).hd.own, 0);
    EXPECT_EQ(read_rec<OCL>(ocl).noc, 0u);
}

// Three entries under a small limit; a new entry makes the memory manager purge the least used
// unprotected one (b), which leaves its list.
struct PurgeSetup {
    // a, b, c and p are entered in this order, so they take slots 0 to 3.
    int32_t ocl, a, b, c, p;
};

PurgeSetup fill_and_purge(bool holes)
{
    PurgeSetup s{};
    s.ocl = make(RK_OCL, 3);
    s.a = entry(1, 5);
    s.b = entry(1, 1);
    s.c = entry(1, 3);
    s.p = entry(1, 0, true);  // least used, but protected
    for (int32_t e : {s.a, s.b, s.c, s.p})
        EXPECT_EQ(cma_alloc(s.ocl, key(e == s.a ? 0 : e == s.b ? 1 : e == s.c ? 2 : 3).data(), e, nullptr), 0);
    // The mark has to come after the entries, because cma_alloc refuses a list that carries it.
    if (holes) {
        uint8_t sstat = 0x40;
        emm_put(s.ocl, offsetof(GSH, sstat), 1, &sstat);
    }
    // Four entries already fill this limit, so the next one made forces out exactly one.
    dwCacheLimit = 4 * sizeof(OCA);
    make(RK_OCA, 1);
    return s;
}

TEST_F(Cache, APurgedEntryLeavesItsList)
{
    PurgeSetup s = fill_and_purge(false);
    EXPECT_FALSE(alive(s.b));
    EXPECT_TRUE(alive(s.a) && alive(s.c) && alive(s.p));
    EXPECT_EQ(read_rec<OCL>(s.ocl).noc, 3u);
    // a keeps position 0, while c and p each move down by one to close the gap.
    for (auto [k, h, idx] : {std::tuple{0, s.a, 0u}, {2, s.c, 1u}, {3, s.p, 2u}}) {
        std::string kk = key(k);
        int32_t found = 0;
        uint32_t i = 99;
        ASSERT_EQ(cma_find(s.ocl, CMA_BYKEY, kk.data(), &found, &i), 0);
        EXPECT_EQ(found, h);
        EXPECT_EQ(i, idx);
    }
    std::string b = bytes_of(s.ocl);
    int32_t last;
    // Three entries remain, so the fourth handle slot, 12 bytes past the header, must have been
    // cleared after the move.
    std::memcpy(&last, b.data() + sizeof(OCL) + 12, 4);
    EXPECT_EQ(last, 0);
}

TEST_F(Cache, APurgedEntryOfAListWithFixedSlotsLeavesAHole)
{
    PurgeSetup s = fill_and_purge(true);
    EXPECT_FALSE(alive(s.b));
    std::string b = bytes_of(s.ocl);
    int32_t slots[4];
    std::memcpy(slots, b.data() + sizeof(OCL), sizeof slots);
    // The other handles keep their slots, so noc counts used slots here and does not mark the end
    // of them.
    EXPECT_EQ(slots[0], s.a);
    EXPECT_EQ(slots[1], 0);
    EXPECT_EQ(slots[2], s.c);
    EXPECT_EQ(slots[3], s.p);
    EXPECT_EQ(read_rec<OCL>(s.ocl).noc, 3u);
}

TEST_F(Cache, TimerRecordsTheTicksThatBuildingTook)
{
    // A manual clock makes the elapsed time exact, whatever the speed of the machine.
    vxwin_clock_set_manual(true);
    OCA o{};
    o.ustime = 40;
    cma_timer(&o, 0);
    vxwin_clock_advance(1000);
    cma_timer(&o, 1);
    vxwin_clock_reset();
    EXPECT_EQ(o.crtime, 201);
    EXPECT_EQ(o.ustime, 0);
}

}  // namespace
