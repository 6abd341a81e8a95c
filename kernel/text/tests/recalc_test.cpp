// Automatic text and document clean-up: numbers as text, string search in streams, page, chapter
// and flow fields over a chain of frames on twelve pages, footnotes and the index gathered into
// their texts, and the clean-up steps of a document.

#include <string>
#include <vector>

#include "../../runtime/tests/deskdoc.h"
#include "textfix.h"
#include "vxk/autotext.h"
#include "vxk/chain.h"
#include "vxk/date.h"
#include "vxk/document.h"
#include "vxk/format.h"

namespace {

using std::string;
using Strings = std::vector<string>;
using Handles = std::vector<int32_t>;
using tx::code;
using tx::field;
using tx::u8;
using vxt::edit;
using vxt::read_rec;

struct FormatCall {
    int32_t hfrom;
    bool marked;  // the frame was marked for setting when it was set
};
std::vector<FormatCall> format_calls;

}  // namespace

// The formatter, recording: lines are set by hand in these tests.
int32_t tfm_format(LFPB*, int32_t hfrom, int32_t, int32_t, int32_t, int32_t, uint32_t, FCD*, CCHFUNC, void*)
{
    format_calls.push_back({hfrom, (read_rec<FRH>(hfrom).hd.sstat & 0x20) != 0});
    return 0;
}

namespace {

TEST(Binstr, WritesEachNumberType)
{
    struct Case {
        int32_t num;
        int16_t type;
        int16_t size;
        int32_t result;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 16, 0, "1"},          {327670, 0, 16, 0, "327670"},  {26, 1, 16, 0, "Z"},
        {27, 1, 16, 0, "AA"},        {52, 1, 16, 0, "AZ"},          {53, 1, 16, 0, "BA"},
        {676, 1, 16, 0, "YZ"},       {677, 1, 16, 0, "ZA"},         {702, 1, 16, 0, "ZZ"},
        {703, 1, 16, 0, "AAA"},      {28, 2, 16, 0, "ab"},          {4, 3, 16, 0, "IV"},
        {1994, 3, 16, 0, "MCMXCIV"}, {3999, 3, 16, 0, "MMMCMXCIX"}, {2000, 3, 16, 0, "MM"},
        {1000, 4, 16, 0, "m"},       {49, 4, 16, 0, "xlix"},        {0, 0, 16, 0, "???"},
        {-7, 3, 16, 0, "???"},       {327671, 0, 16, -4, ""},       {5, 5, 16, -4, ""},
        {5, 0, 4, -4, ""},           {3999, 3, 9, -4, ""},          {3888, 3, 15, -4, ""},
        {99999, 0, 5, -4, ""},       {9999, 0, 5, 0, "9999"},
    };
    for (const Case& c : cases) {
        char buf[32] = "";
        EXPECT_EQ(BINSTR(c.num, c.type, buf, c.size), c.result) << c.num << " type " << c.type;
        if (c.result == 0) {
            EXPECT_STREQ(buf, c.text) << c.num << " type " << c.type;
        }
    }
}

TEST(TextSearch, FindsStringsAcrossCodesAsTheFlagsSay)
{
    const string page = field(CC_PGNUM, "12");
    struct Case {
        string stream;
        int32_t start;
        uint16_t flags;
        const char* what;
        int32_t at;
        int32_t size;
    };
    const Case cases[] = {
        {"aaab", 0, 0, "aab", 1, 3},
        {"aaab", 0, 0, "ab", 2, 2},
        {"aaab", 2, 0, "aab", -1, 0},
        {"abc", 1, 0, "", 1, 0},
        {"abc", 0, 0, "abcd", -1, 0},
        // A style code between the letters breaks a match.
        {"ab" + tx::style(0) + "c", 0, 0, "abc", -1, 0},
        // A hard space matches a space only when display characters count.
        {"a" + code(CC_HSPACE) + "b", 0, 0, "a b", -1, 0},
        {"a" + code(CC_HSPACE) + "b", 0, TSR_DISPLAY, "a b", 0, 3},
        // A field's characters take part unless they are passed over with the field.
        {"p" + page + "x", 0, 0, "12x", 3, 3},
        {"p" + page + "x", 0, TSR_FIELDS, "12x", -1, 0},
        {"p" + page + "#", 0, TSR_FIELDS, "#", 5, 1},
    };
    for (const Case& c : cases) {
        int32_t size = -9;
        EXPECT_EQ(txt_search(u8(c.stream), c.start, int32_t(c.stream.size()), c.flags, c.what, &size), c.at)
            << c.what;
        if (c.at >= 0) {
            EXPECT_EQ(size, c.size) << c.what;
        }
    }
}

// A chapter code of level L with its shown characters.
string chapter(uint8_t level, const string& shown = "x")
{
    return code(CC_CHPNUM) + char(level) + char(shown.size()) + '\0' + shown;
}

// The characters shown by every field of a stream, nested index entries included, in order.
void shown_fields(const string& s, Strings& out)
{
    for (size_t at = 0; at < s.size();) {
        const uint8_t* p = u8(s) + at;
        const int32_t n = txt_cfskip(p), e = txt_fskip(p);
        switch (p[0]) {
        case CC_PGNUM:
        case CC_PGNUM1:
        case CC_PFRREF:
        case CC_PTOREF:
        case CC_CHPNUM:
        case CC_DATE:
        case CC_TIME:
        case CC_FNOTE: out.push_back(s.substr(at + size_t(n), size_t(e - n))); break;
        case CC_INDEX: shown_fields(s.substr(at + 4, size_t(n - 4)), out); break;
        default: break;
        }
        at += size_t(e);
    }
}

class Recalc : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        mm()->ftype = 0;
        format_calls.clear();
        doc = open_doc();
    }

    DOC docrec() { return read_rec<DOC>(doc); }
    Handles pages() { return vxt::Doc::list(docrec().lpglst); }

    // Pages up to n in all, numbered from 1.
    Handles make_pages(size_t n)
    {
        Handles p = pages();
        const int32_t master = vxt::Doc::list(docrec().mpglst)[0];
        while (p.size() < n) {
            int32_t h = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &h, nullptr, master, 0, nullptr, nullptr), 0);
            vxt::link(h, docrec().lpglst);
            p.push_back(h);
        }
        for (size_t i = 0; i < p.size(); ++i)
            edit<PGH>(p[i], [&](PGH& g) { g.number = int32_t(i + 1); });
        return p;
    }

    // A text frame on a page with formatted lines that show nothing yet.
    int32_t text_frame(int32_t page)
    {
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, 0, 0, 1000, 1000, nullptr), 0);
        vxt::link(f, vxt::first_sub(page));
        vxt::link(vxt::make(RK_LDS), vxt::data_of(f));
        return f;
    }

    int32_t txt(int32_t f) { return read_rec<FTX>(vxt::data_of(f)).text; }
    int32_t lds(int32_t f) { return read_rec<FTX>(vxt::data_of(f)).lds; }
    LDS lines(int32_t f) { return read_rec<LDS>(lds(f)); }
    bool marked(int32_t f) { return vxt::frame(f).hd.sstat & 0x20; }

    // The frame shows [start, start + size) of its text, its lines set.
    void show(int32_t f, int32_t start, int32_t size)
    {
        edit<LDS>(lds(f), [&](LDS& l) {
            l.txtstart = start;
            l.txtsize = size;
            l.roffset = l.soffset = 0;
            l.hd.sstat = 0;
        });
        edit<FRH>(f, [](FRH& r) { r.hd.sstat = 0; });
    }

    // Replaces the stream of a text behind its header and link table.
    static void set_stream(int32_t t, const string& s)
    {
        const uint32_t off = uint32_t(sizeof(TXT) + 8 * read_rec<TXT>(t).nsty);
        ASSERT_GE(emm_resz(t, off + uint32_t(s.size()), nullptr), 0);
        ASSERT_EQ(emm_put(t, off, uint32_t(s.size()), s.data()), 0);
    }

    // A text of its own frame holding `body` behind the codes a new text starts with; *pprefix
    // their length.
    int32_t story(int32_t page, const string& body, size_t* pprefix = nullptr)
    {
        const int32_t f = text_frame(page);
        const string prefix = tx::stream_of(txt(f));
        set_stream(txt(f), prefix + body);
        show(f, 0, int32_t(prefix.size() + body.size()));
        if (pprefix)
            *pprefix = prefix.size();
        return f;
    }

    Strings fields(int32_t t)
    {
        Strings v;
        shown_fields(tx::stream_of(t), v);
        return v;
    }

    TRPB pars(uint8_t flags)
    {
        TRPB p{};
        p.flags = flags;
        p.nchar = '#';
        p.hdoc = doc;
        p.nlast = 99;
        return p;
    }

    int32_t doc = 0;
};

TEST_F(Recalc, PageNumbersAndFlowReferencesAlongAChainOfTwelvePages)
{
    const Handles pg = make_pages(12);
    const uint16_t types[] = {0, 1, 2, 3, 4};
    for (size_t i = 0; i < std::size(types); ++i)
        edit<PGH>(pg[i], [&](PGH& g) { g.ntype = types[i]; });

    Handles f;
    for (int32_t p : pg)
        f.push_back(text_frame(p));
    for (size_t i = 1; i < f.size(); ++i)
        ASSERT_EQ(pip_link(f[i - 1], f[i], PIP_BEHIND | PIP_DROPTEXT), 0);
    const int32_t t = txt(f[0]);

    // Each frame shows its own segment; the first also holds the codes the text starts with.
    const string x = "x";
    Strings seg(12);
    seg[0] = tx::stream_of(t) + field(CC_PFRREF, x) + field(CC_PGNUM, x) + field(CC_PTOREF, x) + " ";
    for (size_t i = 1; i < 11; ++i)
        seg[i] = field(CC_PGNUM, x) + " ";
    seg[2] += field(CC_PGNUM1, x);
    seg[11] = field(CC_PGNUM, x) + field(CC_PGNUM1, x) + "." + field(CC_PTOREF, x) + field(CC_PFRREF, x);
    string all;
    for (size_t i = 0; i < seg.size(); ++i) {
        show(f[i], int32_t(all.size()), int32_t(seg[i].size()));
        all += seg[i];
    }
    set_stream(t, all);
    // The last frame's two lines: its page number and the rest.
    const int32_t last = int32_t(all.size() - seg[11].size());
    {
        LDSD a{}, b{};
        a.offset = b.offset = sizeof(LDSD);
        a.txtsize = 3;
        b.tindex = 3;
        b.txtsize = int32_t(seg[11].size()) - 3;
        b.rindex = b.sindex = 0;
        const int32_t h = lds(f[11]);
        ASSERT_GE(emm_resz(h, sizeof(LDS) + 2 * sizeof(LDSD), nullptr), 0);
        ASSERT_EQ(emm_put(h, sizeof(LDS), sizeof a, &a), 0);
        ASSERT_EQ(emm_put(h, sizeof(LDS) + sizeof(LDSD), sizeof b, &b), 0);
    }

    TRPB p = pars(0x4);
    format_calls.clear();
    ASSERT_EQ(dom_recalc(&p), 0);
    EXPECT_EQ(fields(t), (Strings{"???", "1", "B", "B", "c", "IV", "IV", "v", "6", "7", "8", "9", "10", "11",
                                  "12", "13", "???", "11"}));

    // The frames' ranges moved with the fields, without setting the lines again.
    const string s = tx::stream_of(t);
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        EXPECT_EQ(lines(f[i]).txtstart + lines(f[i]).txtsize, lines(f[i + 1]).txtstart) << i;
        EXPECT_EQ(s[size_t(lines(f[i + 1]).txtstart)], char(CC_PGNUM)) << i;
    }
    EXPECT_EQ(lines(f[11]).txtstart + lines(f[11]).txtsize, int32_t(s.size()));
    EXPECT_EQ(lines(f[11]).txtstart, last + 6);  // "???", "IV" twice, "10" and "11" grew
    LDSD a, b;
    ASSERT_EQ(emm_get(lds(f[11]), sizeof(LDS), sizeof a, &a), 0);
    ASSERT_EQ(emm_get(lds(f[11]), sizeof(LDS) + sizeof(LDSD), sizeof b, &b), 0);
    EXPECT_EQ(a.txtsize, 4);
    EXPECT_EQ(b.tindex, 4);
    EXPECT_EQ(a.txtsize + b.txtsize, lines(f[11]).txtsize);
    // The chain is marked for setting; nothing was set during the run, the lines were in place.
    EXPECT_TRUE(marked(f[0]));
    EXPECT_TRUE(format_calls.empty());

    // A second run changes nothing.
    ASSERT_EQ(dom_recalc(&p), 0);
    EXPECT_EQ(tx::stream_of(t), s);
}

TEST_F(Recalc, PagesOutsideTheRangeAndOtherFieldsKeepTheirText)
{
    const Handles pg = make_pages(3);
    const int32_t on1 = story(pg[0], field(CC_PGNUM, "x") + field(CC_DATE, "d"));
    const int32_t on3 = story(pg[2], field(CC_PGNUM, "x"));
    // An automatic page number is the page's place; a page numbered 0 has none to show.
    edit<PGH>(pg[2], [](PGH& g) { g.number = -1; });
    TRPB p = pars(0x4);
    p.nfirst = 2;
    p.nlast = 2;
    ASSERT_EQ(dom_recalc(&p), 0);
    EXPECT_EQ(fields(txt(on1)), (Strings{"x", "d"}));
    EXPECT_EQ(fields(txt(on3)), (Strings{"3"}));
    EXPECT_FALSE(marked(on1));
    edit<PGH>(pg[2], [](PGH& g) { g.number = 0; });
    ASSERT_EQ(dom_recalc(&p), 0);
    EXPECT_EQ(fields(txt(on3)), (Strings{"???"}));

    // Dates alone: the page number stays, the date is today's in the setup's form.
    p = pars(0x8);
    ASSERT_EQ(dom_recalc(&p), 0);
    VEL_DATE d;
    dat_sdate(&d);
    char today[DAT_MAXLEN];
    dat_dtoa(today, nullptr, &d);
    EXPECT_EQ(fields(txt(on1)), (Strings{"x", today}));
}

TEST_F(Recalc, ChapterLevelsCountOnAndIndexEntriesDoNotMoveThem)
{
    const int32_t f = story(pages()[0], chapter(1) + chapter(2) + chapter(2) + tx::index_entry("see " + chapter(2)) +
                                            chapter(1) + chapter(3) + chapter(8) + chapter(0) + chapter(2));
    TRPB p = pars(0x4);
    p.hdoc = 0;  // the current document
    ASSERT_EQ(dom_srecalc(txt(f), &p, 0), 0);
    EXPECT_EQ(fields(txt(f)), (Strings{"1", "1.1", "1.2", "1.3", "2", "2.1.1", "???", "???", "2.2"}));

    // Fewer levels in the document: deeper codes show "???" and leave the counters alone; start
    // numbers and number types come from the chain's first frame.
    edit<DOC>(doc, [](DOC& d) { d.chdepth = 2; });
    const int32_t hftx = vxt::data_of(f);
    FTX_CHAPTERS ch{};
    ASSERT_EQ(emm_get(hftx, sizeof(FTX), FTX_CHAPTERS_SIZE, &ch), 0);
    ch.chsnum[0] = 3;
    ch.chntype[1] = 1;
    ASSERT_EQ(emm_put(hftx, sizeof(FTX), FTX_CHAPTERS_SIZE, &ch), 0);
    ASSERT_EQ(dom_srecalc(txt(f), &p, 0), 0);
    EXPECT_EQ(fields(txt(f)), (Strings{"3", "3.A", "3.B", "3.C", "4", "???", "???", "???", "4.A"}));
}

TEST_F(Recalc, FootnotesAreNumberedAndGatheredIntoTheirText)
{
    const int32_t page = pages()[0];
    const int32_t notes = story(page, "");
    const int32_t hnotes = txt(notes);
    const string empty_notes = tx::stream_of(hnotes);
    const int32_t f = story(page, "A" + tx::footnote("#a note", "x") + tx::footnote("", "") + "B" +
                                      tx::footnote("plain #", "y") + tx::footnote("last", ""));
    const int32_t t = txt(f);
    edit<TXT>(t, [&](TXT& h) {
        h.fnote = notes | 2;
        h.fsnum = 5;
        h.fntype = 1;
    });
    show(notes, 0, int32_t(empty_notes.size()));

    TRPB p = pars(0x1);
    ASSERT_EQ(dom_srecalc(t, &p, 0), 0);
    // The empty footnote is passed over; a note without the placeholder keeps its text, its
    // reference still shows the number.
    EXPECT_EQ(fields(t), (Strings{"E", "", "F", "G"}));
    EXPECT_EQ(tx::stream_of(hnotes), empty_notes + "Ea note\nplain F\nlast\n");
    EXPECT_TRUE(marked(notes));

    // Without deleting, the notes are added again; with one note per frame each ends in a pipe.
    ASSERT_EQ(dom_srecalc(t, &p, 0), 0);
    EXPECT_EQ(tx::stream_of(hnotes), empty_notes + "Ea note\nplain F\nlast\n" + "Ea note\nplain F\nlast\n");
    p.fdel = 1;
    p.fnum = 1;
    ASSERT_EQ(dom_srecalc(t, &p, 0), 0);
    EXPECT_EQ(tx::stream_of(hnotes), empty_notes + "Ea note\vplain F\vlast\v");
    tx::expect_balanced(hnotes);
}

TEST_F(Recalc, IndexEntriesSortedByteWiseShorterFirst)
{
    const int32_t page = pages()[0];
    const int32_t index = story(page, "");
    const int32_t hindex = txt(index);
    const string empty = tx::stream_of(hindex);
    const int32_t f = story(page, tx::index_entry("Beta") + "text" + tx::index_entry("alpha") +
                                      tx::index_entry("Alpha") + tx::index_entry("Alp") + tx::index_entry(""));
    const int32_t t = txt(f);
    edit<TXT>(t, [&](TXT& h) { h.index = index | 2; });

    TRPB p = pars(0x2);
    p.idel = 1;
    ASSERT_EQ(dom_srecalc(t, &p, 0), 0);
    EXPECT_EQ(tx::stream_of(hindex), empty + "\nAlp\nAlpha\nBeta\nalpha\n");
    p.isort = 1;
    ASSERT_EQ(dom_srecalc(t, &p, 0), 0);
    EXPECT_EQ(tx::stream_of(hindex), empty + "Beta\nalpha\nAlpha\nAlp\n\n");

    // Without an index or footnote frame the step is passed over.
    edit<TXT>(t, [&](TXT& h) { h.index = 0; });
    p = pars(0x3);
    EXPECT_EQ(dom_srecalc(t, &p, 0), 0);
}

class Docfix : public Recalc {};

TEST_F(Docfix, NothingAskedNothingDone)
{
    const Handles pg = make_pages(3);
    const int32_t f = story(pg[1], "words");
    ASSERT_EQ(docfix(doc, 0), 0);
    EXPECT_EQ(pages(), pg);
    EXPECT_FALSE(marked(f));
    EXPECT_TRUE(format_calls.empty());
}

TEST_F(Docfix, EveryTextSetThenMarkedOnceWhateverItsPages)
{
    const Handles pg = make_pages(2);
    const int32_t a1 = text_frame(pg[0]), a2 = text_frame(pg[1]), b = text_frame(pg[1]);
    ASSERT_EQ(pip_link(a1, a2, PIP_BEHIND | PIP_DROPTEXT), 0);
    for (int32_t fr : {a1, a2, b})
        edit<FRH>(fr, [](FRH& r) { r.hd.sstat = 0; });

    format_calls.clear();
    ASSERT_EQ(docfix(doc, 0x1 | 0x2), 0);
    ASSERT_EQ(format_calls.size(), 2u);
    EXPECT_TRUE(vxt::same(format_calls[0].hfrom, a1));
    EXPECT_TRUE(vxt::same(format_calls[1].hfrom, b));
    EXPECT_FALSE(format_calls[0].marked || format_calls[1].marked);
    EXPECT_TRUE(marked(a1) && marked(b));
}

TEST_F(Docfix, EmptyPagesGoTheCurrentPageStays)
{
    // Pages 1, 2 and 4 are empty; page 3 is current.
    Handles pg = make_pages(5);
    story(pg[2], "three");
    story(pg[4], "five");
    ASSERT_EQ(pgm_sipgh(0, doc, 2, nullptr, nullptr), 0);
    ASSERT_EQ(docfix(doc, 0x80), 0);
    EXPECT_EQ(pages(), (Handles{pg[2], pg[4]}));
    uint32_t cur = 9;
    ASSERT_EQ(pgm_gipgh(0, doc, 0, &cur), 0);
    EXPECT_EQ(cur, 0u);
}

TEST_F(Docfix, ARemovedCurrentPageGivesWayToTheOneInItsPlace)
{
    Handles pg = make_pages(4);
    story(pg[0], "one");
    story(pg[2], "three");
    ASSERT_EQ(pgm_sipgh(0, doc, 1, nullptr, nullptr), 0);
    ASSERT_EQ(docfix(doc, 0x80), 0);
    EXPECT_EQ(pages(), (Handles{pg[0], pg[2]}));
    uint32_t cur = 9;
    ASSERT_EQ(pgm_gipgh(0, doc, 0, &cur), 0);
    EXPECT_EQ(cur, 1u);
}

TEST_F(Docfix, AllPagesEmptyKeepTheFirst)
{
    Handles pg = make_pages(3);
    ASSERT_EQ(pgm_sipgh(0, doc, 2, nullptr, nullptr), 0);
    ASSERT_EQ(docfix(doc, 0x80), 0);
    EXPECT_EQ(pages(), (Handles{pg[0]}));
    uint32_t cur = 9;
    ASSERT_EQ(pgm_gipgh(0, doc, 0, &cur), 0);
    EXPECT_EQ(cur, 0u);
}

TEST_F(Docfix, UnusedStylesGo)
{
    const int32_t lst = docrec().stylst;
    const size_t before = vxt::Doc::list(lst).size();
    vxt::link(vxt::make(RK_STY, 1), lst);
    ASSERT_EQ(vxt::Doc::list(lst).size(), before + 1);
    ASSERT_EQ(docfix(doc, 0x20), 0);
    EXPECT_EQ(vxt::Doc::list(lst).size(), before);
}

}  // namespace
