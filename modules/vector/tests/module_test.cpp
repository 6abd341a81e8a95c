// The editor as the kernel loads it from the staged module: what it takes while closed, a failed
// opening tried again, and its boxes as the user sees them.

#include <string>
#include <vector>

#include "bardesk.h"
#include "interact/tests/appwin.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/modules.h"
#include "vxk/records.h"

namespace {

constexpr int32_t kVector = 0x17047000;

class Loaded : public layouttest::BarModules {
protected:
    Loaded() : BarModules({"vector.vxm"}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        // Line styles are offered on NT only.
        mm->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
        mm->basem = mca_basem();
    }
    void TearDown() override
    {
        if (open)
            box_click(kVector, 0, 3);  // Close
        BarModules::TearDown();
    }
    static int32_t event(EVD& e) { return xmd_event(kVector, &e); }
    static int32_t key()
    {
        EVD e{};
        e.t = EVT{EV_KEY, 0, uint32_t(vxt::module_number(kVector)), 0, 0};
        e.kcode = 0x8010;
        return event(e);
    }
    static int32_t menu(int cmd)
    {
        EVD e{};
        e.t = EVT{EV_MENU, 0, uint32_t(vxt::module_number(kVector)), 0, uint32_t(cmd)};
        return event(e);
    }
    static uint8_t tab(int box)
    {
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, uint32_t(vxt::module_number(kVector)), 0, uint32_t(box)};
        event(e);
        return e.actsub;
    }
    static bool editor_shown() { return FindWindowA("Vector", nullptr) != nullptr; }
    int32_t vector_frame() { return vxt::make_frame(page_sub(), 600000, 200000, 1000000, 800000, RK_OGR); }
    bool open = false;
};

// Closed, the editor answers keys and menu commands 2, takes no box but the tools box and no tool
// but Open; an opening that fails leaves it closed, and Open tries again.
TEST_F(Loaded, WhileClosedOnlyOpenActs)
{
    EXPECT_EQ(key(), EV_NOTCONSUMED);
    for (int cmd : {55, 83, 85, 36})
        EXPECT_EQ(menu(cmd), EV_NOTCONSUMED) << cmd;
    for (int box : {2, 4, 6, 7})
        EXPECT_EQ(tab(box), 0) << box;
    for (int item : {3, 15, 17, 20})
        box_click(kVector, 0, item);
    EXPECT_TRUE(alerts_shown().empty());
    // Nothing to edit: no opening.
    box_click(kVector, 0, 0);
    vxwin_run_until_idle();
    alerts_shown();
    EXPECT_FALSE(editor_shown());
    EXPECT_EQ(key(), EV_NOTCONSUMED);
    select(vector_frame());
    box_click(kVector, 0, 0);
    vxwin_run_until_idle();
    open = true;
    EXPECT_TRUE(editor_shown());
    EXPECT_EQ(key(), 0);
    EXPECT_EQ(menu(5), 0) << "swallowed while open";
    EXPECT_EQ(menu(36), EV_NOTCONSUMED) << "Exit";
}

// Each box the user can choose with the editor open, against its picture.
TEST_F(Loaded, TheBoxes)
{
    HWND h = module_box(kVector);
    select(vector_frame());
    box_click(kVector, 0, 0);
    vxwin_run_until_idle();
    open = true;
    ASSERT_TRUE(editor_shown());
    // Clear of the box window.
    MoveWindow(FindWindowA("Vector", nullptr), 0, 400, 400, 300, TRUE);
    const int top = GetSystemMetrics(SM_CYCAPTION) + 1;
    RECT w;
    GetWindowRect(h, &w);
    const RECT caption{0, 0, w.right - w.left, top + 2};
    // The colour lists' names and the width field's number come from the font renderer.
    const RECT colours{29 + 1, 27 + top, 110 + 1, 148 + top}, width{37 + 1, 171 + top, 110 + 1, 195 + top};
    struct Shot {
        int box;
        const char* name;
        std::vector<RECT> texts;
    } shots[] = {
        {2, "box_shapes", {caption}},
        {6, "box_fill", {caption, colours}},
        {7, "box_border", {caption, colours, width}},
        {0, "box_tools", {caption}},
    };
    for (const Shot& s : shots) {
        box_tab(kVector, s.box);
        vxwin_run_until_idle();
        kwin::expect_picture(h, s.name, s.texts);
    }
}

}  // namespace
