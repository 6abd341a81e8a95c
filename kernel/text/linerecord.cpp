// What the line setter does once a line's elements stand: the gaps of leader tabs filled with the
// ruler's leader characters, and the elements written as one line record into the frame's
// formatted lines.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lineint.h"
#include "store/access.h"
#include "vxk/store.h"
#include "walk.h"

using vxk_store::Block;
using vxk_text::be32;

namespace vxk_line {

namespace {

// The edge met first in the element's own direction: xpos + lmg when it runs left to right, xpos +
// rmg when right to left.
int32_t near_edge(const FSD& e) { return sat(int64_t{e.xpos} + ((e.flags & FSD_RTL) ? e.rmg : e.lmg)); }
int32_t far_edge(const FSD& e) { return sat(int64_t{e.xpos} + ((e.flags & FSD_RTL) ? e.lmg : e.rmg)); }

// Differences as the record stores them: a 32-bit word that adds back to the value.
int32_t wrapped(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Leader characters of one line at most: a pattern of a unit or two across a wide gap (a damaged
// style) must not fill memory.
constexpr size_t kMaxLeaders = 10000;

// UINT32_MAX stands for no style: a negative offset, or a code that does not fit in the stream.
// Areas with it sort last and form one list.
uint32_t style_index(Stream s, int32_t soffset)
{
    if (soffset < 0 || seq_at(s, static_cast<uint32_t>(soffset)) < sizeof(CCS_STYLE))
        return UINT32_MAX;
    return be32(s.p + soffset + offsetof(CCS_STYLE, snum));
}

}  // namespace

// A gap runs from the far edge of the element before, or from the start margin for the line's
// first element, to the near edge of the element flagged FSD_LEADER.
void create_lt_area(const std::vector<FSD>& el, int32_t lmarg, int32_t rmarg, Stream s, LeaderAreas* pla)
{
    std::vector<LTABAREA> areas;
    for (size_t i = 0; i < el.size(); ++i) {
        const FSD& e = el[i];
        if (!(e.flags & FSD_LEADER))
            continue;
        const bool rtl = (e.flags & FSD_RTL) != 0;
        int32_t from = i > 0 ? far_edge(el[i - 1]) : (rtl ? rmarg : lmarg);
        int32_t to = near_edge(e);
        // Right to left the gap comes out reversed: an element ending at 900 and the next
        // beginning at 400 give 900 to 400, stored as 400 to 900.
        if (from > to)
            std::swap(from, to);
        areas.push_back({from, to, style_index(s, e.soffset), static_cast<uint32_t>(i)});
    }
    // The merge below looks at the last area alone, and the lists need areas of one style side by
    // side; this order serves both.
    std::sort(areas.begin(), areas.end(), [](const LTABAREA& a, const LTABAREA& b) {
        return a.style_idx != b.style_idx ? a.style_idx < b.style_idx : a.leftx < b.leftx;
    });
    // Areas of one style that overlap or touch become their union.
    pla->areas.clear();
    for (const LTABAREA& a : areas) {
        if (!pla->areas.empty()) {
            LTABAREA& b = pla->areas.back();
            if (b.style_idx == a.style_idx && a.leftx <= b.rightx) {
                // 100 to 200 and 150 to 300 become 100 to 300, and fsd_idx follows the right edge.
                // An area wholly inside the last one changes nothing.
                if (a.rightx > b.rightx) {
                    b.rightx = a.rightx;
                    b.fsd_idx = a.fsd_idx;
                }
                continue;
            }
        }
        pla->areas.push_back(a);
    }
    pla->lists.clear();
    // Lists are built once areas is complete, because they hold pointers into it that a further
    // push_back could leave dangling.
    for (LTABAREA& a : pla->areas) {
        if (pla->lists.empty() || pla->lists.back().style_idx != a.style_idx)
            pla->lists.push_back({a.style_idx, 0, &a});
        ++pla->lists.back().narea;
    }
}

// New elements are gathered in made and merged into el at the very end, so el is unchanged
// whenever the result is not 0. This also keeps the indexes in the areas and the references into
// el valid during the loop.
int32_t leader_chars(LFPB* pp, CCHDES* cc, std::vector<FSD>& el, int32_t lmarg, int32_t rmarg, Stream s)
{
    RulerCode rc;
    if (!ruler_code(s, pp->lastrul, &rc) || rc.nltchr == 0)
        return 0;
    LeaderAreas la;
    create_lt_area(el, lmarg, rmarg, s, &la);
    const int32_t before = pp->soffset;

    struct Made {
        uint32_t at;  // in front of this element
        FSD e;
    };
    std::vector<Made> made;
    int32_t r = 0;
    for (const LTABLST& lst : la.lists) {
        const FSD& owner = el[lst.first->fsd_idx];
        pp->soffset = owner.soffset;
        if ((r = tfm_style(pp)) < 0)
            break;
        const TSI& st = pp->s;
        const bool rtl = (st.flags & STF_RTL) != 0;
        const uint32_t n = rc.nltchr;
        std::vector<FKD> keys(n);
        std::vector<int32_t> step(n), left(n), right(n);
        for (uint32_t i = 0; i < n; ++i) {
            // Keys count characters from 32 on: a space gives 0, a full stop (46) gives 14.
            keys[i] = FKD{static_cast<int16_t>(rc.leaders[i] - 32), st.hfnt, st.width, st.height, st.itoff};
            if ((r = fnt_chwidth(&keys[i], &left[i], &right[i], nullptr, 0)) < 0)
                break;
        }
        if (r < 0)
            break;
        // The pattern: the advances from each leader character to the next in the cycle.
        int64_t width = 0;
        int32_t narrowest = INT32_MAX;
        for (uint32_t i = 0; i < n && r >= 0; ++i) {
            const FKD& a = keys[i];
            // The last character is paired with the first, as the pattern repeats: three
            // characters give the pairs 0-1, 1-2 and 2-0, and a single one is kerned against
            // itself.
            const FKD& b = keys[(i + 1) % n];
            int32_t d = 0;
            // Right to left the next character stands on the left, so the pair is handed over in
            // swapped order. An error ends the loop through its condition, and the step computed
            // from it is never used.
            r = rtl ? fnt_kern(&b, &a, st.flags, &d) : fnt_kern(&a, &b, st.flags, &d);
            step[i] = d + (rc.leaders[i] == ' ' ? st.wspace : st.cspace);
            width += step[i];
            narrowest = std::min(narrowest, right[i] - left[i]);
        }
        if (r < 0)
            break;
        // A cycle that does not advance would divide by zero or never reach the gap's end. One
        // below a third of the narrowest glyph is refused too: with a glyph of 300, a width of 90
        // is under the limit of 100.
        if (width <= 0 || width < narrowest / 3) {
            r = critical(cc, TFM_ELEADER, el.front().toffset);
            // Told to go on, the line gets no leaders at all: those made for earlier styles are
            // dropped and later styles are not tried.
            if (r == 0)
                made.clear();
            break;
        }
        // Anchored at the line's start margin, so that the leaders of lines with one margin line up.
        int32_t k0 = 0;
        if ((r = rtl ? fnt_kern(&keys[0], nullptr, st.flags, &k0) : fnt_kern(nullptr, &keys[0], st.flags, &k0)) < 0)
            break;
        const int64_t anchor = rtl ? int64_t{rmarg} - k0 : int64_t{lmarg} + k0;
        const int64_t ws = std::max(st.wspace, 0);
        for (uint32_t a = 0; a < lst.narea; ++a) {
            const LTABAREA& ar = lst.first[a];
            // A word space stays free at both ends: with ws 200, a gap from 1000 to 5000 takes
            // glyphs between 1200 and 4800. A negative word space counts as 0.
            const int64_t lo = int64_t{ar.leftx} + ws, hi = int64_t{ar.rightx} - ws;
            if (lo >= hi)
                continue;
            // Whole cycles up to the area, then character by character.
            const int64_t dist = rtl ? anchor - hi : lo - anchor;
            // Starts one cycle early, so that a character reaching into the area is not missed.
            // With anchor 0, width 300 and lo 1200, 4 - 1 = 3 cycles put p at 900, and the loop
            // skips what lies before 1200.
            int64_t cycles = dist > 0 ? dist / width - 1 : 0;
            cycles = std::max<int64_t>(cycles, 0);
            int64_t p = rtl ? anchor - cycles * width : anchor + cycles * width;
            const FSD& end = el[ar.fsd_idx];
            for (uint32_t i = 0;; i = (i + 1) % n) {
                const int64_t gl = p + left[i], gr = p + right[i];
                // The first glyph to pass the gap's end stops the filling. The limit on made
                // counts the whole line, not one gap.
                if ((rtl ? gl < lo : gr > hi) || made.size() >= kMaxLeaders)
                    break;
                // A glyph that begins before the gap is left out, but p still advances, which
                // keeps the pattern in step with the margin.
                if (rtl ? gr <= hi : gl >= lo) {
                    // The copy takes over the offsets, style and base line of the element ending
                    // the gap. Its flags are then cut down to direction and FSD_MADE, so that tab,
                    // leader or fill marks are not repeated.
                    FSD e = end;
                    e.element = e.ascii = rc.leaders[i];
                    e.flags = static_cast<uint16_t>((end.flags & FSD_RTL) | FSD_MADE);
                    e.xpos = static_cast<int32_t>(p);
                    e.lmg = left[i];
                    e.rmg = right[i];
                    e.fkd = keys[i];
                    made.push_back({ar.fsd_idx, e});
                }
                p += rtl ? -step[i] : step[i];
            }
        }
    }
    // The style in force before is loaded again on every path.
    pp->soffset = before;
    int32_t r2 = before >= 0 ? tfm_style(pp) : 0;
    if (r != 0)
        return r < 0 && r2 < 0 ? EMM_ECLEANUP : r;
    if (r2 < 0)
        return r2;
    // Made elements stand in style order, while the merge below needs ascending positions. The
    // sort must be stable to keep the characters of one gap in the order they were laid out.
    std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.at < b.at; });
    std::vector<FSD> out;
    out.reserve(el.size() + made.size());
    size_t m = 0;
    for (size_t i = 0; i < el.size(); ++i) {
        for (; m < made.size() && made[m].at == i; ++m)
            out.push_back(made[m].e);
        out.push_back(el[i]);
    }
    el.swap(out);
    return 0;
}

// With nothing reserved, a need of 4 inserts 516 bytes, enough for 128 more words without another
// insertion. Growing renews base and cur, so pointers taken from them before the call must not be
// used after it.
int32_t reserve_space(DINSPB* pd, uint32_t need)
{
    if (uint64_t{pd->used} + need <= pd->total)
        return 0;
    const uint64_t add = uint64_t{need} + 512;
    // Keeps the end of the reserved room within a signed 32-bit offset.
    if (uint64_t{pd->off} + pd->total + add > INT32_MAX)
        return EMM_ENOMEM;
    void* p = nullptr;
    int32_t r = emm_ins(pd->hlds, pd->off + pd->total, static_cast<uint32_t>(add), &p);
    if (r < 0)
        return r;
    // Counted before the block is looked up again, so that the caller removes this room too if
    // that fails.
    pd->total += static_cast<uint32_t>(add);
    uint32_t size = 0;
    if ((r = emm_info(pd->hlds, 0, &p, &size, nullptr)) < 0)
        return r;
    pd->base = static_cast<uint8_t*>(p) + pd->off;
    pd->cur = pd->base + pd->used;
    return 0;
}

namespace {

// Writes a record through the insertion block.
class RecordWriter {
public:
    explicit RecordWriter(DINSPB* pd) : d_(pd) {}

    // src must lie outside the block, since making room may move the block before the copy.
    int32_t bytes(const void* src, uint32_t n)
    {
        int32_t r = reserve_space(d_, n);
        if (r < 0)
            return r;
        std::memcpy(d_->cur, src, n);
        d_->cur += n;
        d_->used += n;
        return 0;
    }
    int32_t word(int32_t v) { return bytes(&v, 4); }
    int32_t words(std::initializer_list<int32_t> vs)
    {
        for (int32_t v : vs)
            if (int32_t r = word(v); r < 0)
                return r;
        return 0;
    }
    // A difference into the open run, or a new run of one.
    int32_t diff(int32_t v)
    {
        // A run is a count followed by its differences, for example 3, a, b, c. Its place is kept
        // as an offset because the block may move, and the count is brought up to date after each
        // difference.
        if (run_ < 0) {
            run_ = d_->used;
            count_ = 0;
            if (int32_t r = word(0); r < 0)
                return r;
        }
        if (int32_t r = word(v); r < 0)
            return r;
        ++count_;
        std::memcpy(d_->base + run_, &count_, 4);
        return 0;
    }
    // Needed before any other entry is written, or later differences would be counted into a run
    // they do not follow. Other entries begin with 0, which a run holding a difference never does.
    void close_run() { run_ = -1; }
    void patch(uint32_t at, const void* src, uint32_t n) { std::memcpy(d_->base + at, src, n); }

private:
    DINSPB* d_;
    int64_t run_ = -1;
    uint32_t count_ = 0;
};

// A failure may leave part of the record written; fsd_to_lds takes it out again.
int32_t write_record(RecordWriter& w, const LFPB* pp, const FSD* el, uint32_t n, const LineHead& h)
{
    LDSD hd{};
    hd.flags = h.flags | (n > 0 && (el[0].flags & FSD_RTL) ? LF_RTL : 0);
    // Offsets are relative to foffset and may be negative: with foffset 1000, a line at 1200
    // stores 200 and a ruler code at 300 stores -700.
    hd.tindex = h.start - pp->foffset;
    hd.txtsize = h.end - h.start;
    hd.rindex = h.roff - pp->foffset;
    hd.sindex = h.soff - pp->foffset;
    hd.lsize = h.lsize;
    hd.baseline = h.ascent;
    hd.nchars = n;
    int32_t r = w.bytes(&hd, sizeof hd);
    if (r < 0)
        return r;

    // A drop capital: its glyphs united, its box the first entry.
    uint32_t k = 0;
    CLR dc{};
    // Drop-capital elements count only at the front of the line; k ends at the first element
    // behind them, whose hdist widens the box.
    for (; k < n && (el[k].flags & FSD_DROPCAP); ++k) {
        const CLR g{el[k].xpos + el[k].bbox.x, el[k].bbox.y, el[k].bbox.w, el[k].bbox.h};
        if (k == 0)
            dc = g;
        else
            mca_runion(&g, &dc);
    }
    if (k > 0) {
        const int64_t width = int64_t{dc.x} + dc.w + (k < n ? el[k].hdist : 0);
        if ((r = w.words({0, 4, static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)),
                          static_cast<int32_t>(dc.h)})) < 0)
            return r;
    }

    int32_t prev_v = 0, prev_x = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const FSD& e = el[i];
        // Vertical place of the element, stored as a change when it differs from the one before.
        // With ascent 900, a font box whose base line is at 700 moves down 200; a drop capital
        // moves so that the top of its united box is at 0.
        const int32_t v = (e.flags & FSD_DROPCAP) ? sat(-int64_t{dc.y}) : sat(int64_t{h.ascent} - e.ybase);
        if (v != prev_v) {
            w.close_run();
            if ((r = w.words({0, 0, wrapped(v, prev_v)})) < 0)
                return r;
            prev_v = v;
        }
        auto run_of = [&](uint16_t flag) {
            uint32_t m = 0;
            while (i + m < n && (el[i + m].flags & flag))
                ++m;
            return m;
        };
        // Written once, at the first element of a run, with the run's length.
        if ((e.flags & FSD_INSTEAD) && (i == 0 || !(el[i - 1].flags & FSD_INSTEAD))) {
            w.close_run();
            if ((r = w.words({0, 1, static_cast<int32_t>(run_of(FSD_INSTEAD))})) < 0)
                return r;
        }
        if ((e.flags & FSD_MADE) && (i == 0 || !(el[i - 1].flags & FSD_MADE))) {
            const uint32_t m = run_of(FSD_MADE);
            w.close_run();
            if ((r = w.words({0, 2, static_cast<int32_t>(m), static_cast<int32_t>(m + 6)})) < 0)
                return r;
            // The style of the inserted characters: its code's offset from the line start.
            const int32_t rel = e.soffset >= h.start ? e.soffset - h.start : -1;
            // The snum field carries the offset here, not a style number; -1 says that the code
            // lies before the line's text.
            std::vector<uint8_t> b(sizeof(CCS_STYLE), 0);
            b[0] = CC_STYLE;
            vxk_text::put_be32(b.data() + offsetof(CCS_STYLE, snum), static_cast<uint32_t>(rel));
            for (uint32_t j = 0; j < m; ++j)
                b.push_back(el[i + j].ascii);
            // Zeros pad the bytes to a multiple of four: 9 become 12, and 12 stay.
            b.resize((b.size() + 3) & ~size_t{3}, 0);
            if ((r = w.bytes(b.data(), static_cast<uint32_t>(b.size()))) < 0)
                return r;
        }
        if (e.flags & FSD_FILL) {
            w.close_run();
            if ((r = w.words({0, 3, e.lmg, e.rmg})) < 0)
                return r;
        }
        if ((r = w.diff(wrapped(e.xpos, prev_x))) < 0)
            return r;
        prev_x = e.xpos;
    }
    // The way from the last element to the line's end closes the record, so n elements give n + 1
    // differences and an empty line still has one.
    return w.diff(wrapped(h.endx, prev_x));
}

}  // namespace

int32_t fsd_to_lds(const LFPB* pp, const FSD* el, uint32_t n, const LineHead& h)
{
    return vxk_store::guarded([&]() -> int32_t {
        Block b;
        int32_t r = vxk_store::open_record(b, pp->hlds, RK_LDS, sizeof(LDS), true);
        if (r < 0)
            return r;
        // An offset equal to the block's size is allowed and appends the record.
        if (pp->loffset < static_cast<int32_t>(sizeof(LDS)) || static_cast<uint32_t>(pp->loffset) > b.size())
            return TFM_EBADLINE;
        DINSPB d{b.handle(), static_cast<uint32_t>(pp->loffset), 0, 0, b.p() + pp->loffset, b.p() + pp->loffset};
        RecordWriter w(&d);
        r = write_record(w, pp, el, n, h);
        if (r == 0) {
            // The size is known only now; it goes into the record's first four bytes and leaves
            // out the spare room deleted next.
            w.patch(0, &d.used, 4);
            if (d.total > d.used && (r = emm_del(d.hlds, d.off + d.used, d.total - d.used)) >= 0) {
                d.total = d.used;
                r = 0;
            }
        }
        // If deleting the spare room failed, total still includes it, so record and spare go
        // together.
        if (r < 0) {
            // Nothing of a record that could not be written stays behind.
            if (d.total > 0 && emm_del(d.hlds, d.off, d.total) < 0)
                return EMM_ECLEANUP;
            return r;
        }
        return static_cast<int32_t>(d.used);
    });
}

}  // namespace vxk_line
