// The key-binding table: storing recordings beside the table in force, a memory failure in the
// middle, the recorder command with its key question, and loading the bindings at start-up.

#include "keykit.h"

#include "../../resource.h"
#include "../../store/seam.h"

namespace {

using kk::Bound;
using kk::KeyTest;

std::vector<uint8_t> bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

int32_t put(int32_t i, int16_t kcode, const std::vector<uint8_t>& macro, const char* name)
{
    return put_macro(i, kcode, uint32_t(macro.size()), macro.data(), name);
}

TEST_F(KeyTest, PutMacroAppendsAndReplacesWithOffsetsShifted)
{
    const auto ten = bytes({0x12, 0xC0, 0x17, 0xC0, 0x00, 0xD0, 'A', 'F', 'L', 'A'});
    const auto three = bytes({0x05, 0x40, 0x01});
    ASSERT_EQ(put(0, kk::kCtrlA, ten, "Ten"), 0);
    ASSERT_EQ(put(7, kk::kCtrlB, three, "Three"), 0);
    EXPECT_EQ(kk::bound(), (std::vector<Bound>{{kk::kCtrlA, ten, "Ten"}, {kk::kCtrlB, three, "Three"}}));

    // Replacing the 10-byte macro by a 4-byte one moves the later macro down by 6.
    const auto four = bytes({0x09, 0x90, 0x41, 0x84});
    ASSERT_EQ(put(0, kk::kF5, four, "Four"), 0);
    char* data = nullptr;
    const CKTAB* tab = evn_ckey(&data);
    ASSERT_EQ(tab[0].kcode, 2);
    EXPECT_EQ(tab[1].offset, 0);
    EXPECT_EQ(tab[1].size, 4);
    EXPECT_EQ(tab[2].offset, 4);
    evn_release();
    EXPECT_EQ(kk::bound(), (std::vector<Bound>{{kk::kF5, four, "Four"}, {kk::kCtrlB, three, "Three"}}));

    EXPECT_EQ(put_macro(-1, kk::kF5, 0, nullptr, ""), -20);
}

int allocations_left = -1;
bool refuse_allocation() { return allocations_left >= 0 && allocations_left-- == 0; }

TEST_F(KeyTest, MemoryFailureWhileStoringLeavesTheOldBindingsWorking)
{
    const auto a = bytes({0x12, 0xC0});
    const auto b = bytes({0x17, 0xC0, 0x18, 0xC0});
    ASSERT_EQ(put(0, kk::kCtrlA, a, "A"), 0);
    ASSERT_EQ(put(1, kk::kCtrlB, b, "B"), 0);
    const std::vector<Bound> before = kk::bound();
    vxk_seam::set_alloc_fault(refuse_allocation);
    // Each of the four new blocks in turn cannot be had.
    for (int failing = 0; failing < CKT_NBLOCKS; ++failing) {
        allocations_left = failing;
        EXPECT_EQ(put(0, kk::kF5, bytes({1, 2, 3, 4, 5, 6}), "New"), EMM_ENOMEM) << failing;
        allocations_left = -1;
        EXPECT_EQ(kk::bound(), before) << failing;
    }
    vxk_seam::set_alloc_fault(nullptr);
    // Nothing stays locked or half-built: the next recording goes in.
    ASSERT_EQ(put(2, kk::kF5, a, "C"), 0);
    EXPECT_EQ(kk::bound().size(), 3u);
}

// Records one menu command with the recorder on, and stops it.
void record_and_stop(HWND status, const char* help)
{
    EVD on = kk::menu(EV_RECCMD);
    ASSERT_EQ(evm_dispatch(-1, &on), 0);
    SetWindowTextA(status, help);
    EVD cmd = kk::menu(18);
    ASSERT_EQ(evm_dispatch(-1, &cmd), 0);
    EVD off = kk::key(EV_RECKEY);
    ASSERT_EQ(evm_dispatch(-1, &off), 0);
}

TEST_F(KeyTest, RecorderCommandStartsAndStops)
{
    EVD on = kk::menu(EV_RECCMD);
    ASSERT_EQ(evm_dispatch(-1, &on), 0);
    EXPECT_TRUE(recorder_checked());
    // Stopped before anything was recorded: the buffer is empty.
    EVD off = kk::key(EV_RECKEY);
    ASSERT_EQ(evm_dispatch(-1, &off), 0);
    EXPECT_FALSE(recorder_checked());
    EXPECT_EQ(kk::alerts, std::vector<int>{42});
    EXPECT_TRUE(kk::key_starts.empty());

    // A recording bound to a free key is appended, named after the command's help text.
    kk::keys = {kk::kCtrlA};
    record_and_stop(status, "Opens a document");
    EXPECT_EQ(kk::bound(), (std::vector<Bound>{{kk::kCtrlA, bytes({0x12, 0xC0}), "Opens a document"}}));

    // Cancelling the key question discards the recording.
    record_and_stop(status, "Another");
    EXPECT_EQ(kk::key_starts.back(), 0);
    EXPECT_EQ(kk::bound().size(), 1u);
    EXPECT_EQ(kk::lines, (std::vector<std::string>{"PDM 18", "PDM 18"}));
}

TEST_F(KeyTest, KeyInUseAsksForANewKeyOrReplaces)
{
    struct Case {
        const char* name;
        std::vector<int> buttons;         // pressed in "Key Binding Already Used", in order
        std::deque<int16_t> keys;          // chosen keys
        std::vector<Bound> after;
    };
    const auto old = bytes({0x17, 0xC0});
    const auto fresh = bytes({0x12, 0xC0});
    // The binding is stored ignoring case: the same key still finds it.
    const int16_t stored = int16_t(kk::kCtrlA | NKC_CASE);
    const std::vector<Case> cases = {
        {"new key", {7}, {kk::kCtrlA, kk::kF5}, {{stored, old, "Old"}, {kk::kF5, fresh, "Fresh"}}},
        {"replace", {8}, {kk::kCtrlA}, {{kk::kCtrlA, fresh, "Fresh"}}},
        {"cancel", {9}, {kk::kCtrlA}, {{stored, old, "Old"}}},
        {"new key, then cancel", {7}, {kk::kCtrlA}, {{stored, old, "Old"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(put(0, stored, old, "Old"), 0);
        std::vector<std::string> shown;
        size_t pressed = 0;
        struct Ctx {
            std::vector<std::string>* shown;
            const std::vector<int>* buttons;
            size_t* pressed;
        } ctx{&shown, &c.buttons, &pressed};
        vxwin_set_dialog_hook(
            [](void* p, const VxDialogInfo* info) {
                auto* x = static_cast<Ctx*>(p);
                char name[300] = "";
                GetDlgItemTextA(info->hwnd, IDC_KEYUSED_NAME, name, sizeof name);
                x->shown->push_back(std::string(info->caption) + ": " + name);
                vxwin_dialog_press(info->hwnd, (*x->buttons)[(*x->pressed)++]);
            },
            &ctx);
        kk::keys = c.keys;
        record_and_stop(status, "Fresh");
        EXPECT_EQ(shown, std::vector<std::string>(c.buttons.size(), "Key Binding Already Used: Old"));
        EXPECT_EQ(kk::bound(), c.after);
        TearDown();
    }
}

TEST_F(KeyTest, StartUpLoadsTheKeyBindingFileOrAnEmptyTable)
{
    // Without the file the program runs with an empty table of its own.
    evn_evdis();
    ASSERT_NE(set_mmpb()->hckt, 0);
    EXPECT_TRUE(kk::bound().empty());
    EXPECT_TRUE(kk::alerts.empty());
    ASSERT_EQ(put(0, kk::kCtrlA, bytes({0x12, 0xC0}), "Open"), 0);
    ASSERT_EQ(evn_msave((dir / "KEYS.VKT").string().c_str(), set_mmpb()->hckt), 0);

    SetUp();
    evn_evdis();
    EXPECT_EQ(kk::bound(), (std::vector<Bound>{{kk::kCtrlA, bytes({0x12, 0xC0}), "Open"}}));
    // The record's blocks are the ones the lookup uses.
    int32_t h[CKT_NBLOCKS];
    ASSERT_EQ(vxk_keys::record_handles(set_mmpb()->hckt, h), 0);
    EXPECT_TRUE(std::equal(h, h + CKT_NBLOCKS, vxk_keys::cached()));
}

}  // namespace
