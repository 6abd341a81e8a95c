// The colours a new user finds: the program started as scripts/run starts it merges the shipped
// colour table into the default colours, so a new document's colour list holds the standard
// colours, which "Color Settings" shows with their swatches.

#include <string>
#include <vector>

#include "dialogsteps.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"

namespace {

using program::Answers;
using program::Program;

class ColourTable : public program::UserTest {};

TEST_F(ColourTable, ANewDocumentStartsWithTheStandardColours)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);  // the staged setup, as a fresh installation starts
        program::command(p, 18);   // New Document
        const int32_t hdoc = pgm_gchdoc();
        ASSERT_NE(hdoc, 0);
        DOC d{};
        ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        uint32_t n = 0;
        ASSERT_EQ(dom_ncolor(d.fstlst, &n), 0);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < n; ++i) {
            char name[260] = "";
            dom_colname(d.fstlst, i, name);
            names.emplace_back(name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Black", "White", "Cyan", "Magenta", "Yellow", "Red", "Green", "Blue"}));

        // File > Modules > "Color Settings": the list with the swatches.
        Answers answers;
        answers.then(program::execute_module("Color Settings"));
        answers.then(program::steps({[](HWND dlg) {
            const HWND list = GetDlgItem(dlg, 102);
            EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 8);
            program::shot("colour_table_list");
            RECT r{};
            GetClientRect(list, &r);
            // The names are the font renderer's: there the picture only has to show ink.
            kwin::expect_picture(list, "colour_table_list", {RECT{24, 0, r.right, r.bottom}});
            vxwin_dialog_press(dlg, IDCANCEL);
        }}));
        program::command(p, 30);
        p.run_for(300);
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
