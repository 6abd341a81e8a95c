// Glyph outlines as path words: the platform's native outlines (closed polygons of lines and
// quadratic splines, 16.16 coordinates, y up) become moves, lines and cubic Beziers in font units
// with y down from the top of the cell; and a string drawn with a Windows font becomes a vector
// frame of such outlines.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/access.h"
#include "vxk/font.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/gdifont.h"

using vxk_store::load;

namespace {

constexpr int16_t kMove = 0, kLine = 1, kCurve = 2, kEnd = 15;
constexpr uint32_t kPolygonHeader = 16;  // cb, dwType, pfxStart
constexpr uint32_t kVohSize = 28;
constexpr uint32_t kOgrObjects = sizeof(OGR);  // a new group has no linked sub-objects
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

struct Pt {
    int32_t x, y;
    bool operator==(const Pt&) const = default;
};

// Writes path words, or only counts them when there is nowhere to write.
class PathOut {
public:
    explicit PathOut(uint8_t* out) : out_(out) {}
    void word(int32_t v)
    {
        if (out_) {
            int16_t w = clamp16(v);
            std::memcpy(out_ + 2 * n_, &w, 2);
        }
        ++n_;
    }
    void point(int16_t cmd, Pt p)
    {
        word(cmd);
        word(p.x);
        word(p.y);
    }
    // A quadratic from the current point via q to e, as the cubic with the same curve.
    void quad(Pt& cur, Pt q, Pt e) { cubic(cur, {(cur.x + 2 * q.x) / 3, (cur.y + 2 * q.y) / 3}, {(e.x + 2 * q.x) / 3, (e.y + 2 * q.y) / 3}, e); }
    void cubic(Pt& cur, Pt c1, Pt c2, Pt e)
    {
        word(kCurve);
        for (Pt p : {c1, c2, e}) {
            word(p.x);
            word(p.y);
        }
        cur = e;
    }
    uint32_t bytes() const { return 2 * n_; }

private:
    uint8_t* out_;
    uint32_t n_ = 0;
};

// A native point in path coordinates: the integer parts, y measured down from the base line yo.
Pt point_at(const uint8_t* p, int32_t yo)
{
    POINTFX f;
    std::memcpy(&f, p, sizeof f);
    return {f.x.value, yo - f.y.value};
}

Pt midpoint(Pt a, Pt b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }

// A spline record of n points after the current point: off-curve points with the last on the
// curve.
void spline(PathOut& out, Pt& cur, const std::vector<Pt>& p)
{
    const size_t n = p.size();
    if (n == 2) {
        out.quad(cur, p[0], p[1]);
    } else if (n == 3) {
        // One cubic for both segments.
        Pt c1{cur.x + 4 * (p[0].x - cur.x) / 3, cur.y + 4 * (p[0].y - cur.y) / 3};
        Pt c2{p[2].x + 4 * (p[1].x - p[2].x) / 3, p[2].y + 4 * (p[1].y - p[2].y) / 3};
        out.cubic(cur, c1, c2, p[2]);
    } else if (n >= 4) {
        for (size_t k = 0; k + 1 < n; ++k)
            out.quad(cur, p[k], k + 2 == n ? p[n - 1] : midpoint(p[k], p[k + 1]));
    } else if (n == 1) {
        // Never made by the platform; taken as a line so that nothing is left unwritten.
        out.point(kLine, p[0]);
        cur = p[0];
    }
}

// The conversion, counting only when out is null: the byte count always equals what is written.
uint32_t convert(int32_t yo, const uint8_t* ph, uint32_t sz, uint8_t* dst)
{
    PathOut out(dst);
    std::vector<Pt> pts;
    for (uint32_t off = 0; ph && sz - off >= kPolygonHeader;) {
        const uint32_t cb = load<uint32_t>(ph + off);
        if (load<uint32_t>(ph + off + 4) != TT_POLYGON_TYPE || cb < kPolygonHeader || cb > sz - off)
            break;
        const Pt start = point_at(ph + off + 8, yo);
        Pt cur = start;
        out.point(kMove, start);
        for (uint32_t c = off + kPolygonHeader, end = off + cb; end - c >= 4;) {
            const uint16_t type = load<uint16_t>(ph + c), count = load<uint16_t>(ph + c + 2);
            if (uint64_t{count} * 8 > end - c - 4)
                break;
            pts.clear();
            for (uint16_t i = 0; i < count; ++i)
                pts.push_back(point_at(ph + c + 4 + 8 * uint32_t{i}, yo));
            if (type == TT_PRIM_LINE) {
                for (Pt p : pts) {
                    out.point(kLine, p);
                    cur = p;
                }
            } else {
                spline(out, cur, pts);
            }
            c += 4 + 8 * uint32_t{count};
        }
        if (!(cur == start))
            out.point(kLine, start);
        off += cb;
    }
    out.word(kEnd);
    return out.bytes();
}

}  // namespace

uint32_t Get_cvnsize(const void* ph, uint32_t sz) { return convert(0, static_cast<const uint8_t*>(ph), sz, nullptr); }

uint32_t cnv_ttfvvg(int32_t yo, const void* ph, uint32_t sz, void* path)
{
    return convert(yo, static_cast<const uint8_t*>(ph), sz, static_cast<uint8_t*>(path));
}

// ---- text to a vector frame ----

namespace {

using vxk_store::guarded;

// A memory device context with the caller's font selected, released with the scope.
class TextDc {
public:
    explicit TextDc(HFONT font)
    {
        dc_ = CreateCompatibleDC(nullptr);
        if (dc_ && font && !(old_ = SelectObject(dc_, font))) {
            DeleteDC(dc_);
            dc_ = nullptr;
        }
    }
    ~TextDc()
    {
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
    }
    TextDc(const TextDc&) = delete;
    TextDc& operator=(const TextDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// One glyph object in the making: the VOH header fields and the path behind it.
struct Glyph {
    int32_t x = 0, y = 0, w = 0, h = 0;  // device pixels until normalised
    std::vector<uint8_t> bytes;          // header and path
};

// The outline of one character as a drawn object (type 4, area fill, no line), or nothing.
bool glyph_object(HDC dc, uint8_t ch, int32_t base, const RDEF& rd, Glyph* g)
{
    GLYPHMETRICS gm;
    if (GetGlyphOutlineA(dc, ch, GGO_METRICS, &gm, 0, nullptr, &kIdentity) == GDI_ERROR)
        return false;
    DWORD size = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    if (size == 0 || size == GDI_ERROR)
        return false;
    std::vector<uint8_t> native(size);
    if (GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, size, native.data(), &kIdentity) != size)
        return false;
    const uint32_t psize = Get_cvnsize(native.data(), size);
    g->bytes.assign(kVohSize + psize, 0);
    uint8_t* o = g->bytes.data();
    const int16_t type = 4;
    const uint32_t ldef = 0xD0;  // join 1, fill type 3 (area only), no line
    std::memcpy(o, &type, 2);
    dword_set(o + 4, kVohSize + psize);
    std::memcpy(o + 16, &rd, 4);
    std::memcpy(o + 20, &rd, 4);
    dword_set(o + 24, ldef);
    cnv_ttfvvg(base, native.data(), size, o + kVohSize);
    return true;
}

// Path points as 2.14 fractions of the object's box: a curve has three points, the others one.
void rescale_path(Glyph& g)
{
    uint8_t* p = g.bytes.data() + kVohSize;
    const size_t words = (g.bytes.size() - kVohSize) / 2;
    const int32_t w = std::max(g.w, 1), h = std::max(g.h, 1);
    auto fix = [&](size_t i, int32_t div) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        v = clamp16(mca_qmul(v, FNT_UNITS, div));
        std::memcpy(p + 2 * i, &v, 2);
    };
    for (size_t i = 0; i < words;) {
        int16_t cmd;
        std::memcpy(&cmd, p + 2 * i, 2);
        size_t npts = cmd == kMove || cmd == kLine ? 1 : cmd == kCurve ? 3 : 0;
        if (npts == 0 || i + 1 + 2 * npts > words)
            break;
        for (size_t k = 0; k < npts; ++k) {
            fix(i + 1 + 2 * k, w);
            fix(i + 2 + 2 * k, h);
        }
        i += 1 + 2 * npts;
    }
}

void write_box(Glyph& g)
{
    uint8_t* o = g.bytes.data();
    int16_t x = clamp16(g.x), y = clamp16(g.y);
    uint16_t w = static_cast<uint16_t>(std::clamp(g.w, 0, 0xFFFF)), h = static_cast<uint16_t>(std::clamp(g.h, 0, 0xFFFF));
    std::memcpy(o + 8, &x, 2);
    std::memcpy(o + 10, &y, 2);
    std::memcpy(o + 12, &w, 2);
    std::memcpy(o + 14, &h, 2);
}

int32_t build_frame(HFONT hfont, const char* ptxt, const RDEF* prdef, const ORD* pord, int16_t k_flag, int32_t* phfrh)
{
    TextDc tdc(hfont);
    HDC dc = tdc.get();
    if (!dc)
        return FNT_EVVGTEXT;
    TEXTMETRICA tm;
    if (get_text_metrics(dc, &tm) < 0)
        return FNT_EVVGTEXT;
    const std::string text(ptxt);

    // The outlines; a character without one (a space) makes no object and only moves the pen.
    std::vector<Glyph> glyphs;
    std::vector<int> object_of(text.size(), -1);
    for (size_t i = 0; i < text.size(); ++i) {
        Glyph g;
        if (glyph_object(dc, static_cast<uint8_t>(text[i]), tm.tmAscent, *prdef, &g)) {
            object_of[i] = static_cast<int>(glyphs.size());
            glyphs.push_back(std::move(g));
        }
    }
    std::vector<KERNINGPAIR> pairs;
    if (k_flag) {
        pairs.resize(GetKerningPairsA(dc, 0, nullptr));
        if (!pairs.empty())
            pairs.resize(GetKerningPairsA(dc, static_cast<DWORD>(pairs.size()), pairs.data()));
    }
    int32_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (i > 0 && k_flag) {
            const uint8_t prev = static_cast<uint8_t>(text[i - 1]);
            for (const KERNINGPAIR& k : pairs) {
                if (static_cast<uint8_t>(k.wFirst) == prev && static_cast<uint8_t>(k.wSecond) == c) {
                    pen += k.iKernAmount;
                    break;
                }
            }
        }
        SIZE ext{0, 0};
        GetTextExtentPoint32A(dc, &text[i], 1, &ext);
        if (object_of[i] >= 0) {
            Glyph& g = glyphs[size_t(object_of[i])];
            g.x = pen;
            g.y = 0;
            g.w = ext.cx;
            g.h = ext.cy;
            rescale_path(g);
        }
        pen += ext.cx;
    }

    // Every box as a fraction of the union of all boxes.
    int32_t x0 = FNT_UNITS, y0 = FNT_UNITS, x1 = -FNT_UNITS, y1 = -FNT_UNITS;
    for (const Glyph& g : glyphs) {
        x0 = std::min(x0, g.x);
        y0 = std::min(y0, g.y);
        x1 = std::max(x1, g.x + g.w);
        y1 = std::max(y1, g.y + g.h);
    }
    if (glyphs.empty())
        x0 = y0 = x1 = y1 = 0;
    const int32_t uw = std::max(x1 - x0, 1), uh = std::max(y1 - y0, 1);
    std::vector<uint8_t> objects;
    for (Glyph& g : glyphs) {
        g.w = mca_qmul(g.w, FNT_UNITS, uw);
        g.h = mca_qmul(g.h, FNT_UNITS, uh);
        g.x = mca_qmul(g.x - x0, FNT_UNITS, uw);
        g.y = mca_qmul(g.y - y0, FNT_UNITS, uh);
        write_box(g);
        objects.insert(objects.end(), g.bytes.begin(), g.bytes.end());
    }

    int32_t hogr = 0, hfrh = 0;
    int32_t r = dsm_ocreate(RK_OGR, 0, &hogr);
    if (r < 0)
        return r;
    if (!objects.empty() && (r = emm_ins(hogr, kOgrObjects, static_cast<uint32_t>(objects.size()), nullptr)) >= 0)
        r = emm_put(hogr, kOgrObjects, static_cast<uint32_t>(objects.size()), objects.data());
    const uint32_t w = static_cast<uint32_t>(mca_m(x1 - x0, MEA_PIXEL, MEA_BASE, pord->dpix, 0));
    const uint32_t h = static_cast<uint32_t>(mca_m(y1 - y0, MEA_PIXEL, MEA_BASE, pord->dpiy, 0));
    if (r >= 0) {
        OGR g;
        if ((r = emm_get(hogr, 0, sizeof g, &g)) >= 0) {
            g.bestw = w;
            g.besth = h;
            r = emm_put(hogr, 0, sizeof g, &g);
        }
    }
    if (r >= 0 && (r = dsm_ocreate(RK_FRH, 1, &hfrh)) >= 0) {
        FRH f;
        if ((r = emm_get(hfrh, 0, sizeof f, &f)) >= 0) {
            f.xpos = f.ypos = 0;
            f.width = w;
            f.height = h;
            r = emm_put(hfrh, 0, sizeof f, &f);
        }
        if (r >= 0)
            r = dsm_link(hogr, hfrh);
    }
    if (r < 0) {
        bool clean = (!hfrh || dsm_odelete(hfrh) >= 0) && dsm_odelete(hogr) >= 0;
        return clean ? r : FNT_ECLEANUP;
    }
    *phfrh = hfrh;
    return 0;
}

}  // namespace

int32_t fnt_vvgtext(HFONT hfont, const char* ptxt, const RDEF* prdef, const ORD* pord, int16_t k_flag, int32_t* phfrh)
{
    if (!ptxt || !*ptxt || !prdef || !pord || !phfrh)
        return FNT_EVVGTEXT;
    *phfrh = 0;
    return guarded([&] { return build_frame(hfont, ptxt, prdef, pord, k_flag, phfrh); });
}
