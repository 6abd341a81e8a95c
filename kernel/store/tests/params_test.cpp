// The program-wide parameter blocks: one static instance each, zero until the setup fills them,
// and the pointer lists handed to callers that convert the defaults to another base measure.
// Field order and sizes are checked where the blocks are declared.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "vxkernel.h"

namespace {

// Looks at the raw bytes, so padding and fields the tests never name count too. One non-zero byte
// is enough for false, and a length of 0 gives true.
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
    // Written through the first pointer and read back through a second call below, which shows
    // that both reach the same storage.
    mm->cpspec = 2;
    EXPECT_EQ(set_mmpb(), mm);
    EXPECT_EQ(set_mmpb()->cpspec, 2);
    EXPECT_EQ(set_pmpb(), pm);
    EXPECT_EQ(set_spb(), sp);
    // The block outlives the test, so the value is taken back for the tests that follow.
    mm->cpspec = 0;
}

// Collects the entries up to the null that ends the list and leaves the null out. A list without
// one would be read past its end.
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
    // An ASSERT, because the checks below index up to 26.
    ASSERT_EQ(lengths.size(), 27u);
    EXPECT_EQ(lengths[0], &mm->cpxoff);
    EXPECT_EQ(lengths[2], reinterpret_cast<int32_t*>(&mm->minlwidth));
    EXPECT_EQ(lengths[4], &mm->predsz[0]);
    // predsz starts at index 4, so its element 13 is due at 4 + 13 = 17, with pw_lmarg next.
    EXPECT_EQ(lengths[17], &mm->predsz[13]);
    EXPECT_EQ(lengths[18], &mm->pw_lmarg);
    EXPECT_EQ(lengths[26], &mm->pw_max);
    EXPECT_EQ(until_null(hnd), (std::vector<int32_t*>{&mm->hfstlst, &mm->hplnlst, &mm->hplo, &mm->hstylst,
                                                      &mm->hmaclst, &mm->hsty, &mm->hlif, &mm->hraf,
                                                      &mm->dxmdlst, &mm->pxmdlst}));
    EXPECT_EQ(until_null(ruler), std::vector<int32_t*>{&mm->htr});
}

}  // namespace

namespace {

class DefaultColours : public vxt::StoreTest {
protected:
    // Clears the block before the base class cleans up, so no handle to this test's objects stays
    // in static storage for the next one.
    void TearDown() override
    {
        *set_mmpb() = MMPB{};
        StoreTest::TearDown();
    }

    // Spreads the index over the three colour bytes, highest in red: 5 becomes 0, 0, 5 and
    // 0x010203 becomes 1, 2, 3.
    static RDEF indexed(uint32_t idx, uint8_t view = 3)
    {
        RDEF r{};
        r.view = view;
        r.spec = 1;
        r.red = uint8_t(idx >> 16);
        r.green = uint8_t(idx >> 8);
        r.blue = uint8_t(idx);
        return r;
    }
    static uint32_t bits(RDEF r)
    {
        uint32_t v;
        std::memcpy(&v, &r, 4);
        return v;
    }
};

// The default line, raster area and style refer to colours by index; set_c_check keeps those
// indices inside the colour list in force (here the defaults' own).
TEST_F(DefaultColours, ReferencesStayInsideTheColourListInForce)
{
    MMPB* mm = set_mmpb();
    mm->hfstlst = vxt::make(RK_GSL, RK_FST);
    mm->hlif = vxt::make(RK_LIF);
    mm->hraf = vxt::make(RK_RAF);
    mm->hsty = vxt::make(RK_STY);
    const auto set = [&](int32_t h, size_t off, RDEF r) { ASSERT_EQ(emm_put(h, uint32_t(off), 4, &r), 0); };
    const auto get = [&](int32_t h, size_t off) {
        RDEF r{};
        EXPECT_EQ(emm_get(h, uint32_t(off), 4, &r), 0);
        return bits(r);
    };
    const size_t trdef = offsetof(STY, sd) + offsetof(STYD, trdef);
    // spec stays 0 here, so this is a colour and not an index, and the check has to leave it
    // alone.
    RDEF direct{};
    direct.view = 1;
    direct.red = 200;

    set(mm->hraf, offsetof(RAF, arast), indexed(5));
    set(mm->hlif, offsetof(LIF, srast), indexed(2));
    set(mm->hsty, trdef, direct);
    ASSERT_EQ(set_c_check(), 0);
    RDEF none{};
    none.view = 3;
    EXPECT_EQ(get(mm->hraf, offsetof(RAF, arast)), bits(none)) << "an empty list: no colour, view kept";
    EXPECT_EQ(get(mm->hlif, offsetof(LIF, srast)), bits(none));
    EXPECT_EQ(get(mm->hsty, trdef), bits(direct));

    // Three entries make 2 the last valid index, so 5 is pulled back to 2 and 2 stays. The first
    // check wiped both references, so they are set again.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dsm_link(vxt::make(RK_FST), mm->hfstlst), 0);
    set(mm->hraf, offsetof(RAF, arast), indexed(5));
    set(mm->hlif, offsetof(LIF, srast), indexed(2));
    ASSERT_EQ(set_c_check(), 0);
    EXPECT_EQ(get(mm->hraf, offsetof(RAF, arast)), bits(indexed(2))) << "past the end: the last colour";
    EXPECT_EQ(get(mm->hlif, offsetof(LIF, srast)), bits(indexed(2)));

    mm->hlif = 0;
    EXPECT_LT(set_c_check(), 0) << "a missing default object";
}

}  // namespace
