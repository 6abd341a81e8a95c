// Change records: what a deletion or insertion reports, the reformat flags of ruler replacements,
// merging two records and shifting remembered offsets past a change.

#include "../../../kernel/store/tests/defaults.h"
#include "text.h"
#include "text/tests/linefix.h"
#include "vxk/records.h"

namespace {

using std::string;
using tx::code;

// Each test gets a freshly built text, so it may change htxt freely while body still holds the
// bytes that text started with.
class Changes : public vxt::DefaultsTest {
protected:
    // A text with a style code at 0: "ab", a ruler, "cd", a style code, "ef".
    void SetUp() override
    {
        DefaultsTest::SetUp();
        sty = vxt::make(RK_STY, 1);
        ruler = tx::ruler();
        body = tx::style(0) + "ab" + ruler + "cd" + tx::style(0) + "ef";
        htxt = tx::make_text(body, {sty});
        at_ruler = int32_t(body.find(ruler));
        // The search runs from the back because the same style code also stands at offset 0, where
        // a forward search would stop.
        at_style = int32_t(body.rfind(tx::style(0)));
    }
    int32_t sty = 0, htxt = 0, at_ruler = 0, at_style = 0;
    string ruler, body;
};

TEST_F(Changes, FlagsOfARangeByTheCodesItHolds)
{
    const int32_t r = at_ruler, s = at_style;
    // A style code takes 6 bytes, so "ab" fills offsets 6 and 7 and the ruler starts at 8.
    const int32_t rlen = int32_t(ruler.size()), slen = 6;
    // A size of -1 means up to the end of the text. From the ruler that range also takes in the
    // second style code, so it gives 0x0C | 0x03 = 0x0F.
    struct Case {
        const char* what;
        int32_t toff, size;
        uint32_t flags;
    } cases[] = {
        {"a ruler", r, rlen, 0x0C},
        {"a style", s, slen, 0x03},
        {"both", r, s + slen - r, 0x0F},
        {"characters", r + rlen, 2, 0},
        {"empty", r, 0, 0},
        {"to the end", r, -1, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The start value is one that no case expects, so a call that left flags unwritten, or
        // only added bits to it, would fail even where 0 is wanted.
        uint32_t flags = 99;
        ASSERT_EQ(lt_chgflags(htxt, c.toff, c.size, &flags), 0);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(Changes, DeletionsAndInsertionsDescribeWhatTheyDid)
{
    // Plain characters inserted: nothing to set anew but the lines.
    TMD m{};
    const string abc = "xyz";
    // Offset 7 lies between "a" and "b", clear of any code.
    ASSERT_EQ(lt_sins(htxt, 7, tx::u8(abc), 3, &m), 0);
    EXPECT_EQ(m.toff, 7);
    EXPECT_EQ(m.sold, 0u);
    EXPECT_EQ(m.snew, 3u);
    EXPECT_EQ(m.chgflags, 0u);
    EXPECT_EQ(tx::stream_of(htxt), body.substr(0, 7) + abc + body.substr(7));
    // Appended.
    ASSERT_EQ(lt_sins(htxt, -1, tx::u8(abc), 3, &m), 0);
    // The record holds the real offset, not the -1 passed in: the body's length plus the 3
    // characters inserted above.
    EXPECT_EQ(m.toff, int32_t(body.size() + 3));

    // Deleting the ruler with the characters around it: the kept formatting is counted as new.
    const int32_t h2 = tx::make_text(body, {sty});
    uint32_t before = 0, after = 0;
    ASSERT_EQ(txt_info(h2, &before, nullptr), 0);
    // The third argument is the end offset, exclusive. The range takes "b", the whole ruler and
    // "c".
    ASSERT_EQ(lt_del(h2, 7, at_ruler + int32_t(ruler.size()) + 1, &m, TXE_KEEPFMT), 0);
    ASSERT_EQ(txt_info(h2, &after, nullptr), 0);
    EXPECT_EQ(m.toff, 7);
    EXPECT_EQ(m.sold, uint32_t(at_ruler + ruler.size() + 1 - 7));
    // Widening to 64 bits keeps the negative difference of a shrinking text from wrapping round in
    // unsigned arithmetic.
    EXPECT_EQ(int64_t(m.snew) - m.sold, int64_t(after) - before);
    EXPECT_EQ(m.chgflags, 0x0Cu);

    // A copy leaves an empty record.
    int32_t hcopy = 0;
    ASSERT_EQ(lt_copy(htxt, 6, 8, &hcopy, &m, 0), 0);
    // The deletion above left 7 in m.toff, so a negative offset shows that the copy reset the
    // record.
    EXPECT_LT(m.toff, 0);
    EXPECT_NE(hcopy, 0);
}

TEST_F(Changes, ReplacingARulerSetsTheFlagsItsDifferencesNeed)
{
    lx::RulerSpec base;
    base.ploff = 10000;
    base.tabs = {50000};
    base.hpb = true;
    struct Case {
        const char* what;
        void (*change)(lx::RulerSpec&);
        uint32_t flags;
    } cases[] = {
        {"the same", [](lx::RulerSpec&) {}, 0x20},
        {"paragraph offset", [](lx::RulerSpec& r) { r.ploff = 20000; }, 0x24},
        {"line offset", [](lx::RulerSpec& r) { r.loff = 5; }, 0x24},
        {"left margin", [](lx::RulerSpec& r) { r.lmg = 30000; }, 0x08},
        {"justification", [](lx::RulerSpec& r) { r.just = 1; }, 0x08},
        {"a tab stop", [](lx::RulerSpec& r) { r.tabs = {60000}; }, 0x08},
        {"hyphenation", [](lx::RulerSpec& r) { r.hmax = 3; }, 0x0C},
        {"margin and spacing", [](lx::RulerSpec& r) { r.rmg = 1; r.ploff = 1; }, 0x0C},
    };
    const string old = base.bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lx::RulerSpec n = base;
        c.change(n);
        const string nb = n.bytes();
        // The caller sets 0x20 beforehand. It survives equal rulers and differences that need just
        // 0x04 (0x20 | 0x04 = 0x24), but is gone once 0x08 is needed, as for a margin.
        uint32_t flags = 0x20;
        lt_r_flags(tx::u8(old), tx::u8(nb), &flags);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(Changes, MergingRecords)
{
    const TMD none{-1, 0, 0, 0};
    // The offset of b counts in the text as a left it. In the last case a inserts 2 characters at
    // 5, and b deletes 4 from 6: one is inserted, three are old, leaving sold 3 and snew 1. Flags
    // are united.
    struct Case {
        const char* what;
        TMD a, b, merged;
    } cases[] = {
        {"empty with another", none, {5, 2, 3, 1}, {5, 2, 3, 1}},
        {"another with empty", {5, 2, 3, 1}, none, {5, 2, 3, 1}},
        {"two insertions at one offset", {5, 0, 3, 0}, {5, 0, 2, 4}, {5, 0, 5, 4}},
        {"typing on", {5, 0, 1, 0}, {6, 0, 1, 0}, {5, 0, 2, 0}},
        {"a deletion reaching past an insertion", {5, 0, 2, 0}, {6, 4, 0, 8}, {5, 3, 1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // lt_merge writes its result into the first record, so it works on a copy of the constant
        // case.
        TMD a = c.a;
        lt_merge(&a, &c.b);
        EXPECT_EQ(a.toff, c.merged.toff);
        EXPECT_EQ(a.sold, c.merged.sold);
        EXPECT_EQ(a.snew, c.merged.snew);
        EXPECT_EQ(a.chgflags, c.merged.chgflags);
    }
}

TEST_F(Changes, RememberedOffsetsFollowTheChange)
{
    // An offset inside the replaced range falls back to its start; one at or past the range's end
    // moves by snew - sold, so 14 becomes 14 + 6 - 2 = 18. An insertion's range is empty, so an
    // offset right at it counts as past the end and moves behind the new characters.
    struct Case {
        const char* what;
        TMD m;
        int32_t before, after;
    } cases[] = {
        {"before a deletion", {10, 5, 0, 0}, 9, 9},
        {"inside a deletion", {10, 5, 0, 0}, 12, 10},
        {"at a deletion's end", {10, 5, 0, 0}, 15, 10},
        {"after a deletion", {10, 5, 0, 0}, 20, 15},
        {"at an insertion", {10, 0, 3, 0}, 10, 13},
        {"a replacement", {10, 2, 6, 0}, 14, 18},
        {"an empty change", {10, 0, 0, 0}, 10, 10},
        {"no change", {-1, 0, 0, 0}, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t t = c.before;
        lt_tadjust(&t, &c.m);
        EXPECT_EQ(t, c.after);
    }
}

}  // namespace
