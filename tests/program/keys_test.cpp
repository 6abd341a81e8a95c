// Keyboard translation in the program's message loop: key presses become key events with
// normalised codes before Windows sees them; menu mnemonics, the keypad's character codes typed
// with Alt and the macro-prefix key; the owner of a document window gets its keys.

#include "program.h"

#include <functional>
#include <vector>

#include "vxk/params.h"
#include "vxk/window.h"

namespace {

struct Key {
    int32_t target;
    uint16_t kcode;
    uint8_t spec1;
    bool operator==(const Key&) const = default;
};

std::vector<Key> sent;

}  // namespace

// The program's events are recorded here in place of the kernel's dispatch.
int32_t evm_dispatch(int32_t id, EVD* evd)
{
    if (evd->t.type == EV_KEY) {
        EXPECT_EQ(evd->source, 3);
        sent.push_back({id, uint16_t(evd->kcode), uint8_t(evd->t.spec1)});
    }
    return 0;
}

namespace {

using program::Program;

// A key typed with modifiers held.
void chord(Program& p, std::initializer_list<UINT> held, UINT vk)
{
    for (UINT m : held)
        p.key(m, true);
    p.press(vk);
    for (UINT m : held)
        p.key(m, false);
}

// A key-down message as the display reports one, with its scan code and extended bit.
void posted_key(Program& p, UINT vk, UINT scan, bool extended)
{
    PostMessageA(GetFocus() ? GetFocus() : p.frame(), WM_KEYDOWN, vk,
                 LPARAM(1 | (scan << 16) | (extended ? 1u << 24 : 0u)));
    p.pump();
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        program::write_setup(dir / "keys.vsf", {});
    }
    vxtest::TempDir dir;
};

TEST_F(Keys, BecomeNormalisedKeyEvents)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "keys.vsf").string()), 0);
        struct Case {
            const char* name;
            std::function<void()> type;
            std::vector<uint16_t> codes;
        };
        const Case cases[] = {
            {"Up", [&] { p.press(VK_UP); }, {0x8001}},
            {"Ctrl+Up", [&] { chord(p, {VK_CONTROL}, VK_UP); }, {0x8401}},
            {"Ctrl+A", [&] { chord(p, {VK_CONTROL}, 'A'); }, {0x8441}},
            {"Shift+A", [&] { chord(p, {VK_LSHIFT}, 'A'); }, {0x0241}},
            {"a", [&] { p.press('A'); }, {0x0061}},
            {"F10, F11, Escape", [&] { for (UINT vk : {VK_F10, VK_F11, VK_ESCAPE}) p.press(vk); },
             {0x8019, 0x801C, 0x801B}},
            {"grey Up", [&] { posted_key(p, VK_UP, 0x48, true); }, {0x8001}},
            {"keypad 8 with Num Lock off", [&] { posted_key(p, VK_UP, 0x48, false); }, {0xA001}},
            {"keypad Enter", [&] { posted_key(p, VK_RETURN, 0x1C, true); }, {0xA00D}},
            {"Alt+Q", [&] { chord(p, {VK_MENU}, 'Q'); }, {0x8851}},
            {"Alt+F4 is the system's Close", [&] { chord(p, {VK_MENU}, VK_F4); }, {}},
            {"Alt+F opens the File menu", [&] {
                 chord(p, {VK_MENU}, 'F');
                 p.press(VK_ESCAPE);
                 p.press(VK_ESCAPE);
             },
             {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            sent.clear();
            c.type();
            std::vector<uint16_t> codes;
            for (const Key& k : sent) {
                EXPECT_EQ(k.target, -1);
                EXPECT_EQ(k.spec1, 0);
                codes.push_back(k.kcode);
            }
            EXPECT_EQ(codes, c.codes);
        }
    });
}

// Alt held around a click leaves the menu bar alone, even when the click came together with
// typed keys (the loop then looks ahead for further keys before it takes the click); a lone Alt
// still calls the bar, whose keyboard mode then takes the next key.
TEST_F(Keys, AltAroundAClickLeavesTheMenuBarAlone)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "keys.vsf").string()), 0);
        RECT r{};
        GetClientRect(p.frame(), &r);
        const POINT middle = vxwin_client_point(p.frame(), r.right / 2, r.bottom / 2);
        for (UINT alt : {VK_MENU, VK_RMENU}) {
            SCOPED_TRACE(alt == VK_MENU ? "Alt" : "AltGr");
            vxwin_input_key('A', TRUE);
            vxwin_input_key('A', FALSE);
            vxwin_input_key(alt, TRUE);
            vxwin_input_click(middle, VK_LBUTTON);
            vxwin_input_key(alt, FALSE);
            p.pump();
            p.run_for(1000);
            sent.clear();
            p.press('A');
            EXPECT_EQ(sent, (std::vector<Key>{{-1, 0x61, 0}})) << "the bar took the key";
        }
        p.press(VK_MENU);
        sent.clear();
        p.press('A');
        EXPECT_TRUE(sent.empty()) << "a lone Alt left the bar alone";
        p.press(VK_ESCAPE);
        p.press(VK_ESCAPE);
    });
}

TEST_F(Keys, AltWithKeypadDigitsTypesACharacterCode)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "keys.vsf").string()), 0);
        set_mmpb()->nkcc_flags |= 0x1;  // "AltNumToASCII"
        const std::vector<std::pair<std::vector<UINT>, uint16_t>> cases = {
            {{VK_NUMPAD6, VK_NUMPAD5}, 0x0041},  // "A", without flags
            {{VK_NUMPAD5}, 0xA835},              // a single digit: function, keypad and Alt flags
            {{VK_NUMPAD2, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7}, 0x0007},  // 2567 & 0xFF
        };
        for (const auto& [digits, code] : cases) {
            sent.clear();
            p.key(VK_MENU, true);
            for (UINT d : digits)
                p.press(d);
            EXPECT_TRUE(sent.empty());
            p.key(VK_MENU, false);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].kcode, code);
        }
    });
}

TEST_F(Keys, TheMacroPrefixMarksTheNextKey)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "keys.vsf").string()), 0);
        set_mmpb()->fkey[21] = int16_t(0x801D);  // "MacroPrefix": F12
        sent.clear();
        p.press(VK_F12);
        p.press('Q');
        p.press(VK_F12);
        p.press(VK_F12);  // pressed twice, the prefix is cancelled
        p.press('Q');
        EXPECT_EQ(sent, (std::vector<Key>{{-1, 0x71, 1}, {-1, 0x71, 0}}));
    });
}

TEST_F(Keys, ADocumentWindowsKeysGoToItsOwner)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "keys.vsf").string()), 0);
        const int32_t owner = int32_t(vx_fourcc("OWNR"));
        HWND doc = nullptr;
        ASSERT_GE(wim_alloc(owner, 0, 0, &doc), 0);
        ASSERT_GE(wim_open(doc, 0, 0, 0, 0), 0);
        SetFocus(doc);
        p.pump();
        sent.clear();
        p.press(VK_DOWN);
        EXPECT_EQ(sent, (std::vector<Key>{{owner, 0x8002, 0}}));
    });
}

}  // namespace
