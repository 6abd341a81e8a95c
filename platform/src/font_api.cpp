// The font calls of GDI: logical fonts, stock fonts, font files, metrics, glyph outlines and
// kerning pairs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "text_internal.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"

using namespace vxwin;
using namespace vxwin::font;
using vxwin::gdi::GdiLock;

namespace vxwin::font {

// Serves the GDI font calls: it creates font objects from LOGFONTA, registers font files, and
// measures or draws the glyphs of the font selected in a DC. Calls that take a DC hold GdiLock and
// go through dc_and_font, which turns the handle into the DC and a realised Instance; metrics,
// advances, outlines and bitmaps then come from that Instance. A FontObj keeps its Instance until
// the font catalogue's generation changes, so adding or removing a font file affects fonts that
// already exist. Stock fonts are made by a function handed to GDI during static initialisation.
int FontObj::get_object(int size, void* out) const {
    // A null buffer asks for the size needed.
    if (!out) return sizeof lf;
    int n = std::min<int>(size, sizeof lf);
    std::memcpy(out, &lf, static_cast<size_t>(n));
    return n;
}

std::shared_ptr<Instance> FontObj::instance() {
    // Registering or dropping a font file raises the catalogue generation, so the next use maps
    // the face name again. Callers still holding the old Instance keep it alive through their
    // shared_ptr.
    if (!inst_ || inst_->generation != catalog_generation()) inst_ = Instance::realize(lf);
    return inst_;
}

std::shared_ptr<Instance> dc_font(gdi::Dc& dc) {
    auto f = std::dynamic_pointer_cast<FontObj>(dc.st.font);
    // A DC whose font is not a FontObj draws with the stock system font.
    if (!f) f = gdi::obj_as<FontObj>(gdi::stock_object(SYSTEM_FONT));
    return f ? f->instance() : nullptr;
}

void text_advances(const gdi::Dc& dc, Instance& inst, const uint8_t* s, int n, int* out) {
    int breaks_left = dc.st.break_count;
    for (int i = 0; i < n; ++i) {
        out[i] = inst.advance(inst.glyph(s[i])) + dc.st.char_extra;
        // SetTextJustification spreads its extra over the break characters, the remainder
        // one unit at a time from the first.
        if (s[i] == inst.tm.tmBreakChar && dc.st.break_count > 0 && breaks_left > 0) {
            // With break_extra 7 and break_count 3, the first break gets 2 + 1 and the other two
            // get 2 each, 7 in all. Break characters beyond break_count get nothing, because
            // breaks_left has reached 0.
            out[i] += dc.st.break_extra / dc.st.break_count +
                      (dc.st.break_count - breaks_left < dc.st.break_extra % dc.st.break_count ? 1 : 0);
            --breaks_left;
        }
    }
}

}  // namespace vxwin::font

namespace {

// As in any LOGFONT, a positive height asks for a cell height and a negative one for a character
// height, which leaves out the internal leading.
LOGFONTA make_logfont(int height, int weight, BYTE pitch_family, const char* face, BYTE charset = ANSI_CHARSET) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitch_family;
    // At most 31 bytes are copied into a zeroed structure, so the name keeps its terminating zero.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The stock fonts as a Windows 95 style desktop has them.
std::shared_ptr<gdi::GdiObject> make_stock_font(int index) {
    auto f = std::make_shared<FontObj>();
    switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: f->lf = make_logfont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"); break;
    case DEFAULT_GUI_FONT:
    case ANSI_VAR_FONT: f->lf = make_logfont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"); break;
    case ANSI_FIXED_FONT: f->lf = make_logfont(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"); break;
    case OEM_FIXED_FONT: f->lf = make_logfont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal", OEM_CHARSET); break;
    case SYSTEM_FIXED_FONT: f->lf = make_logfont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"); break;
    default: return nullptr;
    }
    return f;
}

// The comma expression exists for its side effect: initialising this constant registers the maker
// before any stock font can be asked for from main.
const bool g_stock_fonts_registered = (gdi::set_stock_font_maker(&make_stock_font), true);

// The DC and its realised font, or null after setting the last error.
struct DcFont {
    std::shared_ptr<gdi::Dc> dc;
    std::shared_ptr<Instance> inst;
    explicit operator bool() const { return dc && inst; }
};

DcFont dc_and_font(HDC hdc) {
    DcFont r;
    r.dc = gdi::dc_from_handle(hdc);
    // The error for a bad handle is left as dc_from_handle leaves it; only a missing font sets one
    // here.
    if (!r.dc) return r;
    r.inst = dc_font(*r.dc);
    if (!r.inst) SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

// The fraction is unsigned and adds to a signed whole part, so -0.5 is value -1 with fract 32768.
double fixed_value(const FIXED& f) { return f.value + f.fract / 65536.0; }

// The transform of GetGlyphOutline: the font's glyph rotation, then the caller's MAT2 (y up).
gdi::Affine glyph_transform(const gdi::Dc& dc, const Instance& inst, const MAT2& m) {
    gdi::Affine t;
    // In GM_ADVANCED glyphs turn by their own orientation; otherwise they follow the escapement of
    // the text line. Both are in tenths of a degree.
    int tenths = dc.st.graphics_mode == GM_ADVANCED ? inst.lf.lfOrientation : inst.lf.lfEscapement;
    // Whole turns keep the exact identity, which GetGlyphOutlineA tests to choose the hinted
    // bitmap; sines and cosines would leave rounding residue.
    if (tenths % 3600 != 0) {
        double a = tenths / 10.0 * std::numbers::pi / 180;
        t = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    }
    gdi::Affine mat{fixed_value(m.eM11), fixed_value(m.eM12), fixed_value(m.eM21), fixed_value(m.eM22), 0, 0};
    return t.then(mat);
}

struct GlyphBox {
    int left = 0, top = 0, width = 1, height = 1;
};

// Windows' black box: the outline's bounds widened to whole units, at least 1 x 1.
GlyphBox black_box(const Outline& o) {
    GlyphBox g;
    Box b = o.bounds();
    if (b.empty) return g;
    // The y axis points up, so top is the larger value. Bounds of x 0.3 to 5.2 and y -1.5 to 7.1
    // give left 0, top 8, width 6 and height 10.
    g.left = static_cast<int>(std::floor(b.x0));
    g.top = static_cast<int>(std::ceil(b.y1));
    g.width = std::max(1, static_cast<int>(std::ceil(b.x1)) - g.left);
    g.height = std::max(1, g.top - static_cast<int>(std::floor(b.y0)));
    return g;
}

void set_metrics(GLYPHMETRICS& gm, const GlyphBox& g, int inc_x, int inc_y) {
    gm.gmBlackBoxX = static_cast<UINT>(g.width);
    gm.gmBlackBoxY = static_cast<UINT>(g.height);
    gm.gmptGlyphOrigin = {g.left, g.top};
    // The cell increments are 16-bit fields; clamping keeps a huge advance from wrapping to the
    // opposite sign.
    gm.gmCellIncX = static_cast<SHORT>(std::clamp(inc_x, -32768, 32767));
    gm.gmCellIncY = static_cast<SHORT>(std::clamp(inc_y, -32768, 32767));
}

// Copies a 1-bit image into rows padded to 32 bits; returns the size (the buffer may be null).
DWORD copy_bitmap(const uint8_t* bits, int pitch, int w, int h, DWORD cap, void* out, bool& fits) {
    // Rows take whole 32-bit words: a width of 33 needs two, or 8 bytes.
    size_t stride = static_cast<size_t>((w + 31) / 32) * 4;
    size_t size = stride * static_cast<size_t>(h);
    fits = size <= cap;
    if (out && fits) {
        auto* dst = static_cast<uint8_t*>(out);
        std::memset(dst, 0, size);
        // Copies pitch bytes a row, so pitch must not exceed the stride; the padding stays zero
        // from the memset.
        for (int y = 0; y < h; ++y) std::memcpy(dst + y * stride, bits + static_cast<size_t>(y) * pitch, static_cast<size_t>(pitch));
    }
    return static_cast<DWORD>(size);
}

// 64 MiB, checked before the pixel buffer is allocated, since the caller's matrix can scale a
// glyph to any size.
constexpr size_t kMaxGlyphBitmap = size_t{64} << 20;

std::string native_path(LPCSTR name) {
    return path_to_native(cp1252_to_utf8(name));
}

}  // namespace

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Any nonzero flag becomes 1; a plain cast to BYTE would turn 256 into 0.
    lf.lfItalic = static_cast<BYTE>(bItalic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // A null name leaves the face name empty, and the font is then chosen by character set, pitch
    // and family.
    if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *lplf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a name filling all 32 bytes is cut, never overrun
    // The object moves into the GDI handle table, and the caller holds just the handle.
    return static_cast<HFONT>(gdi::obj_insert(std::move(f)));
}

int AddFontResourceExA(LPCSTR name, DWORD fl, PVOID res) {
    (void)fl;  // private or public is the same for a single-process layer
    if (!name || res) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    // register_font_file changes the shared catalogue without locking it, so the lock must be
    // taken here.
    GdiLock lock;
    // The result is the number of faces in the file. Adding the same file again only raises its
    // count, and it takes as many removals to drop it.
    int n = register_font_file(native_path(name));
    if (!n) SetLastError(ERROR_FILE_NOT_FOUND);
    return n;
}

int AddFontResourceA(LPCSTR lpFileName) { return AddFontResourceExA(lpFileName, 0, nullptr); }

BOOL RemoveFontResourceExA(LPCSTR name, DWORD fl, PVOID pdv) {
    (void)fl;
    if (!name || pdv) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    GdiLock lock;
    // Succeeds for each removal that matches an earlier add; the faces go away when the count
    // reaches 0.
    if (unregister_font_file(native_path(name))) return TRUE;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL RemoveFontResourceA(LPCSTR lpFileName) { return RemoveFontResourceExA(lpFileName, 0, nullptr); }

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    if (!d || !lptm) return FALSE;
    *lptm = d.inst->tm;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    if (!d) return 0;
    std::string name = utf8_to_cp1252(d.inst->res.face_name);
    if (name.size() > LF_FACESIZE - 1) name.resize(LF_FACESIZE - 1);
    // The length reported for a null buffer includes the terminating zero, as does the count
    // returned after copying.
    if (!lpName) return static_cast<int>(name.size()) + 1;
    if (c <= 0) return 0;
    // One byte is kept for the zero: with c of 5, "Arial" is copied as "Aria" and 5 is returned.
    size_t n = std::min(name.size(), static_cast<size_t>(c - 1));
    std::memcpy(lpName, name.data(), n);
    lpName[n] = 0;
    return static_cast<int>(n) + 1;
}

namespace {

// Calls f(font, index, glyph) for each code of [first, last]; FALSE for a bad range.
template <class F>
BOOL each_code(HDC hdc, UINT first, UINT last, const void* out, F&& f) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    // Everything is checked before the first callback, so a refused call writes nothing. The upper
    // limit also keeps c <= last from holding forever when last is the largest UINT.
    if (!d || !out || first > last || last > 0xFFFF) return FALSE;
    // The fonts are addressed by single-byte codes, so codes above 0xFF get glyph 0. The index
    // passed on starts at 0 for the first code, not at the code itself.
    for (UINT c = first; c <= last; ++c) f(*d.inst, c - first, c <= 0xFF ? d.inst->glyph(static_cast<uint8_t>(c)) : uint16_t{0});
    return TRUE;
}

}  // namespace

BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    return each_code(hdc, iFirst, iLast, lpBuffer, [&](Instance& inst, UINT i, uint16_t g) { lpBuffer[i] = inst.advance(g); });
}

BOOL GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) { return GetCharWidth32A(hdc, iFirst, iLast, lpBuffer); }

BOOL GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
    return each_code(hdc, wFirst, wLast, lpABC, [&](Instance& inst, UINT i, uint16_t g) {
        Outline o = inst.outline(g);
        GlyphBox box = black_box(o);
        // black_box reports at least one unit even for a blank glyph such as a space; here that
        // would be ink that does not exist.
        if (o.empty()) box.width = 0;
        // The C width is whatever remains, so the three always add up to the advance: left 1,
        // width 7 and advance 10 give C 2. It is negative when the ink reaches past the advance.
        lpABC[i] = {box.left, static_cast<UINT>(box.width), inst.advance(g) - box.left - box.width};
    });
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    // The extent limit of 0 has no effect, as no fit count is asked for.
    return GetTextExtentExPointA(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) { return GetTextExtentPoint32A(hdc, lpString, c, lpsz); }

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                           LPSIZE lpSize) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    if (!d || !lpSize || cchString < 0 || (cchString > 0 && !lpszString)) return FALSE;
    std::vector<int> adv(static_cast<size_t>(cchString));
    text_advances(*d.dc, *d.inst, reinterpret_cast<const uint8_t*>(lpszString), cchString, adv.data());
    long w = 0;
    int fit = 0;
    for (int i = 0; i < cchString; ++i) {
        w += adv[i];
        // fit == i lets the count grow only while every earlier character fitted, so a later
        // negative advance cannot restart it. Advances of 5, 5 and 5 with a limit of 12 give 2.
        if (w <= nMaxExtent && fit == i) fit = i + 1;
        if (lpnDx) lpnDx[i] = static_cast<int>(w);
    }
    if (lpnFit) *lpnFit = fit;
    // The size covers the whole string, including characters beyond the limit; an empty string
    // still has the font's height.
    lpSize->cx = static_cast<LONG>(w);
    lpSize->cy = d.inst->tm.tmHeight;
    return TRUE;
}

DWORD GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm, DWORD cjBuffer, LPVOID pvBuffer,
                       const MAT2* lpmat2) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    if (!d || !lpgm || !lpmat2) return GDI_ERROR;
    Instance& inst = *d.inst;
    // The two modifier flags are taken off so that the rest can be compared with the plain
    // formats; formats other than the three handled below fail.
    UINT format = fuFormat & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    uint16_t gi;
    if (fuFormat & GGO_GLYPH_INDEX) {
        // A glyph index comes straight from the caller, so it is checked against the face before
        // being narrowed to 16 bits.
        if (uChar >= static_cast<UINT>(inst.face().ft->num_glyphs)) return GDI_ERROR;
        gi = static_cast<uint16_t>(uChar);
    } else {
        gi = uChar <= 0xFF ? inst.glyph(static_cast<uint8_t>(uChar)) : 0;
    }
    if (format != GGO_METRICS && format != GGO_NATIVE && format != GGO_BITMAP) return GDI_ERROR;

    gdi::Affine t = glyph_transform(*d.dc, inst, *lpmat2);
    Outline o = inst.outline(gi);
    o.transform(t);
    GlyphBox box = black_box(o);
    int inc_x = inst.advance(gi), inc_y = 0;
    // An upright glyph keeps the whole-unit advance that text output uses. A transformed one turns
    // the exact advance and rounds afterwards, so that rounding errors are not scaled up.
    if (!t.is_identity()) {
        gdi::PointD v = t.apply_vec(inst.advance_exact(gi), 0);
        inc_x = static_cast<int>(std::lround(v.x));
        inc_y = static_cast<int>(std::lround(v.y));
    }

    if (format == GGO_METRICS) {
        set_metrics(*lpgm, box, inc_x, inc_y);
        return 1;
    }
    if (format == GGO_NATIVE) {
        set_metrics(*lpgm, box, inc_x, inc_y);
        // The first pass, with no buffer, only measures; the outline is written once the caller's
        // buffer is known to hold all of it.
        size_t size = o.to_native(nullptr, 0);
        if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(size);
        if (cjBuffer < size) return GDI_ERROR;
        o.to_native(static_cast<uint8_t*>(pvBuffer), cjBuffer);
        return static_cast<DWORD>(size);
    }

    // GGO_BITMAP: upright glyphs of screen sizes as drawn (hinted), others scan-converted.
    bool fits = false;
    DWORD size;
    // Under a rotation or a caller's matrix the ready-made bitmap no longer matches, so the
    // transformed outline is rasterised instead.
    if (t.is_identity() && inst.hinted()) {
        const Instance::Bitmap& bm = inst.bitmap(gi);
        GlyphBox g{bm.left, bm.top, std::max(1, bm.width), std::max(1, bm.rows)};
        set_metrics(*lpgm, g, inc_x, inc_y);
        // A blank glyph still has its metrics filled in, with a 1 x 1 box, but 0 bytes of image.
        if (bm.width == 0 || bm.rows == 0) return 0;
        // Without a buffer the capacity counts as 0, so nothing is copied and only the size comes
        // back.
        size = copy_bitmap(bm.bits.data(), bm.pitch, bm.width, bm.rows, pvBuffer ? cjBuffer : 0, pvBuffer, fits);
    } else {
        set_metrics(*lpgm, box, inc_x, inc_y);
        if (o.empty()) return 0;
        size_t stride = static_cast<size_t>((box.width + 31) / 32) * 4;
        if (stride * static_cast<size_t>(box.height) > kMaxGlyphBitmap) return GDI_ERROR;
        int pitch = (box.width + 7) / 8;
        std::vector<uint8_t> bits(static_cast<size_t>(pitch) * box.height, 0);
        // After the flip the top edge lies at -box.top, which is why that is passed as the first
        // row.
        o.transform(gdi::Affine{1, 0, 0, -1, 0, 0});  // rows run downwards
        if (!o.rasterize(library(), box.left, -box.top, box.width, box.height, pitch, bits.data())) return GDI_ERROR;
        // The black box of a bitmap is the box of its pixels, which pixel-centre sampling may
        // leave inside the outline's bounds.
        auto on = [&](int x, int y) { return (bits[static_cast<size_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1; };
        // The box starts inside out, so the first set pixel defines it; x1 still at -1 afterwards
        // means that no pixel was set.
        int x0 = box.width, y0 = box.height, x1 = -1, y1 = -1;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if (on(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // The metrics from the outline's bounds, set above, stand when sampling hits no pixel.
        if (x1 < 0) return 0;
        // Trimming rows from the top lowers the origin: a box with left 0 and top 8 whose first
        // pixels are at x0 1 and y0 2 gets the origin (1, 6).
        GlyphBox g{box.left + x0, box.top - y0, x1 - x0 + 1, y1 - y0 + 1};
        set_metrics(*lpgm, g, inc_x, inc_y);
        int tight_pitch = (g.width + 7) / 8;
        // The pixels are packed again one by one, because x0 need not fall on a byte boundary. The
        // leftmost pixel is the top bit of its byte.
        std::vector<uint8_t> tight(static_cast<size_t>(tight_pitch) * g.height, 0);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (on(x0 + x, y0 + y)) tight[static_cast<size_t>(y) * tight_pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        size = copy_bitmap(tight.data(), tight_pitch, g.width, g.height, pvBuffer ? cjBuffer : 0, pvBuffer, fits);
    }
    // A size query must be answered before fits is looked at, since with a capacity of 0 an image
    // never fits.
    if (!pvBuffer || cjBuffer == 0) return size;
    return fits ? size : GDI_ERROR;
}

DWORD GetKerningPairsA(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
    GdiLock lock;
    DcFont d = dc_and_font(hdc);
    if (!d) return 0;
    // The pairs are looked up through the character map the font was resolved with, so they name
    // character codes rather than glyphs. The list is held by reference, under the lock taken
    // above.
    const std::vector<CodeKernPair>& pairs = d.inst->face().kerning(d.inst->res.map);
    // A null array asks how many pairs there are; otherwise at most nPairs are written, each
    // scaled by the instance's sx and rounded.
    if (!lpKernPair) return static_cast<DWORD>(pairs.size());
    DWORD n = std::min<DWORD>(nPairs, static_cast<DWORD>(pairs.size()));
    for (DWORD i = 0; i < n; ++i)
        lpKernPair[i] = {pairs[i].first, pairs[i].second, static_cast<int>(std::lround(pairs[i].value * d.inst->sx))};
    return n;
}
