// Tree operations: the walk, deletion with shared objects and text chains, copies by copy type
// with the chain repair, partial document copies, emptying, exchanging contents and dropping the
// object caches.

#include <algorithm>
#include <cstddef>
#include <set>
#include <tuple>
#include <vector>

#include "../../text/tests/textfix.h"
#include "doc_fixture.h"

namespace {

using vxt::alive;
using vxt::elements;
using vxt::link;
using vxt::make;
using vxt::read_rec;
using vxt::u32_at;

class Tree : public vxt::StoreTest {};

GSH gsh(int32_t h) { return read_rec<GSH>(h); }

// A frame (FRH) holding one data record.
int32_t frame_with(int32_t data)
{
    int32_t f = make(RK_FRH);
    link(data, f);
    return f;
}

// A text frame: FRH, its FTX, the FTX's text and formatted lines.
struct TextFrame {
    int32_t frh, ftx, txt, lds;
};

TextFrame text_frame()
{
    TextFrame t{0, make(RK_FTX), make(RK_TXT), make(RK_LDS)};
    link(t.txt, t.ftx);
    link(t.lds, t.ftx);
    t.frh = frame_with(t.ftx);
    return t;
}

void chain(const TextFrame& a, const TextFrame& b)
{
    int32_t to = b.frh, from = a.frh;
    ASSERT_EQ(emm_put(a.ftx, offsetof(FTX, pipe_fto), 4, &to), 0);
    ASSERT_EQ(emm_put(b.ftx, offsetof(FTX, pipe_ffrom), 4, &from), 0);
}

FTX ftx_of(int32_t hfrh)
{
    int32_t h = 0;
    EXPECT_EQ(dom_frdata(hfrh, &h), 0);
    return read_rec<FTX>(h);
}

// The handles (by slot) of every object below h, each once.
std::set<int32_t> tree_of(int32_t h)
{
    std::set<int32_t> s;
    EXPECT_EQ(dsm_func(
                  h,
                  [](DSFPB* b) {
                      static_cast<std::set<int32_t>*>(b->par)->insert(b->handle >> 2);
                      return int32_t{0};
                  },
                  DSF_ONCE, &s),
              0);
    return s;
}

// Two pages in a page list: page 1 holds picture frames f1 and f2, which share one picture, and
// the text frame t1; page 2 holds t2, which continues t1's chain, the unchained text frame g and
// the line frame ln. The three texts share one style.
struct TwoPages {
    int32_t list, page1, sub1, page2, sub2;
    int32_t f1, f2, pic, part;
    TextFrame t1, t2, g;
    int32_t ln, lif, sty;

    TwoPages()
    {
        list = make(RK_GSL, RK_PGH);
        page1 = make(RK_PGH, 1);
        sub1 = make(RK_PGH, 2);
        page2 = make(RK_PGH, 1);
        sub2 = make(RK_PGH, 2);
        link(page1, list);
        link(page2, list);
        link(sub1, page1);
        link(sub2, page2);
        pic = make(RK_BMH);
        part = make(RK_BMP);
        link(part, pic);
        f1 = frame_with(pic);
        f2 = frame_with(pic);
        t1 = text_frame();
        t2 = text_frame();
        g = text_frame();
        chain(t1, t2);
        lif = make(RK_LIF);
        ln = frame_with(lif);
        sty = make(RK_STY);
        for (int32_t txt : {t1.txt, t2.txt, g.txt})
            EXPECT_GE(dsm_alink(sty, txt, nullptr), 0);
        for (int32_t f : {f1, f2, t1.frh})
            link(f, sub1);
        for (int32_t f : {t2.frh, g.frh, ln})
            link(f, sub2);
    }
};

// ---- the walk ----

struct Visit {
    int16_t tflag;
    int32_t handle;
    int16_t sflag;
    uint32_t scnt, lstoff;
    int32_t hvown;
    bool operator==(const Visit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Visit& v)
{
    return os << "{" << v.tflag << ", " << v.handle << ", " << v.sflag << ", " << v.scnt << ", " << v.lstoff << ", "
              << v.hvown << "}";
}

struct Recorder {
    std::vector<Visit> visits;
    int32_t skip = 0;  // children of this one are skipped
    int32_t stop = 0;  // the walk ends at this one with 77
};

int32_t record(DSFPB* b)
{
    auto* r = static_cast<Recorder*>(b->par);
    r->visits.push_back({b->tflag, b->handle, b->sflag, b->scnt, b->lstoff, b->hvown});
    if (b->tflag && b->handle == r->skip)
        b->tflag = 0;
    return b->handle == r->stop ? 77 : 0;
}

TEST_F(Tree, WalkVisitsEachPlaceBeforeAndAfterItsChildren)
{
    int32_t owner = make(RK_GSL);
    TextFrame t = text_frame();
    int32_t ocl = make(RK_OCL, 3), pic = make(RK_BMH);
    link(ocl, t.frh);
    link(pic, t.frh);
    link(t.frh, owner);
    const uint32_t list = sizeof(FRH);

    Recorder rec;
    ASSERT_EQ(dsm_func(t.frh, record, DSF_PRE, &rec), 0);
    const std::vector<Visit> want = {
        {1, t.frh, -1, 0, 0, owner},
        {1, ocl, 1, 1, offsetof(FRH, hcache), t.frh},
        {0, ocl, 1, 1, offsetof(FRH, hcache), t.frh},
        {1, t.ftx, 0, 2, list, t.frh},
        {1, t.txt, 1, 1, offsetof(FTX, text), t.ftx},
        {0, t.txt, 1, 1, offsetof(FTX, text), t.ftx},
        {1, t.lds, 1, 1, offsetof(FTX, lds), t.ftx},
        {0, t.lds, 1, 1, offsetof(FTX, lds), t.ftx},
        {0, t.ftx, 0, 2, list, t.frh},
        {1, pic, 0, 1, list + 4, t.frh},
        {0, pic, 0, 1, list + 4, t.frh},
        {0, t.frh, -1, 0, 0, owner},
    };
    EXPECT_EQ(rec.visits, want);

    // Without the flag only the calls after the children; a cleared tflag skips the children and
    // the second call; a non-zero result ends the walk.
    Recorder post;
    ASSERT_EQ(dsm_func(t.frh, record, 0, &post), 0);
    EXPECT_EQ(post.visits.size(), 6u);
    EXPECT_EQ(post.visits.front().handle, ocl);
    Recorder skip;
    skip.skip = t.ftx;
    ASSERT_EQ(dsm_func(t.frh, record, DSF_PRE, &skip), 0);
    EXPECT_EQ(skip.visits.size(), 7u);
    EXPECT_EQ(std::count_if(skip.visits.begin(), skip.visits.end(), [&](const Visit& v) { return v.handle == t.txt; }), 0);
    Recorder stop;
    stop.stop = t.txt;
    EXPECT_EQ(dsm_func(t.frh, record, DSF_PRE, &stop), 77);
    EXPECT_EQ(stop.visits.back().handle, t.txt);
}

TEST_F(Tree, WalkOnceVisitsSharedObjectsOnceAndClearsItsMarks)
{
    TwoPages d;
    Recorder all, once;
    ASSERT_EQ(dsm_func(d.list, record, 0, &all), 0);
    ASSERT_EQ(dsm_func(d.list, record, DSF_ONCE, &once), 0);
    auto count = [&](const Recorder& r, int32_t h) {
        return std::count_if(r.visits.begin(), r.visits.end(), [&](const Visit& v) { return v.handle == h; });
    };
    EXPECT_EQ(count(all, d.pic), 2);
    EXPECT_EQ(count(all, d.sty), 3);
    EXPECT_EQ(count(once, d.pic), 1);
    EXPECT_EQ(count(once, d.sty), 1);
    for (int32_t h : {d.pic, d.sty, d.list, d.t1.txt})
        EXPECT_EQ(gsh(h).gstat & 0x01, 0) << h;
}

TEST_F(Tree, WalkDoesNotEnterACycleTwice)
{
    int32_t a = make(RK_GSL), b = make(RK_GSL);
    link(b, a);
    link(a, b);  // damaged: a list inside its own sub-list
    Recorder rec;
    ASSERT_EQ(dsm_func(a, record, DSF_PRE, &rec), 0);
    EXPECT_EQ(rec.visits.size(), 5u);  // a, b, a once more without its children, then b and a after

    // An owner list holds its object's owners, which are not its children.
    int32_t shared = make(RK_LIF);
    link(shared, a);
    link(shared, b);
    int32_t sbl = gsh(shared).own;
    ASSERT_EQ(gsh(sbl).type, RK_SBL);
    Recorder owners;
    ASSERT_EQ(dsm_func(sbl, record, DSF_PRE, &owners), 0);
    EXPECT_EQ(owners.visits.size(), 2u);
    int32_t copy = 0;
    EXPECT_EQ(dsm_ocopy(sbl, &copy, nullptr, CPT_ALL), DSM_EKIND);
}

TEST_F(Tree, OwnerSearch)
{
    TwoPages d;
    int32_t h = 0;
    int16_t shared = 7;
    EXPECT_EQ(dom_owner(d.t1.ftx, 0x0100, &h, &shared), 0);
    EXPECT_EQ(h >> 2, d.t1.frh >> 2);
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(dom_owner(d.pic, 0x0100, &h, &shared), 0);
    EXPECT_EQ(gsh(h).type, RK_SBL);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(dom_owner(d.t2.txt, RK_FRH << 8, &h, nullptr), 0);
    EXPECT_EQ(h >> 2, d.t2.frh >> 2);
    EXPECT_EQ(dom_owner(d.t2.txt, 0x0302, &h, nullptr), 0);
    EXPECT_EQ(h >> 2, d.sub2 >> 2);
    EXPECT_EQ(dom_owner(d.t2.txt, RK_DOC << 8, &h, nullptr), DSM_ENOTFOUND);
    EXPECT_EQ(h, 0);
}

// ---- deletion ----

TEST_F(Tree, DeletingAPageLeavesAPictureSharedWithAnotherPage)
{
    TwoPages d;
    // f2 moves to page 2, so that the picture is shared across the pages.
    ASSERT_EQ(dsm_unlink(d.f2, d.sub1), DSM_NOOWNER);
    link(d.f2, d.sub2);
    ASSERT_EQ(dsm_isodel(dsm_unlink(d.page1, d.list), d.page1), 0);
    for (int32_t h : {d.page1, d.sub1, d.f1, d.t1.frh, d.t1.ftx, d.t1.txt, d.t1.lds})
        EXPECT_FALSE(alive(h)) << h;
    EXPECT_TRUE(alive(d.pic));
    EXPECT_TRUE(alive(d.part));
    EXPECT_EQ(gsh(d.pic).own >> 2, d.f2 >> 2);
    EXPECT_EQ(elements(d.f2), std::vector<int32_t>{d.pic});
    // The style lost one user of three; its owner list names the other two texts.
    std::vector<int32_t> owners = vxt::owners(d.sty);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0] >> 2, d.t2.txt >> 2);
    EXPECT_EQ(owners[1] >> 2, d.g.txt >> 2);
    // t2 was the chain's second frame: now it starts the chain, and its lines are set again.
    EXPECT_EQ(ftx_of(d.t2.frh).pipe_ffrom, 0);
    EXPECT_EQ(gsh(d.t2.lds).sstat & 0x80, 0x80);
    EXPECT_EQ(elements(d.list), std::vector<int32_t>{d.page2});
}

TEST_F(Tree, DeletingAChainedFrameJoinsItsNeighbours)
{
    int32_t sub = make(RK_PGH, 2);
    TextFrame a = text_frame(), b = text_frame(), c = text_frame();
    chain(a, b);
    chain(b, c);
    for (int32_t f : {a.frh, b.frh, c.frh})
        link(f, sub);
    ASSERT_EQ(dsm_isodel(dsm_unlink(b.frh, sub), b.frh), 0);
    EXPECT_FALSE(alive(b.ftx));
    EXPECT_EQ(ftx_of(a.frh).pipe_fto >> 2, c.frh >> 2);
    EXPECT_EQ(ftx_of(c.frh).pipe_ffrom >> 2, a.frh >> 2);
    EXPECT_EQ(gsh(a.lds).sstat & 0x80, 0);
    EXPECT_EQ(gsh(c.lds).sstat & 0x80, 0x80);
}

TEST_F(Tree, DeletingDropsFootnoteReferencesAndFastCacheEntries)
{
    TextFrame main = text_frame(), note = text_frame();
    int32_t sub = make(RK_PGH, 2);
    link(main.frh, sub);
    link(note.frh, sub);
    int32_t frh = note.frh, txt = main.txt;
    ASSERT_EQ(emm_put(main.txt, offsetof(TXT, fnote), 4, &frh), 0);
    ASSERT_EQ(emm_put(note.frh, offsetof(FRH, back), 4, &txt), 0);
    // A fast cache list of the note frame holds plain blocks, which no walk may read as objects.
    int32_t fast = make(RK_OCL, 3), entry = 0;
    link(fast, note.frh);
    ASSERT_EQ(emm_alloc(40, 0, &entry, nullptr), 0);
    vxt::edit<OCL>(fast, [](OCL& o) {
        o.hd.sstat |= 0x80;
        o.nentry = o.noc = 1;
    });
    ASSERT_EQ(emm_resz(fast, sizeof(OCL) + 4 + read_rec<OCL>(fast).size, nullptr), 0);
    ASSERT_EQ(emm_put(fast, sizeof(OCL), 4, &entry), 0);
    ASSERT_EQ(dsm_isodel(dsm_unlink(note.frh, sub), note.frh), 0);
    EXPECT_FALSE(alive(note.frh));
    EXPECT_FALSE(alive(fast));
    EXPECT_FALSE(alive(entry));
    EXPECT_EQ(read_rec<TXT>(main.txt).fnote, 0);
}

TEST_F(Tree, DeletingAnOwnedStartObjectEmptiesIt)
{
    TwoPages d;
    ASSERT_EQ(dsm_odelete(d.sub1), 0);
    EXPECT_TRUE(alive(d.sub1));
    EXPECT_EQ(read_rec<PGH>(d.sub1).nsub, 0u);
    for (int32_t h : {d.f1, d.f2, d.pic, d.part, d.t1.frh})
        EXPECT_FALSE(alive(h)) << h;
}

// ---- copies ----

TEST_F(Tree, CopyTypesShareWhatTheyShouldAndRepairTheChain)
{
    struct Row {
        int16_t cpspec;
        size_t made, shared;
        bool pic_shared, g_shared, line_shared;
    };
    // 24 objects: the list, 4 pages, 6 frames, picture and part, 3 x (FTX, TXT, LDS), LIF, style.
    const Row rows[] = {
        {CPT_PHYSICAL, 23, 1, false, false, false},
        {CPT_ASK, 23, 1, false, false, false},
        {CPT_VIRTUAL, 17, 7, true, true, true},
        {CPT_KEEPSTATE, 21, 3, true, false, false},
        {CPT_ALL, 24, 0, false, false, false},
        {CPT_TOP, 1, 23, true, true, true},
        {CPT_NOFONTS, 24, 0, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cpspec);
        TwoPages d;
        int32_t copy = 0;
        ASSERT_EQ(dsm_ocopy(d.list, &copy, nullptr, row.cpspec), 0);
        std::set<int32_t> src = tree_of(d.list), dst = tree_of(copy);
        std::vector<int32_t> both;
        std::set_intersection(src.begin(), src.end(), dst.begin(), dst.end(), std::back_inserter(both));
        EXPECT_EQ(dst.size() - both.size(), row.made);
        EXPECT_EQ(both.size(), row.shared);
        EXPECT_EQ(dst.count(d.pic >> 2) == 1, row.pic_shared);
        EXPECT_EQ(dst.count(d.g.ftx >> 2) == 1, row.g_shared);
        EXPECT_EQ(dst.count(d.lif >> 2) == 1, row.line_shared);
        // The chained frames are always copies, linked to each other.
        EXPECT_EQ(dst.count(d.t1.ftx >> 2) == 0, row.cpspec != CPT_TOP);
        if (row.cpspec == CPT_TOP)
            continue;
        std::vector<int32_t> pages = elements(copy);
        ASSERT_EQ(pages.size(), 2u);
        int32_t csub1 = elements(pages[0])[0], csub2 = elements(pages[1])[0];
        std::vector<int32_t> fr1 = elements(csub1), fr2 = elements(csub2);
        ASSERT_EQ(fr1.size(), 3u);
        ASSERT_EQ(fr2.size(), 3u);
        FTX a = ftx_of(fr1[2]), b = ftx_of(fr2[0]);
        EXPECT_EQ(a.pipe_fto >> 2, fr2[0] >> 2);
        EXPECT_EQ(b.pipe_ffrom >> 2, fr1[2] >> 2);
        EXPECT_EQ(a.pipe_ffrom, 0);
        // The two picture frames of the copy share one picture, whichever it is.
        EXPECT_EQ(elements(fr1[0]), elements(fr1[1]));
        // The use counts of a copied text stay behind its handles.
        if (row.cpspec != CPT_ALL && row.cpspec != CPT_NOFONTS) {
            EXPECT_EQ(u32_at(a.text, sizeof(TXT)) >> 2, d.sty >> 2);
            EXPECT_EQ(u32_at(a.text, sizeof(TXT) + 4), 1);
        }
        EXPECT_EQ(dsm_odelete(copy), 0);
        for (int32_t h : {d.list, d.pic, d.sty, d.g.txt, d.lif})
            EXPECT_TRUE(alive(h)) << h;
    }
}

TEST_F(Tree, CopiedChainSkipsFramesLeftBehind)
{
    int32_t sub = make(RK_PGH, 2), part = make(RK_GSL);
    TextFrame a = text_frame(), b = text_frame(), c = text_frame();
    chain(a, b);
    chain(b, c);
    link(a.frh, part);
    link(c.frh, part);
    link(b.frh, sub);

    int32_t copy = 0;
    ASSERT_EQ(dsm_ocopy(part, &copy, nullptr, CPT_PHYSICAL), 0);
    std::vector<int32_t> fr = elements(copy);
    ASSERT_EQ(fr.size(), 2u);
    EXPECT_EQ(ftx_of(fr[0]).pipe_fto >> 2, fr[1] >> 2);
    EXPECT_EQ(ftx_of(fr[1]).pipe_ffrom >> 2, fr[0] >> 2);

    // Copied one by one into a caller's pair list, the frames are joined when it is repaired;
    // alone, a copy keeps no link to the source chain.
    int32_t hpl = 0, ca = 0, cc = 0, lone = 0;
    ASSERT_EQ(dsm_ocopy(a.frh, &ca, &hpl, CPT_PHYSICAL), 0);
    ASSERT_EQ(dsm_ocopy(c.frh, &cc, &hpl, CPT_PHYSICAL), 0);
    // Placed on a page, the copies are drawn and set again now that their text flows differently.
    int32_t page = make(RK_PGH), sub2 = make(RK_PGH, 2);
    link(sub2, page);
    link(ca, sub2);
    link(cc, sub2);
    ASSERT_NE(hpl, 0);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(hpl, &size), 0);
    EXPECT_EQ(size, 2 * 4 * sizeof(DSCPAIR));  // FRH, FTX, TXT and LDS of each
    EXPECT_EQ(ftx_of(ca).pipe_fto >> 2, b.frh >> 2);
    ASSERT_EQ(dsm_pipe(hpl), 0);
    EXPECT_FALSE(alive(hpl));
    EXPECT_EQ(ftx_of(ca).pipe_fto >> 2, cc >> 2);
    EXPECT_EQ(ftx_of(cc).pipe_ffrom >> 2, ca >> 2);
    for (int32_t f : {ca, cc})
        EXPECT_EQ(gsh(f).sstat & 0x20, 0x20);
    ASSERT_EQ(dsm_ocopy(b.frh, &lone, nullptr, CPT_PHYSICAL), 0);
    EXPECT_EQ(ftx_of(lone).pipe_ffrom, 0);
    EXPECT_EQ(ftx_of(lone).pipe_fto, 0);
}

TEST_F(Tree, CopyDecisionsByKind)
{
    int32_t gsl = make(RK_GSL), keep = make(RK_XMD), drop = make(RK_XMD), dup = make(RK_XMD);
    int32_t fnt = make(RK_FNT), plo1 = make(RK_PLO, 1), plo2 = make(RK_PLO, 2);
    int16_t ctype = 1;
    ASSERT_EQ(emm_put(keep, offsetof(XMD, ctype), 2, &ctype), 0);
    ctype = 5;
    ASSERT_EQ(emm_put(drop, offsetof(XMD, ctype), 2, &ctype), 0);
    const std::vector<int32_t> sources = {keep, drop, dup, fnt, plo1, plo2};
    for (int32_t h : sources)
        link(h, gsl);
    struct Row {
        int16_t cpspec;
        std::vector<int32_t> same;  // entries of the copy that are the source's objects
        size_t entries;
    };
    const Row rows[] = {
        {CPT_PHYSICAL, {keep, fnt, plo1}, 5},  // ctype 5 is not copied: its place stays empty
        {CPT_ALL, {}, 6},
        {CPT_NOFONTS, {fnt}, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cpspec);
        int32_t copy = 0;
        ASSERT_EQ(dsm_ocopy(gsl, &copy, nullptr, row.cpspec), 0);
        std::vector<int32_t> got = elements(copy), same;
        EXPECT_EQ(read_rec<GSL>(copy).nobj, 6u);
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](int32_t h) { return h != 0; }), int(row.entries));
        for (int32_t h : got) {
            if (h && std::any_of(sources.begin(), sources.end(), [&](int32_t s) { return s >> 2 == h >> 2; }))
                same.push_back(h >> 2);
        }
        std::vector<int32_t> want;
        for (int32_t h : row.same)
            want.push_back(h >> 2);
        EXPECT_EQ(same, want);
        EXPECT_EQ(dsm_odelete(copy), 0);
    }
    int32_t none = 7;
    ASSERT_EQ(dsm_ocopy(gsl, &none, nullptr, 9), DSM_EKIND);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(dsm_ocopy(fnt, &none, nullptr, CPT_PHYSICAL), 0);
    EXPECT_EQ(none, fnt);
}

// A story of two paragraphs in two styles: its structure copy keeps the first ruler and style.
const std::string kStory = tx::ruler(100) + tx::style(0) + "Hello " + tx::style(1) + "world" +
                           tx::code(CC_PARA) + tx::ruler(200) + "next";

TEST_F(Tree, StructureCopyKeepsFramesWithoutTheirContent)
{
    int32_t sub = make(RK_PGH, 2), s0 = make(RK_STY), s1 = make(RK_STY);
    int32_t pic = make(RK_BMH), part = make(RK_BMP), lif = make(RK_LIF), flow = make(RK_OGR);
    link(part, pic);
    int32_t pf = frame_with(pic), lf = frame_with(lif);
    TextFrame t = text_frame();
    int32_t story = tx::make_text(kStory, {s0, s1});
    ASSERT_EQ(dsm_overlink(t.txt, story, t.ftx), DSM_NOOWNER);
    ASSERT_EQ(dsm_odelete(t.txt), 0);
    link(flow, t.ftx);
    vxt::edit<FTX>(t.ftx, [](FTX& f) { f.hd.sstat |= 0x80; });
    for (int32_t f : {pf, t.frh, lf})
        link(f, sub);

    int32_t copy = 0;
    ASSERT_EQ(dsm_ocopy(sub, &copy, nullptr, CPT_STRUCTURE), 0);
    std::vector<int32_t> fr = elements(copy);
    ASSERT_EQ(fr.size(), 3u);
    int32_t cpic = elements(fr[0])[0], cftx = elements(fr[1])[0], clif = elements(fr[2])[0];
    EXPECT_NE(cpic >> 2, pic >> 2);
    EXPECT_EQ(read_rec<BMH>(cpic).nparts, 0u);  // a fresh picture
    EXPECT_NE(clif >> 2, lif >> 2);              // line data is copied as it is
    FTX f = read_rec<FTX>(cftx);
    EXPECT_EQ(f.hd.sstat & 0x80, 0);
    EXPECT_EQ(f.lds, 0);  // lines are set anew
    ASSERT_NE(f.flowpoly, 0);
    EXPECT_NE(f.flowpoly >> 2, flow >> 2);
    EXPECT_EQ(tx::stream_of(f.text), tx::ruler(100) + tx::style(0));
    EXPECT_EQ(tx::links_of(f.text).h, std::vector<int32_t>{s0});
    EXPECT_EQ(read_rec<BMH>(pic).nparts, 1u);
    EXPECT_EQ(tx::stream_of(story), kStory);
}

TEST_F(Tree, CopyOfACacheListLosesEntriesPurgedMeanwhile)
{
    int32_t ocl = make(RK_OCL, 3), e1 = make(RK_OCA), e2 = make(RK_OCA);
    ASSERT_EQ(cma_alloc(ocl, nullptr, e1, nullptr), 0);
    ASSERT_EQ(cma_alloc(ocl, nullptr, e2, nullptr), 0);
    ASSERT_EQ(cma_unprotect(e1), 0);
    ASSERT_EQ(cma_unprotect(e2), 0);
    // Room for two entries: the copy of the first one purges the second.
    dwCacheLimit = 2 * sizeof(OCA) + 8;
    int32_t copy = 0;
    ASSERT_EQ(dsm_ocopy(ocl, &copy, nullptr, CPT_PHYSICAL), 0);
    EXPECT_FALSE(alive(e2));
    std::vector<int32_t> got = elements(copy);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](int32_t h) { return h != 0; }), 1);
    EXPECT_EQ(read_rec<OCL>(copy).nentry, read_rec<OCL>(ocl).nentry);
}

TEST_F(Tree, FailedCopyLeavesNothingBehind)
{
    TwoPages d;
    int32_t copy = 0, hpl = 0;
    // The lowest free handle: a block left behind by a failed copy would take it.
    auto next_handle = [] {
        int32_t h = 0;
        EXPECT_EQ(emm_alloc(4, 0, &h, nullptr), 0);
        emm_rel(h);
        return h;
    };
    const int32_t free_before = next_handle();
    // Allocation 1..n of a physical copy fails in turn; every failure cleans up after itself.
    int n = 1;
    for (; n < 200; ++n) {
        vxt::fail_allocation(n);
        int32_t r = dsm_ocopy(d.list, &copy, &hpl, CPT_PHYSICAL);
        vxt::fail_allocation(0);
        if (r == 0)
            break;
        EXPECT_EQ(r, EMM_ENOMEM) << n;
        EXPECT_EQ(copy, 0);
        EXPECT_EQ(hpl, 0) << n;
        EXPECT_EQ(next_handle(), free_before) << n;
        EXPECT_EQ(tree_of(d.list).size(), 24u);
    }
    EXPECT_GT(n, 23);  // each of the 23 copies, at least, was refused once
    EXPECT_NE(copy, 0);
    EXPECT_EQ(dsm_pipe(hpl), 0);
}

// ---- partial document copies ----

// A document with a colour list of two entries and one layout page.
struct SmallDoc {
    int32_t doc, colours, red, green, pages, page;
    SmallDoc()
    {
        doc = make(RK_DOC);
        colours = make(RK_GSL, RK_FST);
        red = make(RK_FST);
        green = make(RK_FST);
        pages = make(RK_GSL, RK_PGH);
        page = make(RK_PGH, 1);
        link(red, colours);
        link(green, colours);
        link(page, pages);
        link(colours, doc);
        link(pages, doc);
    }
};

TEST_F(Tree, PartialDocumentCopyByMask)
{
    const uint32_t fields[13] = {offsetof(DOC, fstlst), offsetof(DOC, upatlst), offsetof(DOC, ulstylst),
                                 offsetof(DOC, tmaclst), offsetof(DOC, fnamlst), offsetof(DOC, fillst),
                                 offsetof(DOC, refdir),  offsetof(DOC, lpglst),  offsetof(DOC, fntlst),
                                 offsetof(DOC, stylst),  offsetof(DOC, dxmdlst), offsetof(DOC, mpglst),
                                 offsetof(DOC, plnlst)};
    const uint8_t kinds[13] = {RK_GSL, RK_GSL, RK_LDF, RK_GSL, RK_FNA, RK_FID, RK_RID,
                               RK_GSL, RK_GSL, RK_GSL, RK_GSL, RK_GSL, RK_GSL};
    const uint8_t stypes[13] = {RK_FST, RK_BMH, 1, RK_MAC, 1, 1, 1, RK_PGH, RK_FNT, RK_STY, RK_XMD, 0, RK_CDS};
    struct Row {
        uint32_t mask;
        uint32_t present;  // lists the new document has
        size_t colours;    // entries of its colour list
        size_t pages;      // entries of its layout-page list
    };
    const Row rows[] = {
        {0x80000001, 0x1FFF, 2, 0},
        {0x00000001, 0x0001, 2, 0},
        {0x00000082, 0x0082, 0, 0},  // the page list is made empty, the missing pattern list too
        {0x00000000, 0x0000, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        SmallDoc s;
        int32_t hnew = 0;
        ASSERT_EQ(dsm_dcopy(s.doc, &hnew, CPT_PHYSICAL, row.mask), 0);
        ASSERT_NE(hnew, 0);
        EXPECT_EQ(gsh(hnew).own, 0);
        for (int i = 0; i < 13; ++i) {
            int32_t h = u32_at(hnew, fields[i]);
            EXPECT_EQ(h != 0, ((row.present >> i) & 1) != 0) << i;
            if (!h)
                continue;
            EXPECT_EQ(gsh(h).type, kinds[i]) << i;
            EXPECT_EQ(gsh(h).stype, stypes[i]) << i;
            EXPECT_EQ(gsh(h).own >> 2, hnew >> 2) << i;
        }
        if (int32_t cl = u32_at(hnew, offsetof(DOC, fstlst))) {
            std::vector<int32_t> e = elements(cl);
            EXPECT_EQ(e.size(), row.colours);
            EXPECT_TRUE(std::none_of(e.begin(), e.end(), [&](int32_t h) { return h >> 2 == s.red >> 2; }));
        }
        if (int32_t pl = u32_at(hnew, offsetof(DOC, lpglst))) {
            EXPECT_EQ(elements(pl).size(), row.pages);
        }
        EXPECT_EQ(dsm_odelete(hnew), 0);
        EXPECT_EQ(tree_of(s.doc).size(), 6u);
    }
}

TEST_F(Tree, PartialDocumentCopySharesThePairListOfAnObjectCopy)
{
    SmallDoc s;
    // An object that uses the red colour is copied first; the document's colours copied after it
    // through the same pair list hold that same copy of red.
    int32_t user = make(RK_GSL), user_copy = 0, hpl = 0;
    link(s.red, user);
    ASSERT_EQ(dsm_ocopy(user, &user_copy, &hpl, CPT_PHYSICAL), 0);
    int32_t copied_red = elements(user_copy)[0];
    int32_t io = hpl;
    ASSERT_EQ(dsm_dcopy(s.doc, &io, CPT_PHYSICAL, DCP_PAIRLIST | 0x1), 0);
    EXPECT_FALSE(alive(hpl));  // used up by the chain repair
    int32_t cl = u32_at(io, offsetof(DOC, fstlst));
    EXPECT_EQ(elements(cl)[0] >> 2, copied_red >> 2);
    EXPECT_EQ(gsh(gsh(copied_red).own).type, RK_SBL);  // owned by both copies
}

// ---- emptying, exchanging, caches ----

TEST_F(Tree, EmptyingFrameData)
{
    int32_t lif = make(RK_LIF), txt = make(RK_TXT);
    int32_t lf = frame_with(lif);
    std::string before = vxt::bytes_of(lif);
    EXPECT_EQ(dsm_empty(lif), 0);
    EXPECT_EQ(vxt::bytes_of(lif), before);
    EXPECT_EQ(dsm_empty(txt), DSM_EKIND);

    // A picture loses its parts and keeps its place in its frame.
    int32_t pic = make(RK_BMH), p1 = make(RK_BMP), p2 = make(RK_BMP);
    link(p1, pic);
    link(p2, pic);
    int32_t pf = frame_with(pic);
    ASSERT_EQ(dsm_empty(pic), 0);
    EXPECT_EQ(read_rec<BMH>(pic).nparts, 0u);
    EXPECT_EQ(gsh(pic).own >> 2, pf >> 2);
    EXPECT_FALSE(alive(p1));
    EXPECT_FALSE(alive(p2));
    EXPECT_EQ(elements(lf), std::vector<int32_t>{lif});
}

TEST_F(Tree, EmptyingATextFrameKeepsItsFirstRulerAndStyle)
{
    int32_t s0 = make(RK_STY), s1 = make(RK_STY), flow = make(RK_OGR);
    TextFrame t = text_frame();
    int32_t story = tx::make_text(kStory, {s0, s1});
    ASSERT_EQ(dsm_overlink(t.txt, story, t.ftx), DSM_NOOWNER);
    ASSERT_EQ(dsm_odelete(t.txt), 0);
    link(flow, t.ftx);
    // The lines are shared with a second frame: they stay for it.
    int32_t other = make(RK_FTX);
    link(t.lds, other);
    ASSERT_EQ(dsm_empty(t.ftx), 0);
    EXPECT_EQ(tx::stream_of(story), tx::ruler(100) + tx::style(0));
    EXPECT_EQ(tx::links_of(story).h, std::vector<int32_t>{s0});
    FTX f = read_rec<FTX>(t.ftx);
    EXPECT_EQ(f.text >> 2, story >> 2);
    EXPECT_EQ(f.lds, 0);
    EXPECT_EQ(f.flowpoly, 0);
    EXPECT_FALSE(alive(flow));
    EXPECT_TRUE(alive(t.lds));
    EXPECT_EQ(gsh(t.lds).own >> 2, other >> 2);
}

TEST_F(Tree, TakingOverAnotherObject)
{
    // h1 keeps its owner and place, gets h2's parts and loses its own; h2 goes.
    int32_t h1 = make(RK_BMH), old = make(RK_BMP), h2 = make(RK_BMH), a = make(RK_BMP), b = make(RK_BMP);
    link(old, h1);
    link(a, h2);
    link(b, h2);
    int32_t f = frame_with(h1);
    uint32_t mag = 4321;
    ASSERT_EQ(emm_put(h1, offsetof(BMH, magx), 4, &mag), 0);
    ASSERT_EQ(dsm_clrswap(h1, h2, 0), 0);
    EXPECT_FALSE(alive(old));
    EXPECT_FALSE(alive(h2));
    EXPECT_EQ(gsh(h1).own >> 2, f >> 2);
    EXPECT_EQ(read_rec<BMH>(h1).magx, mag);  // cflag 0: h1's own fields stay
    EXPECT_EQ(elements(h1), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(gsh(a).own >> 2, h1 >> 2);
    EXPECT_EQ(gsh(b).own >> 2, h1 >> 2);

    // Different kinds need cflag 1; refused, h1 is left as it was.
    int32_t ogr = make(RK_OGR);
    std::string before = vxt::bytes_of(h1);
    EXPECT_EQ(dsm_clrswap(h1, ogr, 0), DSM_EKIND);
    EXPECT_EQ(vxt::bytes_of(h1), before);
    EXPECT_TRUE(alive(a));
    ASSERT_EQ(dsm_clrswap(h1, ogr, 1), 0);
    EXPECT_EQ(gsh(h1).type, RK_OGR);
    EXPECT_EQ(gsh(h1).own >> 2, f >> 2);
    EXPECT_FALSE(alive(a));
}

TEST_F(Tree, SwappingContentsKeepsOwners)
{
    int32_t g1 = make(RK_GSL), g2 = make(RK_GSL), x = make(RK_LIF), y = make(RK_RAF);
    link(x, g1);
    link(y, g2);
    ASSERT_EQ(dsm_swap(x, y), 0);
    EXPECT_EQ(gsh(x).type, RK_RAF);
    EXPECT_EQ(gsh(y).type, RK_LIF);
    EXPECT_EQ(gsh(x).own >> 2, g1 >> 2);
    EXPECT_EQ(gsh(y).own >> 2, g2 >> 2);
    EXPECT_EQ(dsm_swap(x, 0), EMM_ENULL);
}

TEST_F(Tree, DroppingCaches)
{
    for (uint16_t flags : {0, 1}) {
        SCOPED_TRACE(flags);
        TextFrame t = text_frame();
        int32_t doc = make(RK_DOC), frames = make(RK_GSL), fid = make(RK_FID);
        int32_t picture = make(RK_OCL, 3), text = make(RK_OCL, 5), e1 = make(RK_OCA), e2 = make(RK_OCA);
        int32_t pf = frame_with(make(RK_BMH));
        link(picture, pf);
        link(text, t.frh);
        ASSERT_EQ(cma_alloc(picture, nullptr, e1, nullptr), 0);
        ASSERT_EQ(cma_alloc(text, nullptr, e2, nullptr), 0);
        link(fid, doc);
        link(frames, doc);
        link(pf, frames);
        link(t.frh, frames);
        ASSERT_EQ(cma_ocldel(doc, flags, nullptr), 0);
        EXPECT_FALSE(alive(picture));
        EXPECT_FALSE(alive(e1));
        EXPECT_EQ(read_rec<FRH>(pf).hcache, 0);
        EXPECT_EQ(alive(text), flags == 1);
        EXPECT_EQ(alive(e2), flags == 1);
        EXPECT_TRUE(alive(fid));
        EXPECT_TRUE(alive(t.lds));
    }
}

}  // namespace
