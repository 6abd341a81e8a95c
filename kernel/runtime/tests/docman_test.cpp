// The document manager in a headless session driven by events: menu commands through the menu
// manager, display and page events to the owner of the top window, the window manager's notices;
// file names chosen in the kernel's file selector and the alerts answered by the test.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../../resource.h"
#include "../seam.h"
#include "../../store/pagerec.h"
#include "menukit.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/docman.h"
#include "vxk/drvdlg.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/frames.h"
#include "vxk/format.h"
#include "vxk/fsel.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/recent.h"
#include "vxk/text.h"
#include "vxk/undo.h"
#include "vxk/window.h"
#include "vxwin/testing.h"
#include "vxtest/support.h"

namespace {

struct FrameView {
    int32_t x, y;
    uint32_t w, h;
    uint8_t kind;
    bool operator==(const FrameView&) const = default;
};

class DocMan : public menukit::DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        self() = this;
        ASSERT_EQ(dem_init(), 0);
        vxk_seam::set_alert_hook(on_alert);
        vxwin_set_dialog_hook(on_dialog, this);
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_cwd_);
        vxk_seam::set_alert_hook(nullptr);
        self() = nullptr;
        DeskTest::TearDown();
    }

    // ---- events ----
    static void menu(int id)
    {
        EVD e{};
        e.defmod = MN_NONE;
        e.t.type = EV_MENU;
        e.t.modnum = MN_NONE;
        e.t.spec2 = uint8_t(id);
        evn_disp(-1, &e);
        vxwin_run_until_idle();
    }
    // To the owner of the top window; direct: to the document manager whatever the windows.
    static void control(uint8_t type, int code, bool direct = false)
    {
        EVD e{};
        e.t.type = type;
        e.t.spec2 = uint8_t(code);
        if (direct)
            evn_event(int32_t(vx_fourcc("_DEM")), &e);
        else
            evn_disp(-1, &e);
        vxwin_run_until_idle();
    }
    static void notice(HWND wh, uint8_t n)
    {
        EVD e{};
        e.t.type = EV_INTERN;
        e.t.spec1 = n;
        e.hwnd = wh;
        evn_event(int32_t(vx_fourcc("_DEM")), &e);
        vxwin_run_until_idle();
    }

    // ---- what the user answers ----
    static int16_t on_alert(const vxk_seam::AlertView& v)
    {
        DocMan* t = self();
        t->alerts.push_back(v.n);
        t->alert_texts.push_back(v.text);
        auto& q = t->answers[v.n];
        if (!q.empty()) {
            const int a = q.front();
            q.pop_front();
            return int16_t(a);
        }
        return int16_t(v.defid);
    }
    static void on_dialog(void* ctx, const VxDialogInfo* info)
    {
        auto* t = static_cast<DocMan*>(ctx);
        HWND d = info->hwnd;
        if (info->template_name && !IS_INTRESOURCE(info->template_name) &&
            std::string(info->template_name) == "FileSelector2") {
            char caption[100] = "";
            GetWindowTextA(d, caption, sizeof caption);
            t->selectors.push_back(caption);
            std::string name;
            if (!t->files.empty()) {
                name = t->files.front();
                t->files.pop_front();
            }
            if (!name.empty()) {
                SetDlgItemTextA(d, IDC_FS_EDIT, name.c_str());
                vxwin_dialog_press(d, IDOK);
            }
            // A selector that stays after OK (an overwrite refused) is left with Cancel.
            vxwin_dialog_press(d, IDCANCEL);
            return;
        }
        const int form = IS_INTRESOURCE(info->template_name) ? int(reinterpret_cast<uintptr_t>(info->template_name)) : 0;
        if (t->forms.count(form)) {
            t->forms[form](d);
            return;
        }
        // Master pages of the same name: the merged one is renamed.
        vxwin_dialog_press(d, form == IDD_NAMECONFLICT ? IDC_NC_RENAME : IDCANCEL);
    }

    // ---- documents ----
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Whether a document's name is the path of that file in the test folder, as the program spells it.
    bool names(int32_t hdoc, const std::string& file) const
    {
        std::string n = name_of(hdoc);
        std::string want = "Z:" + path(file);
        std::replace(n.begin(), n.end(), '\\', '/');
        return lstrcmpiA(n.c_str(), want.c_str()) == 0;
    }
    static std::string name_of(int32_t hdoc)
    {
        char s[FSEL_PATHLEN] = "";
        EXPECT_EQ(dom_docname(hdoc, s), 0);
        return s;
    }
    std::vector<std::string> files_in() const
    {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    static bool no_file(int32_t hdoc) { return (vxt::read_rec<GSH>(hdoc).sstat & 0x20) != 0; }
    static uint32_t ndocs()
    {
        uint32_t n = 0;
        EXPECT_EQ(pgm_ndoc(&n), 0);
        return n;
    }
    static HWND window_of(int32_t hdoc)
    {
        HWND wh = nullptr;
        EXPECT_EQ(pgm_wi(hdoc, &wh, nullptr), 0);
        return wh;
    }
    static uint32_t npages(int32_t hdoc = 0)
    {
        uint32_t n = 0;
        EXPECT_EQ(pgm_npgh(0, hdoc, &n), 0);
        return n;
    }
    static uint32_t page_index()
    {
        uint32_t i = 0;
        EXPECT_EQ(pgm_gipgh(0, 0, 0, &i), 0);
        return i;
    }
    // Frames of the current document's layout page i (the current one with -1), from the top.
    static std::vector<FrameView> frames(int32_t i = -1)
    {
        int32_t sub = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, i, nullptr, &sub), 0);
        std::vector<FrameView> v;
        int32_t pos = -1;
        FRD d{};
        while (fre_next(sub, FRM_ALL, FRS_ALL, &pos, &d) >= 0) {
            const FRH f = vxt::frame(d.hfrh);
            v.push_back({f.xpos, f.ypos, f.width, f.height, d.type});
        }
        return v;
    }
    // A frame of kind ftype (1 picture, 3 line, 4 area) on the current page.
    // A frame added to the current document as every change is made: in a change bracket.
    static int32_t add_frame(int16_t ftype, int32_t x, int32_t y, int32_t w = 20000, int32_t h = 10000)
    {
        dem_chgdoc(0);
        set_mmpb()->ftype = ftype;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, x, y, w, h, nullptr), 0);
        int32_t sub = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, -1, nullptr, &sub), 0);
        vxt::link(f, sub);
        dem_chgdoc(1);
        return f;
    }
    static void add_pages(int n)
    {
        int32_t lpg = 0;
        EXPECT_EQ(emm_get(pgm_gchdoc(), offsetof(DOC, lpglst), 4, &lpg), 0);
        for (int i = 0; i < n; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
            vxt::link(p, lpg);
        }
    }
    // A new untitled document from the menu, current with its window.
    int32_t new_doc()
    {
        menu(18);
        return pgm_gchdoc();
    }
    // A new document saved as name (Save on an untitled document asks for a name).
    int32_t saved_doc(const std::string& name)
    {
        const int32_t h = new_doc();
        files.push_back(path(name));
        menu(23);
        return h;
    }

    // Save, Save As "elsewhere.vdk", Close > Save and Exit > Save, each road that writes the
    // current document.
    void save_every_way()
    {
        menu(23);
        files = {path("elsewhere.vdk")};
        menu(25);
        answers[35] = {1};
        menu(22);
        answers[38] = {1};
        EXPECT_EQ(dem_queryend(), 0) << "Exit > Save does not end the program";
    }

    static DocMan*& self()
    {
        static DocMan* t = nullptr;
        return t;
    }

    vxtest::TempDir dir;
    std::vector<int> alerts;
    std::vector<std::string> alert_texts;     // the messages of the alerts, as shown
    std::map<int, std::deque<int>> answers;  // alert -> the buttons it answers, in turn
    std::deque<std::string> files;            // what each file selector is given; "" cancels
    std::vector<std::string> selectors;       // the captions of the selectors shown
    std::map<int, std::function<void(HWND)>> forms;

private:
    std::filesystem::path saved_cwd_;
};

// ---- new documents, the change bracket, closing ----

TEST_F(DocMan, NewDocumentsAreNumberedUntitledAndOpenInWindows)
{
    const int32_t a = new_doc();
    ASSERT_NE(a, 0);
    const std::string first = name_of(a);
    ASSERT_EQ(first.rfind("NONAME", 0), 0u) << first;
    const unsigned n = unsigned(std::stoul(first.substr(6)));
    EXPECT_TRUE(no_file(a));
    EXPECT_TRUE(IsWindowVisible(window_of(a)));

    const int32_t b = new_doc();
    EXPECT_NE(b, a);
    EXPECT_EQ(name_of(b), "NONAME" + std::to_string(n + 1));
    EXPECT_EQ(ndocs(), 2u);
    EXPECT_EQ(wim_top(), window_of(b));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocMan, ChangeBracketNotifiesAndClearsUndoOnlyAtTheOutermostEnd)
{
    auto held = [] {
        uint32_t f = 0;
        EXPECT_EQ(undo_ginfo(&f, nullptr, 0), 0);
        return f;
    };
    auto record = [] {
        int32_t h = 0;
        EXPECT_EQ(emm_alloc(sizeof(_UHD), 0, &h, nullptr), 0);
        _UHD u{};
        u.pfn = [](uint32_t, int32_t) { return int32_t(0); };
        EXPECT_EQ(emm_put(h, 0, sizeof u, &u), 0);
        return h;
    };
    ASSERT_EQ(undo_register(record()), 0);
    dem_chgdoc(0);
    dem_chgdoc(0);
    dem_chgdoc(1);
    EXPECT_EQ(held(), UNDO_HASUNDO) << "an inner end leaves the record";
    dem_chgdoc(1);
    EXPECT_EQ(held(), 0u);
    dem_chgdoc(1);  // not below zero: the next begin is outermost again

    ASSERT_EQ(undo_register(record()), 0);
    dem_chgdoc(-1);
    EXPECT_EQ(held(), UNDO_HASUNDO) << "a reset with no bracket open does nothing";
    dem_chgdoc(0);
    dem_chgdoc(0);
    dem_chgdoc(-1);
    EXPECT_EQ(held(), 0u) << "a reset ends the open brackets";
    dem_chgdoc(0);
    ASSERT_EQ(undo_register(record()), 0);
    dem_chgdoc(1);
    EXPECT_EQ(held(), 0u);
}

TEST_F(DocMan, ClosingTheCurrentDocumentTopsTheNextWindowAndBackgroundOnesLeaveItAlone)
{
    const int32_t a = new_doc();
    const int32_t b = new_doc();
    const int32_t c = new_doc();
    ASSERT_EQ(pgm_gchdoc(), c);
    for (int32_t h : {a, b, c})
        dem_markchanged(h, true);

    answers[35] = {2};  // abandon
    notice(window_of(a), 6);
    EXPECT_EQ(ndocs(), 2u);
    EXPECT_EQ(pgm_gchdoc(), c) << "a background document closes without changing the current one";

    answers[35] = {3};  // cancel
    menu(22);
    EXPECT_EQ(ndocs(), 2u);

    answers[35] = {2};
    menu(22);
    EXPECT_EQ(ndocs(), 1u);
    EXPECT_EQ(pgm_gchdoc(), b);
    EXPECT_EQ(wim_top(), window_of(b));
    EXPECT_EQ(alerts, (std::vector<int>{35, 35, 35}));

    answers[35] = {2};
    menu(22);
    EXPECT_EQ(ndocs(), 0u);
    EXPECT_EQ(pgm_gchdoc(), 0);
    menu(22);
    EXPECT_EQ(alerts.back(), 43) << "no document in memory";

    // Unchanged since it was made, or saved after its change, a document closes without a question.
    alerts.clear();
    new_doc();
    menu(22);
    saved_doc("closed.vdk");
    add_frame(1, 1, 1);
    EXPECT_TRUE(dem_ischanged(0));
    menu(23);
    EXPECT_FALSE(dem_ischanged(0)) << "saving clears the mark";
    menu(22);
    EXPECT_EQ(ndocs(), 0u);
    EXPECT_TRUE(alerts.empty());
}

// Whatever changes what a frame shows marks the document that holds it, however the change was
// made: the kernel's marking of frames, chains and set text, and imported text put in. Drawing
// the document again marks nothing.
TEST_F(DocMan, EveryChangeToAFrameMarksItsDocument)
{
    using Change = std::function<int32_t(int32_t f)>;
    const auto text_of = [](int32_t f) {
        int32_t hftx = 0;
        EXPECT_EQ(dom_frdata(f, &hftx), 0);
        return vxt::read_rec<FTX>(hftx).text;
    };
    const auto length = [](int32_t htxt) {
        uint32_t n = 0;
        EXPECT_EQ(txt_info(htxt, &n, nullptr), 0);
        return int32_t(n);
    };
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"redrawn", [](int32_t f) { return dom_mark(f); }},
        {"set anew", [](int32_t f) { return dom_touch(f); }},
        {"text data set anew", [](int32_t f) { return dom_touchftx(f); }},
        {"one frame set anew", [](int32_t f) { return dom_tframe(f, 1); }},
        {"chain redrawn", [](int32_t f) { return pip_mark(f, 0); }},
        {"chain set anew", [](int32_t f) { return pip_touch(f, 0); }},
        {"chain's text data set anew", [](int32_t f) { return pip_touchftx(f, 0); }},
        {"typed text set", [&](int32_t f) {
             return tfm_format(nullptr, f, 0, length(text_of(f)), 0, 0, 0, nullptr, nullptr, nullptr);
         }},
        {"imported text put in", [&](int32_t f) {
             const int32_t htxt = text_of(f);
             int32_t imported = 0;
             int32_t r = txt_ecopy(htxt, &imported, 0, 0);
             if (r >= 0)
                 r = xmd_tpaste(f, htxt, imported, length(htxt));
             dsm_odelete(imported);
             return r;
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t doc = new_doc();
        const int32_t f = add_frame(0, 10000, 10000, 300000, 200000);
        files.push_back(path("marked" + std::to_string(n++) + ".vdk"));
        menu(23);
        ASSERT_FALSE(dem_ischanged(doc));
        RedrawWindow(window_of(doc), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        vxwin_run_until_idle();
        EXPECT_FALSE(dem_ischanged(doc)) << "drawing changes nothing";
        const int32_t other = new_doc();
        ASSERT_GE(c.change(f), 0);
        EXPECT_TRUE(dem_ischanged(doc));
        EXPECT_FALSE(dem_ischanged(other)) << "the document that holds the frame is marked";
        answers[35] = {2, 2};
        menu(22);
        menu(22);
        EXPECT_EQ(ndocs(), 0u);
        EXPECT_EQ(alerts, std::vector<int>{35}) << "only the changed document asks";
        alerts.clear();
    }
}

// ---- saving and loading ----

TEST_F(DocMan, SaveAsWritesTheFileAndOpenGivesTheSameContent)
{
    ASSERT_EQ(rfl_ie(1), 0);
    const int32_t h = new_doc();
    add_pages(1);
    add_frame(1, 10000, 20000);
    add_frame(4, 30000, 40000, 50000, 60000);
    add_frame(3, 70000, 80000, 1000, 90000);
    const std::vector<FrameView> before = frames(0);
    ASSERT_EQ(before.size(), 3u);

    files = {path("report.vdk")};
    menu(23);  // Save on an untitled document asks for a name
    ASSERT_EQ(selectors, std::vector<std::string>{"Save Document As..."});
    EXPECT_EQ(fim_fexist(path("report.vdk").c_str()), 0);
    EXPECT_FALSE(no_file(h));
    const std::string saved = name_of(h);
    EXPECT_TRUE(names(h, "report.vdk")) << saved;

    answers[35] = {2};
    menu(22);
    ASSERT_EQ(ndocs(), 0u);

    files = {path("report.vdk")};
    menu(19);
    ASSERT_EQ(ndocs(), 1u) << testing::PrintToString(alerts);
    const int32_t again = pgm_gchdoc();
    EXPECT_FALSE(no_file(again));
    EXPECT_EQ(lstrcmpiA(name_of(again).c_str(), saved.c_str()), 0);
    EXPECT_EQ(npages(), 2u);
    EXPECT_EQ(frames(0), before);
    EXPECT_TRUE(frames(1).empty());
    char recent[FSEL_PATHLEN] = "";
    EXPECT_EQ(rfl_get(0, recent, sizeof recent), 0);
    EXPECT_EQ(lstrcmpiA(recent, saved.c_str()), 0);
    EXPECT_EQ(rfl_ie(0), 0);  // its block goes with this test's memory
}

TEST_F(DocMan, SaveAsOverAnExistingFileAsksAndCancelKeepsTheDocumentUnsaved)
{
    vxtest::write_file(dir / "taken.vdk", "old");
    const int32_t h = new_doc();
    answers[32] = {2};
    files = {path("taken.vdk")};
    menu(25);
    EXPECT_EQ(alerts, std::vector<int>{32});
    EXPECT_TRUE(no_file(h));
    EXPECT_EQ(vxtest::read_file(dir / "taken.vdk"), "old");

    answers[32] = {1};
    files = {path("taken.vdk")};
    menu(25);
    EXPECT_FALSE(no_file(h));
    EXPECT_NE(vxtest::read_file(dir / "taken.vdk"), "old");
}

TEST_F(DocMan, OpeningAFileOfAnotherKindShowsWrongFormatAndOpensNothing)
{
    vxtest::write_file(dir / "junk.vdk", std::string(200, 'x'));
    files = {path("junk.vdk")};
    menu(19);
    EXPECT_EQ(ndocs(), 0u);
    EXPECT_EQ(alerts, std::vector<int>{17});
}

TEST_F(DocMan, MergeInsertsTheFilesPagesAfterTheChosenPage)
{
    saved_doc("two.vdk");  // two pages, a frame on each
    add_pages(1);
    add_frame(1, 11, 11);
    pgm_sipgh(0, 0, 1, nullptr, nullptr);
    add_frame(1, 22, 22);
    menu(23);
    answers[35] = {2};
    menu(22);

    saved_doc("main.vdk");  // three pages, the current one the first
    add_pages(2);
    for (int i = 0; i < 3; ++i) {
        pgm_sipgh(0, 0, i, nullptr, nullptr);
        add_frame(4, 100 * (i + 1), 0);
    }
    pgm_sipgh(0, 0, 0, nullptr, nullptr);

    forms[IDD_MERGEDOC] = [](HWND d) {
        char page[10] = "";
        GetDlgItemTextA(d, 5, page, sizeof page);
        EXPECT_STREQ(page, "1") << "the page field starts at the current page";
        SetDlgItemTextA(d, 5, "2");
        CheckRadioButton(d, 3, 4, 4);
        vxwin_dialog_press(d, 6);
    };
    files = {path("two.vdk")};
    menu(20);
    ASSERT_EQ(npages(), 5u) << testing::PrintToString(alerts);
    EXPECT_EQ(selectors.back(), "Merge Document");
    std::vector<int32_t> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(frames(i).at(0).x);
    EXPECT_EQ(order, (std::vector<int32_t>{100, 200, 11, 22, 300}));
    EXPECT_EQ(page_index(), 0u) << "pages inserted behind the current one leave it current";

    // Before page 1 of the merged document: the current page moves along with its content.
    forms[IDD_MERGEDOC] = [](HWND d) {
        SetDlgItemTextA(d, 5, "0");  // counts as 1
        CheckRadioButton(d, 3, 4, 3);
        vxwin_dialog_press(d, 6);
    };
    files = {path("two.vdk")};
    menu(20);
    ASSERT_EQ(npages(), 7u);
    EXPECT_EQ(frames(0).at(0).x, 11);
    EXPECT_EQ(page_index(), 2u);
    EXPECT_EQ(frames(-1).at(0).x, 100);
}

TEST_F(DocMan, MergeRefusesWithoutADocumentAndInMasterPageMode)
{
    menu(20);
    new_doc();
    ASSERT_EQ(pgm_spmode(0, 1), 0);
    menu(20);
    EXPECT_EQ(alerts, (std::vector<int>{43, 59}));
    EXPECT_TRUE(selectors.empty());
}

TEST_F(DocMan, AbandonChangesRevertsToTheSavedFileOrToANewDocument)
{
    saved_doc("keep.vdk");
    add_frame(1, 5, 5);
    menu(23);
    add_frame(4, 6, 6);
    ASSERT_EQ(frames().size(), 2u);

    answers[99] = {2};
    menu(26);
    EXPECT_EQ(frames().size(), 2u) << "Cancel keeps the changes";

    answers[99] = {1};
    menu(26);
    ASSERT_EQ(ndocs(), 1u);
    EXPECT_TRUE(names(pgm_gchdoc(), "keep.vdk")) << name_of(pgm_gchdoc()) << testing::PrintToString(alerts);
    EXPECT_EQ(frames(), (std::vector<FrameView>{{5, 5, 20000, 10000, RK_BMH}}));

    // An untitled document has no file to go back to: it starts again empty.
    new_doc();
    add_frame(1, 7, 7);
    const std::string untitled = name_of(pgm_gchdoc());
    answers[99] = {1};
    menu(26);
    EXPECT_EQ(ndocs(), 2u);
    EXPECT_TRUE(no_file(pgm_gchdoc()));
    EXPECT_NE(name_of(pgm_gchdoc()), untitled);
    EXPECT_TRUE(frames().empty());
}

// The saved version is read before the document goes: a file deleted or damaged since it was
// saved is reported and the document stays open with its changes, to be saved elsewhere.
TEST_F(DocMan, AbandonChangesKeepsTheDocumentWhenItsFileCannotBeRead)
{
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        int alert;
    } cases[] = {
        {"deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); }, 14},
        {"cut", [](const std::filesystem::path& p) {
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         }, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t doc = saved_doc(std::string(c.what) + ".vdk");
        add_frame(1, 5, 5);
        c.spoil(dir / (std::string(c.what) + ".vdk"));
        alerts.clear();
        answers[99] = {1};
        menu(26);
        EXPECT_EQ(alerts, (std::vector<int>{99, c.alert}));
        ASSERT_EQ(ndocs(), 1u);
        EXPECT_EQ(pgm_gchdoc(), doc);
        EXPECT_EQ(frames().size(), 1u);
        EXPECT_TRUE(dem_ischanged(doc));
        files.push_back(path(std::string(c.what) + "-again.vdk"));
        menu(25);
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(c.what) + "-again.vdk"))) << "saved elsewhere";
        answers[35] = {2};
        menu(22);
    }
}

// A file open already comes to the front instead of opening twice, however its name is spelt.
TEST_F(DocMan, OpeningAnOpenFileBringsItsWindowToTheFront)
{
    const int32_t first = saved_doc("twice.vdk");
    add_frame(1, 5, 5);
    std::filesystem::create_directory(dir / "sub");
    for (const std::string& name : {path("twice.vdk"), path("TWICE.VDK"), path("sub/../Twice.vdk")}) {
        SCOPED_TRACE(name);
        const int32_t other = new_doc();
        files = {name};
        menu(19);
        EXPECT_EQ(ndocs(), 2u) << "nothing opened";
        EXPECT_EQ(pgm_gchdoc(), first);
        EXPECT_EQ(wim_top(), window_of(first));
        EXPECT_EQ(frames().size(), 1u) << "the open document with its change";
        answers[35] = {2};
        notice(window_of(other), 6);
    }
    EXPECT_TRUE(alerts.empty());
}

// Twelve documents are open at the most; the next one is refused with a word why.
TEST_F(DocMan, AThirteenthDocumentIsRefusedWithTheLimit)
{
    saved_doc("extra.vdk");
    std::filesystem::copy_file(dir / "extra.vdk", dir / "extra2.vdk");
    for (int i = 1; i < 12; ++i)
        new_doc();
    ASSERT_EQ(ndocs(), 12u);
    alerts.clear();
    new_doc();
    files = {path("extra2.vdk")};
    menu(19);
    EXPECT_EQ(ndocs(), 12u);
    EXPECT_EQ(alerts, (std::vector<int>{240, 240}));
}

// A document file cut short is reported as damaged, not as a file of another format.
TEST_F(DocMan, ATruncatedDocumentIsReportedAsDamaged)
{
    saved_doc("whole.vdk");
    add_frame(1, 5, 5);
    menu(23);
    answers[35] = {2};
    menu(22);
    const std::string bytes = vxtest::read_file(dir / "whole.vdk");
    vxtest::write_file(dir / "cut.vdk", bytes.substr(0, bytes.size() - 10));
    alerts.clear();
    files = {path("cut.vdk")};
    menu(19);
    EXPECT_EQ(ndocs(), 0u);
    EXPECT_EQ(alerts, std::vector<int>{8});
}

// A medium that refuses the file says why, every time, and the document stays changed and open;
// a full disk is "Disk Full", also when the very first bytes find no room, and the saved file
// stays whole.
TEST_F(DocMan, SavingOnAReadOnlyOrFullMediumSaysWhyAndKeepsTheWork)
{
    const int32_t doc = saved_doc("media.vdk");
    add_frame(1, 5, 5);
    const std::string saved = vxtest::read_file(dir / "media.vdk");
    struct Fault {
        const char* what;
        int create, write, alert;
    };
    const Fault faults[] = {{"read-only", EROFS, 0, 9}, {"full", 0, ENOSPC, 5}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        vxwin_set_file_faults(f.create, f.write);
        alerts.clear();
        save_every_way();
        vxwin_set_file_faults(0, 0);
        EXPECT_EQ(alerts, (std::vector<int>{f.alert, f.alert, 35, f.alert, 38, f.alert}));
        EXPECT_EQ(pgm_gchdoc(), doc) << "still open";
        EXPECT_TRUE(dem_ischanged(doc));
        EXPECT_EQ(vxtest::read_file(dir / "media.vdk"), saved);
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.vdk"));
        EXPECT_TRUE(names(doc, "media.vdk")) << "a failed Save As keeps the name";
    }
    menu(23);
    EXPECT_FALSE(dem_ischanged(doc));
}

// A text frame's text, its stream as it stands, and the stream damaged as a faulty restyling
// leaves it: a style code naming an entry past the text's style table.
int32_t text_of(int32_t hfrh)
{
    int32_t hftx = 0;
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    return vxt::read_rec<FTX>(hftx).text;
}
std::string stream_of(int32_t htxt)
{
    uint32_t size = 0;
    EXPECT_EQ(emm_size(htxt, &size), 0);
    std::string s(size, '\0');
    EXPECT_EQ(emm_get(htxt, 0, size, s.data()), 0);
    return s;
}
void damage(int32_t htxt)
{
    const uint32_t nsty = vxt::read_rec<TXT>(htxt).nsty;
    const std::string code{char(CC_STYLE), 0, 0, 0, 0, char(nsty + 5)};
    uint32_t size = 0;
    ASSERT_EQ(emm_size(htxt, &size), 0);
    ASSERT_EQ(emm_resz(htxt, size + uint32_t(code.size()), nullptr), 0);
    ASSERT_EQ(emm_put(htxt, size, uint32_t(code.size()), code.data()), 0);
    ASSERT_LT(txt_tcheck(htxt), 0);
}

// A document holding a damaged text is not written, by any road that saves it: the alert names
// the first text frame showing the text by its page and its number among the page's text frames
// (group members in their group's place, master pages by name), the file stays byte for byte and
// the document stays open, changed and as it was. Once the text is sound again it saves and opens.
TEST_F(DocMan, ADocumentWithADamagedTextIsNotSavedAndTheFrameIsNamed)
{
    const int32_t doc = saved_doc("story.vdk");
    add_pages(1);
    add_frame(1, 1000, 1000);                       // a picture frame: not counted
    const int32_t lead = add_frame(0, 1000, 30000);  // text frame 1 on Page 1
    const int32_t group = add_frame(6, 1000, 60000);
    // A text frame linked into a frame (0: the current page's) of page list pmode.
    const auto text_frame = [&](int32_t into, uint16_t pmode) {
        if (!into) {
            EXPECT_EQ(pgm_ghpgh(pmode, doc, -1, nullptr, &into), 0);
        }
        set_mmpb()->ftype = 0;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, 2000, 61000, 20000, 10000, nullptr), 0);
        vxt::link(f, into);
        return f;
    };
    const int32_t member = text_frame(group, 0);  // text frame 2 on Page 1, inside the group
    pgm_sipgh(0, doc, 1, nullptr, nullptr);
    text_frame(0, 0);
    const int32_t second = text_frame(0, 0);  // text frame 2 on Page 2
    int32_t msub = 0;
    ASSERT_EQ(pgm_ghpgh(1, doc, 0, nullptr, &msub), 0);
    const int32_t master = text_frame(msub, 1);  // text frame 1 on the master page
    char mname[300] = "";
    ASSERT_EQ(page_name(msub, mname), 0);
    menu(23);
    ASSERT_FALSE(dem_ischanged(doc));
    const std::string saved = vxtest::read_file(dir / "story.vdk");
    const std::vector<std::string> there = files_in();

    const struct {
        const char* what;
        int32_t hfrh;
        std::string named;
    } cases[] = {
        {"second text frame of a page", second, "text frame 2 on Page 2"},
        {"member of a group", member, "text frame 2 on Page 1"},
        {"master page", master, "text frame 1 on \"" + std::string(mname) + "\""},
        {"first text frame", lead, "text frame 1 on Page 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t htxt = text_of(c.hfrh);
        const std::string sound = stream_of(htxt);
        damage(htxt);
        const std::string damaged = stream_of(htxt);
        dem_markchanged(doc, true);
        const std::string message =
            "The text of " + c.named + " is damaged. The document was not saved; its file is unchanged.";
        alerts.clear();
        alert_texts.clear();
        save_every_way();
        EXPECT_EQ(alerts, (std::vector<int>{243, 243, 35, 243, 38, 243}));
        for (size_t i : {0, 1, 3, 5})
            EXPECT_EQ(alert_texts.at(i), message);
        EXPECT_EQ(pgm_gchdoc(), doc) << "still open";
        EXPECT_TRUE(dem_ischanged(doc));
        EXPECT_TRUE(names(doc, "story.vdk")) << "a failed Save As keeps the name";
        EXPECT_EQ(stream_of(htxt), damaged) << "the document as it was";
        EXPECT_TRUE(vxtest::read_file(dir / "story.vdk") == saved) << "the file byte for byte";
        EXPECT_EQ(files_in(), there) << "nothing beside it";
        ASSERT_EQ(emm_resz(htxt, uint32_t(sound.size()), nullptr), 0);
        ASSERT_EQ(emm_put(htxt, 0, uint32_t(sound.size()), sound.data()), 0);
    }
    alerts.clear();
    menu(23);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(dem_ischanged(doc));
    int32_t loaded = 0;
    std::string file = path("story.vdk");
    ASSERT_EQ(dem_load(file.data(), FT_DOCUMENT, 0, &loaded, nullptr), 0);
    EXPECT_EQ(dsm_odelete(loaded), 0);
}

TEST_F(DocMan, SaveAllAndAutoSaveWriteEveryDocumentWithAWindow)
{
    saved_doc("one.vdk");
    add_frame(1, 1, 1);
    saved_doc("two.vdk");
    add_frame(1, 2, 2);
    add_frame(1, 3, 3);
    const auto size = [&](const char* n) { return std::filesystem::file_size(dir / n); };
    const auto one = size("one.vdk"), two = size("two.vdk");
    menu(24);
    EXPECT_GT(size("one.vdk"), one);
    EXPECT_GT(size("two.vdk"), two);
    EXPECT_TRUE(alerts.empty());

    // Auto-save: once "AutoSaveTime" has passed, the next event saves first.
    add_frame(4, 4, 4);
    const auto before = size("two.vdk");
    set_mmpb()->savetime = 2;
    evn_asc(0);
    vxwin_run_for(1000);
    control(EV_KEY, 0);
    EXPECT_EQ(size("two.vdk"), before);
    vxwin_run_for(1500);
    control(EV_KEY, 0);
    EXPECT_GT(size("two.vdk"), before);
    set_mmpb()->savetime = 0;
    evn_asc(0);
}

TEST_F(DocMan, QueryEndAsksOnlyWithADocumentOpen)
{
    EXPECT_EQ(dem_queryend(), 1);
    EXPECT_TRUE(alerts.empty());
    saved_doc("q.vdk");
    add_frame(1, 1, 1);
    const auto before = std::filesystem::file_size(dir / "q.vdk");

    answers[38] = {3, 2, 1};
    EXPECT_EQ(dem_queryend(), 0);
    EXPECT_EQ(dem_queryend(), 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "q.vdk"), before) << "Abandon saves nothing";
    EXPECT_EQ(dem_queryend(), 1);
    EXPECT_GT(std::filesystem::file_size(dir / "q.vdk"), before) << "Save saves every document";
    EXPECT_EQ(alerts, (std::vector<int>{38, 38, 38}));
    EXPECT_EQ(dem_queryend(), 1) << "nothing left to save";
    EXPECT_EQ(alerts.size(), 3u);
}

// ---- view and page controls ----

TEST_F(DocMan, PreviousAndNextPageStayInsideTheDocument)
{
    new_doc();
    add_pages(2);
    control(EV_PAGE, 0);
    EXPECT_EQ(page_index(), 0u);
    control(EV_PAGE, 4);
    control(EV_PAGE, 4);
    EXPECT_EQ(page_index(), 2u);
    control(EV_PAGE, 4);
    EXPECT_EQ(page_index(), 2u);
    control(EV_PAGE, 0);
    EXPECT_EQ(page_index(), 1u);

    // Go to page: the number typed; one that names no page of the document, or no number, is
    // refused with the range (alert 228) and the page stays.
    std::string shown;
    const char* typed = "3";
    forms[IDD_POPUP_EDIT] = [&](HWND d) {
        char s[10] = "";
        GetDlgItemTextA(d, IDC_POPUP_EDIT, s, sizeof s);
        shown = s;
        SetDlgItemTextA(d, IDC_POPUP_EDIT, typed);
        vxwin_dialog_press(d, IDOK);
        vxwin_dialog_press(d, IDCANCEL);  // taken only when the popup stays
    };
    control(EV_PAGE, 5);
    EXPECT_EQ(shown, "2");
    EXPECT_EQ(page_index(), 2u);
    EXPECT_TRUE(alerts.empty());
    for (const char* bad : {"0", "4", "99", "abc"}) {
        typed = bad;
        control(EV_PAGE, 5);
        EXPECT_EQ(page_index(), 2u) << bad;
        EXPECT_EQ(alerts, std::vector<int>{228}) << bad;
        alerts.clear();
    }
    typed = "1";
    control(EV_PAGE, 5);
    EXPECT_EQ(page_index(), 0u);
    control(EV_PAGE, 4);

    control(EV_PAGE, 3);  // master pages: no turning
    int16_t mode = 0;
    ASSERT_EQ(pgm_gpmode(0, &mode), 0);
    EXPECT_EQ(mode, 1);
    control(EV_PAGE, 4);
    EXPECT_EQ(page_index(), 1u);
    control(EV_PAGE, 3);
    ASSERT_EQ(pgm_gpmode(0, &mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocMan, MagnifierSwitchesSnappingOffAndRestoresItExactly)
{
    new_doc();
    MMPB* m = set_mmpb();
    m->flags = (m->flags & ~0x0180000Fu) | MMPB_SNAP_GRIDX | MMPB_SNAP_FRAMEY | MMPB_AUTOBACKUP;
    const uint32_t flags = m->flags;
    control(EV_DISPLAY, 6);
    EXPECT_TRUE(m->xflags & 0x10);
    EXPECT_EQ(m->flags, flags & ~0x0180000Fu);
    control(EV_DISPLAY, 6);
    EXPECT_FALSE(m->xflags & 0x10);
    EXPECT_EQ(m->flags, flags);
}

TEST_F(DocMan, SetMagnificationStoresTheChoiceWithinItsLimits)
{
    new_doc();
    MMPB* m = set_mmpb();
    uint32_t idx = 0;
    ASSERT_EQ(pgm_hi(nullptr, nullptr, &idx), 0);
    m->sz_idx[idx] = 2;  // 150 %
    // 0 % is refused with the range named; the smallest size is taken.
    forms[IDD_SETSIZE] = [](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, 5), BST_CHECKED);
        SetDlgItemTextA(d, 15, "0");
        SetDlgItemTextA(d, 17, "1234.5");
        for (int id : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20})
            CheckDlgButton(d, id, id == 16 ? BST_CHECKED : BST_UNCHECKED);
        vxwin_dialog_press(d, 22);
        PostMessageA(GetDlgItem(d, 15), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0.001"));
        vxwin_dialog_press(d, 22);
    };
    alerts.clear();
    ASSERT_EQ(pgm_sview(0, PGM_VFIT), 0);
    control(EV_DISPLAY, 4);
    EXPECT_EQ(alerts, std::vector<int>{228});
    EXPECT_EQ(m->sz_idx[idx], -3);
    int16_t view = -1;
    EXPECT_EQ(pgm_gview(0, &view), 0);
    EXPECT_EQ(view, PGM_VSLOT) << "the magnification set is the one shown";
    EXPECT_EQ(m->sz_var[idx][1], 1u);
    EXPECT_EQ(m->sz_var[idx][2], 1234500u);

    forms[IDD_SETSIZE] = [](HWND d) { vxwin_dialog_press(d, 23); };
    control(EV_DISPLAY, 4);
    EXPECT_EQ(m->sz_idx[idx], -3);

    // Without a document only the preview answers, with its own alert.
    answers[35] = {2};
    menu(22);
    alerts.clear();
    control(EV_DISPLAY, 4, true);
    control(EV_DISPLAY, 5, true);
    EXPECT_EQ(alerts, (std::vector<int>{43, 71}));
}

TEST_F(DocMan, SelectAllAddsTheKindsSelectedOrTakesEveryKind)
{
    new_doc();
    const int32_t p1 = add_frame(1, 0, 0);
    const int32_t p2 = add_frame(1, 1, 1);
    const int32_t a1 = add_frame(4, 2, 2);
    auto selected = [] {
        std::vector<int32_t> v;
        int32_t sub = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, -1, nullptr, &sub), 0);
        int32_t pos = -1;
        FRD d{};
        while (fre_next(sub, FRM_ALL, FRS_SELECTED, &pos, &d) >= 0)
            v.push_back(d.hfrh);
        return v;
    };
    vxt::edit<FRH>(p1, [](FRH& f) { f.hd.gstat |= FRH_SELECTED; });
    menu(55);
    EXPECT_EQ(selected(), (std::vector<int32_t>{p2, p1})) << "pictures only";
    vxt::edit<FRH>(p1, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_SELECTED); });
    vxt::edit<FRH>(p2, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_SELECTED); });
    menu(55);
    EXPECT_EQ(selected(), (std::vector<int32_t>{a1, p2, p1}));
}

}  // namespace
