// Metafiles held as their bytes, and Windows metafile records played onto a device context
// through the layer's own drawing calls. Every record is checked against the data before it is
// used: a record claiming more than it holds ends the playback.

#include "vxwin/metafile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "gdi_clip.h"
#include "vxwin/errors.h"
#include "vxwin/gdifont.h"

using namespace vxwin::gdi;

namespace {

// Holds a Windows metafile as one flat copy of its bytes. PlayMetaFile parses the records again on
// each playback, so nothing derived from them is kept here, and the shared object can outlive its
// handle while a playback still reads it.
class MetaFileObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_METAFILE; }
    // The 18-byte header comes first and the records follow it. SetMetaFileBitsEx stores data only
    // after wmf_header_ok has accepted it, so the header fields can be read without another size
    // check.
    std::vector<uint8_t> bits;
};

// A separate type from the Windows metafile, so that obj_as turns down a handle of the other kind
// and the shared templates below serve both.
class EnhMetaFileObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_ENHMETAFILE; }
    std::vector<uint8_t> bits;
};

// Puts the value together byte by byte, so neither alignment nor the byte order of the machine
// matters: the bytes 34 12 give 0x1234. The caller must have checked that two bytes are there.
uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t dword_at(const uint8_t* p) { return uint32_t(word_at(p)) | uint32_t(word_at(p + 2)) << 16; }

// Copies the caller's bytes, so the caller may free its buffer afterwards. Both callers hold
// GdiLock and have checked the header before they get here.
template <class T>
HGDIOBJ insert_bits(const BYTE* data, size_t size)
{
    auto o = std::make_shared<T>();
    o->bits.assign(data, data + size);
    return obj_insert(o);
}

// Follows the usual two-step call: a null buffer asks for the size, and a second call with a
// buffer of at least that size gets the bytes. A buffer that is too small gets nothing rather than
// a part, and 0 is returned with the error set.
template <class T>
UINT get_bits(HGDIOBJ h, UINT size, void* buffer)
{
    GdiLock lock;
    auto o = obj_as<T>(h);
    if (!o) return SetLastError(ERROR_INVALID_HANDLE), 0;
    if (!buffer) return UINT(o->bits.size());
    if (size < o->bits.size()) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
    std::memcpy(buffer, o->bits.data(), o->bits.size());
    return UINT(o->bits.size());
}

template <class T>
BOOL delete_bits(HGDIOBJ h)
{
    GdiLock lock;
    // The type is checked before the removal, since obj_remove goes by the handle alone: without
    // this a pen or a region handle passed here would be removed as well.
    if (!obj_as<T>(h)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    return obj_remove(h) ? TRUE : FALSE;
}


// One record's parameters, checked against what the record holds.
struct Params {
    const uint8_t* p;
    // Counts the words after the record's size and function number. The accessors below don't
    // check their index, so has() must come first with the highest index to be read plus one.
    uint32_t n;  // words
    bool has(uint32_t words) const { return words <= n; }
    int16_t s(uint32_t i) const { return int16_t(word_at(p + 2 * i)); }
    uint16_t u(uint32_t i) const { return word_at(p + 2 * i); }
    // The low word holds red and green and the low byte of the next word holds blue. The mask
    // drops the top byte, so the words 0x2010 and 0xFF30 give 0x00302010 with no flag bits left in
    // the colour.
    COLORREF colour(uint32_t i) const { return COLORREF(u(i)) | COLORREF(u(i + 1) & 0xFF) << 16; }
};

// A packed DIB at p of avail bytes that the drawing calls may read whole.
bool dib_fits(const uint8_t* p, size_t avail, UINT usage)
{
    DibDesc d;
    // The order matters: the sizes in d are read only once parse_dib has succeeded. The pixels
    // must lie whole behind the header and colours, because the drawing calls are given a pointer
    // and no length.
    return parse_dib(p, avail, usage, d) && d.header_bytes + d.image_bytes <= avail;
}

// A region object: a head of 11 words (the scan count at word 5, the rest not needed) and scans
// of {count, top, bottom, count x-coordinates as left-right pairs, count again}. False when a scan
// claims more than the record holds.
bool read_region(const Params& a, std::vector<RECT>& rects)
{
    // For one scan with one left-right pair the words 11 to 16 hold 2, top, bottom, left, right,
    // 2. The check asks for 11 + 4 + 2 = 17 words, and the next scan would start at word 17.
    if (!a.has(11)) return false;
    const uint32_t scans = a.u(5);
    uint32_t at = 11;
    for (uint32_t i = 0; i < scans; ++i) {
        if (!a.has(at + 3)) return false;
        const uint32_t count = a.u(at);
        // Coordinates come in pairs, so an odd count is malformed. The length is checked before
        // the closing count is read, and a closing count that differs from the first shows that
        // the scans are out of step.
        if (count % 2 || !a.has(at + 4 + count) || a.u(at + 3 + count) != count) return false;
        const LONG top = a.s(at + 1), bottom = a.s(at + 2);
        for (uint32_t k = 0; k < count; k += 2) rects.push_back({a.s(at + 3 + k), top, a.s(at + 4 + k), bottom});
        at += 4 + count;
    }
    return true;
}

// Takes over the region and returns a new handle that the caller has to delete or put in the
// object table. It takes no lock itself; its callers already hold GdiLock.
HRGN region_object(Region&& rgn)
{
    auto o = std::make_shared<RegionObj>();
    o->rgn = std::move(rgn);
    return static_cast<HRGN>(obj_insert(o));
}

// Logical rectangles (a region of the metafile) in the DC's device space.
Region region_to_device(const Dc& dc, const Region& logical)
{
    // Limits the value before rounding, so that an extreme mapping cannot give a number outside
    // the range of a 32-bit coordinate.
    auto clamp = [](double v) { return round_coord(std::clamp(v, -1e9, 1e9)); };
    // Without rotation or shear a rectangle stays a rectangle, so two opposite corners are enough.
    // They are put in order again because a mapping that flips an axis exchanges left with right
    // or top with bottom.
    if (dc.lp2dp.axis_aligned()) {
        std::vector<RECT> rects;
        for (const RECT& r : logical.rects()) {
            const PointD a = dc.lp2dp.apply(r.left, r.top), b = dc.lp2dp.apply(r.right, r.bottom);
            rects.push_back(rect_normalized(clamp(a.x), clamp(a.y), clamp(b.x), clamp(b.y)));
        }
        return Region::from_rects(rects);
    }
    // Under rotation or shear each rectangle becomes a four-sided polygon with all four corners
    // mapped in turn, and the polygons are turned into region rows together.
    Polygons polys;
    for (const RECT& r : logical.rects())
        polys.push_back({dc.lp2dp.apply(r.left, r.top), dc.lp2dp.apply(r.right, r.top), dc.lp2dp.apply(r.right, r.bottom),
                         dc.lp2dp.apply(r.left, r.bottom)});
    // Rows well beyond any surface are left out.
    return polygons_to_region_rows(polys, WINDING, -(1 << 16), 1 << 16);
}

// Plays records onto one DC and holds what they share: the object table that records address by
// index, and the metafile's clip. The clip is tracked here apart from the DC's, because a record
// that resets it must fall back to the clip from before the playback and not to no clip at all.
class Player {
public:
    // saved: the DC's save level before the playback, which the metafile's restores stay above.
    // The metafile's clip works inside the clip the DC had before.
    Player(HDC dc, uint16_t nobjects, int saved) : dc_(dc), saved_(saved), table_(nobjects, nullptr)
    {
        GdiLock lock;
        // Without an earlier clip outer_ stays empty, which apply_clip takes as no limit. The copy
        // is taken once, before the first record can change the DC's clip.
        if (auto d = dc_from_handle(dc_); d && d->st.has_clip) outer_ = d->st.clip;
    }
    // Deletes what the metafile created and did not delete itself. PlayMetaFile restores the DC
    // while the player still exists, so that none of these objects is still selected at this
    // point.
    ~Player()
    {
        for (HGDIOBJ h : table_)
            if (h && h != placeholder()) DeleteObject(h);
    }

    // False ends the playback: the record holds less than it claims.
    bool play(uint16_t fn, const Params& a)
    {
        switch (fn) {
        case META_SAVEDC:
            // The clip is pushed only when the DC really saved, which keeps own_saves_ and depth_
            // the same length as the DC's saves above saved_.
            if (SaveDC(dc_)) ++depth_, own_saves_.push_back(own_);
            return true;
        case META_RESTOREDC: {
            if (!a.has(1)) return false;
            const int n = a.s(0);
            // Relative to the last save, or a save level; never one from before the playback.
            const int to = n < 0 ? saved_ + depth_ + n + 1 : n;
            // With saved_ 1 and depth_ 2, a record of -1 gives level 1 + 2 - 1 + 1 = 3, the latest
            // save. Then depth_ becomes 1, own_ comes back from own_saves_[1], and that entry is
            // cut off. A level of saved_ or lower is ignored, so the caller's own saves stay in
            // place.
            if (n != 0 && to > saved_ && to <= saved_ + depth_ && RestoreDC(dc_, to)) {
                depth_ = to - saved_ - 1;
                own_ = own_saves_[size_t(depth_)];
                own_saves_.resize(size_t(depth_));
            }
            return true;
        }
        // The comma makes the result true whatever the drawing call returns. Only a record that is
        // too short gives false, so a call that fails does not end the playback.
        case META_SETBKCOLOR: return a.has(2) && (SetBkColor(dc_, a.colour(0)), true);
        case META_SETTEXTCOLOR: return a.has(2) && (SetTextColor(dc_, a.colour(0)), true);
        case META_SETBKMODE: return a.has(1) && (SetBkMode(dc_, a.s(0)), true);
        case META_SETMAPMODE: return a.has(1) && (SetMapMode(dc_, a.s(0)), true);
        case META_SETROP2: return a.has(1) && (SetROP2(dc_, a.s(0)), true);
        case META_SETPOLYFILLMODE: return a.has(1) && (SetPolyFillMode(dc_, a.s(0)), true);
        case META_SETSTRETCHBLTMODE: return a.has(1) && (SetStretchBltMode(dc_, a.s(0)), true);
        case META_SETTEXTALIGN: return a.has(1) && (SetTextAlign(dc_, a.u(0)), true);
        // These records store their arguments last first, so y is word 0 and x is word 1. The same
        // reversal explains the falling indexes in the shape records below.
        case META_SETWINDOWORG: return a.has(2) && (SetWindowOrgEx(dc_, a.s(1), a.s(0), nullptr), true);
        case META_SETWINDOWEXT: return a.has(2) && (SetWindowExtEx(dc_, a.s(1), a.s(0), nullptr), true);
        case META_SETVIEWPORTORG: return a.has(2) && (SetViewportOrgEx(dc_, a.s(1), a.s(0), nullptr), true);
        case META_SETVIEWPORTEXT: return a.has(2) && (SetViewportExtEx(dc_, a.s(1), a.s(0), nullptr), true);
        case META_MOVETO: return a.has(2) && (MoveToEx(dc_, a.s(1), a.s(0), nullptr), true);
        case META_LINETO: return a.has(2) && (LineTo(dc_, a.s(1), a.s(0)), true);
        case META_SETPIXEL: return a.has(4) && (SetPixel(dc_, a.s(3), a.s(2), a.colour(0)), true);
        case META_RECTANGLE: return a.has(4) && (Rectangle(dc_, a.s(3), a.s(2), a.s(1), a.s(0)), true);
        case META_ELLIPSE: return a.has(4) && (Ellipse(dc_, a.s(3), a.s(2), a.s(1), a.s(0)), true);
        case META_ROUNDRECT:
            return a.has(6) && (RoundRect(dc_, a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0)), true);
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            if (!a.has(8)) return false;
            auto f = fn == META_ARC ? Arc : fn == META_PIE ? Pie : Chord;
            f(dc_, a.s(7), a.s(6), a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0));
            return true;
        }
        case META_EXCLUDECLIPRECT:
        case META_INTERSECTCLIPRECT: {
            if (!a.has(4)) return false;
            // Goes through the player's clip instead of calling the DC's clip function, since
            // otherwise own_ would miss the change and the next apply_clip would undo it.
            clip_rect(a.s(3), a.s(2), a.s(1), a.s(0), fn == META_EXCLUDECLIPRECT ? RGN_DIFF : RGN_AND);
            return true;
        }
        case META_OFFSETCLIPRGN: {
            if (!a.has(2)) return false;
            GdiLock lock;
            auto dc = dc_from_handle(dc_);
            if (dc && own_) {
                // An offset is a distance, so it is mapped as a vector, without the origin. The
                // result is in device units because own_ is kept in device space.
                const PointD d = dc->lp2dp.apply_vec(a.s(1), a.s(0));
                own_->offset(round_coord(d.x), round_coord(d.y));
                apply_clip();
            }
            return true;
        }
        case META_SELECTCLIPREGION:
            if (!a.has(1)) return false;
            // An index without a region resets the metafile's clip.
            select_region(a.u(0) < table_.size() ? table_[a.u(0)] : nullptr);
            return true;
        case META_POLYGON:
        case META_POLYLINE: {
            if (!a.has(1) || !a.has(1 + 2 * uint32_t(a.u(0)))) return false;
            const std::vector<POINT> pts = points(a, 1, a.u(0));
            (fn == META_POLYGON ? Polygon : Polyline)(dc_, pts.data(), int(pts.size()));
            return true;
        }
        case META_POLYPOLYGON: {
            if (!a.has(1) || !a.has(1 + uint32_t(a.u(0)))) return false;
            std::vector<INT> counts(a.u(0));
            uint32_t total = 0;
            for (size_t i = 0; i < counts.size(); ++i) total += counts[i] = a.u(uint32_t(1 + i));
            const uint32_t from = 1 + uint32_t(counts.size());
            if (!a.has(from + 2 * total)) return false;
            const std::vector<POINT> pts = points(a, from, total);
            PolyPolygon(dc_, pts.data(), counts.data(), int(counts.size()));
            return true;
        }
        case META_TEXTOUT: {
            if (!a.has(1)) return false;
            // The string is padded to whole words. For 5 characters words is 3, so the text fills
            // words 1 to 3, y is word 4 and x is word 5, and the record needs 6 words.
            const uint32_t count = a.u(0), words = (count + 1) / 2;
            if (!a.has(1 + words + 2)) return false;
            TextOutA(dc_, a.s(2 + words), a.s(1 + words), reinterpret_cast<const char*>(a.p + 2), int(count));
            return true;
        }
        case META_EXTTEXTOUT: {
            if (!a.has(4)) return false;
            const uint32_t count = a.u(2);
            const UINT options = a.u(3);
            uint32_t at = 4;
            RECT r{};
            // The rectangle is stored only when one of these options is set, and the string then
            // starts at word 8 instead of word 4. Unlike the positions, its words are in the order
            // left, top, right, bottom.
            const bool rect = options & (ETO_OPAQUE | ETO_CLIPPED);
            if (rect) {
                if (!a.has(8)) return false;
                r = {a.s(4), a.s(5), a.s(6), a.s(7)};
                at = 8;
            }
            const uint32_t words = (count + 1) / 2;
            if (!a.has(at + words)) return false;
            const char* s = reinterpret_cast<const char*>(a.p + 2 * at);
            // The spacing array is there only when the record holds it whole.
            std::vector<INT> dx;
            if (a.has(at + words + count)) {
                dx.resize(count);
                for (uint32_t i = 0; i < count; ++i) dx[i] = a.s(at + words + i);
            }
            ExtTextOutA(dc_, a.s(1), a.s(0), options, rect ? &r : nullptr, s, count, dx.empty() ? nullptr : dx.data());
            return true;
        }
        case META_PATBLT:
            return a.has(6) && (PatBlt(dc_, a.s(5), a.s(4), a.s(3), a.s(2), DWORD(a.u(0)) | DWORD(a.u(1)) << 16), true);
        case META_STRETCHDIB: {
            if (!a.has(11)) return false;
            const UINT usage = a.u(2);
            const uint8_t* dib = a.p + 22;
            // The fixed part is 11 words, which is 22 bytes. The check above makes sure that this
            // subtraction cannot go below zero.
            const size_t avail = 2 * size_t(a.n) - 22;
            if (!dib_fits(dib, avail, usage)) return true;  // a picture we cannot read is left out
            DibDesc d;
            parse_dib(dib, avail, usage, d);
            StretchDIBits(dc_, a.s(10), a.s(9), a.s(8), a.s(7), a.s(6), a.s(5), a.s(4), a.s(3), dib + d.header_bytes,
                          reinterpret_cast<const BITMAPINFO*>(dib), usage, DWORD(a.u(0)) | DWORD(a.u(1)) << 16);
            return true;
        }
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT: {
            const bool stretch = fn == META_DIBSTRETCHBLT;
            const uint32_t head = stretch ? 10 : 8;
            if (!a.has(head)) return true;  // the form without a picture draws nothing we keep
            const DWORD rop = DWORD(a.u(0)) | DWORD(a.u(1)) << 16;
            const uint32_t b = stretch ? 2 : 0;  // a stretch carries the source's extent
            // In a stretch the words 2 and 3 hold the source's height and width, which moves the
            // rest up by two: sy is word 4 and x is word 9. Without a stretch sy is word 2, x is
            // word 7, and the source's extent is taken as that of the target.
            const int sy = a.s(2 + b), sx = a.s(3 + b), h = a.s(4 + b), w = a.s(5 + b), y = a.s(6 + b), x = a.s(7 + b);
            const int sh = stretch ? a.s(2) : h, sw = stretch ? a.s(3) : w;
            const uint8_t* dib = a.p + 2 * head;
            const size_t avail = 2 * size_t(a.n) - 2 * head;
            if (avail == 0) {  // no source: a pattern blit
                PatBlt(dc_, x, y, w, h, rop);
                return true;
            }
            if (!dib_fits(dib, avail, DIB_RGB_COLORS)) return true;
            DibDesc d;
            parse_dib(dib, avail, DIB_RGB_COLORS, d);
            // The target's extent goes first and then the source's, the other way round from the
            // record. The pixels start right after the header and colours that parse_dib measured.
            StretchDIBits(dc_, x, y, w, h, sx, sy, sw, sh, dib + d.header_bytes, reinterpret_cast<const BITMAPINFO*>(dib),
                          DIB_RGB_COLORS, rop);
            return true;
        }
        case META_CREATEPENINDIRECT: {
            if (!a.has(5)) return false;
            LOGPEN lp{a.u(0), {a.s(1), a.s(2)}, a.colour(3)};
            enter(CreatePenIndirect(&lp));
            return true;
        }
        case META_CREATEBRUSHINDIRECT: {
            if (!a.has(4)) return false;
            LOGBRUSH lb{a.u(0), a.colour(1), ULONG_PTR(a.u(3))};
            // Only styles whose hatch is a number: for the others it would be a handle or an
            // address, which a file cannot give.
            const bool plain = lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED;
            // Other styles get a stock white brush rather than nothing, so the slot is filled and
            // the indexes of later objects still match the records that use them.
            enter(plain ? CreateBrushIndirect(&lb) : GetStockObject(WHITE_BRUSH));
            return true;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            if (!a.has(2)) return false;
            const uint8_t* dib = a.p + 4;
            const size_t avail = 2 * size_t(a.n) - 4;
            const UINT usage = a.u(1);
            HGDIOBJ h = dib_fits(dib, avail, usage) ? CreateDIBPatternBrushPt(dib, usage) : nullptr;
            // A null in the table would read as a free slot, and the next object would take this
            // one's index. The placeholder keeps the slot in use until the metafile deletes it.
            enter(h ? h : placeholder());
            return true;
        }
        case META_CREATEFONTINDIRECT: {
            // The face name is stored only as long as it is.
            uint8_t f[50] = {};
            // Copies at most 50 bytes into a zeroed buffer, so a shorter record reads as zeros in
            // the fields it lacks instead of ending the playback.
            std::memcpy(f, a.p, std::min<size_t>(2 * size_t(a.n), sizeof f));
            LOGFONTA lf{};
            lf.lfHeight = int16_t(word_at(f)), lf.lfWidth = int16_t(word_at(f + 2));
            lf.lfEscapement = int16_t(word_at(f + 4)), lf.lfOrientation = int16_t(word_at(f + 6));
            lf.lfWeight = int16_t(word_at(f + 8));
            // Copies the eight one-byte fields from lfItalic to lfPitchAndFamily in one go, as
            // they lie side by side in the structure and in the record.
            std::memcpy(&lf.lfItalic, f + 10, 8);
            // Takes 31 bytes, from 18 to 48 of the buffer. The last byte of lfFaceName stays zero
            // from the initialisation, so the name is terminated even when the record fills it.
            std::memcpy(lf.lfFaceName, f + 18, sizeof lf.lfFaceName - 1);
            enter(CreateFontIndirectA(&lf));
            return true;
        }
        // Palettes are not created, but the record still uses up a slot, as the metafile counts
        // the palette among its objects.
        case META_CREATEPALETTE: enter(placeholder()); return true;
        case META_CREATEREGION: {
            std::vector<RECT> rects;
            if (!read_region(a, rects)) return false;
            GdiLock lock;
            enter(region_object(Region::from_rects(rects)));
            return true;
        }
        case META_SELECTOBJECT:
            if (!a.has(1)) return false;
            // An index past the table, an empty slot or a placeholder leaves the DC's selection as
            // it is, and the playback goes on.
            if (a.u(0) < table_.size() && table_[a.u(0)] && table_[a.u(0)] != placeholder()) {
                // A region selected is the clip, as SelectClipRgn makes it.
                if (GetObjectType(table_[a.u(0)]) == OBJ_REGION) select_region(table_[a.u(0)]);
                else SelectObject(dc_, table_[a.u(0)]);
            }
            return true;
        case META_DELETEOBJECT:
            if (!a.has(1)) return false;
            if (a.u(0) < table_.size() && table_[a.u(0)]) {
                HGDIOBJ& h = table_[a.u(0)];
                // A selected object stays until the DC lets it go; the slot is free at once.
                if (h != placeholder()) DeleteObject(h);
                h = nullptr;
            }
            return true;
        default: return true;
        }
    }

private:
    // Marks a slot as taken by an object that has no handle here. It is not a real handle, so each
    // place that passes a table entry to a GDI call has to test for it first.
    static HGDIOBJ placeholder() { return reinterpret_cast<HGDIOBJ>(uintptr_t(1)); }

    // Reads n pairs of signed words, x before y, starting at word from. The caller must have
    // checked that the record holds from + 2 * n words.
    static std::vector<POINT> points(const Params& a, uint32_t from, uint32_t n)
    {
        std::vector<POINT> pts(n);
        for (uint32_t i = 0; i < n; ++i) pts[i] = {a.s(from + 2 * i), a.s(from + 2 * i + 1)};
        return pts;
    }

    // The metafile's own clip (device space, none: not clipped) inside the DC's clip from before
    // the playback. It goes through ExtSelectClipRgn so that a recording DC records it.
    void apply_clip()
    {
        // Four cases come out of this: both clips give their intersection, one alone is used as it
        // is, and with neither the null handle removes the DC's clip.
        std::optional<Region> clip = own_;
        if (outer_ && clip) clip = Region::combine(*outer_, *clip, RGN_AND);
        else if (outer_) clip = outer_;
        HRGN h = clip ? region_object(std::move(*clip)) : nullptr;
        ExtSelectClipRgn(dc_, h, RGN_COPY);
        // The temporary region belongs to this function and has served its purpose once the clip
        // is set; without this each clip record of a playback would leave an object behind.
        if (h) DeleteObject(h);
    }

    void select_region(HGDIOBJ h)
    {
        GdiLock lock;
        auto dc = dc_from_handle(dc_);
        if (!dc) return;
        // The rectangles are mapped with the DC's mapping at the moment of selection. Later window
        // or viewport records therefore leave the clip where it is on the surface.
        if (auto r = h && h != placeholder() ? obj_as<RegionObj>(h) : nullptr) own_ = region_to_device(*dc, r->rgn);
        else own_.reset();
        apply_clip();
    }

    // A logical rectangle combined into the metafile's clip as the DC's own clip functions do.
    void clip_rect(int l, int t, int r, int b, int mode)
    {
        GdiLock lock;
        auto dc = dc_from_handle(dc_);
        if (!dc) return;
        // With no clip yet, the combination starts from the DC's whole area, since excluding a
        // rectangle needs something to take it from.
        own_ = Region::combine(own_ ? *own_ : dc_everything(*dc), lp_rect_region(*dc, l, t, r, b), mode);
        apply_clip();
    }

    // An object gets the lowest free slot, which is how the metafile numbers its objects: with
    // slots 0 and 1 in use and 0 deleted, the next object becomes 0 again. The player owns the
    // handle from here on, also when the table is full.
    void enter(HGDIOBJ h)
    {
        for (HGDIOBJ& slot : table_)
            if (!slot) {
                slot = h;
                return;
            }
        // No free slot: the object is not kept.
        if (h && h != placeholder()) DeleteObject(h);
    }

    HDC dc_;
    int saved_;
    // The number of the metafile's own saves still open; the DC's save level is saved_ + depth_.
    int depth_ = 0;
    std::vector<HGDIOBJ> table_;
    // Both are in device space. An empty optional means no clip, which differs from an empty
    // region, where nothing would show.
    std::optional<Region> outer_, own_;
    std::vector<std::optional<Region>> own_saves_;
};

bool wmf_header_ok(const BYTE* data, size_t size)
{
    // The header is 9 words, 18 bytes, and its own length field must say the same, because the
    // records are read from offset 18. The size test comes first so that the fields below can be
    // read.
    if (!data || size < 18) return false;
    const uint16_t type = word_at(data), head = word_at(data + 2), version = word_at(data + 4);
    return (type == 1 || type == 2) && head == 9 && (version == 0x100 || version == 0x300);
}

}  // namespace

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data)
{
    GdiLock lock;
    if (!wmf_header_ok(data, size)) return SetLastError(ERROR_INVALID_DATA), nullptr;
    return static_cast<HMETAFILE>(insert_bits<MetaFileObj>(data, size));
}

UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT size, LPVOID buffer) { return get_bits<MetaFileObj>(hmf, size, buffer); }

BOOL DeleteMetaFile(HMETAFILE hmf) { return delete_bits<MetaFileObj>(hmf); }

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf)
{
    std::shared_ptr<MetaFileObj> mf;
    {
        GdiLock lock;
        // The shared pointer keeps the bytes alive for the whole playback, even if the handle is
        // deleted meanwhile, so the lock need not be held while the records are played.
        mf = obj_as<MetaFileObj>(hmf);
    }
    if (!mf || !dc_from_handle(hdc)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    const std::vector<uint8_t>& b = mf->bits;
    // All that the records change in the DC is undone by going back to this level, and the player
    // uses it as the floor for the metafile's restores.
    const int saved = SaveDC(hdc);
    bool ok = true;
    {
        // The word at offset 10 is the number of object slots the header declares, and the table
        // keeps that size throughout.
        Player player(hdc, word_at(b.data() + 10), saved);
        for (size_t at = 18; at + 6 <= b.size();) {
            const uint32_t words = dword_at(b.data() + at);
            const uint16_t fn = word_at(b.data() + at + 4);
            if (fn == 0) break;
            // The size counts the record's own 3 words of head. A smaller one would make words - 3
            // wrap round, and 0 would keep the loop at the same place. Dividing the rest by 2,
            // rather than doubling words, avoids an overflow on a huge size.
            if (words < 3 || words > (b.size() - at) / 2) {
                ok = false;
                break;
            }
            if (!player.play(fn, {b.data() + at + 6, words - 3})) {
                ok = false;
                break;
            }
            at += 2 * size_t(words);
        }
        // The DC lets the metafile's objects go before the player deletes them.
        RestoreDC(hdc, saved);
    }
    // False reports a malformed record, but what was drawn before it stays on the surface. Data
    // that runs out without an end record still counts as success.
    return ok ? TRUE : FALSE;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    GdiLock lock;
    // The header record: type 1, its size, the " EMF" signature at 40 and the file's length at 48.
    constexpr uint32_t kSignature = 0x464D4520;
    if (!data || size < 88 || dword_at(data) != 1 || dword_at(data + 40) != kSignature) return SetLastError(ERROR_INVALID_DATA), nullptr;
    const uint32_t head = dword_at(data + 4), bytes = dword_at(data + 48);
    if (head < 88 || head > size || bytes < head || bytes > size) return SetLastError(ERROR_INVALID_DATA), nullptr;
    // Stores the length the header gives, not the one passed in, so bytes after the end of the
    // metafile are dropped and GetEnhMetaFileBits returns the metafile alone.
    return static_cast<HENHMETAFILE>(insert_bits<EnhMetaFileObj>(data, bytes));
}

UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, LPBYTE buffer) { return get_bits<EnhMetaFileObj>(hemf, size, buffer); }

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) { return delete_bits<EnhMetaFileObj>(hemf); }

namespace {

// Enhanced metafile records as they are made.
class EmfOut {
public:
    std::vector<uint8_t> recs;
    uint32_t count = 0;

    // Writes one record: type, size in bytes, the fields as 32-bit values, then the tail. Sizes
    // must be multiples of 4, so a tail of 5 bytes counts as 8 in the size and gets 3 zero bytes
    // behind it.
    void rec(uint32_t type, const std::vector<int32_t>& fields, const uint8_t* tail = nullptr, size_t tail_bytes = 0)
    {
        const size_t size = 8 + 4 * fields.size() + ((tail_bytes + 3) & ~size_t(3));
        put(type), put(uint32_t(size));
        for (int32_t f : fields) put(uint32_t(f));
        if (tail_bytes) recs.insert(recs.end(), tail, tail + tail_bytes);
        recs.resize(recs.size() + (4 - tail_bytes % 4) % 4, 0);
        ++count;
    }
    // Adds the closing record and puts the header in front. The header comes last in time because
    // it holds the total size and the record count. The result also stays in recs, so this is to
    // be called once, after the last record.
    std::vector<uint8_t> bytes(const RECT& bounds, const RECT& frame, int handles)
    {
        rec(14, {0, 16, 20});
        std::vector<uint8_t> out;
        // Moves the records aside so that put() writes the header into an empty buffer; they are
        // appended again behind it.
        std::swap(out, recs);
        // These 22 values make the 88 bytes that the header gives as its own size. The total adds
        // that to the records' bytes, and count + 1 adds the header to the records counted so far.
        const int32_t head[22] = {1, 88, bounds.left, bounds.top, bounds.right, bounds.bottom, frame.left, frame.top,
                                  frame.right, frame.bottom, 0x464D4520, 0x10000, int32_t(88 + out.size()),
                                  int32_t(count + 1), handles, 0, 0, 0, 1280, 1024, 338, 270};
        for (int32_t v : head) put(uint32_t(v));
        recs.insert(recs.end(), out.begin(), out.end());
        return recs;
    }

private:
    void put(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) recs.push_back(uint8_t(v >> (8 * i)));
    }
};

// Points of a record as 16-bit pairs, x first.
std::vector<uint8_t> pairs(const Params& a, uint32_t from, uint32_t n) { return {a.p + 2 * from, a.p + 2 * (from + 2 * n)}; }

// One Windows metafile record as enhanced metafile records; false when it holds less than it
// claims. Objects take index slot + 1 (index 0 is the metafile's own).
// The slots of a Windows metafile's objects while it becomes an enhanced metafile, with the
// rectangles of the regions among them (logical units).
struct Slots {
    std::vector<bool> used;
    std::vector<std::optional<std::vector<RECT>>> regions;
};

// A region selected as the clip: an enhanced metafile keeps regions in device units, which the
// metafile's window settles only later, so the region goes as a clip path of its rectangles,
// which the playback maps as it maps the shapes.
void clip_to_region(EmfOut& e, const std::vector<RECT>* rects)
{
    if (!rects) {
        // A clip record without region data, in copy mode, takes the clip away.
        e.rec(75, {0, RGN_COPY});
        return;
    }
    e.rec(59, {});
    if (!rects->empty()) {
        // Four zeros for the bounds, the number of polygons and the number of points, then a count
        // of 4 for each rectangle. One rectangle gives 7 fields and 16 bytes of points, a record
        // of 8 + 28 + 16 = 52 bytes.
        std::vector<int32_t> f{0, 0, 0, 0, int32_t(rects->size()), int32_t(4 * rects->size())};
        std::vector<uint8_t> pts;
        for (const RECT& r : *rects) {
            f.push_back(4);
            for (LONG v : {r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom})
                pts.push_back(uint8_t(v)), pts.push_back(uint8_t(uint32_t(v) >> 8));
        }
        e.rec(91, f, pts.data(), pts.size());
    }
    e.rec(60, {});
    e.rec(67, {RGN_COPY});
}

// Translates one record, appends the result to e, and keeps the slots and the bounding box up to
// date. Records that have no counterpart here return true and add nothing; false means the record
// is too short and stops the conversion.
bool to_emf(uint16_t fn, const Params& a, EmfOut& e, Slots& objs, std::vector<int32_t>& box)
{
    std::vector<bool>& slots = objs.used;
    // Grows the box of what is drawn, in the metafile's logical units. SetWinMetaFileBits falls
    // back on it as the picture's window when no window extent was given.
    auto widen = [&](int32_t x, int32_t y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    // Takes the lowest free slot, the same rule the player uses, and returns slot + 1, or 0 when
    // none is free.
    auto enter = [&]() {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) return slots[i] = true, int32_t(i + 1);
        return int32_t(0);
    };
    // For records with a single signed word. The sign is carried into the 32-bit field, so a
    // relative restore of -1 stays -1.
    auto one = [&](uint32_t type) { return a.has(1) && (e.rec(type, {a.s(0)}), true); };
    switch (fn) {
    case META_SAVEDC: e.rec(33, {}); return true;
    case META_RESTOREDC: return one(34);
    case META_SETBKMODE: return one(18);
    case META_SETPOLYFILLMODE: return one(19);
    case META_SETROP2: return one(20);
    case META_SETSTRETCHBLTMODE: return one(21);
    case META_SETTEXTALIGN: return a.has(1) && (e.rec(22, {int32_t(a.u(0))}), true);
    case META_SETTEXTCOLOR: return a.has(2) && (e.rec(24, {int32_t(a.colour(0))}), true);
    case META_SETBKCOLOR: return a.has(2) && (e.rec(25, {int32_t(a.colour(0))}), true);
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
        if (!a.has(2)) return false;
        e.rec(fn == META_SETWINDOWORG ? 10 : 9, {a.s(1), a.s(0)});
        return true;
    case META_MOVETO:
    case META_LINETO:
        if (!a.has(2)) return false;
        e.rec(fn == META_MOVETO ? 27 : 54, {a.s(1), a.s(0)});
        widen(a.s(1), a.s(0));
        return true;
    case META_RECTANGLE:
    case META_ELLIPSE:
        if (!a.has(4)) return false;
        e.rec(fn == META_RECTANGLE ? 43 : 42, {a.s(3), a.s(2), a.s(1), a.s(0)});
        widen(a.s(3), a.s(2)), widen(a.s(1), a.s(0));
        return true;
    case META_ROUNDRECT:
        if (!a.has(6)) return false;
        e.rec(44, {a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0)});
        // The first two words are the size of the rounded corners, not a position, so they don't
        // widen the box. In the arc records below the start and end points are left out likewise.
        widen(a.s(5), a.s(4)), widen(a.s(3), a.s(2));
        return true;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
        if (!a.has(8)) return false;
        e.rec(fn == META_ARC ? 45 : fn == META_PIE ? 47 : 46, {a.s(7), a.s(6), a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0)});
        widen(a.s(7), a.s(6)), widen(a.s(5), a.s(4));
        return true;
    case META_POLYGON:
    case META_POLYLINE: {
        if (!a.has(1) || !a.has(1 + 2 * uint32_t(a.u(0)))) return false;
        const std::vector<uint8_t> pts = pairs(a, 1, a.u(0));
        e.rec(fn == META_POLYGON ? 86 : 87, {0, 0, 0, 0, a.u(0)}, pts.data(), pts.size());
        for (uint32_t i = 0; i < a.u(0); ++i) widen(a.s(1 + 2 * i), a.s(2 + 2 * i));
        return true;
    }
    case META_POLYPOLYGON: {
        if (!a.has(1) || !a.has(1 + uint32_t(a.u(0)))) return false;
        const uint32_t polys = a.u(0);
        std::vector<int32_t> f{0, 0, 0, 0, int32_t(polys), 0};
        uint32_t total = 0;
        for (uint32_t i = 0; i < polys; ++i) f.push_back(a.u(1 + i)), total += a.u(1 + i);
        if (!a.has(1 + polys + 2 * total)) return false;
        // The total is known only after the counts are read, so its field was set to 0 at first
        // and is filled in here. The counts lie between it and the points.
        f[5] = int32_t(total);
        const std::vector<uint8_t> pts = pairs(a, 1 + polys, total);
        e.rec(91, f, pts.data(), pts.size());
        for (uint32_t i = 0; i < total; ++i) widen(a.s(1 + polys + 2 * i), a.s(2 + polys + 2 * i));
        return true;
    }
    case META_TEXTOUT:
    case META_EXTTEXTOUT: {
        int32_t x = 0, y = 0;
        uint32_t count = 0, options = 0, at = 0;
        int32_t rc[4] = {0, 0, 0, 0};
        if (fn == META_TEXTOUT) {
            if (!a.has(1)) return false;
            count = a.u(0), at = 1;
            if (!a.has(1 + (count + 1) / 2 + 2)) return false;
            y = a.s(1 + (count + 1) / 2), x = a.s(2 + (count + 1) / 2);
        } else {
            if (!a.has(4)) return false;
            y = a.s(0), x = a.s(1), count = a.u(2), options = a.u(3) & (ETO_OPAQUE | ETO_CLIPPED), at = 4;
            if (options) {
                if (!a.has(8)) return false;
                rc[0] = a.s(4), rc[1] = a.s(5), rc[2] = a.s(6), rc[3] = a.s(7), at = 8;
            }
            if (!a.has(at + (count + 1) / 2)) return false;
        }
        // The 17 fields and the 8 bytes of type and size make 76, which is the offset given for
        // the string, as it follows directly as the tail. Adding a field would mean changing that
        // number too.
        e.rec(83, {0, 0, 0, 0, GM_COMPATIBLE, 0, 0, x, y, int32_t(count), 76, int32_t(options), rc[0], rc[1], rc[2], rc[3], 0},
              a.p + 2 * at, count);
        widen(x, y);
        return true;
    }
    case META_CREATEPENINDIRECT:
        if (!a.has(5)) return false;
        e.rec(38, {enter(), a.u(0), a.s(1), 0, int32_t(a.colour(3))});
        return true;
    case META_CREATEBRUSHINDIRECT:
        if (!a.has(4)) return false;
        // Null and hatched brushes keep their style; the others become solid, because the record
        // has no room for a pattern.
        e.rec(39, {enter(), a.u(0) == BS_NULL || a.u(0) == BS_HATCHED ? a.u(0) : BS_SOLID, int32_t(a.colour(1)), a.u(3)});
        return true;
    case META_CREATEFONTINDIRECT: {
        uint8_t f[50] = {};
        std::memcpy(f, a.p, std::min<size_t>(2 * size_t(a.n), sizeof f));
        std::vector<uint8_t> tail(8 + 64 + 320, 0);
        std::memcpy(tail.data(), f + 10, 8);
        // Widens the name to 16-bit characters by leaving each high byte zero. It stops at the
        // first zero or after 31 characters, so the 64-byte name field stays terminated.
        for (int i = 0; i < 31 && f[18 + i]; ++i) tail[8 + 2 * i] = f[18 + i];
        e.rec(82, {enter(), int16_t(word_at(f)), int16_t(word_at(f + 2)), int16_t(word_at(f + 4)), int16_t(word_at(f + 6)),
                   int16_t(word_at(f + 8))}, tail.data(), tail.size());
        return true;
    }
    case META_CREATEREGION: {
        std::vector<RECT> rects;
        if (!read_region(a, rects)) return false;
        const int32_t index = enter();
        // A white brush keeps the numbering; the region itself stays here until selected.
        e.rec(39, {index, BS_SOLID, 0xFFFFFF, 0});
        // Disjoint, so that the path covers them alike in either fill mode.
        if (index) objs.regions[size_t(index - 1)] = Region::from_rects(rects).rects();
        return true;
    }
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
        // Kept as a white brush so that the numbering holds.
        e.rec(39, {enter(), BS_SOLID, 0xFFFFFF, 0});
        return true;
    case META_SELECTOBJECT:
        if (!a.has(1)) return false;
        if (a.u(0) < slots.size() && objs.regions[a.u(0)]) clip_to_region(e, &*objs.regions[a.u(0)]);
        else if (a.u(0) < slots.size() && slots[a.u(0)]) e.rec(37, {a.u(0) + 1});
        return true;
    case META_SELECTCLIPREGION:
        if (!a.has(1)) return false;
        clip_to_region(e, a.u(0) < slots.size() && objs.regions[a.u(0)] ? &*objs.regions[a.u(0)] : nullptr);
        return true;
    case META_OFFSETCLIPRGN:
        if (!a.has(2)) return false;
        e.rec(26, {a.s(1), a.s(0)});
        return true;
    case META_DELETEOBJECT:
        if (!a.has(1)) return false;
        if (a.u(0) < slots.size() && slots[a.u(0)]) {
            e.rec(40, {a.u(0) + 1});
            slots[a.u(0)] = false;
            // The slot may next go to a pen or brush. A region left here would make selecting that
            // object set a clip instead.
            objs.regions[a.u(0)].reset();
        }
        return true;
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT:
        if (!a.has(4)) return false;
        e.rec(fn == META_INTERSECTCLIPRECT ? 30 : 29, {a.s(3), a.s(2), a.s(1), a.s(0)});
        return true;
    case META_STRETCHDIB: {
        if (!a.has(11)) return false;
        const UINT usage = a.u(2);
        const uint8_t* dib = a.p + 22;
        const size_t avail = 2 * size_t(a.n) - 22;
        DibDesc d;
        // The same test as dib_fits, written out because the sizes in d are needed below. A
        // picture that fails it is left out and the conversion goes on.
        if (!parse_dib(dib, avail, usage, d) || d.header_bytes + d.image_bytes > avail) return true;
        const int32_t hb = int32_t(d.header_bytes), ib = int32_t(d.image_bytes);
        const DWORD rop = DWORD(a.u(0)) | DWORD(a.u(1)) << 16;
        // The 18 fields and the 8 bytes of type and size make 80, where the header and colours
        // start; the pixels follow at 80 + hb. Both go out as one tail, as they already lie
        // together in the source.
        e.rec(81, {0, 0, 0, 0, a.s(10), a.s(9), a.s(6), a.s(5), a.s(4), a.s(3), 80, hb, 80 + hb, ib, int32_t(usage), int32_t(rop), a.s(8), a.s(7)},
              dib, size_t(hb + ib));
        // The second corner is origin plus extent, and widen takes the corners in either order, so
        // a mirrored picture with a negative extent is covered too.
        widen(a.s(10), a.s(9)), widen(a.s(10) + a.s(8), a.s(9) + a.s(7));
        return true;
    }
    // Map modes and viewports stay out: the picture's window maps onto its frame.
    default: return true;
    }
}

}  // namespace

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp)
{
    (void)ref;
    if (!wmf_header_ok(data, size)) return SetLastError(ERROR_INVALID_DATA), nullptr;
    try {
        EmfOut e;
        Slots slots{std::vector<bool>(word_at(data + 10), false), {}};
        slots.regions.resize(slots.used.size());
        // Starts inside out, so that the first point sets all four sides. If left exceeds right
        // afterwards, nothing was drawn.
        std::vector<int32_t> box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        int32_t win[4] = {0, 0, 0, 0};
        bool org = false, ext = false;
        e.rec(17, {MM_ANISOTROPIC});
        for (size_t at = 18; at + 6 <= size;) {
            const uint32_t words = dword_at(data + at);
            const uint16_t fn = word_at(data + at + 4);
            // A malformed record ends the loop but not the conversion: what was translated before
            // it still becomes a metafile, whereas PlayMetaFile reports a failure.
            if (fn == 0 || words < 3 || words > (size - at) / 2) break;
            const Params a{data + at + 6, words - 3};
            // Remembers the origin and extent for the frame. Later window records overwrite
            // earlier ones, so the last of each counts.
            if (fn == META_SETWINDOWORG && a.has(2)) win[0] = a.s(1), win[1] = a.s(0), org = true;
            if (fn == META_SETWINDOWEXT && a.has(2)) win[2] = a.s(1), win[3] = a.s(0), ext = true;
            if (!to_emf(fn, a, e, slots, box)) break;
            at += 2 * size_t(words);
        }
        // The picture is the metafile's window, else what it draws.
        if (!ext) {
            // An empty picture gets a window of one unit, so that the extents written below are
            // not zero.
            if (box[0] > box[2]) box = {0, 0, 1, 1};
            win[0] = box[0], win[1] = box[1], win[2] = box[2] - box[0], win[3] = box[3] - box[1];
        } else if (!org) {
            win[0] = win[1] = 0;
        }
        // Its frame from the picture block in 1/100 mm, else at 96 dpi.
        RECT frame{0, 0, std::abs(win[2]) * 2540 / 96, std::abs(win[3]) * 2540 / 96};
        if (mfp && (mfp->mm == MM_ANISOTROPIC || mfp->mm == MM_ISOTROPIC) && mfp->xExt > 0 && mfp->yExt > 0)
            frame = {0, 0, mfp->xExt, mfp->yExt};
        // Bounds are inclusive pixels. A window 96 units wide gives a frame of 2540 and bounds
        // from 0 to 95, and the viewport extent below adds the 1 again. The maximum keeps at least
        // one pixel for a tiny frame.
        const RECT bounds{0, 0, std::max<LONG>(1, frame.right * 96 / 2540) - 1, std::max<LONG>(1, frame.bottom * 96 / 2540) - 1};
        // The window onto the picture's bounds, before the records: a window record of the
        // metafile's own keeps its place.
        EmfOut head;
        head.rec(10, {win[0], win[1]});
        head.rec(9, {win[2], win[3]});
        head.rec(11, {bounds.right + 1, bounds.bottom + 1});
        head.recs.insert(head.recs.end(), e.recs.begin(), e.recs.end());
        // The records were copied as raw bytes, past rec(), so their number has to be added by
        // hand for the header's count to be right.
        head.count += e.count;
        const std::vector<uint8_t> emf = head.bytes(bounds, frame, int(slots.used.size() + 1));
        GdiLock lock;
        return static_cast<HENHMETAFILE>(insert_bits<EnhMetaFileObj>(emf.data(), emf.size()));
    } catch (const std::bad_alloc&) {
        // The buffers grow with the input, so a failed allocation is turned into an error code
        // here instead of leaving through the API as an exception.
        return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    }
}
