// Rulers in the frame and the text module's box: the ruler bands of ruler mode, choosing a ruler
// with the mouse, its copy changed through the ruler submenu and written back into the text, the
// undo key, leaving the frame; the spacing fields, the character list and the macro list.

#include "editing.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/pageout.h"
#include "vxk/records.h"

namespace {

using namespace tt;

class Rulers : public Editing {
protected:
    static void box(int sub, int item, int type = MIT_ICON, int32_t slpos = 0)
    {
        EVD e{};
        e.t = EVT{15, uint32_t(sub), 0, uint32_t(type), uint32_t(item)};
        e.slpos = slpos;
        send(e);
    }
    std::vector<E_RULER> list() const
    {
        std::vector<E_RULER> v;
        EXPECT_EQ(ltx::all(pdt->hrullst, &v), 0);
        return v;
    }
    // The middle of ruler entry i's band.
    POINT band(size_t i) const
    {
        const std::vector<E_RULER> v = list();
        CLR b{};
        llr_band(pdt, &v.at(i), &b);
        return POINT{b.x + int32_t(b.w) / 2, b.y + 5};
    }
    void ruler_mode()
    {
        press(at(first_char + 3), 2);
        ASSERT_EQ(pdt->state, TS_RULER);
    }
    string code_at(int32_t roff) const
    {
        const string t = now();
        return t.substr(size_t(roff), size_t(txt_fskip(reinterpret_cast<const uint8_t*>(t.data()) + roff)));
    }
    static uint16_t be16(const string& s, size_t at) { return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])); }
};

TEST_F(Rulers, EachRulerOfTheFrameHasABandAboveItsFirstLine)
{
    std::vector<E_RULER> v = list();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].roff, 0);
    EXPECT_EQ(v[0].toff, 0);
    EXPECT_GT(v[0].fsize, 0);
    // The second frame holds a ruler in its middle: an entry from its first line on.
    ASSERT_EQ(enter(1), 0);
    v = list();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].roff, 0);
    EXPECT_EQ(v[1].roff, ruler_at);
    EXPECT_GT(v[1].size.y, v[0].size.y);
    // A ruler governs the lines after the one it stands in.
    EXPECT_GT(v[1].toff, ruler_at);
}

TEST_F(Rulers, RulerModeShowsTheBandsAndTakesThemAwayAgain)
{
    // Without frame outlines: this desk never draws its window whole, so the outline a pixel above
    // the frame, inside the first band, was never shown; the page drawn again under the band shows it.
    mm->visible &= ~VIS_OUTLINE;
    const std::vector<COLORREF> text_mode = pixels();
    ruler_mode();
    const std::vector<COLORREF> bands = pixels();
    EXPECT_NE(bands, text_mode);
    press(at(first_char + 3), 2);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(pixels(), text_mode);
}

TEST_F(Rulers, AChosenRulerIsCopiedWithHyphenationParametersAndWrittenBackWhenChanged)
{
    ruler_mode();
    press(band(0), 1);
    ASSERT_EQ(pdt->r.valid, 1);
    EXPECT_EQ(pdt->r.change, 0);
    std::vector<uint8_t> copy;
    ASSERT_EQ(ltx::bytes_of(pdt->r.hrul, &copy), 0);
    const string old = code_at(0);
    ASSERT_EQ(old.size(), 42u);
    EXPECT_EQ(copy.size(), 58u);
    EXPECT_EQ(ltx::get_be16(&copy[2]), 58);
    EXPECT_EQ(ltx::get_be16(&copy[4]), be16(old, 4) | RUL_HPB);
    EXPECT_TRUE(std::all_of(copy.begin() + 42, copy.end(), [](uint8_t b) { return b == 0; }));
    // The ruler box shows it; nothing in the text changes until it is written.
    EXPECT_NE(mod_mbh.pmbox[4]->icmask & 1u << 4, 0u);  // left
    box(4, 5);                                           // centred
    EXPECT_EQ(pdt->r.change, 1);
    EXPECT_EQ(code_at(0), old);
    // The right button writes it and keeps it selected; again, and it is let go.
    press(band(0), 2);
    const string now_code = code_at(0);
    ASSERT_EQ(now_code.size(), 58u);
    EXPECT_EQ(be16(now_code, 6), 1);
    EXPECT_EQ(be16(now_code, 4), be16(old, 4) | RUL_HPB);
    EXPECT_EQ(pdt->r.valid, 1);
    EXPECT_EQ(pdt->r.change, 0);
    press(band(0), 2);
    EXPECT_EQ(pdt->r.valid, 0);
    EXPECT_EQ(pdt->state, TS_RULER);
    press(band(0), 2);
    EXPECT_EQ(pdt->state, TS_TEXT);
}

TEST_F(Rulers, AClickOnTheChosenBandAddsATabOfTheKindChosenInTheBox)
{
    mm->redmode = -1;  // no tab kind: the band's marks are dragged
    ruler_mode();
    const POINT p = band(0);
    press(p, 1);
    ASSERT_EQ(pdt->r.valid, 1);
    box(4, 0);  // regular tab
    EXPECT_EQ(modt_tab_mode, 0);
    EXPECT_EQ(pdt->r.change, 0);
    press(p, 1);
    EXPECT_EQ(pdt->r.valid, 1);
    EXPECT_EQ(pdt->r.change, 1);
    // The copy is free again for the box and for writing back.
    std::vector<uint8_t> copy;
    ASSERT_EQ(ltx::bytes_of(pdt->r.hrul, &copy), 0);
    press(p, 2);
    const string code = code_at(0);
    ASSERT_EQ(code.size(), 62u);
    EXPECT_EQ(be16(code, 32), 1);  // one tab stop
    EXPECT_GT(int32_t(uint32_t(uint8_t(code[42])) << 24 | uint32_t(uint8_t(code[43])) << 16 |
                      uint32_t(uint8_t(code[44])) << 8 | uint8_t(code[45])),
              0);
}

TEST_F(Rulers, ClickingAnotherRulerWithAChangePendingWritesItAndChoosesNothing)
{
    ASSERT_EQ(enter(1, 1), 0);
    ruler_mode();
    press(band(0), 1);
    box(4, 8);  // full justification
    ASSERT_EQ(pdt->r.change, 1);
    press(band(1), 1);
    EXPECT_EQ(pdt->r.valid, 0);
    EXPECT_EQ(be16(code_at(0), 6), 2);
    // Without a change the second is chosen at once.
    press(band(0), 1);
    ASSERT_EQ(pdt->r.valid, 1);
    press(band(1), 1);
    EXPECT_EQ(pdt->r.valid, 1);
    EXPECT_EQ(pdt->r.ridx, 1u);
}

TEST_F(Rulers, ATextChangeElsewhereDropsTheSelection)
{
    ruler_mode();
    press(band(0), 1);
    ASSERT_EQ(pdt->r.valid, 1);
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, first_char + 2, tx::u8("xy"), 2, &m), 0);
    ASSERT_EQ(lf_update(pdt, &m, 0), 0);
    EXPECT_EQ(pdt->r.valid, 0);
    EXPECT_EQ(pdt->r.hrul, 0);
}

TEST_F(Rulers, TheUndoKeyTakesTheRulerBackAsItStandsInTheText)
{
    ruler_mode();
    press(band(0), 1);
    std::vector<uint8_t> before;
    ASSERT_EQ(ltx::bytes_of(pdt->r.hrul, &before), 0);
    const std::vector<COLORREF> shown = pixels();
    box(4, 7);  // right
    ASSERT_EQ(pdt->r.change, 1);
    EXPECT_NE(pixels(), shown);
    key(0x800F);
    EXPECT_EQ(pdt->r.change, 0);
    std::vector<uint8_t> after;
    ASSERT_EQ(ltx::bytes_of(pdt->r.hrul, &after), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(pixels(), shown);
}

TEST_F(Rulers, LeavingTheFrameWritesAPendingChangeUnlessTheFrameChangedMeanwhile)
{
    ruler_mode();
    press(band(0), 1);
    box(4, 5);
    ASSERT_EQ(llf_delted(nullptr, nullptr, pdt, 0), 0);
    EXPECT_EQ(be16(code_at(0), 6), 1);
    EXPECT_EQ(code_at(0).size(), 58u);

    // Someone else edited the frame meanwhile (its edit flag was found cleared): dropped. The
    // frame is entered in ruler mode again.
    ASSERT_EQ(enter(0, 1), 0);
    ASSERT_EQ(pdt->state, TS_RULER);
    press(band(0), 1);
    box(4, 7);
    vxt::edit<FRH>(f[0], [](FRH& r) { r.hd.gstat = uint8_t(r.hd.gstat & ~FRH_EDITED); });
    ASSERT_EQ(llf_delted(nullptr, nullptr, pdt, 0), 0);
    EXPECT_EQ(be16(code_at(0), 6), 1);
}

TEST_F(Rulers, SpacingSwitchesBetweenRelativeAndAbsolute)
{
    mod_mbh.actsub = 4;
    mbox_update(4, 0, 1);
    TED* line = mod_mbh.pmbed[4][0]->pted;
    line->n = 12 * kMm;
    line->x = MEA_FONT;
    const int32_t first = line->n;
    box(4, 1, MIT_TEDITH);
    EXPECT_LT(line->x, 0);
    EXPECT_NE(line->n, first);
    box(4, 1, MIT_TEDITH);
    EXPECT_EQ(line->x, MEA_FONT);
    EXPECT_NEAR(line->n, first, 2);
}

TEST_F(Rulers, CharacterCellsInsertTheFontsCharacters)
{
    mm->selfnt = 0;
    mbox_update(3, 0, 0);
    FNT fnt = vxt::read_rec<FNT>(vxt::Doc::list(fonts)[0]);
    ASSERT_GT(fnt.nchr, 0);
    const int32_t at = first_char + 1;
    ASSERT_EQ(llc_move(pdt, at), 0);
    // Index 1 is '!'; a cell past the font's last character does nothing.
    box(3, 3 + 1, MIT_CHRTAB);
    EXPECT_EQ(now()[size_t(at)], '!');
    const string before = now();
    box(3, 3 + fnt.nchr, MIT_CHRTAB);
    EXPECT_EQ(now(), before);
    // Index 223 is 255, typed as a key.
    ASSERT_GT(fnt.nchr, 223);
    box(3, 3 + 223, MIT_CHRTAB);
    EXPECT_EQ(uint8_t(now()[size_t(at) + 1]), 255);
}

TEST_F(Rulers, TheMacroListScrollsOverItsMacros)
{
    const int32_t macs = vxt::make(RK_GSL, RK_MAC);
    for (int i = 0; i < 25; ++i) {
        const int32_t m = vxt::make(RK_MAC);
        const string name = "mac" + std::to_string(i);
        ASSERT_GE(emm_resz(m, uint32_t(sizeof(MAC) + name.size() + 1), nullptr), 0);
        ASSERT_EQ(emm_put(m, sizeof(MAC), uint32_t(name.size() + 1), name.c_str()), 0);
        ASSERT_EQ(dsm_link(m, macs), 0);
    }
    vxt::edit<DOC>(doc, [macs](DOC& d) { d.tmaclst = macs; });
    mbox_update(6, 0, 0);
    const TED* row0 = mod_mbh.pmbox[6] ? reinterpret_cast<MB_MACRO*>(mod_mbh.pmbox[6] + 1)->t[0].pted : nullptr;
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(string(row0->ptext).substr(0, 4), "mac0");
    std::vector<int32_t> firsts;
    for (int i = 0; i < 9; ++i) {
        box(6, MBS_DOWN, MIT_MACRO);
        firsts.push_back(reinterpret_cast<MB_MACRO*>(mod_mbh.pmbox[6] + 1)->sld.slindex);
    }
    EXPECT_EQ(firsts, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 6, 6, 6}));
    EXPECT_EQ(string(row0->ptext).substr(0, 4), "mac6");
    for (int i = 0; i < 8; ++i)
        box(6, MBS_UP, MIT_MACRO);
    EXPECT_EQ(reinterpret_cast<MB_MACRO*>(mod_mbh.pmbox[6] + 1)->sld.slindex, 0);
    // Define Macro needs a block or a ruler.
    alerts_text.clear();
    box(6, 18);
    EXPECT_EQ(alerts_text, std::vector<string>{"No Block or Ruler"});
}

TEST_F(Rulers, AShiftClickOnTheSelectedRulerOpensItsSettingsAndOkWritesIt)
{
    ruler_mode();
    press(band(0), 1);
    ASSERT_EQ(pdt->r.valid, 1);
    const string old = code_at(0);
    string caption;
    on_dialog = [&caption](HWND d) {
        char t[64] = {};
        GetWindowTextA(d, t, sizeof t);
        caption = t;
        CheckRadioButton(d, 5, 8, 8);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(8, BN_CLICKED), 0);
        vxwin_dialog_press(d, 1);
    };
    press(band(0), 1, 1, 0, NKC_SHIFT);
    EXPECT_EQ(caption, "Ruler Settings");
    const string now_code = code_at(0);
    EXPECT_EQ(be16(now_code, 6), 3);  // right
    EXPECT_EQ(be16(now_code, 4), be16(old, 4) | RUL_HPB);
    EXPECT_NE(mod_mbh.pmbox[4]->icmask & 1u << 7, 0u);  // the box shows it
}

}  // namespace
