// Vector groups: walking their packed objects with a filter, and measuring ranges of them through
// a box cache kept in the frame's object cache list.

#include "vxk/vector.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "access.h"
#include "frames.h"
#include "vxk/cache.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/store.h"

using vxk_store::load;
using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;

namespace {

// Steps through the variable-length objects packed in a group record and works out the box around
// a range of them. read_object checks each header against the end of its list, and both recursive
// walks, Walk for callbacks and Builder for boxes, advance by the sizes it has checked. Builder
// flattens the visible tree into a list of entries that build_cache stores under kBoxKey. A
// measurement finds or builds that record, unites the entries between two offsets, then mirrors,
// converts and widens the result. A found entry is used as it is, so ogr_caupdate must replace it
// once objects have changed.
constexpr int kMaxNesting = 256;
// An end mark is just the two-byte type word, so a list may close with fewer bytes left than an
// object header takes.
constexpr uint32_t kEndMarkSize = 2;
// Positions count in 1/16384 of the box an object is placed in: in a box 1000 wide, x = 8192 lies
// 500 from the left edge.
constexpr uint32_t kFull = 16384;  // the whole reference box in object coordinates
constexpr uint8_t kOclVectorBoxes = 3;
constexpr uint8_t kOcaVectorBoxes = 5;
constexpr uint8_t kFastList = 0x80;
// The key of the box cache entry: the word 1 and ten zero bytes.
constexpr uint8_t kBoxKey[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kArrowPixels = 12;  // at 10000 dots per 1000 inches
constexpr uint32_t kArrowRes = 10000;
constexpr uint32_t kHandlePixels = 5;


// The open group: its block, the linked sub-objects and where the objects start.
struct Group {
    Block b;
    uint32_t nsub = 0;
    uint32_t start = 0;

    int32_t open(int32_t hogr, bool write)
    {
        int32_t r = open_record(b, hogr, RK_OGR, sizeof(OGR), write);
        if (r < 0)
            return r;
        nsub = b.as<OGR>()->nsub;
        // Each linked sub-object takes 8 bytes between the header and the first object. The sum is
        // kept in 64 bits because an nsub of 0x20000000 would wrap 8 * nsub to 0 and pass the size
        // check.
        const uint64_t s = sizeof(OGR) + 8 * uint64_t{nsub};
        if (s > b.size())
            return OGR_EDAMAGED;
        start = static_cast<uint32_t>(s);
        return 0;
    }
};

// Visits objects in stored order, a group before its members. The first nonzero result from the
// callback or from read_object ends the walk at every depth and goes back to the caller.
struct Walk {
    Group& g;
    int32_t hogr;
    uint16_t mask;
    int16_t sel;
    int32_t id;
    OGRFUNC pf;
    void* par;

    bool passes(const VOBJ& o) const
    {
        const bool drawn = o.kind < VO_SUBOBJECT;
        // Everything from VO_SUBOBJECT up counts as a group here, linked sub-objects included, and
        // each side needs its own mask bit.
        if (!((mask & OGRF_DRAWN) && drawn) && !((mask & OGRF_GROUPS) && !drawn))
            return false;
        const bool selected = static_cast<uint16_t>(o.type) & VO_SELECTED;
        // sel 2 takes both states, 1 takes selected objects, and other values take unselected
        // ones.
        if (sel != 2 && (sel == 1 ? selected : !selected))
            return false;
        // id narrows down groups only: drawn objects pass whatever id is, and id 0 matches any
        // group.
        return drawn || id == 0 || load<int32_t>(g.b.p() + o.off + offsetof(GVOH, id)) == id;
    }

    int32_t run(uint32_t off, uint32_t end, int depth)
    {
        // The top level is depth 0, so depths up to 256 are walked. The limit bounds the recursion
        // on a deeply nested record.
        if (depth > kMaxNesting)
            return OGR_EDAMAGED;
        // A list ends at an end mark or by reaching end exactly. Checked sizes are at least a
        // header long and stay within end, so off moves forward on each turn and can't step past
        // it.
        while (off < end) {
            VOBJ o;
            int32_t r = read_object(g.b.p(), off, end, g.nsub, &o);
            if (r != 0 || o.kind == VO_END)
                return r;
            if (passes(o)) {
                // o was decoded before the call, so the steps below go by the old size and list
                // offsets even if the callback edits the header in place.
                OGRFPB pb{hogr & ~2, g.b.size(), off, g.b.p(), g.b.p() + off, par};
                if ((r = pf(&pb)) != 0)
                    return r;
            }
            // A group that failed the filter is still entered, and its members are tested on their
            // own.
            if (o.kind > VO_SUBOBJECT) {
                if (o.vis && (r = run(off + o.vis, off + o.size, depth + 1)) != 0)
                    return r;
                // With inv 100, vis 300 and size 500, the visible list is bytes 300 to 500, walked
                // first, and the hidden one 100 to 300. Without vis the hidden list runs to the
                // end of the object.
                if ((mask & OGRF_INVISIBLE) && o.inv && (r = run(off + o.inv, off + (o.vis ? o.vis : o.size), depth + 1)) != 0)
                    return r;
            }
            off += o.size;
        }
        return 0;
    }
};

// ---- the box cache ----

bool empty(const CLR& c) { return c.w == 0; }

// Width 0 marks an empty box. An accumulator that starts as CLR{} therefore takes over the first
// real box whole instead of being joined with a point at the origin.
void unite(const CLR& r, CLR* acc)
{
    if (empty(r))
        return;
    if (empty(*acc))
        *acc = r;
    else
        mca_runion(&r, acc);
}

int32_t q(int32_t v, uint32_t n) { return mca_qmul(v, static_cast<int32_t>(n), kFull); }

// The object's box in its reference box.
CLR box_in(const uint8_t* o, const CLR& ref)
{
    // Positions are signed, so an object may begin left of or above its reference box, while sizes
    // are read as unsigned.
    const int32_t x = load<int16_t>(o + offsetof(VOH, xpos)), y = load<int16_t>(o + offsetof(VOH, ypos));
    uint16_t w, h;
    std::memcpy(&w, o + offsetof(VOH, width), 2);
    std::memcpy(&h, o + offsetof(VOH, height), 2);
    const int32_t w1 = w > 0 ? w - 1 : 0, h1 = h > 0 ? h - 1 : 0;
    // The size comes from scaling the first and last covered coordinate, not the width itself.
    // With ref.w 16384, x 100 and w 50 the edges are 100 and 149, which gives 149 - 100 + 1 = 50.
    const int64_t bw = int64_t{q(x + w1, ref.w)} - q(x, ref.w) + 1;
    const int64_t bh = int64_t{q(y + h1, ref.h)} - q(y, ref.h) + 1;
    // At least 1 in each direction, so a flat or tiny object isn't taken for an empty box by
    // unite.
    return {ref.x + q(x, ref.w), ref.y + q(y, ref.h), static_cast<uint32_t>(bw > 0 ? bw : 1),
            static_cast<uint32_t>(bh > 0 ? bh : 1)};
}

// Moves each side out by e: x 100 and w 50 grown by 5 become x 95 and w 60.
CLR grown(const CLR& c, uint32_t e)
{
    return {static_cast<int32_t>(c.x - int64_t{e}), static_cast<int32_t>(c.y - int64_t{e}), c.w + 2 * e, c.h + 2 * e};
}

// Lists a group's entry ahead of those of its visible members. Hidden members get no entries, so a
// range can't start or stop at one.
struct Builder {
    Group& g;
    int32_t hogr;
    CLR frame;
    uint32_t lfac;
    uint32_t arrow;  // the arrow margin in base units
    std::vector<VOPCACHE> entries;

    int32_t run(uint32_t off, uint32_t end, const CLR& parent, CLR* ubox, CLR* uover, int depth)
    {
        if (depth > kMaxNesting)
            return OGR_EDAMAGED;
        while (off < end) {
            VOBJ o;
            int32_t r = read_object(g.b.p(), off, end, g.nsub, &o);
            if (r != 0)
                return r;
            // Entry offsets count from the first object, not from the start of the record as off
            // does, so the first entry has offset 0.
            VOPCACHE e{off - g.start, o.type, 0, {}, {}};
            // End marks and VO_NOBOX objects keep an entry with empty boxes so that a range can
            // still begin or stop there. The members of a VO_NOBOX group aren't entered.
            if (o.kind == VO_END || (static_cast<uint16_t>(o.type) & VO_NOBOX)) {
                entries.push_back(e);
                if (o.kind == VO_END)
                    return 0;
                off += o.size;
                continue;
            }
            const uint8_t* p = g.b.p() + off;
            // VO_FRAMEBOX places an object against the whole frame however deeply it is nested.
            const CLR& ref = (static_cast<uint16_t>(o.type) & VO_FRAMEBOX) ? frame : parent;
            if (o.kind < VO_SUBOBJECT) {
                LDEF ld;
                std::memcpy(&ld, p + offsetof(VOH, ldef), 4);
                e.bbox = box_in(p, ref);
                // Line widths use the same 1/16384 scale, applied to lfac: a width of 100 with
                // lfac 8192 gives 50.
                e.lwidth = static_cast<uint32_t>(q(static_cast<int32_t>(ld.width), lfac));
                // A plain line reaches half its width plus 1 beyond the box, so 26 for a width of
                // 50. If either end has the value 2, the margin is arrow + 100 for that width.
                const uint32_t m = (ld.lstart == 2 || ld.lend == 2) ? arrow + 2 * e.lwidth : e.lwidth / 2 + 1;
                e.over = grown(e.bbox, m);
                entries.push_back(e);
            } else if (o.kind == VO_SUBOBJECT) {
                CLR place = box_in(p, ref), f{};
                // The sub-object handles follow the header, four bytes each; read_object has
                // already checked that o.sub is below nsub.
                const int32_t hsub = load<int32_t>(g.b.p() + sizeof(OGR) + 4 * o.sub);
                if ((r = mca_subsize(hogr, hsub, &f, &place, nullptr)) < 0)
                    return r;
                e.bbox = e.over = f;
                entries.push_back(e);
            } else {
                // The index is kept rather than a reference, because the nested run appends to
                // entries and may move its storage.
                const size_t at = entries.size();
                entries.push_back(e);
                if (o.vis) {
                    CLR box = box_in(p, ref), nbox{}, nover{};
                    if ((r = run(off + o.vis, off + o.size, box, &nbox, &nover, depth + 1)) != 0)
                        return r;
                    // A group's inner box is its own placed box, while its outer box is the union
                    // of its members' outer boxes.
                    entries[at].bbox = box;
                    entries[at].over = nover;
                }
                e = entries[at];
            }
            unite(e.bbox, ubox);
            unite(e.over, uover);
            off += o.size;
        }
        return 0;
    }
};

// The group a frame measures, and the box its objects are placed in.
int32_t frame_group(int32_t hfrh, int32_t* phogr, CLR* pframe)
{
    uint8_t type, stype;
    int32_t hdat;
    int32_t r = dom_frtype(hfrh, &type, &stype, &hdat);
    if (r < 0)
        return r;
    if (type == RK_OGR) {
        FRH f;
        if ((r = emm_get(hfrh, 0, sizeof(FRH), &f)) < 0)
            return r;
        *phogr = hdat;
        *pframe = {0, 0, f.width, f.height};
        return 0;
    }
    if (type != RK_FTX)
        return DSM_EKIND;
    // A text frame is measured through its flowpoly group, in a box of that group's bestw by besth
    // rather than the frame's own size.
    FTX ftx;
    OGR ogr;
    if ((r = emm_get(hdat, 0, sizeof(FTX), &ftx)) < 0)
        return r;
    if (ftx.flowpoly == 0)
        return DSM_ENOTFOUND;
    if ((r = emm_get(ftx.flowpoly, 0, sizeof(OGR), &ogr)) < 0)
        return r;
    *phogr = ftx.flowpoly;
    *pframe = {0, 0, ogr.bestw, ogr.besth};
    return 0;
}

// Builds the box cache entry of a frame into cache list hocl.
int32_t build_cache(int32_t hfrh, int32_t hocl, int32_t* phoca)
{
    int32_t hogr;
    CLR frame;
    int32_t r = frame_group(hfrh, &hogr, &frame);
    if (r < 0)
        return r;
    int32_t hoca;
    if ((r = dsm_ocreate(RK_OCA, kOcaVectorBoxes, &hoca)) < 0)
        return r;
    r = guarded([&]() -> int32_t {
        {
            Block e;
            int32_t rr = open_record(e, hoca, RK_OCA, sizeof(OCA), true);
            if (rr < 0)
                return rr;
            cma_timer(e.as<OCA>(), 0);
        }
        Group g;
        int32_t rr = g.open(hogr, false);
        if (rr < 0)
            return rr;
        // Line widths scale with the geometric mean of the frame's sides: a 400 by 900 frame gives
        // 600.
        Builder bld{g, hogr, frame,
                    static_cast<uint32_t>(std::sqrt(static_cast<double>(frame.w) * static_cast<double>(frame.h))),
                    mca_mu(kArrowPixels, MEA_PIXEL, MEA_BASE, kArrowRes, 0), {}};
        CLR ubox{}, uover{};
        if ((rr = bld.run(g.start, g.b.size(), frame, &ubox, &uover, 0)) != 0)
            return rr;
        // A closing entry at the total size of the object area gives a range that runs to the end
        // an offset to stop at.
        bld.entries.push_back({g.b.size() - g.start, 0, 0, {}, {}});
        g.b.close();
        Block e;
        const uint64_t bytes = sizeof(OCA) + uint64_t{sizeof(VOPCACHE)} * bld.entries.size();
        if (bytes > 0x7FFFFFFF)
            return EMM_ENOMEM;
        if ((rr = open_record(e, hoca, RK_OCA, sizeof(OCA), true)) < 0 ||
            (rr = e.resize(static_cast<uint32_t>(bytes))) < 0)
            return rr;
        std::memcpy(e.p() + sizeof(OCA), bld.entries.data(), bld.entries.size() * sizeof(VOPCACHE));
        cma_timer(e.as<OCA>(), 1);
        e.close();
        return cma_alloc(hocl, kBoxKey, hoca, nullptr);
    });
    // Whichever step failed, the new record is deleted here, so the caller gets a handle only on
    // success.
    if (r < 0) {
        dsm_odelete(hoca);
        return r;
    }
    *phoca = hoca;
    return 0;
}

// Unites the boxes of the entries from offset start up to offset end.
int32_t range_box(int32_t hoca, uint32_t start, int32_t end, bool outer, CLR* f)
{
    Block e;
    int32_t r = open_record(e, hoca, RK_OCA, sizeof(OCA), false);
    if (r < 0)
        return r;
    const size_t n = (e.size() - sizeof(OCA)) / sizeof(VOPCACHE);
    std::vector<VOPCACHE> v(n);
    std::memcpy(v.data(), e.p() + sizeof(OCA), n * sizeof(VOPCACHE));
    e.close();
    // build_cache writes at least the closing entry, so a record without entries can't be valid.
    if (n == 0)
        return OGR_EDAMAGED;
    const uint32_t stop = end < 0 ? v.back().offset : static_cast<uint32_t>(end);
    size_t i = 0;
    // start has to be the exact offset of an entry; one inside an object gives DSM_ENOTFOUND.
    while (i < n && v[i].offset != start)
        ++i;
    if (i == n)
        return DSM_ENOTFOUND;
    CLR acc{};
    // The stop entry is left out. With entries at 0, 80, 200 and 320, the range 80 to 320 unites
    // those at 80 and 200. A stop that isn't found from start onwards is an error, and equal
    // offsets give an empty box.
    for (; i < n && v[i].offset != stop; ++i) {
        const CLR& c = outer ? v[i].over : v[i].bbox;
        if (!(static_cast<uint16_t>(v[i].flags) & VO_NOBOX))
            unite(c, &acc);
    }
    if (i == n)
        return DSM_ENOTFOUND;
    *f = acc;
    return 0;
}

int32_t obsize(ORD* pord, int32_t hfrh, uint32_t start, int32_t end, CLR* f, int16_t mode)
{
    // The top bit of mode asks for base units instead of pixels; the lower 15 bits choose the kind
    // of box, where 2 counts as OBS_INNER.
    const bool base = static_cast<uint16_t>(mode) & 0x8000;
    int16_t m = static_cast<int16_t>(mode & 0x7FFF);
    if (m == 2)
        m = OBS_INNER;
    FRH frh;
    int32_t r = emm_get(hfrh, 0, sizeof(FRH), &frh);
    if (r < 0)
        return r;
    if (frh.hd.type != RK_FRH)
        return DSM_EKIND;
    int32_t hocl = frh.hcache;
    if (hocl == 0) {
        uint8_t type;
        if ((r = dom_frtype(hfrh, &type, nullptr, nullptr)) < 0 || (r = dsm_ocreate(RK_OCL, kOclVectorBoxes, &hocl)) < 0)
            return r;
        if (type != RK_FTX) {
            Block l;
            if ((r = l.open(hocl, true)) < 0) {
                dsm_odelete(hocl);
                return r;
            }
            l.gsh()->sstat |= kFastList;
        }
    } else if ((r = dsm_unlink(hocl, hfrh)) < 0) {
        return r;
    }
    // The list stays away from the frame while the entry is looked up and built.
    int32_t hoca;
    r = cma_find(hocl, CMA_BYKEY, const_cast<uint8_t*>(kBoxKey), &hoca, nullptr);
    if (r == DSM_ENOTFOUND)
        r = build_cache(hfrh, hocl, &hoca);
    // The list is linked back even when the lookup or build failed, which is why r is tested only
    // afterwards. If linking fails too, the list is deleted and DSM_ECLEANUP reports the double
    // failure.
    const int32_t rl = dsm_link(hocl, hfrh);
    if (rl < 0) {
        dsm_odelete(hocl);
        return r < 0 ? DSM_ECLEANUP : rl;
    }
    CLR box{};
    if (r < 0 || (r = range_box(hoca, start, end, m != OBS_INNER, &box)) < 0)
        return r;
    if (pord) {
        if (pord->flags & ORD_SWAPXY) {
            std::swap(box.x, box.y);
            std::swap(box.w, box.h);
        }
        // Mirroring keeps the size and measures from the opposite side: width 1000, x 100 and w 50
        // give x 850.
        if (pord->flags & ORD_MIRRORX)
            box.x = static_cast<int32_t>(int64_t{frh.width} - box.x - box.w);
        if (pord->flags & ORD_MIRRORY)
            box.y = static_cast<int32_t>(int64_t{frh.height} - box.y - box.h);
    }
    const MMPB* mm = set_mmpb();
    const uint32_t xres = pord ? pord->dpix : mm->scrxres, yres = pord ? pord->dpiy : mm->scryres;
    if (!base) {
        box = {mca_m(box.x, MEA_BASE, MEA_PIXEL, 0, xres), mca_m(box.y, MEA_BASE, MEA_PIXEL, 0, yres),
               mca_mu(box.w, MEA_BASE, MEA_PIXEL, 0, xres), mca_mu(box.h, MEA_BASE, MEA_PIXEL, 0, yres)};
    }
    // The handle margin is added after the unit conversion, so in pixel mode it stays 5 pixels at
    // any resolution.
    if (m == OBS_HANDLES) {
        const uint32_t mx = base ? mca_mu(kHandlePixels, MEA_PIXEL, MEA_BASE, xres, 0) : kHandlePixels;
        const uint32_t my = base ? mca_mu(kHandlePixels, MEA_PIXEL, MEA_BASE, yres, 0) : kHandlePixels;
        box = {static_cast<int32_t>(box.x - int64_t{mx}), static_cast<int32_t>(box.y - int64_t{my}), box.w + 2 * mx,
               box.h + 2 * my};
    }
    *f = box;
    return 0;
}

}  // namespace

int32_t ogr_func(int32_t hogr, uint16_t mask, int16_t sel, int32_t id, OGRFUNC pf, void* par)
{
    if (!pf)
        return DSM_EKIND;
    Group g;
    // Opened for writing because the callback receives pointers straight into the block.
    int32_t r = g.open(hogr, true);
    if (r < 0)
        return r;
    Walk w{g, hogr, mask, sel, id, pf, par};
    return w.run(g.start, g.b.size(), 0);
}

int32_t ogr_info(int32_t hogr, uint32_t* psize, uint32_t* poff)
{
    Group g;
    int32_t r = g.open(hogr, false);
    if (r < 0)
        return r;
    if (psize)
        *psize = g.b.size() - g.start;
    if (poff)
        *poff = g.start;
    return 0;
}

int32_t ogr_obsize(ORD* pord, int32_t hfrh, uint32_t start, int32_t end, CLR* f, int16_t mode, void*)
{
    if (!f)
        return DSM_EKIND;
    return guarded([&] { return obsize(pord, hfrh, start, end, f, mode); });
}

// The range arguments are ignored: the whole entry is dropped and rebuilt. A frame without a cache
// list or entry is left alone, and the next measurement builds what it needs.
int32_t ogr_caupdate(int32_t hfrh, uint32_t, uint32_t, int16_t)
{
    FRH frh;
    int32_t r = emm_get(hfrh, 0, sizeof(FRH), &frh);
    if (r < 0 || frh.hcache == 0)
        return r;
    int32_t hoca;
    r = cma_find(frh.hcache, CMA_BYKEY, const_cast<uint8_t*>(kBoxKey), &hoca, nullptr);
    if (r == DSM_ENOTFOUND)
        return 0;
    if (r < 0 || (r = cma_rel(frh.hcache, CMA_BYHANDLE, nullptr, hoca, 0)) < 0)
        return r;
    CLR scratch;
    // Measuring from 0 to the end is done for its side effect of building the entry; the box
    // itself is thrown away.
    return ogr_obsize(nullptr, hfrh, 0, -1, &scratch, static_cast<int16_t>(OBS_BASE | OBS_OUTER), nullptr);
}

int32_t read_object(const uint8_t* p, uint32_t off, uint32_t end, uint32_t nsub, VOBJ* o)
{
    if (uint64_t{off} + kEndMarkSize > end)
        return OGR_EDAMAGED;
    o->off = off;
    o->type = load<int16_t>(p + off);
    o->kind = static_cast<uint8_t>(o->type);
    // size isn't set for an end mark, so callers must test kind before they use it.
    if (o->kind == VO_END)
        return 0;
    const uint32_t head = o->kind <= VO_LASTDRAWN ? sizeof(VOH) : sizeof(GVOH);
    if (uint64_t{off} + head > end)
        return OGR_EDAMAGED;
    o->size = load<uint32_t>(p + off + offsetof(VOH, nxtoff));
    if (o->size < head || o->size > end - off)
        return OGR_EDAMAGED;
    if (o->kind == VO_SUBOBJECT) {
        // For a sub-object the visoff field holds an index into the handle list, not an offset.
        o->sub = load<uint32_t>(p + off + offsetof(GVOH, visoff));
        if (o->sub >= nsub)
            return OGR_EDAMAGED;
    } else if (o->kind > VO_SUBOBJECT) {
        const uint32_t vis = load<uint32_t>(p + off + offsetof(GVOH, visoff));
        const int32_t inv = load<int32_t>(p + off + offsetof(GVOH, invoff));
        if (vis != 0 && (vis < head || vis > o->size))
            return OGR_EDAMAGED;
        const uint32_t inv_end = vis ? vis : o->size;
        // inv is compared as signed first, so a negative value is refused before the cast. With
        // vis 300, an inv of 350 is refused because the hidden list has to start before the
        // visible one ends it.
        if (inv != 0 && (inv < static_cast<int32_t>(head) || static_cast<uint32_t>(inv) > inv_end))
            return OGR_EDAMAGED;
        o->vis = vis;
        o->inv = static_cast<uint32_t>(inv);
    }
    return 0;
}

void get_obj_xywh(const VOH* p, const CLR* bbox, const CLR* frame, CLR* out)
{
    // The same choice of reference box as in Builder, so both place an object alike.
    const CLR& ref = (static_cast<uint16_t>(p->type) & VO_FRAMEBOX) ? *frame : *bbox;
    *out = box_in(reinterpret_cast<const uint8_t*>(p), ref);
}
