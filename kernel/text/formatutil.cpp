// The formatter's shared services: relative measures, the style and the ruler in force loaded into
// the line-formatting block, and the bounded stream reading that setting and analysis share.

#include <algorithm>
#include <cstring>
#include <limits>

#include "lineint.h"
#include "text/fontint.h"
#include "store/access.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "walk.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_text::be16;
using vxk_text::be32;

namespace vxk_line {

int32_t scale(int64_t v, int64_t mul, int64_t div)
{
    if (div == 0)
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    // Products of 32-bit values fit; the sign is taken out so that halves round away from zero.
    __int128 p = static_cast<__int128>(v) * mul;
    bool neg = (p < 0) != (div < 0);
    __int128 a = p < 0 ? -p : p;
    __int128 d = div < 0 ? -static_cast<__int128>(div) : div;
    __int128 q = (a + d / 2) / d;
    if (neg)
        q = -q;
    if (q > INT32_MAX)
        return INT32_MAX;
    if (q < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(q);
}

uint32_t seq_at(Stream s, uint32_t off)
{
    return off < s.n ? vxk_text::seq_size(s.p + off, s.n - off) : 0;
}

uint32_t elem_at(Stream s, uint32_t off)
{
    return off < s.n ? vxk_text::elem_size(s.p + off, s.n - off) : 0;
}

int64_t last_code(Stream s, uint8_t code, uint32_t from, uint32_t to)
{
    const uint32_t end = std::min(to, s.n);
    // Kept lines ask this of every line behind a change, and most hold no such code at all: a
    // code's byte that occurs nowhere in the range cannot begin an element there.
    if (from >= end || !std::memchr(s.p + from, code, end - from))
        return -1;
    int64_t found = -1;
    for (uint32_t at = from; at < end;) {
        if (s.p[at] >= 32) {  // a character is an element of one byte
            ++at;
            continue;
        }
        if (s.p[at] == code)
            found = at;
        uint32_t e = elem_at(s, at);
        if (e == 0)
            break;
        at += e;
    }
    return found;
}

uint8_t shown_char(uint8_t c)
{
    uint8_t shown = 0;
    txt_ichar(&c, &shown);
    return shown;
}

bool ruler_code(Stream s, int64_t off, RulerCode* prc)
{
    if (off < 0 || off >= s.n || s.p[off] != CC_RULER)
        return false;
    const uint32_t n = seq_at(s, static_cast<uint32_t>(off));
    if (n < sizeof(CCS_RULER))
        return false;
    const uint8_t* p = s.p + off;
    RulerCode rc;
    rc.hd = p;
    rc.ntabs = static_cast<uint16_t>(be16(p + offsetof(CCS_RULER, ntabs)));
    rc.nltchr = p[1];
    const bool hpb = (be16(p + offsetof(CCS_RULER, flags)) & RUL_HPB) != 0;
    const uint64_t need = sizeof(CCS_RULER) + 4 * uint64_t{rc.ntabs} + rc.nltchr + (hpb ? sizeof(CCS_HPB) : 0);
    if (need > n)
        return false;
    rc.tabs = p + sizeof(CCS_RULER);
    rc.leaders = rc.tabs + 4 * size_t{rc.ntabs};
    rc.hpb = hpb ? rc.leaders + rc.nltchr : nullptr;
    *prc = rc;
    return true;
}

int32_t tab_stop(const RulerCode& rc, uint16_t i, const TRI& r, int32_t xheight, bool* pleader)
{
    const auto v = static_cast<int32_t>(be32(rc.tabs + 4 * size_t{i}));
    *pleader = v < 0;
    return tfm_xcalc(v < 0 ? ~v : v, xheight, r.flags & RUL_TABS);
}

int32_t critical(CCHDES* cc, int16_t cond, int32_t toffset)
{
    if (!cc || !cc->handler)
        return cond;
    cc->pb.cond = cond;
    cc->pb.toffset = toffset;
    int32_t r = cc->handler(&cc->pb);
    // The handler may have changed anything, fonts too.
    if (vxk_font::Measures* m = vxk_font::current_measures())
        m->forget();
    if (r == TFM_GOON)
        return 0;
    return r > 0 ? cond : r;
}

}  // namespace vxk_line

namespace {

using namespace vxk_line;

constexpr int32_t kServiceMissing = -112;

int32_t service(int32_t r) { return r == kServiceMissing ? TFM_ENOSERVICE : r; }

// The end of the codes in front of a text's first character: codes that take no place on a line
// and end none.
uint32_t leading_end(Stream s)
{
    uint32_t at = 0;
    while (at < s.n && s.p[at] < 32) {
        switch (s.p[at]) {
        case CC_PARA:
        case CC_PIPE:
        case CC_SEOL:
        case CC_HEOL:
        case CC_VPARA: return at;
        default: break;
        }
        const uint32_t e = elem_at(s, at);
        if (e == 0 || txt_ctasc(s.p + at) != 0)
            return at;
        at += e;
    }
    return at;
}

int64_t first_code(Stream s, uint8_t code, uint32_t from, uint32_t to)
{
    for (uint32_t at = from; at < to && at < s.n;) {
        if (s.p[at] == code)
            return at;
        const uint32_t e = elem_at(s, at);
        if (e == 0)
            break;
        at += e;
    }
    return -1;
}

// The code of kind `code` in force at toffset: the one at toffset, else the last one in the
// frame's text before it, else the last one before it from the text's start. In front of the first
// character the codes standing there decide, in whatever order roads put them: their first style
// and their last ruler, as the first character's line is set with.
int64_t code_in_force(Stream s, uint8_t code, int32_t foffset, int32_t toffset)
{
    const uint32_t at = static_cast<uint32_t>(std::max(toffset, 0));
    // Only a code can stand in front of the first character.
    const uint32_t lead = at < s.n && s.p[at] < 32 ? leading_end(s) : 0;
    if (at < lead) {
        const int64_t k = code == CC_RULER ? last_code(s, code, 0, lead) : last_code(s, code, 0, at + 1);
        if (k >= 0)
            return k;
        if (code == CC_STYLE)
            return first_code(s, code, at, lead);
    }
    if (toffset >= 0 && at < s.n && s.p[at] == code)
        return toffset;
    int64_t off = -1;
    if (toffset > 0) {
        off = last_code(s, code, static_cast<uint32_t>(std::max(foffset, 0)), at);
        if (off < 0 && foffset != 0)
            off = last_code(s, code, 0, at);
    }
    return off;
}

// Shadow offsets keep, lose or turn their sign by their direction digit: 0 negative, 1 none.
int32_t directed(int32_t v, int digit)
{
    if (digit == 0)
        return -v;
    return digit == 1 ? 0 : v;
}

int32_t width_of(const TSI& s, uint8_t c, int32_t* pw)
{
    FKD k{static_cast<int16_t>(c - 32), s.hfnt, s.width, s.height, s.itoff};
    int32_t l = 0, r = 0;
    int32_t res = fnt_chwidth(&k, &l, &r, nullptr, 0);
    *pw = r - l;
    return res;
}

// The text's stream and the code of kind `code` in force: `given` when known (not negative).
int32_t open_code(Block& tb, const LFPB* pp, uint8_t code, int32_t given, Stream* ps, uint32_t* pnsty, int64_t* poff)
{
    uint32_t soff;
    int32_t r = vxk_text::open_text(tb, pp->htxt, false, pnsty, &soff);
    if (r < 0)
        return r;
    *ps = {tb.p() + soff, tb.size() - soff};
    *poff = given >= 0 ? given : code_in_force(*ps, code, pp->foffset, pp->toffset);
    return 0;
}

int32_t load_style(LFPB* pp)
{
    Block tb;
    Stream s;
    uint32_t nsty;
    int64_t off;
    int32_t r = open_code(tb, pp, CC_STYLE, pp->soffset, &s, &nsty, &off);
    if (r < 0)
        return r;
    if (off < 0 || off >= s.n || s.p[off] != CC_STYLE || seq_at(s, static_cast<uint32_t>(off)) < sizeof(CCS_STYLE))
        return TFM_ENOCODE;
    const uint32_t snum = be32(s.p + off + offsetof(CCS_STYLE, snum));
    if (snum >= nsty)
        return DSM_EINDEX;
    const int32_t hsty = tb.i32(static_cast<uint32_t>(sizeof(TXT) + 4 * size_t{snum}));
    tb.close();

    GSH g;
    if ((r = vxk_store::read_gsh(hsty, &g)) < 0)
        return r;
    if (g.type != RK_STY)
        return DSM_EKIND;
    STYD sd;
    if ((r = emm_get(hsty, sizeof(GSH), sizeof(STYD), &sd)) < 0)
        return r;
    int32_t hfnt;
    if ((r = dsm_lstsub(pp->hfntlst, sd.fntnum, &hfnt)) < 0)
        return r;
    FNT f;
    if ((r = vxk_store::read_gsh(hfnt, &f.hd)) < 0)
        return r;
    if (f.hd.type != RK_FNT)
        return DSM_EKIND;
    if ((r = emm_get(hfnt, 0, sizeof(FNT), &f)) < 0)
        return r;

    TSI& t = pp->s;
    t = TSI{};
    t.hsty = hsty;
    t.hfnt = hfnt;
    t.dwidth = f.dwidth;
    t.dheight = f.dheight;
    t.topline = f.topline;
    t.ascline = f.ascline;
    t.halfline = f.halfline;
    t.baseline = f.baseline;
    t.descline = f.descline;
    t.botline = f.botline;
    t.leftline = f.leftline;
    t.centline = f.centline;
    t.rightline = f.rightline;
    // Condensing and skewing only where the font allows them.
    t.flags = sd.flags;
    if (!(f.hd.sstat & 0x80))
        t.flags &= ~STF_CONDENSED;
    if (!(f.hd.sstat & 0x40))
        t.flags &= ~STF_SKEWED;
    t.itoff = (t.flags & STF_SKEWED) ? sd.itoff : 0;
    t.confac = (t.flags & STF_CONDENSED) ? sd.confac : 100000;

    t.uheight = sd.fheight;
    tfm_fheight(pp, sd.fheight);
    const bool half = (t.flags & (STF_SUPER | STF_SUB)) != 0;
    t.width = static_cast<uint32_t>(scale(t.sheight, t.confac, 100000)) >> (half ? 1 : 0);
    t.xheight = static_cast<uint32_t>(scale(t.uheight, t.confac, 100000));
    const auto xh = static_cast<int32_t>(t.xheight), uh = static_cast<int32_t>(t.uheight);

    const int32_t spacing = scale(f.addspace, t.sheight, 256);
    t.cspace = spacing + tfm_xcalc(sd.cspace, xh, sd.flags & 0x100);
    t.wspace = spacing + tfm_xcalc(sd.wspace, xh, sd.flags & 0x200);
    const int dir = sd.shdir >= 0 && sd.shdir <= 8 ? sd.shdir : 4;
    t.shadx = directed(tfm_xcalc(sd.shadx, xh, sd.flags & 0x400), dir % 3);
    t.shady = directed(tfm_xcalc(sd.shady, uh, sd.flags & 0x800), dir / 3);

    if ((r = width_of(t, ' ', &t.spacew)) < 0 || (r = width_of(t, 'M', &t.em)) < 0)
        return r;
    pp->soffset = pp->laststy = static_cast<int32_t>(off);
    return 0;
}

int32_t load_ruler(LFPB* pp)
{
    Block tb;
    Stream s;
    uint32_t nsty;
    int64_t off;
    int32_t r = open_code(tb, pp, CC_RULER, pp->roffset, &s, &nsty, &off);
    if (r < 0)
        return r;
    RulerCode rc;
    if (!ruler_code(s, off, &rc))
        return TFM_ENOCODE;
    const uint8_t* p = rc.hd;
    auto field = [p](size_t at) { return static_cast<int32_t>(be32(p + at)); };
    TRI& t = pp->r;
    t = TRI{};
    t.flags = static_cast<uint16_t>(be16(p + offsetof(CCS_RULER, flags)));
    t.just = static_cast<uint16_t>(be16(p + offsetof(CCS_RULER, just)));
    const auto uh = static_cast<int32_t>(pp->s.uheight), xh = static_cast<int32_t>(pp->s.xheight);
    t.loff = tfm_xcalc(field(offsetof(CCS_RULER, loff)), uh, t.flags & RUL_LOFF);
    t.lmg = tfm_xcalc(field(offsetof(CCS_RULER, lmg)), xh, t.flags & RUL_LMG);
    t.rmg = tfm_xcalc(field(offsetof(CCS_RULER, rmg)), xh, t.flags & RUL_RMG);
    t.limg = tfm_xcalc(field(offsetof(CCS_RULER, limg)), xh, t.flags & RUL_LIMG);
    t.rimg = tfm_xcalc(field(offsetof(CCS_RULER, rimg)), xh, t.flags & RUL_RIMG);
    t.ploff = tfm_xcalc(field(offsetof(CCS_RULER, ploff)), uh, t.flags & RUL_PLOFF);
    const uint32_t bmin = be32(p + offsetof(CCS_RULER, blockmin)), bmax = be32(p + offsetof(CCS_RULER, blockmax));
    t.blockmin = bmin ? scale(bmin, pp->s.em, 100000) : pp->s.spacew;
    t.blockmax = scale(bmax, pp->s.em, 100000);
    if (rc.hpb) {
        auto s16 = [&](size_t at) { return static_cast<int16_t>(be16(rc.hpb + at)); };
        t.hminchr_b = s16(offsetof(CCS_HPB, hminchr_b));
        t.hminchr_a = s16(offsetof(CCS_HPB, hminchr_a));
        t.hmax_line = s16(offsetof(CCS_HPB, hmax_line));
        t.hmin_line = s16(offsetof(CCS_HPB, hmin_line));
        t.hflags = be32(rc.hpb + offsetof(CCS_HPB, flags));
    }
    pp->roffset = pp->lastrul = static_cast<int32_t>(off);
    return 0;
}

}  // namespace

int32_t tfm_xcalc(int32_t val, int32_t fh, int32_t flag)
{
    return flag ? val : scale(val, fh, 100000);
}

int32_t tfm_fheight(LFPB* pp, uint32_t h)
{
    TSI& s = pp->s;
    int32_t div;
    switch (s.flags & STF_HEIGHTREF) {
    case 0: div = s.dheight; break;
    case 0x400000: div = s.botline - s.topline; break;
    default: div = s.baseline - s.ascline; break;
    }
    // A font without the reference line measures by its cell.
    if (div <= 0)
        div = FNT_UNITS;
    s.sheight = static_cast<uint32_t>(std::max(scale(h, FNT_UNITS, div), 0));
    s.height = s.sheight >> ((s.flags & (STF_SUPER | STF_SUB)) ? 1 : 0);
    return 0;
}

int32_t tfm_style(LFPB* pp)
{
    return service(guarded([&] { return load_style(pp); }));
}

int32_t tfm_ruler(LFPB* pp)
{
    return service(guarded([&] { return load_ruler(pp); }));
}
