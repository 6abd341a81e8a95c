// The runaround scanner: which x stretches of a band of rows a polygon list covers. Runs of the
// outline inside the band add their x range; runs that cross the band from edge to edge leave
// crossings at its top edge, between which the fill rules add the inside.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "output/polygon.h"

namespace {


// TRANCE widens the band by the y distance, sets up a fresh TPB and feeds it one polygon after
// another up to the end word. A polygon is walked point by point, and a change of band position
// opens or closes a run. A run's x range goes into the caller's interval list, and a run that
// passes right through the band also leaves an entry in the crossing list. That list is shared by
// the polygons of a call, so merge_off can fill between crossings only after the last polygon. A
// false result on the way means that a caller's buffer is full.
struct Cross {
    int16_t dir;
    int16_t x;
};

// The scanner's state for one band.
class TPB {
public:
    // Capacities come from byte sizes. The result is one count word followed by four bytes per
    // interval, so a psize of 10 leaves room for (10 - 2) / 4 = 2 intervals. The count word is not
    // cleared here: the caller sets it, and can so gather several calls in one list.
    TPB(uint32_t tsize, uint32_t psize, void* ptmp, void* pdst, int16_t eor, int32_t yfrom, int32_t yto,
        int16_t xwidth)
        : ptmp_(static_cast<Cross*>(ptmp)), tcap_(tsize / sizeof(Cross)), pdst_(static_cast<int16_t*>(pdst)),
          pcap_(psize >= 2 ? (psize - 2) / 4 : 0), eor_(eor), yfrom_(yfrom), yto_(yto), xwidth_(xwidth)
    {
    }

    // Needs n of at least 1. An outline that starts inside the band starts in the middle of a run,
    // so this first part is held in the stp fields until the end. With eor 2 the outline stays
    // open: no closing segment and no crossings.
    bool polygon(const int16_t* p, int16_t n)
    {
        x_ = p[0];
        y_ = p[1];
        startx_ = x_;
        starty_ = y_;
        test_ = calc_pos(y_);
        stpartf_ = test_ == 0;
        stpartst_ = 0;
        crossst_ = 0;
        if (stpartf_)
            minfound_ = maxfound_ = x_;
        for (int16_t i = 1; i < n; ++i)
            if (!point(p[2 * i], p[2 * i + 1]))
                return false;
        if (eor_ == 2) {
            if (test_ == 0 && !mmax_sort(minfound_, maxfound_))
                return false;
            return stpartst_ == 0 || mmax_sort(stpmin_, stpmax_);
        }
        if ((x_ != startx_ || y_ != starty_) && !point(startx_, starty_))
            return false;
        if (test_ == 0 && !mmax_sort(minfound_, maxfound_))
            return false;
        // Closing the outline led back to the start point, so the last run and the held first part
        // are one run, which entered at cross1_ and left at stpcros_. It counts as a crossing only
        // if it left by the other side than it entered.
        if (stpartst_ != 0) {
            if (!mmax_sort(stpmin_, stpmax_) ||
                !mmax_sort(std::min(stpcros_, cross1_), std::max(stpcros_, cross1_)))
                return false;
            if (stpartst_ != crossst_ && crossst_ != 0 && !fal4sort(crossst_, cross1_, stpcros_))
                return false;
        }
        return true;
    }

    // Fills between the crossings once every polygon is scanned.
    bool merge_off()
    {
        if (polycnt_ == 0 || eor_ == 2)
            return true;
        // Sums the directions until they cancel. With +1 at 10, +1 at 20, -1 at 30 and -1 at 40
        // the sum is back at 0 only at 40, which adds 10 to 40; the pairing further down would add
        // 10 to 20 and 30 to 40.
        if (eor_ == 0) {
            for (uint32_t k = 0; k < polycnt_;) {
                const int16_t from = ptmp_[k].x;
                int32_t sum = ptmp_[k].dir;
                ++k;
                while (k < polycnt_ && sum != 0)
                    sum += ptmp_[k++].dir;
                if (!mmax_sort(from, ptmp_[k - 1].x))
                    return false;
            }
            return true;
        }
        for (uint32_t k = 0; k < polycnt_; k += 2) {
            // A last crossing without a partner is paired with itself.
            const int16_t b = k + 1 < polycnt_ ? ptmp_[k + 1].x : ptmp_[k].x;
            if (!mmax_sort(ptmp_[k].x, b))
                return false;
        }
        return true;
    }

private:
    int16_t calc_pos(int32_t y) const { return y > yto_ ? 2 : y < yfrom_ ? 1 : 0; }

    // Where the segment from the previous point to this one crosses row r.
    int16_t calc_cross(int32_t r) const
    {
        if (y_ == old_y_)
            return x_;
        // Adding half the divisor with the sign of num rounds halves away from zero: from (0, 0)
        // to (5, 10) at row 5 this is (25 + 5) / 10 = 3.
        const int64_t num = int64_t{x_ - old_x_} * std::abs(r - old_y_), den = std::abs(y_ - old_y_);
        return sat16(static_cast<int32_t>(old_x_ + (num + (num < 0 ? -den / 2 : den / 2)) / den));
    }
    int32_t edge(int16_t side) const { return side == 1 ? yfrom_ : yto_; }

    void extend(int16_t x)
    {
        minfound_ = std::min(minfound_, x);
        maxfound_ = std::max(maxfound_, x);
    }

    bool point(int16_t x, int16_t y)
    {
        old_x_ = x_;
        old_y_ = y_;
        old_test_ = test_;
        x_ = x;
        y_ = y;
        test_ = calc_pos(y);
        if (test_ != old_test_) {
            int r = stuff();
            if (r < 0)
                return false;
            if (r == 1)
                return true;
        }
        if (test_ == 0)
            extend(x);
        return true;
    }

    // A change of band position: 1 when the point adds nothing more, 0 when it entered, -1 full.
    int stuff()
    {
        if (old_test_ == 0) {
            cross2_ = calc_cross(edge(test_));
            extend(cross2_);
            if (stpartf_) {
                stpmin_ = minfound_;
                stpmax_ = maxfound_;
                stpcros_ = cross2_;
                stpartst_ = test_;
                stpartf_ = false;
            } else {
                // A run that leaves by the side it came in by does not pass through the band, so
                // it adds its x range but no crossing.
                if (test_ != crossst_ && !fal4sort(crossst_, cross1_, cross2_))
                    return -1;
                if (!mmax_sort(minfound_, maxfound_))
                    return -1;
            }
            crossst_ = 0;
            return 1;
        }
        // The segment jumps the whole band without a point inside it, so the crossings of both
        // edges alone give its range.
        if (test_ != 0) {
            cross1_ = calc_cross(edge(old_test_));
            cross2_ = calc_cross(edge(test_));
            minfound_ = std::min(cross1_, cross2_);
            maxfound_ = std::max(cross1_, cross2_);
            if (!fal4sort(old_test_, cross1_, cross2_) || !mmax_sort(minfound_, maxfound_))
                return -1;
            return 1;
        }
        cross1_ = calc_cross(edge(old_test_));
        minfound_ = maxfound_ = cross1_;
        crossst_ = old_test_;
        return 0;
    }

    // A run that crossed the band from side `from` (entry x, exit x): +1 at its entry from side
    // 1, -1 at its exit from side 2; both lie on the yfrom edge.
    bool fal4sort(int16_t from, int16_t entry, int16_t exit)
    {
        if (eor_ == 2 || from == 0)
            return true;
        const Cross c = from == 1 ? Cross{1, entry} : Cross{-1, exit};
        // Keeps the list sorted by x, which merge_off needs to read it from left to right.
        uint32_t k = 0;
        while (k < polycnt_ && ptmp_[k].x < c.x)
            ++k;
        if (k < polycnt_ && ptmp_[k].x == c.x) {
            const int sum = ptmp_[k].dir + c.dir;
            if (eor_ == 1 && sum != 0) {
                ptmp_[k].dir = static_cast<int16_t>(sum);
            } else {
                std::memmove(ptmp_ + k, ptmp_ + k + 1, (polycnt_ - k - 1) * sizeof(Cross));
                --polycnt_;
            }
            return true;
        }
        if (polycnt_ >= tcap_)
            return false;
        std::memmove(ptmp_ + k + 1, ptmp_ + k, (polycnt_ - k) * sizeof(Cross));
        ptmp_[k] = c;
        ++polycnt_;
        return true;
    }

    // Adds [min, max] widened by the x distance to the sorted, separate intervals of the result.
    bool mmax_sort(int32_t mn, int32_t mx)
    {
        const int16_t lo = sat16(mn - xwidth_), hi = sat16(mx + xwidth_);
        int16_t* b = pdst_ + 1;
        const uint32_t nb = 2u * static_cast<uint16_t>(pdst_[0]);
        uint32_t i = 0;
        while (i < nb && b[i] < lo)
            ++i;
        uint32_t j = i;
        while (j < nb && b[j] <= hi)
            ++j;
        // Starts have even indexes and ends odd ones. An even i means that lo lies in a gap and
        // replaces the start found there; an even j means that hi lies past an end and replaces
        // that end. What is left between i and j is swallowed.
        if (i != j) {
            if ((i & 1) == 0)
                b[i++] = lo;
            if ((j & 1) == 0)
                b[--j] = hi;
            if (j > i) {
                // Adding 4 to 9 to the intervals 2-5 and 8-12 gives i = 1 and j = 3, so 5 and 8
                // drop out and 2-12 remains.
                std::memmove(b + i, b + j, (nb - j) * sizeof(int16_t));
                pdst_[0] = static_cast<int16_t>(pdst_[0] - (j - i) / 2);
            }
            return true;
        }
        // No boundary lies within the range: an odd i means that an interval covers it already, an
        // even one that it needs a place of its own.
        if (i & 1)
            return true;
        if (nb / 2 >= pcap_)
            return false;
        std::memmove(b + i + 2, b + i, (nb - i) * sizeof(int16_t));
        b[i] = lo;
        b[i + 1] = hi;
        ++pdst_[0];
        return true;
    }

    Cross* ptmp_;
    uint32_t tcap_;
    int16_t* pdst_;
    uint32_t pcap_;
    int16_t eor_;
    uint32_t polycnt_ = 0;
    int32_t yfrom_, yto_;
    int16_t xwidth_;
    int16_t test_ = 0, x_ = 0, y_ = 0;
    int16_t old_test_ = 0, old_x_ = 0, old_y_ = 0;
    int16_t startx_ = 0, starty_ = 0;
    int16_t minfound_ = 0, maxfound_ = 0;
    bool stpartf_ = false;
    // The held first part: the side it left by (0 for none), its x range and the x at which it
    // left.
    int16_t stpartst_ = 0, stpmin_ = 0, stpmax_ = 0, stpcros_ = 0;
    int16_t cross1_ = 0, cross2_ = 0, crossst_ = 0;
};

}  // namespace

int32_t TRANCE(uint32_t tsize, uint32_t psize, int16_t eor, int16_t ywidth, int16_t xwidth, int16_t yto, int16_t yfrom,
               void* ptmp, void* ppbuf, const void* ppol)
{
    if (psize < 2)
        return POL_EOVERFLOW;
    TPB t(tsize, psize, ptmp, ppbuf, eor, int32_t{yfrom} - ywidth, int32_t{yto} + ywidth, xwidth);
    const auto* p = static_cast<const int16_t*>(ppol);
    for (int16_t n; (n = *p++) > 0; p += 2 * n)
        if (!t.polygon(p, n))
            return POL_EOVERFLOW;
    return t.merge_off() ? 0 : POL_EOVERFLOW;
}
