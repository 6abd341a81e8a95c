// The pull-down menu manager: every command reaches its handler, the document commands go on to
// the document manager and "Select All" to the top window's owner; Exit with its two alerts; the
// greying of the menu; the layout of the application window's children; "Set Document
// Parameters" from the menu and before saving.

#include "menukit.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "../managers.h"
#include "vxk/alert.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pdm.h"
#include "vxk/printer.h"
#include "vxk/status.h"
#include "vxk/tree.h"
#include "vxk/undo.h"

namespace {

using Strings = std::vector<std::string>;

Strings calls;               // what the commands called, in order
int16_t alert_answer = 1;    // the button every alert answers
int32_t clipboard_id = 0;    // the module with extended id 'xCLP'
int32_t undo_result = 0;
int32_t saved_all = 1;       // what saving all documents answers
bool unsaved = true;         // an open document is changed

void call(const std::string& s) { calls.push_back(s); }

// The first character sits in the top byte: 0x5F44454D becomes "_DEM".
std::string hex4(uint32_t id) { return {char(id >> 24), char(id >> 16), char(id >> 8), char(id)}; }

}  // namespace

// The services the commands reach, recording.
int16_t fom_alert(int16_t n, ...)
{
    // The further arguments are not read, so the tests compare alert numbers but not the texts put
    // into them.
    call("alert " + std::to_string(n));
    return alert_answer;
}
int32_t prn_dial(void*)
{
    call("print");
    // An unusual value, so that the table of commands can tell a passed-on result from a constant;
    // evn_event answers 5 for the same reason.
    return 7;
}
void xmd_dmodule() { call("modules"); }
void xmd_dimport() { call("import"); }
void xmd_dexport() { call("export"); }
int16_t fom_coptyp(int16_t*)
{
    call("copy options");
    // The command still answers 0, so this 1 must not reach the menu's caller.
    return 1;
}
int32_t evn_mform(int32_t record, int32_t select)
{
    call("key bindings " + std::to_string(record) + " " + std::to_string(select));
    return 0;
}
int32_t undo_action(uint32_t op)
{
    call("undo " + std::to_string(op));
    return undo_result;
}
int32_t mn_statis()
{
    call("statistics");
    return 0;
}
int32_t mn_recalc()
{
    call("reformat");
    return 0;
}
int32_t mn_paths()
{
    call("paths");
    return 0;
}
int32_t mn_misc()
{
    call("misc");
    return 0;
}
int32_t mn_setsav()
{
    call("save setup");
    return 0;
}
int32_t evn_event(int32_t id, EVD* evd)
{
    // The number recorded is spec2 as it arrived, which shows that a command is forwarded under
    // its own menu id.
    call("event " + hex4(uint32_t(id)) + " " + std::to_string(evd->t.spec2));
    return 5;
}
int32_t evn_update(uint16_t mask)
{
    call("update " + std::to_string(mask));
    return 0;
}
int32_t dem_chgdoc(int16_t mode)
{
    call("change " + std::to_string(mode));
    return 0;
}
int32_t dem_chgview(int16_t mode)
{
    call("view " + std::to_string(mode));
    return 0;
}
bool dem_unsaved() { return unsaved; }
int32_t dem_svall()
{
    call("save all");
    return saved_all;
}
int32_t evn_mfind(uint32_t xid, int32_t*)
{
    // With clipboard_id at 0 no module answers to 'xCLP', and the clipboard commands show alert
    // 204 instead of calling one.
    return xid == vx_fourcc("xCLP") ? clipboard_id : 0;
}
int32_t xmd_xfunc(int32_t id, int16_t fnc, void*)
{
    call("xfunc " + std::to_string(id) + " " + std::to_string(fnc));
    return 0;
}
UINT WinExec(LPCSTR cmd, UINT)
{
    call(std::string("run ") + cmd);
    // WinExec reports failure with values up to 31. This one makes every viewer fail to start, so
    // the command runs through its whole list of programs and ends with alert 205.
    return ERROR_FILE_NOT_FOUND;
}
BOOL WinHelpA(HWND, LPCSTR file, UINT cmd, ULONG_PTR)
{
    call(std::string("help ") + file + " " + std::to_string(cmd));
    return TRUE;
}
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR name, HWND, DLGPROC, LPARAM)
{
    // The template is named by a resource number stored in the pointer itself, so it is printed as
    // a number and must not be read as a string.
    call("dialog " + std::to_string(uintptr_t(name)));
    return IDCANCEL;
}
void HT_SET(uint16_t flag) { call("help texts " + std::to_string(flag)); }
int32_t docfix(int32_t, uint32_t what)
{
    char s[16];
    std::snprintf(s, sizeof s, "%X", what);
    call(std::string("docfix ") + s);
    return 0;
}
int32_t pgo_redraw(HWND)
{
    call("redraw all");
    return 0;
}

namespace {

// The client's former window procedure, saved when Menus::SetUp replaces it; recording_client
// passes every message on to it.
WNDPROC client_proc = nullptr;

// The MDI client tells which arrangement it was asked for.
LRESULT CALLBACK recording_client(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // The three messages are 0x226, 0x227 and 0x228, which is what the expected "mdi 226" to "mdi
    // 228" stand for. They are recorded and still carried out.
    if (m == WM_MDITILE || m == WM_MDICASCADE || m == WM_MDIICONARRANGE) {
        char s[16];
        std::snprintf(s, sizeof s, "mdi %X", m);
        call(s);
    }
    return CallWindowProcA(client_proc, h, m, wp, lp);
}

// greyed and checked look entries up by id, and GetMenuState answers all bits set for an id that
// is not in the menu. An id missing here would therefore look both greyed and ticked.
constexpr int16_t kAllCommands[] = {18, 19, 20, 22, 23, 24, 25, 26, 28, 30, 31, 32, 36, 38, 39, 80, 40, 42, 43, 45, 48,
                                    51, 53, 55, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 99, 93, 94, 95, 96, 97, 150,
                                    151, 152, 153, 70, 71};

class Menus : public menukit::DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        menu = CreateMenu();
        HMENU popup = CreatePopupMenu();
        for (int16_t id : kAllCommands)
            AppendMenuA(popup, MF_STRING, UINT_PTR(id), ("Command " + std::to_string(id)).c_str());
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&All");
        SetMenu(frame, menu);
        // The MDI client exists only after DeskTest::SetUp. SetWindowLongA returns the procedure
        // it replaces, which recording_client needs.
        client_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongA(desk::client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_client)));
        // Cleared at the end of the set-up because opening the windows may already have reached
        // the recording functions. The answers go back to their defaults, as they are globals that
        // outlive a test.
        calls.clear();
        alert_answer = 1;
        clipboard_id = 0;
        undo_result = 0;
        saved_all = 1;
        unsaved = true;
        // The folder in front of the help files, which gives "help/VELMORA.HLP" in the expected
        // calls.
        std::snprintf(set_spb()->paths[FT_HELPFILE], 260, "help");
    }

    // Hands the event straight to the menu manager without the dispatcher. spec2 is one byte, so
    // ids up to 255 fit.
    static int32_t command(int16_t id)
    {
        EVD e{};
        e.t.type = EV_MENU;
        e.t.spec2 = uint8_t(id);
        return pdm_message(&e);
    }

    bool greyed(int16_t id) { return (GetMenuState(menu, UINT(id), MF_BYCOMMAND) & MF_GRAYED) != 0; }
    bool checked(int16_t id) { return (GetMenuState(menu, UINT(id), MF_BYCOMMAND) & MF_CHECKED) != 0; }

    HMENU menu = nullptr;
};

TEST_F(Menus, EveryCommandReachesItsHandler)
{
    struct Case {
        int16_t id;
        Strings calls;
        int32_t answer;
    };
    // The answer column shows which results get through: 5 from the document manager and 7 from
    // printing are passed on, others become 0. Printing is framed by a view change to 0 and back
    // to 1. Exit answers 1, which ends the program.
    const Case cases[] = {
        {18, {"event _DEM 18"}, 5},
        {19, {"event _DEM 19"}, 5},
        {20, {"event _DEM 20"}, 5},
        {22, {"event _DEM 22"}, 5},
        {23, {"event _DEM 23"}, 5},
        {24, {"event _DEM 24"}, 5},
        {25, {"event _DEM 25"}, 5},
        {26, {"event _DEM 26"}, 5},
        {150, {"event _DEM 150"}, 5},
        {153, {"event _DEM 153"}, 5},
        {28, {"view 0", "print", "view 1"}, 7},
        {30, {"modules"}, 0},
        {31, {"import"}, 0},
        {32, {"export"}, 0},
        {39, {"copy options"}, 0},
        {80, {"dialog 52"}, 0},
        {40, {"statistics"}, 0},
        {42, {"reformat"}, 0},
        {43, {"alert 43"}, 0},  // no document
        {45, {"key bindings 0 -1"}, 0},
        {48, {"paths"}, 0},
        {51, {"misc"}, 0},
        {53, {"save setup"}, 0},
        {55, {}, 0},  // no document window
        {83, {"alert 204"}, 0},
        {86, {"run CLIPBRD.EXE", "alert 205"}, 0},
        {87, {"mdi 226"}, 0},
        {88, {"mdi 227"}, 0},
        {89, {"mdi 228"}, 0},
        {94, {"help help/VELMORA.HLP 3"}, 0},
        {95, {"help help/VELMORA.HLP 261"}, 0},
        {96, {"help help/VELMORA.HLP 4"}, 0},
        {97, {"help help/PRODUCT.HLP 3"}, 0},
        {70, {"undo 1"}, 0},
        {71, {"undo 2"}, 0},
        {36, {"alert 37"}, 1},  // no document: exit
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(command(c.id), c.answer) << c.id;
        EXPECT_EQ(calls, c.calls) << c.id;
    }
    // The layout commands and the help messages are checked below; nothing else is answered.
    for (int16_t id : {0, 1, 9, 46, 50, 72, 98, 154, 255}) {
        calls.clear();
        EXPECT_EQ(command(id), 0) << id;
        EXPECT_TRUE(calls.empty()) << id;
    }
    // Only menu commands.
    EVD key{};
    key.t.type = EV_KEY;
    key.t.spec2 = 18;
    EXPECT_EQ(pdm_message(&key), 0);
}

TEST_F(Menus, ClipboardCommandsAndViewer)
{
    clipboard_id = 77;
    for (int16_t id : {83, 84, 85})
        EXPECT_EQ(command(id), 0);
    // The three commands become functions 0, 1 and 2 of the clipboard module, that is, the id less
    // 83.
    EXPECT_EQ(calls, (Strings{"xfunc 77 0", "xfunc 77 1", "xfunc 77 2"}));

    // On Windows 95 the older viewer is tried first.
    calls.clear();
    set_mmpb()->osvi.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    command(86);
    EXPECT_EQ(calls, (Strings{"run CLIPBD.EXE", "run CLIPBRD.EXE", "alert 205"}));
}

TEST_F(Menus, UndoAnswersAFailure)
{
    // A negative result of the undo is handed on as an error; a positive one, like 1, is answered
    // as 0.
    undo_result = -21;
    EXPECT_EQ(command(70), -21);
    undo_result = 1;
    EXPECT_EQ(command(71), 0);
}

TEST_F(Menus, HelpMessagesToggle)
{
    // Cleared first because the flag comes from the program defaults. The command must change the
    // flag, the tick in the menu and the state of the help texts together.
    set_mmpb()->flags &= ~MMPB_HELPMESSAGES;
    command(38);
    EXPECT_TRUE(set_mmpb()->flags & MMPB_HELPMESSAGES);
    EXPECT_TRUE(checked(38));
    command(38);
    EXPECT_FALSE(set_mmpb()->flags & MMPB_HELPMESSAGES);
    EXPECT_FALSE(checked(38));
    EXPECT_EQ(calls, (Strings{"help texts 1", "help texts 0"}));
}

TEST_F(Menus, NumberedFunctions)
{
    // Turns a function number from 0 to 26 into a menu id, not in rising order: 24 gives 55 but 26
    // gives 24. Numbers on either side of the range give -1.
    EXPECT_EQ(pdm_index(0), 9);
    EXPECT_EQ(pdm_index(13), 36);
    EXPECT_EQ(pdm_index(24), 55);
    EXPECT_EQ(pdm_index(26), 24);
    EXPECT_EQ(pdm_index(-1), -1);
    EXPECT_EQ(pdm_index(27), -1);
}

TEST_F(Menus, ExitWithAndWithoutDocuments)
{
    // No document: alert 37, Exit or Cancel.
    alert_answer = 2;
    EXPECT_EQ(command(36), 0);
    EXPECT_EQ(calls, Strings{"alert 37"});

    open_document();
    struct Case {
        int16_t button;
        int32_t saved;
        int32_t answer;
        Strings calls;
    };
    // Button 1 saves and leaves, 2 leaves without saving, 3 stays. Only button 1 reaches
    // dem_svall, and its answer 0 turns the exit back into staying.
    const Case cases[] = {
        {1, 1, 1, {"alert 38", "save all"}},
        {1, 0, 0, {"alert 38", "save all"}},  // a document refused: the program stays
        {2, 1, 1, {"alert 38"}},
        {3, 1, 0, {"alert 38"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        alert_answer = c.button;
        saved_all = c.saved;
        EXPECT_EQ(command(36), c.answer) << c.button << " " << c.saved;
        EXPECT_EQ(calls, c.calls) << c.button;
    }

    // Documents without changes ask only whether to exit.
    unsaved = false;
    calls.clear();
    alert_answer = 1;
    EXPECT_EQ(command(36), 1);
    EXPECT_EQ(calls, Strings{"alert 37"});
}

TEST_F(Menus, SelectAllGoesToTheTopWindowsOwner)
{
    EXPECT_EQ(command(55), 0);
    EXPECT_TRUE(calls.empty());
    open_document();
    // Opening the document may record calls of its own; they are dropped so that only the
    // command's event is compared.
    calls.clear();
    EXPECT_EQ(command(55), 5);
    EXPECT_EQ(calls, Strings{"event _DEM 55"});
}

TEST_F(Menus, GreyingFollowsTheDocumentAndTheSelection)
{
    const int16_t document_commands[] = {20, 22, 23, 24, 25, 26, 42, 55, 43, 87, 88, 89};
    // Without a document the commands that need one are greyed, import and export with them, while
    // 18 and 19 stay usable.
    pdm_disable();
    for (int16_t id : document_commands)
        EXPECT_TRUE(greyed(id)) << id;
    EXPECT_TRUE(greyed(31));
    EXPECT_TRUE(greyed(32));
    EXPECT_FALSE(greyed(18));
    EXPECT_FALSE(greyed(19));

    open_document();
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    const int32_t picture = vxt::make_frame(sub, 0, 0, 100000, 100000, RK_BMH);
    const int32_t line = vxt::make_frame(sub, 0, 0, 100000, 100000, RK_LIF);
    struct Case {
        std::vector<int32_t> selected;
        bool import;
    };
    // Import and export need exactly one selected frame of a kind that can be imported. The line
    // frame neither counts nor spoils the choice, so picture and line together still allow it.
    const Case cases[] = {
        {{}, false},
        {{picture}, true},
        {{line}, false},           // a line frame has nothing to import
        {{picture, line}, true},   // the one picture frame counts
    };
    for (const Case& c : cases) {
        // Empties the selection first; otherwise the frames of one case would still count in the
        // next.
        fre_frsel(nullptr, 0, 0, FRM_ALL, 1, nullptr);
        for (int32_t f : c.selected)
            ASSERT_EQ(fre_frsel(nullptr, 0, f, FRM_ALL, 0, nullptr), 0);
        calls.clear();
        pdm_disable();
        for (int16_t id : document_commands)
            EXPECT_FALSE(greyed(id)) << id;
        EXPECT_EQ(!greyed(31), c.import) << c.selected.size();
        EXPECT_EQ(!greyed(32), c.import) << c.selected.size();
        EXPECT_TRUE(calls.empty());  // no alert
    }
    // Two selected frames of an importing kind: greyed, without an alert.
    const int32_t picture2 = vxt::make_frame(sub, 0, 0, 100000, 100000, RK_BMH);
    fre_frsel(nullptr, 0, picture, FRM_ALL, 0, nullptr);
    // The selection is not emptied before this, and the second picture joins the first. With two
    // candidates the target is unclear, so both entries go grey, and merely updating the menu must
    // not raise an alert.
    fre_frsel(nullptr, 0, picture2, FRM_ALL, 0, nullptr);
    calls.clear();
    pdm_disable();
    EXPECT_TRUE(greyed(31));
    EXPECT_TRUE(greyed(32));
    EXPECT_TRUE(calls.empty());
}

// ---- the layout of the application window ----

LRESULT CALLBACK layout_frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

class Layout : public Menus {
protected:
    void SetUp() override
    {
        Menus::SetUp();
        // The static initialiser runs once for the process, since a window class can be registered
        // under its name only once while the fixture is set up for each test.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = layout_frame_proc;
            wc.cbWndExtra = 2;  // the vertical separator's position
            wc.lpszClassName = "LayoutFrame";
            RegisterClassA(&wc);
            return true;
        }();
        (void)registered;
        RECT r{0, 0, 900, 700};
        // Enlarges the rectangle by the border, caption and menu, so that 900 by 700 is the size
        // asked for the client area and not the whole window.
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
        app = CreateWindowExA(0, "LayoutFrame", "Velmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, menu, nullptr, nullptr);
        // Puts the vertical separator at x = 120; the places expected below for children 102 and 1
        // follow from it.
        SetWindowWord(app, 0, 120);
        // The layout finds its children by these ids, which also index kids. All start at the same
        // place, so a child found elsewhere has been moved by the layout.
        for (int id : {1, 100, 101, 102, 103, 104, 105, 106})
            kids[id] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 5, 60, 50, 30, app,
                                       reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        OMP* omp = evn_omp();
        for (int i = 0; i < 2; ++i) {
            boxes[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 4, 100 + 200 * i, 112, 150, app,
                                       nullptr, nullptr, nullptr);
            omp->mb[i] = OMPE{vx_fourcc("PAGE"), 0, 0, 0, 1, boxes[i]};
        }
        wind_setapp(app);
        // Every part shown, as at start.
        for (int16_t id : {90, 91, 92, 99})
            if (!(pdm_visflags() & bit(id)))
                command(id);
    }
    void TearDown() override
    {
        // The list of open boxes belongs to the kernel and outlives the fixture, so the entries
        // for this test's two windows are emptied.
        for (OMPE& e : evn_omp()->mb)
            e = OMPE{};
        Menus::TearDown();
    }
    static uint16_t bit(int16_t id) { return id == 90 ? 1 : id == 91 ? 2 : id == 92 ? 4 : 16; }
    // GetWindowRect answers screen coordinates; mapping both corners into the application window
    // makes them comparable with the layout's own numbers.
    RECT place(HWND h)
    {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, app, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // IsWindowVisible looks at the parents too. The application window is created visible, so the
    // answer depends on the part itself.
    bool visible(HWND h) { return IsWindowVisible(h) != 0; }

    HWND app = nullptr;
    HWND kids[107] = {};
    HWND boxes[2] = {};
};

TEST_F(Layout, TogglesShowAndHideTheirPartsAndTickTheirEntries)
{
    struct Case {
        int16_t id;
        int child;
    };
    for (const Case& c : {Case{90, 100}, Case{91, 101}, Case{99, 106}}) {
        // The first command hides the part and the second shows it again, which relies on the
        // set-up having left every part visible.
        command(c.id);
        EXPECT_FALSE(visible(kids[c.child])) << c.id;
        EXPECT_FALSE(checked(c.id));
        command(c.id);
        EXPECT_TRUE(visible(kids[c.child])) << c.id;
        EXPECT_TRUE(checked(c.id));
    }
    command(92);
    EXPECT_FALSE(visible(boxes[0]));
    EXPECT_FALSE(visible(boxes[1]));
    EXPECT_TRUE(visible(kids[102]));  // the logo box keeps the separator
    EXPECT_FALSE(checked(92));
    command(92);
    EXPECT_TRUE(visible(boxes[1]));
}

TEST_F(Layout, ChildrenPlacedAroundTheStrip)
{
    const int cy = GetSystemMetrics(SM_CYFRAME), cx = GetSystemMetrics(SM_CXFRAME);
    RECT cr;
    GetClientRect(app, &cr);
    // The strip is 38 pixels high with a separator of cy below it. For a frame thickness of 4 the
    // client starts at top 42 and left 124, and it ends 23 pixels above the bottom, where child
    // 104 begins.
    const int w = cr.right, h = cr.bottom, top = cy + 38, left = 120 + cx;
    auto expect = [&](int id, RECT want) {
        const RECT got = place(kids[id]);
        EXPECT_TRUE(EqualRect(&got, &want)) << id << ": " << got.left << "," << got.top << "," << got.right << ","
                                            << got.bottom;
    };
    command(93);  // restore: the bars at their places, then the layout
    const int half = GetSystemMetrics(SM_CXSIZE) / 2;
    expect(100, RECT{2, 2, 2 + half + 238, 36});
    expect(101, RECT{245, 2, 245 + half + APP_TOOLBAR_WIDTH, 36});
    expect(106, RECT{2, 348, 112, 366});
    expect(103, RECT{0, 38, w, 38 + cy});
    // The vertical separator starts one pixel higher than the client and so overlaps the
    // horizontal one. Child 104 likewise reaches one pixel past the window on three sides.
    expect(102, RECT{120, top - 1, 120 + cx, h - 23});
    expect(1, RECT{left, top, w, h - 23});
    expect(104, RECT{-1, h - 23, w + 1, h + 1});
}

TEST_F(Layout, BoxesMoveWhenTheStripComesAndGoes)
{
    // The distance the boxes travel: 38 pixels of strip and the separator under it. It is used up
    // only when both 90 and 91 are off, since either one keeps the strip in place.
    const int strip = GetSystemMetrics(SM_CYFRAME) + 38;
    const int y0 = place(boxes[0]).top, y1 = place(boxes[1]).top, logo = place(kids[105]).top;
    command(90);  // the toolbar still shows: nothing moves
    EXPECT_EQ(place(boxes[0]).top, y0);
    command(91);  // both gone: up by the strip
    EXPECT_FALSE(visible(kids[103]));
    EXPECT_EQ(place(boxes[0]).top, y0 - strip);
    EXPECT_EQ(place(boxes[1]).top, y1 - strip);
    EXPECT_EQ(place(kids[105]).top, logo - strip);
    EXPECT_EQ(place(kids[1]).top, 0);
    command(91);  // one back: down again
    EXPECT_EQ(place(boxes[0]).top, y0);
    EXPECT_EQ(place(boxes[1]).top, y1);
    EXPECT_EQ(place(kids[105]).top, logo);
    // The strip is already back, so showing its second part must not push the boxes down again.
    command(90);
    EXPECT_EQ(place(boxes[0]).top, y0);
}

// ---- "Set Document Parameters" ----

class DocParams : public Menus {
protected:
    void SetUp() override
    {
        Menus::SetUp();
        // Makes the point the unit for line measures, at 3760 internal units each. An inch is 72
        // points, so 73 is the first whole number beyond the dialog's limit.
        mca_mset(MEA_LINE, 3760, 1);  // points
    }
    static uint32_t xflags(int32_t doc)
    {
        uint32_t v = 0;
        EXPECT_EQ(emm_get(doc, offsetof(DOC, xflags), 4, &v), 0);
        return v;
    }
    static void set_xflags(int32_t doc, uint32_t v) { EXPECT_EQ(emm_put(doc, offsetof(DOC, xflags), 4, &v), 0); }
    // Reads the least line width from every page of the document, since the dialog's value has to
    // reach all of them and not just the current page.
    static std::vector<uint32_t> widths(int32_t doc)
    {
        std::vector<uint32_t> v;
        uint32_t n = 0;
        EXPECT_EQ(pgm_npgh(0, doc, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            int32_t p = 0;
            EXPECT_EQ(pgm_ghpgh(0, doc, int32_t(i), &p, nullptr), 0);
            v.push_back(vxt::page(p).minlwidth);
        }
        return v;
    }
    static bool on(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static void click(HWND dlg, int id)
    {
        // CheckDlgButton sets the tick but notifies nobody, so the click message is sent by hand
        // for the dialog to act on it as on a real click.
        CheckDlgButton(dlg, id, BST_CHECKED);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    }
};

TEST_F(DocParams, FromTheMenuWithUse)
{
    const int32_t doc = open_document(3);
    // Locked text, fonts and colours deleted, prompt on; a foreign bit 0x4 stays.
    set_xflags(doc, 0x1 | 0x10 | 0x100 | 0x8000 | 0x4);
    bool use_shown = false;
    std::string unit;
    hook.on_open = [&](HWND dlg) {
        EXPECT_TRUE(on(dlg, 6));   // Lock
        EXPECT_TRUE(on(dlg, 10));  // fonts: Delete
        EXPECT_TRUE(on(dlg, 13));  // styles: Keep
        EXPECT_TRUE(on(dlg, 22));  // colours: Delete
        EXPECT_TRUE(on(dlg, 33));  // prompt: Yes
        use_shown = IsWindowVisible(GetDlgItem(dlg, 38)) != 0;
        char u[16] = "";
        GetDlgItemTextA(dlg, 36, u, sizeof u);
        unit = u;
        click(dlg, 5);   // Unlock
        click(dlg, 9);   // keep the fonts
        click(dlg, 30);  // delete empty pages
        click(dlg, 34);  // no prompt
        // No number, then more than an inch: each refused with an alert, the dialog stays.
        SetDlgItemTextA(dlg, 35, "abc");
        vxwin_dialog_press(dlg, 38);
        // The text is posted rather than set, so that it queues between the button presses and
        // each press finds its own value. Set directly, the last text could replace the others
        // before a press is handled. The literals stay valid until the messages arrive.
        PostMessageA(GetDlgItem(dlg, 35), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("73"));
        vxwin_dialog_press(dlg, 38);
        PostMessageA(GetDlgItem(dlg, 35), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2"));
        vxwin_dialog_press(dlg, 38);
    };
    calls.clear();
    EXPECT_EQ(pdm_ldsfix(0), 1);
    EXPECT_EQ(hook.opened, 1);
    EXPECT_TRUE(use_shown);
    EXPECT_EQ(unit, mca_mname(MEA_LINE));
    const uint32_t want = 0x4 | 0x2 | 0x100 | 0x80;
    EXPECT_EQ(xflags(doc), want);
    // "Use" stores the result in the document and also as the program's default flags.
    EXPECT_EQ(set_mmpb()->docflags, want);
    const uint32_t two = 2 * 3760;
    EXPECT_EQ(widths(doc), (std::vector<uint32_t>{two, two, two}));
    // The two alerts belong to "abc" and "73". The clean-up gets 0x182, the new flags without the
    // foreign bit 0x4, and runs before the update and the redraw.
    EXPECT_EQ(calls, (Strings{"alert 228", "alert 228", "docfix 182", "update 0", "redraw all"}));
}

TEST_F(DocParams, CancelChangesNothing)
{
    const int32_t doc = open_document(2);
    set_xflags(doc, 0x8000);
    hook.on_open = [&](HWND dlg) {
        // The change is made in the dialog but must not reach the document: after button 39 the
        // flags are still 0x8000, and neither clean-up nor update has run.
        click(dlg, 10);
        vxwin_dialog_press(dlg, 39);
    };
    calls.clear();
    EXPECT_EQ(pdm_ldsfix(0), 0);
    EXPECT_EQ(xflags(doc), 0x8000u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DocParams, BeforeSaving)
{
    const int32_t doc = open_document(2);
    // Without the prompt nothing is shown.
    set_xflags(doc, 0x10);
    // A document handle instead of 0 asks on behalf of saving. The prompt bit 0x8000 then decides
    // whether the dialog opens; without it the answer is 0 at once.
    EXPECT_EQ(pdm_ldsfix(doc), 0);
    EXPECT_EQ(hook.opened, 0);

    // With it, the dialog without "Use"; OK cleans the document up, no redraw.
    set_xflags(doc, 0x8000 | 0x20);
    // Preset to true, so the test passes only if the hook ran and found the "Use" button hidden.
    bool use_shown = true;
    hook.on_open = [&](HWND dlg) {
        use_shown = IsWindowVisible(GetDlgItem(dlg, 38)) != 0;
        vxwin_dialog_press(dlg, 37);
    };
    calls.clear();
    EXPECT_EQ(pdm_ldsfix(doc), 1);
    EXPECT_FALSE(use_shown);
    // Pressing OK without a change keeps both flags, prompt bit included, and hands the same
    // 0x8020 to the clean-up.
    EXPECT_EQ(xflags(doc), 0x8020u);
    EXPECT_EQ(calls, (Strings{"docfix 8020", "update 0"}));
}

}  // namespace
