// Setting one line of a text: characters placed with kerning and spacing, the break chosen at a
// space, a hyphenation point or inside a word, tabs resolved, runs against the line's direction,
// drop capitals and inline frames placed, the line justified, its leaders filled and its record
// stored; the few stream bytes whose form depends on where lines break are written back.

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "lineint.h"
#include "text/dictint.h"
#include "text/fontint.h"
#include "store/access.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxwin/strings.h"
#include "walk.h"

using vxk_store::Block;
using vxk_text::be16;
using vxk_text::be32;

namespace {

using namespace vxk_line;

// Line states.
constexpr int kSetting = 0;
constexpr int kToHyphen = 1;    // set again up to the chosen hyphenation point
constexpr int kToSpace = 2;     // set again up to the chosen space
constexpr int kEnded = -1;
constexpr int kEndedHyphen = -2;

// Codes before which the style, and the ruler, must be applied; characters need both.
constexpr uint8_t style_required[32] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0,
                                        1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0};
constexpr uint8_t ruler_required[32] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0,
                                        1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// A tab resolution that cut the line: setting goes on from the cut.
constexpr int32_t kCut = 1;
// The distance of the default tab stops (half an inch, in base units).
constexpr int64_t kDefaultTab = 127000;
// The fewest characters left before and after a hyphen.
constexpr int32_t kLeastAround = 2;

bool is_space(const FSD& e) { return e.element == ' '; }
bool is_tab(const FSD& e) { return e.element == CC_TAB; }
bool rtl_of(const FSD& e) { return (e.flags & FSD_RTL) != 0; }

// What an element is beside its glyph.
struct Kind {
    bool tab = false;
    bool space = false;     // a break point and word separator
    bool fixed = false;     // fixed width
    int32_t width = 0;
    bool no_added = false;  // no letter or word spacing after it
    const uint8_t* frame = nullptr;  // an inline frame's code
    bool hyphen = false;             // the hyphen that ends a line
};

class LineSetter {
public:
    LineSetter(LFPB* pp, CCHFUNC critic, void* par) : pp_(pp)
    {
        cc_.handler = critic;
        cc_.pb = CCHPB{0, par, pp->hfrh, pp->htxt, 0, 0};
    }

    int32_t run();

private:
    int32_t set_elements();
    int32_t step();
    int32_t finish();

    int32_t update_style();
    int32_t update_ruler();
    void set_ybase();
    int32_t place(uint8_t code, uint8_t shown, const Kind& k);
    int32_t position(FSD& e, const Kind& k, int32_t* px);
    bool fits(const FSD& e) const;
    int32_t start_x(bool rtl) const { return rtl ? ffp_.ln_rmarg : ffp_.ln_lmarg; }
    bool line_rtl() const { return rtl_of(ffp_.first); }
    int32_t kern(const FKD* left, const FKD* right, int32_t* pk) const
    {
        return metrics_.kern(left, right, pp_->s.flags, pk);
    }

    int32_t line_full(uint32_t fi);
    int32_t hyphen_full(uint32_t fi);
    int32_t find_hyph(uint32_t ws, uint32_t fi) const;
    uint32_t behind_dropcap() const;
    void cut_before(uint32_t c);
    void accept(const FSD& e, bool kernable);
    int32_t end_dropcap();

    int32_t start_tab();
    int32_t resolve_tab();
    bool find_tab(int32_t ref, bool rtl, int32_t xheight, int32_t* pstop, bool* pleader) const;

    int32_t new_direction(bool reversed);
    int32_t close_run();

    int32_t end_x() const;
    int32_t chr_adjust(int32_t endx);
    int32_t drop_offset(int32_t top, int32_t asc, int32_t* pdesc) const;

    LFPB* pp_;
    // A chain's run keeps its measures from line to line; a line set alone has its own.
    vxk_font::MeasuresScope scope_;
    vxk_font::Measures& metrics_ = *vxk_font::current_measures();
    CCHDES cc_;
    Block text_;
    uint8_t* tp_ = nullptr;  // the stream, locked for writing
    Stream s_;
    int32_t start_ = 0;  // the line's first text offset

    std::vector<FSD> el_;
    std::vector<FSD> after_;  // the state behind each element
    std::vector<CRL> crl_;
    FSD cur_{};
    FFP ffp_{};
    TABPD tab_{};
    int state_ = kSetting;
    bool style_seen_ = false;
    bool reload_ruler_ = false;
    int32_t notab_ = -1;     // a tab that is set plain: its field did not fit at its stop
    int32_t dc_hdist_ = 0;   // the drop capital's distance to the text
};

int32_t LineSetter::run()
{
    uint32_t nsty, soff;
    int32_t r = vxk_text::open_text(text_, pp_->htxt, true, &nsty, &soff);
    if (r < 0)
        return r;
    tp_ = text_.p() + soff;
    s_ = {tp_, text_.size() - soff};
    // An empty paragraph at the end of a text still gets its line.
    if (pp_->toffset < 0 || static_cast<uint32_t>(pp_->toffset) > s_.n ||
        (static_cast<uint32_t>(pp_->toffset) == s_.n && !(pp_->lflags & LF_HARDBREAK)))
        return TFM_TEXTEND;

    start_ = pp_->toffset;
    cur_ = FSD{};
    cur_.toffset = start_;
    cur_.soffset = pp_->soffset;
    cur_.roffset = pp_->roffset;
    cur_.lflags = (pp_->lflags & LF_ROWSTART) | ((pp_->lflags & LF_PARAEND) ? LF_PARASTART : 0);
    cur_.max_base_top = cur_.max_bot_base = INT32_MIN;
    cur_.prvkern = cur_.prvchr = -1;
    ffp_.first = cur_;
    ffp_.ln_lmarg = pp_->box.x;
    ffp_.ln_rmarg = pp_->box.x + static_cast<int32_t>(pp_->box.w);

    if ((r = set_elements()) < 0)
        return r;
    return finish();
}

int32_t LineSetter::set_elements()
{
    while (state_ >= 0) {
        int32_t r;
        if (static_cast<uint32_t>(cur_.toffset) >= s_.n) {
            if (tab_.active) {
                if ((r = resolve_tab()) < 0)
                    return r;
                if (r == kCut)
                    continue;
            }
            cur_.lflags |= LF_PARAEND;
            state_ = kEnded;
            break;
        }
        if ((r = step()) < 0)
            return r;
        // A tab still pending when the line ends is resolved now; if that cuts the line, setting
        // goes on from the cut.
        if (state_ < 0 && tab_.active) {
            if ((r = resolve_tab()) < 0)
                return r;
        }
    }
    return 0;
}

int32_t LineSetter::step()
{
    const auto off = static_cast<uint32_t>(cur_.toffset);
    const uint8_t c = tp_[off];
    const uint32_t n = seq_at(s_, off);
    if (n == 0)
        return TXT_EBADSTREAM;
    cur_.size = static_cast<int32_t>(n);
    int32_t r;
    if (c < 32) {
        if (!ffp_.style && style_required[c] && (r = update_style()) < 0)
            return r;
        if (!ffp_.ruler && ruler_required[c] && (r = update_ruler()) < 0)
            return r;
    }
    auto skip = [&] {
        cur_.toffset += static_cast<int32_t>(n);
        return 0;
    };
    auto end_line = [&](uint32_t flags) {
        cur_.lflags |= flags;
        state_ = kEnded;
        return skip();
    };
    const uint8_t* p = tp_ + off;
    switch (c) {
    case CC_PGNUM:
    case CC_PGNUM1:
    case CC_CHPNUM:
    case CC_PFRREF:
    case CC_PTOREF:
    case CC_REF:
    case CC_REFMRK:
    case CC_DATE:
    case CC_TIME:
        // The attached characters follow as text.
        cur_.lflags |= LF_AUTOTEXT;
        return skip();
    case CC_HYPH:
    case CC_HYPHEOL:
        if (state_ == kToHyphen) {
            if (c == CC_HYPH)
                crl_.push_back({cur_.toffset, CC_HYPHEOL});
            Kind k;
            k.hyphen = true;
            cur_.lflags |= LF_HYPHEN;
            state_ = kEndedHyphen;
            return place(CC_HYPHEOL, shown_char(CC_HYPHEOL), k);
        }
        // A former line-end hyphen inside a line becomes a hyphenation point again.
        if (c == CC_HYPHEOL)
            crl_.push_back({cur_.toffset, CC_HYPH});
        return skip();
    case CC_IHYPH:
        if (state_ == kToHyphen) {
            state_ = kEndedHyphen;
            cur_.lflags |= LF_HYPHEN;
        }
        return skip();
    case CC_HSPACE: return place(c, ' ', Kind{});
    case CC_MANKERN: {
        const bool rtl = rtl_of(cur_);
        const auto xh = static_cast<int32_t>(pp_->s.xheight), uh = static_cast<int32_t>(pp_->s.uheight);
        const int32_t h = tfm_xcalc(static_cast<int32_t>(be32(p + 2)), xh, p[1] & 1);
        cur_.kernx += rtl ? -h : h;
        cur_.vkern -= tfm_xcalc(static_cast<int32_t>(be32(p + 6)), uh, p[1] & 2);
        set_ybase();
        return skip();
    }
    case CC_STYLE:
        cur_.soffset = cur_.toffset;
        ffp_.style = 0;
        return skip();
    case CC_TAB: {
        // The field of a tab before it ends here; this one then waits for its own.
        if (tab_.active) {
            if ((r = resolve_tab()) < 0)
                return r;
            if (r == kCut)
                return 0;
        }
        if (!ffp_.revdir && state_ == kSetting && cur_.toffset != notab_ && (r = start_tab()) < 0)
            return r;
        Kind k;
        k.tab = true;
        return place(c, ' ', k);
    }
    case CC_PARA: return end_line(LF_PARAEND | LF_HARDBREAK);
    case CC_PIPE: {
        uint32_t f = LF_HARDBREAK | LF_PIPE;
        if (el_.empty() && (cur_.lflags & LF_PARASTART))
            f |= LF_PARAEND;
        return end_line(f);
    }
    case CC_RULER:
        cur_.roffset = cur_.toffset;
        return skip();
    case CC_SEOL:
        if (state_ == kToSpace)
            return end_line(0);
        crl_.push_back({cur_.toffset, ' '});
        {
            Kind k;
            k.space = true;
            return place(' ', ' ', k);
        }
    case CC_HEOL: return end_line(LF_HARDBREAK);
    case CC_XFSPC: {
        Kind k;
        k.fixed = true;
        k.no_added = true;
        k.width = scale(be32(p + 2), pp_->s.em, 100000);
        return place(c, ' ', k);
    }
    case CC_FRAME: {
        Kind k;
        k.fixed = true;
        k.frame = p;
        return place(c, ' ', k);
    }
    case CC_LOCK:
        if (p[1] == 0)
            cur_.lflags |= LF_LOCKED;
        else
            cur_.lflags &= ~LF_LOCKED;
        return skip();
    case CC_VPARA: return end_line(LF_PARAEND | LF_VARPARA | LF_HARDBREAK);
    case CC_RESVD1:
        if (p[1] == 0 && n >= sizeof(CCS_DROPCAP) && el_.empty() && (cur_.lflags & LF_PARASTART) && p[4] > 0) {
            cur_.dropleft = p[4];
            dc_hdist_ = static_cast<int32_t>(be32(p + offsetof(CCS_DROPCAP, horzdist)));
        }
        return skip();
    case ' ':
        if (state_ == kToSpace) {
            crl_.push_back({cur_.toffset, CC_SEOL});
            return end_line(0);
        }
        {
            Kind k;
            k.space = true;
            return place(c, ' ', k);
        }
    default:
        if (c > ' ')
            return place(c, c, Kind{});
        return skip();
    }
}

void LineSetter::set_ybase()
{
    const TSI& s = pp_->s;
    cur_.ybase = scale(s.sheight, s.baseline, FNT_UNITS) - cur_.vkern;
    // A subscript's font box sits lower; a superscript keeps its top at the top of the text.
    if (s.flags & STF_SUB)
        cur_.ybase -= static_cast<int32_t>(s.height);
}

int32_t LineSetter::update_style()
{
    if (cur_.soffset < 0 || pp_->laststy < 0 || pp_->laststy != cur_.soffset) {
        pp_->soffset = cur_.soffset;
        pp_->toffset = cur_.toffset;
        int32_t r = tfm_style(pp_);
        if (r < 0)
            return r;
        cur_.soffset = pp_->soffset;
        // Relative ruler values follow the style until the ruler is applied.
        if (!ffp_.ruler)
            reload_ruler_ = true;
    }
    const TSI& s = pp_->s;
    set_ybase();
    cur_.flags = static_cast<uint16_t>((cur_.flags & ~FSD_RTL) | ((s.flags & STF_RTL) ? FSD_RTL : 0));
    if (s.flags & STF_SHADOW)
        cur_.lflags |= LF_SHADOW;
    if (s.flags & STF_UNDERLINE)
        cur_.lflags |= LF_UNDERLINE;
    cur_.spacew = s.spacew;
    cur_.fkd = FKD{0, s.hfnt, s.width, s.height, s.itoff};
    if (!style_seen_) {
        style_seen_ = true;
        const int32_t at = ffp_.first.toffset;
        ffp_.first = cur_;
        ffp_.first.toffset = at;
    }
    if (ffp_.first.soffset < 0)
        ffp_.first.soffset = cur_.soffset;
    ffp_.style = 1;
    const bool against = rtl_of(cur_) != line_rtl();
    if (against != (ffp_.revdir != 0))
        return new_direction(against);
    return 0;
}

int32_t LineSetter::update_ruler()
{
    const bool load = reload_ruler_ || pp_->lastrul < 0 || cur_.roffset < 0 ||
                      (cur_.roffset != pp_->lastrul && (cur_.lflags & LF_ROWSTART));
    if (load) {
        pp_->roffset = cur_.roffset;
        pp_->toffset = cur_.toffset;
        int32_t r = tfm_ruler(pp_);
        if (r < 0)
            return r;
        cur_.roffset = pp_->roffset;
        reload_ruler_ = false;
    }
    if (ffp_.first.roffset < 0)
        ffp_.first.roffset = pp_->lastrul;
    const TRI& r = pp_->r;
    const bool first = (cur_.lflags & LF_PARASTART) != 0;
    const bool rtl = line_rtl();
    // A damaged ruler's margins may lie anywhere in 32 bits: the right one is measured in 64.
    const int64_t bx = pp_->box.x, bx2 = std::min<int64_t>(bx + pp_->box.w, INT32_MAX);
    const int64_t l = std::clamp<int64_t>(rtl ? r.lmg : (first ? r.limg : r.lmg), bx, bx2);
    const int64_t rm =
        std::clamp<int64_t>(int64_t{pp_->fr_width} - (rtl ? (first ? r.rimg : r.rmg) : r.rmg), l, bx2);
    ffp_.ln_lmarg = static_cast<int32_t>(l);
    ffp_.ln_rmarg = static_cast<int32_t>(rm);
    if (r.flags & 0x0001)
        cur_.lflags |= LF_BASELINE;
    ffp_.ruler = 1;
    return 0;
}

int32_t LineSetter::position(FSD& e, const Kind& k, int32_t* px)
{
    const bool rtl = rtl_of(e);
    const FSD* prev = cur_.prvchr >= 0 ? &el_[size_t(cur_.prvchr)] : nullptr;
    if (k.tab) {
        // Where the text in front of it ends, with no width of its own.
        *px = prev ? sat(int64_t{prev->xpos} + (rtl ? prev->lmg : prev->rmg)) : start_x(rtl);
        return 0;
    }
    const FKD* left = cur_.prvkern >= 0 ? &el_[size_t(cur_.prvkern)].fkd : nullptr;
    const int32_t base = prev ? prev->xpos : start_x(rtl);
    const int32_t add = prev ? prev->addkern : 0;
    int32_t d = 0, r;
    if (rtl) {
        if ((r = kern(&e.fkd, left, &d)) < 0)
            return r;
        *px = sat(int64_t{base} - add - d + cur_.kernx);
    } else {
        if ((r = kern(left, &e.fkd, &d)) < 0)
            return r;
        *px = sat(int64_t{base} + add + d + cur_.kernx);
    }
    return 0;
}

bool LineSetter::fits(const FSD& e) const
{
    const bool rtl = rtl_of(e);
    if (ffp_.revdir) {
        // A run against the line's direction grows towards the element in front of it.
        const int64_t front = int64_t{ffp_.newdiridx} - 1;
        if (rtl) {
            const int64_t limit = front >= 0 ? int64_t{el_[size_t(front)].xpos} + el_[size_t(front)].rmg : ffp_.ln_lmarg;
            return int64_t{e.xpos} + e.lmg >= limit;
        }
        const int64_t limit = front >= 0 ? int64_t{el_[size_t(front)].xpos} + el_[size_t(front)].lmg : ffp_.ln_rmarg;
        return int64_t{e.xpos} + e.rmg <= limit;
    }
    return rtl ? int64_t{e.xpos} + e.lmg >= ffp_.ln_lmarg : int64_t{e.xpos} + e.rmg <= ffp_.ln_rmarg;
}

int32_t LineSetter::place(uint8_t code, uint8_t shown, const Kind& k)
{
    int32_t r;
    if (k.space && tab_.active) {
        if ((r = resolve_tab()) < 0)
            return r;
        if (r == kCut)
            return 0;
    }
    if (!ffp_.style && (r = update_style()) < 0)
        return r;
    if (!ffp_.ruler && (r = update_ruler()) < 0)
        return r;
    const TSI& s = pp_->s;
    const TRI& ru = pp_->r;

    FSD e = cur_;
    e.element = code;
    e.ascii = shown;
    e.flags = static_cast<uint16_t>(cur_.flags & FSD_RTL);
    const bool rtl = rtl_of(e);
    if (cur_.dropleft > 0)
        e.flags |= FSD_DROPCAP;
    bool fixed = k.fixed;
    int32_t fwidth = k.width;
    if (k.space && ru.just == 2) {
        fixed = true;
        fwidth = ru.blockmin;
    }

    // The line's ascent and descent.
    int32_t asc, desc;
    uint32_t fr_w = 0, fr_h = 0;
    if (k.frame) {
        fr_w = be32(k.frame + offsetof(CCS_FRAME, width));
        fr_h = be32(k.frame + offsetof(CCS_FRAME, height));
        // Standing on the base line, or with the cap height above it.
        const int32_t above = (k.frame[1] & 1) ? static_cast<int32_t>(std::min<uint32_t>(fr_h, INT32_MAX))
                                               : scale(s.sheight, s.baseline - s.ascline, FNT_UNITS);
        asc = above;
        desc = static_cast<int32_t>(std::clamp<int64_t>(int64_t{fr_h} - above, 0, INT32_MAX));
        fwidth = static_cast<int32_t>(std::min<uint32_t>(fr_w, INT32_MAX));
        e.bbox = CLR{0, e.ybase - above, fr_w, fr_h};
        cur_.lflags |= LF_INLINE;
        e.lflags |= LF_INLINE;
    } else {
        asc = e.ybase - scale(s.height, s.topline, FNT_UNITS);
        desc = scale(s.height, s.botline, FNT_UNITS) - e.ybase;
    }
    if (!(e.flags & FSD_DROPCAP)) {
        e.max_base_top = std::max(e.max_base_top, asc);
        e.max_bot_base = std::max(e.max_bot_base, desc);
    }

    // The c of a break between c and k shows as k.
    if ((state_ == kToHyphen || state_ == kEndedHyphen) && (shown == 'c' || shown == 'C')) {
        e.ascii = shown == 'c' ? 'k' : 'K';
        e.flags |= FSD_MADE | FSD_INSTEAD;
    }

    e.fkd.chr = static_cast<int16_t>(e.ascii - 32);
    e.addkern = k.no_added || k.tab ? 0 : (k.space || code == CC_HSPACE || k.frame ? s.wspace : s.cspace);
    // A fixed width (an inline frame's too) replaces the glyph's own: left to right the difference
    // joins the space after the element, right to left the element widens to its left.
    int32_t diff = 0;
    if (k.tab) {
        e.bbox = CLR{};
        e.lmg = e.rmg = 0;
    } else if (k.frame) {
        int32_t l = 0, own = 0;
        if ((r = fnt_chwidth(&e.fkd, &l, &own, nullptr, 0)) < 0)
            return r;
        e.lmg = 0;
        e.rmg = fwidth;
        diff = e.rmg - own;
    } else {
        if ((r = metrics_.bbox(&e.fkd, &e.bbox)) < 0)
            return r;
        const int32_t own = e.bbox.x + static_cast<int32_t>(e.bbox.w);
        e.lmg = e.bbox.x;
        e.rmg = fixed ? e.lmg + fwidth : own;
        if (fixed)
            diff = e.rmg - own;
    }
    if (!rtl)
        e.addkern = sat(int64_t{e.addkern} + diff);
    int32_t x;
    if ((r = position(e, k, &x)) < 0)
        return r;
    if (rtl)
        x = sat(int64_t{x} - diff);
    e.xpos = x;
    e.prvkern = cur_.prvkern;
    e.prvchr = cur_.prvchr;
    // A drop capital is set whole, even past the margin: a break inside it would turn its space into
    // a line end among the characters its code counts.
    bool ok = k.tab || (e.flags & FSD_DROPCAP) || fits(e);
    if (ok && k.frame && fr_w == 0) {
        // A frame of no width takes the rest of the line and ends it.
        e.flags |= FSD_FILL;
        if (rtl)
            e.lmg = sat(int64_t{ffp_.ln_lmarg} - e.xpos);
        else
            e.rmg = sat(int64_t{ffp_.ln_rmarg} - e.xpos);
        state_ = kEnded;
    }
    el_.push_back(e);
    after_.push_back(e);
    if (!ok)
        return k.hyphen ? hyphen_full(static_cast<uint32_t>(el_.size() - 1))
                        : line_full(static_cast<uint32_t>(el_.size() - 1));
    accept(e, !k.tab);
    if ((e.flags & FSD_DROPCAP) && --cur_.dropleft == 0)
        return end_dropcap();
    return 0;
}

// The element just stored fits: the state moves behind it.
void LineSetter::accept(const FSD& e, bool kernable)
{
    const auto idx = static_cast<int32_t>(el_.size() - 1);
    const int32_t next = cur_.toffset + cur_.size;
    const int32_t dropleft = cur_.dropleft;
    cur_ = e;
    cur_.toffset = next;
    cur_.dropleft = dropleft;
    cur_.prvchr = idx;
    cur_.prvkern = kernable ? idx : -1;
    cur_.kernx = 0;
    cur_.hdist = 0;
    cur_.flags = static_cast<uint16_t>(e.flags & FSD_RTL);
    after_.back() = cur_;
}

int32_t LineSetter::end_dropcap()
{
    const FSD& last = el_.back();
    int32_t adv = 0, r;
    if ((r = vxk_font::char_advance(&last.fkd, &adv)) < 0)
        return r;
    // The text beside the drop capital starts behind it, with no kerning across.
    if (line_rtl())
        ffp_.ln_rmarg = sat(int64_t{last.xpos} - adv - dc_hdist_);
    else
        ffp_.ln_lmarg = sat(int64_t{last.xpos} + adv + dc_hdist_);
    cur_.prvchr = cur_.prvkern = -1;
    cur_.hdist = dc_hdist_;
    after_.back() = cur_;
    return 0;
}

void LineSetter::cut_before(uint32_t c)
{
    if (c == 0) {
        cur_ = ffp_.first;
        cur_.toffset = start_;
    } else {
        cur_ = after_[c - 1];
    }
    el_.resize(c);
    after_.resize(c);
    // What was decided for the bytes from here on is decided again when they are read again: a
    // line-end hyphen or soft line end passed over inside the too-long line may now end it.
    std::erase_if(crl_, [&](const CRL& k) { return k.toffset >= cur_.toffset; });
    if (tab_.active && tab_.tab_pos >= c)
        tab_.active = 0;
    if (ffp_.revdir && ffp_.newdiridx >= c)
        ffp_.revdir = 0;
    // The style loaded may be a later one.
    ffp_.style = 0;
}

int32_t LineSetter::line_full(uint32_t fi)
{
    // The last space at or before the failing element, and whether both directions occur on the way.
    int64_t sp = -1;
    bool ltr = false, rtl = false;
    const uint32_t first = behind_dropcap();
    for (int64_t i = fi; i >= int64_t{first}; --i) {
        (rtl_of(el_[size_t(i)]) ? rtl : ltr) = true;
        if (is_space(el_[size_t(i)])) {
            sp = i;
            break;
        }
    }
    if (!(ltr && rtl) && !ffp_.revdir && sp != int64_t{fi}) {
        const int32_t h = find_hyph(std::max(static_cast<uint32_t>(sp + 1), first), fi);
        if (h > sp) {
            uint32_t cut = static_cast<uint32_t>(h);
            const FSD& k = el_[cut];
            // A break between c and k moves before the c, which then shows as k.
            if ((pp_->r.hflags & 0x1) && (k.ascii == 'k' || k.ascii == 'K') && k.prvkern >= 0) {
                const uint8_t pc = el_[size_t(k.prvkern)].ascii;
                if (pc == 'c' || pc == 'C')
                    cut = static_cast<uint32_t>(k.prvkern);
            }
            state_ = kToHyphen;
            cut_before(cut);
            return 0;
        }
    }
    if (sp >= 0) {
        state_ = kToSpace;
        cut_before(static_cast<uint32_t>(sp));
        return 0;
    }
    int32_t r = critical(&cc_, TFM_ENOROOM, el_[fi].toffset);
    if (r != 0)
        return r;
    // Cut in front of the failing element; a line keeps at least one, or it would never advance.
    if (fi == 0) {
        accept(el_[0], !is_tab(el_[0]));
        state_ = kEnded;
        return 0;
    }
    const FSD fail = el_[fi];
    cur_ = after_[fi - 1];
    cur_.toffset = fail.toffset;
    cur_.soffset = fail.soffset;
    cur_.roffset = fail.roffset;
    el_.resize(fi);
    after_.resize(fi);
    if (tab_.active && tab_.tab_pos >= fi)
        tab_.active = 0;
    state_ = kEnded;
    return 0;
}

// The hyphen that ends the line at element fi reaches past the margin: the line breaks at an
// earlier hyphenation point or at a space instead; with neither, the hyphen stays.
int32_t LineSetter::hyphen_full(uint32_t fi)
{
    int64_t sp = -1;
    const uint32_t first = behind_dropcap();
    for (int64_t i = fi; i >= int64_t{first} && sp < 0; --i)
        if (is_space(el_[size_t(i)]))
            sp = i;
    if (sp >= 0 || find_hyph(std::max(static_cast<uint32_t>(sp + 1), first), fi) > sp)
        return line_full(fi);
    accept(el_[fi], true);
    return 0;
}

// The first element of the line behind its drop capital: no break falls inside the capital.
uint32_t LineSetter::behind_dropcap() const
{
    uint32_t i = 0;
    while (i < el_.size() && (el_[i].flags & FSD_DROPCAP))
        ++i;
    return i;
}

int32_t LineSetter::find_hyph(uint32_t ws, uint32_t fi) const
{
    const TRI& r = pp_->r;
    if (pp_->lcmode < 0 || (r.hmax_line != 0 && pp_->lncnt >= r.hmax_line) || ws > fi)
        return -1;
    const auto wo = static_cast<uint32_t>(el_[ws].toffset), fo = static_cast<uint32_t>(el_[fi].toffset);
    // The word's units to its end: letters and digits count one (the comma or stop behind a word
    // is no letter left on the next line), codes their character positions, a line-end hyphen none.
    struct Unit {
        uint32_t off;
        int32_t w;
    };
    std::vector<Unit> units;
    for (uint32_t off = wo; off < s_.n;) {
        const uint8_t c = tp_[off];
        if (c == ' ' || c == CC_SEOL || c == CC_TAB || c == CC_PARA || c == CC_PIPE || c == CC_HEOL || c == CC_VPARA)
            break;
        const uint32_t n = seq_at(s_, off);
        if (n == 0)
            break;
        units.push_back({off, c >= 32 ? (IsCharAlphaNumericA(CHAR(c)) ? 1 : 0) : (c == CC_HYPHEOL ? 0 : txt_isize(tp_ + off))});
        off += n;
    }
    // A ruler without minimums (0, or -1 where hyphenation set none) takes those the patterns
    // were made for, and never fewer than two: a single letter is never split off.
    int32_t min_b = r.hminchr_b, min_a = r.hminchr_a;
    if (min_b <= 0 || min_a <= 0) {
        int16_t pb = 0, pa = 0;
        pt_hyphenmin(set_mmpb()->hhpat, &pb, &pa);
        if (min_b <= 0)
            min_b = std::max<int32_t>(pb, kLeastAround);
        if (min_a <= 0)
            min_a = std::max<int32_t>(pa, kLeastAround);
    }
    // The search ends where min_a characters still lie behind it.
    int64_t limit = -1;
    int32_t behind = 0;
    for (size_t i = units.size(); i-- > 0;) {
        behind += units[i].w;
        if (units[i].off <= fo && behind >= min_a) {
            limit = units[i].off;
            break;
        }
    }
    if (limit < 0)
        return -1;
    // And begins behind min_b characters.
    int64_t earliest = wo;
    int32_t count = 0;
    for (const Unit& u : units) {
        if (count >= min_b)
            break;
        count += u.w;
        earliest = u.off + seq_at(s_, u.off);
    }
    int64_t point = -1;
    for (const Unit& u : units) {
        if (u.off >= limit)
            break;
        const uint8_t c = tp_[u.off];
        if (u.off >= earliest && u.off > wo && (c == CC_HYPH || c == CC_HYPHEOL || c == CC_IHYPH))
            point = u.off;
    }
    if (point < 0)
        return -1;
    for (uint32_t i = ws; i <= fi; ++i)
        if (el_[i].toffset > point)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t LineSetter::start_tab()
{
    // Its field starts with the tab: the text in front of it stays where it was set.
    tab_.active = 1;
    tab_.tab_pos = static_cast<uint32_t>(el_.size());
    tab_.tab_start = tab_.tab_pos;
    tab_.xheight = static_cast<int32_t>(pp_->s.xheight);
    return 0;
}

bool LineSetter::find_tab(int32_t ref, bool rtl, int32_t xheight, int32_t* pstop, bool* pleader) const
{
    RulerCode rc;
    bool found = false;
    if (ruler_code(s_, pp_->lastrul, &rc)) {
        for (uint16_t i = 0; i < rc.ntabs; ++i) {
            bool lead;
            const int32_t p = tab_stop(rc, i, pp_->r, xheight, &lead);
            if (rtl ? p < ref && (!found || p > *pstop) : p > ref && (!found || p < *pstop)) {
                *pstop = p;
                *pleader = lead;
                found = true;
            }
        }
    }
    if (!found) {
        // Beyond the ruler's stops a tab goes to the next default stop, as other programs set them.
        const int64_t k = ref >= 0 ? ref / kDefaultTab : -((-int64_t{ref} + kDefaultTab - 1) / kDefaultTab);
        int64_t p = (k + (rtl ? 0 : 1)) * kDefaultTab;
        if (rtl && p >= ref)
            p -= kDefaultTab;
        *pstop = sat(p);
        *pleader = false;
    }
    // A stop beyond the line's margins counts as none.
    return *pstop >= ffp_.ln_lmarg && *pstop <= ffp_.ln_rmarg;
}

int32_t LineSetter::resolve_tab()
{
    const TABPD t = tab_;
    tab_.active = 0;
    if (t.tab_pos >= el_.size())
        return 0;
    const bool rtl = rtl_of(el_[t.tab_pos]);
    const int32_t tabx = el_[t.tab_pos].xpos;
    const bool text = t.tab_pos + 1 < el_.size();
    int32_t stop = 0;
    bool leader = false;
    if (find_tab(tabx, rtl, t.xheight, &stop, &leader)) {
        const int64_t shift = int64_t{stop} - tabx;
        for (size_t i = t.tab_start; i < el_.size(); ++i) {
            el_[i].xpos = sat(el_[i].xpos + shift);
            el_[i].flags |= FSD_TABBED;
        }
        for (size_t i = t.tab_start; i < el_.size(); ++i) {
            const FSD& e = el_[i];
            if (rtl ? int64_t{e.xpos} + e.lmg < ffp_.ln_lmarg : int64_t{e.xpos} + e.rmg > ffp_.ln_rmarg) {
                // The field crosses the margin: the normal break rules take over from there. A
                // tab cut away with it is set plain when it is read again.
                if (i <= t.tab_pos)
                    notab_ = el_[t.tab_pos].toffset;
                cut_before(static_cast<uint32_t>(i));
                state_ = kSetting;
                return kCut;
            }
        }
        if (leader) {
            el_[t.tab_start].flags |= FSD_LEADER;
            ffp_.leader = 1;
        }
    }
    if (text) {
        // The tab reaches to the text behind it.
        FSD& tb = el_[t.tab_pos];
        const FSD& nx = el_[t.tab_pos + 1];
        tb.addkern = sat(rtl ? int64_t{tb.xpos} + tb.lmg - (int64_t{nx.xpos} + nx.rmg)
                             : int64_t{nx.xpos} + nx.lmg - (int64_t{tb.xpos} + tb.rmg));
        after_[t.tab_pos].addkern = tb.addkern;
    }
    return 0;
}

int32_t LineSetter::new_direction(bool reversed)
{
    if (reversed) {
        // The run starts at the opposite margin.
        ffp_.revdir = 1;
        ffp_.newdiridx = static_cast<uint32_t>(el_.size());
        cur_.prvchr = cur_.prvkern = -1;
        return 0;
    }
    return close_run();
}

int32_t LineSetter::close_run()
{
    ffp_.revdir = 0;
    const uint32_t first = ffp_.newdiridx;
    if (first >= el_.size())
        return 0;
    const FSD& last = el_.back();
    const int64_t fi = int64_t{first} - 1;
    const FSD* front = fi >= 0 ? &el_[size_t(fi)] : nullptr;
    int32_t d = 0, r, target;
    // The run's last element comes to stand next to the element in front of the run.
    if (line_rtl()) {
        if ((r = kern(&last.fkd, front ? &front->fkd : nullptr, &d)) < 0)
            return r;
        target = sat(front ? int64_t{front->xpos} - front->addkern - d : int64_t{ffp_.ln_rmarg} - d);
    } else {
        if ((r = kern(front ? &front->fkd : nullptr, &last.fkd, &d)) < 0)
            return r;
        target = sat(front ? int64_t{front->xpos} + front->addkern + d : int64_t{ffp_.ln_lmarg} + d);
    }
    const int64_t shift = int64_t{target} - last.xpos;
    for (size_t i = first; i < el_.size(); ++i)
        el_[i].xpos = sat(el_[i].xpos + shift);
    // Setting goes on behind the run, whose first element now stands farthest.
    cur_.prvchr = cur_.prvkern = static_cast<int32_t>(first);
    return 0;
}

int32_t LineSetter::end_x() const
{
    const bool rtl = line_rtl();
    bool any = false;
    int32_t x = 0;
    for (const FSD& e : el_) {
        if (is_tab(e))
            continue;
        const int32_t edge = sat(int64_t{e.xpos} + (rtl ? e.lmg : e.rmg));
        x = !any ? edge : (rtl ? std::min(x, edge) : std::max(x, edge));
        any = true;
    }
    return any ? x : start_x(rtl);
}

int32_t LineSetter::chr_adjust(int32_t endx)
{
    const bool rtl = line_rtl();
    const int32_t free = sat(rtl ? int64_t{endx} - ffp_.ln_lmarg : int64_t{ffp_.ln_rmarg} - endx);
    if (free <= 0 || el_.empty())
        return 0;
    size_t from = 0;
    for (size_t i = 0; i < el_.size(); ++i)
        if (el_[i].flags & FSD_TABBED)
            from = i + 1;
    auto move = [&](size_t i, int32_t d) {
        if (!(el_[i].flags & FSD_DROPCAP))
            el_[i].xpos = sat(int64_t{el_[i].xpos} + (rtl ? -int64_t{d} : d));
    };
    const TRI& r = pp_->r;
    const bool last_line = (cur_.lflags & LF_PARAEND) != 0;
    switch (r.just) {
    case 1:
        for (size_t i = from; i < el_.size(); ++i)
            move(i, scale(free, 1, 2));
        return 0;
    case 2: break;
    case 3:
        if (rtl)
            return 0;
        for (size_t i = from; i < el_.size(); ++i)
            move(i, free);
        return 0;
    default:
        if (!rtl)
            return 0;
        for (size_t i = from; i < el_.size(); ++i)
            move(i, free);
        return 0;
    }
    // Justified: the spaces behind the last tab stop take the free space; a space behind a space
    // does not count.
    std::vector<size_t> spaces;
    for (size_t i = from; i < el_.size(); ++i)
        if (is_space(el_[i]) && !(i > 0 && is_space(el_[i - 1])))
            spaces.push_back(i);
    const auto count = static_cast<int32_t>(spaces.size());
    if (count == 0) {
        if (!last_line)
            for (size_t i = from; i < el_.size(); ++i)
                move(i, scale(free, 1, 2));
        return 0;
    }
    if (last_line) {
        // The last line stays flush at its start: each space at most as wide as normal.
        int32_t add = 0;
        size_t next = 0;
        for (size_t i = from; i < el_.size(); ++i) {
            move(i, add);
            if (next < spaces.size() && spaces[next] == i) {
                const int64_t grow = std::min<int64_t>(int64_t{r.blockmin} + free / count, el_[i].spacew) - r.blockmin;
                add = sat(add + std::max<int64_t>(grow, 0));
                ++next;
            }
        }
        return 0;
    }
    if (r.blockmax != 0 && int64_t{r.blockmax} - r.blockmin < free / count) {
        // Remembered in the ruler, so that the question is asked once.
        pp_->r.blockmax = 0;
        RulerCode rc;
        if (ruler_code(s_, pp_->lastrul, &rc))
            std::fill_n(tp_ + pp_->lastrul + offsetof(CCS_RULER, blockmax), 4, uint8_t{0});
        return critical(&cc_, TFM_EBLOCKMAX, start_);
    }
    size_t next = 0;
    int32_t add = 0;
    for (size_t i = from; i < el_.size(); ++i) {
        move(i, add);
        if (next < spaces.size() && spaces[next] == i) {
            ++next;
            add = scale(free, static_cast<int64_t>(next), count);
        }
    }
    return 0;
}

// The bottom of the drop capital that the paragraph's first line in this frame holds: the line's
// descent grows to reach it.
int32_t LineSetter::drop_offset(int32_t top, int32_t asc, int32_t* pdesc) const
{
    Block b;
    int32_t r = vxk_store::open_record(b, pp_->hlds, RK_LDS, sizeof(LDS), false);
    if (r < 0)
        return r == DSM_EKIND ? TFM_EBADLINE : r;
    const uint32_t end = std::min<uint32_t>(static_cast<uint32_t>(std::max(pp_->loffset, 0)), b.size());
    int64_t para = -1;
    for (uint32_t pos = sizeof(LDS); pos + sizeof(LDSD) <= end;) {
        const uint32_t len = b.u32(pos);
        if (len < sizeof(LDSD) || !b.has(pos, len))
            return TFM_EBADLINE;
        if (b.u32(pos + offsetof(LDSD, flags)) & LF_PARASTART)
            para = pos;
        pos += len;
    }
    if (para < 0)
        return 0;
    const auto at = static_cast<uint32_t>(para);
    const uint32_t len = b.u32(at);
    if (len < sizeof(LDSD) + 16 || b.u32(at + sizeof(LDSD)) != 0 || b.u32(at + sizeof(LDSD) + 4) != 4)
        return 0;
    const int64_t bottom = int64_t{b.i32(at + offsetof(LDSD, lsize) + offsetof(CLR, y))} + b.i32(at + sizeof(LDSD) + 12);
    const int64_t need = bottom - top - asc;
    if (need > *pdesc)
        *pdesc = static_cast<int32_t>(std::min<int64_t>(need, INT32_MAX));
    return 0;
}

int32_t LineSetter::finish()
{
    int32_t r;
    if (!ffp_.style && (r = update_style()) < 0)
        return r;
    if (!ffp_.ruler && (r = update_ruler()) < 0)
        return r;
    const TSI& s = pp_->s;
    int32_t asc = cur_.max_base_top, desc = cur_.max_bot_base;
    if (asc == INT32_MIN || desc == INT32_MIN) {
        asc = scale(s.sheight, s.baseline - s.topline, FNT_UNITS);
        desc = scale(s.sheight, s.botline - s.baseline, FNT_UNITS);
    }
    if (ffp_.revdir && (r = close_run()) < 0)
        return r;

    // The drop capital of this line: its glyphs united.
    int64_t dc_h = -1;
    {
        bool any = false;
        CLR u{};
        for (const FSD& e : el_) {
            if (!(e.flags & FSD_DROPCAP))
                break;
            const CLR g{e.xpos + e.bbox.x, e.bbox.y, e.bbox.w, e.bbox.h};
            if (!any)
                u = g;
            else
                mca_runion(&g, &u);
            any = true;
        }
        if (any)
            dc_h = u.h;
    }
    const int32_t top = (pp_->lflags & LF_BASELINE) ? pp_->box.y - asc : pp_->box.y;
    if (cur_.lflags & LF_PARAEND) {
        // A paragraph's last line reaches the bottom of its drop capital.
        if (dc_h >= 0) {
            if (dc_h - asc > desc)
                desc = static_cast<int32_t>(std::min<int64_t>(dc_h - asc, INT32_MAX));
        } else if (!(cur_.lflags & LF_PARASTART) && (r = drop_offset(top, asc, &desc)) < 0) {
            return r;
        }
    }
    // Room and advance count from the line's top, also where the box's y is a base line: a line
    // set anew then moves on as a kept one does.
    const int64_t room = int64_t{pp_->box.h} + (int64_t{pp_->box.y} - top);
    if (room < int64_t{asc} + desc || dc_h > room)
        return TFM_ENOROOM;
    const int32_t spacing = (cur_.lflags & LF_PARAEND) ? pp_->r.ploff : pp_->r.loff;
    const int64_t advance = (cur_.lflags & LF_BASELINE) ? int64_t{asc} + spacing : int64_t{asc} + desc + spacing;

    if ((r = chr_adjust(end_x())) != 0)
        return r;
    if (ffp_.leader && (r = leader_chars(pp_, &cc_, el_, ffp_.ln_lmarg, ffp_.ln_rmarg, s_)) != 0)
        return r;
    LineHead h;
    h.flags = cur_.lflags & ~LF_ROWSTART;
    h.start = start_;
    h.end = cur_.toffset;
    h.roff = ffp_.first.roffset;
    h.soff = ffp_.first.soffset;
    h.lsize = CLR{pp_->box.x, top, pp_->box.w, static_cast<uint32_t>(std::max<int64_t>(int64_t{asc} + desc, 0))};
    h.ascent = asc;
    h.endx = end_x();
    const int32_t size = fsd_to_lds(pp_, el_.data(), static_cast<uint32_t>(el_.size()), h);
    if (size < 0)
        return size;

    // The bytes whose form depends on where this line breaks; those behind its end are read again
    // by the next line.
    for (const CRL& c : crl_)
        if (c.toffset >= 0 && c.toffset < h.end)
            tp_[c.toffset] = c.new_;

    pp_->toffset = cur_.toffset;
    pp_->roffset = cur_.roffset;
    pp_->soffset = cur_.soffset;
    pp_->lflags = h.flags;
    pp_->loffset += size;
    const int64_t y = int64_t{top} + advance;
    pp_->box.y = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    pp_->box.h = static_cast<uint32_t>(std::clamp<int64_t>(room - advance, 0, UINT32_MAX));
    return 0;
}

}  // namespace

int32_t tfm_line(LFPB* pp, CCHFUNC critic, void* par)
{
    const LFPB entry = *pp;
    int32_t r = vxk_store::guarded([&] {
        LineSetter ls(pp, critic, par);
        return ls.run();
    });
    if (r == -112)
        r = TFM_ENOSERVICE;
    if (r != 0) {
        // Only a stored line moves the block on.
        pp->toffset = entry.toffset;
        pp->roffset = entry.roffset;
        pp->soffset = entry.soffset;
        pp->loffset = entry.loffset;
        pp->box = entry.box;
        pp->lflags = entry.lflags;
    }
    return r;
}
