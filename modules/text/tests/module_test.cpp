// The text module loaded through the kernel: choosing it with a text frame selected enters that
// frame with the cursor at its first character, choosing another module leaves it, and the
// kernel and other modules learn what is edited through 'xLTE'.

#include "runtime/tests/modnum.h"
#include "textdesk.h"
#include "vxk/docman.h"

namespace {

using namespace tt;

class Loaded : public TextDesk {
protected:
    void SetUp() override
    {
        TextDesk::SetUp();
        ASSERT_EQ(load_mod(module_path().c_str(), 0, 0, 1, 0), 1);
        xlte = evn_mfind(TEXT_XID, nullptr);
        ASSERT_NE(xlte, 0);
    }
    static int module_number(uint32_t id = TEXT_ID) { return vxt::module_number(id); }
    static void choose(int num)
    {
        EVD e{};
        e.t = EVT{EV_MODCHG, 0, uint32_t(num), 0, uint32_t(num)};
        evn_disp(-1, &e);
    }
    MXFP_LE_INFO info()
    {
        MXFP_LE_INFO i{};
        i.cursor.hfrh = i.blstart.hfrh = i.blend.hfrh = i.ruler.hfrh = 55;
        EXPECT_EQ(xmd_xfunc(xlte, 0, &i), 0);
        return i;
    }
    int32_t xlte = 0;
};

TEST_F(Loaded, ChoosingTheModuleEntersTheSelectedFrameAndLeavingItLeavesIt)
{
    // Before: nothing edited, and what the caller put in stays.
    MXFP_LE_INFO i = info();
    EXPECT_EQ(i.htxt, 0);
    EXPECT_EQ(i.cursor.hfrh, 55);
    EXPECT_EQ(i.ruler.hfrh, 55);

    select(f[0]);
    choose(module_number());
    i = info();
    EXPECT_EQ(i.htxt, htxt);
    EXPECT_EQ(i.cursor.hfrh, f[0]);
    EXPECT_EQ(i.cursor.toff, first_char);
    EXPECT_EQ(i.cursor.roff, 0);
    EXPECT_EQ(i.blstart.hfrh, 0);
    EXPECT_EQ(i.blend.hfrh, 0);
    EXPECT_EQ(i.ruler.hfrh, 0);
    EXPECT_NE(gstat(f[0]) & FRH_EDITED, 0);
    EXPECT_EQ(mm->ftype, 0);
    EXPECT_EQ(mm->femode, 1);
    // The kernel's text functions see the cursor in the chain.
    int32_t t = 0, bs = 0, be = 0, cp = 0, rs = 0, re = 0;
    ASSERT_EQ(txt_edcheck(f[2], &t, &bs, &be, &cp, &rs, &re), 0);
    EXPECT_EQ(cp, first_char);
    EXPECT_EQ(bs, -1);
    // A change reported through the kernel moves the cursor behind it.
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, first_char, tx::u8("Q"), 1, &m), 0);
    MXFP_LE_CHANGE c{m.toff, int32_t(m.sold), int32_t(m.snew), m.chgflags};
    EXPECT_EQ(txt_echange(&c), 0);
    EXPECT_EQ(info().cursor.toff, first_char + 1);
    EXPECT_EQ(xmd_xfunc(xlte, 2, &c), -21);

    // Another module chosen: the frame is left.
    ASSERT_EQ(load_mod((string(VX_MODULE_DIR) + "/frames.vxm").c_str(), 0, 0, 1, 0), 1);
    choose(module_number(vx_fourcc("FRAM")));
    EXPECT_EQ(info().htxt, 0);
    EXPECT_EQ(gstat(f[0]) & FRH_EDITED, 0);
}

TEST_F(Loaded, ChoosingItWithoutADocumentEntersNothing)
{
    select(f[0]);
    ASSERT_EQ(pgm_rel(doc), 0);
    ASSERT_EQ(pgm_gchdoc(), 0);
    choose(module_number());
    EXPECT_EQ(info().htxt, 0);
    EXPECT_EQ(gstat(f[0]) & FRH_EDITED, 0);
    EXPECT_TRUE(alerts_text.empty());
}

// A change of documents (a new view, another page) steps the module back and gives it control
// again: it takes up the cursor where it stood, unless the text changed meanwhile.
TEST_F(Loaded, ADocumentChangeKeepsTheCursorWhereItStood)
{
    select(f[0]);
    choose(module_number());
    for (int i = 0; i < 3; ++i) {
        EVD k{};
        k.t = EVT{EV_KEY, 0, uint32_t(module_number()), 0, 0};
        k.kcode = int16_t(0x8003);  // Right
        ASSERT_EQ(xmd_event(xlte, &k), 0);
    }
    const int32_t at = info().cursor.toff;
    ASSERT_GT(at, first_char);
    ASSERT_EQ(dem_chgdoc(0), 0);
    EXPECT_EQ(info().htxt, 0) << "stepped back";
    ASSERT_EQ(dem_chgdoc(1), 0);
    EXPECT_EQ(info().cursor.hfrh, f[0]);
    EXPECT_EQ(info().cursor.toff, at);
    // The text changed while the module stood back: the frame's start.
    ASSERT_EQ(dem_chgdoc(0), 0);
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, first_char, tx::u8("Q"), 1, &m), 0);
    ASSERT_EQ(dem_chgdoc(1), 0);
    EXPECT_EQ(info().cursor.toff, first_char);
}

TEST_F(Loaded, EventsItDoesNotTakeGoOn)
{
    select(f[0]);
    choose(module_number());
    for (uint8_t type : {4, 6, 7, 11}) {
        SCOPED_TRACE(int(type));
        EVD e{};
        e.t = EVT{type, 0, uint32_t(module_number()), 0, 0};
        EXPECT_EQ(xmd_event(xlte, &e), EV_NOTCONSUMED);
    }
}

}  // namespace
