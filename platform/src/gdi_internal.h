#pragma once
// The drawing core shared by every kind of device context: objects and their handle table,
// 32-bit surfaces, rectangle-list regions, paths, the DC record with its state, coordinate
// transforms and the span painters that all drawing ends in. Memory DCs are built here; window
// DCs (a desktop framebuffer with a window origin and visible region), printer DCs and the text
// code reuse it.
//
// Coordinate spaces: logical (what the program passes) -> world transform -> page space ->
// window/viewport mapping -> device space (relative to the DC origin) -> + Dc::origin -> surface
// space (pixels of the surface). Painting functions below take surface coordinates; paths and the
// user clip region are kept in device space, as Windows keeps them.
//
// Locking: every entry point takes GdiLock before it touches an object or a surface, so that a
// worker thread may draw too. The lock is recursive.
//
// A drawing entry point looks like this:
//     GdiLock lock;
//     auto dc = dc_from_handle(hdc);            // null: SetLastError and fail
//     if (!dc) return FALSE;
//     DrawScope scope(*dc);                      // surface access + dirty area report
//     ... paint_span / fill_polygons / blend_span ...

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "vxwin/gdi.h"

namespace vxwin::gdi {

// ---------------------------------------------------------------- locking

std::recursive_mutex& gdi_mutex();

class GdiLock {
public:
    GdiLock() : lock_(gdi_mutex()) {}

private:
    std::lock_guard<std::recursive_mutex> lock_;
};

// ---------------------------------------------------------------- pixels
// Surface pixels are 32-bit BGRX as a 32-bit BI_RGB DIB holds them: 0x00RRGGBB in a uint32_t.
// The X byte is kept 0.

inline uint32_t pixel_from_colorref(COLORREF c) {
    return ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu);
}
inline COLORREF colorref_from_pixel(uint32_t p) {
    return ((p >> 16) & 0xffu) | (p & 0xff00u) | ((p & 0xffu) << 16);
}
constexpr uint32_t kPixelMask = 0x00ffffffu;
constexpr uint32_t kWhitePixel = 0x00ffffffu;

// ---------------------------------------------------------------- geometry helpers

struct PointD {
    double x = 0;
    double y = 0;
};

// A 2-D affine map: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy (XFORM's convention).
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    PointD apply(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
    PointD apply(PointD p) const { return apply(p.x, p.y); }
    // Vector part only.
    PointD apply_vec(double x, double y) const { return {x * m11 + y * m21, x * m12 + y * m22}; }
    double det() const { return m11 * m22 - m12 * m21; }
    bool invertible() const;
    Affine inverse() const;
    // First this, then b.
    Affine then(const Affine& b) const;
    bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    // No rotation or shear: axis-aligned rectangles stay axis-aligned.
    bool axis_aligned() const { return m12 == 0 && m21 == 0; }
};

// A coordinate rounded half up, kept within 2^30 so that far-off values never overflow.
inline LONG round_coord(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v > 1073741824.0) v = 1073741824.0;
    if (v < -1073741824.0) v = -1073741824.0;
    return static_cast<LONG>(std::floor(v + 0.5));
}
inline POINT round_point(PointD p) { return {round_coord(p.x), round_coord(p.y)}; }

inline bool rect_empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT rect_intersect(const RECT& a, const RECT& b);
RECT rect_union(const RECT& a, const RECT& b);  // an empty rectangle counts as nothing
RECT rect_normalized(int l, int t, int r, int b);

// ---------------------------------------------------------------- regions
// A region is a list of rectangles in y-x bands: sorted by top, then left; rectangles of one band
// share top and bottom, do not touch or overlap, and equal neighbouring bands are merged.
// Coordinates are whatever space the owner keeps (device space for the user clip, surface space
// for visible regions).

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { set_rect(r); }

    void clear() { rects_.clear(), box_ = {0, 0, 0, 0}; }
    void set_rect(const RECT& r);
    bool empty() const { return rects_.empty(); }
    const RECT& box() const { return box_; }
    const std::vector<RECT>& rects() const { return rects_; }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int complexity() const;
    void offset(int dx, int dy);
    bool contains(int x, int y) const;
    bool intersects(const RECT& r) const;
    bool operator==(const Region& o) const;

    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY (a).
    static Region combine(const Region& a, const Region& b, int mode);
    // From rows of spans: spans[y - top] holds sorted, disjoint [x0, x1) pairs of that row.
    static Region from_rows(int top, const std::vector<std::vector<int>>& spans);
    // From spans [x0, x1) of rows y, ordered by y then x, disjoint (touching ones are merged).
    struct Span {
        int y, x0, x1;
    };
    static Region from_spans(const std::vector<Span>& spans);
    // From any rectangles (may overlap, any order).
    static Region from_rects(const std::vector<RECT>& rects);

    // Calls f(x0, x1) for each part of [x0, x1) in row y that lies inside the region.
    template <class F>
    void clip_span(int y, int x0, int x1, F&& f) const {
        if (x0 >= x1 || y < box_.top || y >= box_.bottom) return;
        if (rects_.size() == 1) {
            const int a = x0 > box_.left ? x0 : box_.left, b = x1 < box_.right ? x1 : box_.right;
            if (a < b) f(a, b);
            return;
        }
        for (size_t i = band_index(y); i < rects_.size() && rects_[i].top <= y; ++i) {
            const RECT& r = rects_[i];
            if (r.right <= x0) continue;
            if (r.left >= x1) break;
            f(r.left > x0 ? r.left : x0, r.right < x1 ? r.right : x1);
        }
    }

private:
    friend struct RegionBuilder;
    size_t band_index(int y) const;  // first rectangle of the band holding y (or past it)
    void recompute_box();

    std::vector<RECT> rects_;
    RECT box_{0, 0, 0, 0};
};

// ---------------------------------------------------------------- paths
// Points in device space (not yet moved by the DC origin), with the PT_* types of GetPath.

class Path {
public:
    std::vector<PointD> pts;
    std::vector<BYTE> types;

    bool empty() const { return pts.empty(); }
    void clear() { pts.clear(), types.clear(), figure_open_ = false; }
    void move_to(PointD p);
    // Starts a figure at `from` first when none is open (a LineTo right after BeginPath).
    void line_to(PointD p, PointD from);
    void bezier_to(PointD c1, PointD c2, PointD p, PointD from);
    void close_figure();
    bool figure_open() const { return figure_open_; }

    // Beziers replaced by line segments (tolerance in device pixels).
    void flatten(double tolerance = 0.2);
    // The figures as polygons/polylines after flattening; closed tells which were closed.
    struct Figure {
        std::vector<PointD> pts;
        bool closed = false;
    };
    std::vector<Figure> figures(double tolerance = 0.2) const;

private:
    bool figure_open_ = false;
};

// Appends the points of a cubic Bezier from p0 (exclusive) to p3 (inclusive).
void flatten_bezier(PointD p0, PointD p1, PointD p2, PointD p3, double tolerance, std::vector<PointD>& out);

// ---------------------------------------------------------------- objects

class GdiObject {
public:
    virtual ~GdiObject() = default;
    // OBJ_PEN, OBJ_BRUSH, OBJ_FONT ...
    virtual DWORD type() const = 0;
    // GetObject: with out null the size needed; else bytes written (0 on failure).
    virtual int get_object(int size, void* out) const {
        (void)size, (void)out;
        return 0;
    }
    // UnrealizeObject.
    virtual bool unrealize() { return true; }

    HGDIOBJ handle = nullptr;  // set by obj_insert
    bool stock = false;        // stock objects are never deleted
};

// The handle table. Any object kind may be registered, including ones defined elsewhere
// (fonts derive from GdiObject and return OBJ_FONT).
HGDIOBJ obj_insert(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> obj_get(HGDIOBJ h);
template <class T>
std::shared_ptr<T> obj_as(HGDIOBJ h) {
    return std::dynamic_pointer_cast<T>(obj_get(h));
}
// Drops the table's reference (DCs that still select the object keep it alive).
bool obj_remove(HGDIOBJ h);

// Stock fonts come from the font code: it registers a maker once (from a static initialiser);
// GetStockObject(SYSTEM_FONT ...) and new DCs call it lazily, once per index.
using StockFontMaker = std::shared_ptr<GdiObject> (*)(int index);
void set_stock_font_maker(StockFontMaker maker);
HGDIOBJ stock_object(int index);  // GetStockObject without the lock

// ---------------------------------------------------------------- surfaces

class Surface {
public:
    virtual ~Surface() = default;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;     // bytes from one row to the next; negative for bottom-up memory
    uint8_t* bits = nullptr;  // the top row
    // 1: a monochrome bitmap whose pixels hold only 0 (black) or kWhitePixel; 32 otherwise.
    int bpp = 32;

    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride); }
    RECT bounds() const { return {0, 0, width, height}; }

    // Called before a drawing call reads or writes the pixels (a DIB section of another format
    // converts its bits in), and after it with the area it changed (the DIB section converts
    // back; a framebuffer marks the area for the display).
    virtual void begin_access() {}
    virtual void end_access(const RECT& changed) { (void)changed; }
};

// Access to a surface outside a DC's drawing call (a pattern, mask or icon bitmap, bitmap bits),
// ended with the area written (nothing when only read).
class SurfaceAccess {
public:
    explicit SurfaceAccess(Surface& s) : s_(s) { s_.begin_access(); }
    ~SurfaceAccess() { s_.end_access(changed); }
    SurfaceAccess(const SurfaceAccess&) = delete;
    SurfaceAccess& operator=(const SurfaceAccess&) = delete;
    RECT changed{0, 0, 0, 0};

private:
    Surface& s_;
};

// Plain owned 32-bit memory, top-down, filled black. bpp 1 makes it a monochrome surface.
std::shared_ptr<Surface> make_memory_surface(int width, int height, int bpp = 32);

// ---------------------------------------------------------------- pens, brushes, bitmaps, palettes

class RegionObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_REGION; }
    Region rgn;
};

// Pixel rows of the rectangle [l, r] x [t, b] (pixel (x, y) covering [x, x + 1) x [y, y + 1))
// with corners rounded by an ellipse of ew x eh (an ellipse: ew = r - l, eh = b - t): the pixels
// whose centres lie inside or on the outline, what a one-pixel pen and the brush cover together.
// Only rows in [ylo, yhi) are made: rows[i] = {x0, x1} is row top + i; x0 >= x1 is an empty row.
struct RowSpans {
    int top = 0;
    std::vector<std::pair<int, int>> rows;
};
RowSpans round_rect_rows(int l, int t, int r, int b, int ew, int eh, int ylo, int yhi);

class PaletteObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_PAL; }
    int get_object(int size, void* out) const override;  // the entry count (a WORD)
    std::vector<PALETTEENTRY> entries;
    // Nearest entry by squared RGB distance.
    UINT nearest(COLORREF c) const;
};

class BitmapObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_BITMAP; }
    int get_object(int size, void* out) const override;

    std::shared_ptr<Surface> surface;
    int bpp = 32;             // what GetObject reports: 1 or 32 for device bitmaps, any for DIB sections
    bool dib_section = false;
    BITMAPINFOHEADER dib_header{};  // DIB sections: the header as created (height sign kept)
    DWORD bitfields[3] = {0, 0, 0};
    std::vector<RGBQUAD> dib_colors;  // DIB sections with a colour table
    void* dib_bits = nullptr;         // DIB sections: the bits the program sees
    SIZE dimension{0, 0};             // SetBitmapDimensionEx
    HDC selected_in = nullptr;        // a bitmap is selected into one memory DC at a time
};

class PenObj : public GdiObject {
public:
    DWORD type() const override { return extended ? OBJ_EXTPEN : OBJ_PEN; }
    int get_object(int size, void* out) const override;

    bool extended = false;  // made by ExtCreatePen
    DWORD style = PS_SOLID; // the full style word (PS_* | PS_ENDCAP_* | PS_JOIN_* | type)
    int width = 0;          // logical units; 0 is one pixel whatever the transform
    COLORREF color = 0;
    LOGBRUSH brush{BS_SOLID, 0, 0};  // ExtCreatePen's brush
    std::shared_ptr<GdiObject> brush_obj;  // pattern brush behind a geometric pen, if any
    std::vector<DWORD> user_style;

    int pen_style() const { return static_cast<int>(style & PS_STYLE_MASK); }
    bool is_null() const { return pen_style() == PS_NULL; }
    bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

class BrushObj : public GdiObject {
public:
    DWORD type() const override { return OBJ_BRUSH; }
    int get_object(int size, void* out) const override;

    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // Pattern brushes: the pattern as 32-bit pixels, or for a monochrome pattern bitmap 0/1 bits
    // painted later in the DC's text (0) and background (1) colours.
    int pat_w = 0, pat_h = 0;
    bool pat_mono = false;
    std::vector<uint32_t> pattern;      // colour patterns: pixels; mono patterns: 0 or 1
    std::vector<WORD> pal_indices;      // DIB_PAL_COLORS patterns: indices resolved per DC
    ULONG_PTR lb_hatch = 0;             // what GetObject reports in lbHatch
};

// ---------------------------------------------------------------- device contexts

enum class DcKind { memory, display, info, window, printer, metafile };

struct DeviceCaps {
    int technology = DT_RASDISPLAY;
    int horzres = 0, vertres = 0;  // pixels
    int horzsize = 0, vertsize = 0;  // millimetres
    int bitspixel = 32, planes = 1;
    int logpixelsx = 96, logpixelsy = 96;
    int physical_width = 0, physical_height = 0;  // printers: the paper in pixels
    int physical_offset_x = 0, physical_offset_y = 0;
    int numcolors = -1;  // -1 above 8 bits per pixel
    int rastercaps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                     RC_GDI20_OUTPUT | RC_BIGFONT;
};

// What SaveDC saves and RestoreDC brings back.
struct DcState {
    std::shared_ptr<GdiObject> pen, brush, font, palette;
    std::shared_ptr<BitmapObj> bitmap;  // memory DCs
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int poly_fill_mode = ALTERNATE;
    int stretch_mode = BLACKONWHITE;
    int map_mode = MM_TEXT;
    int graphics_mode = GM_COMPATIBLE;
    int arc_direction = AD_COUNTERCLOCKWISE;
    UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    // Text spacing for the text code (SetTextCharacterExtra, SetTextJustification).
    int char_extra = 0;
    int break_extra = 0;
    int break_count = 0;
    float miter_limit = 10.0f;
    POINT window_org{0, 0}, viewport_org{0, 0};
    SIZE window_ext{1, 1}, viewport_ext{1, 1};
    Affine world;            // GM_ADVANCED world transform
    // After the mapping: the transform the DC had when a picture began to play into a rectangle
    // of its logical space, so that the picture's own window and viewport apply before it.
    Affine outer;
    POINT brush_org{0, 0};   // device space
    POINT cur_pos{0, 0};     // logical
    bool has_clip = false;
    Region clip;             // user clip region, device space
    Path path;
    int path_state = 0;      // 0 none, 1 open (recording), 2 closed (ready)
};

class Dc : public GdiObject {
public:
    DWORD type() const override { return kind == DcKind::memory ? OBJ_MEMDC : OBJ_DC; }

    DcKind kind = DcKind::memory;
    std::shared_ptr<Surface> surface;  // null: an information DC; drawing does nothing
    POINT origin{0, 0};                // device (0, 0) in surface space
    Region vis;                        // visible region, surface space
    DeviceCaps caps;
    DcState st;
    std::vector<DcState> saved;        // SaveDC stack

    // Kept up to date by update_xform (called by every state change that affects it).
    Affine lp2dp;   // logical -> device
    Affine dp2lp;   // device -> logical
    // Effective clip in surface space: vis ∩ user clip moved by origin. Call clip_changed after
    // changing vis, origin or the user clip.
    const Region& clip() const { return eff_clip_; }
    void clip_changed();
    void update_xform();

    // Dirty area of the current drawing call (surface space), reported by DrawScope.
    RECT dirty{0, 0, 0, 0};
    void touch(int x0, int y0, int x1, int y1);

    // Logical -> surface space.
    PointD lp_to_surface(double x, double y) const {
        PointD p = lp2dp.apply(x, y);
        return {p.x + origin.x, p.y + origin.y};
    }
    // Logical -> device, rounded as GDI rounds (half up).
    POINT lp_to_dp_int(int x, int y) const;

    // The device pixel of a colour on this DC's surface: a monochrome surface maps it to black
    // or white; PALETTEINDEX looks the selected palette up.
    uint32_t device_pixel(COLORREF c) const;
    COLORREF resolve_color(COLORREF c) const;  // PALETTEINDEX/PALETTERGB -> plain RGB

    bool in_path() const { return st.path_state == 1; }
    int draw_depth = 0;  // nesting of DrawScope: only the outermost one accesses the surface
    bool mono() const { return surface && surface->bpp == 1; }

private:
    Region eff_clip_;
};

// The DC behind a handle (null and ERROR_INVALID_HANDLE when there is none).
std::shared_ptr<Dc> dc_from_handle(HDC hdc);

// Creates and registers a DC over a surface: device origin `origin`, visible region `vis` (surface
// space; clipped to the surface). Window DCs and printer DCs are made with this.
HDC create_dc(DcKind kind, std::shared_ptr<Surface> surface, POINT origin, const Region& vis,
              const DeviceCaps& caps);
// Registers a DC made elsewhere (a kind of DC with state of its own), its drawing state reset.
HDC register_dc(std::shared_ptr<Dc> dc);
// The 1 x 1 monochrome bitmap new memory DCs select, and zero-sized bitmaps are.
std::shared_ptr<BitmapObj> default_bitmap();
// A memory DC's surface follows its selected bitmap (SelectObject, RestoreDC).
void set_memory_dc_bitmap(Dc& dc);
// Moves or re-clips an existing DC (a window moved or its visible area changed).
void set_dc_surface_area(Dc& dc, POINT origin, const Region& vis);
// Resets all state to the defaults of a new DC (GetDC on a window DC, ReleaseDC).
void reset_dc_state(Dc& dc);
// The display's capabilities (VELMORA_SCREEN=WxH, default 1280x1024, 96 dpi, 32 bits), at the size
// the windows layer last gave the display.
DeviceCaps display_caps();
// The windows layer hands the desktop framebuffer over, so that CreateDC("DISPLAY") draws on it;
// when the display changes its size it hands over a new one and tells the size here.
void set_display_surface(std::shared_ptr<Surface> surface);
void set_display_size(int width, int height);
// A window DC follows the display onto a new framebuffer.
void set_dc_display(Dc& dc, std::shared_ptr<Surface> surface);
std::shared_ptr<Surface> display_surface();
// A later printer layer answers CreateDC/CreateIC for drivers other than "DISPLAY".
using PrinterDcMaker = HDC (*)(LPCSTR driver, LPCSTR device, const void* devmode, bool info_only);
void set_printer_dc_maker(PrinterDcMaker maker);
// A printer may take rows of a picture copied 1:1 onto it straight into its job instead of onto
// its page: read(y, out) gives picture row sy + y as pixels (from any thread), `to` is where they
// go (surface space, inside the DC's clip). False: they are drawn as usual.
struct PrinterRows {
    std::function<void(int y, uint32_t* out)> read;
    // Where the picture's pixels are 32 bits with red, green and blue from the second byte on (as
    // the kernel's print bands hold them), row y lies at xrgb + y * xrgb_stride: a writer may
    // read it there without decoding. Null otherwise.
    const uint8_t* xrgb = nullptr;
    ptrdiff_t xrgb_stride = 0;
};
using PrinterRowsTaker = bool (*)(Dc& dc, const PrinterRows& rows, const RECT& to);
void set_printer_rows_taker(PrinterRowsTaker taker);
// System colours for FillRect((HBRUSH)(COLOR_x + 1)) and DrawEdge. Windows 95 defaults until the
// windows layer installs its own table.
using SysColorFn = COLORREF (*)(int index);
void set_sys_color_fn(SysColorFn fn);
COLORREF sys_color(int index);

// Combines the DC's user clip with a device-space region (RGN_COPY with null removes the clip);
// returns the complexity of the resulting clip.
int combine_dc_clip(Dc& dc, const Region* rgn, int mode);

// Begin/end surface access around one drawing call and report the dirty area afterwards.
class DrawScope {
public:
    explicit DrawScope(Dc& dc);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

private:
    Dc& dc_;
};

// ---------------------------------------------------------------- painting (surface space)

// How the pixels of one drawing call are painted: a solid pixel or a brush pattern, through a
// binary raster operation (R2_*).
struct Paint {
    bool none = false;         // a null brush or pen: nothing is painted
    uint32_t pixel = 0;        // solid colour (device pixel)
    int rop2 = R2_COPYPEN;
    // Pattern (brushes other than solid): pw x ph pixels repeating from (ox, oy) in surface space.
    const uint32_t* pattern = nullptr;
    const uint8_t* mask = nullptr;  // per pattern pixel, 0 = leave the destination (hatch gaps in TRANSPARENT mode)
    int pw = 0, ph = 0, ox = 0, oy = 0;
    std::shared_ptr<std::vector<uint32_t>> storage;  // keeps a realised pattern alive
    std::shared_ptr<std::vector<uint8_t>> mask_storage;
};

Paint solid_paint(const Dc& dc, COLORREF color, int rop2 = R2_COPYPEN);
// The DC's current brush (or brush obj) realised for its surface: colours, mono patterns in text
// and background colours, hatch gaps by background mode.
Paint brush_paint(const Dc& dc, const GdiObject* brush, int rop2);

// Applies a binary raster operation to one pixel.
uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst);

// Paints [x0, x1) of row y, clipped to the DC's clip, and marks it dirty.
void paint_span(Dc& dc, int y, int x0, int x1, const Paint& paint);
void paint_rect(Dc& dc, const RECT& r, const Paint& paint);
// Blends a solid pixel into [x, x + n) of row y by 8-bit coverage (255 = fully painted), clipped.
// Monochrome surfaces take coverage >= 128 as painted.
void blend_span(Dc& dc, int y, int x, int n, const uint8_t* coverage, uint32_t pixel);

// Fills polygons (surface space, implicitly closed) with ALTERNATE or WINDING, honouring the top-left
// rule: a pixel is painted when its centre point (x, y) lies inside; points on a left or top edge
// are inside, on a right or bottom edge outside.
using Polygons = std::vector<std::vector<PointD>>;
void fill_polygons(Dc& dc, const Polygons& polys, int fill_mode, const Paint& paint);
// The rows of spans fill_polygons would paint, as a region (surface or device space alike).
Region polygons_to_region(const Polygons& polys, int fill_mode);

// ---------------------------------------------------------------- pens

// Draws the figures (device space) with the DC's current pen: cosmetic lines by Bresenham with the
// end point of open figures excluded, geometric pens by widening and filling.
void stroke_figures(Dc& dc, const std::vector<Path::Figure>& figs);
// Widens figures (device space) with a pen into outlines (device space), filled with WINDING.
Polygons widen_figures(const Dc& dc, const PenObj& pen, const std::vector<Path::Figure>& figs);

// ---------------------------------------------------------------- blits

// What a blit reads: rows of 32-bit pixels and how they turn into destination pixels.
struct BlitSource {
    int width = 0;
    int height = 0;
    std::function<const uint32_t*(int y)> row;  // picture row y (0 = top), `width` pixels
    enum class Conv {
        none,              // same kind of surface
        mono_to_color,     // black -> c0 (destination text colour), white -> c1 (background colour)
        color_to_mono_bk,  // the source DC's background pixel c0 -> white, everything else black
        color_to_mono_near // nearest of black and white (DIBs onto monochrome surfaces)
    } conv = Conv::none;
    uint32_t c0 = 0, c1 = 0;
};

// The source of a DC (its surface seen from `dst`, with the colour conversion rules).
BlitSource dc_blit_source(const Dc& src, const Dc& dst);

// Blits source pixels (sx, sy, sw, sh) onto destination device pixels (dx, dy, dw, dh) through the
// ternary raster operation rop (its high byte for mask bits 0 when mask is given, as MaskBlt).
// A negative extent runs from x + w + 1 to x; differing signs mirror. Stretching follows
// stretch_mode. The DC's brush is the pattern. src may be null when rop does not read it.
bool blit(Dc& dst, int dx, int dy, int dw, int dh, const BlitSource* src, int sx, int sy, int sw, int sh, DWORD rop,
          int stretch_mode, const BlitSource* mask = nullptr, int mx = 0, int my = 0);

// ---------------------------------------------------------------- device-independent bitmaps

// A DIB described by a BITMAPINFO (or BITMAPCOREINFO), checked before use.
struct DibDesc {
    int width = 0;
    int height = 0;  // always positive
    bool top_down = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};  // 16 and 32 bits: red, green, blue
    size_t stride = 0;           // bytes per row, a multiple of 4
    size_t header_bytes = 0;     // header and colour table
    size_t image_bytes = 0;      // stride * height, or biSizeImage for RLE
    std::vector<RGBQUAD> colors;  // DIB_RGB_COLORS colour table
    std::vector<WORD> indices;    // DIB_PAL_COLORS colour table
    bool pal_colors = false;
};

// Reads and checks the header and colour table at `bmi`, of which `avail` bytes may be read.
// False for anything malformed or unsupported (sizes, counts, bit depths, compression).
bool parse_dib(const void* bmi, size_t avail, UINT usage, DibDesc& out);
// The channel masks of a BI_RGB picture of 16 (5-5-5) or 32 bits.
void default_masks(int bpp, DWORD masks[3]);
// Pixels (0x00RRGGBB) of the colour table entries; DIB_PAL_COLORS through the DC's palette.
std::vector<uint32_t> dib_lut(const DibDesc& d, const Dc* dc);
// Decodes picture row y (0 = top) of uncompressed bits into 32-bit pixels.
void dib_decode_row(const DibDesc& d, const uint8_t* bits, int y, const uint32_t* lut, uint32_t* out);
// Uncompressed bits of an RLE4/RLE8 DIB (as 8 bits per pixel, bottom-up; d turns into that
// format). False when the data is damaged beyond use; runs past the edges are dropped.
bool dib_decode_rle(DibDesc& d, const uint8_t* bits, std::vector<uint8_t>& out);
// Pixels of a whole packed DIB (header, table, bits) top-down; false when malformed.
bool packed_dib_pixels(const void* packed, size_t avail, UINT usage, const Dc* dc, int& w, int& h,
                       std::vector<uint32_t>& pixels, DibDesc* desc = nullptr);

// Maps logical space onto the rectangle r of the DC's present logical space, for a picture played
// into it: the DC's own world transform and mapping then apply after whatever the picture sets
// its window and viewport to. MM_ANISOTROPIC, window at (0, 0) of extent 1 x 1. SaveDC first.
bool begin_picture_frame(HDC hdc, const RECT& r);

// ---------------------------------------------------------------- enhanced metafile recording
// A recording DC (DcKind::metafile, made by CreateEnhMetaFileA) has no surface: the calls keep its
// state as on any DC, and each drawing entry point first hands its arguments to the recording as
// records (logical units, as given). For every other DC these answer at once.
bool emf_recording(HDC hdc);
void emf_record(HDC hdc, uint32_t type, std::initializer_list<int32_t> fields, const void* tail = nullptr,
                size_t tail_bytes = 0);
// A record whose first four fields are a rectangle that was drawn.
void emf_record_box(HDC hdc, uint32_t type, std::initializer_list<int32_t> fields);
// A record of points after its bounds and count (and the counts of npolys figures first).
void emf_record_points(HDC hdc, uint32_t type, const POINT* pts, size_t n, const INT* counts = nullptr, size_t npolys = 0);
// A record painting the DC's finished path (FillPath, StrokePath, StrokeAndFillPath).
void emf_record_path(HDC hdc, uint32_t type);
// The object's creation record the first time, then its selection.
void emf_record_select(HDC hdc, HGDIOBJ obj);
void emf_record_dib(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                    const BITMAPINFO* bmi, UINT usage, DWORD rop);
// A blit from a DC as a picture of its pixels.
void emf_record_blt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// A rectangle filled with a brush and no outline (FillRect, PatBlt).
void emf_record_fill(HDC hdc, const RECT& rc, HGDIOBJ brush);

// ---------------------------------------------------------------- icons

// Draws an icon made of an AND mask and an XOR colour bitmap at (x, y) (logical) scaled to cx x cy:
// the destination is ANDed with the mask, then XORed with the image. With `color` null the icon is
// monochrome and `mask` holds both halves (AND on top, XOR below). flags take DrawIconEx's values:
// kIconMask (DI_MASK) and kIconImage (DI_IMAGE); both is DI_NORMAL.
constexpr UINT kIconMask = 1;
constexpr UINT kIconImage = 2;
bool draw_icon_bitmaps(HDC hdc, int x, int y, HBITMAP mask, HBITMAP color, int cx, int cy, UINT flags);

}  // namespace vxwin::gdi
