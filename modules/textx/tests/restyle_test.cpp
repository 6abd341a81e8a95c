// Restyling a range of a stream: the codes it opens, closes and takes out, the change record and
// the link table that must stay in step with the codes.

#include <gtest/gtest.h>

#include "restyle.h"
#include "text/tests/textfix.h"

namespace {

using namespace tx;

const string R = ruler();
const int32_t P = int32_t(R.size());  // the style code behind the leading ruler

// Styles by letter: a text starts with A and B in its table (in that order, as far as used).
struct Case {
    const char* name;
    string before;
    std::vector<char> links;  // the table before
    int32_t start, end;
    char apply;
    string after;
    std::vector<char> links_after;
    std::vector<uint32_t> counts_after;
    MXFP_LE_CHANGE chg;
};

class Restyle : public vxt::StoreTest {
protected:
    int32_t sty[3] = {};
    void SetUp() override
    {
        vxt::StoreTest::SetUp();
        fresh_styles();
    }
    // Styles of no list: a restyle that takes out a style's last use deletes it, so each case
    // starts with its own.
    void fresh_styles()
    {
        for (int32_t& h : sty)
            h = vxt::make(RK_STY);
    }
    int32_t h_of(char c) const { return sty[c - 'A']; }
    std::vector<int32_t> handles(const std::vector<char>& letters) const
    {
        std::vector<int32_t> v;
        for (char l : letters)
            v.push_back(h_of(l));
        return v;
    }
};

TEST_F(Restyle, CodesOfTheRange)
{
    const Case cases[] = {
        {"code right behind the one in force is replaced", R + style(0) + "abcdef", {'A'}, P + 6, P + 12, 'B',
         R + style(0) + "abcdef", {'B'}, {1}, {P, 12, 12, 0x11}},
        {"middle range gets opening and closing codes", R + style(0) + "abcdef", {'A'}, P + 8, P + 10, 'B',
         R + style(0) + "ab" + style(1) + "cd" + style(0) + "ef", {'A', 'B'}, {2, 1}, {P + 8, 2, 14, 0x11}},
        {"range up to a code gets no closing one", R + style(0) + "abc" + style(1) + "def", {'A', 'B'}, P + 7, P + 9,
         'B', R + style(0) + "a" + style(1) + "bc" + style(1) + "def", {'A', 'B'}, {1, 2}, {P + 7, 2, 8, 0x11}},
        {"range up to the text end gets no closing one", R + style(0) + "abcd", {'A'}, P + 8, P + 10, 'B',
         R + style(0) + "ab" + style(1) + "cd", {'A', 'B'}, {1, 1}, {P + 8, 2, 8, 0x11}},
        {"style in force only loses inner codes", R + style(0) + "ab" + style(1) + "cd" + style(0) + "ef", {'A', 'B'},
         P + 7, P + 16, 'A', R + style(0) + "abcd" + style(0) + "ef", {'A'}, {2}, {P + 7, 9, 3, 0x11}},
        {"inner code of the old style closes the range", R + style(0) + "ab" + style(1) + "cdef", {'A', 'B'}, P + 7,
         P + 16, 'C', R + style(0) + "a" + style(2) + "bcd" + style(1) + "ef", {'A', 'B', 'C'}, {1, 1, 1},
         {P + 7, 9, 15, 0x11}},
        {"start = end inserts one code", R + style(0) + "abcd", {'A'}, P + 8, P + 8, 'B',
         R + style(0) + "ab" + style(1) + "cd", {'A', 'B'}, {1, 1}, {P + 8, 0, 6, 0x11}},
        {"start = end behind the code replaces it", R + style(0) + "abcd", {'A'}, P + 6, P + 6, 'B',
         R + style(0) + "abcd", {'B'}, {1}, {P, 6, 6, 0x11}},
        {"skipped codes between count as nothing", R + style(0) + code(CC_HYPH) + "abc", {'A'}, P + 7, P + 8, 'B',
         R + style(1) + code(CC_HYPH) + "a" + style(0) + "bc", {'A', 'B'}, {1, 1}, {P, 8, 14, 0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_styles();
        const int32_t t = make_text(c.before, handles(c.links));
        MXFP_LE_CHANGE chg{};
        ASSERT_EQ(restyle(t, c.start, c.end, -1, h_of(c.apply), &chg), 0);
        EXPECT_EQ(stream_of(t), c.after);
        LinkTable lt = links_of(t);
        EXPECT_EQ(lt.h, handles(c.links_after));
        EXPECT_EQ(lt.n, c.counts_after);
        expect_balanced(t);
        EXPECT_EQ(chg.toff, c.chg.toff);
        EXPECT_EQ(chg.osize, c.chg.osize);
        EXPECT_EQ(chg.nsize, c.chg.nsize);
        EXPECT_EQ(chg.chgflags, c.chg.chgflags);
        // The change record spans the new bytes exactly.
        EXPECT_EQ(int32_t(stream_of(t).size()) - int32_t(c.before.size()), chg.nsize - chg.osize);
    }
}

// Removing the last use of a style takes its entry out of the table in front of the stream, which
// moves the stream and renumbers the codes behind; every later step must see the text as it now is.
TEST_F(Restyle, StylesLeavingTheTableOnTheWay)
{
    const string para = code(CC_PARA);
    struct Step {
        int32_t start, end;
        char apply;
    };
    const struct {
        const char* name;
        string before;
        std::vector<char> links;
        std::vector<Step> steps;
        string after;
        std::vector<char> links_after;
    } cases[] = {
        // The first change leaves a new style and a closing code of the old one; the second takes
        // both into its block.
        {"two changes on one block", R + style(0) + "Club News" + para + "The fair", {'A'},
         {{P + 6, P + 15, 'B'}, {P + 6, P + 21, 'C'}}, R + style(1) + "Club News" + style(0) + para + "The fair",
         {'A', 'C'}},
        {"a paragraph holding a bold word", R + style(0) + "a " + style(1) + "bold" + style(0) + " word" + para + "next",
         {'A', 'B'}, {{P + 6, P + 29, 'C'}}, R + style(1) + "a bold word" + style(0) + para + "next", {'A', 'C'}},
        {"the old style used nowhere else", R + style(0) + "ab" + style(1) + "cd", {'A', 'B'}, {{P, P + 16, 'C'}},
         R + style(0) + "abcd", {'C'}},
        {"styles behind the range renumbered", R + style(0) + "ab" + style(1) + "cd" + style(2) + "ef", {'A', 'B', 'C'},
         {{P + 6, P + 16, 'B'}}, R + style(0) + "abcd" + style(1) + "ef", {'B', 'C'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_styles();
        const int32_t t = make_text(c.before, handles(c.links));
        for (const Step& st : c.steps) {
            const string was = stream_of(t);
            MXFP_LE_CHANGE chg{};
            ASSERT_EQ(restyle(t, st.start, st.end, -1, h_of(st.apply), &chg), 0);
            EXPECT_EQ(txt_tcheck(t), 0);
            expect_balanced(t);
            EXPECT_EQ(int32_t(stream_of(t).size()) - int32_t(was.size()), chg.nsize - chg.osize);
        }
        EXPECT_EQ(stream_of(t), c.after);
        EXPECT_EQ(links_of(t).h, handles(c.links_after));
    }
}

// A style whose last use the restyle took out, and that nothing else owns, is deleted, as the
// kernel's own edits delete it; styles of the document's list, or still used in the text, stay.
TEST_F(Restyle, AStyleLeftWithNoOwnerIsDeleted)
{
    const string para = code(CC_PARA);
    const struct {
        const char* name;
        string before;
        std::vector<char> links;
        string listed;  // the styles the document's list owns too
        int32_t start, end;
        char apply;
        string gone;
    } cases[] = {
        {"both old styles used nowhere else", R + style(0) + "ab" + style(1) + "cd", {'A', 'B'}, "C", P, P + 16, 'C',
         "AB"},
        {"the same styles in the document's list", R + style(0) + "ab" + style(1) + "cd", {'A', 'B'}, "ABC", P, P + 16,
         'C', ""},
        {"a bold word restyled with its paragraph",
         R + style(0) + "a " + style(1) + "bold" + style(0) + " word" + para + "next", {'A', 'B'}, "", P + 6, P + 29, 'C',
         "B"},
        {"the old style still used behind the range", R + style(0) + "abcdef", {'A'}, "", P + 8, P + 10, 'B', ""},
        {"the code in force replaced", R + style(0) + "abcdef", {'A'}, "", P + 6, P + 12, 'B', "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t h[3];
        for (int32_t& x : h)
            x = vxt::make(RK_STY);
        const int32_t list = vxt::make(RK_GSL);
        for (char l : c.listed)
            ASSERT_GE(dsm_link(h[l - 'A'], list), 0);
        std::vector<int32_t> links;
        for (char l : c.links)
            links.push_back(h[l - 'A']);
        const int32_t t = make_text(c.before, links);
        MXFP_LE_CHANGE chg{};
        ASSERT_EQ(restyle(t, c.start, c.end, -1, h[c.apply - 'A'], &chg), 0);
        expect_balanced(t);
        for (char l : {'A', 'B', 'C'})
            EXPECT_EQ(vxt::alive(h[l - 'A']), c.gone.find(l) == string::npos) << l;
    }
}

// A refused allocation anywhere in a restyle that drops entries on its way leaves the text byte
// for byte as it came, its styles alive; once allowed, the same call gives the restyled text, and
// the style it used last is gone.
TEST_F(Restyle, EveryFailureGivesTheTextBack)
{
    const int32_t list = vxt::make(RK_GSL);
    ASSERT_GE(dsm_link(sty[2], list), 0);
    const string before = R + style(0) + "a " + style(1) + "bold" + style(0) + " word" + code(CC_PARA) + "next";
    const string after = R + style(1) + "a bold word" + style(0) + code(CC_PARA) + "next";
    int failed = 0;
    for (int n = 1; n < 40; ++n) {
        // Styles of this text alone, new each time: a restyle that stands deletes the bold one.
        const int32_t a = vxt::make(RK_STY), b = vxt::make(RK_STY);
        const int32_t t = make_text(before, {a, b});
        vxt::fail_allocation(n);
        MXFP_LE_CHANGE chg{};
        const int32_t r = restyle(t, P + 6, P + 29, -1, sty[2], &chg);
        vxt::fail_allocation(0);
        SCOPED_TRACE(n);
        EXPECT_TRUE(vxt::alive(a));
        if (r < 0) {
            ++failed;
            EXPECT_EQ(stream_of(t), before);
            EXPECT_EQ(links_of(t).h, (std::vector<int32_t>{a, b}));
            EXPECT_TRUE(vxt::alive(b));
        } else {
            EXPECT_EQ(stream_of(t), after);
            EXPECT_EQ(links_of(t).h, (std::vector<int32_t>{a, sty[2]}));
            EXPECT_FALSE(vxt::alive(b));
        }
        EXPECT_EQ(txt_tcheck(t), 0);
        expect_balanced(t);
    }
    EXPECT_GT(failed, 0);
}

TEST_F(Restyle, SoffGivenByTheCaller)
{
    // The caller names the code in force; the same answer as when it is looked up.
    const int32_t t = make_text(R + style(0) + "abcdef", {sty[0]});
    MXFP_LE_CHANGE chg{};
    ASSERT_EQ(restyle(t, P + 8, P + 10, P, sty[1], &chg), 0);
    EXPECT_EQ(stream_of(t), R + style(0) + "ab" + style(1) + "cd" + style(0) + "ef");
}

TEST_F(Restyle, RefusedRangesLeaveTheTextAlone)
{
    // No style code at or before the start, and ranges outside the stream.
    const string s = R + "abc" + style(0) + "def";
    const int32_t t = make_text(s, {sty[0]});
    const int32_t size = int32_t(s.size());
    for (auto [from, to] : {std::pair{P + 1, P + 2}, {P + 9, size + 1}, {P + 11, P + 10}, {-1, P}}) {
        MXFP_LE_CHANGE chg{};
        EXPECT_LT(restyle(t, from, to, -1, sty[1], &chg), 0) << from << ".." << to;
        EXPECT_EQ(stream_of(t), s);
        EXPECT_EQ(links_of(t).h, std::vector<int32_t>{sty[0]});
    }
}

TEST_F(Restyle, FailingLinkLeavesTheTextAlone)
{
    // A style of a document's list gets its owner list when a text first uses it; when that
    // allocation is refused, nothing changes.
    const int32_t list = vxt::make(RK_GSL);
    ASSERT_GE(dsm_link(sty[2], list), 0);
    const string before = R + style(0) + "ab" + style(1) + "cdef";
    const int32_t t = make_text(before, {sty[0], sty[1]});
    vxt::fail_allocation(1);
    MXFP_LE_CHANGE chg{};
    EXPECT_LT(restyle(t, P + 7, P + 16, -1, sty[2], &chg), 0);
    vxt::fail_allocation(0);
    EXPECT_EQ(stream_of(t), before);
    EXPECT_EQ(links_of(t).h, (std::vector<int32_t>{sty[0], sty[1]}));
    expect_balanced(t);
    // And once it is let through, the same call restyles.
    EXPECT_EQ(restyle(t, P + 7, P + 16, -1, sty[2], &chg), 0);
    EXPECT_EQ(stream_of(t), R + style(0) + "a" + style(2) + "bcd" + style(1) + "ef");
}

TEST(StyAffect, WhatAStyleShowsOn)
{
    const struct {
        string s;
        int16_t want;
    } cases[] = {
        {"", 0},
        {style(0) + code(CC_HYPH) + code(CC_IHYPH) + code(CC_LOCK) + '\1' + code(CC_LOCK) + '\0', 0},
        {code(CC_REFMRK) + '\0' + be16(3) + code(CC_REMARK) + '\0' + be16(2) + "xy", 0},
        {style(0) + "a", 1},
        {kern(0, 1, 1), 1},
        {ruler(), 1},
        {code(CC_PARA), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sty_affect(u8(c.s), 0, int32_t(c.s.size())), c.want) << testing::PrintToString(c.s);
}

}  // namespace
