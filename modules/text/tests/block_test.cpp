// Blocks chosen with the mouse: double, triple, quadruple and more clicks, a block dragged
// backwards, Select All from the menu, and the inverted picture of a block over several frames.

#include "editing.h"
#include "vxk/pdm.h"

namespace {

using namespace tt;

class Blocks : public Editing {
protected:
    // The text offset where line i of the edited frame starts.
    int32_t line_start(uint32_t i)
    {
        E_LINE l{};
        LDSD d{};
        EXPECT_EQ(llp_line(pdt->f.hloff, i, &l), 0);
        EXPECT_EQ(llp_ldsd(pdt->f.hlds, l.off, &d), 0);
        return range(0).first + d.tindex;
    }
};

TEST_F(Blocks, MultipleClicksMarkWordLineParagraphAndEverything)
{
    // "alpha1" with three spaces behind it.
    const int32_t w = first_char + 7;
    TMD m{};
    ASSERT_EQ(lt_sins(htxt, w + 6, tx::u8("  "), 2, &m), 0);
    ASSERT_EQ(lf_update(pdt, &m, 0), 0);
    text = now();
    const int32_t para1 = int32_t(text.find(char(CC_PARA)));
    const int32_t para2 = int32_t(text.find(char(CC_PARA), size_t(para1) + 1));
    struct Case {
        const char* what;
        int32_t toff;
        int16_t clicks;
        std::pair<int32_t, int32_t> want;
    } cases[] = {
        {"in the word", w + 2, 2, {w, w + 7}},
        {"on the space behind it", w + 6, 2, {w, w + 7}},
        {"on the last of its spaces", w + 8, 2, {w, w + 7}},
        {"a line with its end", line_start(1) + 3, 3, {line_start(1), line_start(2)}},
        // From the paragraph's first character (its style code is no cell of its own).
        {"the paragraph", para1 + 40, 4, {int32_t(text.find("Big0")), para2}},
        {"everything", w, 5, {first_char, int32_t(text.size())}},
        {"everything", w, 7, {first_char, int32_t(text.size())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(press(at(c.toff), 1, c.clicks), 0);
        EXPECT_EQ(pdt->state, TS_TEXT);
        ASSERT_EQ(pdt->b.valid, 1);
        EXPECT_EQ(block(), c.want);
    }
    // A single click removes the block.
    EXPECT_EQ(press(at(w), 1, 1), 0);
    EXPECT_EQ(pdt->b.valid, 0);
    EXPECT_EQ(cursor_toff(), w);
}

TEST_F(Blocks, ABlockDraggedBackwardsIsOrdered)
{
    const int32_t from = first_char + 30, to = first_char + 9;
    EXPECT_EQ(press(at(from), 1, 1, 1), 0);
    EXPECT_EQ(pdt->state, TS_BLOCKDRAG);
    EXPECT_EQ(mpos(at(first_char + 20), 1), 0);
    EXPECT_EQ(mpos(at(to), 1), 0);
    EXPECT_EQ(mpos(at(to), 0), 0);  // released
    EXPECT_EQ(pdt->state, TS_TEXT);
    ASSERT_EQ(pdt->b.valid, 1);
    EXPECT_EQ(toff_of(pdt->b.start), to);
    EXPECT_EQ(toff_of(pdt->b.end), from);
    EXPECT_EQ(cursor_toff(), to);
    // The block is what the information interface and the box commands see.
    int32_t t = 0, s = 0, e = 0;
    EXPECT_EQ(lb_getmark(&t, &s, &e), 1);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(to, from));
}

TEST_F(Blocks, SelectAllFromTheMenuAndWhereItIsRefused)
{
    EVD e{};
    e.t = EVT{EV_MENU, 0, 0, 0, uint8_t(pdm_index(24))};
    EXPECT_EQ(send(e), 0);
    ASSERT_EQ(pdt->b.valid, 1);
    EXPECT_EQ(block(), std::make_pair(first_char, int32_t(text.size())));
    e.t.spec2 = uint8_t(pdm_index(23));
    EXPECT_EQ(send(e), EV_NOTCONSUMED);
    llb_delete(nullptr, nullptr, pdt, 1);
    pdt->state = TS_RULER;
    EXPECT_EQ(lb_selall(), 0);
    EXPECT_EQ(alerts_text, std::vector<string>{"Selection Not Possible"});
    EXPECT_EQ(pdt->b.valid, 0);
    pdt->state = TS_TEXT;
    pdt->sleep = 1;
    EXPECT_EQ(lb_selall(), EV_NOTCONSUMED);
    pdt->sleep = 0;
}

TEST_F(Blocks, StartAndEndBlockFromTheCursor)
{
    ASSERT_EQ(llc_txtpos(pdt, first_char + 12), 0);
    lb_setend();
    EXPECT_EQ(block(), std::make_pair(first_char, first_char + 12));
    ASSERT_EQ(llc_txtpos(pdt, first_char + 5), 0);
    lb_setstart();
    EXPECT_EQ(block(), std::make_pair(first_char + 5, first_char + 12));
    llb_delete(nullptr, nullptr, pdt, 1);
    lb_setstart();
    EXPECT_EQ(block(), std::make_pair(first_char + 5, int32_t(text.size())));
    // Without a cursor nothing happens but the alert.
    llb_delete(nullptr, nullptr, pdt, 1);
    llc_delete(nullptr, nullptr, &pdt->c, 1);
    lb_setstart();
    EXPECT_EQ(pdt->b.valid, 0);
    EXPECT_EQ(alerts_text, std::vector<string>{"Text Cursor Not Placed"});
}

TEST_F(Blocks, ABlockOverAMiddleFrameInvertsItsWholeBox)
{
    llc_delete(nullptr, nullptr, &pdt->c, 1);
    const std::vector<COLORREF> before = pixels();
    // From frame 1 into frame 3 (on the next page): frame 2 lies between.
    ASSERT_EQ(llb_set(pdt, range(0).second - 20, range(2).first + 10), 0);
    const std::vector<COLORREF> after = pixels();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(llf_xywh(nullptr, f[1], &x, &y, &w, &h), 0);
    const int cw = client_width();
    int inverted = 0, other = 0;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const size_t i = size_t(py) * size_t(cw) + size_t(px);
            (after[i] == (before[i] ^ 0xFFFFFF) ? inverted : other)++;
        }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(inverted, w * h);
    // Outside the box, next to it, nothing changed.
    for (int py = y; py < y + h; ++py) {
        const size_t left = size_t(py) * size_t(cw) + size_t(x - 1), right = size_t(py) * size_t(cw) + size_t(x + w);
        EXPECT_EQ(after[left], before[left]);
        EXPECT_EQ(after[right], before[right]);
    }
    // Drawn once more it is gone; a repaint of the window keeps the block.
    llb_delete(nullptr, nullptr, pdt, 1);
    EXPECT_TRUE(pixels() == before);
}

TEST_F(Blocks, ExtendingABlockInvertsOnlyTheDifference)
{
    llc_delete(nullptr, nullptr, &pdt->c, 1);
    const std::vector<COLORREF> before = pixels();
    // Dragged on, then back: the picture is that of the block drawn at once.
    ASSERT_EQ(press(at(first_char + 3), 1, 1, 1), 0);
    for (int32_t t : {first_char + 60, line_start(3) + 4, first_char + 40})
        mpos(at(t), 1);
    llc_delete(nullptr, nullptr, &pdt->c, 1);
    const std::vector<COLORREF> dragged = pixels();
    const std::pair<int32_t, int32_t> b = block();
    EXPECT_EQ(b, std::make_pair(first_char + 3, first_char + 40));
    llb_delete(nullptr, nullptr, pdt, 1);
    EXPECT_TRUE(pixels() == before);
    pdt->state = TS_TEXT;
    ASSERT_EQ(llb_set(pdt, b.first, b.second), 0);
    EXPECT_TRUE(pixels() == dragged);
}

}  // namespace
