// The page module's box as the kernel shows it: the master-page list with its window, highlighted
// row and scrolling, a click on a row of a facing document, the launchers of the colour modules,
// and the two groups' pictures compared with checked-in PNG files.

#include <string>
#include <vector>

#include "pagedesk.h"
#include "vxk/elements.h"
#include "vxwin/controls.h"

namespace {

using pagetest::PageModule;

using PageBox = PageModule;

// 30 master pages: refreshing with the current one shown moves the window just far enough, and
// the highlighted row follows; rows the kernel does not draw (19 of the 24) show no highlight.
TEST_F(PageBox, TheListWindowFollowsTheCurrentMasterPage)
{
    open_doc();
    add_masters(30);
    open_box(2);
    SLD s = drawn_list();
    EXPECT_EQ(s.nobj, 24);
    EXPECT_EQ(s.nentry, 30);
    EXPECT_EQ(s.slindex, 0);
    EXPECT_EQ(highlighted_row(), 0);

    ASSERT_EQ(pgm_sipgh(1, 0, 27, nullptr, nullptr), 0);
    click_box(40, 10);  // the group's tab: the list anew, the current one shown
    s = drawn_list();
    EXPECT_EQ(s.slindex, 4);
    EXPECT_EQ(highlighted_row(), -1) << "row 23 is highlighted, beyond the rows drawn";

    box_event(2, MIT_MACRO, MBS_SLIDER, 10);
    EXPECT_EQ(drawn_list().slindex, 6) << "the window never passes the end";
    ASSERT_EQ(pgm_sipgh(1, 0, 2, nullptr, nullptr), 0);
    box_event(2, MIT_MACRO, MBS_SLIDER, 10);
    click_box(40, 10);
    EXPECT_EQ(drawn_list().slindex, 2);
    EXPECT_EQ(highlighted_row(), 0);
    // The names are the font renderer's; the window has a one-pixel border.
    const int top = 1 + GetSystemMetrics(SM_CYCAPTION) + 25 + 2;
    kwin::expect_picture(box_, "master_list", {RECT{22, top, 107, top + 19 * 9}});
}

TEST_F(PageBox, ScrollingStopsAtBothEnds)
{
    open_doc();
    add_masters(30);
    open_box(2);
    for (int i = 0; i < 10; ++i)
        click_box(8, 25 + 180 - 8);  // the down arrow
    EXPECT_EQ(drawn_list().slindex, 6);
    for (int i = 0; i < 3; ++i)
        click_box(8, 30);  // the up arrow
    EXPECT_EQ(drawn_list().slindex, 3);
    for (int i = 0; i < 10; ++i)
        box_event(2, MIT_MACRO, MBS_UP);
    EXPECT_EQ(drawn_list().slindex, 0);
    // A short list does not scroll at all.
    open_doc("short.vdk");
    add_masters(3);
    click_box(40, 10);
    box_event(2, MIT_MACRO, MBS_DOWN);
    EXPECT_EQ(drawn_list().slindex, 0);
    EXPECT_EQ(drawn_list().nentry, 3);
}

// A facing document lists each pair once; a click on row 3 makes its left entry current, and a
// click below the last entry does nothing.
TEST_F(PageBox, ARowOfAFacingDocumentChoosesTheLeftEntryOfItsPair)
{
    open_facing();
    add_masters(5);
    uint32_t n = 0;
    ASSERT_EQ(pgm_npgh(1, 0, &n), 0);
    ASSERT_EQ(n, 10u);
    open_box(2);
    EXPECT_EQ(drawn_list().nentry, 5);
    click_row(3);
    EXPECT_EQ(current_master(), 6u);
    EXPECT_EQ(highlighted_row(), 3);
    click_row(7);
    EXPECT_EQ(current_master(), 6u);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PageBox, ItemsSevenAndEightDoNothing)
{
    open_doc();
    open_box(0);
    int dialogs = 0;
    on_dialog = [&](HWND d) {
        ++dialogs;
        vxwin_dialog_press(d, IDCANCEL);
    };
    box_event(0, MIT_ICON, 7);
    box_event(0, MIT_ICON, 8);
    click_box(55, 110);  // where an eighth button would stand
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(alerts.empty());
}

// The mount module is not delivered yet: its button says so; the separation module opens.
TEST_F(PageBox, TheLaunchersStartTheColourModules)
{
    open_doc();
    open_box(0);
    click_box(55, 152);  // Mount
    EXPECT_EQ(alerts, std::vector<int>{71});
    alerts.clear();
    click_box(18, 152);  // Color Separation, not loaded
    EXPECT_EQ(alerts, std::vector<int>{71});
    alerts.clear();

    ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/separation.vxm").c_str(), 0, 0, 1, 0), 1);
    std::vector<std::string> opened;
    on_dialog = [&](HWND d) {
        char s[100] = "";
        GetWindowTextA(d, s, sizeof s);
        opened.push_back(s);
        vxwin_dialog_press(d, 11);  // Done
    };
    click_box(18, 152);
    EXPECT_EQ(opened, std::vector<std::string>{"Color Separation"});
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PageBox, ThePageLayoutGroupAsItShows)
{
    open_doc();
    open_box(0);
    kwin::expect_picture(box_, "layout_group", {});
}

}  // namespace
