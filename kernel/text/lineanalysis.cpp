// The analysis of one stored line for output: which character stands where in which style, the
// boxes its glyphs, inline frames and shadows cover, its underline segments and inline frames.
// Line records come from documents: every count, escape and inserted byte is checked against the
// record and every text offset against the text.

#include <algorithm>
#include <cstring>
#include <vector>

#include "lineint.h"
#include "store/access.h"
#include "vxk/store.h"
#include "walk.h"

using vxk_text::be32;

namespace {

using namespace vxk_line;

// The entries behind a record's header.
class Entries {
public:
    // p_ covers n_ bytes and pos_ never passes n_, so the subtraction n_ - pos_ used in both
    // readers cannot wrap below zero.
    Entries(const uint8_t* p, uint32_t n) : p_(p), n_(n) {}

    // Copies by bytes because the entries need not be aligned. On false nothing is consumed and *v
    // keeps its old value, so callers must test the result first.
    bool word(int32_t* v)
    {
        if (n_ - pos_ < 4)
            return false;
        std::memcpy(v, p_ + pos_, 4);
        pos_ += 4;
        return true;
    }
    // n bytes padded to a multiple of 4.
    const uint8_t* bytes(uint32_t n)
    {
        // Rounded in 64 bits so that a length near the 32-bit limit cannot wrap to a small one. A
        // length of 13 consumes 16 bytes, and 16 stays 16.
        const uint64_t padded = (uint64_t{n} + 3) & ~uint64_t{3};
        if (padded > n_ - pos_)
            return nullptr;
        const uint8_t* q = p_ + pos_;
        pos_ += static_cast<uint32_t>(padded);
        return q;
    }

private:
    const uint8_t* p_;
    uint32_t n_;
    uint32_t pos_ = 0;
};

// The next shown character from pos: codes without one are passed, a style code among them
// reported. False at the end of the text or inside a damaged sequence.
bool next_char(Stream s, uint32_t* pos, uint8_t* pc, uint32_t* pat, int64_t* psoff)
{
    // Each pass either returns or moves *pos forward by at least one byte, so the loop ends even
    // on a text made only of codes.
    while (*pos < s.n) {
        const uint8_t c = s.p[*pos];
        if (c >= 32) {
            *pc = c;
            *pat = (*pos)++;
            return true;
        }
        // A length of 0 marks a damaged sequence. Stopping here also keeps the loop from standing
        // still on it.
        const uint32_t n = seq_at(s, *pos);
        if (n == 0)
            return false;
        // The caller gets the substitute character in *pc but the offset of the code itself in
        // *pat, so it can still read the raw code there.
        if (const uint8_t d = shown_char(c)) {
            *pc = d;
            *pat = *pos;
            *pos += n;
            return true;
        }
        // The style offset is kept by the caller between calls, so a style stays in force until
        // another style code is passed.
        if (c == CC_STYLE)
            *psoff = *pos;
        *pos += n;
    }
    return false;
}

// Empty boxes are left out, and the first real box replaces *acc. Uniting it with the zero
// rectangle that *acc starts as could stretch the result to the origin.
void unite(CLR* acc, bool* any, const CLR& b)
{
    if (b.w == 0 || b.h == 0)
        return;
    if (!*any)
        *acc = b;
    else
        mca_runion(&b, acc);
    *any = true;
}

// A style run as the analysis needs it beside its CHRS.
struct Run {
    CHRS c{};
    uint32_t flags = 0;
    int32_t sheight = 0;
    int16_t baseline = 0, ascline = 0;
    int32_t uy = 0;     // the underline's offset from the font-box top
    int32_t uwidth = 0;
    // How far the underline reaches past the character's left and right edges.
    int32_t uover = 0;
    // The offset before the baseline is added. It is handed on in UDLD::offbase, while uy serves
    // to place the line.
    int32_t uoff = 0;
    RDEF urdef{};
};

// Any differing byte counts as a difference, which at worst splits one underline into two
// segments.
bool same_rdef(RDEF a, RDEF b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The underline segment being built. lo and hi grow with each element that continues it, and
// close_segment turns it into a UDLD.
struct Segment {
    bool open = false;
    bool front = false;
    int32_t lo = 0, hi = 0;
    int32_t y = 0;
    size_t run = 0;  // the run of its last element
    bool tab_last = false;
};

// Works on a copy of the record header and writes only the two cached boxes back. run fills the
// member lists while walking the line and turns them into blocks at the end. It appends to those
// lists without clearing them, so an object serves one run.
class Analysis {
public:
    Analysis(LDS* plds, LDSD* pldsd, uint8_t* pt, uint32_t flags, LFPB* pl)
        : lds_(plds), rec_(reinterpret_cast<uint8_t*>(pldsd)), pt_(pt), flags_(flags), pl_(pl)
    {
        // Records follow each other at whatever offsets a document gives: the header is read and
        // written as bytes.
        std::memcpy(&hd_, rec_, sizeof hd_);
    }
    // run empties handles_ just before it succeeds. After any earlier return the blocks made so
    // far are still listed and are released here.
    ~Analysis()
    {
        for (int32_t h : handles_)
            emm_rel(h);
    }

    int32_t run(CHRS* ps, LNSEP* out);

private:
    int32_t check_record();
    int32_t load_run(int64_t soff, bool frame);
    int32_t close_segment(Segment& sg, bool have_next, int32_t next_left);
    int32_t to_block(const void* p, size_t n, int32_t* ph);

    LDS* lds_;
    uint8_t* rec_;
    LDSD hd_;
    uint8_t* pt_;
    uint32_t flags_;
    LFPB* pl_;
    Stream s_;
    uint32_t nsty_ = 0;
    std::vector<int32_t> links_;
    std::vector<Run> runs_;
    std::vector<UDLD> back_, front_;
    std::vector<int32_t> handles_;  // released unless handed out
};

int32_t Analysis::check_record()
{
    // offset is the record's length including its header. run subtracts the header size from it
    // without a further test, so this check must come first.
    if (hd_.offset < sizeof(LDSD))
        return TFM_EBADLINE;
    // Inside the formatted-lines block when it is the one the block names.
    void* addr = nullptr;
    uint32_t size = 0;
    if (pl_->hlds && emm_info(pl_->hlds, 0, &addr, &size, nullptr) >= 0 && addr == lds_) {
        const auto at = static_cast<uint64_t>(rec_ - static_cast<const uint8_t*>(addr));
        // The pointer comparison stands first because at has wrapped to a huge value when the
        // record lies before the block. The sum is formed in 64 bits, so a large offset cannot
        // wrap past the size test.
        if (rec_ < static_cast<const uint8_t*>(addr) || at < sizeof(LDS) || at + hd_.offset > size)
            return TFM_EBADLINE;
    }
    return 0;
}

// Appends one run for the style code at soff. The offset goes to tfm_style through pl_->soffset
// and the result comes back in pl_->s, so the caller's LFPB is changed by the analysis.
int32_t Analysis::load_run(int64_t soff, bool frame)
{
    // Style offsets are sums of values from the record, so they can be negative or too large for
    // the 32-bit field.
    if (soff < 0 || soff > INT32_MAX)
        return TFM_EBADLINE;
    pl_->soffset = static_cast<int32_t>(soff);
    int32_t r = tfm_style(pl_);
    if (r < 0)
        return r;
    const TSI& t = pl_->s;
    STYD sd;
    if ((r = emm_get(t.hsty, sizeof(GSH), sizeof(STYD), &sd)) < 0)
        return r;
    Run u;
    u.flags = t.flags;
    // An inline frame is never underlined.
    if (frame)
        u.flags &= ~STF_UNDERLINE;
    u.sheight = static_cast<int32_t>(t.sheight);
    u.baseline = t.baseline;
    u.ascline = t.ascline;
    const auto uh = static_cast<int32_t>(t.uheight), xh = static_cast<int32_t>(t.xheight);
    u.c.soff = static_cast<int32_t>(soff);
    u.c.width = t.width;
    u.c.height = t.height;
    u.c.itoff = t.itoff;
    u.c.hfnt = t.hfnt;
    u.c.trdef = sd.trdef;
    u.c.ordef = sd.ordef;
    u.c.srdef = sd.srdef;
    u.c.base = t.baseline;
    u.c.shadx = t.shadx;
    u.c.shady = t.shady;
    if (t.flags & STF_OUTLINE) {
        // Without an outline outw stays 0, and the boxes computed in run are then not widened.
        u.c.outw = tfm_xcalc(static_cast<int32_t>(sd.owidth), uh, sd.flags & 0x1000);
        u.c.olflg = (t.flags & STF_CLEAROUTLINE) ? int8_t{-1} : int8_t{1};
    }
    u.c.shflg = (t.flags & STF_SHADOW) ? 1 : 0;
    u.uwidth = tfm_xcalc(static_cast<int32_t>(sd.uwidth), uh, sd.flags & 0x4000);
    u.uoff = tfm_xcalc(sd.uoff, uh, sd.flags & 0x2000);
    u.uover = tfm_xcalc(sd.uover, xh, sd.flags & 0x8000);
    // The baseline is scaled to a distance from the font-box top and the underline's offset is
    // added. With a baseline at 20 and an offset of 3, uy is 23; under STF_SUB with a height of 12
    // it is 11.
    u.uy = sat(int64_t{u.uoff} + scale(t.sheight, t.baseline, FNT_UNITS) - ((t.flags & STF_SUB) ? int64_t{t.height} : 0));
    u.urdef = sd.urdef;
    // Growing the vector can move the runs, so references into runs_ taken before this call must
    // not be used after it.
    runs_.push_back(u);
    return 0;
}

// Does nothing when no segment is open, so run may call it unconditionally at the end of the line.
int32_t Analysis::close_segment(Segment& sg, bool have_next, int32_t next_left)
{
    if (!sg.open)
        return 0;
    sg.open = false;
    // The last element's run supplies the attributes. Width and colour references are equal across
    // the segment, but the shadow offsets and uoff are not compared and come from this run.
    const Run& u = runs_[sg.run];
    int32_t hi = sg.hi;
    // A segment ending in a tab reaches to the text behind the tab.
    if (sg.tab_last && have_next)
        hi = sat(int64_t{next_left} + u.uover);
    // The tab rule can move the right end to the left of the start. Such a segment, like an empty
    // one, is dropped.
    if (hi <= sg.lo)
        return 0;
    UDLD d{};
    d.x1 = sg.lo;
    d.x2 = hi;
    d.y = sg.y;
    d.width = u.uwidth;
    d.rdef = u.urdef;
    d.srdef = u.c.srdef;
    d.shadx = u.c.shadx;
    d.shady = u.c.shady;
    d.shflg = u.c.shflg;
    d.offbase = u.uoff;
    (sg.front ? front_ : back_).push_back(d);
    return 0;
}

// Copies a finished table into a new block. An empty table yields handle 0 and success, so handle
// 0 in the result means there is nothing to list.
int32_t Analysis::to_block(const void* p, size_t n, int32_t* ph)
{
    *ph = 0;
    if (n == 0)
        return 0;
    if (n > INT32_MAX)
        return EMM_ENOMEM;
    void* adr = nullptr;
    int32_t h = 0;
    int32_t r = emm_alloc(static_cast<uint32_t>(n), 0, &h, &adr);
    if (r < 0)
        return r;
    // Listed before the remaining step that can fail, so the destructor releases the block if
    // emm_ewrite returns an error.
    handles_.push_back(h);
    std::memcpy(adr, p, n);
    if ((r = emm_ewrite(h)) < 0)
        return r;
    *ph = h;
    return 0;
}

// Reads the text's size and links, walks entries and text together, then stores the boxes and
// builds the blocks. The record is checked first because everything after relies on its length.
int32_t Analysis::run(CHRS* ps, LNSEP* out)
{
    int32_t r = check_record();
    if (r < 0)
        return r;
    uint32_t tsize = 0;
    {
        vxk_store::Block tb;
        uint32_t soff = 0;
        if ((r = vxk_text::open_text(tb, pl_->htxt, false, &nsty_, &soff)) < 0)
            return r;
        // The text size counts from soff, and offsets into s_ are relative to that point. Both the
        // size and the links are copied out because tb ends with this scope.
        tsize = tb.size() - soff;
        links_.resize(nsty_);
        for (uint32_t i = 0; i < nsty_; ++i)
            links_[i] = tb.i32(static_cast<uint32_t>(sizeof(TXT) + 4 * size_t{i}));
    }
    s_ = {pt_, tsize};

    LDSD& d = hd_;
    const CLR lsize = d.lsize;
    out->size = lsize;
    const bool box_cached = d.losize.w != 0 && d.losize.h != 0;
    // The height alone tells whether a shadow box is cached. A rectangle of width 0 and height 1
    // records that the line has no shadow, which is different from not yet computed.
    const bool shadow_cached = d.sosize.h != 0;
    const bool want_box = (flags_ & LNS_BOXES) && !box_cached;
    bool want_shadow = (flags_ & LNS_SHADOW) && !shadow_cached;
    // Without the flag no element needs to be examined, so the answer is recorded at once and the
    // walk may be spared.
    if (want_shadow && !(d.flags & LF_SHADOW)) {
        d.sosize = CLR{0, 0, 0, 1};
        want_shadow = false;
    }
    const bool want_chars = (flags_ & LNS_CHARS) && d.nchars > 0;
    const bool want_lines = (flags_ & LNS_UNDERLINES) && (d.flags & LF_UNDERLINE);
    const bool want_frames = (flags_ & LNS_INLINE) && (d.flags & LF_INLINE);
    // When nothing needs the characters the text is not touched, but the entries are still read to
    // check them and to find the end position.
    const bool walk = d.nchars > 0 && (want_box || want_shadow || want_chars || want_lines || want_frames || ps);

    const int64_t base = int64_t{lds_->txtstart};
    // tindex and sindex are relative to txtstart. The sums are made in 64 bits and tested before
    // the walk uses them as offsets.
    int64_t tpos = base + d.tindex;
    int64_t text_soff = base + d.sindex;
    if (walk && (tpos < 0 || tpos > tsize))
        return TFM_EBADLINE;

    Entries en(rec_ + sizeof(LDSD), d.offset - static_cast<uint32_t>(sizeof(LDSD)));
    std::vector<CHRD> chars;
    std::vector<uint32_t> run_of;  // per element, its run
    std::vector<LNSUBF> frames;
    CLR over{}, shadow{};
    bool any_over = false, any_shadow = false;
    Segment sg;

    // x adds up the differences from 0, while y starts at the top of the line box and is moved by
    // escapes.
    int32_t x = 0, y = lsize.y;
    uint32_t run_left = 0, hidden = 0, ins_left = 0;
    const uint8_t* ins = nullptr;
    int64_t ins_soff = -1;
    bool ext = false;
    int32_t ext_l = 0, ext_r = 0;
    int64_t loaded = -1;
    bool loaded_frame = false;
    // A negative start gets this far only when the text is not walked; the clamp merely keeps the
    // conversion defined.
    auto pos = static_cast<uint32_t>(std::max<int64_t>(tpos, 0));

    // Entries up to the next x-difference.
    auto next_diff = [&](int32_t* pdx) -> int32_t {
        // A positive word announces that many differences, and 0 introduces an escape with its
        // kind. The words 3, 10, 8, 8 place three elements at x 10, 18 and 26. Escapes are met
        // only between such groups and take effect before the next difference.
        while (run_left == 0) {
            int32_t w, kind;
            if (!en.word(&w) || w < 0)
                return TFM_EBADLINE;
            if (w > 0) {
                run_left = static_cast<uint32_t>(w);
                break;
            }
            if (!en.word(&kind))
                return TFM_EBADLINE;
            int32_t a, b;
            switch (kind) {
            case 0:
                if (!en.word(&a))
                    return TFM_EBADLINE;
                y = sat(int64_t{y} + a);
                break;
            // Counts characters that are in the text but not shown. Several such escapes add up
            // until the next element taken from the text.
            case 1:
                if (!en.word(&a) || a < 0)
                    return TFM_EBADLINE;
                hidden += static_cast<uint32_t>(a);
                break;
            // Inserted characters: a is how many there are, and b is the length of the data, which
            // starts with a style sequence. ins points into the record itself, so no copy is made.
            case 2: {
                // b is tested against the style's size before that size is subtracted, so the
                // limit for a cannot be negative.
                if (!en.word(&a) || !en.word(&b) || a < 0 || b < static_cast<int32_t>(sizeof(CCS_STYLE)) ||
                    a > b - static_cast<int32_t>(sizeof(CCS_STYLE)))
                    return TFM_EBADLINE;
                const uint8_t* q = en.bytes(static_cast<uint32_t>(b));
                if (!q || q[0] != CC_STYLE)
                    return TFM_EBADLINE;
                const auto rel = static_cast<int32_t>(be32(q + offsetof(CCS_STYLE, snum)));
                // A value of -1 selects the style in force at the line's start. Any other value is
                // an offset from the line's first character.
                ins_soff = rel == -1 ? base + d.sindex : int64_t{rel} + base + d.tindex;
                ins = q + sizeof(CCS_STYLE);
                ins_left = static_cast<uint32_t>(a);
                break;
            }
            // The left and right extents hold for the next element only; the loop clears ext as
            // soon as it has taken them.
            case 3:
                if (!en.word(&ext_l) || !en.word(&ext_r))
                    return TFM_EBADLINE;
                ext = true;
                break;
            // Both words are read and left unused, which keeps the following entries in step.
            case 4:
                if (!en.word(&a) || !en.word(&b))
                    return TFM_EBADLINE;
                break;
            default: return TFM_EBADLINE;
            }
        }
        if (!en.word(pdx))
            return TFM_EBADLINE;
        --run_left;
        return 0;
    };

    for (uint32_t i = 0; i < d.nchars; ++i) {
        int32_t dx;
        if ((r = next_diff(&dx)) < 0)
            return r;
        x = sat(int64_t{x} + dx);
        const bool explicit_ext = ext;
        ext = false;
        if (!walk)
            continue;
        uint8_t ch, code;
        uint32_t at;
        int64_t soff_el;
        // Inserted characters come before hidden ones are passed and do not advance pos. Their
        // recorded offset is therefore the current text position.
        if (ins_left > 0) {
            ch = code = *ins++;
            --ins_left;
            at = pos;
            soff_el = ins_soff;
        } else {
            // Hidden characters go through next_char so that style codes among them still change
            // the style of what follows.
            for (; hidden > 0; --hidden) {
                uint8_t dummy;
                if (!next_char(s_, &pos, &dummy, &at, &text_soff))
                    return TFM_EBADLINE;
            }
            if (!next_char(s_, &pos, &ch, &at, &text_soff))
                return TFM_EBADLINE;
            // ch may be a substitute, so frames and tabs are recognised by the byte in the text.
            code = s_.p[at];
            soff_el = text_soff;
        }
        const bool frame = code == CC_FRAME;
        // A frame needs a run of its own even at the same style offset, because load_run strips
        // its underline. Returning to an earlier style adds another run; old ones are not
        // searched.
        if (runs_.empty() || soff_el != loaded || frame != loaded_frame) {
            if ((r = load_run(soff_el, frame)) < 0)
                return r;
            loaded = soff_el;
            loaded_frame = frame;
        }
        const auto ri = static_cast<uint32_t>(runs_.size() - 1);
        const Run& u = runs_[ri];
        chars.push_back(CHRD{static_cast<int16_t>(ch - 32), code, x, y, static_cast<int32_t>(at), 0});
        run_of.push_back(ri);

        FKD k{static_cast<int16_t>(ch - 32), u.c.hfnt, u.c.width, u.c.height, u.c.itoff};
        int32_t left = 0, right = 0;
        // The edges matter only for underlines, so they are not fetched otherwise. For a frame
        // both stay 0.
        if (!frame && (want_lines) && (r = fnt_chwidth(&k, &left, &right, nullptr, 0)) < 0)
            return r;

        // The character's cell (or the inline frame's box) with its outline and underline.
        CLR box{x, y, u.c.width, u.c.height};
        if (frame) {
            // The fixed part must lie inside the text and inside the sequence's own length before
            // its fields are read.
            if (at + sizeof(CCS_FRAME) > s_.n || seq_at(s_, at) < sizeof(CCS_FRAME))
                return TFM_EBADLINE;
            const uint8_t* f = s_.p + at;
            const uint32_t idx = be32(f + offsetof(CCS_FRAME, idx));
            const uint32_t fw = be32(f + offsetof(CCS_FRAME, width)), fh = be32(f + offsetof(CCS_FRAME, height));
            if (idx >= nsty_)
                return TFM_EBADLINE;
            const int64_t baseline = int64_t{y} + scale(u.sheight, u.baseline, FNT_UNITS);
            // With the bit set the frame stands on the baseline: at baseline 40 and height 30 its
            // top is at 10. Otherwise its top is set at the ascent line.
            const int64_t above = (f[1] & 1) ? int64_t{fh} : scale(u.sheight, u.baseline - u.ascline, FNT_UNITS);
            // Explicit extents replace the width stored in the text. Extents of -2 and 50 give a
            // box starting at x - 2 and 52 wide.
            box = rect(int64_t{x} + (explicit_ext ? ext_l : 0), baseline - above,
                       explicit_ext ? int64_t{ext_r} - ext_l : int64_t{fw}, fh);
            if (want_frames)
                frames.push_back({links_[idx], box});
        } else {
            const int64_t ow = std::max(u.c.outw, 0);
            // The outline widens every side: a 10 by 20 cell with an outline of 2 becomes 14 by
            // 24.
            box = rect(x - ow, y - ow, u.c.width + 2 * ow, u.c.height + 2 * ow);
            if (u.flags & STF_UNDERLINE) {
                const int64_t th = std::max(u.uwidth, 0), over_ = std::max(u.uover, 0);
                // The band is centred on uy and at least 1 high, so a zero-width underline still
                // counts in the box.
                const CLR band = rect(x - over_, int64_t{y} + u.uy - th / 2, u.c.width + 2 * over_, std::max<int64_t>(th, 1));
                mca_runion(&band, &box);
            }
        }
        if (want_box)
            unite(&over, &any_over, box);
        if (want_shadow && u.c.shflg)
            unite(&shadow, &any_shadow, rect(int64_t{box.x} + u.c.shadx, int64_t{box.y} + u.c.shady, box.w, box.h));

        if (want_lines) {
            const bool takes = (u.flags & STF_UNDERLINE) && (!(flags_ & LNS_SHADOWED) || u.c.shflg);
            const bool front = (u.flags & STF_FRONTLINE) != 0;
            const int32_t uy = sat(int64_t{y} + u.uy);
            const Run* sr = sg.open ? &runs_[sg.run] : nullptr;
            const bool same = sr && takes && sg.front == front && sg.y == uy && sr->uwidth == u.uwidth &&
                              same_rdef(sr->urdef, u.urdef) && same_rdef(sr->c.srdef, u.c.srdef);
            // The segment closes before this element is added, and gets the element's left edge so
            // that a trailing tab can reach it, even if the element has no underline.
            if (sg.open && !same && (r = close_segment(sg, true, sat(int64_t{x} + left))) < 0)
                return r;
            if (takes) {
                const int32_t a = sat(int64_t{x} + left - u.uover), b = sat(int64_t{x} + right + u.uover);
                if (!sg.open) {
                    // min and max keep lo at or below hi even when a negative uover swaps the two
                    // ends.
                    sg = Segment{true, front, std::min(a, b), std::max(a, b), uy, ri, false};
                } else {
                    sg.lo = std::min({sg.lo, a, b});
                    sg.hi = std::max({sg.hi, a, b});
                    sg.run = ri;
                }
                sg.tab_last = code == CC_TAB;
            }
        }
    }
    // No text follows, so a segment ending in a tab keeps the tab's own edge.
    if (want_lines && (r = close_segment(sg, false, 0)) < 0)
        return r;
    int32_t dx;
    // The record holds one more difference than elements; it leads from the last element to the
    // end of the line.
    if ((r = next_diff(&dx)) < 0)
        return r;
    out->lxpos = sat(int64_t{x} + dx);

    // Boxes: computed ones are kept in the record, relative to the line box.
    if (box_cached)
        out->losize = rect(int64_t{lsize.x} + d.losize.x, int64_t{lsize.y} + d.losize.y, d.losize.w, d.losize.h);
    else if (want_box && any_over) {
        out->losize = over;
        // With the line at 100 and the box at 98, -2 is stored, which stays right when the line
        // box moves.
        d.losize = rect(int64_t{over.x} - lsize.x, int64_t{over.y} - lsize.y, over.w, over.h);
    }
    // These changes reach only the header copy. The copy further down writes both boxes at once,
    // which needs sosize to follow losize directly in LDSD.
    if (want_shadow) {
        if (any_shadow) {
            out->sosize = shadow;
            d.sosize = rect(int64_t{shadow.x} - lsize.x, int64_t{shadow.y} - lsize.y, shadow.w, shadow.h);
        } else {
            d.sosize = CLR{0, 0, 0, 1};
        }
    } else if (shadow_cached && d.sosize.w != 0) {
        // The no-shadow mark has width 0 and does not get here, so out->sosize stays empty for it.
        out->sosize = rect(int64_t{lsize.x} + d.sosize.x, int64_t{lsize.y} + d.sosize.y, d.sosize.w, d.sosize.h);
    }

    // The boxes computed, kept for the next analysis.
    std::memcpy(rec_ + offsetof(LDSD, losize), &d.losize, 2 * sizeof(CLR));

    if (want_chars) {
        std::vector<uint8_t> tab(chars.size() * sizeof(CHRD) + runs_.size() * sizeof(CHRS));
        for (size_t i = 0; i < chars.size(); ++i) {
            // The table holds all CHRD and then all CHRS, and os is a byte offset from its start.
            // With 5 characters, run 1 lies at 5 * sizeof(CHRD) + sizeof(CHRS).
            chars[i].os = static_cast<uint32_t>(chars.size() * sizeof(CHRD) + run_of[i] * sizeof(CHRS));
            std::memcpy(tab.data() + i * sizeof(CHRD), &chars[i], sizeof(CHRD));
        }
        for (size_t i = 0; i < runs_.size(); ++i)
            std::memcpy(tab.data() + chars.size() * sizeof(CHRD) + i * sizeof(CHRS), &runs_[i].c, sizeof(CHRS));
        if ((r = to_block(tab.data(), tab.size(), &out->hchrtab)) < 0)
            return r;
    }
    if (want_lines) {
        if ((r = to_block(back_.data(), back_.size() * sizeof(UDLD), &out->hbulst)) < 0 ||
            (r = to_block(front_.data(), front_.size() * sizeof(UDLD), &out->hfulst)) < 0)
            return r;
    }
    if (want_frames && (r = to_block(frames.data(), frames.size() * sizeof(LNSUBF), &out->hsflst)) < 0)
        return r;
    // *ps receives the style of the last element and is left untouched when no run was loaded.
    if (ps && !runs_.empty())
        *ps = runs_.back().c;
    // From here the caller owns the blocks. This must stay behind the last step that can fail, or
    // the blocks would leak on an error.
    handles_.clear();
    return 0;
}

}  // namespace

int32_t tfm_lnsep(LDS* plds, LDSD* pldsd, uint8_t* pt, uint32_t flags, LFPB* plfpb, CHRS* ps, LNSEP* pp, void*)
{
    *pp = LNSEP{};
    if (!plds || !pldsd || !pt || !plfpb)
        return TFM_EBADLINE;
    return vxk_store::guarded([&] {
        Analysis a(plds, pldsd, pt, flags, plfpb);
        LNSEP out{};
        // run may set handles in out and then fail, and the destructor releases those blocks.
        // Hence *pp is filled only on success and otherwise stays zeroed.
        int32_t r = a.run(ps, &out);
        if (r == 0)
            *pp = out;
        return r;
    });
}
