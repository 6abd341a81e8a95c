// Printer's marks lists in their stored form, and the geometry of the marks editor.

#include "laymarks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "vxk/files.h"
#include "vxk/measure.h"
#include "vxwin/files.h"

namespace {

// Moves mark lists between LAYITEM records and one byte image, and converts editor positions
// between base units and window pixels. Reading a file checks its count against the file size and
// passes the bytes to lay_parse; writing puts the output of lay_image on disk. On the geometry
// side, lay_place has to fill tplace and pplace of a LAYGEOM first, because the conversions, the
// band test and the spot functions work from those two rectangles. Nothing is remembered between
// calls, so a changed margin or page size needs a new lay_place.
constexpr uint32_t kRecord = sizeof(LAYITEM);
constexpr uint32_t kLabel = sizeof(LAYITEM::label);

uint32_t get_le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Low byte first, the order get_le reads: 0x12345678 goes out as 78 56 34 12.
void put_le(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// dpi counts pixels per 1000 inches, as calc_dpi returns it. A value of 0 means there is no usable
// scale, and the length then maps to 0.
int32_t to_px(int32_t len, int32_t dpi) { return dpi > 0 ? mca_m(len, MEA_BASE, MEA_PIXEL, 0, uint32_t(dpi)) : 0; }
int32_t to_base(int32_t px, int32_t dpi) { return dpi > 0 ? mca_m(px, MEA_PIXEL, MEA_BASE, uint32_t(dpi), 0) : 0; }

// One axis of the editor: the margin before the page, the page, the margin after it, each mapped
// onto its own pixels.
struct Axis {
    int32_t before, page, after;  // base units
    int32_t t0, tlen, p0, plen;   // pixels: total area and page

    // Both page edges count as margin: 0 belongs to zone 0 and the value page to zone 2.
    // zone_of_px draws the same borders at p0 and p0 + plen, so the two directions agree on the
    // zone of an edge.
    int32_t zone_of_base(int32_t v) const { return v <= 0 ? 0 : v < page ? 1 : 2; }
    int32_t zone_of_px(int32_t p) const { return p <= p0 ? 0 : p < p0 + plen ? 1 : 2; }
    int32_t base0(int z) const { return z == 0 ? -before : z == 1 ? 0 : page; }
    int32_t px0(int z) const { return z == 0 ? t0 : z == 1 ? p0 : p0 + plen; }
    // Each zone spreads its own length over its own pixels, which lets place_axis widen a band
    // without breaking the conversion. A zone without pixels gets scale 0.
    int32_t scale(int z) const
    {
        if (z == 0)
            return calc_dpi(p0 - t0, before);
        if (z == 1)
            return calc_dpi(plen, page);
        return calc_dpi(t0 + tlen - (p0 + plen), after);
    }
    int32_t to_rast(int32_t v) const
    {
        // The value is measured from the start of its zone and added to that zone's first pixel.
        // With no margin before the page, 0 falls in zone 0 at scale 0 and still lands on t0,
        // which equals p0 there.
        const int z = zone_of_base(v);
        return px0(z) + to_px(v - base0(z), scale(z));
    }
    int32_t to_base_(int32_t p) const
    {
        const int z = zone_of_px(p);
        const int32_t s = scale(z);
        // Without a scale nothing can be converted back, so the answer is one unit beyond the
        // leading margin: -1 where that margin is 0.
        return s ? base0(z) + to_base(p - px0(z), s) : -before - 1;
    }
};

Axis x_axis(const LAYGEOM& g) { return {g.lm, g.pw, g.rm, g.tplace.x, int32_t(g.tplace.w), g.pplace.x, int32_t(g.pplace.w)}; }
Axis y_axis(const LAYGEOM& g) { return {g.tm, g.ph, g.bm, g.tplace.y, int32_t(g.tplace.h), g.pplace.y, int32_t(g.pplace.h)}; }

// The page's start and length on one axis: the band before it at least 20 pixels (15 more than
// to scale), the same after it; a margin of 0 gives no band.
void place_axis(int32_t t0, int32_t tlen, int32_t before, int32_t page, int32_t after, int32_t dpi, int32_t* p0,
                int32_t* plen)
{
    *p0 = before == 0 ? t0 : std::max(t0 + to_px(before, dpi) + 15, t0 + 20);
    // The page gives up 15 pixels for each band that exists. With t0 = 0, margins of 30 pixels and
    // a page of 200, it runs from 45 to 215 of 260. If the far margin is only 2 pixels, 17 would
    // remain after the page, so len drops from 170 to 167 to leave 20.
    int32_t len = to_px(page, dpi) - 30 + (before == 0 ? 15 : 0);
    const int32_t end = t0 + tlen;
    if (after == 0)
        len = end - *p0;
    else if (end - (*p0 + len) < 20)
        len = end - 20 - *p0;
    *plen = std::max(len, 0);
}

}  // namespace

int32_t lay_parse(const uint8_t* data, size_t size, size_t at, std::vector<LAYITEM>* items)
{
    items->clear();
    // Comparing size with at comes first, since size - at is unsigned and would wrap.
    if (size < at || size - at < LAY_FILEHEAD)
        return -1;
    const uint8_t* p = data + at;
    // The magic is assembled high byte first to compare with vx_fourcc, while the count and the
    // record fields are stored low byte first.
    const uint32_t magic = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const int32_t n = int32_t(get_le(p + 4));
    // Dividing the space by the record size avoids a product that could overflow. Bytes after the
    // last record are accepted.
    if (magic != LAY_MAGIC || n < 0 || (size - at - LAY_FILEHEAD) / kRecord < uint32_t(n))
        return -1;
    items->resize(size_t(n));
    p += LAY_FILEHEAD;
    for (LAYITEM& it : *items) {
        // Fields are read at fixed offsets: five 32-bit values, then the label at 20. This and
        // lay_image must change together, and kRecord has to equal 20 + kLabel for the records to
        // line up.
        it.type = int32_t(get_le(p) & 0xFFFF);
        it.xpos = int32_t(get_le(p + 4));
        it.ypos = int32_t(get_le(p + 8));
        it.flags = int32_t(get_le(p + 12));
        it.crop = int32_t(get_le(p + 16));
        std::memcpy(it.label, p + 20, kLabel);
        it.label[kLabel - 1] = '\0';
        p += kRecord;
    }
    return 0;
}

std::vector<uint8_t> lay_image(const LAYITEM* items, int32_t n)
{
    std::vector<uint8_t> out{'L', 'P', 'V', 'F'};
    // The max keeps a negative n from becoming a huge size_t.
    out.reserve(LAY_FILEHEAD + size_t(std::max(n, 0)) * kRecord);
    put_le(out, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const LAYITEM& it = items[i];
        put_le(out, uint32_t(it.type) & 0xFFFF);
        for (int32_t v : {it.xpos, it.ypos, it.flags, it.crop})
            put_le(out, uint32_t(v));
        out.insert(out.end(), it.label, it.label + kLabel);
    }
    return out;
}

int32_t calc_dpi(int32_t pixels, int32_t length)
{
    if (length == 0)
        length = 1;
    int32_t tenths = 0;  // tenths of a micrometre
    {
        // The inner block limits the guard's life to this one conversion, the only place that
        // redefines MEA_BASE2.
        MeasureSlotGuard keep(MEA_BASE2);
        mca_mset(MEA_BASE2, 1, 10000);
        tenths = mca_m(length, MEA_BASE, MEA_BASE2, 0, 0);
    }
    if (tenths <= 0 || pixels <= 0)
        return 0;
    // An inch is 254000 tenths of a micrometre. 600 pixels for 297 mm (2970000 tenths) give 51.3
    // per inch, cut to 51 and returned as 51000. Below one pixel per inch the result is 0.
    const double per_inch = pixels / (tenths / 254000.0);
    // The cap is the largest whole thousand that fits an int32_t.
    return per_inch >= 2147483.0 ? 2147483000 : int32_t(per_inch) * 1000;
}

void lay_place(LAYGEOM* g, int32_t cw, int32_t ch, int32_t strip)
{
    ch -= strip;
    // Cleared before the checks, so a window or page without a usable size leaves empty places and
    // dpi 0 rather than the previous ones.
    g->tplace = g->pplace = CLR{};
    g->dpi = 0;
    const int64_t tw = int64_t(g->lm) + g->pw + g->rm, th = int64_t(g->tm) + g->ph + g->bm;
    if (cw <= 0 || ch <= 0 || tw <= 0 || th <= 0 || tw > INT32_MAX || th > INT32_MAX)
        return;
    // The axis with more base units per pixel sets the scale for both. A total of 230 x 317 in 800
    // x 600 pixels needs 0.29 across and 0.53 down, so the height decides.
    g->dpi = double(th) / ch >= double(tw) / cw ? calc_dpi(ch, int32_t(th)) : calc_dpi(cw, int32_t(tw));
    const int32_t w = to_px(int32_t(tw), g->dpi), h = to_px(int32_t(th), g->dpi);
    g->tplace = CLR{(cw - w) / 2, (ch - h) / 2, uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))};
    int32_t p0 = 0, plen = 0;
    place_axis(g->tplace.x, w, g->lm, g->pw, g->rm, g->dpi, &p0, &plen);
    g->pplace.x = p0;
    g->pplace.w = uint32_t(plen);
    place_axis(g->tplace.y, h, g->tm, g->ph, g->bm, g->dpi, &p0, &plen);
    g->pplace.y = p0;
    g->pplace.h = uint32_t(plen);
}

void base_to_rast(const LAYGEOM& g, int32_t bx, int32_t by, int32_t* rx, int32_t* ry)
{
    *rx = x_axis(g).to_rast(bx);
    *ry = y_axis(g).to_rast(by);
}

void rast_to_base(const LAYGEOM& g, int32_t rx, int32_t ry, int32_t* bx, int32_t* by)
{
    *bx = x_axis(g).to_base_(rx);
    *by = y_axis(g).to_base_(ry);
}

bool lay_inband(const LAYGEOM& g, int32_t x, int32_t y)
{
    const int32_t tr = g.tplace.x + int32_t(g.tplace.w), tb = g.tplace.y + int32_t(g.tplace.h);
    const int32_t pr = g.pplace.x + int32_t(g.pplace.w), pb = g.pplace.y + int32_t(g.pplace.h);
    const bool inx = x >= g.tplace.x && x <= tr, iny = y >= g.tplace.y && y <= tb;
    // The side strips run the full height and the top and bottom strips the full width, so the
    // corners lie in both. A margin of 0 still leaves a strip one pixel wide, the shared edge
    // itself.
    return (iny && ((x >= g.tplace.x && x <= g.pplace.x) || (x >= pr && x <= tr))) ||
           (inx && ((y >= g.tplace.y && y <= g.pplace.y) || (y >= pb && y <= tb)));
}

int32_t lay_round(int32_t v, int32_t step)
{
    if (step <= 0)
        return v;
    const int64_t a = std::llabs(int64_t(v));
    // Worked on the magnitude in 64 bits. With step 25000, 37499 gives 99998 / 50000 = 1 and so
    // 25000; 37500 gives 2 and so 50000, and -37500 gives -50000.
    const int64_t r = (2 * a + step) / (2 * int64_t(step)) * step;
    return int32_t(std::clamp<int64_t>(v < 0 ? -r : r, INT32_MIN, INT32_MAX));
}

// An icon drawn for position x starts at x - dx, so its centre is x + 16 - dx, as check_objects
// computes it. Unlisted kinds and placements use the centre, 16 and 16.
void get_iconxy(int16_t kind, uint32_t placement, int32_t* dx, int32_t* dy)
{
    *dx = *dy = 16;
    switch (kind) {
    case LAY_REG: *dx = *dy = 6; break;
    case LAY_CROP:
        switch (placement) {
        case 0: *dx = 11, *dy = 11; break;
        case 1: *dx = 2, *dy = 11; break;
        case 2: *dx = 11, *dy = 2; break;
        case 3: *dx = 2, *dy = 2; break;
        case 5: case 8: case 9: *dx = 5, *dy = 16; break;
        case 4: case 6: case 7: *dx = 16, *dy = 11; break;
        default: break;
        }
        break;
    case LAY_BAR:
        if (placement == 0)
            *dx = 1, *dy = 11;
        else if (placement == 1)
            *dx = 12, *dy = 1;
        break;
    case LAY_LABEL:
        if (placement == 0)
            *dx = 1, *dy = 11;
        else if (placement == 1)
            *dx = 11, *dy = 2;
        break;
    default: break;
    }
}

// Offsets count from the mark's position, not from the icon's corner. A combination not listed
// returns an empty area.
CLR get_iconspot(int16_t kind, uint32_t placement)
{
    switch (kind) {
    case LAY_REG: return {1, 1, 16, 16};
    case LAY_CROP:
        switch (placement) {
        case 0: return {11, 11, 10, 10};
        case 1: return {-2, 9, 10, 10};
        case 2: return {9, -2, 10, 10};
        case 3: return {-2, -2, 10, 10};
        case 5: case 8: case 9: return {1, -2, 13, 5};
        case 4: case 6: case 7: return {-2, 1, 5, 13};
        default: return {};
        }
    case LAY_BAR: return placement == 0 ? CLR{1, 1, 27, 6} : placement == 1 ? CLR{1, 1, 6, 27} : CLR{};
    case LAY_LABEL: return placement == 0 ? CLR{1, 1, 27, 7} : placement == 1 ? CLR{1, 1, 7, 27} : CLR{};
    default: return {};
    }
}

void get_cutpos(const LAYGEOM& g, int16_t kind, uint32_t placement, int32_t* x, int32_t* y)
{
    const int32_t tr = g.tplace.x + int32_t(g.tplace.w), tb = g.tplace.y + int32_t(g.tplace.h);
    const int32_t pr = g.pplace.x + int32_t(g.pplace.w), pb = g.pplace.y + int32_t(g.pplace.h);
    // Halfway across each band: a left band from pixel 0 to 45 gives 22. Crop marks at the corners
    // ignore these and keep a fixed distance from the page corner instead.
    const int32_t lmid = g.tplace.x + (g.pplace.x - g.tplace.x) / 2, rmid = pr + (tr - pr) / 2;
    const int32_t tmid = g.tplace.y + (g.pplace.y - g.tplace.y) / 2, bmid = pb + (tb - pb) / 2;
    const int32_t hcen = g.tplace.x + int32_t(g.tplace.w / 2), vcen = g.tplace.y + int32_t(g.tplace.h / 2);
    auto at = [&](int32_t ax, int32_t ay) { *x = ax, *y = ay; };
    switch (placement) {
    case 0: kind == LAY_CROP ? at(g.pplace.x - 13, g.pplace.y - 13) : at(lmid, tmid); break;
    case 1: kind == LAY_CROP ? at(pr + 14, g.pplace.y - 13) : at(rmid, tmid); break;
    case 2: kind == LAY_CROP ? at(g.pplace.x - 13, pb + 14) : at(lmid, bmid); break;
    case 3:
        // When the right or bottom band has no width, the other kinds go 5 pixels outside the
        // total area's top left corner.
        if (kind == LAY_CROP)
            at(pr + 14, pb + 14);
        else if (tr == pr || tb == pb)
            at(g.tplace.x - 5, g.tplace.y - 5);
        else
            at(rmid, bmid);
        break;
    case 6: at(hcen, tmid); break;
    case 7: at(hcen, bmid); break;
    case 8: at(lmid, vcen); break;
    case 9: at(rmid, vcen); break;
    default: break;
    }
}

bool lay_nospot(const LAYGEOM& g, int16_t kind, uint32_t placement)
{
    if (kind != LAY_REG && kind != LAY_CROP)
        return false;
    const bool l0 = g.pplace.x == g.tplace.x, t0 = g.pplace.y == g.tplace.y;
    // x + w is computed unsigned, so a negative x wraps alike on both sides and the equality still
    // holds. place_axis makes the edges meet for a margin of 0.
    const bool r0 = g.pplace.x + g.pplace.w == g.tplace.x + g.tplace.w;
    const bool b0 = g.pplace.y + g.pplace.h == g.tplace.y + g.tplace.h;
    switch (placement) {
    // A corner needs both of its bands, a side placement only one.
    case 0: return l0 || t0;
    case 1: return r0 || t0;
    case 2: return l0 || b0;
    case 3: return r0 || b0;
    case 6: return t0;
    case 7: return b0;
    case 8: return l0;
    case 9: return r0;
    default: return false;
    }
}

int32_t lay_readfile(const char* path, std::vector<LAYITEM>* items)
{
    items->clear();
    char spec[FIM_PATHLEN];
    std::snprintf(spec, sizeof spec, "%s", path);
    int fh = -1;
    int32_t r = fim_fopen(spec, 0, &fh);
    if (r < 0)
        return r;
    try {
        std::vector<uint8_t> data(LAY_FILEHEAD);
        int32_t size = 0;
        r = fim_fread(fh, LAY_FILEHEAD, data.data());
        if (r >= 0 && (r = fim_fsize(fh, &size)) >= 0) {
            const int32_t n = int32_t(get_le(data.data() + 4));
            // A count the file cannot hold is refused before anything is allocated for it.
            if (n < 0 || size < int32_t(LAY_FILEHEAD) || uint32_t(size - LAY_FILEHEAD) / kRecord < uint32_t(n)) {
                r = LAY_WRONGFILE;
            } else {
                // The resize keeps the head already read, so lay_parse gets one continuous image.
                data.resize(LAY_FILEHEAD + size_t(n) * kRecord);
                if (n)
                    r = fim_fread(fh, uint32_t(n) * kRecord, data.data() + LAY_FILEHEAD);
            }
        }
        if (r == FIM_EEOF)
            r = LAY_WRONGFILE;
        if (r == 0 && lay_parse(data.data(), data.size(), 0, items) < 0)
            r = LAY_WRONGFILE;
    } catch (const std::bad_alloc&) {
        r = FIM_ENOMEM;
    }
    // Reached on success, refusal and bad_alloc alike, because the exception is caught before this
    // point.
    fim_fclose(fh);
    if (r != 0)
        items->clear();
    return r;
}

int32_t lay_writefile(const char* path, const LAYITEM* items, int32_t n)
{
    try {
        const std::vector<uint8_t> image = lay_image(items, n);
        // Both allocations happen before the file is created, so a bad_alloc cannot leave a handle
        // open.
        const std::string beside = std::string(path) + "~";
        int fh = -1;
        int32_t r = fim_fcreate(beside.c_str(), 0, &fh);
        if (r < 0)
            return r;
        r = fim_fwrite(fh, uint32_t(image.size()), image.data());
        // Closed before the rename and also after a failed write. An error from the close counts
        // too, but does not hide an earlier one.
        const int32_t c = fim_fclose(fh);
        if (r >= 0)
            r = c;
        if (r >= 0 && !MoveFileExA(beside.c_str(), path, MOVEFILE_REPLACE_EXISTING))
            r = FIM_EWRITE;
        if (r < 0)
            fim_fdelete(beside.c_str());
        return r < 0 ? r : 0;
    } catch (const std::bad_alloc&) {
        return FIM_ENOMEM;
    }
}
