// The text-line caches of a frame kept in step with its line records: one pair of rasters (text
// and shadow) per line, inserted, deleted and moved with the lines so that a moved line keeps its
// rendered image.

#include <cstring>
#include <vector>

#include "chainint.h"
#include "store/access.h"
#include "vxk/cache.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::stored;

namespace vxk_chain {

namespace {

constexpr uint8_t kTextCache = 5;  // OCL subtype of a text-line cache
constexpr uint8_t kTaken = 0x40;   // gstat: the cache gave a pair to a move

// Per-line cache operation block.
struct CFPB {
    // Not set by cache_func; each callback fills it in before using the pair functions.
    uint32_t lnum;
    int32_t hcl;
    C_FRH c;
    void* par;
};

// A text-line cache read out: per line the text and the shadow raster with their keys.
struct Pair {
    // Index 0 is the text raster and 1 the shadow raster. Handle 0 means that none has been made.
    int32_t h[2] = {};
    C_TL k[2] = {};
};
struct TextCache {
    OCL hd{};
    std::vector<Pair> lines;
};

int32_t read_cache(int32_t hcl, TextCache* tc)
{
    Block b;
    int32_t r = vxk_store::open_record(b, hcl, RK_OCL, sizeof(OCL), false);
    if (r < 0)
        return r;
    tc->hd = *b.as<OCL>();
    const uint32_t n2 = tc->hd.nentry;
    // The number of entries must be even, as each line has two. The room for handles and keys is
    // computed in 64 bits so that a false count cannot wrap.
    if (tc->hd.size != sizeof(C_TL) || (n2 & 1) || !b.has(sizeof(OCL), uint64_t{n2} * (4 + sizeof(C_TL))))
        return EMM_ERANGE;
    const uint32_t n = n2 / 2;
    tc->lines.assign(n, Pair{});
    const uint32_t keys = sizeof(OCL) + 4 * n2;
    for (uint32_t i = 0; i < n; ++i)
        for (int s = 0; s < 2; ++s) {
            Pair& p = tc->lines[i];
            p.h[s] = b.i32(sizeof(OCL) + 4 * (s * n + i));
            std::memcpy(&p.k[s], b.p() + keys + sizeof(C_TL) * (s * n + i), sizeof(C_TL));
        }
    return 0;
}

int32_t write_cache(int32_t hcl, TextCache& tc)
{
    const auto n = static_cast<uint32_t>(tc.lines.size());
    std::vector<uint8_t> out(sizeof(OCL) + size_t{n} * 2 * (4 + sizeof(C_TL)));
    tc.hd.nentry = 2 * n;
    uint32_t made = 0;
    // Two handles of 4 bytes per line precede the keys, in the same layout that read_cache
    // expects.
    const uint32_t keys = sizeof(OCL) + 8 * n;
    for (uint32_t i = 0; i < n; ++i)
        for (int s = 0; s < 2; ++s) {
            const Pair& p = tc.lines[i];
            made += p.h[s] != 0;
            std::memcpy(out.data() + sizeof(OCL) + 4 * (s * n + i), &p.h[s], 4);
            std::memcpy(out.data() + keys + sizeof(C_TL) * (s * n + i), &p.k[s], sizeof(C_TL));
        }
    // noc counts the rasters that exist, while nentry counts the places for them.
    tc.hd.noc = made;
    std::memcpy(out.data(), &tc.hd, sizeof(OCL));
    int32_t r = emm_resz(hcl, static_cast<uint32_t>(out.size()), nullptr);
    if (r < 0)
        return r;
    return emm_put(hcl, 0, static_cast<uint32_t>(out.size()), out.data());
}

void set_owner(int32_t h, int32_t own)
{
    if (h)
        emm_put(h, offsetof(GSH, own), 4, &own);
}

// Calls f for every text-line cache of the frame's cache list.
template <class F>
int32_t cache_func(int32_t hfrh, F f)
{
    FRH fr;
    int32_t r = emm_get(hfrh, 0, sizeof fr, &fr);
    if (r < 0 || fr.hcache == 0)
        return r < 0 ? r : 0;
    std::vector<CFPB> caches;
    {
        Block l;
        // A list of another kind is taken as having no text caches, not as an error.
        if ((r = vxk_store::open_record(l, fr.hcache, RK_OCL, sizeof(OCL), false)) < 0)
            return r == DSM_EKIND ? 0 : r;
        const OCL* o = l.as<OCL>();
        // Limited by nentry, so a false noc cannot lead past the table.
        const uint32_t n = o->noc < o->nentry ? o->noc : o->nentry;
        if (o->size != sizeof(C_FRH) || !l.has(sizeof(OCL), uint64_t{o->nentry} * (4 + sizeof(C_FRH))))
            return 0;
        for (uint32_t i = 0; i < n; ++i) {
            CFPB c{};
            c.hcl = l.i32(sizeof(OCL) + 4 * i);
            std::memcpy(&c.c, l.p() + sizeof(OCL) + 4 * o->nentry + sizeof(C_FRH) * i, sizeof(C_FRH));
            GSH g;
            if (c.hcl == 0 || c.c.type != 0 || vxk_store::read_gsh(c.hcl, &g) < 0 || g.type != RK_OCL ||
                g.stype != kTextCache)
                continue;
            caches.push_back(c);
        }
    }
    // The list block is closed by now, so f may resize and rewrite caches. The first error stops
    // the loop, and caches already handled stay changed.
    for (CFPB& c : caches)
        if ((r = f(c)) < 0)
            return r;
    return 0;
}

int32_t ins_pair(const CFPB& c, const Pair& p)
{
    TextCache tc;
    int32_t r = read_cache(c.hcl, &tc);
    if (r < 0)
        return r;
    // A line number equal to the count appends; a larger one would leave a gap and is refused.
    if (c.lnum > tc.lines.size())
        return EMM_ECLEANUP;
    tc.lines.insert(tc.lines.begin() + c.lnum, p);
    for (int32_t h : p.h)
        set_owner(h, stored(c.hcl));
    return write_cache(c.hcl, tc);
}

// Removes the pair at the line; *pout (may be null) receives it with its owner cleared, else the
// rasters are released.
int32_t del_pair(const CFPB& c, Pair* pout)
{
    TextCache tc;
    int32_t r = read_cache(c.hcl, &tc);
    if (r < 0 || c.lnum >= tc.lines.size())
        return EMM_ECLEANUP;
    Pair p = tc.lines[c.lnum];
    tc.lines.erase(tc.lines.begin() + c.lnum);
    // The shortened cache is written before any raster is released, so the stored cache does not
    // name a released one.
    if ((r = write_cache(c.hcl, tc)) < 0)
        return EMM_ECLEANUP;
    for (int32_t h : p.h) {
        if (!h)
            continue;
        if (pout)
            set_owner(h, 0);
        else
            emm_rel(h);
    }
    if (pout)
        *pout = p;
    return 0;
}

void mark_taken(int32_t hcl, bool on)
{
    GSH g;
    if (vxk_store::read_gsh(hcl, &g) < 0)
        return;
    g.gstat = static_cast<uint8_t>(on ? (g.gstat | kTaken) : (g.gstat & ~kTaken));
    emm_put(hcl, 0, sizeof g, &g);
}

}  // namespace

// Inserts an empty pair, which shifts the later lines' rasters so that they stay with their lines.
int32_t ins_ecache(int32_t hfrh, uint32_t lnum)
{
    return cache_func(hfrh, [&](CFPB& c) {
        c.lnum = lnum;
        return ins_pair(c, Pair{});
    });
}

int32_t del_cache(int32_t hfrh, uint32_t lnum)
{
    return cache_func(hfrh, [&](CFPB& c) {
        c.lnum = lnum;
        return del_pair(c, nullptr);
    });
}

// Each destination cache takes the pair of the first unmarked source cache of equal width and
// height, or an empty pair if there is none. Within one cache the pair leaves before it is
// inserted, so dlnum counts the lines without the moved one.
int32_t move_cache(int32_t hdst, uint32_t dlnum, int32_t hsrc, uint32_t slnum)
{
    int32_t r = cache_func(hdst, [&](CFPB& c) {
        Pair p{};
        int32_t found = 0;
        int32_t q = cache_func(hsrc, [&](CFPB& s) -> int32_t {
            if (found || s.c.width != c.c.width || s.c.height != c.c.height)
                return 0;
            GSH g;
            if (vxk_store::read_gsh(s.hcl, &g) == 0 && (g.gstat & kTaken))
                return 0;
            s.lnum = slnum;
            // The mark keeps a second destination cache from taking from this source, where slnum
            // would by then name another line.
            mark_taken(s.hcl, true);
            found = s.hcl;
            return del_pair(s, &p);
        });
        if (q < 0)
            return q;
        c.lnum = dlnum;
        return ins_pair(c, p);
    });
    if (r < 0)
        return r;
    // clean_cache: the caches that gave their pair lose the mark, the others lose the line.
    return cache_func(hsrc, [&](CFPB& s) {
        GSH g;
        int32_t q = vxk_store::read_gsh(s.hcl, &g);
        if (q < 0)
            return q;
        // The line is already gone from a marked cache. Deleting at slnum again would remove its
        // neighbour.
        if (g.gstat & kTaken) {
            mark_taken(s.hcl, false);
            return 0;
        }
        s.lnum = slnum;
        return del_pair(s, nullptr);
    });
}

int32_t drop_text_caches(int32_t hfrh)
{
    return cache_func(hfrh, [](CFPB& c) {
        TextCache tc;
        int32_t r = read_cache(c.hcl, &tc);
        if (r < 0)
            return r;
        for (Pair& p : tc.lines)
            for (int32_t& h : p.h)
                if (h) {
                    emm_rel(h);
                    h = 0;
                }
        tc.lines.clear();
        // With no lines left, the cache shrinks to its header and both counts become 0.
        return write_cache(c.hcl, tc);
    });
}

}  // namespace vxk_chain
