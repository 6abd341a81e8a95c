// "Load Font" from the font box, answered through the dialog hook: fonts deleted with and without
// a replacement, and Delete with nothing chosen.

#include <cstdio>

#include "styledesk.h"
#include "vxk/pages.h"
#include "vxk/font.h"
#include "vxwin/controls.h"
#include "vxwin/testing.h"

namespace {

using namespace tt;

// A test fills rows, buttons, replacement, files and answers, then calls load_font. While the
// dialog runs, on_dialog_box plays the user from these fields and logs each caption in dialogs.
// Afterwards the test compares the handles from fonts() and the texts in alerts_text. The script
// fields keep their values between two load_font calls of one test.
class Fonts : public WithStyles {
protected:
    void SetUp() override
    {
        WithStyles::SetUp();
        const DOC d = vxt::read_rec<DOC>(doc);
        fntlst = d.fntlst;
        fna = d.fnamlst;
        ASSERT_NE(fntlst, 0);
        ASSERT_NE(fna, 0);
        // Counted before the second font is linked, so first_count is also the row of serif: with
        // one font at the start, serif is row 1.
        ASSERT_EQ(dsm_lstnum(fntlst, &first_count), 0);
        ASSERT_GT(first_count, 0u);
        // A second font, used by nothing.
        char path[260] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
        ASSERT_EQ(fnt_load(path, 0, &serif, nullptr), 0);
        ASSERT_GE(dsm_link(serif, fntlst), 0);
        // The font list holds only the record; its file name goes into the name list, where the
        // dialog's fonts are looked up by name.
        ASSERT_GE(dsm_fnains(fna, serif, 0x600, "LiberationSerif-Regular.ttf"), 0);
        vxwin_set_dialog_hook(on_dialog_box, this);
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is taken out before the rest is torn
        // down.
        vxwin_set_dialog_hook(nullptr, nullptr);
        WithStyles::TearDown();
    }
    // "Load Font": the rows chosen, the buttons pressed in turn; a replacement row is clicked
    // after the first button.
    static void on_dialog_box(void* ctx, const VxDialogInfo* info)
    {
        auto* self = static_cast<Fonts*>(ctx);
        self->dialogs.push_back(info->caption ? info->caption : "");
        // Every caption but "Load Font" is treated as the file selector, including a missing one,
        // which is logged as an empty string.
        if (self->dialogs.back() != "Load Font") {
            // The file selector: the names typed whole, and OK.
            for (HWND c = GetWindow(info->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                // Only the first edit field gets the names; the class name is compared without
                // regard to case.
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "EDIT") == 0) {
                    SetWindowTextA(c, self->files.c_str());
                    break;
                }
            }
            vxwin_dialog_press(info->hwnd, IDOK);
            return;
        }
        // LB_SETSEL adds to the selection row by row, so several rows can be chosen before the
        // first button.
        HWND lb = GetDlgItem(info->hwnd, 3);
        for (int row : self->rows)
            SendMessageA(lb, LB_SETSEL, TRUE, row);
        for (size_t i = 0; i < self->buttons.size(); ++i) {
            vxwin_dialog_press(info->hwnd, self->buttons[i]);
            if (i == 0 && self->replacement >= 0) {
                // Both messages are posted and wait for the dialog's message loop, whereas the
                // selection above is sent and acts at once. The caret moves first so that the
                // notification finds it on the replacement row.
                PostMessageA(lb, LB_SETCARETINDEX, WPARAM(self->replacement), 0);
                PostMessageA(info->hwnd, WM_COMMAND, MAKEWPARAM(3, LBN_SELCHANGE), LPARAM(lb));
            }
        }
        // Button 26 is pressed after the scripted ones, so a test need not list it.
        vxwin_dialog_press(info->hwnd, 26);
    }
    // Tests read the results straight after this call, so they rely on evn_event returning only
    // when the dialog is done.
    void load_font()
    {
        EVD e{};
        e.t = EVT{EV_MBOX, 0, 0, uint32_t(MIT_ICON), 20};
        evn_event(id, &e);
    }
    // Reads the handles in list order from the document's list found in SetUp, whichever document
    // is current; comparing two results therefore also checks the order.
    std::vector<int32_t> fonts() const
    {
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(fntlst, &n), 0);
        std::vector<int32_t> v(n);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(dsm_lstsub(fntlst, i, &v[i]), 0);
        return v;
    }

    int32_t fntlst = 0, fna = 0, serif = 0;
    uint32_t first_count = 0;
    // rows are list box rows counted from 0, buttons are control ids.
    std::vector<int> rows, buttons;
    // A negative value means no replacement row is clicked.
    int replacement = -1;
    std::vector<string> dialogs;
    string files;
};

TEST_F(Fonts, AnUnusedFontGoesWithoutAQuestion)
{
    const std::vector<int32_t> before = fonts();
    rows = {int(first_count)};
    buttons = {20};
    load_font();
    EXPECT_EQ(dialogs, std::vector<string>{"Load Font"});
    EXPECT_TRUE(alerts_text.empty());
    // serif was linked last, so the expected list is the old one without its last handle.
    EXPECT_EQ(fonts(), std::vector<int32_t>(before.begin(), before.end() - 1));
}

TEST_F(Fonts, DeleteWithNothingChosenChangesNothing)
{
    const std::vector<int32_t> before = fonts();
    buttons = {20};
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"No Font Selected"});
    EXPECT_EQ(fonts(), before);
}

TEST_F(Fonts, AUsedFontAsksAndItsUsesMoveToTheReplacement)
{
    // The row numbers below hold only for one starting font: it is row 0, serif 1 and mono 2.
    ASSERT_EQ(first_count, 1u);
    // A third font as the replacement: the uses of font 0 go to it, which then stands at 1.
    char path[260] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
    int32_t mono = 0;
    ASSERT_EQ(fnt_load(path, 0, &mono, nullptr), 0);
    ASSERT_GE(dsm_link(mono, fntlst), 0);
    ASSERT_GE(dsm_fnains(fna, mono, 0x600, "LiberationMono-Regular.ttf"), 0);
    rows = {0};
    buttons = {20};
    // Row 2 is counted before the deletion. Once font 0 is gone, serif moves to 0 and mono to 1,
    // so styles that had font number 0 must end with 1, not 2.
    replacement = 2;
    answers = {1};  // Continue
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"Delete Font(s)"});
    EXPECT_EQ(fonts(), (std::vector<int32_t>{serif, mono}));
    for (int32_t s : links_of_text())
        EXPECT_EQ(styd_of(s).fntnum, 1);
}

TEST_F(Fonts, ClickingAFontBeingDeletedDoesNothing)
{
    rows = {0};
    buttons = {20};
    // The replacement is the very row being deleted. The click is ignored, and button 26 then
    // leaves the dialog with the deletion not carried out.
    replacement = 0;
    answers = {1};
    const std::vector<int32_t> before = fonts();
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"Delete Font(s)"});
    EXPECT_EQ(fonts(), before);
}

TEST_F(Fonts, DeleteAllRules)
{
    // None chosen while fonts are in use: refused.
    buttons = {23};
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"Delete All Fonts"});
    // The count is first_count + 1 because SetUp added serif.
    EXPECT_EQ(fonts().size(), size_t(first_count + 1));
    // One chosen: it alone stays.
    alerts_text.clear();
    dialogs.clear();
    // buttons still holds 23 from the first part; only the selection and the answer differ. The
    // logs were cleared so that this part sees just its own alert.
    rows = {int(first_count)};
    answers = {1};
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"Delete ALL fonts except the selected fonts?"});
    EXPECT_EQ(fonts(), std::vector<int32_t>{serif});
}

const string kFontDir = "/usr/share/fonts/truetype/liberation2/";

TEST_F(Fonts, ReplaceTakesTheChosenFilesInOrder)
{
    ASSERT_EQ(first_count, 1u);
    rows = {0, 1};
    buttons = {25};
    // The folder is typed once, followed by the quoted names, as a selector returns several files
    // from one folder.
    files = kFontDir + "\"LiberationMono-Regular.ttf\" \"LiberationSerif-Bold.ttf\"";
    load_font();
    ASSERT_EQ(fonts().size(), 2u);
    char name[260] = "";
    // Both old fonts were chosen, so the new ones must stand at 0 and 1 in the order typed.
    ASSERT_EQ(dom_fntname(0, 0, nullptr, name), 0);
    EXPECT_STREQ(name, "LiberationMono-Regular.ttf");
    ASSERT_EQ(dom_fntname(0, 1, nullptr, name), 0);
    EXPECT_STREQ(name, "LiberationSerif-Bold.ttf");
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(Fonts, LoadingAFontAlreadyThereAddsNothing)
{
    const std::vector<int32_t> before = fonts();
    buttons = {24};
    // SetUp already linked this file as serif, so loading it must raise the alert and leave the
    // handles unchanged.
    files = kFontDir + "LiberationSerif-Regular.ttf";
    load_font();
    EXPECT_EQ(alerts_text, std::vector<string>{"Font in Memory"});
    EXPECT_EQ(fonts(), before);
    // A new one is appended.
    alerts_text.clear();
    files = kFontDir + "LiberationMono-Regular.ttf";
    load_font();
    EXPECT_TRUE(alerts_text.empty());
    EXPECT_EQ(fonts().size(), before.size() + 1);
}

// A font the program's defaults hold already (fnt_load answers that it is loaded elsewhere) is
// linked into the document's list like a new one, without a question.
TEST_F(Fonts, AFontLoadedElsewhereIsLinkedLikeANewOne)
{
    char path[260] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
    int32_t mono = 0;
    // mono is loaded but not linked into the document's list; entering it in the program's name
    // list below is what makes the second fnt_load answer 145.
    ASSERT_EQ(fnt_load(path, 0, &mono, nullptr), 0);
    ASSERT_NE(mm->hfnalst, 0);
    ASSERT_GE(dsm_fnains(mm->hfnalst, mono, 0x600, "LiberationMono-Regular.ttf"), 0);
    int32_t again = 0;
    std::snprintf(path, sizeof path, "%s", (kFontDir + "LiberationMono-Regular.ttf").c_str());
    ASSERT_EQ(fnt_load(path, 0, &again, nullptr), 145) << "the fixture makes the case";
    std::vector<int32_t> want = fonts();
    // The same handle is expected at the end: the dialog must link the existing record, not make a
    // second one.
    want.push_back(mono);
    buttons = {24};
    files = kFontDir + "LiberationMono-Regular.ttf";
    load_font();
    EXPECT_TRUE(alerts_text.empty());
    EXPECT_EQ(fonts(), want);
    char name[260] = "";
    ASSERT_EQ(dom_fntname(0, uint32_t(want.size() - 1), nullptr, name), 0);
    EXPECT_STREQ(name, "LiberationMono-Regular.ttf");
}

// With no document open the dialog works on the program's own font list; Delete on an empty
// list says so once and changes nothing.
TEST_F(Fonts, WithoutADocumentTheProgramsListIsEdited)
{
    // Kept because the second half puts an empty list in its place.
    const int32_t own_fonts = mm->hfntlst;
    const std::vector<int32_t> doc_fonts = fonts();
    ASSERT_EQ(pgm_rel(doc), 0);
    ASSERT_EQ(pgm_gchdoc(), 0);
    // Reads mm->hfntlst anew at each call, so it follows the change of list further down.
    const auto program_fonts = [&] {
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(mm->hfntlst, &n), 0);
        return n;
    };
    const uint32_t before = program_fonts();
    buttons = {24};
    files = kFontDir + "LiberationMono-Regular.ttf";
    load_font();
    EXPECT_EQ(dialogs.front(), "Load Font");
    EXPECT_TRUE(alerts_text.empty());
    EXPECT_EQ(program_fonts(), before + 1);
    // The released document's list is still readable through fntlst and must not have gained the
    // font.
    EXPECT_EQ(fonts(), doc_fonts);

    // An empty program list: Delete has nothing to take.
    mm->hfntlst = vxt::make(RK_GSL, RK_FNT);
    dialogs.clear();
    buttons = {20};
    load_font();
    EXPECT_EQ(dialogs, std::vector<string>{"Load Font"});
    // Comparing with a one-element vector also proves that the alert came once; the first half
    // left alerts_text empty.
    EXPECT_EQ(alerts_text, std::vector<string>{"No Font Selected"});
    EXPECT_EQ(program_fonts(), 0u);
    // Gives the program its own list back before TearDown runs.
    mm->hfntlst = own_fonts;
}

}  // namespace
