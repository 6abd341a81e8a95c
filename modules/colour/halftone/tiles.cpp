// Threshold tiles: a screen's angle and ruling rounded to a square tile of whole device pixels,
// the spot function evaluated on each pixel and the pixels ranked into thresholds 1..255.

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "../common/colourlib.h"
#include "halftone.h"
#include "vxk/cache.h"
#include "vxk/debug.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/screens.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin.h"

// Turns a stored screen descriptor into a square threshold tile and keeps finished tiles in a
// cache. plate_tile picks the plane's screen and calls createFi, which looks for the tile under a
// key copied from the descriptor and builds it when it is not there: make rounds angle and side,
// then createFilter evaluates and ranks the pixels. make leaves its rounded geometry in the
// variables below, and createFi reads rasside straight after a trial call. A zero handle with a
// zero return means that no tile was made.
double rasarc = 0;
double rasndots = 0;
double raswx = 0;
double raswy = 0;
uint32_t rasside = 0;
// The tile cache that plate_tile hands to createFi; while it is 0, no plate gets a tile.
int32_t fillst = 0;

namespace {

constexpr double kTiny = 1e-20;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kNoMemory = -4;
constexpr int32_t kNotFound = -21;
constexpr int32_t kBadRecord = -25;
constexpr int32_t kNothing = -160;

bool aborted() { return pgo_abort() > 0; }

double frac(double v) { return v - std::floor(v); }

// Equal spot values rank in row order, so a screen always gives the same tile.
bool before(const Punkt& a, const Punkt& b, const double* values, uint32_t nx)
{
    const double va = values[size_t{a.Y} * nx + a.X], vb = values[size_t{b.Y} * nx + b.X];
    if (va != vb)
        return va < vb;
    return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
}

// Restores the max-heap below at: the entry is lifted out, larger children move up into the gap,
// and it is put down where no child ranks above it. The subtrees below must already be heaps.
void sift(Punkt* list, uint32_t at, uint32_t n, const double* values, uint32_t nx)
{
    const Punkt p = list[at];
    for (;;) {
        uint64_t child = 2 * uint64_t{at} + 1;
        if (child >= n)
            break;
        if (child + 1 < n && before(list[child], list[child + 1], values, nx))
            ++child;
        if (!before(p, list[child], values, nx))
            break;
        list[at] = list[child];
        at = static_cast<uint32_t>(child);
    }
    list[at] = p;
}

}  // namespace

// One block holds the row pointers, padded to a multiple of 8 bytes, and then the rows without
// gaps, so rows[0] addresses all pixels as one run; createFi depends on that. With 4-byte pointers
// and y = 3 the table grows from 12 to 16 bytes. On failure *ph is 0; otherwise Dfree must give
// the block back.
uint8_t** Dalloc(uint32_t tsize, uint32_t x, uint32_t y, int32_t* ph)
{
    *ph = 0;
    const uint64_t table = (uint64_t{y} * sizeof(uint8_t*) + 7) & ~uint64_t{7};
    const uint64_t row = uint64_t{x} * tsize;
    const uint64_t size = table + row * y;
    if (size > 0x7FFFFFF0u)
        return nullptr;
    void* p = nullptr;
    if (emm_alloc(static_cast<uint32_t>(size), 0, ph, &p) < 0) {
        *ph = 0;
        return nullptr;
    }
    auto** rows = static_cast<uint8_t**>(p);
    uint8_t* at = static_cast<uint8_t*>(p) + table;
    for (uint32_t i = 0; i < y; ++i, at += row)
        rows[i] = at;
    return rows;
}

void Dfree(int32_t* ph)
{
    if (*ph) {
        emm_ewrite(*ph);
        emm_rel(*ph);
        *ph = 0;
    }
}

// Climbs a staircase of whole cells, up while too flat and sideways while too steep, and keeps the
// closest corner. For cx = cy = 1 and 30 degrees (tangent 0.577) it starts at 1/1 and improves to
// 1/2, then 3/5, so iter = 1 yields (2, 1) and iter = 2 yields (5, 3).
int32_t findArc(double arc, double cx, double cy, double* ax, double* ay, uint32_t iter)
{
    *ax = cx;
    *ay = cy;
    if (arc < kTiny)
        return 0;
    // Extended precision: near 90 degrees the tangent is so large that doubles cannot tell one
    // more cell from the last.
    long double bx = cx, by = cy;
    const long double t = std::tan(static_cast<long double>(arc));
    long double r = by / bx, best = r;
    // iter counts improvements rather than steps, so the step limit ends the walk when no closer
    // ratio turns up.
    for (int steps = 0; std::fabs(std::atan(r) - arc) > kTiny && steps < 5000 && iter > 0; ++steps) {
        if (t > r)
            by += cy;
        else
            bx += cx;
        r = by / bx;
        if (std::fabs(r - t) < std::fabs(best - t)) {
            best = r;
            *ax = static_cast<double>(bx);
            *ay = static_cast<double>(by);
            --iter;
        }
    }
    return 0;
}

// Sorts ascending in place: a max-heap is built, then its top is repeatedly swapped behind the
// shrinking heap. After an abort the list is only partly ordered and must not be used.
int32_t HeapSort(Punkt* list, uint32_t n, const double* values, uint32_t nx)
{
    if (n < 2)
        return 0;
    for (uint32_t i = n / 2; i-- > 0;) {
        if (i % 64 == 0 && aborted())
            return FGE_ABORT;
        sift(list, i, n, values, nx);
    }
    for (uint32_t end = n - 1; end > 0; --end) {
        if (end % 64 == 0 && aborted())
            return FGE_ABORT;
        std::swap(list[0], list[end]);
        sift(list, 0, end, values, nx);
    }
    return 0;
}

int32_t createFilter(Filter* filter, uint32_t wx, uint32_t wy, double cx, double cy, double winkel, double bias,
                     uint32_t xof, uint32_t yof, uint32_t pform, int32_t* pdh)
{
    *pdh = 0;
    if (pform < FGE_ROUNDED || pform > FGE_SQUARE)
        return FGE_BADFORM;
    const uint32_t n = wx;
    if (n == 0 || n != wy || n > FGE_MAXSIDE)
        return FGE_BADFORM;
    const size_t count = size_t{n} * n;
    std::vector<double> values;
    std::vector<Punkt> list;
    try {
        values.resize(count);
        list.resize(count);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }

    usi_mset(24);
    // a and b are the phases along the screen's axes, 2 pi to a cell. With cx = cy and the step
    // (2, 1), the side is sqrt(5) cells; across it a advances by 2 full turns and b by 1
    // backwards, so copies of the tile join without a seam.
    const double dax = 2 * kPi * std::cos(winkel) / cx, dbx = -2 * kPi * std::sin(winkel) / cx;
    const double day = -2 * kPi * std::sin(winkel) / cy, dby = -2 * kPi * std::cos(winkel) / cy;
    for (uint32_t y = 0; y < n; ++y) {
        double a = y * day, b = y * dby;
        // Half a turn puts the minimum of both cosines on pixel (0, 0).
        if (pform == FGE_ROUNDED) {
            a += kPi;
            b += kPi;
        }
        for (uint32_t x = 0; x < n; ++x, a += dax, b += dbx) {
            if (x % 128 == 0 && aborted())
                return FGE_ABORT;
            double s;
            switch (pform) {
            case FGE_ROUNDED: s = std::cos(a) + bias * std::cos(b); break;
            case FGE_TRIANGLE:
                s = std::fabs(frac(std::fabs(a) / (2 * kPi)) - 0.5) + bias * std::fabs(std::fmod(b / (2 * kPi), 1.0));
                break;
            default:
                s = std::fabs(frac(std::fabs(a) / (2 * kPi)) - 0.5) + bias * std::fabs(frac(std::fabs(b) / (2 * kPi)) - 0.5);
                break;
            }
            values[size_t{y} * n + x] = s;
            list[size_t{y} * n + x] = Punkt{x, y};
        }
    }

    usi_mset(23);
    int32_t r = HeapSort(list.data(), static_cast<uint32_t>(count), values.data(), n);
    if (r < 0)
        return r;
    // The order now lives in list, so the values are given back before the tile is allocated;
    // clear() would keep their memory.
    std::vector<double>().swap(values);

    uint8_t** rows = Dalloc(1, n + 1, n, pdh);
    if (!rows)
        return kNoMemory;
    for (uint32_t y = 0; y < n; ++y)
        rows[y][n] = 0;
    // Spreads the ranks evenly: n = 4 gives 254.99 / 17 = 14.999, so the first pixel gets 15 and
    // the last 240. The sum starts above 1 and stays below 255.99, so each threshold fits a byte
    // and none is 0.
    const double step = 254.99 / (double(count) + 1);
    double running = step + 1;
    for (const Punkt& p : list) {
        rows[p.Y][p.X] = static_cast<uint8_t>(std::trunc(running));
        running += step;
    }
    filter->header = FilterHead{32, 1, n, n, xof, yof, 0, 1, n + 1};
    filter->data = rows;
    return 0;
}

int32_t make(double ndots, double xaufl, double yaufl, double winkel, uint32_t arciter, uint32_t witer, double vf,
             Filter* filter, int16_t createit, uint32_t xof, uint32_t yof, uint32_t pform, int32_t* pdh)
{
    usi_mset(7);
    // Into 0..90 as repeated steps of 90 would bring it (90 stays 90), but in one step: a stored
    // angle may be far too large for steps to move it at all.
    double arc = std::isfinite(winkel) ? std::trunc(winkel * 10000) / 10000 : 0;
    if (arc < 0) {
        arc = std::fmod(arc, 90);
        if (arc < 0)
            arc += 90;
    } else if (arc > 90) {
        arc = std::fmod(arc, 90);
        if (arc == 0)
            arc = 90;
    }
    arc = arc * kPi / 180;

    double cx = xaufl / ndots, cy = yaufl / ndots;
    double ax = cx, ay = cy;
    findArc(arc, cx, cy, &ax, &ay, arciter);
    arc = arc < kTiny ? 0 : std::atan(ay / ax);
    rasarc = arc * 180 / kPi;

    double v = arc > kTiny ? std::sqrt(ax * ax + ay * ay) : cx;
    const double sv = v;
    // Whole multiples are tried only while the tile stays within the cap, and never more than the
    // cap's side of them: a stored ruling may leave a cell of almost nothing, or less.
    for (uint32_t count = 1; sv > 0 && std::fabs((v - std::floor(v)) / v) > kTiny && count < witer &&
                             count <= FGE_MAXSIDE && std::floor(v + sv + 0.5) <= FGE_MAXSIDE;
         ++count)
        v += sv;

    // The cell is scaled along with the side: 42.426 rounds to 42, k is 1.0101, and a 10 pixel
    // cell becomes 9.8995.
    const double d = v < 0.5 ? 1 : std::floor(v + 0.5);
    const double k = v / d;
    cx /= k;
    cy /= k;
    const double side = v < 0.5 || std::isnan(v) ? 0 : std::floor(v + 0.5);
    // Converting a double beyond the range of uint32_t is undefined, hence the limit; createFi
    // turns such a side away.
    rasside = side > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(side);
    rasndots = ndots / k;
    raswx = raswy = side;

    int32_t r = 0;
    if (createit) {
        usi_mset(24);
        r = createFilter(filter, rasside, rasside, cx, cy, arc, vf, xof, yof, pform, pdh);
    }
    usi_mset(0);
    return r;
}

int32_t createFi(int32_t filter, int32_t* fidata, int32_t cache, uint32_t xres, uint32_t yres)
{
    *fidata = 0;
    FilterDescr d;
    {
        int32_t seg = filter;
        uint32_t size = 0;
        void* loc = nullptr;
        int32_t r = xl_read(&seg, &size, &loc);
        if (r < 0)
            return r;
        if (size < sizeof d || !loc) {
            xl_eread(&seg);
            return kBadRecord;
        }
        std::memcpy(&d, loc, sizeof d);
        xl_eread(&seg);
    }
    d.xaufl = xres / 2540.0;
    d.yaufl = yres / 2540.0;
    // A ruling that cannot be rounded to a tile within the cap gets the kernel's built-in screen.
    if (!(d.dichte > 0) || !std::isfinite(d.winkel) || !std::isfinite(d.bias) || !(d.xaufl > 0))
        return 0;
    // A trial run that only sets the geometry, so an unusable side is known before the cache is
    // searched; with createit 0 the null pointers are not touched.
    make(d.dichte, d.xaufl, d.yaufl, d.winkel, d.arciter, d.witer, d.bias, nullptr, 0, 0, 0, d.pform, nullptr);
    // Sides 0 to 2 have fewer than 8 pixels and are refused; 3 has 9 and passes.
    if (double(rasside) * rasside < 8 || rasside > FGE_MAXSIDE)
        return 0;
    // A tile nobody owns would be lost, and keys of another size would be compared wrongly.
    uint32_t keysize = 0;
    if (!cache || emm_get(cache, offsetof(OCL, size), sizeof keysize, &keysize) < 0 || keysize != FGE_KEYSIZE)
        return 0;

    uint8_t key[FGE_KEYSIZE];
    std::memcpy(key, &d, sizeof key);
    int32_t hit = 0;
    int32_t r = cma_find(cache, CMA_BYKEY, key, &hit, nullptr);
    if (r == 0 && hit) {
        *fidata = hit;
        return 0;
    }
    if (r != kNotFound && r < 0)
        return r;

    Filter f{};
    int32_t work = 0;
    r = make(d.dichte, d.xaufl, d.yaufl, d.winkel, d.arciter, d.witer, d.bias, &f, 1, 0, 0, d.pform, &work);
    if (r < 0) {
        Dfree(&work);
        return r;
    }
    int32_t rec = 0;
    const uint32_t rows = f.header.ny * f.header.lsize;
    // The header comes first, then the rows with their extra zero byte: n = 4 stores 4 * 5 = 20
    // bytes. The chain stops at the first failure and leaves its code in r.
    if ((r = xl_newseg(&rec, FGE_TILE, 1)) >= 0 &&
        (r = xl_insbytes(rec, sizeof f.header, 0, &f.header)) >= 0)
        r = xl_insbytes(rec, rows, sizeof f.header, f.data[0]);
    Dfree(&work);
    if (r >= 0)
        r = cma_alloc(cache, key, rec, nullptr);
    if (r < 0) {
        if (rec)
            xl_delseg(&rec);
        return r;
    }
    *fidata = rec;
    return 0;
}

int32_t plate_tile(MXFP_FGEN* pb)
{
    pb->hfilter = 0;
    const ORD* pord = pb->pord;
    const int32_t config = pb->hfxmd;
    if (!config || !pord)
        return 0;
    uint32_t screens = 0;
    int32_t r = emm_get(config, offsetof(XMD, nhand), sizeof screens, &screens);
    if (r < 0)
        return r;
    if (screens == 0) {
        // Left in place: the kernel still holds its handle.
        db_outstr("RGE:\ndeleting Segment %X \n ->might've been damaged!", static_cast<unsigned>(config));
        return 0;
    }
    int32_t mode = pord->mode;
    int32_t idx = pord->docplane;
    if (mode == 5) {
        int32_t stat = 0;
        idx = transcol(idx, pb->hdoc, static_cast<uint32_t>(mode), &stat);
        if (stat < 0)
            return 0;
        if (idx < 0)
            idx = 42;
        mode = 3;
    }
    int32_t screen = 0;
    if ((r = dsm_lstsub(config, fge_screen(mode, idx, screens), &screen)) < 0)
        return r;
    r = createFi(screen, &pb->hfilter, fillst, pord->dpiy, pord->dpiy);
    // An abort is not passed on as an error. Unless ORD_DEVICE is set, the call first waits until
    // the abort state has ended, then returns without a tile.
    if (r == FGE_ABORT) {
        if (!(pord->flags & ORD_DEVICE))
            while (pgo_abort())
                Sleep(10);
        pb->hfilter = 0;
        return 0;
    }
    return r == kNothing ? 0 : r;
}
