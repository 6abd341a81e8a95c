// The status bar and the application window's status glue: fields, their layout and drawing,
// help texts, the toolbar's view, page and key displays, the module bar's strip.

#include "appwin.h"

#include <cstring>
#include <string>

#include "vxk/keycode.h"
#include "vxk/ted.h"

namespace {

using kwin::AppTest;
using kwin::client_pixels;
using kwin::kGrey;
using kwin::kLight;
using kwin::kWhite;

class StatusTest : public AppTest {
protected:
    // The boxes of the bar's middle row from left to right, as [left, right) of their sunken
    // edges: a dark line opens a box, a white one closes it.
    std::vector<std::pair<int, int>> boxes()
    {
        const kwin::Pixels p = client_pixels(status);
        std::vector<std::pair<int, int>> out;
        const int y = 3;  // the boxes' first row inside: above any text
        for (int x = 1; x < p.w - 1; ++x) {
            if (p.at(x, y) == kGrey && p.at(x - 1, y) == kLight)
                out.emplace_back(x, -1);
            if (p.at(x, y) == kWhite && p.at(x + 1, y) == kLight && !out.empty())
                out.back().second = x + 1;
        }
        return out;
    }
    RECT client()
    {
        RECT r;
        GetClientRect(status, &r);
        return r;
    }
    std::string text_of(HWND h)
    {
        char s[300] = "";
        GetWindowTextA(h, s, sizeof s);
        return s;
    }
    // Non-grey pixels in a rectangle of the bar: text drawn there.
    int ink(const RECT& r)
    {
        const kwin::Pixels p = client_pixels(status);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += p.at(x, y) != kLight && p.at(x, y) != kWhite && p.at(x, y) != kGrey;
        return n;
    }
};

TEST_F(StatusTest, FieldIdsAndLayoutFromTheRight)
{
    int16_t id[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sta_alloc(STA_TEXT, int16_t(40 + 10 * i), 0, &id[i]), 0);
    EXPECT_EQ(id[0], 1);
    EXPECT_EQ(id[1], 2);
    EXPECT_EQ(id[2], 3);
    const int right = client().right - 8;
    // Field 3 (60 wide) is rightmost, then 2 (50), then 1 (40), 2 pixels apart; the text area
    // fills what remains from x = 8.
    using Boxes = std::vector<std::pair<int, int>>;
    EXPECT_EQ(boxes(), (Boxes{{8, right - 156}, {right - 154, right - 114}, {right - 112, right - 62}, {right - 60, right}}));

    // Placed left of the others, the next field takes the place beside the text area.
    int16_t left = 0;
    ASSERT_EQ(sta_alloc(STA_METER, 30, 1, &left), 0);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(boxes().size(), 5u);
    EXPECT_EQ(boxes()[1], std::make_pair(right - 186, right - 156));

    // Removing field 2 closes its gap; ids go on from the highest in use.
    ASSERT_EQ(sta_rel(2), 0);
    EXPECT_EQ(boxes(), (Boxes{{8, right - 136}, {right - 134, right - 104}, {right - 102, right - 62}, {right - 60, right}}));
    int16_t next = 0;
    ASSERT_EQ(sta_alloc(STA_TEXT, 10, 0, &next), 0);
    EXPECT_EQ(next, 5);
}

TEST_F(StatusTest, StatusCodes)
{
    int16_t text = 0, meter = 0;
    ASSERT_EQ(sta_alloc(STA_TEXT, 50, 0, &text), 0);
    ASSERT_EQ(sta_alloc(STA_METER, 50, 0, &meter), 0);
    int16_t untouched = 77;
    EXPECT_EQ(sta_alloc(2, 50, 0, &untouched), -20);
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(sta_text(meter, "x"), STA_ETYPE);
    EXPECT_EQ(sta_meter(text, 5), STA_ETYPE);
    EXPECT_EQ(sta_text(9, "x"), STA_ENOFIELD);
    EXPECT_EQ(sta_meter(9, 5), STA_ENOFIELD);
    EXPECT_EQ(sta_rel(9), STA_ENOFIELD);
    EXPECT_EQ(sta_text(0, "the text area is no field"), STA_ENOFIELD);

    DestroyWindow(status);
    EXPECT_EQ(sta_alloc(STA_TEXT, 50, 0, &untouched), STA_ENOBAR);
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(sta_rel(text), STA_ENOBAR);
    EXPECT_EQ(sta_text(text, "x"), STA_ENOFIELD);
    EXPECT_EQ(sta_meter(meter, 5), STA_ENOFIELD);
}

TEST_F(StatusTest, MeterShowsItsPercentageAsARaisedBar)
{
    int16_t meter = 0;
    ASSERT_EQ(sta_alloc(STA_METER, 202, 0, &meter), 0);
    const RECT c = client();
    // The meter's inside: the field shrunk by one pixel. The bar's top edge is a white line one
    // pixel shorter than the bar, which no text colours.
    const int left = c.right - 8 - 202 + 1, width = 200, row = 3;
    auto bar = [&] {
        const kwin::Pixels p = client_pixels(status);
        int n = 0;
        for (int x = left; x < left + width; ++x)
            n += p.at(x, row) == kWhite;
        return n ? n + 1 : 0;
    };
    const struct {
        int16_t pct;
        int shown;
    } cases[] = {{50, 100}, {100, 200}, {150, 200}, {1, 2}, {0, 0}, {-5, 0}, {99, 198}};
    for (const auto& k : cases) {
        EXPECT_EQ(sta_meter(meter, k.pct), 0);
        EXPECT_EQ(bar(), k.shown) << k.pct;
    }
}

TEST_F(StatusTest, TextFieldsShowTheirTextAndReleaseItWithTheBar)
{
    int16_t id = 0;
    ASSERT_EQ(sta_alloc(STA_TEXT, 120, 0, &id), 0);
    const RECT c = client();
    const RECT field{c.right - 8 - 118, 3, c.right - 9, c.bottom - 3};
    EXPECT_EQ(ink(field), 0);
    ASSERT_EQ(sta_text(id, "Unpacking field text"), 0);
    EXPECT_GT(ink(field), 20);
    EXPECT_NE(GlobalFindAtom("Unpacking field text"), 0);
    ASSERT_EQ(sta_text(id, std::string(400, 'x').c_str()), 0) << "cut to an atom's 255 characters";
    EXPECT_EQ(GlobalFindAtom("Unpacking field text"), 0) << "the old text is released";
    ASSERT_EQ(sta_text(id, "Reversing field text"), 0);
    DestroyWindow(status);
    EXPECT_EQ(GlobalFindAtom("Reversing field text"), 0);
}

TEST_F(StatusTest, HelpTextRepaintsOnlyWhenItChangesAndWhileShown)
{
    const RECT area{11, 3, 200, client().bottom - 3};
    HT_show("First help|First");
    EXPECT_EQ(text_of(status), "First help");
    ASSERT_GT(ink(area), 20);
    // Paint over the text: the same text again leaves the paint alone.
    HDC hdc = GetDC(status);
    FillRect(hdc, &area, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    ReleaseDC(status, hdc);
    HT_show("First help|Other bubble");
    vxwin_run_until_idle();
    EXPECT_EQ(ink(area), 0);
    HT_show("Second help");
    EXPECT_GT(ink(area), 20);

    // Switched off, a new text is kept but not shown until the display comes on again.
    HT_SET(0);
    EXPECT_EQ(ink(area), 0);
    HT_show("Third help");
    EXPECT_EQ(text_of(status), "Third help");
    EXPECT_EQ(ink(area), 0);
    HT_SET(1);
    EXPECT_GT(ink(area), 20);
}

TEST_F(StatusTest, HelpTextsSplitAndLock)
{
    char bubble[HT_TEXTLEN];
    HT_show("Show full page view|Full Page View");
    EXPECT_EQ(text_of(status), "Show full page view");
    EXPECT_STREQ(BHT_getstring(bubble), "Full Page View");
    HT_show("No bubble here");
    EXPECT_EQ(text_of(status), "No bubble here");
    EXPECT_STREQ(BHT_getstring(bubble), "");
    HT_show("Two|bars|in it");
    EXPECT_STREQ(BHT_getstring(bubble), "bars|in it");

    // A bubble part longer than the buffer is cut to it.
    HT_show(("s|" + std::string(500, 'b')).c_str());
    EXPECT_EQ(std::strlen(BHT_getstring(bubble)), size_t(HT_TEXTLEN - 1));

    // Locked: the first lock clears the status text, and only the bubble text changes.
    HT_show("Before|b0");
    HT_lock();
    EXPECT_EQ(text_of(status), "");
    HT_lock();
    HT_show("Locked|b1");
    EXPECT_EQ(text_of(status), "");
    EXPECT_STREQ(BHT_getstring(bubble), "b1");
    HT_unlock(1);
    HT_show("Still locked|b2");
    EXPECT_EQ(text_of(status), "");
    HT_unlock(5);
    HT_show("Unlocked|b3");
    EXPECT_EQ(text_of(status), "Unlocked");
    HT_lock();
    EXPECT_EQ(text_of(status), "") << "the count went to 0, not below";
    HT_unlock(1);
}

TEST_F(StatusTest, MouseOverTheBarClearsHelpAndKeyDisplay)
{
    HT_show("Some help|bubble");
    SC_set(int16_t(0x8C01));
    vxwin_input_mouse_move(vxwin_client_point(status, 100, 10).x, vxwin_client_point(status, 100, 10).y);
    vxwin_run_until_idle();
    char bubble[HT_TEXTLEN];
    EXPECT_EQ(text_of(status), "");
    EXPECT_STREQ(BHT_getstring(bubble), "");
    EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_KEYTEXT)), "");
    EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_KEYALT), 0u);
}

TEST_F(StatusTest, KeyDisplay)
{
    SC_set(0);  // whatever an earlier test left
    const struct {
        uint16_t code;
        const char* text;
        bool alt, ctrl, lshift, rshift;
    } cases[] = {
        {0x8C01, "UP", true, true, false, false},
        {0x8101, "UP", false, false, false, true},
        {0x2035, "# 5", false, false, false, false},
        {0x6035, "# 5", false, false, false, false},
        {0x800C, "HOM", false, false, false, false},
        {0x801C, "???", false, false, false, false},
        {0x001D, "???", false, false, false, false},
        {0x8005, "???", false, false, false, false},
        {0x0020, "SPC", false, false, false, false},
        {0x0209, "TAB", false, false, true, false},
        {0x0241, "A", false, false, true, false},
        {0x88E4, "\xE4", true, false, false, false},
        {0x0800, "???", true, false, false, false},
        {0x0000, "", false, false, false, false},
    };
    for (const auto& k : cases) {
        SC_set(int16_t(k.code));
        EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_KEYTEXT)), k.text) << std::hex << k.code;
        EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_KEYALT), UINT(k.alt)) << std::hex << k.code;
        EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_KEYCTRL), UINT(k.ctrl)) << std::hex << k.code;
        EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_KEYLSHIFT), UINT(k.lshift)) << std::hex << k.code;
        EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_KEYRSHIFT), UINT(k.rshift)) << std::hex << k.code;
    }
    // The code on show again draws nothing.
    SC_set(int16_t(0x8C01));
    SetDlgItemTextA(toolbar, TB_KEYTEXT, "mark");
    SC_set(int16_t(0x8C01));
    EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_KEYTEXT)), "mark");
}

TEST_F(StatusTest, ViewAndPageButtons)
{
    auto checked = [&](int first) {
        std::string s;
        for (int id = first; id < first + 3; ++id)
            s += IsDlgButtonChecked(toolbar, id) ? '1' : '0';
        return s;
    };
    const struct {
        int16_t v;
        const char* dm;   // buttons 1..3 after DRAW_DM
        const char* dm2;  // buttons 4..6 after DRAW_DM2
    } cases[] = {{1, "010", "100"}, {0, "100", "100"}, {2, "001", "010"},
                 {3, "001", "001"}, {-1, "000", "000"}, {7, "000", "000"}};
    for (const auto& k : cases) {
        DRAW_DM(&k.v);
        DRAW_DM2(&k.v);
        EXPECT_EQ(checked(1), k.dm) << k.v;
        EXPECT_EQ(checked(4), k.dm2) << k.v;
    }

    char text[] = "     12";
    char tmplt[] = "____";
    TED ted{text, tmplt, const_cast<char*>("9"), 0, 0, 0, 0, 0, 0, 7, 4, 0};
    DPGPB pg{0x8 | 0x4, &ted, 0};
    DRAW_PG(&pg);
    EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_MASTER), 1u);
    EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_LEFTPAGE), 0u);
    EXPECT_EQ(IsDlgButtonChecked(toolbar, TB_RIGHTPAGE), 1u);
    EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_PAGENUM)), "12");
}

TEST_F(StatusTest, FieldTextLaidIntoItsTemplate)
{
    const struct {
        const char* text;
        const char* tmplt;
        const char* shown;
    } cases[] = {
        {"      1234", "______.__", "12.34"},  // places left over are dropped with the blanks
        {"-1234", "______.__", "-12.34"},
        {"1234567", "___.__", "345.67"},  // what finds no place on the left is lost
        {"5", "No. ___", "5"},           // template text before the first place filled goes too
        {"", "___", ""},
        {"42", "__ mm", "42 mm"},
    };
    for (const auto& k : cases) {
        TED ted{const_cast<char*>(k.text), const_cast<char*>(k.tmplt), const_cast<char*>("8"), 0, 0, 0, 0, 0, 0,
                int16_t(std::strlen(k.text)), int16_t(std::strlen(k.tmplt)), 0};
        fhSetDlgItemTED(toolbar, TB_PAGENUM, &ted);
        EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_PAGENUM)), k.shown) << k.text << " in " << k.tmplt;
    }
}

TEST_F(StatusTest, ModuleBarStripIsInvalidated)
{
    vxwin_run_until_idle();
    RECT r;
    ASSERT_FALSE(GetUpdateRect(modbar, &r, FALSE));
    MOD_CHG(5, 1);
    ASSERT_TRUE(GetUpdateRect(modbar, &r, FALSE));
    const int x0 = GetSystemMetrics(SM_CXSIZE) / 2 + 1;
    EXPECT_EQ(r.left, x0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, std::min(300, x0 + 26 * 10));
    EXPECT_EQ(r.bottom, 32);
}

TEST_F(StatusTest, GlueWithoutApplicationWindowDoesNothing)
{
    wind_setapp(nullptr);
    HT_show("Nowhere|bubble kept");
    char bubble[HT_TEXTLEN];
    EXPECT_STREQ(BHT_getstring(bubble), "bubble kept");
    EXPECT_EQ(text_of(status), "Velmora Status Bar");
    SC_set(0x41);
    MOD_RDRW();
    HT_SET(0);
    EXPECT_EQ(text_of(GetDlgItem(toolbar, TB_KEYTEXT)), "");
}

TEST_F(StatusTest, Picture)
{
    int16_t meter = 0, text = 0;
    ASSERT_EQ(sta_alloc(STA_METER, 120, 0, &meter), 0);
    ASSERT_EQ(sta_alloc(STA_TEXT, 100, 1, &text), 0);
    ASSERT_EQ(sta_meter(meter, 60), 0);
    ASSERT_EQ(sta_text(text, "Importing"), 0);
    HT_show("Imports a text file|Import");
    SetWindowPos(status, nullptr, 0, 0, 420, 24, SWP_NOMOVE | SWP_NOZORDER);
    vxwin_run_until_idle();
    // Text areas in window coordinates: the help text, the field's text and the percentage.
    kwin::expect_picture(status, "status_bar", {{11, 3, 150, 21}, {190, 3, 288, 21}, {330, 3, 380, 21}});
}

}  // namespace
