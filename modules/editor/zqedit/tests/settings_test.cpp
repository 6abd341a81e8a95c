// The editor's settings in the registry, the options dialog (compared with a checked-in picture),
// the font dialogs, dialog placement, the colour field and the message dialogs.
#include <filesystem>
#include <functional>

#include "editfix.h"
#include "vxtest/support.h"

namespace {

using namespace zt;

// SetUp deletes these keys before it loads. A key that the settings are saved under but that is
// absent here would carry one test's values into the next.
const char* const kSubkeys[] = {"CodeView", "FrontColor", "BackColor", "BlockFrontColor", "BlockBackColor", "Options",
                                "Global Editor Rectangle", "Local Editor Rectangle", "Editor Text Font",
                                "Editor Code Font"};

// A click on one of the mode buttons.
void radio(HWND d, int id)
{
    // CheckDlgButton sets the state without sending the dialog a click, so the dialog learns of
    // the choice when it next reads the buttons. Exactly one of the three ends up checked. In the
    // tests below 204 is stored as mode 1 and 9206 as mode 3.
    for (int r : {204, 205, 9206})
        CheckDlgButton(d, r, r == id ? BST_CHECKED : BST_UNCHECKED);
}

// DialogSteps supplies the queue `steps` and the list `captions`. A step has to be queued before
// the call that opens its dialog, because that call does not return until the dialog is closed.
class Settings : public EditorTest, protected DialogSteps {
protected:
    void SetUp() override
    {
        // The order matters: the base comes first, then the keys are deleted, and LoadSetup runs
        // on the empty registry so that the globals hold defaults when the test body starts.
        EditorTest::SetUp();
        // The result is ignored on purpose: a key that does not exist makes the call fail, and
        // that is the state wanted here.
        for (const char* k : kSubkeys)
            RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("software\\NRV\\Velmora\\ZQE\\") + k).c_str());
        LoadSetup();
        answer_dialogs();
    }
    static void set_string(const char* sub, const char* name, const char* v)
    {
        // The registry helpers take the path from Velmora on, while the raw calls in this file
        // spell it out from software\NRV.
        SetRegString("Velmora\\ZQE", HKEY_CURRENT_USER, sub, name, v);
    }
};

TEST_F(Settings, AnEmptyRegistryGivesTheDefaults)
{
    int named = 0;
    for (int i = 0; i < ZQ_CODES; ++i) {
        const CodeView& e = ZqCodeView[i];
        // Entries without a text are gaps in the table. They hold mode 1, whereas a named entry
        // starts with mode 2, so the two kinds are checked apart.
        if (!e.Text[0]) {
            EXPECT_EQ(e.mode, 1) << i;
            continue;
        }
        ++named;
        EXPECT_EQ(e.mode, 2) << i;
        EXPECT_EQ(e.mask, 3);
        EXPECT_EQ(e.front, 0u);
        EXPECT_EQ(e.back, 0xFFFFFFu);
        EXPECT_EQ(e.blockfront, 0xFFFFFFu);
        EXPECT_EQ(e.blockback, 0u);
    }
    EXPECT_EQ(named, 30);
    for (int i : {0, 16, 31, 33})
        EXPECT_EQ(ZqCodeView[i].Text[0], 0) << i;
    // This holds only for an unsigned element type: in a signed char the byte 0xB6 would read as
    // -74 and differ from 182.
    EXPECT_EQ(ZqCodeView[10].shorttext[0], 0xB6) << "the pilcrow of code page 1252";
    // The values stand in declaration order, and memcmp compares the whole struct, so a field that
    // is added or moved must be followed here. The sixth value, 10, is eoUndo.
    const EditorOptions want{1, 100, 0, 0, 0, 10, 1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(&ZqOptions, &want, sizeof want), 0);
    EXPECT_EQ(ZqGlobalRect.right, 400);
    EXPECT_EQ(ZqLocalRect.bottom, 300);
    EXPECT_STREQ(ZqDefaultFont.lfFaceName, "System");
    EXPECT_EQ(ZqDefaultFont.lfHeight, -13);
    EXPECT_EQ(ZqCodeFont.lfWeight, 700);
    EXPECT_EQ(ZqCodeFont.lfPitchAndFamily, 0x22);
    EXPECT_NE(hZqDefaultFont, nullptr);
    // A width of 0 stands for a font without one common character width; the font test below gets
    // a positive value with a fixed-pitch face.
    EXPECT_EQ(ZqDefaultFontWidth, 0);
}

TEST_F(Settings, WrongTypesAndSpellingsGiveTheDefaults)
{
    // The spelling is matched with its case. "hide" gives mode 1, but "HIDE" is not recognised and
    // gives 3, which differs from the 2 that a missing value gives.
    set_string("CodeView", "Tab", "HIDE");
    set_string("CodeView", "Page Number", "hide");
    set_string("CodeView", "Comment", "full");
    set_string("Options", "UndoLevels", "20");
    SetRegInt("Velmora\\ZQE", HKEY_CURRENT_USER, "FrontColor", "Tab", 0x123456);
    SetRegInt("Velmora\\ZQE", HKEY_CURRENT_USER, "Options", "Delete Hyphenation", 1);
    // Sixty bytes is the size of a LOGFONTA, not of the 92-byte form that SaveSetup writes. Had
    // the zeros been accepted, the face name would be empty instead of "System".
    const char shortfont[60] = {};
    SetRegBlock("Velmora\\ZQE", HKEY_CURRENT_USER, "Editor Text Font", "font", shortfont, sizeof shortfont);
    LoadSetup();
    EXPECT_EQ(ZqCodeView[9].mode, 3) << "\"HIDE\" is no \"hide\"";
    EXPECT_EQ(ZqCodeView[1].mode, 1);
    EXPECT_EQ(ZqCodeView[26].mode, 3);
    EXPECT_EQ(ZqCodeView[9].front, 0x123456u);
    EXPECT_EQ(ZqOptions.eoUndo, 10) << "a string where a number belongs";
    EXPECT_EQ(ZqOptions.eoDelHyph, 1);
    EXPECT_STREQ(ZqDefaultFont.lfFaceName, "System") << "a font block of another size";
}

TEST_F(Settings, SavedSettingsLoadAgain)
{
    // Modes 1 and 3 both differ from the default 2, so an entry that was not saved would come back
    // visibly wrong.
    ZqCodeView[5].mode = 1;
    ZqCodeView[6].mode = 3;
    ZqCodeView[6].back = 0xABCDEF;
    ZqCodeView[32].blockback = 0x102030;
    // All ten values differ from the defaults checked in the first test, so a field left out of
    // saving or loading cannot pass by chance.
    ZqOptions = {0, 77, 1, 1, 1, 500, 0, 1, 1, 0};
    ZqGlobalRect = {10, 20, 610, 420};
    ZqCodeFont.lfHeight = -27;
    std::strcpy(ZqCodeFont.lfFaceName, "Courier New");
    ZqCodeFont.lfPitchAndFamily = 0x31;
    ZqCodeFont.lfWidth = 8;
    // The copies must be taken before the wipe below; they are what the loaded values are compared
    // with.
    const CodeView table5 = ZqCodeView[5], table6 = ZqCodeView[6], table32 = ZqCodeView[32];
    const EditorOptions opts = ZqOptions;
    const LOGFONTA code = ZqCodeFont;
    SaveSetup();
    // The wipe takes the names in the table too, so LoadSetup has to fill in those as well as the
    // values from the registry before the byte comparison can succeed.
    std::memset(ZqCodeView, 0, sizeof ZqCodeView);
    ZqOptions = {};
    LoadSetup();
    EXPECT_EQ(std::memcmp(&ZqCodeView[5], &table5, sizeof table5), 0);
    EXPECT_EQ(std::memcmp(&ZqCodeView[6], &table6, sizeof table6), 0);
    EXPECT_EQ(std::memcmp(&ZqCodeView[32], &table32, sizeof table32), 0);
    EXPECT_EQ(std::memcmp(&ZqOptions, &opts, sizeof opts), 0);
    EXPECT_EQ(ZqGlobalRect.right, 610);
    EXPECT_EQ(std::memcmp(&ZqCodeFont, &code, sizeof code), 0);
    // The buffer is larger than the expected block, so a wrong size shows up in n instead of
    // making the query fail.
    BYTE raw[200];
    DWORD type = 0, n = sizeof raw;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\NRV\\Velmora\\ZQE\\Editor Code Font", 0, KEY_READ, &k), 0);
    ASSERT_EQ(RegQueryValueExA(k, "font", nullptr, &type, raw, &n), 0);
    RegCloseKey(k);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // 28 bytes of numeric fields and a face name of 32 two-byte characters: 28 + 64 = 92.
    EXPECT_EQ(n, 92u) << "kept as the wide form";
    // The face name starts at byte 28. Its first character is 'C' in the low byte and 0 in the
    // high byte, which an ANSI name would not have.
    EXPECT_EQ(raw[28], 'C');
    EXPECT_EQ(raw[29], 0);
}

TEST_F(Settings, TheOptionsDialogKeepsItsChoicesOnOk)
{
    // These two are set to 1 to show that OK clears them, while eoWrapLen must come through with
    // its 55.
    ZqOptions.eoWrapScale = 1;
    ZqOptions.eoReturn = 1;
    ZqOptions.eoWrapLen = 55;
    // CurrSel is an index into the combo box, not into ZqCodeView. Table entry 0 has no name and
    // is not listed, so list index 5 is table entry 6 and index 8 is entry 9.
    CurrSel = 0;
    std::string shot;
    const std::string picture = std::string(VX_TEST_DATA_DIR) + "/editor_options.png";
    // The step runs inside SetupDialog, while the locals it captures by reference are still alive.
    steps.push_back([&](HWND d) {
        // Painting is forced to finish before the screenshot, and the screenshot is taken before
        // the controls change, so the picture shows the dialog as it opened.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        shot = (vxtest::scratch_root() / "editor_options.png").string();
        vxwin_screenshot(d, shot.c_str());
        CheckDlgButton(d, 200, BST_UNCHECKED);
        CheckDlgButton(d, 620, BST_CHECKED);
        SetDlgItemTextA(d, 2100, "64");
        // "New Chapter" becomes hidden with red text; then "Tab" long.
        const HWND combo = GetDlgItem(d, 2104);
        SendMessageA(combo, CB_SETCURSEL, 5, 0);
        // CB_SETCURSEL sends the parent no notification, so the one a user's choice would cause is
        // sent by hand.
        SendWmCommand(d, 2104, combo, CBN_SELCHANGE);
        radio(d, 204);
        SendDlgItemMessageA(d, 207, WM_USER, 0, RGB(255, 0, 0));
        // A user opens the list before choosing, so this notification precedes the new selection.
        // The hidden mode and red text given to entry 6 must survive the switch to entry 9.
        SendWmCommand(d, 2104, combo, CBN_DROPDOWN);
        SendMessageA(combo, CB_SETCURSEL, 8, 0);
        SendWmCommand(d, 2104, combo, CBN_SELCHANGE);
        // No selection change follows this choice, so OK itself has to store it.
        radio(d, 9206);
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(SetupDialog(ZqInstance, nullptr), 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Editor Options"}));
    EXPECT_EQ(ZqOptions.eoWrap, 0);
    EXPECT_EQ(ZqOptions.eoDelHyph, 1);
    EXPECT_EQ(ZqOptions.eoUndo, 64);
    EXPECT_EQ(ZqOptions.eoWrapScale, 0) << "no control: set to 0";
    EXPECT_EQ(ZqOptions.eoReturn, 0);
    EXPECT_EQ(ZqOptions.eoWrapLen, 55);
    EXPECT_EQ(ZqCodeView[6].mode, 1);
    EXPECT_EQ(ZqCodeView[6].front, uint32_t(RGB(255, 0, 0)));
    EXPECT_EQ(ZqCodeView[9].mode, 3);
    EXPECT_EQ(CurrSel, 8);

    // No tolerance is given: one differing pixel fails the test, so a deliberate change to the
    // dialog needs a new picture.
    EXPECT_EQ(picture_differences(shot, picture), 0) << "pixels differing from " << picture;
}

TEST_F(Settings, SetToAllCodesAndCancel)
{
    steps.push_back([](HWND d) {
        radio(d, 204);
        SendDlgItemMessageA(d, 208, WM_USER, 0, RGB(0, 0, 128));
        // Button 211 applies the current mode and colours to the whole table, but to the dialog's
        // own state. ZqCodeView takes them over with OK, as the two runs show.
        vxwin_dialog_press(d, 211);
        vxwin_dialog_press(d, IDCANCEL);
    });
    // OK would clear this field, so finding it still 1 afterwards shows that Cancel leaves the
    // options alone too.
    ZqOptions.eoWrapScale = 1;
    EXPECT_EQ(SetupDialog(ZqInstance, nullptr), 0);
    EXPECT_EQ(ZqCodeView[1].mode, 2) << "Cancel keeps the table";
    EXPECT_EQ(ZqOptions.eoWrapScale, 1);
    steps.push_back([](HWND d) {
        radio(d, 204);
        SendDlgItemMessageA(d, 208, WM_USER, 0, RGB(0, 0, 128));
        vxwin_dialog_press(d, 211);
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(SetupDialog(ZqInstance, nullptr), 1);
    for (int i = 0; i < ZQ_CODES; ++i) {
        if (!ZqCodeView[i].Text[0])
            continue;
        EXPECT_EQ(ZqCodeView[i].mode, 1) << i;
        EXPECT_EQ(ZqCodeView[i].back, uint32_t(RGB(0, 0, 128))) << i;
    }
}

TEST_F(Settings, BothFontsShareTheChosenHeight)
{
    auto pick = [](const char* face, const char* points) {
        // The capture is by value because the step runs after pick has returned. The pointers it
        // copies are string literals and stay valid.
        return [=](HWND d) {
            const HWND list = GetDlgItem(d, VX_CF_FACE);
            // The start index -1 makes the search cover the list from its first entry.
            SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(face)), 0);
            SetDlgItemTextA(d, VX_CF_SIZE, points);
            vxwin_dialog_press(d, IDOK);
        };
    };
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    steps.push_back(pick("Arial", "20"));
    ASSERT_NE(SelectFontDialog(nullptr), nullptr);
    EXPECT_STREQ(ZqDefaultFont.lfFaceName, "Arial");
    // Points become a negative character height by way of the screen's resolution. At 96 dots per
    // inch, 20 points are 20 * 96 / 72 = 26.67, which MulDiv rounds to 27, giving -27.
    EXPECT_EQ(ZqDefaultFont.lfHeight, -MulDiv(20, dpi, 72));
    EXPECT_EQ(ZqCodeFont.lfHeight, ZqDefaultFont.lfHeight) << "the code font follows";
    EXPECT_STREQ(ZqCodeFont.lfFaceName, "System");
    EXPECT_EQ(ZqDefaultFontWidth, 0) << "a proportional face";

    steps.push_back(pick("Courier New", "12"));
    ASSERT_NE(SelectCodeFontDialog(nullptr), nullptr);
    EXPECT_EQ(ZqDefaultFont.lfHeight, -MulDiv(12, dpi, 72)) << "the text font follows the code font";
    // The previous pick changed the text font's height but not its face, so the fixed-pitch face
    // has to be chosen for the text font itself before its width can be positive.
    steps.push_back(pick("Courier New", "12"));
    ASSERT_NE(SelectFontDialog(nullptr), nullptr);
    EXPECT_GT(ZqDefaultFontWidth, 0) << "a fixed-pitch text font has a character width";
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });
    EXPECT_EQ(SelectFontDialog(nullptr), nullptr);
    EXPECT_STREQ(ZqDefaultFont.lfFaceName, "Courier New");
}

TEST_F(Settings, DialogsArePlacedByTheFormPosition)
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* what;
        int16_t formpos;
        POINT mouse;
        SIZE size;
        int placed;
        POINT at;
    };
    // On the pointer, the window is centred on it and then pushed inside the desktop: 500 - 200 /
    // 2 = 400 and 400 - 100 / 2 = 350. For a window larger than the desktop the right and bottom
    // edges win, so a window 40 too wide starts at -40.
    const Case cases[] = {
        {"centred", 0, {0, 0}, {200, 100}, 1, {(sw - 200) / 2, (sh - 100) / 2}},
        {"on the pointer", 1, {500, 400}, {200, 100}, 1, {400, 350}},
        {"pointer at the right edge", 1, {sw - 5, 300}, {200, 100}, 1, {sw - 200, 250}},
        {"pointer near the top left", 1, {10, 10}, {200, 100}, 1, {0, 0}},
        {"larger than the desktop", 1, {100, 100}, {sw + 40, sh + 20}, 1, {-40, -20}},
        {"upper left corner", 2, {500, 500}, {200, 100}, 1, {0, 0}},
        {"unknown setting", 7, {500, 500}, {200, 100}, 0, {33, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mm()->formpos = c.formpos;
        SetCursorPos(c.mouse.x, c.mouse.y);
        // The start position 33, 44 is none of the computed results, so a window that was not
        // moved can be told from one that was.
        HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 33, 44, c.size.cx, c.size.cy, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(PlaceDialog(w), c.placed);
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, c.at.x);
        EXPECT_EQ(r.top, c.at.y);
        EXPECT_EQ(r.right - r.left, c.size.cx) << "the size stays";
        DestroyWindow(w);
    }
}

struct Parent {
    std::vector<std::pair<int, int>> commands;
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        // The pointer is used unchecked, so the user data must be set before a WM_COMMAND can
        // arrive.
        if (m == WM_COMMAND)
            reinterpret_cast<Parent*>(GetWindowLongA(w, GWLP_USERDATA))->commands.emplace_back(LOWORD(wp), HIWORD(wp));
        return DefWindowProcA(w, m, wp, lp);
    }
};

TEST_F(Settings, AColourFieldNotifiesItsParentEvenWhenCancelled)
{
    ASSERT_TRUE(RegisterColorRectClass(ZqInstance));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Parent::proc;
    wc.lpszClassName = "ZqTestParent";
    RegisterClassA(&wc);
    Parent p;
    HWND parent = CreateWindowExA(0, "ZqTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // This has to come before the child is created, and p must outlive the window, which is why
    // the parent is destroyed at the end of the test.
    SetWindowLongA(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p));
    HWND field = CreateWindowExA(0, "ColorRect", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, parent, HMENU(intptr_t(207)), nullptr, nullptr);
    EXPECT_EQ(SendMessageA(field, WM_USER + 1, 0, 0), 0) << "black at first";
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });
    // The click opens the colour dialog and SendMessage returns after it closes, so the answer is
    // queued first.
    SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(SendMessageA(field, WM_USER + 1, 0, 0), 0) << "the colour stays";
    steps.push_back([](HWND d) {
        vxwin_dialog_press(d, VX_CC_BASIC + 8);
        vxwin_dialog_press(d, IDOK);
    });
    SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(SendMessageA(field, WM_USER + 1, 0, 0), LRESULT(RGB(255, 0, 0)));
    // Two clicks give two notifications with code 0, although the first dialog was cancelled. A
    // parent therefore cannot take the message as proof of a new colour.
    EXPECT_EQ(p.commands, (std::vector<std::pair<int, int>>{{207, 0}, {207, 0}}));
    EXPECT_EQ(captions, (std::vector<std::string>{"Color", "Color"}));
    DestroyWindow(parent);
}

TEST_F(Settings, MessagesAnswerWithTheirButtons)
{
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDYES); });
    EXPECT_EQ(ShowQuestion(nullptr, 32002), IDYES);
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });
    EXPECT_EQ(ShowQuestion(nullptr, 32016), IDCANCEL) << "Abort";
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
    ShowMessage(nullptr, 32008);
    EXPECT_EQ(captions, (std::vector<std::string>{"Abort Text", "Replace", "Memory Full"}));

    HWND w = CreateWindowExA(0, "EDIT", "abc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int x = 0;
    SaveDialogData(w, &x);
    EXPECT_EQ(GetDialogData(w, 0), &x);
    // The second argument 1 returns the pointer and also removes it, so the next read finds null;
    // with 0 the pointer stays.
    EXPECT_EQ(GetDialogData(w, 1), &x);
    EXPECT_EQ(GetDialogData(w, 0), nullptr);
    DestroyWindow(w);

    ZqDate d{};
    getdate(&d);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(d.day, local.wDay) << "local time, as the clock on the wall";
    EXPECT_EQ(d.year, local.wYear);
    ZqTime t{};
    gettime(&t);
    EXPECT_LT(t.hour, 24);
}

}  // namespace
