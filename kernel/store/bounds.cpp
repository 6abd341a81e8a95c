// The geometry of a loaded object held to what a page can hold: positions, sizes, line widths
// and shadow offsets that no page comes near are refused, so that sums over them cannot leave the
// 32-bit range; a cached area beyond it is computed again, and formatted lines beyond it are set
// again.

#include <cstddef>

#include "access.h"
#include "lines.h"
#include "loaded.h"
#include "vxk/container.h"
#include "vxk/records.h"

using vxk_store::Block;

namespace {

constexpr uint8_t kLinesMarked = 0x80;  // LDS sstat: to be set again
constexpr uint8_t kUifOwnMeasures = 0x80;

bool within(int32_t v) { return v >= -vxk_store::kPageReach && v <= vxk_store::kPageReach; }
bool within(uint32_t v) { return v <= static_cast<uint32_t>(vxk_store::kPageReach); }
bool within(int64_t v) { return v >= -vxk_store::kPageReach && v <= vxk_store::kPageReach; }
bool within(const CLR& c) { return within(c.x) && within(c.y) && within(c.w) && within(c.h); }
template <class... T>
bool all_within(T... v)
{
    return (within(v) && ...);
}

// The positions of formatted lines: each element's x is the sum of the differences before it,
// its y the line's top moved by the moves before it.
class LineReach : public vxk_store::LineLengths {
public:
    bool ok = true;
    void line(Block& b, uint32_t at) override
    {
        const LDSD d = vxk_store::load<LDSD>(b.p() + at);
        ok = ok && within(d.lsize) && within(d.losize) && within(d.sosize) && within(d.baseline);
        x_ = 0;
        y_ = d.lsize.y;
    }
    void step(Block& b, uint32_t at) override
    {
        x_ += b.i32(at);
        ok = ok && within(x_);
    }
    void move(Block& b, uint32_t at) override
    {
        y_ += b.i32(at);
        ok = ok && within(y_);
    }
    void extents(Block& b, uint32_t at) override { ok = ok && all_within(b.i32(at), b.i32(at + 4)); }

private:
    int64_t x_ = 0, y_ = 0;
};

// Lines that a damaged record would put beyond any frame are dropped: the frame is set again from
// its text, as one that was never set.
int32_t check_lines(Block& b)
{
    LDS* l = b.as<LDS>();
    LineReach reach;
    if (all_within(l->fwidth, l->fheight) && vxk_store::walk_lines(b, reach) > 0 && reach.ok)
        return 0;
    if (!all_within(l->fwidth, l->fheight))
        l->fwidth = l->fheight = 0;  // taken from the frame when it is set
    l->hd.sstat |= kLinesMarked;
    l->txtstart = -1;
    l->txtsize = 0;
    return b.resize(sizeof(LDS));
}

// A covered area no page holds is computed again.
void check_cached_area(FRH* f)
{
    if (!all_within(f->oxpos, f->oypos, f->owidth, f->oheight))
        f->owidth = f->oheight = 0;
}

int32_t refused(bool ok) { return ok ? 0 : DSM_EFORMAT; }

}  // namespace

int32_t vxk_store::check_geometry(int32_t h)
{
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(GSH)))
        return DSM_EFORMAT;
    auto fits = [&](size_t size) { return b.has(0, size); };
    switch (b.gsh()->type) {
    case RK_FRH: {
        if (!fits(sizeof(FRH)))
            return DSM_EFORMAT;
        FRH* f = b.as<FRH>();
        check_cached_area(f);
        return refused(all_within(f->xpos, f->ypos, f->width, f->height));
    }
    case RK_LIF: {
        const LIF* l = b.as<LIF>();
        return refused(fits(sizeof(LIF)) && all_within(l->lwidth, l->shadx, l->shady));
    }
    case RK_RAF: {
        const RAF* a = b.as<RAF>();
        return refused(fits(sizeof(RAF)) && all_within(a->lwidth, a->shadx, a->shady, a->xrad, a->yrad));
    }
    case RK_PLO: {
        if (!fits(sizeof(PLO)))
            return DSM_EFORMAT;
        const PLO* p = b.as<PLO>();
        if (!all_within(p->uwidth, p->uheight, p->rulxoff, p->rulyoff, p->rxoff, p->ryoff, p->rwidth,
                        p->rheight, p->xspace, p->yspace, p->tmarg, p->bmarg, p->lmarg, p->rmarg, p->frsxoff,
                        p->frsyoff, p->pinx, p->piny))
            return DSM_EFORMAT;
        // The guide lines behind it, as far as the block holds them.
        const uint64_t n = uint64_t{p->nxlines} + p->nylines;
        for (uint64_t i = 0; i < n && b.has(sizeof(PLO) + 4 * i, 4); ++i)
            if (!within(b.i32(static_cast<uint32_t>(sizeof(PLO) + 4 * i))))
                return DSM_EFORMAT;
        return 0;
    }
    case RK_PGH: return refused(fits(sizeof(PGH)) && within(b.as<PGH>()->minlwidth));
    case RK_UIF: {
        const UIF* u = b.as<UIF>();
        // A module that keeps its own measures says what its sizes mean.
        return refused(fits(sizeof(UIF)) &&
                       ((u->hd.sstat & kUifOwnMeasures) || all_within(u->bestw, u->besth)));
    }
    case RK_OGR: {
        const OGR* o = b.as<OGR>();
        return refused(fits(sizeof(OGR)) && all_within(o->bestw, o->besth));
    }
    case RK_FTX: {
        const FTX* t = b.as<FTX>();
        return refused(fits(sizeof(FTX)) && all_within(t->flowx, t->flowy, t->flowoff));
    }
    case RK_BMH: {
        const BMH* m = b.as<BMH>();
        return refused(fits(sizeof(BMH)) && all_within(m->xpos, m->ypos, m->magx, m->magy));
    }
    case RK_LDS: return fits(sizeof(LDS)) ? check_lines(b) : DSM_EFORMAT;
    default: return 0;
    }
}
