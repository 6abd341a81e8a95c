// The GDI handle table, stock objects, pens, brushes and palettes, and the generic object calls
// (SelectObject, DeleteObject, GetObject).

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"
#include "vxwin/errors.h"
#include "vxwin/memory.h"

namespace vxwin::gdi {

// Keeps GDI objects in one process-wide table of slots and hands out handles that encode a slot
// and its generation. The Create functions check their arguments, build a shared object and pass
// it to obj_insert; later calls turn the handle back into the object through obj_get. A device
// context holds its own shared references to what is selected, so removing a table entry does not
// destroy an object still in use. Stock objects are made on first request and cached by index.
// Functions holding a GdiLock call others that take it again, which is why the shared mutex is
// recursive.
std::recursive_mutex& gdi_mutex() {
    static std::recursive_mutex m;
    return m;
}

namespace {

// Handles are (slot index + 1) << 16 | generation, so a stale handle of a reused slot fails.
struct Slot {
    // Empty while the slot waits on the free list; a lookup then yields null even if the
    // generation still matches.
    std::shared_ptr<GdiObject> obj;
    // Raised at each insert, not at removal, so the first object in a slot gets generation 1.
    uint16_t gen = 0;
};

struct Table {
    std::vector<Slot> slots;
    // Indices of emptied slots, used as a stack: the slot freed last is reused first.
    std::vector<size_t> free;
};

// Built on the first call, so code running during static initialization still finds a constructed
// table.
Table& table() {
    static Table t;
    return t;
}

// Splits a handle without checking that the slot is live; callers must still compare the
// generation. Example: 0x10001 gives index 0 and generation 1. Values below 0x10000, null
// included, have no slot part and are refused before the subtraction could wrap.
bool decode(HGDIOBJ h, size_t& index, uint16_t& gen) {
    const auto v = reinterpret_cast<uintptr_t>(h);
    if (v < 0x10000) return false;
    index = (v >> 16) - 1;
    gen = static_cast<uint16_t>(v & 0xffff);
    return index < table().slots.size();
}

// Supplies the stock fonts. While it is null, requests for them fail.
StockFontMaker g_font_maker = nullptr;
// Handles already made, by stock index. Null means not created yet, or that the last attempt
// failed.
HGDIOBJ g_stock[STOCK_LAST + 1] = {};

// When set, replaces the built-in colour table entirely.
SysColorFn g_sys_color = nullptr;

// Windows 95 standard scheme, indexed by COLOR_*.
constexpr COLORREF kWin95Colors[] = {
    RGB(192, 192, 192), RGB(0, 128, 128), RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),   RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),     RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(192, 192, 192), RGB(0, 0, 0),       RGB(255, 255, 225),
};

// The 20 static colours of the default palette.
constexpr BYTE kDefaultPalette[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The embedded solid brush repeats the pen colour, so a plain pen also has a valid brush
// description. ExtCreatePen overwrites it with the caller's brush.
std::shared_ptr<PenObj> new_pen(DWORD style, int width, COLORREF color) {
    auto p = std::make_shared<PenObj>();
    p->style = style;
    p->width = width;
    p->color = color;
    p->brush = {BS_SOLID, color, 0};
    return p;
}

std::shared_ptr<BrushObj> new_solid(COLORREF c) {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_SOLID;
    b->color = c;
    return b;
}

// Returns null for an index without a stock object and for a font when no maker is set or the
// maker yields nothing. Nothing is inserted in those cases.
HGDIOBJ make_stock(int index) {
    std::shared_ptr<GdiObject> obj;
    switch (index) {
    case WHITE_BRUSH: obj = new_solid(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: obj = new_solid(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: obj = new_solid(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: obj = new_solid(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: obj = new_solid(RGB(0, 0, 0)); break;
    case NULL_BRUSH: {
        // Built as a solid brush first, then switched to BS_NULL; the colour 0 is just a filler.
        auto b = new_solid(0);
        b->style = BS_NULL;
        obj = b;
        break;
    }
    case WHITE_PEN: obj = new_pen(PS_SOLID, 0, RGB(255, 255, 255)); break;
    case BLACK_PEN: obj = new_pen(PS_SOLID, 0, RGB(0, 0, 0)); break;
    case NULL_PEN: obj = new_pen(PS_NULL, 0, 0); break;
    case DEFAULT_PALETTE: {
        auto p = std::make_shared<PaletteObj>();
        for (const auto& c : kDefaultPalette) p->entries.push_back({c[0], c[1], c[2], 0});
        obj = p;
        break;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        if (g_font_maker) obj = g_font_maker(index);
        break;
    default: break;
    }
    if (!obj) return nullptr;
    // The flag makes DeleteObject report success without removing the object, and stops
    // SetPaletteEntries and ResizePalette from changing the shared palette.
    obj->stock = true;
    return obj_insert(obj);
}

// Common ending of the get_object methods: a null buffer asks for the needed size, a buffer that
// is too small gets 0 and no partial data.
int copy_out(const void* src, int bytes, int size, void* out) {
    if (!out) return bytes;
    if (size < bytes) return 0;
    std::memcpy(out, src, static_cast<size_t>(bytes));
    return bytes;
}

// Relies on the HS_ constants being consecutive, from 0 for horizontal to 5 for diagonal cross.
bool valid_hatch(int h) { return h >= HS_HORIZONTAL && h <= HS_DIAGCROSS; }

// A pattern brush from a bitmap: its pixels, monochrome bitmaps as 0/1 bits.
bool fill_pattern_from_bitmap(BrushObj& b, const BitmapObj& bm) {
    Surface& s = *bm.surface;
    SurfaceAccess access(s);
    b.pat_w = s.width;
    b.pat_h = s.height;
    b.pat_mono = s.bpp == 1;
    // The brush takes its own copy of the pixels, so drawing on or deleting the bitmap later does
    // not change the brush.
    b.pattern.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // The mask drops bits that are not part of the pixel value; without it a monochrome
            // pixel could count as set because of them.
            const uint32_t p = s.row(y)[x] & kPixelMask;
            b.pattern[static_cast<size_t>(y) * s.width + x] = b.pat_mono ? (p ? 1u : 0u) : p;
        }
    // A pattern without area cannot be tiled, so the caller drops the brush.
    return b.pat_w > 0 && b.pat_h > 0;
}

// A brush from a packed DIB; DIB_PAL_COLORS keeps palette indices, resolved per DC.
std::shared_ptr<BrushObj> dib_pattern_brush(const void* packed, size_t avail, UINT usage) {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_DIBPATTERN;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    DibDesc d;
    // No palette is passed here, which is why index-based DIBs stay unresolved in the brush. A DIB
    // that cannot be read yields no brush.
    if (!packed_dib_pixels(packed, avail, usage, nullptr, w, h, px, &d)) return nullptr;
    b->pat_w = w;
    b->pat_h = h;
    // Exactly one of the two arrays is filled: pal_indices for palette-relative DIBs, pattern for
    // those with real colours.
    if (usage == DIB_PAL_COLORS) {
        b->pal_indices.assign(px.begin(), px.end());
    } else {
        b->pattern = std::move(px);
    }
    b->lb_hatch = reinterpret_cast<ULONG_PTR>(packed);
    return b;
}

// Single place where a LOGBRUSH becomes an object, shared by the brush creators and by
// ExtCreatePen. The meaning of lbHatch depends on the style: hatch number, bitmap handle, pointer
// or global memory handle. Null means the description was refused; the caller sets the error code.
std::shared_ptr<GdiObject> brush_from_logbrush(const LOGBRUSH& lb) {
    switch (lb.lbStyle) {
    case BS_SOLID: return new_solid(lb.lbColor);
    case BS_NULL: {
        auto b = new_solid(0);
        b->style = BS_NULL;
        return b;
    }
    case BS_HATCHED: {
        if (!valid_hatch(static_cast<int>(lb.lbHatch))) return nullptr;
        auto b = new_solid(lb.lbColor);
        b->style = BS_HATCHED;
        b->hatch = static_cast<int>(lb.lbHatch);
        b->lb_hatch = lb.lbHatch;
        return b;
    }
    case BS_PATTERN:
    case BS_PATTERN8X8: {
        auto bm = obj_as<BitmapObj>(reinterpret_cast<HGDIOBJ>(lb.lbHatch));
        if (!bm) return nullptr;
        auto b = std::make_shared<BrushObj>();
        // Both pattern styles are stored as BS_PATTERN, so GetObject reports that style for
        // either.
        b->style = BS_PATTERN;
        b->lb_hatch = lb.lbHatch;
        if (!fill_pattern_from_bitmap(*b, *bm)) return nullptr;
        return b;
    }
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
        if (!lb.lbHatch) return nullptr;
        // A bare pointer carries no length, so SIZE_MAX is passed and the caller must supply a
        // complete packed DIB. The low word of lbColor holds the colour usage, not a colour.
        return dib_pattern_brush(reinterpret_cast<const void*>(lb.lbHatch), SIZE_MAX, lb.lbColor & 0xffff);
    case BS_DIBPATTERN: {
        HGLOBAL g = reinterpret_cast<HGLOBAL>(lb.lbHatch);
        // The memory stays locked while the DIB is read. The pixels are copied into the brush, so
        // it can be unlocked straight afterwards, whether or not a brush resulted.
        const void* p = GlobalLock(g);
        if (!p) return nullptr;
        auto b = dib_pattern_brush(p, GlobalSize(g), lb.lbColor & 0xffff);
        GlobalUnlock(g);
        return b;
    }
    default: return nullptr;
    }
}

// Turns a refused description into ERROR_INVALID_PARAMETER, so the brush creators need no check of
// their own.
HBRUSH insert_brush(std::shared_ptr<GdiObject> b) {
    if (!b) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return static_cast<HBRUSH>(obj_insert(std::move(b)));
}

}  // namespace

// The object must not be null, since its handle field is written here. Example: the first object
// gets 0x10001; once it is removed, the next one reuses slot 0 as 0x10002, and the old handle no
// longer matches.
HGDIOBJ obj_insert(std::shared_ptr<GdiObject> obj) {
    GdiLock lock;
    Table& t = table();
    size_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = t.slots.size();
        t.slots.emplace_back();
    }
    // Taken only after the vector may have grown, because growth moves the slots and would leave
    // an earlier reference dangling.
    Slot& s = t.slots[index];
    s.gen = static_cast<uint16_t>(s.gen + 1);
    s.obj = std::move(obj);
    const auto h = reinterpret_cast<HGDIOBJ>(((index + 1) << 16) | s.gen);
    s.obj->handle = h;
    return h;
}

// Returns a shared reference, so the object outlives the lock even if another thread deletes its
// handle meanwhile.
std::shared_ptr<GdiObject> obj_get(HGDIOBJ h) {
    GdiLock lock;
    size_t index;
    uint16_t gen;
    if (!decode(h, index, gen)) return nullptr;
    const Slot& s = table().slots[index];
    return s.gen == gen ? s.obj : nullptr;
}

bool obj_remove(HGDIOBJ h) {
    GdiLock lock;
    size_t index;
    uint16_t gen;
    if (!decode(h, index, gen)) return false;
    Slot& s = table().slots[index];
    // The empty check makes a second removal fail. Otherwise the index would enter the free list
    // twice and two objects would end up sharing a slot.
    if (s.gen != gen || !s.obj) return false;
    s.obj.reset();
    table().free.push_back(index);
    return true;
}

// Stock fonts already cached keep their handles; a new maker affects just those not created yet.
void set_stock_font_maker(StockFontMaker maker) {
    GdiLock lock;
    g_font_maker = maker;
}

HGDIOBJ stock_object(int index) {
    if (index < 0 || index > STOCK_LAST) return nullptr;
    GdiLock lock;
    // A failed attempt leaves null in the cache and is tried again next time, so a font requested
    // before the maker is set can succeed later.
    if (!g_stock[index]) g_stock[index] = make_stock(index);
    return g_stock[index];
}

void set_sys_color_fn(SysColorFn fn) {
    GdiLock lock;
    g_sys_color = fn;
}

// The range check guards the built-in table alone; an installed function receives the index
// unchecked. The table covers 0 to 24, and other indices give 0, which is black.
COLORREF sys_color(int index) {
    if (g_sys_color) return g_sys_color(index);
    if (index < 0 || index >= static_cast<int>(std::size(kWin95Colors))) return 0;
    return kWin95Colors[index];
}

// GetObject on a palette yields a WORD with the number of entries, not the entries themselves.
int PaletteObj::get_object(int size, void* out) const {
    const WORD n = static_cast<WORD>(entries.size());
    return copy_out(&n, sizeof n, size, out);
}

// Compares squared RGB distances. With the default palette, RGB(200, 200, 200) gives 3 * 64 = 192
// for entry 7 (192, 192, 192), the smallest, so 7 is returned. An empty palette gives 0.
UINT PaletteObj::nearest(COLORREF c) const {
    UINT best = 0;
    long bestd = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const long dr = long(entries[i].peRed) - GetRValue(c), dg = long(entries[i].peGreen) - GetGValue(c),
                   db = long(entries[i].peBlue) - GetBValue(c);
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie; the negative start value lets the
        // first entry win unconditionally.
        if (bestd < 0 || d < bestd) bestd = d, best = static_cast<UINT>(i);
    }
    return best;
}

int PenObj::get_object(int size, void* out) const {
    if (!extended) {
        LOGPEN lp{style, {width, 0}, color};
        return copy_out(&lp, sizeof lp, size, out);
    }
    const size_t n = user_style.size();
    // EXTLOGPEN declares one style entry, so room for one is kept even when there are none. With 3
    // entries the size is the offset of elpStyleEntry plus 12 bytes.
    const int bytes = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + std::max<size_t>(n, 1) * sizeof(DWORD));
    if (!out) return bytes;
    if (size < bytes) return 0;
    // Zero-filled, so the spare style entry and any padding reach the caller as zeros.
    std::vector<unsigned char> buf(static_cast<size_t>(bytes), 0);
    auto* e = reinterpret_cast<EXTLOGPEN*>(buf.data());
    e->elpPenStyle = style;
    e->elpWidth = static_cast<DWORD>(width);
    e->elpBrushStyle = brush.lbStyle;
    e->elpColor = brush.lbColor;
    e->elpHatch = brush.lbHatch;
    e->elpNumEntries = static_cast<DWORD>(n);
    for (size_t i = 0; i < n; ++i) e->elpStyleEntry[i] = user_style[i];
    std::memcpy(out, buf.data(), buf.size());
    return bytes;
}

int BrushObj::get_object(int size, void* out) const {
    LOGBRUSH lb{style, color, lb_hatch};
    if (style == BS_HATCHED) lb.lbHatch = static_cast<ULONG_PTR>(hatch);
    return copy_out(&lb, sizeof lb, size, out);
}

int BitmapObj::get_object(int size, void* out) const {
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = surface->width;
    bm.bmHeight = surface->height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(bpp);
    if (dib_section) {
        // DIB rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
        // units, so 32 bytes.
        bm.bmWidthBytes = static_cast<LONG>(((static_cast<size_t>(surface->width) * bpp + 31) / 32) * 4);
        bm.bmBits = dib_bits;
        // A buffer with room for a DIBSECTION gets the full structure; a smaller one falls through
        // to the plain BITMAP.
        if (out && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = dib_header;
            std::memcpy(ds.dsBitfields, bitfields, sizeof bitfields);
            std::memcpy(out, &ds, sizeof ds);
            return sizeof ds;
        }
        // A size query has no buffer to judge by, so the size argument decides which structure's
        // length is reported.
        if (!out && size >= static_cast<int>(sizeof(DIBSECTION))) return sizeof(DIBSECTION);
    } else {
        // Other bitmaps use 16-bit row padding: 10 pixels at 1 bit give (10 + 15) / 16 = 1 unit,
        // so 2 bytes, where a DIB section would report 4.
        bm.bmWidthBytes = static_cast<LONG>(((static_cast<size_t>(surface->width) * bpp + 15) / 16) * 2);
    }
    return copy_out(&bm, sizeof bm, size, out);
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

HGDIOBJ GetStockObject(int index) {
    HGDIOBJ h = stock_object(index);
    if (!h) SetLastError(ERROR_INVALID_PARAMETER);
    return h;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Styles outside the simple range, such as PS_USERSTYLE or PS_ALTERNATE, become solid instead
    // of failing.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
    width = std::abs(width);
    GdiLock lock;
    // Wide pens of CreatePen are drawn as geometric pens with round ends and joins.
    return static_cast<HPEN>(obj_insert(new_pen(static_cast<DWORD>(style), width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// All checks on style, width and dash array come before the pen is built. A failure later on just
// drops the unregistered pen, so no handle is left behind.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD nstyle, const DWORD* styles) {
    auto fail = [] { return SetLastError(ERROR_INVALID_PARAMETER), static_cast<HPEN>(nullptr); };
    if (!brush) return fail();
    const DWORD kind = style & PS_TYPE_MASK, pstyle = style & PS_STYLE_MASK;
    const DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
    if (kind != PS_COSMETIC && kind != PS_GEOMETRIC) return fail();
    if (pstyle > PS_ALTERNATE || cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER) return fail();
    // Bits outside the four known fields are refused rather than stored in the pen.
    if (style & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) return fail();
    if (pstyle == PS_USERSTYLE) {
        if (nstyle == 0 || nstyle > 16 || !styles) return fail();
        bool any = false;
        // A dash array of zeros alone would describe a pattern with no length, so at least one
        // entry must be nonzero.
        for (DWORD i = 0; i < nstyle; ++i) any |= styles[i] != 0;
        if (!any) return fail();
    } else if (nstyle != 0 || styles) {
        return fail();
    }
    if (kind == PS_COSMETIC) {
        // A cosmetic pen is limited to width 1 and a solid brush; PS_ALTERNATE is in turn reserved
        // for cosmetic pens.
        if (width != 1 || brush->lbStyle != BS_SOLID) return fail();
    } else if (pstyle == PS_ALTERNATE) {
        return fail();
    }
    GdiLock lock;
    auto p = new_pen(style, static_cast<int>(width), brush->lbColor);
    p->extended = true;
    p->brush = *brush;
    // Hatched and patterned pens need a real brush object for their pixels; for solid and null
    // brushes the LOGBRUSH copy says enough.
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) {
        p->brush_obj = brush_from_logbrush(*brush);
        if (!p->brush_obj) return fail();
    }
    if (pstyle == PS_USERSTYLE) p->user_style.assign(styles, styles + nstyle);
    return static_cast<HPEN>(obj_insert(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiLock lock;
    return insert_brush(new_solid(color));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    GdiLock lock;
    return insert_brush(brush_from_logbrush({BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)}));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    GdiLock lock;
    return insert_brush(brush_from_logbrush({BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)}));
}

HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, UINT usage) {
    if (!packed_dib || usage > DIB_PAL_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    // The usage travels in the lbColor field, where brush_from_logbrush reads it back.
    return insert_brush(brush_from_logbrush({BS_DIBPATTERNPT, usage, reinterpret_cast<ULONG_PTR>(packed_dib)}));
}

HBRUSH CreateDIBPatternBrush(HGLOBAL packed_dib, UINT usage) {
    if (!packed_dib || usage > DIB_PAL_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    return insert_brush(brush_from_logbrush({BS_DIBPATTERN, usage, reinterpret_cast<ULONG_PTR>(packed_dib)}));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    return insert_brush(brush_from_logbrush(*lb));
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0 || lp->palVersion != 0x300) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    auto p = std::make_shared<PaletteObj>();
    // palPalEntry must really hold palNumEntries elements. They are copied, so the caller may free
    // the structure afterwards.
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return static_cast<HPALETTE>(obj_insert(p));
}

// Builds 256 entries: 10 static colours, a 6 x 6 x 6 cube of 216, 20 greys and the other 10 static
// colours. The order fixes the indices: a cube colour sits at 10 + 36r + 6g + b, so pure red (r =
// 5) is 190.
HPALETTE CreateHalftonePalette(HDC) {
    GdiLock lock;
    auto p = std::make_shared<PaletteObj>();
    for (int i = 0; i < 10; ++i) p->entries.push_back({kDefaultPalette[i][0], kDefaultPalette[i][1], kDefaultPalette[i][2], 0});
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p->entries.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    for (int i = 1; i <= 20; ++i) {
        // The greys run from 255 / 21 = 12 to 5100 / 21 = 242, leaving out black and white, which
        // the static colours already provide.
        const BYTE v = static_cast<BYTE>(i * 255 / 21);
        p->entries.push_back({v, v, v, 0});
    }
    for (int i = 10; i < 20; ++i) p->entries.push_back({kDefaultPalette[i][0], kDefaultPalette[i][1], kDefaultPalette[i][2], 0});
    return static_cast<HPALETTE>(obj_insert(p));
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color) {
    GdiLock lock;
    auto p = obj_as<PaletteObj>(pal);
    if (!p) return CLR_INVALID;
    // Clears the high byte, which in a COLORREF carries flags rather than colour.
    return p->nearest(color & 0xffffff);
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY entries) {
    GdiLock lock;
    auto p = obj_as<PaletteObj>(pal);
    if (!p) return 0;
    const UINT n = static_cast<UINT>(p->entries.size());
    if (!entries) return n;
    if (start >= n) return 0;
    // Since start is below n here, the subtraction cannot wrap. With 20 entries, start 15 and
    // count 10, five are copied.
    count = std::min(count, n - start);
    std::copy_n(p->entries.begin() + start, count, entries);
    return count;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    GdiLock lock;
    auto p = obj_as<PaletteObj>(pal);
    if (!p || !entries || p->stock) return 0;
    const UINT n = static_cast<UINT>(p->entries.size());
    if (start >= n) return 0;
    count = std::min(count, n - start);
    std::copy_n(entries, count, p->entries.begin() + start);
    return count;
}

BOOL AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    GdiLock lock;
    auto p = obj_as<PaletteObj>(pal);
    if (!p || !entries) return FALSE;
    const UINT n = static_cast<UINT>(p->entries.size());
    for (UINT i = 0; i < count && start + i < n; ++i)
        if (p->entries[start + i].peFlags & PC_RESERVED) p->entries[start + i] = entries[i];
    return TRUE;
}

BOOL ResizePalette(HPALETTE pal, UINT count) {
    GdiLock lock;
    auto p = obj_as<PaletteObj>(pal);
    if (!p || p->stock || count == 0 || count > 1024) return FALSE;
    // Growing adds black entries at the end; shrinking drops the last ones.
    p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) {
    // The display is a true-colour device without a system palette.
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return nullptr;
    // Points at the chosen slot so that the null check is written once. The bitmap slot has a more
    // specific pointer type and therefore returns directly.
    const std::shared_ptr<GdiObject>* o = nullptr;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: o = &dc->st.pen; break;
    case OBJ_BRUSH: o = &dc->st.brush; break;
    case OBJ_FONT: o = &dc->st.font; break;
    case OBJ_PAL: o = &dc->st.palette; break;
    case OBJ_BITMAP: return dc->st.bitmap ? dc->st.bitmap->handle : nullptr;
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    }
    return *o ? (*o)->handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ obj) {
    auto o = obj_get(obj);
    if (!o) return SetLastError(ERROR_INVALID_HANDLE), 0;
    return o->type();
}

int GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    GdiLock lock;
    auto o = obj_get(obj);
    if (!o) return SetLastError(ERROR_INVALID_HANDLE), 0;
    // Refused before the object sees it; with a null buffer and a valid size, the result is the
    // number of bytes needed.
    if (size < 0) return 0;
    return o->get_object(size, out);
}

BOOL UnrealizeObject(HGDIOBJ obj) {
    GdiLock lock;
    auto o = obj_get(obj);
    return o && o->unrealize();
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    auto o = obj_get(obj);
    if (!dc || !o) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
    if (dc->kind == DcKind::metafile) emf_record_select(hdc, obj);
    // Stores a shared reference in the slot and returns the previous handle, so the caller can
    // restore it later. An empty slot gives null.
    auto swap = [&](std::shared_ptr<GdiObject>& slot) {
        HGDIOBJ old = slot ? slot->handle : nullptr;
        slot = o;
        return old;
    };
    switch (o->type()) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return swap(dc->st.pen);
    case OBJ_BRUSH: return swap(dc->st.brush);
    case OBJ_FONT: return swap(dc->st.font);
    case OBJ_REGION: {
        // The region is applied as the new clip and not kept as a selected object, so the result
        // is the region code cast to a handle, not a previous handle.
        const int r = combine_dc_clip(*dc, &std::static_pointer_cast<RegionObj>(o)->rgn, RGN_COPY);
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    case OBJ_BITMAP: {
        auto bm = std::static_pointer_cast<BitmapObj>(o);
        if (dc->kind != DcKind::memory) return nullptr;
        // A bitmap may be selected into one DC at a time, tracked by selected_in. Stock bitmaps
        // are exempt and never marked, so several DCs can share one.
        if (bm->selected_in && bm->selected_in != hdc && !bm->stock) return nullptr;
        HGDIOBJ old = dc->st.bitmap ? dc->st.bitmap->handle : nullptr;
        // Releases the previous bitmap so it can be deleted or selected elsewhere. Reselecting the
        // same bitmap skips this.
        if (dc->st.bitmap && dc->st.bitmap != bm) dc->st.bitmap->selected_in = nullptr;
        dc->st.bitmap = bm;
        if (!bm->stock) bm->selected_in = hdc;
        // Must follow the assignment to st.bitmap, because the call receives nothing but the DC.
        set_memory_dc_bitmap(*dc);
        return old;
    }
    // Palettes end up here as well; they are selected through SelectPalette.
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    GdiLock lock;
    auto o = obj_get(obj);
    if (!o) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    if (o->stock) return TRUE;
    const DWORD t = o->type();
    // Device contexts share this handle table but are refused here.
    if (t == OBJ_DC || t == OBJ_MEMDC) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    // A selected bitmap stays in the table, and no error code is set. It can be deleted once
    // another bitmap has taken its place in the DC.
    if (t == OBJ_BITMAP && static_cast<BitmapObj&>(*o).selected_in) return FALSE;
    // Pens, brushes and fonts still selected somewhere live on until deselected.
    return obj_remove(obj);
}

// The background flag is ignored. SelectObject's restore pattern applies here too: the returned
// handle is the previous palette, or null if there was none.
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    auto p = obj_as<PaletteObj>(pal);
    if (!dc || !p) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
    HGDIOBJ old = dc->st.palette ? dc->st.palette->handle : nullptr;
    dc->st.palette = p;
    return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC hdc) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return GDI_ERROR;
    // A true-colour device shows every entry as it is.
    auto p = std::dynamic_pointer_cast<PaletteObj>(dc->st.palette);
    // Reports the full entry count on each call for a palette created by the program, and 0 for
    // the stock palette or none.
    return p && !p->stock ? static_cast<UINT>(p->entries.size()) : 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return CLR_INVALID;
    // Converts the colour to the device's pixel format and back, so the result shows any precision
    // the format loses.
    return colorref_from_pixel(dc->device_pixel(color));
}
