// Recording device contexts: the calls made on one become the records of an enhanced metafile.
// The DC has no surface, so its own state follows every call as on any DC while nothing is
// painted; each drawing entry point hands its arguments here first.

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "vxwin/errors.h"
#include "vxwin/gdifont.h"
#include "vxwin/metafile.h"
#include "vxwin/path.h"

namespace vxwin::gdi {

namespace {

// Number of live recorders. While it is zero, recorder() returns at once, so drawing on ordinary
// DCs costs one atomic load instead of a handle lookup and a cast.
std::atomic<int> g_recorders{0};

class RecordingDc : public Dc {
public:
    RecordingDc() { ++g_recorders; }
    ~RecordingDc() override { --g_recorders; }

    std::vector<uint8_t> recs;
    uint32_t count = 0;
    // Holding the shared_ptr keeps each recorded object alive until the recorder goes, so a later
    // object can't reuse its address and be mistaken for it in index_of.
    std::vector<std::pair<std::shared_ptr<GdiObject>, uint32_t>> handles;  // objects by their index
    std::string file;
    RECT frame{0, 0, 0, 0};
    bool has_frame = false;
    std::string desc;
    // Both boxes start inside out, so the first point sets all four sides and min <= max is the
    // test for "something was drawn".
    double bx0 = 1e18, by0 = 1e18, bx1 = -1e18, by1 = -1e18;  // what was drawn, device pixels
    double px0 = 1e18, py0 = 1e18, px1 = -1e18, py1 = -1e18;  // the drawing call under way

    void put(uint32_t v)
    {
        // Bytes are written low first by shifting, which gives the metafile's little-endian order
        // on any host.
        for (int i = 0; i < 4; ++i) recs.push_back(uint8_t(v >> (8 * i)));
    }
    // Appends one record: type, total size in bytes, the fields, then the tail padded to a
    // multiple of four. Five fields and a 10-byte tail give 8 + 20 + 12 = 40, with two zero bytes
    // of padding. The size must agree with what is appended, since a reader steps from record to
    // record by it.
    void rec(uint32_t type, std::initializer_list<int32_t> fields, const void* tail, size_t n)
    {
        put(type), put(uint32_t(8 + 4 * fields.size() + ((n + 3) & ~size_t(3))));
        for (int32_t f : fields) put(uint32_t(f));
        if (n) recs.insert(recs.end(), static_cast<const uint8_t*>(tail), static_cast<const uint8_t*>(tail) + n);
        // The outer % 4 turns a padding of 4 into 0 when the tail already ends on a boundary.
        recs.resize(recs.size() + (4 - n % 4) % 4, 0);
        ++count;
    }
    // The points of one drawing call widen its box; commit adds what of it the clip lets through
    // to the bounds, which are what the picture shows.
    void widen(double x, double y) { widen_device(lp2dp.apply(x, y)); }
    void widen_device(PointD p)
    {
        px0 = std::min(px0, p.x), py0 = std::min(py0, p.y), px1 = std::max(px1, p.x), py1 = std::max(py1, p.y);
    }
    // Ends a drawing call: a box from x 10 to 50 under a clip from 20 to 30 adds only 20 to 30 to
    // the bounds. A box wholly outside the clip comes out inverted and adds nothing.
    void commit()
    {
        if (st.has_clip) {
            const RECT c = st.clip.box();
            px0 = std::max(px0, double(c.left)), py0 = std::max(py0, double(c.top));
            px1 = std::min(px1, double(c.right)), py1 = std::min(py1, double(c.bottom));
        }
        // A path being made draws nothing yet.
        if (px0 <= px1 && py0 <= py1 && !(st.has_clip && st.clip.empty()) && !in_path())
            bx0 = std::min(bx0, px0), by0 = std::min(by0, py0), bx1 = std::max(bx1, px1), by1 = std::max(by1, py1);
        // Reset even when nothing was added, or the next call would inherit this one's points.
        px0 = py0 = 1e18, px1 = py1 = -1e18;
    }
    // The index of obj in the metafile, made with its creation record the first time.
    uint32_t index_of(const std::shared_ptr<GdiObject>& obj);
};

// Null for a handle that is not a recording DC, which the emf_record functions take as "nothing to
// do".
std::shared_ptr<RecordingDc> recorder(HDC hdc)
{
    if (!g_recorders.load()) return nullptr;
    return std::dynamic_pointer_cast<RecordingDc>(obj_get(hdc));
}

// Objects are matched by identity, not by value, so two equal pens get two indices. Index 0
// belongs to the metafile itself, hence numbering from 1, and it doubles here as the answer for
// kinds of object that have no creation record.
uint32_t RecordingDc::index_of(const std::shared_ptr<GdiObject>& obj)
{
    for (const auto& [o, i] : handles)
        if (o == obj) return i;
    const uint32_t index = uint32_t(handles.size() + 1);
    if (auto pen = std::dynamic_pointer_cast<PenObj>(obj)) {
        if (pen->extended)
            rec(95, {int32_t(index), 0, 0, 0, 0, int32_t(pen->style), pen->width, int32_t(pen->brush.lbStyle),
                     int32_t(pen->color), 0, 0}, nullptr, 0);
        else
            rec(38, {int32_t(index), int32_t(pen->style), pen->width, 0, int32_t(pen->color)}, nullptr, 0);
    } else if (auto brush = std::dynamic_pointer_cast<BrushObj>(obj)) {
        // Any other style, such as a pattern, is recorded as a solid brush in the object's color.
        const bool plain = brush->style == BS_SOLID || brush->style == BS_NULL || brush->style == BS_HATCHED;
        rec(39, {int32_t(index), int32_t(plain ? brush->style : BS_SOLID), int32_t(brush->color), brush->hatch}, nullptr, 0);
    } else if (obj->type() == OBJ_FONT) {
        LOGFONTA lf{};
        obj->get_object(sizeof lf, &lf);
        // The tail carries the eight one-byte LOGFONT members, then the face name as 32 UTF-16
        // units; what follows stays zero.
        std::vector<uint8_t> tail(8 + 64 + 320, 0);
        std::memcpy(tail.data(), &lf.lfItalic, 8);
        // Each character lands on the low byte of its 16-bit unit. Stopping at 31 leaves the last
        // unit zero as the terminator.
        for (int i = 0; i < 31 && lf.lfFaceName[i]; ++i) tail[8 + 2 * i] = uint8_t(lf.lfFaceName[i]);
        rec(82, {int32_t(index), lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight}, tail.data(), tail.size());
    } else {
        return 0;
    }
    // Entered only after the creation record is written, so an unsupported object uses up no index
    // and the next index stays handles.size() + 1.
    handles.emplace_back(obj, index);
    return index;
}

}  // namespace

bool emf_recording(HDC hdc) { return g_recorders.load() && recorder(hdc) != nullptr; }

// Records without touching the bounds; calls that paint go through the variants below, which also
// widen the box.
void emf_record(HDC hdc, uint32_t type, std::initializer_list<int32_t> fields, const void* tail, size_t tail_bytes)
{
    if (auto r = recorder(hdc)) r->rec(type, fields, tail, tail_bytes);
}

void emf_record_box(HDC hdc, uint32_t type, std::initializer_list<int32_t> fields)
{
    auto r = recorder(hdc);
    if (!r) return;
    r->rec(type, fields, nullptr, 0);
    // The first four fields are a rectangle.
    const int32_t* f = fields.begin();
    if (fields.size() >= 4) r->widen(f[0], f[1]), r->widen(f[2], f[3]), r->commit();
}

// Needs the path still in the DC's state, so it has to run before the caller discards it. The
// points are already in device space and must not go through lp2dp again.
void emf_record_path(HDC hdc, uint32_t type)
{
    auto r = recorder(hdc);
    if (!r) return;
    r->rec(type, {0, 0, 0, 0}, nullptr, 0);
    // What the path paints is where its points lie (device space).
    if (r->st.path_state != 2) return;
    for (const PointD& p : r->st.path.pts) r->widen_device(p);
    r->commit();
}

// With npolys zero, counts is not read and may be null. Otherwise n is the total over all polygons
// and the counts come first in the tail: polygons of 3 and 4 points give 8 bytes of counts and 56
// of points, the first point at offset 8.
void emf_record_points(HDC hdc, uint32_t type, const POINT* pts, size_t n, const INT* counts, size_t npolys)
{
    auto r = recorder(hdc);
    if (!r || !pts) return;
    std::vector<uint8_t> tail(4 * npolys + 8 * n);
    for (size_t i = 0; i < npolys; ++i) std::memcpy(tail.data() + 4 * i, &counts[i], 4);
    for (size_t i = 0; i < n; ++i) {
        const int32_t xy[2] = {pts[i].x, pts[i].y};
        std::memcpy(tail.data() + 4 * npolys + 8 * i, xy, 8);
        r->widen(pts[i].x, pts[i].y);
    }
    r->commit();
    if (npolys) r->rec(type, {0, 0, 0, 0, int32_t(npolys), int32_t(n)}, tail.data(), tail.size());
    else r->rec(type, {0, 0, 0, 0, int32_t(n)}, tail.data(), tail.size());
}

// A stock object is named by its number with the high bit set and needs no creation record. It is
// looked for first, so that it never takes an index in handles.
void emf_record_select(HDC hdc, HGDIOBJ obj)
{
    auto r = recorder(hdc);
    if (!r) return;
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
        if (stock_object(i) == obj) {
            r->rec(37, {int32_t(0x80000000u | uint32_t(i))}, nullptr, 0);
            return;
        }
    auto o = obj_get(obj);
    if (!o) return;
    // The creation record, if one is needed, is written inside index_of and so precedes the
    // selection that refers to it. Index 0 means the object can't be recorded, and the selection
    // is left out.
    if (const uint32_t index = r->index_of(o)) r->rec(37, {int32_t(index)}, nullptr, 0);
}

void emf_record_dib(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                    const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
    auto r = recorder(hdc);
    if (!r || !bmi || !bits) return;
    DibDesc d;
    // The header tells its own length; the table and bits follow as it says.
    if (!parse_dib(bmi, 124 + 256 * 4, usage, d)) return;
    std::vector<uint8_t> tail(static_cast<const uint8_t*>(static_cast<const void*>(bmi)),
                              static_cast<const uint8_t*>(static_cast<const void*>(bmi)) + d.header_bytes);
    tail.insert(tail.end(), static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + d.image_bytes);
    const int32_t hb = int32_t(d.header_bytes), ib = int32_t(d.image_bytes);
    // The 8-byte record head and 18 fields make 80 bytes, so the bitmap header starts at offset 80
    // and the bits right behind it. A 40-byte header with 16 bytes of pixels gives 80, 40, 120,
    // 16.
    r->rec(81, {0, 0, 0, 0, x, y, sx, sy, sw, sh, 80, hb, 80 + hb, ib, int32_t(usage), int32_t(rop), w, h}, tail.data(), tail.size());
    r->widen(x, y), r->widen(x + w, y + h), r->commit();
}

// Copies the source pixels into the record at once, so later drawing on the source doesn't change
// the picture. A source without a surface, such as another recording DC, or an extent outside 1 to
// 16384 records nothing.
void emf_record_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    auto r = recorder(dst);
    if (!r) return;
    auto s = dc_from_handle(src);
    if (!s || !s->surface || sw <= 0 || sh <= 0 || sw > 16384 || sh > 16384) return;
    // The source's pixels as a top-down picture of 32 bits.
    const BlitSource b = dc_blit_source(*s, *r);
    // Pixels that lie outside the source stay white.
    std::vector<uint32_t> px(size_t(sw) * size_t(sh), 0x00FFFFFF);
    SurfaceAccess access(*s->surface);
    for (int row = 0; row < sh; ++row) {
        const int yy = sy + row + s->origin.y;
        if (yy < 0 || yy >= b.height) continue;
        const uint32_t* line = b.row(yy);
        for (int col = 0; col < sw; ++col) {
            const int xx = sx + col + s->origin.x;
            if (xx >= 0 && xx < b.width) px[size_t(row) * sw + col] = line[xx] & kPixelMask;
        }
    }
    // The negative height marks the rows as top-down, the order in which px was filled. Rows of
    // 32-bit pixels need no padding, so px serves as the bits unchanged.
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih, bih.biWidth = sw, bih.biHeight = -sh, bih.biPlanes = 1, bih.biBitCount = 32;
    // The source offset is zero because px already holds just the requested part.
    emf_record_dib(dst, x, y, w, h, 0, 0, sw, sh, px.data(), reinterpret_cast<const BITMAPINFO*>(&bih), DIB_RGB_COLORS, rop);
}

void emf_record_fill(HDC hdc, const RECT& rc, HGDIOBJ brush)
{
    auto r = recorder(hdc);
    if (!r) return;
    // A rectangle in the brush without an outline; the DC's own objects come back afterwards.
    r->rec(33, {}, nullptr, 0);
    // Select records stand between the save and restore records, so playback gets its former brush
    // and pen back. The recorder's own selected objects are not touched.
    emf_record_select(hdc, brush);
    r->rec(37, {int32_t(0x80000000u | NULL_PEN)}, nullptr, 0);
    // With a null pen a rectangle paints one pixel less at the right and bottom, which the + 1
    // makes up for: a fill of 0,0,10,10 is recorded as 0,0,11,11 and covers 10 by 10 pixels.
    emf_record_box(hdc, 43, {rc.left, rc.top, rc.right + 1, rc.bottom + 1});
    r->rec(34, {-1}, nullptr, 0);
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

// The capabilities come from ref, or from the display when ref is null or names no DC; they later
// set the scale between pixels and millimetres. The file name is only kept here, and the file is
// opened on closing.
HDC CreateEnhMetaFileA(HDC ref, LPCSTR file, const RECT* frame, LPCSTR desc)
{
    GdiLock lock;
    auto r = std::make_shared<RecordingDc>();
    r->kind = DcKind::metafile;
    auto refdc = ref ? dc_from_handle(ref) : nullptr;
    r->caps = refdc ? refdc->caps : display_caps();
    r->caps.technology = DT_METAFILE;
    if (file) r->file = file;
    if (frame) r->frame = *frame, r->has_frame = true;
    if (desc) r->desc = desc;
    return register_dc(r);
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc)
{
    std::shared_ptr<RecordingDc> r;
    {
        GdiLock lock;
        r = recorder(hdc);
    }
    if (!r) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
    const DeviceCaps& c = r->caps;
    // Hundredths of a millimetre per pixel: 320 mm across 1280 pixels gives 25, so a picture 200
    // pixels wide has a frame of 5000. Without usable capabilities 96 pixels per inch is assumed.
    const double mm_x = c.horzsize > 0 && c.horzres > 0 ? 100.0 * c.horzsize / c.horzres : 2540.0 / 96;
    const double mm_y = c.vertsize > 0 && c.vertres > 0 ? 100.0 * c.vertsize / c.vertres : 2540.0 / 96;
    // The bounds are what was drawn; the frame is the caller's, else the bounds in 1/100 mm.
    RECT bounds{0, 0, 0, 0}, frame = r->frame;
    // If nothing was drawn, the bounds are derived from the caller's frame; without a frame both
    // rectangles stay zero.
    if (r->bx0 <= r->bx1)
        bounds = {round_coord(r->bx0), round_coord(r->by0), round_coord(r->bx1), round_coord(r->by1)};
    else if (r->has_frame)
        bounds = {LONG(frame.left / mm_x), LONG(frame.top / mm_y), LONG(frame.right / mm_x), LONG(frame.bottom / mm_y)};
    if (!r->has_frame)
        frame = {LONG(bounds.left * mm_x), LONG(bounds.top * mm_y), LONG(bounds.right * mm_x), LONG(bounds.bottom * mm_y)};
    // The description, UTF-16 with its terminating zero, behind the header record.
    std::vector<uint8_t> desc;
    for (char ch : r->desc) desc.push_back(uint8_t(ch)), desc.push_back(0);
    if (!r->desc.empty()) desc.push_back(0), desc.push_back(0);
    desc.resize((desc.size() + 3) & ~size_t(3), 0);
    // The end record has to be added before the header is built, because the header states the
    // final byte size and record count. Its last field, 20, is its own size.
    r->rec(14, {0, 16, 20}, nullptr, 0);
    // The fixed part of the header is 22 values of four bytes. A four-letter description adds 10
    // bytes padded to 12, making 100.
    const uint32_t head = uint32_t(88 + desc.size());
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put(1), put(head);
    for (LONG v : {bounds.left, bounds.top, bounds.right, bounds.bottom, frame.left, frame.top, frame.right, frame.bottom})
        put(uint32_t(v));
    // The header is not in recs, so it is added to both the size and the count. The handle count
    // below likewise includes the reserved slot 0.
    put(0x464D4520), put(0x10000), put(uint32_t(head + r->recs.size())), put(r->count + 1);
    put(uint32_t(r->handles.size() + 1)), put(desc.empty() ? 0 : uint32_t(r->desc.size() + 1)), put(desc.empty() ? 0 : 88), put(0);
    put(uint32_t(c.horzres)), put(uint32_t(c.vertres)), put(uint32_t(c.horzsize)), put(uint32_t(c.vertsize));
    out.insert(out.end(), desc.begin(), desc.end());
    out.insert(out.end(), r->recs.begin(), r->recs.end());
    const std::string file = r->file;
    // Gives up this function's reference before the DC is deleted. c refers into the recorder and
    // must not be used from here on.
    r.reset();
    DeleteDC(hdc);
    if (!file.empty()) {
        std::ofstream f(vxwin::path_to_native_target(file), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        // A failed open or write leaves the stream failed, so this one test covers them as well as
        // the flush. The DC is already gone by then, and the caller can't retry the close.
        if (!f.flush()) return SetLastError(ERROR_WRITE_FAULT), nullptr;
    }
    return SetEnhMetaFileBits(UINT(out.size()), out.data());
}
