// The scan-line filler: polygon lists cut into y-monotone edge chains, filled row by row from the
// bottom of the clip upwards under the even-odd or the non-zero winding rule, each span painted
// with a fill pattern aligned to the page; and one-pixel polylines.

#include <algorithm>
#include <cstring>
#include <limits>

#include "output/blitkern.h"
#include "output/polygon.h"
#include "vxk/measure.h"

uint32_t tbuf_size = 0;
uint32_t lbuf_size = 0;

namespace {

const uint8_t kSolid[2] = {0xFF, 0xFF};

struct CPNT {
    int16_t x;
    int16_t y;
};

// An edge chain in the chain buffer, its points behind it from the largest y to the smallest.
struct LNHD {
    int32_t nxt;  // byte offset of the next chain, -1 none
    int16_t cnt;
    int16_t dir;  // +1 the outline runs towards larger y there, -1 towards smaller, 0 one row only
    CPNT* pts() { return reinterpret_cast<CPNT*>(this + 1); }
};
static_assert(sizeof(LNHD) == 8);

// An active edge.
struct LIND {
    int32_t pnxt;    // byte offset of its current segment's end point in the chain buffer
    int32_t cnt;     // segments left after the current one
    int32_t yrest;   // rows left in the current segment
    int32_t xpos;    // 16.16
    int32_t addval;  // x step a row, 16.16
    int16_t dir;
    int16_t valid;
};

struct XPair {
    int16_t dir;
    int16_t x;
};


// The crossings of a row in x order. A row has a few: they are put in place one by one, which
// orders equal x as the library's sort does for up to 16 (it inserts them the same way).
void sort_crossings(XPair* xs, int32_t n)
{
    if (n > 16) {
        std::sort(xs, xs + n, [](const XPair& a, const XPair& b) { return a.x < b.x; });
        return;
    }
    for (int32_t i = 1; i < n; ++i) {
        const XPair v = xs[i];
        int32_t k = i;
        for (; k > 0 && v.x < xs[k - 1].x; --k)
            xs[k] = xs[k - 1];
        xs[k] = v;
    }
}

// The filler's state of one call.
class Filler {
public:
    Filler(uint8_t* base, int32_t swidth, const uint8_t (*portab)[8], const FPAT* pat, int32_t ryoff, int16_t eor,
           int32_t cly1, int32_t cly2, int32_t clx1, int32_t clx2)
        : base_(base), swidth_(swidth), ortab_(portab ? portab : or_tab), ryoff_(ryoff), eor_(eor),
          cly1_(cly1), cly2_(cly2), clx1_(clx1), clx2_(clx2)
    {
        if (pat && pat->bpr > 0 && pat->rows > 0 && pat->bits) {
            wfilter_ = pat->bpr;
            hfilter_ = pat->rows;
            pbfilter_ = pat->bits;
        }
    }

    // Spans go into a raster of 32-bit pixels as the one value pixel, in place of pattern bits.
    void longs(uint32_t pixel)
    {
        longs_ = true;
        pixel_ = pixel;
    }

    // The polygon list into the work buffer: points mirrored and moved, repeats dropped, every
    // polygon closed; a polygon on one row becomes a two-point record.
    int32_t strip_points(const int16_t* ppol, uint32_t polsize, uint8_t* ptmp, int32_t x, int32_t y,
                         uint16_t mirror, int32_t xwidth, int32_t xheight)
    {
        const int32_t len = poly_size(ppol, polsize, false);
        if (len < 0)
            return POL_ENOMEM;
        uint32_t used = 0;
        auto* out = reinterpret_cast<int16_t*>(ptmp);
        size_t w = 0;
        auto point = [&](const int16_t* p) {
            int32_t px = p[0], py = p[1];
            map_coord(&px, &py, mirror, xwidth, xheight);
            return CPNT{sat16(int64_t{px} + x), sat16(int64_t{py} + y)};
        };
        for (int16_t n; (n = *ppol++) > 0; ppol += 2 * n) {
            // Header and first point, each further point, the closing point and the end mark.
            used += 8 + 4u * uint32_t(n);
            if (used + 2 > tbuf_size)
                return POL_ENOMEM;
            const size_t head = w;
            w += 2;
            CPNT first = point(ppol), last = first;
            int16_t count = 1, flag = 0;
            int16_t x0 = first.x, x1 = first.x;
            out[w++] = first.x;
            out[w++] = first.y;
            auto store = [&](CPNT q) {
                if (q.x == last.x && q.y == last.y)
                    return;
                if (q.y != last.y)
                    flag = 1;
                out[w++] = q.x;
                out[w++] = q.y;
                ++count;
                last = q;
                x0 = std::min(x0, q.x);
                x1 = std::max(x1, q.x);
            };
            for (int16_t i = 1; i < n; ++i)
                store(point(ppol + 2 * i));
            store(first);
            if (!flag) {
                w = head + 2;
                out[w++] = x0;
                out[w++] = first.y;
                out[w++] = x1;
                out[w++] = first.y;
                count = 2;
            }
            out[head] = count;
            out[head + 1] = flag;
        }
        out[w] = 0;
        return 0;
    }

    // The polygons of the work buffer into edge chains in the chain buffer, sorted by their first
    // y, largest first.
    int32_t split_lines(const uint8_t* ptmp, uint8_t* ppol)
    {
        chains_ = ppol;
        used_ = 0;
        head_ = -1;
        const auto* p = reinterpret_cast<const int16_t*>(ptmp);
        for (int16_t n; (n = *p) > 0; p += 2 + 2 * n) {
            const auto* pts = reinterpret_cast<const CPNT*>(p + 2);
            int32_t r;
            if (p[1] == 0)
                r = store_chain(pts, 2, 0, 2, 0);
            else
                r = split_polygon(pts, n);
            if (r < 0)
                return r;
        }
        return 0;
    }

    int32_t render_poly(uint8_t* ptmp)
    {
        lind_ = reinterpret_cast<LIND*>(ptmp);
        cnt_ = 0;
        pnxt_ = head_;
        set_ynxt();
        int32_t y = cly2_;
        int32_t r = get_lines(y);
        while (r >= 0) {
            if (y < cly1_)
                break;
            if (cnt_ == 0) {
                y = ynxt_;
                if (y < cly1_)
                    break;
            }
            if (ynxt_ == y && (r = get_lines(y)) < 0)
                break;
            int32_t n = 0;
            if ((r = x_values(y, &n)) < 0)
                break;
            if (n > 0)
                draw_x(y, n);
            --y;
        }
        return r;
    }

    // One span of row y, both ends included, clipped.
    void shline(int32_t y, int32_t x1, int32_t x2)
    {
        if (x1 > x2)
            std::swap(x1, x2);
        x1 = std::max(x1, clx1_);
        x2 = std::min(x2, clx2_);
        if (x1 > x2 || y < cly1_ || y > cly2_)
            return;
        if (longs_) {
            vxk_blit::fill(reinterpret_cast<uint32_t*>(base_ + int64_t{y} * swidth_) + x1, uint32_t(x2 - x1 + 1),
                           pixel_);
            return;
        }
        // Solid fills, the most of them, have a pattern of one row two bytes wide: no divisions.
        int32_t prow = hfilter_ == 1 ? 0 : (ryoff_ + y) % hfilter_;
        if (prow < 0)
            prow += hfilter_;
        const uint8_t* pat = pbfilter_ + int64_t{prow} * wfilter_;
        uint8_t* row = base_ + int64_t{y} * swidth_;
        const int32_t b1 = x1 >> 3, b2 = x2 >> 3;
        auto merge = [&](int32_t b, uint8_t mask) {
            const uint8_t v = pat[wfilter_ == 2 ? b & 1 : b % wfilter_];
            row[b] = static_cast<uint8_t>((v & mask) | (row[b] & ~mask));
        };
        if (b1 == b2) {
            merge(b1, ortab_[(x1 & 7) + 1][x2 & 7]);
            return;
        }
        merge(b1, ortab_[0][x1 & 7]);
        if (wfilter_ == 2 && pat[0] == pat[1]) {
            std::memset(row + b1 + 1, pat[0], size_t(b2 - b1 - 1));
        } else {
            for (int32_t b = b1 + 1; b < b2; ++b)
                row[b] = pat[b % wfilter_];
        }
        merge(b2, ortab_[1][x2 & 7]);
    }

    // A one-pixel line from (x1, y1) to (x2, y2): the rows from the lower end up to the row below
    // the upper one, then the upper end's own pixel, so that an open polyline keeps its ends.
    void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        if (y1 < y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (y1 == y2) {
            shline(y1, x1, x2);
            return;
        }
        const int32_t step = static_cast<int32_t>(int64_t{x2 - x1} * 65536 / (y1 - y2));
        int64_t x = int64_t{x1} * 65536;
        for (int32_t y = y1; y > y2; --y, x += step) {
            if (y > cly2_) {
                continue;
            }
            if (y < cly1_)
                break;
            const auto a = static_cast<int32_t>(x >> 16), b = static_cast<int32_t>((x + step) >> 16);
            if (b > a)
                shline(y, a, b - 1);
            else if (b == a)
                shline(y, a, a);
            else
                shline(y, b + 1, a);
        }
        shline(y2, x2, x2);
    }

private:
    LNHD* chain(int32_t off) { return reinterpret_cast<LNHD*>(chains_ + off); }

    // Stores the n points from index `from` of the cyclic point list pts (m points) as a chain
    // running towards dir: one that runs towards larger y is stored reversed, so that every chain
    // goes from its largest y to its smallest.
    int32_t store_chain(const CPNT* pts, int32_t m, int32_t from, int32_t n, int32_t dir)
    {
        const uint32_t need = sizeof(LNHD) + 4u * uint32_t(n);
        if (n > std::numeric_limits<int16_t>::max() || lbuf_size < used_ || lbuf_size - used_ < need)
            return POL_ENOMEM;
        const int32_t off = static_cast<int32_t>(used_);
        LNHD* c = chain(off);
        CPNT* q = c->pts();
        for (int32_t k = 0, i = from % m; k < n; ++k, i = i + 1 == m ? 0 : i + 1)
            q[k] = pts[i];
        if (dir > 0)
            std::reverse(q, q + n);
        c->cnt = static_cast<int16_t>(n);
        c->dir = static_cast<int16_t>(dir);
        used_ += need;
        // Behind every chain whose first y is greater or equal.
        int32_t* link = &head_;
        while (*link >= 0 && chain(*link)->pts()[0].y >= q[0].y)
            link = &chain(*link)->nxt;
        c->nxt = *link;
        *link = off;
        return 0;
    }

    // A closed polygon spanning rows (n points, the last repeating the first) into chains cut
    // where y turns, starting at a turning point.
    int32_t split_polygon(const CPNT* pts, int32_t n)
    {
        const int32_t m = n - 1;  // distinct points, cyclic
        auto y_at = [&](int32_t i) { return pts[i < m ? i : i - m].y; };  // i < 2m
        // The turning point: follow the first run of y from the first point.
        int32_t i = 0, dir = 0;
        for (int32_t k = 1; k <= m; ++k) {
            const int32_t dy = y_at(k) - y_at(k - 1);
            if (dy == 0)
                continue;
            const int32_t s = dy > 0 ? 1 : -1;
            if (dir == 0) {
                dir = s;
            } else if (s != dir) {
                i = k - 1;
                break;
            }
        }
        // Once round from there, a chain ending wherever y turns.
        int32_t start = i, cdir = 0;
        for (int32_t k = 1; k <= m; ++k) {
            const int32_t dy = y_at(i + k) - y_at(i + k - 1);
            const int32_t s = dy > 0 ? 1 : dy < 0 ? -1 : 0;
            if (s != 0 && cdir != 0 && s != cdir) {
                if (int32_t r = store_chain(pts, m, start, i + k - start, cdir); r < 0)
                    return r;
                start = i + k - 1;
                cdir = s;
            } else if (cdir == 0) {
                cdir = s;
            }
        }
        return store_chain(pts, m, start, i + m - start + 1, cdir);
    }

    void set_ynxt() { ynxt_ = pnxt_ >= 0 ? chain(pnxt_)->pts()[0].y : cly1_ - 1; }

    // Starts the segment of e from point p (a byte offset in the chain buffer) towards the next.
    void start_segment(LIND* e, int32_t p, int32_t x1, int32_t y1)
    {
        const auto* q = reinterpret_cast<const CPNT*>(chains_ + p + 4);
        e->pnxt = p + 4;
        e->yrest = y1 - q->y;
        e->xpos = x1 * 65536;
        const int64_t num = int64_t{q->x - x1} * 65536, den = y1 - q->y;
        e->addval = static_cast<int32_t>((num + (num < 0 ? -den / 2 : den / 2)) / den);
    }

    // Activates the chains that begin at row y or above it.
    int32_t get_lines(int32_t y)
    {
        while (pnxt_ >= 0) {
            LNHD* c = chain(pnxt_);
            const CPNT* p = c->pts();
            if (p[0].y < y)
                break;
            pnxt_ = c->nxt;
            if (c->dir == 0) {
                shline(p[0].y, p[0].x, p[1].x);
                continue;
            }
            const int32_t base = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(p) - chains_);
            int32_t i = 0;
            int32_t x1 = p[0].x, y1 = p[0].y;
            if (y1 > y) {
                while (i + 1 < c->cnt && p[i + 1].y >= y) {
                    if (p[i].y == y && p[i + 1].y == y)
                        shline(y, p[i].x, p[i + 1].x);
                    ++i;
                }
                x1 = p[i].x;
                y1 = p[i].y;
                if (i + 1 < c->cnt && y1 > y) {
                    x1 = p[i].x + mca_qmul(p[i + 1].x - p[i].x, y1 - y, y1 - p[i + 1].y);
                    y1 = y;
                }
            }
            while (i + 1 < c->cnt && p[i + 1].y == y1) {
                shline(y1, x1, p[i + 1].x);
                ++i;
                x1 = p[i].x;
            }
            if (i + 1 >= c->cnt)
                continue;
            if (tbuf_size / sizeof(LIND) <= uint32_t(cnt_))
                return POL_ENOMEM;
            LIND* e = &lind_[cnt_++];
            start_segment(e, base + 4 * i, x1, y1);
            e->cnt = c->cnt - i - 2;
            e->dir = c->dir;
            e->valid = 1;
        }
        set_ynxt();
        return 0;
    }

    // The crossings of row y behind the active edges; moves every edge on by a row.
    int32_t x_values(int32_t y, int32_t* pn)
    {
        const uint32_t room = tbuf_size - uint32_t(cnt_) * sizeof(LIND);
        auto* xs = reinterpret_cast<XPair*>(lind_ + cnt_);
        int32_t n = 0;
        for (int32_t k = 0; k < cnt_; ++k) {
            LIND* e = &lind_[k];
            if (!e->valid)
                continue;
            if (uint32_t(n + 1) * sizeof(XPair) > room)
                return POL_ENOMEM;
            xs[n++] = {e->dir, static_cast<int16_t>(e->xpos >> 16)};
            if (--e->yrest > 0) {
                e->xpos += e->addval;
                continue;
            }
            // The next row belongs to the next segment; flat ones on the way are spans.
            const auto* q = reinterpret_cast<const CPNT*>(chains_ + e->pnxt);
            while (e->cnt > 0 && q[1].y == q[0].y) {
                shline(q[0].y, q[0].x, q[1].x);
                ++q;
                --e->cnt;
            }
            if (e->cnt == 0) {
                e->valid = 0;
                continue;
            }
            --e->cnt;
            start_segment(e, static_cast<int32_t>(reinterpret_cast<const uint8_t*>(q) - chains_), q->x, q->y);
        }
        sort_crossings(xs, n);
        xpairs_ = xs;
        *pn = n;
        (void)y;
        return 0;
    }

    // The spans of row y between its crossings.
    void draw_x(int32_t y, int32_t n)
    {
        const XPair* xs = xpairs_;
        int32_t s = 0, start = 0;
        for (int32_t k = 0; k < n; ++k) {
            const bool was_in = eor_ ? (s & 1) != 0 : s != 0;
            s += xs[k].dir;
            const bool in = eor_ ? (s & 1) != 0 : s != 0;
            if (!was_in && in) {
                start = xs[k].x;
            } else if (was_in && !in) {
                shline(y, start, xs[k].x);
            }
        }
        if (eor_ ? (s & 1) != 0 : s != 0)
            shline(y, start, clx2_);
    }

    uint8_t* base_;
    int32_t swidth_;
    const uint8_t (*ortab_)[8];
    int32_t ryoff_;
    int16_t eor_;
    int32_t cly1_, cly2_, clx1_, clx2_;
    int16_t wfilter_ = 2;
    int16_t hfilter_ = 1;
    const uint8_t* pbfilter_ = kSolid;
    bool longs_ = false;
    uint32_t pixel_ = 0;

    uint8_t* chains_ = nullptr;
    uint32_t used_ = 0;
    int32_t head_ = -1;
    int32_t pnxt_ = -1;
    int32_t ynxt_ = 0;
    LIND* lind_ = nullptr;
    int32_t cnt_ = 0;
    XPair* xpairs_ = nullptr;
};

}  // namespace

namespace {

int32_t fill_polygon(Filler& f, void* ptmp, void* ppol, int32_t x, int32_t y, uint16_t mirror, int32_t xwidth,
                     int32_t xheight)
{
    auto* tmp = static_cast<uint8_t*>(ptmp);
    int32_t r = f.strip_points(static_cast<const int16_t*>(ppol), lbuf_size, tmp, x, y, mirror, xwidth, xheight);
    if (r >= 0)
        r = f.split_lines(tmp, static_cast<uint8_t*>(ppol));
    if (r >= 0)
        r = f.render_poly(tmp);
    return r;
}

}  // namespace

int32_t pout_vo(int32_t y, int32_t x, int32_t swidth, const uint8_t (*portab)[8], uint8_t* pscrbase, void* ptmp,
                void* ppol, int32_t ryoff, uint16_t mirror, int32_t xwidth, int32_t xheight, const FPAT* pfpat,
                int16_t eor, int32_t cly2, int32_t clx2, int32_t cly1, int32_t clx1)
{
    Filler f(pscrbase, swidth, portab, pfpat, ryoff, eor, cly1, cly2, clx1, clx2);
    return fill_polygon(f, ptmp, ppol, x, y, mirror, xwidth, xheight);
}

int32_t pout_vl(int32_t y, int32_t x, int32_t swidth, uint8_t* pscrbase, void* ptmp, void* ppol, uint16_t mirror,
                int32_t xwidth, int32_t xheight, uint32_t pixel, int16_t eor, int32_t cly2, int32_t clx2,
                int32_t cly1, int32_t clx1)
{
    Filler f(pscrbase, swidth, nullptr, nullptr, 0, eor, cly1, cly2, clx1, clx2);
    f.longs(pixel);
    return fill_polygon(f, ptmp, ppol, x, y, mirror, xwidth, xheight);
}

int32_t pout_c(int32_t miny, int32_t minx, int32_t swidth, const uint8_t (*portab)[8], uint8_t* chd, int32_t height,
               void* ptmp, void* ppol)
{
    if (poly_size(ppol, lbuf_size, true) < 0)
        return POL_ENOMEM;
    // The integer parts, in place: a narrow list is never longer than the wide one.
    auto* p = static_cast<uint8_t*>(ppol);
    auto* out = static_cast<int16_t*>(ppol);
    uint32_t at = 0;
    size_t w = 0;
    for (;;) {
        int16_t n;
        std::memcpy(&n, p + at, 2);
        at += 2;
        out[w++] = n;
        if (n <= 0)
            break;
        for (int i = 0; i < 2 * n; ++i, at += 4) {
            int32_t v;
            std::memcpy(&v, p + at, 4);
            out[w++] = static_cast<int16_t>(v >> 16);
        }
    }
    const FPAT solid{2, 1, kSolid};
    return pout_vo(miny >> 16, minx >> 16, swidth, portab, chd, ptmp, ppol, 0, 0, 0, 0, &solid, 0, height - 1,
                   8 * swidth - 1, 0, 0);
}

void pout_fl(const void* ppol, uint8_t* pscrbase, int32_t swidth, int32_t cly2, int32_t clx2, int32_t cly1,
             int32_t clx1, int32_t y, int32_t x, uint16_t mirror, int32_t xwidth, int32_t xheight, const FPAT* pfpat)
{
    if (poly_size(ppol, lbuf_size, false) < 0)
        return;
    Filler f(pscrbase, swidth, nullptr, pfpat, 0, 0, cly1, cly2, clx1, clx2);
    auto point = [&](const int16_t* q, int32_t* px, int32_t* py) {
        *px = q[0];
        *py = q[1];
        map_coord(px, py, mirror, xwidth, xheight);
        *px += x;
        *py += y;
    };
    const auto* p = static_cast<const int16_t*>(ppol);
    for (int16_t n; (n = *p++) > 0; p += 2 * n) {
        int32_t x0, y0;
        point(p, &x0, &y0);
        if (n == 1)
            f.shline(y0, x0, x0);
        for (int16_t i = 1; i < n; ++i) {
            int32_t x1, y1;
            point(p + 2 * i, &x1, &y1);
            f.draw_line(x0, y0, x1, y1);
            x0 = x1;
            y0 = y1;
        }
    }
}
