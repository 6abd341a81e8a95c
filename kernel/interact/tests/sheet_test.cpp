// The tab sheet with pages from dialog templates compiled by our resource compiler, the grey
// dialog it sits in, and the bitmap control.

#include "appwin.h"

#include <string>

#include "vxk/sheet.h"

namespace {

using kwin::AppTest;
using kwin::commands;

// Holds the notification codes the sheet sends to its parent, in order of arrival. The vector is a
// function static, so it outlives a test and must be cleared before a test counts on it.
std::vector<WORD>& notes()
{
    static std::vector<WORD> n;
    return n;
}

// The low word of a WM_COMMAND is the control id, here 50 for the sheet, and the high word is its
// code. Returning FALSE for a command leaves the dialog manager's own handling in place, and TRUE
// for WM_INITDIALOG lets it set the default focus.
INT_PTR CALLBACK dialog_proc(HWND, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_COMMAND && LOWORD(wp) == 50)
        notes().push_back(HIWORD(wp));
    return msg == WM_INITDIALOG;
}

// Page procedures: the sheet keeps them for its caller.
INT_PTR CALLBACK page1(HWND, UINT, WPARAM, LPARAM) { return 1; }
// The tests tell pages apart by comparing these function addresses. Differing results keep the
// bodies distinct, so a linker that folds identical functions cannot merge them.
INT_PTR CALLBACK page2(HWND, UINT, WPARAM, LPARAM) { return 2; }
INT_PTR CALLBACK page3(HWND, UINT, WPARAM, LPARAM) { return 3; }

class SheetTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        notes().clear();
        dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(100), frame, dialog_proc, 0);
        ASSERT_NE(dlg, nullptr);
        sheet = GetDlgItem(dlg, 50);
        ASSERT_NE(sheet, nullptr);
        // Drops whatever the sheet sent while the dialog was being created, so a test sees just
        // the codes its own actions cause.
        notes().clear();
    }
    // Adds a page from dialog template `page`. The default place, 99, lies beyond the sheets these
    // tests create and so appends, while 0 inserts in front. A failed ASSERT in here returns from
    // add() alone, and the calling test runs on.
    void add(int page, const char* title, DLGPROC proc = nullptr, int32_t place = 99)
    {
        SHT_INFO si{};
        si.place = place;
        std::snprintf(si.title, sizeof si.title, "%s", title);
        si.hres = LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(page), RT_DIALOG));
        si.fn_callback = proc;
        ASSERT_EQ(SendMessageA(sheet, SHT_ADD, 0, reinterpret_cast<LPARAM>(&si)), 1);
    }
    int32_t current()
    {
        // Stays -1 if the sheet writes nothing, which keeps an unanswered message distinct from
        // sheet 0.
        int32_t c = -1;
        SendMessageA(sheet, SHT_GETCUR, 0, reinterpret_cast<LPARAM>(&c));
        return c;
    }
    DLGPROC proc()
    {
        DLGPROC p = nullptr;
        SendMessageA(sheet, SHT_GETPROC, 0, reinterpret_cast<LPARAM>(&p));
        return p;
    }
    // The index travels by address. The parameter's own storage will do, because SendMessageA
    // returns only after the message has been handled.
    void select(int32_t i) { SendMessageA(sheet, SHT_SELECT, 0, reinterpret_cast<LPARAM>(&i)); }
    void remove(int32_t i) { SendMessageA(sheet, SHT_DELETE, 0, reinterpret_cast<LPARAM>(&i)); }
    // IsWindowVisible also needs visible parents, and it gives FALSE for an id that does not
    // exist. Tests for deletion therefore look at GetDlgItem instead.
    bool shown(int id) { return IsWindowVisible(GetDlgItem(dlg, id)); }
    std::string class_of(int id)
    {
        char s[64] = "";
        GetClassNameA(GetDlgItem(dlg, id), s, sizeof s);
        return s;
    }
    std::string text_of(int id)
    {
        char s[64] = "";
        GetWindowTextA(GetDlgItem(dlg, id), s, sizeof s);
        return s;
    }
    RECT rect_in_dialog(HWND h)
    {
        RECT r;
        GetWindowRect(h, &r);
        // Mapping from the null window turns screen coordinates into the dialog's client
        // coordinates. The RECT is passed as two points, its top left and bottom right corners.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND dlg = nullptr, sheet = nullptr;
};

TEST_F(SheetTest, PagesBecomeControlsBesideTheSheet)
{
    add(201, "General");
    const struct {
        int id;
        const char* cls;
        const char* text;
    } first[] = {{301, "STATIC", "Name:"}, {302, "EDIT", ""}, {303, "BUTTON", "Apply"}, {304, "LISTBOX", ""},
                 {305, "pscbitmap", "250"}};
    for (const auto& c : first) {
        ASSERT_NE(GetDlgItem(dlg, c.id), nullptr) << c.id;
        // The page's controls are children of the dialog and siblings of the sheet, which is why
        // GetDlgItem on the dialog finds them.
        EXPECT_EQ(GetParent(GetDlgItem(dlg, c.id)), dlg);
        EXPECT_EQ(class_of(c.id), c.cls);
        EXPECT_EQ(text_of(c.id), c.text);
        if (c.id != 305) {  // the standard controls keep the dialog's font
            EXPECT_EQ(SendMessageA(GetDlgItem(dlg, c.id), WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
        }
    }
    // Placed by the dialog's units, right of the tabs and below the sheet's top.
    RECT item{48, 2, 48 + 90, 2 + 12};
    // Converts the template's dialog units to pixels in place. The offsets of 30 and 20 below are
    // already pixels and must be added after this step: with tabs 60 wide, an item at unit 0 would
    // start 90 pixels right of the sheet's left edge.
    MapDialogRect(dlg, &item);
    const RECT s = rect_in_dialog(sheet), e = rect_in_dialog(GetDlgItem(dlg, 302));
    const int tabw = int(GetWindowLongA(sheet, 0));
    EXPECT_EQ(e.left, s.left + tabw + 30 + item.left);
    EXPECT_EQ(e.top, s.top + 20 + item.top);
    EXPECT_EQ(e.right - e.left, item.right - item.left);
    EXPECT_EQ(e.bottom - e.top, item.bottom - item.top);
    // In the order of the template, just above the sheet window.
    for (int id = 301; id < 305; ++id)
        EXPECT_EQ(GetWindow(GetDlgItem(dlg, id), GW_HWNDNEXT), GetDlgItem(dlg, id + 1)) << id;
    // GW_HWNDNEXT gives the next window down in the z-order, so this closes the chain from 301
    // through 305 to the sheet.
    EXPECT_EQ(GetWindow(GetDlgItem(dlg, 305), GW_HWNDNEXT), sheet);

    // Ordinal classes of every kind; an ordinal title (an icon's) gives no text.
    add(202, "Options");
    EXPECT_EQ(class_of(311), "COMBOBOX");
    EXPECT_EQ(class_of(312), "SCROLLBAR");
    EXPECT_EQ(class_of(313), "BUTTON");
    EXPECT_EQ(text_of(313), "Keep proportions");
    EXPECT_EQ(class_of(314), "STATIC");
    EXPECT_EQ(text_of(314), "");
    EXPECT_FALSE(shown(311)) << "a page added after the first is hidden";

    // An extended template gives a page without controls.
    add(204, "Extended");
    EXPECT_EQ(GetDlgItem(dlg, 331), nullptr);
    // The page without controls still counts as a sheet: it takes index 2, can be selected, and
    // hides the controls of page 0.
    select(2);
    EXPECT_EQ(current(), 2);
    EXPECT_FALSE(shown(301));
}

TEST_F(SheetTest, SheetsAppendedFirstCurrentOthersHidden)
{
    add(201, "One", page1);
    add(202, "Two", page2);
    add(203, "Three", page3);
    EXPECT_EQ(notes(), std::vector<WORD>{0}) << "the first sheet made current";
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(proc(), page1);
    EXPECT_TRUE(shown(301));
    EXPECT_FALSE(shown(311));
    EXPECT_FALSE(shown(321));

    select(2);
    EXPECT_EQ(proc(), page3) << "appended in order";
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_FALSE(shown(301));
    EXPECT_TRUE(shown(321));
    // Three selections that must change nothing: the current sheet, one past the last (valid
    // indexes are 0 to 2), and a negative index.
    select(2);
    select(3);
    select(-1);
    EXPECT_EQ(notes().size(), 2u) << "the current index again, or none, tells nothing";
    EXPECT_EQ(current(), 2);
}

TEST_F(SheetTest, InsertingAndDeletingKeepTheCurrentSheet)
{
    add(201, "One", page1);
    add(202, "Two", page2);
    select(1);
    // Inserting at 0 moves "One" from 0 to 1 and "Two" from 1 to 2. The current index has to
    // follow its sheet, so it becomes 2 while the procedure stays page2.
    add(203, "Three", page3, 0);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(proc(), page2) << "a sheet inserted before the current one leaves it current";
    EXPECT_TRUE(shown(311));
    EXPECT_FALSE(shown(321));

    notes().clear();
    remove(0);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(proc(), page2);
    EXPECT_EQ(GetDlgItem(dlg, 321), nullptr) << "its controls are gone";
    EXPECT_TRUE(notes().empty());

    // Deleting the current sheet makes sheet 0 current and tells the parent.
    remove(1);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(proc(), page1);
    EXPECT_TRUE(shown(301));
    EXPECT_EQ(notes(), std::vector<WORD>{0});
    // An index beyond the last sheet is ignored. Only "One" is left here, and the next call
    // removes it, after which no page procedure is reported.
    remove(5);
    EXPECT_EQ(current(), 0);
    remove(0);
    EXPECT_EQ(GetDlgItem(dlg, 301), nullptr);
    EXPECT_EQ(proc(), nullptr);
}

TEST_F(SheetTest, DeletingTheFirstSheetWhenCurrentShowsTheNext)
{
    add(201, "One", page1);
    add(202, "Two", page2);
    // The current index is 0 both before and after, so it cannot prove the change. The procedure
    // and the visible control do.
    remove(0);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(proc(), page2);
    EXPECT_TRUE(shown(311));
}

TEST_F(SheetTest, ClickOnATab)
{
    add(201, "One", page1);
    add(202, "Two", page2);
    add(203, "Three", page3);
    vxwin_run_until_idle();  // the tabs learn their places as they are painted
    // Tab height in pixels. With a height of 30, tab 1 starts at 10 + 25 = 35 and the click below
    // lands at y 50, its middle.
    const int th = int(GetWindowLongA(sheet, 4));
    notes().clear();
    // Tab 1 below the current one: its rectangle starts 5 pixels into it.
    vxwin_input_click(vxwin_client_point(sheet, 20, 10 + (th - 5) + th / 2), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(notes(), std::vector<WORD>{0});
    vxwin_run_for(1000);
    // y 12 is within the height of tab 0, so x alone puts this click outside. Were it taken as a
    // hit, sheet 0 would become current.
    vxwin_input_click(vxwin_client_point(sheet, 5, 12), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(current(), 1) << "left of the tab column";
}

TEST_F(SheetTest, TabsOutsideTheWindowCannotBeSelected)
{
    SIZE tabs{60, 30};
    SendMessageA(sheet, SHT_SETSIZE, 0, reinterpret_cast<LPARAM>(&tabs));
    SetWindowPos(sheet, nullptr, 0, 0, 300, 60, SWP_NOMOVE | SWP_NOZORDER);
    // One template serves all three sheets, so its control ids occur three times in the dialog and
    // GetDlgItem could not tell them apart. The test relies on the index instead.
    add(203, "A", page1);
    add(203, "B", page2);
    add(203, "C", page3);
    ASSERT_EQ(GetWindowLongA(sheet, 4), 30);
    select(2);  // 2 x 30 + 10 lies below the bottom
    EXPECT_EQ(current(), 0);
    // Tab 1 starts at 30 + 10 = 40, inside the height of 60, and runs on to 70. A tab that is
    // partly in view can still be selected.
    select(1);
    EXPECT_EQ(current(), 1);
}

TEST_F(SheetTest, GreyDialog)
{
    char cls[32] = "";
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "gray_dlg");
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID)) << "a dialog for the dialog manager";
    // The dialog must have painted before its pixels are read.
    vxwin_run_until_idle();
    HDC hdc = GetDC(dlg);
    EXPECT_EQ(GetPixel(hdc, 3, 3), RGB(192, 192, 192));
    ReleaseDC(dlg, hdc);
}

class BitmapControlTest : public AppTest {
protected:
    HWND make(const char* text, int id, DWORD style = 0)
    {
        return CreateWindowExA(0, "pscbitmap", text, WS_CHILD | WS_VISIBLE | style, 300, 200, 40, 40, frame,
                               reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }
    static SIZE size_of(HWND h)
    {
        BITMAP bm{};
        // For text that names no bitmap GetObjectA fails and leaves the zeroed structure alone, so
        // the size reads as 0 x 0.
        GetObjectA(reinterpret_cast<HBITMAP>(GetWindowLongA(h, 0)), sizeof bm, &bm);
        return {bm.bmWidth, bm.bmHeight};
    }
    static COLORREF pixel(HWND h, int x, int y)
    {
        HDC hdc = GetDC(h);
        const COLORREF c = GetPixel(hdc, x, y);
        ReleaseDC(h, hdc);
        return c;
    }
};

TEST_F(BitmapControlTest, BitmapFromTheWindowTextOrTheId)
{
    // Only the empty text falls back on the control's id. The other rows carry ids 1 to 4 and
    // still go by their text. "25O" ends in the letter O, so it is not a number.
    const struct {
        const char* text;
        int id;
        LONG w, h;
    } cases[] = {{"250", 1, 16, 8}, {"", 12, 8, 16}, {"LOGO", 2, 12, 12}, {"99999", 3, 0, 0}, {"25O", 4, 0, 0}};
    for (const auto& k : cases) {
        HWND h = make(k.text, k.id);
        EXPECT_EQ(size_of(h).cx, k.w) << k.text;
        EXPECT_EQ(size_of(h).cy, k.h) << k.text;
        DestroyWindow(h);
    }
    EXPECT_FALSE(IsWindowEnabled(make("250", 5, PSB_DISABLED)));
}

TEST_F(BitmapControlTest, DrawnCentredStretchedOrFitted)
{
    const COLORREF red = RGB(255, 0, 0), grey = RGB(192, 192, 192);
    // The bitmap is 16 x 8 and the control 40 x 40. Centring leaves (40 - 16) / 2 = 12 at the
    // sides and 16 above. Fitting scales by the smaller of 40 / 16 and 40 / 8, that is 2.5, giving
    // 40 x 20 with 10 above. A grey point of -1 means no background is left to check.
    const struct {
        DWORD style;
        POINT red_at, grey_at;
    } cases[] = {
        {0, {20, 20}, {20, 14}},                              // 16 x 8 centred: x 12..27, y 16..23
        {PSB_KEEPRATIO, {20, 20}, {10, 20}},                  // the ratio bit alone changes nothing
        {PSB_STRETCH, {1, 1}, {-1, -1}},                      // all of it
        {PSB_STRETCH | PSB_KEEPRATIO, {1, 12}, {20, 8}},      // 40 x 20 from y 10
    };
    for (const auto& k : cases) {
        HWND h = make("250", 1, k.style);
        vxwin_run_until_idle();
        EXPECT_EQ(pixel(h, k.red_at.x, k.red_at.y), red) << std::hex << k.style;
        if (k.grey_at.x >= 0) {
            EXPECT_EQ(pixel(h, k.grey_at.x, k.grey_at.y), grey) << std::hex << k.style;
        }
        DestroyWindow(h);
    }
}

TEST_F(BitmapControlTest, ClicksWithTheirModifiers)
{
    HWND h = make("250", 7);
    const POINT p = vxwin_client_point(h, 20, 20);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_key(VK_CONTROL, TRUE);
    // The pause keeps this click from pairing with the one before it as a double click. The two
    // clicks that follow have no pause between them, and the second is reported as 0x4002.
    vxwin_run_for(1000);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_key(VK_CONTROL, FALSE);
    vxwin_run_for(1000);
    vxwin_input_key(VK_SHIFT, TRUE);
    vxwin_input_click(p, VK_LBUTTON);
    vxwin_input_key(VK_SHIFT, FALSE);
    vxwin_run_until_idle();
    std::vector<WORD> codes;
    for (const kwin::Command& c : commands()) {
        EXPECT_EQ(LOWORD(c.wp), 7);
        EXPECT_EQ(c.lp, reinterpret_cast<LPARAM>(h));
        codes.push_back(HIWORD(c.wp));
    }
    // The low bits give 1 for a click and 2 for a double click, with 0x4000 added while Ctrl is
    // down and 0x8000 while Shift is.
    EXPECT_EQ(codes, (std::vector<WORD>{0x0001, 0x4001, 0x4002, 0x8001}));
}

TEST_F(BitmapControlTest, NewBitmapReplacesAndDeletesTheOld)
{
    HWND h = make("250", 1);
    // The old handle has to be read before the message, which replaces the value kept in the
    // window.
    HBITMAP old = reinterpret_cast<HBITMAP>(GetWindowLongA(h, 0));
    HBITMAP tall = LoadBitmapA(nullptr, MAKEINTRESOURCEA(10012));
    SendMessageA(h, PSB_SETBITMAP, reinterpret_cast<WPARAM>(tall), 0);
    BITMAP bm;
    // GetObjectA returns 0 for a handle that has been deleted, which shows that the control freed
    // the bitmap it replaced.
    EXPECT_EQ(GetObjectA(old, sizeof bm, &bm), 0);
    EXPECT_EQ(size_of(h).cy, 16);
    vxwin_run_until_idle();
    // The new bitmap is 16 high and centred, so it covers rows 12 to 27. Blue here shows that the
    // control repainted itself after the change.
    EXPECT_EQ(pixel(h, 20, 20), RGB(0, 0, 255));
    DestroyWindow(h);
    EXPECT_EQ(GetObjectA(tall, sizeof bm, &bm), 0) << "the control owns its bitmap";
}

}  // namespace
