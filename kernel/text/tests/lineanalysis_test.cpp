// The formatter's utilities, the line records it writes, leader tabs, and the analysis of stored
// lines: positions, boxes kept in the record, underline segments, malformed records, and the
// area a text frame covers.

#include <algorithm>

#include "../../store/tests/doc_fixture.h"
#include "linefix.h"

namespace {

using namespace lx;
using tx::stream_of;
using tx::style;

constexpr uint32_t kWide = 800 * kMM;

class Formatter : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        s0 = plain();
    }

    int32_t s0 = 0;
};

// ---- relative measures, styles and rulers ----

TEST_F(Formatter, RelativeMeasures)
{
    struct Calc {
        int32_t val, fh, flag, want;
    };
    for (const Calc& c : {Calc{100000, 1234, 0, 1234}, Calc{150000, 3, 0, 5}, Calc{-150000, 3, 0, -5},
                          Calc{50000, 3, 0, 2}, Calc{777, 3, 1, 777}})
        EXPECT_EQ(tfm_xcalc(c.val, c.fh, c.flag), c.want) << c.val << " of " << c.fh;

    // 12 pt condensed to 80 %: the horizontal size is 9.6 pt, a relative margin of 200000 19.2 pt.
    constexpr uint32_t kPt = 10000;
    STYD sd = styd(kKerned | STF_CONDENSED, 12 * kPt);
    sd.confac = 80000;
    RulerSpec ru;
    ru.flags &= uint16_t(~RUL_LMG);
    ru.lmg = 200000;
    ru.bmin = 50000;
    ru.hpb = true;
    ru.hmin_b = 2;
    ru.hmin_a = 3;
    ru.hmax = 4;
    ru.hmin = 1;
    ru.hflags = 1;
    const int32_t t = tx::make_text(ru.bytes() + style(0) + "AB", {new_style(sd)});
    LFPB p = block(t, lines(), kWide);
    ASSERT_EQ(tfm_style(&p), 0);
    EXPECT_EQ(p.soffset, int32_t(ru.bytes().size()));
    EXPECT_EQ(p.laststy, p.soffset);
    EXPECT_EQ(p.s.uheight, 12 * kPt);
    EXPECT_EQ(p.s.xheight, 96 * kPt / 10);
    EXPECT_EQ(p.s.confac, 80000u);
    ASSERT_EQ(tfm_ruler(&p), 0);
    EXPECT_EQ(p.roffset, 0);
    EXPECT_EQ(p.r.lmg, 192 * kPt / 10);
    EXPECT_EQ(p.r.blockmin, (p.s.em + 1) / 2);
    EXPECT_EQ(p.r.blockmax, 0);
    EXPECT_EQ(p.r.hminchr_b, 2);
    EXPECT_EQ(p.r.hminchr_a, 3);
    EXPECT_EQ(p.r.hmax_line, 4);
    EXPECT_EQ(p.r.hmin_line, 1);
    EXPECT_EQ(p.r.hflags, 1u);

    // A smallest word space of 0 is the width of a space; no hyphenation block, no counts.
    const int32_t t2 = tx::make_text(RulerSpec{}.bytes() + style(0) + "AB", {s0});
    LFPB q = block(t2, lines(), kWide);
    ASSERT_EQ(tfm_style(&q), 0);
    ASSERT_EQ(tfm_ruler(&q), 0);
    EXPECT_EQ(q.r.blockmin, q.s.spacew);
    EXPECT_EQ(q.r.hminchr_a, 0);
    EXPECT_EQ(q.s.confac, 100000u);
    EXPECT_EQ(q.s.sheight, uint32_t(FNT_UNITS));
    EXPECT_EQ(q.s.em, right('M') - left('M'));
}

TEST_F(Formatter, MissingOrWrongCodes)
{
    const string ru = RulerSpec{}.bytes();
    struct Case {
        const char* what;
        string stream;
        bool frame_link;
        int32_t style, ruler;
    };
    const Case cases[] = {
        {"no style code", ru + "AB", false, TFM_ENOCODE, 0},
        {"a style index beyond the link table", ru + style(3) + "AB", false, DSM_EINDEX, 0},
        {"a link that is no style", ru + style(0) + "AB", true, DSM_EKIND, 0},
        {"no ruler code", style(0) + "AB", false, 0, TFM_ENOCODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t t = tx::make_text(c.stream, {c.frame_link ? vxt::make(RK_FRH, 1) : s0});
        LFPB p = block(t, lines(), kWide);
        p.toffset = int32_t(c.stream.size()) - 1;
        EXPECT_EQ(tfm_style(&p), c.style);
        if (c.style == 0) {
            EXPECT_EQ(tfm_ruler(&p), c.ruler);
        }
    }
}

// Codes that roads put in front of a text's leading ruler and style: at the start the first style
// and the last ruler standing in front of the first character are in force, and the text is set
// with them; a text whose first character has no style in front of it stays refused.
TEST_F(Formatter, TheCodesInFrontOfTheFirstCharacterGiveItsStyleAndRuler)
{
    RulerSpec plain_ru, indented;
    indented.lmg = indented.limg = 5 * kMM;
    const string r0 = plain_ru.bytes(), r1 = indented.bytes(), s = style(0);
    const string cap = dropcap(1, 0) + "P";
    const string body = "AB" + code(CC_PARA) + "CD";
    const auto n = [](const string& a) { return int32_t(a.size()); };
    struct Case {
        const char* what;
        string stream;
        int32_t style, ruler;  // offsets in force at 0, or the codes refused
        int32_t margin;
    };
    const Case cases[] = {
        {"the ruler and the style", r0 + s + body, n(r0), 0, 0},
        {"a second ruler behind the first", r0 + r1 + s + body, n(r0 + r1), n(r0), 5 * kMM},
        {"a second ruler in front of the first", r1 + r0 + s + body, n(r1 + r0), n(r1), 0},
        {"the style in front of the ruler", s + r1 + body, 0, n(s), 5 * kMM},
        {"a style, the ruler and another style", s + r1 + style(0) + body, 0, n(s), 5 * kMM},
        {"a drop capital in front of the ruler", cap + r1 + s + body, n(cap + r1), n(cap), 5 * kMM},
        {"a drop capital behind the ruler and the style", r1 + s + s + cap + s + body, n(r1), 0, 5 * kMM},
        {"no style in front of the first character", r0 + "A" + s + body, TFM_ENOCODE, 0, 0},
        {"no ruler at all", s + body, 0, TFM_ENOCODE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t t = tx::make_text(c.stream, {s0});
        const int32_t hlds = lines();
        LFPB p = block(t, hlds, kWide);
        p.toffset = 0;
        const int32_t rs = tfm_style(&p);
        EXPECT_EQ(rs < 0 ? rs : p.soffset, c.style);
        if (rs < 0)
            continue;
        const int32_t rr = tfm_ruler(&p);
        EXPECT_EQ(rr < 0 ? rr : p.roffset, c.ruler);
        if (rr < 0)
            continue;
        // The whole text set from its start.
        LFPB q = block(t, hlds, kWide);
        q.toffset = 0;
        EXPECT_EQ(set_all(q).back(), TFM_TEXTEND);
        const std::vector<Shown> got = shown(t, hlds);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_NE(got[0].text.find("AB"), string::npos) << got[0].text;
        EXPECT_EQ(got[1].text, "CD");
        EXPECT_EQ(got[1].x[0], c.margin - left('C'));
    }
}

// ---- line records ----

class Records : public Formatter {
protected:
    // Writes elements as a line record at the start of a new formatted-lines object.
    std::vector<int32_t> write(const std::vector<vxk_line::FSD>& el, int32_t endx, int32_t* psize = nullptr)
    {
        hlds = lines();
        LFPB p = block(0, hlds, kWide);
        p.loffset = sizeof(LDS);
        vxk_line::LineHead h{LF_PARAEND, 0, 3, 0, 0, CLR{0, 0, kWide, 1000}, 800, endx};
        const int32_t size = vxk_line::fsd_to_lds(&p, el.data(), uint32_t(el.size()), h);
        if (psize)
            *psize = size;
        const string b = vxt::bytes_of(hlds);
        EXPECT_EQ(b.size(), sizeof(LDS) + size_t(std::max(size, 0)));
        std::vector<int32_t> words((b.size() - sizeof(LDS) - sizeof(LDSD)) / 4);
        std::memcpy(words.data(), b.data() + sizeof(LDS) + sizeof(LDSD), words.size() * 4);
        return words;
    }
    static vxk_line::FSD at(int32_t x, int32_t ybase)
    {
        vxk_line::FSD e{};
        e.xpos = x;
        e.ybase = ybase;
        e.element = e.ascii = 'A';
        return e;
    }

    int32_t hlds = 0;
};

TEST_F(Records, RunsOfDifferencesAndEscapes)
{
    // Three characters, the second and third 50 lower: a run of one, the shift, a run of three.
    int32_t size = 0;
    EXPECT_EQ(write({at(100, 800), at(250, 750), at(420, 750)}, 600, &size),
              (std::vector<int32_t>{1, 100, 0, 0, 50, 3, 150, 170, 180}));
    EXPECT_EQ(size, int32_t(sizeof(LDSD) + 9 * 4));
    LDSD stored;
    ASSERT_EQ(emm_get(hlds, sizeof(LDS), sizeof stored, &stored), 0);
    EXPECT_EQ(stored.offset, uint32_t(size));
    EXPECT_EQ(stored.nchars, 3u);
    EXPECT_EQ(stored.txtsize, 3);
    EXPECT_EQ(stored.baseline, 800);

    // A line without elements: its end alone.
    EXPECT_EQ(write({}, 600), (std::vector<int32_t>{1, 600}));

    // A character shown instead of the text's, generated in the style whose code is 2 bytes into
    // the line.
    vxk_line::FSD k = at(10, 800);
    k.flags = vxk_line::FSD_MADE | vxk_line::FSD_INSTEAD;
    k.ascii = 'k';
    k.soffset = 2;
    const std::vector<int32_t> w = write({k}, 30);
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ((std::vector<int32_t>(w.begin(), w.begin() + 7)), (std::vector<int32_t>{0, 1, 1, 0, 2, 1, 7}));
    string bytes(reinterpret_cast<const char*>(&w[7]), 8);
    EXPECT_EQ(bytes, code(CC_STYLE) + '\0' + be32(2) + "k" + '\0');
    EXPECT_EQ((std::vector<int32_t>(w.begin() + 9, w.end())), (std::vector<int32_t>{2, 10, 20}));
}

TEST_F(Records, DropCapitalEntryComesFirst)
{
    // Two big letters whose united glyphs reach from 10 to 595 and from 50 above the line's top
    // to 1060 below it; the text behind them keeps 200 away.
    std::vector<vxk_line::FSD> el = {at(0, 0), at(300, 0), at(900, 800)};
    el[0].bbox = CLR{10, -50, 280, 1000};
    el[1].bbox = CLR{5, -40, 290, 1100};
    el[0].flags = el[1].flags = vxk_line::FSD_DROPCAP;
    el[2].hdist = 200;
    EXPECT_EQ(write(el, 1000),
              (std::vector<int32_t>{0, 4, 595 + 200, 1110, 0, 0, 50, 2, 0, 300, 0, 0, -50, 2, 600, 100}));
}

TEST_F(Records, LeaderAreasMergePerStyle)
{
    // Style codes of link indices 0 and 1 at stream offsets 0 and 6.
    const string s = style(0) + style(1);
    const vxk_line::Stream st{tx::u8(s), uint32_t(s.size())};
    auto el = [](int32_t x, int32_t l, int32_t r, int32_t soff, bool leader) {
        vxk_line::FSD e{};
        e.xpos = x;
        e.lmg = l;
        e.rmg = r;
        e.soffset = soff;
        e.flags = leader ? vxk_line::FSD_LEADER : 0;
        return e;
    };
    // Gaps 110..200 and 150..300 in style 0, 310..400 in style 0 again, 420..500 in style 1.
    const std::vector<vxk_line::FSD> line = {el(100, 0, 10, 0, false), el(200, 0, 10, 0, true),
                                             el(140, 0, 10, 0, false), el(300, 0, 10, 0, true),
                                             el(310, 0, 0, 0, false),  el(400, 0, 10, 0, true),
                                             el(410, 0, 10, 6, false), el(500, 0, 10, 6, true)};
    vxk_line::LeaderAreas la;
    vxk_line::create_lt_area(line, 0, 1000, st, &la);
    ASSERT_EQ(la.lists.size(), 2u);
    EXPECT_EQ(la.lists[0].style_idx, 0u);
    ASSERT_EQ(la.lists[0].narea, 2u);
    EXPECT_EQ(la.lists[0].first[0].leftx, 110);
    EXPECT_EQ(la.lists[0].first[0].rightx, 300);
    EXPECT_EQ(la.lists[0].first[1].leftx, 310);
    EXPECT_EQ(la.lists[1].style_idx, 1u);
    EXPECT_EQ(la.lists[1].narea, 1u);
    EXPECT_EQ(la.lists[1].first[0].leftx, 420);
}

// ---- leaders set by the line setter ----

TEST_F(Formatter, LeadersLineUpAndStayOutOfNarrowGaps)
{
    const int32_t a = adv('A'), b = adv('B'), dot = adv('.');
    RulerSpec ru;
    ru.tabs = {~(40 * kMM)};
    ru.leaders = ".";
    // Two paragraphs whose leaders start at different places, then one whose gap is narrower than
    // a dot.
    const int32_t t = tx::make_text(ru.bytes() + style(0) + "AB \t1" + code(CC_PARA) + "A \t2" + code(CC_PARA), {s0});
    const int32_t l = lines();
    LFPB p = block(t, l, kWide);
    ASSERT_EQ(set_all(p).back(), 32);
    const std::vector<Shown> ln = shown(t, l);
    ASSERT_EQ(ln.size(), 3u);
    const int32_t anchor = -left('.');
    for (size_t i = 0; i < 2; ++i) {
        const Shown& s = ln[i];
        SCOPED_TRACE(s.text);
        const size_t first = s.text.find('.'), last = s.text.rfind('.');
        ASSERT_NE(first, string::npos);
        const int32_t from = i == 0 ? a + b + 1 : a + 1;  // the space's right edge
        EXPECT_GE(s.x[first] + left('.'), from);
        EXPECT_LE(s.x[last] + right('.'), 40 * kMM);
        // One dot after the other, all in the phase of the margin.
        for (size_t k = first; k <= last; ++k) {
            EXPECT_EQ(s.text[k], '.');
            EXPECT_EQ((s.x[k] - anchor) % dot, 0);
        }
        EXPECT_LT(s.x[first] + left('.') - from, dot);
        EXPECT_LT(40 * kMM - (s.x[last] + right('.')), dot);
        EXPECT_EQ(s.x[last + 1], 40 * kMM);  // the tab
    }

    RulerSpec tight;
    const int32_t gap_start = a + b + 1;
    tight.tabs = {~(gap_start + right('.') - left('.') - 1)};
    tight.leaders = ".";
    const int32_t t2 = tx::make_text(tight.bytes() + style(0) + "AB \t1", {s0});
    const int32_t l2 = lines();
    LFPB q = block(t2, l2, kWide);
    ASSERT_EQ(set_all(q).back(), 32);
    EXPECT_EQ(shown(t2, l2)[0].text, "AB  1");
}

TEST_F(Formatter, LeaderPatternTooNarrow)
{
    // Letter spacing that takes back all but one unit of a dot's advance: the pattern is narrower
    // than a third of the dot.
    const int32_t dot = adv('.');
    ASSERT_GT(right('.') - left('.'), 3);
    STYD tight = styd();
    tight.flags |= 0x100;
    tight.cspace = 1 - dot;
    RulerSpec ru;
    ru.tabs = {~(40 * kMM)};
    ru.leaders = ".";
    struct Case {
        const char* what;
        bool handler;
        int32_t answer;
        std::vector<int32_t> results;
    };
    const Case cases[] = {
        {"no handler: the condition", false, 0, {TFM_ELEADER}},
        {"0: the line without leaders", true, 0, {0, 32}},
        {"negative: itself", true, -7, {-7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t t = tx::make_text(ru.bytes() + style(0) + "AB \t1", {new_style(tight)});
        const int32_t l = lines();
        LFPB p = block(t, l, kWide);
        Answers asked{{c.answer}, {}, {}};
        EXPECT_EQ(set_all(p, c.handler ? Answers::handler : nullptr, &asked), c.results);
        if (c.handler) {
            EXPECT_EQ(asked.conds, (std::vector<int16_t>{TFM_ELEADER}));
        }
        if (c.results.front() == 0) {
            EXPECT_EQ(shown(t, l)[0].text, "AB  1");
        }
    }

    // Just wide enough, across a gap of a hundred metres: the line's leaders stop at 10000.
    const int32_t narrowest = right('.') - left('.');
    tight.cspace = narrowest / 3 + 1 - dot;
    constexpr int32_t kFar = 100000 * kMM;
    ASSERT_GT(kFar / (narrowest / 3 + 1), 10000);
    ru.tabs = {~kFar};
    const int32_t t = tx::make_text(ru.bytes() + style(0) + "AB \t1", {new_style(tight)});
    const int32_t l = lines();
    LFPB p = block(t, l, uint32_t(kFar) + kMM);
    ASSERT_EQ(set_all(p), (std::vector<int32_t>{0, 32}));
    const string text = shown(t, l)[0].text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 10000);
}

// ---- the analysis of stored lines ----

class Analysis : public Formatter {
protected:
    // Sets body into one frame; the text and lines are kept.
    void set(const string& body, std::vector<int32_t> links = {}, RulerSpec ru = {})
    {
        links.insert(links.begin(), s0);
        htxt = tx::make_text(ru.bytes() + style(0) + body, links);
        hlds = lines();
        LFPB p = block(htxt, hlds, kWide);
        ASSERT_EQ(set_all(p).back(), 32);
    }

    // Analyses the first line with the record in its block, at `at` in it.
    int32_t analyse(uint32_t flags, LNSEP* sep, uint32_t at = sizeof(LDS))
    {
        void* pl = nullptr;
        uint32_t ls = 0;
        EXPECT_EQ(emm_write(hlds, &pl, &ls), 0);
        uint8_t* pt = nullptr;
        EXPECT_EQ(x_txtinfo(htxt, &pt, nullptr, nullptr, 0), 0);
        LFPB lf = block(htxt, hlds, 0);
        auto* d = reinterpret_cast<LDSD*>(static_cast<uint8_t*>(pl) + at);
        const int32_t r = tfm_lnsep(static_cast<LDS*>(pl), d, pt, flags, &lf, nullptr, sep, nullptr);
        emm_eread(htxt);
        emm_ewrite(hlds);
        return r;
    }
    LDSD first_line() const
    {
        LDSD d;
        EXPECT_EQ(emm_get(hlds, sizeof(LDS), sizeof d, &d), 0);
        return d;
    }
    void put_first_line(const LDSD& d) { ASSERT_EQ(emm_put(hlds, sizeof(LDS), sizeof d, &d), 0); }

    std::vector<UDLD> list(int32_t h)
    {
        std::vector<UDLD> v;
        if (!h)
            return v;
        const string b = vxt::bytes_of(h);
        v.resize(b.size() / sizeof(UDLD));
        std::memcpy(v.data(), b.data(), v.size() * sizeof(UDLD));
        emm_rel(h);
        return v;
    }

    int32_t htxt = 0, hlds = 0;
};

TEST_F(Analysis, BoxesAreKeptInTheRecord)
{
    set("AB");
    LNSEP sep;
    ASSERT_EQ(analyse(LNS_BOXES | LNS_SHADOW, &sep), 0);
    // The cells of both characters, the shadow asked for but none there.
    const CLR cells{0, -fnt.topline, uint32_t(adv('A') + FNT_UNITS), uint32_t(FNT_UNITS)};
    EXPECT_EQ(sep.losize, cells);
    EXPECT_EQ(sep.sosize.w, 0u);
    LDSD d = first_line();
    EXPECT_EQ(d.losize, cells);
    EXPECT_EQ(d.sosize, (CLR{0, 0, 0, 1}));
    EXPECT_EQ(sep.lxpos, adv('A') + right('B'));

    // Asked again, the kept box is taken as it stands.
    d.losize = CLR{5, 6, 7, 8};
    put_first_line(d);
    ASSERT_EQ(analyse(LNS_BOXES, &sep), 0);
    EXPECT_EQ(sep.losize, (CLR{5, 6, 7, 8}));
}

TEST_F(Analysis, ShadowBoxFollowsTheShadowedStyle)
{
    STYD sd = styd(kKerned | STF_SHADOW | 0x400 | 0x800);
    sd.shadx = 3000;
    sd.shady = 2000;
    sd.shdir = 8;  // right and down
    set(style(1) + "AB", {new_style(sd)});
    EXPECT_EQ(first_line().flags & LF_SHADOW, LF_SHADOW);
    LNSEP sep;
    ASSERT_EQ(analyse(LNS_BOXES | LNS_SHADOW, &sep), 0);
    EXPECT_EQ(sep.sosize, (CLR{sep.losize.x + 3000, sep.losize.y + 2000, sep.losize.w, sep.losize.h}));
    EXPECT_EQ(first_line().sosize, sep.sosize);
}

TEST_F(Analysis, UnderlinesJoinAcrossEqualStylesAndEndAtATab)
{
    // Two styles with one underline but different text colours, a plain one, and one whose
    // underline is drawn over the text.
    STYD u = styd(kKerned | STF_UNDERLINE | 0x2000 | 0x4000);
    u.uoff = 1000;
    u.uwidth = 500;
    STYD u2 = u;
    u2.trdef.red = 200;
    STYD over = u;
    over.flags |= STF_FRONTLINE;
    RulerSpec ru;
    ru.tabs = {50 * kMM};
    set(style(1) + "A" + style(2) + "B\t" + style(0) + "12 " + style(3) + "MT",
        {new_style(u), new_style(u2), new_style(over)}, ru);
    const std::vector<Shown> ln = shown(htxt, hlds);
    ASSERT_EQ(ln.size(), 1u);
    EXPECT_EQ(ln[0].text, "AB 12 MT");
    LNSEP sep;
    ASSERT_EQ(analyse(LNS_UNDERLINES, &sep), 0);
    const std::vector<UDLD> back = list(sep.hbulst), front = list(sep.hfulst);
    ASSERT_EQ(back.size(), 1u);
    // AB stays where it was set; the 1 behind the tab starts at the stop.
    EXPECT_EQ(ln[0].x[0], 0);
    EXPECT_EQ(ln[0].x[3] + left('1'), 50 * kMM);
    EXPECT_EQ(back[0].x1, ln[0].x[0] + left('A'));
    EXPECT_EQ(back[0].x2, 50 * kMM);  // the left edge of the 1 behind the tab
    EXPECT_EQ(back[0].y, -fnt.topline + 1000 + fnt.baseline);
    EXPECT_EQ(back[0].width, 500);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0].x1, ln[0].x[6] + left('M'));
    EXPECT_EQ(front[0].x2, ln[0].x[7] + right('T'));
}

TEST_F(Analysis, MalformedRecordsAreRefused)
{
    set("AB");
    const LDSD good = first_line();
    const string block = vxt::bytes_of(hlds);
    struct Case {
        const char* what;
        std::vector<int32_t> words;  // replacing the entries
        int32_t offset_delta;        // added to the record's offset
        int32_t tindex;
        int32_t want;
    };
    const int32_t base_ok = 0;
    // An inserted character whose style offset lands before the text.
    LDS head;
    std::memcpy(&head, block.data(), sizeof head);
    const int32_t before_text = -2 - good.tindex - head.txtstart;
    std::vector<int32_t> bad_style = {0, 2, 1, int32_t(sizeof(CCS_STYLE)) + 1, 0, 0, 3, 100, 200, 50};
    const string inserted = tx::code(CC_STYLE) + '\0' + tx::be32(uint32_t(before_text)) + "A";
    std::memcpy(&bad_style[4], inserted.data(), inserted.size());
    const Case cases[] = {
        {"the record as set", {}, 0, good.tindex, base_ok},
        {"an escape of kind 5", {0, 5, 1, 2, 0, 0, 0}, 0, good.tindex, TFM_EBADLINE},
        {"a run past the record", {9, 1, 2}, 0, good.tindex, TFM_EBADLINE},
        {"inserted bytes past the record", {0, 2, 1, 4000, 0, 0}, 0, good.tindex, TFM_EBADLINE},
        {"offset 0", {}, -int32_t(good.offset), good.tindex, TFM_EBADLINE},
        {"an offset past the block", {}, 4, good.tindex, TFM_EBADLINE},
        {"text beyond the text's end", {}, 0, 100000, TFM_EBADLINE},
        {"an inserted style before the text", bad_style, 0, good.tindex, TFM_EBADLINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        string b = block;
        LDSD d = good;
        if (!c.words.empty()) {
            b.resize(sizeof(LDS) + sizeof(LDSD));
            b.append(reinterpret_cast<const char*>(c.words.data()), c.words.size() * 4);
            d.offset = uint32_t(sizeof(LDSD) + c.words.size() * 4);
        }
        d.offset = uint32_t(int64_t(d.offset) + c.offset_delta);
        d.tindex = c.tindex;
        d.losize = d.sosize = CLR{};
        std::memcpy(b.data() + sizeof(LDS), &d, sizeof d);
        ASSERT_GE(emm_resz(hlds, uint32_t(b.size()), nullptr), 0);
        ASSERT_EQ(emm_put(hlds, 0, uint32_t(b.size()), b.data()), 0);
        LNSEP sep;
        const int before = tx::live_blocks();
        EXPECT_EQ(analyse(LNS_BOXES | LNS_SHADOW | LNS_CHARS | LNS_UNDERLINES | LNS_INLINE, &sep), c.want);
        if (c.want == 0 && sep.hchrtab)
            emm_rel(sep.hchrtab);
        EXPECT_EQ(tx::live_blocks(), before);
    }
}

TEST_F(Analysis, RecordAtAnOddOffsetReadsAsAligned)
{
    // Records follow each other by their own lengths, which a document may make odd.
    set("AB");
    LNSEP want;
    ASSERT_EQ(analyse(LNS_BOXES, &want), 0);
    string b = vxt::bytes_of(hlds);
    const LDSD cached = first_line();
    LDSD d = cached;
    d.losize = CLR{};
    std::memcpy(b.data() + sizeof(LDS), &d, sizeof d);
    b.insert(sizeof(LDS), 1, '\0');
    ASSERT_GE(emm_resz(hlds, uint32_t(b.size()), nullptr), 0);
    ASSERT_EQ(emm_put(hlds, 0, uint32_t(b.size()), b.data()), 0);

    LNSEP sep;
    EXPECT_EQ(analyse(LNS_BOXES, &sep, sizeof(LDS) + 1), 0);
    EXPECT_EQ(sep.losize, want.losize);
    EXPECT_EQ(sep.lxpos, want.lxpos);
    LDSD kept;
    ASSERT_EQ(emm_get(hlds, sizeof(LDS) + 1, sizeof kept, &kept), 0);
    EXPECT_EQ(kept.losize, cached.losize);  // computed again and kept
}

// ---- the area a text frame covers ----

TEST_F(Analysis, FrameCoversAShadowedLineReachingBeyondIt)
{
    STYD sd = styd(kKerned | STF_SHADOW | 0x400 | 0x800);
    sd.shadx = 40000;
    sd.shady = 0;
    sd.shdir = 5;  // right
    const int32_t shadowed = new_style(sd);
    set_mmpb()->hfntlst = fntlst;
    const int32_t f = vxt::make_frame(0, 1000, 2000, 30000, 50000, RK_FTX);
    const int32_t ftx = vxt::data_of(f);
    htxt = tx::make_text(RulerSpec{}.bytes() + style(1) + "AB", {s0, shadowed});
    hlds = lines();
    vxt::link(htxt, ftx);
    vxt::link(hlds, ftx);
    LFPB p = block(htxt, hlds, 30000);
    ASSERT_EQ(set_all(p).back(), 32);

    int32_t x, y;
    uint32_t w, h;
    ASSERT_EQ(mca_frsize(nullptr, f, &x, &y, &w, &h, FRSIZE_BASE | 3), 0);
    // The cells of A and B, and their shadow 40000 to the right.
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(int64_t(x) + w, 1000 + adv('A') + FNT_UNITS + 40000);
    EXPECT_EQ(y, 2000 - fnt.topline);
}

}  // namespace
