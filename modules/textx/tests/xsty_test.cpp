// The style module loaded through the kernel, as the text module reaches it ('xSTY'): the style
// it finds or makes for the working style, the questions it asks, and internal styles that go
// again when nothing uses them.

#include "styledesk.h"
#include "vxwin/testing.h"

namespace {

using namespace tt;

TEST_F(WithStyles, TextStyleItemInsertsTheListStyleOfTheWorkingStyle)
{
    working(styd_of(links_of_text()[1]));
    const int32_t at = first_char + 3;
    const string before = now();
    text_style_item(at);
    EXPECT_EQ(now().substr(size_t(at), 6), code(1));
    EXPECT_EQ(now().size(), before.size() + 6);
    EXPECT_EQ(mm->selsty, int32_t(listed - 2));  // the second of the text's three styles
    EXPECT_EQ(count(), listed);
    EXPECT_TRUE(alerts_text.empty());
    tx::expect_balanced(htxt);
}

TEST_F(WithStyles, UnlistedStyleAsksAndCancelChangesNothing)
{
    STYD sd = styd_of(links_of_text()[0]);
    sd.fheight = 9 * kMm;
    working(sd);
    const string before = now();
    answers = {2};  // Cancel
    text_style_item(first_char + 3);
    EXPECT_EQ(now(), before);
    EXPECT_EQ(alerts_text, std::vector<string>{"Text Style Not in List"});
    EXPECT_EQ(count(), listed);
    EXPECT_EQ(links_of_text().size(), 3u);
}

TEST_F(WithStyles, AutomaticInternalStyleComesAndGoesWithItsLastUse)
{
    STYD sd = styd_of(links_of_text()[0]);
    sd.fheight = 9 * kMm;
    working(sd);
    mm->sflags |= MMPB_STY_AUTOCREATE;
    const int32_t at = first_char + 3;
    text_style_item(at);
    // An internal style at the end of the list, selected, used by the one new code.
    ASSERT_EQ(count(), listed + 1);
    EXPECT_EQ(stype(listed), 2);
    EXPECT_EQ(mm->selsty, int32_t(listed));
    EXPECT_EQ(now().substr(size_t(at), 6), code(3));
    EXPECT_TRUE(alerts_text.empty());
    // The same working style again finds it, without a second copy.
    text_style_item(at + 8);
    EXPECT_EQ(count(), listed + 1);
    EXPECT_EQ(tx::links_of(htxt).n[3], 2u);

    // Restyling both uses away with a list style: the internal style leaves the list and the
    // selection moves off it.
    const string cur = now();
    const int32_t next = int32_t(cur.find(code(1), size_t(at) + 14));
    ASSERT_GT(next, at);
    MXFP_TS_RESTYLE rs{htxt, at, next, links_of_text()[0], {}};
    ASSERT_EQ(xsty(1, &rs), 0);
    EXPECT_EQ(count(), listed);
    EXPECT_EQ(mm->selsty, int32_t(listed - 1));
    EXPECT_EQ(links_of_text().size(), 3u);
    tx::expect_balanced(htxt);
    // One code in for the two taken out, and the change record says so.
    EXPECT_EQ(now().substr(size_t(at), 6), code(0));
    EXPECT_EQ(rs.mod.toff, at);
    EXPECT_EQ(rs.mod.nsize - rs.mod.osize, -6);
    EXPECT_EQ(now().size(), cur.size() - 6);
}

TEST_F(WithStyles, InternalStyleFoundWithoutAutomaticCreationAsks)
{
    STYD sd = styd_of(links_of_text()[0]);
    sd.fheight = 9 * kMm;
    working(sd);
    mm->sflags |= MMPB_STY_AUTOCREATE;
    text_style_item(first_char + 3);
    ASSERT_EQ(count(), listed + 1);
    mm->sflags &= ~MMPB_STY_AUTOCREATE;
    // "Internal" takes the internal style; Cancel refuses.
    answers = {2};
    text_style_item(first_char + 12);
    EXPECT_EQ(tx::links_of(htxt).n[3], 2u);
    answers = {3};
    const string before = now();
    text_style_item(first_char + 20);
    EXPECT_EQ(now(), before);
    EXPECT_EQ(alerts_text, (std::vector<string>{"Internal Text Style", "Internal Text Style"}));
}

// "New" of either question opens the kernel's style dialog on the working style; confirmed, the
// style joins the list as a list style, is selected, and the inserted code names it.
class NewListStyle : public WithStyles {
protected:
    void SetUp() override
    {
        WithStyles::SetUp();
        vxwin_set_dialog_hook(on_dialog_box, this);
        mm->selfnt = 0;
    }
    void TearDown() override
    {
        vxwin_set_dialog_hook(nullptr, nullptr);
        WithStyles::TearDown();
    }
    static void on_dialog_box(void* ctx, const VxDialogInfo* info)
    {
        static_cast<NewListStyle*>(ctx)->dialogs.push_back(info->caption ? info->caption : "");
        vxwin_dialog_press(info->hwnd, IDOK);
    }
    std::vector<string> dialogs;
};

TEST_F(NewListStyle, NewOfEitherQuestionMakesAListStyle)
{
    for (const bool internal : {false, true}) {
        SCOPED_TRACE(internal ? "internal style found" : "style not in the list");
        STYD sd = styd_of(links_of_text()[0]);
        sd.fheight = (internal ? 11 : 9) * kMm;
        working(sd);
        int32_t at = first_char + (internal ? 20 : 3);
        if (internal) {
            mm->sflags |= MMPB_STY_AUTOCREATE;
            text_style_item(first_char + 12);
            mm->sflags &= ~MMPB_STY_AUTOCREATE;
            at += 8;
        }
        const uint32_t before = count();
        alerts_text.clear();
        dialogs.clear();
        answers = {1};  // New
        text_style_item(at);
        EXPECT_EQ(alerts_text, std::vector<string>{internal ? "Internal Text Style" : "Text Style Not in List"});
        EXPECT_EQ(dialogs, std::vector<string>{"Edit Text Style"});
        list = vxt::read_rec<DOC>(doc).stylst;  // the dialog puts a new list in place
        ASSERT_EQ(count(), before + 1);
        EXPECT_EQ(stype(before), 1);
        EXPECT_EQ(mm->selsty, int32_t(before));
        int32_t made = 0;
        ASSERT_EQ(dsm_lstsub(list, before, &made), 0);
        EXPECT_NEAR(styd_of(made).fheight, sd.fheight, 1);  // through the dialog's units
        const std::vector<int32_t> links = links_of_text();
        EXPECT_EQ(links.back(), made);
        EXPECT_EQ(now().substr(size_t(at), 6), code(uint32_t(links.size() - 1)));
        tx::expect_balanced(htxt);
    }
}

TEST_F(WithStyles, OnlyFunctionOneIsOffered)
{
    MXFP_TS_RESTYLE rs{htxt, first_char, first_char, 0, {}};
    EXPECT_EQ(xsty(0, &rs), -113);
    EXPECT_EQ(xsty(2, &rs), -113);
}

}  // namespace

namespace {

using namespace tt;

// The rows of the style list box, clicked one by one: the list indices they select.
std::vector<int32_t> rows_selected(int32_t id, MMPB* mm)
{
    std::vector<int32_t> v;
    for (int row = 0; row < 18; ++row) {
        mm->selsty = -1;
        EVD e{};
        e.t = EVT{EV_MBOX, 7, 0, uint32_t(MIT_MACRO), uint32_t(row + 3)};
        evn_event(id, &e);
        v.push_back(mm->selsty);
    }
    return v;
}

TEST_F(WithStyles, HiddenInternalStylesHaveNoRow)
{
    STYD sd = styd_of(links_of_text()[0]);
    sd.fheight = 9 * kMm;
    working(sd);
    mm->sflags |= MMPB_STY_AUTOCREATE;
    text_style_item(first_char + 3);
    ASSERT_EQ(count(), listed + 1);
    const int32_t internal = int32_t(listed);
    evn_update(0);
    std::vector<int32_t> shown = rows_selected(id, mm);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), internal), 0);
    EXPECT_NE(std::count(shown.begin(), shown.end(), internal - 1), 0);
    mm->sflags |= MMPB_STY_SHOWFREE;
    evn_update(0);
    shown = rows_selected(id, mm);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), internal), 1);
}

}  // namespace
