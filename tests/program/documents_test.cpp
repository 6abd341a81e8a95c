// Documents as a user handles them: the questions before a changed document closes or the
// program ends, answered by Escape, the close box and Alt+F4 as well as by their buttons; the
// changed mark that saving clears.

#include "user.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/pages.h"
#include "vxk/document.h"
#include "vxk/fsel.h"
#include "vxk/params.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

using Documents = program::UserTest;
using program::child_of_class;
using program::command;
using program::type_name;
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
        answers.then(type_name(file));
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

// Two documents whose names differ in case only stay two files through saving under the names
// typed, opening, changing, saving again and the backups; each keeps the name it has on disk, and
// a name typed in other case opens the one file it can mean.
TEST_F(Documents, NamesDifferingInCaseStayTwoFiles)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        set_mmpb()->flags |= MMPB_AUTOBACKUP;
        Answers answers;
        const auto name_of = [] {
            char name[FSEL_PATHLEN] = "";
            EXPECT_EQ(dom_docname(pgm_gchdoc(), name), 0);
            return std::string(vxwin::path_filename(name));
        };
        const std::string names[] = {"Report.vdk", "REPORT.VDK"}, backups[] = {"Report.BAK", "REPORT.BAK"};
        std::string saved[2];
        for (int i = 0; i < 2; ++i) {
            command(p, 18);
            change(p, answers, names[i].c_str());
            answers.then(type_name((dir / names[i]).string()));
            command(p, 23);
            EXPECT_EQ(answers.seen().size(), 1u) << "asked for a name";
            EXPECT_EQ(name_of(), names[i]);
            command(p, 22);
            saved[i] = vxtest::read_file(dir / names[i]);
        }
        ASSERT_NE(saved[0], saved[1]);

        std::string now[2] = {saved[0], saved[1]};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i]);
            answers.then(type_name((dir / names[i]).string()));
            command(p, 19);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Open Document"});
            EXPECT_EQ(name_of(), names[i]);
            change(p, answers, ("Changed " + names[i]).c_str());
            command(p, 23);
            EXPECT_TRUE(answers.seen().empty()) << "saved under its own name";
            EXPECT_NE(vxtest::read_file(dir / names[i]), saved[i]);
            EXPECT_EQ(vxtest::read_file(dir / backups[i]), saved[i]) << "its own old file";
            EXPECT_EQ(vxtest::read_file(dir / names[1 - i]), now[1 - i]) << "the other untouched";
            now[i] = vxtest::read_file(dir / names[i]);
            command(p, 22);
        }
        EXPECT_EQ(vxtest::read_file(dir / backups[0]), saved[0]) << "the first backup survives the second save";

        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"REPORT.BAK", "REPORT.VDK", "Report.BAK", "Report.vdk", "user.vsf"}));

        // One file that the typed name can mean opens under its own name.
        std::error_code ec;
        std::filesystem::rename(dir / "REPORT.VDK", dir / "Letter.vdk", ec);
        ASSERT_FALSE(ec);
        answers.then(type_name((dir / "LETTER.VDK").string()));
        command(p, 19);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Open Document"});
        EXPECT_EQ(name_of(), "Letter.vdk");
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
