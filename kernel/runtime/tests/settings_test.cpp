// The settings dialogs driven as a user would: statistics with and without a document, reformatting
// with its page range, the system paths through their labels, the miscellaneous settings and their
// rules, and saving the chosen sections of the setup.

#include "menukit.h"

#include <functional>
#include <string>
#include <vector>

#include "../../store/tests/setupfix.h"
#include "vxk/events.h"
#include "vxk/format.h"
#include "vxk/fsel.h"
#include "vxk/kcontrols.h"
#include "vxk/pdm.h"
#include "vxk/regset.h"
#include "vxk/setup.h"
#include "vxwin/path.h"

namespace {

using Strings = std::vector<std::string>;

Strings calls;
TRPB recalc{};         // what reformatting was asked for
int32_t recalc_status = 0;
int32_t xfsel_answer = 0;
uint16_t xfsel_flags = 0;  // left in the selector block's flags
int32_t ifsel_answer = 0;

void call(const std::string& s) { calls.push_back(s); }

}  // namespace

// The services the dialogs reach, recording.
int32_t dom_recalc(TRPB* pp)
{
    recalc = *pp;
    call("recalc");
    return recalc_status;
}
void evn_asc(int16_t n) { call("auto save " + std::to_string(n)); }
int32_t fim_xfsel(XFSPB* pp)
{
    call(std::string("select ") + pp->phd + " in " + *pp->ppath + " sort " + std::to_string(pp->sort) + " flags " +
         std::to_string(pp->flags) + " ext " + std::to_string(pp->sext));
    if (xfsel_answer == 0) {
        std::snprintf(*pp->ppath, FSEL_PATHLEN, "C:\\NEW\\PLACE");
        pp->sort = 3;
        pp->flags |= xfsel_flags;
    }
    return xfsel_answer;
}
int32_t fim_ifsel(IFSPB* pp)
{
    call("save as type " + std::to_string(pp->pidx) + " flags " + std::to_string(pp->flags) + " " + pp->pfname);
    return ifsel_answer;
}
int32_t save_reg(const char* name)
{
    call(std::string("registry ") + name);
    return 0;
}

namespace {

HINSTANCE kernel() { return GetModuleHandleA("VXKERNEL.DLL"); }

using menukit::Hook;

std::string text(HWND dlg, int id)
{
    char s[300] = "";
    GetDlgItemTextA(dlg, id, s, sizeof s);
    return s;
}
bool on(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
bool shown(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != 0; }

// A click as the user makes it: a check box or radio button changes, the dialog hears of it.
void click(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    const POINT p = vxwin_client_point(c, 3, 3);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_run_until_idle();
}

class Settings : public menukit::DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        static const bool registered = RegisterVXText(kernel()) != 0;
        (void)registered;
        calls.clear();
        recalc = TRPB{};
        recalc_status = 0;
        xfsel_answer = 0;
        xfsel_flags = 0;
    }
};

TEST_F(Settings, StatisticsWithoutADocument)
{
    std::string elapsed;
    bool pages = true, last = true;
    hook.on_open = [&](HWND dlg) {
        elapsed = text(dlg, 2);
        pages = shown(dlg, 5);
        last = shown(dlg, 6);
        EXPECT_FALSE(text(dlg, 9).empty());
        EXPECT_NE(text(dlg, 11), "");
        vxwin_dialog_press(dlg, 14);
    };
    EXPECT_EQ(mn_statis(), 0);
    EXPECT_EQ(hook.opened, 1);
    EXPECT_GE(elapsed.size(), 10u);
    EXPECT_FALSE(pages);
    EXPECT_FALSE(last);
}

// The free swap space is the swap's alone: a system without swap shows 0, not its free memory
// counted in as the page file does.
TEST_F(Settings, StatisticsShowTheMemoryTheSystemHas)
{
    MEMORYSTATUS fixed{};
    fixed.dwMemoryLoad = 40;
    fixed.dwAvailPhys = 3u << 30;
    fixed.dwAvailPageFile = 3u << 30;  // the memory and no swap
    vxwin_set_memory_status(&fixed);
    std::string phys, swap, load;
    hook.on_open = [&](HWND dlg) {
        phys = text(dlg, 9);
        swap = text(dlg, 10);
        load = text(dlg, 11);
        vxwin_dialog_press(dlg, 14);
    };
    EXPECT_EQ(mn_statis(), 0);
    vxwin_set_memory_status(nullptr);
    EXPECT_EQ(phys, std::to_string((3u << 30) / 1024));
    EXPECT_EQ(swap, "0");
    EXPECT_EQ(load, "40");
}

TEST_F(Settings, StatisticsOfADocument)
{
    open_document(4);
    // A frame on the second page: the last page used.
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(0, 0, 1, nullptr, &sub), 0);
    vxt::make_frame(sub, 0, 0, 100000, 100000, RK_BMH);
    std::string pages, last;
    bool last_shown = false;
    hook.on_open = [&](HWND dlg) {
        pages = text(dlg, 5);
        last = text(dlg, 6);
        last_shown = shown(dlg, 6);
        vxwin_dialog_press(dlg, 14);
    };
    EXPECT_EQ(mn_statis(), 0);
    EXPECT_EQ(pages, "4");
    EXPECT_EQ(last, "2");
    EXPECT_TRUE(last_shown);
}

TEST_F(Settings, ReformatClampsThePageRange)
{
    open_document(5);
    MMPB* mm = set_mmpb();
    mm->rc_nchar = '*';
    mm->rc_fdel = 1;
    struct Case {
        const char* from;
        const char* to;
        uint32_t first, last;  // 0-based
    };
    const Case cases[] = {
        {"0", "3", 0, 2},   // from page 0 is page 1
        {"4", "2", 3, 3},   // to below from: just the from page
        {"9", "12", 4, 4},  // beyond the document: its last page
        {"2", "5", 1, 4},
    };
    for (const Case& c : cases) {
        hook.on_open = [&](HWND dlg) {
            SetDlgItemTextA(dlg, 30, c.from);
            SetDlgItemTextA(dlg, 31, c.to);
            vxwin_dialog_press(dlg, 32);
        };
        calls.clear();
        EXPECT_EQ(mn_recalc(), 0);
        EXPECT_EQ(calls, Strings{"recalc"}) << c.from;
        EXPECT_EQ(recalc.nfirst, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(recalc.nlast, c.last) << c.from << ".." << c.to;
        EXPECT_EQ(recalc.hdoc, pgm_gchdoc());
    }
}

TEST_F(Settings, ReformatChoicesAndTheFootnoteCharacter)
{
    open_document(2);
    MMPB* mm = set_mmpb();
    mm->rc_nchar = '*';
    mm->rc_fdel = 1;
    mm->rc_fnum = 0;
    mm->rc_isort = 0;
    mm->rc_idel = 1;
    hook.on_open = [&](HWND dlg) {
        EXPECT_EQ(text(dlg, 4), "*");
        EXPECT_TRUE(on(dlg, 7) && on(dlg, 12) && on(dlg, 19) && on(dlg, 22));
        EXPECT_TRUE(on(dlg, 13) && on(dlg, 24) && on(dlg, 26) && on(dlg, 28));
        SetDlgItemTextA(dlg, 4, "");
        click(dlg, 8);   // footnotes: add new
        click(dlg, 11);  // single frame entries
        click(dlg, 18);  // chronological
        click(dlg, 24);  // no index
        vxwin_dialog_press(dlg, 32);
    };
    EXPECT_EQ(mn_recalc(), 0);
    EXPECT_EQ(mm->rc_nchar, '#');
    EXPECT_EQ(recalc.nchar, '#');
    EXPECT_EQ(recalc.flags, 0x0D);
    EXPECT_EQ(mm->rc_fdel, 0);
    EXPECT_EQ(mm->rc_fnum, 1);
    EXPECT_EQ(mm->rc_isort, 1);
    EXPECT_EQ(mm->rc_idel, 1);
    EXPECT_EQ((std::vector<int16_t>{recalc.fdel, recalc.fnum, recalc.isort, recalc.idel}),
              (std::vector<int16_t>{0, 1, 1, 1}));

    // Cancel: nothing is reformatted and the choices stay.
    hook.on_open = [&](HWND dlg) {
        EXPECT_FALSE(on(dlg, 24));  // the tasks are kept between calls
        click(dlg, 7);
        vxwin_dialog_press(dlg, 33);
    };
    calls.clear();
    EXPECT_EQ(mn_recalc(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mm->rc_fdel, 0);
}

TEST_F(Settings, ReformatNeedsADocument)
{
    hook.on_open = [&](HWND dlg) { vxwin_dialog_press(dlg, 32); };
    EXPECT_EQ(mn_recalc(), 0);
    EXPECT_EQ(hook.opened, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Settings, SystemPathsChosenThroughTheirLabels)
{
    SPB* spb = set_spb();
    std::snprintf(spb->paths[1], 260, "C:\\DOCS");
    std::snprintf(spb->paths[12], 260, "C:\\TEMP");
    spb->sort[1] = 1;
    std::string shown_after;
    // The dialog shows them as Linux paths.
    const std::string home = vxwin::drive_root('C');
    hook.on_open = [&](HWND dlg) {
        EXPECT_EQ(text(dlg, 6), home + "/DOCS");
        EXPECT_EQ(text(dlg, 3), home + "/TEMP");
        click(dlg, 5);  // "Documents"
        shown_after = text(dlg, 6);
        xfsel_answer = 1;  // cancelled
        click(dlg, 2);     // "Temporary Files"
        vxwin_dialog_press(dlg, 63);
    };
    EXPECT_EQ(mn_paths(), 0);
    EXPECT_EQ(calls, (Strings{"select Set Path For Documents in C:\\DOCS sort 1 flags 2 ext -2",
                              "select Set Path For Temporary Files in C:\\TEMP sort 0 flags 2 ext -2"}));
    EXPECT_STREQ(spb->paths[1], "C:\\NEW\\PLACE");
    EXPECT_EQ(spb->sort[1], 3);
    EXPECT_EQ(shown_after, home + "/NEW/PLACE");
    EXPECT_STREQ(spb->paths[12], "C:\\TEMP");
}

TEST_F(Settings, SystemPathsSelectionAnswers)
{
    FHSEL sel{};
    sel.obidx = 8;  // "Pages"
    EXPECT_EQ(osh_paths(&sel), 9);
    xfsel_flags = 0x8000;
    EXPECT_EQ(osh_paths(&sel), 0);
    sel.obidx = 7;  // no label
    EXPECT_EQ(osh_paths(&sel), -1);
    sel.obidx = 8;
    sel.state = 0x8;
    EXPECT_EQ(osh_paths(&sel), -1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Settings, MiscellaneousSettings)
{
    MMPB* mm = set_mmpb();
    mm->savetime = 120;  // none of the choices
    mm->flags = (mm->flags & ~0xE00u) | 0x200 | 0x400;
    mm->formpos = 1;
    hook.on_open = [&](HWND dlg) {
        EXPECT_TRUE(on(dlg, 13));  // Off
        EXPECT_TRUE(on(dlg, 4));
        EXPECT_TRUE(on(dlg, 16));
        EXPECT_FALSE(on(dlg, 17));
        EXPECT_TRUE(on(dlg, 22));
        click(dlg, 16);  // alerts off
        click(dlg, 17);  // warnings on: alerts come back
        EXPECT_TRUE(on(dlg, 16));
        click(dlg, 16);  // alerts off: warnings go too
        EXPECT_FALSE(on(dlg, 17));
        click(dlg, 17);
        click(dlg, 5);
        click(dlg, 20);
        vxwin_dialog_press(dlg, 23);
    };
    EXPECT_EQ(mn_misc(), 0);
    EXPECT_EQ(mm->savetime, 0);
    EXPECT_EQ(mm->flags & 0xE00u, 0xC00u);
    EXPECT_EQ(mm->formpos, 2);
    EXPECT_EQ(calls, Strings{"auto save 0"});

    hook.on_open = [&](HWND dlg) {
        click(dlg, 10);  // 15 min
        vxwin_dialog_press(dlg, 23);
    };
    EXPECT_EQ(mn_misc(), 0);
    EXPECT_EQ(mm->savetime, 900);
    hook.on_open = [&](HWND dlg) {
        click(dlg, 8);
        vxwin_dialog_press(dlg, 24);
    };
    EXPECT_EQ(mn_misc(), 0);
    EXPECT_EQ(mm->savetime, 900);
}

// ---- saving the setup ----

class SaveSetup : public vxt::SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        vxwin_reset();
        vxwin_set_dialog_hook(Hook::run, &hook);
        set_c_init();
        ASSERT_EQ(set_c_load(), 0);
        std::filesystem::remove(setup_file());
        calls.clear();
        ifsel_answer = 0;
    }
    void TearDown() override
    {
        vxwin_reset();
        SetupTest::TearDown();
    }

    // The sections of the saved file, in order.
    Strings sections()
    {
        Strings s;
        const std::string t = saved();
        for (size_t at = t.find("\r\n#"); at != std::string::npos; at = t.find("\r\n#", at + 3))
            s.push_back(t.substr(at + 3, t.find("\r\n", at + 3) - at - 3));
        return s;
    }

    Hook hook;
};

TEST_F(SaveSetup, NoneWritesOnlyWhatIsAlwaysWritten)
{
    hook.on_open = [&](HWND dlg) {
        for (int id = 3; id <= 16; ++id)
            EXPECT_TRUE(on(dlg, id)) << id;
        click(dlg, 19);
        for (int id = 3; id <= 16; ++id)
            EXPECT_FALSE(on(dlg, id)) << id;
        click(dlg, 17);
    };
    EXPECT_EQ(mn_setsav(), 0);
    EXPECT_EQ(calls, Strings{"save as type 0 flags 1 VELMORA.VSF"});
    EXPECT_EQ(sections(), Strings{"SystemParameters"});
}

TEST_F(SaveSetup, ChosenSectionsAndTheRegistry)
{
    // All, then three boxes off: the selection is kept for the next time.
    hook.on_open = [&](HWND dlg) {
        click(dlg, 19);
        click(dlg, 7);   // paths
        click(dlg, 9);   // fonts
        click(dlg, 15);  // miscellaneous
        click(dlg, 9);
        click(dlg, 9);
        click(dlg, 17);
    };
    EXPECT_EQ(mn_setsav(), 0);
    EXPECT_EQ(sections(), (Strings{"SystemParameters", "VirtualMemory", "SystemPaths", "Fonts", "Miscellaneous"}));
    EXPECT_EQ(calls.back(), "registry VELMORA.VSF");

    std::filesystem::remove(setup_file());
    bool kept = false;
    hook.on_open = [&](HWND dlg) {
        kept = on(dlg, 7) && on(dlg, 9) && on(dlg, 15) && !on(dlg, 3);
        click(dlg, 18);  // all
        EXPECT_TRUE(on(dlg, 3));
        click(dlg, 20);  // cancel
    };
    calls.clear();
    EXPECT_EQ(mn_setsav(), 0);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(setup_file()));

    // A cancelled file choice writes nothing.
    ifsel_answer = 1;
    hook.on_open = [&](HWND dlg) { click(dlg, 17); };
    EXPECT_EQ(mn_setsav(), 0);
    EXPECT_FALSE(std::filesystem::exists(setup_file()));
}

}  // namespace
