// Colour values as text in every colour system, the parser's refusals, and the module bar's
// colour element: its rows, scrolling, choices, the user colour edited as text and the colour
// list module's dialog.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../runtime/seam.h"
#include "../../store/tests/fixture.h"
#include "../colset.h"
#include "vxk/boxitems.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/module.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxwin.h"
#include "vxwin/testing.h"

// The colour modules as the tests want them: a separation module that converts RGB to the ink
// systems by taking the bytes as they are (the kernel complements them), and a colour list module
// whose dialog makes a given choice.
namespace {
bool g_separation = false;
constexpr int32_t kSepId = 0x53455021;
struct ListModule {
    int32_t calls = 0;
    int32_t cidx = 0;
    int32_t answer = 0;  // its dialog's answer
    int32_t choose = 0;  // the choice it stores
} g_list;
}  // namespace

int32_t evn_mfind(uint32_t xid, int32_t* pindex)
{
    if (pindex)
        *pindex = 0;
    return g_separation && xid == vx_fourcc("xCOL") ? kSepId : 0;
}

int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par)
{
    if (id == kSepId && fnc == 2) {
        auto* cv = static_cast<MXFP_CS_CONV*>(par);
        if (cv->dformat == 0) {
            const uint8_t k = cv->sformat == 3 ? cv->src.cymk.k : 255;
            cv->dst.rgb = {0, uint8_t(cv->src.bytes[1] * k / 255), uint8_t(cv->src.bytes[2] * k / 255),
                           uint8_t(cv->src.bytes[3] * k / 255)};
        } else {
            cv->dst = cv->src;
            cv->dst.bytes[0] = cv->dformat == 3 ? 255 : 0;
        }
        return 0;
    }
    if (id == int32_t(vx_fourcc("@COL")) && fnc == 0) {
        auto* d = static_cast<MXFP_COL_DIAL*>(par);
        ++g_list.calls;
        g_list.cidx = d->cidx;
        if (g_list.answer)
            *d->pci = g_list.choose;
        return g_list.answer;
    }
    return -112;
}

namespace {

using vxt::make;

// Alerts shown, by number and text.
std::vector<std::pair<int, std::string>> g_alerts;
int16_t record_alert(const vxk_seam::AlertView& v)
{
    g_alerts.emplace_back(v.n, v.text);
    return 1;
}

RDEF rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t view = 0)
{
    RDEF d{};
    d.view = view;
    d.red = r;
    d.green = g;
    d.blue = b;
    return d;
}

std::string text_of(RDEF r)
{
    char buf[64];
    EXPECT_EQ(rdef_to_txt(buf, r, 63, -1), 0);
    return buf;
}

class ColourText : public vxt::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        vxk_seam::set_alert_hook(record_alert);
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
        g_alerts.clear();
        g_separation = false;
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        set_mmpb()->flags = 0;
        g_separation = false;
        StoreTest::TearDown();
    }
};

TEST_F(ColourText, Written)
{
    struct Case {
        bool separation;
        RDEF r;
        const char* text;
    } cases[] = {
        {false, rgb(255, 128, 0), "R100 G50.2 B0"},
        {false, rgb(255, 255, 255, 4), "0"},       // grey: the ink amount
        {false, rgb(0, 0, 0, 4), "100"},
        {false, rgb(255, 128, 0, 2), "R100 G50.2 B0"},  // no separation module: RGB
        {false, rgb(255, 255, 255, 9), "0"},      // a system above grey is grey
        {true, rgb(255, 128, 0, 2), "C0 Y49.8 M100"},
        {true, rgb(255, 128, 0, 3), "C0 Y49.8 M100 K0"},
        {true, rgb(51, 0, 12, 1), "I0 H30.7 S20"},  // the hue word is hundredths of a degree
    };
    for (const Case& c : cases) {
        g_separation = c.separation;
        EXPECT_EQ(text_of(c.r), c.text) << c.text;
    }
    char cut[8];
    ASSERT_EQ(rdef_to_txt(cut, rgb(255, 128, 0), 6, 0), 0);
    EXPECT_STREQ(cut, "R100 G");
}

TEST_F(ColourText, Parsed)
{
    struct Case {
        const char* text;
        bool separation;
        int32_t status;
        int alert;     // 0 none
        int view;      // the system entered
        uint8_t red;   // of the RGB value
    } cases[] = {
        {"R100 G50.2 B0", false, 0, 0, 0, 255},
        {"r100  g50.2", false, 0, 0, 0, 255},
        {"50", false, 0, 0, 4, 127},       // grey 50 % ink
        {"", false, 0, 0, 4, 255},         // grey 0
        {"   ", false, 0, 0, 4, 255},
        {"R0.19", false, 0, 0, 0, 0},      // a second decimal is dropped, not rounded
        {"R0.2", false, 0, 0, 0, 1},
        {"R150", false, 0, 0, 0, 255},     // limited to 100 %
        {"R99999999999999", false, 0, 0, 0, 255},
        {"R1.2.3", false, COL_EINPUT, 95, 0, 0},
        {"R10 R20", false, COL_EINPUT, 96, 0, 0},
        {"X10", false, COL_EINPUT, 94, 0, 0},
        {"R10 C20", false, COL_EINPUT, 93, 0, 0},
        {"R10 50", false, COL_EINPUT, 93, 0, 0},
        {"R C", false, COL_EINPUT, 95, 0, 0},
        {"R", false, COL_EINPUT, 95, 0, 0},  // a value is missing at the end
        {"C10 Y20 M30", false, COL_EINPUT, 67, 0, 0},
        {"c10 y20 m30 k40", true, 0, 0, 3, 137},
        {"C10 K5", true, 0, 0, 3, 217},
        {"K5 C10 M3", true, 0, 0, 3, 217},
        {"C10 Y20 M30", true, 0, 0, 2, 229},
        {"C10 H20", true, COL_EINPUT, 93, 0, 0},
        {"I10 H400 S5", true, 0, 0, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_separation = c.separation;
        g_alerts.clear();
        RDEF r = rgb(1, 2, 3, 7);
        EXPECT_EQ(analyze_col(c.text, &r, -1), c.status);
        if (c.alert) {
            ASSERT_EQ(g_alerts.size(), 1u);
            EXPECT_EQ(g_alerts[0].first, c.alert);
            EXPECT_EQ(r.red, 1);  // unchanged
            EXPECT_EQ(r.view, 7);
            continue;
        }
        EXPECT_TRUE(g_alerts.empty());
        EXPECT_EQ(r.view, c.view);
        EXPECT_EQ(r.spec, 0);
        EXPECT_EQ(r.red, c.red);
    }
    // The character that is refused is named; the hue keeps its word.
    g_separation = false;
    g_alerts.clear();
    RDEF r{};
    analyze_col("X10", &r, 0);
    EXPECT_NE(g_alerts.at(0).second.find("'X'"), std::string::npos);
    g_separation = true;
    ASSERT_EQ(analyze_col("H400", &r, -1), 0);
    EXPECT_EQ(text_of(r), "I0 H360 S0");
    // Text in canonical form after a successful parse only.
    char text[40] = "r100  g50.2";
    EXPECT_EQ(col_txtcol(text, &r, 39, 0), 0);
    EXPECT_STREQ(text, "R100 G50.2 B0");
    std::strcpy(text, "R1.2.3");
    EXPECT_EQ(col_txtcol(text, &r, 39, 0), COL_EINPUT);
    EXPECT_STREQ(text, "R1.2.3");
}

TEST_F(ColourText, DisplayNames)
{
    set_mmpb()->hfstlst = make(RK_GSL, RK_FST);
    NEWCOL c{};
    c.fg.rd = rgb(10, 20, 30);
    RDEF ref{};
    ASSERT_EQ(dom_colfind(&c, "Sky", 0, &ref), 0);
    char name[260];
    EXPECT_EQ(pmo_coltxt(ref, 0, name), 0);
    EXPECT_STREQ(name, "Sky");
    RDEF none{};
    none.spec = 2;
    EXPECT_EQ(pmo_coltxt(none, 0, name), 0);
    EXPECT_STREQ(name, "None");
    EXPECT_EQ(pmo_coltxt(rgb(255, 128, 0), 0, name), 0);
    EXPECT_STREQ(name, "R100 G50.2 B0");
    EXPECT_EQ(pmo_flut(0), 0);  // no colour list module
}

// ---- the colour element ----

// An element with its 18 row fields as a module keeps them.
struct Element {
    char text[18][15] = {};
    TED ted[18] = {};
    MB_COLOR m{};
    Element()
    {
        for (int i = 0; i < 18; ++i) {
            ted[i].ptext = text[i];
            ted[i].txtlen = 14;
            m.t[i].pted = &ted[i];
        }
        m.col[0] = rgb(255, 255, 255);
        ted[1].n = -2;
    }
    std::string row(int i) const { return text[i]; }
    int32_t choice() const { return ted[1].n; }
};

class ColourElement : public ColourText {
protected:
    void SetUp() override
    {
        ColourText::SetUp();
        vxwin_reset();
        usi_sthwnd(nullptr);
        set_colours(20);
        g_list = ListModule{};
    }
    void TearDown() override
    {
        vxwin_reset();
        ColourText::TearDown();
    }
    // A fresh list in force of n colours "Colour 1".. "Colour n".
    void set_colours(int n)
    {
        set_mmpb()->hfstlst = make(RK_GSL, RK_FST);
        for (int i = 1; i <= n; ++i) {
            NEWCOL c{};
            c.fg.rd = rgb(uint8_t(i), 0, 0);
            RDEF ref{};
            ASSERT_EQ(dom_colfind(&c, ("Colour " + std::to_string(i)).c_str(), 0, &ref), 0);
        }
    }
    Element e;
};

TEST_F(ColourElement, RowsScrollingAndClamping)
{
    EXPECT_EQ(pmo_raster(nullptr, &e.m, -1, 0), 0);
    EXPECT_EQ(e.m.sld.nentry, 20);
    EXPECT_EQ(e.m.sld.nobj, 16);
    EXPECT_EQ(e.row(0), "R100 G100 B100");
    EXPECT_EQ(e.row(1), "None          ");
    EXPECT_EQ(e.row(2), "Colour 1      ");
    EXPECT_EQ(e.row(17), "Colour 16     ");
    EXPECT_EQ(e.m.sel, 0);
    for (int i = 0; i < 10; ++i)
        pmo_raster(nullptr, &e.m, 1, 0);
    EXPECT_EQ(e.m.sld.slindex, 4);  // 20 colours, 16 rows
    EXPECT_EQ(e.row(2), "Colour 5      ");
    EXPECT_EQ(e.row(17), "Colour 20     ");
    pmo_raster(nullptr, &e.m, 0, 0);
    EXPECT_EQ(e.m.sld.slindex, 3);
    pmo_raster(nullptr, &e.m, 2, 99);
    EXPECT_EQ(e.m.sld.slindex, 4);
    pmo_raster(nullptr, &e.m, 2, -5);
    EXPECT_EQ(e.m.sld.slindex, 0);
    // Fewer colours than rows: the rest are blank, and nothing scrolls.
    set_colours(3);
    pmo_raster(nullptr, &e.m, 1, 0);
    EXPECT_EQ(e.m.sld.slindex, 0);
    EXPECT_EQ(e.row(4), "Colour 3      ");
    EXPECT_EQ(e.row(5), "              ");
}

TEST_F(ColourElement, ChoosingRows)
{
    pmo_raster(nullptr, &e.m, 2, 2);
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 22 + 3, 0), 1);  // the second visible colour
    EXPECT_EQ(e.choice(), 3);
    EXPECT_EQ(e.m.sel, 3);
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 22 + 3, 0), 0);  // the same again changes nothing
    // Scrolled out of view the choice stays and nothing is highlighted.
    pmo_raster(nullptr, &e.m, 2, 4);
    EXPECT_EQ(e.m.sel, -1);
    EXPECT_EQ(pmo_mtor(&e.m).spec, 1);
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 22 + 1, 0), 1);
    EXPECT_EQ(e.choice(), -1);
    EXPECT_EQ(pmo_mtor(&e.m).spec, 2);
    // A row without a colour cannot be chosen.
    set_colours(3);
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 22 + 6, 0), 0);
    EXPECT_EQ(e.choice(), -1);
    // The chosen colour leaving the list moves the choice to the last colour, or to the user
    // colour when none is left.
    pmo_raster(nullptr, &e.m, 22 + 4, 0);
    EXPECT_EQ(e.choice(), 2);
    set_colours(2);
    pmo_raster(nullptr, &e.m, -1, 0);
    EXPECT_EQ(e.choice(), 1);
    set_colours(0);
    pmo_raster(nullptr, &e.m, -1, 0);
    EXPECT_EQ(e.choice(), -2);
    EXPECT_EQ(e.m.sel, 0);
}

TEST_F(ColourElement, ValuesInAndOut)
{
    RDEF none{};
    none.spec = 2;
    RDEF ref{};
    ref.spec = 1;
    ref.blue = 17;
    for (RDEF r : {rgb(10, 20, 30, 4), none, ref}) {
        pmo_rtom(r, &e.m);
        const RDEF back = pmo_mtor(&e.m);
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << int(r.spec);
    }
    // A list colour is highlighted on the row that shows it.
    pmo_raster(nullptr, &e.m, 2, 4);
    pmo_rtom(ref, &e.m);
    EXPECT_EQ(e.m.sel, 17 - 4 + 2);
}

TEST_F(ColourElement, UserColourTypedAsText)
{
    std::string typed;
    vxwin_set_dialog_hook(
        [](void* ctx, const VxDialogInfo* info) {
            const auto* t = static_cast<std::string*>(ctx);
            SetDlgItemTextA(info->hwnd, 8, t->c_str());
            vxwin_dialog_press(info->hwnd, IDOK);
        },
        &typed);
    pmo_raster(nullptr, &e.m, 22 + 2, 0);
    typed = "R100 G0 B0";
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 3, 0), 1);
    EXPECT_EQ(e.choice(), -2);
    EXPECT_EQ(e.row(0), "R100 G0 B0    ");
    EXPECT_EQ(e.m.col[0].red, 255);
    EXPECT_EQ(e.m.col[0].green, 0);
    // Text that does not parse is reported and changes nothing.
    typed = "R1.2.3";
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 3, 0), 0);
    EXPECT_EQ(g_alerts.at(0).first, 95);
    EXPECT_EQ(e.m.col[0].green, 0);
    EXPECT_EQ(e.row(0), "R100 G0 B0    ");
}

TEST_F(ColourElement, ColourListDialog)
{
    pmo_raster(nullptr, &e.m, 2, 3);
    // Rows 0 and 1 edit the user colour, a list row its colour.
    pmo_raster(nullptr, &e.m, 4 + 1, 0);
    EXPECT_EQ(g_list.cidx, -1);
    pmo_raster(nullptr, &e.m, 4 + 4, 0);
    EXPECT_EQ(g_list.cidx, 5);
    EXPECT_EQ(e.choice(), -2);  // no change reported
    // The module's choice is followed.
    g_list.answer = 1;
    g_list.choose = 7;
    EXPECT_EQ(pmo_raster(nullptr, &e.m, 4 + 2, 0), 1);
    EXPECT_EQ(e.choice(), 7);
    EXPECT_EQ(e.m.sel, 7 - 3 + 2);
    // A row below the list opens nothing.
    set_colours(2);
    const int32_t calls = g_list.calls;
    pmo_raster(nullptr, &e.m, 4 + 9, 0);
    EXPECT_EQ(g_list.calls, calls);
}

}  // namespace
