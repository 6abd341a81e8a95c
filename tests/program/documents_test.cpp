// Documents as a user handles them: the questions before a changed document closes or the
// program ends, answered by Escape, the close box and Alt+F4 as well as by their buttons; the
// changed mark that saving clears.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>

#include "../../kernel/output/tests/memraster.h"
#include "../../kernel/output/tests/printjob.h"
#include "user.h"
#include "vxk/chain.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/files.h"
#include "vxk/pages.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/fsel.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/recent.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/window.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/params.h"
#include "vxwin/commdlg.h"
#include "vxwin/path.h"

#include <unistd.h>

namespace {

using program::Answers;
using program::Program;

using Documents = program::UserTest;
using program::child_of_class;
using program::command;
using program::type_name;
using program::doc_window;

// A change as a user makes one: a title typed into the document's information.
void change(Program& p, Answers& answers, const char* title) { program::change_title(p, answers, title); }

using program::click_button;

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

// Alt+F4 on the main window ends the program as File > Exit does, asking about the changed
// document first; in a dialog it closes that dialog only.
TEST_F(Documents, AltF4OnTheMainWindowExitsAfterTheQuestion)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        command(p, 18);
        const int32_t doc = pgm_gchdoc();
        change(p, answers, "Plans");
        ASSERT_TRUE(dem_ischanged(doc));
        auto alt_f4 = [&p] {
            program::alt_f4()(nullptr);
            return p.pump();
        };

        answers.then(program::all({program::alt_f4(), program::or_else(23)}));
        command(p, 51);  // "Miscellaneous Settings"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Miscellaneous Settings"}) << "no question of exiting";
        EXPECT_TRUE(p.running());

        answers.then(program::all({click_button("Cancel"), program::or_else(3)}));
        EXPECT_TRUE(alt_f4()) << "cancelled, the program goes on";
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Exit Velmora\xAE"});
        EXPECT_EQ(pgm_gchdoc(), doc);

        const std::string file = (dir / "plans.vdk").string();
        answers.then(program::all({click_button("Save"), program::or_else(3)})).then(type_name(file));
        EXPECT_FALSE(alt_f4()) << "saved, the program ends";
        EXPECT_EQ(answers.seen().size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(program::fallbacks(), 0);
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

// The current document window's caption.
std::string caption()
{
    char text[512] = "";
    GetWindowTextA(doc_window(), text, sizeof text);
    return text;
}

// A Save As that cannot write keeps the document's name, its caption and the file that the next
// Save writes. The folder that refuses writing is /sys, which refuses root as well (a folder
// made read-only does not refuse root, under whom the tests may run).
TEST_F(Documents, AFailedSaveAsKeepsTheNameAndTheNextSavesTarget)
{
    const int probe = ::open("/sys/velmora-probe.vdk", O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int refused = errno;
    if (probe >= 0) {
        ::close(probe);
        ::unlink("/sys/velmora-probe.vdk");
        GTEST_SKIP() << "/sys takes new files here";
    }
    if (refused != EACCES)
        GTEST_SKIP() << "/sys refuses new files here with errno " << refused << ", not as access denied";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        const auto name_of = [] {
            char name[FSEL_PATHLEN] = "";
            EXPECT_EQ(dom_docname(pgm_gchdoc(), name), 0);
            return std::string(name);
        };
        const auto save_as_refused = [&](const char* doing) {
            SCOPED_TRACE(doing);
            const std::string name = name_of(), shown = caption();
            answers.then(type_name("/sys/refused.vdk")).then(program::press(IDCANCEL));
            command(p, 25);
            EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Save Document As...", "File Access Denied"}));
            EXPECT_EQ(name_of(), name);
            EXPECT_EQ(caption(), shown);
        };

        // A new document stays untitled: its next Save asks for a name again.
        command(p, 18);
        save_as_refused("new document");
        EXPECT_EQ(caption().rfind("NONAME1, ", 0), 0u) << caption();
        answers.then(program::press(IDCANCEL));
        command(p, 23);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Save Document As..."});

        // A document with a file goes on saving there.
        const std::filesystem::path file = dir / "kept.vdk";
        answers.then(type_name(file.string()));
        command(p, 23);
        ASSERT_EQ(answers.seen().size(), 1u);
        ASSERT_TRUE(std::filesystem::remove(file));
        save_as_refused("saved document");
        EXPECT_NE(caption().find("kept.vdk, "), std::string::npos) << caption();
        command(p, 23);
        EXPECT_TRUE(answers.seen().empty()) << "saved under its own name";
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists("/sys/refused.vdk"));
        EXPECT_TRUE(answers.all_used());
    });
}

// Paths are shown as the Linux paths they are, also for a file opened through another drive
// letter: the caption of a document without a title, and the recent file of the File menu in the
// status bar. The program keeps them in its own form.
TEST_F(Documents, CaptionAndRecentFileShowTheLinuxPath)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        Answers answers;
        const std::filesystem::path file = dir / "Report.vdk";
        command(p, 18);
        answers.then(type_name(file.string()));
        command(p, 23);
        EXPECT_EQ(caption(), file.string() + ", Page 1");
        command(p, 22);

        vxwin::drive_set('Q', dir.str());
        answers.then(type_name("Q:\\REPORT.VDK"));
        command(p, 19);
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Save Document As...", "Open Document"}));
        EXPECT_EQ(caption(), file.string() + ", Page 1");
        char stored[FSEL_PATHLEN] = "";
        ASSERT_EQ(dom_docname(pgm_gchdoc(), stored), 0);
        EXPECT_EQ(std::string(stored).substr(0, 2), "q:") << stored;
        ASSERT_EQ(rfl_get(0, stored, sizeof stored), 0);
        EXPECT_EQ(std::string(stored).substr(0, 2), "q:") << stored;

        // The File menu, opened from the keyboard, and its recent file highlighted.
        p.key(VK_MENU, true);
        p.press('F');
        p.key(VK_MENU, false);
        std::string status;
        for (int up = 0; up < 8 && status.rfind("Open the document ", 0) != 0; ++up) {
            p.press(VK_UP);
            char text[512] = "";
            GetWindowTextA(GetDlgItem(wind_getapp(), APP_STATUSBAR), text, sizeof text);
            status = text;
        }
        EXPECT_EQ(status, "Open the document " + file.string());
        if (const char* shots = std::getenv("VX_SHOTS"))
            vxwin_screenshot(nullptr, (std::string(shots) + "/linux-paths.png").c_str());
        p.press(VK_ESCAPE);
        p.press(VK_ESCAPE);
        vxwin::drive_set('Q', "");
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
    // by the first are kept where the test's processes all find them.
    const std::filesystem::path kept = vxtest::shared_dir();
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


// The sample document that the program folder holds: made here (VX_UPDATE_PICTURES=1 writes it
// anew), opened from the command line as scripts/run opens it.
#ifndef VX_SANS_REGULAR
#define VX_SANS_REGULAR ""
#endif

namespace sample {

constexpr int32_t kMm = 10000;

int32_t frame(int32_t sub, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t kind, uint8_t stype = 1)
{
    int32_t f = 0, d = 0;
    EXPECT_EQ(dsm_ocreate(RK_FRH, stype, &f), 0);
    FRH r{};
    EXPECT_EQ(emm_get(f, 0, sizeof r, &r), 0);
    r.xpos = x * kMm;
    r.ypos = y * kMm;
    r.width = uint32_t(w * kMm);
    r.height = uint32_t(h * kMm);
    r.hd.gstat |= 0x04;
    EXPECT_EQ(emm_put(f, 0, sizeof r, &r), 0);
    if (kind) {
        EXPECT_EQ(dsm_ocreate(kind, 1, &d), 0);
        EXPECT_GE(dsm_link(d, f), 0);
    }
    if (sub) {
        EXPECT_GE(dsm_link(f, sub), 0);
    }
    return f;
}

template <class T, class F>
void edit_data(int32_t f, F change)
{
    int32_t d = 0;
    ASSERT_EQ(dom_frdata(f, &d), 0);
    T t;
    ASSERT_EQ(emm_get(d, 0, sizeof t, &t), 0);
    change(t);
    ASSERT_EQ(emm_put(d, 0, sizeof t, &t), 0);
}

void area(int32_t sub, int32_t x, int32_t y, int32_t w, int32_t h, RDEF fill, uint16_t shape)
{
    edit_data<RAF>(frame(sub, x, y, w, h, RK_RAF), [&](RAF& a) {
        a.arast = fill;
        a.lrast = RDEF{0, 0, 0, 0, 0};
        a.srast = RDEF{0, 0, 160, 160, 160};
        a.lwidth = 5000;
        a.shdir = 8;
        a.shadx = a.shady = 15000;
        a.ratype = shape;
    });
}

// Paragraphs appended to the text of frame f.
void append_text(int32_t f, const std::vector<std::string>& paragraphs)
{
    int32_t hftx = 0;
    ASSERT_EQ(dom_frdata(f, &hftx), 0);
    FTX x;
    ASSERT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
    std::string add;
    for (const std::string& para : paragraphs)
        add += (add.empty() ? "" : std::string(1, char(CC_PARA))) + para;
    uint32_t size = 0, off = 0;
    ASSERT_EQ(txt_info(x.text, &size, &off), 0);
    ASSERT_GE(emm_ins(x.text, off + size, uint32_t(add.size()), nullptr), 0);
    ASSERT_EQ(emm_put(x.text, off + size, uint32_t(add.size()), add.data()), 0);
}

// Two text frames side by side, one text flowing from the first into the second, in the setup's
// font with the style made for a new text.
void text_chain(int32_t sub)
{
    MMPB* m = set_mmpb();
    const int16_t ftype = m->ftype;
    m->ftype = 0;
    int32_t t1 = 0, t2 = 0;
    ASSERT_EQ(dom_crframe(&t1, 20 * kMm, 160 * kMm, 80 * kMm, 70 * kMm, m), 0);
    ASSERT_EQ(dom_crframe(&t2, 110 * kMm, 160 * kMm, 80 * kMm, 70 * kMm, m), 0);
    m->ftype = ftype;
    ASSERT_GE(dsm_link(t1, sub), 0);
    ASSERT_GE(dsm_link(t2, sub), 0);
    append_text(t1, {
        "Velmora sets text in frames. A text frame holds as many lines as its height allows; the "
        "rest of the text flows on into the next frame of its chain, which may stand anywhere on "
        "the page or on another page.",
        "These two frames are one chain. Make the first frame smaller with the mouse and watch the "
        "lines move on into the second frame; make it larger and they come back. The pipe drawn "
        "between the frames shows where the text goes next.",
        "Lines are set by the formatter: words are kept whole where they fit, the ruler gives the "
        "margins and tab stops, and the style gives the font, its size and its colour. Every "
        "character is drawn in the font the document names.",
        "Pictures, areas, lines and groups share the page with the text. Each frame has its own "
        "place in the stacking order, so a frame drawn later covers the frames under it.",
        "Change the text, its style or its ruler, and only the lines that need it are set again. "
        "A long document keeps its frames, its chains and its pages as it grows.",
    });
    ASSERT_EQ(pip_link(t1, t2, PIP_BEHIND), 0);
    ASSERT_GE(tfm_format(nullptr, t1, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
}

// A line, raster areas, a picture, a group, a text chain and a frame of the master page on the
// current page of the current document.
void build()
{
    const int32_t hdoc = pgm_gchdoc();
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, hdoc, -1, nullptr, &sub), 0);
    edit_data<LIF>(frame(sub, 20, 20, 170, 0, RK_LIF), [](LIF& l) {
        l.lrast = RDEF{0, 0, 0, 0, 160};
        l.srast = RDEF{0, 2, 0, 0, 0};
        l.lwidth = 10000;
        l.shdir = 4;
        l.lntype = 15;
    });
    area(sub, 20, 30, 80, 50, RDEF{0, 0, 255, 200, 0}, 2);
    area(sub, 110, 30, 80, 50, RDEF{0, 0, 0, 150, 220}, 8);
    const int32_t g = frame(sub, 20, 90, 80, 60, 0, 3);
    area(g, 20, 90, 50, 40, RDEF{0, 0, 220, 40, 40}, 11);
    area(g, 50, 110, 50, 40, RDEF{0, 0, 40, 160, 40}, 6);
    const int32_t pf = frame(sub, 110, 90, 80, 60, 0);
    int32_t part = 0, bmh = 0;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
    std::vector<uint8_t> rows(64 * 64);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t((i % 64) * 4 ^ (i / 64) * 4);
    ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
    BMP b;
    ASSERT_EQ(emm_get(part, 0, sizeof b, &b), 0);
    b.esize = 1;
    ASSERT_EQ(emm_put(part, 0, sizeof b, &b), 0);
    ASSERT_EQ(emm_put(part, sizeof(BMP), uint32_t(rows.size()), rows.data()), 0);
    ASSERT_EQ(dsm_ocreate(RK_BMH, 0, &bmh), 0);
    ASSERT_EQ(pic_set(bmh, part, 64, 64), 0);
    ASSERT_GE(dsm_link(bmh, pf), 0);
    // The master page's frame, shown through every page.
    DOC d;
    ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
    int32_t master = 0, msub = 0;
    ASSERT_EQ(dsm_lstsub(d.mpglst, 0, &master), 0);
    ASSERT_EQ(dsm_lstsub(master, 0, &msub), 0);
    area(msub, 20, 270, 170, 12, RDEF{0, 0, 200, 200, 200}, 0);
    text_chain(sub);
}

}  // namespace sample

// The program folder's copy is made from app/res at build time.
std::filesystem::path kept_sample()
{
    return std::filesystem::path(VX_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "app" / "res";
}

// The sample document's folder: the program's font in FONTS and a setup "sample.vsf" naming it;
// false when the font is not installed.
bool sample_folder(const std::filesystem::path& dir)
{
    if (std::string(VX_SANS_REGULAR).empty())
        return false;
    std::filesystem::create_directories(dir / "FONTS");
    std::filesystem::copy_file(VX_SANS_REGULAR, dir / "FONTS" / "ARIAL.TTF");
    program::write_setup(dir / "sample.vsf", {}, {"ARIAL.TTF"});
    return true;
}

TEST_F(Documents, TheSampleDocumentOpensWithItsFrames)
{
    const std::filesystem::path kept = kept_sample();
    // Its text is set in the program's own font.
    if (!sample_folder(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    if (std::getenv("VX_UPDATE_PICTURES")) {
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open("sample.vsf"), 0);
            command(p, 18);
            sample::build();
            ASSERT_EQ(dem_save(const_cast<char*>((kept / "SAMPLE.VDK").c_str()), FT_DOCUMENT, pgm_gchdoc(), nullptr),
                      0);
        });
        std::filesystem::remove(kept / "SAMPLE.BAK");  // saving over the old one kept it
    }
    std::filesystem::copy_file(kept / "SAMPLE.VDK", dir / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        uint32_t n = 0;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        ASSERT_EQ(n, 1u);
        int32_t sub = 0;
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, pgm_gchdoc(), -1, nullptr, &sub), 0);
        uint32_t frames = 0;
        ASSERT_EQ(dsm_lstnum(sub, &frames), 0);
        EXPECT_EQ(frames, 8u);  // the master frames, a line, two areas, a group, a picture, two text frames
        p.pump();
        if (const char* shots = std::getenv("VX_SHOTS"))
            vxwin_screenshot(nullptr, (std::string(shots) + "/sample.png").c_str());

        // The text chain at every view the toolbar offers: the whole page, the sizes of the
        // view slot, the actual size. Each shows ink inside both text frames.
        struct View {
            const char* name;
            int16_t view;
            int16_t size;  // index of the slot's size table
        };
        const View views[] = {{"full", PGM_VFIT, 0},   {"50", PGM_VSLOT, 0},  {"75", PGM_VSLOT, 1},
                              {"actual", PGM_VACTUAL, 0}, {"150", PGM_VSLOT, 2}, {"200", PGM_VSLOT, 3},
                              {"300", PGM_VSLOT, 4}};
        const int32_t hdoc = pgm_gchdoc();
        uint32_t slot = 0;
        ASSERT_EQ(pgm_hi(nullptr, nullptr, &slot), 0);
        for (const View& v : views) {
            SCOPED_TRACE(v.name);
            set_mmpb()->sz_idx[std::min(slot, 7u)] = v.size;
            ASSERT_EQ(pgm_sview(hdoc, v.view), 0);
            ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
            p.pump();
            // Scrolled so that the chain's first lines stand in the window's middle.
            HWND wh = doc_window();
            ORD o{};
            WID w{};
            ASSERT_EQ(pgm_ord(hdoc, &o, &w), 0);
            if (v.view != PGM_VFIT) {
                w.pname = w.pinfo = nullptr;
                w.page.x = int32_t(w.wsize.w / 2) - (w.cox + mca_m(105 * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix));
                w.page.y = int32_t(w.wsize.h / 2) - (w.coy + mca_m(170 * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
                ASSERT_EQ(wim_set(wh, &w), 0);
                ASSERT_EQ(pgm_display(hdoc, 1, -1), 0);
                p.pump();
                ASSERT_EQ(pgm_ord(hdoc, &o, &w), 0);
            }
            RECT client{};
            GetClientRect(wh, &client);
            HDC dc = GetDC(wh);
            for (int32_t left : {20, 110}) {
                const int x0 = w.cox + w.rxoff + mca_m(left * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix);
                const int y0 = w.coy + w.ryoff + mca_m(160 * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy);
                const int x1 = std::min<int>(client.right, x0 + mca_m(80 * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix));
                const int y1 = std::min<int>(client.bottom, y0 + mca_m(70 * sample::kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
                int dark = 0;
                for (int y = std::max(y0, 0); y < y1; ++y)
                    for (int x = std::max(x0, 0); x < x1; ++x) {
                        const COLORREF c = GetPixel(dc, x, y);
                        dark += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
                    }
                EXPECT_GT(dark, 20) << "frame at " << left << " mm";
            }
            ReleaseDC(wh, dc);
            if (const char* shots = std::getenv("VX_SHOTS"))
                vxwin_screenshot(nullptr, (std::string(shots) + "/sample_" + v.name + ".png").c_str());
        }
    });
}

void shot(const std::string& name)
{
    if (const char* shots = std::getenv("VX_SHOTS"))
        vxwin_screenshot(nullptr, (std::string(shots) + "/" + name + ".png").c_str());
}

TEST_F(Documents, TheSamplePrintsToAPdfFromTheFileMenu)
{
    if (!printjob::have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    if (!sample_folder(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    std::filesystem::copy_file(kept_sample() / "SAMPLE.VDK", dir / "SAMPLE.VDK");
    const std::filesystem::path pdf = dir / "printed" / "sample.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    vxtest::in_own_process([&] {
        // Only the file printers, whatever this machine's printers are.
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t hdoc = pgm_gchdoc();
        ASSERT_NE(hdoc, 0);

        Answers answers;
        // The file named, the user holds left Shift, Ctrl and Alt to stop the job while it draws.
        answers.then([&](HWND dlg) {
            shot("print-prompt");
            program::type_name(vxwin::path_from_native(pdf.string()))(dlg);
            for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
                vxwin_input_key(vk, TRUE);
        });
        // "Printing Interrupted" asks with the progress form up; the keys let go, Continue.
        std::vector<std::string> progress;
        bool progress_shown = false;
        answers.then([&](HWND dlg) {
            const HWND form = FindWindowA(nullptr, "Printing Document");
            progress_shown = form && IsWindowVisible(form);
            for (int id : {1, 2, 5, 7, 8, 9}) {
                char t[64] = "";
                if (form)
                    GetDlgItemTextA(form, id, t, sizeof t);
                progress.push_back(t);
            }
            // Moved aside, as a user would, to see the form whole.
            RECT f{}, a{};
            GetWindowRect(form, &f);
            GetWindowRect(dlg, &a);
            MoveWindow(dlg, f.left, f.bottom + 8, a.right - a.left, a.bottom - a.top, TRUE);
            UpdateWindow(form);
            shot("print-progress");
            for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
                vxwin_input_key(vk, FALSE);
            vxwin_dialog_press(dlg, 1);
        });
        // With statistics asked for, they show as the job ends.
        set_mmpb()->xflags |= MMPB_X_PRINTSTAT;
        answers.then([&](HWND dlg) {
            shot("print-statistics");
            vxwin_dialog_press(dlg, 1);
        });
        program::command_with_steps(p, 28,  // File, Print Document
                                    {program::choose_printer("Print to PDF"), [](HWND dlg) {
                                         shot("print-settings");
                                         vxwin_input_click(program::centre(GetDlgItem(dlg, 5)), VK_LBUTTON);  // Print
                                     }});
        shot("print-done");
        EXPECT_EQ(answers.seen(),
                  (std::vector<std::string>{"Print to PDF", "Printing Interrupted", "Printer Output Information"}));
        EXPECT_TRUE(answers.all_used());
        EXPECT_TRUE(progress_shown) << "the progress form shows while the job runs";
        EXPECT_EQ(progress, (std::vector<std::string>{"1", "drawing!", "8", "1", "1", "1"}));
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (const char* shots = std::getenv("VX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "print-sample.pdf",
                                       std::filesystem::copy_options::overwrite_existing);

        // Each pixel of the page as page output draws it at the PDF's 300 dpi.
        const std::string cmd = "pdftoppm -r 300 '" + pdf.string() + "' '" + (dir / "page").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        int w = 0, h = 0;
        const std::vector<uint32_t> got = printjob::read_ppm(dir / "page-1.ppm", &w, &h);
        ASSERT_EQ(w, 2480);
        ASSERT_EQ(h, 3508);
        EXPECT_FALSE(std::filesystem::exists(dir / "page-2.ppm"));
        ofx::Raster r(w, h - 1, 300000, 3, ORD_DEVICE);
        r.o.mode = 0;
        CLR clip{0, 0, r.o.width, r.o.height};
        int32_t hpgh = 0;
        ASSERT_EQ(pgm_ghpgh(0, hdoc, 0, &hpgh, nullptr), 0);
        POPB pp{&r.o, &clip, hdoc, hpgh, 0, 0, 0, set_mmpb()->visible, 0, nullptr, 0};
        ASSERT_EQ(pgo_draw(&pp), 0);
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t q = y < h - 1 ? r.at(x, y) : 0xFFFFFF00u;
                const uint32_t want = ((q >> 8) & 0xFF) << 16 | ((q >> 16) & 0xFF) << 8 | q >> 24;
                if (got[size_t(y) * size_t(w) + size_t(x)] != want && differ++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(differ, 0);
        for (int left : {20, 110})
            EXPECT_GT(printjob::dark_in(got, w, 300, left, 160, 80, 70), 5000) << "text at " << left << " mm";
    });
}
}  // namespace

namespace {

// Print Document to one of the file printers; the answers waiting take its prompt and alerts.
void print_to(Program& p, const char* printer)
{
    program::command_with_steps(p, 28,  // File, Print Document
                                {program::choose_printer(printer), [](HWND dlg) {
                                     vxwin_input_click(program::centre(GetDlgItem(dlg, 5)), VK_LBUTTON);  // Print
                                 }});
}

// What a save prompt offers: the file name, and the Linux path of the folder it shows.
struct Offer {
    std::string name;
    std::filesystem::path folder;
};

// An answer that notes what the prompt offers, then answers it.
Answers::Answer noting(Offer& o, Answers::Answer then)
{
    return [&o, then = std::move(then)](HWND dlg) {
        char t[MAX_PATH] = "";
        GetDlgItemTextA(dlg, VX_OFN_NAME, t, sizeof t);
        o.name = t;
        GetDlgItemTextA(dlg, VX_OFN_FOLDER_TEXT, t, sizeof t);
        o.folder = vxwin::path_to_native(t);
        then(dlg);
    };
}

// The program as a fresh installation starts it, as scripts/run does: the staged setup with its
// modules, fresh settings; the sample document opened from a folder of the user's. Its page prints
// to either file printer under the name offered, beside the document, as page output draws it.
TEST_F(Documents, AFreshInstallationPrintsTheSampleBesideItUnderTheNameOffered)
{
    if (!printjob::have("pdftoppm") || !printjob::have("gs"))
        GTEST_SKIP() << "pdftoppm or Ghostscript is not installed";
    const std::filesystem::path docs = dir / "docs";
    std::filesystem::create_directories(docs);
    std::filesystem::copy_file(kept_sample() / "SAMPLE.VDK", docs / "SAMPLE.VDK");
    struct Case {
        const char* printer;
        const char* file;
    } const cases[] = {{"Print to PDF", "SAMPLE.pdf"}, {"Print to PostScript", "SAMPLE.ps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        vxtest::in_own_process([&] {
            vxwin_set_printers(nullptr, 0, TRUE);  // whatever this machine's printers are
            Program p;
            ASSERT_EQ(p.open(vxwin::path_from_native((docs / "SAMPLE.VDK").string())), 0);
            const int32_t hdoc = pgm_gchdoc();
            ASSERT_NE(hdoc, 0);
            Answers answers;
            Offer offered;
            answers.then(noting(offered, [&](HWND) {
                shot(std::string("fresh-prompt-") + c.file);
                program::tap(VK_RETURN);
            }));
            print_to(p, c.printer);
            EXPECT_EQ(offered.name, c.file);
            EXPECT_EQ(offered.folder, std::filesystem::canonical(docs));
            EXPECT_EQ(answers.seen(), std::vector<std::string>{c.printer}) << "no alert";
            const std::filesystem::path printed = docs / c.file;
            ASSERT_TRUE(std::filesystem::exists(printed));

            int w = 0, h = 0;
            const std::vector<uint32_t> got = printjob::rendered(printed, 300, &w, &h);
            ASSERT_EQ(w, 2480);
            ASSERT_EQ(h, 3508);
            int32_t page = 0;
            ASSERT_EQ(pgm_ghpgh(0, hdoc, 0, &page, nullptr), 0);
            // The printable area is one row short of the sheet; the last row stays paper.
            const std::vector<uint32_t> want = printjob::drawn_rgb(hdoc, page, 300, w, h - 1, set_mmpb()->visible);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t q = y < h - 1 ? want[size_t(y) * size_t(w) + size_t(x)] : 0xFFFFFFu;
                    if (got[size_t(y) * size_t(w) + size_t(x)] != q && differ++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            EXPECT_EQ(differ, 0);
            for (int left : {20, 110})
                EXPECT_GT(printjob::dark_in(got, w, 300, left, 160, 80, 70), 5000) << "text at " << left << " mm";
        });
    }
}

// A job that cannot write its file says why and that it stopped, and leaves nothing behind. A
// document never saved offers its name in the user's home.
TEST_F(Documents, APrintThatCannotWriteItsFileSaysSoAndLeavesNothing)
{
    // A folder that refuses writing, even to root.
    const std::filesystem::path refused = geteuid() == 0 ? std::filesystem::path("/sys") : dir / "locked";
    if (geteuid() != 0) {
        std::filesystem::create_directories(refused);
        std::filesystem::permissions(refused, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        command(p, 18);  // New Document
        char name[FIM_PATHLEN] = "";
        ASSERT_EQ(dom_docname(pgm_gchdoc(), name), 0);
        Answers answers;
        Offer offered;
        answers.then(noting(offered, program::type_name(vxwin::path_from_native((refused / "doc.pdf").string()))));
        answers.then([](HWND dlg) {
            shot("print-refused");
            vxwin_dialog_press(dlg, 1);
        });
        answers.then(program::press(1));
        print_to(p, "Print to PDF");
        EXPECT_EQ(offered.name, std::filesystem::path(name).stem().string() + ".pdf");
        EXPECT_EQ(offered.folder, std::filesystem::canonical(std::getenv("HOME")));
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Print to PDF", "File Access Denied", "Printing Halted"}));
        EXPECT_TRUE(answers.all_used());
        // The child's own folder: it ran the test again up to here and made one of its own.
        if (geteuid() != 0) {
            EXPECT_TRUE(std::filesystem::is_empty(refused)) << "no file, finished or not";
        }
    });
}

// A print to a medium that takes no more says so as saving does, "Disk Full" (a defective one
// "Drive Write Error"), then that the job stopped, and leaves nothing beside the document.
TEST_F(Documents, APrintToAFullMediumSaysDiskFull)
{
    const std::filesystem::path docs = dir / "docs";
    std::filesystem::create_directories(docs);
    std::filesystem::copy_file(kept_sample() / "SAMPLE.VDK", docs / "SAMPLE.VDK");
    const struct {
        const char* printer;
        int err;
        const char* said;
    } cases[] = {
        {"Print to PDF", ENOSPC, "Disk Full"},
        {"Print to PostScript", ENOSPC, "Disk Full"},
        {"Print to PDF", EIO, "Drive Write Error"},
        {"Print to PostScript", EIO, "Drive Write Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + ", " + c.said);
        vxtest::in_own_process([&] {
            vxwin_set_printers(nullptr, 0, TRUE);
            Program p;
            ASSERT_EQ(p.open(vxwin::path_from_native((docs / "SAMPLE.VDK").string())), 0);
            Answers answers;
            answers.then(program::key(VK_RETURN)).then(program::press(1)).then(program::press(1));
            vxwin_set_file_faults(0, c.err);
            print_to(p, c.printer);
            vxwin_set_file_faults(0, 0);
            EXPECT_EQ(answers.seen(), (std::vector<std::string>{c.printer, c.said, "Printing Halted"}));
            EXPECT_TRUE(answers.all_used());
            std::vector<std::string> left;
            for (const auto& e : std::filesystem::directory_iterator(docs))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"SAMPLE.VDK"});
        });
    }
}

}  // namespace
