// The item types of module boxes: the sub-field every type answers for a point (one table), the
// slider of a list's scroll bar, and the drawing of icons, edit fields, lists, lines and the
// colour list into a box's back buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../interact/tests/appwin.h"
#include "bitmaps.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

constexpr int16_t kNone = -1;

// What a type answers at a point: its sub-field, or kNone.
int16_t hit(const _MITEM& d, int x, int y)
{
    int16_t sub = 0;
    return mbi_type(d.type)->subf(&d, int16_t(x), int16_t(y), &sub) ? sub : kNone;
}

_MITEM item(int16_t type, int16_t x, int16_t y, int16_t w, int16_t h, int16_t misc = 0)
{
    return _MITEM{type, misc, x, y, w, h, 0};
}

// The scroll state the box windows record for the list drawn last.
void last_list(int32_t nobj, int32_t nentry, int32_t first, const _MITEM& d, int top = 1, int cut = 2)
{
    static SLD sld;
    sld = SLD{nobj, nentry, first};
    const RECT bar{d.x + 1, d.y + top, d.x + 14, d.y + d.h - cut + top};
    mbw_scroll(&sld, &bar);
}

TEST(BoxItems, TableOfTypes)
{
    for (int16_t t = 0; t < MB_NTYPES; ++t) {
        const VMTT* v = mbi_type(t);
        ASSERT_NE(v, nullptr) << t;
        EXPECT_EQ(v->defsize, t == MIT_LINE ? sizeof(_MITEM15) : sizeof(_MITEM)) << t;
        EXPECT_EQ(v->datasize == 0, t == MIT_ICON) << t;
    }
    EXPECT_EQ(mbi_type(MIT_COLOR)->datasize, sizeof(MB_COLOR));
    EXPECT_EQ(mbi_type(-1), nullptr);
    EXPECT_EQ(mbi_type(18), nullptr);
}

TEST(BoxItems, SubFieldsOfEveryType)
{
    struct Case {
        _MITEM d;
        int dx, dy;  // from the item's corner
        int16_t sub;
    };
    const _MITEM list = item(MIT_CLIP, 10, 20, 100, 180);
    last_list(5, 5, 0, list);  // every entry shows: the slider at the top of its track
    const Case cases[] = {
        {item(MIT_ICON, 10, 20, 24, 24, 5), 3, 3, 5},
        {item(MIT_BMPNAME, 10, 20, 90, 21), 80, 10, 0},
        {item(MIT_BEDIT, 10, 20, 90, 21), 48, 5, 0},
        {item(MIT_BEDIT, 10, 20, 90, 21), 49, 5, 1},
        // the frame list: its scroll bar within 16 pixels, else rows of 37
        {list, 5, 5, MBS_UP},
        {list, 5, 175, MBS_DOWN},
        {list, 5, 20, MBS_SLIDER},
        {list, 5, 100, MBS_PAGEDOWN},
        {list, 15, 100, kNone},
        {list, 20, 40, 4},
        {list, 20, 74, 5},
        // the character table: rows between the borders, left and right halves
        {item(MIT_CHRTAB, 10, 20, 110, 280), 60, 10, 4},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 59, 10, kNone},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 14, 10, 3},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 30, 50, 5},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 30, 48, kNone},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 70, 272, 14},
        {item(MIT_CHRTAB, 10, 20, 110, 280), 5, 5, MBS_UP},
        // edit fields with units: the field's width decides
        {item(MIT_TEDITH, 10, 20, 70, 21), 48, 5, 0},
        {item(MIT_TEDITH, 10, 20, 70, 21), 49, 5, 1},
        {item(MIT_TEDITH, 10, 20, 70, 21, 30), 30, 5, 0},
        {item(MIT_TEDITH, 10, 20, 70, 21, 30), 31, 5, 1},
        {item(MIT_TEDIT, 10, 20, 90, 21, 60), 49, 5, 1},
        {item(MIT_MEDIT, 10, 20, 90, 21), 48, 5, 0},
        {item(MIT_LEDIT, 10, 20, 90, 21), 40, 5, 0},
        {item(MIT_LEDIT, 10, 20, 90, 21), 41, 5, 1},
        {item(MIT_LEDIT, 10, 20, 90, 21, 20), 21, 5, 1},
        // font sizes: two columns of seven rows
        {item(MIT_FNTSIZE, 10, 20, 100, 147), 10, 0, 0},
        {item(MIT_FNTSIZE, 10, 20, 100, 147), 50, 22, 2},
        {item(MIT_FNTSIZE, 10, 20, 100, 147), 51, 130, 13},
        {item(MIT_TEFF, 10, 20, 16, 128), 3, 35, 2},
        // the macro list: rows of 9 from y + 2, at most 18
        {item(MIT_MACRO, 0, 0, 110, 180), 5, 5, MBS_UP},
        {item(MIT_MACRO, 0, 0, 110, 180), 18, 2, 3},
        {item(MIT_MACRO, 0, 0, 110, 180), 17, 2, kNone},
        {item(MIT_MACRO, 0, 0, 110, 180), 109, 2 + 9 * 17, 20},
        {item(MIT_MACRO, 0, 0, 110, 180), 110, 2, kNone},
        {item(MIT_MACRO, 0, 0, 110, 180), 20, 2 + 9 * 18, kNone},
        // the colour list: the user colour's swatch, settings and selections by rows of 8
        {item(MIT_COLOR, 0, 0, 110, 144), 5, 3, 3},
        {item(MIT_COLOR, 0, 0, 110, 144), 5, 12, MBS_UP},
        {item(MIT_COLOR, 0, 0, 110, 144), 18, 16, 6},
        {item(MIT_COLOR, 0, 0, 110, 144), 27, 16, 6},
        {item(MIT_COLOR, 0, 0, 110, 144), 28, 16, kNone},
        {item(MIT_COLOR, 0, 0, 110, 144), 29, 16, 24},
        {item(MIT_COLOR, 0, 0, 110, 160), 40, 8 * 18, kNone},
        // three edit rows of 26
        {item(MIT_SEDIT, 10, 20, 80, 73), 40, 0, 0},
        {item(MIT_SEDIT, 10, 20, 80, 73), 41, 0, 1},
        {item(MIT_SEDIT, 10, 20, 80, 73), 41, 26, 3},
        {item(MIT_SEDIT, 10, 20, 80, 73), 0, 52, 4},
        // widths above, styles below, within 4 pixels of a position
        {item(MIT_LINE, 0, 20, 110, 58), 6, 10, 0},
        {item(MIT_LINE, 0, 20, 110, 58), 23, 24, 1},
        {item(MIT_LINE, 0, 20, 110, 58), 24, 10, kNone},
        {item(MIT_LINE, 0, 20, 110, 58), 102, 30, 15},
        {item(MIT_LINE, 0, 20, 110, 58), 12, 10, kNone},
        // line ends within 8 pixels of a position
        {item(MIT_LENDS, 0, 20, 110, 26), 15, 5, 0},
        {item(MIT_LENDS, 0, 20, 110, 26), 16, 5, kNone},
        {item(MIT_LENDS, 0, 20, 110, 26), 100, 5, 5},
        // the shadow's cells and fields
        {item(MIT_SHADOW, 10, 20, 110, 110), 28, 53, 0},
        {item(MIT_SHADOW, 10, 20, 110, 110), 77, 102, 8},
        {item(MIT_SHADOW, 10, 20, 110, 110), 78, 89, kNone},
        {item(MIT_SHADOW, 10, 20, 110, 110), 16, 0, 9},
        {item(MIT_SHADOW, 10, 20, 110, 110), 16, 26, 11},
        {item(MIT_SHADOW, 10, 20, 110, 110), 68, 2, 10},
        {item(MIT_SHADOW, 10, 20, 110, 110), 68, 28, 12},
        {item(MIT_SHADOW, 10, 20, 110, 110), 68, 1, kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit(c.d, c.d.x + c.dx, c.d.y + c.dy), c.sub)
            << "type " << c.d.type << " at +" << c.dx << ",+" << c.dy;
}

TEST(BoxItems, PagingFollowsTheSliderOfTheListDrawnLast)
{
    const _MITEM list = item(MIT_MACRO, 0, 0, 110, 180);
    // 20 entries, 5 shown, the first at the top: the slider 17 pixels down.
    last_list(5, 20, 0, list);
    EXPECT_EQ(hit(list, 5, 20), MBS_SLIDER);
    EXPECT_EQ(hit(list, 5, 100), MBS_PAGEDOWN);
    // Scrolled to the end: the slider at the bottom of the track.
    last_list(5, 20, 15, list);
    EXPECT_EQ(hit(list, 5, 20), MBS_PAGEUP);
    EXPECT_EQ(hit(list, 5, 178 - 17 - 5), MBS_SLIDER);
}

// ---- drawing ----

// A box area of 120 x 300 in a memory device context: the background light grey, the selected
// look blue; item records drawn into it.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        static const bool fonts = registerMenuBox(GetModuleHandleA("VXKERNEL.DLL"));
        ASSERT_TRUE(fonts);
        nrm = tbm::blocks(120, 300, {kLight});
        sel = tbm::blocks(120, 300, {kBlue});
        RECT all{0, 0, 120, 300};
        clear();
        rec = MB_DRAWREC{canvas.dc(), all, nullptr, nullptr, nullptr, nrm, sel, 0, 1, 0};
    }
    // The box area back to its light grey.
    void clear()
    {
        HDC hdc = canvas.dc();
        HDC src = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(src, nrm);
        BitBlt(hdc, 0, 0, 120, 300, src, 0, 0, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
    }
    void TearDown() override
    {
        DeleteObject(nrm);
        DeleteObject(sel);
        vxwin_reset();
    }

    int16_t draw(const _MITEM& d, void* data, uint32_t icmask = 0)
    {
        rec.pdef = &d;
        rec.pdata = data;
        rec.icmask = icmask;
        return mbi_type(d.type)->draw(&rec);
    }
    COLORREF at(int x, int y) const { return canvas.at(x, y); }
    // The leftmost and rightmost columns of dark ink in a row band.
    std::pair<int, int> ink(int x0, int x1, int y0, int y1) const
    {
        int lo = x1, hi = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (GetRValue(at(x, y)) < 100) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }

    static constexpr COLORREF kLight = RGB(192, 192, 192), kBlue = RGB(0, 0, 255);
    tbm::Canvas canvas{120, 300};
    HBITMAP nrm = nullptr, sel = nullptr;
    MB_DRAWREC rec{};
};

// A text field over its own buffers.
struct Field {
    char text[32] = {};
    char tmplt[32] = {};
    char valid[2] = "0";
    TED ted{};
    ETD etd{};
    Field(const char* txt, const char* tmp = "", char v = '0')
    {
        std::strcpy(text, txt);
        std::strcpy(tmplt, tmp);
        valid[0] = v;
        ted.ptext = text;
        ted.ptmplt = tmplt;
        ted.pvalid = valid;
        ted.txtlen = int16_t(std::strlen(txt));
        ted.tmplen = int16_t(std::strlen(tmp));
        etd.pted = &ted;
    }
};

TEST_F(Drawing, IconsShowTheirSelectedLookOnlyWhenTheirBitIsSet)
{
    const _MITEM icon = item(MIT_ICON, 10, 10, 20, 20, 33);  // icon number 33 & 31 = 1
    EXPECT_EQ(draw(icon, nullptr, 0x1), 1);
    EXPECT_EQ(at(15, 15), kLight);
    EXPECT_EQ(draw(icon, nullptr, 0x2), 1);
    EXPECT_EQ(at(10, 10), kBlue);
    EXPECT_EQ(at(29, 29), kBlue);
    EXPECT_EQ(at(30, 30), kLight);
}

TEST_F(Drawing, FieldsAlignTheirTextAndAnOverlongOneShowsItsStart)
{
    Field shortf("12"), longf("1234567890123456"), unit("mm");
    MB_BEDIT a{shortf.etd, unit.etd}, b{longf.etd, unit.etd};
    draw(item(MIT_BEDIT, 0, 0, 90, 21), &a);
    draw(item(MIT_BEDIT, 0, 30, 90, 21), &b);
    // the box: white inside a black outline, 50 wide
    EXPECT_EQ(at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(49, 20), RGB(0, 0, 0));
    EXPECT_EQ(at(3, 3), RGB(255, 255, 255));
    const auto [sl, sr] = ink(1, 49, 2, 19);
    EXPECT_GT(sl, 25);   // "12" to the right
    EXPECT_LE(sr, 47);
    const auto [ll, lr] = ink(1, 49, 32, 49);
    EXPECT_LE(ll, 4);    // the long text from the left
    EXPECT_GE(lr, 40);
    // the unit beside the field
    EXPECT_LT(ink(52, 90, 2, 19).first, 60);
}

TEST_F(Drawing, NumbersAreLaidIntoTheirTemplate)
{
    Field number("  1234", "___.__", '9'), plain("12.34");
    MB_BMPNAME a{number.etd}, b{plain.etd};
    draw(item(MIT_BMPNAME, 0, 0, 80, 21), &a);
    draw(item(MIT_BMPNAME, 0, 30, 80, 21), &b);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(at(x, y), at(x, y + 30)) << x << "," << y;
}

TEST_F(Drawing, SliderAtTheTopWhenEveryEntryShows)
{
    MB_MACRO m{};
    m.sld = SLD{10, 4, 2};
    m.sel = -1;
    draw(item(MIT_MACRO, 0, 0, 110, 180), &m);
    // the slider: a 13-pixel square outlined in black at bar top + 17
    EXPECT_EQ(at(1, 18), RGB(0, 0, 0));
    EXPECT_EQ(at(13, 30), RGB(0, 0, 0));
    EXPECT_EQ(at(2, 19), RGB(255, 255, 255));
    EXPECT_EQ(at(11, 28), RGB(128, 128, 128));
    // and the box windows page from there
    SLD s{};
    RECT bar{};
    ASSERT_TRUE(mbw_lastscroll(&s, &bar));
    EXPECT_EQ(s.nentry, 4);
    EXPECT_EQ(bar.top, 1);
    EXPECT_EQ(bar.bottom, 179);
}

TEST_F(Drawing, HighlightedRowsAndTheColourList)
{
    Field user("Paper"), red("Red");
    MB_COLOR c{};
    c.sld = SLD{0, 0, 0};
    c.col[0].spec = 0;
    c.col[0].red = 200;
    c.col[0].green = 30;
    c.col[0].blue = 40;
    c.sel = 1;
    c.t[0] = user.etd;
    c.t[2] = red.etd;
    draw(item(MIT_COLOR, 0, 0, 110, 300), &c);
    EXPECT_EQ(c.sld.nobj, 16);  // never more rows than the record holds
    EXPECT_EQ(at(20, 3), RGB(200, 30, 40));   // the user colour's swatch
    EXPECT_EQ(at(30, 8), RGB(0, 0, 0));       // row 1 highlighted, its top pixel above the letters
    EXPECT_EQ(at(105, 15), RGB(0, 0, 0));
    EXPECT_EQ(at(18, 9), RGB(0, 0, 0));       // its empty swatch's outline
    EXPECT_EQ(at(30, 20), kLight);            // no third row without entries
    // No colour: an outline only.
    c.col[0].spec = 2;
    draw(item(MIT_COLOR, 0, 150, 110, 150), &c);
    EXPECT_EQ(at(18, 151), RGB(0, 0, 0));
    EXPECT_EQ(at(22, 152), kLight);
}

// The list's swatches are drawn by the vector output, through GDI, into a window on the screen.
TEST_F(Drawing, ColourSwatchesInAWindow)
{
    void* scratch = nullptr;
    ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
    std::free(scratch);
    std::vector<uint8_t> mem(65536);
    G_pscrmem = mem.data();
    G_sscrmem = uint32_t(mem.size());
    int32_t list = 0;
    ASSERT_EQ(dsm_ocreate(RK_GSL, RK_FST, &list), 0);
    set_mmpb()->hfstlst = list;
    struct Entry {
        const char* name;
        uint8_t r, g, b;
        uint32_t pattern;
    };
    for (const Entry& e : {Entry{"Red", 220, 0, 0, 0}, Entry{"Green", 0, 160, 0, 0}, Entry{"Blue", 0, 0, 255, 0},
                           Entry{"Hatched", 0, 0, 0, 5}}) {
        NEWCOL c{};
        c.fg.rd = RDEF{0, 0, e.r, e.g, e.b};
        c.pattern = e.pattern;
        c.bk.rd = RDEF{0, 0, 255, 255, 255};
        RDEF got{};
        ASSERT_EQ(dom_colfind(&c, e.name, list, &got), 0) << e.name;
    }
    kwin::register_test_class("SwatchBox", DefWindowProcA, 0);
    HWND box = CreateWindowA("SwatchBox", "", WS_POPUP | WS_VISIBLE, 40, 40, 110, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    HDC dc = GetDC(box);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, nrm);
    BitBlt(dc, 0, 0, 110, 60, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
    MB_COLOR c{};
    c.sld = SLD{0, 4, 0};
    c.col[0].spec = 2;
    c.sel = -1;
    rec.hdc = dc;
    draw(item(MIT_COLOR, 0, 0, 110, 60), &c);
    ReleaseDC(box, dc);
    kwin::expect_picture(box, "colour_swatches", {RECT{28, 6, 110, 16}});  // "TRANSPARENT"
    DestroyWindow(box);
    set_mmpb()->hfstlst = 0;
    G_pscrmem = nullptr;
    G_sscrmem = 0;
}

TEST_F(Drawing, LineWidthsStylesAndEnds)
{
    MB_LINE l{2, -1};
    draw(item(MIT_LINE, 0, 10, 110, 58), &l);
    EXPECT_EQ(at(33 - 4, 20), RGB(0, 0, 0));  // around width position 2
    EXPECT_EQ(at(33 + 3, 12), RGB(0, 0, 0));
    EXPECT_EQ(at(33, 50), kLight);             // no style chosen
    MB_LINE bad{9, 12};                        // outside the table: nothing
    EXPECT_EQ(draw(item(MIT_LINE, 0, 100, 110, 58), &bad), 1);
    MB_LENDS e{1, 2};
    draw(item(MIT_LENDS, 0, 200, 110, 26), &e);
    EXPECT_EQ(at(18, 200), kBlue);   // start picture 1
    EXPECT_EQ(at(91, 225), kBlue);   // end picture 3 + 2
    EXPECT_EQ(at(36, 210), kLight);
}

TEST_F(Drawing, AFontListWithoutRowsShowsNothing)
{
    MB_FONT f{};
    f.sld = SLD{0, 3, 0};
    f.sel = 0;
    const _MITEM d = item(MIT_FONT, 0, 0, 110, 230);
    EXPECT_EQ(draw(d, &f), 1);
    EXPECT_EQ(hit(d, 40, 40), kNone);
    f.sld.nobj = 10;
    draw(d, &f);
    EXPECT_EQ(hit(d, 17, 22), 4);  // rows of 220 / 10
    EXPECT_EQ(hit(d, 16, 22), kNone);
}

}  // namespace

namespace {

// The owner-drawn lists of module boxes, each with its first row highlighted and then plain: the
// row's top pixel holds no letter, so that the letters keep clear of the list's edge, and the
// letters show below it.
TEST_F(Drawing, TheFirstRowsLettersStandClearOfTheListsTop)
{
    Field name("HELLO");
    MB_COLOR colour{};
    colour.t[0] = name.etd;
    MB_MACRO macro{};
    macro.sld = SLD{0, 1, 0};
    macro.t[0] = name.etd;
    struct Case {
        const char* list;
        _MITEM d;
        void* data;
        int16_t* sel;
        RECT row;  // the first row's highlight
    } cases[] = {
        {"colour", item(MIT_COLOR, 0, 0, 110, 300), &colour, &colour.sel, RECT{28, 0, 106, 8}},
        {"macro", item(MIT_MACRO, 0, 0, 110, 180), &macro, &macro.sel, RECT{18, 2, 106, 11}},
    };
    for (const Case& c : cases) {
        for (int16_t sel : {int16_t(0), int16_t(-1)}) {
            clear();
            *c.sel = sel;
            draw(c.d, c.data);
            const COLORREF letter = sel == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
            int letters_below = 0;
            for (int x = c.row.left + 1; x < c.row.right - 1; ++x) {
                EXPECT_NE(at(x, c.row.top), letter) << c.list << " sel " << sel << " at " << x;
                for (int y = c.row.top + 1; y < c.row.bottom; ++y)
                    letters_below += at(x, y) == letter;
            }
            EXPECT_GT(letters_below, 10) << c.list << " sel " << sel;
            if (sel == 0) {
                EXPECT_EQ(at(c.row.left + 1, c.row.top), RGB(0, 0, 0)) << c.list;
            }
        }
    }
}

}  // namespace
