// Dialogs as a user meets them: a modal dialog or alert leaves its owner and the frame window
// without input; the settings dialogs keep what OK takes, by the mouse or by Enter, and drop it
// on Escape, the close box and Alt+F4.

#include "user.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/text.h"

namespace {

using program::Answers;
using program::Program;

using Dialogs = program::UserTest;

Program* program_of = nullptr;

// The current document's view slot, whose magnification "Set Magnification" shows.
uint32_t view_slot()
{
    int32_t hdoc = 0;
    uint32_t idx = 0;
    EXPECT_EQ(pgm_hi(nullptr, &hdoc, &idx), 0);
    return std::min<uint32_t>(idx, 7);
}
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

// A settings dialog: how it opens, a change made in it, whether that change is in force, and the
// setting put back as it was before.
struct Setting {
    const char* caption;
    std::function<void(Program&)> open;
    Answers::Answer change;
    int ok;
    std::function<bool()> changed;
    std::function<void()> reset;
};

TEST_F(Dialogs, SettingsSurviveOkByMouseAndEnterAndEscapeDropsThem)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);
        MMPB* mm = set_mmpb();
        const Setting settings[] = {
            {"Miscellaneous Settings", [](Program& q) { command(q, 51); }, program::click(8), 23,
             [mm] { return mm->savetime == 3600; }, [mm] { mm->savetime = 0; }},
            {"Set Document Parameters", [](Program& q) { command(q, 43); }, program::click(33), 37,
             [mm] { return (mm->docflags & MMPB_DOC_ASKSAVING) != 0; },
             [mm] {
                 // The next document starts from the program's flags.
                 mm->docflags &= ~MMPB_DOC_ASKSAVING;
                 command(*program_of, 18);
             }},
            // A radio button of a group beside number fields: the group is read as what it is.
            {"Set Magnification",
             [](Program& q) {
                 vxwin_input_click(program::centre(GetDlgItem(GetDlgItem(q.frame(), APP_TOOLBAR), 4)), VK_LBUTTON);
                 q.pump();
             },
             program::click(4), 22, [mm] { return mm->sz_idx[view_slot()] == 1; },
             [mm] { mm->sz_idx[view_slot()] = 0; }},
        };
        program_of = &p;
        const struct {
            const char* how;
            Answers::Answer exit;  // given the dialog's OK
            bool keeps;
        } ways[] = {
            {"OK clicked", nullptr, true},
            {"Enter", program::key(VK_RETURN), true},
            {"Escape", program::key(VK_ESCAPE), false},
            {"close box", program::close_box(), false},
            {"Alt+F4", program::alt_f4(), false},
        };
        for (const Setting& s : settings) {
            for (const auto& w : ways) {
                SCOPED_TRACE(std::string(s.caption) + ", " + w.how);
                s.reset();
                ASSERT_FALSE(s.changed());
                answers.then(program::all({s.change, w.exit ? w.exit : program::click(s.ok), program::or_else(s.ok)}));
                s.open(p);
                EXPECT_EQ(answers.seen(), std::vector<std::string>{s.caption});
                EXPECT_EQ(s.changed(), w.keeps);
            }
        }
        EXPECT_EQ(program::fallbacks(), 0) << "each way ended its dialog";
        EXPECT_TRUE(answers.all_used());
    });
}

// "Set System Paths" has one exit, Done: Escape, the close box and Alt+F4 take it, and Escape
// opens nothing else (its label "Temporary Files" carries the id Escape reports).
TEST_F(Dialogs, SystemPathsCloseOnEscapeAndTheCloseBox)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        for (const Answers::Answer& exit : {program::key(VK_ESCAPE), program::close_box(), program::alt_f4()}) {
            answers.then(program::all({exit, program::or_else(63)}));
            command(p, 48);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Set System Paths"});
        }
        EXPECT_EQ(program::fallbacks(), 0) << "each closed it";
        EXPECT_TRUE(answers.all_used());
    });
}

// A folder chosen for a system path is kept and shown with the case of its name.
TEST_F(Dialogs, SystemPathsKeepTheCaseOfTheFolderChosen)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        std::filesystem::create_directory(dir / "VDocs");
        Answers answers;
        HWND paths = nullptr;
        // The document path's button opens the selector; the folder typed there is taken, then
        // Done ends the dialog.
        answers
            .then([&](HWND dlg) {
                paths = dlg;
                program::click(5)(dlg);
            })
            .then(program::all({program::type_name((dir / "VDocs").string() + "/*.*"),
                                [&](HWND) {
                                    vxwin_input_click(program::centre(GetDlgItem(paths, 63)), VK_LBUTTON);
                                },
                                program::or_else(IDCANCEL)}));
        command(p, 48);
        EXPECT_EQ(answers.seen().size(), 2u);
        EXPECT_EQ(program::fallbacks(), 0) << "the selector took the folder";
        EXPECT_STREQ(set_spb()->paths[1], "VDocs");
        EXPECT_TRUE(answers.all_used());
    });
}

// The separation module's dialog opens its curve editor owned by the Modules dialog, the
// kernel's dialog owner; once the editor is cancelled, the keyboard is back in "Color
// Separation": its mnemonic opens the editor again and Enter takes its default button, Done.
TEST_F(Dialogs, ANestedModuleDialogGivesTheKeyboardBackToTheDialogItCameFrom)
{
    std::filesystem::create_directory(dir / "MODULES");
    std::filesystem::copy_file(VX_STAGE_DIR "/MODULES/separation.vxm", dir / "MODULES" / "separation.vxm");
    program::write_setup(dir / "user.vsf", {"separation.vxm"});
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        command(p, 18);
        Answers answers;
        auto pick_and_execute = [](HWND dlg) {
            const HWND list = GetDlgItem(dlg, 3);
            const LRESULT row = SendMessageA(list, LB_FINDSTRING, WPARAM(-1), LPARAM("Color Separation"));
            ASSERT_GE(row, 0);
            RECT r{};
            SendMessageA(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&r));
            vxwin_input_click(vxwin_client_point(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2), VK_LBUTTON);
            program::click(27)(dlg);  // "Execute"
        };
        auto alt = [](UINT vk) {
            vxwin_input_key(VK_MENU, TRUE);
            program::tap(vk);
            vxwin_input_key(VK_MENU, FALSE);
        };
        answers.then(program::all({pick_and_execute, program::or_else(2)}))
            .then(program::all({program::click(4), program::or_else(11)}))  // "Document"
            .then([&](HWND) {
                program::tap(VK_ESCAPE);  // Cancel
                alt('D');                 // "&Document" of the dialog behind
            })
            .then([](HWND) {
                program::tap(VK_ESCAPE);
                program::tap(VK_RETURN);  // "Done"
                program::tap(VK_ESCAPE);  // "Exit" of the Modules dialog
            });
        command(p, 30);
        EXPECT_EQ(answers.seen(),
                  (std::vector<std::string>{"Modules", "Color Separation", "Set Control Line", "Set Control Line"}));
        EXPECT_EQ(program::fallbacks(), 0) << "the keys reached each dialog";
        EXPECT_TRUE(answers.all_used());
        EXPECT_EQ(GetActiveWindow(), p.frame());
    });
}

// The names of the setup file's module list, in order.
std::vector<std::string> module_list(const std::filesystem::path& setup)
{
    const std::string text = vxtest::read_file(setup);
    const size_t key = text.find("Filenames", text.find("#ExternModules"));
    const size_t open = text.find('[', key), close = text.find(']', open);
    std::vector<std::string> names;
    if (key == std::string::npos || close == std::string::npos)
        return names;
    for (size_t at = text.find('"', open); at < close; at = text.find('"', at + 1)) {
        const size_t end = text.find('"', at + 1);
        names.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return names;
}

// "Save System Setup" keeps the modules of the list that could not be loaded, where they stood;
// the setup saved and loaded again gives the same list.
TEST_F(Dialogs, SavedSetupKeepsTheModulesThatFailedToLoad)
{
    // Each start runs in a process of its own: the setup one saves must be the one the next loads,
    // so the folder is the one the test's processes share, made by the first only.
    const std::filesystem::path home = vxtest::shared_dir() / "saved-setup";
    const std::vector<std::string> listed = {"PAGE.VXM", "alfa.vxm", "(FRAMES.VXM)", "TEXT.VXM"};
    if (!std::filesystem::exists(home)) {
        std::filesystem::create_directories(home / "MODULES");
        std::filesystem::copy_file(VX_TESTA, home / "MODULES" / "alfa.vxm");
        program::write_setup(home / "user.vsf", listed);
    }
    std::filesystem::current_path(home);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "saved and loaded again" : "first start");
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open("user.vsf"), 0);
            ASSERT_NE(evn_mfind(program::kTestModule, nullptr), 0) << "alfa.vxm loaded";
            Answers answers;
            answers.then(program::click(17))                   // "Save System Settings": Save
                .then(program::key(VK_RETURN))                 // the setup file's name, as proposed
                .then(program::press(1));                      // "File Already Exists": Overwrite
            command(p, 53);
            EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Save System Settings", "Save Setup", "File Already Exists"}));
        });
        EXPECT_EQ(module_list(home / "user.vsf"), listed);
    }
}

// A text frame on the current page whose text ends in a page-number field showing "x", its lines
// in place as if set, or never set; the frame's text.
int32_t page_number_text(bool set = true, int32_t* phftx = nullptr)
{
    MMPB* mm = set_mmpb();
    const MMPB kept = *mm;
    // A text frame in the document's one style.
    DOC d{};
    int32_t sty = 0;
    EXPECT_EQ(emm_get(pgm_gchdoc(), 0, sizeof d, &d), 0);
    EXPECT_EQ(dsm_ocreate(RK_STY, 1, &sty), 0);
    STYD sd{};
    sd.fheight = 42333;  // 12 points of the document's first font
    sd.confac = 100000;
    EXPECT_EQ(emm_put(sty, sizeof(GSH), sizeof sd, &sd), 0);
    EXPECT_GE(dsm_link(sty, d.stylst), 0);
    mm->ftype = 0;
    mm->selsty = 0;
    int32_t f = 0, sub = 0, hftx = 0, hlds = 0;
    EXPECT_EQ(dom_crframe(&f, 100000, 100000, 800000, 200000, nullptr), 0);
    mm->ftype = kept.ftype;
    mm->selsty = kept.selsty;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    EXPECT_GE(dsm_link(f, sub), 0);
    EXPECT_EQ(dom_frdata(f, &hftx), 0);
    FTX ftx{};
    EXPECT_EQ(emm_get(hftx, 0, sizeof ftx, &ftx), 0);
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(ftx.text, &size, &off), 0);
    const char field[] = {char(CC_PGNUM), 1, 'x'};
    EXPECT_GE(emm_ins(ftx.text, off + size, sizeof field, nullptr), 0);
    EXPECT_EQ(emm_put(ftx.text, off + size, sizeof field, field), 0);
    if (phftx)
        *phftx = hftx;
    if (!set)
        return ftx.text;
    EXPECT_EQ(dsm_ocreate(RK_LDS, 0, &hlds), 0);
    EXPECT_GE(dsm_link(hlds, hftx), 0);
    LDS l{};
    EXPECT_EQ(emm_get(hlds, 0, sizeof l, &l), 0);
    l.txtstart = l.roffset = l.soffset = 0;
    l.txtsize = int32_t(size + sizeof field);
    EXPECT_EQ(emm_put(hlds, 0, sizeof l, &l), 0);
    return ftx.text;
}

std::string stream_tail(int32_t htxt, uint32_t n)
{
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(htxt, &size, &off), 0);
    std::string s(n, '\0');
    EXPECT_EQ(emm_get(htxt, off + size - n, n, s.data()), 0);
    return s;
}

// "Reformat Document" writes the page number into its field; "Use" in "Set Document Parameters"
// removes a text style that nothing uses when the dialog says to delete unused styles.
TEST_F(Dialogs, ReformatFillsPageNumbersAndUseRemovesUnusedStyles)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);
        // The document gets a font, so that its texts can be set.
        {
            char font[FIM_PATHLEN];
            std::snprintf(font, sizeof font, "%s", VX_TEST_DATA_DIR "/../../../kernel/text/tests/data/fixture.ttf");
            int32_t hfnt = 0;
            DOC d{};
            ASSERT_EQ(emm_get(pgm_gchdoc(), 0, sizeof d, &d), 0);
            ASSERT_EQ(fnt_load(font, 2, &hfnt, nullptr), 0);
            ASSERT_GE(dsm_link(hfnt, d.fntlst), 0);
        }
        // One frame's lines as if set, another's never set: Reformat sets that one first.
        const int32_t htxt = page_number_text(), fresh = page_number_text(false);
        answers.then(program::click(32));  // "Reformat Document": OK
        command(p, 42);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Reformat Document"});
        for (int32_t t : {htxt, fresh})
            EXPECT_EQ(stream_tail(t, 3), (std::string{char(CC_PGNUM), 1, '1'}));

        // A frame never set is set by "Use" as well.
        int32_t hftx = 0;
        page_number_text(false, &hftx);
        DOC d{};
        ASSERT_EQ(emm_get(pgm_gchdoc(), 0, sizeof d, &d), 0);
        uint32_t before = 0, now = 0;
        ASSERT_EQ(dsm_lstnum(d.stylst, &before), 0);
        int32_t sty = 0;
        ASSERT_EQ(dsm_ocreate(RK_STY, 1, &sty), 0);
        ASSERT_GE(dsm_link(sty, d.stylst), 0);
        // The first formatting choice, delete styles, Use.
        answers.then(program::all({program::click(6), program::click(14), program::click(38)}));
        command(p, 43);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Set Document Parameters"});
        // The style made here is gone; so are those of the later frames, which the texts do not
        // use (they take the document's first style).
        ASSERT_EQ(dsm_lstnum(d.stylst, &now), 0);
        EXPECT_EQ(now, before - 2);
        uint32_t idx = 0;
        EXPECT_EQ(dsm_lstidx(d.stylst, sty, &idx), DSM_ENOTFOUND);
        FTX ftx{};
        LDS l{};
        ASSERT_EQ(emm_get(hftx, 0, sizeof ftx, &ftx), 0);
        ASSERT_NE(ftx.lds, 0);
        ASSERT_EQ(emm_get(ftx.lds, 0, sizeof l, &l), 0);
        EXPECT_EQ(l.txtstart, 0);
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
