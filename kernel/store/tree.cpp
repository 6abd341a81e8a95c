// Tree operations on store objects: the walk, deletion, copies by copy type, text-chain repair
// after a copy, partial document copies, emptying frame data, exchanging contents and dropping
// object caches.

#include "vxk/tree.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access.h"
#include "frames.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/module.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/ttf.h"
#include "text/fontint.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;
using vxk_store::stored;

namespace {

bool valid_kind(uint8_t k) { return k >= 1 && k <= RK_LAST; }
bool is_cache_list(uint8_t k) { return k == RK_OCL || k == RK_FID; }
bool owns_neither(const DSFPB* b) { return b->sflag < 0 && b->hvown == 0; }
bool has_parent(const DSFPB* b) { return b->sflag >= 0 && b->hvown != 0; }

// Where the handles of one slot lie in a block: single fields hold one, lists as many as their
// count field says, or run to the end of the block without one.
struct SlotSpan {
    uint32_t first = 0;
    uint32_t count = 0;
};

SlotSpan slot_span(const Block& b, const SSOD& d)
{
    if (d.lstoff & 1)
        return {d.lstoff - 1, 1};
    if (d.cntoff)
        return {d.lstoff, b.has(d.cntoff, 4) ? b.u32(d.cntoff) : 0};
    return {d.lstoff, b.size() > d.lstoff ? (b.size() - d.lstoff) / 4 : 0};
}

// ---- the walk ----

class Walk {
public:
    Walk(DSFUNC pf, uint16_t flags, void* par, bool once_by_set = false)
        : pf_(pf), flags_(flags), par_(par), once_by_set_(once_by_set)
    {
    }

    int32_t run(int32_t start)
    {
        GSH g;
        int32_t r = read_gsh(start, &g);
        if (r < 0)
            return r;
        int32_t hvown = 0;
        r = dom_owner(start, 0, &hvown, nullptr);
        if (r < 0 && r != DSM_ENOTFOUND)
            return r;
        if ((flags_ & DSF_LIVE) && valid_kind(g.type) && rec_check[g.type]) {
            int16_t sep = 0;
            r = dsm_findrec(start, 0, &sep);
            if (r < 0)
                return r;
            if (sep == 1)
                hvown = 0;
        }
        r = enter(start, -1, 0, 0, hvown);
        while (r == 0 && !stack_.empty()) {
            int32_t child = 0;
            r = next_child(stack_.back(), &child);
            if (r > 0) {
                const Level& p = stack_.back();
                r = enter(child, p.sflag, p.scnt, p.lstoff, p.b.handle);
            } else if (r == 0) {
                r = leave();
            }
        }
        return r;
    }

private:
    struct Level {
        DSFPB b;
        const SSOD* sod;       // next slot descriptor of the object's kind
        bool open = false;     // inside a slot
        bool advance = false;  // the child at the current place has been walked
        int16_t sflag = 0;     // the place of the current child
        uint32_t scnt = 0;
        uint32_t lstoff = 0;
    };

    // The parent's walk goes on from the place the child's callback left.
    static void give_place(Level& parent, const DSFPB& b, bool first)
    {
        parent.scnt = b.scnt;
        parent.lstoff = b.lstoff;
        if (first && b.ilocal == 0)
            parent.b.ilocal = 0;
    }

    int32_t enter(int32_t h, int16_t sflag, uint32_t scnt, uint32_t lstoff, int32_t hvown)
    {
        if (once_by_set_ && !seen_.insert(h >> 2).second)
            return 0;
        DSFPB b{};
        {
            // Written only to mark it.
            Block blk;
            int32_t r = blk.open(h, (flags_ & DSF_ONCE) != 0);
            if (r < 0)
                return r;
            if (!blk.has(0, sizeof(GSH)) || !valid_kind(blk.gsh()->type))
                return DSM_EKIND;
            GSH* g = blk.gsh();
            if (flags_ & DSF_ONCE) {
                if (g->gstat & 0x01)
                    return 0;
                g->gstat |= 0x01;
            }
            b.type = g->type;
            b.stype = g->stype;
            b.hpown = g->own;
            b.size = blk.size();
        }
        b.tflag = (flags_ & DSF_PRE) ? 1 : 0;
        b.handle = h;
        b.sflag = sflag;
        b.scnt = scnt;
        b.lstoff = lstoff;
        b.hvown = hvown;
        b.par = par_;
        b.ilocal = 1;
        if (b.tflag) {
            int32_t r = pf_(&b);
            if (!stack_.empty())
                give_place(stack_.back(), b, true);
            if (r != 0)
                return r;
            if (b.tflag == 0)
                return 0;
        }
        // An object met again on its own path is not entered a second time.
        if (path_.count(h >> 2))
            return 0;
        // An owner list names owners, not children.
        static const SSOD none[] = {{-1, 0, 0, 0, 0}};
        Level l;
        l.b = b;
        l.sod = b.type == RK_SBL ? none : ssd[b.type].sod;
        stack_.push_back(l);
        path_.insert(h >> 2);
        return 0;
    }

    // 1 and the next child to walk, 0 when the object has no more, or an error. The parent is read
    // again for every place, as the children's callbacks may change it.
    int32_t next_child(Level& l, int32_t* pchild)
    {
        for (;;) {
            if (l.advance) {
                l.advance = false;
                if (l.scnt)
                    --l.scnt;
                l.lstoff += 4;
            }
            Block blk;
            int32_t r = blk.open(l.b.handle, false);
            if (r < 0)
                return r;
            if (!l.open) {
                if (l.sod->type < 0)
                    return 0;
                const SSOD& d = *l.sod++;
                SlotSpan s = slot_span(blk, d);
                l.sflag = (d.lstoff & 1) ? 1 : 0;
                l.lstoff = s.first;
                l.scnt = s.count;
                l.open = true;
            }
            if (l.scnt == 0 || !blk.has(l.lstoff, 4)) {
                l.open = false;
                continue;
            }
            int32_t h = blk.i32(l.lstoff);
            l.advance = true;
            if (h > 0) {
                *pchild = h;
                return 1;
            }
        }
    }

    int32_t leave()
    {
        DSFPB& b = stack_.back().b;
        b.tflag = 0;
        int32_t r = pf_(&b);
        if (stack_.size() >= 2)
            give_place(stack_[stack_.size() - 2], b, false);
        path_.erase(b.handle >> 2);
        stack_.pop_back();
        return r;
    }

    DSFUNC pf_;
    uint16_t flags_;
    void* par_;
    bool once_by_set_;
    std::vector<Level> stack_;
    std::unordered_set<int32_t> path_;
    std::unordered_set<int32_t> seen_;
};

int32_t clear_mark(DSFPB* b)
{
    Block blk;
    int32_t r = blk.open(b->handle, true);
    if (r == 0)
        blk.gsh()->gstat &= ~0x01;
    return r;
}

// ---- taking an object out of its parent ----

// The slot descriptor of the parent's kind that holds the walked object's place.
bool place_slot(const DSFPB* b, const Block& parent, SSOD* pd)
{
    uint8_t kind = parent.gsh()->type;
    if (!valid_kind(kind))
        return false;
    for (const SSOD* d = ssd[kind].sod; d->type >= 0; ++d) {
        bool single = d->lstoff & 1;
        if (b->sflag == 1 && single && d->lstoff - 1 == b->lstoff) {
            *pd = *d;
            return true;
        }
        if (b->sflag == 0 && !single && b->lstoff >= d->lstoff && (b->lstoff - d->lstoff) % 4 == 0) {
            *pd = *d;
            return true;
        }
    }
    return false;
}

// Takes the walked object out of its place in the parent, a list closing up (with the use count
// of a counted list), and the parent out of its owners; the place moves back with the list. The
// unlink result: 16 or 17 still owned, 18 no owner left, 31 frame data left without a live owner;
// -17 when the place no longer holds the object.
int32_t unlink_place(DSFPB* b)
{
    int32_t h = b->handle, parent = b->hvown;
    int16_t sep = 0;
    int32_t r;
    if (rec_check[b->type] && (r = dsm_findrec(h, parent, &sep)) < 0)
        return r;
    SSOD d;
    {
        Block m;
        r = m.open(parent, true);
        if (r < 0)
            return r;
        if (!place_slot(b, m, &d) || !m.has(b->lstoff, 4) || !same_handle(m.i32(b->lstoff), h))
            return DSM_ENOTLINKED;
    }
    // The place taken as a single field: the owner goes and the place is cleared.
    int32_t result = dsm_xunlink(h, parent, b->lstoff | 1, 0);
    Block m;
    r = m.open(parent, true);
    if (r < 0)
        return r;
    if (result == DSM_ENOTLINKED) {
        // The object does not name this parent: the reference goes, the object is not its to free.
        m.set_i32(b->lstoff, 0);
        result = DSM_MORE;
    } else if (result < 0) {
        return result;
    }
    if (b->sflag == 0) {
        uint32_t n = d.cntoff && m.has(d.cntoff, 4) ? m.u32(d.cntoff) : 0;
        uint32_t idx = (b->lstoff - d.lstoff) / 4;
        r = m.remove(b->lstoff, 4);
        if (r < 0)
            return r;
        if (n > 0) {
            m.set_u32(d.cntoff, n - 1);
            uint32_t at = d.lstoff + 4 * (n - 1) + 4 * idx;
            if (d.aflag == 1 && m.has(at, 4) && (r = m.remove(at, 4)) < 0)
                return r;
        }
        b->lstoff -= 4;
    }
    return result >= 0 && sep == 1 ? DSM_NOLIVE : result;
}

bool still_owned(int32_t r) { return r == DSM_FIRST || r == DSM_MORE; }

// ---- deletion ----

// A cache list keeps only its bare record. The entries of a fast list (sstat 0x80) are plain
// blocks, no store objects: with free_entries they are freed here.
int32_t empty_cache_list(int32_t h, bool free_entries)
{
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(OCL)))
        return EMM_ERANGE;
    auto* l = b.as<OCL>();
    uint32_t n = free_entries ? std::min<uint32_t>(l->nentry, (b.size() - sizeof(OCL)) / 4) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t e = b.i32(sizeof(OCL) + 4 * i);
        if (e > 0)
            emm_rel(e);
    }
    l->nentry = l->noc = 0;
    return b.resize(sizeof(OCL));
}

int32_t fast_del(int32_t h) { return empty_cache_list(h, true); }

// The text frame's FTX link at off (pipe_ffrom or pipe_fto) becomes value; frames that are no
// text frames are left alone.
void set_chain_link(int32_t hfrh, uint32_t off, int32_t value)
{
    int32_t hftx;
    if (hfrh && frame_ftx(hfrh, &hftx, nullptr) == 0)
        emm_put(hftx, off, 4, &value);
}

// A text frame's data leaves its chain: its neighbours are joined, and the lines of every frame
// after it are set again.
void leave_chain(int32_t hftx)
{
    FTX f;
    if (emm_get(hftx, 0, sizeof(FTX), &f) < 0)
        return;
    set_chain_link(f.pipe_ffrom, offsetof(FTX, pipe_fto), f.pipe_fto);
    set_chain_link(f.pipe_fto, offsetof(FTX, pipe_ffrom), f.pipe_ffrom);
    int32_t none[4] = {};
    emm_put(hftx, offsetof(FTX, pipe_ffrom), 4, none);
    emm_put(hftx, offsetof(FTX, pipe_fto), 4, none);
    std::unordered_set<int32_t> seen;
    for (int32_t cur = f.pipe_fto; cur && seen.insert(cur >> 2).second;) {
        FTX nf;
        if (frame_ftx(cur, nullptr, &nf) < 0)
            break;
        Block lds;
        if (nf.lds && lds.open(nf.lds, true) == 0 && lds.gsh()->type == RK_LDS)
            lds.gsh()->sstat |= 0x80;
        cur = nf.pipe_fto;
    }
}

// Footnote and index frames and their text name each other (TXT fnote/index, FRH back); the
// references go with either side.
void drop_back_refs(const DSFPB* b)
{
    if (b->type == RK_TXT) {
        TXT t;
        if (emm_get(b->handle, 0, sizeof(TXT), &t) < 0)
            return;
        for (int32_t hfrh : {t.fnote, t.index}) {
            Block f;
            if (hfrh && f.open(hfrh, true) == 0 && f.has(0, sizeof(FRH)) && f.gsh()->type == RK_FRH &&
                same_handle(f.as<FRH>()->back, b->handle))
                f.as<FRH>()->back = 0;
        }
    } else if (b->type == RK_FRH) {
        Block f;
        if (f.open(b->handle, true) < 0 || !f.has(0, sizeof(FRH)))
            return;
        int32_t htxt = f.as<FRH>()->back;
        f.as<FRH>()->back = 0;
        Block t;
        if (htxt && t.open(htxt, true) == 0 && t.has(0, sizeof(TXT)) && t.gsh()->type == RK_TXT) {
            TXT* p = t.as<TXT>();
            if (same_handle(p->fnote, b->handle))
                p->fnote = 0;
            if (same_handle(p->index, b->handle))
                p->index = 0;
        }
    }
}

// Fonts that the program registered with the system are removed with their font object, under
// the file name the object holds behind its face name.
void unregister_font(int32_t h)
{
    char file[TTF_NAMELEN];
    if (vxk_font::font_names(h, nullptr, file, sizeof file) && file[0])
        ttf_rfont(file);
}

// A module frame's data tells its module, which frees what it keeps for it; a module that is
// not loaded has nothing to free.
int32_t release_module_data(int32_t huif)
{
    UIF u;
    int32_t r = emm_get(huif, 0, sizeof(UIF), &u);
    if (r < 0 || u.handler == 0)
        return r < 0 ? r : 0;
    MXFP_UN_DELETE p{huif, 0};
    r = xmd_xfunc(u.handler, XFN_UN_DELETE, &p);
    return r == XMD_ENOTLOADED || r >= 0 ? 0 : r;
}

int32_t ds_del(DSFPB* b)
{
    int32_t h = b->handle;
    if (b->tflag) {
        bool lost = owns_neither(b);
        if (has_parent(b)) {
            int32_t r = unlink_place(b);
            if (r == DSM_ENOTLINKED || still_owned(r)) {
                b->tflag = 0;
                return 0;
            }
            if (r < 0)
                return r;
            lost = true;
        }
        GSH g;
        int32_t r = read_gsh(h, &g);
        if (r < 0)
            return r;
        // A fast cache list's entries are no store objects and are never walked.
        if (is_cache_list(g.type) && (g.sstat & 0x80) && (r = fast_del(h)) < 0)
            return r;
        if (lost && g.type == RK_UIF)
            return release_module_data(h);
        return 0;
    }
    if (b->type == RK_FTX)
        leave_chain(h);
    else if (is_cache_list(b->type))
        empty_cache_list(h, false);
    else if (b->type == RK_FNT)
        unregister_font(h);
    if (has_parent(b) || owns_neither(b)) {
        drop_back_refs(b);
        return emm_rel(h);
    }
    return 0;
}

// ---- dropping caches ----

int32_t ds_cldel(DSFPB* b)
{
    uint16_t flags = *static_cast<const uint16_t*>(b->par);
    int32_t h = b->handle;
    bool is_list = b->type == RK_OCL;
    if (b->tflag) {
        if (b->type == RK_FID) {
            b->tflag = 0;
            return dsm_odelete(h);
        }
        if (!is_list && b->type != RK_OCA)
            return 0;
        if (is_list && b->stype == 5 && (flags & 1)) {
            b->tflag = 0;
            return 0;
        }
        GSH g;
        int32_t r = read_gsh(h, &g);
        if (r < 0)
            return r;
        if (is_list && (g.sstat & 0x80) && (r = fast_del(h)) < 0)
            return r;
        if (!has_parent(b))
            return 0;
        r = unlink_place(b);
        if (r == DSM_ENOTLINKED || still_owned(r)) {
            b->tflag = 0;
            return 0;
        }
        if (r < 0)
            return r;
        if (b->type == RK_OCA && (flags & 1)) {
            Block m;
            if (m.open(b->hvown, true) == 0 && m.has(0, sizeof(OCL)) && is_cache_list(m.gsh()->type) &&
                m.as<OCL>()->noc > 0)
                m.as<OCL>()->noc -= 1;
        }
        return 0;
    }
    if (is_list)
        empty_cache_list(h, false);
    if ((is_list || b->type == RK_OCA) && (has_parent(b) || owns_neither(b)))
        return emm_rel(h);
    return 0;
}

// ---- copies ----

constexpr int kMaxCopyDepth = 1024;  // far beyond any document; a deeper tree is damaged

bool is_frame_data(uint8_t k)
{
    return k == RK_UIF || k == RK_BMH || k == RK_LIF || k == RK_RAF || k == RK_OGR || k == RK_PPA || k == RK_FTX;
}

// A list entry that was not copied keeps its place: a zero handle, and the count raised so that
// the use counts of a counted list stay behind the right handles.
int32_t null_link(int32_t hcopy, const SSOD& d)
{
    if ((d.lstoff & 1) || d.cntoff == 0)
        return 0;
    Block b;
    int32_t r = b.open(hcopy, true);
    if (r < 0)
        return r;
    if (!b.has(d.cntoff, 4))
        return EMM_ERANGE;
    uint32_t n = b.u32(d.cntoff);
    r = b.insert(d.lstoff + 4 * n, 4);
    if (r < 0)
        return r;
    b.set_u32(d.cntoff, n + 1);
    return 0;
}

enum class CopyAct { share, skip, make };

class Copier {
public:
    explicit Copier(std::vector<DSCPAIR>& pairs) : pairs_(pairs)
    {
        for (const DSCPAIR& p : pairs_)
            index_[p.hsrc >> 2] = p.hcopy;
    }

    // *pcopy: the copy, h itself when it is shared, 0 when it is not copied; *pmade: the copy was
    // made by this call.
    int32_t copy(int32_t h, int32_t* pcopy, int16_t mode, int16_t submode, int depth, bool* pmade)
    {
        *pcopy = 0;
        *pmade = false;
        if (mode == CPT_SHARED) {
            *pcopy = h;
            return 0;
        }
        if (depth > kMaxCopyDepth)
            return DSM_EKIND;
        GSH g;
        int32_t r = read_gsh(h, &g);
        if (r < 0)
            return r;
        if (!valid_kind(g.type) || g.type == RK_SBL)
            return DSM_EKIND;
        if (mode == CPT_NOFONTS)
            mode = g.type == RK_FNT ? CPT_VIRTUAL : CPT_ALL;
        CopyAct act = CopyAct::make;
        if (mode != CPT_ALL && (r = decide(h, g, &mode, &submode, &act)) < 0)
            return r;
        if (act == CopyAct::share)
            *pcopy = h;
        if (act != CopyAct::make)
            return 0;
        if (auto it = index_.find(h >> 2); it != index_.end()) {
            *pcopy = it->second;
            return 0;
        }
        int32_t c = 0;
        bool dup = !(mode == CPT_STRUCTURE && (g.type == RK_UIF || g.type == RK_BMH || g.type == RK_OGR || g.type == RK_TXT));
        if (!dup && g.type == RK_TXT) {
            r = txt_ecopy(h, &c, 0, 0);
        } else if (!dup) {
            r = dsm_ocreate(g.type, g.stype, &c);
        } else if ((r = emm_dup(h, &c)) >= 0 && (r = dsm_hclr(c)) < 0) {
            emm_rel(c);
        }
        if (r < 0)
            return soften(g.type, r);
        size_t mark = pairs_.size();
        try {
            pairs_.push_back({g.type, {}, stored(h), c});
            index_[h >> 2] = c;
        } catch (const std::bad_alloc&) {
            r = EMM_ENOMEM;
        }
        if (r >= 0 && dup) {
            r = forget_refs(c, g.type, mode);
            if (r >= 0)
                r = copy_children(h, c, g, submode, depth);
        }
        if (r < 0) {
            truncate(mark);
            return dsm_odelete(c) < 0 ? DSM_ECLEANUP : soften(g.type, r);
        }
        if (g.type == RK_UIF)
            tell_module(h, c);
        *pcopy = c;
        *pmade = true;
        return 0;
    }

private:
    // What becomes of an object outside copy type 4: shared, not copied, or copied (with the mode
    // its frame data asks for).
    static int32_t decide(int32_t h, const GSH& g, int16_t* mode, int16_t* submode, CopyAct* act)
    {
        switch (g.type) {
        case RK_FNT:
        case RK_STY: *act = CopyAct::share; break;
        case RK_XMD: {
            XMD x;
            int32_t r = emm_get(h, 0, sizeof(XMD), &x);
            if (r < 0)
                return r;
            if (x.ctype == 1)
                *act = CopyAct::share;
            else if (x.ctype == 5)
                *act = CopyAct::skip;
            break;
        }
        case RK_PLO:
            if (g.stype == 1)
                *act = CopyAct::share;
            break;
        case RK_BMP:
        case RK_LDS:
        case RK_OCL:
            if (*mode == CPT_STRUCTURE)
                *act = CopyAct::skip;
            break;
        default:
            if (!is_frame_data(g.type))
                break;
            if (g.type == RK_FTX && (*mode == CPT_VIRTUAL || *mode == CPT_KEEPSTATE)) {
                FTX f;
                int32_t r = emm_get(h, 0, sizeof(FTX), &f);
                if (r < 0)
                    return r;
                // A chained text frame is always copied whole.
                if (f.pipe_ffrom || f.pipe_fto) {
                    *mode = *submode = CPT_PHYSICAL;
                    break;
                }
            }
            if (*mode == CPT_KEEPSTATE && g.own) {
                GSH og;
                if (read_gsh(g.own, &og) == 0 && og.type == RK_SBL)
                    *mode = CPT_VIRTUAL;
            }
            if (*mode == CPT_VIRTUAL)
                *act = CopyAct::share;
            break;
        }
        return 0;
    }

    // Caches are worth no failure: a cache list or entry that finds no memory is left out.
    static int32_t soften(uint8_t kind, int32_t r)
    {
        return (kind == RK_OCL || kind == RK_OCA) && r == EMM_ENOMEM ? 0 : r;
    }

    // A copy does not take over the cross references that name its source, nor a structure copy
    // of text-frame data its reformat mark.
    static int32_t forget_refs(int32_t c, uint8_t kind, int16_t mode)
    {
        Block b;
        int32_t r = b.open(c, true);
        if (r < 0)
            return r;
        if (kind == RK_TXT && b.has(0, sizeof(TXT))) {
            b.as<TXT>()->fnote = 0;
            b.as<TXT>()->index = 0;
        } else if (kind == RK_FRH && b.has(0, sizeof(FRH))) {
            b.as<FRH>()->back = 0;
        } else if (kind == RK_FTX && mode == CPT_STRUCTURE) {
            b.gsh()->sstat &= ~0x80;
        }
        return 0;
    }

    int32_t copy_children(int32_t h, int32_t c, const GSH& g, int16_t submode, int depth)
    {
        // A fast cache list holds plain blocks, not store objects: its copy starts empty.
        bool plain = is_cache_list(g.type) && (g.sstat & 0x80);
        for (const SSOD* d = ssd[g.type].sod; d->type >= 0; ++d) {
            // The source is read again for every place: making a copy may purge cache entries,
            // which leave their lists.
            for (uint32_t i = 0;; ++i) {
                int32_t k;
                {
                    Block s;
                    int32_t r = s.open(h, false);
                    if (r < 0)
                        return r;
                    SlotSpan sp = slot_span(s, *d);
                    if (i >= sp.count)
                        break;
                    if (!s.has(sp.first + uint64_t{4} * i, 4))
                        return EMM_ERANGE;
                    k = s.i32(sp.first + 4 * i);
                }
                int32_t cc = 0;
                bool made = false;
                int32_t r = 0;
                if (k > 0 && !plain)
                    r = copy(k, &cc, submode, submode, depth + 1, &made);
                if (r < 0)
                    return r;
                if (cc == 0) {
                    r = null_link(c, *d);
                } else if ((r = dsm_xlink(cc, c, d->lstoff, d->cntoff)) < 0 && made) {
                    dsm_odelete(cc);
                }
                if (r < 0)
                    return r;
            }
        }
        return 0;
    }

    // The module that draws a module frame copies what it keeps for the data; its answer does not
    // matter.
    static void tell_module(int32_t h, int32_t c)
    {
        UIF u;
        if (emm_get(c, 0, sizeof(UIF), &u) < 0 || u.handler == 0)
            return;
        MXFP_UN_COPY p{h, c, 0};
        xmd_xfunc(u.handler, XFN_UN_COPY, &p);
    }

    void truncate(size_t n)
    {
        while (pairs_.size() > n) {
            index_.erase(pairs_.back().hsrc >> 2);
            pairs_.pop_back();
        }
    }

    std::vector<DSCPAIR>& pairs_;
    std::unordered_map<int32_t, int32_t> index_;
};

int32_t read_pairs(int32_t hpl, std::vector<DSCPAIR>& pairs)
{
    pairs.clear();
    if (hpl == 0)
        return 0;
    Block b;
    int32_t r = b.open(hpl, false);
    if (r < 0)
        return r;
    pairs.resize(b.size() / sizeof(DSCPAIR));
    if (!pairs.empty())
        std::memcpy(pairs.data(), b.p(), pairs.size() * sizeof(DSCPAIR));
    return 0;
}

// Writes the pairs to the list *phpl, which is made (group 0x40) when there is none.
int32_t write_pairs(int32_t* phpl, const std::vector<DSCPAIR>& pairs)
{
    uint32_t size = static_cast<uint32_t>(pairs.size() * sizeof(DSCPAIR));
    if (*phpl == 0) {
        int32_t h;
        void* a;
        int32_t r = emm_alloc(size, 0x40, &h, &a);
        if (r < 0)
            return r;
        std::memcpy(a, pairs.data(), size);
        emm_ewrite(h);
        *phpl = h;
        return 0;
    }
    Block b;
    int32_t r = b.open(*phpl, true);
    if (r == 0)
        r = b.resize(size);
    if (r < 0)
        return r;
    std::memcpy(b.p(), pairs.data(), size);
    return 0;
}

// ---- chain repair ----

// A chain link of a copied text frame: the copy of the frame it names, or, when that frame was
// not copied, the first copied frame further along the source chain (0 at its end).
int32_t relink(int32_t link, bool back, const std::unordered_map<int32_t, int32_t>& copies, bool* skipped)
{
    auto copy_of = [&](int32_t h) {
        auto it = copies.find(h >> 2);
        return it == copies.end() ? 0 : stored(it->second);
    };
    if (link == 0)
        return 0;
    if (int32_t c = copy_of(link))
        return c;
    *skipped = true;
    std::unordered_set<int32_t> seen;
    for (int32_t cur = link; seen.insert(cur >> 2).second;) {
        FTX f;
        if (frame_ftx(cur, nullptr, &f) < 0)
            return 0;
        int32_t next = back ? f.pipe_ffrom : f.pipe_fto;
        if (next == 0)
            return 0;
        if (int32_t c = copy_of(next))
            return c;
        cur = next;
    }
    return 0;
}

int32_t repair_chains(const std::vector<DSCPAIR>& pairs)
{
    std::unordered_map<int32_t, int32_t> copies;
    for (const DSCPAIR& p : pairs)
        copies[p.hsrc >> 2] = p.hcopy;
    int32_t result = 0;
    for (const DSCPAIR& p : pairs) {
        if (p.kind != RK_FTX)
            continue;
        FTX f;
        int32_t r = emm_get(p.hcopy, 0, sizeof(FTX), &f);
        if (r < 0)
            return r;
        bool skipped = false;
        int32_t links[2] = {relink(f.pipe_ffrom, true, copies, &skipped), relink(f.pipe_fto, false, copies, &skipped)};
        r = emm_put(p.hcopy, offsetof(FTX, pipe_ffrom), 4, &links[0]);
        if (r == 0)
            r = emm_put(p.hcopy, offsetof(FTX, pipe_fto), 4, &links[1]);
        if (r < 0)
            return r;
        // The text now flows on in another frame: the chain is set again from this frame on.
        int32_t hfrh;
        if (skipped && dom_owner(p.hcopy, RK_FRH << 8, &hfrh, nullptr) == 0 && (r = pip_mark(hfrh, 0)) < 0 &&
            result == 0)
            result = r;
    }
    return result;
}

// ---- partial document copies ----

struct DocList {
    uint32_t off;
    uint8_t kind;
    uint8_t stype;
};

// By dsm_dcopy mask bit.
constexpr DocList kDocLists[13] = {
    {offsetof(DOC, fstlst), RK_GSL, RK_FST}, {offsetof(DOC, upatlst), RK_GSL, RK_BMH},
    {offsetof(DOC, ulstylst), RK_LDF, 0},    {offsetof(DOC, tmaclst), RK_GSL, RK_MAC},
    {offsetof(DOC, fnamlst), RK_FNA, 0},     {offsetof(DOC, fillst), RK_FID, 0},
    {offsetof(DOC, refdir), RK_RID, 0},      {offsetof(DOC, lpglst), RK_GSL, RK_PGH},
    {offsetof(DOC, fntlst), RK_GSL, RK_FNT}, {offsetof(DOC, stylst), RK_GSL, RK_STY},
    {offsetof(DOC, dxmdlst), RK_GSL, RK_XMD}, {offsetof(DOC, mpglst), RK_GSL, 0},
    {offsetof(DOC, plnlst), RK_GSL, RK_CDS},
};
constexpr uint32_t kPageLists = 1u << 7 | 1u << 11;

int32_t remap_font_names(int32_t hdoc, int32_t hpl)
{
    int32_t hfna = 0;
    int32_t r = emm_get(hdoc, offsetof(DOC, fnamlst), 4, &hfna);
    if (r < 0 || hfna <= 0)
        return r;
    std::vector<DSCPAIR> pairs;
    if ((r = read_pairs(hpl, pairs)) < 0)
        return r;
    std::unordered_map<int32_t, int32_t> fonts;
    for (const DSCPAIR& p : pairs) {
        if (p.kind == RK_FNT)
            fonts.emplace(p.hsrc >> 2, p.hcopy);
    }
    if (fonts.empty())
        return 0;
    Block b;
    if ((r = b.open(hfna, true)) < 0)
        return r;
    if (!b.has(0, sizeof(FNA)) || b.gsh()->type != RK_FNA)
        return DSM_EKIND;
    const uint32_t n = b.as<FNA>()->nfiles;
    if (!b.has(sizeof(FNA), uint64_t{4} * n))
        return EMM_ERANGE;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t off = sizeof(FNA) + 4 * i;
        if (auto it = fonts.find(b.i32(off) >> 2); it != fonts.end())
            b.set_i32(off, stored(it->second));
    }
    return 0;
}

int32_t copy_doc_lists(int32_t hdoc, int32_t* phnew, int16_t cpspec, uint32_t pmask, int32_t* phpl)
{
    GSH g;
    int32_t r = read_gsh(hdoc, &g);
    if (r < 0)
        return r;
    if (g.type != RK_DOC)
        return DSM_EKIND;
    int32_t hnew;
    if ((r = emm_dup(hdoc, &hnew)) < 0)
        return r;
    *phnew = hnew;
    if ((r = dsm_hclr(hnew)) < 0)
        return r;
    for (uint32_t i = 0; i < 13; ++i) {
        const DocList& dl = kDocLists[i];
        bool selected = pmask & (1u << i);
        if (!selected && !(pmask & DCP_EMPTYREST))
            continue;
        int32_t src = 0, list = 0;
        if ((r = emm_get(hdoc, dl.off, 4, &src)) < 0)
            return r;
        if (selected && src > 0 && !(kPageLists & (1u << i)) && (r = dsm_ocopy(src, &list, phpl, cpspec)) < 0)
            return r;
        bool made = list != src;
        if (list == 0 && (r = dsm_ocreate(dl.kind, dl.stype, &list)) < 0)
            return r;
        if ((r = dsm_xlink(list, hnew, dl.off + 1, 0)) < 0) {
            if (made)
                dsm_odelete(list);
            return r;
        }
    }
    // The font-file-name list names fonts without owning them: when the fonts were copied too,
    // its handles move to the copies, or a saved copy would name fonts the file does not hold.
    constexpr uint32_t kFna = 1u << 4, kFonts = 1u << 8;
    if ((pmask & (kFna | kFonts)) == (kFna | kFonts) && phpl)
        r = remap_font_names(hnew, *phpl);
    return r;
}

// ---- exchanging contents ----

// The handles held in an object's slots.
int32_t children_of(int32_t h, std::vector<int32_t>& kids)
{
    kids.clear();
    Block b;
    int32_t r = b.open(h, false);
    if (r < 0)
        return r;
    if (!valid_kind(b.gsh()->type))
        return DSM_EKIND;
    for (const SSOD* d = ssd[b.gsh()->type].sod; d->type >= 0; ++d) {
        SlotSpan sp = slot_span(b, *d);
        for (uint32_t i = 0; i < sp.count && b.has(sp.first + 4 * uint64_t{i}, 4); ++i) {
            if (int32_t k = b.i32(sp.first + 4 * i); k > 0)
                kids.push_back(k);
        }
    }
    return 0;
}

// Where a child names `from` as an owner, directly or in its owner list, it names `to` instead.
int32_t rename_owner(int32_t child, int32_t from, int32_t to)
{
    Block c;
    int32_t r = c.open(child, true);
    if (r < 0)
        return r;
    int32_t own = c.gsh()->own;
    if (same_handle(own, from)) {
        c.gsh()->own = stored(to);
        return 0;
    }
    GSH og;
    if (own == 0 || read_gsh(own, &og) < 0 || og.type != RK_SBL)
        return 0;
    Block s;
    r = s.open(own, true);
    if (r < 0)
        return r;
    if (same_handle(s.gsh()->own, from))
        s.gsh()->own = stored(to);
    for (uint32_t off = sizeof(SBL); off + 4 <= s.size(); off += 4) {
        if (same_handle(s.i32(off), from))
            s.set_i32(off, stored(to));
    }
    return 0;
}

int32_t collect_owners(int32_t h, std::vector<int32_t>& owners)
{
    owners.clear();
    return dsm_ownfunc(
        h,
        [](DOWNER* d) {
            static_cast<std::vector<int32_t>*>(d->par)->push_back(d->hown);
            return int32_t{0};
        },
        0, &owners);
}

int32_t collect_tree(int32_t h, std::unordered_set<int32_t>& tree)
{
    return dsm_func(
        h,
        [](DSFPB* b) {
            static_cast<std::unordered_set<int32_t>*>(b->par)->insert(b->handle >> 2);
            return int32_t{0};
        },
        DSF_ONCE, &tree);
}

// Puts h1's own record fields back over what it took from h2; the handle fields and counts stay
// with the handles and lists taken over.
void keep_record(Block& b1, const std::vector<uint8_t>& rec)
{
    uint8_t kind = b1.gsh()->type;
    uint32_t n = std::min<uint32_t>({ssd[kind].size, static_cast<uint32_t>(rec.size()), b1.size()});
    std::vector<uint8_t> taken(b1.p(), b1.p() + n);
    std::memcpy(b1.p(), rec.data(), n);
    for (const SSOD* d = ssd[kind].sod; d->type >= 0; ++d) {
        uint32_t off = (d->lstoff & 1) ? d->lstoff - 1 : d->cntoff;
        if (((d->lstoff & 1) || d->cntoff) && off + 4 <= n)
            std::memcpy(b1.p() + off, taken.data() + off, 4);
    }
}

// Swaps two blocks, each keeping its owner: the second half of dsm_swap and of dsm_clrswap.
int32_t swap_keeping_owners(int32_t h1, int32_t h2, int32_t own1, int32_t own2, Block& b1, Block& b2)
{
    int32_t r = emm_swap(h1, h2);
    if (r < 0)
        return r;
    if ((r = b1.open(h1, true)) < 0 || (r = b2.open(h2, true)) < 0) {
        b1.close();
        b2.close();
        return emm_swap(h1, h2) < 0 ? DSM_ECLEANUP : r;
    }
    b1.gsh()->own = own1;
    b2.gsh()->own = own2;
    return 0;
}

}  // namespace

int32_t dsm_func(int32_t handle, DSFUNC pf, uint16_t flags, void* par)
{
    if (!pf)
        return DSM_EKIND;
    return guarded([&] {
        int32_t r = Walk(pf, flags, par).run(handle);
        if ((flags & DSF_ONCE) && !((flags & DSF_MAYGO) && emm_size(handle, nullptr) < 0)) {
            // The marks go again, each object visited once.
            int32_t rc = Walk(clear_mark, 0, nullptr, true).run(handle);
            if (r == 0)
                r = rc;
        }
        return r;
    });
}

int32_t dsm_odelete(int32_t handle)
{
    return dsm_func(handle, ds_del, DSF_PRE | DSF_MAYGO | DSF_LIVE, nullptr);
}

int32_t cma_ocldel(int32_t hobj, uint16_t flags, void*)
{
    return dsm_func(hobj, ds_cldel, DSF_PRE | DSF_MAYGO, &flags);
}

int32_t dsm_hclr(int32_t handle)
{
    Block b;
    int32_t r = b.open(handle, true);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(GSH)) || !valid_kind(b.gsh()->type))
        return DSM_EKIND;
    b.gsh()->own = 0;
    for (const SSOD* d = ssd[b.gsh()->type].sod; d->type >= 0; ++d) {
        SlotSpan sp = slot_span(b, *d);
        if (!b.has(sp.first, uint64_t{4} * sp.count))
            return EMM_ERANGE;
        if (d->lstoff & 1) {
            b.set_i32(sp.first, 0);
            continue;
        }
        if (sp.count && (r = b.remove(sp.first, 4 * sp.count)) < 0)
            return r;
        if (d->cntoff)
            b.set_u32(d->cntoff, 0);
    }
    return 0;
}

int32_t dsm_ocopy(int32_t handle, int32_t* pcopyh, int32_t* pph, int16_t cpspec)
{
    if (pcopyh)
        *pcopyh = 0;
    return guarded([&] {
        if (cpspec < CPT_PHYSICAL || cpspec > CPT_NOFONTS)
            return DSM_EKIND;
        int16_t mode = cpspec == CPT_ASK ? CPT_PHYSICAL : cpspec == CPT_TOP ? CPT_ALL : cpspec;
        int16_t submode = cpspec == CPT_TOP ? CPT_SHARED : mode;
        std::vector<DSCPAIR> pairs;
        int32_t r = read_pairs(pph ? *pph : 0, pairs);
        if (r < 0)
            return r;
        size_t before = pairs.size();
        int32_t copy = 0;
        bool made = false;
        r = Copier(pairs).copy(handle, &copy, mode, submode, 0, &made);
        if (r < 0)
            return r;
        if (pph && pairs.size() != before)
            r = write_pairs(pph, pairs);
        else if (!pph)
            r = repair_chains(pairs);
        if (r < 0) {
            if (made)
                dsm_odelete(copy);
            return r;
        }
        if (pcopyh)
            *pcopyh = copy;
        return 0;
    });
}

int32_t dsm_pipe(int32_t hpl)
{
    if (hpl == 0)
        return 0;
    int32_t r = guarded([&] {
        std::vector<DSCPAIR> pairs;
        int32_t rr = read_pairs(hpl, pairs);
        return rr < 0 ? rr : repair_chains(pairs);
    });
    int32_t rf = emm_rel(hpl);
    return r < 0 ? r : rf;
}

int32_t dsm_dcopy(int32_t hdoc, int32_t* pcopyh, int16_t cpspec, uint32_t pmask)
{
    int32_t hpl = (pmask & DCP_PAIRLIST) && pcopyh ? *pcopyh : 0;
    if (pcopyh)
        *pcopyh = 0;
    int32_t tmp = 0, hnew = 0;
    int32_t r = guarded([&] {
        if (hdoc == 0)
            hdoc = pgm_gchdoc();
        int32_t rr = 0;
        if (hdoc == 0) {
            // No document is current: a default one, in the base measure in force, is the source.
            rr = dom_crdoc(&tmp, nullptr);
            if (rr >= 0)
                rr = mca_bmobj(tmp, set_mmpb()->basem, mca_basem(), 0);
            hdoc = tmp;
        }
        if (rr >= 0)
            rr = copy_doc_lists(hdoc, &hnew, cpspec, pmask, &hpl);
        return rr;
    });
    // The pair list is used up either way: it repairs the chains, or goes with the failed copy.
    if (r >= 0)
        r = dsm_pipe(hpl);
    else if (hpl)
        emm_rel(hpl);
    if (r < 0 && hnew) {
        dsm_odelete(hnew);
        hnew = 0;
    }
    if (tmp)
        dsm_odelete(tmp);
    if (pcopyh)
        *pcopyh = hnew;
    return r < 0 ? r : 0;
}

int32_t dsm_empty(int32_t handle)
{
    GSH g;
    int32_t r = read_gsh(handle, &g);
    if (r < 0)
        return r;
    switch (g.type) {
    case RK_UIF:
    case RK_BMH:
    case RK_OGR: {
        int32_t fresh;
        if ((r = dsm_ocreate(g.type, g.stype, &fresh)) < 0)
            return r;
        r = dsm_clrswap(handle, fresh, 1);
        if (r < 0 && emm_size(fresh, nullptr) == 0 && dsm_odelete(fresh) < 0)
            return DSM_ECLEANUP;
        return r;
    }
    case RK_FTX: {
        FTX f;
        if ((r = emm_get(handle, 0, sizeof(FTX), &f)) < 0)
            return r;
        if (f.text && (r = txt_del(f.text, -1, -1, 0)) < 0)
            return r;
        for (int32_t h : {f.lds, f.flowpoly}) {
            if (h && (r = dsm_isodel(dsm_unlink(h, handle), h)) < 0)
                return r;
        }
        return 0;
    }
    case RK_LIF:
    case RK_RAF:
    case RK_PPA: return 0;
    default: return DSM_EKIND;
    }
}

int32_t dsm_clrswap(int32_t h1, int32_t h2, int16_t cflag)
{
    return guarded([&] {
        GSH g1, g2;
        int32_t r = read_gsh(h1, &g1);
        if (r == 0)
            r = read_gsh(h2, &g2);
        if (r < 0)
            return r;
        // Checked before anything changes, so that a refused exchange leaves h1 as it was.
        if (same_handle(h1, h2) || !valid_kind(g1.type) || !valid_kind(g2.type) || (cflag == 0 && g1.type != g2.type))
            return DSM_EKIND;
        // What points at h2 from inside its own tree is found before the exchange.
        std::vector<int32_t> owners2;
        std::unordered_set<int32_t> tree2;
        if ((r = collect_owners(h2, owners2)) < 0)
            return r;
        if (!owners2.empty() && (r = collect_tree(h2, tree2)) < 0)
            return r;

        // h1 loses its children: held by a temporary list, it is emptied but stays.
        int32_t tmp;
        if ((r = dsm_ocreate(RK_GSL, 0, &tmp)) < 0)
            return r;
        if ((r = dsm_link(h1, tmp)) < 0) {
            emm_rel(tmp);
            return r;
        }
        r = dsm_odelete(h1);
        int32_t ru = dsm_unlink(h1, tmp);
        int32_t rt = dsm_odelete(tmp);
        if (r < 0)
            return r;
        if (ru < 0 || rt < 0)
            return DSM_ECLEANUP;

        std::vector<uint8_t> rec1;
        if (cflag == 0) {
            Block b;
            if ((r = b.open(h1, false)) < 0)
                return r;
            rec1.assign(b.p(), b.p() + std::min<uint32_t>(b.size(), ssd[g1.type].size));
        }
        {
            Block b1, b2;
            if ((r = swap_keeping_owners(h1, h2, g1.own, g2.own, b1, b2)) < 0)
                return r;
            if (cflag == 0)
                keep_record(b1, rec1);
        }
        std::vector<int32_t> kids;
        if ((r = children_of(h1, kids)) < 0)
            return r;
        for (int32_t k : kids) {
            if ((r = rename_owner(k, h2, h1)) < 0)
                return r;
        }
        for (int32_t o : owners2) {
            if (tree2.count(o >> 2) && (r = dsm_overlink(h2, h1, o)) < 0)
                return r;
        }
        return dsm_odelete(h2);
    });
}

int32_t dsm_swap(int32_t h1, int32_t h2)
{
    GSH g1, g2;
    int32_t r = read_gsh(h1, &g1);
    if (r == 0)
        r = read_gsh(h2, &g2);
    if (r < 0)
        return r;
    if (same_handle(h1, h2))
        return 0;
    Block b1, b2;
    return swap_keeping_owners(h1, h2, g1.own, g2.own, b1, b2);
}
