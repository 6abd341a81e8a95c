// Device contexts: creation, the state kept in them, SaveDC/RestoreDC, mapping modes, world
// transforms and device capabilities.

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <utility>

#include "gdi_internal.h"
#include "vxwin/errors.h"

namespace vxwin::gdi {

namespace {

// A surface that owns its pixels, four bytes each whatever the depth, so a 1-bit surface has the
// same layout as a 32-bit one. bits points into pixels_, which must therefore not be resized.
class MemorySurface : public Surface {
public:
    MemorySurface(int w, int h, int depth) : pixels_(static_cast<size_t>(w) * static_cast<size_t>(h)) {
        width = w;
        height = h;
        bpp = depth;
        stride = static_cast<ptrdiff_t>(w) * 4;
        bits = reinterpret_cast<uint8_t*>(pixels_.data());
    }

private:
    std::vector<uint32_t> pixels_;
};

// Display DCs take this surface when they are created; replacing it later leaves them on the old
// one until set_dc_display moves them.
std::shared_ptr<Surface> g_display;
// While this is null, make_dc refuses a driver that is not the display.
PrinterDcMaker g_printer_maker = nullptr;
int g_display_w = 0, g_display_h = 0;  // 0: the size VELMORA_SCREEN asks for

}  // namespace

// Created once, at the first call, and shared by the memory DCs that have no bitmap of their own
// yet. The stock flag keeps RestoreDC from noting a single DC as its holder.
std::shared_ptr<BitmapObj> default_bitmap() {
    static std::shared_ptr<BitmapObj> bm = [] {
        auto b = std::make_shared<BitmapObj>();
        b->surface = make_memory_surface(1, 1, 1);
        b->bpp = 1;
        b->stock = true;
        obj_insert(b);
        return b;
    }();
    return bm;
}

namespace {

Affine affine_from(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
XFORM xform_from(const Affine& a) {
    return {FLOAT(a.m11), FLOAT(a.m12), FLOAT(a.m21), FLOAT(a.m22), FLOAT(a.dx), FLOAT(a.dy)};
}

// Relies on the MM_ constants from MM_LOMETRIC (2) to MM_TWIPS (6) being consecutive.
bool fixed_scale_mode(int m) { return m >= MM_LOMETRIC && m <= MM_TWIPS; }

// MM_ISOTROPIC: shrink one viewport extent so that a logical unit is as long in x as in y.
void fix_isotropic(Dc& dc) {
    DcState& s = dc.st;
    if (s.map_mode != MM_ISOTROPIC || !s.window_ext.cx || !s.window_ext.cy) return;
    // Device units per logical unit, in millimetres of the device.
    const double mmx = double(dc.caps.horzsize) / std::max(1, dc.caps.horzres);
    const double mmy = double(dc.caps.vertsize) / std::max(1, dc.caps.vertres);
    // sx and sy are the lengths in millimetres of one logical unit. The longer one is cut to the
    // shorter: with square pixels, a 100 x 100 window and a 200 x 100 viewport have scales 2 and
    // 1, and the viewport becomes 100 x 100. Its sign is kept, since it carries the axis
    // direction.
    const double sx = std::abs(double(s.viewport_ext.cx) / s.window_ext.cx) * mmx;
    const double sy = std::abs(double(s.viewport_ext.cy) / s.window_ext.cy) * mmy;
    if (sx == sy) return;
    if (sx < sy) {
        const double cy = std::abs(double(s.window_ext.cy)) * sx / mmy;
        s.viewport_ext.cy = round_coord(s.viewport_ext.cy < 0 ? -cy : cy);
    } else {
        const double cx = std::abs(double(s.window_ext.cx)) * sy / mmx;
        s.viewport_ext.cx = round_coord(s.viewport_ext.cx < 0 ? -cx : cx);
    }
    // Rounding can reach 0, which would make the page transform singular.
    if (!s.viewport_ext.cx) s.viewport_ext.cx = 1;
    if (!s.viewport_ext.cy) s.viewport_ext.cy = 1;
}

void set_mode_extents(Dc& dc, int mode) {
    DcState& s = dc.st;
    const int hs = dc.caps.horzsize, vs = dc.caps.vertsize;
    // Maps the device's size in logical units onto its size in pixels; the negative height makes y
    // grow upwards. A device 300 mm wide gets a window extent of 3000 with 10 units per mm.
    auto mm = [&](double per_mm) {
        s.window_ext = {static_cast<LONG>(std::lround(hs * per_mm)), static_cast<LONG>(std::lround(vs * per_mm))};
        s.viewport_ext = {dc.caps.horzres, -dc.caps.vertres};
    };
    switch (mode) {
    case MM_TEXT:
        s.window_ext = {1, 1};
        s.viewport_ext = {1, 1};
        break;
    case MM_LOMETRIC: mm(10); break;
    case MM_HIMETRIC: mm(100); break;
    case MM_LOENGLISH: mm(100 / 25.4); break;
    case MM_HIENGLISH: mm(1000 / 25.4); break;
    case MM_TWIPS: mm(1440 / 25.4); break;
    case MM_ISOTROPIC: mm(10); break;
    default: break;  // MM_ANISOTROPIC keeps the extents it finds
    }
    // A device that reports no size would leave 0 here, and update_xform divides by these extents.
    if (s.window_ext.cx == 0) s.window_ext.cx = 1;
    if (s.window_ext.cy == 0) s.window_ext.cy = 1;
}

// Holds the lock for the whole call of f, so the handle lookup and the change are one step for
// other threads. A bad handle returns fail, with the error already set by dc_from_handle.
template <class F>
auto with_dc(HDC hdc, F&& f, decltype(f(std::declval<Dc&>())) fail) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return fail;
    return f(*dc);
}

}  // namespace

bool Affine::invertible() const { return std::abs(det()) > 1e-12; }

Affine Affine::inverse() const {
    const double d = det();
    // A singular matrix gives the default Affine, which is no inverse, so a caller has to test
    // invertible() first, as convert_points does.
    if (std::abs(d) <= 1e-12) return {};
    Affine r;
    r.m11 = m22 / d;
    r.m12 = -m12 / d;
    r.m21 = -m21 / d;
    r.m22 = m11 / d;
    r.dx = -(dx * r.m11 + dy * r.m21);
    r.dy = -(dx * r.m12 + dy * r.m22);
    return r;
}

// Applies this transform first and b second, and the order matters: moving by 5 and then doubling
// gives dx = 10, doubling first gives 5.
Affine Affine::then(const Affine& b) const {
    Affine r;
    r.m11 = m11 * b.m11 + m12 * b.m21;
    r.m12 = m11 * b.m12 + m12 * b.m22;
    r.m21 = m21 * b.m11 + m22 * b.m21;
    r.m22 = m21 * b.m12 + m22 * b.m22;
    r.dx = dx * b.m11 + dy * b.m21 + b.dx;
    r.dy = dx * b.m12 + dy * b.m22 + b.dy;
    return r;
}

// Negative sizes become 0, and a depth other than 1 becomes 32.
std::shared_ptr<Surface> make_memory_surface(int width, int height, int bpp) {
    return std::make_shared<MemorySurface>(std::max(width, 0), std::max(height, 0), bpp == 1 ? 1 : 32);
}

// Has to run after each change of extents, origins, world, outer or graphics mode, since lp2dp and
// dp2lp are cached. The window extents must not be 0; the setters refuse or replace such values.
void Dc::update_xform() {
    Affine page;
    page.m11 = double(st.viewport_ext.cx) / st.window_ext.cx;
    page.m22 = double(st.viewport_ext.cy) / st.window_ext.cy;
    // Subtracting the scaled window origin makes it land on the viewport origin: scale 2, window
    // origin 10 and viewport origin 0 give dx = -20, and logical 10 maps to 0.
    page.dx = st.viewport_org.x - st.window_org.x * page.m11;
    page.dy = st.viewport_org.y - st.window_org.y * page.m22;
    // The world transform counts only in advanced mode; outer comes last, so a picture frame
    // encloses the mapping set inside it.
    lp2dp = (st.graphics_mode == GM_ADVANCED ? st.world.then(page) : page).then(st.outer);
    dp2lp = lp2dp.inverse();
}

// Recomputes the cached drawing region and has to follow each change of surface, origin, vis or
// the user clip. The user clip is kept relative to the DC's origin and is shifted on a copy; vis
// is in surface coordinates already.
void Dc::clip_changed() {
    Region r = Region::combine(vis, Region(surface ? surface->bounds() : RECT{0, 0, 0, 0}), RGN_AND);
    if (st.has_clip) {
        Region c = st.clip;
        c.offset(origin.x, origin.y);
        r = Region::combine(r, c, RGN_AND);
    }
    eff_clip_ = std::move(r);
}

void Dc::touch(int x0, int y0, int x1, int y1) {
    if (x0 >= x1 || y0 >= y1) return;
    // An empty rectangle is replaced, not joined; joining {0, 0, 0, 0} would stretch the result to
    // the corner of the surface.
    if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) {
        dirty = {x0, y0, x1, y1};
        return;
    }
    dirty.left = std::min<LONG>(dirty.left, x0);
    dirty.top = std::min<LONG>(dirty.top, y0);
    dirty.right = std::max<LONG>(dirty.right, x1);
    dirty.bottom = std::max<LONG>(dirty.bottom, y1);
}

POINT Dc::lp_to_dp_int(int x, int y) const {
    const PointD p = lp2dp.apply(x, y);
    return round_point(p);
}

COLORREF Dc::resolve_color(COLORREF c) const {
    // A top byte of 1 marks a palette index in the low 16 bits: 0x01000003 takes entry 3. An index
    // past the end falls back to entry 0, and a missing or empty palette gives black.
    if ((c >> 24) == 0x01) {
        auto pal = std::dynamic_pointer_cast<PaletteObj>(st.palette);
        const size_t i = c & 0xffff;
        if (!pal || pal->entries.empty()) return 0;
        const PALETTEENTRY& e = pal->entries[i < pal->entries.size() ? i : 0];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return c & 0xffffff;
}

uint32_t Dc::device_pixel(COLORREF c) const {
    const COLORREF rc = resolve_color(c);
    if (mono()) return GetRValue(rc) + GetGValue(rc) + GetBValue(rc) > 382 ? kWhitePixel : 0;
    return pixel_from_colorref(rc);
}

std::shared_ptr<Dc> dc_from_handle(HDC hdc) {
    // The cast also turns away handles of other object kinds, so these fail like unknown ones.
    auto dc = std::dynamic_pointer_cast<Dc>(obj_get(hdc));
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

void reset_dc_state(Dc& dc) {
    // The bitmap is carried over because a memory DC's surface belongs to it; the rest of the
    // state returns to defaults, and the SaveDC levels are dropped.
    auto bitmap = dc.st.bitmap;
    dc.st = DcState{};
    dc.st.bitmap = bitmap;
    dc.saved.clear();
    dc.st.pen = obj_get(stock_object(BLACK_PEN));
    dc.st.brush = obj_get(stock_object(WHITE_BRUSH));
    dc.st.font = obj_get(stock_object(SYSTEM_FONT));
    dc.st.palette = obj_get(stock_object(DEFAULT_PALETTE));
    dc.update_xform();
    dc.clip_changed();
}

void set_memory_dc_bitmap(Dc& dc) {
    dc.surface = dc.st.bitmap ? dc.st.bitmap->surface : nullptr;
    dc.origin = {0, 0};
    dc.vis = Region(dc.surface ? dc.surface->bounds() : RECT{0, 0, 0, 0});
    dc.clip_changed();
}

HDC create_dc(DcKind kind, std::shared_ptr<Surface> surface, POINT origin, const Region& vis, const DeviceCaps& caps) {
    auto dc = std::make_shared<Dc>();
    dc->kind = kind;
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->vis = vis;
    dc->caps = caps;
    // Surface, origin and vis must be set before this call, whose reset computes the clip from
    // them.
    return register_dc(std::move(dc));
}

HDC register_dc(std::shared_ptr<Dc> dc) {
    GdiLock lock;
    reset_dc_state(*dc);
    return static_cast<HDC>(obj_insert(std::move(dc)));
}

void set_dc_surface_area(Dc& dc, POINT origin, const Region& vis) {
    GdiLock lock;
    dc.origin = origin;
    dc.vis = vis;
    dc.clip_changed();
}

DeviceCaps display_caps() {
    DeviceCaps c;
    int w = 1280, h = 1024;
    if (const char* e = std::getenv("VELMORA_SCREEN")) {
        int a = 0, b = 0;
        // The size is used only if both numbers parse and lie in 1 to 16384; otherwise the default
        // stays.
        if (std::sscanf(e, "%dx%d", &a, &b) == 2 && a > 0 && b > 0 && a <= 16384 && b <= 16384) w = a, h = b;
    }
    {
        GdiLock lock;
        // A size given to set_display_size wins over the environment.
        if (g_display_w > 0) w = g_display_w, h = g_display_h;
    }
    c.horzres = w;
    c.vertres = h;
    // Millimetres follow from pixels and dots per inch: 1280 pixels at 96 would be 339 mm.
    c.horzsize = static_cast<int>(std::lround(w * 25.4 / c.logpixelsx));
    c.vertsize = static_cast<int>(std::lround(h * 25.4 / c.logpixelsy));
    return c;
}

void set_display_surface(std::shared_ptr<Surface> surface) {
    GdiLock lock;
    g_display = std::move(surface);
}

void set_display_size(int width, int height) {
    GdiLock lock;
    g_display_w = width;
    g_display_h = height;
}

void set_dc_display(Dc& dc, std::shared_ptr<Surface> surface) {
    const DeviceCaps caps = display_caps();
    GdiLock lock;
    dc.surface = std::move(surface);
    dc.caps = caps;
    dc.clip_changed();
}

std::shared_ptr<Surface> display_surface() {
    GdiLock lock;
    return g_display;
}

void set_printer_dc_maker(PrinterDcMaker maker) {
    GdiLock lock;
    g_printer_maker = maker;
}

// Scopes nest: only the outermost one clears the dirty rectangle and opens access, and only its
// end closes it and hands over what touch() collected. The DC must keep its surface meanwhile, or
// begin and end would reach different ones.
DrawScope::DrawScope(Dc& dc) : dc_(dc) {
    if (dc_.draw_depth++ == 0) {
        dc_.dirty = {0, 0, 0, 0};
        if (dc_.surface) dc_.surface->begin_access();
    }
}

DrawScope::~DrawScope() {
    if (--dc_.draw_depth == 0 && dc_.surface) {
        dc_.surface->end_access(dc_.dirty);
        dc_.dirty = {0, 0, 0, 0};
    }
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    // The calls below take the lock again, so GdiLock has to allow nesting within a thread.
    GdiLock lock;
    DeviceCaps caps = display_caps();
    if (hdc) {
        auto ref = dc_from_handle(hdc);
        if (!ref) return nullptr;
        caps = ref->caps;
    }
    auto bm = default_bitmap();
    // The new DC takes its caps from the reference DC but its surface from the 1 x 1 default
    // bitmap, so there is room to draw only once a larger bitmap is selected.
    HDC h = create_dc(DcKind::memory, bm->surface, {0, 0}, Region(bm->surface->bounds()), caps);
    auto dc = dc_from_handle(h);
    // reset_dc_state ran inside create_dc, before there was a bitmap, so it is set here and the
    // surface derived from it again.
    dc->st.bitmap = bm;
    set_memory_dc_bitmap(*dc);
    return h;
}

namespace {

bool is_display(LPCSTR driver, LPCSTR device) {
    // device counts only when driver is null.
    if (driver) return strcasecmp(driver, "DISPLAY") == 0;
    return device && strcasecmp(device, "DISPLAY") == 0;
}

HDC make_dc(LPCSTR driver, LPCSTR device, const void* devmode, bool info) {
    if (is_display(driver, device)) {
        GdiLock lock;
        // An information DC gets no surface and an empty region; it answers queries, and blit()
        // onto it returns true without drawing.
        auto surface = info ? nullptr : g_display;
        const RECT all = surface ? surface->bounds() : RECT{0, 0, 0, 0};
        return create_dc(info ? DcKind::info : DcKind::display, surface, {0, 0}, Region(all), display_caps());
    }
    if (g_printer_maker) return g_printer_maker(driver, device, devmode, info);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void* devmode) { return make_dc(driver, device, devmode, false); }

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR, const void* devmode) { return make_dc(driver, device, devmode, true); }

BOOL DeleteDC(HDC hdc) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return FALSE;
    // The holder note is cleared only if it names this DC, so a note that names another one
    // survives.
    if (dc->st.bitmap && dc->st.bitmap->selected_in == hdc) dc->st.bitmap->selected_in = nullptr;
    return obj_remove(hdc);
}

int SaveDC(HDC hdc) {
    emf_record(hdc, 33, {});
    return with_dc(hdc, [](Dc& dc) {
        // The whole DcState is copied, selected objects included as shared references. The
        // returned depth is the level number that RestoreDC accepts.
        dc.saved.push_back(dc.st);
        return static_cast<int>(dc.saved.size());
    }, 0);
}

BOOL RestoreDC(HDC hdc, int saved) {
    if (emf_recording(hdc)) {
        // The recording keeps relative levels: an absolute one is made relative to the stack now.
        GdiLock lock;
        // With 3 saved levels, absolute level 1 is recorded as 1 - 3 - 1 = -3, which the formula
        // below turns back into 3 - 3 + 1 = 1.
        if (auto d = dc_from_handle(hdc)) emf_record(hdc, 34, {saved < 0 ? saved : saved - int(d->saved.size()) - 1});
    }
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        const int n = static_cast<int>(dc.saved.size());
        // -1 means the latest level, n.
        const int level = saved < 0 ? n + saved + 1 : saved;
        if (level < 1 || level > n) return FALSE;
        auto old_bitmap = dc.st.bitmap;
        dc.st = std::move(dc.saved[static_cast<size_t>(level - 1)]);
        // The restored level and those saved after it are gone: restoring level 1 of 3 leaves the
        // stack empty.
        dc.saved.resize(static_cast<size_t>(level - 1));
        // The bitmap is part of the saved state, so a restore can swap it. The holder note moves
        // with it, and the surface has to follow.
        if (dc.kind == DcKind::memory && dc.st.bitmap != old_bitmap) {
            if (old_bitmap && old_bitmap->selected_in == hdc) old_bitmap->selected_in = nullptr;
            if (dc.st.bitmap && !dc.st.bitmap->stock) dc.st.bitmap->selected_in = hdc;
            set_memory_dc_bitmap(dc);
        }
        dc.update_xform();
        dc.clip_changed();
        return TRUE;
    }, FALSE);
}

int GetDeviceCaps(HDC hdc, int index) {
    return with_dc(hdc, [&](Dc& dc) -> int {
        const DeviceCaps& c = dc.caps;
        switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return c.technology;
        case HORZSIZE: return c.horzsize;
        case VERTSIZE: return c.vertsize;
        case HORZRES: return c.horzres;
        case VERTRES: return c.vertres;
        case BITSPIXEL: return c.bitspixel;
        case PLANES: return c.planes;
        case NUMBRUSHES:
        case NUMPENS: return -1;
        case NUMCOLORS: return c.numcolors;
        case CURVECAPS: return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED |
                               CC_INTERIORS | CC_ROUNDRECT;
        case LINECAPS: return LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
        case POLYGONALCAPS: return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED |
                                   PC_WIDESTYLED | PC_INTERIORS;
        case TEXTCAPS: return 0x3ff7;
        case CLIPCAPS: return CP_RECTANGLE;
        case RASTERCAPS: return c.rastercaps;
        case ASPECTX:
        case ASPECTY: return 36;
        // The diagonal of 36 by 36: the square root of 2592 is about 50.9.
        case ASPECTXY: return 51;
        case LOGPIXELSX: return c.logpixelsx;
        case LOGPIXELSY: return c.logpixelsy;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        case PHYSICALWIDTH: return c.physical_width;
        case PHYSICALHEIGHT: return c.physical_height;
        case PHYSICALOFFSETX: return c.physical_offset_x;
        case PHYSICALOFFSETY: return c.physical_offset_y;
        case VREFRESH: return c.technology == DT_RASDISPLAY ? 60 : 0;
        case DESKTOPHORZRES: return c.horzres;
        case DESKTOPVERTRES: return c.vertres;
        default: return 0;
        }
    }, 0);
}

BOOL GetDCOrgEx(HDC hdc, LPPOINT org) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!org) return FALSE;
        *org = dc.origin;
        return TRUE;
    }, FALSE);
}

BOOL GdiFlush() {
    // Drawing is never batched: every call has reached its surface when it returns.
    return TRUE;
}

// ---- simple state ----

namespace {

// Range-checked replacement of an int field; the old value, or 0 when out of range.
int set_state(HDC hdc, int lo, int hi, int value, int DcState::*field) {
    return with_dc(hdc, [&](Dc& dc) -> int {
        // The ranges passed in start at 1, so 0 is not a valid value and marks failure.
        if (value < lo || value > hi) return SetLastError(ERROR_INVALID_PARAMETER), 0;
        return std::exchange(dc.st.*field, value);
    }, 0);
}

// The colour getters pass their own fail value, since 0 is a valid colour, black.
template <class T>
T get_state(HDC hdc, T DcState::*field, T fail = T(0)) {
    return with_dc(hdc, [&](Dc& dc) { return dc.st.*field; }, fail);
}

template <class T>
T swap_state(HDC hdc, T DcState::*field, T value, T fail) {
    return with_dc(hdc, [&](Dc& dc) { return std::exchange(dc.st.*field, value); }, fail);
}

}  // namespace

int SetROP2(HDC hdc, int mode) {
    emf_record(hdc, 20, {mode});
    return set_state(hdc, R2_BLACK, R2_WHITE, mode, &DcState::rop2);
}
int GetROP2(HDC hdc) { return get_state(hdc, &DcState::rop2); }
int SetBkMode(HDC hdc, int mode) {
    emf_record(hdc, 18, {mode});
    return set_state(hdc, TRANSPARENT, OPAQUE, mode, &DcState::bk_mode);
}
int GetBkMode(HDC hdc) { return get_state(hdc, &DcState::bk_mode); }
int SetPolyFillMode(HDC hdc, int mode) {
    emf_record(hdc, 19, {mode});
    return set_state(hdc, ALTERNATE, WINDING, mode, &DcState::poly_fill_mode);
}
int GetPolyFillMode(HDC hdc) { return get_state(hdc, &DcState::poly_fill_mode); }
int SetStretchBltMode(HDC hdc, int mode) {
    emf_record(hdc, 21, {mode});
    return set_state(hdc, BLACKONWHITE, HALFTONE, mode, &DcState::stretch_mode);
}
int GetStretchBltMode(HDC hdc) { return get_state(hdc, &DcState::stretch_mode); }
int SetArcDirection(HDC hdc, int dir) {
    emf_record(hdc, 57, {dir});
    return set_state(hdc, AD_COUNTERCLOCKWISE, AD_CLOCKWISE, dir, &DcState::arc_direction);
}
int GetArcDirection(HDC hdc) { return get_state(hdc, &DcState::arc_direction); }
int GetMapMode(HDC hdc) { return get_state(hdc, &DcState::map_mode); }
int GetGraphicsMode(HDC hdc) { return get_state(hdc, &DcState::graphics_mode); }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    emf_record(hdc, 25, {int32_t(color)});
    return swap_state(hdc, &DcState::bk_color, color, CLR_INVALID);
}
COLORREF GetBkColor(HDC hdc) { return get_state(hdc, &DcState::bk_color, CLR_INVALID); }
COLORREF SetTextColor(HDC hdc, COLORREF color) {
    emf_record(hdc, 24, {int32_t(color)});
    return swap_state(hdc, &DcState::text_color, color, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc) { return get_state(hdc, &DcState::text_color, CLR_INVALID); }
UINT SetTextAlign(HDC hdc, UINT align) {
    emf_record(hdc, 22, {int32_t(align)});
    // Bits outside TA_MASK are dropped. Failure is GDI_ERROR because 0 is a valid alignment, left
    // and top.
    return swap_state(hdc, &DcState::text_align, align & TA_MASK, static_cast<UINT>(GDI_ERROR));
}
UINT GetTextAlign(HDC hdc) { return get_state(hdc, &DcState::text_align, static_cast<UINT>(GDI_ERROR)); }

BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        // Written as a negated test, which refuses NaN too.
        if (!(limit >= 1.0f)) return FALSE;
        if (old) *old = dc.st.miter_limit;
        dc.st.miter_limit = limit;
        return TRUE;
    }, FALSE);
}

BOOL GetMiterLimit(HDC hdc, FLOAT* limit) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!limit) return FALSE;
        *limit = dc.st.miter_limit;
        return TRUE;
    }, FALSE);
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (old) *old = dc.st.brush_org;
        dc.st.brush_org = {x, y};
        return TRUE;
    }, FALSE);
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT org) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!org) return FALSE;
        *org = dc.st.brush_org;
        return TRUE;
    }, FALSE);
}

// ---- mapping ----

int SetMapMode(HDC hdc, int mode) {
    emf_record(hdc, 17, {mode});
    return with_dc(hdc, [&](Dc& dc) -> int {
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return SetLastError(ERROR_INVALID_PARAMETER), 0;
        const int old = dc.st.map_mode;
        // Choosing a fixed-scale mode again recomputes its extents from the caps, while choosing
        // another mode again keeps the extents in force. The origins are not touched.
        if (mode != old || fixed_scale_mode(mode)) set_mode_extents(dc, mode);
        dc.st.map_mode = mode;
        dc.update_xform();
        return old;
    }, 0);
}

bool vxwin::gdi::begin_picture_frame(HDC hdc, const RECT& r) {
    return with_dc(hdc, [&](Dc& dc) {
        // Freezes the whole current mapping, an earlier outer included, so frames can nest; it has
        // to be read before the fields below change.
        dc.st.outer = dc.lp2dp;
        dc.st.world = Affine{};
        dc.st.map_mode = MM_ANISOTROPIC;
        dc.st.window_org = {0, 0};
        dc.st.window_ext = {1, 1};
        dc.st.viewport_org = {r.left, r.top};
        // With a 1 x 1 window, (0, 0) maps to r's top left and (1, 1) to its bottom right, in the
        // coordinates that were logical before the call. An empty side becomes 1 so that it does
        // not make the transform singular.
        dc.st.viewport_ext = {r.right - r.left ? r.right - r.left : 1, r.bottom - r.top ? r.bottom - r.top : 1};
        dc.update_xform();
        return true;
    }, false);
}

namespace {

BOOL change_point(HDC hdc, LPPOINT old, POINT DcState::*field, bool offset, int x, int y) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        POINT& p = dc.st.*field;
        if (old) *old = p;
        p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
        dc.update_xform();
        return TRUE;
    }, FALSE);
}

BOOL get_point(HDC hdc, LPPOINT out, POINT DcState::*field) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!out) return FALSE;
        *out = dc.st.*field;
        return TRUE;
    }, FALSE);
}

BOOL get_size(HDC hdc, LPSIZE out, SIZE DcState::*field) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!out) return FALSE;
        *out = dc.st.*field;
        return TRUE;
    }, FALSE);
}

// Extents change only in the two scalable modes (and are ignored, successfully, elsewhere).
BOOL change_ext(HDC hdc, LPSIZE old, SIZE DcState::*field, bool scale, int xnum, int xden, int ynum, int yden) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        SIZE& s = dc.st.*field;
        if (old) *old = s;
        if (dc.st.map_mode != MM_ISOTROPIC && dc.st.map_mode != MM_ANISOTROPIC) return TRUE;
        SIZE n{xnum, ynum};
        if (scale) {
            if (!xden || !yden) return FALSE;
            // The product is formed in 64 bits and the quotient cut towards 0: 100 * 3 / 2 gives
            // 150, but 1 * 1 / 2 gives 0, which the next test refuses.
            n = {static_cast<LONG>(int64_t(s.cx) * xnum / xden), static_cast<LONG>(int64_t(s.cy) * ynum / yden)};
        }
        if (!n.cx || !n.cy) return FALSE;
        s = n;
        // Comes before update_xform because it may shrink the viewport extent that the transform
        // is built from.
        fix_isotropic(dc);
        dc.update_xform();
        return TRUE;
    }, FALSE);
}

BOOL convert_points(HDC hdc, LPPOINT pts, int count, bool to_logical) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!pts || count < 0) return FALSE;
        // For a singular matrix dp2lp holds no real inverse, so converting with it would return
        // wrong points as a success.
        if (to_logical && !dc.lp2dp.invertible()) return FALSE;
        const Affine& a = to_logical ? dc.dp2lp : dc.lp2dp;
        for (int i = 0; i < count; ++i) {
            const PointD p = a.apply(pts[i].x, pts[i].y);
            pts[i] = round_point(p);
        }
        return TRUE;
    }, FALSE);
}

}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    emf_record(hdc, 10, {x, y});
    return change_point(hdc, old, &DcState::window_org, false, x, y);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return change_point(hdc, old, &DcState::window_org, true, dx, dy);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt) { return get_point(hdc, pt, &DcState::window_org); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    emf_record(hdc, 12, {x, y});
    return change_point(hdc, old, &DcState::viewport_org, false, x, y);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return change_point(hdc, old, &DcState::viewport_org, true, dx, dy);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) { return get_point(hdc, pt, &DcState::viewport_org); }
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, LPSIZE old) {
    emf_record(hdc, 9, {cx, cy});
    return change_ext(hdc, old, &DcState::window_ext, false, cx, 1, cy, 1);
}
BOOL ScaleWindowExtEx(HDC hdc, int xnum, int xden, int ynum, int yden, LPSIZE old) {
    return change_ext(hdc, old, &DcState::window_ext, true, xnum, xden, ynum, yden);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE size) { return get_size(hdc, size, &DcState::window_ext); }
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, LPSIZE old) {
    emf_record(hdc, 11, {cx, cy});
    return change_ext(hdc, old, &DcState::viewport_ext, false, cx, 1, cy, 1);
}
BOOL ScaleViewportExtEx(HDC hdc, int xnum, int xden, int ynum, int yden, LPSIZE old) {
    return change_ext(hdc, old, &DcState::viewport_ext, true, xnum, xden, ynum, yden);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE size) { return get_size(hdc, size, &DcState::viewport_ext); }
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) { return convert_points(hdc, pts, count, true); }
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) { return convert_points(hdc, pts, count, false); }

namespace {

int32_t f32_bits(float f)
{
    int32_t v;
    // Copies the bits instead of converting the value, so 1.0f becomes 0x3F800000 and loses
    // nothing in an integer record.
    std::memcpy(&v, &f, 4);
    return v;
}

}  // namespace

int SetGraphicsMode(HDC hdc, int mode) {
    return with_dc(hdc, [&](Dc& dc) -> int {
        if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return SetLastError(ERROR_INVALID_PARAMETER), 0;
        // Leaving the advanced mode needs the identity world transform.
        if (mode == GM_COMPATIBLE && !dc.st.world.is_identity()) return 0;
        const int old = dc.st.graphics_mode;
        dc.st.graphics_mode = mode;
        dc.update_xform();
        return old;
    }, 0);
}

BOOL SetWorldTransform(HDC hdc, const XFORM* xf) {
    if (xf && emf_recording(hdc) && GetGraphicsMode(hdc) == GM_ADVANCED)
        emf_record(hdc, 35, {f32_bits(xf->eM11), f32_bits(xf->eM12), f32_bits(xf->eM21), f32_bits(xf->eM22), f32_bits(xf->eDx),
                             f32_bits(xf->eDy)});
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!xf || dc.st.graphics_mode != GM_ADVANCED) return FALSE;
        const Affine a = affine_from(*xf);
        // A singular world would leave DPtoLP without an inverse to use.
        if (!a.invertible()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
        dc.st.world = a;
        dc.update_xform();
        return TRUE;
    }, FALSE);
}

BOOL GetWorldTransform(HDC hdc, LPXFORM xf) {
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (!xf) return FALSE;
        *xf = xform_from(dc.st.world);
        return TRUE;
    }, FALSE);
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode) {
    if (emf_recording(hdc) && GetGraphicsMode(hdc) == GM_ADVANCED) {
        // A null xf is recorded as the identity, since the record needs six numbers.
        const XFORM id{1, 0, 0, 1, 0, 0}, m = xf ? *xf : id;
        emf_record(hdc, 36, {f32_bits(m.eM11), f32_bits(m.eM12), f32_bits(m.eM21), f32_bits(m.eM22), f32_bits(m.eDx),
                             f32_bits(m.eDy), int32_t(mode)});
    }
    return with_dc(hdc, [&](Dc& dc) -> BOOL {
        if (dc.st.graphics_mode != GM_ADVANCED) return FALSE;
        Affine w = dc.st.world;
        switch (mode) {
        case MWT_IDENTITY: w = {}; break;
        // Left applies xf before the present world, right after it. With a world that doubles and
        // xf moving by 5, the point 0 goes to 10 with left and to 5 with right.
        case MWT_LEFTMULTIPLY:
            if (!xf) return FALSE;
            w = affine_from(*xf).then(w);
            break;
        case MWT_RIGHTMULTIPLY:
            if (!xf) return FALSE;
            w = w.then(affine_from(*xf));
            break;
        default: return FALSE;
        }
        if (!w.invertible()) return FALSE;
        dc.st.world = w;
        dc.update_xform();
        return TRUE;
    }, FALSE);
}

// a is applied first, then b. The result is complete before out is written, so out may be the same
// matrix as a or b.
BOOL CombineTransform(LPXFORM out, const XFORM* a, const XFORM* b) {
    if (!out || !a || !b) return FALSE;
    *out = xform_from(affine_from(*a).then(affine_from(*b)));
    return TRUE;
}
