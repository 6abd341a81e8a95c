// Dialogs as a user meets them: a modal dialog or alert leaves its owner and the frame window
// without input.

#include "user.h"
#include "vxk/docman.h"
#include "vxk/pages.h"
#include "vxk/params.h"

namespace {

using program::Answers;
using program::Program;

using Dialogs = program::UserTest;
using program::command;
using program::doc_window;

// The popup menu's window, while one is open.
HWND open_menu() { return FindWindowA("#32768", nullptr); }

// While "Set Document Parameters" or the question before closing is up, a click on the document
// behind, on that document's close box or on the frame window's menu bar does nothing.
TEST_F(Dialogs, AClickOutsideAModalDialogChangesNothing)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);
        const int32_t first = pgm_gchdoc();
        HWND first_wh = doc_window();
        command(p, 18);
        const int32_t second = pgm_gchdoc();
        command(p, 87);  // Tile: both documents show
        dem_markchanged(second, true);  // as an edit leaves it
        ASSERT_NE(first, second);

        bool menu_opened = false;
        auto clicks_outside = [&](HWND) {
            vxwin_input_click(vxwin_client_point(first_wh, 40, 40), VK_LBUTTON);
            vxwin_input_click(program::close_box(first_wh), VK_LBUTTON);
            RECT item{};
            GetMenuItemRect(p.frame(), GetMenu(p.frame()), 2, &item);  // "Options"
            vxwin_input_click(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, VK_LBUTTON);
            vxwin_run_for(300);
            menu_opened = menu_opened || open_menu();
        };
        uint32_t n = 0;
        const struct {
            const char* what;
            int command;
            Answers::Answer cancel;
        } modal[] = {
            {"Set Document Parameters", 43, program::click(39)},
            {"Close Document", 22, program::click(3)},
        };
        for (const auto& m : modal) {
            SCOPED_TRACE(m.what);
            answers.then(program::all({clicks_outside, m.cancel}));
            const int32_t current = pgm_gchdoc();
            command(p, m.command);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{m.what}) << "no second dialog";
            EXPECT_FALSE(menu_opened);
            EXPECT_EQ(pgm_gchdoc(), current) << "the document behind stays where it was";
            ASSERT_EQ(pgm_ndoc(&n), 0);
            EXPECT_EQ(n, 2u) << "nothing closed";
            EXPECT_TRUE(IsWindowEnabled(p.frame()));
        }
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
