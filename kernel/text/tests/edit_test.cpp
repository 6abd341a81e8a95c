// Text editing: copies that carry their context, cuts, pastes that fit the destination's codes,
// deletions that keep or drop the formatting behind them, clean-up, anchored frames, measure
// conversion of streams, and the editing module's state. Every text touched keeps its use counts
// in step with its codes.

#include "textfix.h"
#include "vxk/dialogs.h"
#include "vxk/measure.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

using namespace tx;
using std::string;
using vxt::bytes_of;
using vxt::make;

// Three styles held by a style list, so that a text may let go of them.
class Editing : public vxt::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        list = make(RK_GSL, RK_STY);
        for (int32_t& s : sty) {
            s = make(RK_STY);
            // The list's own link keeps a style alive after a text has dropped its last code for
            // it, so tests can compare against the same three handles from start to end.
            ASSERT_EQ(dsm_link(s, list), 0);
        }
        // With 0 here, frames are copied without a question. Two tests below set 3, which makes
        // the copy ask, so the value has to be put back before each test.
        set_mmpb()->cpspec = 0;
    }

    // The text's stream and its link table, and that the two agree.
    void expect_text(int32_t t, const string& s, const std::vector<int32_t>& links)
    {
        EXPECT_EQ(stream_of(t), s);
        // The order of the handles counts as well as the set, because a style or frame code in the
        // stream refers to its record by position in this table.
        EXPECT_EQ(links_of(t).h, links);
        expect_balanced(t);
    }

    int32_t list = 0;
    int32_t sty[3] = {};
};

// Offsets: ruler 0, style 42, "Hello " 48, style 54, "world" 60, paragraph end 65, ruler 66, "next" 108.
const string kStory = ruler(100) + style(0) + "Hello " + style(1) + "world" + code(CC_PARA) + ruler(200) + "next";

TEST_F(Editing, CopiesBringTheRulerAndStyleInForce)
{
    // The number in style(n) is a position in the text's own link table, not an index into sty. A
    // copy that carries just sty[1] therefore holds style(0) with the links {sty[1]}.
    int32_t src = make_text(kStory, {sty[0], sty[1]});
    const string before = bytes_of(src);
    struct {
        const char* name;
        // The end is exclusive, and -1 stands for the end of the text: 61 to 65 gives "orld", and
        // 66 to -1 gives the second ruler and "next".
        int32_t start, end;
        // The flags decide how much context goes in front of the copied text: with 0 both the
        // ruler and the style in force, with TXE_NORULER the style alone, with TXE_PLAIN neither,
        // and then no links either.
        uint16_t flags;
        string stream;
        std::vector<int32_t> links;
    } const cases[] = {
        {"from mid-paragraph", 61, 65, 0, ruler(100) + style(0) + "orld", {sty[1]}},
        {"without the ruler", 61, 65, TXE_NORULER, style(0) + "orld", {sty[1]}},
        {"from a ruler without style", 66, -1, 0, ruler(200) + style(0) + "next", {sty[1]}},
        {"with its own ruler and style", 0, 54, 0, ruler(100) + style(0) + "Hello ", {sty[0]}},
        {"across a style change", 50, 62, 0, ruler(100) + style(0) + "llo " + style(1) + "wo", {sty[0], sty[1]}},
        {"without formatting", 61, 65, TXE_PLAIN, "orld", {}},
        {"from inside a style code", 56, 62, 0, ruler(100) + style(0) + "wo", {sty[1]}},
    };
    // The last case starts at 56, inside the style code that runs from 54 to 60. The copy moves on
    // to the end of that code, so the text is "wo", and the style in force is already the one the
    // code sets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t t = 0;
        ASSERT_EQ(txt_copy(src, &t, c.start, c.end, c.flags), 0);
        expect_text(t, c.stream, c.links);
    }
    int32_t t = 0;
    // Offset 110 lies in "next", behind the second ruler at 66. The result is an empty text ready
    // for typing there: ruler(200), and sty[1], which still holds since no later style code
    // replaced it.
    ASSERT_EQ(txt_ecopy(src, &t, 110, 0), 0);
    expect_text(t, ruler(200) + style(0), {sty[1]});
    // None of the copies above may have changed the source, neither its bytes nor the use counts
    // of the styles it shares with them.
    EXPECT_EQ(bytes_of(src), before);
    expect_balanced(src);
}

TEST_F(Editing, CutAndPasteBackRestoreTheStory)
{
    int32_t src = make_text(kStory, {sty[0], sty[1]});
    const string before = bytes_of(src);
    int32_t cut = 0;
    // The range takes "llo ", the whole style code at 54 and "wo". With that code gone the source
    // has no more use for sty[1], so its link goes too, and "rld" falls under sty[0].
    ASSERT_EQ(txt_cut(src, &cut, 50, 62, 0), 0);
    expect_text(cut, ruler(100) + style(0) + "llo " + style(1) + "wo", {sty[0], sty[1]});
    expect_text(src, ruler(100) + style(0) + "He" + "rld" + code(CC_PARA) + ruler(200) + "next", {sty[0]});
    // With -1 for both ends the whole content of the cut goes back. The ruler and style that open
    // it were added as context and must not turn up a second time at offset 50.
    ASSERT_EQ(txt_paste(src, cut, 50, -1, -1, 0), 0);
    // The pasted part ends under style(1), so "rld" gets its old style back without a further
    // code. Comparing all bytes also covers the link table, where sty[1] has to return to its old
    // position.
    EXPECT_EQ(bytes_of(src), before);
    expect_balanced(cut);
}

TEST_F(Editing, DeleteWithAndWithoutKeepingTheFormatting)
{
    // Offsets: ruler 0, style 42, "aaa" 48, style 51, "bbb" 57, paragraph end 60.
    const string s = ruler() + style(0) + "aaa" + style(1) + "bbb" + code(CC_PARA);
    struct {
        // The two cases differ in the style code at 51, inside the deleted range. Dropping it puts
        // the remaining "bb" under sty[0]; keeping it leaves "bb" under sty[1].
        uint16_t flags;
        string stream;
        std::vector<int32_t> links;
    } const cases[] = {
        {0, ruler() + style(0) + "a" + "bb" + code(CC_PARA), {sty[0]}},
        {TXE_KEEPFMT, ruler() + style(0) + "a" + style(1) + "bb" + code(CC_PARA), {sty[0], sty[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        int32_t t = make_text(s, {sty[0], sty[1]});
        // Offsets 49 to 58 cover "aa", the six bytes of the style code and the first "b".
        ASSERT_EQ(txt_del(t, 49, 58, c.flags), 0);
        expect_text(t, c.stream, c.links);
    }
    int32_t t = make_text(s, {sty[0], sty[1]});
    // Deleting everything still leaves the opening ruler and style, so that text typed later has a
    // format. The link to sty[1] goes with its code.
    ASSERT_EQ(txt_del(t, -1, -1, 0), 0);
    expect_text(t, ruler() + style(0), {sty[0]});
}

TEST_F(Editing, PastesFitTheDestinationsCodes)
{
    // Destination offsets: ruler 0, style 42, "dest" 48. Source: ruler 0, style 42, "src" 48,
    // ruler 51, "more" 93.
    const string dest = ruler(100) + style(0) + "dest";
    // Both texts number their single style 0 although the handles differ. Where the style comes
    // along, the paste has to renumber it: sty[1] becomes style(1) in the destination, behind
    // sty[0].
    const string src = ruler(300) + style(0) + "src" + ruler(400) + "more";
    // The footnote carries a stream of its own, whose style code points into the same link table
    // as the text around it.
    const string nested = ruler() + style(0) + "ab" + footnote(style(0) + "n", "1");
    // The last style code here, at 50, has nothing but a hyphenation code behind it, so it formats
    // no character.
    const string dangling = ruler() + style(0) + "ab" + style(1) + code(CC_HYPH);
    struct {
        const char* name;
        string from;
        std::vector<int32_t> from_links;
        // doff is the place in the destination, with -1 for its end; start and end choose the part
        // of the source. A part that starts at 48 leaves the source's style behind and takes on
        // the destination's.
        int32_t doff, start, end;
        // TXE_RESTORE puts back what held at the paste position once the pasted part has changed
        // it. A part with a style code gets the old style behind it, a part with a ruler gets the
        // old ruler, and nothing is added for what did not change.
        uint16_t flags;
        string stream;
        std::vector<int32_t> links;
    } const cases[] = {
        {"text goes behind ruler and style", src, {sty[1]}, 0, 48, 51, 0, ruler(100) + style(0) + "src" + "dest",
         {sty[0]}},
        {"a style goes between them", src, {sty[1]}, 0, 42, 51, 0, ruler(100) + style(1) + "src" + style(0) + "dest",
         {sty[0], sty[1]}},
        {"the style behind is restored", src, {sty[1]}, 50, 42, 51, TXE_RESTORE,
         ruler(100) + style(0) + "de" + style(1) + "src" + style(0) + "st", {sty[0], sty[1]}},
        {"the ruler behind is restored", src, {sty[1]}, 50, 49, 95, TXE_RESTORE,
         ruler(100) + style(0) + "de" + "rc" + ruler(400) + "mo" + ruler(100) + "st", {sty[0]}},
        {"restored at the end", src, {sty[1]}, -1, 42, 51, TXE_RESTORE,
         ruler(100) + style(0) + "dest" + style(1) + "src" + style(0), {sty[0], sty[1]}},
        {"a style that ends the part is dropped", dangling, {sty[1], sty[2]}, 50, 48, -1, TXE_RESTORE,
         ruler(100) + style(0) + "de" + "ab" + code(CC_HYPH) + "st", {sty[0]}},
        {"without formatting", src, {sty[1]}, 50, 0, -1, TXE_PLAIN, ruler(100) + style(0) + "de" + "srcmore" + "st",
         {sty[0]}},
        {"footnotes keep theirs", nested, {sty[1]}, 50, 0, -1, TXE_PLAIN,
         ruler(100) + style(0) + "de" + "ab" + footnote(style(1) + "n", "1") + "st", {sty[0], sty[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts are built afresh for each case, since a paste changes the destination's
        // stream and link table.
        int32_t d = make_text(dest, {sty[0]});
        int32_t s = make_text(c.from, c.from_links);
        const string source = bytes_of(s);
        ASSERT_EQ(txt_paste(d, s, c.doff, c.start, c.end, c.flags), 0);
        expect_text(d, c.stream, c.links);
        // Without TXE_DELETE a paste only reads its source.
        EXPECT_EQ(bytes_of(s), source);
    }
}

TEST_F(Editing, CutWithoutFormattingRemovesTheRangeFromTheSource)
{
    int32_t d = make_text(ruler(100) + style(0) + "dest", {sty[0]});
    int32_t s = make_text(ruler(300) + style(0) + "src" + style(1) + "x", {sty[1], sty[2]});
    // TXE_PLAIN strips the codes from what is pasted, but the deletion still takes the whole range
    // out of the source, the style code before "x" included. So sty[2] loses its link there, while
    // the opening ruler and style stay.
    ASSERT_EQ(txt_paste(d, s, 50, -1, -1, TXE_DELETE | TXE_PLAIN), 0);
    expect_text(d, ruler(100) + style(0) + "de" + "srcx" + "st", {sty[0]});
    expect_text(s, ruler(300) + style(0), {sty[1]});
}

TEST_F(Editing, MovesWithinOneText)
{
    int32_t t = make_text(ruler() + style(0) + "abcXYZ", {sty[0]});
    // Source and destination are one text, so taking out "XYZ" at 51 and putting it in at 48 must
    // not disturb each other's offsets.
    ASSERT_EQ(txt_paste(t, t, 48, 51, 54, TXE_DELETE), 0);
    expect_text(t, ruler() + style(0) + "XYZabc", {sty[0]});
    const string before = bytes_of(t);
    // Offset 50 lies between 49 and 52, so the place to paste at would vanish with the range. The
    // call has to find this out before it changes anything.
    EXPECT_EQ(txt_paste(t, t, 50, 49, 52, TXE_DELETE), DSM_EINDEX) << "into the range itself";
    EXPECT_EQ(bytes_of(t), before);
}

TEST_F(Editing, CleanRemovesRedundantCodes)
{
    struct {
        const char* name;
        string stream;
        std::vector<int32_t> links;
        // With 0 temporary text stays, with 1 its code and the text belonging to it go.
        int16_t tflag;
        string expect;
        std::vector<int32_t> left;
    } const cases[] = {
        {"ruler, style, ruler", ruler(100) + style(0) + ruler(200) + "x", {sty[0]}, 0, ruler(200) + style(0) + "x", {sty[0]}},
        {"two styles", style(0) + style(1) + "x", {sty[0], sty[1]}, 0, style(0) + "x", {sty[1]}},
        {"style, ruler, style, ruler", style(0) + ruler(100) + style(1) + ruler(200) + "x", {sty[0], sty[1]}, 0,
         style(0) + ruler(200) + "x", {sty[1]}},
        {"repeated hyphenation codes", "a" + string(3, char(CC_HYPH)) + "b" + string(2, char(CC_IHYPH)), {}, 0,
         "a" + code(CC_HYPH) + "b" + code(CC_IHYPH), {}},
        {"temporary text kept", "a" + code(CC_TEMP) + '\0' + be16(1) + "t" + "b", {}, 0,
         "a" + code(CC_TEMP) + '\0' + be16(1) + "t" + "b", {}},
        {"temporary text removed", "a" + code(CC_TEMP) + '\0' + be16(1) + "t" + "b", {}, 1, "ab", {}},
    };
    // Among rulers and styles with no text between them, the first of each kind gives the place
    // and the last gives the value. Style, ruler(100), style, ruler(200) becomes the second style
    // followed by ruler(200), and the link of the first style is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t t = make_text(c.stream, c.links);
        ASSERT_EQ(txt_clean(t, 0, -1, c.tflag), 0);
        expect_text(t, c.expect, c.left);
    }
}

TEST_F(Editing, AnchoredFramesAreCopiedAndDeletedWithTheirLastLink)
{
    // Unlike the styles, the frame is in no list, so the link from src is the one thing that keeps
    // it.
    int32_t frame_h = make(RK_FRH, 1);
    // Offsets: ruler 0, style 42, "a" 48, frame 49, "b" 67.
    int32_t src = make_text(ruler() + style(0) + "a" + frame(1) + "b", {sty[0], frame_h});
    int32_t t = 0;
    ASSERT_EQ(txt_copy(src, &t, 48, -1, 0), 0);
    LinkTable lt = links_of(t);
    ASSERT_EQ(lt.h.size(), 2u);
    // A style is shared between source and copy, but a frame is duplicated: the copy's link leads
    // to a new record of the same type.
    EXPECT_NE(lt.h[1], frame_h);
    EXPECT_EQ(vxt::read_rec<GSH>(lt.h[1]).type, RK_FRH);
    expect_text(t, ruler() + style(0) + "a" + frame(1) + "b", {sty[0], lt.h[1]});

    // The range is exactly the frame code, 18 bytes from 49 to 67. Removing it releases the link,
    // and the frame record goes with it.
    ASSERT_EQ(txt_del(src, 49, 67, 0), 0);
    expect_text(src, ruler() + style(0) + "ab", {sty[0]});
    EXPECT_FALSE(vxt::alive(frame_h));
}

TEST_F(Editing, AskingForTheCopyTypeAndCancellingChangesNothing)
{
    int32_t frame_h = make(RK_FRH, 1);
    int32_t src = make_text(ruler() + style(0) + "a" + frame(1) + "b", {sty[0], frame_h});
    int32_t d = make_text(ruler(100) + style(0) + "dest", {sty[0]});
    const string s0 = bytes_of(src), d0 = bytes_of(d);
    // Counting the blocks shows that a cancelled paste or cut leaves no half-built text or frame
    // behind.
    int blocks = live_blocks();
    set_mmpb()->cpspec = 3;
    EXPECT_EQ(txt_paste(d, src, 50, 48, -1, 0), -380);
    // The 7 is there to be overwritten: a cut that fails must set the handle to 0.
    int32_t t = 7;
    EXPECT_EQ(txt_cut(src, &t, 48, -1, 0), -380);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(bytes_of(src), s0);
    EXPECT_EQ(bytes_of(d), d0);
    EXPECT_EQ(live_blocks(), blocks);
    // Without a frame in the range nobody is asked.
    EXPECT_EQ(txt_paste(d, src, 50, 48, 49, 0), 0);
}

TEST_F(Editing, AskingForTheCopyTypeAndTakingIt)
{
    // "Set Copy Options" asks at copy time: Retain Copy Status, the prompt cleared on the second
    // paste, OK.
    vxwin_reset();
    // The hook is a lambda without captures, so that it converts to a plain function pointer; it
    // can reach this counter because it is static. A static keeps its value between runs, hence
    // the reset that follows.
    static int asked = 0;
    asked = 0;
    vxwin_set_dialog_hook(
        [](void*, const VxDialogInfo* info) {
            const HWND d = info->hwnd;
            SendMessageA(GetDlgItem(d, 5), BM_CLICK, 0, 0);
            if (++asked == 2)
                SendMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);
            vxwin_dialog_press(d, 11);
        },
        nullptr);
    int32_t frame_h = make(RK_FRH, 1);
    int32_t src = make_text(ruler() + style(0) + "a" + frame(1) + "b", {sty[0], frame_h});
    int32_t d = make_text(ruler(100) + style(0) + "dest", {sty[0]});
    set_mmpb()->cpspec = 3;
    ASSERT_EQ(txt_paste(d, src, 50, 48, -1, 0), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(set_mmpb()->cpspec, 3);  // asked again next time
    LinkTable lt = links_of(d);
    ASSERT_EQ(lt.h.size(), 2u);
    EXPECT_NE(lt.h[1], frame_h);
    EXPECT_EQ(vxt::read_rec<GSH>(lt.h[1]).type, RK_FRH);
    ASSERT_EQ(txt_paste(d, src, 50, 48, -1, 0), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(set_mmpb()->cpspec, 2);  // the prompt cleared: the type stays
    // With cpspec now 2 the third paste goes through without the dialog, and the count stays at 2.
    ASSERT_EQ(txt_paste(d, src, 50, 48, -1, 0), 0);
    EXPECT_EQ(asked, 2);
    vxwin_reset();
}

TEST_F(Editing, DamagedStreamsAreRefusedUnchanged)
{
    int32_t bad = make_text(ruler() + style(0) + "abc", {sty[0]});
    uint16_t zero = 0;
    // With a size of 0 the ruler gives no step to the code behind it, so the stream can't be
    // walked.
    ASSERT_EQ(emm_put(bad, sizeof(TXT) + 8 + 2, 2, &zero), 0);  // the ruler's size
    int32_t d = make_text(ruler() + style(0) + "dest", {sty[0]});
    const string b0 = bytes_of(bad), d0 = bytes_of(d);
    int blocks = live_blocks();
    int32_t t = 7;
    // The range 48 to 49 is intact text behind the damaged ruler. The calls must refuse the stream
    // as a whole, whichever part they were asked for and whether it is source or destination.
    EXPECT_EQ(txt_del(bad, 48, 49, 0), TXT_EBADSTREAM);
    EXPECT_EQ(txt_copy(bad, &t, 48, 49, 0), TXT_EBADSTREAM);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(txt_paste(d, bad, 48, 48, 49, 0), TXT_EBADSTREAM);
    EXPECT_EQ(txt_paste(bad, d, 48, 48, 49, 0), TXT_EBADSTREAM);
    EXPECT_EQ(txt_clean(bad, 0, -1, 1), TXT_EBADSTREAM);
    EXPECT_EQ(bytes_of(bad), b0);
    EXPECT_EQ(bytes_of(d), d0);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST(StreamMeasures, MillimetresToPointsLeaveRelativeValues)
{
    Ruler r;
    // A flag marks its value as absolute. The left offset and left margin have theirs and are
    // converted; the right margin has none, so its 3000 must stay.
    r.flags = RUL_LOFF | RUL_LMG | RUL_TABS;
    r.len[0] = 1000;
    r.len[1] = 2000;
    r.len[2] = 3000;  // right margin relative
    r.tabs = {1000, ~1000};
    Ruler want = r;
    want.len[0] = 2659;
    want.len[1] = 5319;
    // From millimetres to points the factor is 1000/376, with the fraction cut off: 1000 gives
    // 2659 and 2000 gives 5319. The second tab is stored as ~1000, which is -1001; it is converted
    // as that number to -2662, which is ~2661.
    want.tabs = {2659, ~2661};
    // In the kern codes the first argument tells which value is absolute: with 0x1 the 1000
    // changes and the 500 stays, with 0x2 the second value changes. The one inside the footnote
    // shows that nested streams are converted too.
    string s = kern(0x1, 1000, 500) + r.bytes() + frame(0, 1000, 2000) + footnote(kern(0x2, 0, 1000), "1");
    const string expect =
        kern(0x1, 2659, 500) + want.bytes() + frame(0, 2659, 5319) + footnote(kern(0x2, 0, 2659), "1");

    MeasureSlotGuard keep0(MEA_BASE), keep4(MEA_BASE2);
    // Both slots get values of the test's own, so that it shows if the conversion leaves something
    // else in them.
    mca_mset(MEA_BASE, 7, 9);
    mca_mset(MEA_BASE2, 5, 3);
    const MEASURE mm{1, 1, {'m', 'm'}}, pt{376, 1000, {'p', 't'}};
    string same = s;
    // Equal measures on both sides must leave every byte alone. The conversion works in place,
    // hence the separate copy.
    mca_bmtxt(reinterpret_cast<uint8_t*>(same.data()), int32_t(same.size()), mm, mm);
    EXPECT_EQ(same, s);
    mca_bmtxt(reinterpret_cast<uint8_t*>(s.data()), int32_t(s.size()), mm, pt);
    EXPECT_EQ(s, expect);
    int32_t mul, div;
    mca_mget(MEA_BASE, &mul, &div);
    // Both numbers are packed into one check: 7 * 100 + 9 is 709, and for the other slot 5 * 100 +
    // 3 is 503.
    EXPECT_EQ(mul * 100 + div, 709) << "slot 0 restored";
    mca_mget(MEA_BASE2, &mul, &div);
    EXPECT_EQ(mul * 100 + div, 503) << "slot 4 restored";
}

class EditState : public vxt::StoreTest {};

TEST_F(EditState, WithoutTheEditingModuleOnlyTheTextIsKnown)
{
    int32_t fr = make(RK_FRH, 1), ftx = make(RK_FTX), t = make_text(ruler() + style(0) + "x", {make(RK_STY)});
    // The text hangs in the RK_FTX record and that one in the frame, so the lookup has to go down
    // two links from the frame to reach it.
    ASSERT_EQ(dsm_link(ftx, fr), 0);
    ASSERT_EQ(dsm_link(t, ftx), 0);
    int32_t ht = 0, v[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(txt_edcheck(fr, &ht, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
    EXPECT_EQ(ht, t);
    // The five other results must be set to -1; they start at 0 so that an untouched one is
    // noticed.
    for (int32_t x : v)
        EXPECT_EQ(x, -1);
    EXPECT_EQ(txt_edcheck(make(RK_FRH, 2), &ht, &v[0], &v[1], &v[2], &v[3], &v[4]), DSM_EKIND);

    MXFP_LE_INFO info;
    // The record is filled with 0x55 first, so that the zeros checked below must come from the
    // call.
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(txt_einfo(&info), 0);
    EXPECT_EQ(info.htxt, 0);
    // The handles are joined with OR, so the result is 0 only if all four are.
    EXPECT_EQ(info.cursor.hfrh | info.blstart.hfrh | info.blend.hfrh | info.ruler.hfrh, 0);
    MXFP_LE_CHANGE change{0, 1, 2, 0};
    EXPECT_EQ(txt_echange(&change), -112);
}

}  // namespace
