#pragma once
// Shared by the store tests: a fresh memory manager for every test and a refusing allocator.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../seam.h"
#include "vxkernel.h"

namespace vxt {

inline int g_fail_at = 0;  // refuse the allocation with this number; 0: none
inline int g_allocs = 0;

inline bool count_and_fail() { return ++g_allocs == g_fail_at; }

// Refuses the n-th block allocation from now on (1: the next one); 0 lets every one through.
inline void fail_allocation(int n)
{
    g_allocs = 0;
    g_fail_at = n;
    vxk_seam::set_alloc_fault(n ? count_and_fail : nullptr);
}

// Every test starts with an empty slot table (the first handle is 3 again) and the default
// cache limit.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        dwCacheLimit = 0x400000;
        fail_allocation(0);
    }
    void TearDown() override { fail_allocation(0); }
};

// The data bytes of a block, whatever its lock state.
inline std::string bytes_of(int32_t h)
{
    uint32_t size = 0;
    if (emm_size(h, &size) < 0)
        return "<invalid>";
    std::string s(size, '\0');
    if (size)
        emm_get(h, 0, size, s.data());
    return s;
}

// A new store object.
inline int32_t make(uint8_t kind, uint8_t stype = 0)
{
    int32_t h = 0;
    EXPECT_EQ(dsm_ocreate(kind, stype, &h), 0) << int(kind);
    return h;
}

// Whether a handle still names a block.
inline bool alive(int32_t h) { return emm_size(h, nullptr) == 0; }

template <class T>
T read_rec(int32_t h)
{
    T t{};
    EXPECT_EQ(emm_get(h, 0, sizeof(T), &t), 0);
    return t;
}

// The elements of a list object, and the owners of an object in order.
inline std::vector<int32_t> elements(int32_t hlst)
{
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(hlst, &n), 0);
    std::vector<int32_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(dsm_lstsub(hlst, i, &v[i]), 0);
    return v;
}

inline std::vector<int32_t> owners(int32_t h)
{
    std::vector<int32_t> v;
    EXPECT_EQ(dsm_ownfunc(
                  h,
                  [](DOWNER* d) {
                      static_cast<std::vector<int32_t>*>(d->par)->push_back(d->hown);
                      return int32_t{0};
                  },
                  0, &v),
              0);
    return v;
}

inline int32_t u32_at(int32_t h, uint32_t off)
{
    int32_t v = 0;
    EXPECT_EQ(emm_get(h, off, 4, &v), 0);
    return v;
}

}  // namespace vxt
