#pragma once
// Shared by the line tests: the fixture font in a font list, styles of it, rulers with absolute
// measures, texts, formatted-lines objects and line-formatting blocks, and stored lines read back
// through the line analysis.
//
// A style of size dheight has a glyph scale of 16384, so that measures equal font units: a
// character's advance is its incx.

#include <cstring>
#include <string>
#include <vector>

#include "../lineint.h"
#include "fontfix.h"
#include "textfix.h"
#include "vxk/format.h"

namespace lx {

using std::string;
using tx::be16;
using tx::be32;
using tx::code;

constexpr uint32_t kKerned = KRN_ZONES;  // advances and pairs of the font
constexpr int32_t kMM = 10000;           // base units in a millimetre

// A ruler whose distances and tab stops are absolute measures.
struct RulerSpec {
    uint16_t flags = RUL_LOFF | RUL_LMG | RUL_RMG | RUL_LIMG | RUL_PLOFF | RUL_TABS | RUL_RIMG;
    uint16_t just = 0;
    int32_t loff = 0, lmg = 0, rmg = 0, limg = 0, rimg = 0, ploff = 0;
    uint32_t bmin = 0, bmax = 0;
    std::vector<int32_t> tabs;  // negative: a leader tab at the complement
    string leaders;
    bool hpb = false;
    int16_t hmin_b = 0, hmin_a = 0, hmax = 0, hmin = 0;
    uint32_t hflags = 0;

    string bytes() const
    {
        const uint16_t f = static_cast<uint16_t>(flags | (hpb ? RUL_HPB : 0));
        string body = be16(f) + be16(just);
        for (int32_t v : {loff, lmg, rmg, limg, rimg, ploff})
            body += be32(uint32_t(v));
        body += be16(uint32_t(tabs.size())) + be32(bmin) + be32(bmax);
        for (int32_t t : tabs)
            body += be32(uint32_t(t));
        body += leaders;
        if (hpb)
            body += be16(uint16_t(hmin_b)) + be16(uint16_t(hmin_a)) + be16(uint16_t(hmax)) + be16(uint16_t(hmin)) +
                    be32(hflags) + be32(0);
        return code(CC_RULER) + char(leaders.size()) + be16(uint32_t(4 + body.size())) + body;
    }
};

inline string dropcap(uint8_t nchr, int32_t horzdist)
{
    return code(CC_RESVD1) + '\0' + be16(8) + char(nchr) + '\0' + be32(0) + be32(uint32_t(horzdist));
}

// One stored line read back: its header, shown characters, positions and inline frames.
struct Shown {
    LDSD hd{};
    string text;
    std::vector<int32_t> x, y;
    std::vector<LNSUBF> frames;
    int32_t endx = 0;
};

class LineTest : public fx::FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ASSERT_EQ(load(fx::kFixture, &hfnt), 0);
        fntlst = vxt::make(RK_GSL, RK_FNT);
        ASSERT_EQ(dsm_link(hfnt, fntlst), 0);
        fnt = vxt::read_rec<FNT>(hfnt);
        const string all = vxt::bytes_of(hfnt);
        recs.resize(size_t(fnt.nchr));
        std::memcpy(recs.data(), all.data() + fnt.koff, recs.size() * sizeof(FNT_KRN));
    }

    STYD styd(uint32_t flags = kKerned, uint32_t size = 0) const
    {
        STYD s{};
        s.flags = flags;
        s.fheight = size ? size : uint32_t(fnt.dheight);
        s.confac = 100000;
        return s;
    }
    static int32_t new_style(const STYD& sd)
    {
        int32_t h = vxt::make(RK_STY, 1);
        EXPECT_EQ(emm_put(h, sizeof(GSH), sizeof sd, &sd), 0);
        return h;
    }
    // The default style at scale 16384.
    int32_t plain() { return new_style(styd()); }

    static int32_t lines()
    {
        int32_t h = vxt::make(RK_LDS);
        LDS l = vxt::read_rec<LDS>(h);
        l.txtstart = 0;
        EXPECT_EQ(emm_put(h, 0, sizeof l, &l), 0);
        return h;
    }

    LFPB block(int32_t htxt, int32_t hlds, uint32_t width, uint32_t height = 100000000) const
    {
        LFPB p{};
        p.box = CLR{0, 0, width, height};
        p.htxt = htxt;
        p.hlds = hlds;
        p.fr_width = int32_t(width);
        p.fr_height = int32_t(height);
        p.hfntlst = fntlst;
        p.roffset = p.soffset = p.lastrul = p.laststy = -1;
        p.loffset = sizeof(LDS);
        p.lflags = LF_PARAEND;  // a paragraph begins
        return p;
    }

    // Sets lines as the formatter does (every line may start a row) until a result other than 0.
    static std::vector<int32_t> set_all(LFPB& p, CCHFUNC critic = nullptr, void* par = nullptr, int max = 20)
    {
        std::vector<int32_t> results;
        for (int i = 0; i < max; ++i) {
            p.lflags |= LF_ROWSTART;
            const int32_t r = tfm_line(&p, critic, par);
            results.push_back(r);
            if (r != 0)
                break;
        }
        return results;
    }

    // Every stored line of hlds, analysed.
    std::vector<Shown> shown(int32_t htxt, int32_t hlds, uint32_t flags = LNS_CHARS | LNS_INLINE)
    {
        std::vector<Shown> out;
        void* pl = nullptr;
        uint32_t ls = 0;
        EXPECT_EQ(emm_write(hlds, &pl, &ls), 0);
        uint8_t* pt = nullptr;
        uint32_t ts = 0, off = 0;
        EXPECT_EQ(x_txtinfo(htxt, &pt, &ts, &off, 0), 0);
        LFPB lf = block(htxt, hlds, 0);
        auto* base = static_cast<uint8_t*>(pl);
        for (uint32_t pos = sizeof(LDS); pos + sizeof(LDSD) <= ls;) {
            auto* d = reinterpret_cast<LDSD*>(base + pos);
            Shown s;
            s.hd = *d;
            LNSEP sep;
            EXPECT_EQ(tfm_lnsep(static_cast<LDS*>(pl), d, pt, flags, &lf, nullptr, &sep, nullptr), 0);
            s.endx = sep.lxpos;
            if (sep.hchrtab) {
                string tab = vxt::bytes_of(sep.hchrtab);
                for (uint32_t i = 0; i < d->nchars; ++i) {
                    CHRD c;
                    std::memcpy(&c, tab.data() + i * sizeof c, sizeof c);
                    s.text += char(c.chr + 32);
                    s.x.push_back(c.xpos);
                    s.y.push_back(c.ypos);
                }
            }
            if (sep.hsflst) {
                string fr = vxt::bytes_of(sep.hsflst);
                s.frames.resize(fr.size() / sizeof(LNSUBF));
                std::memcpy(s.frames.data(), fr.data(), s.frames.size() * sizeof(LNSUBF));
            }
            for (int32_t h : {sep.hchrtab, sep.hbulst, sep.hfulst, sep.hsflst})
                if (h)
                    emm_rel(h);
            out.push_back(s);
            if (d->offset == 0)
                break;
            pos += d->offset;
        }
        emm_eread(htxt);
        emm_ewrite(hlds);
        return out;
    }

    const FNT_KRN& rec(uint8_t c) const { return recs[size_t(c - fnt.firstchr)]; }
    // Advance, left and right edge at scale 16384.
    int32_t adv(uint8_t c) const { return rec(c).incx; }
    int32_t left(uint8_t c) const { return rec(c).x; }
    int32_t right(uint8_t c) const
    {
        const FNT_KRN& k = rec(c);
        return k.x + k.w ? k.x + k.w : k.incx;
    }
    int32_t ascent() const { return fnt.baseline - fnt.topline; }
    int32_t descent() const { return fnt.botline - fnt.baseline; }

    int32_t hfnt = 0, fntlst = 0;
    FNT fnt{};
    std::vector<FNT_KRN> recs;
};

// A critical-case handler that answers from a list (35 when it runs out) and keeps what it was
// asked.
struct Answers {
    std::vector<int32_t> answers;
    std::vector<int16_t> conds;
    std::vector<int32_t> offsets;

    static int32_t handler(CCHPB* pb)
    {
        auto* a = static_cast<Answers*>(pb->par);
        a->conds.push_back(pb->cond);
        a->offsets.push_back(pb->toffset);
        const size_t i = a->conds.size() - 1;
        return i < a->answers.size() ? a->answers[i] : TFM_GOON;
    }
};

}  // namespace lx
