// The module bar and the toolbar: the bar's width in whole slots, module changes by slot clicks and
// scroll buttons, help texts and bound keys under the pointer; the toolbar's commands sent to the
// owner of the top document window.

#include "program.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/testmod.h"
#include "vxk/keybind.h"
#include "vxk/keycode.h"
#include "vxk/mdiwin.h"
#include "vxk/status.h"
#include "vxk/window.h"

namespace {

using program::Program;

std::vector<std::string> log_lines;
void module_logged(const char* line) { log_lines.push_back(line); }

// The event lines of one type in the log, without their source and active-module tail.
std::vector<std::string> events(int type)
{
    std::vector<std::string> out;
    const std::string tag = " ev" + std::to_string(type) + " ";
    for (const std::string& l : log_lines) {
        if (l.find(tag) != l.npos)
            out.push_back(l.substr(0, l.find(" src")));
    }
    return out;
}

std::string status_text()
{
    char text[300] = {};
    GetWindowTextA(GetDlgItem(wind_getapp(), APP_STATUSBAR), text, sizeof text);
    return text;
}

// Nine copies of the test module, loaded in this order; "testa.vxm" is the module "TEST".
const char* const kModules[] = {"mod0.vxm", "mod1.vxm", "mod2.vxm", "mod3.vxm", "mod4.vxm",
                                "mod5.vxm", "mod6.vxm", "mod7.vxm", "testa.vxm"};

class Bars : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        log_lines.clear();
        std::filesystem::create_directory(dir / "MODULES");
        std::vector<std::string> names;
        for (const char* name : kModules) {
            std::filesystem::copy_file(VX_TESTA, dir / "MODULES" / name);
            names.push_back(name);
        }
        program::write_setup(dir / "bars.vsf", names);
        std::filesystem::current_path(dir.path());
    }

    // Starts the program with every module's log in log_lines.
    bool open(Program& p)
    {
        if (p.open("bars.vsf") != 0)
            return false;
        TMSINK sink{module_logged};
        int32_t at = -1;
        for (int32_t id; (id = evn_mfind(program::kTestModule, &at)) != 0;)
            xmd_xfunc(id, TM_SINK, &sink);
        log_lines.clear();
        return true;
    }

    HWND bar(Program& p) const { return GetDlgItem(p.frame(), APP_MODULEBAR); }
    HWND tools(Program& p) const { return GetDlgItem(p.frame(), APP_TOOLBAR); }

    void size_bar(Program& p, int width)
    {
        SetWindowPos(bar(p), nullptr, 0, 0, width, 34, SWP_NOMOVE | SWP_NOZORDER);
        p.pump();
    }

    // The module number of a module id.
    static int modnum(uint32_t id)
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        for (int i = 0; mods && i < n; ++i) {
            if (mods[i].pmod && mods[i].id == id)
                return i;
        }
        return -1;
    }
    static std::vector<int16_t> slots(int n) { return std::vector<int16_t>(evn_utmod(), evn_utmod() + n); }

    // Client x of the middle of slot k.
    int slot_x(int k) const { return c + 26 * k + 13; }
    // The bar's window width for n slots.
    int width_for(int n) const { return 26 * n + c + fx + 15; }

    vxtest::TempDir dir;
    const int c = GetSystemMetrics(SM_CXSIZE) / 2;
    const int fx = GetSystemMetrics(SM_CXFRAME);
};

TEST_F(Bars, TheModuleBarKeepsWholeSlotsBetweenSevenAndFortyTwo)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        // The kernel fills only the slots the bar has room for.
        RECT room;
        GetClientRect(bar(p), &room);
        const int shown = (room.right - fx - c) / 26;
        ASSERT_LT(shown, 9);
        EXPECT_GE(slots(shown)[shown - 1], 0);
        EXPECT_LT(slots(shown + 1)[shown], 0);

        const struct {
            int proposed;
            int slots;
        } cases[] = {
            {width_for(5), 7}, {width_for(7), 7}, {width_for(10) + 25, 10}, {width_for(42), 42}, {width_for(50), 42},
            {0, 7},
        };
        for (const auto& k : cases) {
            size_bar(p, k.proposed);
            RECT r;
            GetWindowRect(bar(p), &r);
            EXPECT_EQ(r.right - r.left, width_for(k.slots)) << k.proposed;
            // The scroll buttons stand at the right, beside the sizing edge.
            RECT client, b;
            GetClientRect(bar(p), &client);
            GetWindowRect(GetDlgItem(bar(p), 2), &b);
            MapWindowPoints(nullptr, bar(p), reinterpret_cast<POINT*>(&b), 2);
            EXPECT_EQ(b.left, client.right - 12 - fx) << k.proposed;
            EXPECT_EQ(b.top, 17) << k.proposed;
        }
    });
}

TEST_F(Bars, SlotClicksChangeTheModuleAndScrollButtonsMoveTheRow)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        size_bar(p, width_for(7));
        const int test = modnum(vx_fourcc("TEST"));
        ASSERT_GE(test, 0);
        // Seven slots for nine modules: the row is scrolled right until TEST shows in the last.
        for (int i = 0; i < 3 && slots(7)[6] != test; ++i) {
            vxwin_input_click(vxwin_client_point(GetDlgItem(bar(p), 2), 6, 7), VK_LBUTTON);
            p.pump();
        }
        const std::vector<int16_t> scrolled = slots(7);
        ASSERT_EQ(scrolled[6], test);
        ASSERT_TRUE(std::none_of(scrolled.begin(), scrolled.end(), [](int16_t m) { return m < 0; }));

        // The separator line on the slot's left and the button column send nothing; without the
        // checks both would count as TEST's slot.
        log_lines.clear();
        RECT client;
        GetClientRect(bar(p), &client);
        for (int x : {c + 26 * 6, int(client.right) - fx - 14}) {
            vxwin_input_click(vxwin_client_point(bar(p), x, 10), VK_LBUTTON);
            p.pump();
        }
        EXPECT_TRUE(events(EV_MODCHG).empty());

        const std::string expected = "TESTA ev13 m" + std::to_string(test) + " s0,0," + std::to_string(test);
        vxwin_input_click(vxwin_client_point(bar(p), slot_x(6), 10), VK_LBUTTON);
        p.pump();
        EXPECT_EQ(events(EV_MODCHG), std::vector<std::string>{expected});

        // Scrolling left brings back the row before it; the first five slots stay.
        vxwin_input_click(vxwin_client_point(GetDlgItem(bar(p), 1), 6, 7), VK_LBUTTON);
        p.pump();
        const std::vector<int16_t> back = slots(7);
        EXPECT_EQ(std::vector<int16_t>(back.begin(), back.begin() + 5),
                  std::vector<int16_t>(scrolled.begin(), scrolled.begin() + 5));
        EXPECT_EQ(back[6], scrolled[5]);
    });
}

TEST_F(Bars, AnEmptySlotSendsNothing)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        size_bar(p, width_for(12));
        ASSERT_LT(slots(12)[11], 0) << "nine modules in twelve slots";
        vxwin_input_click(vxwin_client_point(bar(p), slot_x(11), 10), VK_LBUTTON);
        p.pump();
        EXPECT_TRUE(events(EV_MODCHG).empty());
    });
}

// The pointer over the bars: the grip and sizing edge name themselves, a module without a help
// string leaves the status text but shows the key that activates it, a toolbar command without a
// key clears the key display.
TEST_F(Bars, ThePointerShowsHelpTextsAndBoundKeys)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        const auto move = [&](HWND h, int x, int y) {
            const POINT pt = vxwin_client_point(h, x, y);
            vxwin_input_mouse_move(pt.x, pt.y);
            p.pump();
        };
        const auto key_text = [&] {
            char text[32] = {};
            GetDlgItemTextA(tools(p), TB_KEYTEXT, text, sizeof text);
            return std::string(text);
        };
        const auto ctrl_shown = [&] { return IsDlgButtonChecked(tools(p), TB_KEYCTRL) == BST_CHECKED; };

        RECT client;
        GetClientRect(bar(p), &client);
        move(bar(p), c / 2, 10);
        EXPECT_EQ(status_text(), "Move the Module Row");
        move(bar(p), client.right - 1, 10);
        EXPECT_EQ(status_text(), "Resize the Module Row");
        move(tools(p), c / 2, 10);
        EXPECT_EQ(status_text(), "Move the Toolbar");

        const int16_t key = int16_t(NKC_CTRL | 'K');
        const uint32_t id = vx_fourcc("MOD0");
        const uint8_t activate[6] = {0x00, 0xD0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
        const uint8_t previous[2] = {0x00, 0x50};
        ASSERT_EQ(put_macro(0, key, sizeof activate, activate, "mod0"), 0);
        ASSERT_EQ(put_macro(1, int16_t(NKC_CTRL | 'P'), sizeof previous, previous, "previous"), 0);

        const int mod0 = modnum(id);
        const std::vector<int16_t> row = slots(7);
        const int k = int(std::find(row.begin(), row.end(), mod0) - row.begin());
        ASSERT_LT(k, 7);
        HT_show("before");
        move(bar(p), slot_x(k), 10);
        EXPECT_EQ(status_text(), "before");
        EXPECT_TRUE(ctrl_shown());
        EXPECT_EQ(key_text(), "K");
        move(bar(p), c + 26 * k, 10);
        EXPECT_EQ(status_text(), "") << "a separator line";

        // Previous page has its key; next page has none.
        move(GetDlgItem(tools(p), 8), 5, 5);
        EXPECT_EQ(status_text(), "Go to the previous page");
        EXPECT_EQ(key_text(), "P");
        move(GetDlgItem(tools(p), 9), 5, 5);
        EXPECT_FALSE(ctrl_shown());
        EXPECT_EQ(key_text(), "");
    });
}

// Every control of the toolbar lies inside it: the coordinate fields on the right show their
// last digits.
TEST_F(Bars, EveryToolbarControlLiesInsideTheToolbar)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        RECT client{};
        GetClientRect(tools(p), &client);
        int n = 0;
        for (HWND k = GetWindow(tools(p), GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT), ++n) {
            RECT r{};
            GetWindowRect(k, &r);
            MapWindowPoints(nullptr, tools(p), reinterpret_cast<POINT*>(&r), 2);
            RECT both{};
            IntersectRect(&both, &r, &client);
            EXPECT_TRUE(EqualRect(&both, &r)) << "control " << GetDlgCtrlID(k) << " ends at " << r.right << " of "
                                              << client.right;
        }
        EXPECT_EQ(n, 21);
    });
}

TEST_F(Bars, ToolbarCommandsGoToTheOwnerOfTheTopWindow)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        const auto click = [&](int id) {
            RECT r;
            HWND h = GetDlgItem(tools(p), id);
            GetClientRect(h, &r);
            vxwin_input_click(vxwin_client_point(h, r.right / 2, r.bottom / 2), VK_LBUTTON);
            p.pump();
        };
        // Without a document window nothing is sent.
        click(9);
        EXPECT_TRUE(events(EV_PAGE).empty());

        int32_t at = -1, test = 0;
        while ((test = evn_mfind(program::kTestModule, &at)) != 0 && test != int32_t(vx_fourcc("TEST"))) {
        }
        ASSERT_EQ(test, int32_t(vx_fourcc("TEST")));
        HWND doc = nullptr;
        ASSERT_GE(wim_alloc(test, int32_t(program::kTestModule), 0, &doc), 0);
        ASSERT_GE(wim_open(doc, 0, 0, 0, 0), 0);
        const std::string m = " m" + std::to_string(modnum(vx_fourcc("TEST")));
        const struct {
            int id;
            int type;
            int spec2;
        } cases[] = {
            {1, EV_DISPLAY, 0}, {2, EV_DISPLAY, 1}, {3, EV_DISPLAY, 2}, {4, EV_DISPLAY, 4}, {5, EV_DISPLAY, 5},
            {6, EV_DISPLAY, 6}, {7, EV_PAGE, 3},    {8, EV_PAGE, 0},    {9, EV_PAGE, 4},    {10, EV_PAGE, 5},
            {11, EV_FRAME, 0},  {12, EV_FRAME, 1},  {13, EV_FRAME, 2},  {14, EV_FRAME, 3},
        };
        for (const auto& k : cases) {
            log_lines.clear();
            click(k.id);
            const std::string line = "TESTA ev" + std::to_string(k.type) + m + " s0,0," + std::to_string(k.spec2);
            EXPECT_EQ(events(k.type), std::vector<std::string>{line}) << "control " << k.id;
        }
        // The display-only controls send nothing.
        log_lines.clear();
        for (int id : {TB_LEFTPAGE, TB_RIGHTPAGE, TB_KEYALT, TB_KEYCTRL, TB_KEYLSHIFT, TB_KEYRSHIFT})
            click(id);
        for (int type : {EV_DISPLAY, EV_PAGE, EV_FRAME})
            EXPECT_TRUE(events(type).empty());
        // Full page view starts as the chosen one of the three views.
        EXPECT_EQ(IsDlgButtonChecked(tools(p), 1), BST_CHECKED);
    });
}

}  // namespace
