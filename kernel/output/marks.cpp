// Printer's marks around printed pages and the print preview: registration and crop marks,
// colour bars, labels and plate names, built as frames of a throw-away document whose page is
// then drawn by the ordinary page output, so marks are screened and separated like the page.

#include "vxk/printer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/date.h"
#include "vxk/docinfo.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/vector.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/path.h"

namespace {

// Stands for 100 % in the scale argument, so a scale of 50000 halves a position in scaled(). It is
// also the mark size taken when the layout gives none, before the margins cut that down.
constexpr int32_t kFull = 100000;
constexpr int32_t kOne = 16384;  // path and vector-box fractions
// Returned when an operation failed and the deletion or restoring meant to undo it failed too; the
// first error code is then lost.
constexpr int32_t kCleanup = -16;
constexpr uint32_t kVel = vx_fourcc("_VEL");
constexpr uint32_t kNegf = vx_fourcc("NEGF");
constexpr uint32_t kLpvf = vx_fourcc("LPVF");
constexpr uint32_t kSeparated = 0x10000;  // DOC.xflags: separations shown
constexpr uint8_t kLandscape = 0x80;

// vis bits: the eight crop-line pieces clockwise from the top-left corner's horizontal one, the
// four corner registration marks clockwise from top-left, the overlap mode and sides, names.
constexpr uint32_t kCropPieces[4][2] = {{0x01, 0x02}, {0x08, 0x04}, {0x80, 0x40}, {0x10, 0x20}};  // h, v
// Indexed by a layout record's place, where bit 0 means right and bit 1 means bottom, while the
// vis bits run clockwise. That is why the last two entries are not in ascending order.
constexpr uint32_t kRegCorner[4] = {0x100, 0x200, 0x800, 0x400};  // TL, TR, BL, BR
constexpr uint32_t kOverMode = 0xF000, kOverFirst = 0x10000, kOverSecond = 0x20000, kNames = 0x40000;

// Colour patches: cyan, yellow, magenta, black, each at 100, 80 and 40 %.
constexpr uint8_t crdef[12][3] = {{0, 255, 255},   {51, 255, 255},  {153, 255, 255}, {255, 255, 0},
                                  {255, 255, 51},  {255, 255, 153}, {255, 0, 255},   {255, 51, 255},
                                  {255, 153, 255}, {0, 0, 0},       {51, 51, 51},    {153, 153, 153}};

RDEF colour(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }
constexpr RDEF kBlack{0, 0, 0, 0, 0};
constexpr RDEF kNone{0, 2, 0, 0, 0};

// ---- registration-mark shapes ----

using Path = std::vector<int16_t>;

// Adds one full circle about the middle of the box. The start point is either the centre or the
// circle's rightmost point, which is where 360 degrees lies; with the largest radius used, 8192,
// that is 16384 and still fits an int16_t.
void circle(Path& p, int16_t r, bool from_centre)
{
    if (from_centre)
        p.insert(p.end(), {0, 8192, 8192});
    else
        p.insert(p.end(), {0, int16_t(8192 + r), 8192});
    // A full turn from 360 down to 0 degrees.
    p.insert(p.end(), {4, 8192, 8192, r, r, 360, 0});
}

void line(Path& p, int16_t x0, int16_t y0, int16_t x1, int16_t y1) { p.insert(p.end(), {0, x0, y0, 1, x1, y1}); }

void cross(Path& p)
{
    line(p, 0, 8192, kOne, 8192);
    line(p, 8192, 0, 8192, kOne);
}

// Leaves the cross open between its centre and its arms. The centre piece reaches from 7424 to
// 8960 and the arms end at 5888 and 10496, so each gap is 1536 units wide.
void gapped_cross(Path& p)
{
    constexpr int16_t c = 8192, s = 768, arm = 8192 - 2304;
    line(p, c - s, c, c + s, c);
    line(p, c, c - s, c, c + s);
    line(p, 0, c, arm, c);
    line(p, kOne, c, kOne - arm, c);
    line(p, c, 0, c, arm);
    line(p, c, kOne, c, kOne - arm);
}

// Builds the shape for a style from 0 to 7, which the caller ensures by masking. Style 1 has no
// case of its own and gets the default circle and cross. Style 0 is the one whose circle touches
// the box; the others use radius 6144, which leaves 2048 units on each side for the cross to stick
// out.
Path croppath(uint32_t style)
{
    Path p;
    switch (style) {
        case 0: circle(p, 8192, true); cross(p); break;
        case 2: circle(p, 6144, false); gapped_cross(p); break;
        case 3: circle(p, 6144, false); circle(p, 4096, false); gapped_cross(p); break;
        case 4: circle(p, 6144, false); circle(p, 4096, false); cross(p); break;
        case 5:
            circle(p, 6144, false);
            line(p, 0, 0, kOne, kOne);
            line(p, kOne, 0, 0, kOne);
            break;
        case 6:
            circle(p, 6144, false);
            cross(p);
            p.insert(p.end(), {0, 0, 0, 1, kOne, 0, 1, kOne, kOne, 1, 0, kOne, 1, 0, 0});
            break;
        // The diagonals stop short of the middle to leave room for the gapped cross: 6100 from one
        // side and 10284, which is 16384 - 6100, from the other.
        case 7:
            circle(p, 6144, false);
            gapped_cross(p);
            line(p, 0, 0, 6100, 6100);
            line(p, kOne, 0, 10284, 6100);
            line(p, kOne, kOne, 10284, 10284);
            line(p, 0, kOne, 6100, 10284);
            break;
        default: circle(p, 6144, false); cross(p); break;
    }
    // Needed by all styles alike, so it is added once after the switch.
    p.push_back(15);
    return p;
}

// ---- the marks' document ----

struct Marks {
    int32_t hreal = 0, htmp = 0, hpage = 0, hsub = 0;
    MMPB mm{};
    ORD* pord = nullptr;
    int32_t L = 0, R = 0, T = 0, B = 0, O = 0, W = 0, S = 0, g = 0;
    bool useL = false, useR = false, useT = false, useB = false;
    int32_t x0 = 0, y0 = 0;  // the page's corner for the marks
    int64_t pw = 0, ph = 0;  // the page's size for the marks
    int32_t shiftx = 0, shifty = 0;  // moves of free positions past an overlap
    uint32_t vis = 0, scale = kFull, flags = 0;
    bool turned = false;
    int32_t plane = -1;  // the separation plane printed, -1 composite
    bool device = false;
};

// Reads the whole frame header, changes two fields and writes it back, so that what dom_crframe or
// fnt_vvgtext put into the other fields stays.
int32_t set_wrmode(int32_t hfrh)
{
    FRH f;
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    f.wrmode = 3;
    f.hd.gstat |= 0x04;  // printed
    return emm_put(hfrh, 0, sizeof f, &f);
}

// Last step for every mark frame, and the point where ownership passes: the frame is either linked
// into the page's list hsub or deleted. Callers must not delete the handle afterwards, whatever
// the result.
int32_t place(Marks& m, int32_t hfrh)
{
    int32_t r = set_wrmode(hfrh);
    if (r >= 0)
        r = dsm_link(hfrh, m.hsub);
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? kCleanup : r;
    return 0;
}

// A new frame of kind ftype at the box; its data object in *phdat.
int32_t new_frame(Marks& m, uint8_t ftype, int64_t x, int64_t y, int64_t w, int64_t h, int32_t* phfrh, int32_t* phdat)
{
    m.mm.ftype = ftype;
    int32_t r = dom_crframe(phfrh, int32_t(x), int32_t(y), int32_t(std::max<int64_t>(w, 1)),
                            int32_t(std::max<int64_t>(h, 1)), &m.mm);
    if (r < 0)
        return r;
    if ((r = dom_frdata(*phfrh, phdat)) < 0)
        return dsm_odelete(*phfrh) < 0 ? kCleanup : r;
    return 0;
}

// Resets the line definition before choosing the style, so nothing from the defaults of a new
// frame shows up in a mark. The dashed and the solid form differ only in lstyle.
int32_t set_lwidth(int32_t hlif, uint32_t width, bool dashed)
{
    LIF l;
    int32_t r = emm_get(hlif, 0, sizeof l, &l);
    if (r < 0)
        return r;
    l.lwidth = width;
    l.ldef = LDEF{};
    l.ldef.lstyle = dashed ? 6 : 0;
    l.lrast = kBlack;
    l.srast = kNone;
    l.shdir = 4;
    return emm_put(hlif, 0, sizeof l, &l);
}

// A straight mark line from a to b along x (horizontal) or y at the cross position c.
int32_t cut_frame(Marks& m, bool vertical, int64_t a, int64_t b, int64_t c, bool dashed)
{
    // An empty or reversed span draws nothing and is no error. Callers rely on this for narrow
    // margins: with a margin of 100 and a gap of 200 a left-hand line would run from left - 100 to
    // left - 200.
    if (b <= a)
        return 0;
    // The frame's box is as thick as the line and centred on c, so a width of 20 at c = 500 covers
    // 490 to 510. A zero line width still gives a box and a line of 1.
    const int64_t w = std::max(m.W, 1);
    int32_t hfrh = 0, hdat = 0;
    int32_t r = vertical ? new_frame(m, 3, c - w / 2, a, w, b - a, &hfrh, &hdat)
                         : new_frame(m, 3, a, c - w / 2, b - a, w, &hfrh, &hdat);
    if (r < 0)
        return r;
    if ((r = set_lwidth(hdat, uint32_t(w), dashed)) >= 0) {
        // The line data is read again because set_lwidth has just rewritten it; only the direction
        // is still to be set.
        LIF l;
        if ((r = emm_get(hdat, 0, sizeof l, &l)) >= 0) {
            l.lntype = vertical ? 13 : 16;
            r = emm_put(hdat, 0, sizeof l, &l);
        }
    }
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? kCleanup : r;
    return place(m, hfrh);
}

// A registration mark of the style with its top-left corner at x, y.
int32_t crop_frame(Marks& m, int64_t x, int64_t y, uint32_t style)
{
    int32_t hfrh = 0, hogr = 0;
    int32_t r = new_frame(m, 2, x, y, m.S, m.S, &hfrh, &hogr);
    if (r < 0)
        return r;
    const Path path = croppath(style);
    VOH v{};
    v.type = 4;
    // Length of header and path together, two bytes per path value; it also sizes the buffer
    // below.
    v.nxtoff = uint32_t(sizeof v + path.size() * 2);
    v.width = kOne;
    v.height = kOne;
    v.ardef = kNone;
    v.lrdef = kBlack;
    v.ldef.ftype = 2;
    v.ldef.ljoin = 1;
    // The stroke width is a fraction of the box like the path's coordinates, so the line comes out
    // W thick once the box is drawn at size S. With W = 20 and S = 600 this is 20 * 16384 / 600 =
    // 546. Taking the smaller of W and S keeps the stroke from exceeding the box.
    v.ldef.width = uint16_t(std::min<int64_t>(int64_t{std::min(m.W, m.S)} * kOne / std::max(m.S, 1), 0xFFFF));
    std::vector<uint8_t> obj(v.nxtoff);
    std::memcpy(obj.data(), &v, sizeof v);
    std::memcpy(obj.data() + sizeof v, path.data(), path.size() * 2);
    // Room is made in the data object first, then the bytes are written into it.
    if ((r = emm_ins(hogr, sizeof(OGR), uint32_t(obj.size()), nullptr)) >= 0)
        r = emm_put(hogr, sizeof(OGR), uint32_t(obj.size()), obj.data());
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? kCleanup : r;
    return place(m, hfrh);
}

// One colour patch.
int32_t bar_frame(Marks& m, int64_t x, int64_t y, int64_t size, RDEF fill)
{
    int32_t hfrh = 0, hraf = 0;
    int32_t r = new_frame(m, 4, x, y, size, size, &hfrh, &hraf);
    if (r < 0)
        return r;
    RAF a;
    if ((r = emm_get(hraf, 0, sizeof a, &a)) >= 0) {
        a.ldef = LDEF{};
        a.lwidth = 0;
        a.lrast = kNone;
        a.srast = kNone;
        a.arast = fill;
        a.shdir = 4;
        a.ratype = 0;
        r = emm_put(hraf, 0, sizeof a, &a);
    }
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? kCleanup : r;
    return place(m, hfrh);
}

// The outlines of text in "Arial", measured on the screen; the frame in *phfrh, its natural size.
int32_t outline(const char* text, RDEF rd, int32_t* phfrh, uint32_t* pw, uint32_t* ph)
{
    HFONT font = CreateFontA(180, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                             0, 0, 0, "Arial");
    int32_t r = fnt_vvgtext(font, text, &rd, ord_std(), 0, phfrh);
    // Deleted before the result is looked at, so the font is freed on failure too.
    DeleteObject(font);
    if (r < 0)
        return r;
    FRH f;
    if ((r = emm_get(*phfrh, 0, sizeof f, &f)) < 0)
        return dsm_odelete(*phfrh) < 0 ? kCleanup : r;
    *pw = std::max<uint32_t>(f.width, 1);
    *ph = std::max<uint32_t>(f.height, 1);
    return 0;
}

// Places a text frame: its box, its turn, and the page's turn in its status.
int32_t text_place(Marks& m, int32_t hfrh, int64_t x, int64_t y, int64_t w, int64_t h, uint16_t angle)
{
    FRH f;
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r >= 0) {
        f.xpos = int32_t(x);
        f.ypos = int32_t(y);
        f.width = uint32_t(std::max<int64_t>(w, 1));
        f.height = uint32_t(std::max<int64_t>(h, 1));
        f.angle = angle;
        if (m.turned) {
            // The page's mirroring turns with it: across x on the page is across y on the paper.
            const uint8_t t = uint8_t(((m.flags & 2) ? 4 : 0) | ((m.flags & 4) ? 2 : 0));
            // The low three bits are replaced as a whole, so a mirroring already set in the frame
            // does not mix with the page's. With only flag 2 set the frame gets 4, with only flag
            // 4 it gets 2.
            f.hd.sstat = uint8_t((f.hd.sstat & ~7) | t);
        }
        r = emm_put(hfrh, 0, sizeof f, &f);
    }
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? kCleanup : r;
    return place(m, hfrh);
}

// ---- free positions ----

int64_t scaled(const Marks& m, int32_t v) { return int64_t{v} * m.scale / kFull; }

// A free position of the layout on this page: scaled, moved past an overlap, turned with the
// page; back is how far a turned position inside the page moves back.
void free_pos(const Marks& m, int32_t xpos, int32_t ypos, int64_t back, int64_t* px, int64_t* py)
{
    int64_t x = scaled(m, xpos), y = scaled(m, ypos);
    // Positions at zero or before the page stay tied to its corner, which overlap_edge may have
    // moved outwards; only positions beyond that edge get the shift.
    if (x > 0)
        x += m.shiftx;
    if (y > 0)
        y += m.shifty;
    if (m.turned) {
        const int64_t ty = x;
        x = m.pw - y;
        y = ty;
        if (x >= 0 && x <= m.pw)
            x -= back;
    }
    *px = m.x0 + x;
    *py = m.y0 + y;
}

// ---- the marks of one layout record ----

bool usable(int32_t margin, int32_t u) { return int64_t{margin} * 4 / 5 >= u; }

// Places 0 to 3 are the page's corners, drawn only if their vis bit is set; other values mean a
// free position, which no vis bit turns off. A corner mark goes into the margin if that is usable
// and otherwise inside the page, a gap away from the edge. With pw = 10000, g = 200 and S = 600
// the right-hand mark starts at 10200 or at 9200. The two directions are decided apart, so a mark
// may lie outside in x and inside in y.
int32_t registration(Marks& m, const LAYITEM& it)
{
    const uint32_t place = uint32_t(it.flags);
    int64_t x, y;
    if (place <= 3) {
        if (!(m.vis & kRegCorner[place]))
            return 0;
        const bool right = place & 1, bottom = place & 2;
        if (right)
            x = m.useR ? m.x0 + m.pw + m.g : m.x0 + m.pw - m.g - m.S;
        else
            x = m.useL ? m.x0 - m.S - m.g : m.x0 + m.g;
        if (bottom)
            y = m.useB ? m.y0 + m.ph + m.g : m.y0 + m.ph - m.g - m.S;
        else
            y = m.useT ? m.y0 - m.S - m.g : m.y0 + m.g;
    } else {
        free_pos(m, it.xpos, it.ypos, m.S, &x, &y);
    }
    // The mask keeps the style within the range croppath knows.
    return crop_frame(m, x, y, it.crop & 7);
}

// Places 0 to 3 draw up to two lines at a corner, 4 and 5 a line at a free position, 6 to 9 a line
// at the middle of an edge. All lines lie in the margins, from the gap g beside the page to the
// margin's outer end, so none crosses the page. The vis bits govern the corner pieces alone.
int32_t crop_marks(Marks& m, const LAYITEM& it)
{
    const uint32_t place = uint32_t(it.flags);
    const int64_t left = m.x0, top = m.y0, right = m.x0 + m.pw, bottom = m.y0 + m.ph;
    int32_t r = 0;
    if (place <= 3) {
        const bool atright = place & 1, atbottom = place & 2;
        const int64_t cx = atright ? right : left, cy = atbottom ? bottom : top;
        if (m.vis & kCropPieces[place][0])
            r = atright ? cut_frame(m, false, right + m.g, right + m.R, cy, false)
                        : cut_frame(m, false, left - m.L, left - m.g, cy, false);
        if (r >= 0 && (m.vis & kCropPieces[place][1]))
            r = atbottom ? cut_frame(m, true, bottom + m.g, bottom + m.B, cx, false)
                         : cut_frame(m, true, top - m.T, top - m.g, cx, false);
        return r;
    }
    // A vertical line in the top or bottom band, a horizontal one in the left or right band.
    auto vline = [&](int64_t x, bool inbottom, bool dashed) {
        return inbottom ? cut_frame(m, true, bottom + m.g, bottom + m.B, x, dashed)
                        : cut_frame(m, true, top - m.T, top - m.g, x, dashed);
    };
    auto hline = [&](int64_t y, bool inright, bool dashed) {
        return inright ? cut_frame(m, false, right + m.g, right + m.R, y, dashed)
                       : cut_frame(m, false, left - m.L, left - m.g, y, dashed);
    };
    switch (place) {
        case 4:
        case 5: {
            int64_t x, y;
            // One coordinate fixes the line and the other only picks the margin: a vertical line
            // at x goes into the bottom margin if y is below the page's top edge, otherwise into
            // the top one.
            free_pos(m, it.xpos, it.ypos, 0, &x, &y);
            // On a turned page the two kinds swap, because free_pos has swapped the coordinates:
            // place 4 is vertical on an upright page and horizontal on a turned one.
            const bool vertical = (place == 4) != m.turned;
            return vertical ? vline(x, y > top, true) : hline(y, x > left, true);
        }
        case 6: return vline(left + m.pw / 2, false, false);
        case 7: return vline(left + m.pw / 2, true, false);
        case 8: return hline(top + m.ph / 2, false, true);
        case 9: return hline(top + m.ph / 2, true, true);
        default: return 0;
    }
}

// Lays out up to twelve patches of half a mark's size in a row or column; a turned page swaps the
// two directions. The first error ends the bar, and patches already linked stay in the document
// until pgo_border deletes it.
int32_t colour_bar(Marks& m, const LAYITEM& it)
{
    const int64_t size = std::max(m.S / 2, 1);
    int64_t x, y;
    free_pos(m, it.xpos, it.ypos, size, &x, &y);
    const bool vertical = (it.flags == 1) != m.turned;
    for (int i = 0; i < 12; ++i) {
        RDEF fill;
        if (m.plane >= 0) {
            // When one plate is printed, only its own three patches appear, at the places they
            // have in the full bar, so the plates' patches end up side by side. Plate 1 draws i =
            // 3, 4 and 5. They use the black shades 9 to 11, because the plate itself stands for
            // the ink.
            if (i / 3 != m.plane)
                continue;
            fill = colour(crdef[9 + i % 3][0], crdef[9 + i % 3][1], crdef[9 + i % 3][2]);
        } else {
            fill = colour(crdef[i][0], crdef[i][1], crdef[i][2]);
        }
        const int32_t r = vertical ? bar_frame(m, x, y + i * size, size, fill) : bar_frame(m, x + i * size, y, size, fill);
        if (r < 0)
            return r;
    }
    return 0;
}

// The label template with its fields filled in.
std::string expand(const Marks& m, const char* tmpl)
{
    std::string out;
    // The label is a fixed-size field that may be filled to its end without a terminator, hence
    // the bounded length.
    const size_t n = strnlen(tmpl, sizeof(LAYITEM::label));
    for (size_t i = 0; i < n && out.size() < 259; ++i) {
        const char c = tmpl[i];
        // Clearing bit 0x20 makes the letter upper case, so %d and %D mean the same. A percent
        // sign at the end, or before a letter not listed here, is copied as it stands.
        const char f = i + 1 < n ? char(tmpl[i + 1] & ~0x20) : 0;
        if (c == '%' && (f == 'D' || f == 'T' || f == 'F' || f == 'N')) {
            char s[300] = "";
            if (f == 'D') {
                VEL_DATE d;
                dat_sdate(&d);
                dat_dtoa(s, nullptr, &d);
            } else if (f == 'T') {
                VEL_TIME t;
                dat_stime(&t);
                dat_ttoa(s, nullptr, &t);
            } else if (f == 'F') {
                dom_docname(m.hreal, s);
                // Only an absolute path is put into its display form; a document name without a
                // path is shown as it is.
                if (vxwin::path_is_absolute(s))
                    std::snprintf(s, sizeof s, "%s", vxwin::path_for_display(s).c_str());
            } else {
                char name[300] = "";
                dom_docname(m.hreal, name);
                dnf_doctitle(m.hreal, s);
                // A title that merely equals the document's name counts as no title, and the field
                // stays empty.
                if (std::strcmp(s, name) == 0)
                    s[0] = 0;
            }
            out += s;
            ++i;
        } else {
            out += c;
        }
    }
    // The loop tests the length only before each step, so one long field can still overshoot 259.
    if (out.size() > 259)
        out.resize(259);
    return out;
}

// Sizes the text by its length, not by the layout: six screen pixels per character in width, with
// the height following the outline's proportions. Ten characters are 60 pixels wide, and an
// outline of 900 by 200 makes them about 13 high. A label whose fields all turn out empty leaves
// no frame.
int32_t label_frame(Marks& m, const LAYITEM& it)
{
    const std::string text = expand(m, it.label);
    if (text.empty())
        return 0;
    int32_t hfrh = 0;
    uint32_t nw = 0, nh = 0;
    int32_t r = outline(text.c_str(), kBlack, &hfrh, &nw, &nh);
    if (r < 0)
        return r == -380 ? 0 : r;
    const ORD* scr = ord_std();
    const int64_t w = int64_t{mca_m(6, MEA_PIXEL, MEA_BASE, scr->dpix, 0)} * int64_t(text.size());
    const int64_t h = w * nh / nw;
    int64_t x, y;
    free_pos(m, it.xpos, it.ypos, 6000, &x, &y);
    uint16_t angle = 0;
    const bool vertical = it.flags == 1;
    // The label needs a turn when exactly one of the page and the label is turned; when both are,
    // it stands upright again. The frame turns about its centre, so moving it left by w / 2 puts
    // that centre on x. The text then runs down from the position in the first case and up from it
    // in the second.
    if (m.turned && !vertical) {
        x -= w / 2;
        y += w / 2;
        angle = 27000;
    } else if (!m.turned && vertical) {
        x -= w / 2;
        y -= w / 2;
        angle = 9000;
    }
    return text_place(m, hfrh, x, y, w, h, angle);
}

// ---- plate names ----

int32_t plane_name(const ORD* pord, int32_t hplnlst, int32_t mode, int32_t plane, char* name, RDEF* prd)
{
    static const int16_t rgb_ids[3] = {152, 156, 159}, cymk_ids[4] = {154, 155, 158, 160};
    static const uint8_t rgb_col[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    name[0] = 0;
    *prd = kBlack;
    if (mode == 0 && plane >= 0 && plane < 3) {
        std::strcpy(name, fom_frstr(rgb_ids[plane]));
        *prd = colour(rgb_col[plane][0], rgb_col[plane][1], rgb_col[plane][2]);
    } else if ((mode == 2 && plane >= 0 && plane < 3) || (mode == 3 && plane >= 0 && plane < 4)) {
        std::strcpy(name, fom_frstr(cymk_ids[plane]));
        *prd = colour(crdef[plane * 3][0], crdef[plane * 3][1], crdef[plane * 3][2]);
    } else if (mode == 5 && hplnlst) {
        int32_t r = dom_plnname(hplnlst, uint32_t(plane), name);
        if (r < 0)
            return r;
        int32_t h = 0;
        CDS c{};
        if (dsm_lstsub(hplnlst, uint32_t(plane), &h) >= 0 && emm_get(h, 0, sizeof c, &c) >= 0)
            *prd = c.rd;
    } else {
        return 0;
    }
    // On a real device the name is black whatever its plate; the colours serve the other outputs,
    // such as the preview.
    if (pord->flags & ORD_DEVICE)
        *prd = kBlack;
    return 0;
}

// Draws a name three quarters of a mark high, d away from the page's edge. Each further line moves
// outwards by a full S, which leaves a quarter of S between lines. For the side bands x and y
// first describe the turned text's footprint.
int32_t name_frame(Marks& m, const char* name, RDEF rd, int band, int64_t along, int32_t line, int64_t d)
{
    int32_t hfrh = 0;
    uint32_t nw = 0, nh = 0;
    int32_t r = outline(name, rd, &hfrh, &nw, &nh);
    if (r < 0)
        return r == -380 ? 0 : r;
    const int64_t h = int64_t{m.S} * 3 / 4, w = h * nw / nh;
    const int64_t step = int64_t{line} * m.S;
    int64_t x, y;
    uint16_t angle = 0;
    switch (band) {
        case 0: x = m.x0 + along; y = m.y0 + m.ph + d + step; break;           // bottom
        case 1: x = m.x0 + along; y = m.y0 - d - h - step; break;              // top
        case 2: x = m.x0 + m.pw + d + step; y = m.y0 + along; angle = 9000; break;   // right
        default: x = m.x0 - d - h - step; y = m.y0 + along; angle = 9000; break;    // left
    }
    if (angle) {
        // The footprint is h wide and w high; the frame turns about its centre.
        x += h / 2 - w / 2;
        // Both boxes must share one centre. With h = 450 and w = 1650 the unturned box starts 600
        // further left and 600 further down than the footprint.
        y += w / 2 - h / 2;
    }
    return text_place(m, hfrh, x, y, w, h, angle);
}

// Puts the names into the first usable margin in the order bottom, top, right, left; with none
// usable there are no names. Printing one plate draws that plate's name, while a preview showing
// separations draws the name of each listed plane whose sstat is below 64.
int32_t plate_names(Marks& m, int32_t hplnlst)
{
    if (!(m.vis & kNames))
        return 0;
    const bool use[4] = {m.useB, m.useT, m.useR, m.useL};
    int band = 0;
    while (band < 4 && !use[band])
        ++band;
    if (band == 4)
        return 0;
    DOC d{};
    int32_t r = emm_get(m.hreal, 0, sizeof d, &d);
    if (r < 0)
        return r;
    int32_t mode = m.pord->mode;
    std::vector<int32_t> draw;
    uint32_t nplanes = 0;
    if (m.plane >= 0) {
        draw.push_back(m.plane);
    } else if (!m.device && (d.xflags & kSeparated) && hplnlst) {
        mode = 5;
        if ((r = dsm_lstnum(hplnlst, &nplanes)) < 0)
            return r;
        for (uint32_t i = 0; i < nplanes; ++i) {
            int32_t h = 0;
            GSH g{};
            if (dsm_lstsub(hplnlst, i, &h) >= 0 && emm_get(h, 0, sizeof g, &g) >= 0 && g.sstat < 64)
                draw.push_back(int32_t(i));
        }
    }
    const int64_t len = band < 2 ? m.pw : m.ph;
    // Names start after the room a corner mark takes, gap + mark + gap, and end the same distance
    // before the far corner. With g = 200 and S = 600 that is 1000 from either end.
    const int64_t a0 = 2 * int64_t{m.g} + m.S, a1 = len - a0;
    const int64_t dist = m.g / 2 + m.g / 5;
    for (int32_t p : draw) {
        // Each plate's name has its own place: the names before it are measured, not drawn.
        int64_t pos = a0;
        int32_t line = 0;
        char name[300];
        RDEF rd;
        // Runs over all planes before this one, also those not drawn now, so a plate's place does
        // not depend on which others are shown.
        for (int32_t q = 0; q < p; ++q) {
            if ((r = plane_name(m.pord, hplnlst, mode, q, name, &rd)) < 0)
                return r;
            if (!name[0])
                continue;
            const int64_t w = int64_t(std::strlen(name)) * m.S * 3 / 4;
            if (pos + w > a1 && pos > a0) {
                pos = a0;
                ++line;
            }
            pos += w + m.S;
        }
        if ((r = plane_name(m.pord, hplnlst, mode, p, name, &rd)) < 0)
            return r;
        if (!name[0])
            continue;
        const int64_t w = int64_t(std::strlen(name)) * m.S / 2;
        if (w > a1)
            continue;
        if (pos + w > a1) {
            pos = a0;
            ++line;
        }
        if ((r = name_frame(m, name, rd, band, pos, line, dist)) < 0)
            return r;
    }
    return 0;
}

// ---- the document around the marks ----

// The halftone settings of the real document go with the marks.
int32_t find_raster(int32_t hreal, int32_t htmp)
{
    DOC rd{}, td{};
    int32_t r;
    if ((r = emm_get(hreal, 0, sizeof rd, &rd)) < 0 || (r = emm_get(htmp, 0, sizeof td, &td)) < 0)
        return r;
    if (!rd.dxmdlst || !td.dxmdlst)
        return 0;
    int32_t idx = -1;
    XSD x{};
    if (fre_xmd(rd.dxmdlst, 0, int32_t(kNegf), &idx, &x) < 0)
        return 0;
    int32_t copy = 0;
    if ((r = dsm_ocopy(x.hxmd, &copy, nullptr, 4)) < 0)
        return r;
    if ((r = dsm_link(copy, td.dxmdlst)) < 0)
        dsm_odelete(copy);
    return r;
}

// The document's marks list, or the default one; a block whose count does not fit is not used.
int32_t read_layout(int32_t hreal, std::vector<LAYITEM>* items)
{
    DOC d{};
    int32_t r = emm_get(hreal, 0, sizeof d, &d);
    if (r < 0)
        return r;
    int32_t idx = -1;
    XSD x{};
    if (d.dxmdlst && fre_xmd(d.dxmdlst, 0, int32_t(kVel), &idx, &x) >= 0) {
        uint32_t size = 0;
        uint8_t head[8];
        if (emm_size(x.hxmd, &size) >= 0 && size >= 40 && emm_get(x.hxmd, 32, 8, head) >= 0) {
            const uint32_t magic = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
            int32_t n = 0;
            std::memcpy(&n, head + 4, 4);
            // The product is formed in 64 bits so a huge count cannot wrap round and pass; size -
            // 40 cannot go below zero because the size was tested before.
            if (magic == kLpvf && n >= 0 && uint64_t(n) * sizeof(LAYITEM) <= size - 40) {
                items->resize(size_t(n));
                return n ? emm_get(x.hxmd, 40, uint32_t(n * sizeof(LAYITEM)), items->data()) : 0;
            }
        }
    }
    int32_t hlay = 0;
    if ((r = prn_deflay(&hlay)) < 0)
        return r;
    uint32_t size = 0;
    if ((r = emm_size(hlay, &size)) >= 0) {
        // The default layout has no header: the record count follows from the block's size, and an
        // incomplete last record is dropped.
        items->resize(size / sizeof(LAYITEM));
        r = emm_get(hlay, 0, uint32_t(items->size() * sizeof(LAYITEM)), items->data());
    }
    // The block is released on the error path too; r keeps the earlier result.
    emm_rel(hlay);
    return r;
}

// Works from the last entry to the first so the index stays right while entries disappear, and
// stops at the first failure.
int32_t empty_list(int32_t hlst)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    while (r >= 0 && n > 0) {
        int32_t h = 0;
        if ((r = dsm_lstsub(hlst, --n, &h)) >= 0)
            r = dsm_isodel(dsm_unlink(h, hlst), h);
    }
    return r < 0 ? r : 0;
}

// Creates the throw-away document, makes it the current one and gives its page the size of the
// area. Apart from the two early failures, an error leaves m.htmp set, and pgo_border then does
// the cleaning up.
int32_t make_document(Marks& m, const CLR* area)
{
    int32_t r = dom_crdoc(&m.htmp, &m.mm);
    if (r < 0)
        return r;
    if ((r = pgm_nwalloc(int32_t(kVel), 0, m.htmp, 0, nullptr)) < 0) {
        dsm_odelete(m.htmp);
        // Cleared so that pgo_border does not release and delete a document that is already gone.
        m.htmp = 0;
        return r;
    }
    if ((r = pgm_schdoc(m.htmp)) < 0 || (r = pgm_env(m.htmp, 0)) < 0)
        return r;
    DOC d{};
    if ((r = emm_get(m.htmp, 0, sizeof d, &d)) < 0)
        return r;
    // Whatever records the new document came with are thrown out, so that none of them affects the
    // marks; find_raster later adds the one that is wanted.
    if (d.dxmdlst && (r = empty_list(d.dxmdlst)) < 0)
        return r;
    if ((r = pgm_ghpgh(0, m.htmp, 0, &m.hpage, &m.hsub)) < 0)
        return r;
    int32_t hfplo = 0, hlplo = 0;
    if ((r = pgm_hplo(m.hpage, &hfplo, &hlplo)) < 0)
        return r;
    const uint32_t w = mca_mu(area->w, MEA_PIXEL, MEA_BASE, m.pord->dpix, 0);
    const uint32_t h = mca_mu(area->h, MEA_PIXEL, MEA_BASE, m.pord->dpiy, 0);
    // The page may have one layout or two, and an absent one has handle 0; both get the same size,
    // converted from pixels at the output's own resolution in each direction.
    for (int32_t hplo : {hfplo, hlplo}) {
        if (!hplo)
            continue;
        PLO p;
        if ((r = emm_get(hplo, 0, sizeof p, &p)) < 0)
            return r;
        p.format = -1;
        p.uwidth = w;
        p.uheight = h;
        p.hd.sstat &= uint8_t(~kLandscape);
        if ((r = emm_put(hplo, 0, sizeof p, &p)) < 0)
            return r;
    }
    return 0;
}

// Handles the layout's records in order and ignores unknown types. Plate names come last and do
// not depend on the layout. The first error ends the work.
int32_t draw_marks(Marks& m, int32_t hplnlst)
{
    std::vector<LAYITEM> items;
    int32_t r = read_layout(m.hreal, &items);
    if (r < 0)
        return r;
    for (const LAYITEM& it : items) {
        switch (int16_t(it.type)) {
            case 1: r = registration(m, it); break;
            case 2: r = crop_marks(m, it); break;
            case 3: r = colour_bar(m, it); break;
            case 4: r = label_frame(m, it); break;
            default: r = 0; break;
        }
        if (r < 0)
            return r;
    }
    return plate_names(m, hplnlst);
}

// Mode 1 is the top edge, 2 the bottom, 3 the left and 4 the right; other values change nothing.
// The dashed lines are drawn at the edge as it was, then the page grows there by half the overlap.
// It must therefore run before draw_marks, so that the other marks are placed around the larger
// page.
int32_t overlap_edge(Marks& m)
{
    const uint32_t mode = (m.vis & kOverMode) >> 12;
    if (mode < 1 || mode > 4)
        return 0;
    // Top and bottom edges run along x with the left and right bands as their sides; left and
    // right edges run along y with the top and bottom bands.
    const bool along_x = mode <= 2, near = mode == 1 || mode == 3;
    const int64_t lo = along_x ? m.x0 : m.y0, hi = lo + (along_x ? m.pw : m.ph);
    const int64_t at = along_x ? (near ? m.y0 : m.y0 + m.ph) : (near ? m.x0 : m.x0 + m.pw);
    const int32_t first = along_x ? m.L : m.T, second = along_x ? m.R : m.B;
    int32_t r = 0;
    if ((m.vis & kOverFirst) && first > m.g)
        r = cut_frame(m, !along_x, lo - first, lo - m.g, at, true);
    if (r >= 0 && (m.vis & kOverSecond) && second > m.g)
        r = cut_frame(m, !along_x, hi + m.g, hi + second, at, true);
    const int32_t half = m.O / 2;
    int32_t& origin = along_x ? m.y0 : m.x0;
    // Growing at the top or left moves the corner as well. With an overlap of 400 in mode 1, y0
    // becomes -200, the height grows by 200 and shifty is 200, so a free position at 300 still
    // lands on 300.
    if (near)
        origin -= half;
    (along_x ? m.ph : m.pw) += half;
    (along_x ? m.shifty : m.shiftx) = half;
    return r;
}

}  // namespace

// Draws the marks for one page: it reads the layout, builds a second document the size of the
// area, fills it with mark frames and hands its page to pgo_draw. Building that document changes
// the current one, so from make_document on, errors are carried in r to the cleanup at the end
// instead of being returned at once.
int32_t pgo_border(int32_t hfplo, int32_t hplnlst, ORD* pord, CLR* clip, CLR* area, uint32_t vis, uint32_t scale,
                   uint32_t flags, void*)
{
    if (!pord || !clip || !area || !hfplo)
        return 0;
    PLO plo;
    int32_t r = emm_get(hfplo, 0, sizeof plo, &plo);
    if (r < 0)
        return r;
    const uint8_t view = plo.hd.sstat;
    // The layout's own switches can only take marks away from those the caller asks for in vis.
    // The overlap mode bits are left alone, so the page still grows by the overlap when its lines
    // are switched off.
    if (!(view & 0x04))
        vis &= ~0xF00u;
    if (!(view & 0x02))
        vis &= ~0x300FFu;
    if (!(view & 0x01))
        vis &= ~kNames;
    if (!(view & 0x08))
        vis &= ~(kOverFirst | kOverSecond);

    Marks m;
    m.pord = pord;
    m.vis = vis;
    m.scale = scale ? scale : uint32_t(kFull);
    m.flags = flags;
    m.turned = flags & 1;
    m.device = pord->flags & ORD_DEVICE;
    m.plane = pord->docplane;
    // The marks belong to the layout's document, which need not be the current one.
    int32_t hcur = 0;
    if (pgm_hw(-1, &hcur, nullptr) < 0)
        hcur = 0;
    // If no owner is found the current document takes its place; with neither there is nothing to
    // read from. Returning here is possible because nothing has been created yet.
    if (dom_owner(hfplo, uint16_t{RK_DOC} << 8, &m.hreal, nullptr) < 0 && !(m.hreal = hcur))
        return DSM_ENOTFOUND;
    DOC real{};
    if ((r = emm_get(m.hreal, 0, sizeof real, &real)) < 0)
        return r;
    // A copy, because new_frame writes the frame kind into it for each mark.
    m.mm = *set_mmpb();

    r = make_document(m, area);
    if (r >= 0) {
        DOC tmp{};
        if ((r = emm_get(m.htmp, 0, sizeof tmp, &tmp)) >= 0) {
            // Lengths from the real document's base measure into the marks document's.
            auto conv = [&](int32_t v) {
                if (real.basem.mul == tmp.basem.mul && real.basem.div == tmp.basem.div)
                    return v;
                MeasureSlotGuard keep(MEA_BASE2);
                mca_mset(MEA_BASE2, real.basem.mul, real.basem.div);
                return mca_m(v, MEA_BASE2, MEA_BASE, 0, 0);
            };
            m.L = conv(plo.lmarg);
            m.R = conv(plo.rmarg);
            m.T = conv(plo.tmarg);
            m.B = conv(plo.bmarg);
            // Here xspace carries the overlap, yspace the line width and frsxoff the size of a
            // mark.
            m.O = conv(plo.xspace);
            m.W = conv(plo.yspace);
            m.S = conv(plo.frsxoff ? plo.frsxoff : kFull);
        }
    }
    if (r >= 0) {
        find_raster(m.hreal, m.htmp);
        int32_t u;
        {
            MeasureSlotGuard keep(MEA_BASE2);
            mca_mset(MEA_BASE2, 1, 10000);
            u = mca_m(10000, MEA_BASE2, MEA_BASE, 0, 0);
        }
        m.useL = usable(m.L, u);
        m.useR = usable(m.R, u);
        m.useT = usable(m.T, u);
        m.useB = usable(m.B, u);
        // The smallest usable margin decides, since marks of one size must fit them all. Margins
        // too narrow to use do not shrink the marks.
        for (auto [use, margin] : {std::pair{m.useL, m.L}, {m.useR, m.R}, {m.useT, m.T}, {m.useB, m.B}})
            if (use)
                m.S = std::min<int32_t>(m.S, int32_t(int64_t{margin} * 3 / 5));
        m.S = std::max(m.S, 1);
        // Chosen so that gap, mark and gap fill a margin of five thirds of S: a margin of 1000
        // gives S = 600 and g = (1000 - 600) / 2 = 200.
        m.g = int32_t((int64_t{m.S} * kFull / 60000 - m.S) / 2);
        m.pw = mca_mu(area->w, MEA_PIXEL, MEA_BASE, pord->dpix, 0);
        m.ph = mca_mu(area->h, MEA_PIXEL, MEA_BASE, pord->dpiy, 0);
        // Needs the gap, the margins and the page size set above, and changes the last of these.
        r = overlap_edge(m);
    }
    if (r >= 0)
        r = draw_marks(m, hplnlst);
    if (r >= 0) {
        // The change is made in a copy, so the caller's order stays as it was. The marks were
        // already chosen for the one plate through m.plane, so their page is drawn without a plate
        // selection.
        ORD o = *pord;
        if (o.docplane >= 0) {
            o.mode = 4;
            o.docplane = -1;
        }
        POPB pp{&o, clip, m.htmp, m.hpage, area->x, area->y, 0, 0x20FF, 0, nullptr, 0};
        r = pgo_draw(&pp);
    }

    // The marks' document goes whatever happened; the current one comes back.
    int32_t c = 0;
    if (m.htmp) {
        c = pgm_rel(m.htmp);
        // Deletion is tried even if the release failed; c keeps the first error of the two.
        const int32_t d = dsm_odelete(m.htmp);
        if (c >= 0)
            c = d;
    }
    // The document that was current on entry is made current again, and both calls are made
    // whatever went before. Without such a document the environment is set with -1.
    const int32_t s = hcur ? pgm_schdoc(hcur) : 0;
    const int32_t e = pgm_env(hcur ? hcur : -1, 0);
    if (c >= 0)
        c = s < 0 ? s : e;
    // A failed cleanup outweighs a successful drawing; if both failed, the caller gets kCleanup.
    if (c < 0)
        return r < 0 ? kCleanup : c;
    return r;
}
