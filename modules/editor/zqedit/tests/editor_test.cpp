// The editor window without a document: its layout, status fields, help line and menu state, the
// questions of Abort and Delete Text, the list of open editors, and the codes a loaded text keeps.
#include "viewfix.h"
#include "zqeditor.h"

namespace {

using namespace zt;

// The units are copied out before Made deletes and frees the block, so the result outlives it.
Units style(int32_t index)
{
    Made m(CreateStyle(index));
    return m.units();
}
// The cases below need just the code's kind and its length, so every argument is zero or null.
Units ruler()
{
    Made m(CreateRuler(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr));
    return m.units();
}

// Dialog answers are queued in steps before the action that opens the dialog: the hook takes them
// in order and cancels a dialog that finds the queue empty. The fixture starts the real module, so
// its globals (WindowsCount, ZqOptions, ZqGlobalRect) are shared state that a test has to leave
// fit for the next one.
class EditorWindow : public ViewTest {
protected:
    DialogSteps steps;

    void SetUp() override
    {
        ViewTest::SetUp();
        InitZqEditModule();
        // The module's start read the settings anew: the views keep the fixture's fonts.
        ZqOptions.eoWrap = 0;
        ZqOptions.eoUndo = 10000;
        ZqOptions.eoPopUp = 0;
        ZqOptions.eoWrapImport = ZqOptions.eoWrapScale = ZqOptions.eoWrapView = 0;
        set_font(ZqDefaultFont, hZqDefaultFont, -13);
        set_font(ZqCodeFont, hZqCodeFont, -11);
        ZqDefaultFontWidth = cw;
        // 600 wide and 400 high, the size the layout test expects of a newly opened frame.
        ZqGlobalRect = {30, 30, 630, 430};
        steps.answer_dialogs();
    }
    void TearDown() override
    {
        // The module ends before the base fixture does, the reverse of SetUp.
        ExitZqEditModule();
        frame = nullptr;
        ViewTest::TearDown();
    }

    // An editor window as it opens without a document: "No active text frame." is answered and
    // the window shows an empty text.
    void open_editor()
    {
        // Queued before the window is created, since the error dialog can open at any point from
        // creation until the message queue is idle.
        steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
        frame = CreateDialogParamA(ZqInstance, "ZelquinEditor", nullptr, GlobalEditProc, 0);
        // A failing ASSERT in a helper returns from the helper alone; the test that called it goes
        // on.
        ASSERT_NE(frame, nullptr);
        box = GetDlgItem(frame, ID_CONTAINER);
        ASSERT_NE(box, nullptr);
        vxwin_run_until_idle();
        // The exact comparison also requires captions to be empty on entry, so a test that opens a
        // second editor must not leave captions behind. They are cleared afterwards so that a test
        // sees only its own dialogs; messages is not cleared here.
        EXPECT_EQ(steps.captions, std::vector<std::string>{"Error"}) << "no active text frame";
        steps.captions.clear();
    }
    std::string item_text(int id)
    {
        char s[80] = "";
        GetDlgItemTextA(frame, id, s, sizeof s);
        return s;
    }
    // GetWindowRect answers in screen coordinates. Mapping from the null window to the frame turns
    // the rectangle, passed as two points, into the frame's client coordinates, which can be
    // compared with its client size.
    RECT child_rect(int id)
    {
        RECT r{};
        GetWindowRect(GetDlgItem(frame, id), &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // SendMessage returns after the command has been handled, so the answer to a dialog the
    // command opens must already be queued.
    void command(int id) { SendMessageA(frame, WM_COMMAND, WPARAM(id), 0); }
};

// The expected length is where the earlier of the last ruler and the last style begins within the
// leading run of codes. For style, ruler, style the last ruler starts after the first style and
// the last style later still, so just the first style goes. For ruler, style the last ruler is at
// 0 and nothing goes. Without a ruler the answer is 0 as well.
TEST(ImportHeader, OnlyTheCodesBeforeTheLastRulerOrStyleGo)
{
    struct Case {
        const char* name;
        Units text;
        size_t header;  // units
    };
    const Units s = style(0x10002), r = ruler(), x = chars("ab");
    const Case cases[] = {
        {"style, ruler, style: the first style", cat({s, r, s, x}), s.size()},
        {"ruler, style, ruler: the first ruler", cat({r, s, r, x}), r.size()},
        {"ruler, style: nothing", cat({r, s, x}), 0},
        {"style, ruler: nothing", cat({s, r, x}), 0},
        {"characters first", cat({x, s, r}), 0},
        {"styles without a ruler", cat({s, s, x}), 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        Block b(c.text);
        // InitImportHeader answers in bytes and the table counts units of two bytes, hence the
        // factor.
        EXPECT_EQ(InitImportHeader(&b.b), int32_t(c.header * 2)) << c.name;
    }
}

TEST_F(EditorWindow, TheListHoldsFortyEditorsAndASecondNeedsMultipleEditors)
{
    // The handles belong to no window; the list is expected to store and compare them as plain
    // values. Each is distinct, and 0x2000 lies outside their range, so it can stand for an editor
    // that is not listed.
    std::vector<HWND> fake;
    for (int i = 0; i < ZQ_MAXEDITORS; ++i) {
        fake.push_back(reinterpret_cast<HWND>(intptr_t(0x1000 + i)));
        EXPECT_EQ(AddEditor(fake.back()), 1) << i;
    }
    EXPECT_EQ(AddEditor(reinterpret_cast<HWND>(intptr_t(0x2000))), 0) << "the forty-first";
    EXPECT_EQ(WindowsCount, ZQ_MAXEDITORS);

    // With editors listed and multiple editors switched off, the refusal is -1 and silent. The
    // next test gets 0 and an alert for a missing document, so the two failures can be told apart.
    ZqOptions.eoMultibleEditors = 0;
    EXPECT_EQ(ExecuteZqEditor(0), -1);
    EXPECT_TRUE(steps.captions.empty()) << "nothing is said";

    EXPECT_EQ(RemoveEditor(reinterpret_cast<HWND>(intptr_t(0x2000))), 0) << "not listed";
    // This also cleans up: WindowsCount is global, and later tests expect to count from zero.
    for (HWND h : fake)
        EXPECT_EQ(RemoveEditor(h), 1);
    EXPECT_EQ(WindowsCount, 0);
}

TEST_F(EditorWindow, ANewEditorNeedsADocument)
{
    // Multiple editors are allowed here, so the setting cannot be what stops the call and the
    // missing document is reached.
    ZqOptions.eoMultibleEditors = 1;
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
    EXPECT_EQ(ExecuteZqEditor(0), 0);
    ASSERT_EQ(steps.captions.size(), 1u) << "the kernel's alert";
    EXPECT_EQ(WindowsCount, 0);
}

TEST_F(EditorWindow, LayoutStatusAndHelpLine)
{
    open_editor();
    EXPECT_EQ(WindowsCount, 1);
    RECT wr{};
    GetWindowRect(frame, &wr);
    // From ZqGlobalRect as set in SetUp: 630 - 30 = 600 wide and 430 - 30 = 400 high.
    EXPECT_EQ(wr.right - wr.left, 600) << "the size of the last editor, placed by the form position";
    EXPECT_EQ(wr.bottom - wr.top, 400);

    RECT cr{};
    GetClientRect(frame, &cr);
    const int w = cr.right, h = cr.bottom;
    const RECT box_r = child_rect(ID_CONTAINER);
    EXPECT_EQ(box_r.left, 1);
    EXPECT_EQ(box_r.top, 44);
    EXPECT_EQ(box_r.right - box_r.left, w - 2);
    // The container leaves 44 units above it and 22 below (44 + 22 = 66). Its bottom edge is
    // therefore at h - 22, four above the help line's top at h - 18.
    EXPECT_EQ(box_r.bottom - box_r.top, h - 66);
    EXPECT_EQ(child_rect(333).top, h - 18);
    EXPECT_EQ(child_rect(333).right - child_rect(333).left, w - 231);

    MINMAXINFO mm{};
    SendMessageA(frame, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(mm.ptMinTrackSize.x, 480);
    EXPECT_EQ(mm.ptMinTrackSize.y, 220);

    // A move and a new size are kept for the next editor.
    MoveWindow(frame, 50, 60, 700, 500, TRUE);
    // The kept rectangle holds edges, not a size: top 60 plus height 500 gives bottom 560.
    EXPECT_EQ(ZqGlobalRect.left, 50);
    EXPECT_EQ(ZqGlobalRect.bottom, 560);

    // Typing moves the cursor field; Insert switches the mode field.
    EXPECT_EQ(item_text(331), "Insert");
    // Columns count from 1, so after three characters the caret stands at X:4. The queue is run
    // until idle before the field is read.
    type("abc");
    vxwin_run_until_idle();
    EXPECT_EQ(item_text(330), "X:4 Y:1");
    command(331);
    EXPECT_EQ(item_text(331), "Overwrite");
    command(331);
    EXPECT_EQ(item_text(331), "Insert");

    // The help line names what the mouse is over, and the menu command being chosen.
    SendMessageA(frame, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(frame, 302)), HTCLIENT);
    EXPECT_EQ(item_text(333), "Delete the block, or the whole text");
    SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(324, MF_STRING), 0);
    EXPECT_EQ(item_text(333), "Search for text");
    // A greyed command clears the line, so the text of the command shown before it does not
    // linger.
    SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(324, MF_GRAYED), 0);
    EXPECT_EQ(item_text(333), "");
}

// The status line counts lines and columns as whole numbers: past line 65,535 of a text of 70,001
// lines, and at column 70,001 of its last line, the caret's place shows as it is.
TEST_F(EditorWindow, TheStatusLineCountsPastTheSixteenBitRange)
{
    open_editor();
    // 70,000 lines of one character and a line feed, then one line of 70,000 characters. The last
    // line is thus 70,001 and the caret behind its last character is in column 70,001. Cut to
    // sixteen bits, 70,001 would show as 4465 (70,001 - 65,536) and 65,537 as 1.
    constexpr int kLines = 70000;
    Units t;
    for (int i = 0; i < kLines; ++i)
        t.insert(t.end(), {'x', 10});
    t.insert(t.end(), 70000, 'y');
    set_text(t);
    const struct {
        const char* what;
        int line;  // 1-based
        bool end;  // then Ctrl+End
        std::string shown;
    } cases[] = {
        {"line 65,535", 65535, false, "X:1 Y:65535"},
        {"line 65,537", 65537, false, "X:1 Y:65537"},
        {"the last line", kLines + 1, false, "X:1 Y:70001"},
        {"its end, column 70,001", kLines + 1, true, "X:70001 Y:70001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessageA(box, VWM_GOTOLINE, WPARAM(c.line), 0);
        if (c.end)
            key(VK_END, {VK_CONTROL});
        vxwin_run_until_idle();
        int32_t info[4] = {};
        SendMessageA(box, VWM_GETCURSORINFO, 0, reinterpret_cast<LPARAM>(info));
        // The view's own line number is checked apart from the field, so a failure shows whether
        // the caret went to the wrong place or the status line printed it wrongly.
        EXPECT_EQ(info[1], c.line);
        EXPECT_EQ(item_text(330), c.shown);
    }
}

// String 2 is the module's help file, which Help > Module Help opens and the editor's own Help
// command too; the Abort command (2) keeps its help line.
TEST_F(EditorWindow, TheModuleHelpFileAndAbortsHelpLine)
{
    // IDCANCEL is 2 as well. A help line looked up under the bare command number would therefore
    // show this file name for Abort, which the table further down rules out.
    char file[64] = "";
    ASSERT_GT(LoadStringA(ZqInstance, 2, file, sizeof file), 0);
    EXPECT_STREQ(file, "ZQE.HLP");

    open_editor();
    // A folder that does not exist makes the command fail with a message that spells out the path
    // it tried, so the folder and the file name are both checked without opening a help viewer.
    std::snprintf(set_spb()->paths[20], sizeof set_spb()->paths[20], "%s", "/no/such/folder");
    // open_editor clears the captions but not the messages, and its error dialog may have left
    // one.
    steps.messages.clear();
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
    command(360);
    ASSERT_EQ(steps.messages.size(), 1u);
    EXPECT_EQ(steps.messages[0], "Cannot find the help file /no/such/folder\\ZQE.HLP.");

    const struct {
        UINT id;
        const char* line;
    } lines[] = {
        {IDOK, "Write the text back and close the editor"},
        {IDCANCEL, "Close the editor without writing the text back"},
        {300, "Write the text back into the text frame"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.id);
        SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(l.id, MF_STRING), 0);
        EXPECT_EQ(item_text(333), l.line);
    }
    SendMessageA(frame, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(frame, 300)), HTCLIENT);
    EXPECT_EQ(item_text(333), "Write the text back into the text frame") << "over its button";
}

TEST_F(EditorWindow, TheMenuOffersWhatTheViewHas)
{
    open_editor();
    set_text(chars("one two"));
    HMENU menu = GetMenu(frame);
    ASSERT_NE(menu, nullptr);
    // The answers are as fresh as the last WM_INITMENU, which Windows sends when a menu is about
    // to open; the test sends it before each round of checks.
    auto grey = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_TRUE(grey(307));
    EXPECT_TRUE(grey(308));
    EXPECT_TRUE(grey(311));
    EXPECT_TRUE(grey(342)) << "no bookmark";
    EXPECT_TRUE(grey(309)) << "the clipboard is empty";

    command(356);
    SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(grey(307));
    EXPECT_FALSE(grey(308));
    EXPECT_FALSE(grey(311));
}

TEST_F(EditorWindow, AbortAsksOnlyAboutAChangedText)
{
    open_editor();
    // IDCANCEL is used on two levels: sent to the frame it is the Abort command, while pressed in
    // the question below it withdraws the abort.
    command(IDCANCEL);
    EXPECT_FALSE(IsWindow(frame)) << "unchanged: closed at once";
    EXPECT_TRUE(steps.captions.empty());
    EXPECT_EQ(WindowsCount, 0);

    open_editor();
    // Typing is what makes the text count as changed; the first editor was closed without a
    // question because nothing had been typed.
    type("x");
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });
    command(IDCANCEL);
    EXPECT_TRUE(IsWindow(frame)) << "the question closed: the editor stays";
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDNO); });
    command(IDCANCEL);
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Abort Text", "Abort Text"}));
    EXPECT_FALSE(IsWindow(frame)) << "No: closed without writing back";
    EXPECT_EQ(WindowsCount, 0);
}

TEST_F(EditorWindow, ExitWithoutAFrameKeepsTheEditorOpen)
{
    open_editor();
    type("x");
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
    // Exit has to write the text back first. With no text frame that fails, and closing anyway
    // would lose what was typed.
    command(IDOK);
    EXPECT_EQ(steps.captions, std::vector<std::string>{"Error"});
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(str(), "x") << "the text is kept";
}

TEST_F(EditorWindow, DeleteTextCutsTheBlockOrAsksForTheWholeText)
{
    open_editor();
    set_text(chars("keep this"));
    // Answering No must leave the text whole; the same command answered with Yes then empties it.
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDNO); });
    command(302);
    EXPECT_EQ(str(), "keep this");
    steps.steps.push_back([](HWND d) { vxwin_dialog_press(d, IDYES); });
    command(302);
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Delete Text", "Delete Text"}));
    EXPECT_EQ(str(), "");
}

TEST_F(EditorWindow, KeysReachTheCommandsThroughMainAcc)
{
    ASSERT_NE(hAccelerator, nullptr);
    struct Case {
        UINT vk;
        std::vector<UINT> mods;
        WORD command;
    };
    const Case cases[] = {
        {VK_ESCAPE, {}, 1},          {VK_ESCAPE, {VK_MENU}, 2},      {VK_INSERT, {VK_CONTROL}, 307},
        {VK_INSERT, {VK_SHIFT}, 309}, {VK_DELETE, {VK_SHIFT}, 308},   {'C', {VK_CONTROL}, 304},
        {VK_F5, {}, 324},            {VK_F7, {}, 326},               {VK_BACK, {VK_MENU}, 343},
    };
    // The command arrives at the window the table is used for.
    struct Seen {
        // Records the command instead of carrying it out. LOWORD is needed because the high word
        // of an accelerator's WM_COMMAND is 1, and WM_SYSCOMMAND is caught too because
        // TranslateAccelerator sends that for system menu commands.
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
        {
            if (m == WM_COMMAND || m == WM_SYSCOMMAND)
                SetWindowLongA(w, GWLP_USERDATA, LONG_PTR(LOWORD(wp)));
            return DefWindowProcA(w, m, wp, lp);
        }
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = Seen::proc;
    wc.hInstance = ZqInstance;
    wc.lpszClassName = "ZqTestKeys";
    RegisterClassA(&wc);
    HWND target = CreateWindowExA(0, "ZqTestKeys", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, ZqInstance, nullptr);
    for (const Case& c : cases) {
        BYTE state[256]{};
        // The high bit marks a key as held. TranslateAccelerator takes the modifiers from this
        // state, not from the message.
        for (UINT m : c.mods)
            state[m] = 0x80;
        SetKeyboardState(state);
        // With Alt alone held Windows sends WM_SYSKEYDOWN, so those cases must arrive as that
        // message to be like real typing.
        MSG msg{target, UINT(c.mods == std::vector<UINT>{VK_MENU} ? WM_SYSKEYDOWN : WM_KEYDOWN), c.vk, 0, 0, {}};
        // Reset for each case, so a command recorded by the case before cannot pass for this one.
        SetWindowLongA(target, GWLP_USERDATA, 0);
        EXPECT_TRUE(TranslateAcceleratorA(target, hAccelerator, &msg)) << c.command;
        EXPECT_EQ(GetWindowLongA(target, GWLP_USERDATA), c.command);
    }
    // No modifier may stay held, or keys typed later on this thread would be read with it.
    BYTE none[256]{};
    SetKeyboardState(none);
    DestroyWindow(target);
}

}  // namespace
