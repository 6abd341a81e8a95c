// Setting lines: where lines break, where elements stand, which stream bytes change with the
// breaks, and what the critical-case handler decides.

#include <functional>
#include <set>

#include "linefix.h"
#include "vxk/params.h"
#include "vxk/spelling.h"

namespace {

using namespace lx;
using tx::stream_of;
using tx::style;

constexpr uint32_t kWide = 800 * kMM;

// The outcome of setting a whole text.
struct Outcome {
    std::vector<int32_t> results;
    std::vector<Shown> lines;
    string stream;
    Answers asked;
    LFPB last{};
};

class LineSetter : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        s0 = plain();
    }

    // Sets body (behind the ruler and style 0) into a frame of the given width.
    Outcome set(const RulerSpec& ru, const string& body, uint32_t width, std::vector<int32_t> styles = {},
                std::vector<int32_t> answers = {}, bool handler = true)
    {
        styles.insert(styles.begin(), s0);
        htxt = tx::make_text(ru.bytes() + style(0) + body, styles);
        hlds = lines();
        Outcome o;
        o.asked.answers = std::move(answers);
        LFPB p = block(htxt, hlds, width);
        o.results = set_all(p, handler ? Answers::handler : nullptr, &o.asked);
        o.last = p;
        o.lines = shown(htxt, hlds);
        o.stream = stream_of(htxt);
        return o;
    }

    int32_t s0 = 0, htxt = 0, hlds = 0;
};

TEST_F(LineSetter, Lines)
{
    const int32_t a = adv('A'), b = adv('B'), m = adv('M'), t = adv('T'), sp = adv(' ');
    const int32_t cell = -fnt.topline;  // the cell's top relative to the line's top
    RulerSpec flush;
    RulerSpec hyph;
    hyph.hpb = true;
    hyph.hflags = 0x1;
    RulerSpec just = flush;
    just.just = 2;
    RulerSpec narrow_max = just;
    narrow_max.bmax = 10000;  // a tenth of M
    RulerSpec stop50 = flush;
    stop50.tabs = {50 * kMM};
    RulerSpec stop90 = flush;
    stop90.tabs = {90 * kMM};
    RulerSpec base = flush;
    base.flags |= 0x0001;
    base.loff = 3 * kMM;

    // "ABM" fits exactly in this width, the next A does not.
    const uint32_t abm = uint32_t(a + b + right('M'));
    const int32_t zuck = -left('Z') + adv('Z') + adv('u') + adv('c') + adv('k');
    const int32_t ab_m = a + b + sp;
    // "AB MT" fits, "AB MT AB" does not.
    const uint32_t two_words = uint32_t(ab_m + m + t + sp + a + right('B') - 1);

    const auto r_style = styd(kKerned | STF_RTL);
    // Stands for a frame in the link table.
    STYD kFrameLink{};
    kFrameLink.vnum = 0xF7A3;
    const auto big = styd(kKerned, 3 * uint32_t(fnt.dheight));

    struct Case {
        const char* what;
        RulerSpec ruler;
        string body;
        uint32_t width;
        std::vector<STYD> styles;  // linked as 1, 2 ...
        std::vector<int32_t> answers;
        std::vector<int32_t> results;
        std::vector<string> lines;
        std::function<void(const Outcome&)> check;
    };
    const Case cases[] = {
        {"a text ending in a paragraph end gets one more, empty line", flush, "AB" + code(CC_PARA), kWide, {}, {},
         {0, 0, 32}, {"AB", ""},
         [&](const Outcome& o) {
             EXPECT_EQ(o.lines[0].x, (std::vector<int32_t>{0, a}));
             EXPECT_EQ(o.lines[0].hd.flags & (LF_PARASTART | LF_PARAEND | LF_HARDBREAK),
                       LF_PARASTART | LF_PARAEND | LF_HARDBREAK);
             EXPECT_EQ(o.lines[1].hd.flags & (LF_PARASTART | LF_PARAEND | LF_HARDBREAK), LF_PARASTART | LF_PARAEND);
             EXPECT_EQ(o.lines[0].y, (std::vector<int32_t>{cell, cell}));
             EXPECT_EQ(o.lines[1].hd.lsize.y, ascent() + descent());
             EXPECT_EQ(o.lines[0].hd.baseline, ascent());
         }},
        {"a text without one ends with its last line", flush, "AB", kWide, {}, {}, {0, 32}, {"AB"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.lines[0].hd.flags & (LF_PARAEND | LF_HARDBREAK), LF_PARAEND);
             EXPECT_EQ(o.last.toffset, int32_t(o.stream.size()));
         }},
        {"an over-long word is cut after the handler answered 0", flush, "ABMABM", abm, {}, {0}, {0, 0, 32},
         {"ABM", "ABM"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.asked.conds, (std::vector<int16_t>{TFM_ENOROOM}));
             EXPECT_EQ(o.asked.offsets, (std::vector<int32_t>{int32_t(flush.bytes().size()) + 6 + 3}));
         }},
        {"... or 35", flush, "ABMABM", abm, {}, {35}, {0, 0, 32}, {"ABM", "ABM"}, nullptr},
        {"Zucker breaks between c and k as Zuk-", hyph, "Zuc" + code(CC_HYPH) + "ker",
         uint32_t(zuck + right('e') - 1), {}, {}, {0, 0, 32}, {"Zuk\xAD", "ker"},
         [&](const Outcome& o) {
             const int32_t z = -left('Z');
             EXPECT_EQ(o.lines[0].x, (std::vector<int32_t>{z, z + adv('Z'), z + adv('Z') + adv('u'),
                                                         z + adv('Z') + adv('u') + adv('k')}));
             EXPECT_EQ(o.lines[0].hd.flags & LF_HYPHEN, LF_HYPHEN);
             EXPECT_EQ(o.lines[1].x[0], -left('k'));
             // The stream keeps its c; the hyphenation point became a line-end hyphen.
             EXPECT_EQ(o.stream.substr(o.stream.size() - 7), "Zuc" + code(CC_HYPHEOL) + "ker");
         }},
        {"a line broken at a space turns it into 13", flush, "AB MT", uint32_t(ab_m + right('M') - 1), {}, {},
         {0, 0, 32}, {"AB", "MT"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.stream.substr(o.stream.size() - 5), "AB" + code(CC_SEOL) + "MT");
             EXPECT_EQ(o.lines[1].x[0], -left('M'));
         }},
        {"a justified line reaches the margin", just, "AB MT AB", two_words, {}, {}, {0, 0, 32}, {"AB MT", "AB"},
         [&](const Outcome& o) {
             const Shown& l = o.lines[0];
             EXPECT_EQ(l.x.back() + right('T'), int32_t(two_words));
             EXPECT_EQ(l.x[1], a);  // nothing before the space moves
         }},
        {"a justified last line keeps each space at most its width", just, "AB MT" + code(CC_PARA), kWide, {}, {},
         {0, 0, 32}, {"AB MT", ""},
         [&](const Outcome& o) { EXPECT_EQ(o.lines[0].x, (std::vector<int32_t>{0, a, a + b, ab_m, ab_m + m})); }},
        {"spaces wider than blockmax are asked about once, and the ruler remembers", narrow_max, "AB MT AB",
         two_words, {}, {}, {0, 0, 32}, {"AB MT", "AB"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.asked.conds, (std::vector<int16_t>{TFM_EBLOCKMAX}));
             EXPECT_EQ(o.asked.offsets, (std::vector<int32_t>{0}));
             // Stored without widening, and blockmax 0 in the stream's ruler.
             EXPECT_EQ(o.lines[0].x, (std::vector<int32_t>{0, a, a + b, ab_m, ab_m + m}));
             EXPECT_EQ(o.stream.substr(38, 4), string(4, '\0'));
         }},
        {"word, tab and number: the word stays, the number starts at the stop", stop50, "AB" + code(CC_TAB) + "12",
         kWide, {}, {}, {0, 32}, {"AB 12"},
         [&](const Outcome& o) {
             const Shown& l = o.lines[0];
             EXPECT_EQ(l.x[1], a);
             EXPECT_EQ(l.x[2], 50 * kMM);  // the tab stands at the stop
             EXPECT_EQ(l.x[3] + left('1'), 50 * kMM);
         }},
        {"from base line to base line, lines stand the line offset apart", base, "AB" + code(CC_HEOL) + "MT" +
         code(CC_HEOL) + "AB", kWide, {}, {}, {0, 0, 0, 32}, {"AB", "MT", "AB"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.lines[0].hd.lsize.y, 0);
             EXPECT_EQ(o.lines[1].hd.lsize.y - o.lines[0].hd.lsize.y, base.loff);
             EXPECT_EQ(o.lines[2].hd.lsize.y - o.lines[1].hd.lsize.y, base.loff);
         }},
        {"a stop beyond the margin leaves the tab zero wide", stop90, "AB" + code(CC_TAB) + "12", 80 * kMM, {}, {},
         {0, 32}, {"AB 12"},
         [&](const Outcome& o) {
             const Shown& l = o.lines[0];
             EXPECT_EQ(l.x, (std::vector<int32_t>{0, a, a + right('B'), a + right('B') - left('1'),
                                                  a + right('B') - left('1') + adv('1')}));
         }},
        {"an inline frame of width 0 fills the line", flush, tx::frame(1, 0, 3000), 77777, {kFrameLink}, {}, {0, 32},
         {" "},
         [&](const Outcome& o) {
             ASSERT_EQ(o.lines[0].frames.size(), 1u);
             EXPECT_EQ(o.lines[0].frames[0].box.x, 0);
             EXPECT_EQ(o.lines[0].frames[0].box.w, 77777u);
             EXPECT_EQ(o.lines[0].hd.flags & LF_INLINE, LF_INLINE);
         }},
        {"a right-to-left run stands in reverse behind the text before it", flush,
         "AB" + style(1) + "MT" + style(0) + "o", kWide, {r_style}, {}, {0, 32}, {"ABMTo"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.lines[0].x, (std::vector<int32_t>{0, a, a + b + t, a + b, a + b + t + m}));
         }},
        {"a two-letter drop capital", flush, style(1) + dropcap(2, 5000) + "AB" + style(0) + "MT", kWide, {big}, {},
         {0, 32}, {"ABMT"},
         [&](const Outcome& o) {
             const Shown& l = o.lines[0];
             // Big letters from the start, the text beside them behind the distance.
             EXPECT_EQ(l.x[0], 0);
             EXPECT_EQ(l.x[1], 3 * a);
             EXPECT_EQ(l.x[2], 3 * a + 3 * b + 5000 - left('M'));
             // The drop capital's top at the line's top; the line reaches its bottom.
             const int32_t top = 3 * rec('A').y;
             EXPECT_EQ(l.y[0], -top);
             EXPECT_EQ(l.y[2], cell);
             EXPECT_EQ(int32_t(l.hd.lsize.h), 3 * rec('A').h);
         }},
        {"a drop capital wider than the line is set whole: its space stays a space", flush,
         style(1) + dropcap(3, 5000) + "A B" + style(0) + "MT", uint32_t(3 * (a + sp) + 1), {big},
         {0}, {0, 0, 32}, {"A B", "MT"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.asked.conds, (std::vector<int16_t>{TFM_ENOROOM})) << "nothing fits beside it";
             EXPECT_EQ(o.stream.find(code(CC_SEOL)), string::npos);
             EXPECT_EQ(txt_tcheck(htxt), 0);
             EXPECT_EQ(o.lines[0].x[2], 3 * (a + sp));
         }},
        {"lock codes set and clear line flag 0x40000", flush,
         code(CC_LOCK) + '\0' + "AB" + code(CC_PARA) + "M" + code(CC_LOCK) + '\0' + "T" + code(CC_LOCK) + '\1',
         kWide, {}, {}, {0, 0, 32}, {"AB", "MT"},
         [&](const Outcome& o) {
             EXPECT_EQ(o.lines[0].hd.flags & LF_LOCKED, LF_LOCKED);
             EXPECT_EQ(o.lines[1].hd.flags & LF_LOCKED, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> styles;
        for (const STYD& sd : c.styles)
            styles.push_back(sd.vnum == kFrameLink.vnum ? vxt::make(RK_FRH, 1) : new_style(sd));
        const Outcome o = set(c.ruler, c.body, c.width, styles, c.answers);
        EXPECT_EQ(o.results, c.results);
        std::vector<string> texts;
        for (const Shown& s : o.lines)
            texts.push_back(s.text);
        EXPECT_EQ(texts, c.lines);
        if (c.check && texts.size() == c.lines.size())
            c.check(o);
    }
}

TEST_F(LineSetter, WiderFrameTurnsTheBreakBackIntoASpace)
{
    const int32_t ab_m = adv('A') + adv('B') + adv(' ');
    Outcome narrow = set({}, "AB MT", uint32_t(ab_m + right('M') - 1));
    ASSERT_EQ(narrow.lines.size(), 2u);
    const int32_t t = htxt;
    const int32_t wide_lds = lines();
    LFPB p = block(t, wide_lds, kWide);
    EXPECT_EQ(set_all(p), (std::vector<int32_t>{0, 32}));
    const std::vector<Shown> wide = shown(t, wide_lds);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].text, "AB MT");
    EXPECT_EQ(stream_of(t).substr(stream_of(t).size() - 5), "AB MT");
}

TEST_F(LineSetter, HandlerAnswers)
{
    const uint32_t abm = uint32_t(adv('A') + adv('B') + right('M'));
    struct Case {
        const char* what;
        bool handler;
        int32_t answer;
        int32_t result;
    };
    const Case cases[] = {
        {"none: the condition", false, 0, TFM_ENOROOM},
        {"35: go on", true, 35, 0},
        {"0: go on", true, 0, 0},
        {"negative: itself", true, -7, -7},
        {"other positive: the condition", true, 5, TFM_ENOROOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = set({}, "ABMABM", abm, {}, {c.answer}, c.handler);
        EXPECT_EQ(o.results.front(), c.result);
        EXPECT_EQ(o.lines.empty(), c.result != 0);
    }
}

TEST_F(LineSetter, BlockmaxWithoutHandlerFailsOnceThenSets)
{
    RulerSpec ru;
    ru.just = 2;
    ru.bmax = 10000;
    const int32_t ab_m = adv('A') + adv('B') + adv(' ');
    htxt = tx::make_text(ru.bytes() + style(0) + "AB MT AB", {s0});
    hlds = lines();
    LFPB p = block(htxt, hlds, uint32_t(ab_m + adv('M') + adv('T') + adv(' ') + adv('A') + right('B') - 1));
    p.lflags |= LF_ROWSTART;
    EXPECT_EQ(tfm_line(&p, nullptr, nullptr), TFM_EBLOCKMAX);
    EXPECT_EQ(stream_of(htxt).substr(38, 4), string(4, '\0'));
    EXPECT_EQ(p.toffset, 0);
    EXPECT_EQ(tfm_line(&p, nullptr, nullptr), 0);
}

TEST_F(LineSetter, NoRoomLeavesEverythingAsItWas)
{
    htxt = tx::make_text(RulerSpec{}.bytes() + style(0) + "AB CD" + code(CC_SEOL) + "MT", {s0});
    hlds = lines();
    LFPB p = block(htxt, hlds, uint32_t(adv('A') + adv('B') + adv(' ') + adv('C')), 1000);
    p.lflags |= LF_ROWSTART;
    const string stream = stream_of(htxt);
    const LFPB before = p;
    EXPECT_EQ(tfm_line(&p, nullptr, nullptr), TFM_ENOROOM);
    EXPECT_EQ(p.toffset, before.toffset);
    EXPECT_EQ(p.roffset, before.roffset);
    EXPECT_EQ(p.soffset, before.soffset);
    EXPECT_EQ(p.loffset, before.loffset);
    EXPECT_EQ(p.lflags, before.lflags);
    EXPECT_EQ(std::memcmp(&p.box, &before.box, sizeof p.box), 0);
    EXPECT_EQ(vxt::bytes_of(hlds).size(), sizeof(LDS));
    EXPECT_EQ(stream_of(htxt), stream);
}

TEST_F(LineSetter, FailureAtAnyStepStoresNothing)
{
    RulerSpec ru;
    ru.tabs = {~(40 * kMM)};
    ru.leaders = ".";
    const string text = ru.bytes() + style(0) + "AB \t12 MT AB" + code(CC_PARA);
    int failures = 0;
    for (int n = 1; n < 30; ++n) {
        htxt = tx::make_text(text, {s0});
        hlds = lines();
        LFPB p = block(htxt, hlds, kWide);
        p.lflags |= LF_ROWSTART;
        const int blocks = tx::live_blocks();
        vxt::fail_allocation(n);
        const int32_t r = tfm_line(&p, nullptr, nullptr);
        vxt::fail_allocation(0);
        if (r == 0)
            continue;
        ++failures;
        EXPECT_EQ(r, EMM_ENOMEM) << n;
        EXPECT_EQ(vxt::bytes_of(hlds).size(), sizeof(LDS)) << n;
        EXPECT_EQ(stream_of(htxt), text) << n;
        EXPECT_EQ(p.toffset, 0) << n;
        EXPECT_EQ(tx::live_blocks(), blocks) << n;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace

// Tabs inside a line: the text in front stays, the text behind starts at the next stop of the
// ruler, or at the next default stop (every 12.7 mm) past the ruler's stops, in every alignment.
TEST_F(LineSetter, TabsInsideALine)
{
    constexpr int32_t kDefault = 127000;
    const string tab = code(CC_TAB);
    struct Case {
        const char* what;
        std::vector<int32_t> stops;
        uint16_t just;
        string body;
        std::vector<std::pair<size_t, int32_t>> starts;  // element, where its glyph's box starts
    };
    const int32_t a = adv('A');
    const Case cases[] = {
        {"two tabs, two stops", {30 * kMM, 60 * kMM}, 0, "AB" + tab + "MT" + tab + "12 AB",
         {{0, left('A')}, {1, adv('A') + left('B')}, {3, 30 * kMM}, {6, 60 * kMM}}},
        {"no stops: the default ones", {}, 0, "AB" + tab + "MT" + tab + "12",
         {{0, left('A')}, {3, kDefault}, {6, 2 * kDefault}}},
        {"past the ruler's last stop: the default ones", {5 * kMM}, 0, "AB" + tab + "M" + tab + "1",
         {{3, 5 * kMM}, {5, kDefault}}},
        {"text reaching past a stop takes the next", {kMM, 30 * kMM}, 0, "ABMT" + tab + "1", {{5, 30 * kMM}}},
        {"two tabs in a row: the second stop", {10 * kMM, 20 * kMM}, 0, "AB" + tab + tab + "1", {{4, 20 * kMM}}},
        {"centred line", {30 * kMM}, 1, "AB" + tab + "12", {{0, left('A')}, {3, 30 * kMM}}},
        {"justified line", {30 * kMM}, 2, "AB" + tab + "12", {{0, left('A')}, {3, 30 * kMM}}},
        {"right-aligned line", {30 * kMM}, 3, "AB" + tab + "12", {{0, left('A')}, {3, 30 * kMM}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulerSpec ru;
        ru.tabs = c.stops;
        ru.just = c.just;
        const Outcome o = set(ru, c.body, 100 * kMM);
        ASSERT_EQ(o.lines.size(), 1u);
        const Shown& l = o.lines[0];
        for (auto [i, x] : c.starts) {
            ASSERT_LT(i, l.text.size());
            EXPECT_EQ(l.x[i] + left(uint8_t(l.text[i])), x) << "element " << i;
        }
        EXPECT_EQ(l.x[1], a) << "nothing in front of a tab moves";
    }
}

// A leader tab inside a line fills the gap between the text in front and the stop.
TEST_F(LineSetter, LeaderTabInsideALine)
{
    RulerSpec ru;
    ru.tabs = {~(30 * kMM)};
    ru.leaders = ".";
    const Outcome o = set(ru, "AB" + code(CC_TAB) + "12 AB" + code(CC_TAB) + "1", 100 * kMM);
    ASSERT_EQ(o.lines.size(), 1u);
    const Shown& l = o.lines[0];
    const size_t first = l.text.find('.'), last = l.text.rfind('.');
    ASSERT_NE(first, string::npos);
    EXPECT_GT(last - first, 20u) << "dots all the way";
    EXPECT_GE(l.x[first] + left('.'), adv('A') + right('B'));
    EXPECT_LE(l.x[last] + right('.'), 30 * kMM);
    const size_t one = l.text.find('1');
    EXPECT_EQ(l.x[one] + left('1'), 30 * kMM);
    // The second tab, past the leader stop, goes to a default stop without leaders.
    EXPECT_EQ(l.x.back() + left('1'), 3 * 127000);
    EXPECT_EQ(std::count(l.text.begin(), l.text.end(), '.'), std::count(l.text.begin(), l.text.begin() + one, '.'));
}

// A space beside a change of style keeps its width: a run of another size starts a space's
// advance behind the space in front of it, and a space behind such a run is as wide as its own.
TEST_F(LineSetter, SpacesBesideAStyleChangeKeepTheirWidth)
{
    const int32_t sp = adv(' ');
    for (auto [mul, div] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{3, 2}}) {
        SCOPED_TRACE(std::to_string(mul) + "/" + std::to_string(div));
        const int32_t s1 = new_style(styd(kKerned, uint32_t(fnt.dheight * mul / div)));
        const Outcome o = set(RulerSpec{}, "AB " + style(1) + "MT" + style(0) + " AB", kWide, {s1});
        ASSERT_EQ(o.lines.size(), 1u);
        const Shown& l = o.lines[0];
        ASSERT_EQ(l.text, "AB MT AB");
        auto sc = [&](int32_t v) { return vxk_line::scale(v, mul, div); };
        // Different keys stand by their glyphs' edges (scaled, within a unit), a space's edge
        // being its advance.
        EXPECT_NEAR(l.x[3] + sc(left('M')), l.x[2] + sp, 1) << "the space before the other run";
        EXPECT_NEAR(l.x[5], l.x[4] + sc(right('T')), 1) << "the space behind it starts at the run's end";
        EXPECT_EQ(l.x[6], l.x[5] + sp) << "and is a space wide";
    }
}

// Words hyphenated at every point the English patterns give, set with rulers that name no
// minimums (as the default ruler), or -1 for them: the patterns' own minimums hold, two letters
// before a hyphen and three behind it, so that no single letter is split off.
TEST_F(LineSetter, RulersWithoutMinimumsKeepThePatterns)
{
    int32_t hp = 0, hd = 0, sans = 0;
    ASSERT_EQ(sph_pload((string(VX_STAGE_DIR) + "/DICTS/english.VHP").c_str(), &hp), 0);
    ASSERT_EQ(sph_dcreate(&hd, hp, 0), 0);
    set_mmpb()->hhpat = hp;
    ASSERT_EQ(load(fx::kLiberationSans, &sans), 0);
    ASSERT_EQ(dsm_link(sans, fntlst), 0);
    STYD sd = styd(kKerned);
    sd.fntnum = 1;
    const int32_t text_style = new_style(sd);
    struct Case {
        const char* word;
        std::vector<int16_t> points;  // where the patterns allow a hyphen
        std::vector<string> breaks;   // the first lines seen over all widths
    };
    const Case cases[] = {
        {"friends", {6}, {}},
        {"opens", {4}, {}},
        {"children", {4}, {"chil\xAD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        int16_t list[SPH_LISTLEN] = {};
        ASSERT_EQ(sph_hword(hd, hp, c.word, list), 0);
        EXPECT_EQ(std::vector<int16_t>(list + 1, list + 1 + list[0]), c.points);
        string body;
        for (size_t i = 0, k = 1; c.word[i]; ++i) {
            if (k <= size_t(list[0]) && size_t(list[k]) == i) {
                body += code(CC_HYPH);
                ++k;
            }
            body += c.word[i];
        }
        for (int16_t hmin : {int16_t(0), int16_t(-1)}) {
            RulerSpec ru;
            ru.hpb = true;
            ru.hmin_b = ru.hmin_a = hmin;
            std::set<string> seen;
            for (uint32_t w = 2 * kMM; w < 30 * kMM; w += kMM / 4) {
                const Outcome o = set(ru, style(1) + body, w, {text_style}, {0, 0, 0, 0, 0, 0, 0, 0});
                if (o.lines.size() > 1 && o.lines[0].hd.flags & LF_HYPHEN)
                    seen.insert(o.lines[0].text);
            }
            EXPECT_EQ(std::vector<string>(seen.begin(), seen.end()), c.breaks) << hmin;
        }
    }
    set_mmpb()->hhpat = 0;
}

// A word longer than the line, cut where it no longer fits at every width, in each alignment and
// with hyphenation on: every letter is set once, the lines together giving the word.
TEST_F(LineSetter, AnOverLongWordIsBrokenOnce)
{
    int32_t sans = 0;
    ASSERT_EQ(load(fx::kLiberationSans, &sans), 0);
    ASSERT_EQ(dsm_link(sans, fntlst), 0);
    STYD sd = styd(kKerned);
    sd.fntnum = 1;
    const int32_t text_style = new_style(sd);
    const string word = "abcdefghijklmnopqrstuvwxyz.";
    for (uint16_t just : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(3)})
        for (bool hyph : {false, true}) {
            RulerSpec ru;
            ru.just = just;
            ru.hpb = hyph;
            for (uint32_t w = 3 * kMM; w < 60 * kMM; w += kMM / 3) {
                SCOPED_TRACE(std::to_string(just) + (hyph ? " hyphenated " : " ") + std::to_string(w));
                for (const string& body : {word, "The " + word + " end"}) {
                    const Outcome o = set(ru, style(1) + body, w, {text_style}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
                    string all;
                    for (const Shown& l : o.lines)
                        all += l.text;
                    std::erase(all, ' ');
                    string want = body;
                    std::erase(want, ' ');
                    ASSERT_EQ(all, want);
                }
            }
        }
}

// A line broken at a hyphenation point ends with its hyphen inside the line at every width: where
// the last point's hyphen would stick out, the line breaks at an earlier point or at a space.
TEST_F(LineSetter, TheHyphenAtALinesEndStandsInsideTheLine)
{
    RulerSpec ru;
    ru.hpb = true;
    string body, all;
    for (const string word : {"ABMTABMT", "Zucker", "MMBBAATT", "TAB"}) {
        for (size_t i = 0; i < word.size(); ++i) {
            if (i > 0)
                body += code(CC_HYPH);
            body += word[i];
        }
        body += ' ';
        all += word;
    }
    const int32_t hyphen = right(0xAD);
    int hyphenated = 0;
    for (uint32_t w = uint32_t(4 * adv('M')); w < uint32_t(20 * adv('M')); w += uint32_t(adv('M') / 7)) {
        SCOPED_TRACE(w);
        const Outcome o = set(ru, body, w);
        string text;
        for (const Shown& l : o.lines) {
            if (l.hd.flags & LF_HYPHEN) {
                ++hyphenated;
                ASSERT_FALSE(l.x.empty());
                EXPECT_LE(l.x.back() + hyphen, int32_t(w)) << l.text;
                text += l.text.substr(0, l.text.size() - 1);
            } else {
                text += l.text;
            }
        }
        std::erase(text, ' ');
        EXPECT_EQ(text, all);
    }
    EXPECT_GT(hyphenated, 0);
}

// Setting a text again at the width it was set at changes none of its bytes: a line that breaks
// where it broke before keeps its line-end hyphen (4) or soft line end (13), though the setting
// passed over that code once before it went back to break there. A line that breaks elsewhere
// turns the old break back into a point or a space.
TEST_F(LineSetter, SettingAgainKeepsTheBreaksThatStay)
{
    RulerSpec ru;
    ru.hpb = true;
    const int32_t zuck = -left('Z') + adv('Z') + adv('u') + adv('c') + adv('k');
    const uint32_t at_hyphen = uint32_t(zuck + right('e') - 1);
    const int32_t ab_m = adv('A') + adv('B') + adv(' ');
    const uint32_t at_space = uint32_t(ab_m + right('M') - 1);
    const struct {
        const char* what;
        string body;
        uint32_t width;
        string after;  // the stream's end afterwards
    } cases[] = {
        {"a point becomes the hyphen at the line's end", "Zuc" + code(CC_HYPH) + "ker", at_hyphen,
         "Zuc" + code(CC_HYPHEOL) + "ker"},
        {"a hyphen at the line's end stays", "Zuc" + code(CC_HYPHEOL) + "ker", at_hyphen,
         "Zuc" + code(CC_HYPHEOL) + "ker"},
        {"a hyphen inside a line becomes a point", "Zuc" + code(CC_HYPHEOL) + "ker", kWide,
         "Zuc" + code(CC_HYPH) + "ker"},
        {"a soft line end at the line's end stays", "AB" + code(CC_SEOL) + "MT", at_space,
         "AB" + code(CC_SEOL) + "MT"},
        {"a soft line end inside a line becomes a space", "AB" + code(CC_SEOL) + "MT", kWide, "AB MT"},
        {"a space at the line's end becomes a soft line end", "AB MT", at_space, "AB" + code(CC_SEOL) + "MT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = set(ru, c.body, c.width);
        ASSERT_GE(o.stream.size(), c.after.size());
        EXPECT_EQ(o.stream.substr(o.stream.size() - c.after.size()), c.after);
    }
}
