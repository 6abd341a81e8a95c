// The mouse modes of the text-frame box: text frames joined into chains by clicks, inserted into
// chains, piped once, footnote chains tied to a main text; the checks on the frames chosen; the
// text-flow modes leaving clicks to the frame editor; and the picture crop mode.

#include <string>
#include <vector>

#include "chaindesk.h"
#include "picdesk.h"
#include "vxk/document.h"
#include "vxk/store.h"

namespace {

using frtest::TextFrames;
using Alerts = std::vector<std::string>;

// These texts are compared whole with what the alerts show, so a change of wording in the module
// has to be repeated here.
const std::string kOneFrame = "Please select a single text frame.";
const std::string kNoFrame = "Please select at least one text frame.";
const std::string kVirtual = "Virtually copied text may not be inserted into a piped text chain.";
const std::string kMiddle = "This function cannot be executed as the selected frame is part of a piped text chain.";
const std::string kRecursive =
    "The text flow chain you have defined is recursive. This would result in the text flowing in a continual loop.";
const std::string kOtherKind =
    "You may not chain text frames of different types except chains between main text and index/footnote frames.";
const std::string kFirstFrame = "Shall the first frame of this text chain be used?";
const std::string kReplaceFoot = "Shall the existing link to the footnote chain be replaced?";
const std::string kWhereChain =
    "Where should the chain of the active text frame be inserted into the chain of the previously selected text frame?";
const std::string kWhereFrame =
    "Where should the active text frame be inserted into the chain of the previously selected text frame?";
const std::string kInsert = "Insert before or after the selected frame?";

// The bit of the flags that stands for a running piping mode; the tests read it to see whether a
// click joined frames and ended the mode, and one test clears it by hand.
constexpr uint32_t kPiping = 0x40;

// Adds the two looks these tests need to the text-frame fixture: the text record behind a frame,
// and whether the piping mode is on.
class Piping : public TextFrames {
protected:
    // Goes from the frame to its data record, from there to the text record, and returns that by
    // value. A copy taken before a click does not follow later changes, so the tests call this
    // anew after each step.
    static TXT text_of(int32_t f) { return vxt::read_rec<TXT>(vxt::read_rec<FTX>(vxt::data_of(f)).text); }
    bool piping() const { return (mm->flags & kPiping) != 0; }
};

TEST_F(Piping, ClicksJoinFramesUntilARightClick)
{
    // Only a is made selected, so it is the frame the chain starts from; the others join by being
    // clicked.
    const int32_t a = text_at(10, 10, true), b = text_at(10, 40), c = text_at(50, 10), d = text_at(50, 40);
    click(8, 11);  // Text Piping
    EXPECT_TRUE(piping());
    click_frame(b);
    EXPECT_EQ(chain(a), frames({a, b}));
    EXPECT_TRUE(piping()) << "the mode goes on from the frame clicked";
    click_frame(c);
    EXPECT_EQ(chain(a), frames({a, b, c}));
    // d is selected alone before the right click on a. If that click went through to the frame
    // editor, the selection would move from d to a, and the two checks on the selection would show
    // it.
    only(d);
    click_frame(a, 2);  // right button: ends the mode, the frame editor never sees it
    EXPECT_FALSE(piping());
    EXPECT_TRUE(selected(d));
    EXPECT_FALSE(selected(a));
    click_frame(d);
    EXPECT_EQ(chain(d), frames({d})) << "no mode: a click only selects";
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Piping, JoiningIntoTheMiddleAsksWhere)
{
    const int32_t a = text_at(10, 10), b = text_at(10, 40), x = text_at(50, 10), y = text_at(50, 40),
                  z = text_at(90, 10);
    // Two chains of two are built directly, without the mouse: a-b and x-y. The start frame a
    // already has a successor, so a frame clicked next has no single obvious place, and the
    // question comes up.
    ASSERT_EQ(pip_link(a, b, PIP_BEHIND), 0);
    ASSERT_EQ(pip_link(x, y, PIP_BEHIND), 0);
    only(a);
    answers = {1};  // Before: the chain x-y goes in front of the start frame a
    click(8, 11);
    click_frame(x);
    EXPECT_EQ(alerts_shown(), Alerts{kWhereChain});
    EXPECT_EQ(chain(x), frames({x, y, a, b}));
    EXPECT_FALSE(piping()) << "the new start has a successor";

    // b is now the last of x-y-a-b. With nothing behind the start frame there is nothing to ask,
    // and no answer is prepared for this click.
    only(b);
    click(8, 11);
    click_frame(z);
    EXPECT_TRUE(alerts_shown().empty()) << "b ends its chain: z goes behind it";
    EXPECT_EQ(chain(x), frames({x, y, a, b, z}));
    EXPECT_TRUE(piping()) << "z ends the chain: the mode goes on";
}

TEST_F(Piping, InsertAndPipeOnce)
{
    // a is made last and selected: it is the frame to insert, while the frame clicked afterwards,
    // y, gives the place in the chain x-y.
    const int32_t x = text_at(10, 10), y = text_at(10, 40), a = text_at(50, 10, true);
    ASSERT_EQ(pip_link(x, y, PIP_BEHIND), 0);
    answers = {1};  // Before
    click(8, 18);  // Insert in Piping Chain
    click_frame(y);
    EXPECT_EQ(alerts_shown(), Alerts{kInsert});
    // Before y means between x and y, so the chain's first frame stays x.
    EXPECT_EQ(chain(x), frames({x, a, y}));
    EXPECT_FALSE(piping());

    const int32_t p = text_at(90, 10), q = text_at(90, 40);
    // a is still selected from the first half; only p may be the start here, as piping once works
    // from a single frame.
    only(p);
    click(8, 14);  // Text Piping Once: joined, then cut behind the start
    click_frame(q);
    // Both frames are alone in their chains again, which a click that did nothing would also give;
    // what is checked is that no link, mode or alert remains.
    EXPECT_EQ(chain(p), frames({p}));
    EXPECT_EQ(chain(q), frames({q}));
    EXPECT_FALSE(piping());
    EXPECT_EQ(alerts_shown(), Alerts{});
}

TEST_F(Piping, FootnoteChainTiedToTheMainText)
{
    const int32_t main = text_at(10, 10, true), f1 = text_at(50, 10), f2 = text_at(50, 40);
    // Subtype 2 is the footnote kind. Main text and footnote frames are tied by a link of their
    // own instead of standing in one chain.
    set_stype(f1, 2);
    set_stype(f2, 2);
    // The main text gets f1 as its footnote chain first, so that the click on f2 finds a link to
    // replace and has to ask.
    ASSERT_EQ(dsm_tlink(f1, main), 0);
    answers = {1};  // Replace
    click(8, 11);
    click_frame(f2);
    EXPECT_EQ(alerts_shown(), Alerts{kReplaceFoot});
    // Or-ing 2 into both sides makes handles that differ only in that bit compare as equal.
    EXPECT_EQ(text_of(main).fnote | 2, f2 | 2);
    // Replacing has to clear the link at both ends: the main text now names f2, and f1 may no
    // longer point back.
    EXPECT_EQ(vxt::frame(f1).back, 0);
    EXPECT_EQ(chain(main), frames({main})) << "linked, not chained";
    EXPECT_FALSE(piping());

    // Cancel keeps the old link.
    only(main);
    // The same question with the roles exchanged: f2 holds the link now and f1 is clicked, so an
    // unwanted replacement would show as f1 in the text record.
    answers = {2};
    click(8, 11);
    click_frame(f1);
    EXPECT_EQ(alerts_shown(), Alerts{kReplaceFoot});
    EXPECT_EQ(text_of(main).fnote | 2, f2 | 2);
}

TEST_F(Piping, StartAndTargetChecks)
{
    // One set of frames serves all the cases below. The chain a-b must come out of each case
    // unchanged, or the later ones would start from other frames than the table says.
    const int32_t a = text_at(10, 10), b = text_at(10, 40), c = text_at(50, 10), idx = text_at(50, 40);
    const int32_t foot = text_at(90, 10), foot2 = text_at(90, 40), e = text_at(130, 40);
    ASSERT_EQ(pip_link(a, b, PIP_BEHIND), 0);
    // 128 is the index kind, which may not be chained with the footnote frames.
    set_stype(idx, 128);
    set_stype(foot, 2);
    set_stype(foot2, 2);
    ASSERT_EQ(pip_link(foot, foot2, PIP_BEHIND), 0);
    // A virtual copy of c's text in a frame of its own.
    const int32_t copy = frame(130 * 10000, 100000, 300000, 200000, 0);
    // The copy has no text of its own: it is linked to the data record of c, and this sharing is
    // what the first case is refused for.
    ASSERT_GE(dsm_link(vxt::data_of(c), copy), 0);

    // Each case selects frames, presses a button of box 8 (11 piping, 14 piping once, 18 insert)
    // and may click one frame. Expected are the alerts in order and whether the mode is on
    // afterwards.
    const struct {
        const char* what;
        std::vector<int32_t> selected;
        int item;
        std::vector<int16_t> answers;
        int32_t clicked;  // 0: none
        Alerts alerts;
        bool on_after;
        // Left out it is 0 and not checked. Only the footnote case gives it: foot2 is selected,
        // but the start moves to foot, the first frame of that chain.
        int32_t start = 0;  // the frame piping starts from, when it matters
    } cases[] = {
        {"shared text", {copy}, 11, {}, 0, {kVirtual}, false},
        {"nothing selected", {}, 11, {}, 0, {kNoFrame}, false},
        {"two selected", {a, c}, 11, {}, 0, {kOneFrame}, false},
        {"piping once from the middle", {a}, 14, {}, 0, {kMiddle}, false},
        {"insert from a main text's second frame asks", {b}, 18, {2}, 0, {kFirstFrame}, false},
        {"insert from a footnote's second frame moves silently", {foot2}, 18, {}, 0, {}, true, foot},
        {"a frame of the start's own chain", {a}, 11, {}, b, {kRecursive}, false},
        {"an index frame for a footnote chain", {foot}, 11, {}, idx, {kOtherKind}, false},
        {"the start frame itself", {e}, 11, {}, e, {}, true},
    };
    // A refused start ends the case at the button; the frame is clicked only where the start is
    // accepted and the target is to be judged.
    for (const auto& t : cases) {
        deselect_all();
        for (int32_t f : t.selected)
            select(f);
        // Assigning replaces the whole list, so an answer not used by one case cannot serve the
        // next.
        answers.assign(t.answers.begin(), t.answers.end());
        click(8, t.item);
        if (t.clicked)
            click_frame(t.clicked);
        // Reading the alerts also empties the list, so it is compared once per case and whatever
        // the clean-up adds is dropped at the end.
        EXPECT_EQ(alerts_shown(), t.alerts) << t.what;
        EXPECT_EQ(piping(), t.on_after) << t.what;
        if (t.start) {
            EXPECT_EQ(mm->pipe_frh | 2, t.start | 2) << t.what;
        }
        EXPECT_EQ(chain(a), frames({a, b})) << t.what;
        // Some cases leave the mode on. Without this button the next case's click would still
        // belong to the old start frame.
        click(8, 9);  // Delete Text Flow ends any mode
        alerts_shown();
    }
}

TEST_F(Piping, FlowModesLeaveClicksToTheFrameEditor)
{
    // a is selected when the mode starts; the click on b must move the selection and leave a alone
    // in its chain.
    const int32_t a = text_at(10, 10, true), b = text_at(50, 10);
    click(8, 12);  // Text Flow to Right
    EXPECT_FALSE(piping()) << "a flow mode is no piping mode";
    click_frame(b);
    EXPECT_TRUE(selected(b));
    EXPECT_FALSE(selected(a));
    EXPECT_EQ(chain(a), frames({a}));
}

TEST_F(Piping, AnUpdateWithoutThePipingMarkEndsPiping)
{
    const int32_t a = text_at(10, 10, true), b = text_at(10, 40);
    click(8, 11);
    ASSERT_TRUE(piping());
    // Only the mark is taken away, the piping button is not pressed again; after the notice the
    // click on b has to select b instead of joining it to a.
    mm->flags &= ~kPiping;
    notice();
    click_frame(b);
    EXPECT_EQ(chain(a), frames({a}));
    EXPECT_TRUE(selected(b));
}

// ---- cropping ----

TEST_F(Piping, CropModeNeedsOnePictureFrame)
{
    // Both pictures are made selected, so the first try fails for having two frames; after
    // deselecting, the second fails for having none, with the same alert.
    frame(100000, 100000, 200000, 100000, RK_BMH, true);
    frame(100000, 300000, 200000, 100000, RK_BMH, true);
    click(9, 20);
    EXPECT_EQ(alerts_shown(), Alerts{"#22"});
    deselect_all();
    click(9, 20);
    EXPECT_EQ(alerts_shown(), Alerts{"#22"});
}

TEST_F(Piping, CropToADraggedRectangle)
{
    const int32_t f = frame(100000, 100000, 200000, 100000, RK_BMH, true);
    // 20 by 10 pixels in a frame of 200000 by 100000 give 10000 units per pixel. The rectangle
    // dragged below is 100000 wide, hence the 10 pixels left at the end.
    picdesk::set_pixels(vxt::data_of(f), 20, 10, 1, [](uint32_t, uint32_t) { return 40u; });
    mm->ftype = 1;
    ASSERT_EQ(tab(2), 9);  // the picture functions shown: another box ends the mode
    click(9, 20);  // Crop or Add
    EXPECT_TRUE(alerts_shown().empty());
    // The rectangle is made by a click, a move and a second click. Its corners lie inside the
    // frame, so this crops and adds nothing around the picture.
    mouse(EV_CLICK, wx(150000), wy(120000));
    mouse(EV_MPOS, wx(250000), wy(180000), 0);
    mouse(EV_CLICK, wx(250000), wy(180000));
    EXPECT_TRUE(alerts_shown().empty());
    const FRH r = vxt::frame(f);
    // Within two window pixels of where the mouse was.
    const int32_t pixel = 2 * mca_m(1, MEA_PIXEL, MEA_BASE, std::min(ord.dpix, ord.dpiy), 0);
    EXPECT_NEAR(r.xpos, 150000, pixel);
    EXPECT_NEAR(r.ypos, 120000, pixel);
    EXPECT_NEAR(double(r.width), 100000, pixel);
    EXPECT_NEAR(double(r.height), 60000, pixel);
    EXPECT_EQ(picdesk::info(vxt::data_of(f)).w, 10u) << "half the picture's width";

    // The mode has ended: clicks are the frame editor's again.
    mouse(EV_CLICK, wx(400000), wy(400000));
    // Two clicks away from the frame would set another rectangle if the mode were still on, and
    // the frame would no longer start at 150000.
    mouse(EV_CLICK, wx(450000), wy(450000));
    EXPECT_NEAR(vxt::frame(f).xpos, 150000, pixel);
}

}  // namespace
