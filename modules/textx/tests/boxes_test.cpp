// The style boxes as the user clicks them: each click changes the working style, which the module
// writes back as the program's default style at once.

#include "styledesk.h"
#include "vxk/pages.h"
#include "vxk/styledlg.h"

namespace {

using namespace tt;

class Boxes : public WithStyles {
protected:
    // Activates the style module, which fills its boxes from the program's default style, and
    // tells it the document changed (it may be active already).
    void activate()
    {
        EVD e{};
        e.t = EVT{EV_MODCHG, 0, 0, 0, 0};
        ASSERT_GE(evn_event(id, &e), 0);
        ASSERT_GE(evn_update(0), 0);
    }
    void click(int sub, int kind, int item)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, uint32_t(sub), 0, uint32_t(kind), uint32_t(item)};
        evn_event(id, &e);
    }
    STYD now_style() const { return styd_of(mm->hsty); }
    STYD base() const
    {
        STYD sd = styd_of(links_of_text()[0]);
        sd.fntnum = 0;
        sd.fheight = 4 * kMm;
        sd.itoff = 0;
        return sd;
    }
};

constexpr uint32_t kUnder = 0x1, kShadow = 0x4, kSuper = 0x8, kSub = 0x10, kProp = 0x100000, kKern = 0x200000,
                   kNumTab = 0x80000, kCspace = 0x100;
constexpr uint32_t kSpacing = kProp | kKern;

TEST_F(Boxes, ClicksChangeTheWorkingStyle)
{
    const struct {
        const char* name;
        int sub, kind, item;
        uint32_t before, after, mask;  // flags before and after, within mask
    } cases[] = {
        {"superscript clears subscript", 2, MIT_TEFF, 4, kSub, kSuper, 0x7F},
        {"subscript clears superscript", 2, MIT_TEFF, 5, kSuper | kUnder, kSub | kUnder, 0x7F},
        {"superscript again turns it off", 2, MIT_TEFF, 4, kSuper, 0, 0x7F},
        {"Normal clears every effect", 2, MIT_TEFF, 0, kUnder | kShadow | kSuper, 0, 0x7F},
        {"kerning on turns proportional spacing on", 2, MIT_ICON, 16, 0, kKern, kSpacing},
        {"proportional spacing off turns kerning off", 2, MIT_ICON, 15, kKern, 0, kSpacing},
        {"proportional spacing on", 2, MIT_ICON, 15, 0, kProp, kSpacing},
        {"kerning off keeps proportional spacing", 2, MIT_ICON, 16, kKern, kProp, kSpacing},
        {"numeric table mode", 2, MIT_ICON, 17, 0, kNumTab, kNumTab},
        {"underline behind the text", 4, MIT_ICON, 20, 0, 0x10000, 0x10000},
        {"transparent outline", 5, MIT_ICON, 20, 0, 0x1000000, 0x1000000},
        {"em-height", 1, MIT_ICON, 15, 0x800000, 0x400000, 0xC00000},
        {"designer height", 1, MIT_ICON, 17, 0x400000, 0, 0xC00000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STYD sd = base();
        sd.flags = (sd.flags & ~c.mask) | c.before;
        working(sd);
        activate();
        click(c.sub, c.kind, c.item);
        EXPECT_EQ(now_style().flags & c.mask, c.after);
    }
}

TEST_F(Boxes, SkewIsStoredWithinFortyFiveDegrees)
{
    STYD sd = base();
    sd.itoff = mods_atoo(6000);
    working(sd);
    activate();
    click(2, MIT_ICON, 17);  // any click of the box writes it back
    EXPECT_EQ(now_style().itoff, mods_atoo(4500));
    sd.itoff = mods_atoo(-3000);
    working(sd);
    activate();
    click(2, MIT_ICON, 17);
    EXPECT_EQ(now_style().itoff, mods_atoo(-3000));
}

TEST_F(Boxes, PercentAndAbsoluteKeepTheVisibleSpacing)
{
    STYD sd = base();
    sd.cspace = 10000;  // 10 % of 4 mm
    sd.flags &= ~kCspace;
    working(sd);
    activate();
    click(3, MIT_TEDIT, 1);  // the unit beside the character spacing
    EXPECT_EQ(now_style().flags & kCspace, kCspace);
    EXPECT_EQ(now_style().cspace, 4 * kMm / 10);
    click(3, MIT_TEDIT, 1);
    EXPECT_EQ(now_style().flags & kCspace, 0u);
    EXPECT_EQ(now_style().cspace, 10000);
}

TEST_F(Boxes, FontSelectionFollowsTheFontList)
{
    // No selection becomes the first font, one past the end the last.
    uint32_t n = 0;
    ASSERT_EQ(dom_nfonts(0, &n), 0);
    for (int32_t sel : {-1, int32_t(n) + 4}) {
        mm->selfnt = sel;
        working(base());
        activate();
        EXPECT_EQ(mm->selfnt, sel < 0 ? 0 : int32_t(n) - 1) << sel;
    }
}

// A document without fonts has no font selected; the first font it gets becomes the selection.
TEST_F(Boxes, WithoutFontsNoFontIsSelected)
{
    const int32_t own_fonts = mm->hfntlst;
    int32_t sans = 0;
    ASSERT_EQ(dsm_lstsub(own_fonts, 0, &sans), 0);
    mm->hfntlst = vxt::make(RK_GSL, RK_FNT);  // new documents start with this: none
    const int32_t bare = open_doc("bare.vdk");
    mm->hfntlst = own_fonts;
    ASSERT_EQ(pgm_gchdoc(), bare);
    uint32_t n = 1;
    ASSERT_EQ(dom_nfonts(0, &n), 0);
    ASSERT_EQ(n, 0u);
    mm->selfnt = 0;
    working(base());
    activate();
    EXPECT_EQ(mm->selfnt, -1);
    ASSERT_GE(dsm_link(sans, vxt::read_rec<DOC>(bare).fntlst), 0);
    activate();
    EXPECT_EQ(mm->selfnt, 0);
}

TEST_F(Boxes, WritingBackAndReloadingKeepsEveryField)
{
    STYD sd = base();
    sd.flags = kUnder | kShadow | kSub | kKern | kCspace | 0x400 | 0x2000 | 0x10000 | 0x400000;
    sd.cspace = 300;
    sd.wspace = 25000;
    sd.shadx = 700;
    sd.shady = 900;
    sd.shdir = 8;
    sd.owidth = 12000;
    sd.uoff = 1500;
    sd.uwidth = 8000;
    sd.uover = -2000;
    sd.confac = 85000;
    sd.trdef = RDEF{0, 0, 10, 20, 30};
    sd.srdef = RDEF{0, 2, 0, 0, 0};
    working(sd);
    activate();
    // A click on nothing in every box writes that box back.
    for (int sub = 0; sub < 7; ++sub)
        click(sub, MIT_ICON, 0);
    const STYD got = now_style();
    EXPECT_EQ(got.flags, sd.flags);
    EXPECT_EQ(got.fheight, sd.fheight);
    EXPECT_EQ(got.cspace, sd.cspace);
    EXPECT_EQ(got.wspace, sd.wspace);
    EXPECT_EQ(got.shadx, sd.shadx);
    EXPECT_EQ(got.shady, sd.shady);
    EXPECT_EQ(got.shdir, sd.shdir);
    EXPECT_EQ(got.owidth, sd.owidth);
    EXPECT_EQ(got.uoff, sd.uoff);
    EXPECT_EQ(got.uwidth, sd.uwidth);
    EXPECT_EQ(got.uover, sd.uover);
    EXPECT_EQ(got.confac, sd.confac);
    EXPECT_EQ(got.fntnum, sd.fntnum);
    EXPECT_EQ(got.itoff, sd.itoff);
    EXPECT_EQ(std::memcmp(&got.trdef, &sd.trdef, sizeof(RDEF)), 0);
    EXPECT_EQ(std::memcmp(&got.srdef, &sd.srdef, sizeof(RDEF)), 0);
    EXPECT_EQ(std::memcmp(&got.ordef, &sd.ordef, sizeof(RDEF)), 0);
    EXPECT_EQ(std::memcmp(&got.urdef, &sd.urdef, sizeof(RDEF)), 0);
    EXPECT_EQ(std::memcmp(&got, &sd, sizeof sd), 0);
}

}  // namespace
