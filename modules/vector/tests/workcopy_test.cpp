// The 32-bit working copies of the selected objects: built in selection order, a group with its
// members ending exactly at its size, written back truncated with sizes, colours and lines kept.

#include <cstring>
#include <vector>

#include "objrec.h"
#include "vecdesk.h"

namespace {

using namespace vecrec;

class WorkCopy : public vectest::Desk {
protected:
    // The objects as the object block, every top-level record selected in order.
    void use(const std::string& objects, std::vector<uint32_t> selected)
    {
        block.assign(objects.begin(), objects.end());
        vec::pVvg = reinterpret_cast<int16_t*>(block.data());
        vec::size_path = uint32_t(block.size());
        sel = std::move(selected);
        vec::sob.psvoh = sel.data();
        vec::sob.svohsize = int32_t(4 * sel.size());
    }
    void TearDown() override
    {
        vec::sob = vec::sel_list{};
        vec::pVvg = nullptr;
        Desk::TearDown();
    }
    Bytes block;
    std::vector<uint32_t> sel;
};

TEST_F(WorkCopy, AGroupRoundTripKeepsItsMembers)
{
    const std::string line = object({0, 0, 0, 1, 16384, 16384, 15, 0});
    const std::string curve = object({0, 0, 0, 2, 100, 200, 300, 400, 500, 600, 15});
    const std::string g = group("", line + curve + subframe(0));
    const std::string all = curve + g + kEnd;
    use(all, {uint32_t(curve.size()), 0});
    void* addr = nullptr;
    int32_t size = 0, h = 0;
    ASSERT_EQ(vec::sword_to_slong(&addr, &size, &h), 0);
    // The group first, as selected: its working size ends where the curve's begins.
    const uint8_t* w = static_cast<const uint8_t*>(addr);
    vec::LGVOH lg;
    std::memcpy(&lg, w, sizeof lg);
    EXPECT_EQ(lg.visoff, sizeof(vec::LGVOH));
    const uint32_t lline = sizeof(vec::LVOH) + 2 * uint32_t(line.size() - sizeof(VOH));
    const uint32_t lcurve = sizeof(vec::LVOH) + 2 * uint32_t(curve.size() - sizeof(VOH));
    EXPECT_EQ(lg.nxtoff, sizeof lg + lline + lcurve + sizeof(vec::LGVOH));
    EXPECT_EQ(uint32_t(size), lg.nxtoff + lcurve);
    vec::LVOH lc;
    std::memcpy(&lc, w + lg.nxtoff, sizeof lc);
    const int32_t* words = reinterpret_cast<const int32_t*>(w + lg.nxtoff + sizeof lc);
    EXPECT_EQ(std::vector<int32_t>(words, words + 11), (std::vector<int32_t>{0, 0, 0, 2, 100, 200, 300, 400, 500, 600, 15}));

    // Moved far in 32 bits, written back truncated; sizes and colours stay.
    lc.xpos = 70000;
    std::memcpy(static_cast<uint8_t*>(addr) + lg.nxtoff, &lc, sizeof lc);
    const Bytes before = block;
    ASSERT_EQ(vec::slong_to_sword(&addr, &size, &h), 0);
    EXPECT_EQ(h, 0);
    VOH v;
    std::memcpy(&v, block.data(), sizeof v);
    EXPECT_EQ(v.xpos, int16_t(70000 & 0xFFFF));
    Bytes rest = block;
    std::memcpy(rest.data() + offsetof(VOH, xpos), before.data() + offsetof(VOH, xpos), 2);
    EXPECT_EQ(rest, before);
}

TEST_F(WorkCopy, RefusedMemoryLeavesNoHalfBlock)
{
    const std::string line = object({0, 0, 0, 1, 16384, 16384, 15, 0});
    use(line + line + kEnd, {0, uint32_t(line.size())});
    static int allocations, refuse_at;
    for (refuse_at = 1;; ++refuse_at) {
        allocations = 0;
        const int32_t live = vxk_seam::live_blocks();
        vxk_seam::set_alloc_fault([] { return ++allocations == refuse_at; });
        void* addr = nullptr;
        int32_t size = 0, h = 0;
        const int32_t r = vec::sword_to_slong(&addr, &size, &h);
        vxk_seam::set_alloc_fault(nullptr);
        if (r == 0) {
            EXPECT_EQ(vec::slong_to_sword(&addr, &size, &h), 0);
            break;
        }
        EXPECT_EQ(h, 0) << refuse_at;
        EXPECT_EQ(vxk_seam::live_blocks(), live) << refuse_at;
        EXPECT_EQ(vec::slong_to_sword(&addr, &size, &h), 0) << "nothing to write back";
        ASSERT_LT(refuse_at, 20);
    }
}

}  // namespace
