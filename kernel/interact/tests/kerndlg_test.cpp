// The kernel's dialogs: the bookkeeping of the "Modules" dialog, the dialog itself over copies of
// the test module (load, delete, delete all, execute), "Set Copy Options", "Font Loading Error",
// "Drag & Drop Settings", the string ring of WIN32_getrsc and VelCheckRadioButton; Enter on the
// questions and alerts whose default button is not their first.

#include "formkit.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../../resource.h"
#include "../../runtime/modload.h"
#include "../../runtime/seam.h"
#include "../../runtime/tests/testmod.h"
#include "../modlist.h"
#include "vxk/alert.h"
#include "vxk/dialogs.h"
#include "vxk/events.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxtest/support.h"

namespace {

using fkit::DialogTest;
using Positions = std::vector<int32_t>;

// ---- the module list's bookkeeping ----

TEST(ModuleList, ReplacedPositionsInDisplayOrder)
{
    struct Case {
        Positions selected;
        size_t files;
        Positions plan;
    } cases[] = {
        {{4, 1}, 3, {1, 4, -1}},  // three files over two selected: the third is appended
        {{0, 2, 5}, 2, {0, 2}},
        {{}, 2, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxk_modlist::replace_plan(c.selected, c.files), c.plan);
}

TEST(ModuleList, CuttingKeepsTheDisplayOnItsModules)
{
    // Modules A..E in load order, shown as C A E B D.
    std::vector<char> mods{'A', 'B', 'C', 'D', 'E'};
    Positions use{2, 0, 4, 1, 3};
    auto shown = [&] {
        std::string s;
        for (int32_t i : use)
            s += mods.at(static_cast<size_t>(i));
        return s;
    };
    // Delete All: the first shown goes, again and again.
    Positions none;
    for (const char* expect : {"AEBD", "EBD", "BD", "D", ""}) {
        const int32_t idx = vxk_modlist::cut_position(use, 0, none);
        mods.erase(mods.begin() + idx);
        EXPECT_EQ(shown(), expect);
    }
    EXPECT_TRUE(mods.empty());
    // Rows still to be removed behind the cut one move up.
    mods = {'A', 'B', 'C', 'D', 'E'};
    use = {2, 0, 4, 1, 3};
    Positions pending{3, 0, 4};
    const int32_t idx = vxk_modlist::cut_position(use, 1, pending);
    EXPECT_EQ(idx, 0);
    mods.erase(mods.begin() + idx);
    EXPECT_EQ(shown(), "CEBD");
    EXPECT_EQ(pending, (Positions{2, 0, 3}));
    EXPECT_EQ(vxk_modlist::cut_position(use, 7, pending), -1);
}

// ---- the string ring and radio buttons ----

TEST(Resources, StringRingAndTemplates)
{
    const HINSTANCE kernel = GetModuleHandleA("VXKERNEL.DLL");
    char* a = nullptr;
    char* b = nullptr;
    ASSERT_EQ(WIN32_getrsc(5, IDS_PATH_IMEXDRIVERS, &a, kernel), 1);
    ASSERT_EQ(WIN32_getrsc(5, IDS_PRODUCT, &b, kernel), 1);
    EXPECT_STREQ(a, "Import/Export Drivers");
    EXPECT_STREQ(b, "VELMORA");
    EXPECT_TRUE(b == a + 22 || b < a);  // after a with its terminator, or at the start
    // Copies follow one another until one does not fit; it starts the ring again.
    const size_t n = std::strlen("Import/Export Drivers") + 1;
    char* prev = b;
    char* p = nullptr;
    size_t steps = 0;
    for (;; ++steps) {
        ASSERT_LT(steps, 200u);
        ASSERT_EQ(WIN32_getrsc(5, IDS_PATH_IMEXDRIVERS, &p, kernel), 1);
        ASSERT_STREQ(p, "Import/Export Drivers");
        if (p < prev)
            break;
        EXPECT_EQ(p, prev + (prev == b ? 8 : n));
        prev = p;
    }
    // The wrapped copy starts the ring: the one before ended too close to its end for another.
    EXPECT_GT(prev + n + n, p + 2048);
    EXPECT_LE(prev + n, p + 2048);
    // Missing strings and templates, and other types.
    char* missing = b;
    EXPECT_EQ(WIN32_getrsc(5, 9999, &missing, kernel), 1);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(WIN32_getrsc(5, IDS_PRODUCT, nullptr, kernel), 0);
    void* tmpl = nullptr;
    EXPECT_EQ(WIN32_getrsc(0, IDD_COPYOPTIONS, &tmpl, kernel), 1);
    EXPECT_NE(tmpl, nullptr);
    EXPECT_EQ(WIN32_getrsc(0, IDD_COPYOPTIONS, nullptr, kernel), reinterpret_cast<intptr_t>(tmpl));
    EXPECT_EQ(WIN32_getrsc(0, 9999, nullptr, kernel), 0);
    EXPECT_EQ(WIN32_getrsc(3, 1, &tmpl, kernel), 0);
    EXPECT_EQ(tmpl, nullptr);
}

TEST(Resources, RadioButtonsOfARangeThatHasGaps)
{
    vxwin_reset();
    fkit::Template t("Radios", 100, 60);
    for (int id : {2, 3, 5})
        t.item("BUTTON", "r", id, BS_RADIOBUTTON, 5, short(id * 10), 60, 10);
    const HWND d = CreateDialogIndirectParamA(nullptr, t.get(), nullptr, nullptr, 0);
    ASSERT_TRUE(d);
    CheckDlgButton(d, 2, BST_CHECKED);
    EXPECT_EQ(VelCheckRadioButton(d, 2, 5, 5), 1);
    EXPECT_EQ(IsDlgButtonChecked(d, 2), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 3), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 5), BST_CHECKED);
    DestroyWindow(d);
    vxwin_reset();
}

// ---- dialogs ----

// Alerts are recorded and answered with `answer`.
std::vector<int> g_alerts;
int16_t g_answer = 1;
int16_t record_alert(const vxk_seam::AlertView& v)
{
    g_alerts.push_back(v.n);
    return g_answer;
}

// Each dialog that opens runs the next step of a script.
class KernelDialogs : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        on_open = [this](HWND d) {
            ASSERT_FALSE(steps.empty()) << "a dialog nobody expected";
            auto step = steps.front();
            steps.pop_front();
            step(d);
        };
        vxk_seam::set_alert_hook(record_alert);
        g_alerts.clear();
        g_answer = 1;
        MMPB* mm = set_mmpb();
        saved_ = *mm;
        mm->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        mm->basem = {1, 10000, ""};
        mm->pagem = {10000, 1, "mm"};
        mm->cpspec = 0;
        mm->cpnum = 1;
        mm->cpxoff = mm->cpyoff = 0;
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        *set_mmpb() = saved_;
        DialogTest::TearDown();
    }
    // A click on a button as the mouse makes it, handled before it returns.
    static void click(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    static int default_id(HWND d)
    {
        const LRESULT r = SendMessageA(d, DM_GETDEFID, 0, 0);
        return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
    }
    std::deque<std::function<void(HWND)>> steps;
    MMPB saved_{};
};

TEST_F(KernelDialogs, CopyOptions)
{
    MMPB* mm = set_mmpb();
    mm->cpspec = 1;
    mm->cpnum = 3;
    mm->cpxoff = 25000;  // 2.5 mm
    mm->cpyoff = -100000;
    std::string shown[3];
    steps.push_back([&](HWND d) {
        EXPECT_EQ(usi_gthwnd(), d);
        EXPECT_EQ(default_id(d), IDC_CPY_OK);
        EXPECT_TRUE(checked(d, IDC_CPY_VIRTUAL));
        EXPECT_FALSE(checked(d, IDC_CPY_PHYSICAL));
        shown[0] = text_of(d, IDC_CPY_NUMBER);
        shown[1] = text_of(d, IDC_CPY_XOFF);
        shown[2] = text_of(d, IDC_CPY_YUNIT);
        SetDlgItemTextA(d, IDC_CPY_NUMBER, "0");
        SetDlgItemTextA(d, IDC_CPY_XOFF, "4.25");
        vxwin_dialog_press(d, IDC_CPY_RETAIN);
        vxwin_dialog_press(d, IDC_CPY_OK);
    });
    EXPECT_EQ(fom_coptyp(nullptr), 1);
    EXPECT_EQ(shown[0], "3");
    EXPECT_EQ(shown[1], "2.5");
    EXPECT_EQ(shown[2], "mm");
    EXPECT_EQ(mm->cpspec, 2);
    EXPECT_EQ(mm->cpnum, 1);  // no copies is one copy
    EXPECT_EQ(mm->cpxoff, 42500);
    EXPECT_EQ(mm->cpyoff, -100000);
    EXPECT_EQ(usi_gthwnd(), nullptr);

    // The offsets are kept in the setup's base unit (here 1 micrometre) and shown in the page unit.
    // An offset beyond 100 inches (2540 mm), or no number, is refused and the dialog stays.
    mm->basem = {1, 1000, ""};
    mm->cpxoff = 2500;
    steps.push_back([&](HWND d) {
        shown[1] = text_of(d, IDC_CPY_XOFF);
        SetDlgItemTextA(d, IDC_CPY_XOFF, "99999999999");
        vxwin_dialog_press(d, IDC_CPY_PROMPT);
        vxwin_dialog_press(d, IDC_CPY_OK);
        for (const char* typed : {"-2540.01", "", "2540"}) {
            PostMessageA(GetDlgItem(d, IDC_CPY_XOFF), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
            vxwin_dialog_press(d, IDC_CPY_OK);
        }
    });
    EXPECT_EQ(fom_coptyp(nullptr), 1);
    EXPECT_EQ(g_alerts, (std::vector<int>{228, 228, 228}));
    EXPECT_EQ(shown[1], "2.5");
    EXPECT_EQ(mm->cpxoff, 2540000);
    EXPECT_EQ(mm->cpspec, 3);
}

TEST_F(KernelDialogs, CopyOptionsWhileCopying)
{
    MMPB* mm = set_mmpb();
    mm->cpspec = 3;
    int16_t type = -1;
    // The prompt is a check box of its own, set; the stored prompt shows as physical copies.
    steps.push_back([&](HWND d) {
        EXPECT_TRUE(checked(d, IDC_CPY_PROMPT));
        EXPECT_TRUE(checked(d, IDC_CPY_PHYSICAL));
        EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDC_CPY_PROMPT), GWL_STYLE) & 0xF, BS_CHECKBOX);
        click(d, IDC_CPY_VIRTUAL);
        EXPECT_TRUE(checked(d, IDC_CPY_PROMPT));
        EXPECT_FALSE(checked(d, IDC_CPY_PHYSICAL));
        vxwin_dialog_press(d, IDC_CPY_OK);
    });
    EXPECT_EQ(fom_coptyp(&type), 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(mm->cpspec, 3);  // asked again next time
    // With the prompt cleared the type is kept.
    steps.push_back([&](HWND d) {
        click(d, IDC_CPY_RETAIN);
        click(d, IDC_CPY_PROMPT);
        EXPECT_FALSE(checked(d, IDC_CPY_PROMPT));
        EXPECT_TRUE(checked(d, IDC_CPY_RETAIN));
        vxwin_dialog_press(d, IDC_CPY_OK);
    });
    EXPECT_EQ(fom_coptyp(&type), 1);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(mm->cpspec, 2);
}

TEST_F(KernelDialogs, CopyOptionsCancelledChangeNothing)
{
    MMPB* mm = set_mmpb();
    mm->cpspec = 1;
    mm->cpnum = 4;
    // Escape sends the id of "Physical Copies Only"; it cancels.
    steps.push_back([](HWND d) {
        SetDlgItemTextA(d, IDC_CPY_NUMBER, "9");
        SetFocus(GetDlgItem(d, IDC_CPY_NUMBER));
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
    });
    steps.push_back([](HWND d) {
        vxwin_dialog_press(d, IDC_CPY_RETAIN);
        vxwin_dialog_press(d, IDC_CPY_CANCEL);
    });
    steps.push_back([this](HWND d) {
        click(d, IDC_CPY_PHYSICAL);  // a click on it only chooses it
        EXPECT_TRUE(IsWindowVisible(d));
        EXPECT_TRUE(checked(d, IDC_CPY_PHYSICAL));
        PostMessageA(d, WM_CLOSE, 0, 0);
    });
    int16_t type = 7;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fom_coptyp(i == 1 ? &type : nullptr), 0) << i;
        vxwin_run_until_idle();  // the key going up
        EXPECT_EQ(mm->cpspec, 1);
        EXPECT_EQ(mm->cpnum, 4);
        EXPECT_EQ(type, 7);
    }
}

// "Font Loading Error" for the font SERIF.VFN, its default button defok, as the document loader
// runs it.
INT_PTR font_error(int16_t defok)
{
    char font[256] = "SERIF.VFN";
    OVR_TEXT name{OVT_TEXT, 0, font};
    void* overlays[] = {&name, nullptr};
    FHPB pb{};
    pb.defok = defok;
    pb.ovrlst = overlays;
    return DialogBoxParamA(GetModuleHandleA("VXKERNEL.DLL"), MAKEINTRESOURCEA(IDD_FNTERR), nullptr, dlg_fnterr,
                           reinterpret_cast<LPARAM>(&pb));
}

TEST_F(KernelDialogs, FontLoadingError)
{
    steps.push_back([&](HWND d) {
        EXPECT_EQ(text_of(d, IDC_FNTERR_NAME), "SERIF.VFN");
        EXPECT_EQ(default_id(d), IDC_FNTERR_RETRY);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_FNTERR_RETRY));
        vxwin_dialog_press(d, IDC_FNTERR_ALTERNATE);
    });
    EXPECT_EQ(font_error(IDC_FNTERR_RETRY), IDC_FNTERR_ALTERNATE);
    EXPECT_EQ(usi_gthwnd(), nullptr);
}

// The questions whose default button is chosen as they open (a remembered answer, an opening
// rule), and the alerts whose default stands behind another button, give the default the focus,
// framed alone: Enter takes it, never the first button.
TEST_F(KernelDialogs, EnterTakesTheDefaultChosenAtOpening)
{
    auto form = [](int16_t tridx, int16_t defok, int16_t cancel, std::vector<int16_t> exits, FHOMR* opening) {
        return [=]() mutable {
            exits.push_back(-1);
            FHPB pb{};
            pb.mode = FHM_RUN;
            pb.tridx = tridx;
            pb.defok = defok;
            pb.defcancel = cancel;
            pb.exlst = exits.data();
            pb.omropen = opening;
            return INT_PTR(fom_fhand(&pb));
        };
    };
    // An alert shown as a user meets it, not answered by the test's seam.
    const auto alert = [](int16_t n) {
        return [n] {
            vxk_seam::set_alert_hook(nullptr);
            const int16_t r = fom_alert(n, "REPORT.VDK");
            vxk_seam::set_alert_hook(record_alert);
            return INT_PTR(r);
        };
    };
    // Without a cursor, block or ruler the import question hides those three with their texts.
    FHOMR no_cursor[] = {{FHC_SETFLAG, IDC_TIMPORT_MERGE, FHF_HIDDEN, 0, 0, 0},
                         {FHC_SETFLAG, IDC_TIMPORT_MERGE + 1, FHF_HIDDEN, 0, 0, 0},
                         {FHC_SETFLAG, IDC_TIMPORT_BLOCK, FHF_HIDDEN, 0, 0, 0},
                         {FHC_SETFLAG, IDC_TIMPORT_BLOCK + 1, FHF_HIDDEN, 0, 0, 0},
                         {FHC_SETFLAG, IDC_TIMPORT_RULER, FHF_HIDDEN, 0, 0, 0},
                         {FHC_SETFLAG, IDC_TIMPORT_RULER + 1, FHF_HIDDEN, 0, 0, 0},
                         {FHOMR_END, 0, 0, 0, 0, 0}};
    FHOMR merge_by_rule[] = {{FHC_SETFLAG, IDC_TIMPORT_MERGE, FHF_DEFAULT, 0, 0, 0}, {FHOMR_END, 0, 0, 0, 0, 0}};
    const std::vector<int16_t> imports = {IDC_TIMPORT_ADD, IDC_TIMPORT_REPLACE, IDC_TIMPORT_MERGE, IDC_TIMPORT_BLOCK,
                                          IDC_TIMPORT_RULER};
    const std::vector<int16_t> exports = {IDC_TEXPORT_ENTIRE, IDC_TEXPORT_BLOCK, IDC_TEXPORT_RULER};
    const struct {
        const char* what;
        std::function<INT_PTR()> run;
        int def;
    } cases[] = {
        {"import, the first time", form(IDD_TIMPORT, IDC_TIMPORT_ADD, IDC_TIMPORT_CANCEL, imports, no_cursor),
         IDC_TIMPORT_ADD},
        {"import after Replace", form(IDD_TIMPORT, IDC_TIMPORT_REPLACE, IDC_TIMPORT_CANCEL, imports, no_cursor),
         IDC_TIMPORT_REPLACE},
        {"import after Merge", form(IDD_TIMPORT, IDC_TIMPORT_MERGE, IDC_TIMPORT_CANCEL, imports, nullptr),
         IDC_TIMPORT_MERGE},
        {"import after Ruler", form(IDD_TIMPORT, IDC_TIMPORT_RULER, IDC_TIMPORT_CANCEL, imports, nullptr),
         IDC_TIMPORT_RULER},
        {"export after Block", form(IDD_TEXPORT, IDC_TEXPORT_BLOCK, IDC_TEXPORT_CANCEL, exports, nullptr),
         IDC_TEXPORT_BLOCK},
        {"key binding after Replace", form(IDD_KEYUSED, 8, 9, {7, 8}, nullptr), 8},
        {"a default set by an opening rule", form(IDD_TIMPORT, -1, IDC_TIMPORT_CANCEL, imports, merge_by_rule),
         IDC_TIMPORT_MERGE},
        {"font error after Alternate Font", [] { return font_error(IDC_FNTERR_ALTERNATE); }, IDC_FNTERR_ALTERNATE},
        {"\"File Already Exists\": Cancel behind Overwrite", alert(32), IDCANCEL},
        {"\"Confirm File Delete\": No behind Yes", alert(220), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        steps.push_back([&](HWND d) {
            EXPECT_EQ(default_id(d), c.def);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, c.def));
            for (HWND b = GetWindow(d, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
                if (SendMessageA(b, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                    EXPECT_EQ((GetWindowLongA(b, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON, b == GetDlgItem(d, c.def))
                        << "framed: " << GetDlgCtrlID(b);
                }
            }
            vxwin_input_key(VK_RETURN, TRUE);
            vxwin_input_key(VK_RETURN, FALSE);
        });
        EXPECT_EQ(c.run(), c.def);
        vxwin_run_until_idle();  // the key going up
        EXPECT_TRUE(steps.empty());
    }
}

TEST_F(KernelDialogs, DragAndDrop)
{
    auto run = [] {
        return DialogBoxParamA(GetModuleHandleA("VXKERNEL.DLL"), MAKEINTRESOURCEA(IDD_DRAGDROP), nullptr,
                               dlg_dragdrop, 0);
    };
    MMPB* mm = set_mmpb();
    mm->txtdrag = 0x10;
    // The box toggled, then OK keeps it and Cancel does not; both end the dialog with 1.
    const struct {
        int button;
        bool was;
        uint32_t after;
    } cases[] = {{IDOK, false, 0x11}, {IDCANCEL, true, 0x11}};
    for (const auto& c : cases) {
        bool was = !c.was;
        steps.push_back([&](HWND d) {
            was = checked(d, IDC_DD_STYLES);
            click(d, IDC_DD_STYLES);
            vxwin_dialog_press(d, c.button);
        });
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(was, c.was);
        EXPECT_EQ(mm->txtdrag, c.after);
    }
}

// ---- the Modules dialog ----

// The loader with copies of the test module in a module folder; each module's id is the first
// four letters of its file name.
class ModulesDialog : public KernelDialogs {
protected:
    void SetUp() override
    {
        KernelDialogs::SetUp();
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        ASSERT_EQ(evn_init(), 0);
        SPB* spb = set_spb();
        saved_spb_ = *spb;
        *spb = SPB{};
        std::snprintf(spb->paths[9], sizeof spb->paths[9], "%s", folder().c_str());
        ASSERT_EQ(xmd_init(), 0);
        xmd_lists(&hlist, &huse, &pcount);
    }
    void TearDown() override
    {
        xmd_exit();
        *set_spb() = saved_spb_;
        KernelDialogs::TearDown();
    }
    std::string folder() { return (dir.path() / "modules").string(); }
    std::string copy(const std::string& name)
    {
        std::filesystem::create_directories(folder());
        const std::string to = folder() + "/" + name;
        std::filesystem::copy_file(VX_TESTA, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    void load(const std::string& name) { ASSERT_EQ(load_mod(copy(name).c_str(), 0, 0, 1, 0), 1) << name; }
    static int32_t id(const char (&s)[5]) { return int32_t(vx_fourcc(s)); }

    // The file names of the loaded modules in load order, and in display order.
    std::vector<std::string> loaded()
    {
        std::vector<std::string> v;
        for (int32_t i = 0; i < *pcount; ++i) {
            MLE e{};
            EXPECT_EQ(emm_get(hlist, uint32_t(i * sizeof(MLE)), sizeof(MLE), &e), 0);
            v.push_back(e.fname);
        }
        return v;
    }
    std::vector<std::string> shown()
    {
        std::vector<std::string> all = loaded(), v;
        for (int32_t pos = 0; pos < xmd_usecount(); ++pos) {
            int32_t idx = -1;
            EXPECT_EQ(xmd_useidx(pos, &idx), 0);
            v.push_back(all.at(size_t(idx)));
        }
        return v;
    }
    void set_order(const Positions& use)
    {
        ASSERT_GE(emm_resz(huse, uint32_t(use.size() * 4), nullptr), 0);
        ASSERT_EQ(emm_put(huse, 0, uint32_t(use.size() * 4), use.data()), 0);
    }
    int run(int32_t* first = nullptr)
    {
        int32_t top = 0;
        int32_t nuse = xmd_usecount();
        const int r = winExtMod(hlist, huse, first ? first : &top, 0, 0, &nuse, pcount, 2, 0);
        EXPECT_EQ(nuse, xmd_usecount());
        return r;
    }
    // Selects the rows showing these display positions (all others cleared).
    static void select(HWND d, const Positions& rows)
    {
        const HWND lb = GetDlgItem(d, IDC_MOD_LIST);
        SendMessageA(lb, LB_SETSEL, FALSE, -1);
        for (int32_t r : rows)
            SendMessageA(lb, LB_SETSEL, TRUE, r);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_MOD_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
    }
    static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    static int rows(HWND d) { return int(SendDlgItemMessageA(d, IDC_MOD_LIST, LB_GETCOUNT, 0, 0)); }

    vxtest::TempDir dir;
    SPB saved_spb_{};
    int32_t hlist = 0, huse = 0;
    int32_t* pcount = nullptr;
};

TEST_F(ModulesDialog, DeleteSelectedModules)
{
    for (const char* m : {"ALFA.VXM", "BETA.VXM", "GAMA.VXM"})
        load(m);
    set_order({2, 0, 1});
    steps.push_back([&](HWND d) {
        EXPECT_EQ(usi_gthwnd(), d);
        EXPECT_EQ(rows(d), 3);
        // Modules loaded while the program runs come selected.
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_MOD_LIST, LB_GETSELCOUNT, 0, 0), 3);
        EXPECT_TRUE(enabled(d, IDC_MOD_DELETEALL));
        select(d, {});
        EXPECT_FALSE(enabled(d, IDC_MOD_DELETE));
        EXPECT_FALSE(enabled(d, IDC_MOD_REPLACE));
        EXPECT_FALSE(enabled(d, IDC_MOD_EXECUTE));
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETE, 0);  // nothing selected
        EXPECT_EQ(g_alerts, std::vector<int>{46});
        select(d, {0, 2});  // GAMA and BETA
        EXPECT_TRUE(enabled(d, IDC_MOD_DELETE));
        EXPECT_FALSE(enabled(d, IDC_MOD_EXECUTE));
        g_answer = 2;  // "Delete the selected module(s)?" Cancel
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETE, 0);
        EXPECT_EQ(rows(d), 3);
        g_answer = 1;
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETE, 0);
        EXPECT_EQ(rows(d), 1);
        vxwin_dialog_press(d, IDC_MOD_EXIT);
    });
    EXPECT_EQ(run(), IDC_MOD_EXIT);
    EXPECT_EQ(g_alerts, (std::vector<int>{46, 45, 45}));
    EXPECT_EQ(loaded(), std::vector<std::string>{"ALFA.VXM"});
    EXPECT_EQ(shown(), std::vector<std::string>{"ALFA.VXM"});
    EXPECT_EQ(*pcount, 1);
    EXPECT_EQ(evn_mfind(vx_fourcc("xTST"), nullptr), id("ALFA"));
    EXPECT_EQ(usi_gthwnd(), nullptr);
}

TEST_F(ModulesDialog, LoadReplaceAndDeleteThroughTheFileSelector)
{
    load("ALFA.VXM");
    for (const char* m : {"BETA.VXM", "GAMA.VXM", "DELT.VXM", "EPSI.VXM"})
        copy(m);
    // The files typed into the file selector; the Modules dialog is left when it returns.
    HWND modules = nullptr;
    auto choose = [&](const std::string& typed) {
        steps.push_back([&](HWND d) {
            modules = d;
            vxwin_dialog_press(d, IDC_MOD_LOAD);
        });
        steps.push_back([&, typed](HWND d) {
            SetDlgItemTextA(d, IDC_FS_EDIT, typed.c_str());
            vxwin_dialog_press(d, IDOK);
            vxwin_dialog_press(modules, IDC_MOD_EXIT);
        });
    };
    choose(folder() + "/beta.vxm");
    EXPECT_EQ(run(), IDC_MOD_EXIT);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ALFA.VXM", "BETA.VXM"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"ALFA.VXM", "BETA.VXM"}));
    EXPECT_EQ(evn_mfind(vx_fourcc("xTST"), nullptr), id("ALFA"));
    EXPECT_TRUE(g_alerts.empty());

    // Three files replace the two selected modules in display order, and the third is added.
    set_order({1, 0});
    steps.push_back([&](HWND d) {
        modules = d;
        select(d, {0, 1});
        vxwin_dialog_press(d, IDC_MOD_REPLACE);
    });
    steps.push_back([&](HWND d) {
        SetDlgItemTextA(d, IDC_FS_EDIT, (folder() + "/GAMA.VXM DELT.VXM EPSI.VXM").c_str());
        vxwin_dialog_press(d, IDOK);
        vxwin_dialog_press(modules, IDC_MOD_EXIT);
    });
    EXPECT_EQ(run(), IDC_MOD_EXIT);
    EXPECT_EQ(shown(), (std::vector<std::string>{"GAMA.VXM", "DELT.VXM", "EPSI.VXM"}));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"DELT.VXM", "GAMA.VXM", "EPSI.VXM"}));
    EXPECT_EQ(*pcount, 3);

    // The module added last is deleted again.
    steps.push_back([&](HWND d) {
        select(d, {2});
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETE, 0);
        vxwin_dialog_press(d, IDC_MOD_EXIT);
    });
    run();
    EXPECT_EQ(shown(), (std::vector<std::string>{"GAMA.VXM", "DELT.VXM"}));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"DELT.VXM", "GAMA.VXM"}));
    EXPECT_EQ(g_alerts, std::vector<int>{45});
}

TEST_F(ModulesDialog, DeleteAllStopsAtAModuleThatRefusesToEnd)
{
    for (const char* m : {"ALFA.VXM", "BETA.VXM", "GAMA.VXM", "DELT.VXM"})
        load(m);
    set_order({3, 1, 0, 2});  // DELT BETA ALFA GAMA
    int32_t refuse[2] = {0, 1};
    ASSERT_EQ(xmd_xfunc(id("ALFA"), TM_RUNEXIT, refuse), 0);
    steps.push_back([&](HWND d) {
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETEALL, 0);
        EXPECT_EQ(rows(d), 2);
        vxwin_dialog_press(d, IDC_MOD_EXIT);
    });
    EXPECT_EQ(run(), IDC_MOD_EXIT);
    EXPECT_EQ(g_alerts, std::vector<int>{216});
    EXPECT_EQ(shown(), (std::vector<std::string>{"ALFA.VXM", "GAMA.VXM"}));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"ALFA.VXM", "GAMA.VXM"}));
    // Once it agrees, the rest go.
    refuse[1] = 0;
    xmd_xfunc(id("ALFA"), TM_RUNEXIT, refuse);
    steps.push_back([&](HWND d) {
        SendMessageA(d, WM_COMMAND, IDC_MOD_DELETEALL, 0);
        EXPECT_EQ(rows(d), 0);
        EXPECT_FALSE(enabled(d, IDC_MOD_DELETEALL));
        vxwin_dialog_press(d, IDC_MOD_EXIT);
    });
    run();
    EXPECT_TRUE(loaded().empty());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(evn_mfind(vx_fourcc("xTST"), nullptr), 0);
}

TEST_F(ModulesDialog, ExecuteAndItsAnswers)
{
    for (const char* m : {"ALFA.VXM", "BETA.VXM"})
        load(m);
    static std::vector<std::string> log;
    log.clear();
    TMSINK sink{[](const char* line) { log.push_back(line); }};
    xmd_xfunc(id("BETA"), TM_SINK, &sink);
    int32_t answers[2] = {1, 0};
    xmd_xfunc(id("BETA"), TM_RUNEXIT, answers);
    steps.push_back([&](HWND d) {
        select(d, {});
        SendMessageA(d, WM_COMMAND, IDC_MOD_EXECUTE, 0);
        select(d, {0, 1});
        SendMessageA(d, WM_COMMAND, IDC_MOD_EXECUTE, 0);
        EXPECT_EQ(g_alerts, (std::vector<int>{52, 53}));
        select(d, {1});
        log.clear();
        SendMessageA(d, WM_COMMAND, IDC_MOD_EXECUTE, 0);  // answers 1: the dialog stays
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "BETA exec 2");
        EXPECT_TRUE(IsWindowVisible(d));
        answers[0] = 0;
        xmd_xfunc(id("BETA"), TM_RUNEXIT, answers);
        // A double click runs it too; answering 0 closes the dialog.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_MOD_LIST, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_MOD_LIST)));
    });
    int32_t first = 0;
    EXPECT_EQ(run(&first), IDC_MOD_EXECUTE);
    EXPECT_EQ(std::count(log.begin(), log.end(), "BETA exec 2"), 2);
    // The selection is kept for the next opening; "SortModules" sorts the list by name.
    set_mmpb()->xflags |= MMPB_X_SORTMODULES;
    steps.push_back([&](HWND d) {
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, IDC_MOD_LIST), GWL_STYLE) & LBS_SORT);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_MOD_LIST, LB_GETSELCOUNT, 0, 0), 1);
        EXPECT_TRUE(enabled(d, IDC_MOD_EXECUTE));
        vxwin_dialog_press(d, IDC_MOD_EXIT);
    });
    run(&first);
}

}  // namespace
