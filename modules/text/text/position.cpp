// Positions in a chain: a text offset tied to its frame, formatted line and character cell, with
// the line table of a frame and the cell table of a line built from the formatter's line records,
// hit tests of points and the order of two positions.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "tables.h"
#include "text.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"

using ltx::Locked;

namespace {

// Ties text offsets and points on the page to a frame, a line and a cell. llp_creline builds a
// frame's line table from the formatter's records, and llp_crecell replays one record's placement
// stream against the text to build the cells. llp_crpos uses both to go from an offset to a
// position, llp_xypos to go from a point. The tables are counted handles shared between positions:
// llp_initpos and llp_copypos add a count, llp_delpos gives it back, and a D_POS must not be
// copied or dropped without them.
constexpr uint32_t kCodeEnds[] = {CC_HYPHEOL, CC_PARA, CC_PIPE, CC_SEOL, CC_HEOL, CC_VPARA};
// Result of pip_prev and pip_next where the chain ends. llp_crpos takes it as the end of its walk,
// not as a failure.
constexpr int32_t kChainEnd = -176;

// Sums of placement values saturate: damaged records must not overflow.
int32_t sat_add(int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }

bool line_ending(uint8_t c) { return std::find(std::begin(kCodeEnds), std::end(kCodeEnds), c) != std::end(kCodeEnds); }

// The line records of an LDS block, each checked against the block.
struct Records {
    std::vector<uint32_t> off;
    std::vector<LDSD> d;
};
// Walks the records by their offset field, the full length of a record with its header. Leftover
// bytes too few for a header are ignored.
int32_t read_records(const Locked& b, Records* out)
{
    if (!b.has(0, sizeof(LDS)))
        return TFM_EBADLINE;
    for (uint64_t pos = sizeof(LDS); pos + sizeof(LDSD) <= b.size();) {
        const LDSD d = b.at<LDSD>(uint32_t(pos));
        // A length below the header size is rejected. A zero would keep the loop on the same
        // record for ever.
        if (d.offset < sizeof(LDSD) || !b.has(pos, d.offset))
            return TFM_EBADLINE;
        out->off.push_back(uint32_t(pos));
        out->d.push_back(d);
        pos += d.offset;
    }
    return 0;
}

// Placement-stream words of one line record, never read past its end.
class Words {
public:
    Words(const uint8_t* p, uint32_t n) : p_(p), n_(n / 4) {}
    bool word(int32_t* pv)
    {
        if (i_ >= n_)
            return false;
        // memcpy reads the word without asking for alignment of the byte buffer.
        std::memcpy(pv, p_ + 4 * i_++, 4);
        return true;
    }
    bool skip_bytes(uint32_t bytes)
    {
        // Skipped data fills whole words: 5 bytes take 2 words.
        const uint32_t w = (bytes + 3) / 4;
        if (w > n_ - i_)
            return false;
        i_ += w;
        return true;
    }

private:
    const uint8_t* p_;
    uint32_t n_;
    uint32_t i_ = 0;
};

// The style of a cell: loaded through the formatter's style loader when its code changes.
struct StyleCache {
    explicit StyleCache(const D_FRAME* pf)
    {
        lf.htxt = pf->htxt;
        lf.hfntlst = pf->hfntlst;
        lf.hfrh = pf->hfrh;
        lf.hftx = pf->hftx;
        lf.hlds = pf->hlds;
        lf.roffset = lf.lastrul = lf.laststy = -1;
    }
    LFPB lf{};
    // No offset is -2, and -1 stands for no style, so the first call to load cannot be mistaken
    // for a repeat.
    int32_t loaded = -2;
    int32_t load(int32_t soff)
    {
        if (soff == loaded)
            return 0;
        lf.soffset = soff;
        // Without a style offset the loader is given text offset 0.
        lf.toffset = soff < 0 ? 0 : soff;
        const int32_t r = tfm_style(&lf);
        if (r < 0)
            return r;
        loaded = soff;
        return 0;
    }
    // topline is a fraction of the style height in units of 1/16384: 8192 with a height of 200
    // gives 100. The product is formed in 64 bits.
    int32_t topline() const { return int32_t(int64_t(lf.s.topline) * lf.s.sheight / 16384); }
};

int32_t make_table(const void* entries, uint32_t n, uint32_t esize, int32_t* ph)
{
    return llg_table(n, esize, entries, ph);
}

// Releases a table count; with an earlier error its failure makes the result -16.
int32_t release(int32_t* ph, int32_t status)
{
    if (*ph == 0)
        return status;
    // Clearing the handle after giving up the count makes a second release of the same handle do
    // nothing.
    const int32_t r = llg_access(*ph, -1);
    *ph = 0;
    if (r < 0)
        return status < 0 ? LT_ECLEANUP : r;
    return status;
}

// The cell of a line whose offset equals toff, else the one with the smallest offset above it, else
// the last.
int32_t fn_c_toff(int32_t hcoff, int32_t toff, uint32_t* pidx)
{
    // Cells stand in order of x, not of offset, so all must be looked at. With offsets 10, 12 and
    // 15, offset 13 finds the cell of 15, and 20 finds the last cell, which is the line end.
    std::vector<E_CELL> cells;
    const int32_t r = ltx::all(hcoff, &cells);
    if (r < 0)
        return r;
    if (cells.empty())
        return LT_EOUTSIDE;
    int64_t best = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].toff == toff) {
            *pidx = uint32_t(i);
            return 0;
        }
        if (cells[i].toff > toff && (best < 0 || cells[i].toff < cells[size_t(best)].toff))
            best = int64_t(i);
    }
    *pidx = best >= 0 ? uint32_t(best) : uint32_t(cells.size() - 1);
    return 0;
}

// The frame parts of the editing state that may serve a position in frame hfrh.
const D_FRAME* shared_frame(const D_TED* pdt, int32_t hfrh)
{
    if (!pdt)
        return nullptr;
    // Candidates count just while their part of the editing state is valid and has a line table.
    // The result carries no new count; llp_initpos adds one for the caller.
    const D_FRAME* cands[] = {pdt->state ? &pdt->f : nullptr, pdt->b.valid ? &pdt->b.start.f : nullptr,
                              pdt->b.valid ? &pdt->b.end.f : nullptr, pdt->c.valid ? &pdt->c.pos.f : nullptr,
                              pdt->r.valid ? &pdt->r.pos.f : nullptr};
    for (const D_FRAME* f : cands)
        if (f && f->hfrh == hfrh && f->hloff)
            return f;
    return nullptr;
}
const D_POS* shared_line(const D_TED* pdt, int32_t hfrh, int32_t hloff, uint32_t num)
{
    if (!pdt)
        return nullptr;
    const D_POS* cands[] = {pdt->b.valid ? &pdt->b.start : nullptr, pdt->b.valid ? &pdt->b.end : nullptr,
                            pdt->c.valid ? &pdt->c.pos : nullptr};
    // The line table handle must match too: a cell table made for an older line table of the same
    // frame would not fit the present line numbers.
    for (const D_POS* p : cands)
        if (p && p->f.hfrh == hfrh && p->f.hloff == hloff && p->l.num == num && p->l.hcoff)
            return p;
    return nullptr;
}

}  // namespace

int32_t llp_line(int32_t hloff, uint32_t idx, E_LINE* pe) { return ltx::entry(hloff, idx, pe); }
int32_t llp_cell(int32_t hcoff, uint32_t idx, E_CELL* pe) { return ltx::entry(hcoff, idx, pe); }
int32_t llp_nline(int32_t hloff, uint32_t* pn) { return ltx::entries(hloff, sizeof(E_LINE), pn); }
int32_t llp_ncell(int32_t hcoff, uint32_t* pn) { return ltx::entries(hcoff, sizeof(E_CELL), pn); }

int32_t llp_ldsd(int32_t hlds, uint32_t off, LDSD* pd) { return emm_get(hlds, off, sizeof(LDSD), pd); }

// Builds the table of a frame's lines from its LDS block. A missing block or one without records
// gives LT_ENOLINE, which llp_crdframe can accept for an empty frame.
int32_t llp_creline(int32_t hlds, int32_t* phtab)
{
    *phtab = 0;
    if (hlds == 0)
        return LT_ENOLINE;
    Records recs;
    {
        Locked b(hlds);
        if (b.status() < 0)
            return b.status();
        const int32_t r = read_records(b, &recs);
        if (r < 0)
            return r;
    }
    const size_t n = recs.off.size();
    if (n == 0)
        return LT_ENOLINE;
    std::vector<E_LINE> tab(n);
    for (size_t i = 0; i < n; ++i)
        tab[i] = E_LINE{recs.off[i], recs.d[i].lsize};
    // A run of lines at one y reaches down to the next y; the last run keeps its own height.
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && tab[j].size.y == tab[i].size.y)
            ++j;
        if (j < n) {
            // With lines at y 0, 0 and 300, the first two become 300 high, which leaves no gap for
            // hit tests. At least 1 is kept in case the next y lies higher up.
            const int64_t h = std::max<int64_t>(int64_t(tab[j].size.y) - tab[i].size.y, 1);
            for (size_t k = i; k < j; ++k)
                tab[k].size.h = uint32_t(h);
        }
        i = j;
    }
    return make_table(tab.data(), uint32_t(n), sizeof(E_LINE), phtab);
}

// With a text start of 500 and sindex -120 the style stands at 380. The result -1 means no usable
// style; llp_crecell then leaves such cells without style adjustments.
int32_t line_style_offset(const LDS& lds, const LDSD& d)
{
    // In a later frame of the chain the style in force stands before the frame's start: the line
    // names it by a negative distance.
    const int64_t soff = int64_t(lds.txtstart) + d.sindex;
    return soff < 0 || soff > INT32_MAX ? -1 : int32_t(soff);
}

// Builds the cells of one line in three passes: the stream and the text give offsets and places,
// the styles correct x, y and direction, and a sort by x gives the widths. The line end is always
// the last cell, on which fn_c_toff, lp_cinfo and llp_crpos rely.
int32_t llp_crecell(const D_FRAME* pf, uint32_t loff, int32_t* phtab)
{
    *phtab = 0;
    LDS lds{};
    Records recs;
    std::vector<uint8_t> stream_words;
    size_t li = 0;
    {
        Locked b(pf->hlds);
        if (b.status() < 0)
            return b.status();
        int32_t r = read_records(b, &recs);
        if (r < 0)
            return r;
        lds = b.at<LDS>(0);
        // loff must be the exact start of a record. An offset from an outdated line table is
        // refused here instead of being read as a record.
        auto it = std::find(recs.off.begin(), recs.off.end(), loff);
        if (it == recs.off.end())
            return TFM_EBADLINE;
        li = size_t(it - recs.off.begin());
        const uint8_t* p = b.data() + loff + sizeof(LDSD);
        // The stream is copied so that it can still be read after the block's lock ends with this
        // scope.
        stream_words.assign(p, p + (recs.d[li].offset - sizeof(LDSD)));
    }
    const LDSD& d = recs.d[li];
    const int64_t base = lds.txtstart;
    const int64_t tstart = base + d.tindex;
    // A line's text runs up to the start of the next record; for the last record it runs to the
    // end of the frame's text.
    const int64_t tend = li + 1 < recs.d.size() ? base + recs.d[li + 1].tindex : base + lds.txtsize;
    // The line pitch: down to the next line record at another y.
    int64_t pitch = d.lsize.h;
    for (size_t k = li + 1; k < recs.d.size(); ++k)
        if (recs.d[k].lsize.y != d.lsize.y) {
            pitch = int64_t(recs.d[k].lsize.y) - d.lsize.y;
            break;
        }
    const bool rtl_line = (d.flags & LF_RTL) != 0;

    const ltx::TextLock tl(pf->htxt);
    if (tl.status() < 0)
        return tl.status();
    const uint8_t* pt = tl.data();
    const uint32_t tsize = tl.size();
    if (tstart < 0 || tend < tstart || tend > tsize)
        return TFM_EBADLINE;
    std::vector<E_CELL> cells;
    std::vector<char> after_cap;  // the cell follows a drop-capital command
    int64_t cap_h = -1;
    {
        Words w(stream_words.data(), uint32_t(stream_words.size()));
        // run_left counts advances still to come in the present run, group_m the text characters
        // covered by the next element, and ins_left the inserted characters that stand for no text
        // of their own.
        uint32_t run_left = 0, group_m = 0, ins_left = 0;
        bool group = false, cap_pending = false;
        int32_t x = 0, y = 0;
        int64_t soff = line_style_offset(lds, d);
        uint32_t pos = uint32_t(tstart);
        const auto bad = [] { return TFM_EBADLINE; };
        // The next advance, with the commands in front of it.
        auto next = [&](int32_t* pdx) -> bool {
            // A positive word opens a run of that many advances, and a zero announces a command.
            // The words 0, 0, 40, 2, 100, 110 move y by 40 and then give advances of 100 and 110,
            // which puts two cells at x 100 and 210.
            while (run_left == 0) {
                int32_t n, kind, a, b;
                if (!w.word(&n) || n < 0)
                    return false;
                if (n > 0) {
                    run_left = uint32_t(n);
                    break;
                }
                if (!w.word(&kind))
                    return false;
                switch (kind) {
                case 0:
                    if (!w.word(&a))
                        return false;
                    y = sat_add(y, a);
                    break;
                case 1:
                    if (!w.word(&a) || a < 0)
                        return false;
                    // On its own this count means text characters that are hidden. A following
                    // kind 2 command turns them into a group shown by inserted characters.
                    group_m = uint32_t(a);
                    group = false;
                    break;
                case 2:
                    if (!w.word(&a) || !w.word(&b) || a < 0 || b < 0 || !w.skip_bytes(uint32_t(b)))
                        return false;
                    ins_left = uint32_t(a);
                    group = group_m > 0;
                    break;
                case 3:
                    // The two operands have no effect on cells, but must be read to keep the
                    // stream in step.
                    if (!w.word(&a) || !w.word(&b))
                        return false;
                    break;
                case 4: {
                    if (!w.word(&a) || !w.word(&b))
                        return false;
                    // Down to the first line that starts below the drop capital.
                    cap_h = b;
                    // For a line at y 100 and b of 450 the limit is 550. With later lines at 300,
                    // 500 and 600 the height becomes 500.
                    for (size_t k = li + 1; k < recs.d.size(); ++k)
                        if (int64_t(recs.d[k].lsize.y) >= int64_t(d.lsize.y) + b) {
                            cap_h = int64_t(recs.d[k].lsize.y) - d.lsize.y;
                            break;
                        }
                    cap_pending = true;
                    break;
                }
                // The operand count of an unknown command is not known, so the stream cannot be
                // followed any further.
                default: return false;
                }
            }
            if (!w.word(pdx))
                return false;
            --run_left;
            return true;
        };
        auto add = [&](int32_t cx, int32_t toff, uint32_t size) {
            // The width stays 0 until the cells are sorted. A pending drop capital marks the first
            // cell added after its command and no later one.
            cells.push_back(E_CELL{cx, y, 0, int32_t(pitch), toff, int32_t(soff), 0, size});
            after_cap.push_back(cap_pending);
            cap_pending = false;
        };
        // Codes that take no place are passed before each element.
        auto skip_codes = [&] {
            // A style code passed here becomes the style of the cells that follow. The minimum
            // step of 1 makes the loop move on even if txt_fskip returns 0.
            while (pos < tend && pt[pos] < 32 && txt_asize(pt + pos) == 0 && txt_isize(pt + pos) == 0) {
                if (pt[pos] == CC_STYLE)
                    soff = pos;
                pos += uint32_t(std::max(txt_fskip(pt + pos), 1));
            }
        };
        uint32_t used = 0;
        // nchars counts advances, not text bytes: inserted characters use them up too, while
        // hidden characters and codes do not.
        while (used < d.nchars) {
            int32_t dx;
            if (!next(&dx))
                return bad();
            x = sat_add(x, dx);
            ++used;
            if (ins_left > 0) {
                // Characters the formatter put in: a group in place of text characters takes one cell.
                --ins_left;
                // Three text characters shown by one inserted character give a single cell of size
                // 3, if no codes lie between them. Inserted characters after the first, or without
                // a group, merely move x.
                if (group) {
                    group = false;
                    skip_codes();
                    const uint32_t from = pos;
                    for (; group_m > 0 && pos < tend; --group_m) {
                        skip_codes();
                        if (pos < tend)
                            pos += pt[pos] < 32 ? uint32_t(std::max(txt_fskip(pt + pos), 1)) : 1;
                    }
                    add(x, int32_t(from), pos - from);
                }
                group_m = 0;
                continue;
            }
            for (; group_m > 0 && pos < tend; --group_m) {  // hidden text characters
                skip_codes();
                if (pos < tend)
                    pos += pt[pos] < 32 ? uint32_t(std::max(txt_fskip(pt + pos), 1)) : 1;
            }
            skip_codes();
            // The record promises more characters than its text holds, so it is damaged and cannot
            // be matched further.
            if (pos >= tend)
                return bad();
            if (pt[pos] >= 32) {
                add(x, int32_t(pos), 1);
                ++pos;
                continue;
            }
            const int32_t a = txt_asize(pt + pos);
            const uint32_t size = uint32_t(a > 0 ? a : std::max(txt_isize(pt + pos), 1));
            add(x, int32_t(pos), size);
            // A code that shows several characters is one cell at the first of them, but each
            // character has its own advance. For size 3, two more are taken here so that x is
            // right for the next element.
            for (uint32_t k = 1; k < size && used < d.nchars; ++k, ++used) {
                if (!next(&dx))
                    return bad();
                x = sat_add(x, dx);
            }
            pos += uint32_t(std::max(txt_fskip(pt + pos), 1));
        }
        // The line end: behind the last character.
        int32_t dx = 0;
        // The closing advance may be missing; the end then stays at the last x.
        if (next(&dx))
            x = sat_add(x, dx);
        // The end cell takes the rest of the line: a width of 5000 with x at 4200 leaves 800, and
        // never less than 0. In a right-to-left line it covers the space between 0 and x instead.
        int32_t ex = x, ew = int32_t(std::clamp<int64_t>(int64_t(d.lsize.w) - x, 0, INT32_MAX));
        if (rtl_line) {
            ex = std::min(x, 0);
            ew = sat_add(x, -int64_t(ex));
        }
        int64_t etoff = -1, ihyph = -1;
        uint32_t esize = 0;
        // Looks for a code that ends the line behind the last placed character. Without one the
        // last CC_IHYPH found is taken, and failing that the end of the line's text, with size 0.
        // Style codes on the way still apply to the end cell.
        for (uint32_t at = pos; at < tend;) {
            const uint8_t c = pt[at];
            const uint32_t n = c < 32 ? uint32_t(std::max(txt_fskip(pt + at), 1)) : 1;
            if (c < 32 && line_ending(c)) {
                etoff = at;
                esize = n;
                break;
            }
            if (c == CC_IHYPH)
                ihyph = at;
            if (c == CC_STYLE)
                soff = at;
            at += n;
        }
        if (etoff < 0 && ihyph >= 0) {
            etoff = ihyph;
            esize = 1;
        }
        if (etoff < 0)
            etoff = tend;
        cells.push_back(E_CELL{ex, y, ew, int32_t(pitch), int32_t(etoff), int32_t(soff), 0, esize});
        after_cap.push_back(false);
    }

    // Styles: direction, top line and the left bearing of the character shown.
    StyleCache sc(pf);
    const size_t last = cells.size() - 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        E_CELL& c = cells[i];
        // A cell without a style keeps the plain x, y and pitch from the stream.
        if (c.soff < 0 || sc.load(c.soff) < 0) {
            continue;
        }
        c.rev = (sc.lf.s.flags & STF_RTL) ? 1 : 0;
        if (after_cap[i] && cap_h > 0)
            c.h = int32_t(cap_h);
        c.y = sat_add(c.y, sc.topline());
        if (last == 0)
            c.y = sat_add(c.y, -int64_t(sc.topline()));  // an empty line's end stands at y 0
        // The end cell may point just past the text, so no character may be read for it.
        if (i == last)
            continue;
        uint8_t shown = 0;
        const uint8_t* pe = pt + c.toff;
        // An area code keeps its characters behind a header whose length txt_cfskip returns. The
        // first of them decides the left bearing.
        if (pe[0] < 32 && txt_asize(pe) > 0)
            shown = pe[txt_cfskip(pe)];
        else
            txt_ichar(pe, &shown);
        if (shown >= 32) {
            FKD k{int16_t(shown - 32), sc.lf.s.hfnt, sc.lf.s.width, sc.lf.s.height, sc.lf.s.itoff};
            int32_t left = 0, right = 0;
            // Moves the cell by the character's left bearing. If the font gives no widths, x stays
            // as the stream placed it.
            if (fnt_chwidth(&k, &left, &right, nullptr, 0) >= 0)
                c.x = sat_add(c.x, left);
        }
    }

    // Taken before the sort, from the first cell in text order. Where cells share one x, a
    // reversed line puts the higher offset first.
    const bool rev_order = cells.size() > 1 && cells[0].rev;
    std::stable_sort(cells.begin(), cells.begin() + ptrdiff_t(last), [rev_order](const E_CELL& a, const E_CELL& b) {
        if (a.x != b.x)
            return a.x < b.x;
        return rev_order ? a.toff > b.toff : a.toff < b.toff;
    });
    // A cell reaches one unit into the next: cells at x 100 and 210 give the first a width of 111.
    // This needs the final order, and the last text cell is measured to the end cell.
    for (size_t i = 0; i < last; ++i)
        cells[i].w = sat_add(sat_add(cells[i + 1].x, -int64_t(cells[i].x)), 1);
    return make_table(cells.data(), uint32_t(cells.size()), sizeof(E_CELL), phtab);
}

// Fills a D_FRAME with the handles of a formatted frame and a new line table. With pdt it also
// makes the ruler and chain lists. The caller owns one count on the line table afterwards.
int32_t llp_crdframe(int32_t hmpgh, int32_t hfrh, D_FRAME* pf, D_TED* pdt, int16_t oflag)
{
    const int16_t form = usi_mcur();
    usi_mset(7);
    *pf = D_FRAME{hmpgh, hfrh, 0, 0, 0, 0, 0, 0, 0};
    int32_t r = dom_fntlh(&pf->hfntlst, nullptr);
    // The frame is set before its handles are read, since formatting can replace the line records.
    if (r >= 0)
        r = llf_reformat(hfrh);
    // The second round reads the FTX again, because setting the frame anew may have changed its
    // handles. A line record found damaged twice is returned as an error.
    for (int attempt = 0; r >= 0 && attempt < 2; ++attempt) {
        FTX ftx{};
        if ((r = dom_frdata(hfrh, &pf->hftx)) < 0 || (r = emm_get(pf->hftx, 0, sizeof ftx, &ftx)) < 0)
            break;
        pf->htxt = ftx.text;
        pf->hlds = ftx.lds;
        r = llp_creline(pf->hlds, &pf->hloff);
        if (r == TFM_EBADLINE && attempt == 0) {
            // A damaged line record: the frame is set anew.
            if ((r = dom_touch(hfrh)) >= 0)
                r = llf_reformat(hfrh);
            continue;
        }
        break;
    }
    // With oflag set, a frame without lines is accepted and its hloff stays 0.
    if (r == LT_ENOLINE && oflag)
        r = 0;
    if (r >= 0 && pdt) {
        pdt->hrullst = 0;
        // If a later step fails, the lists and the line table made so far are released in reverse
        // order.
        r = llr_rullst(pf, &pdt->hrullst);
        if (r >= 0 && (r = llf_piplst(hfrh, &pdt->hpiplst, &pdt->pidx)) < 0)
            r = release(&pdt->hrullst, r);
        if (r < 0)
            r = release(&pf->hloff, r);
    }
    usi_mset(form < 0 ? 0 : form);
    return r;
}

int32_t llp_fsize(const D_FRAME* pf, int32_t soff, int32_t* pfsize)
{
    StyleCache sc(pf);
    const int32_t r = sc.load(soff);
    *pfsize = r < 0 ? 0 : int32_t(sc.lf.s.width);
    return r;
}

void llp_initpos(D_POS* pos, const D_FRAME* pf)
{
    *pos = D_POS{};
    // The new position has no line yet. Its old contents are overwritten without a release, so it
    // must hold no counts when it comes in.
    pos->f = *pf;
    if (pf->hloff)
        llg_access(pf->hloff, 1);
}

void llp_copypos(D_POS* dst, const D_POS* src)
{
    *dst = *src;
    // The copy shares both tables, so each gets one more count. As in llp_initpos, counts that dst
    // held before must have been given up already.
    if (src->f.hloff)
        llg_access(src->f.hloff, 1);
    if (src->l.hcoff)
        llg_access(src->l.hcoff, 1);
}

int32_t llp_delpos(D_POS* pos)
{
    // An error from the first release is handed to the second, so the line table is released in
    // either case.
    int32_t r = release(&pos->l.hcoff, 0);
    return release(&pos->f.hloff, r);
}

// The handles change places together with their counts, so none has to be added or released.
void llp_swappos(D_POS* p1, D_POS* p2) { std::swap(*p1, *p2); }

int32_t llp_setline(D_POS* pos, uint32_t num)
{
    E_LINE e;
    int32_t r = llp_line(pos->f.hloff, num, &e);
    if (r < 0)
        return r;
    int32_t h = 0;
    // The new cell table is made before the old one is released. A failure therefore leaves the
    // position on its former line.
    if ((r = llp_crecell(&pos->f, e.off, &h)) < 0)
        return r;
    release(&pos->l.hcoff, 0);
    pos->l = D_LINE{num, e.off, e.size, h};
    pos->c.num = 0;
    return 0;
}

// Finds the position of *ptoff, starting at hfrh and walking the chain either way, and sets *ptoff
// to the offset of the cell found. With blf an offset behind the end of the chain is accepted as
// well. On failure no counts are left in pos.
int32_t llp_crpos(int32_t hfrh, int32_t* ptoff, D_TED* pdt, D_POS* pos, int16_t blf)
{
    *pos = D_POS{};
    int32_t toff = *ptoff;
    int32_t r = llf_reformat(hfrh);
    int32_t start = 0, end = 0, hftx = 0;
    if (r < 0 || (r = llf_txtse(hfrh, &hftx, &start, &end)) < 0)
        return r;
    int32_t cur = hfrh;
    bool after = false;
    // toff is cut back to the end of the chain below; the caller's own offset is needed again for
    // the position behind it.
    int32_t remembered = toff;
    while (toff < start) {
        int32_t prev = 0;
        if ((r = pip_prev(cur, &prev, nullptr)) == kChainEnd || (r >= 0 && prev == 0))
            return LT_EOUTSIDE;
        if (r < 0 || (r = llf_txtse(prev, &hftx, &start, &end)) < 0)
            return r;
        cur = prev;
    }
    // An offset at a frame's end belongs to the next frame. With frames of 0 to 100 and 100 to
    // 180, offset 100 goes to the second, 180 stays at its end, and 200 gives LT_EOUTSIDE unless
    // blf is set.
    while (toff >= end) {
        int32_t next = 0;
        r = pip_next(cur, &next, nullptr);
        if (r == kChainEnd || (r >= 0 && next == 0)) {
            if (toff > end) {
                if (!blf)
                    return LT_EOUTSIDE;
                after = true;
                toff = end;
            }
            break;
        }
        if (r < 0)
            return r;
        int32_t nstart = 0, nend = 0;
        if ((r = llf_reformat(next)) < 0 || (r = llf_txtse(next, &hftx, &nstart, &nend)) < 0)
            return r;
        if (nstart == nend && toff == nstart && toff == end)
            break;  // the next frame is empty: the offset stays with this one
        cur = next;
        start = nstart;
        end = nend;
    }
    if (toff < start || toff > end)
        return LT_EOUTSIDE;
    int32_t hmpgh = 0;
    // A frame whose page cannot be found is still usable; it goes on with page handle 0.
    if ((r = pgm_frloc(cur, &hmpgh, nullptr)) < 0)
        hmpgh = 0;

    // Reusing a frame part of the editing state saves building its line table again, and gives
    // both the same handle, which shared_line needs for a match.
    if (const D_FRAME* sf = shared_frame(pdt, cur))
        llp_initpos(pos, sf);
    else if ((r = llp_crdframe(hmpgh, cur, &pos->f, nullptr, 0)) < 0)
        return r;
    // The line: the last that starts at or before the offset.
    uint32_t n = 0;
    if ((r = llp_nline(pos->f.hloff, &n)) < 0)
        return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
    int64_t num = -1;
    LDS lds{};
    if ((r = emm_get(pos->f.hlds, 0, sizeof lds, &lds)) < 0)
        return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
    for (uint32_t i = 0; i < n; ++i) {
        E_LINE e;
        LDSD d;
        if ((r = llp_line(pos->f.hloff, i, &e)) < 0 || (r = llp_ldsd(pos->f.hlds, e.off, &d)) < 0)
            return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
        // Records follow the text order, so the search stops at the first line that starts behind
        // the offset.
        if (int64_t(lds.txtstart) + d.tindex <= toff)
            num = i;
        else
            break;
    }
    if (num < 0) {
        llp_delpos(pos);
        return LT_EOUTSIDE;
    }
    if (const D_POS* sl = shared_line(pdt, cur, pos->f.hloff, uint32_t(num))) {
        pos->l = sl->l;
        // The line part was copied by plain assignment, so the count on its cell table has to be
        // added by hand.
        llg_access(pos->l.hcoff, 1);
    } else if ((r = llp_setline(pos, uint32_t(num))) < 0) {
        return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
    }
    LDSD d;
    if ((r = llp_ldsd(pos->f.hlds, pos->l.off, &d)) >= 0)
        pos->l.size = d.lsize;
    // The size now comes from the record itself, so its height is the line's own and not the one
    // llp_creline stretched to the next line.
    uint32_t ci = 0;
    if (r < 0 || (r = fn_c_toff(pos->l.hcoff, toff, &ci)) < 0)
        return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
    pos->c.num = ci;
    E_CELL c;
    if ((r = llp_cell(pos->l.hcoff, ci, &c)) < 0)
        return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
    if (after) {
        // A table of its own, so that the shared one keeps its true end.
        int32_t copy = 0;
        if ((r = emm_dup(pos->l.hcoff, &copy)) < 0)
            return llp_delpos(pos) < 0 ? LT_ECLEANUP : r;
        uint32_t size = 0, one = 1;
        emm_size(copy, &size);
        // The duplicate also took over the last four bytes of the shared table. They are set to 1,
        // as this position is its one holder.
        emm_put(copy, size - 4, 4, &one);
        release(&pos->l.hcoff, 0);
        pos->l.hcoff = copy;
        c.toff = remembered;
        c.size = 0;
        emm_put(copy, ci * uint32_t(sizeof(E_CELL)), sizeof c, &c);
        // Frame -1 marks a position behind the end of the chain. llp_cmppos sorts it after
        // positions in real frames.
        pos->f.hfrh = -1;
        *ptoff = remembered;
        return 0;
    }
    *ptoff = c.toff;
    return 0;
}

// Sets the cell nearest to x on the present line. A point between or beside cells goes to the
// closest one, so a line with cells always gives a result.
int32_t llp_fnxcell(int32_t x, D_POS* pos)
{
    std::vector<E_CELL> cells;
    const int32_t r = ltx::all(pos->l.hcoff, &cells);
    if (r < 0)
        return r;
    const size_t n = cells.size();
    if (n == 0)
        return LT_EOUTSIDE;
    int64_t best = -1, best_d = 0;
    for (int64_t i = int64_t(n) - 1; i >= 0; --i) {
        const E_CELL& c = cells[size_t(i)];
        const bool has_next = i + 1 < int64_t(n);
        if (x >= c.x && int64_t(x) < int64_t(c.x) + c.w) {
            // Past the middle the next cell is taken, as the cursor stands in front of a cell. For
            // x 100 and width 111, a point at 150 stays and one at 160 moves on.
            pos->c.num = uint32_t((x - c.x > c.w / 2 && has_next) ? i + 1 : i);
            return 0;
        }
        int64_t dist, cand = i;
        if (x < c.x) {
            dist = int64_t(c.x) - x;
        } else {
            dist = int64_t(x) - c.x - c.w;
            // A point to the right of a cell belongs in front of the following one, if there is
            // one.
            if (has_next)
                cand = i + 1;
        }
        if (best < 0 || dist < best_d) {
            best = cand;
            best_d = dist;
        }
    }
    pos->c.num = uint32_t(best);
    return 0;
}

// Puts pos on the line and cell nearest to a frame point. The frame part of pos must be set up by
// llp_initpos beforehand; an error before llp_setline succeeds leaves the line unchanged.
int32_t llp_xypos(int32_t x, int32_t y, D_POS* pos)
{
    std::vector<E_LINE> lines;
    int32_t r = ltx::all(pos->f.hloff, &lines);
    if (r < 0)
        return r;
    const size_t n = lines.size();
    if (n == 0)
        return LT_EOUTSIDE;
    const E_LINE& lastl = lines[n - 1];
    // Points above the first or below the last line are pulled onto that line, so a drag past the
    // frame's edge still finds text.
    if (y < lines[0].size.y)
        y = lines[0].size.y;
    else if (int64_t(y) >= int64_t(lastl.size.y) + lastl.size.h)
        y = lastl.size.y;
    int64_t found = -1, near = -1, near_d = 0;
    for (int64_t i = int64_t(n) - 1; i >= 0; --i) {
        const CLR& b = lines[size_t(i)].size;
        if (y < b.y || int64_t(y) >= int64_t(b.y) + b.h)
            continue;
        if (x >= b.x && int64_t(x) < int64_t(b.x) + b.w) {
            found = i;
            break;
        }
        // Several lines can stand at one height, so the nearest across decides. With lines from 0
        // to 300 and 500 to 800, x 420 is 120 from the first and 80 from the second, which wins.
        const int64_t d = x < b.x ? int64_t(b.x) - x : int64_t(x) - (int64_t(b.x) + b.w);
        if (near < 0 || d < near_d) {
            near = i;
            near_d = d;
        }
    }
    if (found < 0)
        found = near;
    if (found < 0)
        return LT_EOUTSIDE;
    if ((r = llp_setline(pos, uint32_t(found))) < 0)
        return r;
    return llp_fnxcell(x, pos);
}

int32_t llp_xywh(const D_POS* pos, int32_t* px, int32_t* py, int32_t* pw, int32_t* ph, int16_t cflag)
{
    E_CELL c;
    const int32_t r = llp_cell(pos->l.hcoff, pos->c.num, &c);
    if (r < 0)
        return r;
    int32_t x = c.x, w = c.w;
    // A right-to-left cell is handed out from its right edge with a negative width: x 100 and
    // width 111 become 210 and -111. INT32_MIN has no positive counterpart, hence the special
    // case.
    if (c.rev) {
        x = sat_add(x, int64_t(w) - 1);
        w = w == INT32_MIN ? INT32_MAX : -w;
    }
    if (px)
        *px = x;
    if (pw)
        *pw = w;
    // With cflag the place and height of the cell are given, without it those of the whole line.
    if (py)
        *py = cflag ? pos->l.size.y + c.y : pos->l.size.y;
    if (ph)
        *ph = cflag ? c.h : int32_t(pos->l.size.h);
    return 0;
}

int32_t lp_cinfo(int32_t hcoff, int32_t idx, int32_t* ptoff, uint32_t* psize)
{
    uint32_t n = 0;
    int32_t r = llp_ncell(hcoff, &n);
    if (r < 0)
        return r;
    if (n == 0)
        return LT_EOUTSIDE;
    E_CELL c;
    // A negative index asks for the last cell, the line end.
    if ((r = llp_cell(hcoff, idx < 0 ? n - 1 : uint32_t(idx), &c)) < 0)
        return r;
    if (ptoff)
        *ptoff = c.toff;
    if (psize)
        *psize = c.size;
    return 0;
}

// Searches the line from the present cell in steps of dir, which must not be 0. No match is not an
// error: the result is 0 and *pidx stays -1.
int32_t llp_fnchar(const D_POS* pos, uint8_t chr, int16_t dir, int32_t* pidx)
{
    *pidx = -1;
    uint32_t n = 0;
    int32_t r = llp_ncell(pos->l.hcoff, &n);
    if (r < 0)
        return r;
    const ltx::TextLock t(pos->f.htxt);
    if (t.status() < 0)
        return t.status();
    const uint8_t* pt = t.data();
    const uint32_t tsize = t.size();
    // The last cell is left out, as it is the line end and not a character.
    for (int64_t i = pos->c.num; i >= 0 && i + 1 < int64_t(n); i += dir) {
        E_CELL c;
        if (llp_cell(pos->l.hcoff, uint32_t(i), &c) < 0)
            break;
        if (c.toff >= 0 && uint32_t(c.toff) < tsize && pt[c.toff] == chr) {
            *pidx = int32_t(i);
            break;
        }
    }
    return 0;
}

// Sets *pflg to -1, 0 or 1 as p1 lies before, at or behind p2. Within a frame line and cell
// numbers decide; across frames it is the order in the chain list.
int32_t llp_cmppos(const D_POS* p1, const D_POS* p2, int32_t hpiplst, int16_t* pflg)
{
    const int32_t f1 = p1->f.hfrh, f2 = p2->f.hfrh;
    if (f1 == f2) {
        if (f1 == -1)
            *pflg = 0;
        else if (p1->l.num != p2->l.num)
            *pflg = p1->l.num < p2->l.num ? -1 : 1;
        else
            *pflg = p1->c.num == p2->c.num ? 0 : p1->c.num < p2->c.num ? -1 : 1;
        return 0;
    }
    if (f1 == -1 || f2 == -1) {
        *pflg = f1 == -1 ? 1 : -1;
        return 0;
    }
    uint32_t n = 0;
    int32_t r = ltx::entries(hpiplst, sizeof(E_PIPE), &n);
    if (r < 0)
        return r;
    for (uint32_t i = 0; i < n; ++i) {
        E_PIPE e;
        if ((r = ltx::entry(hpiplst, i, &e)) < 0)
            return r;
        // The first of the two frames met in the list is the earlier one. If neither is listed,
        // they cannot be ordered and LT_EOUTSIDE is returned.
        if (e.hfrh == f1 || e.hfrh == f2) {
            *pflg = e.hfrh == f1 ? -1 : 1;
            return 0;
        }
    }
    return LT_EOUTSIDE;
}
