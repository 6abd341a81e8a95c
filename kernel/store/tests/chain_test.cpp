// Text-flow chains: joining, taking frames out, cutting, walking ranges, and the pages of the
// frames reached.

#include <string>
#include <vector>

#include "defaults.h"

namespace {

using namespace vxt;
using Handles = std::vector<int32_t>;

class Chains : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ASSERT_EQ(dom_crdoc(&doc, nullptr), 0);
        DOC d = read_rec<DOC>(doc);
        page1 = Doc::list(d.lpglst)[0];
        ASSERT_EQ(dom_crpgh(0, -1, &page2, nullptr, Doc::list(d.mpglst)[0], 0, nullptr, nullptr), 0);
        link(page2, d.lpglst);
        mm()->ftype = 0;
    }

    // A text frame on a page showing `chars` after the ruler and style codes, its lines set.
    int32_t text(const std::string& chars, int32_t pg = 0)
    {
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, 0, 0, 1000, 1000, nullptr), 0);
        link(f, first_sub(pg ? pg : page1));
        int32_t t = txt(f);
        uint32_t size = 0;
        EXPECT_EQ(emm_size(t, &size), 0);
        EXPECT_GE(emm_ins(t, size, uint32_t(chars.size()), nullptr), 0);
        EXPECT_EQ(emm_put(t, size, uint32_t(chars.size()), chars.data()), 0);
        int32_t lds = make(RK_LDS);
        link(lds, data_of(f));
        set_lines(f, 0, int32_t(stream(t).size()));
        return f;
    }

    void set_lines(int32_t f, int32_t start, int32_t size)
    {
        edit<LDS>(read_rec<FTX>(data_of(f)).lds, [&](LDS& l) {
            l.txtstart = start;
            l.txtsize = size;
            l.roffset = l.soffset = 0;
            l.hd.sstat = 0;
        });
        edit<FRH>(f, [](FRH& r) { r.hd.sstat = 0; });
    }

    int32_t txt(int32_t f) { return read_rec<FTX>(data_of(f)).text; }
    FTX ftx(int32_t f) { return read_rec<FTX>(data_of(f)); }
    std::string stream(int32_t t)
    {
        return bytes_of(t).substr(sizeof(TXT) + 8 * read_rec<TXT>(t).nsty);
    }
    // The characters of a text, its codes left out.
    std::string chars(int32_t t)
    {
        std::string s = stream(t), out;
        for (size_t i = 0; i < s.size();) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + i;
            if (*p >= 32)
                out += char(*p);
            i += size_t(txt_fskip(p));
        }
        return out;
    }
    // A text no frame holds went; its slot may already hold another block.
    bool gone(int32_t t) { return !alive(t) || gsh(t).type != RK_TXT; }
    bool marked(int32_t f) { return frame(f).hd.sstat & 0x20; }
    bool lines_marked(int32_t f) { return gsh(ftx(f).lds).sstat & 0x80; }
    Handles chain_of(int32_t f)
    {
        Handles v;
        int32_t cur = 0;
        EXPECT_EQ(pip_start(f, &cur, nullptr), 0);
        for (int r = 0; r == 0 && v.size() < 50;) {
            v.push_back(cur);
            r = pip_next(cur, &cur, nullptr);
        }
        return v;
    }

    int32_t doc = 0, page1 = 0, page2 = 0;
};

TEST_F(Chains, ThreeFramesLinkedUnlinkedAndCut)
{
    int32_t f1 = text("Hello"), f2 = text("two", page2), f3 = text("three", page2);
    const int32_t t1 = txt(f1), t2 = txt(f2);
    ASSERT_EQ(pip_link(f1, f2, PIP_BEHIND), 0);
    // The frame joined behind is drawn anew; the frame it joins is set again.
    EXPECT_TRUE(marked(f2));
    EXPECT_FALSE(marked(f1));
    EXPECT_TRUE(lines_marked(f1));
    ASSERT_EQ(pip_link(f2, f3, PIP_BEHIND), 0);
    EXPECT_EQ(chain_of(f3), (Handles{f1 | 2, f2 | 2, f3 | 2}));
    EXPECT_EQ(ftx(f1).pipe_ffrom, 0);
    EXPECT_EQ(ftx(f3).pipe_fto, 0);
    for (int32_t f : {f1, f2, f3})
        EXPECT_TRUE(same(txt(f), t1));
    EXPECT_TRUE(gone(t2));
    EXPECT_EQ(chars(t1), "Hellotwothree");
    // Joining sets the chain up to the frame joined to first: the frames before it are set.
    EXPECT_TRUE(marked(f3));
    EXPECT_FALSE(marked(f1));
    EXPECT_FALSE(lines_marked(f1));
    EXPECT_TRUE(lines_marked(f2));
    int32_t first = 0, pg = 0, last = 0;
    ASSERT_EQ(pip_start(f3, &first, &pg), 0);
    EXPECT_TRUE(same(first, f1));
    EXPECT_TRUE(same(pg, page1));
    ASSERT_EQ(pip_end(f1, &last, &pg), 0);
    EXPECT_TRUE(same(last, f3));
    EXPECT_TRUE(same(pg, page2));
    ASSERT_EQ(pip_end(f3, &last, &pg), 0);  // the frame itself, its own page
    EXPECT_TRUE(same(pg, page2));

    // Out of the middle: its neighbours join, it keeps the codes the text starts with.
    for (int32_t f : {f1, f2, f3})
        set_lines(f, 0, 0);
    ASSERT_EQ(pip_unlink(f2), 0);
    EXPECT_EQ(chain_of(f1), (Handles{f1 | 2, f3 | 2}));
    EXPECT_EQ(ftx(f2).pipe_ffrom, 0);
    EXPECT_EQ(ftx(f2).pipe_fto, 0);
    EXPECT_FALSE(same(txt(f2), t1));
    EXPECT_EQ(stream(txt(f2)), default_ruler() + std::string("\x08\0\0\0\0\0", 6));
    EXPECT_EQ(dom_echeck(f2), 1);
    EXPECT_TRUE(same(txt(f3), t1));
    EXPECT_TRUE(marked(f2));
    EXPECT_TRUE(lines_marked(f1));
    EXPECT_TRUE(lines_marked(f3));
    EXPECT_EQ(pip_unlink(f2), PIP_END);

    // Cut behind the first frame: the rest of the text goes with the frames behind.
    set_lines(f1, 0, int32_t(stream(t1).find("Hello") + 5));  // the codes and "Hello"
    int32_t second = 0;
    ASSERT_EQ(pip_cut(f1, &second, &pg), 0);
    EXPECT_TRUE(same(second, f3));
    EXPECT_TRUE(same(pg, page2));
    EXPECT_EQ(ftx(f1).pipe_fto, 0);
    EXPECT_EQ(ftx(f3).pipe_ffrom, 0);
    EXPECT_EQ(chars(txt(f1)), "Hello");
    EXPECT_EQ(chars(txt(f3)), "twothree");
    EXPECT_FALSE(same(txt(f3), t1));
    EXPECT_TRUE(marked(f3));
    EXPECT_TRUE(lines_marked(f1));
    // After the last frame there is nothing to cut.
    const std::string before = stream(txt(f1));
    EXPECT_EQ(pip_cut(f1, &second, &pg), PIP_END);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(stream(txt(f1)), before);
}

TEST_F(Chains, JoiningInFrontOfFirstAndMiddleFrames)
{
    // In front of a first frame: the joining chain and its text come first. Each piece ends its
    // frame, so that setting the chain gives every frame its own piece.
    int32_t b1 = text("body\x0b"), b2 = text("more");
    ASSERT_EQ(pip_link(b1, b2, PIP_BEHIND), 0);
    set_lines(b1, 0, 10);
    int32_t a1 = text("head\x0b");
    ASSERT_EQ(pip_link(b1, a1, 0), 0);
    EXPECT_EQ(chain_of(b2), (Handles{a1 | 2, b1 | 2, b2 | 2}));
    EXPECT_EQ(chars(txt(a1)), "headbodymore");
    EXPECT_TRUE(same(txt(a1), txt(b2)));
    EXPECT_TRUE(marked(a1));

    // In front of a middle frame is behind the frame before it.
    int32_t c1 = text("mid\x0b");
    const int32_t at = int32_t(stream(txt(b1)).find("body"));
    set_lines(b1, at, 4);
    ASSERT_EQ(pip_link(b1, c1, 0), 0);
    EXPECT_EQ(chain_of(b1), (Handles{a1 | 2, c1 | 2, b1 | 2, b2 | 2}));
    EXPECT_EQ(chars(txt(c1)), "headmidbodymore");

    // Only the first frame of a chain can join; a chain cannot join itself.
    EXPECT_EQ(pip_link(a1, b2, PIP_BEHIND), PIP_END);
    int32_t other = text("x");
    EXPECT_EQ(pip_link(b2, a1, PIP_BEHIND), DSM_EKIND);
    EXPECT_EQ(chain_of(other), (Handles{other | 2}));
}

TEST_F(Chains, JoinedTextsMovedOrDropped)
{
    // An empty frame behind the end moves nothing; its own text goes.
    int32_t a = text("abc");
    int32_t e = 0;
    ASSERT_EQ(dom_crframe(&e, 0, 0, 10, 10, nullptr), 0);
    link(e, first_sub(page1));
    const int32_t te = txt(e);
    const std::string before = stream(txt(a));
    ASSERT_EQ(pip_link(a, e, PIP_BEHIND), 0);
    EXPECT_EQ(stream(txt(a)), before);
    EXPECT_TRUE(gone(te));
    // A text asked to be dropped is not moved either.
    int32_t d = text("zzz");
    const int32_t td = txt(d);
    ASSERT_EQ(pip_link(e, d, PIP_BEHIND | PIP_DROPTEXT), 0);
    EXPECT_EQ(stream(txt(a)), before);
    EXPECT_TRUE(gone(td));
    EXPECT_EQ(chain_of(d), (Handles{a | 2, e | 2, d | 2}));
}

TEST_F(Chains, JoiningAFootnoteChainUntiesItFromItsText)
{
    int32_t body = text("body"), fn = text("note"), host = text("x");
    ASSERT_EQ(dsm_tlink(fn, body), 0);
    ASSERT_NE(frame(fn).back, 0);
    ASSERT_EQ(pip_link(host, fn, PIP_BEHIND), 0);
    EXPECT_EQ(frame(fn).back, 0);
    EXPECT_EQ(read_rec<TXT>(txt(body)).index, 0);
    EXPECT_EQ(read_rec<TXT>(txt(body)).fnote, 0);
}

TEST_F(Chains, WalksOverRangesAndTheirEnds)
{
    int32_t f1 = text("a"), f2 = text("b", page2), f3 = text("c");
    ASSERT_EQ(pip_link(f1, f2, PIP_BEHIND), 0);
    // The frame joined behind is drawn anew; the frame it joins is set again.
    EXPECT_TRUE(marked(f2));
    EXPECT_FALSE(marked(f1));
    EXPECT_TRUE(lines_marked(f1));
    ASSERT_EQ(pip_link(f2, f3, PIP_BEHIND), 0);
    int32_t outside = text("z");
    struct Seen {
        std::vector<TPFPB> calls;
        int32_t stop_at = 0;
    } seen;
    auto collect = [](TPFPB* p) {
        auto* s = static_cast<Seen*>(p->par);
        s->calls.push_back(*p);
        return p->hfrh == s->stop_at ? int32_t{7} : 0;
    };
    ASSERT_EQ(pip_func(f1, 0, collect, &seen), 0);
    ASSERT_EQ(seen.calls.size(), 3u);
    EXPECT_TRUE(same(seen.calls[1].hfrh, f2));
    EXPECT_TRUE(same(seen.calls[1].hmpgh, page2));
    EXPECT_TRUE(same(seen.calls[2].hmpgh, page1));
    EXPECT_TRUE(same(seen.calls[1].hftx, data_of(f2)));
    EXPECT_TRUE(same(seen.calls[1].htxt, txt(f1)));
    seen.calls.clear();
    EXPECT_EQ(pip_func(f2, f2, collect, &seen), 0);
    EXPECT_EQ(seen.calls.size(), 1u);
    seen.calls.clear();
    EXPECT_EQ(pip_func(f2, outside, collect, &seen), PIP_END);
    EXPECT_EQ(seen.calls.size(), 2u);
    seen.calls.clear();
    seen.stop_at = f2 | 2;
    EXPECT_EQ(pip_func(f1, 0, collect, &seen), 7);
    EXPECT_EQ(seen.calls.size(), 2u);

    int32_t n = -1, pg = -1;
    EXPECT_EQ(pip_prev(f1, &n, &pg), PIP_END);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pg, 0);
    EXPECT_EQ(pip_next(f3, &n, nullptr), PIP_END);
    int16_t loc = 9;
    const struct {
        int32_t a, b;
        int16_t loc;
    } finds[] = {{f1, f3, 1}, {f3, f1, -1}, {f2, f2, 1}, {f1, outside, 0}, {f2, 0, 1}, {outside, 0, 0}};
    for (const auto& c : finds) {
        ASSERT_EQ(pip_find(c.a, c.b, &loc), 0);
        EXPECT_EQ(loc, c.loc) << c.a << " " << c.b;
    }
    EXPECT_EQ(pip_next(make_frame(0, 0, 0, 1, 1, RK_BMH), &n, nullptr), DSM_EKIND);

    // Marking a range reaches the frames of the chain that lie on pages.
    for (int32_t f : {f1, f2, f3})
        set_lines(f, 0, 0);
    ASSERT_EQ(pip_mark(f2, 0), 0);
    EXPECT_FALSE(marked(f1));
    EXPECT_TRUE(marked(f2));
    EXPECT_TRUE(marked(f3));
    ASSERT_EQ(pip_touch(f1, f1), 0);
    EXPECT_TRUE(lines_marked(f1));
    EXPECT_FALSE(lines_marked(f2));

    // No page output yet: no connector is shown.
    int16_t valid[2] = {1, 1};
    int32_t co[2][4];
    EXPECT_EQ(pip_drawpos(f2, valid, co), 0);
    EXPECT_EQ(valid[0] + valid[1], 0);
}

TEST_F(Chains, FormatStatesAlongAChain)
{
    int32_t f1 = text("a"), f2 = text("b"), f3 = text("c");
    ASSERT_EQ(pip_link(f1, f2, PIP_BEHIND), 0);
    // The frame joined behind is drawn anew; the frame it joins is set again.
    EXPECT_TRUE(marked(f2));
    EXPECT_FALSE(marked(f1));
    EXPECT_TRUE(lines_marked(f1));
    ASSERT_EQ(pip_link(f2, f3, PIP_BEHIND), 0);
    auto state = [](int32_t f) {
        int16_t s = 99;
        EXPECT_EQ(tfm_dirty(f, &s, nullptr), 0);
        return s;
    };
    auto first = [](int32_t f) {
        int32_t h = -1;
        int16_t before = -1;
        EXPECT_EQ(tfm_findmod(f, &h, &before), 0);
        return std::pair<int32_t, int16_t>{h ? h | 2 : 0, before};
    };
    for (int32_t f : {f1, f2, f3})
        set_lines(f, 0, 1);
    EXPECT_EQ(state(f2), TFM_CLEAN);
    EXPECT_EQ(first(f2), (std::pair<int32_t, int16_t>{0, 0}));
    edit<LDS>(ftx(f3).lds, [](LDS& l) { l.hd.sstat = 0x80; });
    EXPECT_EQ(state(f3), TFM_LINESMARKED);
    EXPECT_EQ(first(f2), (std::pair<int32_t, int16_t>{f3 | 2, 0}));
    EXPECT_EQ(first(f3), (std::pair<int32_t, int16_t>{f3 | 2, 1}));
    edit<LDS>(ftx(f1).lds, [](LDS& l) { l.soffset = -1; });  // never set
    EXPECT_EQ(state(f1), TFM_UNSET);
    EXPECT_EQ(first(f2), (std::pair<int32_t, int16_t>{f1 | 2, 1}));
    set_lines(f1, 0, 1);
    ASSERT_EQ(dom_mark(f1), 0);
    EXPECT_EQ(state(f1), TFM_UNSET);
    EXPECT_EQ(state(make_frame(0, 0, 0, 1, 1, RK_FTX)), TFM_UNSET);  // no lines at all
    TXTSEG seg{};
    ASSERT_EQ(tfm_dirty(f2, nullptr, &seg), 0);
    EXPECT_EQ(seg.hfrh, f2 | 2);
    EXPECT_EQ(seg.hftx, data_of(f2));
    EXPECT_EQ(seg.htxt, txt(f1));
    EXPECT_EQ(seg.hlds, ftx(f2).lds);
    EXPECT_EQ(tfm_dirty(make_frame(0, 0, 0, 1, 1, RK_BMH), nullptr, nullptr), DSM_EKIND);
}

TEST_F(Chains, AChainInACircleHasNoEnds)
{
    int32_t f1 = text("a"), f2 = text("b");
    ASSERT_EQ(pip_link(f1, f2, PIP_BEHIND), 0);
    edit<FTX>(data_of(f1), [&](FTX& t) { t.pipe_ffrom = f2 | 2; });
    edit<FTX>(data_of(f2), [&](FTX& t) { t.pipe_fto = f1 | 2; });
    int32_t h;
    EXPECT_EQ(pip_start(f1, &h, nullptr), DSM_ENOTFOUND);
    EXPECT_EQ(pip_end(f1, &h, nullptr), DSM_ENOTFOUND);
    int calls = 0;
    EXPECT_EQ(pip_func(
                  f1, 0,
                  [](TPFPB* p) {
                      ++*static_cast<int*>(p->par);
                      return int32_t{0};
                  },
                  &calls),
              0);
    EXPECT_EQ(calls, 2);
    int16_t loc;
    EXPECT_EQ(pip_find(f1, make_frame(0, 0, 0, 1, 1, RK_FTX), &loc), 0);
    EXPECT_EQ(loc, 0);
}

// A link that only one side holds is damage the operations leave alone: taking a frame out,
// cutting or joining there answers -21 and changes no link and no text.
TEST_F(Chains, OneSidedLinksAreLeftAlone)
{
    struct Case {
        const char* what;
        int damaged;        // the frame (of f1 f2 f3) whose link is changed
        bool back;          // its previous (else next) frame link
        int names;          // the frame it names instead: -1 none, 3 a frame of no chain
        int32_t (*op)(const int32_t* f);
    };
    const Case cases[] = {
        {"out of the middle, first frame lets go", 0, false, -1, [](const int32_t* f) { return pip_unlink(f[1]); }},
        {"out of the middle, last frame names another", 2, true, 3, [](const int32_t* f) { return pip_unlink(f[1]); }},
        {"cut, next frame names another", 1, true, 3, [](const int32_t* f) {
             int32_t n, p;
             return pip_cut(f[0], &n, &p);
         }},
        {"join behind, next frame lets go", 2, true, -1, [](const int32_t* f) { return pip_link(f[1], f[4], PIP_BEHIND); }},
        {"join chain whose second frame names another", 1, true, 3, [](const int32_t* f) {
             return pip_link(f[4], f[0], PIP_BEHIND);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t f[5] = {text("one"), text("two"), text("three"), text("alone"), text("joining")};
        ASSERT_EQ(pip_link(f[0], f[1], PIP_BEHIND), 0);
        ASSERT_EQ(pip_link(f[1], f[2], PIP_BEHIND), 0);
        edit<FTX>(data_of(f[c.damaged]), [&](FTX& t) {
            (c.back ? t.pipe_ffrom : t.pipe_fto) = c.names < 0 ? 0 : f[c.names] | 2;
        });
        std::vector<FTX> before;
        for (int32_t h : f)
            before.push_back(ftx(h));
        EXPECT_EQ(c.op(f), DSM_ENOTFOUND);
        for (size_t i = 0; i < 5; ++i) {
            const FTX now = ftx(f[i]);
            EXPECT_EQ(now.pipe_ffrom, before[i].pipe_ffrom) << i;
            EXPECT_EQ(now.pipe_fto, before[i].pipe_fto) << i;
            EXPECT_EQ(now.text, before[i].text) << i;
        }
    }
}

TEST_F(Chains, FramesOfASpreadLieOnTheSideUnderTheirCentre)
{
    load_builtin_defaults(true);
    mm()->ftype = 0;
    int32_t hdoc = 0;
    ASSERT_EQ(dom_crdoc(&hdoc, nullptr), 0);
    DOC d = read_rec<DOC>(hdoc);
    Handles masters = Doc::list(d.mpglst);
    int32_t right = Doc::list(d.lpglst)[0], left = 0, sub = first_sub(right);
    ASSERT_EQ(dom_crpgh(0, 0, &left, &sub, masters[0], 0, nullptr, nullptr), 0);
    ASSERT_EQ(dsm_glink(0, left, d.lpglst), 0);
    struct Case {
        int32_t x;
        uint32_t w;
        int32_t page;
    };
    for (Case c : {Case{-100, 50, left}, Case{-100, 199, left}, Case{-100, 200, right}, Case{10, 5, right}}) {
        int32_t f = make_frame(sub, c.x, 0, c.w, 10, RK_BMH);
        int32_t pg = 0, sp = 0;
        ASSERT_EQ(pgm_frloc(f, &pg, &sp), 0);
        EXPECT_TRUE(same(pg, c.page)) << c.x << " + " << c.w;
        EXPECT_TRUE(same(sp, sub));
    }
    int32_t pg = 0;
    EXPECT_EQ(pgm_frloc(make_frame(0, 0, 0, 1, 1, RK_BMH), &pg, nullptr), DSM_ENOTFOUND);
    // A frame in a group is found on the group's page.
    int32_t grp = make_frame(first_sub(masters[0]), 0, 0, 1, 1, 0, 3), in = make_frame(0, 5, 0, 1, 1, RK_BMH);
    link(in, grp);
    ASSERT_EQ(pgm_frloc(in, &pg, nullptr), 0);
    EXPECT_TRUE(same(pg, masters[1]));
}

}  // namespace
