// The element functions of module boxes: icon groups, line fields to and from line definitions,
// the special keys of the setup, deleting the selected frames, the clipboard box's thumbnails and
// the colour swatches.

#include "menukit.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "bitmaps.h"
#include "vxk/alert.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/keycode.h"
#include "vxk/output.h"
#include "vxk/vector.h"
#include "vxk/raster.h"

namespace {

using Strings = std::vector<std::string>;
Strings calls;
int16_t alert_answer = 1;
uint32_t colours_in_force = 0;

void call(const std::string& s) { calls.push_back(s); }

}  // namespace

void DRAW_SM(MB_HD* phd) { call("draw " + std::to_string(phd->icmask)); }
int16_t fom_alert(int16_t n, ...)
{
    call("alert " + std::to_string(n));
    return alert_answer;
}
void nkc_set(uint32_t flags)
{
    char s[24];
    std::snprintf(s, sizeof s, "key flags %X", flags);
    call(s);
}
void ras_scrdrv() { call("screen driver"); }
int32_t pol_draw(GOP* g)
{
    const uint32_t colour = uint32_t(g->ardef.spec) << 24 | uint32_t(g->ardef.red) << 16 |
                            uint32_t(g->ardef.green) << 8 | g->ardef.blue;
    char s[64];
    std::snprintf(s, sizeof s, "swatch %d,%d %ux%u %X", g->fr.x, g->fr.y, g->fr.w, g->fr.h, colour);
    call(s);
    return 0;
}
int32_t dom_ncolor(int32_t, uint32_t* pnum)
{
    *pnum = colours_in_force;
    return 0;
}

namespace {

class Elements : public menukit::DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        calls.clear();
        alert_answer = 1;
        colours_in_force = 0;
        mca_mset(MEA_LINE, 10000, 1);  // millimetres
    }
    MB_HD hd{1, 0, 0};
};

TEST_F(Elements, IconGroups)
{
    pmo_sel(&hd, 33, 0);  // 33 & 31
    EXPECT_EQ(hd.icmask, 0x2u);
    pmo_set(&hd, 4, 1, 0);
    pmo_set(&hd, 1, 0, 0);
    EXPECT_EQ(hd.icmask, 0x10u);
    EXPECT_EQ(pmo_toggle(&hd, 4, 0), 0);
    EXPECT_EQ(pmo_toggle(&hd, 3, 1), 1);
    EXPECT_EQ(calls, Strings{"draw 8"});

    // A radio group over items 2, 3 and 5; bits outside it stay.
    hd.icmask = 0x1 | 0x8;
    pmo_rbut(&hd, 5, 0x2C, 0);
    EXPECT_EQ(hd.icmask, 0x1u | 0x20u);
    pmo_rbut(&hd, 7, 0x2C, 0);  // n outside the group clears the group
    EXPECT_EQ(hd.icmask, 0x1u);
}

TEST_F(Elements, RadioGroupWithoutASelection)
{
    const uint32_t group = 0x70;  // items 4, 5, 6
    EXPECT_EQ(pmo_xrbut(&hd, -1, group, 0), -1);
    EXPECT_EQ(pmo_xrbut(&hd, 5, group, 0), 1);
    EXPECT_EQ(pmo_xrbut(&hd, -1, group, 0), 5);
    EXPECT_EQ(pmo_xrbut(&hd, 6, group, 0), 1);
    EXPECT_EQ(hd.icmask, 0x40u);
    EXPECT_EQ(pmo_xrbut(&hd, 6, group, 1), 0);  // the selected one again: none
    EXPECT_EQ(hd.icmask, 0u);
    EXPECT_EQ(pmo_xrbut(&hd, -1, group, 0), -1);
    EXPECT_EQ(calls, Strings{"draw 0"});
}

// A width field of the line measure with two decimals.
struct WidthField {
    char text[16] = {};
    char tmplt[16] = "____.__";
    char valid[2] = "9";
    TED ted{};
    WidthField()
    {
        ted.ptext = text;
        ted.ptmplt = tmplt;
        ted.pvalid = valid;
        ted.txtlen = 6;
        ted.tmplen = 7;
        ted.x = MEA_LINE;
    }
};

TEST_F(Elements, LineDefinitionsShownAndRead)
{
    set_mmpb()->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
    LDEF l{};
    l.lstyle = 5;
    l.lstart = 2;
    l.lend = 1;
    MB_LINE line{};
    MB_LENDS ends{};
    WidthField f;
    pmo_ltom(l, 1500, &line, &ends, &f.ted);  // 0.15 mm: preset 2
    EXPECT_EQ(line.wsel, 2);
    EXPECT_EQ(line.ssel, 5);
    EXPECT_EQ(ends.ssel, 2);
    EXPECT_EQ(ends.esel, 1);
    EXPECT_EQ(f.ted.n, 1500);
    pmo_ltom(l, 1600, &line, nullptr, &f.ted);  // no preset
    EXPECT_EQ(line.wsel, -1);

    uint32_t width = 0;
    const LDEF back = pmo_mtol(&width, &line, &ends, &f.ted);
    EXPECT_EQ(width, 1600u);
    EXPECT_EQ(back.lstyle, 5u);
    EXPECT_EQ(back.ftype, 1u);
    EXPECT_EQ(back.lstart, 2u);
    EXPECT_EQ(back.lend, 1u);
    EXPECT_EQ(back.ljoin, 0u);
    EXPECT_EQ(back.width, 0u);
    // Without a field, the preset width in the line measure.
    line.wsel = 3;
    pmo_mtol(&width, &line, nullptr, nullptr);
    EXPECT_EQ(width, 2000u);
    line.wsel = -1;
    pmo_mtol(&width, &line, nullptr, nullptr);
    EXPECT_EQ(width, 0u);

    // Without line styles the style is always 0.
    set_mmpb()->osvi.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    pmo_ltom(l, 0, &line, nullptr, nullptr);
    EXPECT_EQ(line.ssel, 0);
    line.ssel = 4;
    EXPECT_EQ(pmo_mtol(&width, &line, nullptr, nullptr).lstyle, 0u);
}

TEST_F(Elements, ClicksOnTheLineItem)
{
    set_mmpb()->osvi.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    MB_LINE line{-1, 0};
    WidthField f;
    EXPECT_EQ(pmo_line(nullptr, &line, &f.ted, 9), 0);  // no styles here
    EXPECT_EQ(line.ssel, 0);
    EXPECT_EQ(pmo_line(nullptr, &line, &f.ted, 4), 1);
    EXPECT_EQ(line.wsel, 4);
    EXPECT_EQ(f.ted.n, 2500);  // 0.25 mm
    EXPECT_EQ(mca_atom(MEA_LINE, MEA_LINE, &f.ted), 25);
    EXPECT_EQ(pmo_line(nullptr, &line, &f.ted, 4), 0);

    set_mmpb()->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
    EXPECT_EQ(pmo_line(nullptr, &line, nullptr, 9), 1);
    EXPECT_EQ(line.ssel, 1);
    EXPECT_EQ(pmo_line(nullptr, &line, nullptr, 9), 0);
}

// ---- special keys ----

constexpr uint16_t ctrl(char c) { return uint16_t(NKC_FUNC | NKC_CTRL | uint8_t(c)); }

class Keys : public Elements {
protected:
    void SetUp() override
    {
        Elements::SetUp();
        MMPB* mm = set_mmpb();
        for (int16_t& k : mm->fkey)
            k = 0;
        const char keys[24] = {'-', '_', 'n', 'm', 'd', 'a', '1', '2', '3', '4', ' ', 'b', 'c', 'e', 'f',
                               'g', 'r', 'i', 'h', 'p', 'q', 'x', 'k', 'u'};
        for (int i = 0; i < 24; ++i)
            mm->fkey[i] = int16_t(ctrl(keys[i]));
        const uint8_t quotes[4] = {0x84, 0x93, 0x82, 0x91};
        std::memcpy(mm->quote, quotes, 4);
        mm->rawconv = 0;
        mm->nkcc_dkflag = 0;
        mm->nkcc_flags = 0xFFFF0001u;
    }
    struct Result {
        int16_t answer;
        uint16_t code;
        uint8_t vtx;
    };
    static Result key(uint16_t code, int16_t mode = 0)
    {
        uint8_t vtx[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        Result r{};
        r.code = code;
        r.answer = pmo_key(mode, &r.code, vtx);
        r.vtx = vtx[0];
        return r;
    }
};

TEST_F(Keys, CodesOfTheBindings)
{
    struct Case {
        char key;
        int16_t mode;
        int16_t answer;
        uint16_t code;
        uint8_t vtx;
    };
    const Case cases[] = {
        {'-', 0, 1, 3, 3},             // hyphenation control code
        {'_', 0, 1, 0xFFAD, 0xAD},     // soft hyphen
        {'n', 0, 1, 0xFF96, 0x96},     // n dash
        {'m', 1, 1, ctrl('m'), 0xEE},  // with mode, a negative code is not handed on
        {'1', 0, 1, 0x84, 255},        // quotes
        {'3', 0, 1, 0x82, 255},
        {'4', 0, 1, 0x91, 255},        // the last quote replaces the key, no code
        {' ', 0, 1, 5, 5},             // fixed space
        {' ', 1, 1, ctrl(' '), 0xEE},  // with mode no control code
        {'i', 0, 1, 27, 27},
        {'h', 0, 1, 23, 23},
        {'p', 0, 1, 10, 10},
        {'q', 0, 1, 29, 29},
        {'x', 0, 1, ctrl('x'), 255},   // the macro prefix does nothing
        {'z', 0, 1, ctrl('z'), 255},   // bound to nothing
    };
    for (const Case& c : cases) {
        const Result r = key(ctrl(c.key), c.mode);
        EXPECT_EQ(r.answer, c.answer) << c.key;
        EXPECT_EQ(r.code, c.code) << c.key;
        EXPECT_EQ(r.vtx, c.vtx) << c.key;
    }
    // Raw conversion has codes of its own.
    set_mmpb()->rawconv = 1;
    EXPECT_EQ(key(ctrl('_')).code, 0xFFFC);
    EXPECT_EQ(key(ctrl('n')).code, 0xFFFD);
    EXPECT_EQ(key(ctrl('m')).code, 0xFFFE);
    // A produced code keeps the case bit of the key.
    EXPECT_EQ(key(uint16_t(ctrl('p') | NKC_CASE)).code, 10 | NKC_CASE);
}

TEST_F(Keys, CharacterSizedBlanks)
{
    const std::pair<char, uint32_t> blanks[] = {{'b', 100000}, {'c', 50000}, {'e', 33333}, {'f', 25000}, {'g', 3125}};
    for (const auto& [k, factor] : blanks) {
        uint8_t vtx[6] = {};
        uint16_t code = ctrl(k);
        EXPECT_EQ(pmo_key(0, &code, vtx), 1) << k;
        EXPECT_EQ(code, 24) << k;
        EXPECT_EQ(vtx[0], 24) << k;
        EXPECT_EQ(uint32_t(vtx[2]) << 24 | uint32_t(vtx[3]) << 16 | uint32_t(vtx[4]) << 8 | vtx[5], factor) << k;
    }
    // Without a text buffer the key is consumed.
    uint16_t code = ctrl('e');
    EXPECT_EQ(pmo_key(0, &code, nullptr), 0);
}

TEST_F(Keys, ToggleKeysAndRedraw)
{
    MMPB* mm = set_mmpb();
    EXPECT_EQ(key(ctrl('d')).answer, 0);  // dead keys on: the whole flags word
    EXPECT_EQ(mm->nkcc_dkflag, 1);
    EXPECT_EQ(key(ctrl('d')).answer, 0);  // off: the upper half goes
    EXPECT_EQ(key(ctrl('a')).answer, 0);  // Alt+number off
    EXPECT_EQ(mm->nkcc_flags, 0xFFFF0000u);
    EXPECT_EQ(key(ctrl('r')).answer, 0);
    EXPECT_EQ(calls, (Strings{"key flags FFFF0001", "key flags 1", "key flags 0", "screen driver"}));
}

TEST_F(Keys, DeletingTheSelectedFrames)
{
    // No document: the frame services' alert, no question.
    EXPECT_EQ(key(ctrl('k')).answer, 0);
    EXPECT_EQ(calls, Strings{"alert 43"});

    open_document();
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    const int32_t a = vxt::make_frame(sub, 0, 0, 100000, 100000, RK_BMH);
    const int32_t b = vxt::make_frame(sub, 200000, 0, 100000, 100000, RK_BMH);
    // Nothing selected: an alert, no question.
    calls.clear();
    EXPECT_EQ(key(ctrl('k')).answer, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0], "alert 214");

    // Selected, and the question answered No: nothing goes.
    ASSERT_EQ(fre_frsel(nullptr, 0, a, FRM_ALL, 0, nullptr), 0);
    calls.clear();
    alert_answer = 2;
    key(ctrl('k'));
    EXPECT_EQ(calls, Strings{"alert 214"});
    EXPECT_EQ(vxt::Doc::list(sub).size(), 3u);

    // Yes: the selected frame leaves the page and is deleted; the other stays.
    alert_answer = 1;
    key(ctrl('k'));
    std::vector<int32_t> left = vxt::Doc::list(sub);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [&](int32_t h) { return (h | 2) == (b | 2); }), 1);
    GSH g{};
    EXPECT_LT(emm_get(a, 0, sizeof g, &g), 0);

    // Deselecting every frame.
    ASSERT_EQ(fre_frsel(nullptr, 0, b, FRM_ALL, 0, nullptr), 0);
    key(ctrl('u'));
    FRD frd{};
    EXPECT_EQ(fre_one(sub, FRM_ALL, FRS_SELECTED, &frd), FRE_NOFRAME);
}

// ---- the clipboard box and the colour swatches ----

TEST_F(Elements, ThumbnailsOfTheVisibleEntries)
{
    ORD thumb{};
    EXPECT_EQ(pmo_climg(&thumb), 0);
    EXPECT_EQ(thumb.width, 87u);
    EXPECT_EQ(thumb.height, 31u);
    ASSERT_NE(thumb._sys.hdc, nullptr);
    EXPECT_EQ(GetPixel(thumb._sys.hdc, 86, 30), RGB(192, 192, 192));
    HBITMAP made = static_cast<HBITMAP>(GetCurrentObject(thumb._sys.hdc, OBJ_BITMAP));
    SelectObject(thumb._sys.hdc, reinterpret_cast<HGDIOBJ>(intptr_t(thumb.bufh)));
    DeleteDC(thumb._sys.hdc);
    DeleteObject(made);

    // Three entries, the first visible one the second: two thumbnails.
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    int32_t handles[3];
    for (int i = 0; i < 3; ++i)
        handles[i] = int32_t(reinterpret_cast<intptr_t>(tbm::blocks(87, 31, {colours[i]})));
    int32_t hlist = 0;
    void* p = nullptr;
    ASSERT_EQ(emm_alloc(sizeof handles, 0, &hlist, &p), 0);
    std::memcpy(p, handles, sizeof handles);
    emm_ewrite(hlist);
    tbm::Canvas box(120, 220);
    ORD ord{};
    ord._sys.hdc = box.dc();
    MB_CLIP clip{SLD{5, 3, 1}, -1};
    EXPECT_EQ(pmo_cldraw(&ord, &clip, hlist), 0);
    EXPECT_EQ(box.at(19, 27), colours[1]);
    EXPECT_EQ(box.at(105, 57), colours[1]);
    EXPECT_EQ(box.at(19, 63), colours[2]);
    EXPECT_EQ(box.at(19, 99), RGB(255, 255, 255));
    emm_rel(hlist);
    for (int32_t h : handles)
        DeleteObject(reinterpret_cast<HBITMAP>(intptr_t(h)));
}

TEST_F(Elements, SwatchesOfTheColourList)
{
    MB_COLOR c{};
    c.col[0].spec = 0;
    c.col[0].red = 0x11;
    c.sld.slindex = 3;
    ORD ord{};
    colours_in_force = 5;
    EXPECT_EQ(pmo_rdraw(&ord, &c), 0);
    EXPECT_EQ(calls, (Strings{"swatch 20,31 10x7 110000", "swatch 20,51 10x7 1000003", "swatch 20,59 10x7 1000004"}));
    calls.clear();
    colours_in_force = 40;
    pmo_rdraw(&ord, &c);
    EXPECT_EQ(calls.size(), 17u);  // the user colour and 16 rows
    EXPECT_EQ(calls.back(), "swatch 20,171 10x7 1000012");
}

}  // namespace
