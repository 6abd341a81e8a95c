// Documents as a user handles them: the questions before a changed document closes or the
// program ends, answered by Escape, the close box and Alt+F4 as well as by their buttons; the
// changed mark that saving clears.

#include "user.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/pages.h"
#include "vxk/params.h"

namespace {

using program::Answers;
using program::Program;

using Documents = program::UserTest;
using program::command;
using program::doc_window;

// A change as a user makes one: a title typed into the document's information, which a double
// click on its caption opens.
void change(Program& p, Answers& answers, const char* title)
{
    answers.then([title](HWND) {
        vxwin_input_text(title);
        program::tap(VK_RETURN);
    });
    const POINT caption = vxwin_window_point(doc_window(), 120, GetSystemMetrics(SM_CYFRAME) + 6);
    vxwin_input_click(caption, VK_LBUTTON);
    vxwin_input_click(caption, VK_LBUTTON);
    p.pump();
    EXPECT_EQ(answers.seen(), std::vector<std::string>{"Document Information"});
}

// The first child of a dialog of a window class.
HWND child_of_class(HWND dlg, const char* cls)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(c, name, sizeof name);
        if (lstrcmpiA(name, cls) == 0)
            return c;
    }
    return nullptr;
}

// A click on the button of a dialog that shows the text.
Answers::Answer click_button(const char* text)
{
    return [text](HWND dlg) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char t[64] = "";
            GetWindowTextA(c, t, sizeof t);
            std::string s = t;
            s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
            if (s == text) {
                vxwin_input_click(program::centre(c), VK_LBUTTON);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    };
}

TEST_F(Documents, TheQuestionsBeforeClosingKeepTheDocumentUnlessAnswered)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);  // New Document
        const int32_t doc = pgm_gchdoc();
        ASSERT_NE(doc, 0);
        change(p, answers, "Plans");
        ASSERT_TRUE(dem_ischanged(doc));

        const struct {
            const char* how;
            Answers::Answer answer;
        } keeping[] = {
            {"Escape", program::key(VK_ESCAPE)},
            {"close box", program::close_box()},
            {"Alt+F4", program::alt_f4()},
            {"Cancel", click_button("Cancel")},
        };
        for (const auto& k : keeping) {
            SCOPED_TRACE(k.how);
            // "Close Document": Save, Abandon, Cancel.
            answers.then(program::all({k.answer, program::or_else(3)}));
            command(p, 22);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Document"});
            EXPECT_EQ(pgm_gchdoc(), doc) << "the document stays open";
            EXPECT_TRUE(dem_ischanged(doc));
            // "Exit Velmora®": Save, Abandon, Cancel.
            answers.then(program::all({k.answer, program::or_else(3)}));
            PostMessageA(p.frame(), WM_CLOSE, 0, 0);
            EXPECT_TRUE(p.pump()) << "the program goes on";
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Exit Velmora\xAE"});
            EXPECT_EQ(pgm_gchdoc(), doc);
        }

        EXPECT_EQ(program::fallbacks(), 0) << "each answer ended its question";

        // Abandon, clicked, closes it unsaved.
        answers.then(click_button("Abandon"));
        command(p, 22);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Document"});
        EXPECT_EQ(pgm_gchdoc(), 0);
        EXPECT_TRUE(answers.all_used());
    });
}

TEST_F(Documents, ASavedDocumentClosesWithoutAQuestion)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);
        // Closed unchanged, a new document asks nothing.
        command(p, 22);
        EXPECT_EQ(pgm_gchdoc(), 0);
        EXPECT_TRUE(answers.seen().empty());

        command(p, 18);
        change(p, answers, "Report");
        // Save on a new document asks for its name.
        const std::string file = (dir / "report.vdk").string();
        answers.then([file](HWND dlg) {
            SetWindowTextA(child_of_class(dlg, "EDIT"), file.c_str());
            program::tap(VK_RETURN);
        });
        command(p, 23);
        ASSERT_EQ(answers.seen().size(), 1u);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(dem_ischanged(0));
        command(p, 22);
        EXPECT_TRUE(answers.seen().empty()) << "nothing to ask about";
        EXPECT_EQ(pgm_gchdoc(), 0);

        // Exit asks only whether to exit when no document has changed.
        ASSERT_EQ(dem_loaddoc(file.c_str()), 0);
        answers.then(click_button("Cancel"));
        PostMessageA(p.frame(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.pump());
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Exit Velmora\xAE"});
        EXPECT_TRUE(answers.all_used());
    });
}

// A damaged document named on the command line is reported as Open reports it; the documents
// after it still open.
TEST_F(Documents, ADamagedDocumentOnTheCommandLineIsReported)
{
    // The program runs in processes of its own, each in a folder of its own: the documents made
    // by the first are kept in the parent's folder.
    const char* parent = std::getenv("VX_DOCS");
    vxtest::ScopedEnv docs("VX_DOCS", parent ? std::string(parent) : dir.str());
    const std::filesystem::path kept = std::getenv("VX_DOCS");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        command(p, 18);
        ASSERT_EQ(dem_save(const_cast<char*>((kept / "good.vdk").c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
    });
    const std::string good = vxtest::read_file(kept / "good.vdk");
    ASSERT_GT(good.size(), 64u);
    vxtest::write_file(kept / "cut.vdk", good.substr(0, good.size() / 2));
    vxtest::write_file(kept / "noise.vdk", std::string(300, '\x5a'));
    vxtest::in_own_process([&] {
        for (const char* name : {"good.vdk", "cut.vdk", "noise.vdk"})
            std::filesystem::copy_file(kept / name, dir / name, std::filesystem::copy_options::overwrite_existing);
        Answers answers;
        answers.then(program::key(VK_RETURN)).then(program::key(VK_RETURN));
        Program p;
        ASSERT_EQ(p.open("user.vsf cut.vdk noise.vdk good.vdk"), 0);
        EXPECT_EQ(answers.seen().size(), 2u) << "one report for each damaged file";
        uint32_t n = 0;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 1u) << "good.vdk opened";
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
