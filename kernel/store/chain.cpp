// Text-flow chains: walking from a text frame to its neighbours and the ends of its chain, marking
// ranges of a chain, joining chains, taking frames out, cutting chains, and the connector lines
// drawn between chained frames.

#include "vxk/chain.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access.h"
#include "frames.h"
#include "loaded.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::same_handle;

namespace {

using Frames = std::vector<int32_t>;

constexpr int16_t kCoveredBase = static_cast<int16_t>(FRSIZE_BASE | 3);  // covered area, base units

bool seen_before(Frames& seen, int32_t h)
{
    if (std::any_of(seen.begin(), seen.end(), [h](int32_t s) { return same_handle(s, h); }))
        return true;
    seen.push_back(h);
    return false;
}

// The page that holds a frame; a frame on no page has page 0.
int32_t frame_page(int32_t hfrh, int32_t* ppage)
{
    int32_t r = pgm_frloc(hfrh, ppage, nullptr);
    if (r == DSM_ENOTFOUND) {
        *ppage = 0;
        return 0;
    }
    return r;
}

// The frame before (back) or after the given one.
int32_t neighbour(int32_t hfrh, bool back, int32_t* phfrh, int32_t* phpgh)
{
    if (phfrh)
        *phfrh = 0;
    if (phpgh)
        *phpgh = 0;
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    int32_t next = back ? ftx.pipe_ffrom : ftx.pipe_fto;
    if (next == 0)
        return PIP_END;
    if (phfrh)
        *phfrh = next;
    return phpgh ? frame_page(next, phpgh) : 0;
}

// Steps to the end of the chain; a chain that comes back on itself has no end (-21).
int32_t chain_end(int32_t hfrh, bool back, int32_t* phfrh, int32_t* phpgh)
{
    return guarded([&]() -> int32_t {
        Frames seen{hfrh};
        int32_t cur = hfrh, page = 0;
        bool stepped = false;
        for (;;) {
            int32_t next, npage;
            int32_t r = neighbour(cur, back, &next, phpgh ? &npage : nullptr);
            if (r == PIP_END)
                break;
            if (r < 0)
                return r;
            if (seen_before(seen, next))
                return DSM_ENOTFOUND;
            cur = next;
            page = phpgh ? npage : 0;
            stepped = true;
        }
        if (phfrh)
            *phfrh = cur;
        if (phpgh) {
            *phpgh = page;
            if (!stepped)
                return frame_page(cur, phpgh);
        }
        return 0;
    });
}

// The formatted-lines record of a text frame: the part of the text it shows, -1 when never set.
void text_range(int32_t hfrh, int32_t* pstart, int32_t* psize)
{
    *pstart = *psize = -1;
    FTX ftx;
    LDS lds;
    if (frame_ftx(hfrh, nullptr, &ftx) == 0 && ftx.lds && emm_get(ftx.lds, 0, sizeof(LDS), &lds) == 0 &&
        lds.hd.type == RK_LDS) {
        *pstart = lds.txtstart;
        *psize = lds.txtsize;
    }
}

// The text-frame data of a frame, 0 when it is no text frame.
int32_t ftx_of(int32_t hfrh)
{
    int32_t hftx = 0;
    return frame_ftx(hfrh, &hftx, nullptr) < 0 ? 0 : hftx;
}

// Whether text frame h names `target` as its previous (back) or next frame; a frame showing the
// same text-frame data stands for it.
bool names(int32_t h, bool back, int32_t target)
{
    FTX ftx;
    if (frame_ftx(h, nullptr, &ftx) < 0)
        return false;
    const int32_t named = back ? ftx.pipe_ffrom : ftx.pipe_fto;
    return same_handle(named, target) || (named && same_handle(ftx_of(named), ftx_of(target)));
}

// A chain's links agree around a frame when each neighbour names it back; -21 when one does not
// (a damaged chain, which the chain operations leave as it is).
int32_t check_links(int32_t hfrh)
{
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    if ((ftx.pipe_ffrom && !names(ftx.pipe_ffrom, false, hfrh)) || (ftx.pipe_fto && !names(ftx.pipe_fto, true, hfrh)))
        return DSM_ENOTFOUND;
    return 0;
}

// A link field of a frame's FTX. A link is made only in place of none or of one both sides held,
// so that no frame is left naming a frame that names another; cutting a link is always allowed.
int32_t set_link(int32_t hfrh, bool back, int32_t value)
{
    int32_t hftx;
    FTX ftx;
    int32_t r = frame_ftx(hfrh, &hftx, &ftx);
    if (r < 0)
        return r;
    const int32_t old = back ? ftx.pipe_ffrom : ftx.pipe_fto;
    if (value && old && !same_handle(old, value) && !names(old, !back, hfrh))
        return DSM_ENOTFOUND;
    Block b;
    if ((r = open_record(b, hftx, RK_FTX, sizeof(FTX), true)) < 0)
        return r;
    (back ? b.as<FTX>()->pipe_ffrom : b.as<FTX>()->pipe_fto) = value ? vxk_store::stored(value) : 0;
    return 0;
}

// Frame a is followed by frame b; a first frame of a footnote or index chain gives up its tie to
// the text that owned it.
int32_t pipe(int32_t a, int32_t b)
{
    int32_t r;
    if (b) {
        FRH f;
        if ((r = emm_get(b, 0, sizeof(FRH), &f)) < 0)
            return r;
        if (f.back && (r = dsm_tunlink(b, f.back)) < 0)
            return r;
    }
    if (a && (r = set_link(a, false, b)) < 0)
        return r;
    if (b && (r = set_link(b, true, a)) < 0)
        return r;
    return 0;
}

// Frame hfrh shows htxt from now on; the text it showed goes when no frame holds it any more.
int32_t give_text(int32_t hfrh, int32_t htxt)
{
    int32_t hftx;
    FTX ftx;
    int32_t r = frame_ftx(hfrh, &hftx, &ftx);
    if (r < 0 || same_handle(ftx.text, htxt))
        return r;
    if (ftx.text && ((r = dsm_unlink(ftx.text, hftx)) < 0 || (r = dsm_isodel(r, ftx.text)) < 0))
        return r;
    r = dsm_link(htxt, hftx);
    return r < 0 ? r : 0;
}

// Gives every frame from hfrom up to, not including, stop (0: the end) the text htxt.
int32_t give_text_range(int32_t hfrom, int32_t stop, int32_t htxt)
{
    Frames seen;
    for (int32_t cur = hfrom; cur && !same_handle(cur, stop) && !seen_before(seen, cur);) {
        int32_t r = give_text(cur, htxt);
        if (r < 0)
            return r;
        r = pip_next(cur, &cur, nullptr);
        if (r == PIP_END)
            break;
        if (r < 0)
            return r;
    }
    return 0;
}

int32_t text_of(int32_t hfrh, int32_t* ptxt)
{
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    *ptxt = r < 0 ? 0 : ftx.text;
    return r;
}

using FrameOp = int32_t (*)(int32_t);

int32_t apply_range(int32_t hffrh, int32_t hlfrh, FrameOp op)
{
    return pip_func(
        hffrh, hlfrh,
        [](TPFPB* p) {
            int32_t r = (*static_cast<FrameOp*>(p->par))(p->hfrh);
            return r > 0 ? 0 : r;
        },
        &op);
}

int32_t link_chains(int32_t hpfrh, int32_t hlfrh, uint16_t flags)
{
    int32_t r, prev, hlast, hnext;
    if ((r = pip_prev(hlfrh, &prev, nullptr)) != PIP_END)
        return r < 0 ? r : PIP_END;
    // Joining a chain to itself would close it into a ring.
    int16_t loc;
    if ((r = pip_find(hpfrh, hlfrh, &loc)) < 0)
        return r;
    if (loc != 0)
        return DSM_EKIND;
    if ((r = pip_end(hlfrh, &hlast, nullptr)) < 0)
        return r;
    for (int32_t h : {hpfrh, hlfrh, hlast})
        if ((r = check_links(h)) < 0)
            return r;
    if ((r = pip_next(hpfrh, &hnext, nullptr)) < 0 && r != PIP_END)
        return r;
    if ((r = format_upto(hpfrh)) < 0)
        return r;

    int32_t start, size;
    text_range(hpfrh, &start, &size);
    const bool behind = flags & PIP_BEHIND;
    int32_t at = behind ? (hnext == 0 || start < 0 || size < 0 ? -1 : start + size) : start;

    if (!(flags & PIP_DROPTEXT) && (r = dom_echeck(hlfrh)) > 0)
        flags |= PIP_DROPTEXT;
    if (r < 0)
        return r;
    int32_t common, joining;
    if ((r = text_of(hpfrh, &common)) < 0 || (r = text_of(hlfrh, &joining)) < 0)
        return r;
    if (!(flags & PIP_DROPTEXT) && (r = txt_paste(common, joining, at, 0, -1, TXE_DELETE)) < 0)
        return r;

    bool front = !(flags & PIP_BEHIND);
    if (front) {
        int32_t before;
        if ((r = pip_prev(hpfrh, &before, nullptr)) == 0) {
            // In front of a middle frame is behind the frame before it.
            hnext = hpfrh;
            hpfrh = before;
            front = false;
        } else if (r != PIP_END) {
            return r;
        }
    }
    int32_t stop;
    if (front) {
        if ((r = pipe(hlast, hpfrh)) < 0 || (r = pip_mark(hlfrh, 0)) < 0)
            return r;
        stop = hpfrh;
    } else {
        // The link between the two frames the chain goes between is cut first: no link is made
        // in place of one that still holds.
        if ((hnext && ((r = set_link(hpfrh, false, 0)) < 0 || (r = set_link(hnext, true, 0)) < 0)) ||
            (r = pipe(hpfrh, hlfrh)) < 0 || (r = pipe(hlast, hnext)) < 0 || (r = pip_touch(hpfrh, 0)) < 0 ||
            (r = pip_mark(hlfrh, 0)) < 0)
            return r;
        stop = hnext;
    }
    return give_text_range(hlfrh, stop, common);
}

int32_t unlink_frame(int32_t hfrh)
{
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    const int32_t prev = ftx.pipe_ffrom, next = ftx.pipe_fto;
    if (prev == 0 && next == 0)
        return PIP_END;
    if ((r = check_links(hfrh)) < 0)
        return r;
    // The frame leaves with the formatting codes the text starts with.
    int32_t fresh;
    if ((r = txt_ecopy(ftx.text, &fresh, 0, 0)) < 0)
        return r;
    // The neighbours are linked while the frame still names both, then the frame lets go.
    if ((prev && (r = set_link(prev, false, next)) < 0) || (next && (r = set_link(next, true, prev)) < 0) ||
        (r = set_link(hfrh, true, 0)) < 0 || (r = set_link(hfrh, false, 0)) < 0 ||
        (prev && (r = pip_touch(prev, 0)) < 0) || (next && (r = pip_touch(next, 0)) < 0) ||
        (r = dom_mark(hfrh)) < 0 || (r = give_text(hfrh, fresh)) < 0) {
        // The new text goes unless a frame took it.
        GSH g;
        if (vxk_store::read_gsh(fresh, &g) == 0 && g.own == 0)
            dsm_odelete(fresh);
        return r;
    }
    return 0;
}

int32_t cut_chain(int32_t hfrh, int32_t* p2frh, int32_t* p2pgh)
{
    int32_t next, page;
    int32_t r = pip_next(hfrh, &next, &page);
    if (p2frh)
        *p2frh = next;
    if (p2pgh)
        *p2pgh = page;
    if (r < 0)
        return r;
    if ((r = check_links(hfrh)) < 0 || (r = format_upto(hfrh)) < 0)
        return r;
    int32_t common, start, size, fresh;
    if ((r = text_of(hfrh, &common)) < 0)
        return r;
    text_range(hfrh, &start, &size);
    const int64_t split = start < 0 || size < 0 ? -1 : int64_t{start} + size;
    r = split < 0 ? txt_ecopy(common, &fresh, 0, 0) : txt_cut(common, &fresh, static_cast<int32_t>(split), -1, 0);
    if (r < 0)
        return r;
    if ((r = set_link(hfrh, false, 0)) < 0 || (r = set_link(next, true, 0)) < 0 || (r = pip_touch(hfrh, 0)) < 0 ||
        (r = pip_mark(next, 0)) < 0 || (r = give_text_range(next, 0, fresh)) < 0) {
        GSH g;
        if (vxk_store::read_gsh(fresh, &g) == 0 && g.own == 0)
            dsm_odelete(fresh);
        return r;
    }
    return 0;
}

// ---- chains of a loaded tree ----

// The text frames of a tree, one for each text-frame data (the frame it is first reached from).
int32_t text_frames(int32_t hroot, Frames* frames)
{
    return dsm_func(
        hroot,
        [](DSFPB* p) -> int32_t {
            GSH g;
            if (p->type == RK_FTX && p->hvown && vxk_store::read_gsh(p->hvown, &g) == 0 && g.type == RK_FRH)
                static_cast<Frames*>(p->par)->push_back(p->hvown);
            return 0;
        },
        DSF_ONCE, frames);
}

// The lines of a frame that shows another text from now on: never set.
int32_t unset_lines(int32_t hfrh)
{
    FTX ftx;
    GSH g;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    // A slot holding anything but lines is the formatter's to refuse.
    if (r < 0 || !ftx.lds || vxk_store::read_gsh(ftx.lds, &g) < 0 || g.type != RK_LDS)
        return r;
    Block b;
    if ((r = open_record(b, ftx.lds, RK_LDS, sizeof(LDS), true)) < 0)
        return r;
    LDS* l = b.as<LDS>();
    l->hd.sstat = 0;
    l->txtstart = l->txtsize = l->roffset = l->soffset = -1;
    return b.resize(sizeof(LDS));
}

// A chain cut off from the text it shared with another chain gets a copy of it from where its
// first frame showed it on (the whole text when that is unknown); its frames are set anew.
int32_t copy_text_to(const Frames& chain, int32_t htxt, int32_t from)
{
    uint32_t size = 0;
    int32_t r = txt_info(htxt, &size, nullptr);
    if (r < 0)
        return r;
    int32_t fresh = 0;
    if ((r = txt_copy(htxt, &fresh, from >= 0 && uint32_t(from) < size ? from : 0, -1, 0)) < 0)
        return r;
    for (int32_t f : chain) {
        int32_t t = 0;
        if (text_of(f, &t) < 0 || !same_handle(t, htxt))
            continue;
        if ((r = give_text(f, fresh)) < 0 || (r = unset_lines(f)) < 0)
            break;
    }
    GSH g;
    if (vxk_store::read_gsh(fresh, &g) == 0 && g.own == 0)
        dsm_odelete(fresh);
    return r < 0 ? r : 0;
}

}  // namespace

int32_t vxk_store::mend_chains(int32_t hroot)
{
    return guarded([&]() -> int32_t {
        Frames frames;
        int32_t r = text_frames(hroot, &frames);
        if (r < 0)
            return r;
        // A link the frame it names does not hold back is cut: both sides then say the chain ends
        // there. The frames on either side of a cut are set again.
        Frames touched;
        for (int32_t f : frames) {
            FTX ftx;
            if ((r = frame_ftx(f, nullptr, &ftx)) < 0)
                return r;
            for (bool back : {true, false}) {
                const int32_t other = back ? ftx.pipe_ffrom : ftx.pipe_fto;
                if (!other || names(other, !back, f))
                    continue;
                if ((r = set_link(f, back, 0)) < 0)
                    return r;
                touched.push_back(f);
                if (frame_ftx(other, nullptr, nullptr) == 0)
                    touched.push_back(other);
            }
        }
        // Each chain from its first frame, every frame data once. A chain that comes back on
        // itself has no first frame: it is opened in front of the frame met first.
        std::vector<Frames> chains;
        std::unordered_set<int32_t> seen;
        auto walk = [&](int32_t first) -> int32_t {
            Frames chain;
            for (int32_t cur = first; seen.insert(ftx_of(cur) >> 2).second;) {
                chain.push_back(cur);
                const int32_t s = pip_next(cur, &cur, nullptr);
                if (s == PIP_END)
                    break;
                if (s < 0)
                    return s;
            }
            chains.push_back(std::move(chain));
            return 0;
        };
        for (bool rings : {false, true}) {
            for (int32_t f : frames) {
                int32_t prev = 0;
                if (seen.count(ftx_of(f) >> 2))
                    continue;
                if ((r = pip_prev(f, &prev, nullptr)) < 0 && r != PIP_END)
                    return r;
                if (prev && !rings)
                    continue;
                if (prev) {
                    if ((r = set_link(prev, false, 0)) < 0 || (r = set_link(f, true, 0)) < 0)
                        return r;
                    touched.insert(touched.end(), {prev, f});
                }
                if ((r = walk(f)) < 0)
                    return r;
            }
        }
        if (touched.empty())
            return 0;
        // A text shown by a chain touched and by other chains stays with the one that shows its
        // start; the touched others get copies, so that no text is lost and none is shared
        // between chains that were one.
        std::unordered_set<int32_t> mark;
        for (int32_t f : touched)
            mark.insert(f >> 2);
        auto is_touched = [&](const Frames& chain) {
            return std::any_of(chain.begin(), chain.end(), [&](int32_t f) { return mark.count(f >> 2) > 0; });
        };
        struct Holder {
            size_t chain;
            int32_t start;  // where the chain's first frame holding the text showed it from
            bool touched;
        };
        std::unordered_map<int32_t, std::vector<Holder>> holders;
        std::vector<int32_t> texts;  // in the order met
        for (size_t c = 0; c < chains.size(); ++c) {
            std::unordered_set<int32_t> here;
            for (int32_t f : chains[c]) {
                int32_t t = 0, start, size;
                if (text_of(f, &t) < 0 || !t || !here.insert(t >> 2).second)
                    continue;
                text_range(f, &start, &size);
                auto& list = holders[t >> 2];
                if (list.empty())
                    texts.push_back(t);
                list.push_back({c, start, is_touched(chains[c])});
            }
        }
        for (int32_t t : texts) {
            const std::vector<Holder>& list = holders[t >> 2];
            auto rank = [](const Holder& h) { return h.start < 0 ? int64_t{INT32_MAX} + 1 : int64_t{h.start}; };
            const auto keeper = std::min_element(list.begin(), list.end(),
                                                 [&](const Holder& a, const Holder& b) { return rank(a) < rank(b); });
            for (auto h = list.begin(); h != list.end(); ++h) {
                if (h == keeper || !h->touched)
                    continue;
                if ((r = copy_text_to(chains[h->chain], t, h->start)) < 0)
                    return r;
            }
        }
        // Every chain with a frame touched is set again from its first frame.
        for (const Frames& chain : chains)
            if (is_touched(chain) && (r = pip_mark(chain.front(), 0)) < 0)
                return r;
        return 0;
    });
}

int32_t format_upto(int32_t hfrh)
{
    int32_t first;
    int16_t before;
    int32_t r = tfm_findmod(hfrh, &first, &before);
    if (r < 0 || first == 0 || !before)
        return r;
    r = tfm_format(nullptr, first, hfrh, -1, -1, -1, 0, nullptr, nullptr, nullptr);
    return r < 0 ? r : 0;
}

int32_t pip_prev(int32_t hfrh, int32_t* phpfrh, int32_t* phppgh) { return neighbour(hfrh, true, phpfrh, phppgh); }

int32_t pip_next(int32_t hfrh, int32_t* phnfrh, int32_t* phnpgh) { return neighbour(hfrh, false, phnfrh, phnpgh); }

int32_t pip_start(int32_t hfrh, int32_t* phsfrh, int32_t* phspgh) { return chain_end(hfrh, true, phsfrh, phspgh); }

int32_t pip_end(int32_t hfrh, int32_t* phefrh, int32_t* phepgh) { return chain_end(hfrh, false, phefrh, phepgh); }

int32_t pip_find(int32_t hfrh, int32_t hpfrh, int16_t* ploc)
{
    if (!ploc)
        return DSM_EKIND;
    *ploc = 0;
    return guarded([&]() -> int32_t {
        int32_t r;
        if (hpfrh == 0) {
            FTX ftx;
            if ((r = frame_ftx(hfrh, nullptr, &ftx)) < 0)
                return r;
            *ploc = ftx.pipe_ffrom || ftx.pipe_fto ? 1 : 0;
            return 0;
        }
        if (same_handle(hfrh, hpfrh)) {
            *ploc = 1;
            return 0;
        }
        for (bool back : {false, true}) {
            Frames seen{hfrh};
            for (int32_t cur = hfrh;;) {
                if ((r = neighbour(cur, back, &cur, nullptr)) == PIP_END || (r == 0 && seen_before(seen, cur)))
                    break;
                if (r < 0)
                    return r;
                if (same_handle(cur, hpfrh)) {
                    *ploc = back ? -1 : 1;
                    return 0;
                }
            }
        }
        return 0;
    });
}

int32_t pip_func(int32_t hffrh, int32_t hlfrh, PIPFUNC pf, void* par)
{
    if (!pf)
        return DSM_EKIND;
    return guarded([&]() -> int32_t {
        int32_t page;
        int32_t r = frame_page(hffrh, &page);
        if (r < 0)
            return r;
        Frames seen;
        for (int32_t cur = hffrh;;) {
            // A chain that comes back on itself has been walked whole.
            if (seen_before(seen, cur))
                return hlfrh == 0 ? 0 : PIP_END;
            TPFPB pb{cur, 0, 0, page, par};
            FTX ftx;
            if ((r = frame_ftx(cur, &pb.hftx, &ftx)) < 0)
                return r;
            pb.htxt = ftx.text;
            if ((r = pf(&pb)) != 0)
                return r;
            if (hlfrh != 0 && same_handle(cur, hlfrh))
                return 0;
            r = pip_next(cur, &cur, &page);
            if (r == PIP_END)
                return hlfrh == 0 ? 0 : PIP_END;
            if (r < 0)
                return r;
        }
    });
}

int32_t vxk_store::mark_chain_shown(int32_t hffrh, int32_t hlfrh)
{
    return apply_range(hffrh, hlfrh, vxk_store::mark_shown);
}

int32_t pip_mark(int32_t hffrh, int32_t hlfrh)
{
    vxk_store::note_change(hffrh);
    return vxk_store::mark_chain_shown(hffrh, hlfrh);
}

int32_t pip_touch(int32_t hffrh, int32_t hlfrh) { return apply_range(hffrh, hlfrh, dom_touch); }

int32_t pip_touchftx(int32_t hffrh, int32_t hlfrh) { return apply_range(hffrh, hlfrh, dom_touchftx); }

int32_t pip_link(int32_t hpfrh, int32_t hlfrh, uint16_t flags)
{
    return guarded([&] { return link_chains(hpfrh, hlfrh, flags); });
}

int32_t pip_unlink(int32_t hfrh)
{
    return guarded([&] { return unlink_frame(hfrh); });
}

int32_t pip_cut(int32_t hfrh, int32_t* p2frh, int32_t* p2pgh)
{
    return guarded([&] { return cut_chain(hfrh, p2frh, p2pgh); });
}

int32_t pip_drawpos(int32_t hfrh, int16_t valid[2], int32_t co[2][4])
{
    // Page output may ask for connectors while one is being computed.
    static bool busy = false;
    valid[0] = valid[1] = 0;
    if (busy)
        return 0;
    busy = true;
    struct Release {
        ~Release() { busy = false; }
    } release;
    int16_t shown = 0, visible = 0;
    int32_t r = pgo_visible(hfrh, &shown, &visible);
    if (r < 0 || !shown)
        return r < 0 ? r : 0;
    int32_t x, y;
    uint32_t w, h;
    if ((r = mca_frsize(nullptr, hfrh, &x, &y, &w, &h, kCoveredBase)) < 0)
        return r;
    co[0][2] = x;
    co[0][3] = y;
    co[1][0] = static_cast<int32_t>(x + int64_t{w} - 1);
    co[1][1] = static_cast<int32_t>(y + int64_t{h} - 1);
    int32_t prev = 0, next = 0;
    if ((r = pip_prev(hfrh, &prev, nullptr)) < 0 && r != PIP_END)
        return r;
    if ((r = pip_next(hfrh, &next, nullptr)) < 0 && r != PIP_END)
        return r;
    if (!prev && !next)
        return 0;
    int32_t hpage;
    CLR page{};
    if ((r = pgm_ghpgh(0xFFFF, 0, -1, &hpage, nullptr)) < 0 ||
        (r = mca_pgsize(nullptr, hpage, &page, nullptr, nullptr, 1)) < 0)
        return r;
    // A neighbour held inside other content gets no line.
    int16_t anchored = 0;
    if (prev && (r = fre_anchored(prev, &anchored)) == 0 && !anchored) {
        if ((r = pgo_visible(prev, &shown, &visible)) < 0)
            return r;
        if (!visible) {
            co[0][0] = page.x;
            co[0][1] = y;
        } else if ((r = mca_frsize(nullptr, prev, &x, &y, &w, &h, kCoveredBase)) == 0) {
            co[0][0] = static_cast<int32_t>(x + int64_t{w} - 1);
            co[0][1] = static_cast<int32_t>(y + int64_t{h} - 1);
        }
        valid[0] = r == 0;
    }
    if (r < 0)
        return r;
    if (next && (r = fre_anchored(next, &anchored)) == 0 && !anchored) {
        if ((r = pgo_visible(next, &shown, &visible)) < 0)
            return r;
        if (!visible) {
            co[1][2] = static_cast<int32_t>(page.x + int64_t{page.w} - 1);
            co[1][3] = co[1][1];
        } else if ((r = mca_frsize(nullptr, next, &x, &y, &w, &h, kCoveredBase)) == 0) {
            co[1][2] = x;
            co[1][3] = y;
        }
        valid[1] = r == 0;
    }
    return r < 0 ? r : 0;
}
