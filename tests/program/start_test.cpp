// The program starts: the kernel's phases run with its setup file, the modules of the setup's
// list load, the frame window's children stand at their registry or default places and its timer
// reaches the kernel; it ends with the phases stopped in reverse, modules told before the window
// manager ends; a start that fails is reported and ends the program. The program folder's setup
// file brings the English dictionaries.

#include "program.h"

#include <algorithm>
#include <string>
#include <vector>

#include "seam.h"
#include "startup_seam.h"
#include "tests/testmod.h"
#include "../../kernel/text/tests/textfix.h"
#include "vxk/drvdlg.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/spelling.h"
#include "vxk/store.h"
#include "vxk/window.h"

namespace {

using program::Program;

std::vector<std::string> log_lines;
int fail_at = 0;

bool phase_logged(int phase, const char*, int16_t flag)
{
    log_lines.push_back((flag ? "start " : "stop ") + std::to_string(phase));
    return !(flag && phase == fail_at);
}

void module_logged(const char* line) { log_lines.push_back(line); }

std::vector<std::string> phase_lines(const char* kind)
{
    std::vector<std::string> v;
    for (const std::string& l : log_lines) {
        if (l.rfind(kind, 0) == 0)
            v.push_back(l);
    }
    return v;
}

std::vector<std::string> numbered(const char* kind, int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        v.push_back(std::string(kind) + " " + std::to_string(i));
    return v;
}

// Where the first line that ends with the text stands in the log.
ptrdiff_t position(const std::string& tail)
{
    return std::find_if(log_lines.begin(), log_lines.end(),
                        [&](const std::string& l) {
                            return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
                        }) -
           log_lines.begin();
}

std::vector<int> rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
std::vector<int> origin(const RECT& r) { return {r.left, r.top}; }

void set_dword(HKEY key, const char* name, DWORD v)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// A setup file "my.vsf" naming two copies of the test module in the default module folder, in a
// folder that becomes current.
// While the built-in clipboard module is absent, the first module loaded takes its number 0, whose
// events go to the clipboard module; the second is a module as any other.
class Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        log_lines.clear();
        fail_at = 0;
        std::filesystem::create_directory(dir / "MODULES");
        for (const char* name : {"alfa.vxm", "testa.vxm"})
            std::filesystem::copy_file(VX_TESTA, dir / "MODULES" / name);
        program::write_setup(dir / "my.vsf", {"alfa.vxm", "testa.vxm"});
        std::filesystem::current_path(dir.path());
        vxk_seam::set_phase_hook(phase_logged);
    }
    void TearDown() override { vxk_seam::set_phase_hook(nullptr); }

    vxtest::TempDir dir;
    const int c = GetSystemMetrics(SM_CXSIZE) / 2;
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
};

TEST_F(Start, RunsTheKernelWithItsSetupFileAndEndsInOrder)
{
    vxtest::in_own_process([&] {
        {
            Program p;
            ASSERT_EQ(p.open("my.vsf"), 0);
            ASSERT_TRUE(p.running());
            EXPECT_EQ(phase_lines("start"), numbered("start", 1, 21));
            EXPECT_STREQ(set_mmpb()->set_fname, "my.vsf");
            EXPECT_EQ(wind_getapp(), p.frame());

            int32_t at = -1;
            ASSERT_EQ(evn_mfind(program::kTestModule, &at), int32_t(vx_fourcc("ALFA")));
            const int32_t test = evn_mfind(program::kTestModule, &at);
            ASSERT_EQ(test, int32_t(vx_fourcc("TEST"))) << "the modules of the setup's list are loaded";
            TMSINK sink{module_logged};
            xmd_xfunc(test, TM_SINK, &sink);

            // The 50 ms timer tells the owner of the top document window where the pointer is.
            HWND doc = nullptr;
            ASSERT_GE(wim_alloc(test, int32_t(program::kTestModule), 0, &doc), 0);
            ASSERT_GE(wim_open(doc, 0, 0, 0, 0), 0);
            // The clock stops first, so that a tick already overdue from the real clock is not counted.
            p.run_for(0);
            log_lines.clear();
            p.run_for(100);
            const auto positions = std::count_if(log_lines.begin(), log_lines.end(),
                                                 [](const std::string& l) { return l.find(" ev0 ") != l.npos; });
            EXPECT_EQ(positions, 2);

            log_lines.clear();
            DestroyWindow(p.frame());
            EXPECT_FALSE(p.pump());
            EXPECT_EQ(p.exit_code(), 0);
        }
        EXPECT_EQ(phase_lines("stop"), numbered("stop", 21, 1));
        EXPECT_LT(position("TESTA exit"), position("stop 5")) << "modules end before the window manager";
        EXPECT_EQ(x_iphase(), -1);
    });
}

TEST_F(Start, PlacesItsChildrenAtTheirDefaultPlaces)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("my.vsf"), 0);
        RECT client;
        GetClientRect(p.frame(), &client);
        const int W = client.right, H = client.bottom;
        // The kernel adds half a caption button to the bars as it applies the layout.
        // On a first start the new setup has no layout yet: the children stay where they were made.
        // The module execution window keeps a size its buttons fit.
        EXPECT_EQ(rect(p.child(APP_MODULEBAR)), (std::vector{2, 2, 238 + c, 34}));
        EXPECT_EQ(rect(p.child(APP_TOOLBAR)), (std::vector{245, 2, APP_TOOLBAR_WIDTH + c, 34}));
        EXPECT_EQ(origin(p.child(APP_MODEXEC)), (std::vector{2, 348}));
        EXPECT_EQ(rect(p.child(APP_STATUSBAR)), (std::vector{-1, H - 23, W + 2, 24}));
        EXPECT_EQ(rect(p.child(1)), (std::vector{116 + fx, fy + 38, W - 116 - fx, H - fy - 61}));
        EXPECT_EQ(rect(p.child(102)), (std::vector{116, fy + 37, fx, H - fy - 60}));
        EXPECT_EQ(rect(p.child(103)), (std::vector{0, 38, W, fy}));
    });
}

TEST_F(Start, PlacesItsChildrenAsTheRegistryKeepsThem)
{
    HKEY kernel = nullptr, setup = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &kernel, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(kernel, "setupName", 0, REG_SZ, reinterpret_cast<const BYTE*>("my.vsf"), 7);
    ASSERT_EQ(RegCreateKeyExA(kernel, "my.vsf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &setup, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, v] : std::vector<std::pair<const char*, DWORD>>{
             {"xModPos", 10}, {"yModPos", 4}, {"widthMod", 300}, {"xToolPos", 500}, {"yToolPos", 3},
             {"xExecPos", 20}, {"yExecPos", 200}, {"widthExec", 150}, {"heightExec", 30}, {"Separator", 200}})
        set_dword(setup, name, v);
    RegCloseKey(setup);
    RegCloseKey(kernel);

    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("my.vsf"), 0);
        // The kernel adds half a caption button to the toolbar as it applies the layout.
        EXPECT_EQ(rect(p.child(APP_MODULEBAR)), (std::vector{10, 4, 300 + c, 34}));
        EXPECT_EQ(rect(p.child(APP_TOOLBAR)), (std::vector{500, 3, APP_TOOLBAR_WIDTH + 2 * c, 34}));
        EXPECT_EQ(origin(p.child(APP_MODEXEC)), (std::vector{20, 200}));
        EXPECT_EQ(p.child(1).left, 200 + fx) << "the MDI client begins at the kept separator";
    });
}

TEST_F(Start, AStartThatFailsIsReportedAndEndsTheProgram)
{
    vxtest::in_own_process([&] {
        struct Seen {
            std::vector<std::string> boxes;
        } seen;
        vxwin_set_dialog_hook(
            [](void* ctx, const VxDialogInfo* info) {
                if (info->kind == VX_MESSAGE_BOX)
                    static_cast<Seen*>(ctx)->boxes.push_back(info->text);
                vxwin_dialog_press(info->hwnd, IDOK);
            },
            &seen);
        fail_at = 12;
        Program p;
        ASSERT_EQ(p.open("my.vsf"), 0);
        EXPECT_FALSE(p.pump());
        EXPECT_EQ(p.exit_code(), 1);
        EXPECT_EQ(seen.boxes, std::vector<std::string>{"System error: [Starting the kernel]"});
        EXPECT_EQ(p.frame(), nullptr);
        EXPECT_EQ(phase_lines("start"), numbered("start", 1, 12));
        EXPECT_EQ(phase_lines("stop"), numbered("stop", 11, 1));
        EXPECT_EQ(evn_mfind(program::kTestModule, nullptr), 0);
        vxwin_set_dialog_hook(nullptr, nullptr);
    });
}

// The documents named after the setup file open, each in a window of the MDI client, and leave
// the kernel's copy of the command line. The kernel starts once in a process: one process writes
// the documents into the parent's folder, which the next copies beside its setup file.
TEST_F(Start, OpensTheDocumentsNamedOnTheCommandLine)
{
    // A child runs the test from its start again, with a folder of its own: the documents go where
    // the test's processes all find them.
    const std::filesystem::path written = vxtest::shared_dir();
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("my.vsf"), 0);
        for (const char* name : {"a.vdk", "b.vdk"}) {
            SendMessageA(p.frame(), WM_COMMAND, 18, 0);  // New Document
            p.pump();
            ASSERT_NE(pgm_gchdoc(), 0);
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s", (written / name).c_str());
            ASSERT_EQ(dem_save(path, FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
        }
    });
    ASSERT_TRUE(std::filesystem::exists(written / "b.vdk"));
    vxtest::in_own_process([&] {
        for (const char* name : {"a.vdk", "b.vdk"})
            std::filesystem::copy_file(written / name, dir / name);
        Program p;
        ASSERT_EQ(p.open("my.vsf a.vdk b.vdk"), 0);
        uint32_t n = 0;
        ASSERT_EQ(pgm_ndoc(&n), 0);
        ASSERT_EQ(n, 2u);
        std::vector<std::string> names;
        for (int32_t i = 0; i < 2; ++i) {
            int32_t hdoc = 0;
            HWND wh = nullptr;
            ASSERT_EQ(pgm_hw(i, &hdoc, &wh), 0);
            EXPECT_TRUE(IsWindowVisible(wh));
            EXPECT_EQ(GetParent(wh), GetDlgItem(p.frame(), 1));
            char name[MAX_PATH] = "";
            ASSERT_EQ(dom_docname(hdoc, name), 0);
            std::string file = name;
            file = file.substr(file.find_last_of("\\/") + 1);
            CharLowerA(file.data());
            names.push_back(file);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"a.vdk", "b.vdk"}));

        int32_t hcmd = 0;
        ASSERT_EQ(x_cmdline(&hcmd), 0);
        uint32_t size = 0;
        ASSERT_EQ(emm_size(hcmd, &size), 0);
        std::string block(size, '\0');
        ASSERT_EQ(emm_get(hcmd, 0, size, block.data()), 0);
        EXPECT_EQ(std::count(block.begin(), block.end(), '\0'), 1) << "only the program is left";

        // Dropped files open in their order until one does not.
        const POINT at = vxwin_client_point(GetDlgItem(p.frame(), 1), 50, 50);
        const char* const missing_first[] = {"missing.vdk", "a.vdk"};
        vxwin_input_drop_files(at.x, at.y, missing_first, 2);
        p.pump();
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 2u);
        // Files open already are not opened twice: their windows come to the front in turn.
        const char* const both[] = {"b.vdk", "a.vdk"};
        vxwin_input_drop_files(at.x, at.y, both, 2);
        p.pump();
        ASSERT_EQ(pgm_ndoc(&n), 0);
        EXPECT_EQ(n, 2u);
        char front[MAX_PATH] = "";
        ASSERT_EQ(dom_docname(pgm_gchdoc(), front), 0);
        std::string last = front;
        last = last.substr(last.find_last_of("\\/") + 1);
        CharLowerA(last.data());
        EXPECT_EQ(last, "a.vdk");
    });
}

TEST_F(Start, ClosingTheFrameWindowWithADocumentOpenAsksWhatToDoWithIt)
{
    vxtest::in_own_process([&] {
        static std::vector<int> asked;
        static int answer = 3;
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) {
            asked.push_back(v.n);
            return int16_t(answer);
        });
        Program p;
        ASSERT_EQ(p.open("my.vsf"), 0);
        SendMessageA(p.frame(), WM_COMMAND, 18, 0);
        p.pump();
        ASSERT_NE(pgm_gchdoc(), 0);
        dem_markchanged(0, true);  // as an edit leaves it
        asked.clear();

        PostMessageA(p.frame(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(p.pump()) << "Cancel keeps the program";
        EXPECT_EQ(asked, std::vector<int>{38});

        // Windows ending the session asks the same.
        EXPECT_EQ(SendMessageA(p.frame(), WM_QUERYENDSESSION, 0, 0), 0);
        EXPECT_EQ(asked, (std::vector<int>{38, 38}));

        answer = 2;  // abandon
        PostMessageA(p.frame(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(p.pump());
        EXPECT_EQ(asked, (std::vector<int>{38, 38, 38}));
        vxk_seam::set_alert_hook(nullptr);
    });
}

TEST(DefaultSetup, FindsTheFontsOfItsListInTheProgramFolder)
{
    vxtest::in_own_process([] {
        ASSERT_TRUE(program::attached);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        EXPECT_STREQ(set_mmpb()->set_fname, "VELMORA.VSF");
        uint32_t fonts = 0;
        ASSERT_GE(dsm_lstnum(set_mmpb()->hfntlst, &fonts), 0);
        EXPECT_EQ(fonts, 2u) << "ARIAL.TTF and ARIALBD.TTF";
    });
}

// A fresh installation spells and hyphenates English: the staged setup names the spelling
// dictionary beside the hyphenation dictionary and patterns.
TEST(DefaultSetup, LoadsTheEnglishDictionaries)
{
    vxtest::in_own_process([] {
        ASSERT_TRUE(program::attached);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        MMPB* mm = set_mmpb();
        ASSERT_GT(mm->hsdic, 0);
        ASSERT_GT(mm->hhpat, 0);
        ASSERT_GT(mm->hhdic, 0);
        int16_t l[SPH_LISTLEN];
        for (const char* w : {"hyphenation", "Hyphenation", "caf\xE9", "Z\xFCrich's"})
            EXPECT_EQ(sph_wfind(mm->hsdic, w, l), 0) << w;
        EXPECT_EQ(sph_wfind(mm->hsdic, "hyphenatoin", l), SPH_ENOTFOUND);

        const std::string text = "Hyphenation is automatic";
        const int32_t htxt = tx::make_text(text);
        mm->flags |= MMPB_AUTOHYPHIMPORT;
        ASSERT_EQ(xmd_thyphen(htxt, 0, int32_t(text.size())), 0);
        EXPECT_EQ(tx::stream_of(htxt), "Hy\x03phen\x03" "ation is au\x03to\x03mat\x03ic");
    });
}

}  // namespace
