// The EPS module: Encapsulated PostScript and Illustrator files placed in Rirorozo frames, shown
// through their preview (a metafile or a TIFF image from a DOS EPS header, else one rendered from
// the PostScript), sized, described and removed through the tools of its box, and printed through
// the printer's encapsulated-PostScript escape.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "epscore.h"
#include "epsrender.h"
#include "epsres.h"
#include "mstart.h"
#include "rasdrv.h"
#include "vxk/boxitems.h"
#include "vxk/container.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/elements.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/metafile.h"
#include "vxwin/path.h"
#include "vxwin/printing.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

using namespace eps;

namespace {

// The frame types the tools work on; both the lookup of the current frame and the walk over
// selected frames in resize_eps use it.
constexpr uint16_t kRirorozoMask = 0x2F00;
constexpr int16_t kFrameRirorozo = 8;
constexpr int16_t SM_TOOLS = 1;
constexpr uint8_t IT_INSERT = 15, IT_INFO = 17, IT_SIZE = 19, IT_DELETE = 20;
constexpr int16_t kAlertRead = 6, kAlertMemory = 1, kAlertResize = 41;
// The answer of the delete question that goes ahead, the same number as Windows' IDYES.
constexpr int kIdYes = 6;

// ---- the box ----

VX_MBOX_PACKED_BEGIN
struct EMENU {
    // The parts lie packed behind one another. A further tool needs a larger items array and also
    // the byte count given in def.
    _MBOX box;
    _SMHD head[1];
    _SMDEF def;
    _MITEM items[4];
};
VX_MBOX_PACKED_END

constexpr _MITEM tool(int16_t item, int16_t x, int16_t y, int16_t help)
{
    return _MITEM{MIT_ICON, item, x, y, 36, 36, help};
}

// def holds the bytes of itself and the four items, so that number must change together with the
// items array. The item numbers are the ones ev_mbox_tools switches on.
const EMENU EpsMenu = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_MODHELP},
    {{SM_TOOLS, 4, 2, 2, 25, 21, 3, 4, IDS_BOXHELP}},
    {uint32_t(sizeof(_SMDEF) + 4 * sizeof(_MITEM))},
    {tool(IT_INSERT, 0, 208, IDS_INSERTHELP), tool(IT_INFO, 74, 208, IDS_INFOHELP),
     tool(IT_SIZE, 37, 245, IDS_SIZEHELP), tool(IT_DELETE, 74, 245, IDS_DELETEHELP)},
};

MBHAND mod_mbh{};
MB_HD mbox_tools{};

// The frame and data of the last tool use, and the selector's name buffer.
int32_t hFrh = 0, hDat = 0;
char filename[FSEL_PATHLEN];

// ---- the data object ----

// The object's EPS header, when it holds an EPS object whose sizes fit the block.
bool get_object(int32_t hdat, EPSFRAME& ef, uint32_t* psize = nullptr)
{
    uint32_t size = 0;
    // The block must hold a whole header before one is read. The stored PostScript length is
    // compared with the room behind kPsOffset instead of being added to the offset, as a sum with
    // a huge length could wrap.
    if (emm_size(hdat, &size) < 0 || size < sizeof ef || emm_get(hdat, 0, sizeof ef, &ef) < 0 ||
        ef.uif.handler != kHandler || ef.EPSSize > size - kPsOffset)
        return false;
    // A preview offset that points into the PostScript, or leaves no room for a PREVDATA, is
    // cleared in the caller's copy. The object then counts as one without a preview and its
    // PostScript stays usable.
    if (ef.PrevOff && (ef.PrevOff < kPsOffset + ef.EPSSize || ef.PrevOff > size - sizeof(PREVDATA)))
        ef.PrevOff = 0;
    if (psize)
        *psize = size;
    return true;
}

// A failed read gives an empty vector, the same as an object without PostScript, so callers need
// just one case.
std::vector<char> postscript_of(int32_t hdat, const EPSFRAME& ef)
{
    std::vector<char> ps(ef.EPSSize);
    if (!ps.empty() && emm_get(hdat, kPsOffset, ef.EPSSize, ps.data()) < 0)
        ps.clear();
    return ps;
}

// The preview's kind and bytes behind its head: the metafile's PrevSize bytes or the packed DIB.
bool preview_of(int32_t hdat, const EPSFRAME& ef, uint32_t size, uint32_t& kind, std::vector<uint8_t>& bytes)
{
    if (!ef.PrevOff)
        return false;
    PREVDATA pd{};
    if (emm_get(hdat, ef.PrevOff, sizeof pd, &pd) < 0)
        return false;
    kind = pd.flags;
    const uint32_t at = ef.PrevOff + sizeof pd;
    // Cannot wrap, as get_object has made sure that a PREVDATA fits between PrevOff and the end of
    // the block. A DIB has no stored length and takes the rest of the block; a metafile is cut to
    // PrevSize.
    uint32_t n = size - at;
    if (kind == PV_METAFILE)
        n = std::min(n, ef.PrevSize);
    bytes.resize(n);
    return n == 0 || emm_get(hdat, at, n, bytes.data()) >= 0;
}

// ---- drawing ----

XFORM frame_transform(const MXFP_UN_REDRAW& d)
{
    // The matrix holds 16.16 fixed-point numbers, 0x10000 being 1.0, and tm[1] and tm[2] change
    // places on the way into the XFORM. The shift keeps the centre where it is: for a quarter turn
    // (eM12 = 1, eM21 = -1) about (100, 50) it is (150, -50), and (100, 50) maps to x = -50 + 150
    // = 100, y = 100 - 50 = 50.
    XFORM x{};
    x.eM11 = float(d.tm[0] / 65536.0);
    x.eM12 = float(d.tm[2] / 65536.0);
    x.eM21 = float(d.tm[1] / 65536.0);
    x.eM22 = float(d.tm[3] / 65536.0);
    // The frame turns about its centre, whatever the matrix holds.
    x.eDx = float(d.cx - (d.cx * double(x.eM11) + d.cy * double(x.eM21)));
    x.eDy = float(d.cy - (d.cx * double(x.eM12) + d.cy * double(x.eM22)));
    return x;
}

// An exact comparison: a frame turned by the smallest step is no longer upright, and a bitmap
// preview then gives way to the crossed box.
bool identity(const MXFP_UN_REDRAW& d) { return d.tm[0] == 0x10000 && d.tm[1] == 0 && d.tm[2] == 0 && d.tm[3] == 0x10000; }

// Rounds to the nearest pixel; send_escape does the same sum itself because it cuts off the
// fraction instead.
POINT apply(const XFORM& x, double px, double py)
{
    return {LONG(std::lround(px * x.eM11 + py * x.eM21 + x.eDx)), LONG(std::lround(px * x.eM12 + py * x.eM22 + x.eDy))};
}

struct Box {
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
};

// The area the turned frame covers, in target pixels.
CLR turned_area(const XFORM& xf, const Box& b)
{
    // Takes the smallest upright rectangle around the four mapped corners. Both outer corners
    // count, so an upright box of 10 x 5 at the origin gives 11 x 6, one pixel to spare on the
    // right and below.
    const POINT c[4] = {apply(xf, b.x, b.y), apply(xf, double(b.x) + b.w, b.y), apply(xf, b.x, double(b.y) + b.h),
                        apply(xf, double(b.x) + b.w, double(b.y) + b.h)};
    LONG l = c[0].x, r = c[0].x, t = c[0].y, bo = c[0].y;
    for (const POINT& p : c) {
        l = std::min(l, p.x), r = std::max(r, p.x);
        t = std::min(t, p.y), bo = std::max(bo, p.y);
    }
    return {l, t, uint32_t(r - l + 1), uint32_t(bo - t + 1)};
}

// Draws the preview on a device context under the frame's transform: false when nothing could be
// drawn (a turned bitmap, or a preview that does not read).
bool play_preview(HDC dc, const XFORM& xf, bool upright, const Box& b, uint32_t kind, const std::vector<uint8_t>& bytes)
{
    // The metafile is converted to an enhanced one for a b.w x b.h picture; the copy belongs to
    // this function and is deleted whether or not it played.
    if (kind == PV_METAFILE) {
        const METAFILEPICT mfp{MM_TEXT, LONG(b.w), LONG(b.h), nullptr};
        HENHMETAFILE emf = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, &mfp);
        if (!emf)
            return false;
        // Playback maps the picture's bounds onto the rectangle after the world transform; the
        // bounds given as the rectangle leave that mapping out, and the world transform takes the
        // picture onto the frame and turns it with the frame.
        uint8_t head[40] = {};
        int32_t bw = 0, bh = 0;
        // Bytes 16 and 20 of an enhanced metafile's header are the right and bottom edges of its
        // bounds.
        if (GetEnhMetaFileBits(emf, sizeof head, head) >= sizeof head) {
            std::memcpy(&bw, head + 16, 4);
            std::memcpy(&bh, head + 20, 4);
        }
        BOOL ok = FALSE;
        // The edges are inclusive, so a right edge of 199 means 200 pixels, and the increments
        // happen inside this condition. Empty bounds, with an edge of -1, come to 0 and are not
        // played.
        if (++bw > 0 && ++bh > 0) {
            // The world transform first scales the bounds to the box, then moves them to its
            // corner, then applies the frame's transform. With bounds 200 wide and a box of 400,
            // sx is 2 and x = 200 lands on the box's right edge.
            const double sx = double(b.w) / bw, sy = double(b.h) / bh;
            XFORM w{};
            w.eM11 = float(sx * xf.eM11);
            w.eM12 = float(sx * xf.eM12);
            w.eM21 = float(sy * xf.eM21);
            w.eM22 = float(sy * xf.eM22);
            w.eDx = float(b.x * double(xf.eM11) + b.y * double(xf.eM21) + xf.eDx);
            w.eDy = float(b.x * double(xf.eM12) + b.y * double(xf.eM22) + xf.eDy);
            // The saved state takes the world transform off again; the lines and the name drawn
            // afterwards use points that are already mapped.
            const int saved = SaveDC(dc);
            SetGraphicsMode(dc, GM_ADVANCED);
            SetWorldTransform(dc, &w);
            const RECT r{0, 0, bw, bh};
            ok = PlayEnhMetaFile(dc, emf, &r);
            RestoreDC(dc, saved);
        }
        DeleteEnhMetaFile(emf);
        return ok;
    }
    // Kinds other than these draw nothing, which leaves the caller to fall back on the crossed
    // box.
    if (kind != PV_BITMAP && kind != PV_RENDERED)
        return false;
    DibView v;
    if (!upright || !dib_view(bytes, v))
        return false;
    const int saved = SaveDC(dc);
    // The advanced mode has to come first, as SetWorldTransform fails without it. The transform
    // matters for upright frames too: it carries the shift to the origin of a bitmap drawn
    // through.
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &xf);
    // A top-down DIB has a negative height, while the source rectangle needs the plain size. The
    // result is the number of rows copied; 0 and the negative error value both count as not drawn.
    const int n = StretchDIBits(dc, b.x, b.y, int(b.w), int(b.h), 0, 0, v.width, std::abs(v.height),
                                bytes.data() + v.bitsOffset, reinterpret_cast<const BITMAPINFO*>(bytes.data()),
                                DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
    return n > 0;
}

// Draws through a device context onto a raster that has none: the area's pixels are copied into a
// 32-bit bitmap, drawn on there and copied back. The world transform given to draw is moved by the
// area's origin. False when the raster cannot be copied or nothing was drawn.
// The bitmap a raster is drawn through: its pixels (0x00RRGGBB, rows top first) and size.
struct Pixels {
    uint32_t* bits = nullptr;
    uint32_t w = 0, h = 0;
};

// A memory device context with a top-down 32-bit bitmap of w x h selected into it.
class DibDc {
public:
    DibDc(uint32_t w, uint32_t h, HDC like = nullptr) : dc_(CreateCompatibleDC(like))
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = LONG(w);
        // The negative height puts the top row first, so pixel (x, y) lies at bits[y * w + x], as
        // the loops over it expect.
        bi.bmiHeader.biHeight = -LONG(h);
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bm_ = dc_ ? CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        // px_ is filled in once both the context and the bitmap exist, so testing its pointer is
        // enough to know that the object can be used.
        if (bm_ && bits) {
            old_ = SelectObject(dc_, bm_);
            px_ = Pixels{static_cast<uint32_t*>(bits), w, h};
        }
    }
    ~DibDc()
    {
        // A bitmap cannot be deleted while it is selected, so the former one goes back in first,
        // then the bitmap is deleted, then the context.
        if (old_)
            SelectObject(dc_, old_);
        if (bm_)
            DeleteObject(bm_);
        if (dc_)
            DeleteDC(dc_);
    }
    // A copy would delete the same handles a second time.
    DibDc(const DibDc&) = delete;
    DibDc& operator=(const DibDc&) = delete;
    explicit operator bool() const { return px_.bits != nullptr; }
    HDC dc() const { return dc_; }
    const Pixels& pixels() const { return px_; }

private:
    HDC dc_;
    HBITMAP bm_ = nullptr;
    HGDIOBJ old_ = nullptr;
    Pixels px_;
};
using Painter = std::function<bool(HDC, int, int, const Pixels&)>;

// The pixels under the area are copied in before painting, so what the painter leaves alone goes
// back unchanged. The raster is written to just when draw reports that something was drawn.
bool draw_on_raster(ORD* device, const CLR& clip, CLR area, const Painter& draw)
{
    // Plain copies of the pixels: a printer's raster is one too.
    ORD t = *device;
    // Cleared in a local copy; the caller's raster keeps its flag.
    t.flags &= ~ORD_DEVICE;
    ORD* target = &t;
    CLR a = area;
    // After the clipping, a holds just what can be seen. The 16384 limit bounds the two buffers
    // made from it, and an empty area ends here.
    if (!mca_inter(&clip, &a) || a.w == 0 || a.h == 0 || a.w > 16384 || a.h > 16384)
        return false;
    ORD s{};
    s.esize = 3;
    s.nplanes = 1;
    s.width = a.w;
    s.height = a.h;
    s.dpix = target->dpix;
    s.dpiy = target->dpiy;
    s.docplane = -1;
    s.mode = 4;
    s.ioff = 0x7FFFFFFE;
    // Must run before the buffer is made: swidth, the bytes in a row, gives its size and the
    // stride below.
    ord_swidth(&s);
    std::vector<uint32_t> px(size_t(s.swidth / 4) * s.height, 0xFFFFFF00u);
    s.pbase = px.data();
    CLR whole{0, 0, a.w, a.h}, sarea = a, darea = whole, wclip = whole;
    PANIC in{target, &s, &wclip, &sarea, &darea, RAS_WM_REPLACE, 0, nullptr};
    if (ras_panic(&in, nullptr, nullptr) < 0)
        return false;
    DibDc m(a.w, a.h);
    if (!m)
        return false;
    // Raster rows may be longer than the picture, bitmap rows are exactly a.w pixels, hence the
    // two different strides in the loops.
    uint32_t* d = m.pixels().bits;
    const size_t stride = s.swidth / 4;
    // Raster pixels hold blue, green, red from the top byte down; bitmap pixels the reverse.
    for (uint32_t y = 0; y < a.h; ++y)
        for (uint32_t x = 0; x < a.w; ++x)
            d[size_t(y) * a.w + x] = __builtin_bswap32(px[y * stride + x]);
    // The painter works in target coordinates and is handed the shift: for an area at (300, 40) it
    // adds (-300, -40), so that corner falls on the bitmap's (0, 0).
    bool drawn = draw(m.dc(), -a.x, -a.y, m.pixels());
    // GDI may still hold drawing calls back; they must reach the bitmap before its memory is read
    // directly.
    GdiFlush();
    for (uint32_t y = 0; y < a.h; ++y)
        for (uint32_t x = 0; x < a.w; ++x)
            px[y * stride + x] = __builtin_bswap32(d[size_t(y) * a.w + x]) & 0xFFFFFF00u;
    if (drawn) {
        // Source and target trade places here, and the clip is applied once more on the way back.
        CLR from = whole, to = a, oclip = clip;
        PANIC out{&s, target, &oclip, &from, &to, RAS_WM_REPLACE, 0, nullptr};
        drawn = ras_panic(&out, nullptr, nullptr) >= 0;
    }
    return drawn;
}

std::string frame_name_of(int32_t hfrh)
{
    FRH f{};
    uint32_t size = 0;
    // The name stands behind the frame's header and its nsub entries of 4 bytes, and it is there
    // just when bit 0x80 of sstat is set.
    if (emm_get(hfrh, 0, sizeof f, &f) < 0 || !(f.hd.sstat & 0x80) || emm_size(hfrh, &size) < 0)
        return {};
    // Worked out in 64 bits, so a large nsub cannot wrap to an offset inside the block.
    const uint64_t at = sizeof f + 4ull * f.nsub;
    if (at >= size)
        return {};
    std::string s(size - at, '\0');
    // If the read fails the buffer is still zeros and the name comes out empty. Going through
    // c_str also cuts the text at its first zero byte.
    emm_get(hfrh, uint32_t(at), uint32_t(s.size()), s.data());
    return s.c_str();
}

int32_t send_escape(HDC dc, const MXFP_UN_REDRAW& d, const XFORM& xf, const Box& b, const std::vector<char>& ps)
{
    std::vector<char> block;
    try {
        // The escape wants one block, with the EPSDATA header directly in front of the PostScript.
        block.resize(sizeof(EPSDATA) + ps.size());
    } catch (const std::bad_alloc&) {
        fom_alert(kAlertMemory);
        return 1;
    }
    EPSDATA e{};
    e.cbData = DWORD(block.size());
    e.nVersion = 1;
    // Top left, top right and bottom left are enough to fix a turned frame, as the fourth corner
    // follows from them.
    const double corners[3][2] = {{double(b.x), double(b.y)}, {double(b.x) + b.w, double(b.y)}, {double(b.x), double(b.y) + b.h}};
    for (int i = 0; i < 3; ++i) {
        const double px = corners[i][0] * xf.eM11 + corners[i][1] * xf.eM21 + xf.eDx;
        const double py = corners[i][0] * xf.eM12 + corners[i][1] * xf.eM22 + xf.eDy;
        // The points are fixed-point numbers with 4 fraction bits, taken from whole pixels: 100.7
        // is cut to 100 and sent as 1600.
        e.aptl[i] = {LONG(std::trunc(px)) * 16, LONG(std::trunc(py)) * 16};
    }
    std::memcpy(block.data(), &e, sizeof e);
    if (!ps.empty())
        std::memcpy(block.data() + sizeof e, ps.data(), ps.size());
    (void)d;
    // The length goes in as an int, so the size is capped to keep it from turning negative.
    Escape(dc, ENCAPSULATED_POSTSCRIPT, int(std::min<size_t>(block.size(), INT32_MAX)), block.data(), nullptr);
    return 0;
}

// A metafile onto a bitmap under the frame's transform: played upright into a bitmap of the
// frame's size, whose painted pixels are then taken into px where the turned frame covers them.
bool turn_metafile(const Pixels& px, const XFORM& xf, const Box& b, const std::vector<uint8_t>& bytes)
{
    // The same limit as for the area in draw_on_raster, here on the frame's full size, because the
    // metafile is played whole even when little of it is visible.
    if (b.w == 0 || b.h == 0 || b.w > 16384 || b.h > 16384)
        return false;
    // A colour metafiles hardly paint marks what they left alone.
    constexpr uint32_t kUnpainted = 0x00FE01FD;
    DibDc m(b.w, b.h);
    if (!m)
        return false;
    const uint32_t* up = m.pixels().bits;
    // The whole bitmap must hold the marker before playback, or untouched places could not be told
    // from painted ones.
    std::fill(m.pixels().bits, m.pixels().bits + size_t(b.w) * b.h, kUnpainted);
    XFORM none{1, 0, 0, 1, 0, 0};
    const bool ok = play_preview(m.dc(), none, true, Box{0, 0, b.w, b.h}, PV_METAFILE, bytes);
    GdiFlush();
    // The inverse of the frame's transform takes each pixel centre back into the frame.
    const double det = double(xf.eM11) * xf.eM22 - double(xf.eM12) * xf.eM21;
    if (ok && std::fabs(det) > 1e-9) {
        for (uint32_t y = 0; y < px.h; ++y)
            for (uint32_t x = 0; x < px.w; ++x) {
                // Sampling at the pixel's centre keeps an upright picture in step: with the box at
                // x = 10, target pixel 10 gives 10.5 - 10 = 0.5, which is column 0. Taking the
                // target pixels one by one also leaves no holes in a turned picture.
                const double tx = x + 0.5 - xf.eDx, ty = y + 0.5 - xf.eDy;
                const double fx = (tx * xf.eM22 - ty * xf.eM21) / det - b.x;
                const double fy = (ty * xf.eM11 - tx * xf.eM12) / det - b.y;
                // Has to stand before the conversion to size_t below, where a negative value could
                // not be represented.
                if (fx < 0 || fy < 0 || fx >= b.w || fy >= b.h)
                    continue;
                const uint32_t v = up[size_t(fy) * b.w + size_t(fx)];
                // Places the metafile left alone keep what was under them, so the picture stays
                // transparent there.
                if (v != kUnpainted)
                    px.bits[size_t(y) * px.w + x] = v;
            }
    }
    return ok;
}

// A metafile onto a device context under the frame's transform, through a bitmap of the pixels it
// covers: the layer's playback does not combine a world transform with a clip (the picture lands
// off its place or nowhere). Played there directly when the device's pixels cannot be read.
bool metafile_on_dc(HDC dc, const XFORM& xf, const Box& b, const CLR& clip, const std::vector<uint8_t>& bytes,
                    bool upright)
{
    CLR a = turned_area(xf, b);
    // Nothing of the frame lies in the clip, and that counts as drawn, so the caller does not put
    // a crossed box in its place.
    if (!mca_inter(&clip, &a) || a.w == 0 || a.h == 0)
        return true;
    if (a.w > 16384 || a.h > 16384)
        return play_preview(dc, xf, upright, b, PV_METAFILE, bytes);
    DibDc m(a.w, a.h, dc);
    // The device's present pixels come in first, because turn_metafile changes just those the
    // metafile painted and the whole area is copied back.
    if (!m || !BitBlt(m.dc(), 0, 0, int(a.w), int(a.h), dc, a.x, a.y, SRCCOPY))
        return play_preview(dc, xf, upright, b, PV_METAFILE, bytes);
    GdiFlush();
    XFORM moved = xf;
    // Pixel (a.x, a.y) of the device is (0, 0) in the bitmap, so the transform's shift is reduced
    // by that much.
    moved.eDx -= float(a.x);
    moved.eDy -= float(a.y);
    return turn_metafile(m.pixels(), moved, b, bytes) &&
           BitBlt(dc, a.x, a.y, int(a.w), int(a.h), m.dc(), 0, 0, SRCCOPY);
}

// What is drawn of a frame, on a device context whose pixels lie (dx, dy) from the target's.
struct Paint {
    // A reference to the caller's request: a Paint must not outlive the redraw call it was made
    // for.
    const MXFP_UN_REDRAW& d;
    XFORM xf;
    Box b;
    bool preview = false;  // try the preview first
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
    bool cross = false;       // the crossed box where no preview was drawn
    std::string name;         // written at the top-left corner, unless empty

    // Works in up to three layers: the preview, the crossed box if that failed, then the name. The
    // transform, the clip and the name's position are moved by (dx, dy), so the same code serves a
    // device context and a bitmap cut out of a raster.
    bool operator()(HDC dc, int dx, int dy, const Pixels& px) const
    {
        XFORM moved = xf;
        moved.eDx += float(dx);
        moved.eDy += float(dy);
        ORD on{};
        on._sys.hdc = dc;
        CLR clip = *d.popb->pclr;
        clip.x += dx;
        clip.y += dy;
        bool drawn = false;
        if (preview) {
            const int saved = SaveDC(dc);
            // The sum is made in 64 bits, as the clip's width is unsigned and could carry a 32-bit
            // edge past its range.
            IntersectClipRect(dc, clip.x, clip.y, LONG(clip.x + int64_t(clip.w)), LONG(clip.y + int64_t(clip.h)));
            // With direct access to the pixels a metafile is set into them; without it,
            // metafile_on_dc first fetches them from the device.
            if (kind != PV_METAFILE)
                drawn = play_preview(dc, moved, identity(d), b, kind, bytes);
            else if (px.bits)
                drawn = turn_metafile(px, moved, b, bytes);
            else
                drawn = metafile_on_dc(dc, moved, b, clip, bytes, identity(d));
            // This also lifts the clip region, so the line and text calls below are handed the
            // clip themselves.
            RestoreDC(dc, saved);
        }
        if (cross && !drawn) {
            // The box's edges and diagonals, turned with the frame.
            POINT at{};
            // The data comes in threes, a code and a point, and ends at code 15. Points are
            // fractions of the frame in 1/16384, so 8192 is the middle. Code 1 draws from the
            // point before; other codes just move there.
            for (const uint16_t* p = cross_data; *p != 15; p += 3) {
                const POINT to = apply(moved, b.x + double(p[1]) * b.w / 16384.0, b.y + double(p[2]) * b.h / 16384.0);
                if (*p == 1)
                    usi_line(&on, &clip, 3, 1, 0xFFFF, at.x, at.y, to.x, to.y);
                at = to;
            }
            // The last line's end point, which usi_line leaves out.
            usi_line(&on, &clip, 3, 1, 0xFFFF, at.x, at.y, at.x + 1, at.y);
        }
        if (!name.empty())
            usi_text(&on, &clip, 3, 1, 2, name.c_str(), b.x + 5 + dx, b.y + 5 + dy);
        // Tells draw_on_raster whether the bitmap is worth copying back, so a cross or a name
        // counts as much as a preview.
        return drawn || cross || !name.empty();
    }
};

// Paints on the target's device context, or through a bitmap onto a raster without one.
void paint(const MXFP_UN_REDRAW& d, const Paint& p)
{
    ORD* o = d.popb->pord;
    if (o->_sys.hdc) {
        // The empty Pixels tells the painter that there is no direct access to the pixels.
        p(o->_sys.hdc, 0, 0, Pixels{});
        return;
    }
    CLR area = turned_area(p.xf, p.b);
    if (!p.name.empty()) {
        // Room for the name, which may reach past a small frame.
        CLR text{p.b.x, p.b.y, uint32_t(10 + 12 * p.name.size()), 26};
        mca_runion(&text, &area);
    }
    // std::cref hands over a reference; otherwise std::function would copy the Paint together with
    // its preview bytes.
    draw_on_raster(o, *d.popb->pclr, area, std::cref(p));
}

// Other targets than ORD_DEVICE get the preview, the crossed box behind it as a fallback, and the
// frame's name. A device gets what the object's print flags ask for when it lacks the PostScript
// escape, and the PostScript itself is sent from here too.
int32_t draw_eps(MXFP_UN_REDRAW* d)
{
    ORD* o = d->popb->pord;
    Paint p{*d, frame_transform(*d), {}, false, 0, {}, false, {}};
    if (mca_frsize(o, d->hfrh, &p.b.x, &p.b.y, &p.b.w, &p.b.h, 0) < 0)
        return 0;
    // The frame's place is shifted by the output's offset, which the transform's centre does not
    // take part in.
    p.b.x += d->popb->rxoff;
    p.b.y += d->popb->ryoff;
    EPSFRAME ef{};
    uint32_t size = 0;
    if (!(o->flags & ORD_DEVICE)) {
        usi_mset(USI_BUSY);
        // An object that does not read, or one with its preview switched off, still shows as a
        // crossed box with a name.
        if (get_object(d->huif, ef, &size) && (ef.flags & EF_SHOW))
            p.preview = preview_of(d->huif, ef, size, p.kind, p.bytes);
        p.cross = true;
        p.name = frame_name_of(d->hfrh);
        if (p.name.empty())
            p.name = "Unknown name";
        paint(*d, p);
        usi_mset(USI_ARROW);
        return 0;
    }
    // Printers print the composite only.
    if (o->docplane != -1)
        return 0;
    HDC dc = o->_sys.hdc;
    const int query = ENCAPSULATED_POSTSCRIPT;
    const bool escape = dc && Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr) > 0;
    if (!get_object(d->huif, ef, &size)) {
        mst_alert(kDeviceError);
        return 1;
    }
    if (!escape) {
        // The three print choices exclude one another under EF_PRINTMASK. With EF_NONE nothing is
        // painted here.
        switch (ef.flags & EF_PRINTMASK) {
        case EF_PREVIEW:
            p.preview = preview_of(d->huif, ef, size, p.kind, p.bytes);
            break;
        case EF_CROSS: p.cross = true; break;
        default: break;
        }
        if (p.preview || p.cross)
            paint(*d, p);
    }
    if (dc)
        return send_escape(dc, *d, p.xf, p.b, postscript_of(d->huif, ef));
    return 0;
}

// ---- the tools ----

// 0 when the frame's data is free or this module's (kept as the tools' frame), -1 when it is
// another module's.
int32_t frame_avail(const FRD* frd)
{
    // A handler of 0 means that no module owns the data. The frame is remembered just when this
    // module may work on it.
    UIF u{};
    if (emm_get(frd->hdat, 0, sizeof u, &u) < 0)
        return -1;
    if (u.handler != 0 && u.handler != kHandler)
        return -1;
    hFrh = frd->hfrh;
    hDat = frd->hdat;
    return 0;
}

int32_t file_selector(char* path)
{
    SPB* spb = set_spb();
    static char exts[2][FSEL_PATHLEN] = {"EPS", "AI"};
    static char title[] = "Import EPS Object";
    static char defext[] = "";
    XFSPB fsel{};
    fsel.flags = 0;
    fsel.pfname = filename;
    fsel.npaths = 1;
    // Path and sort order come from slot 7 of the kernel's selector settings. The sort order is
    // written back after a confirmed choice and left alone after a cancelled one.
    fsel.ppath = &spb->paths[7];
    fsel.sort = spb->sort[7];
    fsel.pdefext = defext;
    fsel.phd = title;
    fsel.pfspec = path;
    // Must match the number of entries in exts.
    fsel.next = 2;
    fsel.sext = 0;
    fsel.pext = exts;
    if (fim_xfsel(&fsel) != 0)
        return 1;
    spb->sort[7] = fsel.sort;
    return 0;
}

// The new object for a file: its header, PostScript and preview in one buffer.
int32_t build_object(const std::vector<uint8_t>& file, const char* path, const UIF& old, std::vector<uint8_t>& obj)
{
    // The order is recognise, fill in the header, copy the PostScript, look for a preview, and put
    // the header in last. A missing or unreadable preview does not stop the import; a file that is
    // not recognised does, with its alert shown here.
    Layout l;
    if (recognise(file, l) != 0) {
        mst_alert(kNotEps);
        return -1;
    }
    EPSFRAME ef{};
    // Starting from the old UIF carries over the fields not reset below.
    ef.uif = old;
    ef.uif.handler = kHandler;
    ef.uif.bestw = ef.uif.besth = 0;
    ef.uif.flags = 0;
    ef.uif.nsub = 0;
    ef.EPSSize = l.psLen;
    ef.flags = EF_CROSS;
    const std::string_view p(path);
    // The separator stays with the directory: "art/logo.eps" gives "art/" and "logo.eps". A path
    // without one is taken as a bare name. Texts too long for their fields are cut by snprintf.
    const size_t cut = vxwin::path_last_sep(std::string(p));
    const std::string dir = cut == std::string::npos ? std::string() : std::string(p.substr(0, cut + 1));
    const std::string name = cut == std::string::npos ? std::string(p) : std::string(p.substr(cut + 1));
    std::snprintf(ef.path, sizeof ef.path, "%s", dir.c_str());
    std::snprintf(ef.name, sizeof ef.name, "%s", name.c_str());
    // Whole kilobytes, rounded down: a file of 1500 bytes is kept as 1, and the information dialog
    // shows it as 1024.
    ef.fsize = uint32_t(file.size() / 1024);
    // Reserves the header's room with zeros, so the PostScript starts at kPsOffset.
    obj.assign(kPsOffset, 0);
    obj.insert(obj.end(), file.begin() + l.psOff, file.begin() + l.psOff + l.psLen);
    uint32_t kind = 0;
    std::vector<uint8_t> preview;
    // The choice goes by what the DOS header names, not by what turns out to work: a metafile that
    // fails leaves no preview and does not lead on to rendering.
    if (l.metOff) {
        const std::span<const uint8_t> m(file.data() + l.metOff, l.metLen);
        // A metafile the layer cannot take is no preview.
        if (HMETAFILE hmf = SetMetaFileBitsEx(UINT(m.size()), m.data())) {
            // The handle was just a trial; the object stores the file's bytes.
            DeleteMetaFile(hmf);
            kind = PV_METAFILE;
            preview.assign(m.begin(), m.end());
            ef.PrevSize = l.metLen;
        }
    } else if (l.tiffOff) {
        const int32_t r = tiff_preview(std::span(file.data() + l.tiffOff, l.tiffLen), preview);
        if (r == 0)
            kind = PV_BITMAP;
        else
            mst_alert(r);
    } else {
        const std::span<const char> ps(reinterpret_cast<const char*>(file.data() + l.psOff), l.psLen);
        if (render_preview(ps, preview))
            kind = PV_RENDERED;
    }
    if (kind) {
        // The resize fills the gap with zeros, so the PREVDATA appended next stands exactly at
        // PrevOff.
        ef.PrevOff = align4(uint32_t(obj.size()));
        obj.resize(ef.PrevOff);
        const PREVDATA pd{kind};
        const auto* h = reinterpret_cast<const uint8_t*>(&pd);
        obj.insert(obj.end(), h, h + sizeof pd);
        obj.insert(obj.end(), preview.begin(), preview.end());
        // A new object with a preview shows it on the screen, but its print choice is still the
        // crossed box until the dialog changes it.
        ef.flags = EF_CROSS | EF_SHOW;
    }
    // Has to come last, as PrevOff, PrevSize and the flags are settled by the steps above.
    std::memcpy(obj.data(), &ef, sizeof ef);
    return 0;
}

// Cancelling at the question or in the selector returns 0 and changes nothing. The file is read
// and the new object built in memory before the frame's data is touched.
int32_t insert_eps(FRD* frd)
{
    UIF u{};
    if (emm_get(frd->hdat, 0, sizeof u, &u) < 0)
        return 1;
    if (u.handler == kHandler && mst_alert(kHasData) == IDCANCEL)
        return 0;
    char path[FSEL_PATHLEN] = "";
    if (file_selector(path) != 0)
        return 0;
    int fh = -1;
    if (fim_fopen(path, FIM_READ, &fh) < 0) {
        mst_alert(kNotEps);
        return -1;
    }
    std::vector<uint8_t> file;
    int32_t fsize = 0;
    int32_t r = fim_fsize(fh, &fsize);
    if (r >= 0 && fsize >= 0) {
        try {
            file.resize(size_t(fsize));
        } catch (const std::bad_alloc&) {
            r = -4;
        }
        // An empty file skips the read and is left for build_object to judge.
        if (r >= 0 && fsize > 0)
            r = fim_fread(fh, uint32_t(fsize), file.data());
    }
    // Closed before the result is looked at, so the handle is released on failure as well.
    fim_fclose(fh);
    if (r < 0 || fsize < 0) {
        fom_alert(kAlertRead);
        return -1;
    }
    usi_mset(USI_BUSY);
    std::vector<uint8_t> obj;
    try {
        // Lack of memory is carried as -4 to the alert below. For its own -1 build_object has
        // already shown an alert, so that is returned without another.
        r = build_object(file, path, u, obj);
    } catch (const std::bad_alloc&) {
        r = -4;
    }
    usi_mset(USI_ARROW);
    if (r == -4) {
        fom_alert(kAlertMemory);
        return -1;
    }
    if (r < 0)
        return r;
    // The old object goes only once the new one is complete.
    if (obj.size() > UINT32_MAX || (r = emm_resz(frd->hdat, uint32_t(obj.size()), nullptr)) < 0) {
        fom_alert(kAlertResize);
        return -1;
    }
    // The block has its new size by now, so a failure here is reported through fom_stat and the
    // frame is not renamed or redrawn.
    if ((r = emm_put(frd->hdat, 0, uint32_t(obj.size()), obj.data())) < 0)
        return fom_stat(r), -1;
    ras::set_frame_name(frd->hfrh, path, ras::FrameName::C);
    evn_update(0);
    dom_mark(frd->hfrh);
    pgo_rdmark(nullptr);
    return 0;
}

struct SizeJob {
    int32_t hfrh;
    uint32_t w, h;
};

int32_t set_size(FFPB* p)
{
    // The walk hands over selected frames one at a time, and those other than the job's are passed
    // by unchanged.
    const auto* job = static_cast<const SizeJob*>(p->par);
    if (p->d.hfrh != job->hfrh)
        return 1;
    FRH f{};
    int32_t r = emm_get(p->d.hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // Size and position go into both sets of fields, so the two agree after the change.
    f.width = f.owidth = job->w;
    f.height = f.oheight = job->h;
    f.oxpos = f.xpos;
    f.oypos = f.ypos;
    if ((r = emm_put(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_mark(p->d.hfrh);
}

int32_t resize_eps(FRD* frd)
{
    EPSFRAME ef{};
    if (!get_object(frd->hdat, ef)) {
        mst_alert(kNoObject);
        return 0;
    }
    // PostScript without a readable bounding box leaves the frame's size alone, with no alert.
    const auto box = bounding_box(postscript_of(frd->hdat, ef));
    if (!box)
        return 0;
    int32_t m = 1, dv = 1;
    mca_mget(0, &m, &dv);
    // Points into the internal unit; the box is within a million points.
    const auto units = [&](int32_t pts) {
        // 254 / 720 is 25.4 / 72, millimetres per point. With m and dv both 1, 72 points give
        // 18288 / 720 = 25, the fraction being cut. The product is made in 64 bits, since a
        // million points times 254 is more than 32 bits hold.
        const int64_t v = int64_t(pts) * dv * 254 / (int64_t(m) * 720);
        // At least 1, so an empty or reversed box cannot give a frame without size.
        return uint32_t(std::clamp<int64_t>(v, 1, INT32_MAX));
    };
    ef.uif.bestw = units(box->urx - box->llx);
    ef.uif.besth = units(box->ury - box->lly);
    // Writes just the leading UIF with the new best size; path, flags and offsets in the block
    // stay as they are.
    int32_t r = emm_put(frd->hdat, 0, sizeof(UIF), &ef.uif);
    SizeJob job{frd->hfrh, ef.uif.bestw, ef.uif.besth};
    if (r >= 0)
        r = fre_func(0, FFC_REDRAW | FFC_OWNAREA, kRirorozoMask, FRS_SELECTED, nullptr, set_size, &job, nullptr);
    // Finding no frame to resize is not reported as an error.
    if (r < 0 && r != FRE_NOFRAME)
        fom_stat(r);
    return 0;
}

int32_t delete_eps(FRD* frd)
{
    EPSFRAME ef{};
    uint32_t size = 0;
    if (!get_object(frd->hdat, ef, &size) || size <= kPsOffset) {
        mst_alert(kNoObject);
        return 0;
    }
    if (mst_alert(kAskDelete) != kIdYes)
        return 0;
    // The handler is cleared before the block shrinks. If the shrinking fails the data already
    // counts as free, whereas the other order could leave this module's mark on a block without an
    // object.
    ef.uif.handler = 0;
    int32_t r = emm_put(frd->hdat, 0, sizeof(UIF), &ef.uif);
    if (r >= 0)
        r = emm_resz(frd->hdat, sizeof(UIF), nullptr);
    if (r < 0)
        return fom_stat(r), -1;
    ras::set_frame_name(frd->hfrh, " ", ras::FrameName::B);
    dom_mark(frd->hfrh);
    pgo_rdmark(nullptr);
    return 0;
}

// ---- the information dialog ----

struct Info {
    // Lives on InfoBox's stack. The dialog is modal, so the pointer kept in its window data stays
    // good until the dialog closes.
    FRD frd;
    EPSFRAME ef;
    bool preview;
    std::vector<char> ps;
    std::vector<std::string> fonts;  // hFonts
    HWND owner = nullptr;             // of the kernel's dialogs before this one took them
};

INT_PTR CALLBACK FontDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        // The list is copied into the list box here, so the pointer is not needed after this
        // message.
        for (const std::string& f : *reinterpret_cast<const std::vector<std::string>*>(lp))
            SendDlgItemMessageA(dlg, IDC_FONTLIST, LB_ADDSTRING, 0, LPARAM(f.c_str()));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

// Works on the copy of the header in Info. The corrections to its flags reach the frame's data
// just when the dialog is closed with OK.
void fill_info(HWND dlg, Info& in)
{
    fom_formadj(dlg, -1);
    const std::span<const char> ps(in.ps);
    char s[300];
    std::snprintf(s, sizeof s, "%lu", static_cast<unsigned long>(in.ef.fsize) * 1024ul);
    SetDlgItemTextA(dlg, IDC_FILESIZE, s);
    in.fonts = document_fonts(ps);
    ShowWindow(GetDlgItem(dlg, IDC_FONTS), in.fonts.empty() ? SW_HIDE : SW_SHOW);
    const char* kinds[] = {" ??? ", "Windows Metafile", "Tiff", "Postscript"};
    if (in.preview) {
        PREVDATA pd{};
        emm_get(in.frd.hdat, in.ef.PrevOff, sizeof pd, &pd);
        SetDlgItemTextA(dlg, IDC_PREVIEW, kinds[pd.flags <= 3 ? pd.flags : 0]);
    } else {
        SetDlgItemTextA(dlg, IDC_PREVIEW, "No preview");
        // Without a preview neither showing nor printing it can stay chosen: the print choice
        // falls back to the crossed box, and both controls are switched off.
        in.ef.flags &= ~EF_SHOW;
        if (in.ef.flags & EF_PREVIEW)
            in.ef.flags = (in.ef.flags & ~EF_PRINTMASK) | EF_CROSS;
        EnableWindow(GetDlgItem(dlg, IDC_SHOW), FALSE);
        EnableWindow(GetDlgItem(dlg, IDC_USEPREVIEW), FALSE);
    }
    CheckDlgButton(dlg, IDC_SHOW, (in.ef.flags & EF_SHOW) ? BST_CHECKED : BST_UNCHECKED);
    const uint32_t print = in.ef.flags & EF_PRINTMASK;
    CheckRadioButton(dlg, IDC_USEPREVIEW, IDC_NOOUTPUT,
                     print == EF_PREVIEW ? IDC_USEPREVIEW : print == EF_NONE ? IDC_NOOUTPUT : IDC_CROSS);
    if (auto title = comment_rest(ps, "Title:"))
        SetDlgItemTextA(dlg, IDC_NAME, title->c_str());
    else {
        std::snprintf(s, sizeof s, "%s (Filename)", in.ef.name);
        SetDlgItemTextA(dlg, IDC_NAME, s);
    }
    if (auto box = bounding_box(ps)) {
        std::snprintf(s, sizeof s, "%d", box->urx - box->llx);
        SetDlgItemTextA(dlg, IDC_WIDTH, s);
        std::snprintf(s, sizeof s, "%d", box->ury - box->lly);
        SetDlgItemTextA(dlg, IDC_HEIGHT, s);
    } else {
        SetDlgItemTextA(dlg, IDC_WIDTH, "?");
        SetDlgItemTextA(dlg, IDC_HEIGHT, "?");
    }
    SetDlgItemTextA(dlg, IDC_DATE, comment_rest(ps, "%%CreationDate:").value_or("Unknown").c_str());
    SetDlgItemTextA(dlg, IDC_CREATOR, comment_rest(ps, "%%Creator:").value_or("Unknown").c_str());
}

INT_PTR CALLBACK InfoDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG has stored the pointer, so messages that arrive earlier must not
    // use it.
    auto* in = reinterpret_cast<Info*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        // The kernel's alerts raised meanwhile stand over this dialog, not behind it.
        reinterpret_cast<Info*>(lp)->owner = usi_sthwnd(dlg);
        fill_info(dlg, *reinterpret_cast<Info*>(lp));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_FONTS:
            DialogBoxParamA(_hModule, IDD_EPSFONT, dlg, FontDlgProc, LPARAM(&in->fonts));
            return TRUE;
        case IDOK: {
            // The flags are built afresh from the controls, so bits that no control stands for are
            // dropped.
            uint32_t f = IsDlgButtonChecked(dlg, IDC_SHOW) == BST_CHECKED ? EF_SHOW : 0;
            if (IsDlgButtonChecked(dlg, IDC_USEPREVIEW) == BST_CHECKED)
                f |= EF_PREVIEW;
            else if (IsDlgButtonChecked(dlg, IDC_NOOUTPUT) == BST_CHECKED)
                f |= EF_NONE;
            else
                f |= EF_CROSS;
            in->ef.flags = f;
            // Writes the four bytes of the flags field alone, which leaves the rest of the stored
            // object as it is.
            emm_put(in->frd.hdat, offsetof(EPSFRAME, flags), sizeof f, &f);
            dom_mark(in->frd.hfrh);
            pgo_rdmark(nullptr);
            in->fonts.clear();
            // The former owner must be put back before this window goes, or later alerts would
            // belong to a closed dialog. Cancel does the same but stores nothing.
            usi_sthwnd(in->owner);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            in->fonts.clear();
            usi_sthwnd(in->owner);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int32_t InfoBox(FRD* frd)
{
    Info in{*frd, {}, false, {}, {}, nullptr};
    uint32_t size = 0;
    if (!get_object(frd->hdat, in.ef, &size)) {
        mst_alert(kNoObject);
        return 0;
    }
    // get_object has already cleared an offset that does not fit, so nonzero means there is a
    // preview head to read.
    in.preview = in.ef.PrevOff != 0;
    in.ps = postscript_of(frd->hdat, in.ef);
    DialogBoxParamA(_hModule, IDD_EPSINFO, usi_gthwnd(), InfoDlgProc, LPARAM(&in));
    return 0;
}

// ---- events ----

int32_t ev_mbox_tools(EVD* evd)
{
    FRD frd{};
    // Without a frame of the right type, or with one that holds another module's data, the click
    // does nothing and the button is not pressed in.
    if (xmd_fframe(kRirorozoMask, 0, &frd) != 0)
        return 0;
    if (frame_avail(&frd) != 0)
        return 0;
    const uint8_t item = uint8_t(evd->t.spec2);
    // Hides the helper of the same name that lays out the box items.
    int32_t (*tool)(FRD*) = nullptr;
    switch (item) {
    case IT_INSERT: tool = insert_eps; break;
    case IT_INFO: tool = InfoBox; break;
    case IT_SIZE: tool = resize_eps; break;
    case IT_DELETE: tool = delete_eps; break;
    default: return 0;
    }
    // The button looks pressed while the tool runs. The results are not used here, as the tools
    // raise their own alerts. The busy pointer is set here for sizing alone; insert_eps sets it
    // itself after the selector has closed.
    pmo_sel(&mbox_tools, item, 1);
    if (item == IT_SIZE)
        usi_mset(USI_BUSY);
    tool(&frd);
    if (item == IT_SIZE)
        usi_mset(USI_ARROW);
    pmo_desel(&mbox_tools, item, 1);
    return 0;
}

int32_t ev_clip(EVD* evd) { return evn_cldefault(evd); }

int32_t ev_modchg(EVD* evd)
{
    // The event names the module that becomes active; those meant for others are passed over.
    if (evd->t.spec2 != mod_mbh.modnum)
        return 0;
    evd->actsub = mod_mbh.actsub;
    DRAW_SM(&mbox_tools);
    pmmpb->ftype = kFrameRirorozo;
    evn_update(0);
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    mod_mbh.actsub = uint8_t(evd->t.spec2);
    evd->actsub = mod_mbh.actsub;
    DRAW_SM(&mbox_tools);
    return 0;
}

int32_t ev_mbox(EVD* evd) { return evd->t.spec0 == SM_TOOLS ? ev_mbox_tools(evd) : 0; }

// The position in the table decides which event a handler gets, so a new handler must replace the
// right nullptr and not shift the others.
const EVTAB events = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, nullptr,
                       nullptr, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                      nullptr,
                      0};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    // Box, handles and name buffer are put back to their starting state, so nothing from an
    // earlier start carries over. mst_init takes the address of mod_mbh, which must therefore be
    // filled in first.
    mod_mbh = MBHAND{};
    mod_mbh.id = uint32_t(kHandler);
    mod_mbh.modnum = 0xFF;
    mod_mbh.actsub = SM_TOOLS;
    mod_mbh.pmbdata = &EpsMenu;
    mbox_tools = MB_HD{};
    mod_mbh.pmbox[SM_TOOLS] = &mbox_tools;
    hFrh = hDat = 0;
    filename[0] = '\0';
    // Module-bar buttons: bitmap 2 up, 1 when the module is active.
    return mst_init(xm, &mod_mbh, 2, 1);
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*) { return mst_exit(&mod_mbh); }

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(events, evd); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case XFN_UN_REDRAW: return draw_eps(static_cast<MXFP_UN_REDRAW*>(par));
    case 2: {
        // The size over all is given as the frame itself, without restriction, although the
        // painted name may reach past a small frame.
        auto* q = static_cast<MXFP_UN_OSIZE*>(par);
        q->over = q->frame;
        q->restrict = 0;
        return 0;
    }
    default: return 0;
    }
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
