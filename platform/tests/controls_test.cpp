// The standard and common controls: an owner-drawn list sorted by its owner, drop-down combo
// boxes by keyboard and mouse, edit fields, buttons, scroll bars, the tab control, tooltips and
// the buttons of ZQCC.DLL.
#include <algorithm>

#include "win_fixture.h"

using namespace wintest;

namespace {

// What the owner of the controls was told, in order of arrival.
struct Seen {
    int compares = 0;
    // Copies, because the structure a message points to is valid only while that message is
    // handled.
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<ULONG_PTR> deleted;
    std::vector<std::pair<int, int>> commands;  // id, code
    std::vector<UINT> notes;                   // WM_NOTIFY codes
};
// Global because the dialog procedures are plain functions with no context of their own to write
// to.
Seen g;

// The procedure of dialog 200: it answers the owner-draw questions with fixed rules and notes the
// rest in g, so that a test can act on the controls first and look at the record afterwards.
INT_PTR CALLBACK lists_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        // Rows of 20 pixels, which the item rectangles are checked against later.
        case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20; return TRUE;
        case WM_COMPAREITEM: {
            ++g.compares;
            const auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
            // Compared, not subtracted: the data are unsigned, so 10 - 30 would wrap round to a
            // huge positive number.
            const int r = c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
            SetWindowLongA(h, DWL_MSGRESULT, r);
            return r;  // the answer itself, as Windows takes it
        }
        case WM_DRAWITEM: g.draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_DELETEITEM: g.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lp)->itemData); return TRUE;
        case WM_COMMAND:
            g.commands.emplace_back(LOWORD(wp), HIWORD(wp));
            // Ends a modal run with the id of the button as its result, which is how a test learns
            // whether OK or Cancel closed it.
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
            return TRUE;
        case WM_NOTIFY: g.notes.push_back(reinterpret_cast<NMHDR*>(lp)->code); return TRUE;
    }
    return FALSE;
}

// The notification codes of one control, in the order they arrived.
std::vector<int> codes_of(int id) {
    std::vector<int> out;
    for (auto [i, c] : g.commands)
        if (i == id) out.push_back(c);
    return out;
}

void key(UINT vk) {
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

// Each test starts with an empty record, ZQCC.DLL loaded and a frame to put controls in.
class Controls : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // The record outlives a test, so what the last one left has to go before new windows send
        // anything.
        g = Seen{};
        // Loaded before any dialog is made: template 200 names window classes of this library, and
        // a dialog with an unknown class is not created.
        zqcc = LoadLibraryA("ZQCC.DLL");
        owner = frame(20, 20, 600, 400);
    }
    void TearDown() override {
        // The hook is global, so it is taken out here lest it act on the dialogs of a later test.
        vxwin_set_dialog_hook(nullptr, nullptr);
        WinTest::TearDown();
    }
    // Shows dialog 200 without a modal loop and lets the queue run dry, so that the first painting
    // is already in the record when a test begins. Answers null when the dialog could not be made.
    HWND lists() {
        const HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCE(200), owner, lists_proc, 0);
        ShowWindow(d, SW_SHOW);
        vxwin_run_until_idle();
        return d;
    }
    HMODULE zqcc = nullptr;
    HWND owner = nullptr;
};

TEST_F(Controls, SortedOwnerDrawnListAsksItsOwnerToCompareAndDraw) {
    const HWND d = lists();
    ASSERT_TRUE(d);
    const HWND list = GetDlgItem(d, 201);
    // The list keeps no strings, so what is passed in place of a text pointer is stored as the
    // item's data. The values come unsorted, so that the order read back must be the work of the
    // comparisons.
    for (ULONG_PTR v : {30, 10, 20, 15}) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    EXPECT_GT(g.compares, 0);
    std::vector<ULONG_PTR> order;
    for (int i = 0; i < 4; ++i) order.push_back(static_cast<ULONG_PTR>(SendMessageA(list, LB_GETITEMDATA, i, 0)));
    EXPECT_EQ(order, (std::vector<ULONG_PTR>{10, 15, 20, 30}));

    RECT r;
    // Row 2 starts below two rows of 20 pixels, hence 40 to 60.
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 40) << "items are as high as WM_MEASUREITEM said";
    EXPECT_EQ(r.bottom, 60);

    // Drops the draws made while the list was filled, as those did not show row 1 selected.
    g.draws.clear();
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // Paints at once instead of waiting for the queue, so the draws are there for the checks
    // below.
    UpdateWindow(list);
    ASSERT_GE(g.draws.size(), 4u);
    for (const DRAWITEMSTRUCT& dis : g.draws) {
        EXPECT_EQ(dis.CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(dis.CtlID, 201u);
        EXPECT_EQ(dis.hwndItem, list);
        // Row and data have to match as well: itemID counts in sorted order, so it picks the value
        // out of the order read above.
        EXPECT_EQ(dis.itemData, order[dis.itemID]);
        EXPECT_EQ((dis.itemState & ODS_SELECTED) != 0, dis.itemID == 1) << dis.itemID;
        EXPECT_EQ(dis.rcItem.bottom - dis.rcItem.top, 20);
    }
    // Deleting row 0 reports 10 and the reset reports the other three, so each item is told of
    // exactly once.
    SendMessageA(list, LB_DELETESTRING, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(g.deleted, (std::vector<ULONG_PTR>{10, 15, 20, 30}));
}

TEST_F(Controls, DropDownComboOpensAndSelectsWithTheKeyboard) {
    // Runs when the dialog comes up: it fills combo box 202 and plays the keys that drive the
    // modal dialog below to its end.
    vxwin_set_dialog_hook(
        [](void*, const VxDialogInfo* info) {
            const HWND combo = GetDlgItem(info->hwnd, 202);
            for (const char* t : {"Red", "Green", "Blue", "Black"})
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
            // Starts at Red, row 0, so two presses of Down lead to row 2.
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
            SetFocus(combo);
            key(VK_F4);      // drops the list
            key(VK_DOWN);    // Green
            key(VK_DOWN);    // Blue
            key(VK_RETURN);  // chooses and closes; the dialog stays
            key(VK_ESCAPE);  // now the dialog's Cancel
        },
        nullptr);
    HWND seen_combo = nullptr;
    g.commands.clear();
    // Looks at the combo at the moment CBN_SELENDOK arrives, then hands each message on to
    // lists_proc so that the usual record is kept. The chosen row goes into g.notes because a
    // lambda used as a dialog procedure can capture nothing.
    const INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCE(200), owner, [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(wp) == 202 && HIWORD(wp) == CBN_SELENDOK) {
            char buf[32];
            GetDlgItemTextA(h, 202, buf, sizeof buf);
            g.notes.push_back(static_cast<UINT>(SendDlgItemMessageA(h, 202, CB_GETCURSEL, 0, 0)));
            SetWindowTextA(GetDlgItem(h, 203), buf);
        }
        return lists_proc(h, m, wp, lp);
    }, 0);
    (void)seen_combo;
    EXPECT_EQ(r, IDCANCEL) << "Enter went to the dropped combo, Escape to the dialog";
    // One CBN_SELCHANGE for each press of Down. CBN_CLOSEUP stands before CBN_SELENDOK, so an
    // owner that acts on the choice finds the list already closed.
    const std::vector<int> want{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK};
    std::vector<int> got = codes_of(202);
    // The loss of focus depends on how the dialog closes and not on the choice, so its code is
    // taken out before the comparison.
    got.erase(std::remove(got.begin(), got.end(), CBN_KILLFOCUS), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(g.notes, (std::vector<UINT>{2})) << "Blue is chosen";
}

// A list scrolled to its last item while small (a combo box's list before it first drops) shows
// its items from the first once it is large enough for all: no blank rows below the last.
TEST_F(Controls, AListMadeLargerScrollsBackToShowEveryItem) {
    // 10 pixels of height leave room for one row at most.
    const HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 10, owner,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    for (const char* t : {"Print to PDF", "Print to PostScript"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // Selecting the last row scrolls it into view, which makes it the top row.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1) << "one row in view";
    MoveWindow(list, 0, 0, 100, 200, TRUE);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    // The largest top row is the one that still fills the list. With both rows in view that is row
    // 0, so the request for row 1 is cut back.
    SendMessageA(list, LB_SETTOPINDEX, 1, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "both rows fit";
    DestroyWindow(list);
}

TEST_F(Controls, ComboByMouseAndItsEditField) {
    const HWND d = lists();
    const HWND combo = GetDlgItem(d, 203);
    for (const char* t : {"Oak", "Ash", "Elm"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    char buf[32];
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Ash") << "CBS_SORT";

    RECT r;
    GetWindowRect(combo, &r);
    // Five pixels in from the right edge and halfway down lies on the button, not on the edit
    // field.
    vxwin_input_click({r.right - 5, (r.top + r.bottom) / 2}, VK_LBUTTON);  // the drop button
    vxwin_run_until_idle();
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT lr;
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&lr));
    const int item_h = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // The list drops right below the field: click its third item.
    vxwin_input_click({r.left + 10, r.bottom + 1 + item_h * 2 + item_h / 2}, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    GetWindowTextA(combo, buf, sizeof buf);
    EXPECT_STREQ(buf, "Oak") << "the field shows the chosen item";

    // Typing in the field tells of the edit; a click outside the dropped list cancels it.
    vxwin_input_text("x");
    vxwin_run_until_idle();
    GetWindowTextA(combo, buf, sizeof buf);
    EXPECT_STREQ(buf, "x") << "the field's text was selected";
    EXPECT_NE(std::find(g.commands.begin(), g.commands.end(), std::make_pair(203, CBN_EDITCHANGE)), g.commands.end());
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Left of the combo and above it, so the point lies in neither the field nor the list.
    vxwin_input_click({r.left - 50, r.top - 5}, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The last code tells a list closed without a choice from one closed with a choice.
    EXPECT_EQ(codes_of(203).back(), CBN_SELENDCANCEL);
}

TEST_F(Controls, ExtendedSelectionListByMouseAndKeys) {
    const HWND d = lists();
    const HWND list = GetDlgItem(d, 204);
    for (const char* t : {"a", "b", "c", "d"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    RECT r0, r2;
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
    // A plain click selects row 0 and makes it the anchor from which the click with Shift below
    // extends the selection.
    vxwin_input_click(vxwin_client_point(list, 5, r0.top + 2), VK_LBUTTON);
    // Shift is held by a press of its own and let go after the click. Were it still down, the Down
    // key further on would extend the selection instead of moving it.
    vxwin_input_key(VK_SHIFT, TRUE);
    vxwin_input_click(vxwin_client_point(list, 5, r2.top + 2), VK_LBUTTON);
    vxwin_input_key(VK_SHIFT, FALSE);
    vxwin_run_until_idle();
    // From the anchor at row 0 to row 2 makes three rows.
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 3);
    INT items[4] = {};
    EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 3);
    EXPECT_EQ(items[2], 2);
    // Without Shift the selection collapses to the row below the caret: from row 2 to row 3, the
    // only one left selected.
    key(VK_DOWN);
    vxwin_run_until_idle();
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 3);
    // The match is exact in length but not in case, so "C" finds "c" in row 2.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("C")), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 0, 0), LB_ERR) << "not for lists of many selections";
    // At least one note each for the click, the click with Shift and the Down key.
    EXPECT_GE(std::count(g.commands.begin(), g.commands.end(), std::make_pair(204, LBN_SELCHANGE)), 3);
}

// An edit field with id 7, tall enough for several lines when its style asks for them.
HWND field(HWND parent, DWORD style) {
    return CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, style & ES_MULTILINE ? 80 : 22,
                           parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
}

// Up to 255 characters of a window's text; longer text is cut.
std::string text(HWND h) {
    char buf[256];
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

TEST_F(Controls, EditFieldTypingSelectionUndoAndClipboard) {
    const HWND e = field(owner, ES_AUTOHSCROLL);
    SetFocus(e);
    vxwin_input_text("hello world");
    vxwin_run_until_idle();
    EXPECT_EQ(text(e), "hello world");
    vxwin_input_key(VK_SHIFT, TRUE);
    vxwin_input_key(VK_CONTROL, TRUE);
    // The caret stands at 11, after "hello world". Ctrl takes it to the start of the word and
    // Shift selects on the way, so the selection runs from 6 to 11.
    key(VK_LEFT);  // selects the word before the caret
    vxwin_input_key(VK_CONTROL, FALSE);
    vxwin_input_key(VK_SHIFT, FALSE);
    vxwin_run_until_idle();
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 11u);
    SendMessageA(e, WM_CUT, 0, 0);
    // The space before the word was not selected and stays, which is why Backspace at the end of
    // the test removes a space and not a letter.
    EXPECT_EQ(text(e), "hello ");
    key(VK_HOME);
    // Home has to be handled before the paste: a sent message acts at once, while the key still
    // waits its turn, and the text would go in at the old caret.
    vxwin_run_until_idle();
    SendMessageA(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text(e), "worldhello ");
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    // Takes back the paste alone; the cut before it stays done.
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text(e), "hello ");
    key(VK_END);
    // Sent as a character because an edit field deletes backwards on WM_CHAR, while the arrow
    // keys, Home and End act on the key press.
    vxwin_input_char(VK_BACK);
    vxwin_run_until_idle();
    EXPECT_EQ(text(e), "hello") << "Backspace removes the character before the caret";
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    const int changes = static_cast<int>(std::count(g.commands.begin(), g.commands.end(), std::make_pair(7, EN_CHANGE)));
    (void)changes;
}

TEST_F(Controls, EditFieldLimitsAndStyles) {
    // One field style with the text typed into it and the text it should then hold. A limit of 0
    // leaves the field's own limit in place.
    struct Case {
        DWORD style;
        int limit;
        const char* typed;
        const char* want;
    } cases[] = {
        {ES_AUTOHSCROLL, 4, "abcdef", "abcd"},
        {ES_NUMBER | ES_AUTOHSCROLL, 0, "1a2b3", "123"},
        {ES_UPPERCASE | ES_AUTOHSCROLL, 0, "Mixed", "MIXED"},
        {ES_READONLY, 0, "nothing", ""},
        {ES_MULTILINE | ES_WANTRETURN, 0, "a\rb", "a\r\nb"},
    };
    for (const Case& c : cases) {
        const HWND e = field(owner, c.style);
        // Set before the typing, as the limit holds back what the user enters from then on and
        // does not shorten text already there.
        if (c.limit) SendMessageA(e, EM_LIMITTEXT, c.limit, 0);
        SetFocus(e);
        vxwin_input_text(c.typed);
        vxwin_run_until_idle();
        EXPECT_EQ(text(e), c.want) << c.typed;
        // All rounds use the same place and the same id, so the field has to go before the next
        // one is made.
        DestroyWindow(e);
    }
}

TEST_F(Controls, MultiLineFieldWrapsAndCountsLines) {
    const HWND e = field(owner, ES_MULTILINE | WS_VSCROLL);
    SetWindowTextA(e, "one\r\ntwo\r\nthree words that are far too long to stand on one line of this field");
    // The two line breaks alone give three lines; only wrapping can give more.
    EXPECT_GT(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3) << "the long line wraps";
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 5);
    // Takes the place of a character and not the number of a line: 5 is the start of "two", which
    // has 3 characters.
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 11, 0), 2);
    // EM_GETLINE reads the size of the buffer from its first WORD, which has to be written before
    // the call. It adds no zero at the end, so the string below is built from the count it
    // answers.
    char line[16];
    *reinterpret_cast<WORD*>(line) = sizeof line;
    const LRESULT n = SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line, static_cast<size_t>(n)), "two");
    // From 0 to -1 selects all the text, so the replacement leaves a single line.
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(text(e), "x");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Controls, ButtonsCheckAndNotify) {
    // A button style and the check state expected after each of three clicks: 0 is unchecked, 1
    // checked and 2 the undecided third state.
    struct Case {
        DWORD style;
        std::vector<UINT> states;  // after each click
    } cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_CHECKBOX, {0, 0, 0}},  // the owner checks manual boxes itself
        {BS_AUTORADIOBUTTON, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const HWND b = CreateWindowExA(0, "BUTTON", "&Box", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 100, 20, owner,
                                       reinterpret_cast<HMENU>(9), nullptr, nullptr);
        // The buttons of all rounds report to the same owner, so the log is cleared to count the
        // clicks on this one alone.
        log().clear();
        std::vector<UINT> got;
        for (size_t i = 0; i < c.states.size(); ++i) {
            vxwin_input_click(vxwin_client_point(b, 5, 10), VK_LBUTTON);
            vxwin_run_until_idle();
            got.push_back(static_cast<UINT>(SendMessageA(b, BM_GETCHECK, 0, 0)));
            vxwin_run_for(1000);  // no double click
        }
        EXPECT_EQ(got, c.states) << c.style;
        EXPECT_EQ(count(owner, WM_COMMAND), static_cast<int>(c.states.size())) << "BN_CLICKED for every click";
        DestroyWindow(b);
    }
    // A press that leaves the button before the release is no click.
    const HWND b = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, owner,
                                   reinterpret_cast<HMENU>(9), nullptr, nullptr);
    // Drops what the loop above logged, so that the 0 below speaks for the drag alone.
    log().clear();
    // The button is 80 wide and the release comes at 200, well outside it.
    vxwin_input_drag(vxwin_client_point(b, 5, 5), vxwin_client_point(b, 200, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(count(owner, WM_COMMAND), 0);
    // The answer of a push button that is not the default one; a dialog uses it to decide which
    // button Enter presses.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

TEST_F(Controls, ZqccButtonsBehaveAsRadioAndCheckButtons) {
    ASSERT_TRUE(zqcc) << "ZQCC.DLL is found in the program folder";
    const HWND d = lists();
    ASSERT_TRUE(d) << "templates name its classes";
    const HWND radio = GetDlgItem(d, 205), check = GetDlgItem(d, 206);
    char cls[32];
    GetClassNameA(radio, cls, sizeof cls);
    EXPECT_STREQ(cls, "ZqRadio");
    // Masked, because the button may set other bits in its answer as well.
    EXPECT_EQ(SendMessageA(radio, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
    // Plays a whole click, so the box checks itself and its dialog gets the command, without any
    // mouse input.
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Sets the state by a message to the control, found by its id in the dialog, so the class has
    // to understand the standard button messages.
    CheckDlgButton(d, 205, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 205), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(codes_of(206), (std::vector<int>{BN_CLICKED}));
}

// A "ZqButton" takes its picture from the module of its dialog's template and stays a push button
// with or without one: clicks come as commands, a disabled one takes none, and the dialog hears
// the mouse over it.
TEST_F(Controls, ZqButtonShowsItsPictureAndStaysAPushButton) {
    ASSERT_TRUE(zqcc);
    struct Heard {
        std::vector<HWND> cursor_over;
    };
    // Static because the dialog procedure below captures nothing, and emptied by hand because it
    // outlives a run of the test.
    static Heard heard;
    heard = {};
    const HWND d = CreateDialogParamA(
        nullptr, MAKEINTRESOURCE(210), owner,
        [](HWND, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
            // WM_SETCURSOR carries the window under the mouse and is passed up from a control to
            // its parent, so the dialog hears of it with the handle of the button.
            if (msg == WM_SETCURSOR) heard.cursor_over.push_back(reinterpret_cast<HWND>(wp));
            if (msg == WM_COMMAND) g.commands.emplace_back(LOWORD(wp), HIWORD(wp));
            // TRUE for WM_INITDIALOG alone; for the other messages FALSE leaves the default
            // handling to the dialog manager.
            return msg == WM_INITDIALOG;
        },
        0);
    ASSERT_TRUE(d);
    ShowWindow(d, SW_SHOW);
    vxwin_run_until_idle();
    const HWND pictured = GetDlgItem(d, 211), plain = GetDlgItem(d, 212);
    // Both buttons are made from the same template. What differs is whether its module holds a
    // bitmap for them, and the style bit for pictures has to follow from that.
    EXPECT_TRUE(SendMessageA(pictured, BM_GETIMAGE, IMAGE_BITMAP, 0)) << "bitmap 1211 of the template's module";
    EXPECT_EQ(GetWindowLongA(pictured, GWL_STYLE) & BS_BITMAP, BS_BITMAP);
    EXPECT_FALSE(SendMessageA(plain, BM_GETIMAGE, IMAGE_BITMAP, 0)) << "no bitmap 1212: the caption shows";
    EXPECT_EQ(SendMessageA(pictured, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);

    for (const HWND b : {pictured, plain}) {
        const int id = GetDlgCtrlID(b);
        vxwin_input_click(vxwin_client_point(b, 5, 5), VK_LBUTTON);
        vxwin_run_until_idle();
        // Exactly one command: the record is emptied at the end of each round, so the first
        // button's click is not counted for the second.
        EXPECT_EQ(codes_of(id), (std::vector<int>{BN_CLICKED})) << id;

        // Emptied after the click, which moved the mouse over the button as well, so that the move
        // below has to be heard by itself.
        heard = {};
        vxwin_input_mouse_move(vxwin_client_point(b, 8, 8).x, vxwin_client_point(b, 8, 8).y);
        vxwin_run_until_idle();
        EXPECT_NE(std::find(heard.cursor_over.begin(), heard.cursor_over.end(), b), heard.cursor_over.end()) << id;

        // Disabled by its style bit, as the editor does: no command, and the mouse over it
        // reaches the dialog as its own, as Windows leaves disabled controls' points to them.
        SetWindowLongA(b, GWL_STYLE, GetWindowLongA(b, GWL_STYLE) | WS_DISABLED);
        // Cleared once the button is disabled, so the click made while it was enabled is not taken
        // for a new command.
        g.commands.clear();
        heard = {};
        vxwin_input_click(vxwin_client_point(b, 6, 6), VK_LBUTTON);
        // The second way to click: a disabled button has to refuse the message as well as the
        // mouse.
        SendMessageA(b, BM_CLICK, 0, 0);
        vxwin_run_until_idle();
        EXPECT_TRUE(codes_of(id).empty()) << id;
        // The handle is now that of the dialog, because a disabled child is passed over when the
        // window under the mouse is looked for.
        EXPECT_NE(std::find(heard.cursor_over.begin(), heard.cursor_over.end(), d), heard.cursor_over.end()) << id;
        EnableWindow(b, TRUE);
        g.commands.clear();
    }
    DestroyWindow(d);
}

TEST_F(Controls, ScrollBarControlTellsItsParent) {
    const HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 120, owner,
                                     reinterpret_cast<HMENU>(11), nullptr, nullptr);
    // Range and position are set with SB_CTL since the bar is a window of its own, not the edge of
    // another one.
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 4, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    std::vector<std::pair<WPARAM, LPARAM>> scrolls;
    handler() = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
        if (m == WM_VSCROLL) scrolls.emplace_back(wp, lp);
        return false;
    };
    // The bar is 120 high, so 115 falls on the arrow at its lower end.
    vxwin_input_click(vxwin_client_point(bar, 8, 115), VK_LBUTTON);  // the down arrow
    vxwin_run_until_idle();
    ASSERT_FALSE(scrolls.empty());
    // The first and the last note are looked at, as a held arrow may repeat its step in between.
    EXPECT_EQ(LOWORD(scrolls.front().first), SB_LINEDOWN);
    // A scroll bar control names itself here. The bar on a window's own edge gives 0, which is how
    // a parent tells them apart.
    EXPECT_EQ(scrolls.front().second, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(LOWORD(scrolls.back().first), SB_ENDSCROLL);
}

TEST_F(Controls, TabControlSelectsByMouseAndNotifies) {
    // Registers the class of the tab control, so it has to come before the window is made.
    InitCommonControls();
    const HWND tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, owner,
                                      reinterpret_cast<HMENU>(17), nullptr, nullptr);
    ASSERT_TRUE(tabs);
    for (const char* t : {"Document", "Options", "Color"}) {
        TCITEMA it{TCIF_TEXT, 0, 0, const_cast<char*>(t), 0, -1, 0};
        // The present number of tabs is used as the index, which adds each one at the end.
        SendMessageA(tabs, TCM_INSERTITEMA, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&it));
    }
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    std::vector<UINT> notes;
    handler() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_NOTIFY) notes.push_back(reinterpret_cast<NMHDR*>(lp)->code);
        return false;
    };
    RECT r;
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // The middle of the second tab, taken from the control itself because its width depends on the
    // caption and the font.
    vxwin_input_click(vxwin_client_point(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    ASSERT_GE(notes.size(), 2u);
    // Has to come first, while the old tab is still the current one, since an owner may refuse the
    // change in answer to it.
    EXPECT_EQ(notes[0], TCN_SELCHANGING);
    EXPECT_EQ(notes[1], static_cast<UINT>(-551));
    RECT page{0, 0, 300, 200};
    // FALSE turns the control's rectangle into the page area below the tabs. TRUE further on turns
    // that page back into the whole control, so the two calls together have to give 0 and 300
    // again.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_GT(page.top, r.bottom - 1) << "the page lies below the tabs";
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.top, 0);
    EXPECT_EQ(page.right, 300);
    // The deleted tab is the one the click made current, so the control has to find another
    // current tab.
    EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab takes over from a deleted current one";
}

TEST_F(Controls, TooltipShowsAfterTheDelayAndHidesOnAClick) {
    // The tooltip belongs to this child and not to the frame, so the mouse has to rest inside the
    // child's rectangle.
    const HWND tool = child(owner, 50, 50, 100, 40);
    const HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", 0, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    // TTF_IDISHWND says that the id is the window itself, so the rectangle can stay empty.
    // TTF_SUBCLASS lets the tooltip watch that window's mouse messages, so the test need not relay
    // them.
    TOOLINFOA ti{sizeof ti, TTF_IDISHWND | TTF_SUBCLASS, owner, reinterpret_cast<UINT_PTR>(tool), {}, nullptr,
                 const_cast<char*>("Bubble"), 0};
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    const POINT p = vxwin_client_point(tool, 20, 20);
    vxwin_input_mouse_move(p.x, p.y);
    vxwin_run_until_idle();
    // The mouse has arrived but no time has passed: a tip that showed at once would fail here.
    EXPECT_FALSE(IsWindowVisible(tip));
    vxwin_run_for(600);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(text(tip), "Bubble");
    // The mouse does not move between showing and hiding, so it is the press that takes the tip
    // away.
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST(Ctl3d, EntryPointsAnswerAsPresent) {
    const HMODULE m = LoadLibraryA("CTL3D32.DLL");
    ASSERT_TRUE(m);
    for (const char* name : {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"}) {
        // The three entry points share one signature, an instance in and a truth value out, so one
        // pointer type serves for them all.
        const auto f = reinterpret_cast<BOOL (*)(HINSTANCE)>(GetProcAddress(m, name));
        ASSERT_TRUE(f) << name;
        // Called with a null instance and in the order a program would use them: register,
        // subclass, unregister.
        EXPECT_TRUE(f(nullptr)) << name;
    }
    // Closing the help succeeds although none was opened, so a program can do it on its way out
    // without keeping track.
    EXPECT_TRUE(WinHelpA(nullptr, "VELMORA.HLP", HELP_QUIT, 0));
    // Gives back the load made above; the pointers taken from the library are no longer used by
    // then.
    FreeLibrary(m);
}

}  // namespace
