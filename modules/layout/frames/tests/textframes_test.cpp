// Text frames' kinds and chains from the box: the subtype, piping across pages, taking a frame out
// of its chain or cutting its footnote link, cutting a chain, text scaling; and the chains the
// user makes with the mouse in the piping modes.

#include <string>
#include <vector>

#include "chaindesk.h"
#include "vxk/document.h"
#include "vxk/store.h"

namespace {

using frtest::TextFrames;
using Alerts = std::vector<std::string>;

const std::string kTypeLocked = "You may not change the type of a text frame while it is part of a piped text chain.";
const std::string kNotInChain = "The selected text frame is not part of a piped text chain.";
const std::string kCutWhere = "Should the piped text chain be cut before or after the selected frame?";
const std::string kFootCut = "The link between the main text and the footnote frame has been cut.";

class Chains : public TextFrames {
protected:
    // Whether the document window has something to paint since the last look.
    bool pending()
    {
        RECT r{};
        return GetUpdateRect(wh, &r, FALSE) != FALSE;
    }
    void painted() { vxwin_run_until_idle(); }
    static uint8_t sstat_of_data(int32_t f) { return vxt::read_rec<GSH>(vxt::data_of(f)).sstat; }
    static TXT text_of(int32_t f) { return vxt::read_rec<TXT>(vxt::read_rec<FTX>(vxt::data_of(f)).text); }
};

TEST_F(Chains, SubtypeOfChainedFramesStaysAndEmptyFramesShowTheirs)
{
    const int32_t a = text_at(10, 10, true), b = text_at(10, 40);
    const int32_t upper = text_at(50, 10, true);  // made last: on top
    ASSERT_EQ(pip_link(upper, b, PIP_BEHIND), 0);
    click(8, 1);  // Footnote
    EXPECT_EQ(alerts_shown(), Alerts{kTypeLocked}) << "asked once";
    EXPECT_EQ(stype_of(a), 1);
    EXPECT_EQ(stype_of(upper), 1);

    // An empty frame is drawn anew with its kind, one with text is not.
    only(a);
    painted();
    click(8, 2);  // Index
    EXPECT_EQ(stype_of(a), 128);
    EXPECT_TRUE(pending());
    const int32_t full = text_at(90, 10, true);
    deselect_all();
    select(full);
    int32_t hftx = vxt::data_of(full);
    FTX x = vxt::read_rec<FTX>(hftx);
    uint32_t size = 0, off = 0;
    ASSERT_EQ(txt_info(x.text, &size, &off), 0);
    ASSERT_GE(emm_ins(x.text, off + size, 5, nullptr), 0);
    ASSERT_EQ(emm_put(x.text, off + size, 5, "Words"), 0);
    painted();
    click(8, 1);
    EXPECT_EQ(stype_of(full), 2);
    EXPECT_FALSE(pending());
    click(8, 1);  // already footnote: nothing
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Chains, PipeMarksMoveBetweenFramesOfOneKind)
{
    const int32_t a = text_at(10, 10, true), b = text_at(10, 40), foot = text_at(50, 10);
    set_stype(foot, 2);
    vxt::edit<GSH>(vxt::data_of(foot), [](GSH& g) { g.sstat |= 0x20; });
    click(8, 16);  // Pipe to Next Page
    EXPECT_EQ(sstat_of_data(a) & 0x60, 0x20);
    click(8, 16);
    EXPECT_EQ(sstat_of_data(a) & 0x60, 0);
    click(8, 16);
    only(b);
    click(8, 16);
    EXPECT_EQ(sstat_of_data(a) & 0x20, 0) << "moved to the other frame";
    EXPECT_EQ(sstat_of_data(b) & 0x20, 0x20);
    EXPECT_EQ(sstat_of_data(foot) & 0x20, 0x20) << "a footnote frame keeps its own";
    click(8, 15);  // Pipe from Previous Page is a mark of its own
    EXPECT_EQ(sstat_of_data(b) & 0x60, 0x60);
}

TEST_F(Chains, CutPipingChain)
{
    const int32_t a = text_at(10, 10), b = text_at(10, 40), c = text_at(50, 10);
    ASSERT_EQ(pip_link(a, b, PIP_BEHIND), 0);
    ASSERT_EQ(pip_link(b, c, PIP_BEHIND), 0);
    only(c);
    click(8, 20);  // the last frame: cut in front of it at once
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_EQ(chain(a), frames({a, b}));
    EXPECT_EQ(chain(c), frames({c}));

    ASSERT_EQ(pip_link(b, c, PIP_BEHIND), 0);
    only(b);
    answers = {3};  // Cancel
    click(8, 20);
    EXPECT_EQ(chain(a), frames({a, b, c}));
    answers = {2};  // After
    click(8, 20);
    EXPECT_EQ(alerts_shown(), (Alerts{kCutWhere, kCutWhere}));
    EXPECT_EQ(chain(a), frames({a, b}));
    only(c);
    click(8, 20);
    EXPECT_EQ(alerts_shown(), Alerts{kNotInChain});
}

TEST_F(Chains, DeleteFromPipingChain)
{
    // A main text in no chain that owns a footnote chain: the link goes at once.
    const int32_t main = text_at(10, 10, true), foot = text_at(50, 10);
    set_stype(foot, 2);
    ASSERT_EQ(dsm_tlink(foot, main), 0);
    click(8, 19);
    EXPECT_EQ(alerts_shown(), Alerts{kFootCut});
    EXPECT_EQ(text_of(main).fnote, 0);
    EXPECT_EQ(vxt::frame(foot).back, 0);

    // In a chain and with a footnote link: the user chooses, the other choice stays hidden.
    const int32_t next = text_at(10, 40);
    ASSERT_EQ(pip_link(main, next, PIP_BEHIND), 0);
    ASSERT_EQ(dsm_tlink(foot, main), 0);
    std::vector<bool> visible;
    on_dialog = [&](HWND d) {
        for (int id : {2, 4, 6})
            visible.push_back(IsWindowVisible(GetDlgItem(d, id)) != FALSE);
        vxwin_dialog_press(d, 2);  // Chain
    };
    click(8, 19);
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(alerts_shown().empty()) << "chosen in the dialog: no confirmation";
    EXPECT_EQ(chain(next), frames({next}));
    EXPECT_EQ(chain(main), frames({main}));
    EXPECT_NE(text_of(next).fnote, 0) << "the chain's text keeps its footnotes";

    // Nothing to take out.
    only(text_at(90, 40));
    click(8, 19);
    EXPECT_EQ(alerts_shown(), Alerts{kNotInChain});
}

TEST_F(Chains, TextScaledOnceRecordsTheSize)
{
    const int32_t a = text_at(10, 10, true);
    painted();
    click(8, 5);
    const FRH f = vxt::frame(a);
    EXPECT_NE(f.hd.sstat & 0x40, 0);
    const LDS l = vxt::read_rec<LDS>(vxt::read_rec<FTX>(vxt::data_of(a)).lds);
    EXPECT_EQ(std::make_pair(l.fwidth, l.fheight), std::make_pair(f.width, f.height));
    EXPECT_TRUE(pending());
    EXPECT_NE(mm->xflags & 0x20, 0u) << "the switch goes to the program parameters";
    painted();
    mm->xflags &= ~0x20u;  // as after a click on an unscaled frame
    notice();
    click(8, 5);
    EXPECT_NE(vxt::frame(a).hd.sstat & 0x40, 0);
    EXPECT_FALSE(pending()) << "already scaled: not drawn again";
    click(8, 5);  // off
    EXPECT_EQ(vxt::frame(a).hd.sstat & 0x40, 0);
}

}  // namespace
