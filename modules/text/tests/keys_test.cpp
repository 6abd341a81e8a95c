// Keyboard editing through the module's events: typed keys collected until the user pauses and
// applied as one change, deletions around the cursor, the Shift keys extending the block across
// frames, manual kerning nudges, the keys that reach the chain's end and keys the module swallows.

#include "editing.h"
#include "formatspy.h"

namespace {

using namespace tt;

// The changes the formatter was asked to set.
std::vector<FormatCall> changes()
{
    std::vector<FormatCall> v;
    for (const FormatCall& c : g_formats)
        if (c.idx >= 0)
            v.push_back(c);
    return v;
}

constexpr int kShiftDelete = 0x831F, kDelete = 0x801F, kBackspace = 0x8008, kEscape = 0x801B;

class Keys : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        g_formats.clear();
    }
    // The cursor at offset toff of the edited frame.
    void cursor_at(int32_t toff)
    {
        ASSERT_EQ(llc_txtpos(pdt, toff), 0);
        ASSERT_EQ(cursor_toff(), toff);
    }
};

TEST_F(Keys, CharactersTypedWithinTheDelayAreOneChange)
{
    mm->key_delay = 500;
    const int32_t at = first_char + 20;
    cursor_at(at);
    type("abc");
    // Not yet: the delay has not passed.
    EXPECT_EQ(mpos(POINT{2, 2}), EV_NOTCONSUMED);
    EXPECT_EQ(plain(now()), plain(text));
    EXPECT_EQ(llk_buffer(), 1);
    EXPECT_EQ(pause(), EV_NOTCONSUMED);
    EXPECT_EQ(llk_buffer(), 0);
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(at)) + "abc" + text.substr(size_t(at))));
    const std::vector<FormatCall> c = changes();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].idx, at);
    EXPECT_EQ(c[0].osize, 0);
    EXPECT_EQ(c[0].nsize, 3);
    EXPECT_EQ(cursor_toff(), at + 3);
    // A key of another kind applies the buffer at once.
    type("d");
    key(0x8004);  // Left
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(at)) + "abcd" + text.substr(size_t(at))));
    EXPECT_EQ(cursor_toff(), at + 3);
}

TEST_F(Keys, TypingOverABlockDeletesItFirst)
{
    const int32_t at = first_char + 7;
    ASSERT_EQ(llb_set(pdt, at, at + 6), 0);
    cursor_at(at + 6);
    type("XY");
    EXPECT_EQ(alerts_text, std::vector<string>{"Delete Text Block/Ruler"});
    EXPECT_EQ(pdt->b.valid, 0);
    pause();
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(at)) + "XY" + text.substr(size_t(at + 6))));
    EXPECT_EQ(cursor_toff(), at + 2);

    // Cancelled, the block and the text stay.
    alerts_text.clear();
    ASSERT_EQ(llb_set(pdt, at, at + 2), 0);
    const string before = now();
    answers = {2};
    type("Z");
    pause();
    EXPECT_EQ(plain(now()), plain(before));
    EXPECT_EQ(pdt->b.valid, 1);
}

TEST_F(Keys, BackspacesAndDeletesAreOneDeletion)
{
    const int32_t at = first_char + 20;
    cursor_at(at);
    for (int k : {kBackspace, kBackspace, kBackspace, kDelete, kDelete})
        key(k);
    EXPECT_EQ(plain(now()), plain(text));
    pause();
    EXPECT_EQ(plain(now()), plain(text.substr(0, size_t(at - 3)) + text.substr(size_t(at + 2))));
    const std::vector<FormatCall> c = changes();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].idx, at - 3);
    EXPECT_EQ(c[0].osize, 5);
    EXPECT_EQ(c[0].nsize, 0);
    EXPECT_EQ(cursor_toff(), at - 3);
}

TEST_F(Keys, ShiftDeleteRemovesTheLineAndTheBreakBeforeIt)
{
    // The cursor in the third line of the first paragraph.
    E_LINE l2{}, l3{};
    LDSD d2{}, d3{};
    ASSERT_EQ(llp_line(pdt->f.hloff, 1, &l2), 0);
    ASSERT_EQ(llp_line(pdt->f.hloff, 2, &l3), 0);
    ASSERT_EQ(llp_ldsd(pdt->f.hlds, l2.off, &d2), 0);
    ASSERT_EQ(llp_ldsd(pdt->f.hlds, l3.off, &d3), 0);
    const int32_t line2 = d2.tindex, line3 = d3.tindex;  // the frame starts at offset 0
    cursor_at(line2 + 4);
    key(kShiftDelete);
    pause();
    // From the end of the line before (its breaking space) to the end of the line's words.
    const string after = now();
    EXPECT_EQ(after.size(), text.size() - size_t(line3 - line2));
    EXPECT_EQ(after.substr(0, size_t(line2 - 1)), text.substr(0, size_t(line2 - 1)));
    EXPECT_EQ(plain(after.substr(size_t(line2 - 1))), plain(text.substr(size_t(line3 - 1))));
    // At the start of the deleted range, which the lines set anew may have made a line's end.
    EXPECT_NEAR(cursor_toff(), line2 - 1, 1);
}

TEST_F(Keys, ShiftRightExtendsTheBlockIntoTheNextFrame)
{
    const int32_t end0 = range(0).second;
    key(0x8006);  // Page Down: the end of the frame
    const int32_t from = cursor_toff();
    ASSERT_LT(from, end0);
    while (pdt->f.hfrh == f[0] && cursor_toff() < end0 + 3)
        key(0x8303);
    key(0x8303);
    EXPECT_EQ(pdt->f.hfrh, f[1]);
    EXPECT_EQ(pdt->c.pos.f.hfrh, f[1]);
    ASSERT_EQ(pdt->b.valid, 1);
    EXPECT_EQ(pdt->b.curfrm.hfrh, f[1]);
    EXPECT_EQ(block().first, from);
    EXPECT_EQ(block().second, cursor_toff());
    EXPECT_GT(block().second, end0);
    // A plain move removes it.
    key(0x8004);
    EXPECT_EQ(pdt->b.valid, 0);
}

TEST_F(Keys, CtrlArrowsGoFromSpaceToSpace)
{
    // "alpha0 alpha1 alpha2": from inside alpha1 to the spaces around it.
    const int32_t w = first_char + 7;
    cursor_at(w + 3);
    key(0x8403);
    EXPECT_EQ(cursor_toff(), w + 6);
    key(0x8403);
    EXPECT_EQ(cursor_toff(), w + 13);
    key(0x8404);
    EXPECT_EQ(cursor_toff(), w + 6);
    key(0x8404);
    EXPECT_EQ(cursor_toff(), w - 1);
    // No space before: the line's first cell.
    key(0x8404);
    EXPECT_EQ(cursor_toff(), first_char);
    EXPECT_EQ(pdt->b.valid, 0);
    // With Shift the block follows.
    key(0x8703);
    EXPECT_EQ(block(), std::make_pair(first_char, first_char + 6));
}

TEST_F(Keys, KerningNudgesInsertAndRemoveTheKerningCode)
{
    const int32_t at = first_char + 9;
    cursor_at(at);
    key(0x8401);  // Ctrl+Up outside the kerning mode
    pause();
    EXPECT_EQ(plain(now()), plain(text));
    EXPECT_EQ(cursor_toff(), at);
    key(0x8701);  // Ctrl+Shift+Up
    pause();
    const string kerned = now();
    ASSERT_EQ(kerned.size(), text.size() + 10);
    const int32_t up = mca_m(32, MEA_PIXEL, MEA_BASE, o_doc.dpiy, 0);
    const string code = tx::code(CC_MANKERN) + char(3) + tx::be32(0) + tx::be32(uint32_t(up));
    EXPECT_EQ(kerned.substr(size_t(at), 10), code);
    EXPECT_EQ(plain(kerned.substr(size_t(at) + 10)), plain(text.substr(size_t(at))));
    // The cursor behind the code; in the kerning mode Ctrl+Shift+Down takes the nudge back.
    key(kEscape);
    EXPECT_EQ(ed_mode, 1);
    key(0x8702);
    pause();
    EXPECT_EQ(plain(now()), plain(text));
    key(kEscape);
    EXPECT_EQ(ed_mode, 0);
}

TEST_F(Keys, CtrlEndInAnOverflowingChainReachesTheEndOfTheLastFrame)
{
    ASSERT_GT(int32_t(text.size()), range(2).second);
    key(0x8407);
    EXPECT_EQ(pdt->f.hfrh, f[2]);
    EXPECT_EQ(pdt->c.pos.f.hfrh, f[2]);
    EXPECT_GE(cursor_toff(), range(2).second - 1);
    EXPECT_LE(cursor_toff(), range(2).second);
    key(0x840C);  // Ctrl+Home: back to the text's start
    EXPECT_EQ(pdt->f.hfrh, f[0]);
    EXPECT_EQ(cursor_toff(), first_char);
}

TEST_F(Keys, KeysOutsideTheTableAreSwallowed)
{
    cursor_at(first_char + 5);
    for (int k : {0x8014, 0x841B, 0x8000 | NK_F12, 0x0007}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(key(k), 0);
        pause();
        EXPECT_EQ(plain(now()), plain(text));
        EXPECT_EQ(cursor_toff(), first_char + 5);
    }
    // Nothing edited: keys go on to other handlers.
    llf_delted(nullptr, nullptr, pdt, 0);
    EXPECT_EQ(key('a'), EV_NOTCONSUMED);
}

}  // namespace
