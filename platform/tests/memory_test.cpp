/*
 * Checks the Win32 heap calls in their Global and Local forms, and the memory status queries,
 * against exact return values and last-error codes. Moveable blocks go through lock, unlock,
 * resize and discard, and need a lock to reach their bytes; fixed blocks use their address as the
 * handle. Order matters within a test, since lock counts and the last error carry over from one
 * call to the next. The status test installs fixed figures and has to take them back, or later
 * readings would stay fixed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/memory.h"

namespace {

TEST(MemoryTest, MoveableBlockCountsLocksAndFindsItsHandle) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
    // Locks nest: the second returns the same address and raises the count to 2, so two unlocks
    // are needed below.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 16u);

    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // GlobalUnlock returns FALSE both when the last lock goes and when there was none; the last
    // error tells them apart. Seeding another code first shows that the call itself sets NO_ERROR.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(h), h);  // a second free is refused, not a double free
}

TEST(MemoryTest, FixedBlockIsItsOwnHandleAndHasNoLockCount) {
    HLOCAL h = LocalAlloc(LPTR, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LocalLock(h), h);
    EXPECT_EQ(LocalHandle(h), h);
    EXPECT_EQ(LocalFlags(h), 0u);
    EXPECT_FALSE(LocalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(LocalFree(h), nullptr);
}

TEST(MemoryTest, ReallocMoveableKeepsHandleAndContents) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);

    // Unlocked: may move, handle stays, the new tail is zeroed on request.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), h);
    // This lock is held across the next two resizes, which is what makes the block count as locked
    // there.
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalSize(h), size_t{1} << 20);

    // Locked: growing beyond the block fails unless the caller lets it move.
    EXPECT_EQ(GlobalReAlloc(h, 8 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), size_t{1} << 20);
    EXPECT_EQ(GlobalReAlloc(h, 8 << 20, GMEM_MOVEABLE), h);
    // The block may have moved, so the old p is stale and is fetched again. A count of 2 shows
    // that the first lock outlived the move.
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    GlobalUnlock(h);
    GlobalUnlock(h);

    // Size 0 discards the block; the handle survives and can be filled again.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDED);
    EXPECT_EQ(static_cast<char*>(GlobalLock(h))[31], 0);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(MemoryTest, ReallocFixedMovesOnlyWhenAllowed) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(h, nullptr);
    // Six bytes take in the terminator, so the string still fits after the cut to 8 and
    // EXPECT_STREQ can read it later.
    std::memcpy(h, "fixed", 6);

    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking stays in place
    EXPECT_EQ(GlobalSize(h), 8u);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 8u);

    HGLOBAL moved = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(static_cast<char*>(moved), "fixed");
    EXPECT_EQ(GlobalHandle(moved), moved);
    // Growth may also succeed in place, and then h is still the live block.
    if (moved != h) {
        EXPECT_EQ(GlobalSize(h), 0u);  // the old address is no handle any more
    }
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(MemoryTest, ZeroSizedMoveableStartsDiscarded) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDED));
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(MemoryTest, LocalAndGlobalShareBlocksButNameTheirOwnFlags) {
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    // The two discardable flags have different values (0x0F00 and 0x0100), so one block must
    // answer in the terms of the family that asks.
    EXPECT_EQ(LocalFlags(h), static_cast<UINT>(LMEM_DISCARDABLE));
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(MemoryTest, ForeignHandlesAreRefused) {
    int local = 0;
    // A stack address cannot be a heap handle. GlobalFree hands a refused handle back, whereas
    // null means success.
    HGLOBAL bogus = &local;
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(bogus), bogus);
    EXPECT_EQ(GlobalReAlloc(bogus, 10, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFlags(bogus), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalHandle(bogus), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(MemoryTest, MemoryStatusIsRealUntilATestFixesIt) {
    MEMORYSTATUS real{};
    GlobalMemoryStatus(&real);
    EXPECT_EQ(real.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_GT(real.dwTotalPhys, 0u);
    EXPECT_LE(real.dwAvailPhys, real.dwTotalPhys);
    EXPECT_LE(real.dwMemoryLoad, 100u);
    EXPECT_GE(real.dwTotalPageFile, real.dwTotalPhys);

    // The length is left 0 here on purpose: GlobalMemoryStatus has to fill it in itself.
    const MEMORYSTATUS fixed{0, 37, 64u << 20, 16u << 20, 128u << 20, 100u << 20, 0x7FFE0000, 0x7F000000};
    vxwin_set_memory_status(&fixed);
    MEMORYSTATUS got{};
    GlobalMemoryStatus(&got);
    EXPECT_EQ(got.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(got.dwMemoryLoad, 37u);
    EXPECT_EQ(got.dwAvailPhys, 16u << 20);
    EXPECT_EQ(got.dwAvailPageFile, 100u << 20);
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_EQ(ex.ullTotalPhys, 64u << 20);

    // Null brings the real figures back. The total is compared because available memory can change
    // between two calls.
    vxwin_set_memory_status(nullptr);
    GlobalMemoryStatus(&got);
    EXPECT_EQ(got.dwTotalPhys, real.dwTotalPhys);

    ex.dwLength = sizeof(MEMORYSTATUS);
    EXPECT_FALSE(GlobalMemoryStatusEx(&ex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
