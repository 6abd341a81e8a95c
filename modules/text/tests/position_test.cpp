// Positions in the chain: text offsets to frame, line and cell and back through window points,
// the edge cases of hit tests and offsets, and line records that run past their block.

#include "tables.h"
#include "textdesk.h"

namespace {

using namespace tt;

class Positions : public InProcess {
protected:
    // The position of offset toff (corrected in place), built through the editing state.
    int32_t at(int32_t* ptoff, D_POS* pos, int16_t blf = 0) { return llp_crpos(f[0], ptoff, pdt, pos, blf); }
    static std::vector<E_CELL> cells(const D_POS& p)
    {
        std::vector<E_CELL> v;
        EXPECT_EQ(ltx::all(p.l.hcoff, &v), 0);
        return v;
    }
    static std::vector<E_LINE> lines(int32_t hloff)
    {
        std::vector<E_LINE> v;
        EXPECT_EQ(ltx::all(hloff, &v), 0);
        return v;
    }
    // Frame index of a position.
    int frame_of(const D_POS& p) const
    {
        for (size_t i = 0; i < f.size(); ++i)
            if (p.f.hfrh == f[i])
                return int(i);
        return -1;
    }
};

TEST_F(Positions, EveryOffsetOfTheChainMapsToItsCellAndItsCellsPointBack)
{
    ASSERT_EQ(enter(0), 0);
    ASSERT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(cursor_toff(), first_char);
    const int32_t end = range(2).second;
    ASSERT_GT(end, range(1).second);
    int checked = 0;
    for (int32_t t = first_char; t < end; ++t) {
        SCOPED_TRACE(t);
        int32_t toff = t;
        D_POS p{};
        ASSERT_EQ(at(&toff, &p), 0);
        const int fi = frame_of(p);
        ASSERT_GE(fi, 0);
        EXPECT_GE(t, range(size_t(fi)).first);
        EXPECT_LE(t, range(size_t(fi)).second);
        const std::vector<E_CELL> cs = cells(p);
        EXPECT_EQ(cs[p.c.num].toff, toff);
        EXPECT_GE(toff, t);
        // No cell of the line lies between the offset and the cell found.
        for (const E_CELL& c : cs)
            EXPECT_FALSE(c.toff >= t && c.toff < toff);
        // The cell's own point finds it again.
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(llp_xywh(&p, &x, &y, &w, &h, 0), 0);
        if (w >= 4 && p.c.num + 1 < cs.size()) {
            D_POS q{};
            llp_initpos(&q, &p.f);
            ASSERT_EQ(llp_xypos(x + 1, y + int32_t(h) / 2, &q), 0);
            EXPECT_EQ(q.l.num, p.l.num);
            EXPECT_EQ(q.c.num, p.c.num);
            llp_delpos(&q);
            ++checked;
        }
        llp_delpos(&p);
    }
    EXPECT_GT(checked, 500);
}

TEST_F(Positions, EdgeCasesOfPointsAndOffsets)
{
    ASSERT_EQ(enter(1), 0);
    const std::vector<E_LINE> ls = lines(pdt->f.hloff);
    ASSERT_GT(ls.size(), 3u);
    const E_LINE& last = ls.back();
    struct Point {
        const char* what;
        int32_t x, y;
        size_t line;  // expected
        bool line_end;
    } points[] = {
        {"above the first line", ls[0].size.x + 10, ls[0].size.y - 5 * kMm, 0, false},
        {"below the last line", last.size.x + 10, last.size.y + int32_t(last.size.h) + 5 * kMm, ls.size() - 1, false},
        {"right of every box", 200 * kMm, ls[2].size.y + 1, 2, true},
    };
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.what);
        D_POS q{};
        llp_initpos(&q, &pdt->f);
        ASSERT_EQ(llp_xypos(pt.x, pt.y, &q), 0);
        EXPECT_EQ(q.l.num, pt.line);
        if (pt.line_end)
            EXPECT_EQ(q.c.num + 1, cells(q).size());
        else
            EXPECT_LE(q.c.num, 1u);
        llp_delpos(&q);
    }

    // Right-to-left cells: boxes from their right edge with negative widths.
    const int32_t rtl = int32_t(text.find("rtl run"));
    int32_t toff = rtl + 1;
    D_POS p{};
    ASSERT_EQ(at(&toff, &p), 0);
    EXPECT_EQ(toff, rtl + 1);
    std::vector<E_CELL> cs = cells(p);
    EXPECT_EQ(cs[p.c.num].rev, 1);
    int32_t x = 0, w = 0;
    ASSERT_EQ(llp_xywh(&p, &x, nullptr, &w, nullptr, 0), 0);
    EXPECT_LT(w, 0);
    EXPECT_EQ(x, cs[p.c.num].x + cs[p.c.num].w - 1);
    llp_delpos(&p);

    // Inside the attached characters of a page number: the cell behind them.
    const int32_t field = int32_t(text.find(tx::field(CC_PGNUM, "12")));
    toff = field + 3;
    ASSERT_EQ(at(&toff, &p), 0);
    EXPECT_EQ(toff, field + 4);
    cs = cells(p);
    int32_t fc = -1;
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].toff == field)
            fc = int32_t(i);
    ASSERT_GE(fc, 0);
    EXPECT_EQ(cs[size_t(fc)].size, 2u);
    llp_delpos(&p);

    // The empty paragraph: its line holds only the line-end cell.
    const int32_t empty = field + 4 + 1;
    toff = empty;
    ASSERT_EQ(at(&toff, &p), 0);
    cs = cells(p);
    EXPECT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].toff, empty);
    EXPECT_EQ(cs[0].y, 0);
    llp_delpos(&p);

    // The block end after the overflowing chain.
    const int32_t tend = int32_t(text.size());
    toff = tend;
    EXPECT_EQ(at(&toff, &p, 0), LT_EOUTSIDE);
    toff = tend;
    ASSERT_EQ(at(&toff, &p, 1), 0);
    EXPECT_EQ(p.f.hfrh, -1);
    EXPECT_EQ(toff, tend);
    EXPECT_EQ(cells(p)[p.c.num].toff, tend);
    int16_t order = 0;
    ASSERT_EQ(llp_cmppos(&p, &pdt->c.pos, pdt->hpiplst, &order), 0);
    EXPECT_EQ(order, 1);
    ASSERT_EQ(llp_cmppos(&pdt->c.pos, &p, pdt->hpiplst, &order), 0);
    EXPECT_EQ(order, -1);
    ASSERT_EQ(llp_cmppos(&p, &p, pdt->hpiplst, &order), 0);
    EXPECT_EQ(order, 0);
    llp_delpos(&p);
}

TEST_F(Positions, PositionsInDifferentFramesCompareInChainOrder)
{
    ASSERT_EQ(enter(1), 0);
    int32_t a = range(0).first + 5, b = range(2).first + 5;
    D_POS pa{}, pb{};
    ASSERT_EQ(at(&a, &pa), 0);
    ASSERT_EQ(at(&b, &pb), 0);
    int16_t order = 0;
    ASSERT_EQ(llp_cmppos(&pa, &pb, pdt->hpiplst, &order), 0);
    EXPECT_EQ(order, -1);
    ASSERT_EQ(llp_cmppos(&pb, &pa, pdt->hpiplst, &order), 0);
    EXPECT_EQ(order, 1);
    llp_delpos(&pa);
    llp_delpos(&pb);
}

TEST_F(Positions, ALineRecordRunningPastItsBlockMakesTheFrameSetAgain)
{
    const int32_t lds = vxt::read_rec<FTX>(vxt::data_of(f[0])).lds;
    const std::string good = vxt::bytes_of(lds);
    uint32_t n_before = 0;
    {
        int32_t h = 0;
        ASSERT_EQ(llp_creline(lds, &h), 0);
        ASSERT_EQ(llp_nline(h, &n_before), 0);
        llg_access(h, -1);
    }
    // The second record claims more bytes than the block holds.
    LDSD first{};
    ASSERT_EQ(emm_get(lds, sizeof(LDS), sizeof first, &first), 0);
    const uint32_t huge = 0x7FFFFFF0;
    ASSERT_EQ(emm_put(lds, sizeof(LDS) + first.offset, 4, &huge), 0);
    int32_t h = 0;
    EXPECT_EQ(llp_creline(lds, &h), TFM_EBADLINE);
    // Its placement stream running past the record: the cell table refuses it too.
    ASSERT_EQ(emm_put(lds, sizeof(LDS), good.size() - sizeof(LDS), good.data() + sizeof(LDS)), 0);
    LDSD d = first;
    d.nchars += 1000;
    ASSERT_EQ(emm_put(lds, sizeof(LDS), sizeof d, &d), 0);
    D_FRAME fr{};
    fr.hfrh = f[0];
    fr.hlds = lds;
    fr.htxt = htxt;
    fr.hfntlst = fonts;
    EXPECT_EQ(llp_crecell(&fr, sizeof(LDS), &h), TFM_EBADLINE);
    // Entering the frame sets it anew.
    ASSERT_EQ(emm_put(lds, sizeof(LDS) + first.offset, 4, &huge), 0);
    ASSERT_EQ(enter(0), 0);
    uint32_t n = 0;
    ASSERT_EQ(llp_nline(pdt->f.hloff, &n), 0);
    EXPECT_EQ(n, n_before);
    EXPECT_EQ(cursor_toff(), first_char);
}

TEST_F(Positions, DamagedPlacementStreamsAreRefusedNeverReadPast)
{
    // Every line record of frame 2 with bytes of its placement stream changed: each cell table is
    // built or refused, and nothing is read outside the block (the sanitizer build checks).
    const int32_t lds = vxt::read_rec<FTX>(vxt::data_of(f[1])).lds;
    const std::string good = vxt::bytes_of(lds);
    D_FRAME fr{};
    fr.hfrh = f[1];
    fr.hlds = lds;
    fr.htxt = htxt;
    fr.hfntlst = fonts;
    uint32_t seed = 12345;
    auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int refused = 0, built = 0;
    for (int round = 0; round < 300; ++round) {
        std::string b = good;
        for (int k = 0; k < 4; ++k) {
            const size_t at = sizeof(LDS) + rnd() % (b.size() - sizeof(LDS));
            b[at] = char(rnd() % 4 == 0 ? 0xFF : rnd());
        }
        ASSERT_EQ(emm_put(lds, 0, uint32_t(b.size()), b.data()), 0);
        int32_t hl = 0;
        if (llp_creline(lds, &hl) < 0) {
            ++refused;
            continue;
        }
        std::vector<E_LINE> ls;
        ASSERT_EQ(ltx::all(hl, &ls), 0);
        for (const E_LINE& l : ls) {
            int32_t hc = 0;
            const int32_t r = llp_crecell(&fr, l.off, &hc);
            if (r < 0) {
                EXPECT_EQ(r, TFM_EBADLINE);
                ++refused;
            } else {
                ++built;
                llg_access(hc, -1);
            }
        }
        llg_access(hl, -1);
    }
    ASSERT_EQ(emm_put(lds, 0, uint32_t(good.size()), good.data()), 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(built, 0);
}

// Every cell of every frame of the chain names the style code in force at its element, and every
// ruler band the one at its first line: in the frames after the first that code stands before the
// frame's start (the line records name it by a negative distance).
TEST_F(Positions, CellsAndRulersNameTheStyleInForceInEveryFrameOfTheChain)
{
    const auto* t = tx::u8(text);
    const auto in_force = [&](int32_t toff) {
        return txt_ctprev(t, std::min<int32_t>(toff + 1, int32_t(text.size())), 0, int8_t(CC_STYLE));
    };
    for (size_t i = 0; i < f.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        D_FRAME fr{};
        fr.hfrh = f[i];
        fr.hlds = vxt::read_rec<FTX>(vxt::data_of(f[i])).lds;
        fr.htxt = htxt;
        fr.hfntlst = fonts;
        ASSERT_EQ(llp_creline(fr.hlds, &fr.hloff), 0);
        const int32_t start = range(i).first;
        int cells_checked = 0, styled_before = 0;
        for (const E_LINE& l : lines(fr.hloff)) {
            int32_t hc = 0;
            ASSERT_EQ(llp_crecell(&fr, l.off, &hc), 0);
            std::vector<E_CELL> cs;
            ASSERT_EQ(ltx::all(hc, &cs), 0);
            for (const E_CELL& c : cs) {
                EXPECT_EQ(c.soff, in_force(c.toff)) << "cell at " << c.toff;
                ++cells_checked;
                styled_before += c.soff >= 0 && c.soff < start;
            }
            llg_access(hc, -1);
        }
        EXPECT_GT(cells_checked, 100);
        if (i > 0) {
            EXPECT_GT(styled_before, 0) << "cells styled from before the frame";
        }
        int32_t hr = 0;
        ASSERT_EQ(llr_rullst(&fr, &hr), 0);
        std::vector<E_RULER> rs;
        ASSERT_EQ(ltx::all(hr, &rs), 0);
        ASSERT_FALSE(rs.empty());
        for (const E_RULER& r : rs) {
            // The line's style is the one in force behind the ruler and style codes it starts with.
            int32_t at = r.toff;
            while (at < int32_t(text.size()) && (t[at] == CC_RULER || t[at] == CC_STYLE))
                at += txt_fskip(t + at);
            EXPECT_EQ(r.soff, in_force(at)) << "ruler band at " << r.toff;
            EXPECT_GT(r.fsize, 0);
        }
        llg_access(hr, -1);
        llg_access(fr.hloff, -1);
    }
}

}  // namespace
