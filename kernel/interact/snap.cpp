// Snapping: a box that is drawn, moved or resized lands on the nearest target of its page, the
// layout grid, the help lines, the column and row guides, or the edges of the other frames kept
// at the layout's distance. Each axis snaps to its nearest target however far away it lies. On a
// spread the left half is snapped mirrored, so that its grid and margins count from the spine.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "store/access.h"
#include "vxk/frames.h"
#include "vxk/frmed.h"
#include "vxk/geometry.h"
#include "vxk/pages.h"
#include "vxk/records.h"

using vxk_store::Block;
using vxk_store::same_handle;

namespace {

constexpr int32_t kNone = 0x7FFFFFFF;
constexpr int64_t kMinSize = 1000;  // 0.1 millimetre: a snapped box stays wider and higher
constexpr uint32_t kFramesX = 0x800000;
constexpr uint32_t kFramesY = 0x1000000;
constexpr uint32_t kAxisX = kFramesX | 0x1 | 0x4;
constexpr uint32_t kAxisY = kFramesY | 0x2 | 0x8;

// The targets of one axis: the nearest, the nearest on the positive side and on the negative side.
struct Axis {
    int32_t& p;
    int32_t& d;
    int32_t& r;
    int32_t& rd;
    int32_t& l;
    int32_t& ld;

    bool found() const { return d != kNone; }
    bool right() const { return rd != kNone; }
    bool left() const { return ld != kNone; }

    void offer(int64_t target, int64_t coord)
    {
        const int64_t dist = target - coord;
        const int64_t ad = std::abs(dist);
        const int64_t an = d == kNone ? INT64_MAX : std::abs(int64_t(d));
        if (an <= ad) {
            if (dist > 0 && (rd == kNone || rd > ad))
                set(r, rd, target, dist);
            if (dist < 0 && (ld == kNone || -int64_t(ld) > ad))
                set(l, ld, target, dist);
        } else if (d != kNone) {
            // The old nearest goes to its side.
            if (d > 0)
                set(r, rd, p, d);
            else if (d < 0)
                set(l, ld, p, d);
        }
        if (an >= ad)
            set(p, d, target, dist);
    }

private:
    static void set(int32_t& pos, int32_t& dist, int64_t p, int64_t d)
    {
        pos = int32_t(p);
        dist = int32_t(std::clamp<int64_t>(d, -kNone, kNone - 1));
    }
};

Axis xaxis(SDS& s) { return Axis{s.px, s.dx, s.rx, s.rw, s.lx, s.lw}; }
Axis yaxis(SDS& s) { return Axis{s.py, s.dy, s.ry, s.rh, s.ly, s.lh}; }

// A copy of the page layout with its help lines, and the page's size.
struct Layout {
    PLO plo{};
    std::vector<int32_t> xlines;  // the first run (nxlines): positions for y
    std::vector<int32_t> ylines;  // the second run (nylines): positions for x
    int64_t width = 0;
    int64_t height = 0;
};

int32_t read_layout(int32_t hplo, Layout* lo)
{
    if (hplo == 0)
        return 0;
    Block b;
    int32_t r = vxk_store::open_record(b, hplo, RK_PLO, sizeof(PLO), false);
    if (r < 0)
        return r;
    lo->plo = *b.as<PLO>();
    // The runs are cut to what the block holds.
    const uint64_t room = (b.size() - sizeof(PLO)) / 4;
    const uint64_t nx = std::min<uint64_t>(lo->plo.nxlines, room);
    const uint64_t ny = std::min<uint64_t>(lo->plo.nylines, room - nx);
    for (uint64_t i = 0; i < nx + ny; ++i)
        (i < nx ? lo->xlines : lo->ylines).push_back(b.i32(uint32_t(sizeof(PLO) + 4 * i)));
    return 0;
}

class Snapper {
public:
    Snapper(SFPB& s, const Layout& lo, bool half) : s_(s), lo_(lo), pagew_(half ? lo.width / 2 : lo.width) {}

    // Snaps the box; 0, 1 or 2 as fre_snap answers, -162 or an error.
    int32_t run()
    {
        const SFPB in = s_;
        SDS a;
        int32_t r;
        if (s_.frw == 0 && s_.frh == 0) {
            if ((r = collect(s_.frx, s_.fry, &a)) < 0)
                return r;
            if (xaxis(a).found())
                s_.frx = a.px;
            if (yaxis(a).found())
                s_.fry = a.py;
            return 0;
        }
        if (!(s_.dir & FED_EDGES))
            return move();
        int32_t result = 0;
        if ((s_.dir & FED_LEFT) && (r = edge(FED_LEFT, &result)) < 0)
            return r;
        if ((s_.dir & FED_RIGHT) && (r = edge(FED_RIGHT, &result)) < 0)
            return r;
        if ((s_.dir & FED_TOP) && (r = edge(FED_TOP, &result)) < 0)
            return r;
        if ((s_.dir & FED_BOTTOM) && (r = edge(FED_BOTTOM, &result)) < 0)
            return r;
        if (s_.dir & FED_KEEPPROP)
            return proportional(in, result);
        return result;
    }

private:
    int32_t move()
    {
        SDS a, b;
        int32_t r;
        if ((r = collect(s_.frx, s_.fry, &a)) < 0 ||
            (r = collect(int32_t(int64_t(s_.frx) + s_.frw - 1), int32_t(int64_t(s_.fry) + s_.frh - 1), &b)) < 0)
            return r;
        int32_t result = 0;
        // The far corner wins only when it is strictly nearer.
        if (xaxis(b).found() && std::abs(int64_t(b.dx)) < std::abs(int64_t(a.dx))) {
            s_.frx = int32_t(int64_t(b.px) - s_.frw);
            result = 2;
        } else if (xaxis(a).found()) {
            s_.frx = a.px;
            result = 1;
        }
        if (yaxis(b).found() && std::abs(int64_t(b.dy)) < std::abs(int64_t(a.dy)))
            s_.fry = int32_t(int64_t(b.py) - s_.frh);
        else if (yaxis(a).found())
            s_.fry = a.py;
        return result;
    }

    // Moves one dragged edge onto its nearest target, or onto the next one outwards when the
    // nearest would leave the box 0.1 mm or less.
    int32_t edge(uint16_t which, int32_t* result)
    {
        const bool horizontal = which == FED_LEFT || which == FED_RIGHT;
        const bool low = which == FED_LEFT || which == FED_TOP;
        const int64_t pos = horizontal ? s_.frx : s_.fry;
        const int64_t size = horizontal ? s_.frw : s_.frh;
        SDS t;
        const int64_t at = low ? pos : pos + size;
        int32_t r = horizontal ? collect(int32_t(at), s_.fry, &t) : collect(s_.frx, int32_t(at), &t);
        if (r < 0)
            return r;
        Axis a = horizontal ? xaxis(t) : yaxis(t);
        auto fits = [&](int64_t target) { return low ? pos + size - target > kMinSize : target - pos > kMinSize; };
        int64_t target;
        if (a.found() && fits(a.p))
            target = a.p;
        else if (low && a.left() && fits(a.l))
            target = a.l;
        else if (!low && a.right() && fits(a.r))
            target = a.r;
        else
            return 0;
        int32_t& p = horizontal ? s_.frx : s_.fry;
        uint32_t& w = horizontal ? s_.frw : s_.frh;
        if (low) {
            w = uint32_t(pos + size - target);
            p = int32_t(target);
        } else {
            w = uint32_t(target - pos);
        }
        if (horizontal)
            *result = which == FED_LEFT ? 1 : 2;
        return 0;
    }

    int32_t proportional(const SFPB& in, int32_t result)
    {
        if (in.frw < kMinSize || in.frh < kMinSize) {
            s_ = in;
            return FRE_NOSNAP;
        }
        const int64_t dw = int64_t(s_.frw) - in.frw, dh = int64_t(s_.frh) - in.frh;
        if (std::abs(dw) <= std::abs(dh)) {
            const auto h = uint32_t(std::floor(double(s_.frw) / in.frw * in.frh));
            if (!(s_.dir & FED_BOTTOM) && (s_.dir & FED_TOP))
                s_.fry = int32_t(int64_t(s_.fry) + s_.frh - h);
            s_.frh = h;
        } else {
            const auto w = uint32_t(std::floor(double(s_.frh) / in.frh * in.frw));
            if (!(s_.dir & FED_RIGHT) && (s_.dir & FED_LEFT)) {
                s_.frx = int32_t(int64_t(s_.frx) + s_.frw - w);
                result = 1;
            } else {
                result = 2;
            }
            s_.frw = w;
        }
        return result;
    }

    // Offers every target of the page to the point (sx, sy).
    int32_t collect(int32_t sx, int32_t sy, SDS* ps)
    {
        SDS& t = *ps;
        t = SDS{0, kNone, 0, kNone, 0, kNone, 0, kNone, 0, kNone, 0, kNone};
        Axis x = xaxis(t), y = yaxis(t);
        const uint32_t fl = s_.flags;
        const PLO& p = lo_.plo;
        if (!(fl & kAxisX))
            x.offer(sx, sx);
        if (!(fl & kAxisY))
            y.offer(sy, sy);
        if (fl & (kFramesX | kFramesY)) {
            const int32_t r = frame_edges(sx, sy, x, y);
            if (r < 0)
                return r;
        }
        if (fl & 0x4) {
            for (int32_t v : lo_.ylines)
                x.offer(v, sx);
            if (p.mncol)
                guides(x, sx, true, pagew_, p.lmarg, p.rmarg, p.xspace, p.mncol);
        }
        if ((fl & 0x1) && p.rwidth)
            grid(x, sx, p.rxoff, p.rwidth, pagew_);
        if (fl & 0x8) {
            for (int32_t v : lo_.xlines)
                y.offer(v, sy);
            if (p.mnrow)
                guides(y, sy, false, lo_.height, p.tmarg, p.bmarg, p.yspace, p.mnrow);
        }
        if ((fl & 0x2) && p.rheight)
            grid(y, sy, p.ryoff, p.rheight, lo_.height);
        return 0;
    }

    int32_t frame_edges(int32_t sx, int32_t sy, Axis& x, Axis& y)
    {
        const int64_t sign = (s_.dir & FED_MIRRORED) ? -1 : 1;
        int32_t idx = -1;
        FRD d;
        int32_t r;
        while ((r = fre_next(s_.hspgh, s_.fmask, s_.sstate, &idx, &d)) == 0) {
            if (s_.hfrh && same_handle(d.hfrh, s_.hfrh))
                continue;
            FRH f;
            if ((r = emm_get(d.hfrh, 0, sizeof f, &f)) < 0)
                return r;
            if (s_.flags & kFramesX) {
                x.offer(sign * (int64_t(f.xpos) - s_.frsxoff), sx);
                x.offer(sign * (int64_t(f.xpos) + f.width + s_.frsxoff), sx);
            }
            if (s_.flags & kFramesY) {
                y.offer(int64_t(f.ypos) - s_.frsyoff, sy);
                y.offer(int64_t(f.ypos) + f.height + s_.frsyoff, sy);
            }
        }
        return r == FRE_NOFRAME ? 0 : r;
    }

    // Column (or row) edges: from the first margin, n columns separated by the gutter; columns
    // also offer the page's edge.
    static void guides(Axis& a, int32_t c, bool columns, int64_t page, int32_t m1, int32_t m2, int32_t gap, uint8_t n)
    {
        if (columns)
            a.offer(0, c);
        const int64_t size = (page - m1 - m2 - int64_t(n - 1) * gap) / n;
        int64_t e = m1;
        for (uint8_t i = 0; i < n; ++i) {
            a.offer(e, c);
            e += size;
            a.offer(e, c);
            e += gap;
        }
    }

    // The grid lines on the side of the point, up to twice the page's size away.
    static void grid(Axis& a, int32_t c, int32_t off, uint32_t step, int64_t page)
    {
        a.offer(0, c);
        if (c >= 0) {
            for (int64_t g = off; g <= 2 * page; g += step)
                a.offer(g, c);
        } else {
            for (int64_t g = -int64_t(off); g >= -2 * page; g -= step)
                a.offer(g, c);
        }
    }

    SFPB& s_;
    const Layout& lo_;
    int64_t pagew_;
};

void mirror(SFPB& s, bool on)
{
    s.frx = int32_t(-(int64_t(s.frx) + s.frw));
    if (on)
        s.dir |= FED_MIRRORED;
    else
        s.dir &= uint16_t(~FED_MIRRORED);
    const uint16_t lr = s.dir & (FED_LEFT | FED_RIGHT);
    if (lr == FED_LEFT || lr == FED_RIGHT)
        s.dir ^= FED_LEFT | FED_RIGHT;
}

// A box on a left half: snapped with x counted outwards from the spine; 1 and 2 name the edges
// as they are on the page.
int32_t snap_mirrored(SFPB& s, const Layout& lo)
{
    mirror(s, true);
    int32_t r = Snapper(s, lo, true).run();
    mirror(s, false);
    return r == 1 ? 2 : r == 2 ? 1 : r;
}

int32_t layout_of(int32_t hspgh, int32_t side, const Layout& size, Layout* lo)
{
    PINFO pi{};
    int32_t r = pgm_pinfo(hspgh, side, &pi);
    if (r < 0)
        return r;
    lo->width = size.width;
    lo->height = size.height;
    return read_layout(pi.hlplo, lo);
}

}  // namespace

int32_t fre_snap(SFPB* pp)
{
    if (!pp)
        return -20;
    return vxk_store::guarded([&]() -> int32_t {
        PINFO pi{};
        int32_t r = pgm_pinfo(pp->hspgh, 0, &pi);
        if (r < 0)
            return r;
        // The size of the page; a spread's covers both halves.
        Layout size;
        CLR ps{}, ts{};
        PINFO si{};
        if ((r = mca_pgsize(nullptr, pp->hspgh, &ps, &ts, &si, 1)) < 0)
            return r;
        size.width = ps.w;
        size.height = ps.h;
        Layout lo;
        if (!pi.dflag || pi.nmp == 1) {
            if ((r = layout_of(pp->hspgh, 0, size, &lo)) < 0)
                return r;
            if (!pi.dflag)
                return Snapper(*pp, lo, false).run();
            if (pi.mpidx == 1)
                return Snapper(*pp, lo, true).run();
            return pi.mpidx == 0 ? snap_mirrored(*pp, lo) : 0;
        }
        if (pi.nmp != 2)
            return 0;
        Layout right;
        if ((r = layout_of(pp->hspgh, 0, size, &lo)) < 0 || (r = layout_of(pp->hspgh, 1, size, &right)) < 0)
            return r;
        SFPB a = *pp, b = *pp;
        const int32_t ra = snap_mirrored(a, lo);
        if (ra < 0 && ra != FRE_NOSNAP)
            return ra;
        const int32_t rb = Snapper(b, right, true).run();
        if (rb < 0 && rb != FRE_NOSNAP)
            return rb;
        const int64_t x = pp->frx, w = pp->frw;
        bool take_b;
        if (x < 0 && x + w < 0) {
            take_b = false;
        } else if (x >= 0) {
            take_b = true;
        } else if (ra == 1 && rb == 2) {
            // Across the spine: the edge that moved less.
            const int64_t right_moved = std::abs(int64_t(b.frx) + b.frw - (x + w));
            const int64_t left_moved = std::abs(int64_t(a.frx) - x);
            take_b = right_moved <= left_moved;
        } else {
            take_b = ra != 1 && rb == 2;
        }
        *pp = take_b ? b : a;
        return 0;
    });
}
