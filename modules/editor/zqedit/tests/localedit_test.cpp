// The embedded editor on footnotes and index entries: taking the text over, abandoning it, the
// code buttons it offers, its styles asked of the main text, and undo in the main text.
#include <cstdlib>

#include "viewfix.h"
#include "zqdlg.h"
#include "zqres.h"

namespace {

using namespace zt;

// DialogSteps is a base here, so steps, captions and messages are used directly as members. As in
// its own rule, answers are queued before the dialog opens, and a dialog that opens inside a step
// takes the next one.
class LocalEditor : public ViewTest, protected DialogSteps {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(LoadLibraryA("ZQCC.DLL"));
        answer_dialogs();
    }
    void TearDown() override
    {
        // The code state is global and outlives the test; a test that stops halfway must not hand
        // its state to the next.
        SetCodeState(0);
        ViewTest::TearDown();
    }
    // The view of an embedded editor's container.
    static HWND local_view(HWND dlg) { return GetDlgItem(GetDlgItem(dlg, 337), ID_WORKAREA); }
    void type_into(HWND dlg, const std::string& s) { type(s, local_view(dlg)); }
};

// The units are copied while both blocks still exist; the made code is then freed before the text
// it was built from.
Units footnote(uint16_t no, const Units& text)
{
    Block b(text);
    Made m(CreateFnote(no, &b.b));
    return m.units();
}

TEST_F(LocalEditor, AFootnoteTakenOverReplacesTheCodeAndOneUndoBringsItBack)
{
    // Set before open(), so the view starts with undo available.
    ZqOptions.eoUndo = 1000;
    open();
    const Units old = cat({chars("ab"), footnote(1, chars("note")), chars("cd")});
    set_text(old);
    std::string title;
    steps.push_back([&](HWND d) {
        char t[64] = "";
        GetWindowTextA(d, t, sizeof t);
        // Kept in a variable because the dialog is gone by the time it can be compared.
        title = t;
        // The caret starts before the first character, so "note" becomes "new note".
        type_into(d, "new ");
        vxwin_run_until_idle();
        if (const char* dir = std::getenv("VX_SHOTS"))
            vxwin_screenshot(d, (std::string(dir) + "/local_editor.png").c_str());
        vxwin_dialog_press(d, 300);
    });
    // A double click on the code opens it.
    const POINT p = at(2, 0);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(title, "Edit Footnote");
    EXPECT_EQ(text(), cat({chars("ab"), footnote(1, chars("new note")), chars("cd")}));
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(text(), old) << "one undo";
    check_lines();
}

TEST_F(LocalEditor, AbandoningAfterOnlyLoadingAsksWhetherToSave)
{
    Container main;
    Units code = footnote(2, chars("text"));
    struct Row {
        int answer;
        int result;
    };
    for (Row r : {Row{IDNO, 0}, Row{IDYES, 1}}) {
        Block b(code);
        // Two answers for each pass: the first abandons the editor, the second goes to the
        // question that this raises.
        steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });
        steps.push_back([r](HWND q) { vxwin_dialog_press(q, r.answer); });
        messages.clear();
        EXPECT_EQ(EditControlCode(nullptr, &b.b, -1, main.hwnd), r.result);
        EXPECT_EQ(messages, (std::vector<std::string>{"Save the edited text?"}));
        // Nothing was typed, so saving and not saving must both leave the same units; only the
        // result tells them apart.
        EXPECT_EQ(b.units(), code) << "the text as it was";
    }
}

TEST_F(LocalEditor, AnIndexEntryKeepsItsNumberAndItsStylesAreTheMainTexts)
{
    Container main;
    Block inner(chars("entry"));
    Made made(CreateIndex(4, &inner.b));
    Block code(made.units());
    LRESULT ref = -1;
    steps.push_back([&](HWND d) {
        // A style the embedded text refers to is kept by the main text's container.
        ref = SendMessageA(GetDlgItem(d, 337), TWM_ADDSTYLEREF, 0, 4321);
        // Moves the caret behind "entry", so the typed letter makes "entrys".
        SendMessageA(local_view(d), WM_KEYDOWN, VK_END, 0);
        type_into(d, "s");
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(EditControlCode(nullptr, &code.b, -1, main.hwnd), 1);
    EXPECT_EQ(captions.front(), "Edit Index");
    EXPECT_EQ(main.refs, (std::vector<int32_t>{4321}));
    EXPECT_EQ(ref, 0);
    Block want(chars("entrys"));
    // Built with the same number 4, so comparing all units also shows that the edit kept the
    // number.
    Made wanted(CreateIndex(4, &want.b));
    EXPECT_EQ(code.units(), wanted.units());
}

TEST_F(LocalEditor, CodesInsertedInsideOfferNeitherFootnoteNorIndexEntry)
{
    Container main;
    Units code = footnote(0, {});
    Block b(code);
    // Both start as true, so the checks below fail if the second step never runs.
    bool noteButton = true, indexButton = true;
    HWND editor = nullptr;
    steps.push_back([&](HWND d) {
        // Stored before the press, because the step for the code dialog needs the editor's handle
        // to take the text over.
        editor = d;
        vxwin_dialog_press(d, 304);
    });
    steps.push_back([&](HWND c) {
        noteButton = IsWindowEnabled(GetDlgItem(c, 517));
        indexButton = IsWindowEnabled(GetDlgItem(c, 518));
        vxwin_dialog_press(c, 500);  // a page number
        vxwin_dialog_press(editor, 300);
    });
    EXPECT_EQ(EditControlCode(nullptr, &b.b, -1, main.hwnd), 1);
    EXPECT_FALSE(noteButton);
    EXPECT_FALSE(indexButton);
    EXPECT_EQ(b.units(), footnote(0, {1, 0, 1})) << "the page number inside the footnote";
    EXPECT_EQ(GetCodeState(), 0) << "the main editor's state again";
}

}  // namespace
