// The colour list module and the palette modules as the kernel loads and calls them: the value
// functions, the "Color Settings" dialog driven through the test hook, colour tables, the
// palette services, their dialog and fine-tuning files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "../colors/colres.h"
#include "../palette/palette.h"
#include "colourlib.h"
#include "interact/tests/appwin.h"
#include "interact/tests/canvas.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/colour.h"
#include "vxk/container.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/vector.h"
#include "vxwin/commdlg.h"
#include "moduledesk.h"
#include "shots.h"
#include "vxwin/testing.h"

namespace {

// Passed to xmd_xfunc as the module to call. Function 0 runs the dialog with an MXFP_COL_DIAL, and
// function 1 reports a working list in an MXFP_COL_LIST. The palette modules are found through
// evn_mfind instead.
constexpr int32_t kColId = 0x40434F4C;  // '@COL'
constexpr int kSelectorName = 101;       // the file selector's name field

// ---- values ----

TEST(ColourValues, PercentagesTextsAndConversionsWithoutSeparation)
{
    // ndig is the number of decimals that num already carries, so 1000 with one decimal reads
    // 100.0. Small numbers are padded with zeros: 7 with two decimals must give 0.07.
    const struct {
        int32_t num;
        int ndig;
        const char* want;
    } numbers[] = {{5, 1, "0.5"}, {1000, 1, "100.0"}, {0, 1, "0.0"}, {42, 0, "42"}, {7, 2, "0.07"}, {3600, 1, "360.0"}};
    for (const auto& c : numbers) {
        char s[16] = "";
        conv_itoa(c.num, c.ndig, s);
        EXPECT_STREQ(s, c.want) << c.num;
    }
    // Typed values are kept in range before they become bytes or the hue word.
    const struct {
        // value counts in tenths. For a byte, 502 gives 502 * 255 / 1000 = 128, while 1500 and
        // 1001 are cut to 1000 and give 255, and -5 is raised to 0. The hue is system 1 with index
        // 2: 1234 tenths of a degree become 12340, and 4000 is cut to 3600 and becomes 36000.
        int32_t system, idx, value, want;
    } typed[] = {{0, 1, 1500, 255}, {0, 1, 1000, 255}, {0, 1, 502, 128}, {0, 1, -5, 0},
                 {1, 2, 4000, 36000}, {1, 2, 1234, 12340}, {3, 0, 1001, 255}};
    for (const auto& c : typed)
        EXPECT_EQ(perc_to_std(c.system, c.idx, c.value), c.want) << c.system << "/" << c.idx << " " << c.value;
    // Without the separation module grey is weighed from RGB; IHS, CYM and CYMK stay as given.
    const RDEF orange{0, 0, 200, 100, 30};
    // With 200, 100, 30 the weights give 12230000, plus 50000 for rounding, divided by 100000: an
    // intensity of 122. The grey is stored as an amount of black, hence 255 - 122 = 133.
    COLDEF grey{};
    ASSERT_EQ(rdef_to_std(0, 4, &orange, &grey), 0);
    EXPECT_EQ(grey.i.k, 255 - calc_ins(200, 100, 30));
    EXPECT_EQ(calc_ins(200, 100, 30), (30000 * 200 + 59000 * 100 + 11000 * 30 + 50000) / 100000);
    // The way there and back has to return the exact bytes. That holds because without the
    // separation module neither direction converts, whereas a real conversion could lose a step to
    // rounding.
    for (int32_t system : {1, 2, 3}) {
        COLDEF c{};
        ASSERT_EQ(rdef_to_std(0, system, &orange, &c), 0);
        COLDEF back = c;
        RDEF r{};
        ASSERT_EQ(std_to_rdef(0, system, &back, &r), 0);
        EXPECT_EQ(std::make_tuple(r.red, r.green, r.blue), std::make_tuple(uint8_t(200), uint8_t(100), uint8_t(30)))
            << system;
    }
}

// ---- the dialog ----

struct ListView {
    std::string name;
    std::vector<std::string> defs;  // each definition's bytes
    // Compares the name and the raw bytes of the definitions in order. Two lists in different
    // documents can be equal only because view() first clears the fields that hold handles.
    bool operator==(const ListView&) const = default;
};

// Fixture for the dialog tests. SetUp loads the colour module against a scratch folder, add_colour
// fills the current document, and run() opens the dialog and hands its window to the test's
// script. Afterwards doc_list, definition and view read the records back, so a test compares what
// was stored and not just what the dialog showed.
class ColourList : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        SPB* spb = set_spb();
        // The whole block is kept by value, because the paths changed below belong to the process
        // and would otherwise leak into later tests. TearDown writes it back.
        saved_ = *spb;
        folder_ = vxtest::scratch_root() / ("vxcolors" + std::to_string(::getpid()));
        // A killed earlier run under the same process id may have left its folder behind.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // These paths have to point at the scratch folder before the modules are loaded, since the
        // tables copied next are meant to be found there.
        for (int p : {9, 17})
            std::snprintf(spb->paths[p], sizeof spb->paths[p], "%s", folder_.c_str());
        // Copies, so that a test can delete or shorten a table without touching the one in the
        // module directory.
        for (const char* t : {"FCS.VPT", "HKS.VPT"})
            std::filesystem::copy_file(std::string(VX_MODULE_DIR) + "/" + t, folder_ / t);
        // Swatches are drawn through the vector output.
        screen_.start();
        // The module system must be running before a module can be loaded. Both checks are fatal,
        // as a test without the colour module would only report follow-up errors.
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/colors.vxm").c_str(), 0, 0, 1, 0), 1);
        vxk_seam::set_alert_hook(record);
        // answers is static and outlives the fixture object, so the replies set by an earlier test
        // have to go. texts is not cleared here; the tests that compare it clear it themselves.
        answers.clear();
    }
    void TearDown() override
    {
        // The modules are shut down while the paths still name the scratch folder and the folder
        // still exists. Only then are the paths restored and the folder removed.
        xmd_exit();
        screen_.stop();
        *set_spb() = saved_;
        std::filesystem::remove_all(folder_);
        DocWindowTest::TearDown();
    }
    // Alerts answered by number (else `answer`).
    static int16_t record(const vxk_seam::AlertView& v)
    {
        // The alert is noted before its reply is looked up, so alerts without an entry in answers
        // are counted too.
        alerts.push_back(v.n);
        texts.push_back(v.text);
        const auto it = answers.find(v.n);
        return it != answers.end() ? it->second : answer;
    }
    // Loads one module and returns the handle found for its four-letter id. The array reference
    // makes the compiler insist on exactly four characters and the terminator. A failed load is
    // recorded but does not stop the test, so callers that depend on the handle check it.
    int32_t load(const char* file, const char (&xid)[5])
    {
        EXPECT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + file).c_str(), 0, 0, 1, 0), 1) << file;
        return evn_mfind(vx_fourcc(xid), nullptr);
    }
    // Tests that need the ink systems call this before they open a document. A test that leaves it
    // out runs with IHS, CYM and CYMK disabled, which one of the tests below relies on.
    int32_t separation() { return load("separation.vxm", "xCOL"); }

    // A new colour in the document's list.
    static void add_colour(const char* name, RDEF rd, uint32_t pattern = 0)
    {
        // The colour system stays 0, RGB, from the zero initialisation, so the same red, green and
        // blue go into both the screen value and the definition. The background is white, which
        // shows only where a pattern leaves it free.
        NEWCOL c{};
        c.fg.rd = rd;
        c.fg.cd = COLDEF{.bytes = {0, rd.red, rd.green, rd.blue}};
        c.pattern = pattern;
        c.bk.rd = RDEF{0, 0, 255, 255, 255};
        c.bk.cd = COLDEF{.bytes = {0, 255, 255, 255}};
        RDEF got{};
        // A fatal failure here leaves just this helper; the calling test goes on without the
        // colour.
        ASSERT_EQ(dom_colfind(&c, name, 0, &got), 0);
    }
    // Reads the four-byte list handle at a byte offset in the DOC record; callers pass offsetof
    // for fstlst (colours) or plnlst (planes). The result is 0 if the read fails.
    static int32_t doc_list(int32_t doc, size_t field)
    {
        int32_t h = 0;
        EXPECT_EQ(emm_get(doc, uint32_t(field), 4, &h), 0);
        return h;
    }
    // What a list holds: names and the bytes of each definition.
    static std::vector<ListView> view(int32_t hlst, bool planes)
    {
        // Turns a list into plain values that can be compared after the list itself has changed or
        // in another document. An empty list gives an empty vector.
        std::vector<ListView> out;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(hlst, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            ListView v;
            char name[260] = "";
            planes ? dom_plnname(hlst, i, name) : dom_colname(hlst, i, name);
            v.name = name;
            int32_t h = 0;
            dsm_lstsub(hlst, i, &h);
            std::vector<int32_t> defs;
            // The two lists nest differently. An entry of the plane list is itself a definition,
            // while an entry of the colour list is a list of definitions, so one more level has to
            // be opened there.
            if (planes) {
                defs.push_back(h);
            } else {
                uint32_t nd = 0;
                dsm_lstnum(h, &nd);
                for (uint32_t k = 0; k < nd; ++k) {
                    int32_t d = 0;
                    dsm_lstsub(h, k, &d);
                    defs.push_back(d);
                }
            }
            for (int32_t d : defs) {
                CDS c{};
                emm_get(d, 0, sizeof c, &c);
                // The owner is a handle and differs between two copies of the same colour, so it
                // would make equal lists compare unequal.
                c.hd.own = 0;
                // The plane is a handle as well, but whether a colour has one matters. It is
                // reduced to 0 or 1, so a spot colour still differs from an ordinary one.
                c.plane = c.plane ? 1 : 0;
                // The remaining bytes of the record are compared as they are, including the colour
                // system, both values and the palette source.
                v.defs.emplace_back(reinterpret_cast<const char*>(&c), sizeof c);
            }
            out.push_back(v);
        }
        return out;
    }
    // Follows the two levels of a colour list: entry idx, then definition number `which` inside
    // it. The copy returned is a snapshot, so later changes in the dialog do not show in it.
    static CDS definition(int32_t hlst, uint32_t idx, uint32_t which = 0)
    {
        int32_t h = 0, d = 0;
        EXPECT_EQ(dsm_lstsub(hlst, idx, &h), 0);
        EXPECT_EQ(dsm_lstsub(h, which, &d), 0);
        CDS c{};
        EXPECT_EQ(emm_get(d, 0, sizeof c, &c), 0);
        return c;
    }

    // Runs "Color Settings" for colour cidx; `script` acts in it, other dialogs go to `others`
    // by caption (a file selector chooses `file`). The dialog's result.
    int32_t run(int32_t cidx, const std::function<void(HWND)>& script,
                std::map<std::string, std::function<void(HWND)>> others = {})
    {
        // The hook refers to script and others by reference, so it is valid only while the
        // xmd_xfunc call below is running. Dialogs opened from inside the script come back through
        // this same hook, which is why it tells them apart by caption.
        on_dialog = [&](HWND d) {
            const std::string c = caption(d);
            opened.push_back(c);
            if (c == "Color Settings") {
                main = d;
                script(d);
                return;
            }
            if (auto it = others.find(c); it != others.end()) {
                it->second(d);
                return;
            }
            selector_or_cancel(d);
        };
        // Recognisable start values for the two places the dialog can write its result to. -7 is
        // no list position, so a test that finds 0 in pci_ knows the dialog put it there.
        free_ = RDEF{0, 0, 10, 20, 30};
        pci_ = -7;
        MXFP_COL_DIAL d{cidx, &free_, &pci_};
        opened.clear();
        // Returns once the dialog has closed. The tests see 1 when it ended with OK and 0 when it
        // ended with Cancel.
        return xmd_xfunc(kColId, 0, &d);
    }
    // A file selector chooses `file`; any other dialog is cancelled.
    void selector_or_cancel(HWND d) const
    {
        // The file selector is recognised by its name field, not by its caption. Another dialog
        // with a control of the same number would be taken for it, so such a dialog must be
        // handled before this is called.
        if (GetDlgItem(d, kSelectorName)) {
            SetDlgItemTextA(d, kSelectorName, file.c_str());
            vxwin_dialog_press(d, IDOK);
        } else {
            vxwin_dialog_press(d, IDCANCEL);
        }
    }
    static std::string caption(HWND dlg)
    {
        char s[100] = "";
        GetWindowTextA(dlg, s, sizeof s);
        return s;
    }
    // The focus in field id with its whole text selected, as a refused field keeps it.
    static bool held(HWND d, int id)
    {
        // EM_GETSEL returns the start in the low word and the end in the high word. For "150" the
        // whole text is selected when the result is MAKELONG(0, 3).
        return GetFocus() == GetDlgItem(d, id) &&
               DWORD(SendDlgItemMessageA(d, id, EM_GETSEL, 0, 0)) == DWORD(MAKELONG(0, text_of(d, id).size()));
    }
    // OK pressed while field id is refused: whether the dialog stays; then the field shows `was`
    // again, so that the next OK takes the values as they were.
    static bool stays_on_ok(HWND d, int id, const std::string& was)
    {
        // The click is sent and handled before the next line runs, so IsWindow already shows
        // whether OK closed the dialog. The old text is put back only after that.
        click(d, IDOK);
        const bool open = IsWindow(d) != FALSE;
        SetDlgItemTextA(d, id, was.c_str());
        return open;
    }
    // SendMessage returns when the handler is done, so a dialog opened by the button has been run
    // and closed by then. The message goes straight to the parent and works for a disabled button
    // too, hence the separate checks with enabled().
    static void click(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }
    // Setting the text does not move the focus, so the notification that makes the dialog read and
    // check the field is sent by hand.
    static void type(HWND d, int id, const char* text)
    {
        SetDlgItemTextA(d, id, text);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(GetDlgItem(d, id)));
    }
    // LB_SETCURSEL does not tell the parent about the change. Without the second message the line
    // would be marked but the dialog would still edit the previous colour.
    static void choose(HWND d, int list, int line)
    {
        SendDlgItemMessageA(d, list, LB_SETCURSEL, WPARAM(line), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), LPARAM(GetDlgItem(d, list)));
    }
    static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    // Relies on the value fields having consecutive ids from IDC_FIELD1. Callers pass 3 for RGB,
    // which leaves out the fourth field that CYMK needs for black.
    static std::vector<std::string> fields(HWND d, int n)
    {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i)
            v.push_back(text_of(d, IDC_FIELD1 + i));
        return v;
    }
    // The line is captured by value because the returned function runs long after pick() has
    // returned.
    static std::function<void(HWND)> pick(int line)
    {
        return [line](HWND d) {
            SendDlgItemMessageA(d, IDC_CHOICES, LB_SETCURSEL, WPARAM(line), 0);
            vxwin_dialog_press(d, IDOK);
        };
    }

    // The process-wide settings as SetUp found them.
    SPB saved_{};
    ScreenScratch screen_;
    std::filesystem::path folder_;
    // The path a file selector gets. A test sets it before the script clicks Save or Load.
    std::string file;
    HWND main = nullptr;
    std::vector<std::string> opened;
    RDEF free_{};
    int32_t pci_ = 0;
    // Static because record() is a plain function used as the alert hook and has no fixture object
    // to look in.
    static inline std::map<int, int16_t> answers;
    static inline std::vector<std::string> texts;  // the alerts' messages
};

TEST_F(ColourList, WorkingListsOnlyWhileTheDialogIsOpen)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    // The first member selects the list, 0 for colours and 1 for planes. The result starts at -1
    // so that a 0 afterwards must have been written by the module.
    MXFP_COL_LIST q{0, -1};
    EXPECT_EQ(xmd_xfunc(kColId, 1, &q), 0);
    EXPECT_EQ(q.result, 0);
    int32_t inside = 0, planes = 0, in_force = 0;
    EXPECT_EQ(run(0, [&](HWND d) {
        MXFP_COL_LIST a{0, 0}, b{1, 0};
        xmd_xfunc(kColId, 1, &a);
        xmd_xfunc(kColId, 1, &b);
        inside = a.result;
        planes = b.result;
        // Asks the kernel which colour list it uses at this moment, to be compared with the
        // module's working list after the dialog has closed.
        dom_collh(&in_force);
        vxwin_dialog_press(d, IDCANCEL);
    }), 0);
    EXPECT_NE(inside, 0);
    // The working list must be a separate one; if the dialog edited the document's own list,
    // Cancel could not take anything back.
    EXPECT_NE(inside, doc_list(doc, offsetof(DOC, fstlst)));
    EXPECT_NE(planes, 0);
    EXPECT_NE(planes, doc_list(doc, offsetof(DOC, plnlst)));
    EXPECT_EQ(in_force, inside);  // the kernel draws with the working list
    q.result = -1;
    xmd_xfunc(kColId, 1, &q);
    EXPECT_EQ(q.result, 0);
}

TEST_F(ColourList, SwitchingSystemsGivesBackTheStartValues)
{
    separation();
    const int32_t doc = open_doc();
    add_colour("Orange", RDEF{0, 0, 200, 100, 30});
    std::vector<std::string> start, after;
    ASSERT_EQ(run(0, [&](HWND d) {
        start = fields(d, 3);
        // A conversion to CYMK and back can lose a step to rounding, and repeating it five times
        // would let such a loss add up. The fields must still show the first values exactly.
        for (int i = 0; i < 5; ++i) {
            click(d, IDC_CYMK);
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_FIELD1 + 3))) << "K shown in CYMK";
            click(d, IDC_RGB);
        }
        after = fields(d, 3);
        vxwin_dialog_press(d, IDOK);
    }), 1);
    EXPECT_EQ(after, start);
    // The byte 200 as a percentage: 200 * 100 / 255 = 78.4.
    EXPECT_EQ(start[0], "78.4");
    const CDS c = definition(doc_list(doc, offsetof(DOC, fstlst)), 0);
    EXPECT_EQ(c.system, 0u);
    EXPECT_EQ(std::make_tuple(c.cd.rgb.r, c.cd.rgb.g, c.cd.rgb.b), std::make_tuple(uint8_t(200), uint8_t(100), uint8_t(30)));
    EXPECT_EQ(pci_, 0);
}

// A value field takes a percentage (the hue: degrees), a point or a comma before the decimal, as
// it loses the focus. Anything else is refused with the value alert naming the range: the field
// keeps the focus with its text selected, OK is refused as well (without a second alert) and the
// colour keeps its value.
TEST_F(ColourList, TypedValuesOutsideTheirRangeAreRefused)
{
    separation();
    const int32_t doc = open_doc();
    add_colour("Orange", RDEF{0, 0, 200, 100, 30});
    struct Case {
        bool ihs;
        int k;
        const char* text;
        const char* refused;  // the alert's message, or null when taken
        const char* shown;    // taken: the value the field shows then
    };
    // The order of the rows matters. The refused RGB rows expect the stored colour to be 200, 100,
    // 30, so the one row that is confirmed with OK, "50,5", comes last. It shows 50.6 because the
    // value passes through a byte: 505 tenths become 129, and 129 / 255 is 50.6 percent. The hue
    // is stored more finely, so 180,5 comes back as 180.5.
    static const Case cases[] = {
        {false, 0, "150", "'150' cannot be taken here. Enter a number from 0 to 100.", nullptr},
        {false, 0, "abc", "'abc' cannot be taken here. Enter a number from 0 to 100.", nullptr},
        {false, 1, "", "'' cannot be taken here. Enter a number from 0 to 100.", nullptr},
        {false, 2, "-5", "'-5' cannot be taken here. Enter a number from 0 to 100.", nullptr},
        {true, 1, "400.0", "'400.0' cannot be taken here. Enter a number from 0 to 360.", nullptr},
        {true, 1, "180,5", nullptr, "180.5"},
        {false, 0, "50,5", nullptr, "50.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(c.k));
        texts.clear();
        std::string shown;
        bool kept = false, open_after_ok = false;
        const int id = IDC_FIELD1 + c.k;
        run(0, [&](HWND d) {
            if (c.ihs)
                click(d, IDC_IHS);
            const std::string was = text_of(d, id);
            type(d, id, c.text);
            shown = text_of(d, id);
            kept = held(d, id);
            // Values that are taken need no OK check and the dialog closes at once. The IHS rows
            // close with Cancel, so the stored colour stays in RGB for the rows that follow.
            if (!c.refused || c.ihs) {
                vxwin_dialog_press(d, c.ihs ? IDCANCEL : IDOK);
                return;
            }
            open_after_ok = stays_on_ok(d, id, was);
            // stays_on_ok has put the old text back, so this second OK finds a valid field and
            // closes the dialog.
            vxwin_dialog_press(d, IDOK);
        });
        if (c.refused) {
            // One message in total although OK was also pressed on the refused text, so a second
            // alert would show up here as an extra entry.
            EXPECT_EQ(texts, std::vector<std::string>{c.refused});
            EXPECT_EQ(shown, c.text);
            EXPECT_TRUE(kept);
            if (!c.ihs) {
                EXPECT_TRUE(open_after_ok);
                const CDS def = definition(doc_list(doc, offsetof(DOC, fstlst)), 0);
                EXPECT_EQ(std::make_tuple(def.cd.rgb.r, def.cd.rgb.g, def.cd.rgb.b),
                          std::make_tuple(uint8_t(200), uint8_t(100), uint8_t(30)));
            }
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(shown, c.shown);
        }
    }
}

TEST_F(ColourList, WithoutSeparationGreyIsWeighedAndInkSystemsAreOff)
{
    const int32_t doc = open_doc();
    add_colour("Orange", RDEF{0, 0, 200, 100, 30});
    std::map<int, bool> state;
    // The states are read before grey is chosen, because choosing it changes which controls apply.
    // They are checked after the dialog has closed.
    ASSERT_EQ(run(0, [&](HWND d) {
        for (int id : {IDC_RGB, IDC_IHS, IDC_CYM, IDC_CYMK, IDC_GREY, IDC_SPOT, IDC_PALETTE, IDC_TRANSPARENT,
                       IDC_FIELD1, IDC_SLIDER1})
            state[id] = enabled(d, id);
        click(d, IDC_GREY);
        EXPECT_FALSE(enabled(d, IDC_TRANSPARENT));
        vxwin_dialog_press(d, IDOK);
    }), 1);
    EXPECT_TRUE(state[IDC_RGB] && state[IDC_GREY] && state[IDC_FIELD1] && state[IDC_SLIDER1]);
    EXPECT_FALSE(state[IDC_IHS] || state[IDC_CYM] || state[IDC_CYMK]);
    EXPECT_FALSE(state[IDC_SPOT] || state[IDC_PALETTE] || state[IDC_TRANSPARENT]);
    const CDS c = definition(doc_list(doc, offsetof(DOC, fstlst)), 0);
    EXPECT_EQ(c.system, 4u);
    // The same weighing as in the value test above: 255 - 122 = 133.
    EXPECT_EQ(c.cd.i.k, 255 - calc_ins(200, 100, 30));
}

TEST_F(ColourList, CancelAfterNewDeleteAndLoadLeavesTheDocumentsLists)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    add_colour("Blue", RDEF{0, 0, 0, 0, 255});
    file = (folder_ / "TABLE.VFT").string();
    // The first run only produces a table file holding both colours, for the second run to load.
    ASSERT_EQ(run(0, [&](HWND d) {
        click(d, IDC_SAVE);
        vxwin_dialog_press(d, IDOK);
    }), 1);
    ASSERT_TRUE(std::filesystem::exists(file));
    const int32_t fst = doc_list(doc, offsetof(DOC, fstlst)), pln = doc_list(doc, offsetof(DOC, plnlst));
    const auto colours = view(fst, false), planes = view(pln, true);
    answers[97] = 1;  // Replace: the unused colours go before the table's come in
    // Two colours plus two new ones less one deleted makes three. Loading with Replace then drops
    // the unused ones and leaves the two from the table.
    ASSERT_EQ(run(1, [&](HWND d) {
        click(d, IDC_NEW);
        click(d, IDC_NEW);
        click(d, IDC_DELETE);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_LIST, LB_GETCOUNT, 0, 0), 3);
        click(d, IDC_LOAD);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_LIST, LB_GETCOUNT, 0, 0), 2);
        vxwin_dialog_press(d, IDCANCEL);
    }), 0);
    // Both the handles and the contents are compared. Equal handles show that the document still
    // points at its own lists, and equal contents show that nothing was written into them while
    // the dialog was open.
    EXPECT_EQ(doc_list(doc, offsetof(DOC, fstlst)), fst);
    EXPECT_EQ(doc_list(doc, offsetof(DOC, plnlst)), pln);
    EXPECT_EQ(view(fst, false), colours);
    EXPECT_EQ(view(pln, true), planes);
}

TEST_F(ColourList, DeletingAColourInUseOffersAReplacement)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    add_colour("Blue", RDEF{0, 0, 0, 0, 255});
    add_colour("Green", RDEF{0, 0, 0, 255, 0});
    const int32_t frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_LIF);
    // With spec 1 the RDEF does not hold a colour but a position in the colour list, kept in blue.
    // Here that is entry 2, which makes Green a colour in use.
    vxt::edit<LIF>(vxt::data_of(frame), [](LIF& l) { l.lrast = RDEF{0, 1, 0, 0, 2}; });  // Green
    answers[73] = 1;  // Continue
    // Choosing the deleted colour itself cancels the deletion.
    ASSERT_EQ(run(2, [&](HWND d) {
        click(d, IDC_DELETE);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_LIST, LB_GETCOUNT, 0, 0), 3);
        vxwin_dialog_press(d, IDOK);
    }, {{"Choose Replacement Color", pick(2)}}), 1);
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), 73), 1);
    // Another colour takes the frame's references.
    ASSERT_EQ(run(2, [&](HWND d) {
        click(d, IDC_DELETE);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_LIST, LB_GETCOUNT, 0, 0), 2);
        vxwin_dialog_press(d, IDOK);
    }, {{"Choose Replacement Color", pick(1)}}), 1);
    uint32_t n = 0;
    dsm_lstnum(doc_list(doc, offsetof(DOC, fstlst)), &n);
    EXPECT_EQ(n, 2u);
    const LIF l = vxt::read_rec<LIF>(vxt::data_of(frame));
    EXPECT_EQ(l.lrast.spec, 1);
    EXPECT_EQ(l.lrast.blue, 1);  // Blue
    // An unused colour goes without a question.
    alerts.clear();
    // Deleting Red at position 0 shifts Blue from 1 to 0. References are positions, so the frame
    // has to be renumbered although its own colour was not touched.
    ASSERT_EQ(run(0, [&](HWND d) {
        click(d, IDC_DELETE);
        vxwin_dialog_press(d, IDOK);
    }), 1);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(vxt::read_rec<LIF>(vxt::data_of(frame)).lrast.blue, 0);  // Blue moved up
}

TEST_F(ColourList, DuplicateNameAsksForANewOne)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    add_colour("Blue", RDEF{0, 0, 0, 0, 255});
    answers[48] = 1;  // New Name
    ASSERT_EQ(run(1, [&](HWND d) {
        type(d, IDC_NAME, "Red");
        vxwin_dialog_press(d, IDOK);
    }), 1);
    // Comparing the whole list shows that the question was asked once and that no other alert came
    // up.
    EXPECT_EQ(alerts, std::vector<int>{48});
    char name[260] = "";
    dom_colname(doc_list(doc, offsetof(DOC, fstlst)), 1, name);
    EXPECT_STREQ(name, "Red #2");
}

// The colour table the program ships (staged as COLORS/COLORS.VFT; the setup merges it into the
// default colours, so a new document starts with them): the standard colours, the process inks in
// CYMK so that each separates onto its own plate. VX_UPDATE_PICTURES=1 writes the file anew.
TEST_F(ColourList, TheShippedColourTableHoldsTheStandardColours)
{
    separation();
    const int32_t doc = open_doc("COLORS.VFT");
    const struct {
        const char* name;
        RDEF rd;
        uint32_t system;
        // The bytes mean different things by system. In CYMK they are black, cyan, yellow,
        // magenta; in RGB the first is unused and red, green, blue follow. So 0, 255, 0, 0 is cyan
        // in system 3 and red in system 0.
        COLDEF cd;
    } standard[] = {
        {"Black", {0, 0, 0, 0, 0}, 3, {.cymk = {255, 0, 0, 0}}},
        {"White", {0, 0, 255, 255, 255}, 3, {.cymk = {0, 0, 0, 0}}},
        {"Cyan", {0, 0, 0, 255, 255}, 3, {.cymk = {0, 255, 0, 0}}},
        {"Magenta", {0, 0, 255, 0, 255}, 3, {.cymk = {0, 0, 0, 255}}},
        {"Yellow", {0, 0, 255, 255, 0}, 3, {.cymk = {0, 0, 255, 0}}},
        {"Red", {0, 0, 255, 0, 0}, 0, {.rgb = {0, 255, 0, 0}}},
        {"Green", {0, 0, 0, 255, 0}, 0, {.rgb = {0, 0, 255, 0}}},
        {"Blue", {0, 0, 0, 0, 255}, 0, {.rgb = {0, 0, 0, 255}}},
    };
    for (const auto& c : standard) {
        NEWCOL n{};
        n.fg = {c.rd, c.system, c.cd};
        n.bk = {RDEF{0, 0, 255, 255, 255}, 0, COLDEF{.rgb = {0, 255, 255, 255}}};
        RDEF got{};
        ASSERT_EQ(dom_colfind(&n, c.name, 0, &got), 0) << c.name;
    }
    const auto want = view(doc_list(doc, offsetof(DOC, fstlst)), false);
    // Fatal, because the loop below uses the same index for both lists and would run past the
    // standard colours if the document held more.
    ASSERT_EQ(want.size(), std::size(standard));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].name, standard[i].name);
        const CDS d = definition(doc_list(doc, offsetof(DOC, fstlst)), uint32_t(i));
        EXPECT_EQ(std::memcmp(&d.rd, &standard[i].rd, sizeof(RDEF)), 0) << standard[i].name;
        EXPECT_EQ(d.system, standard[i].system) << standard[i].name;
        EXPECT_EQ(std::memcmp(&d.cd, &standard[i].cd, sizeof(COLDEF)), 0) << standard[i].name;
    }
    // This local name hides the fixture's `file`; the table is written and read directly and no
    // file selector is involved.
    char file[] = VX_COLOUR_TABLE;
    if (std::getenv("VX_UPDATE_PICTURES")) {
        int32_t copy = 0;
        // The copy is what gets saved, and it is deleted afterwards, so the document under test
        // stays as it is.
        ASSERT_EQ(dsm_dcopy(doc, &copy, CPT_ALL, 0x1001), 0);
        ASSERT_GE(dem_save(file, FT_COLORTABLE, copy, nullptr), 0);
        dsm_odelete(copy);
    }
    int32_t root = 0;
    // Runs with or without the update, so a freshly written file is read back and checked at once.
    ASSERT_GE(dem_load(file, FT_COLORTABLE, 0, &root, nullptr), 0);
    EXPECT_EQ(view(doc_list(root, offsetof(DOC, fstlst)), false), want);
    dsm_odelete(root);
}

TEST_F(ColourList, ColourTablesSaveAndLoadBack)
{
    separation();
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    add_colour("Stripes", RDEF{0, 0, 0, 0, 255}, 3);
    file = (folder_ / "COLORS.VFT").string();
    ASSERT_EQ(run(0, [&](HWND d) {
        click(d, IDC_SAVE);
        vxwin_dialog_press(d, IDOK);
    }), 1);
    const auto saved = view(doc_list(doc, offsetof(DOC, fstlst)), false);
    // A second document without colours: loading asks nothing and gives the same list.
    const int32_t other = open_doc("other.vdk");
    alerts.clear();
    // -1 opens the dialog without a current colour, since the second document has none yet.
    ASSERT_EQ(run(-1, [&](HWND d) {
        click(d, IDC_LOAD);
        vxwin_dialog_press(d, IDOK);
    }), 1);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(view(doc_list(other, offsetof(DOC, fstlst)), false), saved);
    // The program also remembers the table that was loaded last. Only the file name is looked for,
    // so the form of the path does not matter.
    EXPECT_NE(std::string(set_mmpb()->lut_fname).find("COLORS.VFT"), std::string::npos) << set_mmpb()->lut_fname;
}

TEST_F(ColourList, ProcessPlanesHideTheirValues)
{
    separation();
    open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    // Asking for a missing key gives false. If the plane dialog had not opened, the checks for
    // hidden controls would pass by themselves; it is the two EXPECT_TRUE lines at the end that
    // would fail.
    std::map<std::string, bool> seen;
    run(0, [&](HWND d) {
        click(d, IDC_INSSPOT);
        vxwin_dialog_press(d, IDCANCEL);
    }, {{"Edit Color Plane", [&](HWND s) {
             seen["slider"] = IsWindowVisible(GetDlgItem(s, IDC_SLIDER1));
             seen["field"] = IsWindowVisible(GetDlgItem(s, IDC_FIELD1));
             seen["rgb"] = IsWindowVisible(GetDlgItem(s, IDC_RGB));
             seen["delete"] = enabled(s, IDC_DELETE);
             seen["selector"] = enabled(s, IDC_SELECTOR);
             click(s, IDC_NEW);  // a copy of a process plane is a spot plane with values
             seen["new slider"] = IsWindowVisible(GetDlgItem(s, IDC_SLIDER1));
             seen["new ihs"] = enabled(s, IDC_IHS);
             seen["new cymk"] = enabled(s, IDC_CYMK);
             vxwin_dialog_press(s, IDCANCEL);
         }}});
    EXPECT_FALSE(seen["slider"] || seen["field"] || seen["rgb"] || seen["delete"] || seen["selector"]);
    EXPECT_TRUE(seen["new slider"]);
    EXPECT_FALSE(seen["new ihs"]);  // never offered for planes
    EXPECT_TRUE(seen["new cymk"]);
}

TEST_F(ColourList, SpotColourOnAPlane)
{
    separation();
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    ASSERT_EQ(run(0, [&](HWND d) {
        click(d, IDC_INSSPOT);
        // The plane dialog has already been answered when click() returns, so these checks see the
        // new spot colour as the current one.
        EXPECT_TRUE(enabled(d, IDC_SPOT));
        EXPECT_TRUE(enabled(d, IDC_EDITSPOT));
        EXPECT_FALSE(enabled(d, IDC_RGB));
        vxwin_dialog_press(d, IDOK);
    }, {{"Edit Color Plane", [&](HWND s) {
             choose(s, IDC_LIST, 2);  // Magenta
             vxwin_dialog_press(s, IDOK);
         }}}), 1);
    const int32_t fst = doc_list(doc, offsetof(DOC, fstlst));
    uint32_t n = 0;
    dsm_lstnum(fst, &n);
    ASSERT_EQ(n, 2u);
    const CDS c = definition(fst, 1);
    EXPECT_NE(c.plane, 0);
    // A colour on a plane has a single amount, so it is stored in system 4 like grey.
    EXPECT_EQ(c.system, 4u);
    char name[260] = "";
    dom_colname(fst, 1, name);
    EXPECT_STREQ(name, "Magenta");
}

TEST_F(ColourList, TheKernelDrawsTheWorkingValueBeforeOK)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    // The centre of the preview as the screen shows it.
    auto centre = [this](HWND d) {
        HWND preview = GetDlgItem(d, IDC_PREVIEW);
        // Paints the preview at once. Otherwise the picture could still show the colour from
        // before the last change.
        RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const std::string shot = (folder_ / "preview.png").string();
        EXPECT_TRUE(vxwin_screenshot(preview, shot.c_str()));
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(kwin::read_png(shot, w, h, px));
        // An unreadable picture gives 0, which is black and matches neither of the two expected
        // colours, so it cannot pass by accident.
        return px.empty() ? 0u : px[size_t(h / 2) * size_t(w) + size_t(w / 2)];
    };
    uint32_t before = 0, during = 0;
    int32_t in_force = 0;
    CDS working{};
    run(0, [&](HWND d) {
        before = centre(d);
        // Blue is already 0, so red to 0 and green to 100 percent turn pure red into pure green.
        type(d, IDC_FIELD1, "0");
        type(d, IDC_FIELD1 + 1, "100");
        during = centre(d);
        dom_collh(&in_force);
        working = definition(in_force, 0);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(before, 0xFF0000u);
    EXPECT_EQ(during, 0x00FF00u);
    EXPECT_EQ(std::make_tuple(working.rd.red, working.rd.green), std::make_tuple(uint8_t(0), uint8_t(255)));
    const CDS kept = definition(doc_list(doc, offsetof(DOC, fstlst)), 0);
    EXPECT_EQ(std::make_tuple(kept.rd.red, kept.rd.green), std::make_tuple(uint8_t(255), uint8_t(0)));
}

TEST_F(ColourList, ColourSelectorGivesAnRGBValueAndCancelKeepsTheSystem)
{
    separation();
    const int32_t doc = open_doc();
    add_colour("Orange", RDEF{0, 0, 200, 100, 30});
    bool choose = false;
    bool cymk_after_cancel = false;
    // The flag is captured by reference, so the script can let the first colour selector be
    // cancelled and the second one be answered. Inside this test the name hides the fixture's
    // choose().
    std::map<std::string, std::function<void(HWND)>> chooser = {{"Color", [&](HWND c) {
        if (!choose) {
            vxwin_dialog_press(c, IDCANCEL);
            return;
        }
        SetDlgItemTextA(c, VX_CC_RED, "10");
        SetDlgItemTextA(c, VX_CC_GREEN, "20");
        SetDlgItemTextA(c, VX_CC_BLUE, "30");
        vxwin_dialog_press(c, IDOK);
    }}};
    ASSERT_EQ(run(0, [&](HWND d) {
        click(d, IDC_CYMK);
        click(d, IDC_SELECTOR);
        // Read between the two selectors: the first was cancelled and must leave CYMK chosen,
        // while the second puts an RGB value in its place.
        cymk_after_cancel = IsDlgButtonChecked(d, IDC_CYMK) == BST_CHECKED;
        choose = true;
        click(d, IDC_SELECTOR);
        vxwin_dialog_press(d, IDOK);
    }, chooser), 1);
    EXPECT_TRUE(cymk_after_cancel);
    const CDS c = definition(doc_list(doc, offsetof(DOC, fstlst)), 0);
    EXPECT_EQ(c.system, 0u);
    EXPECT_EQ(std::make_tuple(c.cd.rgb.r, c.cd.rgb.g, c.cd.rgb.b), std::make_tuple(uint8_t(10), uint8_t(20), uint8_t(30)));
}

// ---- palettes ----

// The palette dialog's controls.
constexpr int kPalList = 50, kPalNext = 60, kPalSearch = 61, kPalLoad = 62, kPalSave = 63, kPalText = 70, kPalRed = 75,
              kPalRedSlider = 80, kPalGreenSlider = 81, kPalNoData = 101;

// Adds the two palette modules to the colour fixture. Tests ask them for values through sep() or
// drive their dialog through browse(), and the colour dialog's run() still works beside them.
class Palettes : public ColourList {
protected:
    void SetUp() override
    {
        ColourList::SetUp();
        for (const char* m : {"focoltone.vxm", "hks.vxm"})
            ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + m).c_str(), 0, 0, 1, 0), 1) << m;
        // Both modules carry the same id, so the search goes through the running position `at`. It
        // starts before the first module, and the second call goes on from where the first one
        // stopped, which gives the handles in load order.
        int32_t at = -1;
        fcs = evn_mfind(vx_fourcc("xCLS"), &at);
        hks = evn_mfind(vx_fourcc("xCLS"), &at);
        ASSERT_NE(fcs, 0);
        ASSERT_NE(hks, 0);
    }
    // Asks a palette for one colour. In these tests mode 0 reads the fine-tuned screen value as
    // RGB and mode 3 the ink amounts. The return code goes into *r, and the colour starts out as
    // zeros.
    static MXFP_CL_SEP sep(int32_t id, int32_t mode, uint32_t index, int32_t* r)
    {
        MXFP_CL_SEP q{mode, index, {}};
        *r = xmd_xfunc(id, 2, &q);
        return q;
    }
    // Runs a palette's own dialog (exec); other dialogs go to the file selector with `file`.
    void browse(int32_t id, const std::function<void(HWND)>& script)
    {
        on_dialog = [&](HWND d) {
            // Has to come before the file selector check: the palette dialog's note has number
            // 101, the same as the selector's name field. The list and the red slider together
            // tell the palette dialog apart.
            if (GetDlgItem(d, kPalList) && GetDlgItem(d, kPalRedSlider)) {
                script(d);
                return;
            }
            selector_or_cancel(d);
        };
        xmd_mexec(id, 0);
    }
    static void slide(HWND d, int id, int code)
    {
        // Imitates the message a vertical slider sends its parent. On these sliders SB_LINEDOWN
        // lowers the value by 1, SB_PAGEDOWN lowers it by 16 and SB_PAGEUP raises it.
        SendMessageA(d, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(d, id)));
    }
    int32_t fcs = 0, hks = 0;
};

TEST_F(Palettes, NamesCountsAndRefusals)
{
    struct {
        int32_t id;
        uint32_t count;
    } pals[] = {{fcs, 823}, {hks, 84}};
    for (const auto& p : pals) {
        MXFP_CL_INFO info{};
        ASSERT_EQ(xmd_xfunc(p.id, 0, &info), 0);
        EXPECT_EQ(info.ncol, p.count);
        EXPECT_EQ(std::string(info.name), p.count == 823 ? "Tint-Palette A" : "Tint-Palette B");
        MXFP_CL_CNAME cn{p.count - 1, ""};
        EXPECT_EQ(xmd_xfunc(p.id, 1, &cn), 0);
        EXPECT_NE(std::strlen(cn.name), 0u);
        // The first position past the end, and the largest unsigned number, which is what -1 turns
        // into.
        for (uint32_t bad : {p.count, 0xFFFFFFFFu}) {
            cn.index = bad;
            EXPECT_EQ(xmd_xfunc(p.id, 1, &cn), -19) << bad;
        }
        int32_t r = 0;
        for (int32_t mode : {5, -1}) {
            sep(p.id, mode, 0, &r);
            EXPECT_EQ(r, -700) << mode;
        }
        sep(p.id, 3, p.count, &r);
        EXPECT_EQ(r, -700);
        // There is no function 4, so the number is refused with a code of its own, different from
        // the one for a bad mode or position.
        EXPECT_EQ(xmd_xfunc(p.id, 4, &info), -113);
    }
    int32_t r = 0;
    const MXFP_CL_SEP last = sep(fcs, 3, 822, &r);
    ASSERT_EQ(r, 0);
    MXFP_CL_CNAME cn{822, ""};
    xmd_xfunc(fcs, 1, &cn);
    EXPECT_STREQ(cn.name, "TA 0823 C80 Y100 M20 K60");
    // The percentages in the name must match the bytes: C80 is 80 * 255 / 100 = 204 and K60 is
    // 153.
    EXPECT_EQ(last.col.cymk.c, 204);
    EXPECT_EQ(last.col.cymk.k, 153);
}

TEST_F(Palettes, AMissingTableLeavesAnEmptyPalette)
{
    // SetUp has already loaded the palettes with complete tables. They are shut down first so that
    // the module loaded below looks for its table in the changed folder. The handles in fcs and
    // hks no longer count after this, which is why the test uses `id`.
    xmd_exit();
    std::filesystem::remove(folder_ / "HKS.VPT");
    // A damaged one (cut short) counts as missing.
    std::filesystem::resize_file(folder_ / "FCS.VPT", 100);
    ASSERT_EQ(xmd_init(), 0);
    const int32_t id = load("hks.vxm", "xCLS");
    ASSERT_NE(id, 0);
    MXFP_CL_INFO info{};
    EXPECT_EQ(xmd_xfunc(id, 0, &info), 0);
    EXPECT_EQ(info.ncol, 0u);
    MXFP_CL_CNAME cn{0, ""};
    EXPECT_EQ(xmd_xfunc(id, 1, &cn), -19);
    std::string note;
    bool list_shown = true;
    browse(id, [&](HWND d) {
        note = text_of(d, kPalNoData);
        // The list still exists while it is hidden, which is also why browse() can recognise the
        // dialog.
        list_shown = IsWindowVisible(GetDlgItem(d, kPalList));
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(note, "The palette data is not installed.");
    EXPECT_FALSE(list_shown);
}

TEST_F(Palettes, SelectionSearchAndTheFineTunedScreenValue)
{
    // Cancel answers -380.
    on_dialog = [](HWND d) { vxwin_dialog_press(d, IDCANCEL); };
    MXFP_CL_SELECT s{99};
    EXPECT_EQ(xmd_xfunc(fcs, 3, &s), -380);
    // A text only in the last colour's name finds it; the fine-tuning is off for a selection.
    bool sliders = true;
    on_dialog = [&](HWND d) {
        sliders = IsWindowEnabled(GetDlgItem(d, kPalRedSlider));
        SetDlgItemTextA(d, kPalText, "0823");
        click(d, kPalSearch);
        vxwin_dialog_press(d, IDOK);
    };
    EXPECT_EQ(xmd_xfunc(fcs, 3, &s), 0);
    EXPECT_EQ(s.index, 822u);
    EXPECT_FALSE(sliders);
    // Next starts after the current colour; a text found nowhere changes nothing.
    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, kPalText, "tb 0");
        click(d, kPalSearch);
        click(d, kPalNext);
        SetDlgItemTextA(d, kPalText, "nowhere");
        click(d, kPalSearch);
        vxwin_dialog_press(d, IDOK);
    };
    EXPECT_EQ(xmd_xfunc(hks, 3, &s), 0);
    EXPECT_EQ(s.index, 1u);
    // Mode 0 is the fine-tuned value, not the table's.
    int32_t r = 0;
    const MXFP_CL_SEP before = sep(hks, 0, 1, &r);
    // Page down takes 16 from red only, so the difference in red and the unchanged green together
    // show that the right component was moved.
    browse(hks, [&](HWND d) {
        choose(d, kPalList, 1);
        slide(d, kPalRedSlider, SB_PAGEDOWN);
        vxwin_dialog_press(d, IDOK);
    });
    const MXFP_CL_SEP after = sep(hks, 0, 1, &r);
    EXPECT_EQ(after.col.rgb.r, before.col.rgb.r - 16);
    EXPECT_EQ(after.col.rgb.g, before.col.rgb.g);
}

// A fine-tuning field takes a percentage, a point or a comma before the decimal, as it loses the
// focus. Anything else is refused with the value alert naming the range: the field keeps the focus
// with its text selected, another colour and OK are refused as well (without a second alert) and
// the value stays.
TEST_F(Palettes, TypedFineTuningOutsideItsRangeIsRefused)
{
    int32_t r = 0;
    // The value before any typing, which the refused rows expect to find again.
    const uint8_t red = sep(hks, 0, 0, &r).col.rgb.r;
    struct Case {
        const char* text;
        const char* refused;  // the alert's message, or null when taken
        uint8_t red;          // the fine-tuned red afterwards
    };
    // The row that is taken comes last because it changes the red value the other rows compare
    // with. 50,2 is 502 tenths, and 502 * 255 / 1000 gives 128.
    static const Case cases[] = {
        {"abc", "'abc' cannot be taken here. Enter a number from 0 to 100.", red},
        {"100.1", "'100.1' cannot be taken here. Enter a number from 0 to 100.", red},
        {"-1", "'-1' cannot be taken here. Enter a number from 0 to 100.", red},
        {"50,2", nullptr, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        texts.clear();
        bool kept = false, open_after_ok = false;
        LRESULT line = -1;
        browse(hks, [&](HWND d) {
            const std::string was = text_of(d, kPalRed);
            type(d, kPalRed, c.text);
            kept = held(d, kPalRed);
            if (c.refused) {
                choose(d, kPalList, 3);
                line = SendDlgItemMessageA(d, kPalList, LB_GETCURSEL, 0, 0);
                open_after_ok = stays_on_ok(d, kPalRed, was);
            }
            vxwin_dialog_press(d, IDOK);
        });
        if (c.refused) {
            EXPECT_EQ(texts, std::vector<std::string>{c.refused});
            EXPECT_TRUE(kept);
            EXPECT_EQ(line, 0);
            EXPECT_TRUE(open_after_ok);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_EQ(sep(hks, 0, 0, &r).col.rgb.r, c.red);
    }
}

TEST_F(Palettes, CancelRestoresTheFineTuning)
{
    file = (folder_ / "TUNED.VTT").string();
    int32_t r = 0;
    const MXFP_CL_SEP start = sep(fcs, 0, 0, &r);
    // A file with the first colour's red lowered by 1.
    browse(fcs, [&](HWND d) {
        slide(d, kPalRedSlider, SB_LINEDOWN);
        click(d, kPalSave);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(sep(fcs, 0, 0, &r).col.rgb.r, start.col.rgb.r);
    std::string shown;
    browse(fcs, [&](HWND d) {
        // An edit by hand before the load, so that Cancel has two kinds of change to undo.
        slide(d, kPalGreenSlider, SB_PAGEUP);
        click(d, kPalLoad);
        shown = text_of(d, kPalRed);
        vxwin_dialog_press(d, IDCANCEL);
    });
    char want[16];
    // The red byte in tenths of a percent, rounded by adding 127 before the division. A byte of
    // 200, for example, gives 200127 / 255 = 784 and reads 78.4.
    conv_itoa(((start.col.rgb.r - 1) * 1000 + 127) / 255, 1, want);
    EXPECT_EQ(shown, want);
    const MXFP_CL_SEP end = sep(fcs, 0, 0, &r);
    EXPECT_EQ(std::memcmp(&end.col, &start.col, 4), 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Palettes, FineTuningFilesOfAnotherPaletteOrSizeAreRefused)
{
    // The codes as the kernel reports them (-20 silently).
    alerts.clear();
    // The expected alerts are taken from the kernel's own reporting of these codes, not written
    // down as numbers, so the test follows if the kernel changes them.
    fom_stat(-25);
    const std::vector<int> wrong_type = alerts;
    alerts.clear();
    fom_stat(-20);
    const std::vector<int> wrong_size = alerts;
    ASSERT_FALSE(wrong_type.empty());

    file = (folder_ / "OTHER.VTT").string();
    browse(hks, [&](HWND d) {
        click(d, kPalSave);
        vxwin_dialog_press(d, IDOK);
    });
    // A file of the right tag with a table of 84 colours where 823 belong.
    const std::string small = (folder_ / "SMALL.VTT").string();
    {
        int32_t h = vxt::make(RK_XMD);
        vxt::edit<XMD>(h, [](XMD& x) { x.id = 0x56464353; });
        const uint32_t table[2] = {0x56464353, 84};
        // Room for a 32-byte record head, 8 bytes with the tag and the count, and four bytes for
        // each of the 84 colours: 376 bytes. The record has to grow before the table head can be
        // written behind its own head.
        ASSERT_GE(emm_resz(h, 32 + 8 + 4 * 84, nullptr), 0);
        emm_put(h, 32, 8, table);
        ASSERT_EQ(dsm_xsave(small.c_str(), 0x56464353, h), 0);
        dsm_odelete(h);
    }
    int32_t r = 0;
    const MXFP_CL_SEP start = sep(fcs, 0, 5, &r);
    // The pairs hold copies of the two paths, so assigning to the fixture's `file` inside the loop
    // does not disturb them.
    for (const auto& [f, want] : {std::pair{file, wrong_type}, {small, wrong_size}}) {
        file = f;
        alerts.clear();
        browse(fcs, [&](HWND d) {
            click(d, kPalLoad);
            // Ends with OK on purpose: a refused file must leave the values alone even when the
            // dialog is confirmed.
            vxwin_dialog_press(d, IDOK);
        });
        EXPECT_EQ(alerts, want) << f;
        const MXFP_CL_SEP now = sep(fcs, 0, 5, &r);
        EXPECT_EQ(std::memcmp(&now.col, &start.col, 4), 0) << f;
    }
}

TEST_F(Palettes, InsertPaletteColourMakesAPaletteColour)
{
    const int32_t doc = open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    std::vector<std::string> names;
    ASSERT_EQ(run(0, [&](HWND d) {
        EXPECT_TRUE(enabled(d, IDC_INSPAL));
        click(d, IDC_INSPAL);
        EXPECT_TRUE(enabled(d, IDC_PALETTE));
        EXPECT_FALSE(enabled(d, IDC_RGB));
        vxwin_dialog_press(d, IDOK);
    }, {{"Select Palette Module", [&](HWND s) {
             // The lines are collected before pick(1) presses OK, since the list is gone once the
             // dialog closes.
             const auto n = SendDlgItemMessageA(s, IDC_CHOICES, LB_GETCOUNT, 0, 0);
             for (int i = 0; i < n; ++i) {
                 char line[260] = "";
                 SendDlgItemMessageA(s, IDC_CHOICES, LB_GETTEXT, WPARAM(i), LPARAM(line));
                 names.push_back(line);
             }
             pick(1)(s);
         }},
        {"Tint Palette B", [&](HWND p) {
             SetDlgItemTextA(p, kPalText, "TB 05");
             click(p, kPalSearch);
             vxwin_dialog_press(p, IDOK);
         }}}), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Tint-Palette A", "Tint-Palette B"}));
    const int32_t fst = doc_list(doc, offsetof(DOC, fstlst));
    const CDS c = definition(fst, 1);
    // The new colour remembers the module it came from and its position there: "TB 05" is the
    // fifth name, so position 4. Its definition must hold the same four ink bytes the palette
    // gives in mode 3.
    EXPECT_EQ(c.source, hks);
    EXPECT_EQ(c.srcidx, 4u);
    EXPECT_EQ(c.system, 3u);
    EXPECT_TRUE(c.hd.gstat & 0x40);
    int32_t r = 0;
    const MXFP_CL_SEP want = sep(hks, 3, 4, &r);
    EXPECT_EQ(std::memcmp(&c.cd, &want.col, 4), 0);
    char name[260] = "";
    dom_colname(fst, 1, name);
    EXPECT_STREQ(name, "TB 05 C0 Y25 M0");
}

}  // namespace

// ---- seen as a user ----

TEST_F(Palettes, SeenAsAUser)
{
    separation();
    open_doc();
    add_colour("Red", RDEF{0, 0, 255, 0, 0});
    add_colour("Sky", RDEF{0, 0, 80, 160, 230});
    add_colour("Bricks", RDEF{0, 0, 170, 40, 20}, 1);
    add_colour("Grass", RDEF{0, 0, 40, 150, 40});
    // Opens on Bricks, the one colour added with a pattern, so that the preview has a pattern to
    // show.
    run(2, [&](HWND d) {
        shoot(d, "colour_settings");
        // Paints the dialog and its children at once, so that the preview is complete when it is
        // compared.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        kwin::expect_picture(GetDlgItem(d, IDC_PREVIEW), "patterned_preview", {});
        // Both buttons open a dialog that takes its own picture and cancels, leaving the colour as
        // it was.
        click(d, IDC_EDITSPOT);
        click(d, IDC_PATTERNS);
        vxwin_dialog_press(d, IDCANCEL);
    }, {{"Edit Color Plane", [](HWND s) {
             shoot(s, "colour_planes");
             vxwin_dialog_press(s, IDCANCEL);
         }},
        {"Select Pattern", [](HWND s) {
             shoot(s, "colour_patterns");
             vxwin_dialog_press(s, IDCANCEL);
         }}});
    browse(fcs, [&](HWND d) {
        SetDlgItemTextA(d, kPalText, "C60 Y20");
        click(d, kPalSearch);
        shoot(d, "palette");
        vxwin_dialog_press(d, IDCANCEL);
    });
}
