// The edit views driven headless by messages, keys and the mouse: typing through the buffer,
// deleting, overwriting, the block, the key table, dragging, word wrap and caret moves.
#include <functional>

#include "viewfix.h"
#include "zqeditor.h"

namespace {

using namespace zt;

class Views : public ViewTest {};

Units lines(int n)
{
    Units u;
    for (int i = 0; i < n; ++i) {
        const Units l = chars("line " + std::to_string(i));
        u.insert(u.end(), l.begin(), l.end());
        u.push_back(10);
    }
    return u;
}

TEST_F(Views, TypingPastTheBufferLosesNothingAndRecordsEachCharacter)
{
    open();
    set_text(chars("start\nend"));
    // Positions are given in bytes: 2 * 5 is the place behind "start".
    SendMessageA(view(), VWM_SETCURSOR, 0, 2 * 5);
    std::string typed;
    // The running alphabet makes a lost, doubled or swapped character show up in the comparison.
    for (int i = 0; i < 3000; ++i)
        typed.push_back(char('a' + i % 26));
    type(typed);
    EXPECT_EQ(str(), "start" + typed + "\nend");
    // 3000 records of 2 bytes are 6000, within the fixture's budget of 10000, so none has been
    // dropped.
    EXPECT_EQ(undo_count(), 3000u);
    EXPECT_EQ(caret(), 2 * (5 + 3000));
    check_lines();
    // One undo step takes back one character.
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "start" + typed.substr(0, 2999) + "\nend");
}

TEST_F(Views, DeletingAcrossTheBufferEndGoesThroughTheContainer)
{
    open(0, 400, 5 * 15);
    set_text(lines(60));
    _EditTextClass* v = ev();
    SendMessageA(view(), VWM_SETCURSOR, 0, 2 * 7);  // inside line 1
    type("X");
    ASSERT_TRUE(v->ebData.VtxSelector) << "typing loaded a buffer";
    // The caret stands behind the X, at unit 8 or byte 16. The range covers 200 units from there.
    const int32_t from = v->ebCursor.ebCursorPos;
    const int32_t size = 2 * 200;
    // Without this the deletion could stay inside the view's buffer, and the path through the
    // container would go untested.
    ASSERT_GT(from + size, v->ebOffset + v->ebSize) << "the range leaves the buffer";
    Units want = lines(60);
    want.insert(want.begin() + 7, 'X');
    // The expected text is built independently of the editor: units 8 to 207 go, and the X at unit
    // 7 stays.
    want.erase(want.begin() + from / 2, want.begin() + from / 2 + size / 2);
    xDeleteMem(v, from, size, 0);
    EXPECT_EQ(text(), want);
    check_lines();
    // One step restores the 200 units. The X has its own record and is still there afterwards.
    SendMessageA(view(), VWM_UNDO, 0, 0);
    want = lines(60);
    want.insert(want.begin() + 7, 'X');
    EXPECT_EQ(text(), want);
    check_lines();
}

TEST_F(Views, OverwriteReplacesACharacterAndACodeWhole)
{
    open();
    // The style code is four units that begin and end with its number 8. Overwriting must treat
    // them as one element, or a torn code would be left in the text.
    set_text(cat({chars("ab"), {8, 0, 0, 8}, chars("cd")}));
    key(VK_INSERT);
    EXPECT_EQ(ev()->ewInsert, 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), std::make_pair(324, VN_OVERWRITE)) << "passed on by the container";
    type("x");
    EXPECT_EQ(text(), cat({chars("xb"), {8, 0, 0, 8}, chars("cd")}));
    // Byte 4 is unit 2, the first unit of the code.
    SendMessageA(view(), VWM_SETCURSOR, 0, 4);
    type("y");
    EXPECT_EQ(text(), chars("xbycd")) << "the style code went whole";
    // Undo brings the code back in one step.
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(text(), cat({chars("xb"), {8, 0, 0, 8}, chars("cd")}));
    key(VK_INSERT);
    EXPECT_EQ(ev()->ewInsert, 1);
}

TEST_F(Views, BackspaceAtTheStartDoesNothing)
{
    open();
    set_text(chars("abc"));
    key(VK_BACK);
    EXPECT_EQ(str(), "abc");
    // A refused key must leave no record either, or the next undo would seem to do nothing.
    EXPECT_EQ(undo_count(), 0u);
    // The same key at the end of the text shows that Backspace works and that its position was
    // what stopped it above.
    key(VK_END);
    key(VK_BACK);
    EXPECT_EQ(str(), "ab");
}

TEST_F(Views, ABackwardBlockCoversWhatTheForwardOneDoes)
{
    open();
    set_text(chars("one two three"));
    _EditTextClass* v = ev();
    // Both ends name elements inside the block: units 4 to 6 are "two". Swapping them is what
    // marking from right to left leaves behind, and the result has to include both ends just the
    // same.
    v->ebBlockFlag = 1;
    v->ebStart = 2 * 4;
    v->ebEnd = 2 * 6;
    const std::string forward = selection();
    std::swap(v->ebStart, v->ebEnd);
    EXPECT_EQ(selection(), forward);
    EXPECT_EQ(forward, "two");
}

TEST_F(Views, TheKeyTable)
{
    open(2);
    // The splitter is moved as a drag would move it, in begin, move and end, to give the bottom
    // view its room before it gets the focus.
    SendMessageA(box, TWM_SPLITBEGIN, 0, 0);
    SendMessageA(box, TWM_SPLITMOVE, 0, 90);
    SendMessageA(box, TWM_SPLITEND, 0, 0);
    SetFocus(view(ID_BOTTOMAREA));
    set_text(chars("alpha beta gamma"));
    const int v = ID_BOTTOMAREA;
    // The same as selection(), but for the bottom view, which this test drives.
    auto sel = [&] {
        Block b;
        if (!SendMessageA(view(v), VWM_GETBLOCK, 0, reinterpret_cast<LPARAM>(&b.b)))
            return std::string("<none>");
        return as_string(b.units());
    };
    // The caret starts at 0. "alpha " is six units, so the next word begins at byte 12.
    key(VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(caret(v), 2 * 6) << "Ctrl+Right: the next word's start";
    key(VK_RIGHT, {VK_SHIFT});
    key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(sel(), "be");
    key(VK_LEFT, {VK_SHIFT, VK_CONTROL});
    EXPECT_EQ(caret(v), 2 * 6);
    // The caret goes from unit 6 to unit 7, so that Shift+Left can then mark the "b" in front of
    // it.
    key(VK_RIGHT);
    EXPECT_EQ(sel(), "<none>") << "a plain move unmarks";
    key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(sel(), "b") << "a new block starts at the element before the caret";
    key(VK_END, {VK_CONTROL});
    EXPECT_EQ(caret(v), 2 * 16);
    // From the end, unit 16, the caret goes back to the start of "gamma" at unit 11.
    key(VK_LEFT, {VK_CONTROL});
    EXPECT_EQ(caret(v), 2 * 11) << "Ctrl+Left: the current word's start";
    key(VK_HOME);
    EXPECT_EQ(caret(v), 0);
    key(VK_DELETE, {VK_CONTROL});
    EXPECT_EQ(str(), "lpha beta gamma") << "Ctrl+Delete deletes one element";
    key(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(str(), "pha beta gamma") << "so does Shift+Delete without a block";
    key(VK_TAB);
    // The caret is still at 0 after the two deletions, so the tab, stored as unit 9, comes first.
    EXPECT_EQ(text(), cat({{9}, chars("pha beta gamma")}));
    ASSERT_EQ(GetFocus(), view(ID_BOTTOMAREA));
    key(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(GetFocus(), view(ID_WORKAREA)) << "Ctrl+Tab: the other view";
    EXPECT_EQ(tc()->tbActive, view(ID_WORKAREA));
}

TEST_F(Views, TypedMinusIsStoredAsTheSoftHyphenCharacter)
{
    open();
    type("a-b");
    // A plain minus would be 45; 173 is the soft hyphen of code page 1252.
    EXPECT_EQ(text(), (Units{'a', 173, 'b'}));
}

TEST_F(Views, ReturnInsertsWhatTheKeySettingsSay)
{
    open();
    mm()->fkey[10] = 0x0320;  // the program's defaults: Shift+Space, Return, Shift+Return, Ctrl+Return
    // These values do not fit a positive int16_t and turn negative in the cast, so they have to be
    // read as bit patterns, not compared as numbers.
    mm()->fkey[18] = int16_t(0x830D);
    mm()->fkey[19] = int16_t(0x800D);
    mm()->fkey[20] = int16_t(0x840D);
    key(VK_RETURN);
    key(VK_RETURN, {VK_SHIFT});
    key(VK_RETURN, {VK_CONTROL});
    type("x");
    key(VK_SPACE, {VK_SHIFT});
    // Return gives 10, Shift+Return 23, Ctrl+Return 29 and Shift+Space 5.
    EXPECT_EQ(text(), (Units{10, 23, 29, 'x', 5}));
    check_lines();
    // Entry 19 belongs to the plain Return: clearing it leaves the key without effect and the text
    // as it was.
    mm()->fkey[19] = 0;
    key(VK_RETURN);
    EXPECT_EQ(text(), (Units{10, 23, 29, 'x', 5})) << "no setting: nothing";
}

TEST_F(Views, AClickMustMoveEightAcrossOrFiveDownToSelect)
{
    open();
    set_text(chars("0123456789012345678901234567890"));
    const POINT p = at(2, 0);
    vxwin_input_mouse_move(p.x, p.y);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    // Seven across and four down together are still a click. Eight across without a move down is
    // enough to begin a block.
    vxwin_input_mouse_move(p.x + 7, p.y + 4);
    vxwin_run_until_idle();
    EXPECT_EQ(SendMessageA(view(), VWM_HASBLOCK, 0, 0), 0);
    vxwin_input_mouse_move(p.x + 8, p.y);
    vxwin_run_until_idle();
    EXPECT_EQ(SendMessageA(view(), VWM_HASBLOCK, 0, 0), 1);
    // The pointer ends on column 5. The element under it is not part of the block, so columns 2 to
    // 4 are selected.
    vxwin_input_mouse_move(p.x + 3 * cw, p.y);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(selection(), "234");
}

TEST_F(Views, DraggingABlock)
{
    open();
    OpenClipboard(frame);
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
    // A marker for the end of the test: dragging has to leave the clipboard alone. The 6 bytes
    // include the closing zero, and after SetClipboardData the system owns the memory, so it is
    // not freed here.
    std::memcpy(GlobalLock(h), "keep!", 6);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    auto drag = [&](int from, int to, std::initializer_list<UINT> mods = {}) {
        const POINT a = at(from, 0), b = at(to, 0);
        vxwin_input_mouse_move(a.x, a.y);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        vxwin_input_mouse_move(b.x, b.y);
        // The modifier goes down after the move and before the button is released, so what counts
        // is its state at the drop, not at the start of the drag.
        for (UINT m : mods)
            vxwin_input_key(m, TRUE);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        for (UINT m : mods)
            vxwin_input_key(m, FALSE);
        vxwin_run_until_idle();
    };
    auto mark = [&](int32_t lo, int32_t hi) {
        // Both offsets name elements within the block, so mark(2, 4) covers three characters.
        ev()->ebStart = 2 * lo;
        ev()->ebEnd = 2 * hi;
        ev()->ebBlockFlag = 1;
    };
    set_text(chars("abcdefgh"));
    mark(2, 4);  // "cde"
    drag(3, 2);
    EXPECT_EQ(str(), "abcdefgh") << "onto itself";
    // A drop without effect still removes the marking, which is why mark() is called again before
    // the next drag.
    EXPECT_EQ(SendMessageA(view(), VWM_HASBLOCK, 0, 0), 0);
    mark(2, 4);
    drag(3, 5);
    EXPECT_EQ(str(), "abcdefgh") << "just after itself";
    mark(2, 4);
    // The target is the gap in front of "h". With "cde" taken out, "abfgh" remains, and the block
    // lands behind the "g".
    drag(3, 7);
    EXPECT_EQ(str(), "abfgcdeh") << "moved";
    EXPECT_EQ(caret(), 2 * 7) << "behind the moved text";
    // A move both deletes and inserts, yet the two must be undone together; half of it would lose
    // or double the text.
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "abcdefgh") << "a move is one undo step";
    // "ab" is put in front of "g" and also stays in its old place.
    mark(0, 1);
    drag(0, 6, {VK_CONTROL});
    EXPECT_EQ(str(), "abcdefabgh") << "with Ctrl: copied";
    OpenClipboard(frame);
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(got);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "keep!");
    GlobalUnlock(got);
    CloseClipboard();
}

TEST_F(Views, ADoubleClickSelectsAWordAndItsSpace)
{
    open();
    set_text(chars("one two three"));
    const POINT p = at(5, 0);
    // Two clicks at the same point, one right after the other, count as a double click. Column 5
    // is the "w" in the middle of "two".
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(selection(), "two ");
}

TEST_F(Views, APendingCaretTakesEffectWithTheFocus)
{
    open(2);
    set_text(lines(10));
    SetFocus(view(ID_BOTTOMAREA));
    vxwin_run_until_idle();
    // A view without the focus does not move its caret. The position waits in the global
    // lSetCursorPos until the view gets the focus, which applies it and sets the global back to
    // -1.
    SendMessageA(view(ID_WORKAREA), VWM_SETCURSOR, 0, 2 * 20);
    EXPECT_EQ(caret(ID_WORKAREA), 0) << "without the focus only kept";
    EXPECT_EQ(lSetCursorPos, 2 * 20);
    SetFocus(view(ID_WORKAREA));
    vxwin_run_until_idle();
    EXPECT_EQ(caret(ID_WORKAREA), 2 * 20);
    EXPECT_EQ(lSetCursorPos, -1);
    // The view that had the focus finds its caret where it left it.
    SendMessageA(view(ID_BOTTOMAREA), VWM_SETCURSOR, 0, 2 * 30);
    SetFocus(view(ID_BOTTOMAREA));
    vxwin_run_until_idle();
    EXPECT_EQ(caret(ID_BOTTOMAREA), 2 * 30);
}

TEST_F(Views, WordWrap)
{
    open(0, 20 * 14, 200);  // about twenty characters a line
    const int perLine = 20 * 14 / cw;
    std::string words;
    // The text is made a little longer than one line, so that wrapping has to happen once the
    // option is on.
    while (int(words.size()) < perLine + 8)
        words += "word ";
    type(words);
    EXPECT_EQ(str(), words) << "off: nothing changes";
    SendMessageA(box, TWM_CLEAR, 0, 0);
    ZqOptions.eoWrap = 1;
    ZqOptions.eoWrapLen = 3 * cw;
    type(words);
    std::string s = str();
    ASSERT_NE(s.find('\r'), std::string::npos) << "a soft line end at the edge";
    EXPECT_LE(int(s.find('\r')), perLine);
    // Words and spaces repeat every five characters with the space at remainder 4. A soft line end
    // there, such as at 19, has taken the place of a space and not split a word.
    EXPECT_EQ(s.find('\r') % 5, 4u) << "the space before the edge";
    check_lines();
    // Deleting the first word pulls words back.
    SendMessageA(view(), VWM_SETCURSOR, 0, 0);
    // Five deletions remove "word" and its space.
    for (int i = 0; i < 5; ++i)
        key(VK_DELETE);
    s = str();
    std::string joined = s;
    // A soft line end replaces one space, so turning them back must give the typed text with no
    // character more or less.
    std::replace(joined.begin(), joined.end(), '\r', ' ');
    EXPECT_EQ(joined, words.substr(5));
    // The first space from index 15 on is at 19, so the first line end has to lie beyond 14: the
    // line was filled up again after the deletion.
    EXPECT_GT(int(s.find('\r')), int(words.find(' ', 15)) - 5) << "words moved up";
    check_lines();
}

// No line runs past the view's edge, whichever character of a word crosses it: typed, and set anew
// for the view's width as a loaded text is.
TEST_F(Views, WrappedLinesStayInsideTheView)
{
    open(0, 20 * 14, 200);
    ZqOptions.eoWrap = 1;
    ZqOptions.eoWrapLen = 12 * cw;  // wider than every word: each one can go down
    RECT c{};
    GetClientRect(view(), &c);
    std::string words;
    // The lengths run 1, 6, 2, 7 and so on. As 5 and 9 share no factor, each length from 1 to 9
    // comes up in turn, and line edges fall at different places within words.
    for (int i = 0; words.size() < 600; ++i)  // words of 1 to 9 letters, in no steady rhythm
        words += std::string(size_t(i * 5 % 9 + 1), char('a' + i % 26)) + " ";
    auto expect_inside = [&](const char* how) {
        const std::string s = str();
        int lines = 0;
        for (size_t from = 0; from < s.size(); ++lines) {
            // The last line has no soft end; find then gives npos, and the text's size takes its
            // place.
            const size_t end = std::min(s.find('\r', from), s.size());
            // A line may end in a space at the edge; its characters may not pass it.
            std::string line = s.substr(from, end - from);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            EXPECT_LE(int(line.size()) * cw, int(c.right)) << how << ", line " << lines << ": " << line;
            from = end + 1;
        }
        // Guards against a check that proves nothing: text that was not wrapped would be one
        // single line.
        EXPECT_GT(lines, 5) << how;
        check_lines();
    };
    type(words);
    expect_inside("typed");
    set_text(chars(words));
    // The view's own device context and width are passed, so the lines are measured as the view
    // will draw them.
    SendMessageA(box, TWM_REFORMAT, reinterpret_cast<WPARAM>(ev()->hcDC), c.right);
    expect_inside("set anew");
}

TEST_F(Views, CaretMoves)
{
    open();
    Units wide(600, 'w');
    wide.push_back(10);
    const Units t = cat({chars("first line"), {10}, wide, chars("last")});
    set_text(t);
    _EditTextClass* v = ev();
    // "first line" and its line end take 11 units, so this is the start of the wide line.
    SendMessageA(view(), VWM_SETCURSOR, 0, 2 * 11);
    // xEOL looks for the element at a fixed distance and does not go to the line's real end. With
    // characters 8 wide, 4095 / 8 is 511, so the caret comes to unit 522 of a line that runs on to
    // 611.
    xEOL(v, 1);
    EXPECT_EQ(caret(), 2 * (11 + 4095 / cw)) << "the element under x = 4095";
    // This goes to the start of the text, not of the line.
    xHome(v, 1);
    EXPECT_EQ(caret(), 0);
    xLineDown(v, 1);
    xLineDown(v, 1);
    EXPECT_EQ(v->ebCursor.ebLY, 2);
    xEnd(v, 1);
    EXPECT_EQ(caret(), int32_t(t.size() * 2));
    // Go to line 0 and line 2 (1-based).
    SendMessageA(view(), VWM_GOTOLINE, 0, 0);
    EXPECT_EQ(caret(), 0);
    SendMessageA(view(), VWM_GOTOLINE, 2, 0);
    EXPECT_EQ(caret(), 2 * 11);
    int32_t info[4] = {};
    SendMessageA(view(), VWM_GETCURSORINFO, 0, reinterpret_cast<LPARAM>(info));
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(info[2], 2);
}

TEST_F(Views, EarlierCodesOfAKind)
{
    open();
    const Units style = {8, 3, 0, 8};
    const Units note = {20, 2, 0, 0, 'n', 2, 0, 20};
    set_text(cat({style, chars("a"), note, chars("b")}));
    _EditTextClass* v = ev();
    const int32_t end = int32_t(text().size() * 2);
    // Kind 20 is in the text and still gives null. The search for kind 8 has to step back over
    // that whole note to reach the style at the start.
    EXPECT_EQ(xFindPrevCodeInstance(v, 20, end), nullptr) << "a footnote: none";
    Made found(xFindPrevCodeInstance(v, 8, end));
    ASSERT_TRUE(found.b);
    EXPECT_EQ(found.units(), style);
    // Nothing lies before offset 0, so the style that starts there is not found.
    EXPECT_EQ(xFindPrevCodeInstance(v, 8, 0), nullptr);
}

TEST_F(Views, CaseConversionOfTheBlock)
{
    open();
    set_text(cat({chars("one "), {9}, chars("Two")}));
    SendMessageA(view(), VWM_SELECTALL, 0, 0);
    SendMessageA(view(), VWM_UPPERCASE, 0, 0);
    // The tab between the words is a code, not a letter, and must come through both conversions as
    // 9.
    EXPECT_EQ(text(), cat({chars("ONE "), {9}, chars("TWO")}));
    SendMessageA(view(), VWM_SELECTALL, 0, 0);
    SendMessageA(view(), VWM_LOWERCASE, 0, 0);
    EXPECT_EQ(text(), cat({chars("one "), {9}, chars("two")}));
    check_lines();
}

// Codes, pasted text and line ends put in at the very start of a text, or between its leading
// ruler and style, stand behind the two: the text keeps beginning with the ruler and style it is
// set with, and a new ruler starts as a copy of the text's own. Behind them nothing moves.
class StartOfText : public ViewTest, protected DialogSteps {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The clipboard part starts after the windows' fixture and is shut down before it in
        // TearDown.
        ASSERT_TRUE(ClipInit());
        answer_dialogs();
        hDialogParent = nullptr;
    }
    void TearDown() override
    {
        ClipExit();
        ViewTest::TearDown();
    }
    void put_text_on_clipboard(const std::string& s)
    {
        ASSERT_TRUE(OpenClipboard(frame));
        EmptyClipboard();
        // One byte more for the closing zero that CF_TEXT requires. The clipboard owns the memory
        // after SetClipboardData.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
        std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
    }
};

TEST_F(StartOfText, WhatGoesInFrontOfTheLeadingCodesStandsBehindThem)
{
    const int32_t body_style = add_style("Body", 10 * 3760);
    mm()->fkey[19] = int16_t(0x800D);  // Return: a paragraph end
    open();
    // The style has to be the text's first reference, number 0, before texts that use it are set.
    ASSERT_EQ(SendMessageA(box, TWM_ADDSTYLEREF, 0, body_style), 0);
    Made rm(CreateRuler(0, 0, 0, 50000, 0, 50000, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr));
    Made pm(CreatePgnum(0));
    const Units ruler = rm.units(), style = {8, 0, 0, 8}, body = chars("Price"), page = pm.units();
    const auto ok = [](HWND d) { vxwin_dialog_press(d, IDOK); };
    // One way of putting something into the text: a name for failure messages, the action, and the
    // units it should add.
    struct Road {
        const char* what;
        std::function<void()> go;
        Units added;
    };
    const Road roads[] = {
        {"Insert Text Ruler, OK",
         [&] {
             steps.push_back(ok);
             SendMessageA(view(), VWM_INSERTRULER, 0, 0);
         },
         ruler},
        {"Insert Text Style, OK",
         [&] {
             steps.push_back(ok);
             SendMessageA(view(), VWM_INSERTSTYLE, 0, 0);
         },
         style},
        {"Insert Code, page number",
         [&] {
             // Pressing 500 in this dialog inserts the page number, which is compared with the
             // code from CreatePgnum.
             steps.push_back([](HWND d) { vxwin_dialog_press(d, 500); });
             SendMessageA(view(), VWM_INSERTCODE, 0, 0);
         },
         page},
        {"Paste",
         [&] {
             put_text_on_clipboard("ab");
             SendMessageA(view(), VWM_PASTE, 0, 0);
         },
         chars("ab")},
        {"Return", [&] { key(VK_RETURN); }, Units{10}},
    };
    // The insertion point expected in all cases, in bytes, whichever of the three caret positions
    // below was asked for.
    const int32_t behind = int32_t(2 * (ruler.size() + style.size()));
    for (const Road& road : roads)
        for (const int32_t at : {0, int32_t(2 * ruler.size()), behind}) {
            SCOPED_TRACE(std::string(road.what) + " at " + std::to_string(at));
            // Each of the fifteen runs starts from a fresh text with an empty undo list.
            set_text(cat({ruler, style, body}));
            SendMessageA(view(), VWM_SETCURSOR, 0, at);
            road.go();
            const Units got = text(), lead = cat({ruler, style});
            // This must hold before the text is cut up below; with a shorter text the iterators
            // would cross or leave the range.
            ASSERT_GE(got.size(), lead.size() + body.size());
            EXPECT_EQ(Units(got.begin(), got.begin() + std::ptrdiff_t(lead.size())), lead);
            // What lies between the leading codes and the body has to be exactly the added units,
            // so nothing was lost or put in twice.
            EXPECT_EQ(Units(got.begin() + std::ptrdiff_t(lead.size()), got.end() - std::ptrdiff_t(body.size())),
                      road.added);
            EXPECT_EQ(Units(got.end() - std::ptrdiff_t(body.size()), got.end()), body);
            EXPECT_EQ(caret(), behind + int32_t(2 * road.added.size()));
            // A step left over means that its dialog did not open. It is cleared so that it cannot
            // answer a dialog of the next run.
            EXPECT_TRUE(steps.empty());
            steps.clear();
        }
}

}  // namespace
