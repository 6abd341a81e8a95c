// The record interpreter: Windows metafile records into path objects of a vector group, each
// shape mapped through the drawing window onto 0..16384.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "wmfint.h"

namespace wmf {

namespace {


// Turns the record stream into a block of drawing objects in two walks. findmax first estimates a
// drawing window from the coordinates; then parse walks again and hands the records to Parser,
// which either changes the graphics state in State, shared with the text code, or builds an Obj
// whose points are mapped through the window, refitted to their own box by adjust_voh and written
// with append. A moveto/lineto run stays pending in the State until checklines writes it, so
// whatever draws next must flush it first to keep the drawing order. At the end parse adds the end
// word and fills the block's header.
constexpr uint16_t kBitmapRecords[] = {0x041F, 0x0419, 0x0436, 0x061D, 0x0940, 0x0922, 0x0B23, 0x0B41, 0x0D33, 0x0F43};
constexpr size_t kSaves = 20;
constexpr int16_t kMove = 0, kLine = 1, kArc = 3, kEnd = 15;
constexpr int32_t kStop = 1;  // the walk ends here without fault

// An entry of the metafile's object table.
struct TableObj {
    int16_t kind = -1;  // -1 empty, 0 placeholder, 1 pen, 2 brush, 3 font
    RDEF colour{};
    uint32_t width = 0;
    std::array<uint8_t, kFontLen> font{};
};

// A spec of 2 stands for no colour at all; by it drawable drops a shape that has neither pen nor
// brush, and header picks the way of painting.
RDEF none()
{
    RDEF c{};
    c.spec = 2;
    return c;
}

bool is_none(const RDEF& c) { return c.spec == 2; }

// The two words are a COLORREF, low word first: 0x2010 in w[0] gives red 0x10 and green 0x20, and
// the low byte of w[1] is blue. The caller checks that both words are there.
RDEF colourref(const uint16_t* w)
{
    RDEF c{};
    c.red = uint8_t(w[0]);
    c.green = uint8_t(w[0] >> 8);
    c.blue = uint8_t(w[1]);
    return c;
}

// Rounded as MulDiv rounds, in 64 bits; 0 for a zero divisor.
int64_t muldiv64(int64_t v, int64_t num, int64_t den)
{
    // MulDiv would answer -1 here; 0 puts the points of a shape without width or height at the
    // start of its box.
    if (!den)
        return 0;
    const int64_t p = v * num;
    int64_t q = p / den;
    const int64_t r = p % den;
    // Division truncates, so a remainder of half or more moves the result away from zero: 7 / 2
    // gives 3 with remainder 1 and becomes 4, -7 / 2 becomes -4.
    if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den))
        q += (p < 0) != (den < 0) ? -1 : 1;
    return q;
}

uint32_t isqrt(uint64_t v)
{
    // The root of a double can miss by one for large values, so the loops settle it on the whole
    // part: 99 gives 9, 100 gives 10.
    uint64_t r = uint64_t(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return uint32_t(r);
}

// The walk over the records behind the 18-byte header: f(record) answers 0 to go on, kStop to
// end, or a status. A record that claims more than the data holds ends the walk.
template <class F>
int32_t walk(const WMFPB& pb, F&& f)
{
    // Positions and sizes count 16-bit words. A record is a 32-bit size, low word first, then the
    // function number, then the parameters; the size includes those three leading words.
    uint32_t at = 9;
    while (at + 3 <= pb.size) {
        const uint32_t size = uint32_t(pb.pwmf[at]) | uint32_t(pb.pwmf[at + 1]) << 16;
        // A size of 0 would never advance the position, so it counts as a normal end.
        if (size == 0)
            return 0;
        // Compared with the words left instead of adding to the position, so a huge size cannot
        // wrap round and pass.
        if (size < 3 || size > pb.size - at)
            return kEndWalk;
        const Record r{pb.pwmf + at + 3, size - 3, pb.pwmf[at + 2]};
        const int32_t res = f(r, at + size);
        if (res == kStop)
            return 0;
        if (res < 0)
            return res;
        at += size;
    }
    return 0;
}

// Starts at 0,0 and not at the first point, so the box contains the origin: x values of 100 and
// 300 give 0..300.
struct Bounds {
    int32_t minx = 0, miny = 0, maxx = 0, maxy = 0;
    void add(int32_t x, int32_t y)
    {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
};

// The points of a point-array record, checked: the count at word `count_at`, pairs from `from`.
bool points(const Record& r, uint32_t from, uint32_t n) { return r.has(from + 2 * n); }

// The prescan for an initial drawing window.
void findmax(const WMFPB& pb, State& st)
{
    Window w;
    Bounds b;
    // The walk's answer is dropped: a damaged record merely ends the estimate with what was
    // gathered before it.
    walk(pb, [&](const Record& r, uint32_t) -> int32_t {
        switch (r.fn) {
        case META_SETWINDOWORG:
            if (!r.has(2))
                return kEndWalk;
            w.oy = r.s(0), w.ox = r.s(1);
            break;
        case META_SETWINDOWEXT:
            if (!r.has(2))
                return kEndWalk;
            w.ey = r.s(0), w.ex = r.s(1);
            break;
        case META_MOVETO:
        case META_LINETO:
            if (!r.has(2))
                return kEndWalk;
            b.add(r.s(1), r.s(0));
            break;
        case META_POLYGON:
        case META_POLYLINE: {
            if (!r.has(1) || !points(r, 1, r.p[0]))
                return kEndWalk;
            for (uint32_t i = 0; i < r.p[0]; ++i)
                b.add(r.s(1 + 2 * i), r.s(2 + 2 * i));
            break;
        }
        case META_POLYPOLYGON: {
            if (!r.has(1) || !r.has(1 + uint32_t(r.p[0])))
                return kEndWalk;
            uint32_t total = 0;
            for (uint32_t i = 0; i < r.p[0]; ++i)
                total += r.p[1 + i];
            const uint32_t from = 1 + r.p[0];
            if (!points(r, from, total))
                return kEndWalk;
            for (uint32_t i = 0; i < total; ++i)
                b.add(r.s(from + 2 * i), r.s(from + 2 * i + 1));
            break;
        }
        case META_RECTANGLE:
            if (!r.has(4))
                return kEndWalk;
            b.add(r.s(3), r.s(2));
            b.add(r.s(1), r.s(0));
            break;
        case META_INTERSECTCLIPRECT: {
            if (!r.has(4))
                return kEndWalk;
            const int32_t bottom = r.s(0), right = r.s(1), top = r.s(2), left = r.s(3);
            // A clip rectangle widens the estimate and ends the prescan; coordinates behind it do
            // not count.
            w.ox = std::max(w.ox, left), w.oy = std::max(w.oy, top);
            w.ex = std::max(w.ex, right - left), w.ey = std::max(w.ey, bottom - top);
            return kStop;
        }
        }
        return 0;
    });
    // As the bounds contain 0, the origin comes out at most 0 and the extents never negative: a
    // window at 100 with extent 500 and points up to 300 gives origin 0 and extent 500.
    st.win.ox = std::min(w.ox, b.minx);
    st.win.oy = std::min(w.oy, b.miny);
    st.win.ex = std::max(w.ex, b.maxx - b.minx);
    st.win.ey = std::max(w.ey, b.maxy - b.miny);
}

class Parser {
public:
    // The table gets its size from the header's object count and keeps it. pb and st are held by
    // reference and must outlive the parser.
    Parser(WMFPB& pb, State& st, uint32_t nobjects) : pb_(pb), st_(st), table_(nobjects) {}

    // 0, WMF_CANCEL, or a status of the record that ended the walk (kept).
    int32_t record(const Record& r)
    {
        // Windows stores the parameters of these calls last first, so y stands before x, and a
        // rectangle reads bottom, right, top, left. Point arrays keep x before y.
        switch (r.fn) {
        case META_SAVEDC:
            // A save covers pen, line settings, brush and font; window, text colour and alignment
            // keep their values through a restore. With kSaves entries held, a further save is
            // ignored.
            if (st_.saves.size() < kSaves)
                st_.saves.push_back({st_.pen, st_.ldef, st_.brush, st_.font});
            return 0;
        case META_RESTOREDC:
            if (!st_.saves.empty()) {
                const Saved& s = st_.saves.back();
                st_.pen = s.pen, st_.ldef = s.ldef, st_.brush = s.brush, st_.font = s.font;
                st_.saves.pop_back();
            }
            return 0;
        case META_SETMAPMODE:
            if (!r.has(1))
                return kEndWalk;
            st_.mapmode = r.s(0);
            return 0;
        case META_SETPOLYFILLMODE:
            if (!r.has(1))
                return kEndWalk;
            // Mode 2 is WINDING and becomes ftype 1, anything else 0; header turns these into 4
            // and 3 when there is no pen.
            st_.ldef.ftype = r.p[0] == 2 ? 1 : 0;
            return 0;
        case META_SETTEXTALIGN:
            if (!r.has(1))
                return kEndWalk;
            st_.align = r.p[0];
            return 0;
        case META_SETTEXTCOLOR:
            if (!r.has(2))
                return kEndWalk;
            st_.text = colourref(r.p);
            return 0;
        case META_SETWINDOWORG:
            if (!r.has(2))
                return kEndWalk;
            st_.rec.oy = r.s(0), st_.rec.ox = r.s(1);
            st_.org_seen = true;
            // Origin and extent arrive in separate records, so the prescan's window stays in use
            // until both have been seen: half a window would misplace shapes. From then on either
            // record alone updates it.
            if (st_.ext_seen)
                st_.win = st_.rec;
            return 0;
        case META_SETWINDOWEXT:
            if (!r.has(2))
                return kEndWalk;
            st_.rec.ey = r.s(0), st_.rec.ex = r.s(1);
            st_.ext_seen = true;
            if (st_.org_seen)
                st_.win = st_.rec;
            return 0;
        case META_CREATEPENINDIRECT: {
            if (!r.has(5))
                return kEndWalk;
            TableObj o;
            o.kind = 1;
            // Style 5 is PS_NULL. The colour follows the style and the two words of the width
            // point, of which only x is used.
            o.colour = r.p[0] == 5 ? none() : colourref(r.p + 3);
            const int32_t pw = r.s(1);
            // Mode 1 is MM_TEXT: the width is scaled by the geometric mean of the window's
            // extents, then quartered. Width 10 in a 1000 by 1000 window gives 163840 / 1000 =
            // 163, then 40. The lower limit of 1 keeps an empty window from dividing by zero.
            if (st_.mapmode == 1) {
                const Window& w = seen() ? st_.rec : st_.win;
                const uint64_t g = std::max<uint64_t>(1, isqrt(uint64_t(std::abs(int64_t(w.ex))) * uint64_t(std::abs(int64_t(w.ey)))));
                o.width = uint32_t(std::clamp<int64_t>(int64_t(kSpace) * pw / int64_t(g) / 4, 0, 0xFFFF));
            } else {
                o.width = uint32_t(std::clamp(pw, 0, 0xFFFF));
            }
            enter(o);
            return 0;
        }
        case META_CREATEBRUSHINDIRECT: {
            if (!r.has(3))
                return kEndWalk;
            TableObj o;
            o.kind = 2;
            // Style 1 is BS_NULL; hatched and other styles are reduced to their colour.
            o.colour = r.p[0] == 1 ? none() : colourref(r.p + 1);
            enter(o);
            return 0;
        }
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH: {
            if (!r.has(2))
                return kEndWalk;
            if (!ask())
                return WMF_CANCEL;
            TableObj o;
            o.kind = 2;
            if (r.p[1] == 0) {
                // Record bytes 50..52: the first colour of the pattern's table, blue first.
                constexpr uint32_t kAt = 50 - 6;
                // kAt counts from the parameters, which lie behind six bytes of size and function
                // number: 44 is two words plus the 40 bytes of a BITMAPINFOHEADER, where the
                // colour table begins.
                if (r.nbytes() < kAt + 3)
                    return kEndWalk;
                const uint8_t* c = r.bytes() + kAt;
                o.colour.blue = c[0], o.colour.green = c[1], o.colour.red = c[2];
            } else {
                // Without direct colours to read, a middle grey replaces the pattern.
                o.colour.red = o.colour.green = o.colour.blue = 127;
            }
            enter(o);
            return 0;
        }
        case META_CREATEFONTINDIRECT: {
            TableObj o;
            o.kind = 3;
            // Writers store the face name only as long as it is: the rest of the 50 bytes is 0.
            std::memcpy(o.font.data(), r.bytes(), std::min<size_t>(r.nbytes(), kFontLen));
            o.font[kFontLen - 1] = 0;
            enter(o);
            return 0;
        }
        case META_CREATEPALETTE:
        case META_CREATEREGION: {
            TableObj o;
            // Palettes and regions are not used but must take a slot: selects address objects by
            // slot number, and leaving one out would shift those that follow.
            o.kind = 0;
            enter(o);
            return 0;
        }
        case META_SELECTOBJECT: {
            if (!r.has(1))
                return kEndWalk;
            if (r.p[0] >= table_.size())
                return 0;
            // Selecting copies the entry into the state, so deleting the object later leaves the
            // current pen, brush or font as it is. An empty or placeholder slot changes nothing.
            const TableObj& o = table_[r.p[0]];
            if (o.kind == 1)
                st_.pen = o.colour, st_.ldef.width = o.width;
            else if (o.kind == 2)
                st_.brush = o.colour;
            else if (o.kind == 3)
                st_.font = o.font;
            return 0;
        }
        case META_DELETEOBJECT:
            if (!r.has(1))
                return kEndWalk;
            if (r.p[0] < table_.size())
                table_[r.p[0]] = TableObj{};
            return 0;
        case META_MOVETO: {
            if (!r.has(2))
                return kEndWalk;
            int32_t rc = checklines(pb_, st_);
            (void)rc;
            // The header is taken now, so a pen or brush selected between this record and its
            // linetos does not change the line.
            st_.line = Obj{};
            st_.line.voh = header(true);
            // Provisional: adjust_voh sets the real size when the line is written.
            st_.line.voh.width = st_.line.voh.height = kSpace;
            set_point(st_.line, kMove, r.s(1), r.s(0));
            st_.have_line = true;
            return 0;
        }
        case META_LINETO:
            if (!r.has(2))
                return kEndWalk;
            // Without a pending line there is no start point, and the record is passed over.
            if (st_.have_line)
                set_point(st_.line, kLine, r.s(1), r.s(0));
            return 0;
        case META_POLYGON:
        case META_POLYLINE: {
            if (!r.has(1) || !points(r, 1, r.p[0]))
                return kEndWalk;
            const uint32_t n = r.p[0];
            // drawable is asked first because it also writes the pending line, which has to happen
            // even when this record has no points.
            if (!drawable() || n == 0)
                return 0;
            window();
            const bool open = r.fn == META_POLYLINE;
            // A single point outside the window drops the whole polyline; polygons are not tested.
            if (open)
                for (uint32_t i = 0; i < n; ++i)
                    if (outside(r.s(1 + 2 * i), r.s(2 + 2 * i)))
                        return 0;
            Obj o{header(open), {}};
            for (uint32_t i = 0; i < n; ++i)
                set_point(o, i ? kLine : kMove, r.s(1 + 2 * i), r.s(2 + 2 * i));
            // The first point is repeated to close the polygon: three points become four, in
            // twelve words.
            if (!open)
                set_point(o, kLine, r.s(1), r.s(2));
            put_adjusted(o);
            return 0;
        }
        case META_POLYPOLYGON: {
            if (!r.has(1) || !r.has(1 + uint32_t(r.p[0])))
                return kEndWalk;
            const uint32_t polys = r.p[0];
            uint32_t total = 0;
            for (uint32_t i = 0; i < polys; ++i)
                total += r.p[1 + i];
            if (!points(r, 1 + polys, total))
                return kEndWalk;
            if (!drawable() || total == 0)
                return 0;
            window();
            Obj o{header(false), {}};
            // All counts come before all points: with polygons of 3 and 4 points, the first starts
            // at word 3 and the second at word 9. The position runs on across polygons, and each
            // begins with a move, so one object holds them all.
            uint32_t at = 1 + polys;
            for (uint32_t i = 0; i < polys; ++i)
                for (uint32_t k = 0; k < r.p[1 + i]; ++k, at += 2)
                    set_point(o, k ? kLine : kMove, r.s(at), r.s(at + 1));
            put_adjusted(o);
            return 0;
        }
        case META_RECTANGLE: {
            if (!r.has(4))
                return kEndWalk;
            if (!drawable())
                return 0;
            window();
            const int32_t bottom = r.s(0), right = r.s(1), top = r.s(2), left = r.s(3);
            Obj o{header(false), {}};
            set_point(o, kMove, left, top);
            set_point(o, kLine, right, top);
            set_point(o, kLine, right, bottom);
            set_point(o, kLine, left, bottom);
            set_point(o, kLine, left, top);
            put_adjusted(o);
            return 0;
        }
        case META_ELLIPSE:
        case META_PIE: {
            const bool pie = r.fn == META_PIE;
            if (!r.has(pie ? 8 : 4))
                return kEndWalk;
            if (!drawable())
                return 0;
            window();
            const uint32_t b = pie ? 4 : 0;  // the rectangle follows a pie's radial points
            const int32_t x0 = map_x(st_, r.s(b + 3)), y0 = map_y(st_, r.s(b + 2));
            const int32_t x1 = map_x(st_, r.s(b + 1)), y1 = map_y(st_, r.s(b + 0));
            // The box comes straight from the mapped corners, since adjust_voh reads words in
            // threes and cannot step over an arc. Corners may be swapped in the record or by a
            // negative extent, hence the minimum and the absolute sizes.
            VOH h = header(false);
            if (!box(h, std::min(x0, x1), std::min(y0, y1), int64_t(std::abs(x1 - x0)), int64_t(std::abs(y1 - y0))))
                return 0;
            int16_t sa = 0, ea = 360;
            if (pie) {
                const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
                // At least 1, so that a flat box does not divide by zero.
                const double w = std::max(1, std::abs(x1 - x0)), hgt = std::max(1, std::abs(y1 - y0));
                // The angle of a ray in the box's own square, y upwards as arcs count it.
                auto angle = [&](int16_t rx, int16_t ry) {
                    // Dividing by the sides makes the ellipse a circle, and the minus turns y
                    // upwards: a ray straight up from the centre gives 90, one straight down -90
                    // and so 270.
                    const double a = std::atan2(-(map_y(st_, ry) - cy) / hgt, (map_x(st_, rx) - cx) / w) * 180.0 / M_PI;
                    return int32_t(std::floor(a < 0 ? a + 360 : a)) % 360;
                };
                const int32_t s = angle(r.s(3), r.s(2));
                int32_t e = angle(r.s(1), r.s(0));
                // GDI draws a pie counter-clockwise from the first ray to the second; rays that
                // meet give the whole ellipse.
                while (e <= s)
                    e += 360;
                // The end now lies 1 to 360 degrees above the start: rays at 270 and 90 give
                // 270..450, two rays at 90 give 90..450.
                sa = int16_t(s), ea = int16_t(e);
            }
            // Coordinates are fractions of the box: the path starts at the middle of the right
            // side, (16384, 8192), which is angle 0, and the arc's start and end angles come last.
            const std::vector<int16_t> words = {kMove, kSpace, kSpace / 2, kArc, kSpace / 2, kSpace / 2, kSpace / 2, kSpace / 2, sa, ea};
            append(pb_, h, words);
            return 0;
        }
        case META_TEXTOUT:
        case META_EXTTEXTOUT:
        case META_DRAWTEXT:
            return text_record(pb_, st_, r);
        case META_INTERSECTCLIPRECT: {
            if (!r.has(4))
                return kEndWalk;
            if (!ask())
                return WMF_CANCEL;
            const int32_t bottom = r.s(0), right = r.s(1), top = r.s(2), left = r.s(3);
            // The window in use can only get a smaller origin and a larger extent here; the file's
            // own values in rec stay untouched.
            st_.win.ox = std::min(st_.win.ox, left), st_.win.oy = std::min(st_.win.oy, top);
            st_.win.ex = std::max(st_.win.ex, right - left), st_.win.ey = std::max(st_.win.ey, bottom - top);
            st_.clip_seen = true;
            return 0;
        }
        default:
            // Bitmaps are not drawn: once ask has agreed, the walk goes on past them. Other
            // records without a case are skipped without asking.
            if (std::find(std::begin(kBitmapRecords), std::end(kBitmapRecords), r.fn) != std::end(kBitmapRecords))
                return ask() ? 0 : WMF_CANCEL;
            return 0;
        }
    }

private:
    bool seen() const { return st_.org_seen || st_.ext_seen || st_.clip_seen; }

    // Objects take the lowest free slot, as Windows does when it plays a metafile, so a deleted
    // slot is the next candidate for reuse. When no slot is free the object is dropped.
    void enter(const TableObj& o)
    {
        for (TableObj& slot : table_)
            if (slot.kind < 0) {
                slot = o;
                return;
            }
    }

    // Asks until proceed has agreed once and then stays quiet; after a refusal the callers answer
    // WMF_CANCEL.
    bool ask()
    {
        if (!st_.accepted)
            st_.accepted = proceed(1);
        return st_.accepted;
    }

    // Drawing records draw with a pen or a brush; they end the pending line object first.
    bool drawable()
    {
        checklines(pb_, st_);
        return !is_none(st_.brush) || !is_none(st_.pen);
    }

    // Call this before mapping points, because the extents are divisors. The file's own values
    // step in even if only one of origin and extent has come.
    void window()
    {
        if (st_.win.zero())
            st_.win = st_.rec;
    }

    bool outside(int32_t x, int32_t y) const
    {
        const Window& w = st_.win;
        // The edges count as inside, and a negative extent runs backwards: origin 100 with extent
        // -100 covers 0..100.
        auto within = [](int32_t v, int32_t o, int32_t e) { return v >= std::min(o, o + e) && v <= std::max(o, o + e); };
        return !within(x, w.ox, w.ex) || !within(y, w.oy, w.ey);
    }

    // ftype tells how the shape is painted: 2 without a brush or for an open line, 3 or 4 without
    // a pen, otherwise the 0 or 1 of the fill mode. The brush is tested first, so 2 also holds
    // when both are missing.
    VOH header(bool line) const
    {
        VOH h{};
        h.type = 4;
        h.ardef = st_.brush;
        h.lrdef = st_.pen;
        h.ldef = st_.ldef;
        if (is_none(st_.brush))
            h.ldef.ftype = 2;
        else if (is_none(st_.pen))
            h.ldef.ftype = st_.ldef.ftype == 1 ? 4 : 3;
        else if (line)
            h.ldef.ftype = 2;
        return h;
    }

    void set_point(Obj& o, int16_t cmd, int32_t x, int32_t y)
    {
        // Each point takes three words. They stay 32 bits wide because a point far outside the
        // window may exceed 16; words_of narrows them only after adjust_voh has brought them into
        // 0..16384.
        o.words.push_back(cmd);
        o.words.push_back(map_x(st_, x));
        o.words.push_back(map_y(st_, y));
    }

    // The box a group can hold; false (the shape goes) beyond it.
    static bool box(VOH& h, int64_t x, int64_t y, int64_t w, int64_t hgt)
    {
        if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX || w > 0xFFFF || hgt > 0xFFFF)
            return false;
        // A vertical line has width 0 and is stored with 1, so no box is empty.
        h.xpos = int16_t(x), h.ypos = int16_t(y);
        h.width = uint16_t(std::max<int64_t>(w, 1)), h.height = uint16_t(std::max<int64_t>(hgt, 1));
        return true;
    }

    void put_adjusted(Obj& o)
    {
        if (adjust_voh(o))
            append(pb_, o.voh, words_of(o));
    }

public:
    // The object's box from the points of its move and line words, which become fractions of it.
    static bool adjust_voh(Obj& o)
    {
        // Seeded with the far ends of the drawing range, so a shape wholly outside gets a box that
        // reaches the range's edge: x from -100 to -50 gives -100..0.
        int64_t minx = kSpace, miny = kSpace, maxx = 0, maxy = 0;
        for (size_t i = 0; i + 2 < o.words.size(); i += 3) {
            minx = std::min<int64_t>(minx, o.words[i + 1]), maxx = std::max<int64_t>(maxx, o.words[i + 1]);
            miny = std::min<int64_t>(miny, o.words[i + 2]), maxy = std::max<int64_t>(maxy, o.words[i + 2]);
        }
        if (!box(o.voh, minx, miny, maxx - minx, maxy - miny))
            return false;
        // In a box from 1000 to 3000, x values of 1000, 1500 and 3000 become 0, 4096 and 16384.
        // The smallest and largest values were taken over these same points, so no result leaves
        // that range.
        for (size_t i = 0; i + 2 < o.words.size(); i += 3) {
            o.words[i + 1] = int32_t(muldiv64(o.words[i + 1] - minx, kSpace, maxx - minx));
            o.words[i + 2] = int32_t(muldiv64(o.words[i + 2] - miny, kSpace, maxy - miny));
        }
        return true;
    }

    static std::vector<int16_t> words_of(const Obj& o)
    {
        std::vector<int16_t> w(o.words.size());
        std::transform(o.words.begin(), o.words.end(), w.begin(), [](int32_t v) { return int16_t(v); });
        return w;
    }

private:
    WMFPB& pb_;
    State& st_;
    std::vector<TableObj> table_;
};

}  // namespace

// With origin 100 and extent 800, x = 300 gives 200 * 16384 / 800 = 4096. A negative extent flips
// the axis. Nothing is clamped: points outside the window land outside 0..16384, and an extent of
// 0 makes MulDiv answer -1.
int32_t map_x(const State& st, int32_t x) { return MulDiv(x - st.win.ox, kSpace, st.win.ex); }
int32_t map_y(const State& st, int32_t y) { return MulDiv(y - st.win.oy, kSpace, st.win.ey); }

// Copies to the end of the used part and moves pb.szogr only after the copy, so a block that
// cannot be grown or opened leaves the stream as it was.
int32_t append_raw(WMFPB& pb, const void* data, uint32_t size)
{
    uint32_t have = 0;
    int32_t r = emm_size(pb.hogr, &have);
    if (r < 0)
        return r;
    void* p = nullptr;
    if (pb.szogr + size > have) {
        // Grows by at least 64 KB to avoid a resize per object: 65536 bytes with 65000 used and
        // 1000 to add become 131072.
        const uint64_t want = std::max<uint64_t>(uint64_t(pb.szogr) + size, uint64_t(have) + 0x10000);
        if (want > 0x7FFFFFFF)
            return -4;
        if ((r = emm_resz(pb.hogr, uint32_t(want), &p)) < 0)
            return r;
    } else if ((r = emm_write(pb.hogr, &p, nullptr)) < 0) {
        return r;
    }
    std::memcpy(static_cast<uint8_t*>(p) + pb.szogr, data, size);
    pb.szogr += size;
    return emm_ewrite(pb.hogr);
}

int32_t append(WMFPB& pb, const VOH& head, const std::vector<int16_t>& words)
{
    const uint32_t raw = uint32_t(sizeof(VOH) + 2 * (words.size() + 1));
    // Header, words and end word are padded with zeros to a multiple of four: 130 bytes become
    // 132. nxtoff holds the padded length, by which a reader steps to the next object.
    std::vector<uint8_t> o((raw + 3) & ~3u, 0);
    VOH h = head;
    h.nxtoff = uint32_t(o.size());
    std::memcpy(o.data(), &h, sizeof h);
    if (!words.empty())
        std::memcpy(o.data() + sizeof h, words.data(), 2 * words.size());
    const int16_t end = kEnd;
    std::memcpy(o.data() + sizeof h + 2 * words.size(), &end, 2);
    return append_raw(pb, o.data(), uint32_t(o.size()));
}

int32_t checklines(WMFPB& pb, State& st)
{
    if (!st.have_line)
        return 0;
    // Cleared before the write, so the line goes out at most once whatever append answers.
    st.have_line = false;
    Obj o = std::move(st.line);
    st.line = Obj{};
    return Parser::adjust_voh(o) ? append(pb, o.voh, Parser::words_of(o)) : 0;
}

// The record walk: 0, WMF_CANCEL, or a memory status while finishing.
int32_t parse(WMFPB& pb)
{
    // Font replacements belong to one conversion; kept entries would answer for the next file.
    clear_fonts();
    State st;
    st.pen.spec = 0;
    // Shapes drawn before any select get a white brush. The font's height and weight go to bytes 0
    // and 8, where logfont reads them.
    st.brush.red = st.brush.green = st.brush.blue = 255;
    st.ldef.ljoin = 1;
    const int16_t height = 100, weight = 400;
    std::memcpy(st.font.data(), &height, 2);
    std::memcpy(st.font.data() + 8, &weight, 2);
    const uint16_t nobjects = pb.pwmf[5];
    // Runs before the main walk because pen widths and points need a window even when the file
    // sets one late or not at all.
    findmax(pb, st);

    int16_t meter = -1;
    // The meter is optional: without one the conversion goes on.
    if (sta_alloc(STA_METER, 200, 1, &meter) < 0)
        meter = -1;
    int16_t shown = -1;
    Parser parser(pb, st, nobjects);
    const int32_t r = walk(pb, [&](const Record& rec, uint32_t next) -> int32_t {
        const int32_t res = parser.record(rec);
        // Multiplied in 64 bits, as the product passes 32 bits beyond about 42.9 million words.
        const int16_t pct = int16_t(uint64_t(next) * 100 / pb.size);
        if (meter >= 0 && pct != shown)
            sta_meter(meter, shown = pct);
        // A record claiming more than it holds ends the walk as a damaged file's end would.
        return res == kEndWalk ? kStop : res;
    });
    if (meter >= 0)
        sta_rel(meter);
    // A cancel leaves the block unfinished, without pending line, end word or header values.
    if (r == WMF_CANCEL)
        return r;
    checklines(pb, st);

    void* p = nullptr;
    // append_raw leaves spare room; this cuts the block to the objects plus space for the end
    // word.
    int32_t rr = emm_resz(pb.hogr, pb.szogr + 4, &p);
    if (rr < 0)
        return rr;
    const int16_t lend = 255;
    std::memcpy(static_cast<uint8_t*>(p) + pb.szogr, &lend, 2);
    const bool seen = st.org_seen || st.ext_seen || st.clip_seen;
    uint64_t w = uint64_t(std::abs(int64_t(seen ? st.rec.ex : st.win.ex)));
    uint64_t h = uint64_t(std::abs(int64_t(seen ? st.rec.ey : st.win.ey)));
    // Height comes first because the width may copy it. A side of 0 would stay 0 under the
    // multiplication below.
    if (!h)
        h = 1;
    if (!w)
        w = h;
    // Scaled by tens to keep the proportions: 640 by 480 becomes 640000 by 480000. A tall, narrow
    // picture stops earlier, before its height passes 32 bits: 1 by 32768 ends at 100000 by
    // 3276800000.
    while (w < 300000 && w * 10 <= UINT32_MAX && h * 10 <= UINT32_MAX)
        w *= 10, h *= 10;
    auto* g = static_cast<OGR*>(p);
    g->bestw = uint32_t(w);
    g->besth = uint32_t(h);
    // With no sub-object table the objects follow the header directly.
    g->nsub = 0;
    return emm_ewrite(pb.hogr);
}

}  // namespace wmf
