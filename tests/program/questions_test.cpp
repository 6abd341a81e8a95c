// What the program asks, as a user answers it, the program started as scripts/run starts it: a
// page number typed into Go to Page that names no page is refused with the range (the alert
// compared with a checked-in picture), and the questions before closing and exiting take Alt
// with the underlined letter of their buttons.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/pages.h"
#include "vxk/status.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

class Questions : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    }
    std::string sample() const { return vxwin::path_from_native((dir.path() / "SAMPLE.VDK").string()); }
};

// The texts of a dialog's children.
std::vector<std::string> texts_of(HWND dlg)
{
    std::vector<std::string> v;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char t[300] = "";
        GetWindowTextA(c, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

// Alt with a letter, as a user presses them together.
Answers::Answer alt(char letter)
{
    return [letter](HWND) {
        vxwin_input_key(VK_MENU, TRUE);
        program::tap(UINT(letter));
        vxwin_input_key(VK_MENU, FALSE);
    };
}

// Pages added behind the last, as the page module's Insert Pages adds them.
void add_pages(int n)
{
    int32_t lpg = 0;
    ASSERT_EQ(emm_get(pgm_gchdoc(), offsetof(DOC, lpglst), 4, &lpg), 0);
    dem_chgdoc(0);
    for (int i = 0; i < n; ++i) {
        int32_t page = 0;
        ASSERT_EQ(dom_crpgh(0, -1, &page, nullptr, 0, 0, nullptr, nullptr), 0);
        ASSERT_GE(dsm_link(page, lpg), 0);
    }
    dem_chgdoc(1);
}

// A frame added to the current page: the document has changed.
void change()
{
    dem_chgdoc(0);
    int32_t f = 0, sub = 0;
    ASSERT_EQ(dom_crframe(&f, 100000, 100000, 200000, 200000, nullptr), 0);
    ASSERT_EQ(pgm_ghpgh(0, 0, -1, nullptr, &sub), 0);
    ASSERT_GE(dsm_link(f, sub), 0);
    ASSERT_EQ(dom_mark(f), 0);
    dem_chgdoc(1);
}

uint32_t page_number()
{
    uint32_t idx = 0;
    EXPECT_EQ(pgm_gipgh(0, 0, 0, &idx), 0);
    return idx + 1;
}

TEST_F(Questions, GoToPageRefusesWhatNamesNoPage)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        add_pages(2);
        Answers answers;
        uint32_t n = 0;
        ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
        ASSERT_EQ(n, 3u);
        HWND field = GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), TB_PAGENUM);
        struct Case {
            const char* typed;
            const char* alert;  // null: taken
            uint32_t page;
        };
        const Case cases[] = {
            {"abc", "'abc' cannot be taken here. Enter a number from 1 to 3.", 1},
            {"999", "'999' cannot be taken here. Enter a number from 1 to 3.", 1},
            {"0", "'0' cannot be taken here. Enter a number from 1 to 3.", 1},
            {"3", nullptr, 3},
        };
        for (const Case& c : cases) {
            std::vector<std::string> shown;
            HWND popup = nullptr;
            answers.then([&, c](HWND d) {
                popup = d;
                SetWindowTextA(program::child_of_class(d, "EDIT"), c.typed);
                vxwin_dialog_press(d, IDOK);
            });
            if (c.alert)
                answers.then([&](HWND d) {
                    shown = texts_of(d);
                    program::shot("goto-refused");
                    if (std::string(c.typed) == "abc")
                        kwin::expect_picture(d, "goto_page_refused", {});
                    vxwin_dialog_press(d, IDOK);
                    vxwin_dialog_press(popup, IDCANCEL);
                });
            p.run_for(1000);  // a click of its own, not a double click
            vxwin_input_click(program::centre(field), VK_LBUTTON);
            p.pump();
            const std::vector<std::string> seen = answers.seen();
            ASSERT_EQ(seen.size(), c.alert ? 2u : 1u) << c.typed << ": " << testing::PrintToString(seen);
            if (c.alert) {
                EXPECT_EQ(seen.back(), "Value Not Accepted") << c.typed;
                EXPECT_NE(std::find(shown.begin(), shown.end(), c.alert), shown.end()) << c.typed;
            }
            EXPECT_EQ(page_number(), c.page) << c.typed;
        }
        EXPECT_TRUE(answers.all_used());
    });
}

TEST_F(Questions, TheCloseAndExitQuestionsTakeAltWithTheirLetters)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        const int32_t doc = pgm_gchdoc();
        ASSERT_NE(doc, 0);
        change();
        ASSERT_TRUE(dem_ischanged(doc));
        Answers answers;
        // Alt+C: Cancel keeps the document.
        answers.then(program::all({[&](HWND d) {
                                         program::shot("close-question");
                                         kwin::expect_picture(d, "close_question", {});
                                     },
                                     alt('C'), program::or_else(3)}));
        program::command(p, CM_CLOSE);
        EXPECT_EQ(pgm_gchdoc(), doc);
        // Exit: Alt+C goes on, Alt+S saves and ends.
        answers.then(program::all({alt('C'), program::or_else(3)}));
        PostMessageA(p.frame(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.pump()) << "the program goes on";
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Close Document", "Exit Velmora\xAE"}));
        const auto before = std::filesystem::file_size(dir / "SAMPLE.VDK");
        answers.then(program::all({alt('S'), program::or_else(3)}));
        answers.then(program::press(1));  // "Do you want to exit?" after saving, if asked
        PostMessageA(p.frame(), WM_CLOSE, 0, 0);
        p.pump();
        EXPECT_NE(std::filesystem::file_size(dir / "SAMPLE.VDK"), before) << "saved";
        EXPECT_EQ(program::fallbacks(), 0) << "each letter pressed its button";
    });
}

TEST_F(Questions, AltAAbandonsTheChangedDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        const auto before = std::filesystem::file_size(dir / "SAMPLE.VDK");
        change();
        ASSERT_TRUE(dem_ischanged(pgm_gchdoc()));
        Answers answers;
        answers.then(program::all({alt('A'), program::or_else(3)}));
        program::command(p, CM_CLOSE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Document"});
        EXPECT_EQ(pgm_gchdoc(), 0) << "closed";
        EXPECT_EQ(std::filesystem::file_size(dir / "SAMPLE.VDK"), before) << "unsaved";
        EXPECT_EQ(program::fallbacks(), 0);
    });
}

}  // namespace
