// Enhanced metafiles converted into Windows metafiles: world transforms applied to the points,
// Beziers and paths flattened into polygons and polylines, text as META_EXTTEXTOUT, pictures as
// META_STRETCHDIB. Playing an enhanced metafile plays its conversion.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "gdi_clip.h"
#include "vxwin/errors.h"
#include "vxwin/gdifont.h"
#include "vxwin/metafile.h"

using namespace vxwin::gdi;

namespace {

// Reads little-endian bytes one at a time, so the pointer needs no alignment. None of these
// readers checks a length: the caller has already checked the record's size.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t i32(const uint8_t* p) { return int32_t(u32(p)); }
int16_t i16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
// An infinity or NaN becomes 0, so a damaged matrix cannot carry one into the world transform and
// from there into the coordinates.
float f32(const uint8_t* p)
{
    const uint32_t v = u32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
}

int16_t clamp16(double v) { return int16_t(std::clamp(std::lround(std::clamp(v, -1e9, 1e9)), -32768L, 32767L)); }

// The 16-bit poly records from EMR_POLYBEZIER16 on run in the same order as the 32-bit ones from
// EMR_POLYBEZIER on. record() relies on that when it subtracts to find the common base type.
enum : uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
    EMR_PIE = 47, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_ABORTPATH = 68, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_EXTCREATEPEN = 95, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57,
    EMR_OFFSETCLIPRGN = 26, EMR_SELECTCLIPPATH = 67, EMR_EXTSELECTCLIPRGN = 75,
};

// The whole plane of a Windows metafile's 16-bit coordinates: a clip of it clips nothing.
Region whole_plane() { return Region(RECT{-32768, -32768, 32767, 32767}); }

// A region as the parameters of META_CREATEREGION: a head of {next, type 6, count (2 words), size
// in bytes, scans, longest scan, bounds} and one scan of {count, top, bottom, x pairs, count} per
// band. The size is a 16-bit word: a region too large for it has its bands merged in pairs, and
// again, until it fits, so that it clips a little less rather than not at all.
std::vector<int16_t> region_params(Region rgn)
{
    // Cut to the 16-bit plane first, so that the casts of coordinates below lose nothing.
    rgn = Region::combine(rgn, whole_plane(), RGN_AND);
    for (int grid = 2;; grid *= 2) {
        std::vector<int16_t> scans;
        size_t nscans = 0, longest = 0;
        const std::vector<RECT>& rects = rgn.rects();
        // Rectangles with the same top that stand next to each other form one band, and i jumps to
        // j, the start of the next band.
        for (size_t i = 0; i < rects.size();) {
            size_t j = i;
            while (j < rects.size() && rects[j].top == rects[i].top) ++j;
            // The count is of x coordinates, not of rectangles: a band of three rectangles has a
            // count of 6. It is written on both sides of the pairs.
            const int16_t count = int16_t(2 * (j - i));
            scans.push_back(count), scans.push_back(int16_t(rects[i].top)), scans.push_back(int16_t(rects[i].bottom));
            for (size_t k = i; k < j; ++k) scans.push_back(int16_t(rects[k].left)), scans.push_back(int16_t(rects[k].right));
            scans.push_back(count);
            longest = std::max(longest, size_t(count)), ++nscans, i = j;
        }
        // 22 bytes are the 11 words of the head. A region of one rectangle has a scan of 6 words,
        // so it takes 22 + 12 = 34 bytes.
        const size_t bytes = 22 + 2 * scans.size();
        if (bytes <= 0xFFFF) {
            const RECT b = rgn.box();
            std::vector<int16_t> p{0, 6, 0, 0, int16_t(uint16_t(bytes)), int16_t(nscans), int16_t(longest),
                                   int16_t(b.left), int16_t(b.top), int16_t(b.right), int16_t(b.bottom)};
            p.insert(p.end(), scans.begin(), scans.end());
            return p;
        }
        // A copy, because rects refers into rgn, which is replaced at the end of this pass.
        std::vector<RECT> coarse = rects;
        for (RECT& r : coarse) {
            // Tops go down and bottoms go up to a multiple of the grid, so the area can only grow:
            // with a grid of 2, a band from 5 to 7 becomes 4 to 8. Bands that now meet or overlap
            // can merge.
            r.top = LONG(std::floor(double(r.top) / grid) * grid);
            r.bottom = LONG(std::ceil(double(r.bottom) / grid) * grid);
        }
        // Rounding up can carry a bottom past 32767, so the result is cut to the plane again
        // before its coordinates are cast.
        rgn = Region::combine(Region::from_rects(coarse), whole_plane(), RGN_AND);
    }
}

// Windows metafile records as they are made.
class WmfOut {
public:
    std::vector<uint16_t> words;
    // The longest record in words, kept by rec() for the file header.
    uint32_t max_record = 0;
    // The size of the object table a player must set up: the most slots ever in use, not the
    // number of objects made.
    uint16_t slots = 0;

    // Sizes are counted in words: 2 for the size, 1 for the function, then the parameters and the
    // tail. A tail of 7 bytes takes 4 words, its last byte a zero from the resize, so the next
    // record starts on a word. One parameter and no tail gives a size of 4.
    void rec(uint16_t fn, const std::vector<int16_t>& params, const uint8_t* tail = nullptr, size_t tail_bytes = 0)
    {
        const uint32_t size = uint32_t(3 + params.size() + (tail_bytes + 1) / 2);
        max_record = std::max(max_record, size);
        words.push_back(uint16_t(size)), words.push_back(uint16_t(size >> 16)), words.push_back(fn);
        for (int16_t p : params) words.push_back(uint16_t(p));
        const size_t at = words.size();
        words.resize(at + (tail_bytes + 1) / 2, 0);
        if (tail_bytes) std::memcpy(words.data() + at, tail, tail_bytes);
    }
    // Adds the closing record to the words before the total is taken, so it is to be called once,
    // after the last record. Each further call would append another end.
    std::vector<uint8_t> bytes()
    {
        rec(0, {});
        std::vector<uint16_t> all(9, 0);
        // The nine header words: type 1, header length in words, version 0x300, total length in
        // words (low, high), object slots, longest record (low, high), and a last word that stays
        // 0.
        all[0] = 1, all[1] = 9, all[2] = 0x300;
        const uint32_t total = uint32_t(9 + words.size());
        all[3] = uint16_t(total), all[4] = uint16_t(total >> 16), all[5] = slots;
        all[6] = uint16_t(max_record), all[7] = uint16_t(max_record >> 16);
        all.insert(all.end(), words.begin(), words.end());
        std::vector<uint8_t> b(all.size() * 2);
        for (size_t i = 0; i < all.size(); ++i) b[2 * i] = uint8_t(all[i]), b[2 * i + 1] = uint8_t(all[i] >> 8);
        return b;
    }
};

// The low word holds red and green, the high word blue: 0x00C08040 becomes 0x8040 and 0x00C0. The
// top byte of the colour is dropped.
std::vector<int16_t> colour_words(uint32_t c) { return {int16_t(c & 0xFFFF), int16_t((c >> 16) & 0xFF)}; }

class Converter {
public:
    // The bytes are held by reference, so the vector must outlive the converter.
    explicit Converter(const std::vector<uint8_t>& emf) : emf_(emf) {}

    // False for a record that claims more than the metafile holds.
    bool run()
    {
        const RECT b{i32(&emf_[8]), i32(&emf_[12]), i32(&emf_[16]), i32(&emf_[20])};
        // Where the picture lies, for players that map it into a rectangle.
        out_.rec(0x020B, {clamp16(b.top), clamp16(b.left)});
        // Damaged bounds may span more than an int holds: the extent is reckoned wide, then clamped.
        out_.rec(0x020C, {clamp16(double(b.bottom) - b.top + 1), clamp16(double(b.right) - b.left + 1)});
        // Walks the records by their own sizes. The minimum of 8 makes sure the walk moves on, and
        // comparing the size with what is left, rather than adding it to the position, cannot
        // overflow.
        for (size_t at = 0; at + 8 <= emf_.size();) {
            const uint32_t type = u32(&emf_[at]), size = u32(&emf_[at + 4]);
            if (size < 8 || size % 4 || size > emf_.size() - at) return false;
            // Ends at the EOF record, whatever bytes follow it. A metafile without one ends when
            // fewer than 8 bytes are left.
            if (type == EMR_EOF) break;
            if (!record(type, &emf_[at], size)) return false;
            at += size;
        }
        return true;
    }
    std::vector<uint8_t> bytes() { return out_.bytes(); }

private:
    // World to page space, where the output's coordinates lie. The world transform is not written
    // to the output; it is worked into each point here.
    PointD xf(double x, double y) const { return world_.apply(x, y); }

    // Page space (what the conversion writes) to the recording's device space, where clip regions
    // are kept: the window onto the viewport as the map mode sets them.
    Affine page_to_device() const
    {
        Affine a;
        // With a zero window extent the scale stays 1 on both axes, and nothing is divided by
        // zero.
        if (wext_[0] && wext_[1]) a.m11 = double(vext_[0]) / wext_[0], a.m22 = double(vext_[1]) / wext_[1];
        a.dx = vorg_[0] - worg_[0] * a.m11, a.dy = vorg_[1] - worg_[1] * a.m22;
        return a;
    }
    // MM_ISOTROPIC and MM_ANISOTROPIC take neither branch: they keep the extents of the mode
    // before until a record sets new ones.
    void set_map_mode(int mode)
    {
        // Fixed modes: their unit against the reference device's pixels per millimetre.
        static const double per_mm[7] = {0, 0, 10, 100, 1000 / 25.4, 10000 / 25.4, 14400 / 25.4};
        map_mode_ = mode;
        if (mode == MM_TEXT) {
            wext_[0] = wext_[1] = vext_[0] = vext_[1] = 1;
        } else if (mode >= MM_LOMETRIC && mode <= MM_TWIPS) {
            // The header gives the reference device's size in pixels and in millimetres. At least
            // 1 of each keeps the extents from being zero, so the mapping can be inverted.
            const int32_t px = std::max(1, i32(&emf_[72])), py = std::max(1, i32(&emf_[76]));
            const int32_t mx = std::max(1, i32(&emf_[80])), my = std::max(1, i32(&emf_[84]));
            // The window is the whole device in the mode's units and the viewport the same device
            // in pixels. In MM_LOMETRIC a device 320 mm wide gets a window extent of 3200.
            wext_[0] = int32_t(std::lround(std::min(mx * per_mm[mode], 1e9))), wext_[1] = int32_t(std::lround(std::min(my * per_mm[mode], 1e9)));
            // Negative, since y rises up the page in the fixed modes while device rows count
            // downwards.
            vext_[0] = px, vext_[1] = -py;
        }
    }

    // Device rectangles of a clip region in page space.
    Region device_to_page(const std::vector<RECT>& rects) const
    {
        const Affine m = page_to_device();
        // A mapping that has no inverse is replaced by the default one, so the rectangles then
        // pass through unscaled.
        const Affine inv = m.invertible() ? m.inverse() : Affine{};
        auto c = [](double v) { return LONG(std::lround(std::clamp(v, -1e9, 1e9))); };
        std::vector<RECT> out;
        for (const RECT& r : rects) {
            const PointD a = inv.apply(r.left, r.top), b = inv.apply(r.right, r.bottom);
            // Under a negative y scale the top and bottom change places, so the corners are put
            // back in order before they make a rectangle.
            out.push_back(rect_normalized(c(a.x), c(a.y), c(b.x), c(b.y)));
        }
        return Region::from_rects(out);
    }

    // The clip combined with a region of page space, and written as a region selected.
    void combine_clip(const Region& rgn, int mode)
    {
        if (mode == RGN_COPY) clip_ = rgn;
        else clip_ = Region::combine(clip_ ? *clip_ : whole_plane(), rgn, mode);
        write_clip();
    }
    void write_clip()
    {
        // The player gives a new object its lowest free slot, and the creating record carries no
        // number, so slot() must be asked at the moment the region is created to name the same
        // one.
        const int16_t s = int16_t(slot());
        out_.rec(0x06FF, region_params(clip_ ? *clip_ : whole_plane()));
        out_.rec(0x012C, {s});
        // Selecting a clip region copies it, so the object can be deleted at once and its slot
        // handed out again.
        out_.rec(0x01F0, {s});
        used_[size_t(s)] = false;
    }
    // A transformed point with y first, the order in which records with fixed parameters want it.
    std::vector<int16_t> pt_yx(double x, double y) const
    {
        const PointD p = xf(x, y);
        return {clamp16(p.y), clamp16(p.x)};
    }

    // A rectangle through the transform: its corners' box (exact without rotation).
    std::vector<int16_t> box_ltrb(const uint8_t* r) const
    {
        const double l = i32(r), t = i32(r + 4), rr = i32(r + 8), bb = i32(r + 12);
        PointD c[4] = {xf(l, t), xf(rr, t), xf(rr, bb), xf(l, bb)};
        double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
        for (const PointD& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        // Callers pick these by position: [0] bottom, [1] right, [2] top, [3] left. Because they
        // are minima and maxima, bottom is never less than top nor right less than left, even
        // under a mirroring transform.
        return {clamp16(y1), clamp16(x1), clamp16(y0), clamp16(x0)};  // bottom, right, top, left
    }

    // Decides whether a box can still be written as a rectangle or must go out as a polygon or a
    // region.
    bool rotated() const { return !world_.axis_aligned(); }

    // Keeps the four corners as they fall, in order round the box, where box_ltrb() would widen a
    // turned box to an upright one.
    void polygon_of_box(const uint8_t* r, std::vector<PointD>& pts) const
    {
        const double l = i32(r), t = i32(r + 4), rr = i32(r + 8), bb = i32(r + 12);
        pts = {xf(l, t), xf(rr, t), xf(rr, bb), xf(l, bb)};
    }

    // One point every 5 degrees, 72 in all. The ellipse is worked out in world units and then
    // transformed, so a rotation or shear comes out right without fitting a new ellipse.
    void ellipse_points(const uint8_t* r, std::vector<PointD>& pts) const
    {
        const double l = i32(r), t = i32(r + 4), rr = i32(r + 8), bb = i32(r + 12);
        const double cx = (l + rr) / 2, cy = (t + bb) / 2, rx = (rr - l) / 2, ry = (bb - t) / 2;
        for (int i = 0; i < 72; ++i) {
            const double a = i * M_PI / 36;
            pts.push_back(xf(cx + rx * std::cos(a), cy + ry * std::sin(a)));
        }
    }

    void emit_poly(uint16_t fn, const std::vector<PointD>& pts)
    {
        // A figure with no points, or with more than 0x3FFF, is left out whole. The count has to
        // fit a signed word, and a figure cut short would be a different shape.
        if (pts.empty() || pts.size() > 0x3FFF) return;
        std::vector<int16_t> p{int16_t(pts.size())};
        // Points in an array go x first, unlike the single points of pt_yx().
        for (const PointD& q : pts) p.push_back(clamp16(q.x)), p.push_back(clamp16(q.y));
        out_.rec(fn, p);
    }

    // Writes the number of figures, then the point count of each, then all the points in a row.
    // Figures of 3 and 4 points give 2, 3, 4 and 14 coordinates. One record keeps them one shape,
    // so that the fill mode can make holes.
    void emit_polypolygon(const std::vector<std::vector<PointD>>& figs)
    {
        size_t total = 0;
        for (const auto& f : figs) total += f.size();
        if (figs.empty() || figs.size() > 0x3FFF || total > 0x3FFF) return;
        std::vector<int16_t> p{int16_t(figs.size())};
        for (const auto& f : figs) p.push_back(int16_t(f.size()));
        for (const auto& f : figs)
            for (const PointD& q : f) p.push_back(clamp16(q.x)), p.push_back(clamp16(q.y));
        out_.rec(0x0538, p);
    }

    // Points of a record at `at`: n of them, 16-bit or 32-bit pairs; false when beyond the record.
    bool read_points(const uint8_t* r, uint32_t size, size_t at, uint32_t n, bool small, std::vector<PointD>& pts) const
    {
        const size_t each = small ? 4 : 8;
        // Dividing the room that is left avoids a product n * each that could wrap. A 44-byte
        // record with 16-bit points at 28 has room for 16 / 4 = 4. A start beyond the record
        // leaves no room at all.
        if (n > (size - std::min<size_t>(at, size)) / each) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = r + at + i * each;
            pts.push_back(small ? xf(i16(p), i16(p + 2)) : xf(i32(p), i32(p + 4)));
        }
        return true;
    }

    // Polylines with Beziers: pts[0] the start, then groups of three.
    static std::vector<PointD> flatten(const std::vector<PointD>& pts)
    {
        std::vector<PointD> out;
        if (pts.empty()) return out;
        out.push_back(pts[0]);
        // Each curve starts where the last one ended. Seven points make two curves, from i = 1 and
        // i = 4; one or two points left over at the end are ignored.
        for (size_t i = 1; i + 2 < pts.size(); i += 3) flatten_bezier(out.back(), pts[i], pts[i + 1], pts[i + 2], 0.25, out);
        return out;
    }

    // The figures of a path; the current one grows as records come.
    void path_point(const PointD& p, bool move)
    {
        if (move || figs_.empty()) figs_.push_back({});
        figs_.back().push_back(p);
    }

    // Takes the lowest free entry, as a player does when it meets a creating record. used_ must
    // therefore match the player's table step by step: each creating record takes one slot and
    // each delete record frees one.
    uint16_t slot()
    {
        for (uint16_t i = 0; i < used_.size(); ++i)
            if (!used_[i]) {
                used_[i] = true;
                return i;
            }
        used_.push_back(true);
        // The table only grows, so its length is the most objects that ever existed together.
        out_.slots = uint16_t(std::min<size_t>(used_.size(), 0xFFFF));
        return uint16_t(used_.size() - 1);
    }

    // Called just before the creating record is written. It ties the enhanced metafile's object
    // number to the slot that the player will choose for that record.
    void created(uint32_t emf_index)
    {
        if (emf_index >= 0x10000) return;
        if (map_.size() <= emf_index) map_.resize(emf_index + 1, -1);
        // A number used again without a delete in between: the old object is deleted first, which
        // frees its slot for the new one and keeps the table from filling up.
        if (map_[emf_index] >= 0) {
            out_.rec(0x01F0, {int16_t(map_[emf_index])});
            used_[size_t(map_[emf_index])] = false;
        }
        map_[emf_index] = slot();
    }

    // A stock object as a metafile object of its own, made the first time it is selected.
    int stock(uint32_t index)
    {
        if (index > 20) return -1;
        if (stock_.size() <= index) stock_.resize(index + 1, -1);
        if (stock_[index] >= 0) return stock_[index];
        // Stock brushes 0 to 4, from white to black. Number 5 is the null brush, 6 and 7 are the
        // white and the black pen, 8 is the null pen.
        const uint32_t greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
        if (index <= 5) {
            out_.rec(0x02FC, {int16_t(index == 5 ? BS_NULL : BS_SOLID), colour_words(index < 5 ? greys[index] : 0)[0],
                              colour_words(index < 5 ? greys[index] : 0)[1], 0});
        } else if (index <= 8) {
            const uint32_t c = index == 6 ? 0xFFFFFF : 0;
            out_.rec(0x02FA, {int16_t(index == 8 ? PS_NULL : PS_SOLID), 0, 0, colour_words(c)[0], colour_words(c)[1]});
        } else {
            // Any other stock number becomes a font. Nine words are the five numbers of a LOGFONT,
            // of which only the weight at f[4] is set, and four words for its eight single-byte
            // fields. The face name follows as the tail.
            std::vector<int16_t> f(9, 0);
            f[4] = 400;
            const char face[] = "Arial";
            out_.rec(0x02FB, f, reinterpret_cast<const uint8_t*>(face), sizeof face);
        }
        return stock_[index] = slot();
    }

    // A negative slot means no such object, and the player's current one stays selected.
    void select_slot(int s) { if (s >= 0) out_.rec(0x012D, {int16_t(s)}); }

    // Paths fill without an outline: a null pen for that moment, then the current one again.
    void fill_figures(bool stroke)
    {
        std::vector<std::vector<PointD>> figs;
        // Fewer than three points enclose no area. This also drops the empty figures that
        // CLOSEFIGURE and polygons leave behind them.
        for (auto& f : figs_)
            if (f.size() > 2) figs.push_back(f);
        if (!stroke) select_slot(stock(8));
        emit_polypolygon(figs);
        // When no pen of the picture is known, the black stock pen is selected, which is what a
        // device context starts with.
        if (!stroke) select_slot(pen_ >= 0 ? pen_ : stock(7));
    }

    // False means a record too short for its fields or with counts that overrun it, and it stops
    // the conversion. Unknown types, and values that are merely unsupported, return true and are
    // skipped. Offsets into r include the 8 bytes of type and size.
    bool record(uint32_t type, const uint8_t* r, uint32_t size)
    {
        auto need = [&](uint32_t bytes) { return size >= bytes; };
        switch (type) {
        case EMR_HEADER: return true;
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
            if (!need(16)) return false;
            // Kept as well as written, because device_to_page() needs the window. Extents count
            // only in the two modes where a program may set them, and a zero extent is ignored.
            if (type == EMR_SETWINDOWORGEX) worg_[0] = i32(r + 8), worg_[1] = i32(r + 12);
            else if ((map_mode_ == MM_ANISOTROPIC || map_mode_ == MM_ISOTROPIC) && i32(r + 8) && i32(r + 12))
                wext_[0] = i32(r + 8), wext_[1] = i32(r + 12);
            out_.rec(type == EMR_SETWINDOWEXTEX ? 0x020C : 0x020B, {clamp16(i32(r + 12)), clamp16(i32(r + 8))});
            return true;
        // The conversion stays in the picture's logical units, its window the picture: a player
        // maps that window where it wants the picture.
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
            if (!need(16)) return false;
            // Viewport values are only remembered, for turning device regions into page space.
            if (type == EMR_SETVIEWPORTORGEX) vorg_[0] = i32(r + 8), vorg_[1] = i32(r + 12);
            else if ((map_mode_ == MM_ANISOTROPIC || map_mode_ == MM_ISOTROPIC) && i32(r + 8) && i32(r + 12))
                vext_[0] = i32(r + 8), vext_[1] = i32(r + 12);
            return true;
        case EMR_SETMAPMODE:
            if (!need(12)) return false;
            // Setting the mode that is already in force must not reset the extents, so it is
            // passed over.
            if (i32(r + 8) >= MM_TEXT && i32(r + 8) <= MM_ANISOTROPIC && i32(r + 8) != map_mode_) set_map_mode(i32(r + 8));
            return true;
        case EMR_SETBKMODE: return need(12) && (out_.rec(0x0102, {int16_t(u32(r + 8))}), true);
        case EMR_SETPOLYFILLMODE:
            if (!need(12)) return false;
            // Remembered for EMR_SELECTCLIPPATH, which works out the path's region here and not in
            // the player.
            fill_mode_ = u32(r + 8) == WINDING ? WINDING : ALTERNATE;
            out_.rec(0x0106, {int16_t(u32(r + 8))});
            return true;
        case EMR_SETROP2: return need(12) && (out_.rec(0x0104, {int16_t(u32(r + 8))}), true);
        case EMR_SETSTRETCHBLTMODE: return need(12) && (out_.rec(0x0107, {int16_t(u32(r + 8))}), true);
        case EMR_SETTEXTALIGN: return need(12) && (out_.rec(0x012E, {int16_t(u32(r + 8))}), true);
        case EMR_SETTEXTCOLOR: return need(12) && (out_.rec(0x0209, colour_words(u32(r + 8))), true);
        case EMR_SETBKCOLOR: return need(12) && (out_.rec(0x0201, colour_words(u32(r + 8))), true);
        case EMR_SAVEDC:
            // The player saves its own state on the record written below. What it cannot know,
            // such as the world transform and which slot holds the pen, is saved here in step with
            // it.
            saves_.push_back({world_, pen_, clip_, fill_mode_, map_mode_, {worg_[0], worg_[1], wext_[0], wext_[1]},
                              {vorg_[0], vorg_[1], vext_[0], vext_[1]}});
            out_.rec(0x001E, {});
            return true;
        case EMR_RESTOREDC: {
            if (!need(12)) return false;
            const int32_t n = i32(r + 8);
            // Only relative restores that reach an existing save are carried out; others write
            // nothing, so both stacks stay equally deep. The sign is changed in 64 bits because
            // the lowest int has no positive counterpart.
            if (n < 0 && size_t(-int64_t(n)) <= saves_.size()) {
                // Drops the newer saves, and the one restored goes too. With three saves and n =
                // -2, one is popped here, the second is restored and popped, and one remains.
                for (int32_t i = 0; i < -n - 1; ++i) saves_.pop_back();
                const Saved& back = saves_.back();
                world_ = back.world, pen_ = back.pen, clip_ = back.clip, fill_mode_ = back.fill_mode, map_mode_ = back.map_mode;
                worg_[0] = back.window[0], worg_[1] = back.window[1], wext_[0] = back.window[2], wext_[1] = back.window[3];
                vorg_[0] = back.viewport[0], vorg_[1] = back.viewport[1], vext_[0] = back.viewport[2], vext_[1] = back.viewport[3];
                saves_.pop_back();
                out_.rec(0x0127, {int16_t(n)});
            }
            return true;
        }
        // No record is written: the new transform acts on the points, pen widths and fonts that
        // come after it.
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            if (!need(type == EMR_SETWORLDTRANSFORM ? 32 : 36)) return false;
            const Affine m{f32(r + 8), f32(r + 12), f32(r + 16), f32(r + 20), f32(r + 24), f32(r + 28)};
            const uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : u32(r + 32);
            // Mode 1 resets to identity. Mode 2 applies the new matrix before the present
            // transform, mode 3 after it, and mode 4 replaces it. With a shift and a scale, modes
            // 2 and 3 give different places.
            if (mode == 1) world_ = Affine{};
            else if (mode == 2) world_ = m.then(world_);
            else if (mode == 3) world_ = world_.then(m);
            else if (mode == 4) world_ = m;
            return true;
        }
        case EMR_CREATEPEN: {
            if (!need(28)) return false;
            created(u32(r + 8));
            pens_.insert(u32(r + 8));
            // The width is scaled by the square root of the area factor, the mean of the two axes.
            // A world scaled by 2 and by 8 has a determinant of 16, so a width of 3 becomes 12.
            // The transform at creation counts, not the one at drawing.
            const double w = i32(r + 16) * std::sqrt(std::fabs(world_.det()));
            out_.rec(0x02FA, {int16_t(u32(r + 12) & 0xFF), clamp16(w), 0, colour_words(u32(r + 24))[0], colour_words(u32(r + 24))[1]});
            return true;
        }
        case EMR_EXTCREATEPEN: {
            if (!need(52)) return false;
            created(u32(r + 8));
            pens_.insert(u32(r + 8));
            const double w = i32(r + 32) * std::sqrt(std::fabs(world_.det()));
            const uint32_t c = u32(r + 40);
            // The mask keeps the line style and drops the flags for pen type, line ends and joins,
            // which lie in higher bits.
            out_.rec(0x02FA, {int16_t(u32(r + 28) & 0xFF), clamp16(w), 0, colour_words(c)[0], colour_words(c)[1]});
            return true;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            if (!need(24)) return false;
            created(u32(r + 8));
            // The number may have belonged to a pen before. Left in pens_, it would make a
            // selected brush be taken for the pen to put back after a fill.
            pens_.erase(u32(r + 8));
            const uint32_t style = u32(r + 12);
            // Null and hatched brushes keep their style. All others, patterns included, become
            // solid in the record's colour.
            out_.rec(0x02FC, {int16_t(style == BS_NULL || style == BS_HATCHED ? style : BS_SOLID), colour_words(u32(r + 16))[0],
                              colour_words(u32(r + 16))[1], int16_t(u32(r + 20))});
            return true;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            if (!need(92)) return false;
            created(u32(r + 8));
            pens_.erase(u32(r + 8));
            const uint8_t* lf = r + 12;
            const double scale = std::sqrt(std::fabs(world_.det()));
            // The world's rotation in tenths of a degree, added to the font's own angles since the
            // text record has no transform. Font angles rise counter-clockwise while y points
            // down, hence the minus: m11 = 0 with m12 = -1 gives 900.
            const double turn = std::atan2(-world_.m12, world_.m11) * 1800 / M_PI;
            std::vector<int16_t> f{clamp16(i32(lf) * scale), clamp16(i32(lf + 4) * scale),
                                   clamp16(i32(lf + 8) + turn), clamp16(i32(lf + 12) + turn), clamp16(i32(lf + 16))};
            // Eight single-byte fields from italic to pitch, alike in both kinds of font, then 32
            // bytes of face name. The loop fills at most 31 of them, so a terminating zero is
            // left.
            uint8_t rest[8 + 32] = {};
            std::memcpy(rest, lf + 20, 8);
            for (int i = 0; i < 31; ++i) {
                const uint16_t ch = uint16_t(lf[28 + 2 * i] | lf[29 + 2 * i] << 8);
                if (!ch) break;
                // The name becomes one byte per character, and a character above 255 becomes a
                // question mark.
                rest[8 + i] = ch < 256 ? uint8_t(ch) : '?';
            }
            out_.rec(0x02FB, f, rest, sizeof rest);
            return true;
        }
        case EMR_SELECTOBJECT: {
            if (!need(12)) return false;
            const uint32_t i = u32(r + 8);
            int s = -1;
            // The top bit marks a stock object, and the bits below it are the stock number.
            if (i & 0x80000000u) s = stock(i & 0x7FFFFFFFu);
            else if (i < map_.size()) s = map_[i];
            select_slot(s);
            // Which slot holds the pen, for the fills of paths that put it back.
            if (s >= 0 && ((i & 0x80000000u) ? (i & 0x7FFFFFFFu) >= 6 && (i & 0x7FFFFFFFu) <= 8 : pens_.count(i))) pen_ = s;
            return true;
        }
        case EMR_DELETEOBJECT: {
            if (!need(12)) return false;
            const uint32_t i = u32(r + 8);
            if (i < map_.size() && map_[i] >= 0) {
                out_.rec(0x01F0, {int16_t(map_[i])});
                used_[size_t(map_[i])] = false;
                // The slot may soon hold another object, so it must not be selected again as the
                // pen.
                if (pen_ == map_[i]) pen_ = -1;
                map_[i] = -1;
            }
            return true;
        }
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            if (!need(16)) return false;
            const PointD p = xf(i32(r + 8), i32(r + 12));
            // Inside a path nothing is written. The point goes into the figures, and a move begins
            // a new one.
            if (in_path_) path_point(p, type == EMR_MOVETOEX);
            else out_.rec(type == EMR_MOVETOEX ? 0x0214 : 0x0213, {clamp16(p.y), clamp16(p.x)});
            // The current position is kept in page space, so a later change of the world transform
            // does not move it.
            cur_ = p;
            return true;
        }
        case EMR_SETPIXELV:
            if (!need(20)) return false;
            {
                std::vector<int16_t> p = colour_words(u32(r + 16));
                const std::vector<int16_t> q = pt_yx(i32(r + 8), i32(r + 12));
                p.insert(p.end(), q.begin(), q.end());
                out_.rec(0x041F, p);
            }
            return true;
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_ROUNDRECT: {
            if (!need(type == EMR_ROUNDRECT ? 32 : 24)) return false;
            std::vector<PointD> pts;
            // An upright shape outside a path has a record of its own. A turned one, or one in a
            // path, becomes points in pts, and a turned rounded rectangle becomes a plain
            // four-cornered one.
            if (type == EMR_ELLIPSE) {
                if (rotated() || in_path_) ellipse_points(r + 8, pts);
                else out_.rec(0x0418, box_ltrb(r + 8));
            } else if (rotated() || in_path_) {
                polygon_of_box(r + 8, pts);
            } else if (type == EMR_ROUNDRECT) {
                // Corner height before width, as the parameters run backwards. They are sizes, so
                // they are scaled without the shift and without sign.
                std::vector<int16_t> p = {clamp16(i32(r + 28) * std::fabs(world_.m22)), clamp16(i32(r + 24) * std::fabs(world_.m11))};
                const std::vector<int16_t> b = box_ltrb(r + 8);
                p.insert(p.end(), b.begin(), b.end());
                out_.rec(0x061C, p);
            } else {
                out_.rec(0x041B, box_ltrb(r + 8));
            }
            // Points are present only when no record has been written above.
            if (!pts.empty()) {
                if (in_path_) figs_.push_back(pts);
                else emit_poly(0x0324, pts);
            }
            return true;
        }
        case EMR_SETARCDIRECTION:
            if (!need(12)) return false;
            clockwise_ = u32(r + 8) == AD_CLOCKWISE;
            return true;
        case EMR_ARCTO: {
            if (!need(40)) return false;
            const double l = i32(r + 8), t = i32(r + 12), rr = i32(r + 16), bb = i32(r + 20);
            // A radius of at least 0.5 keeps the divisions in angle() from being by zero when the
            // box is flat.
            const double cx = (l + rr) / 2, cy = (t + bb) / 2, rx = std::max(0.5, std::fabs(rr - l) / 2), ry = std::max(0.5, std::fabs(bb - t) / 2);
            // Each axis is divided by its radius, which gives the ellipse's parameter rather than
            // the plain angle of the ray, so the computed ends lie on the rays. y is negated to
            // make angles rise counter-clockwise.
            auto angle = [&](double x, double y) { return std::atan2(-(y - cy) / ry, (x - cx) / rx); };
            const double a0 = angle(i32(r + 24), i32(r + 28));
            // From a start at 0 to an end at a quarter turn, the sweep is a quarter turn
            // counter-clockwise, but minus three quarters when the direction is clockwise.
            double sweep = angle(i32(r + 32), i32(r + 36)) - a0;
            // Counter-clockwise on the page is a rising angle; rays that meet give the whole ellipse.
            if (clockwise_) {
                while (sweep >= 0) sweep -= 2 * M_PI;
            } else {
                while (sweep <= 0) sweep += 2 * M_PI;
            }
            // Outside a path the first point is the current position, which draws the line that
            // joins it to the arc. Inside a path it is a mere placeholder, skipped below, because
            // the figure already ends where the line begins.
            std::vector<PointD> pts{in_path_ ? PointD{} : cur_};
            const int steps = 48;
            for (int i = 0; i <= steps; ++i) {
                const double a = a0 + sweep * i / steps;
                pts.push_back(xf(cx + rx * std::cos(a), cy - ry * std::sin(a)));
            }
            if (in_path_) {
                for (size_t i = 1; i < pts.size(); ++i) path_point(pts[i], false);
            } else {
                emit_poly(0x0325, pts);
            }
            cur_ = pts.back();
            return true;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE: {
            if (!need(40)) return false;
            // The record wants the end point first, then the start, then the box from bottom to
            // left, all in reverse of the call's arguments.
            std::vector<int16_t> p = pt_yx(i32(r + 32), i32(r + 36));
            const std::vector<int16_t> s = pt_yx(i32(r + 24), i32(r + 28)), b = box_ltrb(r + 8);
            p.insert(p.end(), s.begin(), s.end());
            p.insert(p.end(), b.begin(), b.end());
            out_.rec(type == EMR_ARC ? 0x0817 : type == EMR_CHORD ? 0x0830 : 0x081A, p);
            return true;
        }
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: {
            if (!need(28)) return false;
            const bool small = type >= EMR_POLYBEZIER16;
            // EMR_POLYGON16 is 86, and 86 - 85 + 2 = 3 is EMR_POLYGON, so the rest of the case has
            // only the five 32-bit types to tell apart.
            const uint32_t base = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
            std::vector<PointD> pts;
            const bool to = base == EMR_POLYBEZIERTO || base == EMR_POLYLINETO;
            // The current position is already in page space and goes in ahead of the record's
            // points, so it is not transformed twice.
            if (to) pts.push_back(cur_);
            if (!read_points(r, size, 28, u32(r + 24), small, pts)) return false;
            if (pts.empty()) return true;
            if (base == EMR_POLYBEZIER || base == EMR_POLYBEZIERTO) pts = flatten(pts);
            cur_ = pts.back();
            if (in_path_) {
                // Only the forms that do not continue from the current position begin a new figure
                // with their first point.
                for (size_t i = 0; i < pts.size(); ++i) path_point(pts[i], i == 0 && !to);
                // An empty figure closes off the polygon, so a line that follows does not run on
                // from its last corner.
                if (base == EMR_POLYGON && !figs_.empty()) figs_.push_back({});
            } else {
                emit_poly(base == EMR_POLYGON ? 0x0324 : 0x0325, pts);
            }
            return true;
        }
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            if (!need(32)) return false;
            const bool small = type >= EMR_POLYPOLYLINE16;
            const uint32_t polys = u32(r + 24), total = u32(r + 28);
            // The table of counts must fit in the record before any count is read from it; the
            // points start right behind it.
            if (polys > (size - 32) / 4) return false;
            std::vector<PointD> all;
            if (!read_points(r, size, 32 + size_t(polys) * 4, total, small, all)) return false;
            std::vector<std::vector<PointD>> figs;
            size_t at = 0;
            for (uint32_t i = 0; i < polys; ++i) {
                const uint32_t n = u32(r + 32 + 4 * i);
                // Each count is checked against the points still left, so the copy below cannot
                // run past the end. at never exceeds all.size(), so the subtraction does not wrap.
                if (n > all.size() - at) return false;
                figs.emplace_back(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + n));
                at += n;
            }
            const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
            // Polygons go out as one record, because their overlaps decide what is filled.
            // Polylines have no inside and are written one by one.
            if (in_path_) figs_.insert(figs_.end(), figs.begin(), figs.end());
            else if (polygon) emit_polypolygon(figs);
            else for (const auto& f : figs) emit_poly(0x0325, f);
            return true;
        }
        case EMR_BEGINPATH:
            in_path_ = true;
            figs_.clear();
            return true;
        // Ends the collecting only. The figures stay for the fill, stroke or clip record that uses
        // them.
        case EMR_ENDPATH: in_path_ = false; return true;
        case EMR_ABORTPATH:
            in_path_ = false;
            figs_.clear();
            return true;
        case EMR_CLOSEFIGURE:
            if (!figs_.empty() && !figs_.back().empty()) figs_.push_back({});
            return true;
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
            fill_figures(type == EMR_STROKEANDFILLPATH);
            // Filling uses up the path, so a second fill without a new path draws nothing.
            figs_.clear();
            return true;
        case EMR_STROKEPATH:
            for (const auto& f : figs_) emit_poly(0x0325, f);
            figs_.clear();
            return true;
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            if (!need(24)) return false;
            const int mode = type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF;
            if (rotated()) {
                // A turned rectangle is no rectangle of the page: it goes as a region.
                std::vector<PointD> pts;
                polygon_of_box(r + 8, pts);
                combine_clip(polygons_to_region_rows({pts}, WINDING, -32768, 32768), mode);
                return true;
            }
            const std::vector<int16_t> b = box_ltrb(r + 8);
            // The tracked clip is built from the same rounded numbers that the record carries, so
            // the two agree. The indices put the bottom-first box back into left, top, right,
            // bottom.
            clip_ = Region::combine(clip_ ? *clip_ : whole_plane(), Region(RECT{b[3], b[2], b[1], b[0]}), mode);
            out_.rec(type == EMR_INTERSECTCLIPRECT ? 0x0416 : 0x0415, b);
            return true;
        }
        case EMR_EXTSELECTCLIPRGN: {
            if (!need(16)) return false;
            const uint32_t bytes = u32(r + 8);
            const int32_t mode = i32(r + 12);
            if (bytes > size - 16) return false;
            if (mode < RGN_AND || mode > RGN_COPY) return true;
            if (bytes == 0) {
                // No region: only a copy means something, the clip taken away.
                if (mode == RGN_COPY) clip_.reset(), write_clip();
                return true;
            }
            const uint8_t* d = r + 16;
            if (bytes < 32) return false;
            const uint32_t head = u32(d), n = u32(d + 8);
            // The head's own size says where the rectangles begin, and each takes 16 bytes.
            // Dividing what is left of the data keeps a huge n from wrapping the check.
            if (head < 32 || head > bytes || n > (bytes - head) / 16) return false;
            if (u32(d + 4) != RDH_RECTANGLES) return true;
            std::vector<RECT> rects(n);
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t* q = d + head + 16 * size_t(i);
                rects[i] = {i32(q), i32(q + 4), i32(q + 8), i32(q + 12)};
            }
            // These rectangles are in device units, unlike those of the other clip records, so
            // they go through the inverse mapping and not through the world transform.
            combine_clip(device_to_page(rects), mode);
            return true;
        }
        case EMR_SELECTCLIPPATH: {
            if (!need(12)) return false;
            const int32_t mode = i32(r + 8);
            if (in_path_ || mode < RGN_AND || mode > RGN_COPY) return true;
            // The path's outline at the page's units: the finest a metafile region holds.
            Polygons polys;
            for (const auto& f : figs_)
                if (f.size() > 2) polys.push_back(f);
            figs_.clear();
            // The figures are in page space already. The fill mode in force now decides whether
            // figures within figures become holes.
            combine_clip(polygons_to_region_rows(polys, fill_mode_, -32768, 32768), mode);
            return true;
        }
        case EMR_OFFSETCLIPRGN: {
            if (!need(16)) return false;
            if (!clip_) return true;
            // A distance and not a place, so only the linear part of the world transform applies
            // to it.
            const PointD v = world_.apply_vec(i32(r + 8), i32(r + 12));
            const int16_t dx = clamp16(v.x), dy = clamp16(v.y);
            // The rounded distance moves the tracked clip too, so that many small steps do not let
            // it drift from the player's.
            clip_->offset(dx, dy);
            out_.rec(0x0220, {dy, dx});
            return true;
        }
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: {
            if (!need(76)) return false;
            const uint32_t n = u32(r + 44), off = u32(r + 48), options = u32(r + 52);
            const size_t each = type == EMR_EXTTEXTOUTW ? 2 : 1;
            // The string is checked by subtraction and division, so neither a large offset nor a
            // large count can wrap. 0x7FFF is the most that the signed count word holds.
            if (off > size || n > (size - off) / each || n > 0x7FFF) return false;
            std::vector<uint8_t> s(n);
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t ch = each == 2 ? uint16_t(r[off + 2 * i] | r[off + 2 * i + 1] << 8) : r[off + i];
                s[i] = ch < 256 ? uint8_t(ch) : '?';
            }
            const PointD p = xf(i32(r + 36), i32(r + 40));
            std::vector<int16_t> prm{clamp16(p.y), clamp16(p.x), int16_t(n), int16_t(options & (ETO_OPAQUE | ETO_CLIPPED))};
            // The rectangle is present only when one of these options is set, and a player tells
            // from the options whether to expect it. It goes left, top, right, bottom, not
            // reversed.
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                const std::vector<int16_t> b = box_ltrb(r + 56);
                prm.insert(prm.end(), {b[3], b[2], b[1], b[0]});
            }
            // Nothing follows the string, so the spacing of the characters comes from the font
            // that the player selects.
            out_.rec(0x0A32, prm, s.data(), s.size());
            return true;
        }
        case EMR_STRETCHDIBITS: {
            if (!need(80)) return false;
            const uint32_t offbmi = u32(r + 48), cbbmi = u32(r + 52), offbits = u32(r + 56), cbbits = u32(r + 60);
            // A picture whose parts lie outside the record is left out, but the conversion goes
            // on: the record's own size is sound, so the next one can be found.
            if (offbmi > size || cbbmi > size - offbmi || offbits > size || cbbits > size - offbits || !cbbmi) return true;
            std::vector<uint8_t> dib(r + offbmi, r + offbmi + cbbmi);
            // Windows metafiles hold a packed bitmap, with the bits directly after the header and
            // colours, while an enhanced one may keep the two parts anywhere in the record.
            dib.insert(dib.end(), r + offbits, r + offbits + cbbits);
            DibDesc d;
            if (!parse_dib(dib.data(), dib.size(), u32(r + 64), d) || d.header_bytes + d.image_bytes > dib.size()) return true;
            uint8_t rect[16];
            const int32_t x = i32(r + 24), y = i32(r + 28), w = i32(r + 72), h = i32(r + 76);
            const int32_t v[4] = {x, y, x + w, y + h};
            std::memcpy(rect, v, 16);
            const std::vector<int16_t> b = box_ltrb(rect);
            const uint32_t rop = u32(r + 68);
            // Order of the words: raster operation (low, high), colour usage, source height,
            // width, y and x, then destination height, width, y and x. b[0] - b[2] is bottom less
            // top, the height, and b[1] - b[3] the width.
            out_.rec(0x0F43, {int16_t(rop), int16_t(rop >> 16), int16_t(u32(r + 64)), clamp16(i32(r + 44)), clamp16(i32(r + 40)),
                              clamp16(i32(r + 36)), clamp16(i32(r + 32)), int16_t(b[0] - b[2]), int16_t(b[1] - b[3]), b[2], b[3]},
                     dib.data(), dib.size());
            return true;
        }
        default: return true;
        }
    }

    // window and viewport each hold the origin's x and y, then the extent's x and y.
    struct Saved {
        Affine world;
        int pen;
        std::optional<Region> clip;
        int fill_mode, map_mode;
        int32_t window[4], viewport[4];
    };
    const std::vector<uint8_t>& emf_;
    WmfOut out_;
    Affine world_;
    PointD cur_;
    bool in_path_ = false;
    bool clockwise_ = false;
    // Figures of the current path, in page space. The last one may be empty, which means that the
    // next point starts afresh.
    std::vector<std::vector<PointD>> figs_;
    std::vector<Saved> saves_;
    std::vector<bool> used_;
    // From object number to slot, with -1 for none: map_ for the picture's own objects, stock_ for
    // the stock ones.
    std::vector<int> map_, stock_;
    std::set<uint32_t> pens_;
    int pen_ = -1;
    std::optional<Region> clip_;  // page space; none: nothing clipped
    int fill_mode_ = ALTERNATE;
    int map_mode_ = MM_TEXT;
    int32_t worg_[2] = {0, 0}, wext_[2] = {1, 1}, vorg_[2] = {0, 0}, vext_[2] = {1, 1};
};

}  // namespace

// With no buffer it returns the size needed. The conversion is made anew on each call, so asking
// for the size and then for the bytes does the work twice.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, LPBYTE buffer, INT map_mode, HDC ref)
{
    (void)map_mode, (void)ref;
    std::vector<uint8_t> emf(GetEnhMetaFileBits(hemf, 0, nullptr));
    if (emf.empty() || GetEnhMetaFileBits(hemf, UINT(emf.size()), emf.data()) != emf.size()) return 0;
    try {
        Converter c(emf);
        c.run();  // a damaged record ends the conversion with what came before it
        const std::vector<uint8_t> wmf = c.bytes();
        if (!buffer) return UINT(wmf.size());
        // Nothing is copied when the buffer is too small, so a caller does not get part of a
        // metafile.
        if (size < wmf.size()) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
        std::memcpy(buffer, wmf.data(), wmf.size());
        return UINT(wmf.size());
    } catch (const std::bad_alloc&) {
        return SetLastError(ERROR_NOT_ENOUGH_MEMORY), 0;
    }
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rect)
{
    std::vector<uint8_t> head(GetEnhMetaFileBits(hemf, 0, nullptr));
    const UINT n = GetWinMetaFileBits(hemf, 0, nullptr, MM_ANISOTROPIC, hdc);
    if (head.size() < 24 || !n || !rect) return FALSE;
    GetEnhMetaFileBits(hemf, UINT(head.size()), head.data());
    std::vector<uint8_t> wmf(n);
    // The same picture converts to the same bytes, so the size from the first call still holds.
    GetWinMetaFileBits(hemf, n, wmf.data(), MM_ANISOTROPIC, hdc);
    HMETAFILE mf = SetMetaFileBitsEx(n, wmf.data());
    if (!mf) return FALSE;
    // The picture's bounds onto the rectangle: the conversion starts with them as its window. The
    // rectangle is in the DC's logical units, so its world transform and mapping come after the
    // picture's. A recording keeps the viewport as records, having no later stage to record.
    const int saved = SaveDC(hdc);
    // While the DC is recording, the frame is not tried at all. In that case, or when the frame
    // cannot be set up, the viewport is laid over the rectangle, and the window records at the
    // head of the conversion do the rest.
    if (emf_recording(hdc) || !begin_picture_frame(hdc, *rect)) {
        SetMapMode(hdc, MM_ANISOTROPIC);
        SetViewportOrgEx(hdc, rect->left, rect->top, nullptr);
        SetViewportExtEx(hdc, rect->right - rect->left, rect->bottom - rect->top, nullptr);
    }
    const BOOL ok = PlayMetaFile(hdc, mf);
    // Takes back the mapping as well as the pens, clips and modes that the records left in the DC,
    // whether or not playing succeeded.
    RestoreDC(hdc, saved);
    DeleteMetaFile(mf);
    return ok;
}
