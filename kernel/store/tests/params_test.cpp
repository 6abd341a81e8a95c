// The program-wide parameter blocks: one static instance each, zero until the setup fills them,
// and the pointer lists handed to callers that convert the defaults to another base measure.
// Field order and sizes are checked where the blocks are declared.

#include <gtest/gtest.h>

#include <vector>

#include "vxkernel.h"

namespace {

bool all_zero(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i])
            return false;
    }
    return true;
}

TEST(Params, OneZeroedInstanceEach)
{
    MMPB* mm = set_mmpb();
    PMPB* pm = set_pmpb();
    SPB* sp = set_spb();
    EXPECT_TRUE(all_zero(mm, sizeof(MMPB)));
    EXPECT_TRUE(all_zero(pm, sizeof(PMPB)));
    EXPECT_TRUE(all_zero(sp, sizeof(SPB)));
    mm->cpspec = 2;
    EXPECT_EQ(set_mmpb(), mm);
    EXPECT_EQ(set_mmpb()->cpspec, 2);
    EXPECT_EQ(set_pmpb(), pm);
    EXPECT_EQ(set_spb(), sp);
    mm->cpspec = 0;
}

std::vector<int32_t*> until_null(int32_t** p)
{
    std::vector<int32_t*> v;
    while (*p)
        v.push_back(*p++);
    return v;
}

TEST(Params, MeasureListsPointIntoTheProgramBlock)
{
    int32_t **len = nullptr, **hnd = nullptr, **ruler = nullptr;
    set_measure(0, &len, &hnd, &ruler);
    MMPB* mm = set_mmpb();
    std::vector<int32_t*> lengths = until_null(len);
    ASSERT_EQ(lengths.size(), 27u);
    EXPECT_EQ(lengths[0], &mm->cpxoff);
    EXPECT_EQ(lengths[2], reinterpret_cast<int32_t*>(&mm->minlwidth));
    EXPECT_EQ(lengths[4], &mm->predsz[0]);
    EXPECT_EQ(lengths[17], &mm->predsz[13]);
    EXPECT_EQ(lengths[18], &mm->pw_lmarg);
    EXPECT_EQ(lengths[26], &mm->pw_max);
    EXPECT_EQ(until_null(hnd), (std::vector<int32_t*>{&mm->hfstlst, &mm->hplnlst, &mm->hplo, &mm->hstylst,
                                                      &mm->hmaclst, &mm->hsty, &mm->hlif, &mm->hraf,
                                                      &mm->dxmdlst, &mm->pxmdlst}));
    EXPECT_EQ(until_null(ruler), std::vector<int32_t*>{&mm->htr});
}

}  // namespace
