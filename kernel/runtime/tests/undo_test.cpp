// The undo store: records undone and redone by their callbacks, what the Edit menu is told, and
// records dropped or kept when callbacks fail or new operations arrive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/memory.h"
#include "vxk/undo.h"

namespace {

// What the callbacks saw, as "op:value" with the value the record carried behind its header.
std::vector<std::string> calls;
int32_t answer = 0;
int32_t to_register = -1;  // registered from inside the callback when >= 0

// A record's own data: one number that each call swaps, as a move swaps two rectangles.
struct Record {
    _UHD hd;
    int32_t value;
};

int32_t swap_value(uint32_t op, int32_t hrec)
{
    Record r{};
    emm_get(hrec, 0, sizeof r, &r);
    calls.push_back(std::to_string(op) + ":" + std::to_string(r.value));
    if (to_register >= 0)
        undo_register(to_register);
    if (answer < 0)
        return answer;
    r.value = -r.value;
    emm_put(hrec, 0, sizeof r, &r);
    return answer;
}

int32_t make(uint32_t flags, const char* desc, int32_t value)
{
    Record r{};
    r.hd.flags = flags;
    r.hd.pfn = swap_value;
    std::memcpy(r.hd.desc, desc, std::min(std::strlen(desc), sizeof r.hd.desc));
    r.value = value;
    int32_t h = 0;
    void* p = nullptr;
    if (emm_alloc(sizeof r, 0, &h, &p) < 0)
        return 0;
    std::memcpy(p, &r, sizeof r);
    emm_ewrite(h);
    return h;
}

bool alive(int32_t h)
{
    uint32_t size = 0;
    return emm_size(h, &size) >= 0;
}

struct Info {
    uint32_t flags;
    std::string desc;
};

Info info(int32_t size = 64)
{
    Info i{99, {}};
    std::vector<char> buf(size_t(size), 'x');
    EXPECT_EQ(undo_ginfo(&i.flags, buf.data(), size), 0);
    i.desc = buf.data();
    return i;
}

class UndoStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        ASSERT_EQ(undo_ie(1), 0);
        calls.clear();
        answer = 0;
        to_register = -1;
    }
    void TearDown() override { EXPECT_EQ(undo_ie(0), 0); }
};

TEST_F(UndoStore, NothingHeldAnswersZeroAndCannotUndo)
{
    EXPECT_EQ(undo_action(UNDO_UNDO), 0);
    EXPECT_EQ(undo_action(UNDO_REDO), 0);
    EXPECT_TRUE(calls.empty());
    const Info i = info();
    EXPECT_EQ(i.flags, 0u);
    EXPECT_EQ(i.desc, "");
}

TEST_F(UndoStore, RecordUndoneRedoneAndUndoneAgain)
{
    const int32_t h = make(UHD_TOUNDO | UHD_TOREDO, "Move Frame", 5);
    ASSERT_NE(h, 0);
    ASSERT_EQ(undo_register(h), 0);
    EXPECT_EQ(info().flags, UNDO_HASUNDO);
    EXPECT_EQ(info().desc, "Move Frame");
    // Redo is not offered while the record waits to be undone.
    EXPECT_EQ(undo_action(UNDO_REDO), 0);
    EXPECT_TRUE(calls.empty());

    answer = 7;
    EXPECT_EQ(undo_action(UNDO_UNDO), 7);
    EXPECT_EQ(info().flags, UNDO_HASREDO);
    EXPECT_EQ(info().desc, "Move Frame");
    EXPECT_EQ(undo_action(UNDO_UNDO), 0);  // nothing left to undo

    EXPECT_EQ(undo_action(UNDO_REDO), 7);
    EXPECT_EQ(info().flags, UNDO_HASUNDO);
    // Both bits: undo wins.
    EXPECT_EQ(undo_action(UNDO_UNDO | UNDO_REDO), 7);
    EXPECT_EQ(undo_action(UNDO_REDO), 7);
    EXPECT_EQ(undo_action(UNDO_UNDO), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:5", "2:-5", "1:5", "2:-5", "1:5"}));
    EXPECT_TRUE(alive(h));
}

TEST_F(UndoStore, RecordsWithoutTheirBitAreFreedAfterUse)
{
    struct Case {
        uint32_t flags;
        bool redo_offered;   // after the undo
        bool undo_offered;   // after the redo
    };
    const Case cases[] = {
        {0, false, false},
        {UHD_TOUNDO, false, false},
        {UHD_TOREDO, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const int32_t h = make(c.flags, "Group", 1);
        ASSERT_EQ(undo_register(h), 0);
        EXPECT_EQ(undo_action(UNDO_UNDO), 0);
        EXPECT_EQ(info().flags, c.redo_offered ? UNDO_HASREDO : 0u);
        EXPECT_EQ(alive(h), c.redo_offered);
        if (c.redo_offered) {
            EXPECT_EQ(undo_action(UNDO_REDO), 0);
            EXPECT_EQ(info().flags, c.undo_offered ? UNDO_HASUNDO : 0u);
            EXPECT_FALSE(alive(h));
        }
    }
}

TEST_F(UndoStore, NewRecordDropsTheRedoAndClearingDropsAll)
{
    const int32_t first = make(3, "Move Frame", 1);
    ASSERT_EQ(undo_register(first), 0);
    ASSERT_EQ(undo_action(UNDO_UNDO), 0);
    ASSERT_EQ(info().flags, UNDO_HASREDO);

    const int32_t second = make(3, "Resize Frame", 2);
    ASSERT_EQ(undo_register(second), 0);
    EXPECT_FALSE(alive(first));
    EXPECT_EQ(info().flags, UNDO_HASUNDO);
    EXPECT_EQ(info().desc, "Resize Frame");
    EXPECT_EQ(undo_action(UNDO_REDO), 0);
    EXPECT_TRUE(calls.size() == 1);

    // Registering the held record again keeps it.
    ASSERT_EQ(undo_register(second), 0);
    EXPECT_TRUE(alive(second));

    // The change bracket's clearing.
    ASSERT_EQ(undo_register(0), 0);
    EXPECT_FALSE(alive(second));
    EXPECT_EQ(info().flags, 0u);
}

TEST_F(UndoStore, FailingCallbackKeepsTheRecordWhereItWas)
{
    const int32_t h = make(3, "Move Frame", 4);
    ASSERT_EQ(undo_register(h), 0);
    answer = -21;
    EXPECT_EQ(undo_action(UNDO_UNDO), -21);
    EXPECT_EQ(info().flags, UNDO_HASUNDO);
    answer = 0;
    ASSERT_EQ(undo_action(UNDO_UNDO), 0);
    answer = -21;
    EXPECT_EQ(undo_action(UNDO_REDO), -21);
    EXPECT_EQ(info().flags, UNDO_HASREDO);
    EXPECT_TRUE(alive(h));
}

// The reversal runs documents changes itself, whose bracket clears the store: the record being
// undone must survive that.
TEST_F(UndoStore, ClearingFromInsideTheCallbackSparesTheRecord)
{
    const int32_t h = make(3, "Move Frame", 4);
    ASSERT_EQ(undo_register(h), 0);
    to_register = 0;
    EXPECT_EQ(undo_action(UNDO_UNDO), 0);
    EXPECT_EQ(info().flags, UNDO_HASREDO);
    EXPECT_EQ(undo_action(UNDO_REDO), 0);
    EXPECT_EQ(info().flags, UNDO_HASUNDO);
    EXPECT_TRUE(alive(h));
    EXPECT_EQ(calls, (std::vector<std::string>{"1:4", "2:-4"}));
}

TEST_F(UndoStore, DescriptionIsCutToTheBuffer)
{
    ASSERT_EQ(undo_register(make(1, "Resize Frame", 0)), 0);
    EXPECT_EQ(info(1).desc, "");
    EXPECT_EQ(info(7).desc, "Resize");
    // A full 32-character field without terminator gives its 32 characters.
    const std::string full(32, 'd');
    ASSERT_EQ(undo_register(make(1, full.c_str(), 0)), 0);
    EXPECT_EQ(info(64).desc, full);
    uint32_t flags = 0;
    EXPECT_EQ(undo_ginfo(&flags, nullptr, 0), 0);
    EXPECT_EQ(flags, UNDO_HASUNDO);
}

}  // namespace
