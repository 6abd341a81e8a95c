// Setting the lines of frame chains: whole chains, the lines a change touches, records moved
// between frames with their cached images, overflow, vertical justification, hyphenation limits,
// the busy form and damaged records.

#include <algorithm>
#include <cstring>
#include <map>

#include "../../store/tests/defaults.h"
#include "linefix.h"
#include "vxk/cache.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/vector.h"
#include "vxwin/system.h"
#include "vxwin/input.h"

namespace {

using namespace lx;
using tx::style;

// A mark put into lines' overhang boxes: a line set again loses it.
constexpr CLR kTag{1, 2, 3, 4};

struct Line {
    LDSD d;
    int32_t start;  // absolute
};

class ChainFormat : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        set_mmpb()->hfntlst = fntlst;
        s0 = plain();
        lh = ascent() + descent();
        word = adv('A') + adv('B');
        space = adv(' ');
    }

    // Paragraph i: words "AB" with a soft point, as many as n.
    static string para(int n, const string& w = "AB")
    {
        string s;
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + w;
        return s + code(CC_PARA);
    }

    int32_t text(const string& body, const RulerSpec& ru = RulerSpec{})
    {
        return tx::make_text(ru.bytes() + style(0) + body, {s0});
    }
    // Width that holds k words "AB" with their spaces.
    uint32_t words(int k) const { return uint32_t(k * word + (k - 1) * space + space / 2); }

    int32_t frame(int32_t htxt, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        int32_t f = vxt::make(RK_FRH, 1);
        FRH fr = vxt::read_rec<FRH>(f);
        fr.xpos = x;
        fr.ypos = y;
        fr.width = w;
        fr.height = h;
        EXPECT_EQ(emm_put(f, 0, sizeof fr, &fr), 0);
        int32_t ftx = vxt::make(RK_FTX);
        EXPECT_EQ(dsm_link(ftx, f), 0);
        EXPECT_GE(dsm_link(htxt, ftx), 0);
        return f | 2;
    }
    static int32_t ftx_of(int32_t f)
    {
        int32_t h = 0;
        EXPECT_EQ(dom_frdata(f, &h), 0);
        return h;
    }
    static FTX ftx(int32_t f) { return vxt::read_rec<FTX>(ftx_of(f)); }
    static void join(int32_t a, int32_t b)
    {
        int32_t fa = ftx_of(a), fb = ftx_of(b);
        EXPECT_EQ(emm_put(fa, offsetof(FTX, pipe_fto), 4, &b), 0);
        EXPECT_EQ(emm_put(fb, offsetof(FTX, pipe_ffrom), 4, &a), 0);
    }
    std::vector<int32_t> chain(int32_t htxt, int n, uint32_t w, uint32_t h)
    {
        std::vector<int32_t> fs;
        for (int i = 0; i < n; ++i) {
            fs.push_back(frame(htxt, 1000 * i, 500 * i, w, h));
            if (i)
                join(fs[size_t(i) - 1], fs.back());
        }
        return fs;
    }
    static LDS lds(int32_t f) { return vxt::read_rec<LDS>(ftx(f).lds); }
    static std::vector<Line> lines(int32_t f)
    {
        std::vector<Line> out;
        const int32_t h = ftx(f).lds;
        const string b = vxt::bytes_of(h);
        const LDS l = lds(f);
        for (size_t pos = sizeof(LDS); pos + sizeof(LDSD) <= b.size();) {
            Line ln;
            std::memcpy(&ln.d, b.data() + pos, sizeof(LDSD));
            ln.start = l.txtstart + ln.d.tindex;
            out.push_back(ln);
            if (ln.d.offset < sizeof(LDSD))
                break;
            pos += ln.d.offset;
        }
        return out;
    }
    static void tag_all(int32_t f)
    {
        const int32_t h = ftx(f).lds;
        const string b = vxt::bytes_of(h);
        for (size_t pos = sizeof(LDS); pos + sizeof(LDSD) <= b.size();) {
            LDSD d;
            std::memcpy(&d, b.data() + pos, sizeof d);
            EXPECT_EQ(emm_put(h, uint32_t(pos + offsetof(LDSD, losize)), sizeof kTag, &kTag), 0);
            pos += d.offset;
        }
    }
    static bool tagged(const Line& l) { return std::memcmp(&l.d.losize, &kTag, sizeof kTag) == 0; }

    // Every frame's text follows on from the one before, up to the text's end.
    void expect_contiguous(const std::vector<int32_t>& fs, int32_t htxt)
    {
        int32_t at = 0;
        for (size_t i = 0; i < fs.size(); ++i) {
            const LDS l = lds(fs[i]);
            EXPECT_EQ(l.txtstart, at) << "frame " << i;
            int32_t inside = l.txtstart;
            for (const Line& ln : lines(fs[i])) {
                EXPECT_EQ(ln.start, inside) << "frame " << i;
                inside += ln.d.txtsize;
            }
            EXPECT_EQ(inside, l.txtstart + l.txtsize) << "frame " << i;
            at = l.txtstart + l.txtsize;
        }
        uint32_t size = 0;
        ASSERT_EQ(txt_info(htxt, &size, nullptr), 0);
        EXPECT_EQ(uint32_t(at), size);
    }

    // Inserts or deletes stream bytes at idx.
    static void edit_text(int32_t htxt, uint32_t idx, uint32_t del, const string& ins)
    {
        uint32_t size = 0, off = 0;
        ASSERT_EQ(txt_info(htxt, &size, &off), 0);
        if (del) {
            ASSERT_GE(emm_del(htxt, off + idx, del), 0);
        }
        if (!ins.empty()) {
            ASSERT_GE(emm_ins(htxt, off + idx, uint32_t(ins.size()), nullptr), 0);
            ASSERT_EQ(emm_put(htxt, off + idx, uint32_t(ins.size()), ins.data()), 0);
        }
    }
    static uint32_t prefix(int32_t htxt)
    {
        (void)htxt;
        return uint32_t(RulerSpec{}.bytes().size() + style(0).size());
    }

    // A text-line cache for frame f with one pair of small rasters per line; their handles.
    std::vector<int32_t> make_cache(int32_t f)
    {
        const uint32_t n = uint32_t(lines(f).size());
        int32_t list = vxt::make(RK_OCL, 3);
        EXPECT_EQ(dsm_link(list, f), 0);
        int32_t tc = vxt::make(RK_OCL, 5);
        std::vector<int32_t> rasters;
        string body(sizeof(OCL), '\0');
        OCL o = vxt::read_rec<OCL>(tc);
        o.nentry = 2 * n;
        o.noc = 2 * n;
        std::memcpy(body.data(), &o, sizeof o);
        for (uint32_t i = 0; i < 2 * n; ++i) {
            int32_t r = 0;
            EXPECT_EQ(emm_alloc(24, 0, &r, nullptr), 0);
            rasters.push_back(r);
            body += string(reinterpret_cast<const char*>(&r), 4);
        }
        body += string(2 * n * sizeof(C_TL), '\0');
        EXPECT_GE(emm_resz(tc, uint32_t(body.size()), nullptr), 0);
        EXPECT_EQ(emm_put(tc, 0, uint32_t(body.size()), body.data()), 0);
        const FRH fr = vxt::read_rec<FRH>(f);
        const C_FRH key{0, fr.width, fr.height};
        EXPECT_EQ(cma_alloc(list, &key, tc, nullptr), 0);
        return rasters;
    }
    // The text rasters of f's cache, one per line.
    static std::vector<int32_t> cached(int32_t f)
    {
        const FRH fr = vxt::read_rec<FRH>(f);
        int32_t tc = 0;
        C_FRH key{0, fr.width, fr.height};
        if (fr.hcache == 0 || cma_find(fr.hcache, CMA_BYKEY, &key, &tc, nullptr) < 0)
            return {};
        const OCL o = vxt::read_rec<OCL>(tc);
        std::vector<int32_t> v;
        for (uint32_t i = 0; i < o.nentry / 2; ++i)
            v.push_back(int32_t(vxt::u32_at(tc, uint32_t(sizeof(OCL) + 4 * i))));
        return v;
    }

    int32_t s0 = 0, lh = 0, word = 0, space = 0;
};

// Ten paragraphs of 7 words, three lines each, in a chain of three frames of ten lines.
class Story : public ChainFormat {
protected:
    void SetUp() override
    {
        ChainFormat::SetUp();
        for (int i = 0; i < 10; ++i)
            body += para(7);
        body.pop_back();
        width = words(3) + uint32_t(adv('A'));
        htxt = text(body);
        fs = chain(htxt, 3, width, uint32_t(10 * lh));
        ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        for (int32_t f : fs)
            tag_all(f);
    }
    // Where paragraph i begins in the stream.
    uint32_t para_at(int i) const { return prefix(htxt) + uint32_t(i) * uint32_t(para(7).size()); }

    // The lines of the same text set afresh in a chain of the same frames: what every edit must
    // come to.
    void expect_as_fresh(size_t nframes = 3)
    {
        const string now = tx::stream_of(htxt).substr(prefix(htxt));
        const int32_t t2 = text(now);
        const auto f2 = chain(t2, int(nframes), width, uint32_t(10 * lh));
        ASSERT_GE(tfm_format(nullptr, f2[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        for (size_t i = 0; i < nframes; ++i) {
            const auto a = lines(fs[i]), b = lines(f2[i]);
            ASSERT_EQ(a.size(), b.size()) << "frame " << i;
            for (size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(a[k].start, b[k].start) << "frame " << i << " line " << k;
                EXPECT_EQ(a[k].d.txtsize, b[k].d.txtsize) << "frame " << i << " line " << k;
                EXPECT_EQ(a[k].d.flags, b[k].d.flags) << "frame " << i << " line " << k;
                EXPECT_EQ(a[k].d.lsize, b[k].d.lsize) << "frame " << i << " line " << k;
            }
        }
        expect_contiguous(fs, htxt);
    }
    static std::vector<bool> tags(int32_t f)
    {
        std::vector<bool> v;
        for (const Line& l : lines(f))
            v.push_back(tagged(l));
        return v;
    }

    string body;
    uint32_t width = 0;
    int32_t htxt = 0;
    std::vector<int32_t> fs;
};

using Tags = std::vector<bool>;
const Tags kAll(10, true);

TEST_F(Story, ATypedCharacterSetsItsLineAndTheOneBefore)
{
    LFPB pp{};
    FCD fcd{};
    const auto before = lines(fs[2]);
    // Into the second word of paragraph 4's second line, frame 2's fourth line.
    const uint32_t at = para_at(4) + 9 + 4;
    edit_text(htxt, at, 0, "A");
    EXPECT_EQ(tfm_format(&pp, fs[1], 0, int32_t(at - prefix(htxt) + prefix(htxt)), 0, 1, 0, &fcd, nullptr, nullptr),
              TFM_TEXTEND);
    EXPECT_EQ(tags(fs[0]), kAll);
    EXPECT_EQ(tags(fs[1]), (Tags{true, true, false, false, true, true, true, true, true, true}));
    EXPECT_EQ(tags(fs[2]), kAll);
    const auto after = lines(fs[2]);
    for (size_t k = 0; k < after.size(); ++k)
        EXPECT_EQ(after[k].start, before[k].start + 1) << k;
    // The changed area: the two lines set, on the page.
    const auto two = lines(fs[1]);
    CLR u = two[2].d.lsize;
    mca_runion(&two[3].d.lsize, &u);
    const FRH fr = vxt::read_rec<FRH>(fs[1]);
    u.x += fr.xpos;
    u.y += fr.ypos;
    EXPECT_EQ(fcd.clip, u);
    expect_as_fresh();
}

TEST_F(Story, AnAdditionAtTheEndSetsTheLastLineOnly)
{
    uint32_t size = 0;
    ASSERT_EQ(txt_info(htxt, &size, nullptr), 0);
    edit_text(htxt, size, 0, "A");
    EXPECT_EQ(tfm_format(nullptr, fs[2], 0, int32_t(size), 0, 1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    EXPECT_EQ(tags(fs[1]), kAll);
    EXPECT_EQ(tags(fs[2]), (Tags{true, true, true, true, true, true, true, true, true, false}));
    expect_as_fresh();
}

TEST_F(Story, LinesComeBackFromLaterFramesWithTheirImages)
{
    std::vector<std::vector<int32_t>> img;
    for (int32_t f : fs)
        img.push_back(make_cache(f));
    // Paragraph 1 goes: frame 1 takes three lines from frame 2, frame 2 three from frame 3.
    const uint32_t at = para_at(1);
    edit_text(htxt, at, uint32_t(para(7).size()), "");
    EXPECT_EQ(tfm_format(nullptr, fs[0], 0, int32_t(at), int32_t(para(7).size()), 0, 0, nullptr, nullptr, nullptr),
              TFM_TEXTEND);
    EXPECT_EQ(tags(fs[0]), (Tags{true, true, false, true, true, true, true, true, true, true}));
    EXPECT_EQ(tags(fs[1]), kAll);
    EXPECT_EQ(cached(fs[0]), (std::vector<int32_t>{img[0][0], img[0][1], 0, img[0][6], img[0][7], img[0][8],
                                                   img[0][9], img[1][0], img[1][1], img[1][2]}));
    EXPECT_EQ(cached(fs[1]), (std::vector<int32_t>{img[1][3], img[1][4], img[1][5], img[1][6], img[1][7], img[1][8],
                                                   img[1][9], img[2][0], img[2][1], img[2][2]}));
    EXPECT_EQ(cached(fs[2]).size(), 7u);
    // The removed lines' rasters went with them; the moved ones belong to their new cache.
    EXPECT_FALSE(vxt::alive(img[0][3]));
    EXPECT_TRUE(vxt::alive(img[1][0]));
    expect_as_fresh();
}

TEST_F(Story, AJoinedParagraphIsSetAgain)
{
    // Paragraphs 0 and 1 become one: the lines from there on are set anew.
    const uint32_t at = para_at(1) - 1;
    edit_text(htxt, at, 1, " ");
    EXPECT_EQ(tfm_format(nullptr, fs[0], 0, int32_t(at), 1, 1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    EXPECT_FALSE(tagged(lines(fs[0])[3]));
    expect_as_fresh();
}

TEST_F(Story, LinesPushedIntoAnUnsetFrameGo)
{
    const int32_t l2 = ftx(fs[1]).lds;
    LDS l = vxt::read_rec<LDS>(l2);
    l.txtstart = -1;
    ASSERT_EQ(emm_put(l2, 0, sizeof l, &l), 0);
    FRH fr = vxt::read_rec<FRH>(fs[0]);
    fr.height = uint32_t(5 * lh);
    ASSERT_EQ(emm_put(fs[0], 0, sizeof fr, &fr), 0);
    auto img = make_cache(fs[0]);
    EXPECT_EQ(tfm_format(nullptr, fs[0], fs[0], 0, 0, 0, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lines(fs[0]).size(), 5u);
    EXPECT_EQ(cached(fs[0]).size(), 5u);
    EXPECT_FALSE(vxt::alive(img[7]));
}

// A chain set only up to a frame, as an editor sets the frames it shows: when lines move out of
// that frame, the next one is marked, so that it is set before it is shown; a change that moves no
// line leaves it as it stands.
TEST_F(Story, AFrameBehindTheLastOneSetIsMarkedWhenLinesMoveIntoIt)
{
    // Room in the last frame: paragraph 9 loses a line.
    edit_text(htxt, para_at(9), 9, "");
    ASSERT_GE(tfm_format(nullptr, fs[2], 0, int32_t(para_at(9)), 9, 0, 0, nullptr, nullptr, nullptr), 0);
    auto marked = [&](int32_t* first) {
        int16_t before = 0;
        EXPECT_EQ(tfm_findmod(fs[2], first, &before), 0);
        return before != 0;
    };
    const struct {
        const char* what;
        string ins;
        bool moves;
    } edits[] = {{"a letter moves no line", "A", false}, {"a line of words moves one on", " AB AB AB", true}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        const uint32_t at = para_at(4) + 9 + 4;
        edit_text(htxt, at, 0, e.ins);
        ASSERT_GE(tfm_format(nullptr, fs[1], fs[1], int32_t(at), 0, int32_t(e.ins.size()), 0, nullptr, nullptr, nullptr),
                  0);
        int32_t first = 0;
        EXPECT_EQ(marked(&first), e.moves);
        if (first) {
            EXPECT_TRUE(vxt::same(first, fs[2]));
            // Set when it is shown, it comes out as the text set afresh.
            ASSERT_GE(tfm_format(nullptr, first, fs[2], -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        }
        expect_as_fresh();
    }
}

// A word longer than the line is cut where it no longer fits, in every frame it reaches, so that
// the text behind it is still set.
TEST_F(Story, AWordLongerThanTheLineIsCut)
{
    // In place of paragraph 2, so that the story still fills the chain.
    const string word(20, 'B');
    const uint32_t at = para_at(2), del = uint32_t(para(7).size());
    edit_text(htxt, at, del, word + code(CC_PARA));
    ASSERT_GE(tfm_format(nullptr, fs[0], 0, int32_t(at), int32_t(del), int32_t(word.size() + 1), 0, nullptr, nullptr,
                         nullptr),
              0);
    expect_as_fresh();
    int32_t in_lines = 0;
    for (int32_t f : fs)
        for (const Line& l : lines(f))
            in_lines += l.start <= int32_t(at) && int32_t(at + word.size()) <= l.start + l.d.txtsize;
    EXPECT_EQ(in_lines, 0) << "the word is not set whole in one line";
    const LDS last = lds(fs[2]);
    EXPECT_GT(last.txtsize, 0) << "the text behind the word is set";
}

TEST_F(Story, OverflowIsMarkedOnTheLastFrameUntilOneIsAdded)
{
    FRH fr = vxt::read_rec<FRH>(fs[2]);
    fr.height = uint32_t(5 * lh);
    ASSERT_EQ(emm_put(fs[2], 0, sizeof fr, &fr), 0);
    ASSERT_EQ(tfm_format(nullptr, fs[2], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(ftx(fs[2]).hd.sstat & 0x80);
    const int32_t f4 = frame(htxt, 0, 0, width, uint32_t(10 * lh));
    join(fs[2], f4);
    ASSERT_EQ(tfm_format(nullptr, fs[2], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    EXPECT_FALSE(ftx(fs[2]).hd.sstat & 0x80);
    EXPECT_FALSE(ftx(f4).hd.sstat & 0x80);
    EXPECT_EQ(lines(f4).size(), 5u);
}

TEST_F(ChainFormat, AChainIsSetWholeAndItsFramesFollowOn)
{
    string body;
    for (int i = 0; i < 10; ++i)
        body += para(7);
    body.pop_back();
    const int32_t htxt = text(body);
    const auto fs = chain(htxt, 6, words(3), uint32_t(6 * lh));
    EXPECT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    expect_contiguous(fs, htxt);
    for (size_t i = 0; i < 5; ++i) {
        uint32_t n = 0;
        EXPECT_EQ(txt_nlines(ftx(fs[i]).lds, &n), 0);
        EXPECT_EQ(n, 6u) << "frame " << i;
        EXPECT_FALSE(ftx(fs[i]).hd.sstat & 0x80);
    }
    EXPECT_TRUE(lines(fs[5]).empty());
}

TEST_F(Story, DamagedRecordsAreSetAnew)
{
    const int32_t l2 = ftx(fs[1]).lds;
    const uint32_t second = sizeof(LDS) + lines(fs[1])[0].d.offset;
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t offset;
    };
    const Case cases[] = {
        {"a first record of length 0", sizeof(LDS), 0},
        {"a record past the block", second, 1u << 20},
        {"a record shorter than its header", second, 40},
    };
    // Set from the damaged frame, or from the one behind it.
    for (size_t from : {1, 2})
    for (const Case& c : cases) {
        ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        ASSERT_EQ(emm_put(l2, c.at, 4, &c.offset), 0);
        uint32_t n = 7;
        EXPECT_EQ(txt_nlines(l2, &n), TFM_EBADLINE) << c.what;
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(tfm_format(nullptr, fs[from], 0, 0, 0, 0, 0, nullptr, nullptr, nullptr), TFM_TEXTEND) << c.what;
        EXPECT_EQ(txt_nlines(l2, &n), 0) << c.what;
        EXPECT_EQ(n, 10u);
        expect_as_fresh();
    }
}

TEST_F(Story, SettingAgainGivesTheSameRecords)
{
    // Every line is set again (the marks go), and the records come out byte for byte.
    ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    std::vector<string> before;
    for (int32_t f : fs) {
        EXPECT_EQ(tags(f), Tags(lines(f).size(), false));
        before.push_back(vxt::bytes_of(ftx(f).lds));
    }
    ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    for (size_t i = 0; i < fs.size(); ++i)
        EXPECT_EQ(vxt::bytes_of(ftx(fs[i]).lds), before[i]) << "frame " << i;
}

// Edits of a story that fills four and a half frames of five, with a second, larger style in
// some paragraphs, a second ruler, hyphenation points, a hard line end and, towards the end, no
// codes at all: whatever part of the chain an edit reaches, the records come out byte for byte as
// setting the edited text whole gives them, with lines spaced by their height or from base line
// to base line.
class Typing : public ChainFormat {
protected:
    void SetUp() override
    {
        ChainFormat::SetUp();
        s1 = new_style(styd(kKerned, uint32_t(fnt.dheight) * 3 / 2));
        width = words(4) + uint32_t(adv('A'));
        height = uint32_t(27 * lh);
    }
    // The rulers of the story; base lines: a line's height from base line to base line.
    RulerSpec ruler(bool base_lines, int32_t margin = 0) const
    {
        RulerSpec r;
        if (base_lines) {
            r.flags |= 0x0001;
            r.loff = r.ploff = ascent() + descent();
        }
        r.lmg = r.limg = margin;
        return r;
    }
    string make_body(bool base_lines) const
    {
        const string hyph = "AB" + code(CC_HYPH) + "AB" + code(CC_HYPH) + "AB";
        string b;
        for (int i = 0; i < 3; ++i) {
            b += para(9);
            b += "AB AB " + style(1) + "ABA ABA ABA" + style(0) + " AB AB AB" + code(CC_PARA);
            b += para(6, hyph);
            b += ruler(base_lines, word).bytes() + para(8) + ruler(base_lines).bytes();
            b += "AB AB" + code(CC_HEOL) + "AB AB AB" + code(CC_PARA);
            b += para(10, "ABA");
        }
        // Frames behind the codes: their lines keep codes in force from further back.
        for (int i = 0; i < 17; ++i)
            b += para(i % 2 ? 9 : 14);
        b.pop_back();
        return b;
    }
    int32_t story(const string& b) const
    {
        return tx::make_text(ruler(base_lines_).bytes() + style(0) + b, {s0, s1});
    }
    // From base line to base line every line takes a plain line's height, the larger style's too:
    // lower frames keep the story over four and a half of them.
    std::vector<int32_t> frames(int32_t htxt)
    {
        return chain(htxt, nframes, width, base_lines_ ? uint32_t(26 * lh) : height);
    }

    // The first letter at or after `from` that follows a letter: inside a word, so never where a
    // line starts (an insertion there joins neither line, and the one before is not set again).
    static uint32_t letter_at(int32_t htxt, uint32_t from)
    {
        const string s = tx::stream_of(htxt);
        for (uint32_t at = 0; at < s.size(); at += uint32_t(txt_fskip(tx::u8(s) + at)))
            if (at >= from && at > 0 && s[at] >= 'A' && s[at - 1] >= 'A')
                return at;
        return uint32_t(s.size());
    }
    // The first element with this code at or after `from`.
    static uint32_t code_at(int32_t htxt, uint32_t from, uint8_t c)
    {
        const string s = tx::stream_of(htxt);
        for (uint32_t at = 0; at < s.size(); at += uint32_t(txt_fskip(tx::u8(s) + at)))
            if (at >= from && uint8_t(s[at]) == c)
                return at;
        return uint32_t(s.size());
    }

    // Each frame's formatted lines, byte for byte, but for the owner handle of its header.
    static std::vector<string> records(const std::vector<int32_t>& fs)
    {
        std::vector<string> v;
        for (int32_t f : fs) {
            string b = vxt::bytes_of(ftx(f).lds);
            b.replace(offsetof(GSH, own), 4, 4, '\0');
            v.push_back(b + char(ftx(f).hd.sstat));
        }
        return v;
    }
    // Sets the text of htxt whole in a fresh chain: its records and the result.
    std::vector<string> set_whole(int32_t htxt, int32_t* pres)
    {
        const int32_t t2 = story(tx::stream_of(htxt).substr(ruler(base_lines_).bytes().size() + style(0).size()));
        const auto f2 = frames(t2);
        *pres = tfm_format(nullptr, f2[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr);
        return records(f2);
    }

    // The records of the chain fs and the result res are those of setting its text whole.
    void expect_as_whole(int32_t htxt, const std::vector<int32_t>& fs, int32_t res)
    {
        int32_t whole = 0;
        const auto want = set_whole(htxt, &whole);
        EXPECT_EQ(res, whole);
        const auto got = records(fs);
        for (size_t i = 0; i < fs.size(); ++i)
            EXPECT_TRUE(got[i] == want[i]) << "frame " << i;
        expect_contiguous(fs, htxt);
    }

    int32_t s1 = 0;
    bool base_lines_ = false;
    uint32_t width = 0, height = 0;
    int nframes = 5;
};

TEST_F(Typing, EditsGiveTheRecordsOfTheTextSetWhole)
{
    enum Where { kLetter, kParaEnd, kStyle, kParagraph, kTextEnd, kFrameEnd };
    struct Edit {
        const char* what;
        Where where;
        size_t frame;  // about `at` of the way through this frame's text
        double at;
        string ins;
        uint32_t flags;
        bool mark_last = false;  // the last frame with text waits to be set again
        bool as_whole = true;    // comes out as the text set whole
    };
    const Edit edits[] = {
        {"a letter in the first frame", kLetter, 0, 0.5, "A", 0},
        {"a letter in a middle frame", kLetter, 2, 0.5, "B", 0},
        {"a letter in the last frame with text", kLetter, 4, 0.3, "A", 0},
        {"a letter in the first line of a frame", kLetter, 2, 0.0, "A", 0},
        {"a letter in the last line of a frame", kLetter, 1, 0.97, "A", 0},
        {"a letter at the end of the text", kTextEnd, 4, 0, "B", 0},
        {"a space that breaks a word", kLetter, 3, 0.4, " ", 0},
        {"words that move lines on to the next frame", kLetter, 1, 0.3, " ABAB ABAB ABAB ABAB ABAB", 0},
        {"a paragraph taken out: lines come back", kParagraph, 1, 0.2, "", 0},
        {"a paragraph end taken out", kParaEnd, 2, 0.4, "", 0},
        {"a paragraph end put in", kLetter, 2, 0.6, string(1, char(CC_PARA)), 0},
        {"a style code changed in front of the typing", kStyle, 1, 0.0, style(0), 0x1},
        {"a style code put in", kLetter, 1, 0.3, style(1) + "AB", 0x2},
        {"a ruler code put in", kLetter, 1, 0.5, string(1, char(CC_PARA)) + ruler(false).bytes() + "A", 0x8},
        {"a letter while a later frame waits to be set", kLetter, 1, 0.5, "A", 0, true},
        // The next frame starts where it did, in another state.
        {"the paragraph end that ends a frame made a hard line end", kFrameEnd, 1, 0, string(1, char(CC_HEOL)), 0},
        {"a style code put in a frame's last line, unflagged", kLetter, 1, 0.97, style(0), 0, false, false},
        {"a word longer than a line typed into a frame's last line", kLetter, 1, 0.97, string(40, 'B'), 0},
        {"a word longer than a line typed into a middle line", kLetter, 1, 0.5, string(40, 'B'), 0},
    };
    for (bool base_lines : {false, true})
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        SCOPED_TRACE(base_lines ? "base lines" : "line heights");
        base_lines_ = base_lines;
        // The same story twice: set with a formatting block of the caller's, every frame from the
        // edit on is set; without one, setting may end where the rest stands as it was set.
        const string b = make_body(base_lines);
        const int32_t htxt = story(b), hgen = story(b);
        const auto fs = frames(htxt), gen = frames(hgen);
        for (int32_t f : {fs[0], gen[0]})
            ASSERT_EQ(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        ASSERT_TRUE(lines(fs[4]).size() > 0 && lines(fs[4]).size() < lines(fs[3]).size());
        if (e.mark_last) {
            ASSERT_EQ(dom_mark(fs[4]), 0);
            ASSERT_EQ(dom_mark(gen[4]), 0);
        }
        size_t frame = e.frame;
        if (e.where == kFrameEnd) {
            // The first frame from there on that ends with a paragraph.
            while (frame + 2 < fs.size() && tx::stream_of(htxt)[size_t(lds(fs[frame + 1]).txtstart - 1)] != char(CC_PARA))
                ++frame;
        }
        const LDS l = lds(fs[frame]);
        const auto from = uint32_t(l.txtstart + int32_t(e.at * l.txtsize));
        uint32_t at = 0, del = 0;
        switch (e.where) {
        case kLetter: at = letter_at(htxt, from); break;
        case kTextEnd: at = uint32_t(tx::stream_of(htxt).size()); break;
        case kFrameEnd:
            at = uint32_t(lds(fs[frame + 1]).txtstart - 1);
            ASSERT_EQ(tx::stream_of(htxt)[at], char(CC_PARA));
            del = 1;
            break;
        case kParaEnd: {
            // One between letters: the last of a paragraph and the first of the next.
            const string s = tx::stream_of(htxt);
            at = code_at(htxt, from, CC_PARA);
            while (uint8_t(s[at + 1]) < 'A')
                at = code_at(htxt, at + 1, CC_PARA);
            --at;
            del = 3;
            break;
        }
        case kStyle:
            at = code_at(htxt, from, CC_STYLE);
            del = uint32_t(style(0).size());
            break;
        case kParagraph: {
            // The first one of letters and spaces only.
            const string s = tx::stream_of(htxt);
            auto plain = [&](uint32_t a, uint32_t n) {
                return std::all_of(s.begin() + a, s.begin() + a + n - 1, [](char c) { return uint8_t(c) >= 32; });
            };
            for (at = code_at(htxt, from, CC_PARA) + 1;; at += del) {
                del = code_at(htxt, at, CC_PARA) + 1 - at;
                if (plain(at, del))
                    break;
            }
            break;
        }
        }
        edit_text(htxt, at, del, e.ins);
        edit_text(hgen, at, del, e.ins);
        FCD fcd{}, gfcd{};
        LFPB block{};
        const int32_t res = tfm_format(nullptr, fs[frame], 0, int32_t(at), int32_t(del), int32_t(e.ins.size()),
                                       e.flags, &fcd, nullptr, nullptr);
        EXPECT_EQ(res, tfm_format(&block, gen[frame], 0, int32_t(at), int32_t(del), int32_t(e.ins.size()), e.flags,
                                  &gfcd, nullptr, nullptr));
        EXPECT_EQ(fcd.clip, gfcd.clip);
        const auto got = records(fs), general = records(gen);
        for (size_t i = 0; i < fs.size(); ++i)
            EXPECT_TRUE(got[i] == general[i]) << "frame " << i;
        // Kept lines advance as lines set again do, spaced by their heights or from base line to
        // base line: the records come out as setting the text whole gives them.
        if (e.as_whole) {
            int32_t whole = 0;
            const auto want = set_whole(htxt, &whole);
            EXPECT_EQ(res, whole);
            for (size_t i = 0; i < fs.size(); ++i)
                EXPECT_TRUE(got[i] == want[i]) << "frame " << i;
            expect_contiguous(fs, htxt);
        }
    }
}

// Edits one after another, nothing reading the frames behind them in between: the changes the
// frames behind wait for add up, before a ruler or style code and behind one, and the records come
// out as setting the edited text whole gives them.
TEST_F(Typing, EditsInARowGiveTheRecordsOfTheTextSetWhole)
{
    struct Edit {
        size_t frame;  // about `at` of the way through this frame's text, inside a word
        double at;     // (-1: at the last style code, in force in the frames behind; -2: in a word behind it)
        uint32_t del;
        string ins;
    };
    const std::vector<std::pair<const char*, std::vector<Edit>>> runs = {
        {"typing on in a middle frame, a letter taken back",
         {{2, 0.5, 0, "A"}, {2, 0.5, 0, "B"}, {2, 0.5, 1, ""}, {2, 0.5, 0, "AB"}, {2, 0.5, 1, ""}}},
        {"the first frame, a middle one and the last with text in turn",
         {{0, 0.5, 0, "A"}, {2, 0.5, 0, "B"}, {4, 0.3, 0, "A"}, {0, 0.6, 1, ""}, {2, 0.2, 0, " AB"}}},
        {"before the second ruler and behind it",
         {{0, 0.8, 2, ""}, {1, 0.7, 0, "ABA"}, {0, 0.1, 0, "B"}, {1, 0.2, 1, ""}}},
        {"a letter put in and taken out, over and over",
         {{1, 0.5, 0, "A"}, {1, 0.5, 1, ""}, {1, 0.5, 0, "A"}, {1, 0.5, 1, ""}, {1, 0.5, 0, "B"}}},
        {"a letter taken out behind the style in force, one put in at it",
         {{0, 0.5, 0, "A"}, {1, -2, 1, ""}, {1, -1, 0, "B"}}},
    };
    auto last_style = [](int32_t htxt) {
        const string s = tx::stream_of(htxt);
        uint32_t last = 0;
        for (uint32_t at = 0; at < s.size(); at += uint32_t(txt_fskip(tx::u8(s) + at)))
            if (uint8_t(s[at]) == CC_STYLE)
                last = at;
        return last;
    };
    for (const auto& [what, edits] : runs) {
        SCOPED_TRACE(what);
        const int32_t htxt = story(make_body(false));
        const auto fs = frames(htxt);
        ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        int32_t res = 0;
        for (const Edit& e : edits) {
            const LDS l = lds(fs[e.frame]);
            const uint32_t at = e.at == -1   ? last_style(htxt)
                                : e.at == -2 ? letter_at(htxt, last_style(htxt) + 1)
                                             : letter_at(htxt, uint32_t(l.txtstart + int32_t(e.at * l.txtsize)));
            if (e.at < 0) {
                ASSERT_TRUE(at >= uint32_t(l.txtstart) && at < uint32_t(l.txtstart + l.txtsize));
            }
            edit_text(htxt, at, e.del, e.ins);
            FCD fcd{};
            res = tfm_format(nullptr, fs[e.frame], 0, int32_t(at), int32_t(e.del), int32_t(e.ins.size()), 0, &fcd,
                             nullptr, nullptr);
        }
        expect_as_whole(htxt, fs, res);
    }
}

// Many frames behind the edits, most of them behind the codes in force: what the edits do to
// them waits for them together, and comes out as setting the edited text whole however the edits
// follow one another.
TEST_F(Typing, EditsBeforeManyFramesGiveTheRecordsOfTheTextSetWhole)
{
    struct Edit {
        size_t frame;   // about `at` of the way through this frame's text, inside a word
        double at;      // -1: where the edit before ended (deleting: the letters before it); -2 - k: the
                        // kth word after the last style code, before the ruler code behind it
        uint32_t del;
        string ins;
        bool read = false;  // a later frame's lines and another's header are read after it
    };
    std::vector<Edit> scattered;
    for (int i = 0; i < 20; ++i)
        scattered.push_back({size_t(i % 2), 0.95 - 0.045 * i, uint32_t(i % 3 == 2), i % 3 == 2 ? "" : "A"});
    const std::vector<std::pair<const char*, std::vector<Edit>>> runs = {
        {"typing on, letters taken back, past the typing too",
         {{1, 0.5, 0, "A"}, {1, -1, 0, "B"}, {1, -1, 0, "A"}, {1, -1, 1, ""}, {1, -1, 0, "B"}, {1, -1, 0, "AB"},
          {1, -1, 1, ""}, {1, -1, 1, ""}, {1, -1, 1, ""}, {1, -1, 1, ""}, {1, -1, 1, ""}, {1, -1, 1, ""},
          {1, -1, 0, "B"}}},
        {"edits at twenty places, more than wait together", scattered},
        {"frames behind read between edits",
         {{1, 0.5, 0, "A", true}, {1, 0.3, 0, "B"}, {0, 0.5, 0, "AB", true}, {1, 0.6, 1, ""}}},
        {"an edit among the frames behind, then before them",
         {{7, 0.5, 0, "A"}, {1, 0.5, 0, "B"}, {1, 0.4, 0, "A"}, {9, 0.5, 0, "B"}, {1, 0.5, 1, ""}}},
        {"edits between the codes in force, at more places than a frame's note follows",
         {{0, -8, 0, "A"}, {0, -7, 1, ""}, {0, -6, 0, "B"}, {0, -5, 1, ""}, {0, -4, 0, "A"}, {0, -3, 1, ""},
          {0, -2, 0, "B"}}},
        {"words that carry lines on into the frames behind",
         {{1, 0.5, 0, " ABAB ABAB ABAB ABAB ABAB"}, {1, 0.5, 0, "A"}, {1, 0.5, 0, "B"}}},
    };
    nframes = 12;
    string body = make_body(false) + code(CC_PARA);
    for (int i = 0; i < 60; ++i)
        body += para(i % 3 ? 9 : 12);
    body.pop_back();
    for (const auto& [what, edits] : runs) {
        SCOPED_TRACE(what);
        const int32_t htxt = story(body);
        const auto fs = frames(htxt);
        ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        ASSERT_TRUE(lines(fs[11]).size() > 0 && lines(fs[11]).size() < lines(fs[10]).size());
        int32_t res = 0;
        uint32_t end = 0;
        for (const Edit& e : edits) {
            size_t frame = e.frame;
            uint32_t at = 0;
            if (e.at == -1) {
                at = end - e.del;
            } else if (e.at <= -2) {
                const string st = tx::stream_of(htxt);
                const auto style_at = uint32_t(st.rfind(char(CC_STYLE))), ruler_at = uint32_t(st.rfind(char(CC_RULER)));
                at = style_at + 1;
                for (int k = int(-2 - e.at); k >= 0; --k)
                    at = letter_at(htxt, uint32_t(st.find(' ', at)));
                ASSERT_LT(at, ruler_at);
                while (frame + 1 < fs.size() && lds(fs[frame + 1]).txtstart <= int32_t(at))
                    ++frame;
            } else {
                const LDS l = lds(fs[e.frame]);
                at = letter_at(htxt, uint32_t(l.txtstart + int32_t(e.at * l.txtsize)));
            }
            edit_text(htxt, at, e.del, e.ins);
            FCD fcd{};
            res = tfm_format(nullptr, fs[frame], 0, int32_t(at), int32_t(e.del), int32_t(e.ins.size()), 0, &fcd,
                             nullptr, nullptr);
            end = at + uint32_t(e.ins.size());
            if (e.read) {
                EXPECT_GT(lds(fs[8]).txtstart, 0);
                EXPECT_EQ(vxt::read_rec<FRH>(fs[10]).nsub, 1);
            }
        }
        expect_as_whole(htxt, fs, res);
    }
}

// A frame behind typing whose header comes to ask for setting again, nothing else of it changed
// since the typing before, is set by the next letter typed.
TEST_F(Typing, AFrameBehindTypingThatAsksToBeSetAgainIsSet)
{
    const int32_t htxt = story(make_body(false));
    const auto fs = frames(htxt);
    ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
    auto type = [&](const string& ins) {
        const LDS l = lds(fs[1]);
        const uint32_t at = letter_at(htxt, uint32_t(l.txtstart + l.txtsize / 2));
        edit_text(htxt, at, 0, ins);
        FCD fcd{};
        return tfm_format(nullptr, fs[1], 0, int32_t(at), 0, int32_t(ins.size()), 0, &fcd, nullptr, nullptr);
    };
    constexpr uint8_t kSetAgain = 0x20;  // FRH sstat
    for (const char* ins : {"A", "B", "A"})
        ASSERT_GE(type(ins), 0);
    FRH fr = vxt::read_rec<FRH>(fs[4]);
    fr.hd.sstat |= kSetAgain;
    ASSERT_EQ(emm_put(fs[4], 0, sizeof fr, &fr), 0);
    int32_t whole = 0;
    EXPECT_EQ(type("B"), TFM_TEXTEND);
    EXPECT_EQ(vxt::read_rec<FRH>(fs[4]).hd.sstat & kSetAgain, 0);
    const auto want = set_whole(htxt, &whole);
    const auto got = records(fs);
    for (size_t i = 0; i < fs.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "frame " << i;
}

// Lines spread, centred or lowered: frame 1 of two holds ten and a half lines, three paragraphs
// and the next one's first line; frame 2 the rest.
TEST_F(ChainFormat, VerticalJustification)
{
    string body;
    for (int i = 0; i < 5; ++i)
        body += para(7);
    body.pop_back();
    const uint32_t w = words(3) + uint32_t(adv('A'));
    const uint32_t h = uint32_t(10 * lh + lh / 2);
    const int64_t free = h - 10 * int64_t(lh);
    struct Case {
        uint16_t vjust;
        std::vector<int64_t> first;  // moves of frame 1's lines
        std::vector<int64_t> second;
    };
    const std::vector<int64_t> none1(10, 0), none2(5, 0);
    auto all = [](size_t n, int64_t v) { return std::vector<int64_t>(n, v); };
    const int64_t third = free / 3, two = free * 2 / 3;
    const Case cases[] = {
        {0x0000, none1, none2},
        {0x8000, none1, none2},  // not switched on
        {0x8001, {0, 0, 0, third, third, third, two, two, two, free}, none2},
        {0x4001, all(10, free / 2), all(5, (h - 5 * int64_t(lh)) / 2)},
        {0xC001, all(10, free), all(5, h - 5 * int64_t(lh))},
        {0x4005, all(10, 0), all(5, lh * ((h - 5 * int64_t(lh)) / 2 / lh))},
    };
    for (const Case& c : cases) {
        const int32_t htxt = text(body);
        const auto fs = chain(htxt, 2, w, h);
        for (int32_t f : fs) {
            const int32_t hf = ftx_of(f);
            ASSERT_EQ(emm_put(hf, offsetof(FTX, vjust), 2, &c.vjust), 0);
        }
        ASSERT_EQ(tfm_format(nullptr, fs[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), TFM_TEXTEND);
        for (size_t k = 0; k < 2; ++k) {
            const auto ls = lines(fs[k]);
            const auto& want = k ? c.second : c.first;
            ASSERT_EQ(ls.size(), want.size()) << std::hex << c.vjust;
            for (size_t i = 0; i < ls.size(); ++i)
                EXPECT_EQ(ls[i].d.lsize.y - int64_t(i) * lh, want[i]) << std::hex << c.vjust << " frame " << k << " line " << i;
        }
    }
}

// Hyphenated lines in a row: at most two, then one line without.
TEST_F(ChainFormat, HyphenationLimits)
{
    string word;
    for (int i = 0; i < 40; ++i)
        word += string(i ? 1 : 0, char(CC_HYPH)) + (i % 2 ? "B" : "A");
    RulerSpec ru;
    ru.hpb = true;
    ru.hmin_b = ru.hmin_a = 1;
    ru.hmin = 1;
    for (int16_t hmax : {int16_t(2), int16_t(0)}) {
        ru.hmax = hmax;
        const int32_t htxt = text(word, ru);
        const int32_t f = frame(htxt, 0, 0, uint32_t(5 * adv('A') + adv('-')), uint32_t(40 * lh));
        Answers go;
        ASSERT_EQ(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, Answers::handler, &go), TFM_TEXTEND);
        std::vector<bool> hyph;
        for (const Line& l : lines(f))
            hyph.push_back(l.d.flags & LF_HYPHEN);
        hyph.resize(5);
        if (hmax == 2)
            EXPECT_EQ(hyph, (std::vector<bool>{true, true, false, true, true}));
        else
            EXPECT_EQ(hyph, (std::vector<bool>(5, true)));
    }
}

// The busy form shows once a call with a changed rectangle has run for 0.1 s, at once without one.
TEST_F(ChainFormat, BusyFormAfterATenthOfASecond)
{
    struct Watch {
        HCURSOR arrow;
        std::vector<bool> busy;
        static int32_t handler(CCHPB* pb)
        {
            auto* w = static_cast<Watch*>(pb->par);
            w->busy.push_back(GetCursor() != w->arrow);
            vxwin_clock_advance(150);
            return TFM_GOON;
        }
    };
    // Words longer than a line ask the handler, in the first and the third line.
    const string body = "ABABABAB AB AB ABABABAB";
    vxwin_clock_set_manual(true);
    for (bool rect : {true, false}) {
        usi_mset(0);
        Watch w{GetCursor(), {}};
        const int32_t htxt = text(body);
        const int32_t f = frame(htxt, 0, 0, words(2), uint32_t(20 * lh));
        FCD fcd{};
        ASSERT_EQ(tfm_format(nullptr, f, 0, -1, -1, -1, 0, rect ? &fcd : nullptr, Watch::handler, &w), TFM_TEXTEND);
        ASSERT_GE(w.busy.size(), 2u);
        EXPECT_EQ(w.busy.front(), !rect);
        EXPECT_TRUE(w.busy.back());
        EXPECT_EQ(GetCursor(), w.arrow);
    }
    vxwin_clock_reset();
}

// Lines flowing around a contour: set beside it, two at one y where it stands in the middle.
class Contour : public ChainFormat {
protected:
    void SetUp() override
    {
        ChainFormat::SetUp();
        mca_mset(MEA_BASE, 1, kMM);
        mem.assign(65536, 0);
        G_pscrmem = mem.data();
        G_sscrmem = uint32_t(mem.size());
        // One paragraph: a paragraph's end would give up the rest of its band.
        body = para(150);
        width = words(9);
    }
    void TearDown() override
    {
        G_pscrmem = nullptr;
        G_sscrmem = 0;
        ChainFormat::TearDown();
    }
    // Makes one filled path, shown in box (x, y, w, h) of a group bestw x besth, f's flow contour at
    // (fx, fy) from the frame.
    static int32_t contour(int32_t f, const std::vector<int16_t>& path, CLR box, int32_t fx, int32_t fy,
                           uint32_t bestw, uint32_t besth)
    {
        const int32_t ogr = vxt::make(RK_OGR);
        VOH v{};
        v.type = 4;
        v.nxtoff = uint32_t(sizeof v + 2 * path.size());
        auto frac = [](int64_t a, uint32_t n) { return int64_t(a) * 16384 / n; };
        v.xpos = int16_t(frac(box.x, bestw));
        v.ypos = int16_t(frac(box.y, besth));
        v.width = uint16_t(frac(box.w, bestw));
        v.height = uint16_t(frac(box.h, besth));
        v.ardef = RDEF{0, 0, 0, 0, 0};
        v.lrdef = RDEF{0, 2, 0, 0, 0};
        string objs(reinterpret_cast<const char*>(&v), sizeof v);
        objs.append(reinterpret_cast<const char*>(path.data()), 2 * path.size());
        objs.append("\xff\0", 2);
        EXPECT_GE(emm_resz(ogr, uint32_t(sizeof(OGR) + objs.size()), nullptr), 0);
        EXPECT_EQ(emm_put(ogr, sizeof(OGR), uint32_t(objs.size()), objs.data()), 0);
        OGR o = vxt::read_rec<OGR>(ogr);
        o.bestw = bestw;
        o.besth = besth;
        EXPECT_EQ(emm_put(ogr, 0, sizeof o, &o), 0);
        const int32_t hftx = ftx_of(f);
        EXPECT_EQ(dsm_link(ogr, hftx), 0);
        FTX t = ftx(f);
        t.flowx = fx;
        t.flowy = fy;
        EXPECT_EQ(emm_put(hftx, 0, sizeof t, &t), 0);
        return ogr;
    }
    // The frame's lines by their top: their boxes from left to right.
    static std::map<int32_t, std::vector<CLR>> rows(int32_t f)
    {
        std::map<int32_t, std::vector<CLR>> m;
        for (const Line& l : lines(f))
            m[l.d.lsize.y].push_back(l.d.lsize);
        return m;
    }

    std::vector<uint8_t> mem;
    string body;
    uint32_t width = 0;
};

TEST_F(Contour, TwoLinesAtOneYBesideARoundContour)
{
    const int32_t htxt = text(body);
    const int32_t f = frame(htxt, 0, 0, width, uint32_t(20 * lh));
    // A circle a third of the frame wide in its middle, from the fourth line's top.
    const uint32_t d = width / 3;
    const int32_t top = 3 * lh;
    contour(f, {3, 8192, 8192, 8192, 8192, 0, 360, 99}, CLR{0, 0, d, d}, int32_t(d), top, d, d);
    ASSERT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    const int32_t asc = ascent();
    int pairs = 0;
    for (const auto& [y, boxes] : rows(f)) {
        SCOPED_TRACE(y);
        if (y + asc < top || y > top + int32_t(d)) {
            // Above or below the circle: the whole width.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].x, 0);
            EXPECT_EQ(boxes[0].w, width);
            continue;
        }
        // Beside it: one line on either side, at the same y.
        ASSERT_EQ(boxes.size(), 2u);
        ++pairs;
        EXPECT_EQ(boxes[0].x, 0);
        EXPECT_LE(boxes[0].x + int32_t(boxes[0].w), int32_t(width / 2));
        EXPECT_GE(boxes[1].x, int32_t(width / 2));
        EXPECT_EQ(boxes[1].x + int32_t(boxes[1].w), int32_t(width));
        // Through the middle the circle takes its whole third.
        if (y <= top + int32_t(d / 2) && y + asc >= top + int32_t(d / 2)) {
            EXPECT_NEAR(boxes[0].w, d, d / 50);
            EXPECT_NEAR(boxes[1].x, 2 * d, d / 50);
        }
    }
    EXPECT_GE(pairs, 3);
    expect_contiguous({f}, htxt);
}

// The text frame and another frame on a page; the contour is what the frame module makes of the
// other frame: its box, filled, in a group that covers both frames.
TEST_F(Contour, RunaroundFromAnotherFrameOnThePage)
{
    const int32_t lo = vxt::make_layout(-1, 10 * width, 100 * uint32_t(lh));
    const int32_t msub = vxt::make_subpage();
    const int32_t master = vxt::make_master(-1, msub, lo);
    const int32_t sub = vxt::make_subpage();
    vxt::make_page(-1, master, sub);
    const int32_t htxt = text(body);
    const CLR fbox{2 * int32_t(width), 4 * lh, width, uint32_t(20 * lh)};
    const int32_t f = frame(htxt, fbox.x, fbox.y, fbox.w, fbox.h);
    vxt::link(f, sub);
    // The other frame stands over the frame's right half, from its third line to its sixth, and
    // beyond its right edge.
    const CLR obox{fbox.x + int32_t(width / 2), fbox.y + 2 * lh, width, uint32_t(3 * lh)};
    const int32_t other = vxt::make_frame(sub, obox.x, obox.y, obox.w, obox.h, RK_RAF);
    CLR rec = fbox;
    mca_runion(&obox, &rec);
    const int32_t ogr = contour(f, {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15},
                                CLR{obox.x - rec.x, obox.y - rec.y, obox.w, obox.h}, rec.x - fbox.x,
                                rec.y - fbox.y, rec.w, rec.h);
    ASSERT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    const int32_t asc = ascent();
    const int32_t from = obox.y - fbox.y, to = from + int32_t(obox.h);
    int beside = 0;
    for (const auto& [y, boxes] : rows(f)) {
        SCOPED_TRACE(y);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].x, 0);
        if (y + asc < from || y >= to) {
            EXPECT_EQ(boxes[0].w, width);
        } else {
            ++beside;
            EXPECT_NEAR(boxes[0].w, width / 2, width / 100);
        }
    }
    EXPECT_GE(beside, 3);
    // The contour was drawn from a copy on the page, gone again: the page keeps its two frames
    // and the contour its one owner, and setting again leaves no block behind.
    const auto on_page = vxt::inline_list(sub);
    ASSERT_EQ(on_page.size(), 2u);
    EXPECT_TRUE(vxt::same(on_page[0], f) && vxt::same(on_page[1], other));
    EXPECT_TRUE(vxt::same(vxt::gsh(ogr).own, ftx_of(f)));
    const int before = vxt::live_blocks();
    ASSERT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(vxt::live_blocks(), before);
}

}  // namespace
